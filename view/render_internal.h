// Pieces shared by the full render and the incremental redraw: the walk over
// the visible cells in paint order, corner lookup, the batch of same-brush
// polygons and the wall rule.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "view/gdi.h"
#include "view/view.h"
#include "work/work.h"

// The four projected corners of a displayed cell: p00, p10, p01, p11.
struct CellCorners {
  PlatPoint p[4];
};

// True when the outer loop of the render runs over the columns.
inline bool view_columns_outer(int draw_case) {
  return draw_case == 2 || draw_case == 3 || draw_case == 4 || draw_case == 8 || draw_case == 9 ||
         draw_case == 10;
}

// True when the projected grid can be drawn: a work with heights, attribute
// bytes and a projection buffer for every node, and at least one cell.
bool view_grid_drawable();

inline PlatPoint view_node_point(int64_t index) {
  const int32_t* xy = work_layers.screen_xy;
  return PlatPoint{xy[2 * index], xy[2 * index + 1]};
}

inline CellCorners view_cell_corners(int i, int j, int dc, int dr) {
  const int64_t nx = work_grid.nx;
  const int64_t i00 = static_cast<int64_t>(j) * nx + i;
  CellCorners c;
  c.p[0] = view_node_point(i00);
  c.p[1] = view_node_point(i00 + dc);
  c.p[2] = view_node_point(i00 + dr * nx);
  c.p[3] = view_node_point(i00 + dr * nx + dc);
  return c;
}

// The visible cell range of one axis as lo..hi (clamped to the cells that
// exist), walked from first in steps of dir. False when no cell exists.
inline bool view_axis_cells(int start, int end, int dir, int last_cell, int* first, int* last, int* step) {
  if (last_cell < 0) return false;
  int lo = std::clamp(std::min(start, end), 0, last_cell);
  int hi = std::clamp(std::max(start, end), 0, last_cell);
  *step = dir < 0 ? -1 : 1;
  *first = *step > 0 ? lo : hi;
  *last = *step > 0 ? hi : lo;
  return true;
}

// True when the cell lies wholly to one side of r (corners on an edge count as inside).
inline bool view_cell_off_rect(const CellCorners& c, const PlatRect& r) {
  bool left = true, right = true, above = true, below = true;
  for (const PlatPoint& p : c.p) {
    left = left && p.x < r.left;
    right = right && p.x > r.right;
    above = above && p.y < r.top;
    below = below && p.y > r.bottom;
  }
  return left || right || above || below;
}

// Calls f(i, j, dc, dr, kc, kr) for every visible displayed cell, back to
// front, with the loop nesting of the azimuth sector.
template <class F>
void view_walk_visible_cells(F&& f) {
  const PaintOrder& o = paint_order;
  const ScreenGrid& s = screen_grid;
  int c0, c1, cs, r0, r1, rs;
  if (!view_axis_cells(s.col_start_cell, s.col_end_cell, o.col_dir, o.col_last_cell, &c0, &c1, &cs)) return;
  if (!view_axis_cells(s.row_start_cell, s.row_end_cell, o.row_dir, o.row_last_cell, &r0, &r1, &rs)) return;
  const int step = o.display_step;
  auto cell = [&](int kc, int kr) {
    const int dc = kc == o.col_last_cell ? o.last_col_width : step;
    const int dr = kr == o.row_last_cell ? o.last_row_width : step;
    f(kc * step, kr * step, dc, dr, kc, kr);
  };
  if (view_columns_outer(view_state.draw_order_case)) {
    for (int kc = c0;; kc += cs) {
      for (int kr = r0;; kr += rs) {
        cell(kc, kr);
        if (kr == r1) break;
      }
      if (kc == c1) break;
    }
  } else {
    for (int kr = r0;; kr += rs) {
      for (int kc = c0;; kc += cs) {
        cell(kc, kr);
        if (kc == c1) break;
      }
      if (kr == r1) break;
    }
  }
}

// Polygons of one brush collected for one fill call. Brush numbers index the
// shade ramps of gdi_objects; the fill goes straight onto the context's
// surface inside its clip (the render selects the null pen, so nothing is
// outlined).
struct PolygonBatch {
  static constexpr int kMaxPoints = 300;  // a batch is drawn once it holds more than 299 points
  static constexpr int kMaxPolygons = 128;
  PlatSurface* surface = nullptr;
  PlatRect clip;
  int brush = -1;
  int points = 0, polygons = 0;
  PlatPoint point[kMaxPoints + 4];
  int count[kMaxPolygons];

  // Binds the batch to the context's surface and clip; false without one.
  bool bind(PlatDC dc);
  void flush();
  void add(int brush_number, const PlatPoint* p, int n) {
    if (brush_number != brush || points >= kMaxPoints || polygons == kMaxPolygons) flush();
    brush = brush_number;
    for (int k = 0; k < n; ++k) point[points + k] = p[k];
    points += n;
    count[polygons++] = n;
  }
};

// Fills one polygon of a shade brush on the context (no batch).
void view_fill_shade_polygon(PlatDC dc, int brush_number, const PlatPoint* p, int n);

// Draws the cell's polygons: one quad when both triangles share a brush and
// face the viewer, else each facing triangle (triangle 2 first when
// tri2_first). Split cells close the batch after their first triangle, and a
// triangle seen from behind closes it too.
void view_emit_cell(PolygonBatch* batch, int i, int j, int dc, int dr, const CellCorners& c, bool tri2_first);

// Shade of a wall or box face with the given outward normal, in the WORK ramp.
int view_face_brush(float nx, float ny, float nz);

// ---- Cell blocks (view/cell_blocks.cpp) -------------------------------------------

// Screen bounds of the corners of a square of kBlock x kBlock displayed cells.
// A walk skips a block whose bounds lie wholly to one side of the area being
// drawn: every cell in it would fail the per-cell test anyway, so the image
// stays what the cell-by-cell walk draws.
struct ViewBlockBounds {
  int min_x, min_y, max_x, max_y;
};
struct ViewCellBlocks {
  static constexpr int kBlock = 16;
  unsigned serial = ~0u;  // the projection the bounds were measured for
  const int32_t* xy = nullptr;
  int nx = 0, ny = 0, step = 0, case_ = -1;
  int c_lo = 0, c_hi = -1, r_lo = 0, r_hi = -1;  // visible cell ranges
  int blocks_c = 0, blocks_r = 0;
  std::vector<ViewBlockBounds> box;
  int extent_x = 0, extent_y = 0;  // widest and tallest displayed cell seen on the screen
};
extern ViewCellBlocks view_cell_blocks;  // UI thread only (the walks only read it)

// The screen bounds of a cell's four corners.
inline ViewBlockBounds view_cell_box(const CellCorners& c) {
  ViewBlockBounds b{c.p[0].x, c.p[0].y, c.p[0].x, c.p[0].y};
  for (const PlatPoint& p : c.p) {
    b.min_x = std::min(b.min_x, p.x), b.max_x = std::max(b.max_x, p.x);
    b.min_y = std::min(b.min_y, p.y), b.max_y = std::max(b.max_y, p.y);
  }
  return b;
}

// Widens *wide and *tall to the cell's size on the screen; cells far off the
// screen (saturated points) say nothing about the view.
inline void view_widen_cell_extent(const ViewBlockBounds& cell, int* wide, int* tall) {
  if (cell.max_x - cell.min_x < 100000) *wide = std::max(*wide, cell.max_x - cell.min_x);
  if (cell.max_y - cell.min_y < 100000) *tall = std::max(*tall, cell.max_y - cell.min_y);
}

// The visible cell range of both axes (as lo..hi), false without cells.
bool view_visible_cells(int* c_lo, int* c_hi, int* r_lo, int* r_hi);
// Brings the block bounds up to date: measured again whole after a
// projection (or any change of the grid, the display step or the visible
// ranges) or when rebuild is set, else every block that the changed area d
// touches. A node that a step moved had its old position inside the dirty
// rectangle, so only blocks whose bounds meet the rectangle can hold one.
void view_update_cell_blocks(const DirtyRect& d, int c_lo, int c_hi, int r_lo, int r_hi, bool rebuild = false);
// Widens the extents of the blocks' record by the cell's screen size.
void view_take_cell_extent(const CellCorners& c);

inline bool view_block_off_rect(int kc, int kr, const PlatRect& r) {
  const ViewCellBlocks& k = view_cell_blocks;
  const ViewBlockBounds& b = k.box[static_cast<size_t>((kr - k.r_lo) / ViewCellBlocks::kBlock) * k.blocks_c +
                                   (kc - k.c_lo) / ViewCellBlocks::kBlock];
  return b.max_x < r.left || b.min_x > r.right || b.max_y < r.top || b.min_y > r.bottom;
}

// The last cell of the block of k along an axis walked in steps of dir, not
// beyond the walk's end.
inline int view_block_last(int k, int lo, int dir, int end) {
  constexpr int n = ViewCellBlocks::kBlock;
  if (dir > 0) return std::min(end, lo + ((k - lo) / n + 1) * n - 1);
  return std::max(end, lo + ((k - lo) / n) * n);
}

// The visible cells in paint order, with the nesting of the full render, as
// f(i, j, dc, dr); cells of blocks that lie off r are passed over a block at a
// time. The blocks must be up to date (view_update_cell_blocks). Safe to call
// from several render threads at once.
template <class F>
void view_walk_cells_near(const PlatRect& r, F&& f) {
  const PaintOrder& o = paint_order;
  const ScreenGrid& s = screen_grid;
  int c0, c1, cs, r0, r1, rs;
  if (!view_axis_cells(s.col_start_cell, s.col_end_cell, o.col_dir, o.col_last_cell, &c0, &c1, &cs)) return;
  if (!view_axis_cells(s.row_start_cell, s.row_end_cell, o.row_dir, o.row_last_cell, &r0, &r1, &rs)) return;
  const ViewCellBlocks& k = view_cell_blocks;
  const int step = o.display_step;
  auto width = [](int kk, int last_cell, int last_width, int st) { return kk == last_cell ? last_width : st; };
  auto cell = [&](int kc, int kr) {
    f(kc * step, kr * step, width(kc, o.col_last_cell, o.last_col_width, step),
      width(kr, o.row_last_cell, o.last_row_width, step));
  };
  // Lines of blocks along the outer axis with no block near r are passed
  // over whole.
  const bool cols_outer = view_columns_outer(view_state.draw_order_case);
  thread_local std::vector<uint8_t> line_on;
  const int lines = cols_outer ? k.blocks_c : k.blocks_r;
  line_on.assign(static_cast<size_t>(lines), 0);
  for (int br = 0; br < k.blocks_r; ++br) {
    for (int bc = 0; bc < k.blocks_c; ++bc) {
      const ViewBlockBounds& b = k.box[static_cast<size_t>(br) * k.blocks_c + bc];
      if (b.max_x < r.left || b.min_x > r.right || b.max_y < r.top || b.min_y > r.bottom) continue;
      line_on[static_cast<size_t>(cols_outer ? bc : br)] = 1;
    }
  }
  constexpr int n = ViewCellBlocks::kBlock;
  if (cols_outer) {
    for (int kc = c0;; kc += cs) {
      if (!line_on[static_cast<size_t>((kc - k.c_lo) / n)]) {
        kc = view_block_last(kc, k.c_lo, cs, c1);
      } else {
        for (int kr = r0;; kr += rs) {
          if (view_block_off_rect(kc, kr, r)) kr = view_block_last(kr, k.r_lo, rs, r1);
          else cell(kc, kr);
          if (kr == r1) break;
        }
      }
      if (kc == c1) break;
    }
  } else {
    for (int kr = r0;; kr += rs) {
      if (!line_on[static_cast<size_t>((kr - k.r_lo) / n)]) {
        kr = view_block_last(kr, k.r_lo, rs, r1);
      } else {
        for (int kc = c0;; kc += cs) {
          if (view_block_off_rect(kc, kr, r)) kc = view_block_last(kc, k.c_lo, cs, c1);
          else cell(kc, kr);
          if (kc == c1) break;
        }
      }
      if (kr == r1) break;
    }
  }
}
