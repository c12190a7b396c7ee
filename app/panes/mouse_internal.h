// Between the mouse handlers (app/panes/mouse.cpp) and the work tools of the view
// (app/panes/mouse_tools.cpp).
#pragma once

#include "app/services/sounds.h"
#include "platform/handles.h"

enum HandTool { HAND_WELD, HAND_GRIND, HAND_SAND, HAND_BRUSH, HAND_HERA };

// The origin note (dialog 225): open at the client point, closed, and whether
// a point lies within 20 pixels (Manhattan) of the machine origin's marker.
void app_open_origin_note(PlatWindow window, int x, int y);
void app_close_origin_note();
bool app_near_origin_marker(int x, int y);

// One stroke step of a hand tool and what it asks for: the tool's sounds,
// the grinder cursor, the paint-all item, the extents and point panels.
void app_stroke_step(PlatWindow window, int tool);
// The sound that ends the stroke of the held button, or null.
const SoundBlock* app_release_sound();

// A probe click: the reference shape loaded when needed, the pick, the
// comparison and, with a program chosen, the NC line of the node.
void app_probe_pick(PlatWindow window);
// The NC line that last cut the picked node in the status line, blinking, and
// the tracked editor moved to it (with an NC program chosen).
void app_show_probed_line(PlatWindow window);
