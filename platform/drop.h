// A drop of files on a window: the display turns it into WM_DROPFILES whose
// wparam points to this record for the duration of the (sent) message.
#pragma once

#include <string>
#include <vector>

struct PlatDropFiles {
  std::vector<std::string> names;  // in the drop's order
};
