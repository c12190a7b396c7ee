// The panes of the main window: what the user touches inside it besides the
// menus and keys. The mouse in the view (its modes, drags, wheel and popup,
// app/panes/mouse.h, and the hand tools, probe and origin note of
// mouse_tools.cpp), the side panel and status line (window_panel.cpp),
// dropped files and the wheel driver's message (window_drop.cpp) and the
// modeless tool display window (dlg_tool.h). The panes use the run
// controller, the dialogs, the plug-in host and the small services, never a
// command or the main window's dispatch; the commands use them (the cursor,
// the quick preview, the attached windows).
#pragma once

#include <cstdint>

#include "platform/handles.h"

// Files dropped on the window (the record of platform/drop.h).
void app_on_drop_files(PlatWindow window, const struct PlatDropFiles* drop);
// The wheel driver's registered message, re-posted as WM_MOUSEWHEEL.
void app_on_wheel_message(PlatWindow window, uintptr_t wparam, intptr_t lparam);
// A left click on a side-panel cell: true when a cell took it. The left
// button handler (app/panes/mouse.h) asks it after its own first tests; clicks in
// the view go on to the mouse flows.
bool app_on_panel_click(PlatWindow window, int x, int y);
// The main window moved: the command bar and the tool window follow it.
void app_on_move(PlatWindow window, int x, int y);
// The command bar and the tool window (when shown) at the main window's
// bottom-right corner, the bar at the corner and the tool window left of it;
// their sizes stay.
void app_place_attached_windows(PlatWindow window);
// View timers 1 and 6 (2, 3 and 4 are the mouse handlers').
void app_timer_repeat_control_point(PlatWindow window);
// The release of a held +/- control-point button: timer 1 stops, the
// buttons come up. 0 when no button was held.
int app_end_control_point_button(PlatWindow window);
void app_timer_settle_resize(PlatWindow window);
