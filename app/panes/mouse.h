// The main window's side of the work view: the mouse state, the drags, clicks
// and wheel in the view, the mouse-mode popup commands and the timers that
// continue a flick and settle the re-render after wheel zooms and resizes.
// The window procedure calls these handlers; everything runs on the UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cursor.h"
#include "platform/handles.h"
#include "platform/raster.h"

// The mode itself is mouse_mode (view/view.h), which the view reads too.
struct MouseState {
  int view_drag = 0;      // a drag in ROTATE, ZOOM or PAN runs
  int light_drag = 0;     // a drag in LIGHT runs
  int pick_drag = 0, weld_stroke = 0, grind_stroke = 0, sand_stroke = 0, brush_stroke = 0, hera_stroke = 0;
  int watch_pick = 0;     // 0 none, 1 at height, 2 any, while the button is down
  int watch_at_height = 1;
  int ctrl_held = 0, rbutton_held = 0;
  int popup_closing = 0;  // the mode popup opened; a dismissed popup swallows the next click
  int origin_window_shown = 0;
  int zoom_window = 0, zoom_anchor_set = 0;
  PlatPoint zoom_anchor, zoom_corner;
  int button_pressed = 0;
  double button_step = 1.0;
  int wheel_busy = 0, wheel_timer = 0;
  int64_t wheel_tick = 0;
  int resize_pending = 0;
  int64_t resize_tick = 0;
  int spin_timer = 0;     // 2 view spin, 3 light spin, 0 none
  int64_t release_tick = 0;
};
extern MouseState mouse_state;

constexpr uintptr_t APP_TIMER_SPIN_VIEW = 2;
constexpr uintptr_t APP_TIMER_SPIN_LIGHT = 3;
constexpr uintptr_t APP_TIMER_SETTLE_WHEEL = 4;
constexpr uintptr_t APP_TIMER_SETTLE_RESIZE = 6;
// A release later than this after the last rotation step does not spin.
constexpr int APP_SPIN_WINDOW_MS = 75;

// Shows the mouse-mode popup menu at the client point (x, y) of the window; the
// chosen entry arrives as its command (app_on_mouse_mode_command). Set by the
// platform's popup service at start-up; while it is null no popup opens and
// no click is swallowed.
extern void (*app_mode_popup_opener)(PlatWindow window, PlatMenu menu, int x, int y);
// The mouse-mode popup menu (built at window creation in interactive mode).
extern PlatMenu app_mouse_popup_menu;

// The cursor of a mouse mode.
PlatCursor app_mode_cursor(int mode);
// The popup's mode commands (248, 249, 250..257, 261): sets the mode and its
// cursor; the pick modes empty the point list unless Ctrl is held. Returns 1
// for a mode command, 0 for any other id.
int app_on_mouse_mode_command(PlatWindow window, int command, int ctrl_down);
// Hides (0) or shows again (1) the command bar and the tool window that are
// switched on: a zoom rectangle is drawn without them.
void app_show_attached_windows(int shown);
// Stops a running spin: timer off, the arrow back.
void app_stop_spin(PlatWindow window);

// Mouse messages in client pixels; modifiers are the PLAT_MK_* bits of wparam.
void app_on_lbutton_down(PlatWindow window, int x, int y, uint32_t modifiers);
void app_on_mouse_move(PlatWindow window, int x, int y, uint32_t modifiers);
void app_on_lbutton_up(PlatWindow window, int x, int y);
void app_on_rbutton_down(PlatWindow window, int x, int y);
void app_on_rbutton_up(PlatWindow window);
// WM_KEYDOWN / WM_KEYUP of the Ctrl key.
void app_on_ctrl_key(PlatWindow window, int down);
// WM_MOUSEWHEEL with its wparam (delta in the signed high word).
void app_on_mouse_wheel(PlatWindow window, uintptr_t wparam);
void app_on_menu_select(PlatWindow window);
// Notches of a wheel delta: up to one notch counts as one (0 as -1).
int app_wheel_notches(int delta, int reverse);

// WM_TIMER 2, 3 and 4.
void app_timer_spin_view(PlatWindow window);
void app_timer_spin_light(PlatWindow window);
void app_timer_settle_wheel(PlatWindow window);

// The probe's last comparison with the reference shape: the measure's status
// (ModelMeasureResult, -1 before the first probe) and its two values.
extern int app_probe_result;
extern float app_probe_values[2];
// Line `line` (from 1) of a text file without its line end, and the bytes
// before it. 1, or 0 when the file cannot be opened or is shorter.
int app_read_nc_line(const std::string& path, int line, std::string* text, int64_t* byte_offset);

// Re-projects the grid and repaints the view rectangle at once.
void app_project_and_repaint(PlatWindow window);
// Copies the rendered view to the window and, when asked, the work box outline over it.
void app_quick_preview(PlatWindow window, int outline);
