// Locale-free numbers. Every number the system reads from a file or writes to
// one goes through these, so a comma-decimal desktop reads and writes exactly
// the same files.
#pragma once

#include <cstdarg>
#include <string>

// Reads a number the way the C library's text-to-double conversion does in the
// "C" locale: leading white space, an optional sign, digits with one optional
// decimal point, an optional exponent. *end (when given) is set past the last
// character used, or to s when no number is there (value 0). A value too large
// for a double gives +-HUGE_VAL, one too small 0, as strtod does.
double plat_parse_double(const char* s, const char** end);

// Reads a decimal integer: white space, optional sign, digits. Returns false
// (and *out untouched) when there are no digits or the value does not fit an
// int; *end is set as for plat_parse_double (past the digits even on overflow).
bool plat_parse_int(const char* s, const char** end, int* out);

// The C library's atoi on the same text, but defined for every input: leading
// white space, sign and digits; no digits give 0, an out-of-range value is
// clamped to INT_MIN or INT_MAX.
int plat_atoi(const char* s);

// A double converted to int, rounded toward zero; false when it is not finite
// or outside the int range.
bool plat_double_to_int(double v, int* out);

// A double as float without the undefined conversion of values beyond the
// float range: those become +-infinity (NaN stays NaN).
float plat_double_to_float(double v);

// printf-style formatting in the "C" locale whatever the process locale:
// %d %i %u %x %X %o %c %s %f %F %e %E %g %G %%, with flags, width, precision
// and the l, ll, z and h length modifiers.
std::string plat_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string plat_vformat(const char* fmt, va_list ap);

// Appends v exactly as plat_format("%.*f", precision, v) writes it, at a
// fraction of the cost: for writers of large mesh and grid files.
void plat_append_fixed(std::string* out, double v, int precision);
