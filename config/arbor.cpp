#include "config/arbor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "config/scan.h"
#include "config/state.h"
#include "config/tooltable.h"
#include "platform/files.h"
#include "platform/numbers.h"

// A float truncated toward zero into an int; values beyond the int range clamp,
// NaN gives 0.
static int truncate_to_int(float v) {
  int out = 0;
  if (plat_double_to_int(v, &out)) return out;
  if (v != v) return 0;
  return v > 0 ? 2147483647 : -2147483647 - 1;
}

int cfg_parse_arbor_segments(const char* line, int pos, int kind, ArborRecord* rec) {
  // The keyword may end the text (a last line without a line feed).
  int len = static_cast<int>(strlen(line));
  if (pos > len) pos = len;
  // The line replaces the whole holder, also one copied from the global arbor.
  *rec = ArborRecord{};
  rec->defined = 1;
  rec->kind = kind;
  float v = 0;
  if (kind == ARBOR_KIND_PLAIN) {
    for (int i = 0; i < ARBOR_MAX_SEGMENTS; ++i) {
      if (i == 0) cfg_parse_float(&pos, line, &v);
      else cfg_parse_next_float(&pos, line, &v);
      rec->diameter[i] = v;
      if (v == 0) break;
      cfg_parse_next_float(&pos, line, &rec->length[i]);
      rec->count = i + 1;
    }
  } else if (kind == ARBOR_KIND_GAPS) {
    for (int i = 0; i < ARBOR_MAX_SEGMENTS; ++i) {
      if (i == 0) cfg_parse_float(&pos, line, &v);
      else cfg_parse_next_float(&pos, line, &v);
      rec->diameter[i] = v;
      // A zero length followed by a zero diameter closes the list; that last
      // pair is not a segment.
      if (i > 0 && rec->length[i - 1] == 0 && v == 0) {
        rec->count -= 1;
        break;
      }
      cfg_parse_next_float(&pos, line, &rec->length[i]);
      rec->count = i + 1;
    }
  } else {
    cfg_parse_float(&pos, line, &rec->diameter[0]);
    for (int i = 0; i < ARBOR_MAX_SEGMENTS; ++i) {
      rec->count = i;
      float l = 0, t = 0, d = 0;
      cfg_parse_next_float(&pos, line, &l);
      cfg_parse_next_float(&pos, line, &t);
      cfg_parse_next_float(&pos, line, &d);
      if (l == 0 && d == 0) break;
      rec->length[i] = l;
      rec->taper[i] = truncate_to_int(t);
      rec->diameter[i + 1] = d;
      rec->count = i + 1;
    }
  }
  return pos;
}

int cfg_parse_arbor_line(const char* line, int pos, ArborRecord* rec) {
  // Longer keywords first: ARBOR is a prefix of the other two.
  if (cfg_keyword_at(line, pos, "ARBOR3")) return cfg_parse_arbor_segments(line, pos + 7, ARBOR_KIND_TAPERED, rec);
  if (cfg_keyword_at(line, pos, "ARBOR2")) return cfg_parse_arbor_segments(line, pos + 7, ARBOR_KIND_GAPS, rec);
  if (cfg_keyword_at(line, pos, "ARBOR")) return cfg_parse_arbor_segments(line, pos + 6, ARBOR_KIND_PLAIN, rec);
  return -1;
}

namespace {

constexpr int kShownSkippedLines = 3;

bool blank_line(const char* line) {
  for (const char* c = line; *c; ++c)
    if (!strchr(" \t\r\n", *c)) return false;
  return true;
}

// Why a value of an arbor line's list is no size of a holder, or empty when
// every one is a number of at least 0. The list runs from pos (just behind
// the keyword) over the values joined by commas; a word, an empty place (two
// commas, a comma at the end) is no size, where the scanners would take a
// later number of the line in its place. A line without values gives no
// segment (said by the caller). A size beyond what a tool may have
// (TTL_MAX_SIZE) is no size either.
std::string values_problem(const char* line, int pos) {
  int p = pos;
  for (bool first = true;; first = false) {
    cfg_skip_separators_wide(&p, line);
    const std::string word = cfg_value_word(&p, line);
    if (!word.empty())
      return plat_format(app_text("%s is no size of a holder", "%s はホルダーの寸法ではありません"), word.c_str());
    const char* end = nullptr;
    const double v = plat_parse_double(line + p, &end);
    if (end == line + p) return first ? "" : app_text("a size of the holder is missing", "ホルダーの寸法がありません");
    if (!std::isfinite(v) || v < 0 || v > TTL_MAX_SIZE)  // quoted as the file writes it
      return plat_format(app_text("%s is no size of a holder", "%s はホルダーの寸法ではありません"),
                         std::string(line + p, end).c_str());
    p = static_cast<int>(end - line);
    while (line[p] == ' ' || line[p] == '\t') ++p;
    if (line[p] != ',') return "";
    ++p;
  }
}

}  // namespace

std::string cfg_shown_definition_text(const char* text) {
  std::string shown;
  for (const char* c = text; *c && *c != '\n' && *c != '\r'; ++c) {
    if (shown.size() == 40) {
      shown += "...";
      break;
    }
    const unsigned char u = static_cast<unsigned char>(*c);
    shown += u >= 0x20 && u < 0x7F ? *c : '?';
  }
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

std::string cfg_arbor_line_problem(const char* line, int pos, const ArborRecord& a) {
  const std::string values = values_problem(line, pos);
  if (!values.empty()) return values;
  const int diameters = a.kind == ARBOR_KIND_TAPERED ? a.count + 1 : a.count;
  bool segment = false;
  for (int i = 0; i < ARBOR_MAX_SEGMENTS + 1; ++i) {
    const float d = i < diameters ? a.diameter[i] : 0;
    const float l = i < a.count ? a.length[i] : 0;
    for (float v : {d, l})
      if (!std::isfinite(v) || v < 0 || v > TTL_MAX_SIZE)
        return plat_format(app_text("%g is no size of a holder", "%g はホルダーの寸法ではありません"),
                           static_cast<double>(v));
    if (i < a.count && l > 0 && (d > 0 || (a.kind == ARBOR_KIND_TAPERED && a.diameter[i + 1] > 0))) segment = true;
  }
  if (!segment) return app_text("it gives no segment of a holder", "ホルダーの段がありません");
  return "";
}

namespace {

// Why the holder of an arbor file's line checks nothing, or empty when it
// is a holder.
std::string unusable_holder(const char* line, const ArborRecord& a) {
  int p = 0;
  while (line[p] && line[p] != ' ' && line[p] != '\t' && line[p] != '=') ++p;  // the keyword
  return cfg_arbor_line_problem(line, p, a);
}

// "bt40.atl(3) - text" into the tool table's problems, once per read.
void say_arbor_line(const std::string& path, int line, const std::string& text) {
  const std::string said = path + "(" + std::to_string(line) + ") - " + text;
  std::vector<std::string>& problems = tool_table.read_problems;
  if (std::find(problems.begin(), problems.end(), said) == problems.end()) problems.push_back(said);
}

}  // namespace

int cfg_read_atl(std::string* name, ArborRecord* rec) {
  *rec = ArborRecord{};
  const bool global = rec == &tool_table.global_arbor;

  // A bare name lives beside the tool table.
  std::string path = plat_normalize_path(*name);
  if (!plat_path_has_folder(path)) path = plat_dir_name(definition_files.ttl.path) + path;
  *name = path;

  if (global) cfg_take_file_time(path, &definition_files.atl.file_time);
  FILE* f = plat_open_read(path);
  if (!f) {
    if (global) definition_files.atl.state = DEF_MISSING;
    return 0;
  }
  if (global) definition_files.atl.state = DEF_LOADED;

  // The first arbor line is the holder. The lines before it that are no
  // comment and not blank are skipped and said; the arbor line itself must
  // give a holder to check, else the file defines none.
  char line[CFG_LINE_SIZE];
  int number = 0, skipped = 0;
  bool usable = false;
  while (cfg_read_line(f, line)) {
    ++number;
    if (line[0] == '#') continue;
    if (cfg_parse_arbor_line(line, 0, rec) >= 0) {
      const std::string why = unusable_holder(line, *rec);
      if (why.empty()) {
        usable = true;
      } else {
        say_arbor_line(path, number,
                       cfg_shown_definition_text(line) + ": " + why +
                           app_text("; the file gives no holder", "。このファイルにはホルダーがありません"));
        *rec = ArborRecord{};
      }
      break;
    }
    // A file of another kind may have many: the first few are shown.
    if (!blank_line(line) && ++skipped <= kShownSkippedLines)
      say_arbor_line(path, number,
                     cfg_shown_definition_text(line) + app_text(" is no arbor line; it is skipped", " はアーバー行ではありません。読み飛ばします"));
  }
  fclose(f);
  if (skipped > kShownSkippedLines)
    say_arbor_line(path, number,
                   plat_format(app_text("%d more lines up to here are no arbor lines; they are skipped",
                                        "ここまでの他の %d 行もアーバー行ではありません。読み飛ばします"),
                               skipped - kShownSkippedLines));
  return usable ? 1 : -1;
}
