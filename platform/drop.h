// A drop of files on a window: the display turns it into WM_DROPFILES whose
// wparam points to this record for the duration of the (sent) message.
#pragma once

#include <string>
#include <vector>

#include "platform/handles.h"

struct PlatDropFiles {
  std::vector<std::string> names;  // in the drop's order
};

// Sends WM_DROPFILES with the names to the window (the display calls this for
// a drop; tests too). Nothing happens for an unknown window or no names.
void plat_drop_files(PlatWindow window, const std::vector<std::string>& names);
