// Pieces shared by the full render and the incremental redraw: the walk over
// the visible cells in paint order, corner lookup, the batch of same-brush
// polygons and the wall rule.
#pragma once

#include <algorithm>
#include <cstdint>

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

// A strip filter that keeps every strip.
struct ViewEveryStrip {
  bool operator()(int) const { return true; }
};

// Calls f(i, j, dc, dr, kc, kr) for every visible displayed cell, back to
// front, with the loop nesting of the azimuth sector. col_in(kc) and
// row_in(kr) may leave out whole cell columns or rows (strips that cannot
// reach the area being drawn); the order of the others does not change.
template <class F, class C = ViewEveryStrip, class R = ViewEveryStrip>
void view_walk_visible_cells(F&& f, C&& col_in = {}, R&& row_in = {}) {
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
      if (col_in(kc))
        for (int kr = r0;; kr += rs) {
          if (row_in(kr)) cell(kc, kr);
          if (kr == r1) break;
        }
      if (kc == c1) break;
    }
  } else {
    for (int kr = r0;; kr += rs) {
      if (row_in(kr))
        for (int kc = c0;; kc += cs) {
          if (col_in(kc)) cell(kc, kr);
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
