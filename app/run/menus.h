// The main menu's states: check marks that mirror the switches, the work
// entries that need a work, and the entries greyed while a run is paused.
// Every state is recomputed from the records at each call; nothing is cached.
#pragma once

#include "platform/handles.h"

// Top-level drop-downs of the main menu, by position.
enum MainMenuPosition {
  MENU_NC = 0,
  MENU_WORK = 1,
  MENU_MACHINING = 2,
  MENU_DEFINITION_FILES = 3,
  MENU_DISPLAY = 4,
  MENU_OPTIONS = 5,
  MENU_OUTPUT = 6,
  MENU_HELP = 7,
};
// The keep-level drop-down inside the options drop-down.
constexpr int MENU_OPTIONS_KEEP_LEVEL = 5;

// Sets every check mark from the current state, RunState.any_check_pauses, and
// greys the keep-level drop-down while a work exists.
void app_update_menu_checks(PlatMenu menu);
// Enables the work entries once a work exists.
void app_enable_work_menus(PlatMenu menu);
// Greys (and restores) the entries that must not run while a run is paused:
// the NC selections and report, the work loads and whole-work edits, the
// definition-file drop-down and the D-offset table. Both redraw the menu bar.
void app_disable_menus_for_run(PlatWindow window, PlatMenu menu);
void app_enable_menus_after_run(PlatWindow window, PlatMenu menu);
// 1 while the run greying is in place.
extern int app_menus_greyed_for_run;
// Brings the run greying in line with the run state: greyed while a run is
// paused (its handler returned to the message loop), restored otherwise. In
// MAPFILE synchronisation a pause does not grey. The window procedure calls
// it after every message it handles.
void app_sync_run_menus(PlatWindow window, PlatMenu menu);
