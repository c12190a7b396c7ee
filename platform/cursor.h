// Mouse cursors: the two system cursors and monochrome 32 x 32 images with a
// hot spot, by integer handle, and the cursor currently shown. The display
// backend shows plat_get_cursor() over the windows.
#pragma once

#include <cstdint>

using PlatCursor = int32_t;  // 0 = no cursor (none shown)

constexpr int PLAT_CURSOR_SIZE = 32;

enum PlatSystemCursor { PLAT_CURSOR_ARROW = 1, PLAT_CURSOR_WAIT = 2 };

// A monochrome cursor image: per row a 32-bit AND mask and XOR mask, bit 31 the
// leftmost pixel. AND 1 XOR 0 leaves the screen, AND 0 XOR 0 is black, AND 0
// XOR 1 white, AND 1 XOR 1 inverts.
struct PlatCursorImage {
  uint32_t and_mask[PLAT_CURSOR_SIZE] = {};
  uint32_t xor_mask[PLAT_CURSOR_SIZE] = {};
  int hot_x = 0, hot_y = 0;  // pixels from the top-left corner
  int system = 0;            // PlatSystemCursor for the system cursors, else 0
};

// The system cursor's handle (the same handle on every call); 0 for an unknown kind.
PlatCursor plat_system_cursor(int kind);
// A cursor of the image; the hot spot is limited to the image. Cursors live
// until plat_reset_cursors.
PlatCursor plat_create_cursor(const PlatCursorImage& image);
// The image of a cursor, nullptr for an unknown handle.
const PlatCursorImage* plat_cursor_image(PlatCursor cursor);
// Shows the cursor (0: none) and returns the one shown before.
PlatCursor plat_set_cursor(PlatCursor cursor);
PlatCursor plat_get_cursor();
// Forgets every cursor (tests).
void plat_reset_cursors();
