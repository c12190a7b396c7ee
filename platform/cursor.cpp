/*
 * Hands out cursors as integer handles over one growing list and remembers which handle is shown.
 * System cursors are made on first request and then kept. Entries are not removed singly, so a
 * handle stays valid until plat_reset_cursors.
 */
#include "platform/cursor.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<PlatCursorImage> cursors;  // handle k is entry k - 1
// Indexed by the kind itself, 1 or 2; entry 0 stays unused.
PlatCursor shown = 0;
PlatCursor system_handles[3] = {};

}  // namespace

PlatCursor plat_system_cursor(int kind) {
  if (kind != PLAT_CURSOR_ARROW && kind != PLAT_CURSOR_WAIT) return 0;
  if (!system_handles[kind]) {
    PlatCursorImage image;
    std::fill(image.and_mask, image.and_mask + PLAT_CURSOR_SIZE, 0xFFFFFFFFu);
    image.system = kind;
    system_handles[kind] = plat_create_cursor(image);
  }
  return system_handles[kind];
}

PlatCursor plat_create_cursor(const PlatCursorImage& image) {
  cursors.push_back(image);
  PlatCursorImage& c = cursors.back();
  c.hot_x = std::clamp(c.hot_x, 0, PLAT_CURSOR_SIZE - 1);
  c.hot_y = std::clamp(c.hot_y, 0, PLAT_CURSOR_SIZE - 1);
  return static_cast<PlatCursor>(cursors.size());
}

// The pointer goes into the list, so a later plat_create_cursor may invalidate it.
const PlatCursorImage* plat_cursor_image(PlatCursor cursor) {
  if (cursor < 1 || static_cast<size_t>(cursor) > cursors.size()) return nullptr;
  return &cursors[static_cast<size_t>(cursor) - 1];
}

PlatCursor plat_set_cursor(PlatCursor cursor) {
  PlatCursor old = shown;
  // An unknown handle shows no cursor instead of keeping the old one.
  shown = plat_cursor_image(cursor) ? cursor : 0;
  return old;
}

PlatCursor plat_get_cursor() { return shown; }

void plat_reset_cursors() {
  cursors.clear();
  shown = 0;
  std::fill(system_handles, system_handles + 3, 0);
}
