// The view keys of the main window: zoom rectangle, fit, home, the fixed
// view angles, tilting, keyboard zoom, centring and perspective.
#pragma once

#include "platform/handles.h"

// A view key (its character, upper case for letters; '@' for the at-sign).
// Returns 1 when the key is a view key (handled), 0 otherwise.
int app_on_view_key(PlatWindow window, int key);
