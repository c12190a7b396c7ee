// The view keys: each sets view_only and the wait cursor, changes the camera,
// then re-projects the grid and repaints the view; a key that changes
// nothing clears view_only and leaves the view alone.
#include "app/cmd_view.h"

#include <cmath>

#include "app/app.h"
#include "app/mouse.h"
#include "platform/window.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/work.h"

namespace {

bool have_work() { return work_grid.state != WORK_NONE; }

double wrap_360(double a) {
  if (a >= 360.0) a -= 360.0;
  if (a < 0.0) a += 360.0;
  return a;
}

// Sets the azimuth; false when it already had the value and Ctrl is not held.
bool set_azimuth(double a) {
  if (view_state.azimuth_deg == static_cast<float>(a) && !mouse_state.ctrl_held) return false;
  view_state.azimuth_deg = static_cast<float>(a);
  view_recentre_on_cursor_cell();
  return true;
}

// 8, 9 and 0: both angles; unchanged angles still re-project and repaint.
void set_both_angles(double a, double e) {
  if (view_state.azimuth_deg == static_cast<float>(a) && view_state.elevation_deg == static_cast<float>(e) &&
      !mouse_state.ctrl_held)
    return;
  view_state.azimuth_deg = static_cast<float>(a);
  view_state.elevation_deg = static_cast<float>(e);
  view_recentre_on_cursor_cell();
}

void request_full_render() {
  redraw_flags.full_render = 1;
  redraw_flags.view_only = 1;
}

// Multiplies (W) or divides (S) the zoom and centres on the node under the cursor.
void keyboard_zoom(bool in) {
  ViewState& v = view_state;
  int col = -1, row = 0;
  const int hit = view_pick_cell_at_cursor(&col, &row);
  const double rate = v.expand_rate > 0 ? v.expand_rate : 1.0;
  v.zoom = in ? v.zoom * rate : v.zoom / rate;
  view_compute_display_step(1);
  if (hit) view_centre_on_cell(col, row);
  else if (in) view_centre_on_stored_point();
  request_full_render();
  if (in) {
    // Zooming in around a cursor well inside the view only shows what was shown.
    const PlatRect& r = view_surface.view_rect;
    const double mx = view_surface.view_width / rate / 2, my = view_surface.view_height / rate / 2;
    const PlatPoint c = drag_state.cursor;
    if (c.x > r.left + mx && c.x < r.right - mx && c.y > r.top + my && c.y < r.bottom - my)
      redraw_flags.zoomed_in = 1;
  }
}

// The key's action; false when it changed nothing.
bool run_key(int key) {
  ViewState& v = view_state;
  MouseState& m = mouse_state;
  switch (key) {
    case 'Z':
      if (!have_work()) return false;
      m.zoom_window = 1;
      m.zoom_anchor_set = 0;
      view_set_cursor(gdi_objects.cursor_zoom_rect);
      redraw_flags.view_only = 0;  // nothing to draw until the rectangle ends
      return true;
    case 'F':
      if (!have_work()) return false;
      request_full_render();
      view_centre_on_work_middle();
      view_fit_to_window();
      return true;
    case 'R':
      v.azimuth_deg = v.home_azimuth_deg;
      v.elevation_deg = v.home_elevation_deg;
      view_update_angles();
      if (have_work()) {
        request_full_render();
        view_centre_on_work_middle();
        view_fit_to_window();
      }
      return true;
    case '1': return set_azimuth(225);
    case '2': return set_azimuth(135);
    case '3': return set_azimuth(45);
    case '4': return set_azimuth(315);
    case '5':
      v.azimuth = wrap_360(v.azimuth - 15);
      v.azimuth_deg = static_cast<float>(v.azimuth);
      view_recentre_on_cursor_cell();
      return true;
    case '6':
      v.azimuth = wrap_360(v.azimuth + 15);
      v.azimuth_deg = static_cast<float>(v.azimuth);
      view_recentre_on_cursor_cell();
      return true;
    case '7':
      v.azimuth_deg = static_cast<float>(wrap_360(v.azimuth_deg + 180.0));
      view_recentre_on_cursor_cell();
      return true;
    case '8': set_both_angles(0, 90); return true;
    case '9': set_both_angles(270, 90); return true;
    case '0': set_both_angles(0, 0); return true;
    case 'U': {
      if (v.elevation_deg <= 0 && !m.ctrl_held) return false;
      double e = v.elevation_deg - 10;
      if (e < 0) e = 0;
      if (e == 80) e = 85;
      v.elevation_deg = static_cast<float>(e);
      view_recentre_on_cursor_cell();
      return true;
    }
    case 'D': {
      if (v.elevation_deg >= 90 && !m.ctrl_held) return false;
      double e = v.elevation_deg + 10;
      if (e > 90) e = 90;
      if (e == 10) e = 5;
      v.elevation_deg = static_cast<float>(e);
      view_recentre_on_cursor_cell();
      return true;
    }
    case 'W':
    case 'S':
      if (!have_work()) return false;
      keyboard_zoom(key == 'W');
      return true;
    case 'M': {
      if (!have_work()) return false;
      int col = -1, row = 0;
      if (view_pick_cell_at_cursor(&col, &row)) view_centre_on_cell(col, row);
      else view_centre_on_stored_point();
      request_full_render();
      return true;
    }
    case '@':
      if (!have_work()) return false;
      v.perspective = !v.perspective;
      request_full_render();
      return true;
    default: return false;
  }
}

bool is_view_key(int key) {
  switch (key) {
    case 'Z': case 'F': case 'R': case 'U': case 'D': case 'W': case 'S': case 'M': case '@': return true;
    default: return key >= '0' && key <= '9';
  }
}

}  // namespace

int app_on_view_key(PlatWindow window, int key) {
  if (!is_view_key(key)) return 0;
  redraw_flags.view_only = 1;
  view_set_cursor(gdi_objects.cursor_wait);
  if (!run_key(key)) {
    redraw_flags.view_only = 0;
    if (!mouse_state.zoom_window) view_set_cursor(app_mode_cursor(mouse_mode));
    return 1;
  }
  if (redraw_flags.view_only) app_project_and_repaint(window);
  if (!mouse_state.zoom_window) view_set_cursor(app_mode_cursor(mouse_mode));
  return 1;
}
