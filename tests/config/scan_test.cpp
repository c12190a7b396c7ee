#include "config/scan.h"

#include <cmath>

#include "config/state.h"
#include "tests/test_util.h"

namespace {

TEST(Scan, Separators) {
  int pos = 0;
  cfg_skip_separators(&pos, " = =x");
  EXPECT_EQ(pos, 4);
  pos = 0;
  cfg_skip_separators(&pos, "\tx");
  EXPECT_EQ(pos, 0);  // a tab is not a plain separator
  pos = 0;
  cfg_skip_separators_wide(&pos, "\t \x81\x40=\xE3\x80\x80x");
  EXPECT_EQ(pos, 8);
}

TEST(Scan, Numbers) {
  struct Case {
    const char* line;
    int start;
    float value;
    int pos_after;
  } cases[] = {
      {"X=-12.5\n", 0, -12.5f, 2},  // position on the minus sign
      {"ABC\n", 0, 0.0f, 3},        // stops on the line feed
      {"ABC", 0, 0.0f, 0},          // last line without LF: position kept
      {"R 3.5 4", 2, 3.5f, 2},
      {"A-B 5\n", 0, 0.0f, 1},      // '-' is a number character even without digits
      {"V 1e999\n", 0, INFINITY, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    int pos = c.start;
    float v = 99;
    cfg_parse_float(&pos, c.line, &v);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(pos, c.pos_after);
  }
}

// A word where a value should be ("abc", "nan") is found, so that a reader
// can refuse it rather than take a later number of the line or 0.
TEST(Scan, WordsInPlaceOfAValue) {
  struct Case {
    const char* line;
    bool after_comma;
    const char* word;  // "" none
    int pos_after;
  } cases[] = {
      {"= abc 5\n", false, "abc", 5},
      {" 12.5\n", false, "", 0},
      {"6, NaN LENGTH 40", true, "NaN", 6},
      {"6, -inf\n", true, "-inf", 7},
      {"6, -5\n", true, "", 0},
      {"6,\n", true, "", 0},              // a missing value reads as 0
      {"6\n", true, "", 0},               // no further comma
      {"6, \"R3 BALL\"\n", true, "", 0},  // a name, not a word in the value's place
      {"\t\xE3\x80\x80x1, 2", false, "x1", 6},
      {"6,abc;2", true, "abc", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    int pos = 0;
    EXPECT_EQ(cfg_value_word(&pos, c.line, c.after_comma), c.word);
    EXPECT_EQ(pos, c.pos_after);
  }
}

TEST(Scan, CommaAndSemicolonLists) {
  const char* line = "10, 20";
  int pos = 0;
  float v;
  cfg_parse_next_float(&pos, line, &v);
  EXPECT_EQ(v, 20.0f);
  EXPECT_EQ(pos, 4);  // on the number
  cfg_parse_next_float(&pos, line, &v);  // no further comma
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(pos, 4);
  pos = 2;
  cfg_parse_next_float(&pos, line, &v);  // a comma at the position itself counts
  EXPECT_EQ(v, 20.0f);

  pos = 0;
  cfg_parse_semicolon_float(&pos, "30;5, 60", &v);
  EXPECT_EQ(v, 5.0f);
  EXPECT_EQ(pos, 3);
  pos = 0;
  cfg_parse_semicolon_float(&pos, "30, 60;5", &v);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(pos, 0);
  pos = 0;
  cfg_parse_semicolon_float(&pos, "30", &v);
  EXPECT_EQ(v, 0.0f);
}

TEST(Scan, QuotedText) {
  std::optional<std::string> t = std::string("old");
  int pos = 0;
  cfg_parse_quoted_text(&pos, "\"END MILL\" 10 20", &t);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(*t, "END MILL");
  EXPECT_EQ(pos, 9);
  pos = 0;
  cfg_parse_quoted_text(&pos, "\"\" x", &t);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(*t, "");
  pos = 0;
  cfg_parse_quoted_text(&pos, "word next", &t);
  EXPECT_FALSE(t.has_value());
  EXPECT_EQ(pos, 4);
  pos = 0;
  cfg_parse_quoted_text(&pos, "\"open only", &t);
  EXPECT_FALSE(t.has_value());
  EXPECT_EQ(pos, 5);
}

TEST(Scan, Keywords) {
  EXPECT_TRUE(cfg_keyword_at("length2a 5", 0, "LENGTH2A"));
  EXPECT_TRUE(cfg_keyword_at("LENGTH2A 5", 0, "LENGTH"));  // a prefix matches longer words
  EXPECT_FALSE(cfg_keyword_at("LEN", 0, "LENGTH"));
  EXPECT_TRUE(cfg_keyword_at("x unit", 2, "UNIT"));
}

TEST(Scan, DefinitionLookupOrder) {
  TempDir d;
  std::filesystem::create_directories(d / "conf");
  std::filesystem::create_directories(d / "cwd");
  std::filesystem::create_directories(d / "prog");
  write_text(d / "conf/infolder.ctl", "x");
  write_text(d / "conf/both.ctl", "x");
  write_text(d / "cwd/both.ctl", "x");
  write_text(d / "cwd/incwd.ctl", "x");
  ScopedCwd cwd(d / "cwd");
  std::string saved = app_state.program_dir;
  app_state.program_dir = d / "prog/";
  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {
      {"infolder.ctl", d / "conf/infolder.ctl"},
      {"both.ctl", d / "conf/both.ctl"},       // the configured folder first
      {"incwd.ctl", d / "cwd/incwd.ctl"},      // then the current folder
      {"INCWD.CTL", d / "cwd/incwd.ctl"},      // names match without case
      {"none.ctl", d / "prog/none.ctl"},       // else the program folder, untested
      {"sub\\infolder.ctl", d / "cwd/sub/infolder.ctl"},  // a folder in the name: as named
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cfg_resolve_definition_path(d / "conf", c.name), c.expected);
  }
  app_state.program_dir = saved;
}

}  // namespace
