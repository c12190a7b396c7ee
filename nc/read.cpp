// Word readers: the value text of a word runs from its first value character
// up to the next letter (either case), '(' or LF. Values are copied into a
// bounded buffer of NC_VALUE_BUFFER bytes and converted locale-free.
#include <cmath>
#include <cstring>

#include "config/controller.h"
#include "nc/nc.h"
#include "platform/numbers.h"

namespace {

// The bytes that end a value, one table per reading: a HEIDENHAIN ';' starts
// a comment, so it ends a value too (otherwise the comment's letters would be
// read as words). A lookup per character: the words of every block are
// scanned this way, several times over.
struct ValueEnds {
  bool plain[256], heidenhain[256];
  constexpr ValueEnds() : plain(), heidenhain() {
    for (int c = 0; c < 256; ++c) {
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      plain[c] = heidenhain[c] = c == 0 || c == '\n' || c == '(' || letter;
    }
    heidenhain[static_cast<unsigned char>(';')] = true;
  }
};
constexpr ValueEnds kValueEnds{};

// The dialect read here rather than through nc_is_heidenhain: asked at every value.
const bool* value_ends() {
  return controller_def.dialect == DIALECT_HEIDENHAIN ? kValueEnds.heidenhain : kValueEnds.plain;
}

// Copies the value text at pos into buf (at most NC_VALUE_BUFFER - 1 bytes);
// returns where the value ends (nc_value_end).
int copy_value(int pos, const char* line, char* buf) {
  if (pos < 0) pos = 0;
  const int end = nc_value_end(pos, line);
  const int n = end - pos < NC_VALUE_BUFFER - 1 ? end - pos : NC_VALUE_BUFFER - 1;
  std::memcpy(buf, line + pos, static_cast<size_t>(n));
  buf[n] = '\0';
  return end;
}

double convert_double(const char* buf) {
  double v = plat_parse_double(buf, nullptr);
  // A value that overflows a double is no coordinate: it reads as 0.
  if (!std::isfinite(v)) return 0;
  return v;
}

}  // namespace

int nc_value_end(int pos, const char* line) {
  if (pos < 0) pos = 0;
  const bool* ends = value_ends();
  while (!ends[static_cast<unsigned char>(line[pos])]) ++pos;
  return pos;
}

int nc_value_length(int pos, const char* line) { return nc_value_end(pos, line) - pos; }

bool nc_value_has_point(int pos, const char* line) {
  char buf[NC_VALUE_BUFFER];
  copy_value(pos, line, buf);
  return std::strchr(buf, '.') != nullptr;
}

void nc_read_int_word(int* pos, const char* line, int* value) {
  char buf[NC_VALUE_BUFFER];
  const int end = copy_value(*pos, line, buf);
  *value = plat_atoi(buf);  // clamped to the int range, never undefined
  if (end == *pos) {
    // A word without a value: the rest of the line is not read.
    *pos = static_cast<int>(std::strlen(line));
    return;
  }
  *pos = end;
}

void nc_skip_comment(int* pos, const char* line) {
  const char* close = std::strchr(line + *pos, ')');
  if (close) *pos = static_cast<int>(close - line) + 1;
  else *pos = static_cast<int>(std::strlen(line));
}

double nc_read_value_milli(int pos, const char* line) {
  char buf[NC_VALUE_BUFFER];
  copy_value(pos, line, buf);
  double v = convert_double(buf);
  return std::strchr(buf, '.') ? v : v * 0.001;
}

double nc_read_value_milli_mode(int pos, const char* line) {
  if (controller_def.decimal_point == 3) {
    char buf[NC_VALUE_BUFFER];
    copy_value(pos, line, buf);
    return convert_double(buf);
  }
  return nc_read_value_milli(pos, line);
}

double nc_read_value_div(int pos, const char* line, int divisor) {
  char buf[NC_VALUE_BUFFER];
  copy_value(pos, line, buf);
  double v = convert_double(buf);
  if (std::strchr(buf, '.')) return v;
  if (divisor == 0) divisor = 1;  // a zero divisor from the settings reads as written
  return v / divisor;
}

double nc_read_coord_value(int* pos, const char* line) {
  char buf[NC_VALUE_BUFFER];
  *pos = copy_value(*pos, line, buf);
  double v = convert_double(buf);
  if (controller_def.decimal_point == 3 || std::strchr(buf, '.')) return v;
  int unit = controller_def.unit > 0 ? controller_def.unit : 1000;  // a zero unit counts as 1000
  return v / unit;
}

double nc_read_real_word(int* pos, const char* line) {
  char buf[NC_VALUE_BUFFER];
  *pos = copy_value(*pos, line, buf);
  return convert_double(buf);
}

int nc_skip_blanks_expect(int pos, const char* line, char ch) {
  int p = pos + 1;
  while (line[p] == ' ' || line[p] == '\t') ++p;
  return line[p] == ch ? p : -1;
}
