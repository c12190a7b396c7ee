// The path of the executed NC move drawn over the view during a run: lines,
// arcs and helices (also under a coordinate rotation) and point-list curves,
// with the optional construction-point marker at the move's start.
#include <algorithm>
#include <cmath>

#include "config/state.h"
#include "config/controller.h"
#include "config/settings.h"
#include "nc/nc.h"
#include "view/gdi.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {

// Screen point of a move point in work coordinates: shifted by the work
// offset into machine coordinates and by the grid origin into grid
// coordinates; except for the programmed path the tool axis is lowered by the
// length offset, so that the tool tip is drawn.
PlatPoint path_point(const double p[3]) {
  double q[3] = {p[0], p[1], p[2]};
  if (run_state.run_mode != RUN_PROGRAMMED_PATH) {
    const int axis = controller_def.work_axes[2];
    if (axis >= 0 && axis < 3) q[axis] -= current_tool.length_offset;
  }
  const double* off = work_placement.work_offset;
  PlatPoint s;
  view_project_point(q[0] + off[0] - work_grid.origin_x, q[1] + off[1] - work_grid.origin_y, q[2] + off[2], &s.x,
                     &s.y);
  return s;
}

void segment(PlatDC dc, PlatPen pen, PlatPoint a, PlatPoint b) {
  plat_select_pen(dc, pen);
  const PlatPoint pts[2] = {a, b};
  plat_polyline(dc, pts, 2);
}

// The arc or helix of the current move as joined segments.
void draw_arc(PlatDC dc, PlatPen pen) {
  const NcMove& m = nc_move;
  const int* ax = nc_modal_state.plane_axes;
  const int a0 = std::clamp(ax[0], 0, 2), a1 = std::clamp(ax[1], 0, 2), an = std::clamp(ax[2], 0, 2);
  const bool rotated = nc_transform_state.rotation_state != 0;
  const double lift = rotated ? m.helix_lift : m.move_delta[an];
  const int n = view_arc_segments(std::sqrt(m.arc_length * m.arc_length + lift * lift), pitch_settings.move_step);
  double angle_step = m.arc_sweep / n;
  if (nc_block_state.motion == NC_ARC_CW) angle_step = -angle_step;
  const double* s = m.arc_start_dir;
  const double* c = m.move_centre;
  PlatPoint prev = path_point(m.move_start);
  double p[3] = {m.move_start[0], m.move_start[1], m.move_start[2]};
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double th = i * angle_step;
    const double r = t * m.arc_end_radius + (1 - t) * m.arc_start_radius;
    const double ct = std::cos(th), st = std::sin(th);
    if (rotated) {
      view_get_point_on_circle(m.move_centre, m.arc_start_dir, m.arc_axis, m.arc_normal, r, ct, st,
                               i * m.helix_lift / n, p);
    } else {
      p[a0] = c[a0] + r * (ct * s[a0] - st * s[a1]);
      p[a1] = c[a1] + r * (ct * s[a1] + st * s[a0]);
      p[an] = m.move_start[an] + i * m.move_delta[an] / n;
    }
    const PlatPoint cur = path_point(p);
    segment(dc, pen, prev, cur);
    prev = cur;
  }
}

// A point-list curve point as the path display shows it: transformed, and
// raised by the programmed length offset while one is in force.
PlatPoint nurbs_point(const double p[3]) {
  double q[3] = {p[0], p[1], p[2]};
  nc_transform_point(q);
  const int axis = controller_def.work_axes[2];
  if (axis >= 0 && axis < 3 && nc_modal_state.length_offset_sense != 0) q[axis] += nc_modal_state.length_offset;
  return path_point(q);
}

// The point-list curve of the current block, span by span in the steps the
// run takes, each span's start marked with a square while construction points
// are shown.
void view_draw_nurbs_path(PlatPen pen) {
  const NcPointList& pl = nc_point_list;
  if (app_state.automatic_mode || !pl.allocated) return;
  const PlatDC dc = view_surface.paint;
  if (!dc) return;
  const bool markers = display_options.construction_points == 1;
  for (int i = pl.order - 1; i <= pl.knot_count - pl.order - 1; ++i) {
    if (!nc_nurbs_span_used(i)) continue;
    const int m = nc_nurbs_span_steps(nc_measure_nurbs_span(i), pitch_settings.move_step);
    double p[3];
    nc_eval_nurbs_point(i, pl.knot[i], p);
    PlatPoint prev = nurbs_point(p);
    if (markers) {
      const PlatPoint box[5] = {{prev.x - 1, prev.y - 1}, {prev.x - 1, prev.y + 1}, {prev.x + 1, prev.y + 1},
                                {prev.x + 1, prev.y - 1}, {prev.x - 1, prev.y - 1}};
      plat_select_pen(dc, gdi_objects.construction_pen);
      plat_polyline(dc, box, 5);
    }
    for (int k = 1; k <= m; ++k) {
      nc_eval_nurbs_point(i, nc_nurbs_span_parameter(i, k, m), p);
      const PlatPoint cur = nurbs_point(p);
      segment(dc, pen, prev, cur);
      prev = cur;
    }
  }
}

// A two-pixel square with one diagonal at the move's start.
void draw_construction_marker(PlatDC dc) {
  const PlatPoint s = path_point(nc_move.move_start);
  const int x = s.x, y = s.y;
  const PlatPoint pts[6] = {{x - 1, y - 1}, {x - 1, y + 1}, {x + 1, y + 1}, {x + 1, y - 1}, {x - 1, y - 1}, {x + 1, y + 1}};
  plat_select_pen(dc, gdi_objects.construction_pen);
  plat_polyline(dc, pts, 6);
}

}  // namespace

int view_arc_segments(double length, double move_step) {
  // A move step of 0 (or a broken length) would ask for endless segments.
  double n = move_step > 0 ? std::ceil(length / move_step) : VIEW_MAX_ARC_SEGMENTS;
  if (n != n) n = 3;
  return static_cast<int>(std::clamp(n, 3.0, static_cast<double>(VIEW_MAX_ARC_SEGMENTS)));
}

void view_get_point_on_circle(const double centre[3], const double u[3], const double v[3], const double w[3],
                              double radius, double a, double b, double lift, double out[3]) {
  const double d[3] = {a * u[0] + b * v[0], a * u[1] + b * v[1], a * u[2] + b * v[2]};
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!(len > 0)) return;
  for (int k = 0; k < 3; ++k) out[k] = centre[k] + radius * d[k] / len + lift * w[k];
}

void view_draw_move_path(PlatPen solid, PlatPen dot, PlatPen dash_dot) {
  if (app_state.automatic_mode) return;
  const PlatDC dc = view_surface.paint;
  if (!dc) return;
  plat_set_clip_rect(dc, &view_surface.view_clip);
  plat_set_bk_mode(dc, PLAT_TRANSPARENT);
  const bool hide_rapids = run_state.shift_at_start != 0;
  const NcMove& m = nc_move;
  bool marker = display_options.construction_points == 1;
  switch (nc_block_state.motion) {
    case NC_RAPID:
      if (!hide_rapids) segment(dc, dot, path_point(m.move_start), path_point(m.move_end));
      else marker = false;
      break;
    case NC_LINEAR:
      if (nc_modal_state.feed < define_settings.rapid_feedrate) {
        segment(dc, solid, path_point(m.move_start), path_point(m.move_end));
      } else if (!hide_rapids) {
        segment(dc, dash_dot, path_point(m.move_start), path_point(m.move_end));
      } else {
        marker = false;
      }
      break;
    case NC_ARC_CW:
    case NC_ARC_CCW:
      draw_arc(dc, solid);
      break;
    default:  // point-list blocks: the curve code draws them, with its own markers
      if (nc_block_state.motion == NC_POINT_LIST) view_draw_nurbs_path(solid);
      marker = false;
      break;
  }
  if (marker) draw_construction_marker(dc);
  plat_set_bk_mode(dc, PLAT_OPAQUE);
}
