// Incremental redraw of the cut region: after a step only the cells under the
// changed screen rectangle are drawn again, with the shading of the full
// render, and the area is copied to the window now or left for the tool
// animation.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/app.h"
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

// Screen bounds of the corners of a square of kBlock x kBlock displayed
// cells. A redraw skips a block whose bounds lie wholly to one side of the
// redraw rectangle: every cell in it would fail the per-cell test anyway, so
// the image stays what the cell-by-cell walk draws, but a large grid is no
// longer walked cell by cell for a small change.
constexpr int kBlock = 16;
struct BlockBounds {
  int min_x, min_y, max_x, max_y;
};
struct BlockCache {
  unsigned serial = ~0u;
  const int32_t* xy = nullptr;
  int nx = 0, ny = 0, step = 0, case_ = -1;
  int c_lo = 0, c_hi = -1, r_lo = 0, r_hi = -1;  // visible cell ranges
  int blocks_c = 0, blocks_r = 0;
  std::vector<BlockBounds> box;
  int extent_x = 0, extent_y = 0;  // widest and tallest displayed cell seen on the screen
};

void take_extent(BlockCache* k, const CellCorners& c) {
  int x0 = c.p[0].x, x1 = x0, y0 = c.p[0].y, y1 = y0;
  for (const PlatPoint& p : c.p) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  // Cells far off the screen (saturated points) say nothing about the view.
  if (x1 - x0 < 100000) k->extent_x = std::max(k->extent_x, x1 - x0);
  if (y1 - y0 < 100000) k->extent_y = std::max(k->extent_y, y1 - y0);
}
BlockCache block_cache;  // UI thread only

// The visible cell range of both axes (as lo..hi), false without cells.
bool visible_cells(int* c_lo, int* c_hi, int* r_lo, int* r_hi) {
  const PaintOrder& o = paint_order;
  const ScreenGrid& s = screen_grid;
  int first, last, step;
  if (!view_axis_cells(s.col_start_cell, s.col_end_cell, o.col_dir, o.col_last_cell, &first, &last, &step)) return false;
  *c_lo = std::min(first, last), *c_hi = std::max(first, last);
  if (!view_axis_cells(s.row_start_cell, s.row_end_cell, o.row_dir, o.row_last_cell, &first, &last, &step)) return false;
  *r_lo = std::min(first, last), *r_hi = std::max(first, last);
  return true;
}

int cell_width(int k, int last_cell, int last_width, int step) { return k == last_cell ? last_width : step; }

// The bounds of one block from the current corners of its cells.
void measure_block(BlockCache* k, int bc, int br) {
  const PaintOrder& o = paint_order;
  const int step = o.display_step;
  BlockBounds b{VIEW_SCREEN_LIMIT, VIEW_SCREEN_LIMIT, -VIEW_SCREEN_LIMIT, -VIEW_SCREEN_LIMIT};
  const int kc0 = k->c_lo + bc * kBlock, kc1 = std::min(k->c_hi, kc0 + kBlock - 1);
  const int kr0 = k->r_lo + br * kBlock, kr1 = std::min(k->r_hi, kr0 + kBlock - 1);
  for (int kr = kr0; kr <= kr1; ++kr) {
    const int drw = cell_width(kr, o.row_last_cell, o.last_row_width, step);
    for (int kc = kc0; kc <= kc1; ++kc) {
      const CellCorners c = view_cell_corners(kc * step, kr * step, cell_width(kc, o.col_last_cell, o.last_col_width, step), drw);
      take_extent(k, c);
      for (const PlatPoint& p : c.p) {
        b.min_x = std::min(b.min_x, p.x), b.max_x = std::max(b.max_x, p.x);
        b.min_y = std::min(b.min_y, p.y), b.max_y = std::max(b.max_y, p.y);
      }
    }
  }
  k->box[static_cast<size_t>(br) * k->blocks_c + bc] = b;
}

// Brings the block bounds up to date: rebuilt after a projection (or any
// change of the grid, the display step or the visible ranges), else every
// block that the changed area touches is measured again. A node that a step
// moved had its old position inside the dirty rectangle, so only blocks whose
// bounds meet the rectangle can hold one.
void update_block_cache(const DirtyRect& d, int c_lo, int c_hi, int r_lo, int r_hi) {
  BlockCache& k = block_cache;
  const PaintOrder& o = paint_order;
  const bool same = k.serial == view_projection_serial && k.xy == work_layers.screen_xy && k.nx == work_grid.nx &&
                    k.ny == work_grid.ny && k.step == o.display_step && k.case_ == view_state.draw_order_case &&
                    k.c_lo == c_lo && k.c_hi == c_hi && k.r_lo == r_lo && k.r_hi == r_hi;
  if (same) {
    for (int br = 0; br < k.blocks_r; ++br) {
      for (int bc = 0; bc < k.blocks_c; ++bc) {
        const BlockBounds& b = k.box[static_cast<size_t>(br) * k.blocks_c + bc];
        if (b.max_x < d.min_x || b.min_x > d.max_x || b.max_y < d.min_y || b.min_y > d.max_y) continue;
        measure_block(&k, bc, br);
      }
    }
    return;
  }
  k.serial = view_projection_serial;
  k.xy = work_layers.screen_xy;
  k.nx = work_grid.nx, k.ny = work_grid.ny, k.step = o.display_step, k.case_ = view_state.draw_order_case;
  k.c_lo = c_lo, k.c_hi = c_hi, k.r_lo = r_lo, k.r_hi = r_hi;
  k.extent_x = k.extent_y = 0;
  k.blocks_c = (c_hi - c_lo) / kBlock + 1;
  k.blocks_r = (r_hi - r_lo) / kBlock + 1;
  k.box.assign(static_cast<size_t>(k.blocks_c) * k.blocks_r,
               BlockBounds{VIEW_SCREEN_LIMIT, VIEW_SCREEN_LIMIT, -VIEW_SCREEN_LIMIT, -VIEW_SCREEN_LIMIT});
  for (int br = 0; br < k.blocks_r; ++br)
    for (int bc = 0; bc < k.blocks_c; ++bc) measure_block(&k, bc, br);
}

bool block_off_rect(int kc, int kr, const PlatRect& r) {
  const BlockCache& k = block_cache;
  const BlockBounds& b = k.box[static_cast<size_t>((kr - k.r_lo) / kBlock) * k.blocks_c + (kc - k.c_lo) / kBlock];
  return b.max_x < r.left || b.min_x > r.right || b.max_y < r.top || b.min_y > r.bottom;
}

// The last cell of the block of k along an axis walked in steps of dir,
// not beyond the walk's end.
int block_last(int k, int lo, int dir, int end) {
  if (dir > 0) return std::min(end, lo + ((k - lo) / kBlock + 1) * kBlock - 1);
  return std::max(end, lo + ((k - lo) / kBlock) * kBlock);
}

// The visible cells in paint order, with the nesting of the full render;
// cells of blocks that lie off r are passed over a block at a time.
template <class F>
void walk_cells_near(const PlatRect& r, F&& f) {
  const PaintOrder& o = paint_order;
  const ScreenGrid& s = screen_grid;
  int c0, c1, cs, r0, r1, rs;
  if (!view_axis_cells(s.col_start_cell, s.col_end_cell, o.col_dir, o.col_last_cell, &c0, &c1, &cs)) return;
  if (!view_axis_cells(s.row_start_cell, s.row_end_cell, o.row_dir, o.row_last_cell, &r0, &r1, &rs)) return;
  const BlockCache& k = block_cache;
  const int step = o.display_step;
  auto cell = [&](int kc, int kr) {
    f(kc * step, kr * step, cell_width(kc, o.col_last_cell, o.last_col_width, step),
      cell_width(kr, o.row_last_cell, o.last_row_width, step));
  };
  // Lines of blocks along the outer axis with no block near r are passed
  // over whole.
  const bool cols_outer = view_columns_outer(view_state.draw_order_case);
  static std::vector<uint8_t> line_on;  // UI thread only
  const int lines = cols_outer ? k.blocks_c : k.blocks_r;
  line_on.assign(static_cast<size_t>(lines), 0);
  for (int br = 0; br < k.blocks_r; ++br) {
    for (int bc = 0; bc < k.blocks_c; ++bc) {
      const BlockBounds& b = k.box[static_cast<size_t>(br) * k.blocks_c + bc];
      if (b.max_x < r.left || b.min_x > r.right || b.max_y < r.top || b.min_y > r.bottom) continue;
      line_on[static_cast<size_t>(cols_outer ? bc : br)] = 1;
    }
  }
  if (cols_outer) {
    for (int kc = c0;; kc += cs) {
      if (!line_on[static_cast<size_t>((kc - k.c_lo) / kBlock)]) {
        kc = block_last(kc, k.c_lo, cs, c1);
      } else {
        for (int kr = r0;; kr += rs) {
          if (block_off_rect(kc, kr, r)) kr = block_last(kr, k.r_lo, rs, r1);
          else cell(kc, kr);
          if (kr == r1) break;
        }
      }
      if (kc == c1) break;
    }
  } else {
    for (int kr = r0;; kr += rs) {
      if (!line_on[static_cast<size_t>((kr - k.r_lo) / kBlock)]) {
        kr = block_last(kr, k.r_lo, rs, r1);
      } else {
        for (int kc = c0;; kc += cs) {
          if (block_off_rect(kc, kr, r)) kc = block_last(kc, k.c_lo, cs, c1);
          else cell(kc, kr);
          if (kc == c1) break;
        }
      }
      if (kr == r1) break;
    }
  }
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
  const BlockCache& k = block_cache;
  if (cell >= 1.0 && view_grid_drawable() && visible_cells(&c_lo, &c_hi, &r_lo, &r_hi)) {
    update_block_cache(DirtyRect{}, c_lo, c_hi, r_lo, r_hi);
    mx = std::max(mx, k.extent_x), my = std::max(my, k.extent_y);
    cx = std::max(cx, k.extent_x), cy = std::max(cy, k.extent_y);
  }
  *redraw_x = mx, *redraw_y = my, *copy_x = cx, *copy_y = cy;
}

int view_redraw_dirty_region(PlatDC target, int defer) {
  if (app_state.automatic_mode) return 0;
  const DirtyRect d = dirty_rect;
  if (d.max_x < d.min_x || d.max_y < d.min_y) return 0;
  if (!plat_dc_state(target)) return 0;
  const ViewSurface& v = view_surface;
  const PlatRect& vr = v.view_rect;
  int c_lo = 0, c_hi = -1, r_lo = 0, r_hi = -1;
  const bool cells = view_grid_drawable() && visible_cells(&c_lo, &c_hi, &r_lo, &r_hi);
  if (cells) update_block_cache(d, c_lo, c_hi, r_lo, r_hi);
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
      BlockCache& k = block_cache;
      refresh_wall_outlines(c_lo, c_hi, r_lo, r_hi);
      walk_cells_near(r, [&](int i, int j, int dcw, int drw) {
        const CellCorners c = view_cell_corners(i, j, dcw, drw);
        if (view_cell_off_rect(c, r)) return;
        // The cells drawn here are the ones that changed: their new size
        // widens the margins of the next redraws.
        take_extent(&k, c);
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
