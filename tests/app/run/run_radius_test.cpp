// A RADIUS tool (D10, corner R2, centre disc 0.5 above the tip) on straight
// moves, cut by both engines and compared node by node with a brute-force
// envelope: the lowest point of the tool's profile over a dense sampling of
// the whole tool path. The profile is lowest on its ring (radius 3) and rises
// to the centre disc, so every node the ring passes over is cut to the tip's
// height, also behind the tool's start and under the previous positions.
// The per-step engine may leave a scallop between two steps of length s no
// higher than the corner arc's c - sqrt(c^2 - s^2 / 4); neither engine may cut
// below the envelope.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/numbers.h"
#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"

namespace {

constexpr double kR = 5, kC = 2, kH0 = 0.5;  // edge radius, corner radius, disc height
constexpr double kPitch = 0.5;
constexpr double kTop = 10;

// Height of the profile above the tip at distance r from the axis; a large
// value outside the cutting edge (nothing there reaches the work).
double profile(double r) {
  const double ring = kR - kC;
  const double s = std::sqrt(kC * kC - (kC - kH0) * (kC - kH0));
  const double rv = ring - s;  // the centre disc's radius
  if (r <= rv) return kH0;
  if (r > kR) return 1e9;
  return kC - std::sqrt(std::max(0.0, kC * kC - (ring - r) * (ring - r)));
}

struct Point {
  double x, y, z;
};

// The lowest tool surface over a node along a polyline of tip positions.
double envelope(const std::vector<Point>& path, double x, double y) {
  double best = kTop;
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    const Point a = path[k], b = path[k + 1];
    const double len = std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
    const int n = std::max(1, static_cast<int>(std::ceil(len / 0.002)));
    for (int i = 0; i <= n; ++i) {
      const double t = static_cast<double>(i) / n;
      const double px = a.x + (b.x - a.x) * t, py = a.y + (b.y - a.y) * t, pz = a.z + (b.z - a.z) * t;
      best = std::min(best, pz + profile(std::hypot(x - px, y - py)));
    }
  }
  return best;
}

class RadiusEnginesTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    write_text("atc.ttl", "MAGAZINE 06 RADIUS 10, 2, 0.5 \"D10 RADIUS\" LENGTH 50 PEN 7\n");
    ASSERT_EQ(run_driver_load_definitions(), 1);
  }
  void fresh_box() {
    const double lo[3] = {0, 0, 0}, hi[3] = {100, 60, kTop};
    ASSERT_EQ(run_driver_define_box(lo, hi, kPitch, kPitch), 1);
  }
  std::vector<float> run(const std::string& program, bool fast) {
    fresh_box();
    write_text("r.nc", "%\n" + program + "%\n");
    if (fast) {
      app_state.nc_path = "r.nc";
      app_state.nc_selected = 1;
      app_run_fast_simulation(run_driver_window(), CMD_FAST_RUN_SHOW_RESULT);
    } else {
      run_driver_start("r.nc", RUN_SHOW_RESULT);
    }
    run_driver_pump();
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_EQ(nc_alarm.code, 0);
    EXPECT_EQ(run_state.interference_code, 0);
    return std::vector<float>(work_layers.z, work_layers.z + work_grid.cell_count);
  }
};

}  // namespace

TEST_F(RadiusEnginesTest, BothEnginesCutTheEnvelopeOfTheRing) {
  struct Case {
    const char* name;
    Point to;
  };
  // From X50 Y25 at Z8 (2 below the top).
  const Case cases[] = {
      {"+X", {60, 25, 8}},        {"-X", {40, 25, 8}},      {"+Y", {50, 35, 8}},
      {"-Y", {50, 15, 8}},        {"diagonal", {58, 31, 8}}, {"steep diagonal", {47, 17, 8}},
      {"short +X", {51, 25, 8}},  {"short -Y", {50, 24.5, 8}}, {"ramp +X", {60, 25, 8.5}},
  };
  const double step = kPitch;  // PITCH(MOVE) follows the pitch in this box
  const double bound = kC - std::sqrt(kC * kC - step * step / 4) + 1e-4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string program = plat_format(
        "T6 M06\nG90 G17 G00 X50.0 Y25.0 Z20.0\nG01 Z8.0 F1000.0\nX%.3f Y%.3f Z%.3f\nG00 Z20.0\nM30\n", c.to.x,
        c.to.y, c.to.z);
    const std::vector<Point> path = {{50, 25, 20}, {50, 25, 8}, {c.to.x, c.to.y, c.to.z}, {c.to.x, c.to.y, 20}};
    std::vector<float> stepped;
    for (bool fast : {false, true}) {
      SCOPED_TRACE(fast ? "fast engine" : "per-step engine");
      const std::vector<float> z = run(program, fast);
      ASSERT_EQ(z.size(), static_cast<size_t>(work_grid.cell_count));
      // The fast engine steps a RADIUS tool's moves: the same work.
      if (fast) {
        EXPECT_TRUE(z == stepped);
      }
      stepped = z;
      int above = 0, below = 0;
      double worst_above = 0, worst_below = 0;
      const double lo_x = std::min(50.0, c.to.x) - kR - 1, hi_x = std::max(50.0, c.to.x) + kR + 1;
      const double lo_y = std::min(25.0, c.to.y) - kR - 1, hi_y = std::max(25.0, c.to.y) + kR + 1;
      for (int row = 0; row < work_grid.ny; ++row) {
        const double y = row * kPitch;
        for (int col = 0; col < work_grid.nx; ++col) {
          const double x = col * kPitch;
          const float got = z[static_cast<size_t>(row) * work_grid.nx + col];
          if (x < lo_x || x > hi_x || y < lo_y || y > hi_y) {
            ASSERT_EQ(got, kTop) << "X " << x << " Y " << y;  // nothing reaches it
            continue;
          }
          const double want = envelope(path, x, y);
          worst_above = std::max(worst_above, got - want);
          if (got > want + bound) ++above;
          if (got < want - 1e-4) ++below, worst_below = std::max(worst_below, want - got);
        }
      }
      EXPECT_EQ(above, 0) << "worst " << worst_above << " above the envelope";
      EXPECT_EQ(below, 0) << "worst " << worst_below << " below the envelope";
    }
  }
}

// The move start of the reported case: the ring passes over the plunge's
// centre disc as the tool leaves it, down to the tip's height.
TEST_F(RadiusEnginesTest, MoveStartLeavesNoIslandOfTheCentreDisc) {
  const std::string program = "T6 M06\nG90 G17 G00 X50.0 Y25.0 Z20.0\nG01 Z8.0 F1000.0\nX60.0\nG00 Z20.0\nM30\n";
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast engine" : "per-step engine");
    run(program, fast);
    for (double x = 48.5; x <= 51.0; x += kPitch) {
      SCOPED_TRACE(x);
      EXPECT_FLOAT_EQ(run_driver_height_at(x, 25), 8.0f);
    }
  }
}
