// Point-list curves: the basis, the rational curve of known shapes, span and
// curve lengths, the step walk, and point-list blocks read from programs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/nc/step_test_util.h"

namespace {

struct Ctrl {
  double x, y, z, w;
};

// Puts a curve into the point list as a block would leave it.
void set_curve(int order, const std::vector<Ctrl>& points, const std::vector<double>& knots) {
  nc_free_nurbs();
  nc_alloc_nurbs();
  NcPointList& pl = nc_point_list;
  pl.order = order;
  pl.count = static_cast<int>(points.size());
  pl.knot_count = static_cast<int>(knots.size());
  for (int i = 0; i < pl.count; ++i) {
    pl.x[i] = points[i].x;
    pl.y[i] = points[i].y;
    pl.z[i] = points[i].z;
    pl.weight[i] = points[i].w;
  }
  for (int i = 0; i < pl.knot_count; ++i) pl.knot[i] = knots[i];
}

const double kHalfRoot2 = std::sqrt(0.5);
// The quarter of the unit circle from (1, 0) to (0, 1) as a rational quadratic.
void set_quarter_circle() {
  set_curve(3, {{1, 0, 0, 1}, {1, 1, 0, kHalfRoot2}, {0, 1, 0, 1}}, {0, 0, 0, 1, 1, 1});
}

class NurbsTest : public ::testing::Test {
 protected:
  void SetUp() override { nc_test_reset(); }
  void TearDown() override { nc_free_nurbs(); }
};

TEST_F(NurbsTest, BasisIsAPartitionOfUnityAndZeroOutsideItsKnots) {
  const double knots[] = {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3};  // order 4, 7 points, a double knot at 2
  double basis[4];
  for (int span = 3; span <= 6; ++span) {
    if (!(knots[span] < knots[span + 1])) continue;
    for (double f : {0.0, 0.3, 0.7}) {
      const double u = knots[span] + f * (knots[span + 1] - knots[span]);
      SCOPED_TRACE(::testing::Message() << "span " << span << " u " << u);
      ASSERT_EQ(1, nc_eval_bspline_basis(4, 7, knots, span, u, basis));
      double sum = 0;
      for (double b : basis) {
        EXPECT_GE(b, -1e-12);
        sum += b;
      }
      EXPECT_NEAR(1.0, sum, 1e-12);
    }
  }
  // Spans outside the knot vector, and orders the arrays cannot hold, answer zeros.
  EXPECT_EQ(0, nc_eval_bspline_basis(4, 7, knots, 2, 0.5, basis));
  EXPECT_EQ(0, nc_eval_bspline_basis(4, 7, knots, 7, 0.5, basis));
  for (double b : basis) EXPECT_EQ(0, b);
  EXPECT_EQ(0, nc_eval_bspline_basis(0, 7, knots, 3, 0.5, basis));
  EXPECT_EQ(0, nc_eval_bspline_basis(NC_NURBS_MAX_ORDER + 1, 7, knots, 3, 0.5, basis));
}

TEST_F(NurbsTest, BezierBasisIsBernstein) {
  const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  double basis[4];
  const double u = 0.25, v = 1 - u;
  ASSERT_EQ(1, nc_eval_bspline_basis(4, 4, knots, 3, u, basis));
  const double want[4] = {v * v * v, 3 * u * v * v, 3 * u * u * v, u * u * u};
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(want[j], basis[j], 1e-15) << j;
}

TEST_F(NurbsTest, QuarterCircleLiesOnTheCircle) {
  set_quarter_circle();
  for (double u : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0}) {
    SCOPED_TRACE(u);
    double p[3];
    EXPECT_EQ(1, nc_eval_nurbs_point(2, u, p));
    EXPECT_NEAR(1.0, std::hypot(p[0], p[1]), 1e-12);
    EXPECT_EQ(0, p[2]);
  }
  double p[3];
  nc_eval_nurbs_point(2, 0.5, p);  // the middle of the arc is at 45 degrees
  EXPECT_NEAR(kHalfRoot2, p[0], 1e-12);
  EXPECT_NEAR(kHalfRoot2, p[1], 1e-12);
  nc_eval_nurbs_point(2, 1.0, p);  // the span's end is the last control point
  EXPECT_NEAR(0, p[0], 1e-12);
  EXPECT_NEAR(1, p[1], 1e-12);
}

TEST_F(NurbsTest, StraightLinesOfSeveralOrders) {
  struct Case {
    const char* name;
    int order;
    std::vector<Ctrl> points;
    std::vector<double> knots;
  } cases[] = {
      {"order 2", 2, {{0, 0, 0, 1}, {10, 0, -5, 1}}, {0, 0, 1, 1}},
      {"cubic with evenly spaced points", 4, {{0, 0, 0, 1}, {10 / 3.0, 0, -5 / 3.0, 1}, {20 / 3.0, 0, -10 / 3.0, 1}, {10, 0, -5, 1}},
       {0, 0, 0, 0, 1, 1, 1, 1}},
      {"equal weights other than 1 change nothing", 2, {{0, 0, 0, 3}, {10, 0, -5, 3}}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_curve(c.order, c.points, c.knots);
    const int span = c.order - 1;
    for (double u : {0.0, 0.25, 0.6, 1.0}) {
      double p[3];
      nc_eval_nurbs_point(span, u, p);
      EXPECT_NEAR(10 * u, p[0], 1e-12);
      EXPECT_NEAR(-5 * u, p[2], 1e-12);
    }
    EXPECT_NEAR(std::hypot(10.0, 5.0), nc_measure_nurbs_length(), 1e-9);
  }
}

TEST_F(NurbsTest, LengthsAreTenChordsPerUsedSpan) {
  set_quarter_circle();
  const double quarter = std::acos(-1.0) / 2;
  const double span = nc_measure_nurbs_span(2);
  EXPECT_LT(span, quarter);  // chords are shorter than the arc
  EXPECT_NEAR(quarter, span, 5e-3);
  EXPECT_DOUBLE_EQ(span, nc_measure_nurbs_length());
  EXPECT_EQ(0, nc_measure_nurbs_span(1));  // outside the curve
  EXPECT_EQ(0, nc_measure_nurbs_span(3));

  // Two spans with an empty one between: the empty span adds nothing.
  set_curve(2, {{0, 0, 0, 1}, {3, 4, 0, 1}, {3, 4, 0, 1}, {3, 4, 12, 1}}, {0, 0, 1, 1, 2, 2});
  EXPECT_NEAR(5, nc_measure_nurbs_span(1), 1e-12);
  EXPECT_EQ(0, nc_measure_nurbs_span(2));
  EXPECT_NEAR(12, nc_measure_nurbs_span(3), 1e-12);
  EXPECT_NEAR(17, nc_measure_nurbs_length(), 1e-12);
}

struct Walk {
  std::vector<std::vector<double>> points;
  std::vector<int> last;
  int stop_at = -1;
};
int record_step(void* context, int last) {
  Walk& w = *static_cast<Walk*>(context);
  w.points.push_back({nc_move.move_end[0], nc_move.move_end[1], nc_move.move_end[2]});
  w.last.push_back(last);
  return static_cast<int>(w.points.size()) == w.stop_at ? 7 : 0;
}

TEST_F(NurbsTest, StepWalkFollowsTheCurveToItsEnd) {
  set_quarter_circle();
  nc_block_state.motion = NC_POINT_LIST;
  Walk w;
  EXPECT_EQ(0, nc_step_nurbs_curve(0.1, record_step, &w));
  const int m = static_cast<int>(std::trunc(nc_measure_nurbs_span(2) / 0.1)) + 1;
  ASSERT_EQ(m, static_cast<int>(w.points.size()));
  double prev[2] = {1, 0};
  for (size_t i = 0; i < w.points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(1.0, std::hypot(w.points[i][0], w.points[i][1]), 1e-12);
    EXPECT_LE(std::hypot(w.points[i][0] - prev[0], w.points[i][1] - prev[1]), 0.11);  // even parameter steps, nearly even chords
    EXPECT_EQ(i + 1 == w.points.size() ? 1 : 0, w.last[i]);
    prev[0] = w.points[i][0];
    prev[1] = w.points[i][1];
  }
  EXPECT_EQ(0, w.points.back()[0]);  // exactly the span's end
  EXPECT_EQ(1, w.points.back()[1]);

  // A non-zero answer ends the walk and comes back.
  Walk stopped;
  stopped.stop_at = 3;
  EXPECT_EQ(7, nc_step_nurbs_curve(0.1, record_step, &stopped));
  EXPECT_EQ(3u, stopped.points.size());

  // A step of 0 (or not a number) gives one step per span instead of endless ones.
  Walk coarse;
  nc_step_nurbs_curve(0.0, record_step, &coarse);
  EXPECT_EQ(1u, coarse.points.size());
}

TEST_F(NurbsTest, DegenerateCurvesStayFinite) {
  struct Case {
    const char* name;
    int order;
    std::vector<Ctrl> points;
    std::vector<double> knots;
    double length;
  } cases[] = {
      {"all knots equal", 4, {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 1}, {3, 1, 0, 1}}, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"zero weights", 2, {{0, 0, 0, 0}, {4, 3, 0, 0}}, {0, 0, 1, 1}, 5},
      {"weights that cancel", 2, {{0, 0, 0, 1}, {4, 3, 0, -1}}, {0, 0, 1, 1}, -1},
      {"fewer points than the order", 4, {{0, 0, 0, 1}, {1, 1, 0, 1}}, {0, 0, 0, 0, 1, 1}, 0},
      {"decreasing knots", 2, {{0, 0, 0, 1}, {1, 0, 0, 1}}, {1, 1, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_curve(c.order, c.points, c.knots);
    const double length = nc_measure_nurbs_length();
    EXPECT_TRUE(std::isfinite(length));
    if (c.length >= 0) {
      EXPECT_NEAR(c.length, length, 1e-12);
    }
    Walk w;
    nc_step_nurbs_curve(0.5, record_step, &w);
    for (const auto& p : w.points)
      for (double v : p) EXPECT_TRUE(std::isfinite(v));
  }
}

// ---- Blocks in programs ----------------------------------------------------------------

// A caller that walks the curves as the run does (and then leaves the block
// as a rapid move) gets each point-list block from the trace's hook once,
// with the block's curve in the point list, and the moves around them as usual.
TEST_F(NurbsTest, TheTraceHandsEachPointListBlockToItsHook) {
  TempDir dir;
  write_text(dir / "prog.nc",
             "%\nG01 X0 Y0 F100\n"
             "G06.2 P2 K0. X0 Y0 F200\nK0. X10. Y10.\nK1.\nK1.\n"
             "G01 X20.\n"
             "G06.2 P3 K0. X20. Y0\nK0. X30. Y10.\nK0. X40. Y0\nK1.\nK1.\nK1.\n"
             "%\n");
  nc_test_reset();
  trace_apply_settings("decimal_point 3\n");
  nc_program.nc_path = dir / "prog.nc";
  struct Seen {
    std::vector<int> counts;
    std::vector<double> walk_end_x;
  } seen;
  auto on_point_list = [](void* context) {
    Seen& s = *static_cast<Seen*>(context);
    s.counts.push_back(nc_point_list.count);
    auto last = [](void*, int) { return 0; };
    nc_step_nurbs_curve(1.0, last, nullptr);
    s.walk_end_x.push_back(nc_move.end_point[0]);
    nc_block_state.motion = NC_RAPID;  // as the run leaves a walked curve
    return true;
  };
  TraceResult r = trace_run(1000, nullptr, &seen, on_point_list);
  ASSERT_EQ(0, r.alarm);
  EXPECT_EQ((std::vector<int>{2, 3}), seen.counts);
  ASSERT_EQ(2u, seen.walk_end_x.size());
  EXPECT_NEAR(10, seen.walk_end_x[0], 1e-9);
  EXPECT_NEAR(40, seen.walk_end_x[1], 1e-9);
  EXPECT_EQ(1u, r.moves.size());  // the G01 between the curves
}

TEST_F(NurbsTest, ProgramWithAPointListBlock) {
  TraceResult r = step_run(
      "%\nG01 X0 Y0 F100\n"
      "G06.2 P4 K0. X0 Y0 R1. F200\n"
      "K0. X10. Y10. R1.\n"
      "K0. X20. Y10. R2.\n"
      "K0. X30.\n"
      "K1.\nK1.\nK1.\nK1.\n"
      "G01 X40.\n%\n");
  ASSERT_EQ(0, r.alarm);
  // The trace leaves the curve to the run's stepping; the line after the
  // knots executes on its own, from the curve's end, at the block's feed.
  ASSERT_EQ(1u, r.moves.size());
  EXPECT_EQ("G01 40 10 0", step_end_text(r.moves[0]));
  EXPECT_NEAR(30, r.moves[0].start[0], 1e-12);
  EXPECT_NEAR(10, r.moves[0].start[1], 1e-12);
  EXPECT_EQ(200, r.moves[0].feed);

  // The block's curve is still in the point list.
  const NcPointList& pl = nc_point_list;
  ASSERT_EQ(1, pl.allocated);
  EXPECT_EQ(4, pl.count);
  EXPECT_EQ(4, pl.order);
  EXPECT_EQ(8, pl.knot_count);
  EXPECT_EQ('K', pl.knot_letter);
  const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(knots[i], pl.knot[i]) << i;
  EXPECT_EQ(2, pl.weight[2]);
  EXPECT_EQ(1, pl.weight[3]);  // R missing: 1
  EXPECT_EQ(10, pl.y[2]);
  EXPECT_EQ(10, pl.y[3]);  // Y missing: the previous point's
  double p[3];
  nc_eval_nurbs_point(3, 1.0, p);
  EXPECT_NEAR(30, p[0], 1e-12);
}

TEST_F(NurbsTest, BlockVariants) {
  struct Case {
    const char* name;
    std::string program;
    int count, order, knot_count;
    char letter;
    double end_x;
  } cases[] = {
      {"G132 reads Q knots", "%\nG132 P2 Q0. X0 R1. F100\nQ0. X5.\nQ1.\nQ1.\n%\n", 2, 2, 4, 'Q', 5},
      {"missing coordinates repeat the last point, X the start", "%\nG00 X7.\nG06.2 P2 K0. Y1. F100\nK0. Y2.\nK1.\nK1.\n%\n",
       2, 2, 4, 'K', 7},
      {"incremental points", "%\nG91\nG06.2 P2 K0. X1. F100\nK0. X1.\nK1.\nK1.\n%\n", 2, 2, 4, 'K', 2},
      {"no points: the line after the G06.2 line holds none", "%\nG06.2 P4 F100\nK0.\nK0.\nK1.\nK1.\nG01 X5.\n%\n", 0, 4,
       4, 'K', 5},
      {"the input ends inside the knots", "%\nG06.2 P4 K0. X0 F100\nK0. X1.\nK0. X2.\nK0. X3.\nK1.\n", 4, 4, 8, 'K', 3},
      {"an order beyond the arrays is capped", "%\nG06.2 P99 K0. X1. F100\nK1.\n%\n", 1, NC_NURBS_MAX_ORDER, 1 + NC_NURBS_MAX_ORDER,
       'K', 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceResult r = step_run(c.program);
    const NcPointList& pl = nc_point_list;
    EXPECT_EQ(c.count, pl.count);
    EXPECT_EQ(c.order, pl.order);
    EXPECT_EQ(c.knot_count, pl.knot_count);
    EXPECT_EQ(c.letter, pl.knot_letter);
    if (pl.count > 0) EXPECT_NEAR(c.end_x, pl.x[pl.count - 1], 1e-12);
    else EXPECT_EQ("G01 5 0 0", step_end_text(r.moves.back()));
    EXPECT_TRUE(std::isfinite(nc_measure_nurbs_length()));
    nc_free_nurbs();
  }
}

TEST_F(NurbsTest, MorePointsThanTheArraysHold) {
  std::string program = "%\nG06.2 P2 K0. X0 F100\n";
  for (int i = 1; i < NC_NURBS_POINTS + 20; ++i) program += "K" + std::to_string(i) + ". X" + std::to_string(i) + ".\n";
  program += "K99999.\nK99999.\nG01 X-1.\n%\n";
  TraceResult r = step_run(program);
  const NcPointList& pl = nc_point_list;
  EXPECT_EQ(NC_NURBS_POINTS, pl.count);
  EXPECT_EQ(NC_NURBS_POINTS + 2, pl.knot_count);
  EXPECT_EQ(99999, pl.knot[NC_NURBS_POINTS]);
  EXPECT_EQ(99999, pl.knot[NC_NURBS_POINTS + 1]);
  ASSERT_FALSE(r.moves.empty());
  EXPECT_EQ("G01 -1 0 0", step_end_text(r.moves.back()));  // the program stays in step
  EXPECT_TRUE(std::isfinite(nc_measure_nurbs_length()));
}

}  // namespace
