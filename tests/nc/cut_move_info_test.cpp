// The interpreter's side of the cutting kernels' input: what the step's move
// hands to cut_move_info, and the arc sign the swept kernel makes positive,
// which the move then keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/nc/nc_test_util.h"
#include "tests/work/work_test_util.h"

namespace {

class CutMoveInfoTest : public WorkTest {
 protected:
  void SetUp() override {
    WorkTest::SetUp();
    nc_test_reset();
  }
  void TearDown() override {
    nc_test_reset();
    WorkTest::TearDown();
  }
};

TEST_F(CutMoveInfoTest, TheStepsMoveAndItsFlagsReachTheKernelsInput) {
  nc_block_state.motion = NC_ARC_CW;
  nc_block_state.move_line_no = 12;
  nc_modal_state.plane = -18;  // reversed on the machine
  const int axes[3] = {2, 0, 1};
  std::memcpy(nc_modal_state.plane_axes, axes, sizeof axes);
  nc_modal_state.feed = 800;
  nc_program.depth = 2;
  nc_program.level_line[1] = 7;
  nc_step_flags.generated_move = 1;
  nc_alarm.radius_alarm_raised = 1;
  cutter_comp.paint_on_alarm = 1;
  NcMove& mv = nc_move;
  for (int i = 0; i < 3; ++i) {
    mv.move_start[i] = 1 + i;
    mv.move_end[i] = 4 + i;
    mv.move_centre[i] = 7 + i;
    mv.arc_start_dir[i] = 0.1 * (i + 1);
    mv.arc_end_dir[i] = -0.1 * (i + 1);
  }
  mv.arc_start_radius = -3;
  mv.arc_end_radius = -3.5;
  mv.arc_sweep = 1.25;

  nc_fill_cut_move_info();
  const CutMoveInfo& m = cut_move_info;
  EXPECT_EQ(m.motion, CUT_MOTION_ARC_CW);
  EXPECT_EQ(m.plane, 18);
  EXPECT_EQ(0, std::memcmp(m.plane_axes, axes, sizeof axes));
  EXPECT_EQ(m.feed, 800);
  EXPECT_EQ(m.line_no, 12);
  EXPECT_EQ(m.sub_depth, 2);
  EXPECT_EQ(m.sub_line, 7);
  EXPECT_EQ(m.generated_move, 1);
  EXPECT_EQ(m.radius_interference, 1);
  EXPECT_EQ(m.paint_on_alarm, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m.move_start[i], mv.move_start[i]);
    EXPECT_EQ(m.move_end[i], mv.move_end[i]);
    EXPECT_EQ(m.move_centre[i], mv.move_centre[i]);
    EXPECT_EQ(m.arc_start_dir[i], mv.arc_start_dir[i]);
    EXPECT_EQ(m.arc_end_dir[i], mv.arc_end_dir[i]);
  }
  EXPECT_EQ(m.arc_start_radius, -3);
  EXPECT_EQ(m.arc_end_radius, -3.5);
  EXPECT_EQ(m.arc_sweep, 1.25);

  // A point-list curve is cut step by step as straight moves; the main
  // program's line is the line of a move outside sub-programs.
  nc_block_state.motion = NC_POINT_LIST;
  nc_program.depth = 0;
  nc_fill_cut_move_info();
  EXPECT_EQ(m.motion, CUT_MOTION_LINEAR);
  EXPECT_EQ(m.sub_line, 12);
}

// A ZX arc with a negative radius: the swept kernel turns the sign round in
// its input and the move takes the turned sign back; a straight move's arc
// fields stay as they were.
TEST_F(CutMoveInfoTest, TheMoveKeepsTheArcSignTheSweptKernelMade) {
  make_block(81, 81, 0.25, 10);
  put_tool(1, TOOL_BALL, 4);
  select(1);
  nc_block_state.motion = NC_ARC_CCW;
  nc_modal_state.plane = 18;
  const int axes[3] = {2, 0, 1};
  std::memcpy(nc_modal_state.plane_axes, axes, sizeof axes);
  NcMove& mv = nc_move;
  const double c[3] = {10, 10, 8};
  const double a0 = 0.3, a1 = 2.2;
  std::memcpy(mv.move_centre, c, sizeof c);
  const double s[3] = {c[0] + 5 * std::sin(a0), 10, c[2] + 5 * std::cos(a0)};
  const double e[3] = {c[0] + 5 * std::sin(a1), 10, c[2] + 5 * std::cos(a1)};
  std::memcpy(mv.move_start, s, sizeof s);
  std::memcpy(mv.move_end, e, sizeof e);
  mv.arc_start_radius = -5;
  mv.arc_end_radius = -5;
  mv.arc_start_dir[2] = -std::cos(a0);
  mv.arc_start_dir[0] = -std::sin(a0);
  mv.arc_end_dir[2] = -std::cos(a1);
  mv.arc_end_dir[0] = -std::sin(a1);
  mv.arc_sweep = a1 - a0;
  const WorkGrid& g = work_grid;
  nc_fill_cut_move_info();
  EXPECT_EQ(cut_sweep_move(work_layers.z, work_layers.attr, work_layers.line, g.nx, g.ny, g.last_col, g.last_row,
                           g.pitch, 3),
            -1);  // over the circle's extreme: left to the steps
  EXPECT_EQ(mv.arc_start_radius, -5) << "the kernel leaves the interpreter's move alone";
  nc_take_swept_arc_sign();
  EXPECT_EQ(mv.arc_start_radius, 5);
  EXPECT_EQ(mv.arc_end_radius, 5);
  EXPECT_EQ(mv.arc_start_dir[2], std::cos(a0));
  EXPECT_EQ(mv.arc_start_dir[0], std::sin(a0));
  EXPECT_EQ(mv.arc_end_dir[2], std::cos(a1));
  EXPECT_EQ(mv.arc_end_dir[0], std::sin(a1));

  nc_block_state.motion = NC_LINEAR;
  mv.arc_start_radius = mv.arc_end_radius = -2;
  nc_fill_cut_move_info();
  ASSERT_EQ(cut_sweep_move(work_layers.z, work_layers.attr, work_layers.line, g.nx, g.ny, g.last_col, g.last_row,
                           g.pitch, 3),
            0);
  nc_take_swept_arc_sign();
  EXPECT_EQ(mv.arc_start_radius, -2);
  EXPECT_EQ(mv.arc_end_radius, -2);
  EXPECT_EQ(mv.arc_start_dir[2], std::cos(a0));
}

}  // namespace
