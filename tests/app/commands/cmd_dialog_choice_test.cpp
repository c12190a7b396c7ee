// The edit commands carry out what their dialogs chose: each dialog is opened
// by its command through the real dialog path, a person makes a fixed choice
// and accepts, and the work that results is byte for byte the work that the
// command-line switch for the same choice gives (or, where there is none, the
// start-up driver's parameter). The control point dialog of command 154 moves
// the tool.
#include <cstring>
#include <string>
#include <vector>

#include "app/commands/cmd_edit.h"
#include "app/dialogs/dlg_edit.h"
#include "app/dialogs/dlg_options.h"
#include "app/services/control_point.h"
#include "app/start/cmdline.h"
#include "app/window/window.h"
#include "config/startup_options.h"
#include "files/dmf.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_file_dialog.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "tests/app/dialogs/dlg_script_util.h"
#include "tests/test_util.h"
#include "tests/view/view_test_util.h"
#include "work/grid_edit.h"

namespace {

// What an edit leaves: every height, attribute byte and line number and the
// grid's levels.
struct WorkImage {
  std::vector<float> z;
  std::vector<uint8_t> attr;
  std::vector<int32_t> line;
  double top_z = 0, min_z = 0, bottom_z = 0;
  int state = 0;
  bool operator==(const WorkImage& o) const {
    return z.size() == o.z.size() && std::memcmp(z.data(), o.z.data(), z.size() * sizeof(float)) == 0 &&
           attr == o.attr && line == o.line && std::memcmp(&top_z, &o.top_z, sizeof top_z) == 0 &&
           std::memcmp(&min_z, &o.min_z, sizeof min_z) == 0 &&
           std::memcmp(&bottom_z, &o.bottom_z, sizeof bottom_z) == 0 && state == o.state;
  }
};

WorkImage take_image() {
  const int64_t n = work_grid.cell_count;
  WorkImage w;
  w.z.assign(work_layers.z, work_layers.z + n);
  w.attr.assign(work_layers.attr, work_layers.attr + n);
  if (work_layers.line) w.line.assign(work_layers.line, work_layers.line + n);
  w.top_z = work_grid.top_z, w.min_z = work_grid.min_z, w.bottom_z = work_grid.bottom_z;
  w.state = work_grid.state;
  return w;
}

class CmdDialogChoiceTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    plat_reset();
    headless_reset();
    headless_file_dialog_reset();
    plat_clock_use_virtual(100000);
    app_state = AppState{};
    startup_options = StartupOptions{};
    offset_job.amount = 5.0f;
    offset_job.kind = OFFSET_KIND_Z;
    offset_job.threads = 0;
    offset_painted_only = offset_beyond_boundary = 0;
    interactive_merge_direction = 1;
    strip_pen_choice = 1;
    emphasis_code = 1;
    emphasis_width = 0;
    display_options.optimize_drawing = 0;
    dlg_register_option_dialogs();
    make_block(12, 9, 1.0, 10);
    // A pocket, 3 mm deep, and two pen strokes: pen 2 across the pocket's
    // edge, pen 3 beside it; the pen 2 stroke is painted as well.
    for (int row = 2; row <= 4; ++row)
      for (int col = 3; col <= 5; ++col) at(col, row) = 7.0f;
    for (int row = 1; row <= 5; ++row)
      for (int col = 5; col <= 7; ++col) attr(col, row) = static_cast<uint8_t>(2 << 1) | CELL_PENKI;
    for (int col = 8; col <= 10; ++col) attr(col, 6) = static_cast<uint8_t>(3 << 1);
    work_grid.state = WORK_CHANGED;
    work_save_backup();
    set_camera(315, 45, 0);
    view_compute_display_step(0);
    view_project_work_grid();
    start = take_image();
    start_grid = work_grid;
  }
  void TearDown() override {
    app_modal_dialog_runner = nullptr;
    app_file_chooser = nullptr;
    app_state = AppState{};
    startup_options = StartupOptions{};
    plat_reset();
    ViewTest::TearDown();
  }
  static float& at(int col, int row) { return work_layers.z[static_cast<int64_t>(row) * work_grid.nx + col]; }
  static uint8_t& attr(int col, int row) { return work_layers.attr[static_cast<int64_t>(row) * work_grid.nx + col]; }

  // The work as the fixture made it, with its undo copy, interactive again.
  void restore() {
    work_grid = start_grid;
    const size_t n = start.z.size();
    std::memcpy(work_layers.z, start.z.data(), n * sizeof(float));
    std::memcpy(work_layers.attr, start.attr.data(), n);
    if (work_layers.line) std::memcpy(work_layers.line, start.line.data(), n * sizeof(int32_t));
    work_save_backup();
    app_state.automatic_mode = 0;
    startup_options = StartupOptions{};
  }
  // The switch as a batch start takes it (it needs a work and an output).
  static void parse_switch(const std::string& word) {
    startup_options = StartupOptions{};
    app_parse_command_line(word + " -D w -O r");
    ASSERT_TRUE(startup_options.refused.empty()) << startup_options.refused;
    ASSERT_EQ(app_state.automatic_mode, 1);
  }
  // The work that a batch start with the switch leaves: the command that the
  // start-up driver sends for it, with the parameter the switch set.
  WorkImage by_switch(const std::string& word, int command, int StartupOptions::*parameter) {
    restore();
    parse_switch(word);
    app_on_command(app_state.main_window, command, startup_options.*parameter);
    return take_image();
  }
  // Opens the command's dialog through the command and lets the person act.
  static void through_dialog(int command, std::vector<DlgTestStep> person) {
    dlg_test_drive([&](PlatWindow owner) { app_on_command(owner, command, 0); }, std::move(person));
  }

  WorkImage start;
  WorkGrid start_grid;
};

TEST_F(CmdDialogChoiceTest, OffsetDialogRunsTheChosenDirectionAndScope) {
  ASSERT_EQ(work_layers.keep_backup, 1);  // the normal direction is offered
  struct Case {
    const char* word;  // the batch switch
    int button;        // the direction's radio button
    int scope;         // 1 all, 2 painted only, 3 beyond the painted boundary
  } cases[] = {
      {"-XON-1.5", 204, 1}, {"-XON2-1.5", 204, 2}, {"-XON3-1.5", 204, 3}, {"-XOZ-1.5", 205, 1},
      {"-XOZ2-1.5", 205, 2}, {"-XOH-1.5", 207, 1}, {"-XOH2-1.5", 207, 2}, {"-XOH3-1.5", 207, 3},
  };
  std::vector<WorkImage> batch_results;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const WorkImage batch = by_switch(c.word, CMD_WORK_OFFSET, &StartupOptions::offset_mode);
    ASSERT_FALSE(batch == start);
    batch_results.push_back(batch);

    restore();
    offset_job.amount = 5.0f;
    offset_job.kind = OFFSET_KIND_Z;
    offset_painted_only = offset_beyond_boundary = 0;
    through_dialog(CMD_WORK_OFFSET, {[&](PlatWindow d) {
                     plat_dlg_user_click(d, c.button);
                     if (c.scope >= 2) plat_dlg_user_click(d, 1264);
                     if (c.scope == 3) plat_dlg_user_click(d, 1265);
                     plat_dlg_user_edit(d, 206, "-1.5");
                     dlg_test_ok(d);
                   }});
    EXPECT_TRUE(take_image() == batch);
    // The dialog opens again on the choice.
    dlg_test_run(DLG_OFFSET, [&](PlatWindow d) {
      EXPECT_EQ(plat_is_dlg_button_checked(d, c.button), 1);
      EXPECT_EQ(plat_is_dlg_button_checked(d, 1264), c.scope >= 2 ? 1 : 0);
      EXPECT_EQ(plat_is_dlg_button_checked(d, 1265), c.scope == 3 ? 1 : 0);
      EXPECT_EQ(plat_get_dlg_item_text(d, 206), "  -1.500");
      dlg_test_cancel(d);
    });
  }
  // The fixture tells every choice apart, so a dialog that ran another one fails.
  for (size_t i = 0; i < batch_results.size(); ++i)
    for (size_t j = i + 1; j < batch_results.size(); ++j)
      EXPECT_FALSE(batch_results[i] == batch_results[j]) << cases[i].word << " " << cases[j].word;
}

TEST_F(CmdDialogChoiceTest, MergeDialogMergesInTheChosenDirection) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  // The merge work: a bump over the block and a pit in it.
  at(0, 0) = 12.0f;
  at(10, 7) = 4.0f;
  ASSERT_EQ(file_save_dmf(dir / "m.DMF"), 1);
  model_file_settings.work_dir = dir.path();

  const WorkImage batch = by_switch("-XAL m", CMD_WORK_MERGE, &StartupOptions::merge_direction);
  ASSERT_FALSE(batch == start);
  ASSERT_FLOAT_EQ(batch.z[7 * 12 + 10], 4.0f);  // lower: the pit is taken, the bump is not
  ASSERT_FLOAT_EQ(batch.z[0], 10.0f);

  restore();
  headless_file_dialogs.answers.push_back({true, "m.DMF", -1});
  through_dialog(CMD_WORK_MERGE, {[](PlatWindow d) {
                   plat_dlg_user_click(d, 1343);  // Lower
                   dlg_test_ok(d);
                 }});
  EXPECT_TRUE(take_image() == batch);
  EXPECT_EQ(interactive_merge_direction, -1);
}

TEST_F(CmdDialogChoiceTest, StripPenDialogClearsOnlyTheChosenPen) {
  struct Case {
    const char* word;
    int button;
  } cases[] = {{"-XP3C", 1022}, {"-XP2C", 1021}, {"-XPAC", 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const WorkImage batch = by_switch(c.word, CMD_WORK_STRIP_PEN, &StartupOptions::strip_pen);
    ASSERT_FALSE(batch == start);

    restore();
    through_dialog(CMD_WORK_STRIP_PEN, {[&](PlatWindow d) { plat_dlg_user_click(d, c.button); }});
    EXPECT_TRUE(take_image() == batch);
  }
  // Pen 3 keeps the pen 2 stroke.
  EXPECT_EQ(attr(6, 3) & CELL_PEN, 0);  // the last case cleared every pen
  restore();
  through_dialog(CMD_WORK_STRIP_PEN, {[](PlatWindow d) { plat_dlg_user_click(d, 1022); }});
  EXPECT_EQ((attr(6, 3) & CELL_PEN) >> 1, 2);
  EXPECT_EQ(attr(9, 6) & CELL_PEN, 0);
}

TEST_F(CmdDialogChoiceTest, EmphasisDialogSpreadsTheChosenCodeByItsWidth) {
  struct Case {
    int button, code;
  } cases[] = {{1022, 3}, {1025, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    restore();
    emphasis_width = 1.5;
    app_state.automatic_mode = 1;
    app_on_command(app_state.main_window, CMD_WORK_EMPHASIS, c.code);
    const WorkImage driven = take_image();
    ASSERT_FALSE(driven == start);

    restore();
    emphasis_code = 1, emphasis_width = 0;
    through_dialog(CMD_WORK_EMPHASIS, {[&](PlatWindow d) {
                     plat_dlg_user_click(d, c.button);
                     plat_dlg_user_edit(d, 1341, "1.5");
                     dlg_test_ok(d);
                   }});
    EXPECT_TRUE(take_image() == driven);
  }
}

// Command 154 edits the tool's control point and moves the tool there on OK;
// a cancel leaves it.
TEST_F(CmdDialogChoiceTest, ControlPointCommandMovesTheTool) {
  const double tool[3] = {1, 2, 3};
  app_set_control_point(tool);
  define_settings.specified_point[0] = 50;
  std::string opened_x;
  through_dialog(CMD_CONTROL_POINT, {[&](PlatWindow d) {
                   opened_x = plat_get_dlg_item_text(d, 156);
                   plat_dlg_user_edit(d, 156, "4");
                   plat_dlg_user_edit(d, 158, "-6");
                   dlg_test_ok(d);
                 }});
  EXPECT_EQ(opened_x, "    1.000");
  EXPECT_DOUBLE_EQ(run_state.control_point[0], 4);
  EXPECT_DOUBLE_EQ(run_state.control_point[1], 2);
  EXPECT_DOUBLE_EQ(run_state.control_point[2], -6);
  EXPECT_DOUBLE_EQ(define_settings.specified_point[0], 50);
  through_dialog(CMD_CONTROL_POINT, {[](PlatWindow d) {
                   plat_dlg_user_edit(d, 156, "9");
                   dlg_test_cancel(d);
                 }});
  EXPECT_DOUBLE_EQ(run_state.control_point[0], 4);
}

}  // namespace
