// Resources of the program as data: the main menu and its accelerator table
// (both number 109), the window class name (string 109) and the icon number.
#pragma once

#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/window.h"

constexpr int RES_MAIN_MENU = 109;
constexpr int RES_MAIN_ACCELERATORS = 109;
constexpr int RES_MAIN_ICON = 107;
constexpr int RES_PROGRESS_DIALOG = 222;  // progress bar 1037, percentage text 1053

// String resource 109: the main window's class name (at most 10 characters).
extern const char* const res_class_name;

// The main menu in menu order (level 0 the eight drop-downs of the bar).
extern const PlatMenuTemplateItem res_main_menu[];
extern const int res_main_menu_count;

extern const PlatAccelerator res_main_accelerators[];
extern const int res_main_accelerator_count;

// Dialog 222: the progress window (no title).
extern const PlatDialogTemplate res_progress_dialog;
