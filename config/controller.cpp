#include "config/controller.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "config/state.h"
#include "config/controller_lines.h"
#include "config/scan.h"
#include "config/services.h"
#include "platform/numbers.h"
#include "platform/text.h"

ControllerDef controller_def;
OffsetMemory offset_memory;

namespace {


ControllerDef& cd = controller_def;

// The work-offset lines of the file being read, in file order: a WK line's
// row depends on the dialect, and PRODUCT may stand after it.
struct WorkOffsetLine {
  int kind;   // CTL_MEM_WK or CTL_MEM_G5
  int entry;  // the n of WK n, the k of G5k
  double xyz[3];
};
std::vector<WorkOffsetLine> work_offset_lines;

void place_work_offset_lines() {
  for (const WorkOffsetLine& w : work_offset_lines) {
    int row = w.kind == CTL_MEM_WK ? cfg_work_row_of_wk(w.entry) : w.entry - 3;
    if (row >= 0 && row < CTL_WORK_OFFSETS) {
      memcpy(cd.work_offset[row], w.xyz, sizeof w.xyz);
    } else if (w.kind == CTL_MEM_WK) {
      // In the FANUC family the last WK lines lie beyond the table (WK n is
      // row 6 + n): say so rather than drop the offset without a word.
      const int last = cfg_wk_of_work_row(CTL_WORK_OFFSETS - 1);
      shell_services.log_line(
          definition_files.ctl.path + plat_format(" - MEMORY WK%d", w.entry) +
          plat_format(app_text(" lies beyond the work offsets WK1 to WK%d of this controller and is not used.",
                               " はこの制御装置のワークオフセット WK1～WK%d の範囲外のため使われません"),
                      last));
    }
  }
  std::vector<WorkOffsetLine>().swap(work_offset_lines);
}

// ---- Small scanning helpers ------------------------------------------------------

bool is_line_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

// The position behind blanks and '=' from pos.
int value_pos(const char* line, int pos) {
  cfg_skip_separators(&pos, line);
  return pos;
}

// Case-insensitive word at the value position behind the keyword.
bool value_is(const char* line, int pos, const char* word) {
  return plat_prefix_ieq(line + value_pos(line, pos), word);
}

// The first number character from pos, or -1.
int first_number_char(const char* line, int pos) {
  for (int p = pos; line[p]; ++p)
    if (strchr("1234567890-.\n", line[p])) return p;
  return -1;
}

// One number into a float field; a missing number reads as 0, a number that does
// not fit leaves the field.
void set_float(float* field, const char* line, int pos) {
  float v;
  if (ctl_next_float(&pos, line, &v) != CTL_NUM_BAD) *field = v;
}

void set_double(double* field, const char* line, int pos) {
  double v;
  if (ctl_next_double(&pos, line, &v) != CTL_NUM_BAD) *field = v;
}

// Three coordinates "x, y, z": the first number at or after pos, the second and
// third behind the following commas. False when one of them does not fit.
bool read_triple(const char* line, int pos, double out[3]) {
  if (ctl_next_double(&pos, line, &out[0]) == CTL_NUM_BAD) return false;
  if (ctl_after_comma_double(&pos, line, &out[1]) == CTL_NUM_BAD) return false;
  if (ctl_after_comma_double(&pos, line, &out[2]) == CTL_NUM_BAD) return false;
  return true;
}

// ---- MEMORY lines ------------------------------------------------------------------

// D n or H n: the geometry value behind the entry number, the wear value when a
// blank, tab or comma follows the geometry value. Entries outside 0..999 and
// numbers that do not fit leave the tables as they were.
void memory_tool_offset(const CtlMemoryHead& h, const char* line, float* geometry, float* wear) {
  if (!h.entry_ok || h.entry < 0 || h.entry >= CTL_OFFSET_TABLE) return;
  int p = h.pos;
  float g = 0, w = 0;
  if (ctl_next_float(&p, line, &g) == CTL_NUM_BAD) return;
  if (line[p] == ' ' || line[p] == '\t' || line[p] == ',') {
    if (ctl_next_float(&p, line, &w) == CTL_NUM_BAD) return;
  }
  geometry[h.entry] = g;
  wear[h.entry] = w;
}

void memory_line(const CtlMemoryHead& h, const char* line) {
  OffsetMemory& om = offset_memory;
  double xyz[3];
  switch (h.kind) {
    case CTL_MEM_D: memory_tool_offset(h, line, om.d_geometry, om.d_wear); break;
    case CTL_MEM_H: memory_tool_offset(h, line, om.h_geometry, om.h_wear); break;
    case CTL_MEM_F: {
      if (!h.entry_ok || h.entry < 0 || h.entry >= CTL_OFFSET_TABLE) return;
      set_float(&om.f_table[h.entry], line, h.pos);
      break;
    }
    case CTL_MEM_EXOFS:
      if (read_triple(line, h.pos, xyz)) memcpy(cd.work_offset[0], xyz, sizeof xyz);
      break;
    case CTL_MEM_WK:
      if (!h.entry_ok || h.entry < 0 || h.entry >= CTL_WORK_OFFSETS) return;
      if (read_triple(line, h.pos, xyz)) work_offset_lines.push_back({CTL_MEM_WK, h.entry, {xyz[0], xyz[1], xyz[2]}});
      break;
    case CTL_MEM_G5:
      if (!h.entry_ok || h.entry < 4 || h.entry > 9) return;
      if (read_triple(line, h.pos, xyz)) work_offset_lines.push_back({CTL_MEM_G5, h.entry, {xyz[0], xyz[1], xyz[2]}});
      break;
    case CTL_MEM_REF: {
      if (h.entry < 1 || h.entry > 4 || !read_triple(line, h.pos, xyz)) return;
      float f[3];
      for (int i = 0; i < 3; ++i) {
        if (std::fabs(xyz[i]) > FLT_MAX) return;  // beyond the float range
        f[i] = static_cast<float>(xyz[i]);
      }
      cd.ref_defined[h.entry - 1] = 1;
      memcpy(cd.ref_point[h.entry - 1], f, sizeof f);
      break;
    }
    default: break;
  }
}

// ---- Keyword handlers: line and the position behind the keyword -----------------

void kw_name(const char* line, int pos) {
  int p = value_pos(line, pos);
  int e = p;
  while (line[e] && line[e] != '\n') ++e;
  if (e > p && line[e - 1] == '\r') --e;
  std::string s(line + p, static_cast<size_t>(e - p));
  plat_copy_bounded(cd.name, sizeof cd.name, s);  // at most 255 bytes, whole characters
  cd.name_length = static_cast<int>(strlen(cd.name));
}

void kw_replace(const char* line, int pos) {
  if (cd.replace_count >= CTL_MAX_REPLACE) return;
  // Whichever quote comes first decides the quote of both texts.
  const char* open1 = line + pos;
  while (*open1 && *open1 != '"' && *open1 != '\'') ++open1;
  if (!*open1) return;
  char q = *open1;
  const char* close1 = strchr(open1 + 1, q);
  if (!close1) return;
  const char* open2 = strchr(close1 + 1, q);
  if (!open2) return;
  const char* close2 = strchr(open2 + 1, q);
  if (!close2 || close1 == open1 + 1) return;  // unclosed, or an empty from-text
  cd.replace_from[cd.replace_count].assign(open1 + 1, close1);
  cd.replace_to[cd.replace_count].assign(open2 + 1, close2);
  ++cd.replace_count;
}

void kw_name_colour(const char* line, int pos) {
  int v[6];
  for (int& x : v)
    if (ctl_next_int(&pos, line, &x) == CTL_NUM_BAD) return;
  for (int i = 0; i < 3; ++i) {
    cd.name_colour[i] = v[i];
    cd.name_back[i] = v[3 + i];
  }
}

// The unit forms at the first number character: 1/N, 0.00..1 or .00..1.
struct UnitForm {
  const char* text[3];
  int value;
};

int unit_at(const char* line, int pos, const UnitForm* forms, int n) {
  int p = first_number_char(line, pos);
  if (p < 0) return 0;
  for (int i = 0; i < n; ++i)
    for (const char* t : forms[i].text)
      if (plat_prefix_ieq(line + p, t)) return forms[i].value;
  return 0;
}

const UnitForm scale_units[] = {{{"1/100000", "0.00001", ".00001"}, 100000},
                                {{"1/1000", "0.001", ".001"}, 1000}};

void kw_unit_scale(const char* line, int pos) {
  int v = unit_at(line, pos, scale_units, 2);
  if (v) cd.unit_scale = v;
}

void kw_unit_deg(const char* line, int pos) {
  int v = unit_at(line, pos, scale_units, 2);
  if (v) cd.unit_deg = v;
}

void kw_unit(const char* line, int pos) {
  static const UnitForm units[] = {{{"1/10000", "0.0001", ".0001"}, 10000},
                                   {{"1/1000", "0.001", ".001"}, 1000},
                                   {{"1/100", "0.01", ".01"}, 100}};
  int v = unit_at(line, pos, units, 3);
  if (!v) return;
  cd.unit = v;
  cd.increment_tolerance = v == 10000 ? 0.00005 : 0.0005;
}

void kw_decimal_point(const char* line, int pos) {
  if (value_is(line, pos, "NORMAL")) cd.decimal_point = 3;
  else if (value_is(line, pos, "NO")) cd.decimal_point = 0;
  else if (value_is(line, pos, "YES")) cd.decimal_point = 1;
  else cd.decimal_point = 2;
}

void kw_product(const char* line, int pos) {
  if (value_is(line, pos, "OSP")) {
    cd.dialect = DIALECT_OSP;
    cd.osp = 1;
    cd.fanuc = 0;
    cd.initial_work_offset_index = 0;
  } else if (value_is(line, pos, "MAZAK")) {
    cd.mazak = 1;
    cd.fanuc = 0;
  } else if (value_is(line, pos, "SIEMENS")) {
    cd.siemens = 1;
    cd.fanuc = 0;
  } else if (value_is(line, pos, "HEIDENHAIN")) {
    cd.heidenhain = 1;
    cd.fanuc = 0;
    cd.dialect = DIALECT_HEIDENHAIN;
  }
}

void kw_pre_read(const char* line, int pos) {
  for (int p = pos; line[p]; ++p) {
    if (line[p] >= '0' && line[p] <= '9') {
      int n;
      if (plat_parse_int(line + p, nullptr, &n)) cd.comp_lookahead_blocks = n;
      return;
    }
  }
  if (value_is(line, pos, "NEW")) cd.comp_lookahead_blocks = 10;
}

void kw_only_g40(const char* line, int pos) {
  if (value_is(line, pos, "OFFSET")) cd.comp_only_g40 = 1;
  else if (value_is(line, pos, "RESET")) cd.comp_only_g40 = 2;
}

void kw_initial_plane(const char* line, int pos) {
  int plane = 0;
  if (value_is(line, pos, "XY") || value_is(line, pos, "G17")) plane = 17;
  else if (value_is(line, pos, "ZX") || value_is(line, pos, "G18")) plane = 18;
  else if (value_is(line, pos, "YZ") || value_is(line, pos, "G19")) plane = 19;
  if (!plane) return;
  cd.initial_plane = plane;
}

void kw_return_level(const char* line, int pos) {
  if (value_is(line, pos, "R") || value_is(line, pos, "G99")) cd.return_level = 0;
  else if (value_is(line, pos, "INITIAL") || value_is(line, pos, "G98")) cd.return_level = 1;
}

void kw_check_f0(const char* line, int pos) {
  if (value_is(line, pos, "YES")) cd.check_f0 = 1;
}
void kw_r_tolerance(const char* line, int pos) { set_float(&cd.r_tolerance, line, pos); }
void kw_code_check(const char* line, int pos) {
  if (value_is(line, pos, "YES")) cd.code_check = 1;
}

void kw_check_char(const char* line, int pos) {
  std::optional<std::string> text;
  cfg_parse_quoted_text(&pos, line, &text);
  if (!text) return;  // no pair of quotes: no allowed-character list
  cd.check_char = *text;
  cd.check_char_length = static_cast<int>(cd.check_char.size());
}

void kw_check_radius_offset(const char* line, int pos) {
  // The words may stand in any order, joined by '+': every position is tested.
  for (int p = pos; line[p]; ++p) {
    if (plat_prefix_ieq(line + p, "STOP")) cd.comp_stop_on_alarm = 1;
    else if (plat_prefix_ieq(line + p, "LIST")) cd.comp_alarm_list = 1;
    else if (plat_prefix_ieq(line + p, "OPEN")) cd.comp_alarm_list = 2;
    else if (plat_prefix_ieq(line + p, "PENKI")) cd.comp_paint_on_alarm = 1;
  }
  if (cd.comp_stop_on_alarm || cd.comp_alarm_list || cd.comp_paint_on_alarm) cd.comp_check_enabled = 1;
}

void kw_check_reverse_arc(const char* line, int pos) {
  if (value_is(line, pos, "YES")) cd.check_reverse_arc = 1;
}
void kw_check_over_offset(const char* line, int pos) {
  if (value_is(line, pos, "YES")) cd.check_over_offset = 1;
}
void kw_smooth_angle(const char* line, int pos) { set_float(&cd.smooth_angle, line, pos); }

void kw_feedrate(const char* line, int pos) {
  if (value_is(line, pos, "DIRECT")) cd.feedrate_mode = FEED_DIRECT;
  else if (value_is(line, pos, "INDIRECT")) cd.feedrate_mode = FEED_INDIRECT;
  else if (value_is(line, pos, "AUTO1")) cd.feedrate_mode = FEED_AUTO1;
  else if (value_is(line, pos, "AUTO2")) cd.feedrate_mode = FEED_AUTO2;
}

void kw_tool_offset_memory(const char* line, int pos) {
  char c = plat_ascii_upper(line[value_pos(line, pos)]);
  if (c >= 'A' && c <= 'C') cd.offset_memory_type = c - 'A' + 1;
}

void kw_g10_mode(const char* line, int pos) {
  if (value_is(line, pos, "FANUC-A")) cd.offset_memory_type = OFFSET_MEMORY_A;
  else if (value_is(line, pos, "FANUC-B")) cd.offset_memory_type = OFFSET_MEMORY_B;
  else if (value_is(line, pos, "FANUC-C")) cd.offset_memory_type = OFFSET_MEMORY_C;
}

void kw_g92_mode(const char* line, int pos) {
  if (value_is(line, pos, "NORMAL")) cd.g92_mode = 0;
  else if (value_is(line, pos, "MOVE")) cd.g92_mode = 1;
}

void kw_g49_mode(const char* line, int pos) {
  if (value_is(line, pos, "NORMAL")) cd.g49_mode = 0;
  else if (value_is(line, pos, "KEEP")) cd.g49_mode = 1;
}

void kw_g00_mode(const char* line, int pos) {
  if (value_is(line, pos, "LINE")) cd.g00_mode = G00_LINE;
  else if (value_is(line, pos, "ASYNC1")) cd.g00_mode = G00_ASYNC1;
  else if (value_is(line, pos, "ASYNC2")) cd.g00_mode = G00_ASYNC2;
  else if (value_is(line, pos, "ASYNC")) cd.g00_mode = G00_ASYNC1;
  else if (value_is(line, pos, "UNKNOWN")) cd.g00_mode = G00_UNKNOWN;
}

void kw_g00_path(const char* line, int pos) {
  if (value_is(line, pos, "LINE")) cd.g00_path = 1;
}

void kw_block_skip(const char* line, int pos) {
  for (;;) {
    int n;
    CtlNumber r = ctl_next_int(&pos, line, &n);
    if (r == CTL_NUM_NONE) break;
    if (r == CTL_NUM_OK && n >= 0 && n <= 9) cd.block_skip[n] = 1;
  }
  for (uint8_t s : cd.block_skip)
    if (s) cd.block_skip_any = 1;
}

void kw_stop_character(const char* line, int) {
  const char* p = strchr(line, '=');
  if (!p) return;
  ++p;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    if (is_line_end(*p)) break;
    const char* e = p;
    while (!is_line_end(*e) && *e != ' ' && *e != '\t' && *e != ',') ++e;
    if (cd.stop_text_count < CTL_MAX_STOP_TEXT) {
      // The record holds at most 10 bytes a text: cut at a character boundary.
      std::string t(p, e);
      plat_cut_utf8(&t, CTL_STOP_TEXT_SIZE);
      memcpy(cd.stop_text[cd.stop_text_count], t.data(), t.size());
      cd.stop_text_length[cd.stop_text_count] = static_cast<int>(t.size());
      ++cd.stop_text_count;
    }
    p = e;
  }
}

void kw_concave_feed(const char* line, int pos) {
  if (value_is(line, pos, "KEEP")) cd.concave_feed = 0;
}

void kw_stop_option(const char* line, int pos) {
  static const char* const words[] = {"NONE", "NORMAL", "M01", "SINGLE", "DEFINE"};
  for (int i = 0; i < 5; ++i)
    if (value_is(line, pos, words[i])) {
      run_state.stop_mode = i;
      return;
    }
}

bool is_wait_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '('; }

// The wait-file name from the letter up to the end of its comma-separated item,
// without trailing blanks; a name that is not plain becomes "" (no file).
void set_wait_name(char* dst, const char* from, const char* to) {
  while (to > from && (to[-1] == ' ' || to[-1] == '\t' || to[-1] == '\r')) --to;
  std::string s(from, to);
  plat_copy_bounded(dst, CTL_WAIT_FILE_SIZE, s);
  if (!cfg_is_plain_file_name(dst)) dst[0] = '\0';
}

void kw_wait_mcode(const char* line, int pos) {
  // Worked on copies: a code that does not fit an int drops the whole line.
  int codes[CTL_MAX_WAIT];
  char files[CTL_MAX_WAIT][CTL_WAIT_FILE_SIZE];
  memcpy(codes, cd.wait_mcode, sizeof codes);
  memcpy(files, cd.wait_file, sizeof files);
  int count = cd.wait_count;
  bool dropped = false;  // the last code found had no room: its name goes nowhere
  // Each comma-separated item is "m [name]" or a name for the code before it.
  const char* item = line + pos;
  for (;;) {
    const char* end = item;
    while (!is_line_end(*end) && *end != ',') ++end;
    const char* num = item;
    while (num < end && !strchr("1234567890-.", *num)) ++num;
    const char* letter = item;
    while (letter < end && !is_wait_letter(*letter)) ++letter;
    if (num < letter) {
      const char* after = nullptr;
      int code = 0;
      if (!plat_parse_int(num, &after, &code)) {
        if (after != num) return;  // the digits do not fit an int
        code = 0;                  // "-" or "." alone reads as 0, as atoi does
      }
      dropped = count >= CTL_MAX_WAIT;
      if (!dropped) {
        codes[count] = code;
        plat_copy_bounded(files[count], CTL_WAIT_FILE_SIZE, "waitfile");
        ++count;
        // "m name": the name follows the code within the item.
        if (letter < end) set_wait_name(files[count - 1], letter, end);
      }
    } else if (letter < end && count > 0 && !dropped) {
      set_wait_name(files[count - 1], letter, end);
    }
    if (*end != ',') break;
    item = end + 1;
  }
  memcpy(cd.wait_mcode, codes, sizeof codes);
  memcpy(cd.wait_file, files, sizeof files);
  cd.wait_count = count;
}

void kw_cycle_d(const char* line, int pos) {
  float v;
  if (ctl_next_float(&pos, line, &v) == CTL_NUM_BAD) return;
  cd.g73_d = v;
  cd.g83_d = v;
}
void kw_g73_d(const char* line, int pos) { set_float(&cd.g73_d, line, pos); }
void kw_g83_d(const char* line, int pos) { set_float(&cd.g83_d, line, pos); }

// G7x or G8x with " CLEARANCE" from the fourth character.
bool match_clearance(const char* line) {
  return (line[0] == 'G' || line[0] == 'g') && (line[1] == '7' || line[1] == '8') && line[2] >= '0' &&
         line[2] <= '9' && plat_prefix_ieq(line + 3, " CLEARANCE");
}
void kw_clearance(const char* line, int pos) {
  int n = (line[1] - '0') * 10 + (line[2] - '0');
  set_double(&cd.clearance[n], line, pos);
}

void kw_cycle_l0(const char* line, int pos) {
  if (value_is(line, pos, "IGNORE")) cd.cycle_l0_ignore = 1;
}
void kw_cycle_k0(const char* line, int pos) {
  if (value_is(line, pos, "IGNORE")) cd.cycle_k0_ignore = 1;
}

int axis_index(char c) {
  switch (plat_ascii_upper(c)) {
    case 'X': return 0;
    case 'Y': return 1;
    case 'Z': return 2;
    default: return -1;
  }
}

void kw_scale_effect(const char* line, int pos) {
  int axis = axis_index(line[pos]);
  if (axis < 0 || line[pos + 1] != ')') return;
  if (value_is(line, pos + 2, "OFF")) cd.scale_effect[axis] = 0;
}

void kw_scale_x(const char* line, int pos) { set_double(&cd.scale[0], line, pos); }
void kw_scale_y(const char* line, int pos) { set_double(&cd.scale[1], line, pos); }
void kw_scale_z(const char* line, int pos) { set_double(&cd.scale[2], line, pos); }
void kw_rotation_angle(const char* line, int pos) { set_double(&cd.rotation_angle, line, pos); }

void set_axis_char(int i, const char* line, int pos) {
  char c = line[value_pos(line, pos)];
  if (is_line_end(c) || c == '\t') return;
  cd.axis_char[i] = c;
  cd.axis_letter[i] = c;
}
void kw_char_x(const char* line, int pos) { set_axis_char(0, line, pos); }
void kw_char_y(const char* line, int pos) { set_axis_char(1, line, pos); }
void kw_char_z(const char* line, int pos) { set_axis_char(2, line, pos); }

// X-CODE = V puts the letter X with the arc letter I into slot V (Y with J, Z
// with K for the twins); a minus sign reverses the keyword's letter.
void set_axis_code(int letter, const char* line, int pos) {
  static const char letters[3] = {'X', 'Y', 'Z'};
  static const char arcs[3] = {'I', 'J', 'K'};
  int p = value_pos(line, pos);
  bool minus = line[p] == '-';
  if (minus) ++p;
  int slot = axis_index(line[p]);
  if (slot < 0) return;
  cd.axis_letter[slot] = letters[letter];
  cd.arc_letter[slot] = arcs[letter];
  cd.axis_reversed[letter] = minus ? 1 : 0;
}
void kw_x_code(const char* line, int pos) { set_axis_code(0, line, pos); }
void kw_y_code(const char* line, int pos) { set_axis_code(1, line, pos); }
void kw_z_code(const char* line, int pos) { set_axis_code(2, line, pos); }

void kw_memory(const char* line, int pos) { memory_line(ctl_memory_head(line, pos), line); }

void kw_eor(const char* line, int) {
  const char* p = strchr(line, '=');
  if (!p) return;
  ++p;
  while (*p == ' ' || *p == '\t') ++p;
  if (!is_line_end(*p)) cd.eor = *p;
}

void kw_d_code_value(const char* line, int pos) {
  if (value_is(line, pos, "AUTO")) cd.d_auto = 1;
}
void kw_h_code_value(const char* line, int pos) {
  if (value_is(line, pos, "AUTO")) cd.h_auto = 1;
}

void kw_run_type(const char* line, int pos) {
  if (!value_is(line, pos, "MEMORY")) return;
  cd.sub_in_memory = 1;  // the index tables are fixed arrays of the line source
}

void kw_rigid_tap(const char* line, int pos) {
  if (value_is(line, pos, "ON")) cd.rigid_tap = 1;
}

// D, H and F without MEMORY: the entry number directly after the letter.
bool match_bare_d(const char* line) { return ctl_is_bare_memory_line(line, 'D'); }
bool match_bare_h(const char* line) { return ctl_is_bare_memory_line(line, 'H'); }
bool match_bare_f(const char* line) { return ctl_is_bare_memory_line(line, 'F'); }
void kw_bare_memory(const char* line, int) { memory_line(ctl_memory_head(line, 0), line); }

bool match_unit(const char* line) { return plat_prefix_ieq(line, "UNIT") && line[4] != '('; }

struct Keyword {
  const char* word;                 // matched as a case-insensitive prefix of the line
  bool (*match)(const char* line);  // or this test, when word is null
  void (*handle)(const char* line, int pos);
  int length;                       // where the value scan starts when word is null
};

// Tested in this order; the first match handles the line. Longer keywords stand
// before the shorter ones that are their prefixes.
const Keyword keywords[] = {
    {"NAME(MAX20)", nullptr, kw_name, 0},
    {"REPLACE", nullptr, kw_replace, 0},
    {"NAME COLOR", nullptr, kw_name_colour, 0},
    {"UNIT(SCALE)", nullptr, kw_unit_scale, 0},
    {"UNIT(DEG)", nullptr, kw_unit_deg, 0},
    {nullptr, match_unit, kw_unit, 4},
    {"DECIMAL POINT", nullptr, kw_decimal_point, 0},
    {"PRODUCT", nullptr, kw_product, 0},
    {"PRE READ", nullptr, kw_pre_read, 0},
    {"ONLY G40", nullptr, kw_only_g40, 0},
    {"INITIAL PLANE", nullptr, kw_initial_plane, 0},
    {"RETURN LEVEL", nullptr, kw_return_level, 0},
    {"CHECK F0", nullptr, kw_check_f0, 0},
    {"R-TOLERANCE", nullptr, kw_r_tolerance, 0},
    {"CODE CHECK", nullptr, kw_code_check, 0},
    {"CHECK CHAR", nullptr, kw_check_char, 0},
    {"CHECK RADIUS OFFSET", nullptr, kw_check_radius_offset, 0},
    {"CHECK REVERSE ARC", nullptr, kw_check_reverse_arc, 0},
    {"CHECK OVER OFFSET", nullptr, kw_check_over_offset, 0},
    {"SMOOTH ANGLE", nullptr, kw_smooth_angle, 0},
    {"FEEDRATE", nullptr, kw_feedrate, 0},
    {"TOOL OFFSET MEMORY", nullptr, kw_tool_offset_memory, 0},
    {"G10MODE", nullptr, kw_g10_mode, 0},
    {"G92MODE", nullptr, kw_g92_mode, 0},
    {"G49MODE", nullptr, kw_g49_mode, 0},
    {"G00MODE", nullptr, kw_g00_mode, 0},
    {"G00PATH", nullptr, kw_g00_path, 0},
    {"OPTIONAL BLOCK SKIP", nullptr, kw_block_skip, 0},
    {"STOP CHARACTER", nullptr, kw_stop_character, 0},
    {"CONCAVE-ARC FEED", nullptr, kw_concave_feed, 0},
    {"STOP OPTION", nullptr, kw_stop_option, 0},
    {"WAIT M-CODE", nullptr, kw_wait_mcode, 0},
    {"CYCLE(D)", nullptr, kw_cycle_d, 0},
    {"G73_D", nullptr, kw_g73_d, 0},
    {"G83_D", nullptr, kw_g83_d, 0},
    {nullptr, match_clearance, kw_clearance, 13},
    {"CYCLE(L0)", nullptr, kw_cycle_l0, 0},
    {"CYCLE(K0)", nullptr, kw_cycle_k0, 0},
    {"SCALE EFFECT(", nullptr, kw_scale_effect, 0},
    {"SCALE(X)", nullptr, kw_scale_x, 0},
    {"SCALE(Y)", nullptr, kw_scale_y, 0},
    {"SCALE(Z)", nullptr, kw_scale_z, 0},
    {"ROTATION ANGLE", nullptr, kw_rotation_angle, 0},
    {"CHAR(X)", nullptr, kw_char_x, 0},
    {"CHAR(Y)", nullptr, kw_char_y, 0},
    {"CHAR(Z)", nullptr, kw_char_z, 0},
    {"X-CODE", nullptr, kw_x_code, 0},
    {"Y-CODE", nullptr, kw_y_code, 0},
    {"Z-CODE", nullptr, kw_z_code, 0},
    {"MEMORY", nullptr, kw_memory, 0},
    {"EOR", nullptr, kw_eor, 0},
    {"D-CODE VALUE", nullptr, kw_d_code_value, 0},
    {"H-CODE VALUE", nullptr, kw_h_code_value, 0},
    {"RUN TYPE", nullptr, kw_run_type, 0},
    {"RIGID TAP", nullptr, kw_rigid_tap, 0},
    {nullptr, match_bare_d, kw_bare_memory, 1},
    {nullptr, match_bare_h, kw_bare_memory, 1},
    {nullptr, match_bare_f, kw_bare_memory, 1},
};

// The entries of keywords that can take a line, by the line's first byte:
// those whose word begins with that byte (in either case) and every test, in
// the order of keywords. A line is then compared with a few keywords, not
// with every one.
struct KeywordIndex {
  std::vector<const Keyword*> by_first[256];
  KeywordIndex() {
    for (const Keyword& k : keywords)
      for (int b = 0; b < 256; ++b)
        if (!k.word || !k.word[0] || plat_ascii_upper(k.word[0]) == plat_ascii_upper(static_cast<char>(b)))
          by_first[b].push_back(&k);
  }
};

void handle_line(const char* line) {
  static const KeywordIndex index;
  for (const Keyword* kp : index.by_first[static_cast<unsigned char>(line[0])]) {
    const Keyword& k = *kp;
    if (k.word) {
      if (plat_prefix_ieq(line, k.word)) {
        k.handle(line, static_cast<int>(strlen(k.word)));
        return;
      }
    } else if (k.match(line)) {
      k.handle(line, k.length);
      return;
    }
  }
}

// Step 1 of a read: every field back to its reset value, except the kept ones.
void reset_records() {
  cfg_free_replace_pairs();
  {
    ControllerDef fresh;
    memcpy(fresh.name, cd.name, sizeof fresh.name);
    fresh.name_length = cd.name_length;
    fresh.r_tolerance = cd.r_tolerance;
    fresh.smooth_angle = cd.smooth_angle;
    fresh.g73_d = cd.g73_d;
    fresh.g83_d = cd.g83_d;
    memcpy(fresh.clearance, cd.clearance, sizeof fresh.clearance);
    memcpy(fresh.ref_point, cd.ref_point, sizeof fresh.ref_point);
    // Computed fields are only recomputed after a successful read.
    fresh.plane_code_g17 = cd.plane_code_g17;
    fresh.plane_code_g18 = cd.plane_code_g18;
    fresh.plane_code_g19 = cd.plane_code_g19;
    memcpy(fresh.axis_label, cd.axis_label, sizeof fresh.axis_label);
    cd = std::move(fresh);
  }
  OffsetMemory& om = offset_memory;
  memset(om.d_geometry, 0, sizeof om.d_geometry);
  memset(om.d_wear, 0, sizeof om.d_wear);
  memset(om.h_geometry, 0, sizeof om.h_geometry);
  memset(om.h_wear, 0, sizeof om.h_wear);  // f_table is kept
  run_state.stop_mode = STOP_NONE;
}

}  // namespace

bool cfg_is_plain_file_name(const char* name) {
  if (!name || !name[0] || strcmp(name, ".") == 0 || strstr(name, "..")) return false;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20) return false;
  return true;
}

int cfg_work_row_of_wk(int n) {
  if (n < 0) return -1;
  int row = controller_def.dialect == DIALECT_FANUC && n > 0 ? n + 6 : n;
  return row < CTL_WORK_OFFSETS ? row : -1;
}

int cfg_wk_of_work_row(int row) {
  return controller_def.dialect == DIALECT_FANUC && row > 6 ? row - 6 : row;
}

void cfg_free_replace_pairs() {
  for (int i = 0; i < CTL_MAX_REPLACE; ++i) {
    std::string().swap(controller_def.replace_from[i]);
    std::string().swap(controller_def.replace_to[i]);
  }
  controller_def.replace_count = 0;
}

// The signed plane code of the NC letters a and b of two slots (see cfg_map_axes).
static int plane_code(char a, char b) {
  const char* c = controller_def.axis_char;
  int code;
  if (a == c[0] && b == c[1]) code = 17;
  else if (a == c[1] && b == c[0]) code = -17;
  else if (a == c[2] && b == c[0]) code = 18;
  else if (a == c[0] && b == c[2]) code = -18;
  else if (a == c[1] && b == c[2]) code = 19;
  else code = -19;
  // A reversed letter turns the plane over: the flag belongs to the letter X, Y
  // or Z wherever X-CODE and its twins put it.
  auto sign = [](char letter) {
    int i = axis_index(letter);
    return i >= 0 && controller_def.axis_reversed[i] ? -1 : 1;
  };
  return code * sign(a) * sign(b);
}

void cfg_map_axes() {
  ControllerDef& c = controller_def;
  const char* l = c.axis_letter;
  c.plane_code_g17 = plane_code(l[0], l[1]);
  c.plane_code_g18 = plane_code(l[2], l[0]);
  c.plane_code_g19 = plane_code(l[1], l[2]);
  // Which slots carry the work's own X and Y letters (in either order); the
  // last pair that does wins.
  auto is_xy_pair = [&](char a, char b) {
    return (a == c.axis_char[0] && b == c.axis_char[1]) || (a == c.axis_char[1] && b == c.axis_char[0]);
  };
  auto set = [&](int a, int b, int t) {
    c.work_axes[0] = a;
    c.work_axes[1] = b;
    c.work_axes[2] = t;
  };
  if (is_xy_pair(l[0], l[1])) set(0, 1, 2);
  if (is_xy_pair(l[2], l[0])) set(2, 0, 1);
  if (is_xy_pair(l[1], l[2])) set(1, 2, 0);
}

void cfg_read_ctl() {
  reset_records();
  DefinitionFile& def = definition_files.ctl;
  FILE* f = def.path.empty() ? nullptr : cfg_open_definition(def.path, &def.file_time);
  if (!f) {
    def.state = DEF_MISSING;
    return;
  }
  def.state = DEF_LOADED;
  char line[CFG_LINE_SIZE];
  work_offset_lines.clear();
  while (cfg_read_line(f, line, sizeof line)) handle_line(line);
  fclose(f);
  place_work_offset_lines();

  // Wait files left by earlier runs: a run creates the file and waits until
  // another program deletes it. Only plain names in the current folder.
  for (int i = 0; i < cd.wait_count; ++i) {
    const char* name = cd.wait_file[i];
    if (cfg_is_plain_file_name(name) && plat_file_exists(name)) plat_remove_file(name);
  }

  for (int i = 0; i < 3; ++i) {
    cd.axis_label[i][0] = '\t';
    cd.axis_label[i][1] = cd.axis_char[i];
    cd.axis_label[i][2] = '\0';
  }
  cfg_map_axes();
}
