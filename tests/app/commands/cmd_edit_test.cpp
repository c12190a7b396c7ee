// The work edit commands through the main window's command dispatch on a
// small block: the grid changes as the edit says, the undo copy holds the work
// from before, and the view is projected again; the marks, the reference
// comparison and the undo keys.
#include <cstring>
#include <vector>

#include "app/commands/cmd_edit.h"
#include "app/commands/options_cmd.h"
#include "app/dialogs/dlg_edit.h"
#include "config/startup_options.h"
#include "app/window/window.h"
#include "files/basic_model.h"
#include "platform/headless/headless.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "tests/view/view_test_util.h"
#include "work/grid_edit.h"

namespace {

int dialog_answer = 0;
std::vector<int> dialogs_run;
int record_dialog(PlatWindow, int number) {
  dialogs_run.push_back(number);
  return dialog_answer;
}

class CmdEditTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    plat_reset();
    plat_clock_use_virtual(100000);
    app_state = AppState{};
    startup_options = StartupOptions{};
    move_work_options = MoveWorkOptions{};
    xyz_cut_settings = XyzCutSettings{};
    offset_painted_only = offset_beyond_boundary = 0;
    difference_settings = DifferenceSettings{};
    offset_job.amount = 1.0f;
    offset_job.threads = 0;
    rotate_mirror_mode = ROTATE_NONE;
    dialogs_run.clear();
    dialog_answer = 0;
    app_modal_dialog_runner = record_dialog;
    display_options.optimize_drawing = 0;
    window = plat_create_window(PlatWindowDesc{});
    make_block(11, 6, 1.0, 10);
    work_save_backup();
    set_camera(315, 45, 0);
    view_compute_display_step(0);
    view_project_work_grid();
  }
  void TearDown() override {
    app_modal_dialog_runner = nullptr;
    app_file_chooser = nullptr;
    app_state = AppState{};
    plat_reset();
    ViewTest::TearDown();
  }
  static float z(int col, int row) { return work_layers.z[static_cast<int64_t>(row) * work_grid.nx + col]; }
  static float undo_z(int col, int row) { return work_undo_heights()[static_cast<int64_t>(row) * work_grid.nx + col]; }
  // Every displayed node's screen point is the projection of its present height.
  static bool projection_current() {
    const WorkGrid& g = work_grid;
    for (int row = 0; row < g.ny; ++row)
      for (int col = 0; col < g.nx; ++col) {
        const int64_t k = static_cast<int64_t>(row) * g.nx + col;
        int sx, sy;
        view_project_point(g.coord[col], g.coord[row], work_layers.z[k], &sx, &sy);
        if (work_layers.screen_xy[2 * k] != sx || work_layers.screen_xy[2 * k + 1] != sy) return false;
      }
    return true;
  }
  void cut_corner() {
    // A pocket at (2..3, 1..2), 3 mm deep, so that the work counts as changed.
    for (int row = 1; row <= 2; ++row)
      for (int col = 2; col <= 3; ++col) work_layers.z[row * work_grid.nx + col] = 7.0f;
    work_grid.state = WORK_CHANGED;
    work_save_backup();
  }
  PlatWindow window = 0;
};

TEST_F(CmdEditTest, OffsetFromTheDriverShiftsAnUntouchedBlockAndReprojects) {
  offset_job.amount = 2.0f;
  ASSERT_EQ(app_on_command(window, CMD_WORK_OFFSET, OFFSET_N_ALL), 1);
  EXPECT_TRUE(dialogs_run.empty());  // lparam replaced the dialog
  EXPECT_FLOAT_EQ(z(5, 3), 12.0f);   // a normal offset of a block is a Z shift
  EXPECT_FLOAT_EQ(undo_z(5, 3), 10.0f);
  EXPECT_EQ(redraw_flags.full_render, 1);
  EXPECT_TRUE(projection_current());
}

TEST_F(CmdEditTest, OffsetThatCannotChangeAnythingTakesNoUndoCopy) {
  struct Case {
    float amount;
    int code;
  } cases[] = {{0.0f, OFFSET_N_ALL}, {1.0f, OFFSET_H_ALL}, {1.0f, OFFSET_H_FROM_PAINTED}, {1.0f, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    work_layers.z[0] = 4.0f;  // differs from the undo copy: a new copy would show
    offset_job.amount = c.amount;
    redraw_flags.full_render = 0;
    app_on_command(window, CMD_WORK_OFFSET, c.code);
    EXPECT_FLOAT_EQ(z(0, 0), 4.0f);
    EXPECT_FLOAT_EQ(undo_z(0, 0), 10.0f);
    EXPECT_EQ(redraw_flags.full_render, 0);
  }
}

TEST_F(CmdEditTest, OffsetDialogCancelledChangesNothing) {
  dialog_answer = 0;
  app_on_command(window, CMD_WORK_OFFSET, 0);
  ASSERT_EQ(dialogs_run, std::vector<int>{DLG_OFFSET});
  EXPECT_FLOAT_EQ(z(5, 3), 10.0f);
  dialog_answer = 1;
  offset_job.kind = OFFSET_KIND_Z;  // what the dialog stored
  offset_job.amount = -1.5f;
  app_on_command(window, CMD_WORK_OFFSET, 0);
  EXPECT_FLOAT_EQ(z(5, 3), 8.5f);
}

TEST_F(CmdEditTest, PaintedZShiftMovesOnlyPaintedNodes) {
  cut_corner();
  work_layers.attr[3 * work_grid.nx + 8] |= CELL_PENKI;
  offset_job.amount = 1.0f;
  app_on_command(window, CMD_WORK_OFFSET, OFFSET_Z_PAINTED);
  EXPECT_FLOAT_EQ(z(8, 3), 11.0f);
  EXPECT_FLOAT_EQ(z(2, 1), 7.0f);
  EXPECT_FLOAT_EQ(z(0, 0), 10.0f);
}

TEST_F(CmdEditTest, RotationByTheDriverTurnsTheGridAndDropsTheReference) {
  cut_corner();
  app_state.reference_path = "ref.dmf";
  ASSERT_EQ(work_alloc_model_grid(), 1);
  app_state.automatic_mode = 1;
  app_on_command(window, CMD_WORK_ROTATE_MIRROR, ROTATE_90);
  EXPECT_EQ(work_grid.nx, 6);
  EXPECT_EQ(work_grid.ny, 11);
  EXPECT_DOUBLE_EQ(work_grid.max_x, work_grid.origin_x + 5.0);
  EXPECT_DOUBLE_EQ(work_grid.max_y, work_grid.origin_y + 10.0);
  EXPECT_TRUE(app_state.reference_path.empty());
  EXPECT_EQ(work_layers.model, nullptr);
  // The undo copy is the work before the turn (11 x 6).
  EXPECT_EQ(work_backup.nx, 11);
}

TEST_F(CmdEditTest, InteractiveMirrorRepaintsWithTheNewHeights) {
  cut_corner();
  dialog_answer = 1;
  rotate_mirror_mode = MIRROR_X;
  app_on_command(window, CMD_WORK_ROTATE_MIRROR, 0);
  ASSERT_EQ(dialogs_run, std::vector<int>{DLG_ROTATE_MIRROR});
  // Columns 2..3 of 0..10 land on 7..8.
  EXPECT_FLOAT_EQ(z(7, 1), 7.0f);
  EXPECT_FLOAT_EQ(z(2, 1), 10.0f);
  EXPECT_FLOAT_EQ(undo_z(2, 1), 7.0f);
  EXPECT_TRUE(projection_current());
}

TEST_F(CmdEditTest, MoveCannotBeUndone) {
  cut_corner();
  dialog_answer = 1;
  move_work_options.kind = 1;
  move_work_options.shift[2] = 5.0;
  const double old_top = work_grid.top_z;
  app_on_command(window, CMD_WORK_MOVE, 0);
  EXPECT_DOUBLE_EQ(work_grid.top_z, old_top + 5.0);
  EXPECT_FLOAT_EQ(z(2, 1), 12.0f);
  // The second undo copy holds the moved work, so C shows it unchanged.
  EXPECT_EQ(app_undo_work_key(window), 1);
  EXPECT_FLOAT_EQ(z(2, 1), 12.0f);
}

// A move that would put a corner of the work beyond the range of a model file
// is refused with that range, and the work stays where it was; one that ends
// on the range's edge is made.
TEST_F(CmdEditTest, AMoveBeyondTheRangeOfAModelFileIsRefused) {
  app_state.english_ui = 1;
  struct Case {
    int kind;
    double x, y;
    bool moved;
  } cases[] = {{1, 999990, 0, true},   {1, 999990.5, 0, false}, {1, 0, -1000000.5, false},
               {2, -1000000, 0, true}, {2, 0, 999995.5, false}, {2, 999990, 999995, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x + c.y);
    work_grid.origin_x = work_grid.origin_y = 0;
    make_block(11, 6, 1.0, 10);
    headless_record.message_boxes.clear();
    move_work_options = MoveWorkOptions{};
    double* target = c.kind == 1 ? move_work_options.shift : move_work_options.position;
    target[0] = c.x, target[1] = c.y;
    app_on_command(window, CMD_WORK_MOVE, c.kind);
    if (c.moved) {
      EXPECT_TRUE(headless_record.message_boxes.empty());
      EXPECT_DOUBLE_EQ(work_grid.origin_x, c.x);
      continue;
    }
    ASSERT_EQ(headless_record.message_boxes.size(), 1u);
    EXPECT_NE(headless_record.message_boxes[0].text.find("beyond -1000000 to 1000000 mm"), std::string::npos);
    EXPECT_EQ(work_grid.origin_x, 0);
    EXPECT_EQ(work_grid.origin_y, 0);
  }
}

TEST_F(CmdEditTest, UndoKeySwapsAndASecondPressRedoes) {
  offset_job.amount = 2.0f;
  app_on_command(window, CMD_WORK_OFFSET, OFFSET_Z_ALL);
  ASSERT_FLOAT_EQ(z(1, 1), 12.0f);
  EXPECT_EQ(app_undo_work_key(window), 1);
  EXPECT_FLOAT_EQ(z(1, 1), 10.0f);
  EXPECT_TRUE(projection_current());
  EXPECT_EQ(app_undo_work_key(window), 1);
  EXPECT_FLOAT_EQ(z(1, 1), 12.0f);
  // B takes the present work as the undo copy.
  EXPECT_EQ(app_backup_work_key(window), 1);
  EXPECT_FLOAT_EQ(undo_z(1, 1), 12.0f);
  // Without a work neither key acts.
  work_grid.state = WORK_NONE;
  EXPECT_EQ(app_undo_work_key(window), 0);
  EXPECT_EQ(app_backup_work_key(window), 0);
}

// The same through the keyboard: C undoes, B backs up, Ctrl+C copies instead.
TEST_F(CmdEditTest, KeysBAndCReachTheUndoCopy) {
  offset_job.amount = 2.0f;
  app_on_command(window, CMD_WORK_OFFSET, OFFSET_Z_ALL);
  ASSERT_FLOAT_EQ(z(1, 1), 12.0f);
  app_on_key_down(window, 'C');
  EXPECT_FLOAT_EQ(z(1, 1), 10.0f);
  app_on_key_down(window, 'C');
  EXPECT_FLOAT_EQ(z(1, 1), 12.0f);
  app_on_key_down(window, 'B');
  EXPECT_FLOAT_EQ(undo_z(1, 1), 12.0f);
  plat_set_key_state(PLAT_VK_CONTROL, true);
  app_on_key_down(window, 'C');
  plat_set_key_state(PLAT_VK_CONTROL, false);
  EXPECT_FLOAT_EQ(z(1, 1), 12.0f);  // the clipboard copy leaves the work alone
}

TEST_F(CmdEditTest, XyzCutClipsOrCropsOrEndsAtOnce) {
  dialog_answer = 1;
  // Whole rectangle and a Z window that changes nothing: no undo copy.
  xyz_cut_settings.z_max = 20;
  xyz_cut_settings.z_min = static_cast<float>(work_grid.min_z);
  work_layers.z[0] = 9.0f;
  redraw_flags.full_render = 0;
  app_on_command(window, CMD_WORK_XYZ_CUT, 0);
  EXPECT_FLOAT_EQ(undo_z(1, 0), 10.0f);
  EXPECT_FLOAT_EQ(undo_z(0, 0), 10.0f);
  EXPECT_EQ(redraw_flags.full_render, 0);
  // A lower cut level clips the heights.
  xyz_cut_settings.z_max = 8;
  app_on_command(window, CMD_WORK_XYZ_CUT, 0);
  EXPECT_LE(z(5, 3), 8.0f);
  EXPECT_FLOAT_EQ(undo_z(5, 3), 10.0f);
  EXPECT_TRUE(projection_current());
  // A smaller rectangle crops the grid.
  xyz_cut_settings.z_max = 20;
  xyz_cut_settings.x_max = 4.0, xyz_cut_settings.x_max_on = 1;
  app_on_command(window, CMD_WORK_XYZ_CUT, 0);
  EXPECT_EQ(work_grid.nx, 5);
  EXPECT_EQ(work_grid.ny, 6);
  EXPECT_DOUBLE_EQ(pitch_settings.edit_pitch, work_grid.pitch);
  EXPECT_TRUE(projection_current());
}

TEST_F(CmdEditTest, PaintAndStripMarksFromTheDriver) {
  app_state.automatic_mode = 1;
  app_on_command(window, CMD_WORK_PAINT_ALL, 0);
  EXPECT_EQ(work_grid.penki_state, 1);
  for (int64_t k = 0; k < work_grid.cell_count; ++k) ASSERT_TRUE(work_layers.attr[k] & CELL_PENKI);
  app_on_command(window, CMD_WORK_STRIP_PAINT, 0);
  EXPECT_EQ(work_grid.penki_state, 0);
  for (int64_t k = 0; k < work_grid.cell_count; ++k) ASSERT_FALSE(work_layers.attr[k] & CELL_PENKI);
}

TEST_F(CmdEditTest, StripPenClearsOnePenOrAllButKeepsMarksAndDirections) {
  struct Case {
    int pen;
    uint8_t expect_a, expect_b;
  } cases[] = {
      {3, CELL_PENKI | CELL_UP_CUT, static_cast<uint8_t>(5 << 1) | CELL_DOWN_CUT},
      {8, CELL_PENKI | CELL_UP_CUT, CELL_DOWN_CUT},
  };
  app_state.automatic_mode = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pen);
    work_layers.attr[0] = static_cast<uint8_t>(3 << 1) | CELL_PENKI | CELL_UP_CUT;
    work_layers.attr[1] = static_cast<uint8_t>(5 << 1) | CELL_DOWN_CUT;
    app_on_command(window, CMD_WORK_STRIP_PEN, c.pen);
    EXPECT_EQ(work_layers.attr[0], c.expect_a);
    EXPECT_EQ(work_layers.attr[1], c.expect_b);
  }
}

TEST_F(CmdEditTest, DifferencePaintMarksWhereTheWorkStandsAboveTheReference) {
  // The reference lies 1 mm under the block except over node (4, 2), where
  // it meets the block; the work stands above it everywhere else.
  ASSERT_EQ(work_alloc_model_grid(), 1);
  for (int64_t k = 0; k < work_grid.cell_count; ++k) work_layers.model[k] = 9.0f;
  work_layers.model[2 * work_grid.nx + 4] = 10.0f;
  difference_settings.sign = 1;
  difference_settings.margin = 0.01;
  difference_settings.use_pen = 0;
  startup_options.difference = 1;
  work_layers.z[0] = 3.0f;  // shows whether the undo copy is taken
  app_on_command(window, CMD_WORK_DIFFERENCE_PAINT, 0);
  EXPECT_TRUE(dialogs_run.empty());
  EXPECT_FLOAT_EQ(undo_z(0, 0), 3.0f);
  int marked = 0;
  for (int64_t k = 0; k < work_grid.cell_count; ++k) marked += work_layers.attr[k] != 0;
  EXPECT_EQ(work_layers.attr[2 * work_grid.nx + 4], 0);
  EXPECT_NE(work_layers.attr[2 * work_grid.nx + 5], 0);
  EXPECT_EQ(marked, work_grid.cell_count - 2);  // node (0, 0) lies below the reference
}

TEST_F(CmdEditTest, DifferencePaintWithoutAReferenceLeavesTheWork) {
  startup_options.difference = 1;
  work_layers.z[0] = 3.0f;
  app_on_command(window, CMD_WORK_DIFFERENCE_PAINT, 0);
  EXPECT_FLOAT_EQ(undo_z(0, 0), 10.0f);  // no undo copy
  for (int64_t k = 0; k < work_grid.cell_count; ++k) ASSERT_EQ(work_layers.attr[k], 0);
}

TEST_F(CmdEditTest, ReferenceChoiceCancelledKeepsThePath) {
  app_state.reference_path = "old.dmf";
  app_on_command(window, CMD_REFERENCE_SHAPE, 0);
  EXPECT_EQ(app_state.reference_path, "old.dmf");
  EXPECT_EQ(basic_model.selecting, 0);
}

TEST_F(CmdEditTest, RemovedVolumeIsMeasuredAgainstTheUndoCopy) {
  dialog_answer = 1;
  offset_job.amount = -1.0f;
  app_on_command(window, CMD_WORK_OFFSET, OFFSET_Z_ALL);
  app_on_command(window, CMD_REMOVED_VOLUME, 0);
  ASSERT_EQ(dialogs_run.back(), DLG_REMOVED_VOLUME);
  // 10 x 5 mm of cells lowered by 1 mm.
  EXPECT_NEAR(work_grid.volume_change, -50.0, 1e-6);
}

TEST_F(CmdEditTest, CommandsWithoutAWorkDoNothing) {
  work_grid.state = WORK_NONE;
  const int ids[] = {CMD_WORK_OFFSET, CMD_WORK_MOVE, CMD_WORK_ROTATE_MIRROR, CMD_WORK_PAINT_ALL, CMD_WORK_XYZ_CUT};
  for (int id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(app_on_command(window, id, 1), 1);
  }
  EXPECT_TRUE(dialogs_run.empty());
  EXPECT_FLOAT_EQ(z(0, 0), 10.0f);
}

}  // namespace
