// The settings reader: finding the file, the command line's precedence, and
// the sections [Table], [DMFdata], [NCdata], [OUTPUTdata].
#include <cmath>

#include "platform/files.h"
#include "tests/config/settings_test_util.h"

namespace {

// ---- Finding the settings file -------------------------------------------------------

TEST_F(SettingsTest, CurrentFolderFileIsRead) {
  // Both folders get a milvex.ini with a different DISPLAY value, so the value read tells which
  // file was taken: 1 comes from the work folder, 2 would come from the program folder.
  make_dirs();
  write_text(program_dir() + "milvex.ini", "[Save]\nDISPLAY=2\n");
  read("[Save]\nDISPLAY=1\n");
  // The folder paths end in a slash, as work_dir() and program_dir() do, so a file name can be
  // appended directly.
  EXPECT_EQ(app_state.start_dir, work_dir());
  EXPECT_EQ(app_state.ini_path, work_dir() + "milvex.ini");
  EXPECT_EQ(app_state.program_file, program_file());
  EXPECT_EQ(app_state.program_dir, program_dir());
  EXPECT_EQ(window_settings.display, 1);
}

// read_settings() is called instead of read(), because read() would put a milvex.ini into the work
// folder and the search would end there.
TEST_F(SettingsTest, ProgramFolderFileWhenTheCurrentFolderHasNone) {
  make_dirs();
  write_text(program_dir() + "milvex.ini", "[Save]\nDISPLAY=2\n");
  read_settings();
  EXPECT_EQ(app_state.ini_path, program_dir() + "milvex.ini");  // also the file written at exit
  EXPECT_EQ(window_settings.display, 2);
}

// read_settings() makes both folders but writes no file, so the values below come from the
// reader's defaults. The path still names a file in the program folder although none exists there,
// which gives a later write a place to go.
TEST_F(SettingsTest, NoFileAnywhereGivesDefaultsAndTheProgramFolderPath) {
  read_settings();
  EXPECT_EQ(app_state.ini_path, program_dir() + "milvex.ini");
  // The expected display is taken from a fresh record, so this check follows the record's initial
  // value if that changes. The other lines pin the defaults as literal numbers.
  Settings fresh;
  EXPECT_EQ(window_settings.display, fresh.window.display);
  EXPECT_EQ(window_settings.x, -1);
  EXPECT_EQ(model_file_settings.save_level, 1);
  // Without folder keys, the model folder and the NC folder are the folder the program was started
  // from, not the program's own folder.
  EXPECT_EQ(model_file_settings.dmf_dir, work_dir());
  EXPECT_EQ(output_settings.nc_dir, work_dir());
  EXPECT_EQ(output_settings.verify_suffix, "txt");
  EXPECT_EQ(editor_settings.program, "notepad");
  EXPECT_EQ(tool_table.count, 200);
  EXPECT_EQ(color_set.pen_colour[0], plat_rgb(127, 127, 255));
  EXPECT_EQ(color_set.background, plat_rgb(255, 255, 255));
  EXPECT_DOUBLE_EQ(work_grid.box_max[0], 100.0);
  EXPECT_DOUBLE_EQ(work_grid.box_max[2], 30.0);
  EXPECT_EQ(app_state.sound_on, 0);
  EXPECT_EQ(app_state.progress_on, 1);
}

TEST_F(SettingsTest, NamedFiles) {
  make_dirs();
  std::filesystem::create_directories(work_dir() + "sub");
  std::filesystem::create_directories(program_dir() + "sub");
  write_text(work_dir() + "sub/other.ini", "[Save]\nDISPLAY=3\n");
  write_text(program_dir() + "sub/second.ini", "[Save]\nDISPLAY=4\n");
  write_text(work_dir() + "Third.INI", "[Save]\nDISPLAY=5\n");
  write_text(dir_.path() + "abs.ini", "[Save]\nDISPLAY=6\n");
  // DISPLAY differs in the four files (3 to 6), so the number shows which one was opened. The
  // expected path shows how the name was resolved: a relative name found from the current folder
  // stays relative, while a bare name gets the start folder in front. For third.ini the path keeps
  // the spelling that was asked for, although the file on disk is Third.INI.
  struct Case {
    std::string name;
    std::string ini_path;
    int display;
  } cases[] = {
      {"sub/other.ini", "sub/other.ini", 3},                        // a name with a folder is used as it is
      {"sub\\other.ini", "sub/other.ini", 3},                       // written the Windows way
      {"sub/second.ini", program_dir() + "sub/second.ini", 4},      // not here: below the program folder
      {"third.ini", work_dir() + "third.ini", 5},                   // found without regard to case
      {dir_.path() + "abs.ini", dir_.path() + "abs.ini", 6},        // an absolute name
      {dir_.path() + "none.ini", dir_.path() + "none.ini", 0},      // missing absolute name stays as given
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset also clears startup_options, so the name and its flag have to be set after it. It
    // also puts the display back to its initial value, which the missing file in the last case
    // must leave at 0.
    reset_settings_records();
    startup_options.ini_name = c.name;
    startup_options.ini_given = 1;
    read_settings();
    EXPECT_EQ(app_state.ini_path, c.ini_path);
    EXPECT_EQ(window_settings.display, c.display);
  }
}

// These calls go straight to cfg_read_ini_for, because read_settings() passes the full path of
// program_file(). The current folder has to be set by hand for the same reason.
TEST_F(SettingsTest, ProgramFolderFromTheProgramFile) {
  make_dirs();
  ScopedCwd cwd(work_dir());
  cfg_read_ini_for("milvex");  // started without a folder: the start folder stands in
  EXPECT_EQ(app_state.program_dir, work_dir());
  // Both calls expect the same folder, so without this reset the second check could pass on the
  // value left by the first. For "/x" the folder part is "/", one character long, so the start
  // folder is used again.
  reset_settings_records();
  cfg_read_ini_for("/x");  // a folder part of two characters or fewer is not taken
  EXPECT_EQ(app_state.program_dir, work_dir());
}

// With no help file in the current folder, the result is the program folder's path, even though no
// HELP folder was made there. Once the work folder has one, the result is a relative path, which
// is valid as long as the current folder stays the same.
TEST_F(SettingsTest, HelpFileBesideTheCurrentFolderElseTheProgram) {
  read_settings();
  EXPECT_EQ(app_state.help_path, program_dir() + "HELP/index.htm");
  std::filesystem::create_directories(work_dir() + "HELP");
  write_text(work_dir() + "HELP/index.htm", "<html></html>");
  reset_settings_records();
  read_settings();
  EXPECT_EQ(app_state.help_path, "HELP/index.htm");
}

TEST_F(SettingsTest, FixedStartValues) {
  // read() does not reset the records, so these values are still in place when the reader starts.
  // Perspective is preset to 0 and close_end to 1, the opposite of what is expected, so the
  // results below show that the reader sets them itself with no key for them in the file.
  view_settings.perspective = 0;
  editor_settings.select_open = editor_settings.close_end = 1;
  read("[ExecEditor]\nSELECT OPEN=YES\n");
  EXPECT_EQ(view_settings.perspective, 1);
  EXPECT_EQ(view_state.perspective, 1);
  EXPECT_EQ(editor_settings.select_open, 1);  // the key still counts
  EXPECT_EQ(editor_settings.close_end, 0);
}

// ---- [Table] ---------------------------------------------------------------------------

TEST_F(SettingsTest, DefinitionFileLookup) {
  // The three files take three different routes. atc.ttl is in the folder named by its key, and
  // its path stays relative like that key. hanuc.ctl is not in defs and is found in the current
  // folder. The machine table's name holds a folder of its own, so it is joined to the start
  // folder with its backslash turned into a slash, and no such file has to exist for that.
  make_dirs();
  std::filesystem::create_directories(work_dir() + "defs");
  write_text(work_dir() + "defs/atc.ttl", "#\n");
  write_text(work_dir() + "hanuc.ctl", "#\n");
  read("[Table]\r\nTarget_TTLdir=defs\r\nTarget_CTLdir=defs\r\nMACHINE_TABLE=mach\\brask.mtl\r\n");
  EXPECT_EQ(definition_files.ttl.folder, "defs");
  EXPECT_EQ(definition_files.ttl.path, "defs/atc.ttl");                     // the configured folder
  EXPECT_EQ(definition_files.ctl.path, work_dir() + "hanuc.ctl");           // the current folder
  EXPECT_EQ(definition_files.mtl.folder, work_dir());                       // default: the start folder
  EXPECT_EQ(definition_files.mtl.path, work_dir() + "mach/brask.mtl");      // a name with a folder
}

// An empty settings file leaves the three default names. Nothing by those names exists in either
// folder, so the program folder's path is the final answer and does not tell whether the file is
// there.
TEST_F(SettingsTest, MissingDefinitionFileGivesTheProgramFolder) {
  read("");
  EXPECT_EQ(definition_files.ttl.path, program_dir() + "atc.ttl");
  EXPECT_EQ(definition_files.ctl.path, program_dir() + "hanuc.ctl");
  EXPECT_EQ(definition_files.mtl.path, program_dir() + "brask.mtl");
}

// The three definition files of one folder, found in any case each, next to
// ones that are missing; a file made there after a read is found by the next.
TEST_F(SettingsTest, DefinitionFilesOfOneFolderInAnyCase) {
  // on_disk, names and paths below share one order (ttl, ctl, mtl) and are matched by index, so a
  // change to one has to be made in the others.
  make_dirs();
  struct Case {
    const char* on_disk[3];  // ttl, ctl, mtl as the folder spells them (nullptr: none)
  } const cases[] = {
      {{"ATC.TTL", "Hanuc.Ctl", nullptr}},
      {{nullptr, nullptr, "BRASK.mtl"}},
      {{"atc.ttl", "hanuc.ctl", "brask.mtl"}},
      {{nullptr, "HANUC.CTL", nullptr}},
  };
  const char* names[3] = {"atc.ttl", "hanuc.ctl", "brask.mtl"};
  for (const Case& c : cases) {
    // The regular files of the previous case are removed, including its milvex.ini, which read("")
    // writes again. Without this, a file from an earlier case would be found where the current one
    // expects it to be missing.
    for (const auto& e : std::filesystem::directory_iterator(work_dir()))
      if (e.is_regular_file()) std::filesystem::remove(e.path());
    for (const char* f : c.on_disk)
      if (f) write_text(work_dir() + f, "#\n");
    reset_settings_records();
    read("");
    // The pointers lead into the global record. The reset assigns to that record in place, so they
    // can be taken after the read without copying the strings.
    const std::string* paths[3] = {&definition_files.ttl.path, &definition_files.ctl.path,
                                   &definition_files.mtl.path};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(names[i]);
      // A file that is found is reported in the folder's spelling: a search for hanuc.ctl gives
      // Hanuc.Ctl in the first case. This differs from the settings file itself, whose path keeps
      // the spelling asked for. A missing one gives the program folder with the default name.
      EXPECT_EQ(*paths[i], c.on_disk[i] ? work_dir() + c.on_disk[i] : program_dir() + names[i]);
    }
  }
  // The last case left HANUC.CTL as the one definition file in the folder. A folder listing kept
  // from that read would not show this new file, so the next read has to look at the folder again.
  write_text(work_dir() + "ATC.ttl", "#\n");
  reset_settings_records();
  read("");
  EXPECT_EQ(definition_files.ttl.path, work_dir() + "ATC.ttl");
}

TEST_F(SettingsTest, CommandLineDefinitionFilesWin) {
  make_dirs();
  write_text(work_dir() + "cmd.ttl", "#\n");
  write_text(work_dir() + "key.ttl", "#\n");
  // A name from the command line is placed in the path field itself, and the flag tells the reader
  // to keep it instead of taking TOOL_TABLE. key.ttl exists as well, so the key would have
  // succeeded if it had been used.
  startup_options.ttl_given = 1;
  definition_files.ttl.path = "cmd.ttl";
  read("[Table]\nTOOL_TABLE=key.ttl\nCONTROLLER_TABLE=key.ctl\n");
  // The name given is still looked up, so "cmd.ttl" comes out with the folder where it was found.
  // The flag covers one table: the controller's key is followed as usual and, with no key.ctl on
  // disk, ends in the program folder.
  EXPECT_EQ(definition_files.ttl.path, work_dir() + "cmd.ttl");
  EXPECT_EQ(definition_files.ctl.path, program_dir() + "key.ctl");
}

// ---- [DMFdata] ----------------------------------------------------------------------------

TEST_F(SettingsTest, ModelFileKeys) {
  // FIELD turns its expression into a double, so a condition yields 1 or 0 and one row can test
  // two fields. With DATA_LEVEL absent, 1 + 2 * 1 == 3 holds, meaning both keep flags are set; 2
  // keeps the backup alone, 3 the lines alone, 4 neither, and 9 falls back to both. For SAVE_LEVEL
  // the leading digit counts, so "3x" gives 3, while the out-of-range 5 gives 1. An absent INITIAL
  // SIZE gives a box of 100, but a value without a bracket leaves the 0 of the reset record.
  const KeyCase cases[] = {
      {"DMFdata", "SAVE_LEVEL", nullptr, 1, FIELD(model_file_settings.save_level)},
      {"DMFdata", "SAVE_LEVEL", "2", 2, FIELD(model_file_settings.save_level)},
      {"DMFdata", "SAVE_LEVEL", "3x", 3, FIELD(model_file_settings.save_level)},
      {"DMFdata", "SAVE_LEVEL", "5", 1, FIELD(model_file_settings.save_level)},
      {"DMFdata", "SAVE_LEVEL", "", 1, FIELD(model_file_settings.save_level)},
      {"DMFdata", "DATA_LEVEL", nullptr, 1, FIELD(work_layers.keep_lines + 2 * work_layers.keep_backup == 3)},
      {"DMFdata", "DATA_LEVEL", "2", 1, FIELD(work_layers.keep_lines == 0 && work_layers.keep_backup == 1)},
      {"DMFdata", "DATA_LEVEL", "3", 1, FIELD(work_layers.keep_lines == 1 && work_layers.keep_backup == 0)},
      {"DMFdata", "DATA_LEVEL", "4", 1, FIELD(work_layers.keep_lines == 0 && work_layers.keep_backup == 0)},
      {"DMFdata", "DATA_LEVEL", "9", 1, FIELD(work_layers.keep_lines == 1 && work_layers.keep_backup == 1)},
      {"DMFdata", "STL FILTER", nullptr, 0, FIELD(model_file_settings.stl_filter)},
      {"DMFdata", "STL FILTER", "on", 1, FIELD(model_file_settings.stl_filter)},
      {"DMFdata", "STL FILTER", "ONWARD", 1, FIELD(model_file_settings.stl_filter)},  // a prefix match
      {"DMFdata", "STL FILTER", "O", 0, FIELD(model_file_settings.stl_filter)},
      {"DMFdata", "BOTTOM FILTER", "On", 1, FIELD(model_file_settings.bottom_filter)},
      {"DMFdata", "BOTTOM FILTER", "YES", 0, FIELD(model_file_settings.bottom_filter)},
      {"DMFdata", "STL CHECK", "ON", 1, FIELD(model_file_settings.stl_check)},
      {"DMFdata", "VALUE TYPE", nullptr, 0, FIELD(model_file_settings.integer_values)},
      {"DMFdata", "VALUE TYPE", "integer", 1, FIELD(model_file_settings.integer_values)},
      {"DMFdata", "VALUE TYPE", "IN", 0, FIELD(model_file_settings.integer_values)},
      {"DMFdata", "SHARE MODE", nullptr, 0, FIELD(work_layers.shared)},
      {"DMFdata", "SHARE MODE", "Yes, please", 1, FIELD(work_layers.shared)},
      {"DMFdata", "SYNC DISPLAY", "3", 0, FIELD(run_state.redraw_every)},  // SHARE MODE is off
      {"DMFdata", "INITIAL SIZE", nullptr, 100, FIELD(work_grid.box_max[1])},
      {"DMFdata", "INITIAL SIZE", "(-1,-2,-3,4,5,6)", -2, FIELD(work_grid.box_min[1])},
      {"DMFdata", "INITIAL SIZE", "(-1,-2,-3,4,5,6)", 6, FIELD(work_grid.box_max[2])},
      {"DMFdata", "INITIAL SIZE", "(1,2)", 0, FIELD(work_grid.box_min[2])},   // missing numbers read as 0
      {"DMFdata", "INITIAL SIZE", "1,2,3,4,5,6", 0, FIELD(work_grid.box_max[0])},  // no bracket: box stays
      {"DMFdata", "INITIAL SIZE2", nullptr, -1, FIELD(model_file_settings.placement.side[0])},
      {"DMFdata", "INITIAL SIZE2", nullptr, 100, FIELD(model_file_settings.placement.value[0][0])},
      {"DMFdata", "INITIAL SIZE2", nullptr, 200, FIELD(model_file_settings.placement.value[1][0])},
      {"DMFdata", "INITIAL SIZE2", nullptr, 50, FIELD(model_file_settings.placement.value[2][0])},
      {"NCdata", "Target_NCdir", "nc\\programs", 1, FIELD(output_settings.nc_dir == "nc/programs")},
  };
  // check() resets the records and writes a file with one key for each row. A key that depends on
  // a second one therefore shows its switched-off result here, as SYNC DISPLAY does, and needs a
  // test with both keys.
  check(cases);
}

// SYNC DISPLAY takes effect when SHARE MODE is on, so the two keys are read together here. The
// resets between the reads matter because redraw_every would otherwise start the second read at 3
// and the last two checks would not start from a known value.
TEST_F(SettingsTest, ShareModeWithSyncDisplay) {
  read("[DMFdata]\nSHARE MODE=YES\nSHARE NAME=OTHER\nSYNC DISPLAY=3\n");
  EXPECT_EQ(work_layers.shared, 1);
  EXPECT_EQ(work_layers.share_name, "OTHER");
  EXPECT_EQ(run_state.redraw_every, 3);
  reset_settings_records();
  read("[DMFdata]\nSHARE MODE=NO\nSYNC DISPLAY=3\n");
  EXPECT_EQ(run_state.redraw_every, 0);
  reset_settings_records();
  read("[DMFdata]\nSHARE MODE=YES\nSYNC DISPLAY=-4\n");
  EXPECT_EQ(run_state.redraw_every, 0);  // a negative period is off
}

TEST_F(SettingsTest, PlacementText) {
  // The text holds four items for each of three axes: a side word and three numbers. The first
  // letter of the word decides the side: L, F and B of BOTTOM give -1, C gives 0, and R, T and the
  // B of BACK give 1, so B depends on the axis. In the first row BACK,5,1,2 gives side 1 with 5 as
  // the first and 2 as the last number of the second axis.
  struct Case {
    const char* text;
    int side[3];
    double first[3];
    double last[3];
  } cases[] = {
      {"(CENTER,10,0,0,BACK,5,1,2,TOP,0,0,7)", {0, 1, 1}, {10, 5, 0}, {0, 2, 7}},
      {"(RIGHT,1.5,2,3,FRONT,4,5,6,BOTTOM,7,8,9)", {1, -1, -1}, {1.5, 4, 7}, {3, 6, 9}},
      {"(Left,1,2,3,Front,4,5,6,Bottom,7,8,9)", {-1, -1, -1}, {1, 4, 7}, {3, 6, 9}},  // L, F, B upper-case
      {"(CENTER,1,2,3,CENTER,4,5,6,CENTER,7,8,9)", {0, 0, 0}, {1, 4, 7}, {3, 6, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    reset_settings_records();
    // The parser is called without a file, so the placement it starts from is that of the reset
    // record and not the default a read would set.
    cfg_parse_initial_size2(c.text);
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(model_file_settings.placement.side[a], c.side[a]);
      EXPECT_DOUBLE_EQ(model_file_settings.placement.value[a][0], c.first[a]);
      EXPECT_DOUBLE_EQ(model_file_settings.placement.value[a][2], c.last[a]);
    }
  }
  // No side letter at all: the placement stays as it was.
  reset_settings_records();
  // The values expected here are the record's own initial ones. They differ from a read with the
  // key absent, which gives 100 for the first axis where the record has 200.
  cfg_parse_initial_size2("(1,2,3)");
  EXPECT_EQ(model_file_settings.placement.side[0], -1);
  EXPECT_DOUBLE_EQ(model_file_settings.placement.value[0][0], 200);
}

// The 7 stands for a box set on the command line before the read. box_max[1] must stay 0, which
// shows that neither the 50 from the file nor the default of 100 was put in.
TEST_F(SettingsTest, CommandLineWorkBoxLeavesBoxAndPlacement) {
  startup_options.work_given = startup_options.box_given = 1;
  work_grid.box_max[0] = 7;
  read("[DMFdata]\nINITIAL SIZE=(0,0,0,50,50,10)\nINITIAL SIZE2=(RIGHT,1,2,3,BACK,4,5,6,TOP,7,8,9)\n");
  EXPECT_DOUBLE_EQ(work_grid.box_max[0], 7);
  EXPECT_DOUBLE_EQ(work_grid.box_max[1], 0);
  // 200, 100 and 50 are the initial values of the record. A read that fell back to its default for
  // an absent key would have given 100, 200 and 50, so these numbers show that the placement was
  // not touched at all.
  const WorkPlacement& p = model_file_settings.placement;
  EXPECT_EQ(p.side[0], -1);
  EXPECT_EQ(p.side[1], -1);
  EXPECT_EQ(p.side[2], -1);
  EXPECT_DOUBLE_EQ(p.value[0][0], 200);
  EXPECT_DOUBLE_EQ(p.value[1][0], 100);
  EXPECT_DOUBLE_EQ(p.value[2][0], 50);
}

TEST_F(SettingsTest, ReferenceModel) {
  // ref.dmf exists in the model folder alone and here.dmf in the work folder alone, so the path in
  // each result shows both which key was used and where the file was found.
  make_dirs();
  std::filesystem::create_directories(work_dir() + "dmf");
  write_text(work_dir() + "dmf/ref.dmf", "x");
  write_text(work_dir() + "here.dmf", "x");
  struct Case {
    const char* what;
    const char* cmd_line;
    const char* keys;
    int given;
    std::string path;
  } cases[] = {
      {"none", "", "", 0, ""},
      {"BASIC MODEL in the model folder", "", "BASIC MODEL=ref.dmf\n", 1, "dmf/ref.dmf"},
      {"BASIC DMF when BASIC MODEL is empty", "", "BASIC MODEL=\nBASIC DMF=here.dmf\n", 1, work_dir() + "here.dmf"},
      {"BASIC MODEL before BASIC DMF", "", "BASIC MODEL=ref.dmf\nBASIC DMF=here.dmf\n", 1, "dmf/ref.dmf"},
      {"nowhere: the program folder", "", "BASIC MODEL=gone.dmf\n", 1, program_dir() + "gone.dmf"},
      {"the command line's name first", "here.dmf", "BASIC MODEL=ref.dmf\n", 1, work_dir() + "here.dmf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_settings_records();
    // The command line's name arrives in reference_path, and a text that is not empty is what
    // makes it win over the keys. It is set after the reset, which clears it. The reader then
    // replaces it with the resolved path, as "here.dmf" becomes the work folder's file.
    app_state.reference_path = c.cmd_line;
    read(std::string("[DMFdata]\nTarget_DMFdir=dmf\n") + c.keys);
    // reference_given says that a name was set, not that the file exists: gone.dmf is in neither
    // folder and still gives 1, with a path in the program folder.
    EXPECT_EQ(model_file_settings.reference_given, c.given);
    EXPECT_EQ(app_state.reference_path, c.path);
  }
  // This looks at the state left by the last row; Target_DMFdir is the same in each row, so the
  // order of the rows does not matter.
  EXPECT_EQ(model_file_settings.work_dir, "dmf");
}

// ---- [OUTPUTdata] ----------------------------------------------------------------------------

TEST_F(SettingsTest, OutputKeys) {
  const char* O = "OUTPUTdata";
  // The words are compared by their first letters without regard to case, so longer words such as
  // APPENDIX or AUTOMATIC match too, while APP and LATH are too short. An unknown or absent naming
  // word gives the default of its own key: 0 for LENGTH but 1 for VERIFY, which is why NO gives 1
  // there.
  const KeyCase cases[] = {
      {O, "CREATE MODE(LENGTH)", nullptr, 0, FIELD(output_settings.length_append)},
      {O, "CREATE MODE(LENGTH)", "append", 1, FIELD(output_settings.length_append)},
      {O, "CREATE MODE(LENGTH)", "APPEN", 1, FIELD(output_settings.length_append)},  // five letters count
      {O, "CREATE MODE(LENGTH)", "APP", 0, FIELD(output_settings.length_append)},
      {O, "CREATE MODE(VERIFY)", "APPENDIX", 1, FIELD(output_settings.verify_append)},
      {O, "NAMING MODE(LENGTH)", nullptr, 0, FIELD(output_settings.length_naming)},
      {O, "NAMING MODE(LENGTH)", "FIXED", 1, FIELD(output_settings.length_naming)},
      {O, "NAMING MODE(LENGTH)", "NONE", 0, FIELD(output_settings.length_naming)},
      {O, "NAMING MODE(LENGTH)", "AUTOMATIC", 2, FIELD(output_settings.length_naming)},
      {O, "NAMING MODE(VERIFY)", nullptr, 1, FIELD(output_settings.verify_naming)},
      {O, "NAMING MODE(VERIFY)", "auto", 2, FIELD(output_settings.verify_naming)},
      {O, "NAMING MODE(VERIFY)", "NO", 1, FIELD(output_settings.verify_naming)},
      {O, "MACHINE TYPE", nullptr, 1, FIELD(output_settings.machine_type)},
      {O, "MACHINE TYPE", "Lathe", 2, FIELD(output_settings.machine_type)},
      {O, "MACHINE TYPE", "LATH", 1, FIELD(output_settings.machine_type)},
  };
  check(cases);
  // Backslashes in folder values become slashes. The suffix has 11 bytes in "report.text" and
  // keeps the first 9, which leaves "report.te".
  const TextCase texts[] = {
      {O, "Target_LOGdir", nullptr, "", TEXT(output_settings.log_dir)},
      {O, "Target_LOGdir", "logs\\run", "logs/run", TEXT(output_settings.log_dir)},
      {O, "Target_LENGTHdir", "len", "len", TEXT(output_settings.length_dir)},
      {O, "Target_VERIFYdir", "ver", "ver", TEXT(output_settings.verify_dir)},
      {O, "VERIFY SUFFIX", nullptr, "txt", TEXT(output_settings.verify_suffix)},
      {O, "VERIFY SUFFIX", "report.text", "report.te", TEXT(output_settings.verify_suffix)},  // 9 bytes
  };
  check(texts);
}

// ---- Bad input ---------------------------------------------------------------------------------

TEST_F(SettingsTest, LongValuesAreCutToTheirBuffers) {
  // 5000 bytes is far more than the fields checked below can keep. The Japanese text is a whole
  // number of 3-byte characters and ends at 5001 bytes, so a cut inside a character would show as
  // broken text.
  std::string ascii(5000, 'a');
  std::string japanese;
  while (japanese.size() < 5000) japanese += "\xE5\x8A\xA0";  // one 3-byte character repeated
  read("[NCdata]\nTarget_NCdir=" + ascii + "\n[OUTPUTdata]\nTarget_LOGdir=" + japanese +
       "\nVERIFY SUFFIX=" + japanese + "\n[Table]\nTOOL_TABLE=" + ascii + "\n");
  // Folder values keep 255 bytes, which is 85 characters of 3 bytes; the suffix keeps 9, which is
  // 3 characters. The table name has a limit of its own, 257, and since no such file exists it is
  // given below the program folder.
  EXPECT_EQ(output_settings.nc_dir, std::string(255, 'a'));
  EXPECT_EQ(output_settings.log_dir.size(), 255u);  // 85 whole characters
  EXPECT_EQ(output_settings.log_dir, japanese.substr(0, 255));
  EXPECT_EQ(output_settings.verify_suffix, japanese.substr(0, 9));
  EXPECT_EQ(definition_files.ttl.path, program_dir() + std::string(257, 'a'));
}

TEST_F(SettingsTest, BinaryGarbageReadsAsDefaults) {
  std::string garbage;
  // 131 is odd, so i * 131 + 7 modulo 256 passes through all 256 byte values before it repeats,
  // here 16 times over. The text therefore holds zero bytes, line ends, brackets and equals signs,
  // and it is the same in each run.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) & 0xFF);
  read(garbage);
  EXPECT_EQ(model_file_settings.save_level, 1);
  EXPECT_EQ(tool_table.count, 200);
}

// The bundled samples' settings file, read where it stands.
TEST_F(SettingsTest, SampleSettingsFile) {
  std::string samples = std::string(MILVEX_SOURCE_DIR) + "/samples/";
  // The processor count is set to a fixed number, so the results do not depend on the machine that
  // runs the test.
  app_system_info.processor_count = 3;
  {
    // The reader is called directly because read() would write a settings file of its own in the
    // work folder. The inner block puts the current folder back before the checks.
    ScopedCwd cwd(samples);
    cfg_read_ini_for(program_file());
  }
  EXPECT_EQ(app_state.ini_path, app_state.start_dir + "milvex.ini");
  EXPECT_EQ(definition_files.ttl.folder, "");
  // Just the file names are compared here, so this check does not depend on which folder the files
  // were found in.
  EXPECT_EQ(plat_base_name(definition_files.ttl.path), "atc.ttl");
  EXPECT_EQ(plat_base_name(definition_files.ctl.path), "hanuc.ctl");
  EXPECT_EQ(plat_base_name(definition_files.mtl.path), "brask.mtl");
  EXPECT_EQ(tool_table.count, 40);
  EXPECT_EQ(pitch_settings.auto_pitch, 1);
  EXPECT_EQ(pitch_settings.cell_limit, 250000);
  EXPECT_EQ(pitch_settings.auto_move_step, 1);
  EXPECT_EQ(work_settings.pool_slices, 3);
  EXPECT_EQ(model_file_settings.save_level, 3);
  EXPECT_EQ(editor_settings.program, "xdg-open");
  EXPECT_GT(view_settings.light_polar, 0);
}

}  // namespace
