// The main window procedure: the one place where every user request arrives
// (menu commands, keys, side-panel clicks, mouse, drops, timers) and is
// dispatched to its flow. Messages and commands that no flow claims go to the
// default window procedure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/handles.h"

intptr_t app_main_window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam);

intptr_t app_on_create(PlatWindow window);
intptr_t app_on_destroy(PlatWindow window);
void app_on_paint(PlatWindow window);
void app_on_size(PlatWindow window, uintptr_t kind, int width, int height);
// Activation and every window-position change run the definition-file watcher.
void app_on_activate(PlatWindow window);
// The commands of WM_COMMAND: 1 when the id is one of the main window's.
int app_on_command(PlatWindow window, int command, intptr_t lparam);
// The keyboard map.
void app_on_key_down(PlatWindow window, int key);
void app_on_key_up(PlatWindow window, int key);
// Key X: the program's own file started again with the words of [ExecSelf]
// EXEC_OPTION as its arguments (never through a shell, never in automatic
// mode); 1 when it started.
std::vector<std::string> app_another_instance_argv();
int app_start_another_instance();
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
// Runs of the fast engine (32881, 32882) and of a simulation plug-in (32941..32943).
intptr_t app_run_fast_simulation(PlatWindow window, int command);
intptr_t app_run_plugin_simulation(PlatWindow window, int command);

// Timer 7: runs the start-up driver once.
void app_timer_start_commands(PlatWindow window);

constexpr uintptr_t APP_STARTUP_TIMER = 7;
// Id of the armed timer 7 (0 when not armed).
extern uintptr_t app_startup_timer;
// The start-up driver that timer 7 runs (the command-line driver installs itself).
extern void (*app_startup_driver)();
// 1 once the destroy message was handled: settings are written and plug-ins
// freed only once, however often destroy arrives.
extern int app_destroy_done;

// The mouse-mode popup menu (built at window creation in interactive mode).
extern PlatMenu app_mouse_popup_menu;
// Opens the mode popup through the layer at the cursor (the right click's
// point); a choice arrives as its command. The mouse handler's popup service.
void app_open_mode_popup(PlatWindow window, PlatMenu menu, int x, int y);
// The colour the view area shows before the view draws into it.
constexpr PlatColor APP_VIEW_BACKGROUND = plat_rgb(96, 96, 96);
