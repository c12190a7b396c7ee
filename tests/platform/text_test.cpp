#include "platform/text.h"

#include <string>

#include "tests/test_util.h"

namespace {

// Every byte: the 26 lower-case ASCII letters fold, nothing else changes
// (bytes of UTF-8 or Shift-JIS text above 0x7F included).
TEST(Text, AsciiUpperFoldsOnlyTheLowerCaseLetters) {
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    const char expected = i >= 'a' && i <= 'z' ? static_cast<char>(i - 'a' + 'A') : c;
    EXPECT_EQ(plat_ascii_upper(c), expected) << "byte " << i;
  }
}

TEST(Text, CaseInsensitiveComparisons) {
  struct Case {
    const char* text;
    const char* keyword;
    bool prefix, equal;
  };
  const Case cases[] = {
      {"MEMORY D01", "memory", true, false},
      {"memory", "MEMORY", true, true},
      {"MEMOR", "MEMORY", false, false},
      {"", "", true, true},
      {"x", "", true, false},
      {"\xC3\xA4", "\xC3\x84", false, false},  // no folding beyond ASCII
      {"[{", "[{", true, true},
      {"@", "`", false, false},  // the bytes beside the letters stay apart
      {"Z", "z", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat_prefix_ieq(c.text, c.keyword), c.prefix) << c.text << " / " << c.keyword;
    EXPECT_EQ(plat_ieq(c.text, c.keyword), c.equal) << c.text << " / " << c.keyword;
  }
}

}  // namespace

namespace {

// In place, eight bytes at a time: the same as byte by byte for every byte
// at every place of a word and in the tail, whatever the length.
TEST(Text, AsciiUpperInPlaceAsByteByByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (size_t shift = 0; shift < 9; ++shift) {
    const std::string text = std::string(shift, 'q') + all + all.substr(0, shift);
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{17}, text.size()}) {
      std::string folded = text.substr(0, n);
      plat_ascii_upper_in_place(folded.data(), folded.size());
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(folded[i], plat_ascii_upper(text[i])) << "shift " << shift << " at " << i;
    }
  }
}

}  // namespace
