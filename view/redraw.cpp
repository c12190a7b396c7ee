// Incremental redraw of the cut region: after a step only the cells under the
// changed screen rectangle are drawn again, with the shading of the full
// render, and the area is copied to the window now or left for the tool
// animation.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "config/state.h"
#include "platform/window.h"
#include "view/render_internal.h"

namespace {

int clamp_int(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, -VIEW_SCREEN_LIMIT, VIEW_SCREEN_LIMIT));
}


// Restores the clip the context had before the redraw.
struct SavedClip {
  PlatDC dc;
  bool set;
  PlatRect rect;
  explicit SavedClip(PlatDC d) : dc(d) {
    const PlatDCState* s = plat_dc_state(d);
    set = s && s->clip_set;
    rect = s ? s->user_clip : PlatRect{};
  }
  ~SavedClip() { plat_set_clip_rect(dc, set ? &rect : nullptr); }
};

// Copies the rectangle of the off-screen context to the main window and shows it.
void copy_to_window(PlatDC from, const PlatRect& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  ViewSurface& v = view_surface;
  if (plat_dc_state(v.paint)) {
    plat_bit_blt(v.paint, r.left, r.top, w, h, from, r.left, r.top);
    if (plat_is_window(v.paint_window)) plat_flush_window(v.paint_window, r);
    return;
  }
  const PlatWindow window = app_state.main_window;
  PlatSurface* surface = plat_window_surface(window);
  if (!surface) return;
  const PlatDC dc = plat_create_dc(surface);
  plat_bit_blt(dc, r.left, r.top, w, h, from, r.left, r.top);
  plat_delete_dc(dc);
  plat_flush_window(window, r);
}

// The outlines of the two side walls follow the current nodes of the front
// column and the front row (their bottom points stay).
void refresh_wall_outlines(int c_lo, int c_hi, int r_lo, int r_hi) {
  const PaintOrder& o = paint_order;
  ScreenGrid& s = screen_grid;
  const int64_t nx = work_grid.nx;
  const int step = o.display_step;
  auto node = [&](int col, int row) { return view_node_point(static_cast<int64_t>(row) * nx + col); };
  if (o.col_end_cell >= c_lo && o.col_end_cell <= c_hi) {
    for (int kr = r_lo; kr <= r_hi; ++kr) {
      const int j = kr * step;
      s.row_wall[kr] = node(o.col_end_index, j);
      if (kr == o.row_last_cell) s.row_wall[kr + 1] = node(o.col_end_index, j + o.last_row_width);
    }
  }
  if (o.row_end_cell >= r_lo && o.row_end_cell <= r_hi) {
    for (int kc = c_lo; kc <= c_hi; ++kc) {
      const int i = kc * step;
      s.col_wall[kc] = node(i, o.row_end_index);
      if (kc == o.col_last_cell) s.col_wall[kc + 1] = node(i + o.last_col_width, o.row_end_index);
    }
  }
}

}  // namespace

void view_redraw_margins(int* redraw_x, int* redraw_y, int* copy_x, int* copy_y) {
  // A lowered node changes the displayed cells around it, whose far corners
  // lie up to one displayed cell away on the screen: display_step grid cells
  // of a thinned grid (the last cell of a row or column may be wider), and a
  // cell seen corner-on is wider than its side. Cells of a pixel or more take
  // the widest cell that the projection shows (measured by the bounds).
  const PaintOrder& po = paint_order;
  const int widest = std::max({po.display_step, po.last_col_width, po.last_row_width, 1});
  const double cell = view_state.zoom * work_grid.pitch * widest;
  int mx = std::max(1, view_screen_int(cell)), my = mx;
  int cx = view_screen_int(cell + 0.5), cy = cx;
  int c_lo, c_hi, r_lo, r_hi;
  const ViewCellBlocks& k = view_cell_blocks;
  if (cell >= 1.0 && view_grid_drawable() && view_visible_cells(&c_lo, &c_hi, &r_lo, &r_hi)) {
    view_update_cell_blocks(DirtyRect{}, c_lo, c_hi, r_lo, r_hi);
    mx = std::max(mx, k.extent_x), my = std::max(my, k.extent_y);
    cx = std::max(cx, k.extent_x), cy = std::max(cy, k.extent_y);
  }
  *redraw_x = mx, *redraw_y = my, *copy_x = cx, *copy_y = cy;
}

int view_redraw_dirty_region(PlatDC target, int defer) {
  if (app_state.automatic_mode) return 0;
  // The nodes that a run in mode 1 lowered since the last frame get their
  // screen points now, once each, widening the region.
  cut_project_changed_nodes();
  const DirtyRect d = dirty_rect;
  if (d.max_x < d.min_x || d.max_y < d.min_y) return 0;
  if (!plat_dc_state(target)) return 0;
  const ViewSurface& v = view_surface;
  const PlatRect& vr = v.view_rect;
  int c_lo = 0, c_hi = -1, r_lo = 0, r_hi = -1;
  const bool cells = view_grid_drawable() && view_visible_cells(&c_lo, &c_hi, &r_lo, &r_hi);
  if (cells) view_update_cell_blocks(d, c_lo, c_hi, r_lo, r_hi);
  int mx, my, m2x, m2y;
  view_redraw_margins(&mx, &my, &m2x, &m2y);
  const PlatRect r{std::max(clamp_int(int64_t{d.min_x} - mx), vr.left), std::max(clamp_int(int64_t{d.min_y} - my), vr.top),
                   std::min(clamp_int(int64_t{d.max_x} + mx), vr.right),
                   std::min(clamp_int(int64_t{d.max_y} + my), vr.bottom)};
  {
    SavedClip saved(target);
    plat_set_clip_rect(target, &r);
    if (!plat_rect_empty(r)) plat_fill_rect_colour(target, r, color_set.background);
    PolygonBatch batch;
    if (!plat_rect_empty(r) && cells && batch.bind(target)) {
      const PaintOrder& o = paint_order;
      ScreenGrid& s = screen_grid;
      refresh_wall_outlines(c_lo, c_hi, r_lo, r_hi);
      view_walk_cells_near(r, [&](int i, int j, int dcw, int drw) {
        const CellCorners c = view_cell_corners(i, j, dcw, drw);
        if (view_cell_off_rect(c, r)) return;
        // The cells drawn here are the ones that changed: their new size
        // widens the margins of the next redraws.
        view_take_cell_extent(c);
        view_emit_cell(&batch, i, j, dcw, drw, c, false);
      });
      batch.flush();
      const int dc_case = view_state.draw_order_case;
      const bool cols_outer = view_columns_outer(dc_case);
      const bool x_wall = cols_outer || (dc_case != 0 && dc_case != 6);
      const bool y_wall = !cols_outer || (dc_case != 3 && dc_case != 9);
      if (x_wall)
        view_fill_shade_polygon(target, view_face_brush(o.col_end_index != 0 ? 1.0f : -1.0f, 0, 0), s.row_wall.data(),
                                static_cast<int>(s.row_wall.size()));
      if (y_wall)
        view_fill_shade_polygon(target, view_face_brush(0, o.row_end_index != 0 ? 1.0f : -1.0f, 0), s.col_wall.data(),
                                static_cast<int>(s.col_wall.size()));
    }
  }
  if (target == v.paint) return 1;
  const PlatRect& client = v.client_rect;
  if (!(d.max_x > vr.left && d.min_x < vr.right && d.max_y >= client.top && d.min_y < client.bottom)) return 1;
  // C with its right and bottom pixels included, as the dirty rectangle's maxima are.
  const int c_left = clamp_int(int64_t{d.min_x} - m2x), c_top = clamp_int(int64_t{d.min_y} - m2y);
  const int c_right = clamp_int(int64_t{d.max_x} + m2x), c_bottom = clamp_int(int64_t{d.max_y} + m2y);
  if (defer) {
    PendingBlitRect& p = pending_blit_rect;
    const bool empty = p.max_x < p.min_x || p.max_y < p.min_y;
    p.min_x = empty ? c_left : std::min(p.min_x, c_left);
    p.min_y = empty ? c_top : std::min(p.min_y, c_top);
    p.max_x = empty ? c_right : std::max(p.max_x, c_right);
    p.max_y = empty ? c_bottom : std::max(p.max_y, c_bottom);
    return 1;
  }
  // The copy takes the maxima in, so that a margin of 0 still shows the
  // changed pixels.
  const PlatRect c{c_left, c_top, c_right + 1, c_bottom + 1};
  const PlatRect copy = plat_rect_intersect(c, vr);
  if (!plat_rect_empty(copy)) copy_to_window(target, copy);
  return 1;
}
