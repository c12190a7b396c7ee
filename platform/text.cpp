#include "platform/text.h"

#include <cstdint>
#include <cstring>

bool plat_prefix_ieq(const char* text, const char* keyword) {
  for (size_t i = 0; keyword[i]; ++i) {
    if (!text[i] || plat_ascii_upper(text[i]) != plat_ascii_upper(keyword[i])) return false;
  }
  return true;
}

void plat_ascii_upper_in_place(char* text, size_t n) {
  // Per byte of a word: the low seven bits plus an offset carry into the top
  // bit exactly when they reach 'a' (and again past 'z'); a byte with its top
  // bit set is no ASCII letter. No sum carries into the next byte.
  constexpr uint64_t kOnes = 0x0101010101010101ull, kTop = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, text + i, 8);
    const uint64_t low7 = w & ~kTop;
    const uint64_t from_a = low7 + (0x80 - 'a') * kOnes;
    const uint64_t past_z = low7 + (0x80 - 'z' - 1) * kOnes;
    const uint64_t lower = from_a & ~past_z & ~w & kTop;
    w ^= lower >> 2;  // 0x80 >> 2 is the case bit 0x20
    std::memcpy(text + i, &w, 8);
  }
  for (; i < n; ++i) text[i] = plat_ascii_upper(text[i]);
}

bool plat_ieq(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (plat_ascii_upper(a[i]) != plat_ascii_upper(b[i])) return false;
  return true;
}

void plat_cut_utf8(std::string* s, size_t max_bytes) {
  if (s->size() <= max_bytes) return;
  size_t n = max_bytes;
  // Step back over continuation bytes so that no character is split.
  while (n > 0 && (static_cast<unsigned char>((*s)[n]) & 0xC0) == 0x80) --n;
  s->resize(n);
}

void plat_copy_bounded(char* dst, size_t size, const std::string& src) {
  if (size == 0) return;
  std::string t = src;
  plat_cut_utf8(&t, size - 1);
  memcpy(dst, t.data(), t.size());
  dst[t.size()] = '\0';
}

int plat_text_columns(const std::string& s) {
  int cols = 0;
  for (unsigned char c : s) {
    if (c < 0x80) cols += 1;
    else if ((c & 0xC0) != 0x80) cols += 2;
  }
  return cols;
}

std::string plat_trim(const std::string& s) {
  size_t a = 0, b = s.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}
