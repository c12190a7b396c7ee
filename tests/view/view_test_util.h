// Shared set-up of the view tests: fresh view records, a camera placed by
// hand, and a block-shaped work of a given size.
#pragma once

#include <gtest/gtest.h>

#include "config/state.h"
#include "tests/work/work_test_util.h"
#include "view/gdi.h"
#include "view/view.h"

inline void reset_view_records() {
  view_state = ViewState{};
  view_light = ViewLight{};
  redraw_flags = RedrawFlags{};
  drag_state = DragState{};
  paint_order = PaintOrder{};
  screen_grid = ScreenGrid{};
  display_options = DisplayOptions{};
  color_set = ColorSet{};
  view_surface.view_rect = PlatRect{140, 15, 940, 615};
  view_surface.view_clip = view_surface.view_rect;
  view_surface.view_width = 800;
  view_surface.view_height = 600;
  work_view_hooks = WorkViewHooks{};
}

// The camera of the projection tests: zoom 2, rotation centre (100, 50, 25)
// at client pixel (400.5, 300.5), eye 2000 mm away.
inline void set_camera(double azimuth, double elevation, int perspective) {
  view_state.azimuth_deg = static_cast<float>(azimuth);
  view_state.elevation_deg = static_cast<float>(elevation);
  view_state.zoom = 2.0;
  view_state.rotation_centre[0] = 100;
  view_state.rotation_centre[1] = 50;
  view_state.rotation_centre[2] = 25;
  view_state.screen_centre[0] = 400.5;
  view_state.screen_centre[1] = 300.5;
  view_state.perspective = perspective;
  view_state.eye_distance = 2000.0;
  view_update_angles();
}

// The 21 x 21 block at pitch 1 seen from above at zoom 10 with node (10, 10)
// at client pixel (540, 315): node (c, r) lies at (440 + 10 c, 415 - 10 r).
// The caller made the block and projects the grid.
inline void aim_at_21_block_from_above() {
  set_camera(0, 0, 0);
  view_state.zoom = 10;
  view_state.rotation_centre[0] = view_state.rotation_centre[1] = 10;
  view_state.rotation_centre[2] = 10;
  view_state.screen_centre[0] = 540;
  view_state.screen_centre[1] = 315;
  view_compute_display_step(0);
  view_update_angles();
}

class ViewTest : public WorkTest {
 protected:
  void SetUp() override {
    WorkTest::SetUp();
    reset_view_records();
  }
  void TearDown() override {
    reset_view_records();
    WorkTest::TearDown();
  }
};
