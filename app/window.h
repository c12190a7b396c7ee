// The main window procedure: creation, destruction, close, paint, size, the
// start-up timer 7 and the exit command. Every other message goes to the
// default handling until its flow lands.
#pragma once

#include <cstdint>

#include "platform/handles.h"

intptr_t app_main_window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam);

intptr_t app_on_create(PlatWindow window);
intptr_t app_on_destroy(PlatWindow window);
void app_on_paint(PlatWindow window);
void app_on_size(PlatWindow window, uintptr_t kind, int width, int height);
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
// The colour the view area shows before the view draws into it.
constexpr PlatColor APP_VIEW_BACKGROUND = plat_rgb(96, 96, 96);
