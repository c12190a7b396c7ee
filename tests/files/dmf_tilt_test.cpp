// The tilted load: a model file turned about a horizontal axis on its way in
// gets the grid of its turned box, and its heights are laid on from above.
#include <cmath>

#include "tests/files/dmf_test_util.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void set_tilt(int axis, double degrees, double cx = 0, double cy = 0, double cz = 0) {
  tilt_settings.axis = axis;
  tilt_settings.cos_angle = std::cos(degrees * kPi / 180);
  tilt_settings.sin_angle = std::sin(degrees * kPi / 180);
  tilt_settings.centre[0] = cx;
  tilt_settings.centre[1] = cy;
  tilt_settings.centre[2] = cz;
}

TEST(TiltRotation, AxesAndCentre) {
  tilt_settings = TiltSettings{};
  struct Case {
    int axis;
    double in[3], out[3];
  } cases[] = {
      {0, {1, 2, 3}, {1, -3, 2}},  // about X by 90: y' = -z, z' = y
      {1, {1, 2, 3}, {3, 2, -1}},  // about Y by 90: z' = -x, x' = z
      {2, {1, 2, 3}, {-2, 1, 3}},  // about Z by 90: x' = -y, y' = x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    set_tilt(c.axis, 90);
    double p[3] = {c.in[0], c.in[1], c.in[2]};
    file_rotate_point_tilt(p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.out[i], 1e-12);
  }
  set_tilt(1, 90, 10, 0, 5);
  double p[3] = {10, 7, 6};  // one above the centre
  file_tilt_point_about_centre(p);
  EXPECT_NEAR(p[0], 11, 1e-12);
  EXPECT_NEAR(p[1], 7, 1e-12);
  EXPECT_NEAR(p[2], 5, 1e-12);
}

// A block of X 0..10, Y 0..2, Z 0..5 turned by 30 degrees about Y through the
// origin: its corners (x, z) go to (0, 0), (2.5, 4.330), (11.160, -0.670) and
// (8.660, -5), so the box is X 0..11.160, Z -5..4.330 and the grid 12 x 3.
// The top follows the turned top-left and top faces.
TEST_F(DmfTest, ATiltedBlockLoadsIntoItsTurnedBox) {
  DmfSpec d;
  d.kind = DMF_KIND_BLOCK;
  d.nx = 11;
  d.ny = 3;
  d.heights = {5.0f};
  d.bottom = 0;
  write_text(dir_ / "b.dmf", dmf_image(d));
  make_block(4, 4, 2.0, 1.0);
  set_tilt(1, 30);

  ASSERT_EQ(file_load_dmf_work(dir_ / "b.dmf", 1), DMF_LOADED);
  const WorkGrid& g = work_grid;
  const double c = std::cos(kPi / 6);
  EXPECT_EQ(g.nx, 12);
  EXPECT_EQ(g.ny, 3);
  EXPECT_EQ(g.pitch, 1.0);
  EXPECT_NEAR(g.origin_x, 0, 1e-12);
  EXPECT_NEAR(g.origin_y, 0, 1e-12);
  EXPECT_NEAR(g.box_min[2], -5, 1e-9);
  EXPECT_NEAR(g.box_max[2], 5 * c, 1e-9);
  EXPECT_NEAR(g.min_z, -5, 1e-9);
  EXPECT_NEAR(g.max_x, 11, 1e-12);
  EXPECT_NEAR(g.max_y, 2, 1e-12);
  EXPECT_EQ(g.state, WORK_CHANGED);
  EXPECT_EQ(pitch_settings.edit_pitch, 1.0);

  // Along the turned top-left face z = x * tan 60 up to x = 2.5, then along the
  // turned top face z = 4.330 - (x - 2.5) * tan 30.
  auto top = [&](double x) { return x <= 2.5 ? x * std::tan(kPi / 3) : 5 * c - (x - 2.5) * std::tan(kPi / 6); };
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 12; ++col) {
      SCOPED_TRACE(testing::Message() << "node " << col << ", " << row);
      EXPECT_NEAR(height(col, row), top(col), 1e-5);
      EXPECT_EQ(attr(col, row), 0);
      EXPECT_EQ(line(col, row), 0);
    }
  }
}

// A grid source turned about X: each source column is a profile in Y. A ramp
// rising along Y turned by -90 degrees about X through (0, 0, 0) stands its
// rows up: y' = z, z' = -y.
TEST_F(DmfTest, ATiltedGridAboutXLaysItsColumnsFromAbove) {
  DmfSpec d;
  d.nx = 2;
  d.ny = 3;
  d.pitch = d.pitch2 = 1.0;
  d.heights = {1, 1, 2, 2, 3, 3};  // rows at z = 1, 2, 3
  d.bottom = 0;
  write_text(dir_ / "g.dmf", dmf_image(d));
  make_block(2, 2, 1.0, 1.0);
  set_tilt(0, -90);

  ASSERT_EQ(file_load_dmf_work(dir_ / "g.dmf", 1), DMF_LOADED);
  const WorkGrid& g = work_grid;
  // Turned points (y, z) -> (z, -y): nodes (1, 0), (2, -1), (3, -2); bottom (0, 0), (0, -2).
  EXPECT_EQ(g.nx, 2);
  EXPECT_EQ(g.ny, 4);
  EXPECT_NEAR(g.origin_y, 0, 1e-12);
  EXPECT_NEAR(g.box_max[2], 0, 1e-12);
  EXPECT_NEAR(g.min_z, -2, 1e-12);
  for (int col = 0; col < 2; ++col) {
    EXPECT_NEAR(height(col, 0), 0, 1e-6);
    EXPECT_NEAR(height(col, 1), 0, 1e-6);   // from the edge (0, 0) -> (1, 0)
    EXPECT_NEAR(height(col, 2), -1, 1e-6);
    EXPECT_NEAR(height(col, 3), -2, 1e-6);
  }
}

TEST_F(DmfTest, ATiltedExtentBelowAPitchStillGivesTwoByTwo) {
  DmfSpec d;
  d.kind = DMF_KIND_BLOCK;
  d.nx = 2;
  d.ny = 2;
  d.heights = {0.1f};
  write_text(dir_ / "t.dmf", dmf_image(d));
  make_block(3, 3, 1.0, 1.0);
  set_tilt(1, 90);  // X extent becomes the 0.1 mm height
  ASSERT_EQ(file_load_dmf_work(dir_ / "t.dmf", 1), DMF_LOADED);
  EXPECT_EQ(work_grid.nx, 2);
  EXPECT_EQ(work_grid.ny, 2);
  EXPECT_EQ(work_grid.cell_count, 4);
}

TEST_F(DmfTest, ASavedWorkReadBackUntiltedIsTheSame) {
  make_varied_work();
  model_file_settings.save_level = 1;
  const std::vector<float> z = heights();
  ASSERT_EQ(file_save_dmf(dir_ / "w.dmf"), DMF_SAVED);
  set_tilt(1, 0);
  ASSERT_EQ(file_load_dmf_work(dir_ / "w.dmf", 1), DMF_LOADED);
  EXPECT_EQ(work_grid.nx, 4);
  EXPECT_EQ(work_grid.ny, 3);
  EXPECT_NEAR(work_grid.origin_x, 10, 1e-12);
  for (size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(work_layers.z[i], z[i], 1e-5) << i;
}

}  // namespace
