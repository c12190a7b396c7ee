// Mouse drags and the wheel move the camera by fixed amounts.
#include <cmath>

#include "platform/window.h"
#include "tests/view/view_test_util.h"

namespace {

class MouseDragTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    make_block(21, 21, 1.0, 10);
    view_surface.view_centre[0] = 400;
    view_surface.view_centre[1] = 300;
    set_camera(90, 45, 0);
    drag_state.cursor = PlatPoint{500, 300};
    mouse_mode = MOUSE_ROTATE;
  }
  void TearDown() override {
    mouse_mode = MOUSE_ROTATE;
    ViewTest::TearDown();
  }
};

TEST_F(MouseDragTest, RotateDragTurnsByTheTableAmounts) {
  // Horizontal: 400 px at centre X 400 is 72 steps of 2.5 degrees.
  view_drag_view(900, 300);
  EXPECT_DOUBLE_EQ(view_state.azimuth_deg, 270.0f);
  EXPECT_EQ(drag_state.spin_axis, 1);
  EXPECT_EQ(drag_state.spin_steps, 72);
  EXPECT_EQ(drag_state.cursor.x, 900);
  EXPECT_EQ(redraw_flags.full_render, 1);
  EXPECT_EQ(redraw_flags.moved, 1);

  // Dragging left wraps below zero.
  drag_state.cursor = PlatPoint{500, 300};
  view_drag_view(500 - 400 * 3 / 4, 300);  // 54 steps = 135 degrees back
  EXPECT_DOUBLE_EQ(view_state.azimuth_deg, 135.0f);
  EXPECT_EQ(drag_state.spin_steps, -54);

  // Vertical: dragging up raises the elevation, clamped to 90.
  drag_state.cursor = PlatPoint{500, 300};
  view_drag_view(500, 0);  // 36 steps = 90 degrees
  EXPECT_DOUBLE_EQ(view_state.elevation_deg, 90.0f);
  EXPECT_EQ(drag_state.spin_axis, 2);
  // Dragging down 100 px: 12 steps = 30 degrees lower.
  drag_state.cursor = PlatPoint{500, 0};
  view_drag_view(500, 100);
  EXPECT_DOUBLE_EQ(view_state.elevation_deg, 60.0f);
  EXPECT_EQ(drag_state.spin_steps, -12);
}

TEST_F(MouseDragTest, TinyMovementsAndClampedElevationChangeNothing) {
  view_drag_view(502, 300);  // |dx| + |dy| = 2
  EXPECT_EQ(drag_state.cursor.x, 500);
  EXPECT_EQ(redraw_flags.full_render, 0);
  // Already at 90: an upward drag only moves the remembered cursor.
  view_state.elevation_deg = 90;
  view_update_angles();
  view_drag_view(500, 200);
  EXPECT_EQ(drag_state.cursor.y, 200);
  EXPECT_EQ(redraw_flags.full_render, 0);
  // No work: nothing at all.
  work_grid.state = WORK_NONE;
  view_drag_view(900, 300);
  EXPECT_DOUBLE_EQ(view_state.azimuth_deg, 90.0f);
}

TEST_F(MouseDragTest, ZoomDragScalesByPowersOfOnePointOne) {
  mouse_mode = MOUSE_ZOOM;
  view_drag_view(500, 330);  // d = 30, c = 300: 1.1^2
  EXPECT_NEAR(view_state.zoom, 2.0 * 1.21, 1e-9);
  EXPECT_EQ(redraw_flags.zoomed_in, 1);
  EXPECT_EQ(drag_state.drag_tick, 0);
  view_drag_view(500, 300);  // back up: divided again
  EXPECT_NEAR(view_state.zoom, 2.0, 1e-9);
  EXPECT_EQ(redraw_flags.zoomed_out, 1);
  view_drag_view(540, 300);  // horizontal d = 40, c = 400
  EXPECT_NEAR(view_state.zoom, 2.0 * 1.21, 1e-9);
}

TEST_F(MouseDragTest, PanMovesTheCentreAgainstTheDrag) {
  set_camera(0, 0, 0);  // plan view: screen X is model X
  mouse_mode = MOUSE_PAN;
  int sx0, sy0, sx1, sy1;
  view_project_point(60, 40, 10, &sx0, &sy0);
  view_drag_view(520, 310);  // 20 px right, 10 px down at zoom 2
  view_project_point(60, 40, 10, &sx1, &sy1);
  EXPECT_EQ(sx1 - sx0, 20);  // the work follows the cursor
  EXPECT_EQ(sy1 - sy0, 10);
  EXPECT_EQ(redraw_flags.moved, 1);
}

TEST_F(MouseDragTest, WheelZoomsByNotches) {
  view_zoom_by_wheel(2);
  EXPECT_NEAR(view_state.zoom, 2.0 * 1.21, 1e-9);
  EXPECT_EQ(redraw_flags.zoomed_in, 1);
  view_zoom_by_wheel(0);  // zero counts as a step out
  EXPECT_NEAR(view_state.zoom, 2.0 * 1.21, 1e-9);
  EXPECT_EQ(redraw_flags.zoomed_out, 1);
  view_zoom_by_wheel(-2);
  EXPECT_NEAR(view_state.zoom, 2.0, 1e-9);
  // A huge roll keeps the zoom finite and positive.
  view_zoom_by_wheel(100000);
  EXPECT_TRUE(std::isfinite(view_state.zoom));
  view_zoom_by_wheel(-200000);
  EXPECT_GT(view_state.zoom, 0.0);
}

TEST_F(MouseDragTest, ScreenToWorldInvertsTheProjection) {
  view_state.screen_centre[0] = 140 + 400;
  view_state.screen_centre[1] = 15 + 300;
  for (double az : {0.0, 45.0, 135.0, 300.0}) {
    for (double el : {10.0, 45.0, 80.0}) {
      SCOPED_TRACE(testing::Message() << az << " " << el);
      set_camera(az, el, 0);
      view_state.screen_centre[0] = 540;
      view_state.screen_centre[1] = 315;
      double p[3];
      view_screen_to_world(600, 250, p);
      int sx, sy;
      view_project_point(p[0], p[1], p[2], &sx, &sy);
      EXPECT_NEAR(sx, 600, 1);
      EXPECT_NEAR(sy, 250, 1);
    }
  }
}

TEST_F(MouseDragTest, LightDragTurnsTheLightAzimuth) {
  mouse_mode = MOUSE_LIGHT;
  view_light.light_azimuth = 10;
  view_light.light_polar = 45;
  view_update_light_vector(1);
  view_drag_light_direction(900, 300);
  EXPECT_DOUBLE_EQ(view_light.light_azimuth, 190.0);
  EXPECT_EQ(drag_state.spin_axis, 1);
  drag_state.cursor = PlatPoint{500, 300};
  view_drag_light_direction(500, 200);  // 12 steps up
  EXPECT_EQ(drag_state.spin_axis, 2);
  const double* lv = view_light.light_vector;
  EXPECT_NEAR(lv[0] * lv[0] + lv[1] * lv[1] + lv[2] * lv[2], 1.0, 1e-9);
}

TEST_F(MouseDragTest, ZeroSizeViewNeverDividesByZero) {
  view_surface.view_centre[0] = view_surface.view_centre[1] = 0;
  view_surface.view_width = view_surface.view_height = 0;
  view_drag_view(900, 300);
  mouse_mode = MOUSE_ZOOM;
  drag_state.cursor = PlatPoint{0, 0};
  view_drag_view(50, 50);
  EXPECT_TRUE(std::isfinite(view_state.zoom));
  double p[3];
  view_state.zoom = 0;
  view_screen_to_world(10, 10, p);
  EXPECT_TRUE(std::isfinite(p[0]));
}

}  // namespace
