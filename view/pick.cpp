// Picking: the displayed node under a screen point or the cursor, and the
// pick on the work that measures the node, stores it in the point list, sets
// the watched node and shows the results in the side panel.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "config/services.h"
#include "config/state.h"
#include "nc/nc.h"
#include "view/gdi.h"
#include "view/render_internal.h"
#include "view/view.h"
#include "work/work.h"

namespace {

constexpr int kSoundTouch = 16;    // "touch": a pick in probe mode
constexpr int kSoundWorkset = 19;  // "workset": a measuring pick

void play(int index) {
  if (app_state.sound_on) shell_services.play_sound(index);
}

void no_cell(int* col, int* row) {
  *col = -1;
  *row = 0;
}

// The watch of the two watch modes is off: no node can be cut to stop the run.
void clear_watch() {
  work_grid.watched_height = 0;
  work_grid.watched_node = work_grid.cell_count + 1;
}

double height(int col, int row) {
  return work_layers.z[static_cast<int64_t>(row) * work_grid.nx + col];
}

// Radius along one axis through node k and its neighbours; at either end the
// second and second-last nodes stand in, so that the three nodes exist.
double axis_radius(int k, int last, double (*z_of)(int, int), int other) {
  if (last < 2) return VIEW_PLANE_RADIUS;
  const int m = std::clamp(k, 1, last - 1);
  const double zc = z_of(m, other);
  return view_neighbour_radius(z_of(m - 1, other) - zc, z_of(m + 1, other) - zc, work_grid.pitch);
}

double z_along_x(int col, int row) { return height(col, row); }
double z_along_y(int row, int col) { return height(col, row); }

}  // namespace

int view_find_cell_at_point(int x, int y, int* col, int* row) {
  no_cell(col, row);
  const PlatRect& r = view_surface.view_rect;
  if (!(x > r.left && x < r.right && y > r.top && y < r.bottom)) return 0;
  if (work_grid.state == WORK_NONE || !view_grid_drawable()) return 0;
  // The walk goes back to front, so the last cell that holds the point is the
  // front-most one.
  int hit_i = -1, hit_j = 0, hit_dc = 0, hit_dr = 0;
  CellCorners hit_corners{};
  view_walk_visible_cells([&](int i, int j, int dc, int dr, int, int) {
    const CellCorners c = view_cell_corners(i, j, dc, dr);
    int min_x = INT_MAX, max_x = INT_MIN, min_y = INT_MAX, max_y = INT_MIN;
    for (const PlatPoint& p : c.p) {
      min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
    if (x < min_x || x > max_x || y < min_y || y > max_y || max_x > r.right) return;
    hit_i = i, hit_j = j, hit_dc = dc, hit_dr = dr, hit_corners = c;
  });
  if (hit_i < 0) return 0;
  const int ci[4] = {hit_i, hit_i + hit_dc, hit_i, hit_i + hit_dc};
  const int cj[4] = {hit_j, hit_j, hit_j + hit_dr, hit_j + hit_dr};
  int best = 0;
  long best_d = LONG_MAX;
  for (int k = 0; k < 4; ++k) {
    const long d = std::labs(static_cast<long>(hit_corners.p[k].x) - x) +
                   std::labs(static_cast<long>(hit_corners.p[k].y) - y);
    if (d < best_d) best_d = d, best = k;  // ties keep the earlier corner
  }
  *col = ci[best];
  *row = cj[best];
  return 1;
}

int view_pick_cell_at_cursor(int* col, int* row) {
  DragState& d = drag_state;
  if (d.skip_cursor_pick) {
    d.skip_cursor_pick = 0;
    no_cell(col, row);
    return 0;
  }
  d.previous_cursor = d.cursor;
  int x = 0, y = 0;
  view_cursor_client_pos(&x, &y);
  d.cursor = PlatPoint{x, y};
  view_screen_to_world(x, y, view_state.cursor_point);
  return view_find_cell_at_point(x, y, col, row);
}

void view_clear_point_list() { point_list.count = 0; }

void view_pick_point_on_work(PlatWindow window) {
  if (work_grid.state == WORK_NONE || !work_layers.z) return;
  const int mode = mouse_mode;
  const bool watch = mode == MOUSE_WATCH_AT_HEIGHT || mode == MOUSE_WATCH_ANY;
  MeasureState& m = measure_state;
  PointList& pl = point_list;
  int col = -1, row = 0;
  if (!view_pick_cell_at_cursor(&col, &row) || col < 0 || col > work_grid.last_col || row < 0 ||
      row > work_grid.last_row) {
    m.picked_line = VIEW_NO_PICKED_LINE;
    if (watch) clear_watch();
    return;
  }
  const WorkGrid& g = work_grid;
  const int64_t node = static_cast<int64_t>(row) * g.nx + col;
  if (g.state != WORK_NONE && work_layers.line) m.picked_line = work_layers.line[node];
  if (mode == MOUSE_PROBE) play(kSoundTouch);

  const double* off = work_placement.work_offset;
  const double z = work_layers.z[node];
  const double p[3] = {col * g.pitch + g.origin_x - off[0], row * g.pitch + g.origin_y - off[1], z - off[2]};
  if (pl.count > 0) {
    const float* last = pl.point[pl.count - 1];
    if (static_cast<float>(p[0]) == last[0] && static_cast<float>(p[1]) == last[1] &&
        static_cast<float>(p[2]) == last[2])
      return;  // the same node again: nothing new to store or show
  }
  std::copy(p, p + 3, m.picked_point);
  if (mode == MOUSE_PICK) play(kSoundWorkset);

  if (mode == MOUSE_PICK) {
    m.radius_x = axis_radius(col, g.last_col, z_along_x, row);
    m.radius_y = axis_radius(row, g.last_row, z_along_y, col);
    m.radius_3pt = pl.count >= 2 ? view_compute_radius_3pt(pl.point[pl.count - 2], pl.point[pl.count - 1], p) : 0;
  }

  if (pl.count >= WORK_POINT_LIST_SIZE) {
    // A full list starts over rather than losing the newest points silently.
    pl.count = 0;
    m.picked_col = m.picked_row = -1;
    clear_watch();
  } else {
    if (!watch) {
      float* slot = pl.point[pl.count];
      for (int k = 0; k < 3; ++k) slot[k] = static_cast<float>(p[k]);
      pl.joined[pl.count] = 1;
      if (mode == MOUSE_PICK && pl.count > 0) {
        const float* prev = pl.point[pl.count - 1];
        double s = 0;
        for (int k = 0; k < 3; ++k) {
          m.delta[k] = p[k] - prev[k];
          s += m.delta[k] * m.delta[k];
        }
        m.distance = std::sqrt(s);
      } else {
        m.delta[0] = m.delta[1] = m.delta[2] = 0;
        m.distance = 0;
      }
      if (mode == MOUSE_PICK) ++pl.count;
    }
    m.picked_col = col;
    m.picked_row = row;
    if (watch) {
      work_grid.watched_node = node;
      work_grid.watched_height = static_cast<float>(z);
    }
  }

  if (app_state.automatic_mode || !window) return;
  view_begin_window_dc(window);
  if (!view_surface.paint) return;
  view_paint_point_count();
  if (mode == MOUSE_PICK) view_paint_measure_results();
  int sx = 0, sy = 0;
  view_project_point(col * g.pitch, row * g.pitch, z, &sx, &sy);
  const PlatDC dc = view_surface.paint;
  const PlatPen old_pen = plat_select_pen(dc, gdi_objects.red_pen);
  plat_move_to(dc, sx - 2, sy);
  plat_line_to(dc, sx + 3, sy);
  plat_move_to(dc, sx, sy - 2);
  plat_line_to(dc, sx, sy + 3);
  plat_select_pen(dc, old_pen);
  view_end_window_dc(window);
}
