// The definition-file watcher. The user edits the tool table, arbor,
// controller and machine files in an editor while the simulator runs; each
// time the main window becomes active or is repainted the watcher compares
// every watched file's last-write time with the one its reader recorded,
// tells the user what changed or disappeared, and reads a changed file again.
#pragma once

#include "platform/handles.h"

// Runs one watch pass for the main window (UI thread only). Nothing happens
// unless app_state.watch_definition_files is 1, the program is not in
// automatic mode and the current folder is the start folder (a file dialog that moved the current folder suspends it).
void app_reload_changed_definitions(PlatWindow window);

// The watch pass of an activation: when any window of the program becomes
// active (the user comes back from the editor), unless a file named on the
// command line is still to be loaded.
void app_watch_on_activate(PlatWindow window);
