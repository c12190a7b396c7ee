// Colour-scheme files: the keys, BLACK/WHITE and "(r,g,b)" values, and that
// reading only fills the working set.
#include "config/colour_file.h"

#include "tests/test_util.h"
#include "config/display.h"

namespace {

// Each test writes a small scheme file into a temporary folder, reads it through
// cfg_read_colour_file and looks at the two global colour sets. Reading fills edited_colours only,
// so color_set stays at its defaults and serves as the reference for every colour the file does
// not name.
class ColourFileTest : public ::testing::Test {
 protected:
  // Both sets are globals that outlive a test. KeysSetTheirColours also calls this before each
  // case, since a colour left by the previous line would count as an unlisted change.
  void SetUp() override {
    color_set = ColorSet{};
    edited_colours = EditedColours{};
  }
  int read(const std::string& text) {
    write_text(dir_ / "scheme.ctc", text);
    return cfg_read_colour_file(dir_ / "scheme.ctc");
  }
  // Every edited colour equals the live one except the listed indexes.
  void expect_unchanged_except(std::initializer_list<int> changed) {
    for (int i = 0; i < COLOUR_COUNT; ++i) {
      bool listed = false;
      // An empty list leaves this false for each index, so the whole set is compared.
      for (int c : changed) listed |= c == i;
      if (!listed) {
        EXPECT_EQ(*cfg_colour_slot(&edited_colours, i), *cfg_colour_slot(&color_set, i)) << "colour " << i;
      }
    }
  }
  TempDir dir_;
};

TEST_F(ColourFileTest, ParseColour) {
  // Parts are cut to whole numbers and limited to 0..255, so (300,-5,128) gives 255, 0, 128.
  // Missing parts count as 0, and a word other than BLACK or WHITE gives black.
  struct Case {
    const char* value;
    PlatColor colour;
  } cases[] = {
      {"BLACK", plat_rgb(0, 0, 0)},
      {"white", plat_rgb(255, 255, 255)},
      {" WHITE ", plat_rgb(255, 255, 255)},
      {"(10,20,30)", plat_rgb(10, 20, 30)},
      {"10,20,30", plat_rgb(10, 20, 30)},
      {"(300,-5,128)", plat_rgb(255, 0, 128)},
      {"(1.9,2.9,3.9)", plat_rgb(1, 2, 3)},
      {"(7)", plat_rgb(7, 0, 0)},
      {"grey", plat_rgb(0, 0, 0)},
      {"", plat_rgb(0, 0, 0)},
      {"(1e999,-1e999,5)", plat_rgb(255, 0, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(cfg_parse_colour(c.value), c.colour);
  }
}

TEST_F(ColourFileTest, KeysSetTheirColours) {
  struct Case {
    const char* line;
    int index;
    PlatColor colour;
  } cases[] = {
      {"PEN3 COLOR WHITE", COLOUR_PEN0 + 3, plat_rgb(255, 255, 255)},
      {"DOWN-CUT COLOR BLACK", COLOUR_DOWN_CUT, plat_rgb(0, 0, 0)},
      {"DOWN-CUT COLOR (10,20,30)", COLOUR_DOWN_CUT, plat_rgb(10, 20, 30)},
      {"down-cut color=(10,20,30)", COLOUR_DOWN_CUT, plat_rgb(10, 20, 30)},
      {"WORK COLOR (1,2,3)", COLOUR_PEN0, plat_rgb(1, 2, 3)},
      {"WORK COLOR2 (4,5,6)", COLOUR_WORK2, plat_rgb(4, 5, 6)},
      {"PEN1 COLOR (7,8,9)", COLOUR_PEN0 + 1, plat_rgb(7, 8, 9)},
      {"PEN7 COLOR (7,8,9)", COLOUR_PEN0 + 7, plat_rgb(7, 8, 9)},
      {"UP-CUT COLOR (1,1,1)", COLOUR_UP_CUT, plat_rgb(1, 1, 1)},
      {"VERTICAL-CUT COLOR (1,1,2)", COLOUR_VERTICAL_CUT, plat_rgb(1, 1, 2)},
      {"PENKI COLOR (1,1,3)", COLOUR_PENKI, plat_rgb(1, 1, 3)},
      {"TOOL-TOP COLOR (1,1,4)", COLOUR_TOOL_TOP, plat_rgb(1, 1, 4)},
      {"TOOL-SIDE COLOR (1,1,5)", COLOUR_TOOL_SIDE, plat_rgb(1, 1, 5)},
      {"ARBOR COLOR (1,1,6)", COLOUR_ARBOR, plat_rgb(1, 1, 6)},
      {"ATTACHMENT COLOR (1,1,7)", COLOUR_ATTACHMENT, plat_rgb(1, 1, 7)},
      {"TOP-PATH COLOR (1,1,8)", COLOUR_TOP_PATH, plat_rgb(1, 1, 8)},
      {"CONTROL-PATH COLOR (1,1,9)", COLOUR_CONTROL_PATH, plat_rgb(1, 1, 9)},
      {"CUT-PATH COLOR (1,1,10)", COLOUR_CUT_PATH, plat_rgb(1, 1, 10)},
      {"CONSTRUCTION COLOR (1,1,11)", COLOUR_CONSTRUCTION, plat_rgb(1, 1, 11)},
      {"PLUS COLOR (1,1,12)", COLOUR_PLUS, plat_rgb(1, 1, 12)},
      {"MINUS COLOR (1,1,13)", COLOUR_MINUS, plat_rgb(1, 1, 13)},
      {"BACKGROUND COLOR (1,1,14)", COLOUR_BACKGROUND, plat_rgb(1, 1, 14)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SetUp();
    // The neighbours must not matter: a comment line before the key, a carriage return behind the
    // value and an unknown line after it. The result is 1 even though some lines set nothing.
    ASSERT_EQ(read(std::string("# scheme\n") + c.line + "\r\nnot a key\n"), 1);
    EXPECT_EQ(*cfg_colour_slot(&edited_colours, c.index), c.colour);
    expect_unchanged_except({c.index});
  }
}

TEST_F(ColourFileTest, OnlyTheWorkingSetChanges) {
  PlatColor live_cut_path = color_set.cut_path;
  ASSERT_EQ(read("CUT-PATH COLOR (1,2,3)\n"), 1);
  EXPECT_EQ(edited_colours.cut_path, plat_rgb(1, 2, 3));
  EXPECT_EQ(color_set.cut_path, live_cut_path);
  expect_unchanged_except({COLOUR_CUT_PATH});
  // Here the edited set is copied into the live one; until this call the live colour keeps its old
  // value.
  cfg_restore_colours();
  EXPECT_EQ(color_set.cut_path, plat_rgb(1, 2, 3));
}

TEST_F(ColourFileTest, IgnoredLines) {
  // BACKGROUND without COLOR is the settings file's key, not a scheme key.
  ASSERT_EQ(read("BACKGROUND (1,2,3)\n  PEN1 COLOR (1,2,3)\nXPEN2 COLOR WHITE\n"), 1);
  // A key counts only from the first column and with its full wording, so the leading blanks and
  // the extra X each spoil a line.
  expect_unchanged_except({});
}

TEST_F(ColourFileTest, MiddleLineWithoutItsLineEnd) {
  ASSERT_EQ(read("PEN1 COLOR (1,1,1)\nPEN3 COLOR WHITE\nPEN5 COLOR (5,5,5)"), 1);
  EXPECT_EQ(edited_colours.pen_colour[3], plat_rgb(255, 255, 255));
  EXPECT_EQ(edited_colours.pen_colour[5], plat_rgb(5, 5, 5));  // last line without a line feed
}

TEST_F(ColourFileTest, MissingFileChangesNothing) {
  // A colour other than the default shows that a failed read neither resets nor refills the edited
  // set.
  edited_colours.penki = plat_rgb(9, 9, 9);
  EXPECT_EQ(cfg_read_colour_file(dir_ / "none.ctc"), 0);
  EXPECT_EQ(cfg_read_colour_file(dir_.path()), 0);  // a folder is not a file
  EXPECT_EQ(edited_colours.penki, plat_rgb(9, 9, 9));
  EXPECT_EQ(color_set.penki, ColorSet{}.penki);
}

TEST_F(ColourFileTest, BrokenFilesNeverReachPastALine) {
  std::string garbage;
  // 37 is odd, so the bytes run through all 256 values, NUL and line feed included, and are the
  // same on each run.
  for (int i = 0; i < 3000; ++i) garbage += static_cast<char>((i * 37 + 11) & 0xFF);
  ASSERT_EQ(read(garbage), 1);
  expect_unchanged_except({});
  // A 5,000-byte line arrives in pieces of 255 bytes; a value cut short reads as far as it goes.
  ASSERT_EQ(read("PEN1 COLOR (" + std::string(5000, '1') + ",2,3)\nPEN2 COLOR (4,5,6)\n"), 1);
  // The first piece holds the 12 bytes up to the bracket and then only ones: red is limited to
  // 255, and green and blue, which lie in a later piece, read as 0.
  EXPECT_EQ(edited_colours.pen_colour[1], plat_rgb(255, 0, 0));
  EXPECT_EQ(edited_colours.pen_colour[2], plat_rgb(4, 5, 6));
}

}  // namespace
