/*
 * Converts between numbers and text with a point as decimal separator, whatever the C locale says.
 * The parsers skip leading space, scan the sign and digits by hand and report through end where
 * the number stopped, with end equal to the start when there was none. The formatter splits a
 * printf format into single conversions, runs each through snprintf and repairs the separator in
 * floating results. Narrowing helpers check the range before they cast, because an out-of-range
 * cast is undefined in C++.
 */
#include "platform/numbers.h"

#include <charconv>
#include <cfloat>
#include <cstddef>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
static bool is_digit(char c) { return c >= '0' && c <= '9'; }

double plat_parse_double(const char* s, const char** end) {
  const char* p = s;
  while (is_space(*p)) ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    ++p;
  }
  // The number starts after the sign because from_chars does not accept a leading plus; the sign
  // is applied at the end.
  const char* num = p;
  int digits = 0;
  while (is_digit(*p)) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (is_digit(*p)) ++p, ++digits;
  }
  // Digits on either side of the point are enough, so "5." and ".5" parse, while ".", "inf" and
  // "nan" count as no number.
  if (digits == 0) {
    if (end) *end = s;
    return 0.0;
  }
  bool exp_negative = false;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool eneg = false;
    if (*q == '+' || *q == '-') eneg = *q++ == '-';
    // The exponent is taken only when a digit follows: "2e+" gives 2 with end at the 'e'.
    if (is_digit(*q)) {
      while (is_digit(*q)) ++q;
      p = q;
      exp_negative = eneg;
    }
  }
  double v = 0.0;
  auto res = std::from_chars(num, p, v, std::chars_format::general);
  // from_chars leaves v untouched when out of range, so the sign of the exponent picks the result:
  // "1e999" gives HUGE_VAL, "1e-999" gives 0.
  if (res.ec == std::errc::result_out_of_range) v = exp_negative ? 0.0 : HUGE_VAL;
  if (end) *end = p;
  return neg ? -v : v;
}

// On false *out is left alone, and end tells the two failures apart: it equals s when there were
// no digits and lies past them when the value does not fit.
bool plat_parse_int(const char* s, const char** end, int* out) {
  const char* p = s;
  while (is_space(*p)) ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    ++p;
  }
  if (!is_digit(*p)) {
    if (end) *end = s;
    return false;
  }
  int64_t v = 0;
  bool overflow = false;
  while (is_digit(*p)) {
    if (!overflow) {
      v = v * 10 + (*p - '0');
      // One more than INT_MAX is let through because "-2147483648" needs it; the check after the
      // sign is applied rejects it when positive. Stopping here also keeps v far from the int64_t
      // limit, while the loop still consumes the remaining digits.
      if (v > static_cast<int64_t>(INT_MAX) + 1) overflow = true;
    }
    ++p;
  }
  if (end) *end = p;
  if (neg) v = -v;
  if (overflow || v > INT_MAX || v < INT_MIN) return false;
  *out = static_cast<int>(v);
  return true;
}

int plat_atoi(const char* s) {
  const char* p = s;
  while (is_space(*p)) ++p;
  bool neg = *p == '-';
  int v = 0;
  if (plat_parse_int(s, nullptr, &v)) return v;
  // The parse failed, so either there are no digits (0) or the value is too large and is clamped:
  // "-99999999999" gives INT_MIN.
  if (*p == '+' || *p == '-') ++p;
  if (!is_digit(*p)) return 0;
  return neg ? INT_MIN : INT_MAX;
}

bool plat_double_to_int(double v, int* out) {
  if (!std::isfinite(v)) return false;
  // Truncating before the range check accepts 2147483647.9, which becomes INT_MAX.
  double t = std::trunc(v);
  if (t < static_cast<double>(INT_MIN) || t > static_cast<double>(INT_MAX)) return false;
  *out = static_cast<int>(t);
  return true;
}

float plat_double_to_float(double v) {
  // NaN fails both comparisons and passes through the cast as NaN.
  if (v > FLT_MAX) return HUGE_VALF;
  if (v < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(v);
}

// Replaces the locale's decimal separator in one converted floating value.
static void fix_decimal_point(std::string& s) {
  const char* dp = localeconv()->decimal_point;
  if (!dp || (dp[0] == '.' && dp[1] == '\0') || dp[0] == '\0') return;
  // Results such as "inf" or that of "%.0f" have no separator and stay unchanged.
  size_t k = s.find(dp);
  if (k == std::string::npos) return;
  // Rebuilt rather than replaced in place: the in-place form trips a false
  // -Wrestrict warning of g++ 12 at -O2.
  s = s.substr(0, k) + "." + s.substr(k + strlen(dp));
}

std::string plat_vformat(const char* fmt, va_list ap_in) {
  va_list ap;
  // Works on a copy, so the caller's list is not advanced and the caller still ends its own.
  va_copy(ap, ap_in);
  std::string out;
  const char* p = fmt;
  char spec[64];
  char buf[512];
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // Collect one conversion: flags, width, precision, length, conversion.
    const char* start = p++;
    while (*p && strchr("-+ #0'", *p)) ++p;
    int star_width = 0, star_prec = 0;
    bool has_star_w = false, has_star_p = false;
    if (*p == '*') {
      has_star_w = true;
      // Arguments must be fetched in the order width, precision, value. The '*' stays in spec, so
      // emit passes these numbers on to snprintf.
      star_width = va_arg(ap, int);
      ++p;
    } else
      while (is_digit(*p)) ++p;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        has_star_p = true;
        star_prec = va_arg(ap, int);
        ++p;
      } else
        while (is_digit(*p)) ++p;
    }
    int longs = 0;
    bool size_t_len = false;
    while (*p == 'l' || *p == 'h' || *p == 'z' || *p == 'L') {
      if (*p == 'l') ++longs;
      if (*p == 'z') size_t_len = true;
      ++p;
    }
    char conv = *p;
    // The format ended inside a conversion, which is dropped: "50%" gives "50".
    if (!conv) break;
    ++p;
    size_t len = static_cast<size_t>(p - start);
    if (len >= sizeof spec) len = sizeof spec - 1;
    memcpy(spec, start, len);
    spec[len] = '\0';
    std::string piece;
    auto emit = [&](auto value) {
      int n;
      if (has_star_w && has_star_p) n = snprintf(buf, sizeof buf, spec, star_width, star_prec, value);
      else if (has_star_w) n = snprintf(buf, sizeof buf, spec, star_width, value);
      else if (has_star_p) n = snprintf(buf, sizeof buf, spec, star_prec, value);
      else n = snprintf(buf, sizeof buf, spec, value);
      if (n < 0) return;
      // snprintf returns the full length without the terminator, so 511 characters still fit in
      // buf; from 512 on, the conversion is run again into a string of the exact size.
      if (static_cast<size_t>(n) < sizeof buf) {
        piece.assign(buf, static_cast<size_t>(n));
      } else {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        if (has_star_w && has_star_p) snprintf(big.data(), big.size(), spec, star_width, star_prec, value);
        else if (has_star_w) snprintf(big.data(), big.size(), spec, star_width, value);
        else if (has_star_p) snprintf(big.data(), big.size(), spec, star_prec, value);
        else snprintf(big.data(), big.size(), spec, value);
        big.resize(static_cast<size_t>(n));
        piece = big;
      }
    };
    switch (conv) {
      case 'd':
      case 'i':
        // The type given to va_arg must match what the caller passed. Arguments for 'h' arrive
        // promoted to int, so they need no branch of their own.
        if (size_t_len) emit(va_arg(ap, ptrdiff_t));
        else if (longs >= 2) emit(va_arg(ap, long long));
        else if (longs == 1) emit(va_arg(ap, long));
        else emit(va_arg(ap, int));
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        if (size_t_len) emit(va_arg(ap, size_t));
        else if (longs >= 2) emit(va_arg(ap, unsigned long long));
        else if (longs == 1) emit(va_arg(ap, unsigned long));
        else emit(va_arg(ap, unsigned));
        break;
      case 'c':
        emit(va_arg(ap, int));
        break;
      case 's':
        emit(va_arg(ap, const char*));
        break;
      case 'p':
        emit(va_arg(ap, void*));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
        emit(va_arg(ap, double));
        // Applied to this piece alone, so commas in the format text or in %s arguments are left as
        // they are.
        fix_decimal_point(piece);
        break;
      default:
        // An unsupported conversion is copied as written, and no value is fetched for it.
        piece.assign(start, static_cast<size_t>(p - start));
        break;
    }
    out += piece;
  }
  va_end(ap);
  return out;
}

std::string plat_format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = plat_vformat(fmt, ap);
  va_end(ap);
  return s;
}

void plat_append_fixed(std::string* out, double v, int precision) {
  char buf[400];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
  // On failure nothing has been appended yet. The largest double has 309 digits before the point,
  // so in 400 bytes long results fail only at high precisions.
  if (r.ec == std::errc()) {
    out->append(buf, static_cast<size_t>(r.ptr - buf));
    return;
  }
  *out += plat_format("%.*f", precision, v);  // a value too long for the buffer
}
