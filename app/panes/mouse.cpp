// Drags, clicks and the wheel in the work view, the mouse-mode popup commands
// and the timers that continue a flick and settle the re-render after a wheel
// roll. The hand tools, the probe and the origin note are app/panes/mouse_tools.cpp.
#include "app/panes/mouse.h"
#include "app/panes/mouse_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "config/state.h"
#include "app/run/run.h"
#include "app/services/sounds.h"
#include "app/panes/panes.h"
#include "config/settings.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "view/tool_figure.h"
#include "view/view.h"
#include "work/stroke.h"
#include "work/work.h"

// Turns mouse, wheel, Ctrl and timer messages into view drags, tool strokes, point picks and zoom
// changes. A left press chooses one action from mouse_mode and records it as a flag in
// mouse_state; moves continue whatever flag is set, and the release finishes it and clears the
// flags. A quick release after a rotation starts a timer that keeps the view or the light turning
// until app_stop_spin. Drag positions and spin speed are shared through drag_state, and pending
// renders through redraw_flags. Requests must be set before app_project_and_repaint, because that
// call paints before it returns.
MouseState mouse_state;
void (*app_mode_popup_opener)(PlatWindow window, PlatMenu menu, int x, int y) = nullptr;
PlatMenu app_mouse_popup_menu = 0;

namespace {

constexpr int kSpinPeriodMs = 10;
constexpr int kWheelPeriodMs = 100;
constexpr int kWheelSettleMs = 200;         // boundary box off
constexpr int kWheelSettleOutlineMs = 500;  // boundary box on
// Degrees per timer tick for one spin step: with spin_steps at 2 a tick turns by 5 degrees.
constexpr double kSpinStepDeg = 2.5;

bool have_work() { return work_grid.state != WORK_NONE; }
// A range test, so it relies on the enum keeping the view modes contiguous from MOUSE_ROTATE to
// MOUSE_PAN, with no other mode between them.
bool view_family(int mode) { return mode >= MOUSE_ROTATE && mode <= MOUSE_PAN; }
// Right and bottom edges are exclusive: with left 0 and right 800, x = 799 is inside and x = 800
// is not.
bool inside_view(int x, int y) {
  const PlatRect& r = view_surface.view_rect;
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void request_full_render() {
  redraw_flags.full_render = 1;
  redraw_flags.view_only = 1;
}

// The cursor of the current mode, or the spin cursor while a spin runs.
void update_cursor() {
  // While a spin runs the view chooses the cursor, so spinning must be brought up to date before
  // this is called.
  if (drag_state.spinning) view_update_cursor();
  else view_set_cursor(app_mode_cursor(mouse_mode));
}

// Drops the strokes and picks of the held button together with the stroke state they left behind.
// View and light drags are not touched; the left release handles those itself.
void end_strokes() {
  MouseState& m = mouse_state;
  m.pick_drag = m.weld_stroke = m.grind_stroke = m.sand_stroke = m.brush_stroke = m.hera_stroke = 0;
  m.watch_pick = 0;
  stroke_state.grinder_level = 999999.0f;
  stroke_state.painting = 0;
}

// The timer id doubles as the record of which spin runs: it is kept in spin_timer so that
// app_stop_spin can kill the right one. The id must not be 0, which means no spin.
void start_spin(PlatWindow window, uintptr_t timer, int rotate) {
  drag_state.spinning = 1;
  drag_state.rotate_mode = rotate;
  mouse_state.spin_timer = static_cast<int>(timer);
  view_update_cursor();
  plat_set_timer(window, timer, kSpinPeriodMs);
}

// Decides whether a release was a flick. There must be a rotation step on record, and less than
// APP_SPIN_WINDOW_MS since it: a last step at 1000 and a release at 1074 spins, a release at 1075
// does not.
bool released_in_time() {
  return drag_state.spin_steps != 0 && drag_state.drag_tick != 0 &&
         mouse_state.release_tick - drag_state.drag_tick < APP_SPIN_WINDOW_MS;
}

// The mouse record owns the choice; the cutting engine's watch test reads its copy.
void set_watch_at_height(int at_height) {
  mouse_state.watch_at_height = at_height;
  work_grid.watch_at_height = at_height;
}

// Corrects by one turn at most, so the argument must lie within one turn of the range: 358 + 2.5 =
// 360.5 becomes 0.5, and -2.5 becomes 357.5.
double wrap_360(double a) {
  if (a >= 360.0) a -= 360.0;
  if (a < 0.0) a += 360.0;
  return a;
}


// The zoom rectangle follows the cursor: the old one is wiped with the image
// under it (one pixel wider on every side), the new one drawn in the
// rubber-band pen, then the tool figure and the axis indicator on top.
void draw_zoom_rectangle(PlatWindow window, int x, int y) {
  MouseState& m = mouse_state;
  const PlatPoint a = m.zoom_anchor, old = m.zoom_corner;
  // The old corner was copied just above, because the wipe needs it after this overwrite. The new
  // one is stored even when nothing can be drawn.
  m.zoom_corner = PlatPoint{x, y};
  if (app_state.automatic_mode || !window) return;
  view_begin_window_dc(window);
  const PlatDC dc = view_surface.paint;
  if (!dc) return;
  const int left = std::min(a.x, old.x) - 1, top = std::min(a.y, old.y) - 1;
  // The blit excludes its right and bottom edge, so 2 is added where the left and top take 1. For
  // corners at x = 100 and 180 the wipe covers 99 to 181, one pixel beyond the line on both sides.
  const int right = std::max(a.x, old.x) + 2, bottom = std::max(a.y, old.y) + 2;
  if (view_surface.memory_dc) plat_bit_blt(dc, left, top, right - left, bottom - top, view_surface.memory_dc, left, top);
  const PlatPoint band[5] = {a, {x, a.y}, {x, y}, {a.x, y}, a};
  const PlatPen old_pen = plat_select_pen(dc, gdi_objects.red_dot_pen);
  // In transparent mode the gaps of a styled pen let the image show through instead of being
  // filled with the background colour.
  const int old_mode = plat_set_bk_mode(dc, PLAT_TRANSPARENT);
  plat_polyline(dc, band, 5);
  plat_set_bk_mode(dc, old_mode);
  plat_select_pen(dc, old_pen);
  if (display_options.tool_display && have_work()) {
    // The figure is projected afresh from the current control point before it is drawn, since the
    // wipe may have removed part of it.
    view_project_tool_figure(run_state.control_point);
    view_draw_tool_figure(dc);
  }
  view_draw_axis_indicator(dc);
  view_end_window_dc(window);
}

}  // namespace

// A window the user has switched off stays hidden when shown is 1. The handles are tested first
// because a window may not have been created or may already be destroyed.
void app_show_attached_windows(int shown) {
  const PlatWindow bar = app_state.command_bar, tool = app_state.tool_window;
  if (bar && plat_is_window(bar) && app_state.command_bar_shown) plat_show_window(bar, shown ? PLAT_SW_SHOW : PLAT_SW_HIDE);
  if (tool && plat_is_window(tool) && app_state.tool_window_shown)
    plat_show_window(tool, shown ? PLAT_SW_SHOW : PLAT_SW_HIDE);
}

PlatCursor app_mode_cursor(int mode) {
  const GdiObjects& o = gdi_objects;
  switch (mode) {
    case MOUSE_PICK: return o.cursor_pick;
    case MOUSE_WELDING: return o.cursor_welding;
    case MOUSE_GRINDER: return o.cursor_grinder;
    case MOUSE_PAPER: return o.cursor_paper;
    case MOUSE_PROBE: return o.cursor_probe;
    case MOUSE_BRUSH: return o.cursor_brush;
    case MOUSE_HERA: return o.cursor_hera;
    case MOUSE_WATCH_AT_HEIGHT: return o.cursor_watch_at_height;
    case MOUSE_WATCH_ANY: return o.cursor_watch_any;
    case MOUSE_ZOOM: return o.cursor_zoom;
    case MOUSE_PAN: return o.cursor_pan;
    case MOUSE_LIGHT: return o.cursor_light;
    // Covers MOUSE_ROTATE as well as modes without a cursor of their own.
    default: return o.cursor_rotate;
  }
}

int app_on_mouse_mode_command(PlatWindow window, int command, int ctrl_down) {
  int mode;
  switch (command) {
    case CMD_MOUSE_WATCH_AT_HEIGHT: mode = MOUSE_WATCH_AT_HEIGHT; break;
    case CMD_MOUSE_WATCH_ANY: mode = MOUSE_WATCH_ANY; break;
    case CMD_MOUSE_MEASURE: mode = MOUSE_PICK; break;
    case CMD_MOUSE_WELD: mode = MOUSE_WELDING; break;
    case CMD_MOUSE_GRIND: mode = MOUSE_GRINDER; break;
    case CMD_MOUSE_SAND: mode = MOUSE_PAPER; break;
    case CMD_MOUSE_PROBE: mode = MOUSE_PROBE; break;
    case CMD_MOUSE_PAINT: mode = MOUSE_BRUSH; break;
    case CMD_MOUSE_SCRAPE: mode = MOUSE_HERA; break;
    case CMD_MOUSE_ROTATE: mode = MOUSE_ROTATE; break;
    case CMD_MOUSE_LIGHT: mode = MOUSE_LIGHT; break;
    default: return 0;
  }
  // A command means the popup was left by a choice and not by a click elsewhere, so the next click
  // must not be swallowed.
  mouse_state.popup_closing = 0;
  mouse_mode = mode;
  if (mode == MOUSE_WATCH_AT_HEIGHT) set_watch_at_height(1);
  if (mode == MOUSE_WATCH_ANY) set_watch_at_height(0);
  // Relies on the enum order: the pick modes have to stay at or below MOUSE_WATCH_ANY for the
  // point list to be cleared and its count repainted.
  if (mode <= MOUSE_WATCH_ANY) {
    if (!ctrl_down) view_clear_point_list();  // Ctrl keeps the earlier points
    if (window && !app_state.automatic_mode) {
      view_begin_window_dc(window);
      view_paint_point_count();
      view_end_window_dc(window);
    }
  }
  update_cursor();
  return 1;
}

// May be called with no spin running; then it only refreshes the cursor. spinning is cleared
// before update_cursor, which would otherwise keep the spin cursor.
void app_stop_spin(PlatWindow window) {
  if (mouse_state.spin_timer) plat_kill_timer(window, static_cast<uintptr_t>(mouse_state.spin_timer));
  mouse_state.spin_timer = 0;
  drag_state.spinning = 0;
  update_cursor();
}

void app_project_and_repaint(PlatWindow window) {
  if (app_state.automatic_mode) return;
  // Projection comes before the paint so that the window shows the current angles and zoom.
  // Without a work there is nothing to project, but the view is still repainted.
  if (have_work()) view_project_work_grid();
  if (!window) return;
  plat_invalidate(window, &view_surface.view_rect);
  plat_update_window(window);
}

void app_quick_preview(PlatWindow window, int outline) {
  if (app_state.automatic_mode || !window) return;
  view_begin_window_dc(window);
  const PlatDC dc = view_surface.paint;
  if (!dc) return;
  const PlatRect& r = view_surface.view_rect;
  if (view_surface.memory_dc)
    plat_bit_blt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, view_surface.memory_dc, r.left, r.top);
  view_draw_axis_indicator(dc);
  if (outline) view_draw_work_box_outline(dc);
  view_end_window_dc(window);
}

// The tests run in order of priority: an open note, a dismissed popup and the zoom rectangle each
// consume the click before the panels and the view see it. Only a click inside the view with a
// work loaded starts a drag or a stroke.
void app_on_lbutton_down(PlatWindow window, int x, int y, uint32_t modifiers) {
  MouseState& m = mouse_state;
  if (m.origin_window_shown) {
    app_close_origin_note();
    return;
  }
  if (m.popup_closing) {
    m.popup_closing = 0;  // the click that dismissed the popup does nothing else
    return;
  }
  if (m.zoom_window) {
    // Only the first press sets the anchor. Later presses leave it alone, so a rectangle that was
    // too small at release can be continued from the same corner.
    if (!m.zoom_anchor_set) {
      m.zoom_anchor_set = 1;
      m.zoom_anchor = m.zoom_corner = PlatPoint{x, y};
    }
    return;
  }
  m.button_step = 1.0;
  m.button_pressed = 0;
  // Capture keeps moves and the release coming when the pointer leaves the window; without it a
  // drag could miss its end.
  if (window) plat_set_capture(window);
  if (app_on_panel_click(window, x, y)) return;
  if (!inside_view(x, y) || !have_work()) return;
  // A press in the view halts a running spin, so the timer does not turn the view while the user
  // drags it.
  app_stop_spin(window);
  drag_state.cursor = PlatPoint{x, y};
  const int mode = mouse_mode;
  const bool rbutton_switch = define_settings.rbutton_down != 0;
  // The right button takes precedence over Ctrl, and rotation is the fallback. With the
  // rbutton_down setting off, a press alone leaves the mode as it was unless Ctrl selects zoom.
  if (view_family(mode)) {
    if ((modifiers & PLAT_MK_RBUTTON) && m.rbutton_held) {
      if (rbutton_switch) mouse_mode = MOUSE_PAN;
    } else if ((modifiers & PLAT_MK_CONTROL) && m.ctrl_held) {
      mouse_mode = MOUSE_ZOOM;
    } else if (rbutton_switch) {
      mouse_mode = MOUSE_ROTATE;
    }
    update_cursor();
    if (display_options.boundary_box) app_quick_preview(window, 1);
    m.view_drag = 1;
    return;
  }
  switch (mode) {
    case MOUSE_LIGHT:
      view_set_cursor(gdi_objects.cursor_light);
      m.light_drag = 1;
      if (window && !app_state.automatic_mode) {
        view_begin_window_dc(window);
        view_draw_light_direction(view_surface.paint, 1);
        view_end_window_dc(window);
      }
      break;
    case MOUSE_PICK: m.pick_drag = 1; view_pick_point_on_work(window); break;
    // The value tells the right button which watch mode is active, so app_on_rbutton_down can swap
    // the two while the left button is held.
    case MOUSE_WATCH_AT_HEIGHT: m.watch_pick = 1; view_pick_point_on_work(window); break;
    case MOUSE_WATCH_ANY: m.watch_pick = 2; view_pick_point_on_work(window); break;
    case MOUSE_PROBE: app_probe_pick(window); break;
    case MOUSE_WELDING:
      app_stroke_step(window, HAND_WELD);
      m.weld_stroke = 1;
      break;
    case MOUSE_GRINDER:
      // The running sound starts before the first step, which may replace it with the cutting
      // sound.
      if (app_state.sound_on) app_play_sound_loop(sound_bank.grinder1);
      app_stroke_step(window, HAND_GRIND);
      m.grind_stroke = 1;
      break;
    case MOUSE_PAPER: m.sand_stroke = 1; break;  // the first step comes with the first move
    case MOUSE_BRUSH:
      m.brush_stroke = 1;
      app_stroke_step(window, HAND_BRUSH);
      break;
    case MOUSE_HERA:
      app_stroke_step(window, HAND_HERA);
      m.hera_stroke = 1;
      break;
    default: break;
  }
}

void app_on_mouse_move(PlatWindow window, int x, int y, uint32_t modifiers) {
  MouseState& m = mouse_state;
  if (m.zoom_window) {
    if (!m.zoom_anchor_set) {
      view_set_cursor(gdi_objects.cursor_zoom_rect);
      return;
    }
    draw_zoom_rectangle(window, x, y);
    view_set_cursor(view_zoom_corner_cursor(m.zoom_anchor.x, m.zoom_anchor.y, x, y));
    return;
  }
  const bool rbutton_switch = define_settings.rbutton_down != 0;
  if (m.view_drag) {
    if (!(modifiers & PLAT_MK_LBUTTON)) {
      mouse_mode = MOUSE_ROTATE;
      return;
    }
    // The mode is worked out again on each move, so keys pressed or let go during a drag take
    // effect at once. With rbutton_down off, a pan chosen by the right button persists: Ctrl
    // changes only a rotation to zoom, and letting Ctrl go changes only a zoom back.
    if ((modifiers & PLAT_MK_RBUTTON) && m.rbutton_held) {
      if (rbutton_switch) mouse_mode = MOUSE_PAN;
    } else if (modifiers & PLAT_MK_CONTROL) {
      if (rbutton_switch || mouse_mode == MOUSE_ROTATE) mouse_mode = MOUSE_ZOOM;
    } else if (rbutton_switch || mouse_mode == MOUSE_ZOOM) {
      mouse_mode = MOUSE_ROTATE;
    }
    view_drag_view(x, y);
    // With the boundary box on, only the outline follows the drag and the work is rendered at
    // release; otherwise the work is projected and painted on each move.
    if (display_options.boundary_box) app_quick_preview(window, 1);
    else app_project_and_repaint(window);
    update_cursor();
    return;
  }
  if (m.light_drag) {
    view_drag_light_direction(x, y);
    // Restores the stored image first, which removes the light symbol of the previous move before
    // the new one is drawn.
    app_quick_preview(window, 0);
    if (window && !app_state.automatic_mode) {
      view_begin_window_dc(window);
      view_draw_light_direction(view_surface.paint, 1);
      view_end_window_dc(window);
    }
    return;
  }
  if (m.pick_drag) view_pick_point_on_work(window);
  if (m.weld_stroke) app_stroke_step(window, HAND_WELD);
  else if (m.grind_stroke) app_stroke_step(window, HAND_GRIND);
  else if (m.sand_stroke) app_stroke_step(window, HAND_SAND);
  else if (m.brush_stroke) app_stroke_step(window, HAND_BRUSH);
  else if (m.hera_stroke) app_stroke_step(window, HAND_HERA);
  // Focus stays where it is during a stroke, a pick or a wheel roll.
  if (m.pick_drag || m.weld_stroke || m.grind_stroke || m.sand_stroke || m.brush_stroke || m.hera_stroke ||
      m.wheel_busy)
    return;
  // The keyboard follows the pointer: the tool window under it, else the main window.
  const PlatWindow tool = app_state.tool_window;
  if (tool && app_state.tool_window_shown && plat_is_window(tool)) {
    int sx = 0, sy = 0;
    plat_cursor_pos(&sx, &sy);
    const PlatRect r = plat_get_window_rect(tool);
    if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom) {
      plat_set_focus(tool);
      return;
    }
  }
  if (window) plat_set_focus(window);
}

void app_on_lbutton_up(PlatWindow window, int x, int y) {
  MouseState& m = mouse_state;
  m.watch_pick = 0;
  if (app_end_control_point_button(window)) return;
  if (m.zoom_window) {
    if (!m.zoom_anchor_set) return;
    m.zoom_corner = PlatPoint{x, y};
    const int w = std::abs(m.zoom_corner.x - m.zoom_anchor.x);
    const int h = std::abs(m.zoom_corner.y - m.zoom_anchor.y);
    if (w < 5 || h < 5) return;  // too small to be meant: the rectangle stays open
    const int mx = (m.zoom_anchor.x + m.zoom_corner.x) / 2, my = (m.zoom_anchor.y + m.zoom_corner.y) / 2;
    // The world point under the middle of the rectangle is taken before the zoom changes, since
    // the same pixel means another point afterwards. It serves as the centre when no cell is hit.
    view_screen_to_world(mx, my, view_state.cursor_point);
    int col = -1, row = 0;
    const int hit = view_find_cell_at_point(mx, my, &col, &row);
    const int vw = view_surface.view_width, vh = view_surface.view_height;
    // The rectangle fills the view in its tighter direction.
    if (vw / w < vh / h) view_state.zoom = view_state.zoom * vw / w;
    else view_state.zoom = view_state.zoom * vh / h;
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    if (!(view_state.zoom > 0)) view_state.zoom = 1.0;
    view_compute_display_step(1);
    m.zoom_window = m.zoom_anchor_set = 0;
    request_full_render();
    if (hit) view_centre_on_cell(col, row);
    else view_centre_on_stored_point();
    redraw_flags.zoomed_in = 1;
    app_project_and_repaint(window);
    plat_release_capture();
    app_show_attached_windows(1);
    if (window) plat_set_focus(window);
    update_cursor();
    return;
  }
  if (m.view_drag || m.light_drag) {
    // Kept in a local because the flag is cleared before the mode and the spin timer are chosen
    // from it.
    const int light = m.light_drag;
    // Taken before the repaints below: a slow render would otherwise count towards the flick
    // window and suppress the spin.
    m.release_tick = plat_clock_ms();
    if (!light && display_options.boundary_box) {
      // Without a pending full render the stored image is still current, so copying it is enough
      // to remove the outline. While the wheel is busy the repaint is left to the settle timer.
      if (!redraw_flags.full_render) app_quick_preview(window, 0);
      else if (!m.wheel_busy) {
        redraw_flags.zoomed_in = redraw_flags.zoomed_out = 0;
        app_project_and_repaint(window);
      }
    } else if (!m.wheel_busy) {
      redraw_flags.zoomed_in = redraw_flags.zoomed_out = 0;
      app_project_and_repaint(window);
    }
    m.view_drag = m.light_drag = 0;
    mouse_mode = light ? MOUSE_LIGHT : MOUSE_ROTATE;
    plat_release_capture();
    update_cursor();
    // Comes last, so that the spin cursor replaces the mode cursor set just above.
    if (released_in_time()) start_spin(window, light ? APP_TIMER_SPIN_LIGHT : APP_TIMER_SPIN_VIEW, !light);
    return;
  }
  // Has to be asked before end_strokes, because the sound is chosen from the stroke flags cleared
  // there.
  const SoundBlock* release = app_release_sound();
  if (point_list.count > 0 && release) point_list.joined[point_list.count - 1] = 0;  // the stroke ends here
  if (release && app_state.sound_on) {
    // Ends a looping tool sound before the closing sound plays.
    app_stop_sound();
    app_play_sound(*release);
  }
  end_strokes();
  plat_release_capture();
}

void app_on_rbutton_down(PlatWindow window, int x, int y) {
  (void)window;
  MouseState& m = mouse_state;
  if (m.watch_pick) {
    // Swaps 1 and 2 while the left button stays down; the watch setting, the mode and the cursor
    // follow, so the next pick uses the other test.
    m.watch_pick = m.watch_pick == 1 ? 2 : 1;
    set_watch_at_height(m.watch_pick == 1 ? 1 : 0);
    mouse_mode = m.watch_pick == 1 ? MOUSE_WATCH_AT_HEIGHT : MOUSE_WATCH_ANY;
    update_cursor();
    return;
  }
  m.rbutton_held = 1;
  if (define_settings.rbutton_down) {
    if (m.view_drag && view_family(mouse_mode)) {
      mouse_mode = MOUSE_PAN;
      update_cursor();
      return;
    }
  } else {
    if (m.view_drag) {
      // With the setting off the right button works as a toggle during a drag: rotation becomes
      // pan, and pan or zoom becomes rotation.
      mouse_mode = mouse_mode == MOUSE_ROTATE ? MOUSE_PAN : MOUSE_ROTATE;
      update_cursor();
      return;
    }
    if (m.light_drag) return;
  }
  app_close_origin_note();
  if (app_near_origin_marker(x, y)) {
    if (have_work()) app_open_origin_note(window, x, y);
    return;
  }
  if (inside_view(x, y)) {
    // A stroke must not go on under the menu, whose handling may take the button release.
    end_strokes();
    // A popup that cannot be shown leaves no click to swallow.
    m.popup_closing = app_mode_popup_opener && app_mouse_popup_menu ? 1 : 0;
    // The flag is already set when the opener runs. If the chosen command arrives during this call
    // it clears the flag; setting it afterwards would swallow the next click.
    if (m.popup_closing) app_mode_popup_opener(window, app_mouse_popup_menu, x, y);
  }
}

void app_on_rbutton_up(PlatWindow window) {
  (void)window;
  MouseState& m = mouse_state;
  m.rbutton_held = 0;
  // The note stays open only while the right button is held.
  if (m.origin_window_shown) {
    app_close_origin_note();
    return;
  }
  if (m.view_drag) {
    if (m.ctrl_held) mouse_mode = MOUSE_ZOOM;
    else if (define_settings.rbutton_down) mouse_mode = MOUSE_ROTATE;
  } else if (view_family(mouse_mode) && define_settings.rbutton_down) {
    mouse_mode = MOUSE_ROTATE;
  }
  update_cursor();
}

void app_on_ctrl_key(PlatWindow window, int down) {
  (void)window;
  MouseState& m = mouse_state;
  if (down) {
    // Ctrl has no effect on the light mode. Its release is still processed below, so the held
    // flags cannot stay set.
    if (mouse_mode == MOUSE_LIGHT) return;
    m.ctrl_held = 1;
    view_state.ctrl_key_down = 1;
    // Only a running drag changes mode here. Otherwise ctrl_held is remembered, and the next left
    // press picks zoom from it.
    if (m.view_drag && mouse_mode == MOUSE_ROTATE) mouse_mode = MOUSE_ZOOM;
  } else {
    m.ctrl_held = 0;
    view_state.ctrl_key_down = 0;
    if (m.view_drag) {
      if (mouse_mode == MOUSE_ZOOM) mouse_mode = MOUSE_ROTATE;
    } else if (view_family(mouse_mode)) {
      mouse_mode = MOUSE_ROTATE;
    }
  }
  update_cursor();
}

// Small deltas count as a whole notch and larger ones are cut towards zero: 60 gives 1, 300 gives
// 2, -360 gives -3. A nonzero reverse flips the sign.
int app_wheel_notches(int delta, int reverse) {
  int n;
  if (std::abs(delta) <= 120) n = delta > 0 ? 1 : -1;
  else n = delta / 120;
  return reverse ? -n : n;
}

void app_on_mouse_wheel(PlatWindow window, uintptr_t wparam) {
  MouseState& m = mouse_state;
  // The cast restores the sign of the high word: 0xFF88 is -120, not 65416.
  const int delta = static_cast<int16_t>(plat_hiword(wparam));
  const int n = app_wheel_notches(delta, define_settings.wheel_reverse);
  if (have_work()) view_zoom_by_wheel(n);
  const int64_t now = plat_clock_ms();
  if (display_options.boundary_box) {
    app_quick_preview(window, 1);
    m.wheel_tick = now;  // every notch pushes the settled render back
    if (!m.wheel_timer) {
      m.wheel_timer = 1;
      // Tells the drag handlers to leave the repaint to the settle timer.
      m.wheel_busy = 1;
      plat_set_timer(window, APP_TIMER_SETTLE_WHEEL, kWheelPeriodMs);
    }
  } else if (!m.wheel_timer) {
    m.wheel_busy = 1;
    m.wheel_tick = now;  // later notches do not move it: a long roll re-renders regularly
    m.wheel_timer = 1;
    plat_set_timer(window, APP_TIMER_SETTLE_WHEEL, kWheelPeriodMs);
  }
}

// Opening a menu ends a running spin.
void app_on_menu_select(PlatWindow window) {
  if (drag_state.spinning) app_stop_spin(window);
}

void app_timer_spin_view(PlatWindow window) {
  ViewState& v = view_state;
  DragState& d = drag_state;
  if (d.spin_axis == 1) {
    v.azimuth_deg = static_cast<float>(wrap_360(v.azimuth + d.spin_steps * kSpinStepDeg));
  } else {
    // The result is clamped before it is stored, and the direction turns at the limit: from 88
    // with 2 steps, 93 becomes 90 and spin_steps becomes -2, so the next tick gives 85.
    double e = v.elevation_deg + d.spin_steps * kSpinStepDeg;
    e = e < 0 ? 0 : e > 90 ? 90 : e;
    v.elevation_deg = static_cast<float>(e);
    if (e == 0 || e == 90) d.spin_steps = -d.spin_steps;  // the spin bounces at either end
  }
  redraw_flags.zoomed_in = 0;
  request_full_render();
  view_update_angles();
  app_project_and_repaint(window);
}

void app_timer_spin_light(PlatWindow window) {
  ViewLight& l = view_light;
  DragState& d = drag_state;
  if (d.spin_axis == 1) {
    l.light_azimuth = wrap_360(l.light_azimuth + d.spin_steps * kSpinStepDeg);
  } else {
    // Works like the view spin, but the light may also go below the horizon, so the limits are -90
    // and 90.
    double e = l.light_elevation + d.spin_steps * kSpinStepDeg;
    e = e < -90 ? -90 : e > 90 ? 90 : e;
    l.light_elevation = e;
    if (e == -90 || e == 90) d.spin_steps = -d.spin_steps;
  }
  // A zoom still pending is projected and painted first, since the rest of this tick only repaints
  // and does not project.
  if (redraw_flags.zoomed_in || redraw_flags.zoomed_out) app_project_and_repaint(window);
  redraw_flags.zoomed_in = redraw_flags.zoomed_out = 0;
  view_update_light_vector(d.spin_axis);
  request_full_render();
  if (window && !app_state.automatic_mode) {
    plat_invalidate(window, &view_surface.view_rect);
    plat_update_window(window);
    // Drawn after the forced paint, which would otherwise cover the symbol.
    view_begin_window_dc(window);
    view_draw_light_direction(view_surface.paint, 0);
    view_end_window_dc(window);
  }
}

// Polled every kWheelPeriodMs. It returns until more than the settle time has passed since
// wheel_tick, then stops its own timer and renders once.
void app_timer_settle_wheel(PlatWindow window) {
  MouseState& m = mouse_state;
  const int settle = display_options.boundary_box ? kWheelSettleOutlineMs : kWheelSettleMs;
  if (plat_clock_ms() - m.wheel_tick <= settle) return;
  plat_kill_timer(window, APP_TIMER_SETTLE_WHEEL);
  m.wheel_timer = 0;
  // Cleared before the early return below, so that the release of the drag is free to repaint and
  // a later notch can start a new timer.
  m.wheel_busy = 0;
  m.wheel_tick = 0;
  if (display_options.boundary_box && (m.view_drag || m.light_drag)) return;  // the release re-renders
  if (redraw_flags.zoomed_out) redraw_flags.zoomed_out = 0, redraw_flags.zoomed_in = 0;
  if (redraw_flags.moved) redraw_flags.moved = 0, redraw_flags.zoomed_in = 0;
  request_full_render();
  app_project_and_repaint(window);
}
