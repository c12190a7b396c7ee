// The camera: angles, zoom and rotation centre, the projection of model points
// to client pixels, fitting the work into the view and the light direction.
#include <algorithm>
#include <cmath>

#include "config/state.h"
#include "config/settings.h"
#include "work/work.h"
#include "view/view.h"

namespace {

constexpr double kRadPerDeg = 0.0174532925199433;
constexpr double kDegPerRad = 57.29577951308232;

bool is_right_angle(double az) { return az == 0.0 || az == 90.0 || az == 180.0 || az == 270.0; }

// The view rectangle's size, at least one pixel each way so that fitting never
// divides by zero in a tiny or minimised window.
double view_extent(int v) { return v < 1 ? 1.0 : static_cast<double>(v); }

// The box that fitting and centring use: the work in grid coordinates, or the
// target box less the work origin when TARGET AREA is on.
void fit_box(double lo[3], double hi[3]) {
  const WorkGrid& g = work_grid;
  if (display_options.target_area) {
    const double* t = display_options.target_box;
    lo[0] = t[0] - g.origin_x, lo[1] = t[1] - g.origin_y, lo[2] = t[2];
    hi[0] = t[3] - g.origin_x, hi[1] = t[4] - g.origin_y, hi[2] = t[5];
  } else {
    lo[0] = 0, lo[1] = 0, lo[2] = g.bottom_z;
    hi[0] = g.max_x - g.origin_x, hi[1] = g.max_y - g.origin_y, hi[2] = g.top_z;
  }
}

}  // namespace

int view_project_point(double x, double y, double z, int* sx, int* sy) {
  const ViewState& v = view_state;
  const double dx = x - v.rotation_centre[0];
  const double dy = y - v.rotation_centre[1];
  const double dz = z - v.rotation_centre[2];
  const double u = v.cos_az * dx - v.sin_az * dy;  // screen-horizontal
  const double depth_h = v.sin_az * dx + v.cos_az * dy;  // horizontal depth
  double fx, fy;
  if (v.elevation == 0.0) {
    fx = v.zoom * u;
    fy = -v.zoom * depth_h;
  } else if (v.elevation == 90.0) {
    fx = v.zoom * u;
    fy = -v.zoom * dz;
  } else {
    const double h = v.cos_el * depth_h - v.sin_el * dz;  // screen-vertical
    double f = v.zoom;
    if (v.perspective && !is_right_angle(v.azimuth)) {
      const double depth = v.cos_el * dz + v.sin_el * depth_h;
      f = v.eye_distance * v.zoom / (v.eye_distance - depth);  // a point at the eye saturates below
    }
    fx = f * u;
    fy = -f * h;
  }
  *sx = view_screen_int(v.screen_centre[0] + fx);
  *sy = view_screen_int(v.screen_centre[1] + fy);
  return *sy;
}

int view_draw_order_case(double a) {
  if (a == 0.0) return DRAW_ORDER_AZ_0;
  if (a < 45.0) return DRAW_ORDER_0_45;
  if (a < 90.0) return DRAW_ORDER_45_90;
  if (a == 90.0) return DRAW_ORDER_AZ_90;
  if (a < 135.0) return DRAW_ORDER_90_135;
  if (a < 180.0) return DRAW_ORDER_135_180;
  if (a == 180.0) return DRAW_ORDER_AZ_180;
  if (a < 225.0) return DRAW_ORDER_180_225;
  if (a < 270.0) return DRAW_ORDER_225_270;
  if (a == 270.0) return DRAW_ORDER_AZ_270;
  if (a < 315.0) return DRAW_ORDER_270_315;
  return DRAW_ORDER_315_360;
}

void view_update_angles() {
  if (app_state.automatic_mode) return;
  ViewState& v = view_state;
  v.azimuth = v.azimuth_deg;
  v.elevation = v.elevation_deg;
  const double az = v.azimuth * kRadPerDeg;
  const double el = -v.elevation * kRadPerDeg;
  v.cos_az = std::cos(az);
  v.sin_az = std::sin(az);
  v.cos_el = std::cos(el);
  v.sin_el = std::sin(el);
  v.view_vector[0] = v.sin_el * v.sin_az;
  v.view_vector[1] = v.sin_el * v.cos_az;
  v.view_vector[2] = v.cos_el;
  if (work_grid.state != WORK_NONE) {
    view_choose_paint_order();
    v.draw_order_case = view_draw_order_case(v.azimuth);
  }
}

void view_fit_to_window() {
  if (app_state.automatic_mode) return;
  ViewState& v = view_state;
  v.zoom = 1.0;
  double lo[3], hi[3];
  fit_box(lo, hi);
  int min_x = VIEW_SCREEN_LIMIT, max_x = -VIEW_SCREEN_LIMIT, min_y = VIEW_SCREEN_LIMIT,
      max_y = -VIEW_SCREEN_LIMIT;
  for (int k = 0; k < 8; ++k) {
    int sx, sy;
    view_project_point(k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2], &sx, &sy);
    min_x = std::min(min_x, sx), max_x = std::max(max_x, sx);
    min_y = std::min(min_y, sy), max_y = std::max(max_y, sy);
  }
  // Saturated coordinates keep these differences inside the int range.
  const double x_extent = max_x - min_x > 0 ? max_x - min_x : 1;
  const double y_extent = max_y - min_y > 0 ? max_y - min_y : 1;
  v.zoom = std::min(0.9 * view_extent(view_surface.view_width) / x_extent,
                    0.9 * view_extent(view_surface.view_height) / y_extent);
  view_compute_display_step(1);
}

void view_centre_on_cell(int col, int row) {
  if (app_state.automatic_mode) return;
  const WorkGrid& g = work_grid;
  double* c = view_state.rotation_centre;
  c[0] = col * g.pitch;
  c[1] = row * g.pitch;
  if (work_layers.z && g.nx > 0 && g.ny > 0) {
    const int64_t cc = std::clamp(col, 0, g.last_col);
    const int64_t rr = std::clamp(row, 0, g.last_row);
    c[2] = work_layers.z[rr * g.nx + cc];
  }
}

void view_centre_on_work_middle() {
  if (app_state.automatic_mode) return;
  const WorkGrid& g = work_grid;
  double* c = view_state.rotation_centre;
  if (display_options.target_area) {
    double lo[3], hi[3];
    fit_box(lo, hi);
    for (int i = 0; i < 3; ++i) c[i] = (lo[i] + hi[i]) / 2;
  } else {
    c[0] = g.nx * g.pitch / 2;  // node counts, not the last node's coordinate
    c[1] = g.ny * g.pitch / 2;
    c[2] = (g.min_z + g.top_z) / 2;
  }
}

void view_centre_on_stored_point() {
  if (app_state.automatic_mode) return;
  std::copy(view_state.cursor_point, view_state.cursor_point + 3, view_state.rotation_centre);
}

void view_recentre_on_cursor_cell() {
  if (app_state.automatic_mode) return;
  if (work_grid.state == WORK_NONE) {
    view_update_angles();
    return;
  }
  // A new angle shows the work from elsewhere: the off-screen image is
  // rendered again, not only the tool figure and the axis indicator.
  redraw_flags.view_only = 1;
  redraw_flags.full_render = 1;
  if (view_state.ctrl_key_down) {
    view_update_angles();
    view_centre_on_work_middle();
    view_fit_to_window();
    return;
  }
  int col = 0, row = 0;
  const int hit = view_pick_cell_at_cursor(&col, &row);
  view_update_angles();
  if (hit) view_centre_on_cell(col, row);
}

void view_update_light_vector(int mode) {
  if (app_state.automatic_mode) return;
  ViewLight& l = view_light;
  if (mode == 1) {
    const double a = l.light_azimuth * kRadPerDeg, p = l.light_polar * kRadPerDeg;
    l.light_vector[0] = std::sin(p) * std::cos(a);
    l.light_vector[1] = std::sin(p) * std::sin(a);
    l.light_vector[2] = std::cos(p);
    return;
  }
  if (mode != 2) return;
  const double e = l.light_elevation * kRadPerDeg, b = l.drag_axis_angle * kRadPerDeg;
  const double z = std::cos(e) * l.drag_radius;
  const double s = std::sin(e) * l.drag_radius;
  const double x = std::cos(b) * l.drag_along - std::sin(b) * s;
  const double y = std::cos(b) * s + std::sin(b) * l.drag_along;
  const double len = std::sqrt(x * x + y * y + z * z);
  if (len > 0 && std::isfinite(len)) {  // a zero drag radius keeps the old direction
    l.light_vector[0] = x / len, l.light_vector[1] = y / len, l.light_vector[2] = z / len;
  }
  const double* lv = l.light_vector;
  const double r = std::sqrt(lv[0] * lv[0] + lv[1] * lv[1]);
  if (r == 0.0) {
    l.light_azimuth = 0;
    l.light_polar = 0;
    return;
  }
  l.light_azimuth = std::acos(std::clamp(lv[0] / r, -1.0, 1.0)) * kDegPerRad;
  if (lv[1] < 0) l.light_azimuth = 360.0 - l.light_azimuth;
  l.light_polar = std::asin(std::clamp(r, -1.0, 1.0)) * kDegPerRad;
}

// ---- Hooks of the work and the cutting kernel --------------------------------------------

namespace {

void project_hook(double x, double y, double z, int* sx, int* sy) { view_project_point(x, y, z, sx, sy); }

void centre_on_work_hook(double eye_distance) {
  view_centre_on_work_middle();
  view_state.eye_distance = eye_distance;
}

// The origin moved by (shift_x, shift_y): the rotation centre keeps its model
// point, so its grid coordinates move the other way.
void grid_size_changed_hook(double shift_x, double shift_y) {
  view_compute_display_step(1);
  view_state.rotation_centre[0] -= shift_x;
  view_state.rotation_centre[1] -= shift_y;
}

}  // namespace

void view_install_work_hooks() {
  cut_view_hooks.project = project_hook;
  cut_view_hooks.display_step = paint_order.display_step;
  work_view_hooks.centre_on_work = centre_on_work_hook;
  work_view_hooks.grid_size_changed = grid_size_changed_hook;
}
