// The main window's paint handler: the drawing surfaces that follow the
// client size, the side panel when it needs it, the full render of the work
// into the off-screen image or the copy of that image, the corner axis
// indicator with the origin marks, and the difference strokes between the
// work and the reference model.
#include <algorithm>
#include <cmath>

#include "config/state.h"
#include "nc/nc.h"
#include "platform/window.h"
#include "view/render_internal.h"
#include "view/tool_figure.h"

namespace {

// Each paint works in layers. The client rectangle is taken first, because every later step draws
// with the sizes it sets, then come the panel, the view area, and last the tool and the axis
// marks. The rendered work is kept in the image behind view_surface.memory_dc, so a paint that
// finds nothing changed only copies it. The flags in redraw_flags decide between copying and
// rendering; resizing sets them and full_render clears them. Code that draws without a context
// argument, such as the side panel, finds its context in view_surface.paint, which is valid only
// while the handler holds it.
constexpr double kRadPerDeg = 0.0174532925199433;
// The off-screen image never grows beyond this many pixels each way, whatever
// size a display reports.
constexpr int kMaxImageSide = 16384;

// Takes the client rectangle into the surface record and the panel's edges
// that follow it, and makes sure the off-screen image covers both the
// desktop and the client area (a window may be larger than the desktop).
void take_client_rect(PlatWindow window) {
  ViewSurface& v = view_surface;
  const PlatRect client = plat_get_client_rect(window);
  v.client_rect = client;
  panel_layout.panel.bottom = client.bottom;
  panel_layout.status_text.right = client.right;
  // The view starts right of the 140 pixel panel and below the 15 pixel status line. The max keeps
  // it from turning inside out: a client 100 wide gives right = 140 and a width of 0, not -40.
  v.view_rect = PlatRect{140, 15, std::max(140, client.right), std::max(15, client.bottom)};
  v.view_clip = v.view_rect;
  const PlatRect desk = plat_get_desktop_rect();
  const int w = std::clamp(std::max(desk.right - desk.left, client.right), 1, kMaxImageSide);
  const int h = std::clamp(std::max(desk.bottom - desk.top, client.bottom), 1, kMaxImageSide);
  if (v.view_bitmap.width < w || v.view_bitmap.height < h) {
    // The image only grows. Taking the larger of old and new for each side stops a wider window
    // from cutting the height it already has.
    plat_surface_resize(&v.view_bitmap, std::max(w, v.view_bitmap.width), std::max(h, v.view_bitmap.height));
    redraw_flags.full_render = 1;  // the old image is gone
  }
  // The context is created once and afterwards only pointed at the bitmap again, which may just
  // have been resized.
  if (!plat_dc_state(v.memory_dc)) v.memory_dc = plat_create_dc(&v.view_bitmap);
  else plat_dc_set_surface(v.memory_dc, &v.view_bitmap);
  if (!plat_font_def(gdi_objects.panel_font)) gdi_objects.panel_font = plat_create_font("", 12, 400, false);
}

void fill_view_background(PlatDC dc) { plat_fill_rect_colour(dc, view_surface.view_rect, color_set.background); }

// Source and target use the same coordinates, so a pixel of the image lands on the same client
// pixel. Drawing code can therefore use one projection for both.
void copy_view_to_window(PlatDC window_dc) {
  const PlatRect& r = view_surface.view_rect;
  plat_bit_blt(window_dc, r.left, r.top, r.right - r.left, r.bottom - r.top, view_surface.memory_dc, r.left, r.top);
}

// The difference strokes of the ALWAYS difference display go into the image too.
void draw_difference(PlatDC mem) {
  const DisplayOptions& d = display_options;
  if (!d.difference_display) return;
  // Maps the option to the sign view_draw_model_difference expects: 2 becomes 1 (only work above
  // the model), 3 becomes -1 (only work below it), and other values become 0 for both.
  view_draw_model_difference(mem, d.difference_side == 2 ? 1 : d.difference_side == 3 ? -1 : 0);
}

// Renders into the memory context and then copies the result to the window. The difference strokes
// go in before the copy, so later paints that only copy still show them.
void full_render(PlatDC window_dc) {
  const PlatDC mem = view_surface.memory_dc;
  plat_select_pen(mem, gdi_objects.null_pen);
  const float up[3] = {0, 0, 1};
  view_compute_shade_index(up, &view_light.flat_shade);
  // Records the step and mesh mode this image is drawn with, since the options can change while
  // the image stays.
  redraw_flags.rendered_step = paint_order.display_step;
  redraw_flags.rendered_mesh = display_options.mesh_mode;
  const WorkGrid& g = work_grid;
  if (g.state != WORK_NONE && !view_grid_drawable()) view_project_work_grid();  // never projected yet
  if (g.state == WORK_CHANGED || (g.state != WORK_NONE && g.penki_state == 2)) {
    view_draw_work_solid();
    draw_difference(mem);
    copy_view_to_window(window_dc);
  } else if (g.state == WORK_BLOCK) {
    view_draw_work_box();
    draw_difference(mem);
    copy_view_to_window(window_dc);
  } else {
    // The remaining states fill the window only and leave the off-screen image as it was.
    fill_view_background(window_dc);
  }
  redraw_flags.zoomed_out = 0;
  redraw_flags.moved = 0;
  // Cleared after drawing. take_client_rect may have set the flag earlier in the same paint, and
  // this render has now answered it.
  redraw_flags.full_render = 0;
}

PlatPoint project(double x, double y, double z) {
  PlatPoint p;
  view_project_point_int(x, y, z, &p.x, &p.y);
  return p;
}

void segment(PlatDC dc, PlatPoint a, PlatPoint b) {
  const PlatPoint p[2] = {a, b};
  plat_polyline(dc, p, 2);
}

// Three axes of length d mm from the model point o.
void draw_axes_at(PlatDC dc, double ox, double oy, double oz, double d) {
  // The ends are projected as model points, not offset in pixels, so the axes turn and foreshorten
  // with the view.
  const PlatPoint o = project(ox, oy, oz);
  segment(dc, o, project(ox + d, oy, oz));
  segment(dc, o, project(ox, oy + d, oz));
  segment(dc, o, project(ox, oy, oz + d));
}

}  // namespace

// Returns 1 when the size of the view changed and a repaint was requested, otherwise 0. A
// minimized window is skipped, so the last real size is kept.
int view_resize_view_surface(PlatWindow window) {
  if (app_state.automatic_mode || !plat_is_window(window) || plat_is_iconic(window)) return 0;
  ViewSurface& v = view_surface;
  take_client_rect(window);
  const PlatRect& r = v.view_rect;
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The top left corner of the view is fixed, so comparing width and height is enough. With an
  // unchanged size only the panel is marked, and no repaint is requested here.
  if (w == v.view_width && h == v.view_height) {
    redraw_flags.panel_dirty = 1;
    return 0;
  }
  v.view_width = w;
  v.view_height = h;
  // A client of 800 by 600 gives a view of 660 by 585 with its centre at 470, 307; screen_centre
  // then holds 470.5 and 307.5.
  v.view_centre[0] = (r.left + r.right) / 2;
  v.view_centre[1] = (r.top + r.bottom) / 2;
  view_state.screen_centre[0] = v.view_centre[0] + 0.5;
  view_state.screen_centre[1] = v.view_centre[1] + 0.5;
  if (work_grid.state != WORK_NONE) view_project_work_grid();
  redraw_flags.full_render = 1;
  plat_invalidate(window, nullptr);
  return 1;
}

// Begin and end paint stay paired on every path, also in automatic mode or without a surface, when
// nothing is drawn between them.
void view_paint_main_window(PlatWindow window) {
  const PlatRect region = plat_begin_paint(window);
  PlatRect shown = region;
  PlatSurface* surface = plat_window_surface(window);
  if (!app_state.automatic_mode && surface) {
    ViewSurface& v = view_surface;
    take_client_rect(window);
    // The paint takes the window's drawing context; one taken outside the
    // paint handler comes back afterwards.
    const PlatDC outer_dc = v.paint;
    const PlatWindow outer_window = v.paint_window;
    const PlatDC dc = plat_create_dc(surface);
    v.paint = dc;
    v.paint_window = window;
    plat_set_bk_colour(dc, color_set.background);
    plat_select_font(dc, gdi_objects.panel_font);
    plat_select_pen(dc, gdi_objects.null_pen);

    RedrawFlags& f = redraw_flags;
    // The panel is left out only when view_only is set and the panel is not dirty. Both flags are
    // cleared below, so a view_only request counts for one paint.
    if (!f.view_only || f.panel_dirty) {
      view_paint_side_panel();
      // The panel is drawn outside the region begin_paint returned, so the top strip and the left
      // column are added to what end_paint is given.
      shown = plat_rect_union(shown, PlatRect{0, 0, v.client_rect.right, 15});
      shown = plat_rect_union(shown, PlatRect{0, 0, 140, v.client_rect.bottom});
    }
    f.view_only = 0;
    f.panel_dirty = 0;
    const bool running = run_state.run_mode != RUN_IDLE && !run_state.paused;
    // During an unpaused run each paint renders anew, whatever full_render says; otherwise the
    // stored image is reused until that flag is set.
    if (running || f.full_render) {
      full_render(dc);
    } else if (work_grid.state == WORK_NONE) {
      fill_view_background(dc);
    } else {
      copy_view_to_window(dc);
    }
    shown = plat_rect_union(shown, v.view_rect);
    // The tool and the axis indicator go onto the window context after the copy. Drawn into the
    // image they would remain there, and each later copy would show their old positions.
    if (display_options.tool_display && work_grid.state != WORK_NONE) {
      view_project_tool_figure(run_state.control_point);
      view_draw_tool_figure(dc);
    }
    view_draw_axis_indicator(dc);
    plat_delete_dc(dc);
    v.paint = outer_dc;
    v.paint_window = outer_window;
  }
  // The strips have fixed sizes and can reach past a very small window, so the region is cut to
  // the client area.
  plat_end_paint(window, plat_rect_intersect(shown, plat_get_client_rect(window)));
  panel_state.first_paint_done = 1;
}

void view_draw_axis_indicator(PlatDC dc) {
  if (app_state.automatic_mode || !plat_dc_state(dc)) return;
  const ViewState& s = view_state;
  const PlatRect old_clip = plat_get_clip_rect(dc);
  plat_set_clip_rect(dc, &view_surface.view_clip);
  const PlatPen old_pen = plat_select_pen(dc, gdi_objects.red_pen);
  const PlatPoint o{panel_layout.panel.right + 40, view_surface.client_rect.bottom - 40};
  const double e = s.elevation * kRadPerDeg;
  const double ce = std::cos(e), se = std::sin(e);
  // Screen y grows downwards, hence the subtractions. With cos_az = 1, sin_az = 0 and elevation 0,
  // X ends 30 pixels to the right, Y ends 30 pixels up, and Z falls onto the origin and gets no
  // letter.
  const PlatPoint end[3] = {
      {o.x + static_cast<int>(30 * s.cos_az), o.y - static_cast<int>(30 * s.sin_az * ce)},
      {o.x - static_cast<int>(30 * s.sin_az), o.y - static_cast<int>(30 * s.cos_az * ce)},
      {o.x, o.y - static_cast<int>(30 * se)},
  };
  for (int k = 0; k < 3; ++k) {
    segment(dc, o, end[k]);
    const double dx = end[k].x - o.x, dy = end[k].y - o.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) continue;  // an axis seen end-on has no letter
    // The letter is centred 6 pixels beyond the end, along the axis: an X end at o.x + 30 puts it
    // at o.x + 36. The division needs the zero length check above.
    const PlatPoint c{static_cast<int>(end[k].x + 6 * dx / len), static_cast<int>(end[k].y + 6 * dy / len)};
    auto at = [&](int x, int y) { return PlatPoint{c.x + x, c.y + y}; };
    if (k == 0) {
      segment(dc, at(-3, -3), at(4, 4));
      segment(dc, at(3, -3), at(-4, 4));
    } else if (k == 1) {
      const PlatPoint y[3] = {at(-3, -3), c, at(0, 4)};
      plat_polyline(dc, y, 3);
      segment(dc, c, at(4, -4));
    } else {
      const PlatPoint z[4] = {at(-3, -3), at(3, -3), at(-3, 3), at(4, 3)};
      plat_polyline(dc, z, 4);
    }
  }
  view_draw_origin_marks(dc);
  // If no pen was selected before, the null pen is chosen so that the red pen does not stay in the
  // context.
  plat_select_pen(dc, old_pen ? old_pen : gdi_objects.null_pen);
  plat_set_clip_rect(dc, &old_clip);
}

void view_draw_origin_marks(PlatDC dc) {
  if (app_state.automatic_mode || !display_options.basic_axis || work_grid.state == WORK_NONE) return;
  if (!plat_dc_state(dc) || !(view_state.zoom > 0)) return;
  const WorkGrid& g = work_grid;
  // The length in mm falls as the zoom rises: 15 at zoom 2, 60 at zoom 0.5. The check above
  // guarantees a positive divisor.
  const double d = 30.0 / view_state.zoom;
  const double* wo = work_placement.work_offset;
  const PlatPen old_pen = plat_select_pen(dc, gdi_objects.green_pen);
  // Model zero in grid-relative coordinates: with origin_x = -50 it lies 50 mm from the grid's
  // first column. Z is not shifted.
  draw_axes_at(dc, -g.origin_x, -g.origin_y, 0, d);
  if (wo[0] != 0 || wo[1] != 0 || wo[2] != 0) {
    plat_select_pen(dc, gdi_objects.red_pen);
    draw_axes_at(dc, wo[0] - g.origin_x, wo[1] - g.origin_y, wo[2], d);
  } else {
    // With no work offset both origins coincide. The red axes are then dotted over the green ones,
    // and the transparent mode keeps the gaps from being filled, so both colours show.
    const int old_mode = plat_set_bk_mode(dc, PLAT_TRANSPARENT);
    plat_select_pen(dc, gdi_objects.red_dot_pen);
    draw_axes_at(dc, -g.origin_x, -g.origin_y, 0, d);
    plat_set_bk_mode(dc, old_mode);
  }
  plat_select_pen(dc, gdi_objects.red_pen);
  const double* ps = nc_move.program_start;
  // The program start is counted from the work offset, so the offset is added before the shift
  // into the grid. The cross is sized in pixels and does not scale with the zoom.
  const PlatPoint p = project(ps[0] + wo[0] - g.origin_x, ps[1] + wo[1] - g.origin_y, ps[2] + wo[2]);
  segment(dc, PlatPoint{p.x - 2, p.y}, PlatPoint{p.x + 3, p.y});
  segment(dc, PlatPoint{p.x, p.y - 2}, PlatPoint{p.x, p.y + 3});
  plat_select_pen(dc, old_pen);
}

// Draws a stroke from model height to work height at each visible display node where they differ.
// A positive side keeps only work above the model, a negative one only work below, and 0 both. The
// model must have as many cells as the grid, because one index reads both layers.
int view_draw_model_difference(PlatDC dc, int side) {
  const WorkGrid& g = work_grid;
  const WorkLayers& l = work_layers;
  if (!dc || !l.model || l.model_cells != g.cell_count || !l.z || g.nx <= 0 || g.ny <= 0) return 0;
  const PaintOrder& o = paint_order;
  const ScreenGrid& sg = screen_grid;
  const PlatRect old_clip = plat_get_clip_rect(dc);
  plat_set_clip_rect(dc, &view_surface.view_clip);
  const PlatPen old_pen = plat_select_pen(dc, gdi_objects.plus_pen);
  for (int kr = 0; kr < o.row_nodes; ++kr) {
    const int row = view_display_index(kr, o.row_last_node, o.display_step, g.last_row);
    if (row < sg.visible_row_first || row > sg.visible_row_last) continue;
    for (int kc = 0; kc < o.col_nodes; ++kc) {
      const int col = view_display_index(kc, o.col_last_node, o.display_step, g.last_col);
      if (col < sg.visible_col_first || col > sg.visible_col_last) continue;
      // Widened before multiplying: row 50000 in a grid 50000 wide gives 2.5 billion, too much for
      // a 32-bit int.
      const int64_t k = static_cast<int64_t>(row) * g.nx + col;
      const float m = l.model[k], w = l.z[k];
      if (m <= WORK_MODEL_EMPTY || m == w) continue;
      // Model above the work: the work lies below it (minus pen), and the reverse.
      const bool below = m > w;
      // With model 5 and work 3, below is true: side 1 skips the cell, while -1 and 0 draw it with
      // the minus pen.
      if (below ? side > 0 : side < 0) continue;
      plat_select_pen(dc, below ? gdi_objects.minus_pen : gdi_objects.plus_pen);
      // The view projects grid-relative coordinates.
      const double x = col * g.pitch, y = row * g.pitch;
      PlatPoint p[2];
      view_project_point_int(x, y, m, &p[0].x, &p[0].y);
      view_project_point_int(x, y, w, &p[1].x, &p[1].y);
      plat_polyline(dc, p, 2);
    }
  }
  plat_select_pen(dc, old_pen);
  plat_set_clip_rect(dc, &old_clip);
  return 0;
}
