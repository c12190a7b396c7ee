// The per-step kernel on small grids: groove cross-sections, cut colours and
// directions, the line layer, removed volume, contact flags, the sweep band,
// the reachable rectangle and the edge cases of the step driver.
#include <cfloat>
#include <limits>

#include "config/settings.h"
#include "tests/work/work_test_util.h"

namespace {

constexpr uint8_t PEN3 = 3 * 2;

}  // namespace

// A ball of radius 2 cuts 1 mm deep along +X through a 10 x 10 mm block at
// pitch 0.25: the column passed by the tool centre holds the exact ball
// cross-section, with the cut kinds on either side of the motion.
TEST_F(WorkTest, BallGrooveCrossSection) {
  make_block(41, 41, 0.25, 10);
  put_tool(1, TOOL_BALL, 4);
  tool_table.pen[1] = 3;
  select(1);
  cut_move_info.line_no = 42;
  place(1, 5, 12);
  step_to(1, 5, 9, 1);  // plunge: no XY motion
  EXPECT_EQ(cut_result.direction, CUT_DIR_VERTICAL);
  line_to(9, 5, 9, 32);
  EXPECT_EQ(cut_result.direction, CUT_DIR_MIXED) << "nodes on both sides and on the line";
  EXPECT_EQ(work_grid.state, WORK_CHANGED);
  const int col = 20;  // x = 5
  for (int row = 0; row < 41; ++row) {
    SCOPED_TRACE(row);
    double dy = 5.0 - row * 0.25;
    double expect = 10.0;
    uint8_t expect_attr = 0;
    if (std::fabs(dy) < std::sqrt(3.0)) {
      expect = 9 + 2 - std::sqrt(4 - dy * dy);
      expect_attr = PEN3 | (dy > 0 ? CELL_DOWN_CUT : dy < 0 ? CELL_UP_CUT : 0);
    }
    EXPECT_NEAR(height(col, row), expect, 1e-6);
    EXPECT_EQ(attr(col, row), expect_attr);
    EXPECT_EQ(line(col, row), expect_attr ? 42 : 0);
  }
  // Cut only by the plunge: a vertical cut.
  EXPECT_EQ(attr(2, 20), PEN3 | CELL_VERTICAL_CUT);
  EXPECT_NEAR(height(2, 20), 11 - std::sqrt(4 - 0.25), 1e-6);
}

TEST_F(WorkTest, GeneratedMovesStoreTheLineNegated) {
  make_block(21, 21, 0.5, 10);
  put_tool(1, TOOL_FLAT, 2);
  select(1);
  cut_move_info.line_no = 7;
  cut_move_info.generated_move = 1;
  place(5, 5, 12);
  step_to(5, 5, 9, 1);
  EXPECT_EQ(line(10, 10), -7);
  cut_move_info.generated_move = 0;
  cut_move_info.sub_depth = 1;
  cut_move_info.sub_line = 12;
  step_to(5, 5, 8, 1);
  EXPECT_EQ(line(10, 10), 12);
}

// A flat groove through the whole block: the removed volume is width x length
// x depth when the edges fall between nodes; nodes exactly at the edge count.
TEST_F(WorkTest, FlatGrooveVolume) {
  struct Case {
    double y;
    double expect;  // mm^3: nodes across x pitch x grid length x depth
  } cases[] = {{5.1, 8 * 0.25 * 10 * 1}, {5.0, 9 * 0.25 * 10 * 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    make_block(41, 41, 0.25, 10);
    put_tool(2, TOOL_FLAT, 2);
    tool_table.limit[2].kind = 1;  // a tool with load limits sums the volume
    select(2);
    place(-2, c.y, 9);
    double volume = 0;
    double s[3] = {-2, c.y, 9};
    for (int i = 1; i <= 56; ++i) {
      step_to(s[0] + 0.25 * i, c.y, 9, i);
      volume += cut_result.volume;
    }
    EXPECT_NEAR(volume, c.expect, 1e-4);
    work_free_grids();
  }
}

// The summed volume of a ball groove converges to the circular-segment area
// times the length. The node sum misses at most one pitch of the profile's
// slope at each edge of the groove per column, so the error stays below
// length x 2 x slope x pitch^2 (slope 1.8 at the edge of this groove).
TEST_F(WorkTest, BallGrooveVolumeConverges) {
  const double R = 2, depth = 1, L = 10;
  const double area = R * R * std::acos((R - depth) / R) - (R - depth) * std::sqrt(2 * R * depth - depth * depth);
  double last_error = 1e9;
  for (double p : {0.2, 0.1, 0.05}) {
    SCOPED_TRACE(p);
    int n = static_cast<int>(std::lround(L / p)) + 1;
    make_block(n, n, p, 10);
    put_tool(1, TOOL_BALL, 2 * R);
    tool_table.limit[1].kind = 1;
    select(1);
    place(-3, 5.03, 10 - depth);
    double volume = 0;
    int steps = static_cast<int>(std::lround(16 / p));
    for (int i = 1; i <= steps; ++i) {
      step_to(-3 + p * i, 5.03, 10 - depth, i);
      volume += cut_result.volume;
    }
    double error = std::fabs(volume - area * L);
    EXPECT_LT(error, L * 2 * 1.8 * p * p);
    EXPECT_LE(error, last_error);
    last_error = error;
    work_free_grids();
  }
}

TEST_F(WorkTest, CornerNodesCountAQuarterCell) {
  make_block(5, 5, 1, 10);
  put_tool(1, TOOL_FLAT, 0.2);
  tool_table.limit[1].kind = 1;
  select(1);
  place(0, 0, 12);
  step_to(0, 0, 8, 1);
  EXPECT_NEAR(cut_result.volume, 2 * 0.25, 1e-6);
  place(2, 0, 12);
  step_to(2, 0, 8, 1);  // an edge node: half a cell
  EXPECT_NEAR(cut_result.volume, 2 * 0.5, 1e-6);
  place(2, 2, 12);
  step_to(2, 2, 8, 1);
  EXPECT_NEAR(cut_result.volume, 2 * 1.0, 1e-6);
}

// A straight +X step of a flat tool cuts the band between the previous and the
// current centre to the tool's full width.
TEST_F(WorkTest, SweepCutsTheTrailingBand) {
  make_block(41, 21, 0.25, 10);
  put_tool(1, TOOL_FLAT, 2);
  select(1);
  place(2, 2.5, 9);
  step_to(8, 2.5, 9, 1);  // one long step
  for (int col = 8; col <= 32; ++col) {
    SCOPED_TRACE(col);
    for (int row = 6; row <= 14; ++row) EXPECT_EQ(height(col, row), 9.0f);
    EXPECT_EQ(height(col, 5), 10.0f);
    EXPECT_EQ(height(col, 15), 10.0f);
  }
}

TEST_F(WorkTest, StepsThatChangeNothing) {
  make_block(21, 21, 0.5, 10);
  put_tool(1, TOOL_BALL, 4);
  select(1);
  struct Case {
    const char* name;
    double x, y, z;
  } cases[] = {
      {"tip above the work", 5, 5, 10.5},
      {"disc left of the grid", -3, 5, 5},
      {"disc below the grid", 5, -2.5, 5},
      {"far away", 1e300, 5, 5},
      {"far negative", -1e300, -1e300, 5},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 5, 5},
      {"infinite depth", 5, 5, -std::numeric_limits<double>::infinity()},
      {"largest double", DBL_MAX, DBL_MAX, -DBL_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cut_result.cut = 7;
    place(c.x, c.y, c.z + 1);
    step_to(c.x, c.y, c.z, 1);
    EXPECT_EQ(cut_result.cut, 0);
    for (int64_t i = 0; i < work_grid.cell_count; ++i) ASSERT_EQ(work_layers.z[i], 10.0f);
  }
  EXPECT_EQ(work_grid.state, WORK_BLOCK);
  // A tip far below the work cuts a hole of finite depth.
  place(5, 5, 20);
  step_to(5, 5, -1e300, 1);
  EXPECT_EQ(cut_result.cut, 1);
  for (int64_t i = 0; i < work_grid.cell_count; ++i) ASSERT_TRUE(std::isfinite(work_layers.z[i]));
  EXPECT_LT(height(10, 10), -1e8f);
}

TEST_F(WorkTest, DiscRange) {
  int32_t c0, c1, r0, r1;
  double pos[3] = {5, 5, 0};
  ASSERT_EQ(cut_compute_disc_range(pos, 1.0, 0.5, 21, 21, SWEEP_NONE, 0, 0, &c0, &c1, &r0, &r1), 1);
  EXPECT_EQ(c0, 8);
  EXPECT_EQ(c1, 12);
  EXPECT_EQ(r0, 8);
  EXPECT_EQ(r1, 12);
  // The trailing edge of a +X sweep is the previous centre.
  ASSERT_EQ(cut_compute_disc_range(pos, 1.0, 0.5, 21, 21, SWEEP_PLUS_X, 3, 0, &c0, &c1, &r0, &r1), 1);
  EXPECT_EQ(c0, 4);
  ASSERT_EQ(cut_compute_disc_range(pos, 1.0, 0.5, 21, 21, SWEEP_MINUS_Y, 0, -2, &c0, &c1, &r0, &r1), 1);
  EXPECT_EQ(r1, 14);
  double left[3] = {-2, 5, 0};
  EXPECT_EQ(cut_compute_disc_range(left, 1.0, 0.5, 21, 21, SWEEP_NONE, 0, 0, &c0, &c1, &r0, &r1), 0);
  double right[3] = {12, 5, 0};
  EXPECT_EQ(cut_compute_disc_range(right, 1.0, 0.5, 21, 21, SWEEP_NONE, 0, 0, &c0, &c1, &r0, &r1), 0);
}

TEST_F(WorkTest, WatchedNodeFires) {
  make_block(21, 21, 0.5, 10);
  put_tool(1, TOOL_FLAT, 2);
  select(1);
  work_grid.watched_node = 10 * 21 + 10;
  work_grid.watch_at_height = 1;
  work_grid.watched_height = 9.5f;  // not the node's height: no watch
  place(5, 5, 12);
  step_to(5, 5, 9, 1);
  EXPECT_EQ(cut_result.watch_hit, 0);
  work_grid.watched_height = 9.0f;
  step_to(5, 5, 8, 1);
  EXPECT_EQ(cut_result.watch_hit, 1);
  // In automatic mode the watch stays silent.
  cut_result.watch_hit = 0;
  work_grid.watch_at_height = 0;
  app_state.automatic_mode = 1;
  step_to(5, 5, 7, 1);
  EXPECT_EQ(cut_result.watch_hit, 0);
  EXPECT_EQ(height(10, 10), 7.0f);
}

TEST_F(WorkTest, ReprojectionGrowsTheDirtyRectangle) {
  make_block(21, 21, 0.5, 10);
  put_tool(1, TOOL_FLAT, 1);
  select(1);
  cut_view_hooks.project = [](double x, double y, double z, int* sx, int* sy) {
    *sx = static_cast<int>(x * 10);
    *sy = static_cast<int>(y * 10 + z);
  };
  const WorkGrid& g = work_grid;
  // Run mode 2 projects the nodes as it cuts them; run mode 1 when the next
  // frame is drawn, with the same points and region.
  for (int mode : {2, 1}) {
    SCOPED_TRACE(mode);
    make_block(21, 21, 0.5, 10);
    // The view has projected the whole grid before the run.
    for (int row = 0; row < g.ny; ++row)
      for (int col = 0; col < g.nx; ++col) cut_reproject_node(col, row, row * g.nx + col, 10.0f);
    dirty_rect = DirtyRect{};
    place(5, 5, 12);
    run_state.step_position[2] = 9;
    cut_step_move(work_layers.z, work_layers.attr, work_layers.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch,
                  g.cell_area, mode, 1, 0, 0, -3);
    if (mode == 1) {
      EXPECT_EQ(dirty_rect.max_x, DirtyRect{}.max_x) << "nothing projected before the frame";
      EXPECT_EQ(work_layers.screen_xy[2 * (10 * 21 + 10) + 1], 60);
      cut_project_changed_nodes();
    }
    EXPECT_EQ(dirty_rect.min_x, 45);
    EXPECT_EQ(dirty_rect.max_x, 55);
    EXPECT_EQ(dirty_rect.min_y, 45 + 9);
    EXPECT_EQ(dirty_rect.max_y, 55 + 10) << "display-grid nodes add their old screen point";
    EXPECT_EQ(work_layers.screen_xy[2 * (10 * 21 + 10) + 1], 59);
    cut_project_changed_nodes();
    EXPECT_EQ(work_layers.screen_xy[2 * (10 * 21 + 10) + 1], 59) << "projected once";
  }

  // At a high zoom the screen points leave the 16-bit range: they are kept whole.
  cut_view_hooks.project = [](double x, double y, double z, int* sx, int* sy) {
    *sx = static_cast<int>(x * 100000);
    *sy = static_cast<int>(-y * 100000 + z);
  };
  place(5, 5, 12);
  run_state.step_position[2] = 8;
  cut_step_move(work_layers.z, work_layers.attr, work_layers.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch,
                g.cell_area, 2, 2, 0, 0, -3);
  EXPECT_EQ(work_layers.screen_xy[2 * (10 * 21 + 10)], 500000);
  EXPECT_EQ(work_layers.screen_xy[2 * (10 * 21 + 10) + 1], -500000 + 8);
}

// Contact flags of the parts that must not cut, by check mode.
TEST_F(WorkTest, ContactFlags) {
  struct Case {
    const char* name;
    int arbor_mode, rapid_mode, length_mode, motion;
    double depth;  // below the top
    int taper, arbor, length, penki;
    bool neck_cut;  // a node in the neck zone was lowered
  } cases[] = {
      {"mode 0 leaves the neck alone", 0, 0, 0, CUT_MOTION_LINEAR, 14, 0, 0, 0, 0, false},
      {"mode 2 cuts and paints", 2, 0, 0, CUT_MOTION_LINEAR, 14, 0, 0, 0, 2, true},
      {"mode 3 flags the neck", 3, 0, 0, CUT_MOTION_LINEAR, 14, 1, 0, 0, 2, true},
      {"mode 3 flags the holder", 3, 0, 0, CUT_MOTION_LINEAR, 45, 1, 1, 0, 2, true},
      {"rapid into the material", 0, 1, 0, CUT_MOTION_RAPID, 1, 0, 0, 0, 2, false},
      {"above the effective length", 0, 0, 2, CUT_MOTION_LINEAR, 12, 0, 0, 1, 2, false},
      {"length check off", 0, 0, 0, CUT_MOTION_LINEAR, 12, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_work_records();
    make_block(81, 81, 0.5, 50);
    // Ball D4 (edge radius 2), neck from 10 mm with a shank of 8 mm, holder
    // of 30 mm diameter from a stick-out of 40.
    ToolRecord& t = put_tool(1, TOOL_BALL, 4);
    t.effective_length = 10;
    ToolLengthRecord& l = tool_table.length[1];
    l = ToolLengthRecord{};
    l.kind = TOOL_LENGTH2, l.stick_out = 40, l.neck_length = 10, l.taper_length = 2, l.shank_diameter = 8;
    ArborRecord& a = tool_table.arbor[1];
    a = ArborRecord{};
    a.defined = 1, a.count = 1, a.diameter[0] = 30, a.length[0] = 20;
    run_state.arbor_check = c.arbor_mode;
    run_state.rapid_check = c.rapid_mode;
    run_state.length_check = c.length_mode;
    define_settings.length_type = 3;
    select(1);
    cut_move_info.motion = c.motion;
    place(20, 20, 60);
    step_to(20, 20, 50 - c.depth, 1);
    EXPECT_EQ(cut_result.taper_hit, c.taper);
    EXPECT_EQ(cut_result.arbor_hit, c.arbor);
    EXPECT_EQ(cut_result.length_hit, c.length);
    EXPECT_EQ(work_grid.penki_state, c.penki);
    // A node 3 mm from the axis lies in the neck zone.
    EXPECT_EQ(height(46, 40) < 50.0f, c.neck_cut);
    if (c.taper || c.length || c.rapid_mode) {
      EXPECT_EQ(interference_record.tool, 1);
      EXPECT_GT(interference_record.max_radius, 0);
      EXPECT_LE(interference_record.min_radius, interference_record.max_radius);
      EXPECT_EQ(interference_record.position[2], 50 - c.depth);
    }
    if (c.taper) {
      // The neighbourhood of a neck contact carries the paint mark.
      EXPECT_TRUE(attr(46, 40) & CELL_PENKI);
      EXPECT_TRUE(attr(47, 40) & CELL_PENKI);
    }
    if (c.arbor_mode == 2) {
      EXPECT_TRUE(attr(46, 40) & CELL_PENKI);
    }
    if (c.arbor_mode == 0 && c.penki == 0) {
      EXPECT_FALSE(attr(46, 40) & CELL_PENKI);
    }
  }
}

TEST_F(WorkTest, VerticalToolTipAndNeededWidth) {
  make_block(41, 41, 0.25, 10);
  ToolRecord& t = put_tool(1, TOOL_VERTICAL, 4);
  t.tip_width = 0.5;  // inner, non-cutting radius 1.5
  run_state.tip_check = 2;
  select(1);
  place(5, 5, 12);
  step_to(5, 5, 9, 1);
  EXPECT_EQ(cut_result.tip_hit, 1);
  // Needed width mode: the widest ring that cut material.
  reset_work_records();
  make_block(41, 41, 0.25, 10);
  put_tool(1, TOOL_VERTICAL, 4).tip_width = 0.5;
  run_state.tip_check = 1;
  select(1);
  place(5, 5, 12);
  step_to(5, 5, 9, 1);
  EXPECT_EQ(cut_result.tip_hit, 0);
  EXPECT_DOUBLE_EQ(tool_need_stats.tip_width, 2.0);
}

TEST_F(WorkTest, RapidContactTestWithClearance) {
  flat_rapid_with_clearance();
  place(5, 5, 12);
  step_to(5, 5, 9.5, 1);
  EXPECT_EQ(cut_result.rapid_contact, 1);
  EXPECT_EQ(interference_record.tool, 1);
  // A node 1.4 mm from the axis lies in the clearance band: tested, not cut.
  reset_work_records();
  flat_rapid_with_clearance();
  work_layers.z[20 * 41 + 26] = 10.2f;  // x = 6.5, 1.5 from the axis at x = 5
  place(5, 5, 12);
  step_to(5, 5, 10, 1);  // the tip just touches the top: nothing under the tool is cut
  EXPECT_EQ(cut_result.rapid_contact, 1);
  EXPECT_EQ(cut_result.cut, 0);
  EXPECT_EQ(height(26, 20), 10.2f);
}

TEST_F(WorkTest, NeededLengthsInNeedMode) {
  make_block(81, 81, 0.5, 50);
  ToolRecord& t = put_tool(1, TOOL_BALL, 4);
  t.effective_length = 10;
  ToolLengthRecord& l = tool_table.length[1];
  l.kind = TOOL_LENGTH2, l.stick_out = 40, l.neck_length = 10, l.taper_length = 2, l.shank_diameter = 8;
  run_state.arbor_check = 1;
  run_state.length_check = 1;
  select(1);
  place(20, 20, 60);
  step_to(20, 20, 36, 1);  // 14 mm deep
  EXPECT_EQ(cut_result.taper_hit, 0);
  EXPECT_DOUBLE_EQ(tool_need_stats.height, 14.0) << "the cutting edge removed material 14 mm above the tip";
  EXPECT_GT(tool_need_stats.lu, 3.9);
  EXPECT_EQ(height(46, 40), 50.0f) << "need mode leaves the neck zone alone";
}
