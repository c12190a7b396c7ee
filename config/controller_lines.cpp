#include "config/controller_lines.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "config/scan.h"
#include "platform/numbers.h"
#include "platform/text.h"

static bool is_number_char(char c) { return c && strchr("1234567890-.\n", c) != nullptr; }

CtlNumber ctl_next_double(int* pos, const char* line, double* out) {
  *out = 0.0;
  int p = *pos;
  while (line[p] && !is_number_char(line[p])) ++p;
  if (!line[p]) return CTL_NUM_NONE;  // position kept, as the shared scanners do
  *pos = p;
  if (line[p] == '\n') return CTL_NUM_NONE;
  const char* end = nullptr;
  double v = plat_parse_double(line + p, &end);
  if (end == line + p) {
    // A '-' or '.' that starts no number: step over it so that a caller
    // reading several numbers never stands still.
    *pos = p + 1;
    return CTL_NUM_OK;
  }
  *pos = static_cast<int>(end - line);
  if (!std::isfinite(v)) return CTL_NUM_BAD;
  *out = v;
  return CTL_NUM_OK;
}

CtlNumber ctl_next_float(int* pos, const char* line, float* out) {
  double d;
  CtlNumber r = ctl_next_double(pos, line, &d);
  if (r == CTL_NUM_OK && std::fabs(d) > FLT_MAX) r = CTL_NUM_BAD;
  *out = r == CTL_NUM_BAD ? 0.0f : static_cast<float>(d);
  return r;
}

CtlNumber ctl_next_int(int* pos, const char* line, int* out) {
  double d;
  CtlNumber r = ctl_next_double(pos, line, &d);
  *out = 0;
  if (r == CTL_NUM_OK && !plat_double_to_int(d, out)) r = CTL_NUM_BAD;
  return r;
}

CtlNumber ctl_after_comma_double(int* pos, const char* line, double* out) {
  *out = 0.0;
  const char* c = strchr(line + *pos, ',');
  if (!c) return CTL_NUM_NONE;
  *pos = static_cast<int>(c - line);
  return ctl_next_double(pos, line, out);
}

bool ctl_is_memory_line(const char* line) { return plat_prefix_ieq(line, "MEMORY"); }

bool ctl_is_bare_memory_line(const char* line, char letter) {
  return plat_ascii_upper(line[0]) == letter && line[1] >= '0' && line[1] <= '9';
}

CtlMemoryHead ctl_memory_head(const char* line, int pos) {
  CtlMemoryHead h;
  int p = pos;
  cfg_skip_separators(&p, line);
  // The longer words first: EXOFS, WK, G5 and REF-PT, then the one-letter tables.
  if (plat_prefix_ieq(line + p, "EXOFS")) {
    h.kind = CTL_MEM_EXOFS;
    h.pos = p + 5;
    return h;
  }
  int after = 0;
  if (plat_prefix_ieq(line + p, "WK")) {
    h.kind = CTL_MEM_WK;
    after = p + 2;
  } else if (plat_prefix_ieq(line + p, "G5")) {
    h.kind = CTL_MEM_G5;
    after = p + 2;
  } else if (plat_prefix_ieq(line + p, "REF-PT")) {
    // The point number is one digit directly behind the word; without one, point 1.
    h.kind = CTL_MEM_REF;
    p += 6;
    if (line[p] >= '0' && line[p] <= '9') {
      h.entry = line[p] - '0';
      ++p;
    } else {
      h.entry = 1;
    }
    h.pos = p;
    return h;
  } else {
    switch (plat_ascii_upper(line[p])) {
      case 'D': h.kind = CTL_MEM_D; break;
      case 'H': h.kind = CTL_MEM_H; break;
      case 'F': h.kind = CTL_MEM_F; break;
      default: return h;
    }
    after = p + 1;
  }
  // The entry number follows the word (blanks allowed). A line without one, such
  // as a word that merely begins with the letter, holds no entry.
  int q = after;
  while (line[q] == ' ' || line[q] == '\t') ++q;
  h.pos = after;
  h.entry_ok = line[q] >= '0' && line[q] <= '9' && ctl_next_int(&h.pos, line, &h.entry) == CTL_NUM_OK;
  return h;
}
