// Word readers: the value text of a word runs from its first value character
// up to the next letter (either case), '(' or LF. Values are copied into a
// bounded buffer of NC_VALUE_BUFFER bytes and converted locale-free.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "config/controller.h"
#include "nc/nc.h"
#include "platform/numbers.h"

namespace {

// The bytes that end a value: NUL, LF, '(' and the letters of either case;
// for HEIDENHAIN also ';', which starts a comment there (otherwise the
// comment's letters would be read as words). The words of every block are
// scanned this way, several times over, so the set is a bitmap of the 128
// ASCII codes in two words, one per half, and a byte is tested by arithmetic
// alone: no table lookup and no comparison per byte but the loop's own test.
struct ValueEndBits {
  uint64_t low = 0, high = 0;  // codes 0..63, 64..127
  constexpr void set(int c) { (c < 64 ? low : high) |= uint64_t{1} << (c & 63); }
  constexpr ValueEndBits(bool heidenhain) {
    for (int c = 0; c < 128; ++c)
      if (c == 0 || c == '\n' || c == '(' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) set(c);
    if (heidenhain) set(';');
  }
};
constexpr ValueEndBits kPlainEnds{false}, kHeidenhainEnds{true};

// 1 when byte c ends a value: the half's word picked by bit 6, shifted by the
// low six bits, and nothing at or above 128.
inline unsigned ends_value(unsigned c, uint64_t low, uint64_t high) {
  const uint64_t half = uint64_t{0} - ((c >> 6) & 1);
  const uint64_t word = low ^ ((low ^ high) & half);
  return static_cast<unsigned>((word >> (c & 63)) & 1) & ~(c >> 7);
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

// Coordinate words carry eight digits of the controller's least input
// increment: 99999.999 mm at 1/1000 mm, 9999.9999 mm at 1/10000 mm.
constexpr double kCoordIncrements = 1e8;

double convert_double(const char* buf) {
  double v = plat_parse_double(buf, nullptr);
  // A value that overflows a double is no coordinate: it reads as 0.
  if (!std::isfinite(v)) return 0;
  return v;
}

}  // namespace

int nc_value_end(int pos, const char* line) {
  if (pos < 0) pos = 0;
  // The dialect read here rather than through nc_is_heidenhain: asked at every value.
  const ValueEndBits& ends = controller_def.dialect == DIALECT_HEIDENHAIN ? kHeidenhainEnds : kPlainEnds;
  const uint64_t low = ends.low, high = ends.high;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line) + pos;
  const unsigned char* const from = p;
  while (!ends_value(*p, low, high)) ++p;
  return pos + static_cast<int>(p - from);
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
  const int word = *pos;  // 1-based, the position of the word's letter
  *pos = copy_value(*pos, line, buf);
  double v = convert_double(buf);
  const int unit = controller_def.unit > 0 ? controller_def.unit : 1000;  // a zero unit counts as 1000
  if (!(controller_def.decimal_point == 3 || std::strchr(buf, '.'))) v /= unit;
  // A value with more integer digits than the controller's word takes is
  // refused as the control refuses it; read on, such a value sends the tool
  // on a move of kilometres that a run steps for ever.
  if (!(std::fabs(v) < kCoordIncrements / unit)) {
    if (nc_alarm.code == 0) {
      nc_alarm.code = NC_ALARM_COORD_RANGE;
      nc_alarm.char_pos = word;
    }
    return 0;
  }
  return v;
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
