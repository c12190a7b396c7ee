// The window room (app/window/): the main window's procedure, its command
// table (window_commands.cpp) and its keyboard map (window_keys.cpp). It is
// the dispatch: it hands each request to a command, a run or a pane; a room
// below that needs a command posts its command id to this window.
//
// The main window procedure: the one place where every user request arrives
// (menu commands, keys, side-panel clicks, mouse, drops, timers) and is
// dispatched to its flow. Messages and commands that no flow claims go to the
// default window procedure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/panes/panes.h"
#include "platform/handles.h"

intptr_t app_main_window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// The UI font of the panels: the command line's height (-F), else height 13,
// made again larger by half its internal leading when it has one.
void app_create_ui_font(PlatWindow window);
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

// Opens the mode popup through the layer at the cursor (the right click's
// point); a choice arrives as its command. The mouse handler's popup service.
void app_open_mode_popup(PlatWindow window, PlatMenu menu, int x, int y);
// The colour the view area shows before the view draws into it.
constexpr PlatColor APP_VIEW_BACKGROUND = plat_rgb(96, 96, 96);
