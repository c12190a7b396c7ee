// Integer handles of the platform layer's objects (windows, menus, timers).
#pragma once

#include <cstdint>

using PlatWindow = int32_t;  // 0 = no window
using PlatMenu = int32_t;    // 0 = no menu
using PlatColor = uint32_t;  // red in the low byte, then green, then blue

constexpr PlatColor plat_rgb(int r, int g, int b) {
  return static_cast<PlatColor>((r & 255) | ((g & 255) << 8) | ((b & 255) << 16));
}
constexpr int plat_red(PlatColor c) { return c & 255; }
constexpr int plat_green(PlatColor c) { return (c >> 8) & 255; }
constexpr int plat_blue(PlatColor c) { return (c >> 16) & 255; }
