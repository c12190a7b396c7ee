// Byte-level text helpers shared by the readers: ASCII-only case folding and
// cutting a text to a buffer size without splitting a UTF-8 character.
#pragma once

#include <cstddef>
#include <string>

// ASCII case-insensitive comparison of the first n bytes of a with b's n bytes
// (b is the keyword; a must hold at least n bytes or a terminator stops it).
bool plat_prefix_ieq(const char* text, const char* keyword);
// Whole-string ASCII case-insensitive equality.
bool plat_ieq(const std::string& a, const std::string& b);
// ASCII upper case of a byte (every other byte as it is). A table, made at
// compile time: the readers fold every character of their keys and keywords,
// and a lookup costs no comparison.
struct PlatAsciiUpperTable {
  char of[256];
  constexpr PlatAsciiUpperTable() : of() {
    for (int i = 0; i < 256; ++i) of[i] = static_cast<char>(i >= 'a' && i <= 'z' ? i - 32 : i);
  }
};
inline constexpr PlatAsciiUpperTable plat_ascii_upper_table{};
inline char plat_ascii_upper(char c) { return plat_ascii_upper_table.of[static_cast<unsigned char>(c)]; }
// plat_ascii_upper on n bytes in place, eight at a time.
void plat_ascii_upper_in_place(char* text, size_t n);

// Cuts s to at most max_bytes bytes, never inside a UTF-8 sequence.
void plat_cut_utf8(std::string* s, size_t max_bytes);

// Copies src into a fixed buffer of size bytes (terminator included), cut at a
// character boundary.
void plat_copy_bounded(char* dst, size_t size, const std::string& src);

// Display columns of a text: an ASCII character is 1, any other character 2.
int plat_text_columns(const std::string& s);

// Strips leading and trailing blanks, tabs, CR and LF.
std::string plat_trim(const std::string& s);
