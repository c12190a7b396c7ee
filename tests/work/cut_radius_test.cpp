// The RADIUS tool (a ring of lowest points around a recessed centre disc) and
// the scribing tool on small grids.
#include <cmath>

#include "tests/work/work_test_util.h"

namespace {

class RadiusTest : public WorkTest {
 protected:
  // RADIUS D10, corner 2, centre disc 1 mm above the tip.
  void radius_tool() {
    ToolRecord& t = put_tool(1, TOOL_RADIUS, 10, 2);
    t.corner_f = 1;
    t.corner_e = static_cast<float>(cfg_radius_tool_offset(10, 2, 1));
    select(1);
  }
  void scriber(double depth, int pen) {
    ToolRecord& t = put_tool(2, TOOL_KEGAKI, 1);
    t.effective_length = static_cast<float>(depth);
    select(2);
    current_tool.pen = pen;
    current_tool.pen_bits = static_cast<uint8_t>(pen * 2);
  }
};

}  // namespace

TEST_F(RadiusTest, PlungeLeavesTheCentreDiscAndCutsTheRing) {
  make_block(81, 81, 0.125, 10);
  radius_tool();
  const double rv = std::sqrt(tool_envelope.radius_value2);
  ASSERT_GT(rv, 0.5);
  place(5, 5, 10);
  step_to(5, 5, 8, 1);
  struct Case {
    double r;
    double z;
  };
  // Ring at r = 3 (the tip), the corner arc rising inward to the disc at z 9.
  const Case cases[] = {{0, 9}, {0.5, 9}, {3, 8}, {4, 8 + 2 - std::sqrt(3.0)}, {5, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    const int col = static_cast<int>(std::lround((5 + c.r) / 0.125));
    EXPECT_NEAR(height(col, 40), c.z, 1e-5);
  }
  const double mid = (rv + 3) / 2;  // on the inner corner arc
  const int col = static_cast<int>(std::lround((5 + mid) / 0.125));
  const double r = col * 0.125 - 5;
  EXPECT_NEAR(height(col, 40), 10 - std::sqrt(4 - (3 - r) * (3 - r)), 1e-5);
  EXPECT_EQ(cut_result.cut, 1);
  EXPECT_EQ(attr(40 + 24, 40) & CELL_DIRECTION, static_cast<int>(CELL_VERTICAL_CUT));
}

TEST_F(RadiusTest, TipCheckModeOneKeepsTheDiscAndNeedsItsHeight) {
  make_block(81, 81, 0.125, 10);
  radius_tool();
  run_state.tip_check = 1;
  step_to(5, 5, 7, 1);  // the disc at 8 lies 2 below the top
  EXPECT_EQ(height(40, 40), 10.0f);
  EXPECT_NEAR(tool_need_stats.centre_height, 2.0, 1e-6);
  EXPECT_EQ(height(64, 40), 7.0f);  // the ring cuts
  // Modes 2 and 3 cut the disc and report a tip hit.
  make_block(81, 81, 0.125, 10);
  radius_tool();
  run_state.tip_check = 2;
  step_to(5, 5, 7, 1);
  EXPECT_EQ(height(40, 40), 8.0f);
  EXPECT_EQ(cut_result.tip_hit, 1);
  EXPECT_TRUE(attr(40, 40) & CELL_PENKI);
}

TEST_F(RadiusTest, SweepAlongXCutsTheTrailingBand) {
  make_block(161, 81, 0.125, 10);
  radius_tool();
  place(5, 5, 8);
  step_to(5, 5, 8, 1);
  step_to(12, 5, 8, 2);  // one long step
  // Between the two positions the ring's lowest points sweep every row within 3
  // of the axis down to the tip; the centre row stays at the disc height only
  // where no ring passed.
  EXPECT_EQ(height(68, 40 + 24), 8.0f);   // x 8.5, y 8: under the ring's path
  EXPECT_EQ(height(68, 40 - 24), 8.0f);
  // y 9, beyond the ring: the band takes the distance across the sweep alone.
  EXPECT_NEAR(height(68, 40 + 32), 10 - std::sqrt(3.0), 1e-5);
}

TEST_F(RadiusTest, ScriberLowersBelowTheUndoCopyOnlyOnFeedMoves) {
  struct Case {
    const char* name;
    int motion;
    double feed;
    double depth;
    int pen;
    float expect;
  };
  const Case cases[] = {
      {"feed", CUT_MOTION_LINEAR, 500, 0.2, 3, 9.8f},
      {"rapid", CUT_MOTION_RAPID, 500, 0.2, 3, 10.0f},
      {"feed at the rapid threshold", CUT_MOTION_LINEAR, 999999999.0, 0.2, 3, 10.0f},
      {"paint only", CUT_MOTION_LINEAR, 500, 0, 0, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_block(41, 41, 0.25, 10);
    work_save_backup();
    scriber(c.depth, c.pen);
    cut_move_info.motion = c.motion;
    cut_move_info.feed = c.feed;
    cut_move_info.line_no = 7;
    step_to(5, 5, 3, 1);
    step_to(5, 5, 3, 2);  // the same place again: no deeper
    EXPECT_FLOAT_EQ(height(20, 20), c.expect);
    EXPECT_FLOAT_EQ(height(23, 20), 10.0f);  // beyond the edge (radius 0.5)
    if (c.depth > 0 && c.expect < 10) {
      EXPECT_EQ(attr(20, 20) & CELL_PEN, 6);
      EXPECT_EQ(line(20, 20), 7);
      EXPECT_EQ(cut_result.cut, 0);  // the scriber reports no cut
      EXPECT_EQ(work_grid.state, WORK_CHANGED);
    }
    if (c.depth == 0) {
      EXPECT_TRUE(attr(20, 20) & CELL_PENKI);
    }
  }
}

TEST_F(RadiusTest, ScriberWithoutUndoCopyChangesNothing) {
  make_block(41, 41, 0.25, 10);
  work_layers.keep_backup = 0;
  scriber(0.5, 2);
  cut_move_info.feed = 100;
  step_to(5, 5, 3, 1);
  EXPECT_EQ(height(20, 20), 10.0f);
}
// The ring passes over the plunge's centre disc as the tool moves off along
// an axis: every step scans its whole disc, also the half behind its centre.
TEST_F(RadiusTest, AxisSweepCutsTheDiscItLeavesBehind) {
  struct Case {
    const char* name;
    double dx, dy;
  };
  const Case cases[] = {{"+X", 10, 0}, {"-X", -10, 0}, {"+Y", 0, 10}, {"-Y", 0, -10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_block(201, 121, 0.5, 10);
    ToolRecord& t = put_tool(1, TOOL_RADIUS, 10, 2);
    t.corner_f = 0.5;
    t.corner_e = static_cast<float>(cfg_radius_tool_offset(10, 2, 0.5));
    select(1);
    place(50, 25, 20);
    line_to(50, 25, 8, 24);
    EXPECT_EQ(height(100, 50), 8.5f);  // the centre disc after the plunge
    line_to(50 + c.dx, 25 + c.dy, 8, 20);
    // Within 1.5 mm of the start the ring has passed over every node: down
    // to the tip, up to the scallop between two steps of 0.5 on the R2 arc.
    const double scallop = 2 - std::sqrt(4 - 0.25 / 4) + 1e-6;
    for (int k = -3; k <= 3; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(height(100 + k, 50), 8.0, scallop);
      EXPECT_NEAR(height(100, 50 + k), 8.0, scallop);
    }
  }
}
