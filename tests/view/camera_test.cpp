// The camera's projection, the draw-order sectors, fitting and the light vector.
#include <cmath>
#include <limits>

#include "tests/view/view_test_util.h"

namespace {

struct Corners {
  double azimuth, elevation;
  int perspective;
  int xy[8][2];  // corners of the box 0..200 x 0..100 x 0..50, X fastest, then Y, then Z
};

// Expected pixels worked out by hand from the projection rules for the
// camera of set_camera.
const Corners kCorners[] = {
    {315, 45, 0, {{188, 285}, {471, 485}, {329, 185}, {612, 385}, {188, 215}, {471, 415}, {329, 115}, {612, 315}}},
    {315, 45, 1, {{192, 286}, {473, 491}, {332, 190}, {613, 386}, {189, 215}, {474, 420}, {331, 120}, {617, 315}}},
    // Plan view: X to the right, Y up; Z does not matter.
    {0, 0, 1, {{200, 400}, {600, 400}, {200, 200}, {600, 200}, {200, 400}, {600, 400}, {200, 200}, {600, 200}}},
    {90, 0, 1, {{500, 500}, {500, 100}, {300, 500}, {300, 100}, {500, 500}, {500, 100}, {300, 500}, {300, 100}}},
    // Side view: the horizontal depth does not matter.
    {0, 90, 1, {{200, 350}, {600, 350}, {200, 350}, {600, 350}, {200, 250}, {600, 250}, {200, 250}, {600, 250}}},
    {180, 90, 1, {{600, 350}, {200, 350}, {600, 350}, {200, 350}, {600, 250}, {200, 250}, {600, 250}, {200, 250}}},
    // Perspective is skipped at the right angles even when it is on.
    {270, 45, 1, {{300, 194}, {300, 477}, {500, 194}, {500, 477}, {300, 123}, {300, 406}, {500, 123}, {500, 406}}},
    {30, 60, 1, {{272, 441}, {621, 336}, {178, 350}, {518, 252}, {271, 352}, {624, 250}, {175, 263}, {519, 168}}},
};

TEST_F(ViewTest, BoxCornersProjectForEveryCamera) {
  for (const Corners& c : kCorners) {
    SCOPED_TRACE(testing::Message() << "azimuth " << c.azimuth << " elevation " << c.elevation << " perspective "
                                    << c.perspective);
    set_camera(c.azimuth, c.elevation, c.perspective);
    for (int k = 0; k < 8; ++k) {
      int sx = 0, sy = 0;
      int ret = view_project_point(k & 1 ? 200 : 0, k & 2 ? 100 : 0, k & 4 ? 50 : 0, &sx, &sy);
      EXPECT_EQ(sx, c.xy[k][0]) << "corner " << k;
      EXPECT_EQ(sy, c.xy[k][1]) << "corner " << k;
      EXPECT_EQ(ret, sy);
    }
  }
}

TEST_F(ViewTest, UpdateAnglesTakesCosinesOfMinusTheElevation) {
  set_camera(315, 45, 1);
  EXPECT_DOUBLE_EQ(view_state.azimuth, 315.0);
  EXPECT_NEAR(view_state.sin_el, -std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(view_state.cos_el, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(view_state.view_vector[0], 0.5, 1e-15);
  EXPECT_NEAR(view_state.view_vector[1], -0.5, 1e-15);
  EXPECT_NEAR(view_state.view_vector[2], std::sqrt(0.5), 1e-15);
}

TEST_F(ViewTest, ScreenCoordinatesSaturateInsteadOfWrapping) {
  set_camera(0, 0, 1);
  view_state.zoom = 1e12;  // far beyond 16 and 32 bits
  int sx, sy;
  view_project_point(200, 100, 0, &sx, &sy);
  EXPECT_EQ(sx, VIEW_SCREEN_LIMIT);
  EXPECT_EQ(sy, -VIEW_SCREEN_LIMIT);
  view_project_point(0, 0, 0, &sx, &sy);
  EXPECT_EQ(sx, -VIEW_SCREEN_LIMIT);
  EXPECT_EQ(sy, VIEW_SCREEN_LIMIT);
  // A NaN coordinate lands off every screen, not on an undefined value.
  view_project_point(std::numeric_limits<double>::quiet_NaN(), 0, 0, &sx, &sy);
  EXPECT_EQ(sx, -VIEW_SCREEN_LIMIT);
  // A point at the eye in perspective: an infinite factor saturates.
  set_camera(30, 60, 1);
  view_state.eye_distance = 1e-300;
  view_project_point(1e308, -1e308, 1e308, &sx, &sy);
  EXPECT_LE(std::abs(sx), VIEW_SCREEN_LIMIT);
  EXPECT_LE(std::abs(sy), VIEW_SCREEN_LIMIT);
}

TEST(ViewCamera, DrawOrderCases) {
  const struct {
    double azimuth;
    int sector;
  } cases[] = {{0, 0},   {0.5, 1},  {45, 2},   {89.9, 2}, {90, 3},   {90.1, 4},  {135, 5},  {180, 6},
               {200, 7}, {225, 8},  {270, 9},  {300, 10}, {315, 11}, {359.9, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.azimuth);
    EXPECT_EQ(view_draw_order_case(c.azimuth), c.sector);
  }
}

TEST_F(ViewTest, FittingFillsNinetyPercentOfTheView) {
  make_block(101, 51, 1.0, 20);  // 100 x 50 x 20 mm
  set_camera(0, 0, 0);
  view_state.screen_centre[0] = 540.5;
  view_state.screen_centre[1] = 315.5;
  view_centre_on_work_middle();
  view_fit_to_window();
  // Plan view: 100 mm across at zoom 1 is 100 px; 0.9 * 800 / 100 and
  // 0.9 * 600 / 50 give 7.2 and 10.8.
  EXPECT_DOUBLE_EQ(view_state.zoom, 7.2);
  EXPECT_GE(paint_order.display_step, 1);
}

TEST_F(ViewTest, FittingADegenerateBoxOrATinyViewNeverDividesByZero) {
  make_block(2, 2, 1.0, 0);
  set_camera(0, 90, 0);  // side view of a flat work: every corner on one row
  view_surface.view_width = 0;
  view_surface.view_height = 0;
  view_fit_to_window();
  EXPECT_TRUE(std::isfinite(view_state.zoom));
  EXPECT_GT(view_state.zoom, 0);
}

TEST_F(ViewTest, CentringOnTheWorkMiddleUsesNodeCounts) {
  make_block(11, 21, 0.5, 30);
  view_state.rotation_centre[0] = view_state.rotation_centre[1] = view_state.rotation_centre[2] = -1;
  view_centre_on_work_middle();
  EXPECT_DOUBLE_EQ(view_state.rotation_centre[0], 2.75);
  EXPECT_DOUBLE_EQ(view_state.rotation_centre[1], 5.25);
  EXPECT_DOUBLE_EQ(view_state.rotation_centre[2], 15.0);
  // A cell beyond the grid takes its height from the nearest node.
  work_layers.z[20 * 11 + 10] = 7.5f;
  view_centre_on_cell(12, 25);
  EXPECT_DOUBLE_EQ(view_state.rotation_centre[0], 6.0);
  EXPECT_DOUBLE_EQ(view_state.rotation_centre[1], 12.5);
  EXPECT_DOUBLE_EQ(view_state.rotation_centre[2], 7.5);
}

TEST_F(ViewTest, NewGridCentresTheViewAndSetsTheEyeDistance) {
  view_install_work_hooks();
  make_block(201, 101, 1.0, 10);
  EXPECT_DOUBLE_EQ(view_state.rotation_centre[0], 100.5);
  EXPECT_DOUBLE_EQ(view_state.eye_distance, 2000.0);  // 20 x the middle's X of the work box
  EXPECT_TRUE(cut_view_hooks.project != nullptr);
}

TEST_F(ViewTest, AutomaticModeLeavesTheCameraAlone) {
  app_state.automatic_mode = 1;
  view_state.zoom = 3;
  view_fit_to_window();
  view_centre_on_work_middle();
  EXPECT_EQ(view_state.zoom, 3);
  EXPECT_EQ(view_state.rotation_centre[0], 100);
  app_state.automatic_mode = 0;
}

TEST_F(ViewTest, LightVectorFromAnglesAndFromADrag) {
  view_light.light_azimuth = 90;
  view_light.light_polar = 90;
  view_update_light_vector(1);
  EXPECT_NEAR(view_light.light_vector[0], 0, 1e-12);
  EXPECT_NEAR(view_light.light_vector[1], 1, 1e-12);
  EXPECT_NEAR(view_light.light_vector[2], 0, 1e-12);

  // A vector on the Z axis gives both angles 0.
  view_light.light_elevation = 0;
  view_light.drag_axis_angle = 0;
  view_light.drag_along = 0;
  view_light.drag_radius = 2;
  view_update_light_vector(2);
  EXPECT_DOUBLE_EQ(view_light.light_vector[2], 1);
  EXPECT_EQ(view_light.light_azimuth, 0);
  EXPECT_EQ(view_light.light_polar, 0);

  // Below the X axis: the azimuth comes out beyond 180.
  view_light.light_elevation = 90;  // all of the radius goes sideways
  view_light.drag_axis_angle = 0;
  view_light.drag_along = 1;
  view_light.drag_radius = -1;
  view_update_light_vector(2);
  EXPECT_NEAR(view_light.light_azimuth, 315, 1e-9);
  EXPECT_NEAR(view_light.light_polar, 90, 1e-6);
}

}  // namespace
