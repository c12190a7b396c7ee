// The work drawn into the off-screen image with a painter's algorithm: the
// displayed cells back to front as flat-shaded triangles or quads, the two
// walls that face the viewer last; an untouched block as a box; the mesh
// display as a wire-frame.
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "config/state.h"
#include "view/render_internal.h"
#include "view/render_pool.h"

namespace {

// Colour code of a corner: the pen number in pen colour mode, else the cut
// direction (1 up-cut, 2 down-cut, 3 vertical). Only the direction bits are
// taken, so a spare bit of the byte never selects a ramp that does not exist.
inline int corner_code(uint8_t a) {
  return color_set.colour_mode == 0 ? (a & CELL_PEN) >> 1 : (a & CELL_DIRECTION) >> 4;
}

// Code of a triangle: a non-zero code held by at least two corners, the only
// non-zero code when just one corner has one, else 0.
inline int triangle_code(int a, int b, int c) {
  if (a != 0 && (a == b || a == c)) return a;
  if (b != 0 && b == c) return b;
  const int nonzero = (a != 0) + (b != 0) + (c != 0);
  if (nonzero == 1) return a + b + c;
  return 0;
}

inline bool in_band(float z) {
  return z >= color_set.discoloration_lower && z <= color_set.discoloration_upper;
}

// Ramp base of a triangle, first match: alert, paint mark, pen or cut
// direction, discoloration band, plain work.
inline int triangle_ramp(bool painted, int code, float za, float zb, float zc) {
  if (run_state.move_state == MOVE_ALARM) return RAMP_ALERT;
  if (painted) return RAMP_PENKI;
  if (code != 0) return (code + 1) * VIEW_SHADES;
  if (color_set.discoloration_on == 1 && in_band(za) && in_band(zb) && in_band(zc)) return RAMP_WORK2;
  return RAMP_WORK;
}

// Normalises n in place and returns its brightness towards the viewer; 0 for
// a normal that cannot be normalised (it is then not drawn).
inline float facing(float n[3]) {
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(len > 0.0f) || !std::isfinite(len)) return 0.0f;
  n[0] /= len, n[1] /= len, n[2] /= len;
  const double* v = view_state.view_vector;
  return static_cast<float>(n[0] * v[0] + n[1] * v[1] + n[2] * v[2]);
}

bool begin_full_render(PlatDC* dc) {
  if (app_state.automatic_mode) return false;
  *dc = view_surface.memory_dc;
  if (!plat_dc_state(*dc)) return false;
  plat_set_clip_rect(*dc, &view_surface.view_clip);
  plat_fill_rect_colour(*dc, view_surface.view_rect, color_set.background);
  return true;
}

bool strictly_inside(const PlatPoint& p, const PlatRect& r) {
  return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
}


bool cell_degenerate(const CellCorners& c) {
  const bool same_x = c.p[0].x == c.p[1].x && c.p[0].x == c.p[2].x && c.p[0].x == c.p[3].x;
  const bool same_y = c.p[0].y == c.p[1].y && c.p[0].y == c.p[2].y && c.p[0].y == c.p[3].y;
  return same_x || same_y;
}

// Bands of the full render: about 24 pixel rows or more each, a few per
// render thread so that uneven bands even out.
int render_band_count(const PlatRect& clip) {
  const int rows = clip.bottom - clip.top;
  const int threads = view_render_threads();
  if (threads <= 1 || rows <= 0) return 1;
  return std::clamp(rows / 24, 1, 4 * threads);
}

// Band b of n: rows [top + rows * b / n, top + rows * (b + 1) / n) of clip.
PlatRect band_rect(const PlatRect& clip, int b, int n) {
  const int64_t rows = clip.bottom - clip.top;
  PlatRect r = clip;
  r.top = clip.top + static_cast<int>(rows * b / n);
  r.bottom = clip.top + static_cast<int>(rows * (b + 1) / n);
  return r;
}

// False when no pixel centre of rows [top, bottom) can lie inside the cell:
// all its corners above the band's first centre line or at or below its end.
inline bool cell_reaches_band(const CellCorners& c, int top, int bottom) {
  const ViewBlockBounds b = view_cell_box(c);
  return b.max_y >= top && b.min_y < bottom;
}

PlatPoint grid_node(int col, int row) { return view_node_point(static_cast<int64_t>(row) * work_grid.nx + col); }

void draw_walls_full() {
  const int c = view_state.draw_order_case;
  const ScreenGrid& s = screen_grid;
  const WorkGrid& g = work_grid;
  const PlatDC dc = view_surface.memory_dc;
  const int ncol = static_cast<int>(s.col_wall.size()), nrow = static_cast<int>(s.row_wall.size());
  if ((c <= 2 || c >= 10) && s.visible_row_first == 0)
    view_fill_shade_polygon(dc, view_face_brush(0, -1, 0), s.col_wall.data(), ncol);
  else if (c >= 4 && c <= 8 && s.visible_row_last == g.last_row)
    view_fill_shade_polygon(dc, view_face_brush(0, 1, 0), s.col_wall.data(), ncol);
  if (c >= 1 && c <= 5 && s.visible_col_first == 0)
    view_fill_shade_polygon(dc, view_face_brush(-1, 0, 0), s.row_wall.data(), nrow);
  else if (c >= 7 && s.visible_col_last == g.last_col)
    view_fill_shade_polygon(dc, view_face_brush(1, 0, 0), s.row_wall.data(), nrow);
}

}  // namespace

bool view_grid_drawable() {
  const WorkGrid& g = work_grid;
  if (g.state == WORK_NONE || g.nx < 2 || g.ny < 2 || !work_layers.z || !work_layers.attr) return false;
  if (!work_layers.screen_xy) return false;
  const PaintOrder& o = paint_order;
  // The paint order must describe this grid (a stale one would index past it).
  return o.col_last_node >= 1 && o.row_last_node >= 1 &&
         (o.col_last_cell * o.display_step + o.last_col_width) == g.last_col &&
         (o.row_last_cell * o.display_step + o.last_row_width) == g.last_row &&
         screen_grid.col_wall.size() == static_cast<size_t>(o.col_nodes_2) &&
         screen_grid.row_wall.size() == static_cast<size_t>(o.row_nodes_2);
}

void view_compute_shade_index(const float n[3], int* shade) {
  int g = static_cast<int>(24.5 * n[2]);
  const double* L = view_light.light_vector;
  const double* V = view_state.view_vector;
  const double r[3] = {2.0 * n[0] - L[0], 2.0 * n[1] - L[1], 2.0 * n[2] - L[2]};
  const double d = r[0] * V[0] + r[1] * V[1] + r[2] * V[2];
  int result = g;
  if (d > 0) {
    const double len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double t = len > 0 ? d / len : 0.0;
    const double t2 = t * t, t4 = t2 * t2;
    result = static_cast<int>(g + (49 - g) * (t4 * t4));
  }
  // A normal pointing below the horizon would give a negative shade, which
  // would take a brush of the ramp below (or none at all).
  *shade = std::clamp(result, 0, VIEW_SHADES - 1);
}

void view_shade_cell(int i, int j, int dc, int dr, int brush[2], float brightness[2]) {
  const int64_t nx = work_grid.nx;
  const int64_t i00 = static_cast<int64_t>(j) * nx + i, i10 = i00 + dc, i01 = i00 + dr * nx, i11 = i01 + dc;
  const float* z = work_layers.z;
  const uint8_t* a = work_layers.attr;
  const float z00 = z[i00], z10 = z[i10], z01 = z[i01], z11 = z[i11];
  const uint8_t a00 = a[i00], a10 = a[i10], a01 = a[i01], a11 = a[i11];
  const int c00 = corner_code(a00), c10 = corner_code(a10), c01 = corner_code(a01), c11 = corner_code(a11);
  const int code1 = triangle_code(c00, c10, c01), code2 = triangle_code(c10, c01, c11);
  const bool painted1 = (a00 & a10 & a01 & CELL_PENKI) != 0;
  const bool painted2 = (a10 & a01 & a11 & CELL_PENKI) != 0;
  const int ramp1 = triangle_ramp(painted1, code1, z00, z10, z01);

  if (z00 == z10 && z00 == z01 && z00 == z11) {
    // A level cell: the flat shade of the last full render; a coloured first
    // triangle colours the whole cell.
    const float b = static_cast<float>(view_state.cos_el);
    brightness[0] = brightness[1] = b;
    if (ramp1 != RAMP_WORK) {
      brush[0] = brush[1] = ramp1 + view_light.flat_shade;
      return;
    }
    const int ramp2 = triangle_ramp(painted2, code2, z10, z01, z11);
    brush[0] = b > 0 ? ramp1 + view_light.flat_shade : -1;
    brush[1] = b > 0 ? ramp2 + view_light.flat_shade : -1;
    return;
  }

  // The normals of the two triangle planes. For a cell that is not square
  // (the last displayed column or row of a thinned grid) the X slope is scaled
  // by dr / dc so that the normal is that of the plane through the corners.
  const float pitch = static_cast<float>(work_grid.pitch);
  const float sx = dc != dr ? static_cast<float>(dr) / static_cast<float>(dc) : 1.0f;
  float n1[3] = {(z00 - z10) * sx, z00 - z01, static_cast<float>(dr) * pitch};
  float n2[3] = {(z01 - z11) * sx, z10 - z11, static_cast<float>(dr) * pitch};
  brightness[0] = facing(n1);
  brightness[1] = facing(n2);
  int shade;
  if (brightness[0] > 0) {
    view_compute_shade_index(n1, &shade);
    brush[0] = ramp1 + shade;
  } else {
    brush[0] = -1;
  }
  if (brightness[1] > 0) {
    view_compute_shade_index(n2, &shade);
    brush[1] = triangle_ramp(painted2, code2, z10, z01, z11) + shade;
  } else {
    brush[1] = -1;
  }
}

bool PolygonBatch::bind(PlatDC dc) {
  const PlatDCState* d = plat_dc_state(dc);
  if (!d || !d->surface) return false;
  surface = d->surface;
  clip = d->clip;
  return true;
}

void PolygonBatch::flush() {
  if (polygons > 0 && brush >= 0 && brush < VIEW_SHADE_BRUSHES) {
    const PlatColor colour = gdi_objects.shade_colour[brush];
    for (int k = 0, at = 0; k < polygons; at += count[k], ++k)
      plat_fill_polygon(surface, clip, point + at, count[k], colour);
  }
  points = polygons = 0;
  brush = -1;
}

void view_fill_shade_polygon(PlatDC dc, int brush_number, const PlatPoint* p, int n) {
  const PlatDCState* d = plat_dc_state(dc);
  if (!d || !d->surface || brush_number < 0 || brush_number >= VIEW_SHADE_BRUSHES || n < 3) return;
  plat_fill_polygon(d->surface, d->clip, p, n, gdi_objects.shade_colour[brush_number]);
}

int view_face_brush(float nx, float ny, float nz) {
  const float n[3] = {nx, ny, nz};
  int shade;
  view_compute_shade_index(n, &shade);
  return RAMP_WORK + shade;
}

void view_emit_cell(PolygonBatch* batch, int i, int j, int dc, int dr, const CellCorners& c, bool tri2_first) {
  int brush[2];
  float bright[2];
  view_shade_cell(i, j, dc, dr, brush, bright);
  if (brush[0] >= 0 && brush[0] == brush[1]) {
    const PlatPoint quad[4] = {c.p[0], c.p[1], c.p[3], c.p[2]};
    batch->add(brush[0], quad, 4);
    return;
  }
  const PlatPoint tri[2][3] = {{c.p[0], c.p[1], c.p[2]}, {c.p[1], c.p[2], c.p[3]}};
  const int order[2] = {tri2_first ? 1 : 0, tri2_first ? 0 : 1};
  if (brush[0] < 0 || brush[1] < 0) {
    batch->flush();  // a triangle seen from behind closes the batch
    for (int t : order)
      if (brush[t] >= 0) batch->add(brush[t], tri[t], 3);
    return;
  }
  batch->add(brush[order[0]], tri[order[0]], 3);
  batch->flush();
  batch->add(brush[order[1]], tri[order[1]], 3);
}

void view_draw_work_solid() {
  PlatDC dc;
  if (!begin_full_render(&dc)) return;
  if (display_options.mesh_mode) {
    view_draw_work_wireframe();
    return;
  }
  if (view_grid_drawable()) {
    const WorkGrid& g = work_grid;
    const PlatRect& vr = view_surface.view_rect;
    const bool whole = strictly_inside(grid_node(0, 0), vr) && strictly_inside(grid_node(g.last_col, 0), vr) &&
                       strictly_inside(grid_node(0, g.last_row), vr) &&
                       strictly_inside(grid_node(g.last_col, g.last_row), vr);
    const bool tri2_first = view_state.draw_order_case <= 4;
    const PlatDCState* state = plat_dc_state(dc);
    if (state && state->surface) {
      // The image is cut into bands of pixel rows. Every band walks all cells
      // in paint order and draws those that reach it, clipped to the band, so
      // each pixel sees the same polygons in the same order as in one walk:
      // the image does not depend on the number of bands or threads.
      const PlatRect clip = state->clip;
      const int bands = render_band_count(clip);
      // Bounds of blocks of cells let each band pass over what cannot reach it;
      // measured afresh, since cuts may have moved nodes since the last frame.
      int c_lo, c_hi, r_lo, r_hi;
      const bool blocks = bands > 1 && view_visible_cells(&c_lo, &c_hi, &r_lo, &r_hi);
      if (blocks) view_update_cell_blocks(DirtyRect{}, c_lo, c_hi, r_lo, r_hi, true);
      view_parallel_for(bands, [&](int b) {
        PolygonBatch batch;
        batch.surface = state->surface;
        batch.clip = band_rect(clip, b, bands);
        const int top = batch.clip.top, bottom = batch.clip.bottom;
        if (top >= bottom) return;
        auto draw = [&](int i, int j, int dcw, int drw) {
          const CellCorners c = view_cell_corners(i, j, dcw, drw);
          if (!cell_reaches_band(c, top, bottom)) return;
          if (!whole && view_cell_off_rect(c, vr)) return;
          if (cell_degenerate(c)) return;
          view_emit_cell(&batch, i, j, dcw, drw, c, tri2_first);
        };
        if (blocks)
          view_walk_cells_near(batch.clip, draw);
        else
          view_walk_visible_cells([&](int i, int j, int dcw, int drw, int, int) { draw(i, j, dcw, drw); });
        batch.flush();
      });
      draw_walls_full();
    }
  }
  plat_set_clip_rect(dc, nullptr);
}

void view_draw_work_box() {
  PlatDC dc;
  if (!begin_full_render(&dc)) return;
  if (display_options.mesh_mode) {
    view_draw_work_wireframe();
    return;
  }
  if (view_grid_drawable()) {
    const WorkGrid& g = work_grid;
    const ScreenGrid& s = screen_grid;
    const int lc = g.last_col, lr = g.last_row;
    auto bottom = [&](int k) { return PlatPoint{s.bottom_corner_x[k], s.bottom_corner_y[k]}; };
    const PlatPoint top[4] = {grid_node(0, 0), grid_node(lc, 0), grid_node(lc, lr), grid_node(0, lr)};
    int top_brush = view_face_brush(0, 0, 1);
    if (work_layers.attr[0] == CELL_PENKI)
      top_brush += RAMP_PENKI;
    else if (color_set.discoloration_on == 1 && in_band(work_layers.z[0]))
      top_brush += RAMP_WORK2;
    view_fill_shade_polygon(dc, top_brush, top, 4);
    const int c = view_state.draw_order_case;
    if (c != 3 && c != 9) {
      if (c >= 4 && c <= 8) {
        const PlatPoint f[4] = {grid_node(0, lr), grid_node(lc, lr), bottom(3), bottom(1)};
        view_fill_shade_polygon(dc, view_face_brush(0, 1, 0), f, 4);
      } else {
        const PlatPoint f[4] = {grid_node(0, 0), bottom(0), bottom(2), grid_node(lc, 0)};
        view_fill_shade_polygon(dc, view_face_brush(0, -1, 0), f, 4);
      }
    }
    if (c != 0 && c != 6) {
      if (c >= 1 && c <= 5) {
        const PlatPoint f[4] = {grid_node(0, 0), grid_node(0, lr), bottom(1), bottom(0)};
        view_fill_shade_polygon(dc, view_face_brush(-1, 0, 0), f, 4);
      } else {
        const PlatPoint f[4] = {grid_node(lc, 0), bottom(2), bottom(3), grid_node(lc, lr)};
        view_fill_shade_polygon(dc, view_face_brush(1, 0, 0), f, 4);
      }
    }
  }
  plat_set_clip_rect(dc, nullptr);
}

void view_draw_work_wireframe() {
  if (app_state.automatic_mode) return;
  const PlatDC dc = view_surface.memory_dc;
  if (!plat_dc_state(dc)) return;
  plat_set_clip_rect(dc, &view_surface.view_clip);
  if (view_grid_drawable()) {
    const WorkGrid& g = work_grid;
    const PaintOrder& o = paint_order;
    const ScreenGrid& s = screen_grid;
    const PlatPen old_pen = plat_select_pen(dc, gdi_objects.work_pen);
    static std::vector<PlatPoint> line;  // UI thread only; keeps its capacity
    auto col_of = [&](int k) { return view_display_index(k, o.col_last_node, o.display_step, g.last_col); };
    auto row_of = [&](int k) { return view_display_index(k, o.row_last_node, o.display_step, g.last_row); };
    auto col_in = [&](int col) { return col >= s.visible_col_first && col <= s.visible_col_last; };
    auto row_in = [&](int row) { return row >= s.visible_row_first && row <= s.visible_row_last; };
    for (int kr = 0; kr < o.row_nodes; ++kr) {
      const int row = row_of(kr);
      if (!row_in(row)) continue;
      line.clear();
      for (int kc = 0; kc < o.col_nodes; ++kc)
        if (col_in(col_of(kc))) line.push_back(grid_node(col_of(kc), row));
      plat_polyline(dc, line.data(), static_cast<int>(line.size()));
    }
    for (int kc = 0; kc < o.col_nodes; ++kc) {
      const int col = col_of(kc);
      if (!col_in(col)) continue;
      line.clear();
      for (int kr = 0; kr < o.row_nodes; ++kr)
        if (row_in(row_of(kr))) line.push_back(grid_node(col, row_of(kr)));
      plat_polyline(dc, line.data(), static_cast<int>(line.size()));
    }
    auto bottom = [&](int k) { return PlatPoint{s.bottom_corner_x[k], s.bottom_corner_y[k]}; };
    const PlatPoint outline[5] = {bottom(0), bottom(2), bottom(3), bottom(1), bottom(0)};
    plat_polyline(dc, outline, 5);
    const bool col0 = s.visible_col_first == 0, col1 = s.visible_col_last == g.last_col;
    const bool row0 = s.visible_row_first == 0, row1 = s.visible_row_last == g.last_row;
    auto edge = [&](int col, int row, int corner) {
      const PlatPoint e[2] = {grid_node(col, row), bottom(corner)};
      plat_polyline(dc, e, 2);
    };
    if (col0 && row0) edge(0, 0, 0);
    if (col1 && row0) edge(g.last_col, 0, 2);
    if (col0 && row1) edge(0, g.last_row, 1);
    if (col1 && row1) edge(g.last_col, g.last_row, 3);
    plat_select_pen(dc, old_pen ? old_pen : gdi_objects.null_pen);
  }
  plat_set_clip_rect(dc, nullptr);
}

void view_draw_work_cell(PlatDC dc, int i, int j, int dc_nodes, int dr_nodes) {
  if (app_state.automatic_mode || !view_grid_drawable()) return;
  const WorkGrid& g = work_grid;
  if (i < 0 || j < 0 || dc_nodes < 1 || dr_nodes < 1 || i + dc_nodes > g.last_col || j + dr_nodes > g.last_row)
    return;
  PolygonBatch batch;
  if (!batch.bind(dc)) return;
  view_emit_cell(&batch, i, j, dc_nodes, dr_nodes, view_cell_corners(i, j, dc_nodes, dr_nodes), false);
  batch.flush();
}
