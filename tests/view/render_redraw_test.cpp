// The incremental redraw: only the dirty rectangle is drawn again, the result
// equals a full render there, and the area is copied to the window at once or
// left in the pending rectangle.
#include <vector>

#include "tests/view/render_test_util.h"

namespace {

class RedrawTest : public RenderTest {
 protected:
  // Lowers a 3 x 3 patch of nodes by 0.5 mm with pen 3, as a step of the kernel
  // would, and grows the dirty rectangle by the old and new screen positions.
  void cut_dimple(int col0, int row0) {
    for (int row = row0; row < row0 + 3; ++row) {
      for (int col = col0; col < col0 + 3; ++col) {
        const int64_t i = static_cast<int64_t>(row) * work_grid.nx + col;
        grow(view_node_point(i));
        work_layers.z[i] -= 0.5f;
        work_layers.attr[i] = static_cast<uint8_t>(3 << 1);
        int sx, sy;
        view_project_point(col, row, work_layers.z[i], &sx, &sy);
        work_layers.screen_xy[2 * i] = sx;
        work_layers.screen_xy[2 * i + 1] = sy;
        grow(PlatPoint{sx, sy});
      }
    }
  }
  void grow(PlatPoint p) {
    DirtyRect& d = dirty_rect;
    d.min_x = std::min(d.min_x, p.x), d.max_x = std::max(d.max_x, p.x);
    d.min_y = std::min(d.min_y, p.y), d.max_y = std::max(d.max_y, p.y);
  }
  // The redraw rectangle: the dirty rectangle with the redraw margins (at
  // least one cell), in the view.
  PlatRect redraw_rect() const {
    int mx, my, cx, cy;
    view_redraw_margins(&mx, &my, &cx, &cy);
    EXPECT_GE(mx, static_cast<int>(view_state.zoom * work_grid.pitch));
    EXPECT_GE(my, static_cast<int>(view_state.zoom * work_grid.pitch));
    const PlatRect& v = view_surface.view_rect;
    return PlatRect{std::max(dirty_rect.min_x - mx, v.left), std::max(dirty_rect.min_y - my, v.top),
                    std::min(dirty_rect.max_x + mx, v.right), std::min(dirty_rect.max_y + my, v.bottom)};
  }
  // The copy margins (at least half a cell, rounded).
  void copy_margins(int* x, int* y) const {
    int mx, my;
    view_redraw_margins(&mx, &my, x, y);
    EXPECT_GE(*x, static_cast<int>(view_state.zoom * work_grid.pitch + 0.5));
    EXPECT_GE(*y, static_cast<int>(view_state.zoom * work_grid.pitch + 0.5));
  }
  static bool inside(int x, int y, const PlatRect& r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  }
};

TEST_F(RedrawTest, OnlyTheDirtyRectangleChangesAndMatchesAFullRender) {
  make_grooved_block();
  look(315, 45);
  render();
  const PlatSurface before = view_surface.view_bitmap;
  cut_dimple(8, 22);
  const PlatRect r = redraw_rect();
  ASSERT_FALSE(plat_rect_empty(r));
  ASSERT_EQ(view_redraw_dirty_region(view_surface.memory_dc, 0), 1);
  const PlatSurface incremental = view_surface.view_bitmap;
  save_picture(incremental, "render_incremental.png");

  // A full render of the changed work, for comparison.
  render();
  const PlatSurface& full = view_surface.view_bitmap;
  int changed = 0, mismatches = 0, outside_changes = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const PlatColor a = plat_surface_get(incremental, x, y);
      if (inside(x, y, r)) {
        mismatches += a != plat_surface_get(full, x, y);
        changed += a != plat_surface_get(before, x, y);
      } else {
        outside_changes += a != plat_surface_get(before, x, y);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(outside_changes, 0);
  EXPECT_GT(changed, 20);  // the dimple shows
  // The floor of the dimple is level and carries pen 3.
  const PlatPoint floor = triangle1_middle(9, 23, 1);
  EXPECT_EQ(plat_surface_get(incremental, floor.x, floor.y), shade(RAMP_PEN3 + view_light.flat_shade));

  // The changed area, widened by the copy margin, reached the window at once; nothing else did.
  int m2x, m2y;
  copy_margins(&m2x, &m2y);
  const PlatRect c = plat_rect_intersect(
      PlatRect{dirty_rect.min_x - m2x, dirty_rect.min_y - m2y, dirty_rect.max_x + m2x + 1, dirty_rect.max_y + m2y + 1},
      view_surface.view_rect);
  int copied = 0, stray = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const PlatColor w = window_at(x, y);
      if (inside(x, y, c)) {
        copied += w == plat_surface_get(incremental, x, y);
        stray += w != plat_surface_get(incremental, x, y);
      } else {
        stray += w != kWindowMark;
      }
    }
  }
  EXPECT_EQ(copied, (c.right - c.left) * (c.bottom - c.top));
  EXPECT_EQ(stray, 0);
}

TEST_F(RedrawTest, DirtyRectangleCases) {
  make_grooved_block();
  look(315, 45);
  ASSERT_GT(view_state.zoom * work_grid.pitch, 1.0);
  render();
  int m2x, m2y;
  copy_margins(&m2x, &m2y);
  const struct {
    const char* what;
    DirtyRect dirty;
    int defer;
    bool draws;       // pixels of the image change
    bool copies;      // pixels reach the window
    PendingBlitRect pending;
  } cases[] = {
      {"empty", DirtyRect{}, 0, false, false, PendingBlitRect{}},
      {"outside the view", DirtyRect{-400, -300, 100, 120}, 0, false, false, PendingBlitRect{}},
      {"deferred", DirtyRect{400, 420, 200, 230}, 1, true, false, PendingBlitRect{400 - m2x, 200 - m2y, 420 + m2x, 230 + m2y}},
      {"deferred, partly off screen, unclamped", DirtyRect{-50, 150, 200, 230}, 1, true, false,
       PendingBlitRect{-50 - m2x, 200 - m2y, 150 + m2x, 230 + m2y}},
      {"at once", DirtyRect{400, 420, 200, 230}, 0, true, true, PendingBlitRect{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    render();
    plat_surface_fill(&view_surface.view_bitmap, view_surface.view_rect, kWindowMark);  // shows any redraw
    plat_surface_fill(&window, {0, 0, kWidth, kHeight}, kWindowMark);
    pending_blit_rect = PendingBlitRect{};
    dirty_rect = c.dirty;
    view_redraw_dirty_region(view_surface.memory_dc, c.defer);
    const int untouched = count_colour(view_surface.view_bitmap, kWindowMark);
    EXPECT_EQ(untouched < (kWidth - 140) * (kHeight - 15), c.draws);
    EXPECT_EQ(count_colour(window, kWindowMark) < (kWidth - 140) * (kHeight - 15), c.copies);
    EXPECT_EQ(pending_blit_rect.min_x, c.pending.min_x);
    EXPECT_EQ(pending_blit_rect.min_y, c.pending.min_y);
    EXPECT_EQ(pending_blit_rect.max_x, c.pending.max_x);
    EXPECT_EQ(pending_blit_rect.max_y, c.pending.max_y);
  }
}

TEST_F(RedrawTest, TinyCellsCopyWithoutMarginButRedrawWithOne) {
  make_grooved_block();
  look(315, 45);
  view_state.zoom = 0.4;  // a cell is less than half a pixel
  view_compute_display_step(0);
  ASSERT_EQ(view_project_work_grid(), 1);
  render();
  dirty_rect = DirtyRect{470, 470, 260, 260};
  view_redraw_dirty_region(view_surface.memory_dc, 1);
  EXPECT_EQ(pending_blit_rect.min_x, 470);
  EXPECT_EQ(pending_blit_rect.max_x, 470);
  EXPECT_EQ(pending_blit_rect.min_y, 260);
  EXPECT_EQ(pending_blit_rect.max_y, 260);
  // Copied at once, the one changed pixel still reaches the window.
  plat_surface_fill(&window, {0, 0, kWidth, kHeight}, kWindowMark);
  view_redraw_dirty_region(view_surface.memory_dc, 0);
  EXPECT_NE(window_at(470, 260), kWindowMark);
  EXPECT_EQ(window_at(471, 260), kWindowMark);
}

TEST_F(RedrawTest, RedrawIntoTheWindowDrawsThereAndCopiesNothing) {
  make_grooved_block();
  look(315, 45);
  render();
  const PlatSurface image = view_surface.view_bitmap;
  cut_dimple(20, 5);
  view_redraw_dirty_region(view_surface.paint, 0);
  EXPECT_LT(count_colour(window, kWindowMark), (kWidth - 140) * (kHeight - 15));
  // The off-screen image was not touched.
  EXPECT_EQ(view_surface.view_bitmap.pixels, image.pixels);
}

TEST_F(RedrawTest, AutomaticModeAndNoWorkDoNothingHarmful) {
  make_grooved_block();
  look(315, 45);
  render();
  const PlatSurface image = view_surface.view_bitmap;
  dirty_rect = DirtyRect{400, 420, 200, 230};
  app_state.automatic_mode = 1;
  EXPECT_EQ(view_redraw_dirty_region(view_surface.memory_dc, 0), 0);
  app_state.automatic_mode = 0;
  EXPECT_EQ(view_surface.view_bitmap.pixels, image.pixels);
  // A grid of 2 x 2 nodes and a context that is gone.
  make_block(2, 2, 1.0, 5);
  work_grid.state = WORK_CHANGED;
  look(315, 45);
  EXPECT_EQ(view_redraw_dirty_region(view_surface.memory_dc, 0), 1);
  EXPECT_EQ(view_redraw_dirty_region(0, 0), 0);
}

// A pass of a ball along a slanted path, step by step as the kernel cuts:
// every lowered node is re-projected by the kernel's own rule (the dirty
// rectangle takes the old position of displayed nodes and every new one),
// the changed region is redrawn after each step, and at the end the image
// must equal a full render of the cut work everywhere, at full detail and
// with the display thinned.
class RedrawSequenceTest : public RedrawTest {
 protected:
  void make_plain_block() {
    make_block(121, 91, 0.5, 20);
    work_grid.state = WORK_CHANGED;
  }
  // The camera of look() with the displayed grid thinned to the given step.
  void look_thinned(double azimuth, double elevation, int perspective, int step) {
    look(azimuth, elevation);
    view_state.perspective = perspective;
    view_update_angles();
    display_options.optimize_drawing = 1;
    display_options.optimize_dots = static_cast<float>(step * view_state.zoom * work_grid.pitch * 1.1111111111111112);
    view_compute_display_step(step == 1 ? 0 : 1);
    ASSERT_EQ(paint_order.display_step, step);
    ASSERT_EQ(view_project_work_grid(), 1);
  }
  // One step of the ball (radius in grid cells) centred on the node.
  void cut_ball_step(double col0, double row0, double radius, double depth, int pen) {
    const int nx = work_grid.nx;
    for (int row = 0; row < work_grid.ny; ++row) {
      for (int col = 0; col < nx; ++col) {
        const double d2 = ((col - col0) * (col - col0) + (row - row0) * (row - row0)) / (radius * radius);
        if (d2 >= 1) continue;
        const float z = static_cast<float>(20 - depth * std::sqrt(1 - d2));
        const int64_t i = static_cast<int64_t>(row) * nx + col;
        if (z >= work_layers.z[i]) continue;
        work_layers.z[i] = z;
        work_layers.attr[i] = static_cast<uint8_t>(pen << 1);
        cut_reproject_node(col, row, i, z);
      }
    }
  }
  int mismatches_against_full_render() {
    const PlatSurface incremental = view_surface.view_bitmap;
    render();
    const PlatSurface& full = view_surface.view_bitmap;
    const PlatRect& v = view_surface.view_rect;
    int n = 0;
    for (int y = v.top; y < v.bottom; ++y)
      for (int x = v.left; x < v.right; ++x) n += plat_surface_get(incremental, x, y) != plat_surface_get(full, x, y);
    return n;
  }
};

TEST_F(RedrawSequenceTest, IncrementalRedrawsEqualAFullRenderThinnedOrNot) {
  const struct {
    int step;
    double azimuth, elevation;
    int perspective;
  } cases[] = {
      {1, 315, 45, 0}, {2, 315, 45, 0}, {3, 315, 45, 0}, {6, 315, 45, 0}, {2, 30, 60, 0},
      {3, 200, 35, 0}, {4, 120, 50, 0}, {2, 315, 45, 1}, {5, 250, 30, 1}, {1, 0, 90, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << ", azimuth " << c.azimuth << ", elevation "
                                    << c.elevation << ", perspective " << c.perspective);
    make_plain_block();
    look_thinned(c.azimuth, c.elevation, c.perspective, c.step);
    render();
    for (int k = 0; k < 12; ++k) {
      dirty_rect = DirtyRect{};
      cut_ball_step(20 + 6.5 * k, 15 + 4.25 * k, 7, 3 + 0.25 * k, 1 + k % 3);
      view_redraw_dirty_region(view_surface.memory_dc, 0);
    }
    EXPECT_EQ(mismatches_against_full_render(), 0);
  }
}

}  // namespace
