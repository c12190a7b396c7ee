// The view keys: each sets view_only and the wait cursor, changes the camera,
// then re-projects the grid and repaints the view; a key that changes
// nothing clears view_only and leaves the view alone.
#include "app/commands/cmd_view.h"

#include <cmath>

#include "config/state.h"
#include "app/run/menus.h"
#include "app/panes/mouse.h"
#include "app/commands/options_cmd.h"
#include "app/run/run.h"
#include "config/settings.h"
#include "files/basic_model.h"
#include "platform/files.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/cut.h"
#include "work/current_tool.h"
#include "work/work.h"

double app_key_i_partner[3] = {};

void app_set_key_i_partner(const double p[3]) {
  for (int k = 0; k < 3; ++k) app_key_i_partner[k] = p[k];
}

namespace {

bool have_work() { return work_grid.state != WORK_NONE; }

// Corrects by one turn at most, so the input must lie from -360 to below 720. The callers add or
// subtract 180 at most: 350 + 15 = 365 becomes 5, and 5 - 15 = -10 becomes 350.
double wrap_360(double a) {
  if (a >= 360.0) a -= 360.0;
  if (a < 0.0) a += 360.0;
  return a;
}

// Sets the azimuth; false when it already had the value and Ctrl is not held.
bool set_azimuth(double a) {
  // Compared as float because the field is stored as float. With Ctrl held the same angle still
  // goes on to the recentring.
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

// view_only stays set for app_on_view_key, which then projects and repaints; full_render asks for
// a complete drawing.
void request_full_render() {
  redraw_flags.full_render = 1;
  redraw_flags.view_only = 1;
}

// Multiplies (W) or divides (S) the zoom and centres on the node under the cursor.
void keyboard_zoom(bool in) {
  ViewState& v = view_state;
  int col = -1, row = 0;
  // The cell is picked before the zoom changes, since the cursor points into the picture as it is
  // now shown.
  const int hit = view_pick_cell_at_cursor(&col, &row);
  // A rate of zero or less counts as 1, which leaves the zoom unchanged and keeps the divisions
  // here and below valid.
  const double rate = v.expand_rate > 0 ? v.expand_rate : 1.0;
  v.zoom = in ? v.zoom * rate : v.zoom / rate;
  view_compute_display_step(1);
  // With no cell under the cursor, zooming in falls back to the stored point, while zooming out
  // requests no new centre.
  if (hit) view_centre_on_cell(col, row);
  else if (in) view_centre_on_stored_point();
  request_full_render();
  if (in) {
    // Zooming in around a cursor well inside the view only shows what was shown.
    const PlatRect& r = view_surface.view_rect;
    // Half the part of the old picture that the new view covers. With a view 800 wide and a rate
    // of 2 the new view spans 400 old pixels, so the cursor must be more than 200 from the left
    // and right edges.
    const double mx = view_surface.view_width / rate / 2, my = view_surface.view_height / rate / 2;
    const PlatPoint c = drag_state.cursor;
    if (c.x > r.left + mx && c.x < r.right - mx && c.y > r.top + my && c.y < r.bottom - my)
      redraw_flags.zoomed_in = 1;
  }
}

// I and J: the control point changes place with the start position or the
// interference position; only the panel, the tool area and the axis indicator
// are drawn again.
void swap_control_point(PlatWindow window, double other[3]) {
  double p[3];
  // p takes the other position before it is overwritten with the control point; without this copy
  // one of the two would be lost.
  for (int k = 0; k < 3; ++k) {
    p[k] = other[k];
    other[k] = run_state.control_point[k];
  }
  app_set_control_point(p);
  // Cleared so that app_on_view_key does not repaint the whole view after the key. In automatic
  // mode or without a window the swap still counts, but nothing is drawn.
  redraw_flags.view_only = 0;
  if (app_state.automatic_mode || !window) return;
  view_begin_window_dc(window);
  view_paint_positions(1);
  view_end_window_dc(window);
  app_quick_preview(window, 0);
}

// T: the tool display; switched on, the current tool is built again.
void toggle_tool_display() {
  DisplayOptions& d = display_options;
  d.tool_display = d.tool_display ? 0 : 1;
  if (d.tool_display) {
    // Same pair and order as in app_alloc_box_grid: the figure is built first, then the tool is
    // selected again with the work's pitch for the checks.
    cut_select_tool(current_tool.number, 1, 0);
    cut_select_tool(current_tool.number, 0, work_grid.pitch);
  }
  if (app_state.main_menu) app_update_menu_checks(app_state.main_menu);
  request_full_render();
}

// P: one render with the mesh off and finer thinning (Shift: every node);
// the mesh setting, display step and visible ranges come back afterwards.
void render_in_detail(PlatWindow window) {
  DisplayOptions& d = display_options;
  const int mesh = d.mesh_mode;
  const float dots = d.optimize_dots;
  const int optimise = d.optimize_drawing;
  d.mesh_mode = 0;
  // With Shift the step is computed with argument 0, as app_detail_render does; otherwise one dot
  // with optimising on gives the finer thinning.
  if (plat_key_down(PLAT_VK_SHIFT)) {
    view_compute_display_step(0);
  } else {
    d.optimize_dots = 1.0f;
    d.optimize_drawing = 1;
    view_compute_display_step(1);
  }
  view_project_work_grid();
  request_full_render();
  if (window && !app_state.automatic_mode) {
    // Paints now, while the temporary settings hold; a paint left for later would come after they
    // are restored.
    plat_invalidate(window, &view_surface.view_rect);
    plat_update_window(window);
  }
  // The settings go back first, then the step, then the projection, because the latter two work
  // from the settings. The detailed picture stays on the screen.
  d.mesh_mode = mesh;
  d.optimize_dots = dots;
  d.optimize_drawing = optimise;
  view_compute_display_step(1);
  view_project_work_grid();
  // Otherwise app_on_view_key would repaint at once and replace the detailed picture with the
  // normal one.
  redraw_flags.view_only = 0;
}

// L, "+" and "-": the difference display against the reference shape.
bool difference_key(PlatWindow window, int state) {
  if (!have_work() || app_state.reference_path.empty()) return false;
  const WorkLayers& l = work_layers;
  // Loaded on first use, and again when the cell count no longer matches the work's grid.
  if (!l.model || l.model_cells != work_grid.cell_count) {
    if (plat_find_file(app_state.reference_path).empty()) {
      plat_message_box(window, app_text("File is not found.", "ファイルが存在しません"), app_state.reference_path,
                       PLAT_MB_OK | PLAT_MB_TOPMOST);
      return false;
    }
    if (!file_load_basic_model(window, app_state.reference_path, nullptr)) return false;
    if (app_state.main_menu) plat_enable_menu_item(app_state.main_menu, CMD_WORK_DIFFERENCE_PAINT, PLAT_MF_ENABLED);
  }
  DisplayOptions& d = display_options;
  if (difference_settings.always) {
    // The same key twice switches the display off, another key changes the side. "+" gives state 2
    // and side 2; a second "+" gives state 0, display off and side 1.
    app_difference_display = app_difference_display == state ? 0 : state;
    d.difference_display = app_difference_display > 0 ? 1 : 0;
    d.difference_side = app_difference_display > 0 ? app_difference_display : 1;
    request_full_render();
    return true;
  }
  // Once over the view as it stands.
  d.difference_display = 0;
  app_difference_display = state;
  // A repaint by app_on_view_key would wipe out the difference that is drawn straight into the
  // window below.
  redraw_flags.view_only = 0;
  if (window && !app_state.automatic_mode) {
    view_begin_window_dc(window);
    // State 1 (L) passes 0, state 2 ("+") passes 1 and state 3 ("-") passes -1.
    view_draw_model_difference(view_surface.paint, state == 2 ? 1 : state == 3 ? -1 : 0);
    view_end_window_dc(window);
  }
  return true;
}

// The key's action; false when it changed nothing.
bool run_key(PlatWindow window, int key) {
  ViewState& v = view_state;
  MouseState& m = mouse_state;
  switch (key) {
    case 'Z':
      if (!have_work()) return false;
      // While zoom_window is set, app_on_view_key leaves the cursor alone, so the rectangle cursor
      // chosen here stays. Clearing the anchor drops a corner left from an earlier rectangle.
      m.zoom_window = 1;
      m.zoom_anchor_set = 0;
      app_show_attached_windows(0);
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
      // The home angles apply without a work too; just the centring and fitting need one.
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
      // The step is taken from azimuth and the result is written to both fields, so they agree
      // afterwards.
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
      // Together with key D this gives the stops 0, 5, 15, 25 and so on to 85 and 90. From 90 the
      // step to 80 becomes 85, then 75 follows; from 5 the result -5 is raised to 0.
      if (e == 80) e = 85;
      v.elevation_deg = static_cast<float>(e);
      view_recentre_on_cursor_cell();
      return true;
    }
    case 'D': {
      if (v.elevation_deg >= 90 && !m.ctrl_held) return false;
      double e = v.elevation_deg + 10;
      if (e > 90) e = 90;
      // The mirror of key U: from 0 the step to 10 becomes 5, then 15 follows, and from 85 the
      // result 95 is cut to 90. Whole degrees are exact in float, so the comparison with == holds.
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
    case 'T': toggle_tool_display(); return true;
    case 'I':
      if (!display_options.tool_display || !have_work()) return false;
      swap_control_point(window, app_key_i_partner);
      return true;
    case 'J':
      // A negative tool number means there is no interference position to swap with; tool 0 is
      // accepted.
      if (!display_options.tool_display || interference_record.tool < 0) return false;
      swap_control_point(window, interference_record.position);
      return true;
    case 'P':
      if (!have_work()) return false;
      render_in_detail(window);
      return true;
    case 'L': return difference_key(window, 1);
    case '+': return difference_key(window, 2);
    case '-': return difference_key(window, 3);
    default: return false;
  }
}

// Must list the same keys as run_key: a key handled there but absent here is turned away before it
// gets that far.
bool is_view_key(int key) {
  switch (key) {
    case 'Z': case 'F': case 'R': case 'U': case 'D': case 'W': case 'S': case 'M': case '@':
    case 'T': case 'I': case 'J': case 'P': case 'L': case '+': case '-': return true;
    default: return key >= '0' && key <= '9';
  }
}

}  // namespace

int app_on_view_key(PlatWindow window, int key) {
  // The numeric pad is mapped to plain characters before the test, so its 7 acts as '7' and its
  // signs as '+' and '-'.
  if (key == PLAT_VK_ADD) key = '+';
  if (key == PLAT_VK_SUBTRACT) key = '-';
  if (key >= PLAT_VK_NUMPAD0 && key <= PLAT_VK_NUMPAD0 + 9) key = '0' + (key - PLAT_VK_NUMPAD0);
  if (!is_view_key(key)) return 0;
  // Set before run_key, since an action that draws for itself clears it again to prevent the
  // common repaint below.
  redraw_flags.view_only = 1;
  view_set_cursor(gdi_objects.cursor_wait);
  if (!run_key(window, key)) {
    redraw_flags.view_only = 0;
    if (!mouse_state.zoom_window) view_set_cursor(app_mode_cursor(mouse_mode));
    // Still 1: the key belongs to the view even when it had no effect, so the caller sees it as
    // handled.
    return 1;
  }
  if (redraw_flags.view_only) {
    // Without a work there is no grid to project, so the view rectangle is just painted again,
    // which shows changed angles.
    if (have_work()) app_project_and_repaint(window);
    else if (window && !app_state.automatic_mode) {
      plat_invalidate(window, &view_surface.view_rect);
      plat_update_window(window);
    }
  }
  if (!mouse_state.zoom_window) view_set_cursor(app_mode_cursor(mouse_mode));
  return 1;
}
