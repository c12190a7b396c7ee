// The work commands on fixtures: the block's grid size rule and box test, the
// load of a model file named on the command line (found, missing, damaged),
// and the unattended save; the NC selection's command-line lookup.
#include <gtest/gtest.h>

#include "config/state.h"
#include "app/commands/cmd_nc.h"
#include "app/commands/cmd_work.h"
#include "config/startup_options.h"
#include "config/settings.h"
#include "files/dmf.h"
#include "nc/nc.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_file_dialog.h"
#include "resources/commands.h"
#include "tests/app/app_fixture.h"
#include "tests/test_util.h"
#include "config/display.h"
#include "config/tooltable.h"
#include "view/tool_figure.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {

class CmdWorkTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    reset();
  }
  void TearDown() override {
    work_free_grids();
    reset();
    AppFixture::TearDown();
  }
  static void reset() {
    startup_options = StartupOptions{};
    work_grid = WorkGrid{};
    pitch_settings = PitchSettings{};
    pitch_settings.edit_pitch = 0.5;
    model_file_settings.dmf_dir.clear();
    model_file_settings.work_dir.clear();
    define_settings.new_control_point_d = CONTROL_BOX_TOP;
    nc_alarm = NcAlarm{};
  }
  static void box(double x0, double y0, double z0, double x1, double y1, double z1) {
    work_grid.box_min[0] = x0, work_grid.box_min[1] = y0, work_grid.box_min[2] = z0;
    work_grid.box_max[0] = x1, work_grid.box_max[1] = y1, work_grid.box_max[2] = z1;
  }
};

TEST_F(CmdWorkTest, ABlockShrinksToItsNodeGrid) {
  struct Case {
    double max_x;
    int nx;
    double last_x;
  } cases[] = {{100.0, 201, 100.0}, {100.2, 201, 100.0}, {100.3, 202, 100.5}, {1.0, 3, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_x);
    box(0, 0, -10, c.max_x, 50, 0);
    ASSERT_EQ(app_make_block_work(0, CONTROL_BOX_TOP), 1);
    EXPECT_EQ(work_grid.nx, c.nx);
    EXPECT_EQ(work_grid.ny, 101);
    EXPECT_DOUBLE_EQ(work_grid.max_x, c.last_x);
    EXPECT_DOUBLE_EQ(work_grid.box_max[0], c.last_x);
    EXPECT_EQ(work_grid.cell_count, static_cast<int64_t>(c.nx) * 101);
    EXPECT_EQ(work_layers.z[work_grid.cell_count - 1], 0.0f);
    // The control point at the box top.
    EXPECT_EQ(run_state.control_point[2], 0.0);
  }
}

TEST_F(CmdWorkTest, APitchThatLeavesFewerThanTwoCellsIsRefused) {
  plat_set_unattended(false);
  app_state.english_ui = 1;
  struct Case {
    double pitch, max_x, max_y;
    int made;
  } cases[] = {{1000, 100, 80, 0}, {1e308, 100, 80, 0}, {41, 100, 80, 0}, {40, 100, 80, 1},
               // A side of no width (a work fitted to a program along one line) is left out.
               {0.5, 3, 0, 1}, {2, 3, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    headless_record.message_boxes.clear();
    pitch_settings.edit_pitch = c.pitch;
    box(0, 0, -10, c.max_x, c.max_y, 0);
    EXPECT_EQ(app_make_block_work(0, CONTROL_BOX_TOP), c.made);
    if (c.made) {
      EXPECT_TRUE(headless_record.message_boxes.empty());
      continue;
    }
    ASSERT_EQ(headless_record.message_boxes.size(), 1u);
    EXPECT_EQ(headless_record.message_boxes[0].caption, "Work Size");
    EXPECT_NE(headless_record.message_boxes[0].text.find("fewer than two cells along the work's shorter side"),
              std::string::npos);
  }
}

TEST_F(CmdWorkTest, AReversedBoxIsReportedByItsFirstAxis) {
  plat_set_unattended(false);
  box(0, 10, 5, 0, 0, 0);  // X zero wide, Y and Z reversed
  EXPECT_EQ(app_check_define_box(0), 0);
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].text, "X値の最大最小が逆転しています");
  box(0, 10, 5, 1, 0, 0);
  app_state.english_ui = 1;
  EXPECT_EQ(app_check_define_box(0), 0);
  EXPECT_EQ(headless_record.message_boxes.back().text, "The maximum and the minimum of Y value are reversed.");
  EXPECT_EQ(headless_record.message_boxes.back().caption, "MILVEX2000");
}

TEST_F(CmdWorkTest, ACommandLineWorkIsLoadedSavedAndReportedWhenMissing) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  box(0, 0, -10, 20, 10, 0);
  ASSERT_EQ(app_make_block_work(0, CONTROL_BOX_TOP), 1);
  work_layers.z[5] = -3.0f;
  work_grid.state = WORK_CHANGED;

  // An unattended save to a bare name goes into the model-file folder.
  model_file_settings.dmf_dir = dir.path();
  startup_options.save_path = "saved.dmf";
  EXPECT_EQ(app_save_work(0, 1), 1);
  ASSERT_TRUE(plat_file_exists(dir / "saved.dmf"));
  // The mesh writer takes an ".STL" path.
  startup_options.save_path = "saved.stl";
  EXPECT_EQ(app_save_work(0, 2), 1);
  EXPECT_TRUE(plat_file_exists(dir / "saved.stl"));

  // Loaded again by the name the command line gives (any case).
  work_free_grids();
  work_grid = WorkGrid{};
  startup_options.work_given = 1;
  app_state.work_path = "SAVED.DMF";
  EXPECT_EQ(app_load_work(0, CMD_WORK_LOAD), 0);
  EXPECT_EQ(work_grid.nx, 41);
  EXPECT_EQ(work_layers.z[5], -3.0f);
  EXPECT_EQ(app_state.work_path, "saved.dmf");  // the name as found

  // A missing file in an unattended batch: result 1 and the run-log line.
  output_settings.log_dir = dir.path();
  startup_options.batch_run_state = 5;
  app_state.work_path = "nothere.DMF";
  EXPECT_EQ(app_load_work(0, CMD_WORK_LOAD), 1);
  EXPECT_NE(read_text(dir / "milvex.log").find("nothere.DMF - 被切削材データが存在しません\n"), std::string::npos);
  EXPECT_EQ(work_grid.nx, 41);  // the work stays

  // A damaged file fails the same way and leaves the work as it was.
  write_text(dir / "broken.dmf", "MILVEX          garbage");
  plat_set_unattended(true);
  app_state.work_path = "broken.dmf";
  EXPECT_EQ(app_load_work(0, CMD_WORK_LOAD), 1);
  EXPECT_EQ(work_grid.nx, 41);
  EXPECT_EQ(work_layers.z[5], -3.0f);
}

// A load chosen in the dialog that fails keeps the work it found under its own
// name: the title and the name Save proposes still say the old file, so that
// the damaged file is not overwritten by a save that takes the proposal.
TEST_F(CmdWorkTest, AFailedLoadKeepsTheNameOfTheWorkItFound) {
  TempDir dir;
  plat_set_unattended(false);
  app_state.english_ui = 1;
  box(0, 0, -10, 20, 10, 0);
  ASSERT_EQ(app_make_block_work(0, CONTROL_BOX_TOP), 1);
  work_layers.z[5] = -3.0f;
  work_grid.state = WORK_CHANGED;
  ASSERT_EQ(file_save_dmf(dir / "old.dmf"), DMF_SAVED);
  const std::string whole = read_text(dir / "old.dmf");
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"trunc.dmf", whole.substr(0, whole.size() / 2)},
               {"header.dmf", whole.substr(0, 20)},
               {"broken.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless_reset();
    headless_file_dialog_reset();
    write_text(dir / c.name, c.bytes);
    app_state.work_path = dir / "old.dmf";
    app_state.reference_path = dir / "old.dmf";
    headless_file_dialogs.answers.push_back({true, dir / c.name, -1});
    EXPECT_EQ(app_load_work(0, CMD_WORK_LOAD), 0);
    EXPECT_EQ(headless_record.message_boxes.size(), 1u);
    EXPECT_EQ(work_layers.z[5], -3.0f);
    EXPECT_EQ(app_state.work_path, dir / "old.dmf");
    EXPECT_EQ(app_state.reference_path, dir / "old.dmf");
    // Save proposes the old name; a cancel writes nothing.
    EXPECT_EQ(app_save_work(0, 0), 0);
    ASSERT_FALSE(headless_file_dialogs.seen.empty());
    EXPECT_EQ(headless_file_dialogs.seen.back().init.file_name, "old");
    EXPECT_EQ(read_text(dir / c.name), c.bytes);
  }
}

// A save into a missing folder says that the folder does not exist, one into
// a folder that takes no file is write protection, both with the path; no
// work at all is no save and no message.
TEST_F(CmdWorkTest, ASaveThatCannotBeWrittenSaysWhy) {
  TempDir dir;
  app_state.english_ui = 1;
  model_file_settings.dmf_dir = dir.path();
  startup_options.save_path = "w.dmf";
  EXPECT_EQ(app_save_work(0, 1), 0);  // no work yet
  EXPECT_TRUE(headless_record.message_boxes.empty());
  box(0, 0, -10, 20, 10, 0);
  ASSERT_EQ(app_make_block_work(0, CONTROL_BOX_TOP), 1);
  struct Case {
    const char* name;
    int kind;
    bool read_only;
    const char* text;
  } cases[] = {{"gone/w.dmf", 1, false, "The folder does not exist."},
               {"gone/w.stl", 2, false, "The folder does not exist."},
               {"w.dmf", 1, true, "Write protect"},
               {"w.stl", 2, true, "Write protect"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless_reset();
    startup_options.save_path = dir.path() + c.name;
    if (c.read_only) plat_fault_set(PLAT_FAULT_READ_ONLY, 1);
    EXPECT_EQ(app_save_work(0, c.kind), 0);
    plat_fault_clear_all();
    ASSERT_EQ(headless_record.message_boxes.size(), 1u);
    EXPECT_EQ(headless_record.message_boxes[0].text, c.text);
    EXPECT_EQ(headless_record.message_boxes[0].caption, dir.path() + c.name);
  }
  EXPECT_FALSE(plat_file_exists(dir.path() + ".milvex-write-probe"));
}

TEST_F(CmdWorkTest, ACommandLineBoxIsABlock) {
  startup_options.work_given = 1;
  startup_options.control_point_given = 1;
  run_state.control_point[2] = 50;
  box(0, 0, -5, 10, 10, 0);
  EXPECT_EQ(app_load_work(0, CMD_WORK_LOAD), 0);
  EXPECT_EQ(work_grid.nx, 21);
  EXPECT_EQ(run_state.control_point[2], 50);  // given on the command line: kept
  EXPECT_EQ(startup_options.control_point_given, 0);
}

// The ball's figure is sampled at the work's pitch: a block made at another
// pitch than the one the tool was selected with draws the tool sampled anew,
// whatever else repaints first.
TEST_F(CmdWorkTest, ANewBlockBuildsTheToolFigureAtItsPitch) {
  tool_table.count = 4;
  cfg_alloc_tool_table();
  view_alloc_tool_figure();
  display_options.tool_display = 1;
  ToolRecord& t = tool_table.tool[1];
  t = ToolRecord{};
  t.defined = 1;
  t.kind = TOOL_BALL;
  t.diameter = 10;
  t.corner_radius = t.corner_f = 5;
  t.effective_length = 20;
  current_tool.number = 1;
  work_grid.pitch = 1.0;
  cut_select_tool(1, 1, 0);
  const int coarse = tool_figure.ring_count;
  pitch_settings.edit_pitch = 0.2;
  box(0, 0, -10, 20, 20, 0);
  ASSERT_EQ(app_make_block_work(0, CONTROL_BOX_TOP), 1);
  ASSERT_DOUBLE_EQ(work_grid.pitch, 0.2);
  const int made = tool_figure.ring_count;
  cut_select_tool(1, 1, 0);  // a figure built from scratch at the block's pitch
  EXPECT_EQ(made, tool_figure.ring_count);
  EXPECT_GT(made, coarse);
  view_free_tool_figure();
  cfg_free_tool_table();
}

TEST_F(CmdWorkTest, TheCommandLineProgramIsFoundWithItsSuffixOrReportedMissing) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "part.NC", "G0X0\n");
  int in_program_dir = 1;
  EXPECT_EQ(app_find_command_line_nc("part", 1, &in_program_dir), "part.NC");
  EXPECT_EQ(in_program_dir, 0);
  EXPECT_EQ(app_find_command_line_nc("part", 0, &in_program_dir), "");  // a reader plug-in: no ".NC"

  output_settings.log_dir = dir.path();
  startup_options.nc_given = 1;
  startup_options.batch_run_state = 6;
  app_state.nc_path = "missing.nc";
  PlatWindowDesc d;
  d.proc = [](PlatWindow, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
  PlatWindow w = plat_create_window(d);
  EXPECT_EQ(app_select_nc_program(w, 0), 1);
  EXPECT_EQ(nc_alarm.code, 101);
  EXPECT_EQ(startup_options.batch_run_state, 0);
  EXPECT_NE(read_text(dir / "milvex.log").find("missing.nc - NCデータが存在しません\n"), std::string::npos);
}

}  // namespace
