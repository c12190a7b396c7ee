// The settings sections [ExecEditor], [ExecSelf], [Mouse], [Save], [Sync],
// the colour keys of [Define], and what the end of the reader does.
#include <cstring>

#include "config/colour_file.h"
#include "config/editor_state.h"
#include "config/plugins.h"
#include "tests/config/settings_test_util.h"

namespace {

const char* E = "ExecEditor";

// In these rows the fourth value is what the field must hold after the read, and a nullptr value
// expects the built-in default. EXEC_CTL_EDITOR=kate is checked twice, once on its own field and
// once on mtl_editor, which must stay notepad: naming one editor does not change the others.
TEST_F(SettingsTest, EditorKeys) {
  const TextCase texts[] = {
      {E, "EXEC_PROGRAM", nullptr, "notepad", TEXT(editor_settings.program)},
      {E, "EXEC_PROGRAM", "/usr/bin/gedit", "/usr/bin/gedit", TEXT(editor_settings.program)},
      {E, "EXEC_OPTION", nullptr, "%1", TEXT(editor_settings.option)},
      {E, "EXEC_OPTION", "+%2 %1", "+%2 %1", TEXT(editor_settings.option)},
      {E, "EXEC_MACRO_NAME", nullptr, "MILVEXJUMP.MAC", TEXT(editor_settings.macro_name)},
      {E, "EXEC_PROGRAM", "vi", "vi", TEXT(editor_settings.ttl_editor)},  // the editors follow the program
      {E, "EXEC_PROGRAM", "vi", "vi", TEXT(editor_settings.mon_editor)},
      {E, "EXEC_CTL_EDITOR", "kate", "kate", TEXT(editor_settings.ctl_editor)},
      {E, "EXEC_CTL_EDITOR", "kate", "notepad", TEXT(editor_settings.mtl_editor)},
      {E, "EXEC_INI_EDITOR", "ini-ed", "ini-ed", TEXT(editor_settings.ini_editor)},
      {E, "EXEC_DEF_EDITOR", "def-ed", "def-ed", TEXT(editor_settings.def_editor)},
      {"ExecSelf", "EXEC_OPTION", nullptr, "/X2 QUIMB!.NC", TEXT(editor_settings.self_option)},
      {"ExecSelf", "EXEC_OPTION", "-X3", "-X3", TEXT(editor_settings.self_option)},
      {"ExecSelf", "EXEC_OPTION", "-X3", "%1", TEXT(editor_settings.option)},  // its own section
  };
  check(texts);
  // YES is matched without regard to case, but the whole word is needed: "yes" gives 1 and "Y"
  // gives 0. A missing macro number is -1, so it cannot be mixed up with a macro numbered 0.
  const KeyCase cases[] = {
      {E, "EXEC_MACRO_NO", nullptr, -1, FIELD(editor_settings.macro_no)},
      {E, "EXEC_MACRO_NO", "3", 3, FIELD(editor_settings.macro_no)},
      {E, "SELECT OPEN", nullptr, 0, FIELD(editor_settings.select_open)},
      {E, "SELECT OPEN", "yes", 1, FIELD(editor_settings.select_open)},
      {E, "CLOSE END", "YES", 1, FIELD(editor_settings.close_end)},
      {E, "CLOSE END", "Y", 0, FIELD(editor_settings.close_end)},
  };
  check(cases);
}

// The MOVE SWITCH rows that name a full word start from the system code with the opposite default.
// RBUTTONDOWN is tried on 40, where the default is 0, and rbuttonclick on 1, where it is 1, so the
// row passes only if the word was really read.
TEST_F(SettingsTest, MouseKeys) {
  struct Case {
    int os_code;
    const char* keys;
    int rbutton_down, wheel_reverse;
  } cases[] = {
      {1, "", 1, 0},   // the default follows the operating system
      {40, "", 0, 0},
      {40, "MOVE SWITCH=RBUTTONDOWN\n", 1, 0},
      {1, "MOVE SWITCH=rbuttonclick\n", 0, 0},
      {1, "MOVE SWITCH=RBUTTON\n", 1, 0},  // no word: the system's default stays
      {40, "WHEEL ZOOM=REVERSE\n", 0, 1},
      {40, "WHEEL ZOOM=REVERS\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    reset_settings_records();
    // The code has to be in place before the read, because the reader takes the default for
    // rbutton_down from it.
    app_system_info.os_code = c.os_code;
    read(std::string("[Mouse]\n") + c.keys);
    EXPECT_EQ(define_settings.rbutton_down, c.rbutton_down);
    EXPECT_EQ(define_settings.wheel_reverse, c.wheel_reverse);
  }
}

TEST_F(SettingsTest, SaveKeys) {
  const char* S = "Save";
  // Numbers are read from their leading digits, so "800px" gives 800, and a negative position such
  // as -8 is kept as it is. The two VIEW_ keys sit in the same section but land in app_state, not
  // in window_settings.
  const KeyCase cases[] = {
      {S, "DISPLAY", nullptr, 0, FIELD(window_settings.display)},
      {S, "DISPLAY", "1", 1, FIELD(window_settings.display)},
      {S, "DISPLAY", "yes", 0, FIELD(window_settings.display)},  // not an integer: 0
      {S, "WORK COLOR", "1", 1, FIELD(window_settings.work_colour)},
      {S, "TOOL COLOR", "1", 1, FIELD(window_settings.tool_colour)},
      {S, "LINE COLOR", "2", 2, FIELD(window_settings.line_colour)},
      {S, "BACKGROUND", "1", 1, FIELD(window_settings.background)},
      {S, "X", nullptr, -1, FIELD(window_settings.x)},
      {S, "X", "120", 120, FIELD(window_settings.x)},
      {S, "Y", "-8", -8, FIELD(window_settings.y)},
      {S, "HEIGHT", "600", 600, FIELD(window_settings.height)},
      {S, "WIDE", "800px", 800, FIELD(window_settings.wide)},
      {S, "SHOW", nullptr, 1, FIELD(window_settings.show)},
      {S, "SHOW", "3", 3, FIELD(window_settings.show)},
      {S, "VIEW_P", "1", 1, FIELD(app_state.command_bar_shown)},
      {S, "VIEW_T", nullptr, 0, FIELD(app_state.tool_window_shown)},
      {S, "VIEW_T", "1", 1, FIELD(app_state.tool_window_shown)},
  };
  check(cases);
}

// With a rectangle given at startup, the four position and size keys are passed over and their
// fields stay at -1. SHOW is not part of the rectangle, so the file's 3 still counts.
TEST_F(SettingsTest, CommandLineWindowRectangleWins) {
  startup_options.rect_given = 1;
  read("[Save]\nX=10\nY=20\nHEIGHT=300\nWIDE=400\nSHOW=3\n");
  EXPECT_EQ(window_settings.x, -1);
  EXPECT_EQ(window_settings.y, -1);
  EXPECT_EQ(window_settings.height, -1);
  EXPECT_EQ(window_settings.wide, -1);
  EXPECT_EQ(window_settings.show, 3);
}

TEST_F(SettingsTest, SyncKeys) {
  struct Case {
    const char* keys;
    // SYNC NO counts from 1 in the file while number counts from 0, so 3 is stored as 2. Zero and
    // below are held at slot 0.
    int mode, total, number;
    // Share names are cut to 35 characters; the last row feeds in 40. Mode words differ in
    // strictness: SYNCHRO passes as SYNC, but MAP is too short for MAPFILE and leaves the mode at
    // 0.
    const char* name;
    // Rows that leave out the last three values get zeros here, so the loop also checks that
    // accepted settings are not reported as refused. The refused values are the file's own, before
    // narrowing or shifting: SYNC TOTAL=264 leaves total at 8 but refused_total at 264.
    int refused = 0;  // switched off for not fitting, with the file's two values
    int refused_total = 0, refused_number = 0;
  } cases[] = {
      {"", 0, 0, 0, "MILVEXSYNC"},
      {"SYNC MODE=SYNC\nSYNC TOTAL=2\nSYNC NO=1\n", 1, 2, 0, "MILVEXSYNC"},
      {"SYNC MODE=SYNCHRO\nSYNC TOTAL=3\nSYNC NO=3\n", 1, 3, 2, "MILVEXSYNC"},
      {"SYNC MODE=SYNC\nSYNC TOTAL=2\nSYNC NO=0\n", 1, 2, 0, "MILVEXSYNC"},   // 0 is the first slot too
      {"SYNC MODE=MAPFILE\nSHARE NAME=PEER\n", 2, 0, 0, "PEER"},
      {"SYNC MODE=MAP\n", 0, 0, 0, "MILVEXSYNC"},
      // The lock-step block holds 8 instances: anything else turns it off.
      {"SYNC MODE=SYNC\nSYNC TOTAL=9\nSYNC NO=1\n", 0, 9, 0, "MILVEXSYNC", 1, 9, 1},
      {"SYNC MODE=SYNC\nSYNC TOTAL=264\nSYNC NO=1\n", 0, 8, 0, "MILVEXSYNC", 1, 264, 1},  // low 8 bits kept, still off
      {"SYNC MODE=SYNC\nSYNC TOTAL=0\n", 0, 0, 0, "MILVEXSYNC", 1, 0, 0},
      {"SYNC MODE=SYNC\nSYNC TOTAL=2\nSYNC NO=3\n", 0, 2, 2, "MILVEXSYNC", 1, 2, 3},     // own slot outside
      {"SYNC MODE=SYNC\nSYNC TOTAL=2\nSYNC NO=-99999999999\n", 1, 2, 0, "MILVEXSYNC"},
      {"SYNC MODE=MAPFILE\nSYNC TOTAL=9\n", 2, 9, 0, "MILVEXSYNC"},  // the count matters in lock-step only
      {"SHARE NAME=0123456789012345678901234567890123456789\n", 0, 0, 0, "01234567890123456789012345678901234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    reset_settings_records();
    read(std::string("[Sync]\n") + c.keys);
    EXPECT_EQ(sync_settings.mode, c.mode);
    EXPECT_EQ(sync_settings.total, c.total);
    EXPECT_EQ(sync_settings.number, c.number);
    EXPECT_EQ(sync_settings.share_name, c.name);
    EXPECT_EQ(sync_settings.refused, c.refused);
    EXPECT_EQ(sync_settings.refused_total, c.refused_total);
    EXPECT_EQ(sync_settings.refused_number, c.refused_number);
  }
}

// Each component is held to 0..255, so (300,-5,128) becomes (255,0,128) and the overflowing 1e999
// becomes 255. WORK COLOR has no slot of its own in these rows: it is checked in COLOUR_PEN0.
TEST_F(SettingsTest, ColourKeys) {
  struct Case {
    const char* keys;
    int index;
    PlatColor colour;
  } cases[] = {
      {"", COLOUR_PEN0, plat_rgb(127, 127, 255)},
      {"", COLOUR_PEN0 + 7, plat_rgb(255, 0, 127)},
      {"", COLOUR_UP_CUT, plat_rgb(106, 181, 181)},
      {"", COLOUR_WORK2, plat_rgb(255, 128, 255)},
      {"", COLOUR_CONTROL_PATH, plat_rgb(255, 128, 0)},
      {"", COLOUR_BACKGROUND, plat_rgb(255, 255, 255)},
      {"PEN1 COLOR=(300,-5,128)\n", COLOUR_PEN0 + 1, plat_rgb(255, 0, 128)},
      {"PEN2 COLOR=white\n", COLOUR_PEN0 + 2, plat_rgb(255, 255, 255)},
      {"PEN2 COLOR=WHITE2\n", COLOUR_PEN0 + 2, plat_rgb(2, 0, 0)},  // not WHITE: its numbers
      {"PEN2 COLOR=WHITEX\n", COLOUR_PEN0 + 2, plat_rgb(0, 0, 0)},  // no numbers: black
      {"PEN3 COLOR=Black\n", COLOUR_PEN0 + 3, plat_rgb(0, 0, 0)},
      {"PEN4 COLOR=(10.9,20.2)\n", COLOUR_PEN0 + 4, plat_rgb(10, 20, 0)},  // truncated; missing is 0
      {"WORK COLOR=(1,2,3)\nWORK COLOR2=(4,5,6)\n", COLOUR_PEN0, plat_rgb(1, 2, 3)},
      {"WORK COLOR=(1,2,3)\nWORK COLOR2=(4,5,6)\n", COLOUR_WORK2, plat_rgb(4, 5, 6)},
      {"BACKGROUND=(0,0,64)\n", COLOUR_BACKGROUND, plat_rgb(0, 0, 64)},
      {"MINUS COLOR=(1e999,1,1)\n", COLOUR_MINUS, plat_rgb(255, 1, 1)},
      {"PEN1 COLOR=\n", COLOUR_PEN0 + 1, plat_rgb(0, 0, 0)},  // present but empty: not the default
  };
  for (const auto& c : cases) {
    // Several rows share the same key text, so the slot index is added to tell them apart in a
    // failure message.
    SCOPED_TRACE(std::string(c.keys) + " #" + std::to_string(c.index));
    reset_settings_records();
    read(std::string("[Define]\n") + c.keys);
    EXPECT_EQ(*cfg_colour_slot(&color_set, c.index), c.colour);
  }
}

// Every colour key the file lacks reads as its default's text would, also on
// a second read after a file that set them all.
TEST_F(SettingsTest, EveryMissingColourKeyIsItsDefault) {
  std::string all = "[Define]\n";
  for (int i = 0; i < COLOUR_COUNT; ++i) all += std::string(cfg_colour_keys[i].key) + "=(1,2,3)\n";
  read(all);
  // Every key in the table must reach the slot with its own index, or that slot would not hold
  // (1,2,3).
  for (int i = 0; i < COLOUR_COUNT; ++i) EXPECT_EQ(*cfg_colour_slot(&color_set, i), plat_rgb(1, 2, 3));
  reset_settings_records();
  // The section is there but holds none of the colour keys, so each slot has to come from its
  // default.
  read("[Define]\nOTHER=1\n");
  for (int i = 0; i < COLOUR_COUNT; ++i) {
    SCOPED_TRACE(cfg_colour_keys[i].key);
    // The expected colour comes from the table's own default text, so a changed default needs no
    // edit here; ColourKeys pins some of them to literal numbers.
    EXPECT_EQ(*cfg_colour_slot(&color_set, i), cfg_parse_colour(cfg_colour_keys[i].def));
  }
}

TEST_F(SettingsTest, CommandLineColourSchemeIsAppliedLast) {
  make_dirs();
  write_text(work_dir() + "scheme.ctc", "CUT-PATH COLOR (1,2,3)\n");
  startup_options.ctc_given = 1;
  startup_options.ctc_path = "scheme.ctc";  // taken from the start folder
  read("[Define]\nCUT-PATH COLOR=(9,9,9)\nPLUS COLOR=(8,8,8)\n");
  EXPECT_EQ(color_set.cut_path, plat_rgb(1, 2, 3));
  EXPECT_EQ(color_set.plus, plat_rgb(8, 8, 8));  // the file's keys only
  // The request is used up by the read, so a later read does not apply the scheme again.
  EXPECT_EQ(startup_options.ctc_given, 0);

  // A missing scheme leaves the settings' colours.
  reset_settings_records();
  // The first read cleared the flag, so it must be set again. A failed load clears it as well.
  startup_options.ctc_given = 1;
  startup_options.ctc_path = work_dir() + "missing.ctc";
  read("[Define]\nCUT-PATH COLOR=(9,9,9)\n");
  EXPECT_EQ(color_set.cut_path, plat_rgb(9, 9, 9));
  EXPECT_EQ(startup_options.ctc_given, 0);
}

// The file asks for the opposite of what automatic mode wants, in both sections, and the mode
// wins. VIEW_P is not among the overridden settings and keeps the file's 1.
TEST_F(SettingsTest, AutomaticModeOverrides) {
  app_state.automatic_mode = 1;
  read("[Define]\nTOOL DISPLAY=ON\nPATH(RESULT)=YES\nPROGRESS BAR=OFF\n[Save]\nVIEW_T=1\nVIEW_P=1\n");
  EXPECT_EQ(app_state.tool_window_shown, 0);
  EXPECT_EQ(display_options.tool_display, 0);
  EXPECT_EQ(display_options.path_in_result, 0);
  EXPECT_EQ(app_state.progress_on, 1);
  EXPECT_EQ(app_state.command_bar_shown, 1);
}

TEST_F(SettingsTest, KeysAndSectionsIgnoreCaseAndTheFirstCopyWins) {
  // Besides letter case, this text has CRLF line ends and spaces around the equals sign. The
  // repeated SOUND=OFF loses to the earlier "on", and MAX MAGAZINE=12 sits in the second copy of
  // the section, so the count stays 200.
  read("[define]\r\nsound = on\r\nSOUND=OFF\r\n[DEFINE]\r\nMAX MAGAZINE=12\r\n[SAVE]\r\nshow=2\r\n");
  EXPECT_EQ(app_state.sound_on, 1);
  EXPECT_EQ(tool_table.count, 200);  // a second copy of a section is not read
  EXPECT_EQ(window_settings.show, 2);
}

}  // namespace

// An editor module may rewrite the program and option texts; it then drives
// the editor itself.
TEST_F(SettingsTest, EditorModuleRewritesProgramAndOption) {
  // The hooks edit the text in place. The option hook appends, so it relies on the buffer already
  // holding the file's text: "%1" becomes "%1 -l".
  plugin_registry.editor.exec_program = [](char text[256]) { std::strcpy(text, "module-editor"); };
  plugin_registry.editor.exec_option = [](char text[256]) { std::strcat(text, " -l"); };
  // Starting from the plain kind makes sure that EDITOR_PLUGIN below was set by the read.
  editor_state.kind = EDITOR_PLAIN;
  read("[ExecEditor]\nEXEC_PROGRAM=gedit\nEXEC_OPTION=%1\n");
  // The registry outlives this test, so the hooks are removed before the checks and later reads do
  // not call them.
  plugin_registry.editor.exec_program = nullptr;
  plugin_registry.editor.exec_option = nullptr;
  EXPECT_EQ(editor_settings.program, "module-editor");
  EXPECT_EQ(editor_settings.option, "%1 -l");
  EXPECT_EQ(editor_state.kind, EDITOR_PLUGIN);
  editor_state.kind = EDITOR_PLAIN;
}
