// The probe's NC line in the status line (the probe mouse mode).
#pragma once

#include "platform/handles.h"

// After a pick in the probe mode, with an NC program chosen: the status line
// shows the program name when the work keeps no NC lines or the node was never
// cut, an empty message when no node was hit, else the line that last cut the
// node, blinking (twice, once for a negative line number), with the pi sound
// and the tracked editor moved to the line.
void app_show_probed_line(PlatWindow window);
