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
