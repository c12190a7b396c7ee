// The swept kernel against the per-step kernel, the arc boxes, and moves that
// must neither crash nor cut (zero length, a tool of diameter 0, off the grid).
#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/work/work_test_util.h"

namespace {

constexpr double kPi = 3.141592653589793;

class SweptTest : public WorkTest {
 protected:
  void SetUp() override {
    WorkTest::SetUp();
    clear_move();
  }

  // The move's geometry back to none, the rest of the move facts kept.
  static void clear_move() {
    const CutMoveInfo fresh;
    CutMoveInfo& m = cut_move_info;
    std::memcpy(m.move_start, fresh.move_start, sizeof m.move_start);
    std::memcpy(m.move_end, fresh.move_end, sizeof m.move_end);
    std::memcpy(m.move_centre, fresh.move_centre, sizeof m.move_centre);
    std::memcpy(m.arc_start_dir, fresh.arc_start_dir, sizeof m.arc_start_dir);
    std::memcpy(m.arc_end_dir, fresh.arc_end_dir, sizeof m.arc_end_dir);
    m.arc_start_radius = fresh.arc_start_radius;
    m.arc_end_radius = fresh.arc_end_radius;
    m.arc_sweep = fresh.arc_sweep;
  }

  void sweep_line(const double* s, const double* e, int motion = CUT_MOTION_LINEAR) {
    cut_move_info.motion = motion;
    std::memcpy(cut_move_info.move_start, s, sizeof cut_move_info.move_start);
    std::memcpy(cut_move_info.move_end, e, sizeof cut_move_info.move_end);
    last_rc = run_sweep();
  }
  int run_sweep() {
    const WorkGrid& g = work_grid;
    return cut_sweep_move(work_layers.z, work_layers.attr, work_layers.line, g.nx, g.ny, g.last_col, g.last_row,
                          g.pitch, 3);
  }
  std::vector<float> heights() const {
    return std::vector<float>(work_layers.z, work_layers.z + work_grid.cell_count);
  }
  // A block with a ball of diameter d selected and the ZX plane (G18) set.
  void ball_in_zx_plane(int nx, int ny, double pitch, double top, double d) {
    make_block(nx, ny, pitch, top);
    put_tool(1, TOOL_BALL, d);
    select(1);
    const int axes[3] = {2, 0, 1};
    std::memcpy(cut_move_info.plane_axes, axes, sizeof axes);
    cut_move_info.plane = 18;
  }
  int last_rc = 0;
};

// One path: a straight move, or an arc of radius r around c from angle a0 by
// sweep (XY plane: angle from X toward Y; ZX plane: from Z toward X).
struct PathCase {
  const char* name;
  int kind;
  double d, c;
  int motion;       // CUT_MOTION_*
  int plane;        // 17 or 18
  double s[3], e[3];
  double centre[3], radius, a0, sweep;
  double tol;       // largest depth the per-step kernel may leave above the swept envelope
};

void arc_point(const PathCase& k, double a, double* p) {
  if (k.plane == 17) {
    p[0] = k.centre[0] + k.radius * std::cos(a);
    p[1] = k.centre[1] + k.radius * std::sin(a);
    p[2] = k.centre[2];
  } else {
    p[2] = k.centre[2] + k.radius * std::cos(a);
    p[0] = k.centre[0] + k.radius * std::sin(a);
    p[1] = k.centre[1];
  }
}

void path_point(const PathCase& k, double t, double* p) {
  if (k.motion == CUT_MOTION_LINEAR) {
    for (int i = 0; i < 3; ++i) p[i] = k.s[i] + (k.e[i] - k.s[i]) * t;
    return;
  }
  const double dir = k.motion == CUT_MOTION_ARC_CW ? -1 : 1;
  arc_point(k, k.a0 + dir * k.sweep * t, p);
}

}  // namespace

// Pitch 0.2 mm, step 0.05 mm. The per-step kernel leaves scallops between its
// steps (at most step^2 / (8 rc) for a profile of curvature radius rc); it may
// never cut below the swept envelope. Nodes within two pitches of the edge of
// the cut band are left out: there the discs of single steps miss nodes that
// the continuous sweep reaches.
TEST_F(SweptTest, AgreesWithThePerStepKernel) {
  const double step = 0.05;
  const double ball = step * step / (8 * 5) + 2e-4, bull = step * step / (8 * 2) + 2e-4, flat = 2e-4;
  const PathCase cases[] = {
      {"ball +X", TOOL_BALL, 10, 0, CUT_MOTION_LINEAR, 17, {3, 8, 8}, {15, 8, 8}, {}, 0, 0, 0, ball},
      {"ball -Y", TOOL_BALL, 10, 0, CUT_MOTION_LINEAR, 17, {9, 16, 8}, {9, 4, 8}, {}, 0, 0, 0, ball},
      {"ball oblique", TOOL_BALL, 10, 0, CUT_MOTION_LINEAR, 17, {3, 4, 8}, {15, 13, 8}, {}, 0, 0, 0, ball},
      {"ball ramp +X", TOOL_BALL, 10, 0, CUT_MOTION_LINEAR, 17, {3, 9, 9.5}, {15, 9, 7}, {}, 0, 0, 0, ball},
      {"ball ramp -Y up", TOOL_BALL, 10, 0, CUT_MOTION_LINEAR, 17, {9, 15, 7}, {9, 5, 9}, {}, 0, 0, 0, ball},
      {"ball oblique ramp", TOOL_BALL, 10, 0, CUT_MOTION_LINEAR, 17, {3, 4, 9.5}, {15, 14, 7.5}, {}, 0, 0, 0, ball},
      {"ball oblique climb", TOOL_BALL, 10, 0, CUT_MOTION_LINEAR, 17, {15, 4, 7}, {4, 14, 9}, {}, 0, 0, 0, ball},
      {"flat +Y", TOOL_FLAT, 6, 0, CUT_MOTION_LINEAR, 17, {9, 3, 8}, {9, 15, 8}, {}, 0, 0, 0, flat},
      {"flat oblique", TOOL_FLAT, 6, 0, CUT_MOTION_LINEAR, 17, {15, 3, 8}, {4, 12, 8}, {}, 0, 0, 0, flat},
      {"bull -X", TOOL_BULL, 8, 2, CUT_MOTION_LINEAR, 17, {16, 9, 8}, {4, 9, 8}, {}, 0, 0, 0, bull},
      {"bull oblique", TOOL_BULL, 8, 2, CUT_MOTION_LINEAR, 17, {4, 15, 8}, {15, 5, 8}, {}, 0, 0, 0, bull},
      {"ball arc CCW", TOOL_BALL, 10, 0, CUT_MOTION_ARC_CCW, 17, {}, {}, {10, 10, 8}, 6, -0.5, 2.5, ball},
      {"flat arc CW", TOOL_FLAT, 4, 0, CUT_MOTION_ARC_CW, 17, {}, {}, {10, 10, 8}, 5, 2.0, 3.5, flat},
      {"bull full circle", TOOL_BULL, 6, 1.5, CUT_MOTION_ARC_CCW, 17, {}, {}, {10, 10, 8}, 5, 0.3, 2 * kPi,
       step * step / (8 * 1.5) + 2e-4},
      {"ball ZX upper arc", TOOL_BALL, 6, 0, CUT_MOTION_ARC_CW, 18, {}, {}, {10, 10, 2}, 7, 0.8, 1.6, ball},
      {"ball ZX lower arc", TOOL_BALL, 6, 0, CUT_MOTION_ARC_CCW, 18, {}, {}, {10, 10, 15}, 7, kPi - 0.7, 1.4, ball},
      // Arcs smaller than the ball's section: no inner offset circle exists.
      {"ball ZX arc inside the ball", TOOL_BALL, 10, 0, CUT_MOTION_ARC_CCW, 18, {}, {}, {10, 10, 8}, 2, -kPi / 2, kPi,
       step * step / (8 * 3) + 2e-4},
      {"ball ZX short arc inside the ball", TOOL_BALL, 10, 0, CUT_MOTION_ARC_CCW, 18, {}, {}, {10, 10, 8}, 1.5, 0.2,
       0.8, step * step / (8 * 3) + 2e-4},
  };
  for (const PathCase& k : cases) {
    SCOPED_TRACE(k.name);
    const int plane_axes[2][3] = {{0, 1, 2}, {2, 0, 1}};
    auto setup = [&] {
      make_block(101, 101, 0.2, 10);
      put_tool(1, k.kind, k.d, k.c);
      select(1);
      std::memcpy(cut_move_info.plane_axes, plane_axes[k.plane == 17 ? 0 : 1], sizeof cut_move_info.plane_axes);
      cut_move_info.plane = k.plane;
      cut_move_info.motion = k.motion;
    };
    double s[3], e[3];
    path_point(k, 0, s);
    path_point(k, 1, e);
    // The per-step kernel, starting with a step at the start point.
    setup();
    place(s[0], s[1], s[2]);
    step_to(s[0], s[1], s[2], 1);
    double len = 0;
    for (int i = 0; i < 3; ++i) len += (e[i] - s[i]) * (e[i] - s[i]);
    len = k.motion == CUT_MOTION_LINEAR ? std::sqrt(len) : k.radius * k.sweep;
    const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
    for (int i = 1; i <= n; ++i) {
      double p[3];
      path_point(k, static_cast<double>(i) / n, p);
      step_to(p[0], p[1], p[2], i + 1);
    }
    const std::vector<float> stepped = heights();
    // The swept kernel, after the same step at the start point.
    setup();
    place(s[0], s[1], s[2]);
    step_to(s[0], s[1], s[2], 1);
    cut_move_info.motion = k.motion;
    std::memcpy(cut_move_info.move_start, s, sizeof s);
    std::memcpy(cut_move_info.move_end, e, sizeof e);
    if (k.motion != CUT_MOTION_LINEAR) {
      std::memcpy(cut_move_info.move_centre, k.centre, sizeof k.centre);
      cut_move_info.arc_start_radius = cut_move_info.arc_end_radius = k.radius;
      cut_move_info.arc_sweep = k.sweep;
      for (int i = 0; i < 3; ++i) {
        cut_move_info.arc_start_dir[i] = (s[i] - k.centre[i]) / k.radius;
        cut_move_info.arc_end_dir[i] = (e[i] - k.centre[i]) / k.radius;
      }
    }
    ASSERT_EQ(run_sweep(), 0);
    EXPECT_EQ(cut_result.cut, 1);
    EXPECT_EQ(work_grid.state, WORK_CHANGED);
    const std::vector<float> swept = heights();
    // Distance of each node from the path (dense samples).
    std::vector<double> samples;
    const int m = 600;
    for (int i = 0; i <= m; ++i) {
      double p[3];
      path_point(k, static_cast<double>(i) / m, p);
      samples.insert(samples.end(), p, p + 3);
    }
    const double R = k.d / 2, p = work_grid.pitch;
    int compared = 0, worst_col = -1, worst_row = -1;
    double worst = 0;
    for (int row = 0; row < work_grid.ny; ++row) {
      for (int col = 0; col < work_grid.nx; ++col) {
        const size_t idx = static_cast<size_t>(row) * work_grid.nx + col;
        EXPECT_LE(swept[idx], stepped[idx] + 1e-4) << col << "," << row;
        // Across the path: XY distance for XY paths, the distance to the
        // tool plane for ZX arcs.
        double dmin = 1e9;
        for (size_t j = 0; j < samples.size(); j += 3) {
          const double dx = col * p - samples[j], dy = row * p - samples[j + 1];
          dmin = std::min(dmin, k.plane == 17 ? std::hypot(dx, dy) : std::fabs(dy) + (std::fabs(dx) > 0.3 ? 1e3 : 0));
        }
        if (k.plane == 17 ? std::fabs(dmin - R) < 2 * p : dmin > R - 2 * p) continue;
        ++compared;
        const double diff = stepped[idx] - swept[idx];
        if (diff > worst) worst = diff, worst_col = col, worst_row = row;
      }
    }
    EXPECT_GT(compared, 0);
    EXPECT_LE(worst, k.tol) << "at node " << worst_col << "," << worst_row;
  }
}

TEST_F(SweptTest, ArcBoxInEachQuadrant) {
  // A quarter arc of radius 10 around the origin in each quadrant, both
  // senses: the box is the two end points plus the crossed axis extremes.
  struct Case {
    double a0, a1;  // start and end angles (degrees), counter-clockwise order
    double min_i, max_i, min_j, max_j;
  };
  const Case cases[] = {
      {10, 80, 1.736, 9.848, 1.736, 9.848},
      {100, 170, -9.848, -1.736, 1.736, 9.848},
      {190, 260, -9.848, -1.736, -9.848, -1.736},
      {280, 350, 1.736, 9.848, -9.848, -1.736},
      {45, 135, -7.071, 7.071, 7.071, 10},      // crosses +Y
      {135, 225, -10, -7.071, -7.071, 7.071},   // crosses -X
      {225, 315, -7.071, 7.071, -10, -7.071},   // crosses -Y
      {315, 405, 7.071, 10, -7.071, 7.071},     // crosses +X (and 2 pi)
  };
  const double centre[3] = {0, 0, 0};
  for (const Case& c : cases) {
    for (int cw = 0; cw < 2; ++cw) {
      SCOPED_TRACE(::testing::Message() << c.a0 << ".." << c.a1 << (cw ? " CW" : " CCW"));
      const double a = c.a0 * kPi / 180, b = c.a1 * kPi / 180;
      double p0[3] = {10 * std::cos(a), 10 * std::sin(a), 3}, p1[3] = {10 * std::cos(b), 10 * std::sin(b), 3};
      double bmin[3], bmax[3];
      // Clockwise runs from the later angle back to the earlier one.
      cut_compute_arc_box(0, 1, 2, cw ? 2 : 3, cw ? p1 : p0, cw ? p0 : p1, centre, 10, b - a, bmin, bmax);
      EXPECT_NEAR(bmin[0], c.min_i, 1e-3);
      EXPECT_NEAR(bmax[0], c.max_i, 1e-3);
      EXPECT_NEAR(bmin[1], c.min_j, 1e-3);
      EXPECT_NEAR(bmax[1], c.max_j, 1e-3);
      EXPECT_EQ(bmin[2], 3);
      EXPECT_EQ(bmax[2], 3);
      // The swept box holds the arc's box widened by the tool radius.
      double smin[2] = {1e9, 1e9}, smax[2] = {-1e9, -1e9};
      cut_compute_arc_swept_box(cw ? 2 : 3, cw ? p1 : p0, cw ? p0 : p1, centre, 10, b - a, 2, smin, smax);
      EXPECT_LE(smin[0], c.min_i - (c.min_i == -10 ? 2 : 0) + 1e-9);
      EXPECT_GE(smax[0], c.max_i + (c.max_i == 10 ? 2 : 0) - 1e-9);
      EXPECT_LE(smin[1], c.min_j - (c.min_j == -10 ? 2 : 0) + 1e-9);
      EXPECT_GE(smax[1], c.max_j + (c.max_j == 10 ? 2 : 0) - 1e-9);
    }
  }
  // A full circle: centre +- (arc radius + tool radius).
  double p[3] = {10, 0, 0}, smin[2], smax[2];
  cut_compute_arc_swept_box(2, p, p, centre, 10, 2 * kPi - 0.005, 3, smin, smax);
  EXPECT_EQ(smin[0], -13);
  EXPECT_EQ(smax[1], 13);
  // Quadrants of directions, and none for a point.
  const double q[3] = {0, 0, 0};
  const double d1[3] = {1, 1, 0}, d2[3] = {-1, 1, 0}, d3[3] = {-1, -1, 0}, d4[3] = {1, -1, 0}, d0[3] = {0.0001, 0, 0};
  EXPECT_EQ(cut_find_direction_quadrant(d1, q), 1);
  EXPECT_EQ(cut_find_direction_quadrant(d2, q), 2);
  EXPECT_EQ(cut_find_direction_quadrant(d3, q), 3);
  EXPECT_EQ(cut_find_direction_quadrant(d4, q), 4);
  EXPECT_EQ(cut_find_direction_quadrant(d0, q), 0);
}

TEST_F(SweptTest, FlatToolAlongYCutsTheBandAndTheEndHalfDisc) {
  make_block(121, 121, 0.25, 10);
  put_tool(1, TOOL_FLAT, 10);
  select(1);
  current_tool.pen_bits = 6;
  const double s[3] = {15, 10, 8}, e[3] = {15, 20, 8};
  sweep_line(s, e);
  EXPECT_EQ(last_rc, 0);
  EXPECT_EQ(height(60, 40), 8.0f);   // at the start
  EXPECT_EQ(height(40, 60), 8.0f);   // x = 10: the band's edge
  EXPECT_EQ(height(39, 60), 10.0f);  // beyond the band
  EXPECT_EQ(height(60, 100), 8.0f);  // y = 25: the end half disc
  EXPECT_EQ(height(60, 39), 10.0f);  // behind the start: left to the previous move
  EXPECT_EQ(height(44, 92), 8.0f);   // x 11, y 23: on the end disc's rim
  EXPECT_EQ(height(43, 92), 10.0f);  // just outside it
  EXPECT_EQ(attr(60, 60), 6);        // the pen alone
}

TEST_F(SweptTest, MovesAboveOrOffTheGridAndDegenerateMovesCutNothing) {
  struct Case {
    const char* name;
    double d;
    int motion;
    double s[3], e[3];
  };
  const Case cases[] = {
      {"above the work", 6, CUT_MOTION_LINEAR, {2, 2, 11}, {8, 6, 12}},
      {"off the grid", 6, CUT_MOTION_LINEAR, {-30, -30, 8}, {-20, -25, 8}},
      {"beyond the far side", 6, CUT_MOTION_LINEAR, {40, 5, 8}, {50, 5, 6}},
      {"zero length", 6, CUT_MOTION_LINEAR, {5, 5, 8}, {5, 5, 8}},
      {"tiny oblique", 6, CUT_MOTION_LINEAR, {5, 5, 8}, {5.00001, 5.00001, 8}},
      {"diameter 0", 0, CUT_MOTION_LINEAR, {2.1, 2.1, 8}, {7.3, 6.3, 8}},
      {"diameter 0 ramp", 0, CUT_MOTION_LINEAR, {2.1, 2.1, 9}, {7.3, 6.3, 8}},
      {"diameter 0 ZX arc", 0, CUT_MOTION_ARC_CW, {4, 5, 8}, {6, 5, 8}},
      {"arc of radius 0", 6, CUT_MOTION_ARC_CCW, {5, 5, 8}, {5, 5, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_block(41, 41, 0.25, 10);
    put_tool(1, c.d == 0 ? TOOL_FLAT : TOOL_BALL, c.d);
    select(1);
    const bool zx = std::string(c.name).find("ZX") != std::string::npos;
    const int axes[3] = {zx ? 2 : 0, zx ? 0 : 1, zx ? 1 : 2};
    std::memcpy(cut_move_info.plane_axes, axes, sizeof axes);
    cut_move_info.move_centre[0] = 5;
    cut_move_info.move_centre[1] = 5;
    cut_move_info.move_centre[2] = zx ? 7 : 8;
    cut_move_info.arc_start_radius = zx ? 1.414 : 0;
    cut_move_info.arc_sweep = zx ? 1.57 : 1.0;
    const std::vector<float> before = heights();
    sweep_line(c.s, c.e, c.motion);
    EXPECT_EQ(last_rc, 0);
    for (size_t i = 0; i < before.size(); ++i) {
      ASSERT_TRUE(std::isfinite(work_layers.z[i]));
      if (c.d != 0 && std::string(c.name) != "arc of radius 0") {
        ASSERT_EQ(work_layers.z[i], before[i]) << i;
      }
    }
  }
}

// G18 G03 X44 Z8 I2 K0 from X40 Z8 with a 10 mm ball: the ball is wider than
// the arc, so the lowest points are the end balls and the bottom of the
// centre's circle: 8.101 at X43 (the end ball) and 8.000 at X44.
TEST_F(SweptTest, ZxArcSmallerThanTheBallCutsTheTrueEnvelope) {
  ball_in_zx_plane(101, 41, 0.5, 20, 10);
  const double s[3] = {40, 10, 8}, e[3] = {44, 10, 8}, c[3] = {42, 10, 8};
  clear_move();
  std::memcpy(cut_move_info.move_centre, c, sizeof c);
  cut_move_info.arc_start_radius = cut_move_info.arc_end_radius = 2;
  cut_move_info.arc_sweep = kPi;
  cut_move_info.arc_start_dir[0] = -1;
  cut_move_info.arc_end_dir[0] = 1;
  sweep_line(s, e, CUT_MOTION_ARC_CCW);
  ASSERT_EQ(last_rc, 0);
  auto at = [](double x, double y) {
    return work_layers.z[static_cast<int>(std::lround(y / 0.5)) * work_grid.nx + static_cast<int>(std::lround(x / 0.5))];
  };
  EXPECT_NEAR(at(43, 10), 13 - std::sqrt(24.0), 1e-4);
  EXPECT_NEAR(at(44, 10), 8.0, 1e-4);
  EXPECT_NEAR(at(42, 10), 8 + 5 - std::sqrt(21.0), 1e-4);  // both end balls, 2 mm off
  EXPECT_NEAR(at(40, 10), 8.0, 1e-4);
  // Off the plane the section narrows: 3 mm aside its radius is 4, still wider than the arc.
  EXPECT_NEAR(at(44, 13), 13 - 4, 1e-4);
}

TEST_F(SweptTest, ZxArcOverTheCircleExtremeIsLeftToTheSteps) {
  ball_in_zx_plane(81, 81, 0.25, 10, 4);
  // From Z-up round over +X (angle pi/2 from Z) to below: passes the rightmost point.
  const double c[3] = {10, 10, 8};
  const double a0 = 0.3, a1 = 2.2;
  clear_move();
  std::memcpy(cut_move_info.move_centre, c, sizeof c);
  const double s[3] = {c[0] + 5 * std::sin(a0), 10, c[2] + 5 * std::cos(a0)};
  const double e[3] = {c[0] + 5 * std::sin(a1), 10, c[2] + 5 * std::cos(a1)};
  cut_move_info.arc_start_radius = -5;  // the sign is normalised
  cut_move_info.arc_sweep = a1 - a0;
  const std::vector<float> before = heights();
  sweep_line(s, e, CUT_MOTION_ARC_CCW);
  EXPECT_EQ(last_rc, -1);
  EXPECT_EQ(cut_move_info.arc_start_radius, 5);
  EXPECT_EQ(cut_result.cut, 0);
  EXPECT_EQ(heights(), before);
}

TEST_F(SweptTest, HolderBelowTheTopMarksAndReportsHits) {
  for (int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    make_block(81, 81, 0.25, 30);
    ToolRecord& t = put_tool(1, TOOL_FLAT, 4);
    t.effective_length = 10;
    tool_table.length[1].kind = TOOL_LENGTH_NONE;
    tool_table.length[1].stick_out = 12;
    ArborRecord& a = tool_table.arbor[1];
    a = ArborRecord{};
    a.defined = 1;
    a.kind = 0;
    a.count = 1;
    a.diameter[0] = 12;
    a.length[0] = 20;
    select(1);
    run_state.arbor_check = mode;
    const double s[3] = {5, 10, 15}, e[3] = {15, 10, 15};  // holder bottom at 27, below the top at 30
    sweep_line(s, e);
    EXPECT_EQ(height(40, 40), 15.0f);           // under the edge
    EXPECT_EQ(height(40, 60), 27.0f);           // y = 15: the holder (radius 6) cuts
    EXPECT_TRUE(attr(40, 60) & CELL_PENKI);
    EXPECT_FALSE(attr(40, 44) & CELL_PENKI);    // y = 11, under the cutting edge
    EXPECT_EQ(cut_result.arbor_hit, mode == 3 ? 1 : 0);
    EXPECT_EQ(work_grid.penki_state, 2);
    if (mode == 3) {
      EXPECT_EQ(interference_record.tool, 1);
    }
  }
}

// Every case of the swept kernel gives the same grid and the same results on
// the UI thread alone and split over 1, 2, 4 and 8 cutting workers: a flat
// tool in a holder that dips into the work (hits, marks and contacts along X,
// Y, obliquely and on an XY arc, under the rapid check), then a ball on a
// ramp along X, an oblique ramp and a ZX arc.
TEST_F(SweptTest, SameResultsForAnyNumberOfWorkers) {
  struct Outcome {
    std::vector<float> z;
    std::vector<uint8_t> attr;
    std::vector<int32_t> line;
    std::vector<double> results;  // per move: cut, hits, watch, penki state, contact radii and heights
  };
  auto run = [&](int slices) {
    reset_work_records();
    SetUp();
    make_block(161, 141, 0.125, 30);
    work_grid.watched_node = 70 * 161 + 80;
    cut_pool.slices = slices;
    cut_pool.workers = slices > 0 ? slices - 1 : 0;
    cut_pool.min_parallel_nodes = cut_pool.min_parallel_sweep_nodes = 0;
    cut_alloc_worker_tables();
    cut_start_workers();
    Outcome o;
    auto record = [&] {
      const CutResult& r = cut_result;
      const InterferenceRecord& ir = interference_record;
      o.results.insert(o.results.end(), {double(last_rc), double(r.cut), double(r.taper_hit), double(r.arbor_hit),
                                         double(r.watch_hit), double(work_grid.penki_state), double(ir.tool),
                                         ir.min_radius, ir.min_height, ir.max_radius, ir.max_height});
    };
    ToolRecord& t = put_tool(1, TOOL_FLAT, 4);
    t.effective_length = 10;
    tool_table.length[1] = ToolLengthRecord{};
    tool_table.length[1].stick_out = 12;
    ArborRecord& a = tool_table.arbor[1];
    a = ArborRecord{};
    a.defined = 1, a.count = 1, a.diameter[0] = 12, a.length[0] = 20;
    select(1);
    run_state.arbor_check = 3;
    run_state.rapid_check = 1;
    cut_move_info.line_no = 1;
    const double moves[][6] = {{2, 8, 15, 18, 8, 15}, {18, 8, 15, 18, 15, 15}, {18, 15, 14, 3, 12, 14}};
    for (const auto& m : moves) {
      sweep_line(m, m + 3, CUT_MOTION_RAPID);
      record();
    }
    // An XY arc of radius 5 round (10, 8) from angle 0 by 3 radians.
    clear_move();
    const double c[3] = {10, 8, 16};
    std::memcpy(cut_move_info.move_centre, c, sizeof c);
    cut_move_info.arc_start_radius = cut_move_info.arc_end_radius = 5;
    cut_move_info.arc_sweep = 3;
    cut_move_info.arc_start_dir[0] = 1;
    cut_move_info.arc_end_dir[0] = std::cos(3.0), cut_move_info.arc_end_dir[1] = std::sin(3.0);
    const double as[3] = {15, 8, 16}, ae[3] = {10 + 5 * std::cos(3.0), 8 + 5 * std::sin(3.0), 16};
    sweep_line(as, ae, CUT_MOTION_ARC_CCW);
    record();
    // A ball: ramps and a ZX arc.
    run_state.arbor_check = 0;
    run_state.rapid_check = 0;
    put_tool(2, TOOL_BALL, 6);
    select(2);
    cut_move_info.line_no = 2;
    const double ramps[][6] = {{2, 12, 27, 18, 12, 24}, {18, 2, 26, 4, 16, 23}};
    for (const auto& m : ramps) {
      sweep_line(m, m + 3);
      record();
    }
    // The ZX arc over the top of a circle of radius 6 round (10, 10, 20).
    const int axes[3] = {2, 0, 1};
    std::memcpy(cut_move_info.plane_axes, axes, sizeof axes);
    cut_move_info.plane = 18;
    clear_move();
    const double zc[3] = {10, 10, 20};
    std::memcpy(cut_move_info.move_centre, zc, sizeof zc);
    cut_move_info.arc_start_radius = cut_move_info.arc_end_radius = 6;
    cut_move_info.arc_sweep = 1.6;
    const double zs[3] = {10 + 6 * std::sin(0.8), 10, 20 + 6 * std::cos(0.8)};
    const double ze[3] = {10 - 6 * std::sin(0.8), 10, 20 + 6 * std::cos(0.8)};
    sweep_line(zs, ze, CUT_MOTION_ARC_CW);
    record();
    cut_stop_workers();
    cut_free_worker_tables();
    cut_pool.slices = cut_pool.workers = 0;
    const size_t n = static_cast<size_t>(work_grid.cell_count);
    o.z.assign(work_layers.z, work_layers.z + n);
    o.attr.assign(work_layers.attr, work_layers.attr + n);
    o.line.assign(work_layers.line, work_layers.line + n);
    return o;
  };
  const Outcome base = run(0);
  int cut = 0, marked = 0;
  for (size_t i = 0; i < base.z.size(); ++i) {
    cut += base.z[i] < 30;
    marked += (base.attr[i] & CELL_PENKI) != 0;
  }
  ASSERT_GT(cut, 1000);
  ASSERT_GT(marked, 100);
  for (int slices : {1, 2, 4, 8}) {
    SCOPED_TRACE(slices);
    const Outcome o = run(slices);
    EXPECT_TRUE(o.z == base.z);
    EXPECT_TRUE(o.attr == base.attr);
    EXPECT_TRUE(o.line == base.line);
    EXPECT_EQ(o.results, base.results);
  }
}
