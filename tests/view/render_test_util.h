// Shared set-up of the rendering and panel tests: the drawing objects, an
// off-screen image and a window surface of 800 x 520 pixels with the view
// rectangle right of the side panel, and a block with a ball groove cut into
// it by hand through the grid's height and attribute layers.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>

#include "config/plugins.h"
#include "platform/headless/text_recorder.h"
#include "platform/png.h"
#include "platform/window.h"
#include "tests/test_util.h"
#include "tests/view/view_test_util.h"
#include "view/render_internal.h"

class RenderTest : public ViewTest {
 protected:
  static constexpr int kWidth = 800, kHeight = 520;

  void SetUp() override {
    ViewTest::SetUp();
    plugin_registry = PluginRegistry{};
    gdi_objects = GdiObjects{};
    view_create_gdi_resources();
    ViewSurface& v = view_surface;
    plat_surface_resize(&v.view_bitmap, kWidth, kHeight);
    v.memory_dc = plat_create_dc(&v.view_bitmap);
    plat_surface_resize(&window, kWidth, kHeight);
    plat_surface_fill(&window, {0, 0, kWidth, kHeight}, kWindowMark);
    v.paint = plat_create_dc(&window);
    v.paint_window = 0;
    v.client_rect = PlatRect{0, 0, kWidth, kHeight};
    v.view_rect = v.view_clip = PlatRect{140, 15, kWidth, kHeight};
    v.view_width = kWidth - 140, v.view_height = kHeight - 15;
    v.view_centre[0] = (140 + kWidth) / 2, v.view_centre[1] = (15 + kHeight) / 2;
    gdi_objects.panel_font = plat_create_font("", 12, 400, false);
    view_init_panel_layout();
    dirty_rect = DirtyRect{};
    pending_blit_rect = PendingBlitRect{};
    panel_state = PanelState{};
    measure_state = MeasureState{};
    point_list.count = 0;
    mouse_mode = MOUSE_ROTATE;
    status_line_mode = STATUS_NO_PROGRAM;
    plat_text_clear_recorded();
  }
  void TearDown() override {
    plat_delete_dc(view_surface.paint);
    view_surface.paint = 0;
    view_delete_gdi_resources();
    plugin_registry = PluginRegistry{};
    app_state.english_ui = 0;
    ViewTest::TearDown();
  }

  // The camera looking at the whole work from the given angles, full detail.
  void look(double azimuth, double elevation) {
    view_state.azimuth_deg = static_cast<float>(azimuth);
    view_state.elevation_deg = static_cast<float>(elevation);
    view_state.perspective = 0;
    view_state.screen_centre[0] = view_surface.view_centre[0] + 0.5;
    view_state.screen_centre[1] = view_surface.view_centre[1] + 0.5;
    view_update_angles();
    view_centre_on_work_middle();
    view_fit_to_window();
    view_compute_display_step(0);
    ASSERT_EQ(view_project_work_grid(), 1);
  }

  // A 40 x 30 mm block at pitch 1 with its top at 20 and a groove along
  // Y = 15 from X = 5 to X = 35 cut by a ball of radius 5 whose centre runs at
  // Z = 20, marked with pen 1; one cell of pen 2 stands on the top.
  void make_grooved_block() {
    make_block(41, 31, 1.0, 20);
    for (int row = 0; row < 31; ++row) {
      for (int col = 5; col <= 35; ++col) {
        const double d = std::fabs(row - 15.0);
        if (d >= 5) continue;
        const int64_t i = static_cast<int64_t>(row) * 41 + col;
        work_layers.z[i] = static_cast<float>(20 - std::sqrt(25 - d * d));
        work_layers.attr[i] = static_cast<uint8_t>(1 << 1);
      }
    }
    for (int row = 25; row <= 26; ++row)
      for (int col = 30; col <= 31; ++col) work_layers.attr[row * 41 + col] = static_cast<uint8_t>(2 << 1);
    work_grid.state = WORK_CHANGED;
  }

  // The full render as the paint handler does it.
  void render() {
    const float up[3] = {0, 0, 1};
    view_compute_shade_index(up, &view_light.flat_shade);
    if (work_grid.state == WORK_BLOCK) view_draw_work_box();
    else view_draw_work_solid();
  }

  PlatColor image_at(int x, int y) const { return plat_surface_get(view_surface.view_bitmap, x, y); }
  PlatColor window_at(int x, int y) const { return plat_surface_get(window, x, y); }
  PlatColor shade(int brush) const { return gdi_objects.shade_colour[brush]; }

  // Pixels of the view area in the colour.
  int count_colour(const PlatSurface& s, PlatColor c) const {
    int n = 0;
    const PlatRect& r = view_surface.view_rect;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += plat_surface_get(s, x, y) == c;
    return n;
  }

  // Screen point of the middle of the triangle p00, p10, p01 of a cell.
  PlatPoint triangle1_middle(int i, int j, int d) const {
    const CellCorners c = view_cell_corners(i, j, d, d);
    return PlatPoint{(c.p[0].x + c.p[1].x + c.p[2].x) / 3, (c.p[0].y + c.p[1].y + c.p[2].y) / 3};
  }

  // Saves the surface as a PNG in a temporary folder and, for a person to
  // look at, in the build folder.
  void save_picture(const PlatSurface& s, const std::string& name) {
    TempDir dir;
    const std::string path = dir / name;
    ASSERT_EQ(plat_surface_save_png(s, path), 1);
    std::error_code ec;
    const std::filesystem::path build = std::filesystem::path(MILVEX_SOURCE_DIR) / "build";
    if (std::filesystem::is_directory(build, ec))
      std::filesystem::copy_file(path, build / name, std::filesystem::copy_options::overwrite_existing, ec);
  }

  static constexpr PlatColor kWindowMark = plat_rgb(1, 2, 3);
  PlatSurface window;
};
