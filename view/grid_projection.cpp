// The displayed grid: the display step that thins a large grid, the
// back-to-front paint order, the projection of the displayed nodes with their
// visible ranges, and the outlines of the two walls that face the viewer.
#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "config/state.h"
#include "work/work.h"
#include "view/render_pool.h"
#include "view/view.h"

namespace {

constexpr int kNoNode = INT_MAX;  // a visible range that no node widened

// Displayed nodes along one axis whose last grid index is last, and the width
// in grid nodes of its last displayed cell. A grid without nodes along the
// axis (no work) counts as one node.
void axis_nodes(int last, int step, int* nodes, int* last_width) {
  last = std::max(0, last);
  const int q = last / step;
  const int r = last - q * step;
  *nodes = r != 0 ? q + 2 : q + 1;
  *last_width = r != 0 ? r : step;
}

// The paint direction of one axis: ascending from cell 0 and index 0, or
// descending from the last cell and the last index.
void axis_order(bool ascending, int last_cell, int last_index, int step, int* start_cell, int* end_cell,
                int* start_index, int* end_index, int* dir, int* index_step) {
  *start_cell = ascending ? 0 : last_cell;
  *end_cell = ascending ? last_cell : 0;
  *start_index = ascending ? 0 : last_index;
  *end_index = ascending ? last_index : 0;
  *dir = ascending ? 1 : -1;
  *index_step = ascending ? step : -step;
}

// Visible node range of one axis as displayed cells, in paint order.
void axis_strips(int first, int last, int step, int last_index, int last_cell, int dir, int* start_cell,
                 int* end_cell) {
  const int first_cell = first >= 1 ? (first - step) / step : 0;
  const int last_c = last == last_index ? last_cell : last / step;
  *start_cell = dir > 0 ? first_cell : last_c;
  *end_cell = dir > 0 ? last_c : first_cell;
}

double height_at(int64_t index) { return work_layers.z ? work_layers.z[index] : work_grid.top_z; }

// True when the displayed counts were made for the current grid's size.
bool paint_order_fits_grid() {
  const PaintOrder& o = paint_order;
  int cols, rows, w;
  axis_nodes(work_grid.last_col, o.display_step, &cols, &w);
  axis_nodes(work_grid.last_row, o.display_step, &rows, &w);
  return o.display_step >= 1 && cols == o.col_nodes && rows == o.row_nodes &&
         o.col_end_index <= work_grid.last_col && o.row_end_index <= work_grid.last_row &&
         o.col_start_index <= work_grid.last_col && o.row_start_index <= work_grid.last_row;
}

PlatPoint project_point(double x, double y, double z) {
  PlatPoint p;
  view_project_point_int(x, y, z, &p.x, &p.y);
  return p;
}

}  // namespace

void view_compute_display_step(int flag) {
  const WorkGrid& g = work_grid;
  PaintOrder& o = paint_order;
  int step = 1;
  if (flag) {
    const double dots =
        display_options.optimize_drawing ? std::max(1.0, static_cast<double>(display_options.optimize_dots)) : 1.0;
    // A zero zoom or pitch gives an infinite quotient, which saturates; the
    // clamp below then takes the largest step the grid allows.
    const double q = dots / (view_state.zoom * g.pitch * 1.1111111111111112) + 0.5;
    step = view_screen_int(q != q ? 1.0 : q);
    step = std::min(step, std::min(g.last_col, g.last_row));
    step = std::max(step, 1);
  }
  o.display_step = step;
  axis_nodes(g.last_col, step, &o.col_nodes, &o.last_col_width);
  axis_nodes(g.last_row, step, &o.row_nodes, &o.last_row_width);
  o.col_last_node = o.col_nodes - 1;
  o.row_last_node = o.row_nodes - 1;
  o.col_last_cell = o.col_nodes - 2;
  o.row_last_cell = o.row_nodes - 2;
  o.col_nodes_2 = o.col_nodes + 2;
  o.row_nodes_2 = o.row_nodes + 2;
  cut_view_hooks.display_step = step;
  view_choose_paint_order();
}

void view_choose_paint_order() {
  PaintOrder& o = paint_order;
  const double az = view_state.azimuth;
  const int last_col = std::max(0, work_grid.last_col), last_row = std::max(0, work_grid.last_row);
  axis_order(az > 180.0, o.col_last_cell, last_col, o.display_step, &o.col_start_cell, &o.col_end_cell,
             &o.col_start_index, &o.col_end_index, &o.col_dir, &o.col_index_step);
  axis_order(az >= 90.0 && az <= 270.0, o.row_last_cell, last_row, o.display_step, &o.row_start_cell,
             &o.row_end_cell, &o.row_start_index, &o.row_end_index, &o.row_dir, &o.row_index_step);
}

void view_order_visible_strips() {
  const PaintOrder& o = paint_order;
  ScreenGrid& s = screen_grid;
  axis_strips(s.visible_col_first, s.visible_col_last, o.display_step, work_grid.last_col, o.col_last_cell,
              o.col_dir, &s.col_start_cell, &s.col_end_cell);
  axis_strips(s.visible_row_first, s.visible_row_last, o.display_step, work_grid.last_row, o.row_last_cell,
              o.row_dir, &s.row_start_cell, &s.row_end_cell);
}

unsigned view_projection_serial = 0;

int view_project_work_grid() {
  if (app_state.automatic_mode) return 1;
  const WorkGrid& g = work_grid;
  const PaintOrder& o = paint_order;
  ScreenGrid& s = screen_grid;
  if (g.state == WORK_NONE || g.nx < 1 || g.ny < 1 || !g.coord) return 1;
  if (g.state < WORK_CHANGED) redraw_flags.zoomed_in = 0;
  if (!paint_order_fits_grid()) view_compute_display_step(1);  // a new grid since the last step
  try {
    s.col_wall.resize(static_cast<size_t>(o.col_nodes_2));
    s.row_wall.resize(static_cast<size_t>(o.row_nodes_2));
  } catch (const std::bad_alloc&) {
    s.col_wall = {};
    s.row_wall = {};
    return 0;
  }

  // After a zoom-in about the screen centre no node outside the old visible
  // ranges can have come into view.
  const bool filter = redraw_flags.zoomed_in != 0;
  const int f_col0 = s.visible_col_first, f_col1 = s.visible_col_last;
  const int f_row0 = s.visible_row_first, f_row1 = s.visible_row_last;
  int col_first = kNoNode, col_last = 0, row_first = kNoNode, row_last = 0;

  const PlatRect& vr = view_surface.view_rect;
  const bool plan = view_state.elevation == 0.0;
  const double min_z = g.min_z;
  const double* coord = g.coord;
  // The nodes' screen points live with the grid (work_layers.screen_xy), so
  // the cutting kernels update the same points where they cut.
  int32_t* xy = work_layers.screen_xy;
  if (!xy) return 0;
  // Rows are projected in blocks on the render threads; each block keeps its
  // own visible ranges, merged afterwards (minima and maxima, so the result
  // does not depend on the split).
  struct Ranges {
    int col_first = kNoNode, col_last = 0, row_first = kNoNode, row_last = 0;
  };
  const int blocks = o.row_nodes * static_cast<int64_t>(o.col_nodes) < 65536
                         ? 1
                         : std::clamp(o.row_nodes / 8, 1, 4 * view_render_threads());
  std::vector<Ranges> parts(static_cast<size_t>(blocks));
  view_parallel_for(blocks, [&](int b) {
    Ranges r;  // kept here and stored at the end: neighbouring parts share cache lines
    const int k0 = static_cast<int>(static_cast<int64_t>(o.row_nodes) * b / blocks);
    const int k1 = static_cast<int>(static_cast<int64_t>(o.row_nodes) * (b + 1) / blocks);
    for (int kr = k0; kr < k1; ++kr) {
      const int row = view_display_index(kr, o.row_last_node, o.display_step, g.last_row);
      if (filter && (row < f_row0 || row > f_row1)) continue;
      bool row_visible = false;
      const int64_t base = static_cast<int64_t>(row) * g.nx;
      for (int kc = 0; kc < o.col_nodes; ++kc) {
        const int col = view_display_index(kc, o.col_last_node, o.display_step, g.last_col);
        if (filter && (col < f_col0 || col > f_col1)) continue;
        const int64_t index = base + col;
        int sx, sy;
        view_project_point(coord[col], coord[row], height_at(index), &sx, &sy);
        xy[2 * index] = sx;
        xy[2 * index + 1] = sy;
        if (sx <= vr.left || sx >= vr.right || sy >= vr.bottom) continue;
        int foot_y = sy;  // the node's foot at the bottom of the work must lie below the top
        if (!plan) {
          int fx;
          view_project_point(coord[col], coord[row], min_z, &fx, &foot_y);
        }
        if (foot_y <= vr.top) continue;
        r.col_first = std::min(r.col_first, col);
        r.col_last = std::max(r.col_last, col);
        row_visible = true;
      }
      if (row_visible) {
        r.row_first = std::min(r.row_first, row);
        r.row_last = std::max(r.row_last, row);
      }
    }
    parts[static_cast<size_t>(b)] = r;
  });
  for (const Ranges& r : parts) {
    col_first = std::min(col_first, r.col_first);
    col_last = std::max(col_last, r.col_last);
    row_first = std::min(row_first, r.row_first);
    row_last = std::max(row_last, r.row_last);
  }
  s.visible_col_first = col_first == kNoNode ? 0 : col_first;
  s.visible_col_last = col_last;
  s.visible_row_first = row_first == kNoNode ? 0 : row_first;
  s.visible_row_last = row_last;
  view_order_visible_strips();

  // The walls facing the viewer: the front row's and the front column's
  // profiles, closed along the bottom.
  const double front_y = coord[o.row_end_index];
  const double front_x = coord[o.col_end_index];
  const double last_x = coord[g.last_col], last_y = coord[g.last_row];
  for (int kc = 0; kc < o.col_nodes; ++kc) {
    const int col = view_display_index(kc, o.col_last_node, o.display_step, g.last_col);
    s.col_wall[kc] = project_point(coord[col], front_y, height_at(static_cast<int64_t>(o.row_end_index) * g.nx + col));
  }
  s.col_wall[o.col_nodes] = project_point(last_x, front_y, min_z);
  s.col_wall[o.col_nodes + 1] = project_point(0, front_y, min_z);
  for (int kr = 0; kr < o.row_nodes; ++kr) {
    const int row = view_display_index(kr, o.row_last_node, o.display_step, g.last_row);
    s.row_wall[kr] = project_point(front_x, coord[row], height_at(static_cast<int64_t>(row) * g.nx + o.col_end_index));
  }
  s.row_wall[o.row_nodes] = project_point(front_x, last_y, min_z);
  s.row_wall[o.row_nodes + 1] = project_point(front_x, 0, min_z);

  for (int k = 0; k < 4; ++k) {
    PlatPoint p = project_point(k >= 2 ? last_x : 0, k & 1 ? last_y : 0, min_z);
    s.bottom_corner_x[k] = p.x;
    s.bottom_corner_y[k] = p.y;
  }
  redraw_flags.zoomed_in = 0;
  ++view_projection_serial;
  return 1;
}
