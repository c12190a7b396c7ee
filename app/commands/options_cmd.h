// The display, option, stop-mode and check-mode menu commands: each changes a
// field of another subsystem's record and redraws what the change affects.
#pragma once

#include <cstdint>

#include "app/dialogs/dlg_fields.h"
#include "platform/handles.h"

// Handles the command when it is one of these; 1 when handled, else 0.
int app_on_option_command(PlatWindow window, int command);
// The difference display against the reference shape: 0 off, 1 both sides,
// 2 work above, 3 work below (set by the difference keys).
extern int app_difference_display;
