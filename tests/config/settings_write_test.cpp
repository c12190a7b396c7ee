// Writing the settings file at exit: number and box formats, which keys are
// written when, and that every other byte of the file stays.
#include "platform/headless/headless.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "tests/config/settings_test_util.h"

namespace {

std::string fixture(const char* name) { return std::string(MILVEX_SOURCE_DIR) + "/tests/data/settings/" + name; }

TEST(SettingsFormat, Numbers) {
  // Numbers are written with up to six decimals and without trailing zeros or an exponent.
  // 2.0000001 becomes 2.000000 and then "2", and 1/3 stops at 0.333333. A tiny negative value must
  // give "0" and not "-0", and 3e9 is there because it does not fit a 32-bit integer.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},          {7, "7"},         {-7, "-7"},          {100.5, "100.5"},  {12.25, "12.25"},
      {-0.125, "-0.125"}, {0.1, "0.1"},    {1e-9, "0"},         {-1e-9, "0"},      {3e9, "3000000000"},
      {2.0000001, "2"},  {1.0 / 3, "0.333333"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cfg_format_number(c.value), c.text);
  }
}

TEST(SettingsFormat, WorkBoxAndPlacement) {
  // This test does not use the fixture, so nothing resets the global records for it. It clears the
  // box here and the placement below, or values from an earlier test would appear in the text.
  work_grid = WorkGrid{};
  work_grid.box_max[0] = 100.5;
  work_grid.box_max[1] = 100;
  work_grid.box_max[2] = 30;
  // The three lower corner values come first, then the three upper ones.
  EXPECT_EQ(cfg_format_initial_size(work_grid.box_min, work_grid.box_max), "(0,0,0,100.5,100,30)");
  work_grid.box_min[0] = -12.25;
  work_grid.box_min[2] = 7;
  EXPECT_EQ(cfg_format_initial_size(work_grid.box_min, work_grid.box_max), "(-12.25,0,7,100.5,100,30)");

  WorkPlacement& p = model_file_settings.placement;
  p = WorkPlacement{};
  EXPECT_EQ(cfg_format_initial_size2(), "(LEFT,200,0,0,FRONT,100,0,0,BOTTOM,50,0,0)");
  p.side[0] = 0;
  p.side[1] = 1;
  p.side[2] = 1;
  // Each row holds the three numbers of one axis, in the order in which they follow the side word
  // in the text.
  double v[3][3] = {{10, 0, 0}, {5, 1, 2}, {0, 0, 0}};
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) p.value[a][k] = v[a][k];
  EXPECT_EQ(cfg_format_initial_size2(), "(CENTER,10,0,0,BACK,5,1,2,TOP,0,0,0)");
  p.side[0] = 1;
  p.side[1] = 7;  // anything but -1 and 1 is CENTER
  p.side[2] = -1;
  EXPECT_EQ(cfg_format_initial_size2(), "(RIGHT,10,0,0,CENTER,5,1,2,BOTTOM,0,0,0)");

  // What is written reads back the same.
  std::string text = cfg_format_initial_size2();
  // The placement is cleared so that the text has to come from the parser. Texts are compared
  // instead of records because the side 7 was written as CENTER and comes back as 0: the record
  // has changed, but its written form has not.
  p = WorkPlacement{};
  cfg_parse_initial_size2(text);
  EXPECT_EQ(cfg_format_initial_size2(), text);
}

class SettingsWriteTest : public SettingsTest {
 protected:
  // The base set-up has to run first, because it replaces app_state and would wipe the path set
  // here. With the path in place, a test can write settings without having read any.
  void SetUp() override {
    SettingsTest::SetUp();
    make_dirs();
    app_state.ini_path = work_dir() + "milvex.ini";
  }
  std::string written() { return read_text(app_state.ini_path); }
  // A key that is missing gives "(absent)", which keeps it apart from a key that is present with
  // an empty value.
  std::string value(const std::string& text, const char* section, const char* key) {
    bool found;
    std::string v = plat_ini_lookup(text, section, key, &found);
    return found ? v : "(absent)";
  }
  // The rectangle is given by its edges while the file stores sizes, so a width of 900 - 100 = 800
  // and a height of 650 - 50 = 600 are what a write should produce.
  CfgWindowPlacement placement(int minimised = 0) {
    CfgWindowPlacement p;
    p.known = 1;
    p.minimised = minimised;
    p.show = 1;
    p.left = 100;
    p.top = 50;
    p.right = 900;
    p.bottom = 650;
    return p;
  }
};

// The fixture shows the whole rule: the keys of the exit are replaced in place
// (keeping the user's spelling of the key) or added at the end of their
// section; comments, blank lines, CRLF line ends, other keys and the colours
// of groups not kept stay byte for byte.
TEST_F(SettingsWriteTest, OnlyTheExitKeysChange) {
  // The test works on a copy in the temporary folder, because the write would otherwise change the
  // fixture itself.
  write_text(app_state.ini_path, read_text(fixture("exit_before.ini")));
  read_settings();  // the state as the program would have it
  // What the session changed.
  app_state.command_bar_shown = 1;
  work_grid.box_max[0] = 100.5;
  WorkPlacement& p = model_file_settings.placement;
  // These sides and numbers are written as CENTER with 10, BACK with 5, 1, 2 and TOP with 0, in
  // the form SettingsFormat checks.
  p.side[0] = 0;
  p.side[1] = 1;
  p.side[2] = 1;
  p.value[0][0] = 10;
  p.value[1][0] = 5;
  p.value[1][1] = 1;
  p.value[1][2] = 2;
  p.value[2][0] = 0;
  color_set.pen_colour[1] = plat_rgb(10, 20, 30);
  color_set.tool_top = plat_rgb(99, 99, 99);    // TOOL COLOR 0: not written
  color_set.background = plat_rgb(98, 98, 98);  // BACKGROUND 0: not written
  ASSERT_EQ(cfg_write_settings_placed(placement(), work_grid.box_min, work_grid.box_max), PLAT_WRITE_OK);
  // The whole text is compared, so a changed line end, a moved key or a lost comment fails the
  // test as surely as a wrong value.
  EXPECT_EQ(written(), read_text(fixture("exit_after.ini")));
}

TEST_F(SettingsWriteTest, PlacementKeysOnlyWithDisplayAndAWindowThatIsNotMinimised) {
  // The old values differ from those of placement(), so each key shows whether it was replaced.
  // DISPLAY is left out of the text because it is written in all five cases and has to be added.
  const std::string before = "[Save]\nX=5\nY=6\nHEIGHT=7\nWIDE=8\nSHOW=3\n";
  struct Case {
    const char* what;
    int display;
    CfgWindowPlacement placement;
    const char* x;
    const char* height;
    const char* show;
  } cases[] = {
      {"DISPLAY 1", 1, placement(), "100", "600", "1"},
      {"DISPLAY 0", 0, placement(), "5", "7", "3"},
      {"DISPLAY 2", 2, placement(), "5", "7", "3"},
      {"minimised", 1, placement(1), "5", "7", "3"},
      {"no placement known", 1, CfgWindowPlacement{}, "5", "7", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is written anew for each case, since the first case replaces the old numbers that
    // the later ones expect to find.
    write_text(app_state.ini_path, before);
    window_settings.display = c.display;
    ASSERT_EQ(cfg_write_settings_placed(c.placement, work_grid.box_min, work_grid.box_max), PLAT_WRITE_OK);
    std::string t = written();
    EXPECT_EQ(value(t, "Save", "DISPLAY"), std::to_string(c.display));
    EXPECT_EQ(value(t, "Save", "X"), c.x);
    EXPECT_EQ(value(t, "Save", "HEIGHT"), c.height);
    EXPECT_EQ(value(t, "Save", "SHOW"), c.show);
  }
}

TEST_F(SettingsWriteTest, ColourGroups) {
  // The colours start as (1,1,1) and the mode as X, values the program's initial colours do not
  // have, so a key that was written can be told from one that was left alone.
  const std::string before = "[Define]\nWORK COLOR=(1,1,1)\nPEN7 COLOR=(1,1,1)\nTOOL-TOP COLOR=(1,1,1)\n"
                             "TOOL-TOP COLOR MODE=X\nTOP-PATH COLOR=(1,1,1)\nMINUS COLOR=(1,1,1)\nBACKGROUND=(1,1,1)\n";
  // The four numbers are the switches of the colour groups. Work, tool and background are written
  // when the switch is exactly 1, the line colours for any value but 0, so 2 and -1 both count
  // there. In the second row the work switch alone is 1, and WORK COLOR changes to (127,127,255)
  // while the rest keep their old text.
  struct Case {
    int work, tool, line, background;
    const char* work_key;
    const char* tool_key;
    const char* mode;
    const char* line_key;
    const char* background_key;
  } cases[] = {
      {0, 0, 0, 0, "(1,1,1)", "(1,1,1)", "X", "(1,1,1)", "(1,1,1)"},
      {1, 0, 0, 0, "(127,127,255)", "(1,1,1)", "X", "(1,1,1)", "(1,1,1)"},
      {2, 2, 0, 2, "(1,1,1)", "(1,1,1)", "X", "(1,1,1)", "(1,1,1)"},  // only 1 keeps those groups
      {0, 1, 0, 0, "(1,1,1)", "(255,0,128)", "SPECIFIED", "(1,1,1)", "(1,1,1)"},
      {0, 0, 2, 0, "(1,1,1)", "(1,1,1)", "X", "(255,0,0)", "(1,1,1)"},  // any non-zero value
      {0, 0, -1, 1, "(1,1,1)", "(1,1,1)", "X", "(255,0,0)", "(255,255,255)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.work) + std::to_string(c.tool) + std::to_string(c.line) +
                 std::to_string(c.background));
    write_text(app_state.ini_path, before);
    window_settings.work_colour = c.work;
    window_settings.tool_colour = c.tool;
    window_settings.line_colour = c.line;
    window_settings.background = c.background;
    ASSERT_EQ(cfg_write_settings_placed(CfgWindowPlacement{}, work_grid.box_min, work_grid.box_max), PLAT_WRITE_OK);
    std::string t = written();
    // The switch goes to [Save] in each case, even when the colours of its group in [Define] are
    // not written.
    EXPECT_EQ(value(t, "Save", "WORK COLOR"), std::to_string(c.work));
    EXPECT_EQ(value(t, "Define", "WORK COLOR"), c.work_key);
    // The pens belong to the work group, so PEN7 changes with the work switch.
    EXPECT_EQ(value(t, "Define", "PEN7 COLOR"), c.work == 1 ? "(255,0,127)" : "(1,1,1)");
    EXPECT_EQ(value(t, "Define", "TOOL-TOP COLOR"), c.tool_key);
    EXPECT_EQ(value(t, "Define", "TOOL-TOP COLOR MODE"), c.mode);
    EXPECT_EQ(value(t, "Define", "MINUS COLOR"), c.line_key);
    EXPECT_EQ(value(t, "Define", "BACKGROUND"), c.background_key);
  }
  // The pen mode of the tool top is written as the reader understands it.
  write_text(app_state.ini_path, before);
  // The loop left its last switches behind. They are cleared and the tool group is turned on
  // again, because the mode is written together with that group.
  window_settings = WindowSettings{};
  window_settings.tool_colour = 1;
  color_set.tool_top_specified = 0;
  ASSERT_EQ(cfg_write_settings_placed(CfgWindowPlacement{}, work_grid.box_min, work_grid.box_max), PLAT_WRITE_OK);
  EXPECT_EQ(value(written(), "Define", "TOOL-TOP COLOR MODE"), "PEN COLOR");
}

TEST_F(SettingsWriteTest, WrittenSettingsReadBack) {
  window_settings.display = 1;
  window_settings.work_colour = window_settings.line_colour = 1;
  color_set.pen_colour[4] = plat_rgb(1, 2, 3);
  color_set.construction = plat_rgb(4, 5, 6);
  work_grid.box_min[2] = -5.5;
  work_grid.box_max[0] = 80;
  ASSERT_EQ(cfg_write_settings_placed(placement(), work_grid.box_min, work_grid.box_max), PLAT_WRITE_OK);  // no file yet: it is made
  // In a new file the section comes with DISPLAY as its first key, and the lines end in CR and LF.
  EXPECT_NE(written().find("[Save]\r\nDISPLAY=1\r\n"), std::string::npos);
  // Clearing the records makes sure that the values checked below come from the file. This also
  // clears ini_path, and the reader finds the same file again through the current folder.
  reset_settings_records();
  read_settings();
  EXPECT_EQ(window_settings.x, 100);
  // The width is read back as the difference of the edges written, 900 - 100.
  EXPECT_EQ(window_settings.wide, 800);
  EXPECT_EQ(color_set.pen_colour[4], plat_rgb(1, 2, 3));
  EXPECT_EQ(color_set.construction, plat_rgb(4, 5, 6));
  EXPECT_DOUBLE_EQ(work_grid.box_min[2], -5.5);
  EXPECT_DOUBLE_EQ(work_grid.box_max[0], 80);
}

TEST_F(SettingsWriteTest, AFailedWriteLeavesTheFile) {
  const std::string before = "; keep me\r\n[Save]\r\nDISPLAY=0\r\n";
  write_text(app_state.ini_path, before);
  // The new value differs from the 0 in the file, so a write that got through in part would change
  // the text compared below.
  window_settings.display = 1;
  // The injected fault is cleared straight after the write, so that it cannot reach the file
  // access that follows. The second fault also checks the result code, because a full disk is
  // reported as a reason of its own.
  plat_fault_set(PLAT_FAULT_RENAME, 1);
  EXPECT_NE(cfg_write_settings_placed(placement(), work_grid.box_min, work_grid.box_max), PLAT_WRITE_OK);
  plat_fault_clear_all();
  EXPECT_EQ(written(), before);
  plat_fault_set(PLAT_FAULT_DISK_FULL, 1);
  EXPECT_EQ(cfg_write_settings_placed(placement(), work_grid.box_min, work_grid.box_max), PLAT_WRITE_DISK_FULL);
  plat_fault_clear_all();
  EXPECT_EQ(written(), before);
}

// A settings write that fails at exit goes to the run log and standard error
// with the file's path; a person at the window also gets a box naming the
// file and, where it is known, the reason. An unattended run gets no box.
TEST_F(SettingsWriteTest, AFailedWriteAtExitIsReported) {
  app_state.english_ui = 1;  // the English lines
  // The same line is expected in the log and as the first line of the box, so it is built once. It
  // starts with the full path, which shows which file was meant.
  const std::string line = app_state.ini_path + " - The settings could not be saved at exit.";
  // The reason of the unattended case is a null pointer. It must not be appended to a string, and
  // the loop moves on before it reaches the line that does so.
  struct Case {
    PlatFaultKind fault;
    bool unattended;
    const char* reason;  // the box's second line; "" none
  } cases[] = {
      {PLAT_FAULT_DISK_FULL, false, "\nThe disk is full."},
      {PLAT_FAULT_READ_ONLY, false, "\nThe file or its folder is write-protected."},
      {PLAT_FAULT_RENAME, false, ""},
      {PLAT_FAULT_DISK_FULL, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fault) + (c.unattended ? " unattended" : " attended"));
    write_text(app_state.ini_path, "[Save]\r\nDISPLAY=0\r\n");
    // The log folder is pointed at the work folder and the old log is removed, so that a line
    // found afterwards was written by this case.
    output_settings.log_dir = work_dir();
    std::filesystem::remove(work_dir() + "milvex.log");
    headless_reset();
    plat_set_unattended(c.unattended);
    plat_fault_set(c.fault, 1);
    // There is no main window, which the 0 stands for, so no placement takes part. This call makes
    // the report itself, unlike cfg_write_settings_placed, which hands back a result code to its
    // caller.
    cfg_write_settings(0, work_grid.box_min, work_grid.box_max);
    // The fault and the unattended mode are global. They are put back before the checks, because a
    // failed ASSERT leaves the test at once and would pass them on to the tests after it.
    plat_fault_clear_all();
    plat_set_unattended(false);
    EXPECT_NE(read_text(work_dir() + "milvex.log").find(line), std::string::npos);
    if (c.unattended) {
      EXPECT_TRUE(headless_record.message_boxes.empty());
      continue;
    }
    ASSERT_EQ(headless_record.message_boxes.size(), 1u);
    EXPECT_EQ(headless_record.message_boxes[0].text, line + c.reason);
    EXPECT_EQ(headless_record.message_boxes[0].caption, "MILVEX2000");
  }
  // A write that succeeds says nothing.
  std::filesystem::remove(work_dir() + "milvex.log");
  headless_reset();
  // The faults are gone, so this write succeeds. It must create no log file at all, not just leave
  // the error line out.
  cfg_write_settings(0, work_grid.box_min, work_grid.box_max);
  EXPECT_FALSE(std::filesystem::exists(work_dir() + "milvex.log"));
  EXPECT_TRUE(headless_record.message_boxes.empty());
}

TEST_F(SettingsWriteTest, FoundWithoutRegardToCase) {
  // ini_path names milvex.ini in small letters, while the folder holds MILVEX.INI alone. The write
  // has to change that file, and the check for no second file needs a file system that tells the
  // two spellings apart.
  write_text(work_dir() + "MILVEX.INI", "[Save]\r\nDISPLAY=0\r\n");
  window_settings.display = 1;
  ASSERT_EQ(cfg_write_settings_placed(CfgWindowPlacement{}, work_grid.box_min, work_grid.box_max), PLAT_WRITE_OK);
  EXPECT_FALSE(std::filesystem::exists(work_dir() + "milvex.ini"));  // no second file
  EXPECT_EQ(value(read_text(work_dir() + "MILVEX.INI"), "Save", "DISPLAY"), "1");
}

}  // namespace

// The main window's own rectangle goes to the placement keys; a minimised window writes none.
TEST_F(SettingsWriteTest, PlacementComesFromTheMainWindow) {
  // The window state is global, so it is reset before the test and again at its end, which keeps
  // this window away from other tests.
  plat_reset();
  PlatWindowDesc d;
  d.proc = plat_def_window_proc;
  PlatWindow w = plat_create_window(d);
  plat_move_window(w, 40, 30, 800, 600);
  window_settings.display = 1;
  write_text(app_state.ini_path, "[Save]\nX=5\n");
  // Here the writer asks the window for its rectangle itself, where the tests above hand in a
  // CfgWindowPlacement. The window was placed at 40, 30 with a size of 800 by 600, and those four
  // numbers must arrive in the file.
  cfg_write_settings(w, work_grid.box_min, work_grid.box_max);
  std::string t = written();
  EXPECT_EQ(value(t, "Save", "X"), "40");
  EXPECT_EQ(value(t, "Save", "Y"), "30");
  EXPECT_EQ(value(t, "Save", "WIDE"), "800");
  EXPECT_EQ(value(t, "Save", "HEIGHT"), "600");
  plat_show_window(w, PLAT_SW_SHOWMINIMIZED);
  // The minimised window gets a rectangle of its own, so a write that took it would store X=1. The
  // file is set back to X=5 afterwards, because the first write had replaced it with 40.
  plat_move_window(w, 1, 2, 3, 4);
  write_text(app_state.ini_path, "[Save]\nX=5\n");
  cfg_write_settings(w, work_grid.box_min, work_grid.box_max);
  EXPECT_EQ(value(written(), "Save", "X"), "5");
  plat_reset();
}

// A maximised window is stored as maximised with the rectangle it returns to,
// not as a large normal window.
TEST_F(SettingsWriteTest, AMaximisedWindowKeepsItsNormalRectangle) {
  plat_reset();
  headless_reset();
  PlatWindowDesc d;
  d.proc = plat_def_window_proc;
  PlatWindow w = plat_create_window(d);
  plat_move_window(w, 40, 30, 800, 600);
  plat_show_window(w, PLAT_SW_SHOWNORMAL);
  EXPECT_EQ(plat_window_placement(w, PLAT_SW_SHOWMAXIMIZED, nullptr), PLAT_SW_SHOWMAXIMIZED);
  // The normal rectangle ends at 40 + 800 = 840. A different right edge shows that the window
  // really has grown, so the sizes checked below cannot come from its current rectangle.
  EXPECT_NE(plat_get_window_rect(w).right, 840);  // it fills the desktop now
  window_settings.display = 1;
  // The file starts with SHOW=1, the value of a normal window, so the 3 below has to come from the
  // write.
  write_text(app_state.ini_path, "[Save]\nSHOW=1\n");
  cfg_write_settings(w, work_grid.box_min, work_grid.box_max);
  const std::string t = written();
  EXPECT_EQ(value(t, "Save", "SHOW"), "3");
  // These four values are what the window returns to. Stored together with SHOW=3, they let a
  // later start maximise the window and still restore it to 800 by 600.
  EXPECT_EQ(value(t, "Save", "X"), "40");
  EXPECT_EQ(value(t, "Save", "Y"), "30");
  EXPECT_EQ(value(t, "Save", "WIDE"), "800");
  EXPECT_EQ(value(t, "Save", "HEIGHT"), "600");
  plat_reset();
  headless_reset();
}

