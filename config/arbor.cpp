#include "config/arbor.h"

#include <cstring>

#include "config/scan.h"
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

  // The first arbor line is the holder; everything else is ignored.
  char line[CFG_LINE_SIZE];
  while (cfg_read_line(f, line)) {
    if (line[0] == '#') continue;
    if (cfg_parse_arbor_line(line, 0, rec) >= 0) break;
  }
  fclose(f);
  return 1;
}
