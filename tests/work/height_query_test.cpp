// Height queries against hand-made grids: material above a rapid's height,
// the contact height of the tool at a point (edge, clearance band, neck,
// holder, attachment box) and along a straight move; degenerate grids and
// points off the grid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "config/controller.h"
#include "tests/work/work_test_util.h"
#include "work/height_query.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class HeightQueryTest : public WorkTest {
 protected:
  void SetUp() override {
    WorkTest::SetUp();
    controller_def = ControllerDef{};
  }
  void TearDown() override {
    controller_def = ControllerDef{};
    WorkTest::TearDown();
  }

  // 11 x 11 nodes at pitch 1 with the floor at 0 and a raised block of 3 x 3
  // nodes (columns and rows 4..6) at height 5; the block's top is 10.
  void make_raised_block() {
    make_block(11, 11, 1.0, 10.0);
    for (int64_t i = 0; i < work_grid.cell_count; ++i) work_layers.z[i] = 0;
    for (int row = 4; row <= 6; ++row)
      for (int col = 4; col <= 6; ++col) set_height(col, row, 5);
  }
  void set_height(int col, int row, float z) { work_layers.z[static_cast<int64_t>(row) * work_grid.nx + col] = z; }

  // A tool of the given kind and diameter, made current, with no clearance band.
  void use_tool(int kind, double d) {
    put_tool(1, kind, d);
    select(1);
    tool_envelope.tool_clearance = 0;
    tool_envelope.contact_radius = tool_envelope.edge_radius;
  }

  static double contact_at(double x, double y, double z) {
    const double pos[3] = {x, y, z};
    return cut_find_contact_height(pos);
  }
  static double max_contact(double x1, double y1, double z1, double x2, double y2, double z2) {
    const double p1[3] = {x1, y1, z1}, p2[3] = {x2, y2, z2};
    return cut_find_max_contact_height(p1, p2);
  }
};

// ---- Material above a height -------------------------------------------------------------

TEST_F(HeightQueryTest, CellAboveFindsTheFirstNodeRowsThenColumns) {
  make_raised_block();
  struct Case {
    const char* name;
    double p1[2], p2[2], z;
    int found;
    double out[2];
  } cases[] = {
      {"the whole block inside the rectangle", {0, 0}, {10, 10}, 2, 1, {4, 4}},
      {"corners given the other way round", {10, 10}, {0, 0}, 2, 1, {4, 4}},
      {"a node exactly at the height does not count", {0, 0}, {10, 10}, 5, 0, {}},
      {"just below the block's top", {0, 0}, {10, 10}, 4.999, 1, {4, 4}},
      {"the rectangle beside the block", {0, 0}, {3, 3}, 2, 0, {}},
      {"a low edge between columns rounds up", {5.5, 0}, {10, 10}, 2, 1, {6, 4}},
      {"a rectangle between nodes holds none", {4.2, 4.2}, {4.8, 4.8}, 2, 0, {}},
      {"a line along a row of nodes", {0, 5}, {10, 5}, 2, 1, {4, 5}},
      {"a line between rows", {0, 5.5}, {10, 5.5}, 2, 0, {}},
      {"the floor counts below its height", {0, 0}, {2, 2}, -1, 1, {0, 0}},
      {"wholly left of the grid", {-10, -10}, {-1, -1}, -100, 0, {}},
      {"wholly beyond the grid", {20, 20}, {30, 30}, -100, 0, {}},
      {"far beyond both sides is clamped to the grid", {-1e300, -1e300}, {1e300, 1e300}, 2, 1, {4, 4}},
      {"above the block's top nothing can stand", {0, 0}, {10, 10}, 10, 0, {}},
      {"a position that is not a number", {kNaN, 0}, {10, 10}, 2, 0, {}},
      {"a height that is not a number", {0, 0}, {10, 10}, kNaN, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double out[2] = {-77, -77};
    EXPECT_EQ(c.found, cut_find_cell_above(c.p1, c.p2, c.z, out));
    if (c.found) {
      EXPECT_DOUBLE_EQ(c.out[0], out[0]);
      EXPECT_DOUBLE_EQ(c.out[1], out[1]);
    } else {
      EXPECT_EQ(-77, out[0]);  // untouched
    }
  }
}

TEST_F(HeightQueryTest, CellAboveTurnsProgramPositionsIntoGridPositionsAndBack) {
  make_raised_block();
  struct Case {
    const char* name;
    double offset[3], origin[2], shift;
    double p1[2], p2[2], z;
    int found;
    double out[2];
  } cases[] = {
      // Grid X = offset X + X - origin X; the node comes back in program coordinates.
      {"work offset", {2, 3, 0}, {0, 0}, 0, {0, 0}, {10, 10}, 2, 1, {2, 1}},
      {"work offset moves the block out of the rectangle", {2, 3, 0}, {0, 0}, 0, {5, 5}, {10, 10}, 2, 0, {}},
      {"grid origin", {0, 0, 0}, {100, 50}, 0, {100, 50}, {110, 60}, 2, 1, {104, 54}},
      {"offset along the tool axis raises the height", {0, 0, 3}, {0, 0}, 0, {0, 0}, {10, 10}, 2, 0, {}},
      {"offset along the tool axis lowers the height", {0, 0, -3}, {0, 0}, 0, {0, 0}, {10, 10}, 7, 1, {4, 4}},
      {"the tool's shift lowers the tip", {0, 0, 0}, {0, 0}, 3, {0, 0}, {10, 10}, 7, 1, {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) work_placement.work_offset[i] = c.offset[i];
    work_grid.origin_x = c.origin[0];
    work_grid.origin_y = c.origin[1];
    current_tool.length_offset = static_cast<float>(c.shift);
    double out[2] = {};
    EXPECT_EQ(c.found, cut_find_cell_above(c.p1, c.p2, c.z, out));
    if (c.found) {
      EXPECT_DOUBLE_EQ(c.out[0], out[0]);
      EXPECT_DOUBLE_EQ(c.out[1], out[1]);
    }
  }
}

TEST_F(HeightQueryTest, CellAboveFollowsTheControllersAxisMapping) {
  make_raised_block();
  // The work's first and second axes are the Z and X slots, the tool axis the Y slot.
  controller_def.work_axes[0] = 2;
  controller_def.work_axes[1] = 0;
  controller_def.work_axes[2] = 1;
  work_placement.work_offset[2] = 1;  // along the work's first axis
  work_placement.work_offset[1] = 4;  // along the tool axis
  const double p1[2] = {0, 0}, p2[2] = {10, 10};
  double out[2] = {};
  EXPECT_EQ(0, cut_find_cell_above(p1, p2, 1.5, out));  // 1.5 + 4 stands above the block
  ASSERT_EQ(1, cut_find_cell_above(p1, p2, 0.5, out));
  EXPECT_DOUBLE_EQ(3, out[0]);
  EXPECT_DOUBLE_EQ(4, out[1]);
}

TEST_F(HeightQueryTest, CellAboveNeedsAWorkAndACuttingRunMode) {
  const double p1[2] = {0, 0}, p2[2] = {10, 10};
  double out[2] = {};
  EXPECT_EQ(0, cut_find_cell_above(p1, p2, -100, out));  // no work at all
  make_raised_block();
  struct Case {
    int run_mode, found;
  } cases[] = {{RUN_IDLE, 1}, {RUN_REAL, 1}, {RUN_SKIP, 1}, {RUN_SHOW_RESULT, 1}, {RUN_TOOL_TIP_PATH, 0},
               {RUN_PROGRAMMED_PATH, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run_mode);
    run_state.run_mode = c.run_mode;
    EXPECT_EQ(c.found, cut_find_cell_above(p1, p2, 2, out));
  }
  run_state.run_mode = RUN_IDLE;
  work_grid.state = WORK_NONE;
  EXPECT_EQ(0, cut_find_cell_above(p1, p2, 2, out));
}

// ---- Contact height at a point --------------------------------------------------------------

TEST_F(HeightQueryTest, ContactHeightOfTheCuttingEdge) {
  make_raised_block();
  const double ball_flank = 2 - std::sqrt(3.0);  // a ball of radius 2 one unit off its axis
  struct Case {
    const char* name;
    int kind;
    double d, x, y, start, want;
  } cases[] = {
      {"flat tool over the block", TOOL_FLAT, 2, 5, 5, 0, 5},
      {"flat tool whose edge reaches the block", TOOL_FLAT, 2, 3.2, 5, 0, 5},
      {"flat tool beside the block rests on the floor", TOOL_FLAT, 2, 2.5, 5, -20, 0},
      {"never below the starting height", TOOL_FLAT, 2, 5, 5, 7, 7},
      {"a starting height above every node stays", TOOL_FLAT, 2, 2.5, 5, 0.5, 0.5},
      {"ball tool beside the block touches with its flank", TOOL_BALL, 4, 3, 5, -20, 5 - ball_flank},
      {"ball tool over the block's middle", TOOL_BALL, 4, 5, 5, -20, 5},
      {"ball tool over a block corner, half a pitch out", TOOL_BALL, 4, 3.5, 3.5, -20,
       5 - (2 - std::sqrt(4 - 0.5))},
      {"far outside the grid the starting height stays", TOOL_FLAT, 2, 100, 100, -3, -3},
      {"just outside the grid's edge", TOOL_FLAT, 2, -0.5, 5, -20, 0},
      {"off the grid beyond the tool's reach", TOOL_FLAT, 2, -1.5, 5, -20, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_tool(c.kind, c.d);
    EXPECT_NEAR(c.want, contact_at(c.x, c.y, c.start), 1e-6);
  }
}

TEST_F(HeightQueryTest, ContactHeightCountsTheClearanceBand) {
  make_raised_block();
  use_tool(TOOL_FLAT, 2);
  EXPECT_DOUBLE_EQ(0, contact_at(2.6, 5, -20));  // 1.4 from the block, radius 1
  tool_envelope.tool_clearance = 0.5;
  tool_envelope.contact_radius = tool_envelope.edge_radius + 0.5;
  EXPECT_DOUBLE_EQ(5, contact_at(2.6, 5, -20));  // within the band
  EXPECT_DOUBLE_EQ(0, contact_at(2.4, 5, -20));  // 1.6 away: beyond the band
}

TEST_F(HeightQueryTest, ContactHeightOfNeckHolderAndBoxUnderTheArborCheck) {
  make_raised_block();
  // A flat tool of radius 1 at (5, 1.5): the block's nearest nodes are 2.5 away,
  // beyond the edge, inside the shank or holder.
  struct Case {
    const char* name;
    int arbor_check;
    int part;  // 0 neck (shank radius 3, neck from 2 above the tip), 1 holder (radius 4, 3 above), 2 box
    double want;
  } cases[] = {
      {"neck ignored without the arbor check", ARBOR_IGNORE, 0, 0},
      {"neck counts under the arbor check", ARBOR_FORCE, 0, 3},
      {"holder ignored without the arbor check", ARBOR_IGNORE, 1, 0},
      {"holder counts under the arbor check", ARBOR_STOP, 1, 2},
      {"attachment box counts under the arbor check", ARBOR_FORCE, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_state.arbor_check = c.arbor_check;
    put_tool(1, TOOL_FLAT, 2);
    tool_table.length[1] = ToolLengthRecord{};
    tool_table.arbor[1] = ArborRecord{};
    if (c.part == 0) {
      ToolLengthRecord& l = tool_table.length[1];
      l.kind = TOOL_LENGTH2;
      l.stick_out = 30;
      l.neck_length = 2;
      l.taper_length = 0;  // a straight neck: the same height over its whole width
      l.shank_diameter = 6;
    }
    if (c.part == 1) {
      ArborRecord& a = tool_table.arbor[1];
      a.defined = 1;
      a.kind = ARBOR_KIND_PLAIN;
      a.count = 1;
      a.diameter[0] = 8;
      a.length[0] = 5;
      tool_table.length[1].stick_out = 3;
    }
    select(1);
    if (c.part == 2) {
      HolderSteps& h = holder_steps;
      h.box_on = 1;
      h.box_levels = 1;
      h.box_z[0] = 4;
      h.box_half[1] = 4;
      h.box_outer_half = 4;
    }
    EXPECT_NEAR(c.want, contact_at(5, 1.5, -20), 1e-9);
  }
}

TEST_F(HeightQueryTest, ContactHeightOnATwoByTwoGrid) {
  make_block(2, 2, 1.0, 3.0);
  set_height(1, 1, 2);
  use_tool(TOOL_FLAT, 1);
  struct Case {
    double x, y, want;
  } cases[] = {
      {0, 0, 3},     {1, 1, 2},        {0.3, 0.3, 3}, {1.3, 1.3, 2}, {-0.3, -0.3, 3},
      {0.5, 0.5, -1},  // the tool fits between the nodes
      {5, 5, -1},    {-5, 0.5, -1},    {0.5, 1e300, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_DOUBLE_EQ(c.want, contact_at(c.x, c.y, -1));
  }
  EXPECT_TRUE(std::isnan(contact_at(kNaN, 0, kNaN)));  // nothing to compare with: the start comes back
  EXPECT_DOUBLE_EQ(-1, contact_at(kNaN, 0, -1));
}

// ---- Highest contact along a move ---------------------------------------------------------------

TEST_F(HeightQueryTest, MaxContactHeightAlongMoves) {
  make_raised_block();
  use_tool(TOOL_FLAT, 2);
  pitch_settings.move_step = 1;
  struct Case {
    const char* name;
    double p1[3], p2[3], want;
  } cases[] = {
      {"diagonal over the block: the highest node, even below both ends", {0, 0, 20}, {10, 10, 20}, 5},
      {"diagonal past the block within the tool's reach", {0, 0, 20}, {3, 3.2, 20}, 5},
      {"diagonal beside the block", {0, 0, 20}, {2, 2.5, 20}, 0},
      {"diagonal wholly off the grid keeps the higher end", {100, 100, 7}, {110, 120, 3}, 7},
      {"along X across the block", {0, 5, 0}, {10, 5, 0}, 5},
      {"along X beside the block", {0, 1, 30}, {10, 1, 30}, 0},
      {"along Y, the edge grazing the block", {3.5, 0, 0}, {3.5, 10, 0}, 5},
      {"along X off the grid finds nothing", {20, 5, 0}, {30, 5, 0}, CUT_NO_CONTACT_HEIGHT},
      {"a vertical move over the block", {5, 5, 20}, {5, 5, -3}, 5},
      {"a zero-length move samples its point", {5, 5, 0}, {5, 5, 0}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(c.want, cut_find_max_contact_height(c.p1, c.p2));
  }
}

TEST_F(HeightQueryTest, MaxContactHeightAlongAnAxisMatchesTheBestSample) {
  make_raised_block();
  use_tool(TOOL_BALL, 4);
  pitch_settings.move_step = 0.25;
  // Along X at Y = 2.9: the ball's flank reaches the block's first row.
  double best = CUT_NO_CONTACT_HEIGHT;
  for (int i = 0; i <= 40; ++i) best = std::max(best, contact_at(i * 0.25, 2.9, CUT_NO_CONTACT_HEIGHT));
  EXPECT_DOUBLE_EQ(best, max_contact(0, 2.9, 0, 10, 2.9, 0));
  EXPECT_NEAR(5 - (2 - std::sqrt(4 - 1.1 * 1.1)), best, 1e-9);
}

TEST_F(HeightQueryTest, MaxContactHeightDegenerateCases) {
  // No work: the end points' height for a diagonal, nothing found along an axis.
  EXPECT_DOUBLE_EQ(4, max_contact(0, 0, 4, 1, 1, 2));
  EXPECT_DOUBLE_EQ(CUT_NO_CONTACT_HEIGHT, max_contact(0, 0, 4, 1, 0, 2));
  make_block(2, 2, 1.0, 3.0);
  use_tool(TOOL_FLAT, 1);
  // No move step set: one sample at each end, never a division by zero.
  pitch_settings.move_step = 0;
  EXPECT_DOUBLE_EQ(3, max_contact(0, 0, 0, 1, 0, 0));
  EXPECT_DOUBLE_EQ(3, max_contact(0.2, 0.2, 0, 0.2, 0.2, 0));
  // A huge move with a tiny step stays a bounded loop.
  pitch_settings.move_step = 1e-9;
  EXPECT_DOUBLE_EQ(3, max_contact(-1e6, 0, 0, 1e6, 0, 0));
  EXPECT_DOUBLE_EQ(3, max_contact(-1e300, -1e300, 0, 1e300, 1e300, 0));
}

}  // namespace
