#include "app/start/cmdline.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/state.h"
#include "config/startup_options.h"
#include "config/scan.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "tests/app/app_fixture.h"
#include "tests/test_util.h"
#include "work/work.h"

namespace {

class CmdlineTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    reset();
  }
  void TearDown() override {
    reset();
    AppFixture::TearDown();
  }
  static void reset() {
    startup_options = StartupOptions{};
    tilt_load_options = TiltLoadOptions{};
    press_load_options = PressLoadOptions{};
    move_work_options = MoveWorkOptions{};
    difference_settings = DifferenceSettings{};
    offset_job = OffsetJob{};
    work_grid = WorkGrid{};
    pitch_settings = PitchSettings{};
    definition_files.ttl.path.clear();
    definition_files.ctl.path.clear();
    definition_files.mtl.path.clear();
    tool_table.initial_tool = 0;
  }
  // The parser on a text in a folder that holds part.nc and my dir/part 2.nc.
  void parse(const std::string& text) {
    reset();
    app_state = AppState{};
    app_parse_command_line(text);
  }
};

TEST_F(CmdlineTest, BatchRunsAndTheirLetters) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "p.nc", "G0X0\n");
  struct Case {
    const char* text;
    int batch, fast, plugin, quiet_results, quiet_logs, unattended, automatic;
  } cases[] = {
      {"-X1 p.nc", 1, 0, 0, 0, 0, 0, 0},
      {"/x2 p.nc", 2, 0, 0, 0, 0, 0, 0},
      {"-X3fn p.nc", 3, 1, 0, 1, 0, 0, 0},
      {"-X3n p.nc", 3, 0, 0, 1, 0, 0, 0},
      {"-X4s2 p.nc", 4, 0, 2, 0, 0, 0, 0},
      {"-X4 s p.nc", 4, 0, 0, 0, 0, 0, 0},  // blanks after X are skipped, "s" then is a file
      {"-X4ns3 p.nc", 4, 0, 3, 1, 0, 0, 0},
      {"-X4S1N p.nc", 4, 0, 1, 1, 0, 0, 0},
      {"-X4nf p.nc", 4, 1, 0, 1, 0, 0, 0},
      {"-X5 p.nc", 5, 0, 0, 0, 0, 1, 0},
      {"-X5nf p.nc", 5, 1, 0, 0, 1, 1, 0},
      {"-X5s3 p.nc", 5, 0, 3, 0, 0, 1, 0},
      {"-X6n p.nc", 6, 0, 0, 0, 1, 1, 1},
      {"-X7 p.nc", 7, 0, 0, 0, 0, 1, 1},
      {"-X5", 0, 0, 0, 0, 0, 1, 0},        // no NC program: no batch run
      {"-X6fn p.nc", 0, 0, 0, 0, 0, 1, 0},  // 6 takes no combinations: refused, nothing runs
      {"-X4q p.nc", 0, 0, 0, 0, 0, 0, 0},   // an interactive form just goes without the batch
      {"-X9 p.nc", 0, 0, 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    parse(c.text);
    EXPECT_EQ(startup_options.batch_run_state, c.batch);
    EXPECT_EQ(startup_options.fast_variant, c.fast);
    EXPECT_EQ(startup_options.sim_plugin, c.plugin);
    EXPECT_EQ(startup_options.quiet_results, c.quiet_results);
    EXPECT_EQ(startup_options.quiet_logs, c.quiet_logs);
    EXPECT_EQ(startup_options.unattended, c.unattended);
    EXPECT_EQ(app_state.automatic_mode, c.automatic);
  }
  parse("-X6fn p.nc");
  ASSERT_EQ(startup_options.rejected.size(), 1u);
  EXPECT_EQ(startup_options.rejected[0], "-X6fn: unknown letters behind the batch run number");
}

// The unattended forms that cannot be carried out as asked are refused with
// their reason, so that the start-up driver ends the program at once instead
// of leaving it open for nobody; the interactive forms just lose the switch.
TEST_F(CmdlineTest, UnattendedJobsThatCannotBeDoneAreRefused) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "p.nc", "G0X0\n");
  struct Case {
    const char* text;
    const char* refused;  // "" none
  } cases[] = {
      {"-X6 p.nc", ""},
      {"-X6", "-X6 - no NC program named for the batch run"},
      {"-I t.ini -X6", "-X6 - no NC program named for the batch run"},
      {"-X5 -D(10,10,0,0,0,-5)", "-X5 - no NC program named for the batch run"},
      {"-X6q p.nc", "-X6q - unknown letters behind the batch run number"},
      {"p.nc -X", "-X - unknown batch or work operation"},
      {"-Xzz p.nc", "-Xzz - unknown batch or work operation"},
      {"-D w.dmf -XR1", "the work operation has no output file (-O)"},
      {"-XR1 -O a.dmf", "the work operation has no work to work on (-D)"},
      {"-D(1,2,3) -XPP -O a.dmf",
       "-D(1,2,3) - six numbers (xmax,ymax,zmax,xmin,ymin,zmin) expected in parentheses"},
      {"-XONx -D w -O a", "-XONx - an offset amount in mm expected"},
      {"-V6", "-V6 - no NC program named for the report"},
      {"-V5", "-V5 - no NC program named for the report"},
      {"-X6 -D(1,2,3) p.nc",
       "-D(1,2,3) - six numbers (xmax,ymax,zmax,xmin,ymin,zmin) expected in parentheses"},
      // Interactive starts go on without the switch.
      {"-D(1,2,3) p.nc", ""},
      {"-X4q p.nc", ""},
      {"-X5", "-X5 - no NC program named for the batch run"},
      // A switch that wants a file, followed by the next switch: the name is
      // missing (the switch is not read as the file "-XPP.DMF").
      {"-D w.dmf -DPX1x -XPP -O a.dmf", "-DPX1x - a file name expected"},
      {"-X6 -T -C x.ctl p.nc", "-T - a file name expected"},
      {"-K -XD+1h -D w -O a", "-K - a file name expected"},
      {"-X6 p.nc -O", "-O - a file name expected"},
      {"-X6 p.nc -O \"\"", "-O - a file name expected"},
      {"-X6 p.nc -O .", "-O - a file name expected, not a folder"},
      {"-X6 p.nc -O out/", "-O - a file name expected, not a folder"},
      {"-D -X4 p.nc", "-D - a file name expected"},  // the interactive forms too
      // Malformed switches refuse the forms that nobody attends.
      {"-X6 -P(0.5) p.nc", "-P(0.5) - two numbers (pitch,move) expected in parentheses"},
      {"-XR1 -D w -O a -(0,0,-5,10)", "-(0,0,-5,10) - the width and the height must be above 0"},
      {"-Fabc -V6 p.nc", "-Fabc - a font height in pixels expected"},
      {"-X6 -T atc,abc p.nc", "-T - a tool number expected behind the comma"},
      {"-P(0.5) p.nc", ""},
      // An unknown switch refuses them too: it may be a mistyped one the job needs.
      {"-Q -X6 p.nc", "-Q - unknown switch"},
      {"-X6 p.nc -Q", "-Q - unknown switch"},
      {"-Q -XR1 -D w -O a", "-Q - unknown switch"},
      {"-Q p.nc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    parse(c.text);
    EXPECT_EQ(startup_options.refused, c.refused);
    if (*c.refused) {
      // Nothing is left to carry out, and the driver is reached to say so.
      EXPECT_EQ(startup_options.batch_run_state, 0);
      EXPECT_EQ(startup_options.nc_given, 0);
      EXPECT_EQ(startup_options.rotate_mode + startup_options.paint_mode + startup_options.offset_mode, 0);
      EXPECT_EQ(app_state.startup_pending, 1);
    }
  }
}

// Switch letters at the very end of a long argument are read no further than
// the text (the address sanitizer build sees any byte read behind it).
TEST_F(CmdlineTest, SwitchesAtTheEndOfTheTextStopThere) {
  const std::string name(300, 'a');
  for (const char* tail : {"-X", "-XP", "-XP1", "-XA", "-XD", "-XD+", "-XO", "-XON", "-XM", "-XMS", "-XR", "-D",
                           "-DP", "-DPX", "-DX", "-DX(", "-I", "-IC", "-T", "-T a,", "-O", "-O \"", "-K", "-V",
                           "-F", "-G", "-S(", "-P(1", "-(", "-", "/", "\""}) {
    SCOPED_TRACE(tail);
    // Made from a C string, each text sits in a heap block of its own exact size.
    const std::string joined = name + ".nc " + tail;
    parse(std::string(joined.c_str()));
    const std::string glued = std::string(tail) + name;
    parse(std::string(glued.c_str()));
  }
}

TEST_F(CmdlineTest, BareFilesAreSortedByExtension) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "p.nc", "");
  parse("a.ttl b.TTL m.ctl x.mtl s.ini c.ctc model.stl other.dmf p.nc");
  EXPECT_EQ(definition_files.ttl.path, "a.ttl");  // the first of two
  EXPECT_EQ(definition_files.ctl.path, "m.ctl");
  EXPECT_EQ(definition_files.mtl.path, "x.mtl");
  EXPECT_EQ(startup_options.ini_name, "s.ini");
  EXPECT_EQ(startup_options.ctc_path, "c.ctc");
  EXPECT_EQ(app_state.work_path, "model.stl");
  EXPECT_EQ(startup_options.work_given, 1);
  EXPECT_EQ(app_state.nc_path, "p.nc");
  EXPECT_EQ(startup_options.nc_given, 1);
  EXPECT_EQ(app_state.startup_pending, 1);
  EXPECT_EQ(startup_options.ttl_given + startup_options.ctl_given + startup_options.mtl_given, 3);

  // A switch after a bare tool table replaces it; a bare one after the switch is ignored.
  parse("a.ttl -T b,4 c.ttl");
  EXPECT_EQ(definition_files.ttl.path, "b.TTL");
  EXPECT_EQ(tool_table.initial_tool, 4);
  EXPECT_EQ(startup_options.initial_tool, 4);
}

TEST_F(CmdlineTest, AnUnquotedPathWithBlanksIsFoundWordByWord) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  std::filesystem::create_directory(dir / "My Data");
  write_text(dir / "My Data/part 2.nc", "G0X0\n");
  parse("-X6 My Data/part 2.nc -V");
  EXPECT_EQ(app_state.nc_path, "My Data/part 2.nc");
  EXPECT_EQ(startup_options.report_mode, 1);  // -V6 with a batch run acts as -V

  // A missing program keeps its first word (the selection reports it) and the switches behind it.
  parse("-X6 missing.nc -V");
  EXPECT_EQ(app_state.nc_path, "missing.nc");
  EXPECT_EQ(startup_options.nc_given, 1);
  EXPECT_EQ(startup_options.report_mode, 1);
  EXPECT_EQ(startup_options.batch_run_state, 6);

  // A missing first word with many words behind it: none of them joins it
  // into a file, so each is a program name of its own (the last one stands),
  // and the switch behind them is still read.
  parse("-X6 nothing here at all -V");
  EXPECT_EQ(app_state.nc_path, "all");
  EXPECT_EQ(startup_options.report_mode, 1);

  // The words join when the folder's entry matches in another case only in
  // the file's own name (the folder's name is matched exactly).
  parse("-X6 My Data/PART 2.NC");
  EXPECT_EQ(app_state.nc_path, "My Data/PART 2.NC");

  parse("\"My Data/part 2.nc\"");
  EXPECT_EQ(app_state.nc_path, "My Data/part 2.nc");
}

TEST_F(CmdlineTest, WorkAndReferenceFiles) {
  struct Case {
    const char* text;
    const char* work;
    const char* reference;
  } cases[] = {
      {"-D model", "model.DMF", ""},
      {"-Dmodel.stl", "model.stl", ""},
      {"-D \"my model\"", "my model.DMF", ""},
      {"-K model.STL", "", "model.STL"},
      {"-K ref", "", "ref.DMF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    parse(c.text);
    EXPECT_EQ(app_state.work_path, c.work);
    EXPECT_EQ(app_state.reference_path, c.reference);
    EXPECT_EQ(startup_options.work_given, *c.work ? 1 : 0);
  }
}

TEST_F(CmdlineTest, WorkBoxTiltAndPress) {
  parse("-D(100,80,0,0,0,-30)");
  EXPECT_EQ(startup_options.box_given, 1);
  EXPECT_EQ(startup_options.work_given, 1);
  EXPECT_EQ(work_grid.box_max[0], 100);
  EXPECT_EQ(work_grid.box_max[1], 80);
  EXPECT_EQ(work_grid.box_min[2], -30);
  EXPECT_EQ(app_state.startup_pending, 1);

  parse("-DY(10,20,30) w.dmf");
  EXPECT_EQ(tilt_load_options.active, 1);
  EXPECT_EQ(tilt_load_options.axis, 1);
  EXPECT_EQ(tilt_load_options.centre[0], 10);  // X and Z for the Y axis
  EXPECT_EQ(tilt_load_options.centre[2], 20);
  EXPECT_DOUBLE_EQ(tilt_load_options.sin_angle, 0.5);
  EXPECT_EQ(app_state.work_path, "w.dmf");

  parse("-DPY101 w");
  EXPECT_EQ(press_load_options.active, 1);
  EXPECT_EQ(press_load_options.direction, 2);
  EXPECT_EQ(press_load_options.keep_paint, 1);
  EXPECT_EQ(press_load_options.keep_pen, 0);
  EXPECT_EQ(press_load_options.keep_direction, 1);
  EXPECT_EQ(app_state.work_path, "w.DMF");
}

TEST_F(CmdlineTest, OutputFileAndFormat) {
  struct Case {
    const char* text;
    const char* path;
    int format;
  } cases[] = {
      {"-O out", "out.DMF", 1},
      {"-O out.dmf", "out.dmf", 1},
      {"-O out.stl", "out.stl", 2},
      {"-O out.stl,b2", "out.stl", 4},
      {"-O out.STL,b", "out.STL", 3},
      {"-O \"my out.stl\",b", "my out.stl", 3},
      {"-O \"my out.stl\",b2", "my out.stl", 4},
      {"-O scene.wrl", "scene.wrl", 5},
      {"-O scene.wrl,z", "scene.wrl", 6},
      {"-O \"scene.wrl\",z", "scene.wrl", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    parse(std::string(c.text) + " -XR1 -D w");
    EXPECT_EQ(startup_options.save_path, c.path);
    EXPECT_EQ(startup_options.save_format, c.format);
  }
  // Without a work operation or a batch run above 1 the output is dropped.
  parse("-O out");
  EXPECT_EQ(startup_options.save_format, 0);
}

TEST_F(CmdlineTest, WorkOperationsNeedAWorkAndAnOutput) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "p.nc", "");
  parse("-XR1 -D w.dmf");
  EXPECT_EQ(startup_options.rotate_mode, 0);  // no output: only the load
  EXPECT_EQ(startup_options.work_given, 1);
  parse("-XR1 -D w.dmf -O r.dmf");
  EXPECT_EQ(startup_options.rotate_mode, 1);
  EXPECT_EQ(app_state.automatic_mode, 1);
  parse("-XAL m.dmf -O r.dmf");
  EXPECT_EQ(startup_options.merge_direction, 0);  // no work
  parse("-XAH m -D w -O r p.nc -X5");
  EXPECT_EQ(startup_options.merge_direction, 1);
  EXPECT_EQ(startup_options.merge_path, "m.DMF");
  EXPECT_EQ(startup_options.batch_run_state, 0);  // never with an NC program
  EXPECT_EQ(startup_options.nc_given, 0);

  struct Case {
    const char* text;
    int StartupOptions::*field;
    int value;
  } cases[] = {
      {"-XON5", &StartupOptions::offset_mode, 1},    {"-XOZ2-1", &StartupOptions::offset_mode, 12},
      {"-XON2.5", &StartupOptions::offset_mode, 2},  // a 2 or 3 right behind the letter is the scope
      {"-XOH3 0.5", &StartupOptions::offset_mode, 0}, {"-XOH31", &StartupOptions::offset_mode, 23},
      {"-XMS(1,2,3)", &StartupOptions::move_kind, 1}, {"-XMO(1,2,3)", &StartupOptions::move_kind, 2},
      {"-XPP", &StartupOptions::paint_mode, 1},       {"-XPC", &StartupOptions::paint_mode, 2},
      {"-XP3C", &StartupOptions::strip_pen, 3},       {"-XPAC", &StartupOptions::strip_pen, 8},
      {"-XR5", &StartupOptions::rotate_mode, 5},      {"-XD+0.1h", &StartupOptions::difference, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    parse(std::string(c.text) + " -D w -O r");
    EXPECT_EQ(startup_options.*c.field, c.value);
  }
  parse("-XOZ2-1 -D w -O r");
  EXPECT_FLOAT_EQ(offset_job.amount, -1.0f);
  parse("-XMO(1,2,3) -D w -O r");
  EXPECT_EQ(move_work_options.position[2], 3);
}

TEST_F(CmdlineTest, DifferencePaint) {
  parse("-XD-0.05n3k,0.2 -D w -O r");
  EXPECT_EQ(difference_settings.sign, -1);
  EXPECT_DOUBLE_EQ(difference_settings.margin, 0.05);
  EXPECT_EQ(difference_settings.along_normal, 1);
  EXPECT_EQ(difference_settings.use_pen, 1);
  EXPECT_EQ(difference_settings.pen, 3);
  EXPECT_EQ(difference_settings.recolour, 0);
  EXPECT_DOUBLE_EQ(difference_settings.offset, 0.2);
  parse("-XD0.1hp -D w -O r");
  EXPECT_EQ(difference_settings.sign, 1);  // unchanged
  EXPECT_EQ(difference_settings.use_pen, 0);
  EXPECT_EQ(difference_settings.along_normal, 0);
}

TEST_F(CmdlineTest, NumbersSettingsAndReports) {
  parse("-S(1.5,-2,30) -P(0.5,0.25) -G3 -F14 -(10,20,800,600) /I my -IC colours -C ctl -M mill");
  EXPECT_EQ(startup_options.control_point_given, 1);
  EXPECT_EQ(run_state.control_point[0], 1.5);
  EXPECT_EQ(run_state.control_point[1], -2);
  EXPECT_EQ(work_grid.pitch, 0.5);
  EXPECT_EQ(pitch_settings.edit_pitch, 0.5);
  EXPECT_EQ(pitch_settings.move_step, 0.25);
  EXPECT_EQ(startup_options.ideal_processor, 3);
  EXPECT_EQ(startup_options.font_height, 14);
  EXPECT_EQ(startup_options.rect_given, 1);
  EXPECT_EQ(startup_options.rect_width, 800);
  EXPECT_EQ(startup_options.ini_name, "my.INI");
  EXPECT_EQ(startup_options.ctc_path, "colours.CTC");
  EXPECT_EQ(definition_files.ctl.path, "ctl.CTL");
  EXPECT_EQ(definition_files.mtl.path, "mill.MTL");
  EXPECT_TRUE(startup_options.rejected.empty());

  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "p.nc", "");
  parse("-V6 p.nc");
  EXPECT_EQ(startup_options.report_mode, 6);
  EXPECT_EQ(app_state.automatic_mode, 1);
  parse("-VA -X2 p.nc");
  EXPECT_EQ(startup_options.report_mode, 1);
  EXPECT_EQ(startup_options.report_after_run, 1);
}

// Malformed switches are ignored with a line that says why; nothing else changes.
TEST_F(CmdlineTest, BadValuesAreRejected) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"-P(0.5)", "two numbers (pitch,move) expected in parentheses"},
      {"-P(0,1)", "the pitch and the move step must be above 0"},
      {"-P(1e999,1)", "the pitch and the move step must be below 1000000 mm"},
      {"-P(1e308,1e308)", "the pitch and the move step must be below 1000000 mm"},
      {"-P(1,-1e999)", "the pitch and the move step must be above 0"},
      {"-S(1,2", "three numbers (x,y,z) expected in parentheses"},
      {"-S(1e7,0,0)", "each of x, y and z must lie within -1000000 to 1000000 mm"},
      {"-S(0,-1e999,0)", "each of x, y and z must lie within -1000000 to 1000000 mm"},
      {"-XMS(0,0,1e7)", "each of x, y and z must lie within -1000000 to 1000000 mm"},
      {"-XMO(1,2)", "three numbers (x,y,z) expected in parentheses"},
      {"-D(1,1,1,2,0,0)", "each maximum must be greater than its minimum"},
      {"-D(1,2,3", "six numbers (xmax,ymax,zmax,xmin,ymin,zmin) expected in parentheses"},
      {"-D(1e7,80,0,0,0,-30)", "each of x, y and z must lie within -1000000 to 1000000 mm"},
      {"-D(100,80,0,0,0,-1e999)", "each of x, y and z must lie within -1000000 to 1000000 mm"},
      {"-(0,0,-5,10)", "the width and the height must be above 0"},
      {"-(0,0,99999999999,10)", "whole pixel numbers expected"},
      {"-F", "a font height in pixels expected"},
      {"-G99999999999", "a processor number expected"},
      {"-Tatc,x", "a tool number expected behind the comma"},
      {"-XONx", "an offset amount in mm expected"},
      {"-XOZ1e9", "the offset amount must lie within -1000000 to 1000000 mm"},
      {"-XON-1000001", "the offset amount must lie within -1000000 to 1000000 mm"},
      {"-XD0.1", "h (height) or n (normal) expected behind the margin"},
      {"-XD0.1h9", "p or a pen number 1 to 7 expected"},
      {"-Xkvmod4", "unknown batch or work operation"},
      {"-X", "unknown batch or work operation"},
      {"-Q", "unknown switch"},
      {"-", "a switch letter expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    parse(c.text);
    ASSERT_EQ(startup_options.rejected.size(), 1u);
    EXPECT_EQ(startup_options.rejected[0], std::string(c.text) + ": " + c.reason);
    EXPECT_EQ(work_grid.pitch, 0);
    EXPECT_EQ(startup_options.box_given, 0);
    EXPECT_EQ(startup_options.rect_given, 0);
    EXPECT_EQ(startup_options.nc_given, 0);  // the rest of the switch is not a file
  }
}

TEST_F(CmdlineTest, GarbageNeverCrashes) {
  const std::string long_word(5000, 'x');
  const std::string texts[] = {"\"", "-D\"", "-O \"", "-X", "-XD", "-XD+", "-XA", "-DP", "-DX(", "-T ,", "-(", "-I",
                               "-V9", "//", "-XP", "-XM", "-XO", "-XOH", "-S(1e999,0,0)", long_word, "-D " + long_word};
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    parse(t);
  }
}

TEST_F(CmdlineTest, ASlashPathIsNoSwitch) {
  TempDir dir;
  write_text(dir / "p.nc", "");
  parse((dir / "p.nc") + " /X6");
  EXPECT_EQ(app_state.nc_path, dir / "p.nc");
  EXPECT_EQ(startup_options.batch_run_state, 6);
}

TEST_F(CmdlineTest, ArgumentsAreJoinedWithQuotesWhereNeeded) {
  std::string a0 = "milvex", a1 = "-X6", a2 = "my part.nc", a3 = "";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  EXPECT_EQ(app_join_arguments(4, argv), "-X6 \"my part.nc\" \"\"");
  // An argument with its own quotes is passed as it stands.
  std::string g = "\"my b.stl\",b";
  char* argv2[] = {a0.data(), g.data(), nullptr};
  EXPECT_EQ(app_join_arguments(2, argv2), "\"my b.stl\",b");
}

}  // namespace
