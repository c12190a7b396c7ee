#include "config/tooltable.h"

#include "config/settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "config/state.h"
#include "config/scan.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"

ToolTable tool_table;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = 0.0174532925199433;

// Tangent of an angle in degrees; 45 degrees is exactly 1.
double tan_deg(double deg) { return deg == 45.0 ? 1.0 : std::tan(deg * kRadPerDeg); }

// A double truncated toward zero and limited to lo..hi (NaN gives lo).
int truncate_clamped(double v, int lo, int hi) {
  if (!(v >= lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<int>(v);
}

int table_size() { return static_cast<int>(tool_table.tool.size()); }

// ---- Resetting ------------------------------------------------------------------

// Everything a read replaces: the tool's shape, lengths, holder, limits, feeds,
// length offset and pen. The used flags belong to the check pass.
void reset_tool(int i) {
  ToolTable& t = tool_table;
  t.tool[i] = ToolRecord{};
  t.length[i] = ToolLengthRecord{};
  t.arbor[i] = ArborRecord{};
  t.limit[i] = ToolLimitRecord{};
  t.feed[i] = ToolFeedTable{};
  t.shift[i] = 0;
  t.pen[i] = 0;
}

// The angles, tip and flank values that the simple shapes do not have.
void clear_profile(ToolRecord* r) {
  r->bottom_angle = r->tip_flat_diameter = r->side_angle = r->upper_diameter = r->tip_width = 0;
}

// ---- Value lists ----------------------------------------------------------------

// The line of the tool table being read (from 1), for the read's problems.
int reading_line = 0;

// A size of a tool written as no finite number or as one beyond
// TTL_MAX_SIZE: the field it went to, the text written ("abc", "nan",
// "1e999", "1e20") and its line. The field keeps NaN (or the value read);
// the check after the read names the field.
struct UnreadableSize {
  const float* field;
  std::string text;
  int line;
};
std::vector<UnreadableSize> unreadable_sizes;

// A size that a tool can have: finite and within TTL_MAX_SIZE either way.
bool size_in_range(float v) { return std::fabs(v) <= TTL_MAX_SIZE; }

// The number as the file writes it, from pos (where the scanner found it)
// to the next separator.
std::string number_text(const char* line, int pos) {
  int end = pos;
  while (line[end] && !std::strchr(" \t,;\"\r\n", line[end])) ++end;
  return std::string(line + pos, line + end);
}

// A holder line (ARBOR, ARBOR2, ARBOR3) that gives no holder to check: its
// line and what the read says about it ("ARBOR 40, abc: abc is no size of a
// holder"). Kept per pocket; a later holder line of the tool replaces it. A
// pocket that takes a broken global holder has the line -1 (that line is
// said once).
struct BrokenHolder {
  int line = 0;
  std::string text;
};
std::vector<BrokenHolder> broken_holders;
BrokenHolder broken_global_holder;

// Reads the comma-separated values of a keyword: the first at the first number
// at or after pos, each further one after the next comma.
struct ValueReader {
  const char* line;
  int pos;
  bool first = true;
  float next() {
    float v = 0;
    if (first) cfg_parse_float(&pos, line, &v);
    else cfg_parse_next_float(&pos, line, &v);
    first = false;
    return v;
  }
  // A size of the tool into *out, read as next() reads it; a word in the
  // number's place ("nan", "abc") is no number and gives NaN (the scanner
  // would skip it and take a later number of the line). A size that is no
  // finite number or lies beyond TTL_MAX_SIZE is noted, as the file writes
  // it, for the check after the read; a later line that writes the field
  // anew replaces the note.
  void size(float* out) {
    std::erase_if(unreadable_sizes, [out](const UnreadableSize& u) { return u.field == out; });
    // The tool's quoted name where the value should be: the value is
    // missing (0), not one of the digits inside the name.
    if (!first) {
      const char* comma = strchr(line + pos, ',');
      int place = comma ? static_cast<int>(comma - line) + 1 : 0;
      if (comma) cfg_skip_separators_wide(&place, line);
      if (comma && line[place] == '"') {
        *out = 0;
        return;
      }
    }
    const std::string word = cfg_value_word(&pos, line, !first);
    if (word.empty()) {
      *out = next();
      if (!size_in_range(*out)) unreadable_sizes.push_back({out, number_text(line, pos), reading_line});
      return;
    }
    first = false;
    *out = std::numeric_limits<float>::quiet_NaN();
    unreadable_sizes.push_back({out, word, reading_line});
  }
  // The optional v;w value behind the value just read.
  float semicolon() {
    float v = 0;
    cfg_parse_semicolon_float(&pos, line, &v);
    return v;
  }
  // The quoted name after the values; ends the keyword's parsing.
  int name(ToolRecord* r) {
    cfg_parse_quoted_text(&pos, line, &r->name);
    return pos;
  }
};

// ---- Shape keywords --------------------------------------------------------------

void classify_cutter(ToolRecord* r) {
  const float d = r->diameter, c = r->corner_radius, a = r->bottom_angle, s = r->side_angle;
  if (2 * c == d && a == 0 && s == 0) {
    r->kind = TOOL_BALL;
  } else if (d > 0 && c == 0 && a == 0 && s == 0) {
    r->kind = TOOL_FLAT;
  } else if (d > 0 && c > 0 && a == 0 && s == 0) {
    r->kind = TOOL_BULL;
  } else if (c > 0 && r->corner_f == c && r->corner_e == 0 && a == 0 && s > 0) {
    const double sr = s * kRadPerDeg, t = tan_deg(s);
    const double ideal = 2.0 * c * (std::cos(sr) + std::sin(sr) * t - t);
    r->kind = std::fabs(d - ideal) < 0.00001 ? TOOL_TAPERBALL : TOOL_GENERAL;
  } else {
    r->kind = TOOL_GENERAL;
  }
}

int kw_cutter(const char* line, int pos, int p) {
  ToolRecord& r = tool_table.tool[p];
  ValueReader v{line, pos};
  v.size(&r.diameter);
  v.size(&r.corner_radius);
  v.size(&r.corner_e);
  v.size(&r.corner_f);
  v.size(&r.bottom_angle);
  r.tip_flat_diameter = r.bottom_angle > 0 ? v.semicolon() : 0;
  v.size(&r.side_angle);
  r.upper_diameter = r.side_angle > 0 ? v.semicolon() : 0;
  v.size(&r.effective_length);
  if (r.upper_diameter > 0)
    cfg_clamp_taper_extent(r.diameter, r.corner_radius, r.bottom_angle, r.side_angle, r.effective_length,
                           &r.upper_diameter);
  r.tip_width = 0;
  classify_cutter(&r);
  return v.name(&r);
}

int kw_ball(const char* line, int pos, int p) {
  ToolRecord& r = tool_table.tool[p];
  ValueReader v{line, pos};
  r.kind = TOOL_BALL;
  v.size(&r.diameter);
  v.size(&r.effective_length);
  r.corner_radius = r.diameter / 2;
  r.corner_e = 0;
  r.corner_f = r.diameter / 2;
  clear_profile(&r);
  return v.name(&r);
}

int kw_flat(const char* line, int pos, int p) {
  ToolRecord& r = tool_table.tool[p];
  ValueReader v{line, pos};
  v.size(&r.diameter);
  v.size(&r.effective_length);
  r.corner_radius = r.corner_e = r.corner_f = 0;
  clear_profile(&r);
  int end = v.name(&r);
  r.kind = (r.name && r.name->compare(0, 6, "KEGAKI") == 0) ? TOOL_KEGAKI : TOOL_FLAT;
  return end;
}

int kw_bull(const char* line, int pos, int p) {
  ToolRecord& r = tool_table.tool[p];
  ValueReader v{line, pos};
  v.size(&r.diameter);
  v.size(&r.corner_radius);
  v.size(&r.effective_length);
  const float c = r.corner_radius;
  if (c > 0) {
    r.kind = TOOL_BULL;
    r.corner_e = r.diameter / 2 - c;
    r.corner_f = c;
  } else if (c == 0) {
    r.kind = TOOL_FLAT;
    r.corner_e = r.corner_f = 0;
  } else {
    r.kind = TOOL_GENERAL;  // concave corner
    r.corner_e = 0;
    r.corner_f = -c;
  }
  clear_profile(&r);
  return v.name(&r);
}

int kw_kegaki(const char* line, int pos, int p) {
  ToolRecord& r = tool_table.tool[p];
  ValueReader v{line, pos};
  r.kind = TOOL_KEGAKI;
  v.size(&r.diameter);
  v.size(&r.effective_length);
  r.corner_radius = r.corner_e = r.corner_f = 0;
  clear_profile(&r);
  return v.name(&r);
}

int kw_taperball(const char* line, int pos, int p) {
  ToolRecord& r = tool_table.tool[p];
  ValueReader v{line, pos};
  r.kind = TOOL_TAPERBALL;
  clear_profile(&r);
  r.corner_e = r.corner_f = 0;
  v.size(&r.corner_radius);
  v.size(&r.side_angle);
  r.upper_diameter = r.side_angle > 0 ? v.semicolon() : 0;
  v.size(&r.effective_length);
  const double sr = r.side_angle * kRadPerDeg;
  r.diameter = plat_double_to_float(2.0 * r.corner_radius * (1.0 - std::sin(sr)) / std::cos(sr));
  if (r.upper_diameter > 0)
    cfg_clamp_taper_extent(r.diameter, r.corner_radius, 0, r.side_angle, r.effective_length, &r.upper_diameter);
  return v.name(&r);
}

int kw_vertical(const char* line, int pos, int p) {
  ToolRecord& r = tool_table.tool[p];
  ValueReader v{line, pos};
  r.kind = TOOL_VERTICAL;
  clear_profile(&r);
  r.corner_radius = r.corner_e = r.corner_f = 0;
  v.size(&r.diameter);
  v.size(&r.tip_width);
  v.size(&r.effective_length);
  return v.name(&r);
}

int read_oval(const char* line, int pos, int p, bool with_corner) {
  ToolRecord& r = tool_table.tool[p];
  ValueReader v{line, pos};
  r.kind = TOOL_OVAL;
  clear_profile(&r);
  v.size(&r.diameter);
  v.size(&r.corner_f);
  v.size(&r.corner_e);
  r.corner_radius = with_corner ? v.next() : 0;
  v.size(&r.effective_length);
  return v.name(&r);
}
int kw_ovalr(const char* line, int pos, int p) { return read_oval(line, pos, p, true); }
int kw_oval(const char* line, int pos, int p) { return read_oval(line, pos, p, false); }

int kw_t_throw(const char* line, int pos, int p) {
  ToolRecord& r = tool_table.tool[p];
  ValueReader v{line, pos};
  v.size(&r.diameter);
  v.size(&r.effective_length);
  v.size(&r.corner_radius);
  v.next();  // two values of the exchange form that the shape does not use
  v.next();
  const float c = r.corner_radius;
  r.effective_length = std::max(r.effective_length, c);
  r.corner_e = r.diameter / 2 - c;
  r.corner_f = c;
  clear_profile(&r);
  r.kind = c == 0 ? TOOL_FLAT : 2 * c == r.diameter ? TOOL_BALL : TOOL_BULL;
  return v.name(&r);
}

int kw_radius(const char* line, int pos, int p) {
  ToolRecord& r = tool_table.tool[p];
  ValueReader v{line, pos};
  r.kind = TOOL_RADIUS;
  clear_profile(&r);
  v.size(&r.diameter);
  v.size(&r.corner_radius);
  v.size(&r.corner_f);
  r.corner_e = plat_double_to_float(cfg_radius_tool_offset(r.diameter, r.corner_radius, r.corner_f));
  r.effective_length = r.corner_radius;
  return v.name(&r);
}

// ---- Lengths -----------------------------------------------------------------------

// A scribing tool keeps the values but gets no length record.
void set_length_kind(int p, int kind) {
  if (tool_table.tool[p].kind != TOOL_KEGAKI) tool_table.length[p].kind = kind;
}

int read_length2(const char* line, int pos, int p) {
  ToolLengthRecord& l = tool_table.length[p];
  ValueReader v{line, pos};
  v.size(&l.stick_out);
  v.size(&l.neck_length);
  v.size(&l.taper_length);
  v.size(&l.shank_diameter);
  set_length_kind(p, TOOL_LENGTH2);
  return v.pos;
}

int read_length3(const char* line, int pos, int p) {
  ToolLengthRecord& l = tool_table.length[p];
  ValueReader v{line, pos};
  v.size(&l.stick_out);
  v.size(&l.neck_length);
  v.size(&l.taper_length);
  v.size(&l.a_angle);
  v.size(&l.b_angle);
  v.size(&l.shank_diameter);
  set_length_kind(p, TOOL_LENGTH3);
  return v.pos;
}

int kw_length(const char* line, int pos, int p) {
  ValueReader v{line, pos};
  v.size(&tool_table.length[p].stick_out);
  set_length_kind(p, TOOL_LENGTH1);
  return v.pos;
}

// ---- Holders ----------------------------------------------------------------------

// The keyword's own length is already behind pos; the segments start one
// separator character further.
// What a holder line whose values start at pos says about its holder: empty
// when it gives one, else the line's text and why it gives none.
BrokenHolder check_holder_line(const char* line, int pos, int kind, const ArborRecord& a) {
  const std::string why = cfg_arbor_line_problem(line, pos, a);
  if (why.empty()) return {};
  const int keyword = kind == ARBOR_KIND_PLAIN ? 5 : 6;
  return {reading_line, cfg_shown_definition_text(line + pos - keyword) + ": " + why};
}

int read_tool_arbor(const char* line, int pos, int p, int kind) {
  ArborRecord& a = tool_table.arbor[p];
  int end = cfg_parse_arbor_segments(line, pos + 1, kind, &a);
  broken_holders[p] = check_holder_line(line, pos, kind, a);
  if (tool_table.tool[p].kind == TOOL_KEGAKI) a.defined = 0;
  return end;
}
int kw_arbor3(const char* line, int pos, int p) { return read_tool_arbor(line, pos, p, ARBOR_KIND_TAPERED); }
int kw_arbor2(const char* line, int pos, int p) { return read_tool_arbor(line, pos, p, ARBOR_KIND_GAPS); }
int kw_arbor(const char* line, int pos, int p) { return read_tool_arbor(line, pos, p, ARBOR_KIND_PLAIN); }

// The rest of the line after the wide separators, without its line end and
// trailing blanks: a file name.
std::string rest_of_line(const char* line, int pos) {
  cfg_skip_separators_wide(&pos, line);
  std::string name(line + pos);
  while (!name.empty() && (name.back() == '\n' || name.back() == ' ' || name.back() == '\t')) name.pop_back();
  return name;
}

constexpr int LINE_ENDS = -2;

// "atc.ttl(12)": a line of the tool table (the file alone for line 0).
std::string where(int line) {
  const std::string& path = definition_files.ttl.path;
  return line > 0 ? path + "(" + std::to_string(line) + ")" : path;
}
// "atc.ttl(12) - text": a line of the tool table that was not taken as written.
std::string at_line(int line, const std::string& text) { return where(line) + " - " + text; }

// An arbor file that the table names: one that cannot be read, or that
// defines no holder, leaves the holder undefined, and the read says so.
void read_named_atl(std::string* name, ArborRecord* rec) {
  const std::string written = *name;
  const int read = cfg_read_atl(name, rec);
  if (read == 1) return;
  (read == 0 ? tool_table.unread_arbor_files : tool_table.unusable_arbor_files)
      .push_back(where(reading_line) + " ATL " + written);
}

int kw_atl(const char* line, int pos, int p) {
  // A per-tool arbor file keeps no time or state.
  std::string name = rest_of_line(line, pos);
  read_named_atl(&name, &tool_table.arbor[p]);
  broken_holders[p] = {};
  return LINE_ENDS;
}

// ---- Offsets, pens, limits, feeds -----------------------------------------------------

int kw_shift(const char* line, int pos, int p) {
  ValueReader v{line, pos};
  tool_table.shift[p] = v.next();
  return v.pos;
}

int kw_pen(const char* line, int pos, int p) {
  ValueReader v{line, pos};
  tool_table.pen[p] = truncate_clamped(v.next(), 0, 7);
  return v.pos;
}

int read_limit(const char* line, int pos, int p, int kind) {
  ToolLimitRecord& lim = tool_table.limit[p];
  const float d = tool_table.tool[p].diameter;
  if (line[pos] == 'P' || line[pos] == 'p') {
    kind += 10;
    ++pos;
  }
  lim.kind = kind;
  ValueReader v{line, pos};
  float first = v.next();
  if (!strchr(line + v.pos, ',')) {
    if (strchr(line + v.pos, '%')) cfg_scale_percent_area(&first, d);
    for (float& x : lim.value) x = first;
    return v.pos;
  }
  lim.value[0] = first;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) lim.value[i] = v.next();
    const bool percent = i < 3 ? cfg_has_percent_value(line + v.pos) : strchr(line + v.pos, '%') != nullptr;
    if (percent) cfg_scale_percent_area(&lim.value[i], d);
  }
  return v.pos;
}
int kw_limits(const char* line, int pos, int p) { return read_limit(line, pos, p, TOOL_LIMITS); }
int kw_limit(const char* line, int pos, int p) { return read_limit(line, pos, p, TOOL_LIMIT); }

int kw_opt_f(const char* line, int pos, int p) {
  ToolFeedTable& t = tool_table.feed[p];
  // The direction letter stands one separator after the keyword.
  const char letter = line[pos] ? line[pos + 1] : '\0';
  const int k = letter == 'D' ? FEED_DIR_DOWN : letter == 'U' ? FEED_DIR_UP : letter == 'V' ? FEED_DIR_VERTICAL
                                                                                        : FEED_DIR_ANY;
  ValueReader v{line, pos};
  t.present[k] = 1;
  t.feed[k][0] = v.next();
  t.count[k] = 0;
  for (int j = 1; j <= TTL_FEED_STEPS; ++j) {
    float threshold = v.next();
    if (threshold == 0) break;
    t.threshold[k][j - 1] = threshold;
    float feed = v.next();
    if (feed == 0) break;
    t.feed[k][j] = feed;
    t.count[k] = j;
  }
  return v.pos;
}

int kw_name_end(const char*, int, int) { return LINE_ENDS; }

// ---- Keyword table ------------------------------------------------------------------

// Tested in this order: a keyword comes before the shorter ones that are its
// prefixes (OVALR before OVAL, LENGTH2A before LENGTH2 before LENGTH, ...).
struct ToolKeyword {
  const char* keyword;
  int (*handle)(const char* line, int pos, int p);  // pos: just behind the keyword
};
const ToolKeyword kToolKeywords[] = {
    {"CUTTER", kw_cutter},     {"BALL", kw_ball},         {"FLAT", kw_flat},         {"BULL", kw_bull},
    {"KEGAKI", kw_kegaki},     {"TAPERBALL", kw_taperball}, {"VERTICAL", kw_vertical}, {"OVALR", kw_ovalr},
    {"OVAL", kw_oval},         {"T-THROW", kw_t_throw},   {"RADIUS", kw_radius},     {"LENGTH2A", read_length2},
    {"LENGTH2", read_length2}, {"LENGTH3A", read_length3}, {"LENGTH3", read_length3}, {"LENGTH", kw_length},
    {"ARBOR3", kw_arbor3},     {"ARBOR2", kw_arbor2},     {"ARBOR", kw_arbor},       {"ATL", kw_atl},
    {"SHIFT", kw_shift},       {"PEN", kw_pen},           {"LIMITS", kw_limits},     {"LIMIT", kw_limit},
    {"OPT-F", kw_opt_f},       {"NAME=", kw_name_end},
};

bool is_scan_stop(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '(' || c == '\n'; }

// Scans one line for keywords of pocket p from pos on. Every letter position is
// a candidate; a handled keyword moves the scan past what it parsed, so text
// inside a quoted name is never tested.
void scan_tool_line(const char* line, int pos, int p) {
  const int len = static_cast<int>(strlen(line));
  while (pos < len) {
    cfg_skip_separators(&pos, line);
    int next = -1;
    for (const ToolKeyword& k : kToolKeywords) {
      if (!cfg_keyword_at(line, pos, k.keyword)) continue;
      next = k.handle(line, pos + static_cast<int>(strlen(k.keyword)), p);
      break;
    }
    if (next == LINE_ENDS) return;
    pos = next < 0 ? pos + 1 : std::min(next, len);
    while (pos < len && !is_scan_stop(line[pos])) ++pos;
    if (pos >= len - 1) return;
  }
}

// ---- Reading steps ----------------------------------------------------------------------

// A line before the first MAGAZINE line that gives the global holder.
bool read_global_arbor(const char* line) {
  ToolTable& t = tool_table;
  if (cfg_keyword_at(line, 0, "ATL")) {
    definition_files.atl.path = rest_of_line(line, 3);
    read_named_atl(&definition_files.atl.path, &t.global_arbor);
    broken_global_holder = {};
    return true;
  }
  const int end = cfg_parse_arbor_line(line, 0, &t.global_arbor);
  if (end < 0) return false;
  const int kind = t.global_arbor.kind;
  broken_global_holder = check_holder_line(line, kind == ARBOR_KIND_PLAIN ? 5 : 6, kind, t.global_arbor);
  if (broken_global_holder.line > 0)
    t.read_problems.push_back(at_line(
        reading_line, broken_global_holder.text + app_text("; the tools that take this holder are taken as not defined",
                                                           "。このホルダーを使う工具は未定義とします")));
  return true;
}

// A MAGAZINE line: opens pocket n. False when n is no pocket of the magazine
// (reading ends).
bool open_pocket(const char* line, int* p) {
  ToolTable& t = tool_table;
  const int n = plat_atoi(line + 8);  // the number right after the eight letters
  if (n < 1 || n > t.count) {
    int end = 8;
    while (line[end] == ' ' || line[end] == '\t') ++end;
    while (line[end] && line[end] != ' ' && line[end] != '\t' && line[end] != '\n' && line[end] != '\r') ++end;
    const std::string word(line, line + end);
    t.read_problems.push_back(at_line(
        reading_line, plat_format(app_text("%s is no pocket of the magazine (1 to %d); the lines from here on are not read",
                                           "%s はマガジンのポケット(1～%d)ではありません。これ以降の行は読み込みません"),
                                  word.c_str(), t.count)));
    return false;
  }
  *p = n;
  t.highest = std::max(t.highest, n);
  t.tool[n].defined = 1;
  t.length[n].kind = TOOL_LENGTH_NONE;
  if (t.global_arbor.defined) t.arbor[n] = t.global_arbor;
  else t.arbor[n].defined = 0;
  broken_holders[n] = {};
  if (broken_global_holder.line > 0) broken_holders[n].line = -1;
  t.shift[n] = 0;
  t.pen[n] = 0;
  for (int& x : t.feed[n].present) x = 0;
  return true;
}

// A size of tool i that no tool has: no finite number (also a word written
// in its place), not above 0 where positive is meant, or a corner larger
// than the tool. Why, naming the field ("the diameter -6 is no size of a
// tool"), or empty when all are sizes; *line is the line that wrote the bad
// value where the read knows it (else it stays).
std::string bad_tool_size(int i, int* line) {
  const ToolRecord& r = tool_table.tool[i];
  const ToolLengthRecord& l = tool_table.length[i];
  struct Field {
    const float* value;
    const char* english;
    const char* japanese;
  };
  const Field shape[] = {
      {&r.diameter, "the diameter", "直径"},
      {&r.effective_length, "the cutting length", "刃長"},
      {&r.corner_radius, "the corner radius", "コーナー半径"},
      {&r.corner_e, "the corner centre's distance from the axis (e)", "コーナー中心の軸からの距離(e)"},
      {&r.corner_f, "the corner centre's height (f)", "コーナー中心の高さ(f)"},
      {&r.bottom_angle, "the bottom angle", "底角"},
      {&r.tip_flat_diameter, "the flat diameter of the tip", "先端平坦部の直径"},
      {&r.side_angle, "the flank angle", "側面のテーパー角"},
      {&r.upper_diameter, "the flank's upper diameter", "テーパー上端の直径"},
      {&r.tip_width, "the tip width", "先端幅"},
  };
  const Field lengths[] = {
      {&l.stick_out, "the length below the holder", "突き出し長さ"},
      {&l.neck_length, "the neck length", "首下長さ"},
      {&l.taper_length, "the taper length", "テーパー長さ"},
      {&l.a_angle, "the taper angle a", "テーパー角a"},
      {&l.b_angle, "the neck angle b", "首角b"},
      {&l.shank_diameter, "the shank diameter", "シャンク径"},
  };
  const bool with_lengths = l.kind != TOOL_LENGTH_NONE;
  auto no_size = [](const Field& f, const std::string& text) {
    return plat_format(app_text("%s %s is no size of a tool", "%s %s は工具の寸法ではありません"),
                       app_text(f.english, f.japanese), text.c_str());
  };
  auto value_text = [](float v) { return plat_format("%g", static_cast<double>(v)); };

  // A value written as no number: the field it was written to, from the
  // latest line that wrote one (a derived value follows what it comes from).
  const Field* written = nullptr;
  const UnreadableSize* note = nullptr;
  for (const UnreadableSize& u : unreadable_sizes) {
    if (size_in_range(*u.field) || (note && u.line <= note->line)) continue;
    for (const Field& f : shape)
      if (f.value == u.field) written = &f, note = &u;
    if (with_lengths)
      for (const Field& f : lengths)
        if (f.value == u.field) written = &f, note = &u;
  }
  if (note) {
    *line = note->line;
    return no_size(*written, note->text);
  }

  // A scribing tool marks with its point: it may have no diameter or length.
  const bool point = r.kind == TOOL_KEGAKI;
  for (const Field& f : shape) {
    const float v = *f.value;
    const bool positive = f.value == &r.diameter || f.value == &r.effective_length;
    if (!std::isfinite(v) || (positive && (point ? v < 0 : !(v > 0)))) return no_size(f, value_text(v));
  }
  // A bull-nose corner lies within the tool's radius.
  if (r.kind == TOOL_BULL && !(r.corner_radius > 0)) return no_size(shape[2], value_text(r.corner_radius));
  if (r.kind == TOOL_BULL && r.corner_radius > r.diameter / 2)
    return plat_format(app_text("the corner radius %g is larger than the tool's radius %g",
                                "コーナー半径 %g が工具の半径 %g より大きくなっています"),
                       static_cast<double>(r.corner_radius), static_cast<double>(r.diameter / 2));
  if (with_lengths)
    for (const Field& f : lengths) {
      const float v = *f.value;
      const bool positive = f.value == &l.stick_out;
      if (!std::isfinite(v) || (positive ? !(v > 0) : v < 0)) return no_size(f, value_text(v));
    }
  return "";
}

// Sets v to n default records. The settings reader sizes the table afresh on
// every read: where the size stays and a default record is plain data of
// zero bytes only, one memset does what an element-by-element fill would.
template <class T>
void fill_default(std::vector<T>& v, size_t n) {
  if constexpr (std::is_trivially_copyable_v<T>) {
    static const bool zero_bytes = [] {
      const T blank{};
      unsigned char bytes[sizeof(T)];
      std::memcpy(bytes, &blank, sizeof bytes);
      return std::all_of(bytes, bytes + sizeof bytes, [](unsigned char b) { return b == 0; });
    }();
    if (zero_bytes && v.size() == n) {
      std::memset(static_cast<void*>(v.data()), 0, n * sizeof(T));
      return;
    }
  }
  v.assign(n, T{});
}

}  // namespace

// ---- Storage -------------------------------------------------------------------------------

void cfg_alloc_tool_table() {
  ToolTable& t = tool_table;
  t.count = std::clamp(t.count, 1, TTL_MAX_MAGAZINE);
  const size_t n = static_cast<size_t>(std::max(t.count, TTL_SHOWN_POCKETS)) + 1;
  fill_default(t.used, n);
  fill_default(t.tool, n);
  fill_default(t.length, n);
  fill_default(t.arbor, n);
  fill_default(t.feed, n);
  fill_default(t.limit, n);
  fill_default(t.shift, n);
  fill_default(t.pen, n);
}

void cfg_free_tool_table() {
  ToolTable& t = tool_table;
  std::vector<uint8_t>().swap(t.used);
  std::vector<ToolRecord>().swap(t.tool);
  std::vector<ToolLengthRecord>().swap(t.length);
  std::vector<ArborRecord>().swap(t.arbor);
  std::vector<ToolFeedTable>().swap(t.feed);
  std::vector<ToolLimitRecord>().swap(t.limit);
  std::vector<float>().swap(t.shift);
  std::vector<int>().swap(t.pen);
}

void cfg_read_ttl() {
  ToolTable& t = tool_table;
  // A read before the settings reader allocated the table (or after a
  // change of count) gets arrays of the current size.
  const int want = std::max(std::clamp(t.count, 1, TTL_MAX_MAGAZINE), TTL_SHOWN_POCKETS) + 1;
  if (table_size() != want) cfg_alloc_tool_table();
  for (int i = 0; i < table_size(); ++i) reset_tool(i);
  definition_files.atl.state = DEF_NONE;
  t.highest = TTL_SHOWN_POCKETS;
  t.file_initial_tool = 1;
  t.unread_arbor_files.clear();
  t.unusable_arbor_files.clear();
  t.read_problems.clear();
  t.unread_arbors_told = 0;
  reading_line = 0;
  unreadable_sizes.clear();
  broken_holders.assign(table_size(), BrokenHolder{});
  broken_global_holder = {};

  DefinitionFile& file = definition_files.ttl;
  FILE* f = cfg_open_definition(file.path, &file.file_time);
  if (!f) {
    file.state = DEF_MISSING;
    return;
  }
  file.state = DEF_LOADED;
  t.global_arbor.defined = 0;
  int p = 0;
  bool magazine_seen = false;

  // The MAGAZINE line of each pocket, for what the read says about it.
  std::vector<int> pocket_line(table_size(), 0);
  char line[CFG_LINE_SIZE];
  while (cfg_read_line(f, line)) {
    ++reading_line;
    if (line[0] == 'I') {
      // The initial tool; a number outside the table is ignored.
      int pos = 0;
      double v = 0;
      cfg_parse_double(&pos, line, &v);
      int n = 0;
      if (plat_double_to_int(v, &n) && n >= 0 && n <= t.count) t.file_initial_tool = n;
      continue;
    }
    if (line[0] == '#') continue;
    if (!magazine_seen && read_global_arbor(line)) continue;
    int pos = 0;
    if (cfg_keyword_at(line, 0, "MAGAZINE")) {
      magazine_seen = true;
      if (!open_pocket(line, &p)) break;
      pocket_line[p] = reading_line;
      pos = std::min(10, static_cast<int>(strlen(line)));
    }
    scan_tool_line(line, pos, p);
  }
  fclose(f);

  // A holder counts only with a length; a scribing tool has neither.
  for (int i = 0; i < table_size(); ++i) {
    if (t.tool[i].kind == TOOL_KEGAKI) t.length[i].kind = TOOL_LENGTH_NONE;
    if (t.length[i].kind == TOOL_LENGTH_NONE) t.arbor[i].defined = 0;
  }
  // A tool whose sizes are no sizes would cut as nothing real does: it is
  // left undefined, so that a program calling it is told so.
  bool any_tool = false;
  for (int i = 1; i < table_size(); ++i) {
    if (!t.tool[i].defined) continue;
    // A holder that was written but gives nothing to check would let the
    // holder interference pass unseen: the tool is not taken either.
    const BrokenHolder& holder = broken_holders[i];
    if (holder.line != 0) {
      if (holder.line > 0)
        t.read_problems.push_back(at_line(holder.line, plat_format(app_text("T%d: %s; the tool is taken as not defined",
                                                                            "T%d: %s。この工具は未定義とします"),
                                                                   i, holder.text.c_str())));
      t.tool[i].defined = 0;
      continue;
    }
    int line = pocket_line[i];
    const std::string why = bad_tool_size(i, &line);
    if (!why.empty()) {
      t.read_problems.push_back(at_line(line, plat_format(app_text("T%d: %s; the tool is taken as not defined",
                                                                   "T%d: %s。この工具は未定義とします"),
                                                          i, why.c_str())));
      t.tool[i].defined = 0;
      continue;
    }
    any_tool = true;
  }
  if (!any_tool) t.read_problems.push_back(at_line(0, app_text("The tool table defines no tool", "工具が1本も定義されていません")));
}

int cfg_tool_defined(int t) {
  return t > 0 && t <= tool_table.count && t < table_size() && tool_table.tool[t].defined == 1 ? 1 : 0;
}

// ---- Derived values ---------------------------------------------------------------------------

void cfg_clamp_taper_extent(float d, float c, float a, float s, float l, float* u) {
  const double r = d / 2.0;
  const double h = (a + s) / 2.0 + 45.0;
  // Where the corner arc meets the flank.
  const double low = 2.0 * (r + c * std::sin(s * kRadPerDeg) / tan_deg(h));
  // The flank's diameter at the effective length.
  const double high = 2.0 * (r + (l - r * tan_deg(a)) * tan_deg(s));
  double v = std::max(static_cast<double>(*u), low);
  v = std::min(v, high);
  *u = plat_double_to_float(v);
}

double cfg_radius_tool_offset(double d, double c, double f) {
  if (c > f) return d / 2 - c - std::sqrt(std::max(0.0, c * c - (c - f) * (c - f)));
  return d / 2 - 2 * c;
}

void cfg_scale_percent_area(float* v, float d) {
  *v = plat_double_to_float(static_cast<double>(d) * d * *v * kPi / 400.0);
}

int cfg_has_percent_value(const char* text) {
  const char* comma = strchr(text, ',');
  if (!comma) return 0;
  const char* percent = strchr(text, '%');
  return percent && percent < comma ? 1 : 0;
}

void cfg_format_tool_name(ToolRecord tool, std::string* out) {
  if (!out) return;
  if (!tool.defined) {
    *out = app_text("No Tool", "工具無し");
    return;
  }
  if (tool.name) {
    *out = *tool.name;
    return;
  }
  switch (tool.kind) {
    case TOOL_BALL: *out = app_text("Ball End mill", "ボールエンドミル"); break;
    case TOOL_FLAT: *out = app_text("Flat End mill", "フラットエンドミル"); break;
    case TOOL_BULL: *out = app_text("Bull End mill", "ブルエンドミル"); break;
    case TOOL_TAPERBALL: *out = app_text("Taper Ball End mill", "テーパーボールエンドミル"); break;
    case TOOL_VERTICAL: *out = app_text("Vertical Mill", "バーティカルミル"); break;
    case TOOL_OVAL:
      *out = tool.corner_e <= tool.diameter / 2 ? app_text("Oval Mill", "オーバルミル") : app_text("Oval-R Mill", "複合楕円ミル");
      break;
    case TOOL_RADIUS: *out = app_text("Radius Mill", "ラジアスミル"); break;
    case TOOL_KEGAKI: *out = app_text("Kegaki Tool", "ケガキ工具"); break;
    default: *out = app_text("Other Tool", "その他の工具"); break;
  }
}
