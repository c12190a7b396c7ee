// The display, option, stop-mode and check-mode menu commands: each changes a
// field of another subsystem's record and redraws what the change affects.
#pragma once

#include <cstdint>

#include "platform/handles.h"

// Handles the command when it is one of these; 1 when handled, else 0.
int app_on_option_command(PlatWindow window, int command);

// The modal dialogs these commands open, by dialog number (127, 137, 139,
// 155, 162, 207, 217, 218, 234, 236, 263). The dialogs install their runner
// here; without one a dialog counts as cancelled. Returns 1 for OK.
using AppModalDialogRunner = int (*)(PlatWindow owner, int dialog_number);
extern AppModalDialogRunner app_modal_dialog_runner;
int app_run_modal_dialog(PlatWindow owner, int dialog_number);

// Which table dialog 234 edits: 0 the D (radius) table, 1 the H (length) table.
extern int app_offset_table_kind;
// The difference display against the reference shape: 0 off, 1 both sides,
// 2 work above, 3 work below (set by the difference keys).
extern int app_difference_display;
