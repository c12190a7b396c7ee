// The sample program machines a box: facing, a pocket, a shoulder cut with
// radius compensation and four drilled holes.
#include <algorithm>
#include <cmath>

#include "tests/app/run/run_test_util.h"

namespace {

// Heights the sample program leaves, from its geometry (mm).
double expected_height(double x, double y) {
  double h = -0.5;  // facing
  if (x <= 5 || x >= 95 || y <= 5 || y >= 75) h = -2;  // shoulder outside the island (its edge included)
  // Pocket: the D16 R2 bull nose along the rectangle X38-62 Y36-44 at Z-5.
  const double dx = std::max({38 - x, 0.0, x - 62}), dy = std::max({36 - y, 0.0, y - 44});
  const double d = std::hypot(dx, dy);
  if (d <= 6) h = std::min(h, -5.0);
  else if (d <= 8) h = std::min(h, -5 + 2 - std::sqrt(4 - (d - 6) * (d - 6)));
  // Holes: the drill's profile with its tip at Z-10.
  const double holes[4][2] = {{15, 15}, {85, 15}, {85, 65}, {15, 65}};
  for (const auto& c : holes) {
    const double r = std::hypot(x - c[0], y - c[1]);
    if (r <= 4) h = std::min(h, -10 + cut_envelope_height(r));
  }
  return h;
}

int pen_at(double x, double y) { return (run_driver_attr_at(x, y) & CELL_PEN) >> 1; }

}  // namespace

// The sample controller reads 3 blocks ahead for the compensation; the same
// box must come out with the plain compensation step (0).
class SampleRunTest : public RunTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    if (GetParam() >= 0) cutter_comp.lookahead_blocks = GetParam();
  }
};

INSTANTIATE_TEST_SUITE_P(LookAhead, SampleRunTest, ::testing::Values(-1, 0),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param < 0 ? std::string("AsTheSampleController") : std::string("Plain");
                         });

TEST_P(SampleRunTest, MachinesTheBoxAsProgrammed) {
  run_driver_start("box_sample.nc", RUN_SHOW_RESULT);
  ASSERT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(run_state.interference_code, 0);
  EXPECT_EQ(nc_alarm.code, 0);
  EXPECT_EQ(current_tool.number, 10);

  struct Point {
    double x, y, z;
    int pen, line;
  } const points[] = {
      {50, 40, -5, 3, 0},    // pocket floor
      {50, 30, -5, 3, 0},    // the flat bottom reaches 6 mm beyond the path
      {50, 26, -0.5, 2, 0},  // outside the pocket: faced only
      {50, 65, -0.5, 2, 0},  // faced
      {2, 40, -2, 2, 41},    // shoulder on the left, cut by N350
      {97, 40, -2, 2, 0},    // shoulder on the right
      {6, 40, -0.5, 2, 0},   // island edge: the compensation keeps the tool outside
      {15, 15, -10, 6, 51},  // hole tips, drilled by the G81 block and its repeats
      {85, 15, -10, 6, 0},
      {85, 65, -10, 6, 0},
      {15, 65, -10, 6, 0},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(testing::Message() << "at " << p.x << ", " << p.y);
    EXPECT_NEAR(run_driver_height_at(p.x, p.y), p.z, 0.01);
    EXPECT_EQ(pen_at(p.x, p.y), p.pen);
    if (p.line) {
      EXPECT_EQ(run_driver_line_at(p.x, p.y), p.line);
    }
    EXPECT_NE(run_driver_line_at(p.x, p.y), 0);  // every node was cut
  }
  // The material below the floors stays.
  EXPECT_NEAR(work_grid.min_z, -30, 1e-6);

  // Removed volume against the geometry, integrated over the same nodes.
  const WorkGrid& g = work_grid;
  double expected = 0;
  for (int row = 0; row < g.ny; ++row)
    for (int col = 0; col < g.nx; ++col)
      expected += g.top_z - expected_height(g.origin_x + col * g.pitch, g.origin_y + row * g.pitch);
  expected *= g.cell_area;
  // The kernel's node heights match the geometry; what is left is float rounding.
  EXPECT_NEAR(run_driver_removed_volume(), expected, 0.001 * expected);
}

TEST_P(SampleRunTest, SkipAndRealModesCutTheSame) {
  run_driver_start("box_sample.nc", RUN_SHOW_RESULT);
  const double volume = run_driver_removed_volume();
  for (int mode : {RUN_REAL, RUN_SKIP}) {
    SCOPED_TRACE(mode);
    box(0.5);
    run_driver_start("box_sample.nc", mode);
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_NEAR(run_driver_removed_volume(), volume, 1e-6 * volume);
  }
}

TEST_P(SampleRunTest, WorkersCutLikeTheUiThread) {
  run_driver_start("box_sample.nc", RUN_SHOW_RESULT);
  const double volume = run_driver_removed_volume();
  cut_pool.slices = 4;
  cut_pool.workers = 3;
  cut_pool.min_parallel_nodes = 1;
  box(0.5);
  run_driver_start("box_sample.nc", RUN_SHOW_RESULT);
  EXPECT_EQ(cut_pool.running, 0);  // stopped at the end
  EXPECT_NEAR(run_driver_removed_volume(), volume, 1e-6 * volume);
}

TEST_P(SampleRunTest, PathModesCutNothing) {
  for (int mode : {RUN_TOOL_TIP_PATH, RUN_PROGRAMMED_PATH}) {
    run_driver_start("box_sample.nc", mode);
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_EQ(run_driver_removed_volume(), 0.0);
  }
}
