// The view keys of the main window: zoom rectangle, fit, home, the fixed
// view angles, tilting, keyboard zoom, centring and perspective, the tool
// display and its swaps (T, I, J), the detailed render (P) and the difference
// display against the reference shape (L, "+", "-" and the numeric pad's).
#pragma once

#include "platform/handles.h"

// The partner position of key I: the start position that the control point
// changes place with (the program start of a fitted work, the control point
// placed by a define).
extern double app_key_i_partner[3];
void app_set_key_i_partner(const double p[3]);

// A view key (its character, upper case for letters; '@' for the at-sign).
// Returns 1 when the key is a view key (handled), 0 otherwise.
int app_on_view_key(PlatWindow window, int key);
