// The program's own cursors: 21 monochrome 32 x 32 images with their resource
// ids and hot spots.
#pragma once

#include "platform/cursor.h"

constexpr int RES_CURSOR_COUNT = 21;

// One cursor as drawn: 32 rows of 32 characters, '.' leaves the screen, 'X' is
// black and 'o' white.
struct ResCursorArt {
  const char* name;
  int resource_id;
  int hot_x, hot_y;
  const char* rows[PLAT_CURSOR_SIZE];
};

// The cursor with this resource id, nullptr when there is none.
const ResCursorArt* res_cursor_art(int resource_id);
// All of them, in a fixed order.
const ResCursorArt* res_cursor_table();
// The masks of the art (a character other than '.', 'X', 'o' leaves the screen).
PlatCursorImage res_cursor_image(const ResCursorArt& art);
// A cursor made from the art of this resource id; 0 when there is no such
// art, so a missing image shows no cursor.
PlatCursor res_create_cursor(int resource_id);
