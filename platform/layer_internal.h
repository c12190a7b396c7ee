// Links between the parts of the platform layer (not for the system's code).
#pragma once

#include "platform/handles.h"

void plat_menu_reset();
void plat_dialog_reset();
// The window is going away: its dialog state is released.
void plat_dialog_forget(PlatWindow window);
// The window's menu bar handle (0 when none).
PlatMenu plat_window_menu(PlatWindow window);
