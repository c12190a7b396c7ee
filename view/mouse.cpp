// Turning, zooming and panning the view with the mouse, turning the light, the
// wheel zoom and the quick outlines drawn while the user is still moving.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "config/state.h"
#include "platform/window.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/work.h"

namespace {

constexpr double kRadPerDeg = 0.0174532925199433;
constexpr double kDegPerRad = 57.29577951308232;
// One step turns by 2.5 degrees, so the scale factors passed to angle_steps fix the drag speed: 72
// steps over the horizontal view-centre extent make 180 degrees, 36 over the vertical one make 90.
constexpr double kStepDeg = 2.5;
// Movements shorter than this (|dx| + |dy|) are hand tremor, not a drag.
constexpr int kMinDragPixels = 3;
// The zoom stays finite and positive however long a drag or roll goes on.
constexpr double kMinZoom = 1e-6, kMaxZoom = 1e6;

// A view-centre coordinate used as a divisor, never below one pixel.
double centre_extent(int v) { return v < 1 ? 1.0 : static_cast<double>(v); }

// Signed 2.5-degree steps of a movement: |d| * scale / extent rounded, with
// the sign given by negative.
int angle_steps(int d, double scale, int extent, bool negative) {
  // The cast truncates a non-negative value, so adding 0.5 rounds to the nearest step: 10 pixels
  // at scale 72 and extent 400 give 1.8, hence 2 steps or 5 degrees.
  const int steps = static_cast<int>(std::abs(d) * scale / centre_extent(extent) + 0.5);
  return negative ? -steps : steps;
}

// Brings an angle into 0 <= a < 360; -2.5 becomes 357.5. The last test catches a tiny negative
// angle whose sum with 360 rounds to exactly 360.
double wrap_degrees(double a) {
  if (a >= 360.0) a -= 360.0 * std::floor(a / 360.0);
  if (a < 0.0) a += 360.0 * std::ceil(-a / 360.0);
  return a >= 360.0 ? 0.0 : a;
}

void set_zoom(double z) {
  // A NaN differs from itself and would pass through std::clamp, so it is dropped here and the old
  // zoom stays.
  if (!(z == z)) return;
  view_state.zoom = std::clamp(z, kMinZoom, kMaxZoom);
}

void take_cursor(int x, int y) { drag_state.cursor = PlatPoint{x, y}; }

void request_full_render() {
  redraw_flags.full_render = 1;
  redraw_flags.view_only = 1;
}

void project(const double p[3], PlatPoint* out) { view_project_point(p[0], p[1], p[2], &out->x, &out->y); }

}  // namespace

// A screen point has no depth, so the result is the point in the plane through the rotation centre
// that is parallel to the screen. The vertical offset is negated because screen y grows downwards.
void view_screen_to_world(int x, int y, double out[3]) {
  const ViewState& v = view_state;
  const ViewSurface& s = view_surface;
  const double zoom = v.zoom > 0 ? v.zoom : 1.0;
  const double u = (x - s.view_width / 2 - s.view_rect.left) / zoom;
  const double w = -(y - s.view_height / 2 - s.view_rect.top) / zoom;
  const double c = v.cos_el * w;
  out[0] = v.cos_az * u + v.sin_az * c + v.rotation_centre[0];
  out[1] = v.cos_az * c - v.sin_az * u + v.rotation_centre[1];
  out[2] = v.rotation_centre[2] - v.sin_el * w;
}

void view_cursor_client_pos(int* x, int* y) {
  plat_cursor_pos(x, y);
  // Without a main window the position stays in screen coordinates.
  if (!app_state.main_window) return;
  int ox = 0, oy = 0;
  plat_client_to_screen(app_state.main_window, &ox, &oy);
  *x -= ox;
  *y -= oy;
}

void view_drag_view(int x, int y) {
  if (work_grid.state == WORK_NONE) return;
  ViewState& v = view_state;
  DragState& d = drag_state;
  const int dx = x - d.cursor.x, dy = y - d.cursor.y;
  // The stored cursor is left alone here, so short movements add up over several events until they
  // count as a drag.
  if (std::abs(dx) + std::abs(dy) < kMinDragPixels) return;
  const int cx = view_surface.view_centre[0], cy = view_surface.view_centre[1];
  if (mouse_mode == MOUSE_ROTATE) {
    int steps;
    if (std::abs(dx) > std::abs(dy)) {
      steps = angle_steps(dx, 72.0, cx, dx < 0);
      // Again the cursor is not taken: with cx = 500, 3 pixels give 0.43 and no step, but the next
      // event measures from the same start.
      if (steps == 0) return;
      v.azimuth_deg = static_cast<float>(wrap_degrees(v.azimuth + kStepDeg * steps));
      d.spin_axis = 1;
    } else {
      steps = angle_steps(dy, 36.0, cy, dy > 0);  // dragging down lowers the view
      const double e = std::clamp(v.elevation + kStepDeg * steps, 0.0, 90.0);
      // At the 0 or 90 degree limit the cursor is still taken, so dragging back turns the view at
      // once instead of first undoing the overshoot.
      if (e == v.elevation) {
        take_cursor(x, y);
        return;
      }
      v.elevation_deg = static_cast<float>(e);
      d.spin_axis = 2;
    }
    d.spin_steps = steps;
    redraw_flags.moved = 1;
    view_update_angles();
    request_full_render();
    take_cursor(x, y);
    // A turn stamps the time along with its axis and steps; zooming and panning reset the stamp to
    // 0.
    d.drag_tick = plat_clock_ms();
    return;
  }
  if (mouse_mode == MOUSE_ZOOM) {
    int delta = dy;
    double c = centre_extent(cy);
    if (std::abs(dy) < std::abs(dx)) {
      delta = dx;
      c = centre_extent(cx);
    }
    if (delta > 0) {
      // A drag of one centre extent zooms by 1.1^20, about 6.7 times. Exponents of successive
      // events add up, so dragging back along the same axis restores the zoom unless a limit was
      // reached.
      set_zoom(v.zoom * std::pow(1.1, 20.0 * delta / c));
      // Lets view_project_work_grid skip nodes outside the old visible ranges, which holds only
      // because the zoom keeps the rotation centre in place.
      redraw_flags.zoomed_in = 1;
    } else {
      set_zoom(v.zoom / std::pow(1.1, -20.0 * delta / c));
      redraw_flags.zoomed_out = 1;
    }
    // The display step is derived from the zoom, so this must follow set_zoom.
    view_compute_display_step(1);
    d.drag_tick = 0;
    request_full_render();
    take_cursor(x, y);
    return;
  }
  // PAN: the rotation centre moves against the drag, so the work follows the cursor.
  const double zoom = v.zoom > 0 ? v.zoom : 1.0;
  // Pixels become work units: 10 pixels at zoom 2 move the centre by 5. The signs below are the
  // reverse of those in view_screen_to_world.
  const double m = dx / zoom, n = dy / zoom;
  const double c = v.cos_el * n;
  v.rotation_centre[0] += -v.cos_az * m + v.sin_az * c;
  v.rotation_centre[1] += v.cos_az * c + v.sin_az * m;
  v.rotation_centre[2] += -v.sin_el * n;
  take_cursor(x, y);
  d.drag_tick = 0;
  redraw_flags.moved = 1;
  request_full_render();
}

void view_zoom_by_wheel(int notches) {
  ViewState& v = view_state;
  // Each notch changes the zoom by a factor of 1.1, so two notches in give 1.21. Zero notches take
  // the other branch with factor 1.
  if (notches > 0) {
    set_zoom(v.zoom * std::pow(1.1, notches));
    redraw_flags.zoomed_in = 1;
  } else {
    set_zoom(v.zoom / std::pow(1.1, -static_cast<double>(notches)));
    redraw_flags.zoomed_out = 1;
  }
  view_compute_display_step(1);
  request_full_render();
}

void view_drag_light_direction(int x, int y) {
  if (work_grid.state == WORK_NONE) return;
  ViewLight& l = view_light;
  DragState& d = drag_state;
  const int dx = x - d.cursor.x, dy = y - d.cursor.y;
  if (std::abs(dx) + std::abs(dy) < kMinDragPixels) return;
  const int cx = view_surface.view_centre[0], cy = view_surface.view_centre[1];
  if (std::abs(dx) > std::abs(dy)) {
    const int steps = angle_steps(dx, 72.0, cx, dx < 0);
    if (steps == 0) return;
    l.light_azimuth = wrap_degrees(l.light_azimuth + kStepDeg * steps);
    d.spin_axis = 1;
    d.spin_steps = steps;
  } else {
    // Split the light vector into its part along the screen-horizontal axis
    // and the part in the vertical plane across it; the drag turns the latter.
    double axis = 270.0 - view_state.azimuth;
    if (axis < 0) axis += 360.0;
    axis += 90.0;
    if (axis >= 360.0) axis -= 360.0;
    // The angle is 360 minus the view azimuth, wrapped: azimuth 30 gives 240, then 330; azimuth
    // 300 gives -30, 330, 420 and finally 60.
    l.drag_axis_angle = axis;
    double r = l.light_azimuth - axis;
    if (r >= 180.0) r -= 360.0;
    const double* lv = l.light_vector;
    const double h = std::sqrt(lv[0] * lv[0] + lv[1] * lv[1]);
    l.drag_along = std::cos(r * kRadPerDeg) * h;
    const double across = std::sin(r * kRadPerDeg) * h;
    l.drag_radius = std::sqrt(across * across + lv[2] * lv[2]);
    // The light lies exactly along the axis, so turning about it changes nothing and the division
    // below would have a zero divisor.
    if (l.drag_radius == 0.0) return;
    // The angle is measured from the vertical within that plane, 0 when the light does not lean
    // across the axis. The clamp keeps rounding from pushing the quotient outside the domain of
    // asin.
    l.light_elevation = std::asin(std::clamp(across / l.drag_radius, -1.0, 1.0)) * kDegPerRad;
    const int steps = angle_steps(dy, 36.0, cy, dy > 0);
    if (steps == 0) return;
    const double e = std::clamp(l.light_elevation + kStepDeg * steps, -90.0, 90.0);
    if (e == l.light_elevation) {
      take_cursor(x, y);
      return;
    }
    l.light_elevation = e;
    d.spin_axis = 2;
    d.spin_steps = steps;
  }
  d.drag_tick = plat_clock_ms();
  // Runs after the angles and the split are stored, and is told which of the two drags took place.
  view_update_light_vector(d.spin_axis);
  request_full_render();
  take_cursor(x, y);
}

void view_draw_light_direction(PlatDC dc, int dragging) {
  if (!dc || app_state.automatic_mode) return;
  const double zoom = view_state.zoom > 0 ? view_state.zoom : 1.0;
  // Half the view height in work units, so the line keeps its screen size at any zoom: height 600
  // at zoom 2 gives 150, and a unit light vector is drawn from 50 to 150.
  const double half = view_surface.view_height / zoom / 2;
  const double* c = view_state.rotation_centre;
  const double* lv = view_light.light_vector;
  double a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = c[k] + lv[k] * half / 3;
    b[k] = c[k] + lv[k] * half;
  }
  PlatPoint pa, pb;
  project(a, &pa);
  project(b, &pb);
  const PlatPen pen = dragging ? gdi_objects.red_dot2_pen : gdi_objects.red_dot_pen;
  const PlatPen old_pen = plat_select_pen(dc, pen);
  const int old_mode = plat_set_bk_mode(dc, PLAT_TRANSPARENT);
  plat_move_to(dc, pa.x, pa.y);
  plat_line_to(dc, pb.x, pb.y);
  plat_set_bk_mode(dc, old_mode);
  plat_select_pen(dc, old_pen);
}

void view_draw_work_box_outline(PlatDC dc) {
  if (!dc || app_state.automatic_mode || work_grid.state == WORK_NONE) return;
  const WorkGrid& g = work_grid;
  // The last node lies at (count - 1) * pitch: 101 nodes at pitch 0.5 span 50.
  const double xs[2] = {0, (g.nx - 1) * g.pitch};
  const double ys[2] = {0, (g.ny - 1) * g.pitch};
  const double zs[2] = {g.min_z, g.top_z};
  PlatPoint p[2][5];  // bottom and top rectangles, closed
  for (int level = 0; level < 2; ++level) {
    // The corners run round the rectangle in the same order on both levels, so equal k means one
    // above the other and the uprights below can join them directly.
    const int order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
      const double q[3] = {xs[order[k][0]], ys[order[k][1]], zs[level]};
      project(q, &p[level][k]);
    }
    p[level][4] = p[level][0];
  }
  const PlatPen old_pen = plat_select_pen(dc, gdi_objects.red_dot2_pen);
  plat_polyline(dc, p[0], 5);
  plat_polyline(dc, p[1], 5);
  for (int k = 0; k < 4; ++k) {
    plat_move_to(dc, p[0][k].x, p[0][k].y);
    plat_line_to(dc, p[1][k].x, p[1][k].y);
  }
  plat_select_pen(dc, old_pen);
}
