// The headless text backend: every text call is recorded for the tests, and
// text is measured in a fixed cell font (an ASCII character is half the font
// height wide, a Japanese one twice that). Nothing is painted.
#pragma once

#include <string>
#include <vector>

#include "platform/text_sink.h"

enum PlatTextCallKind { PLAT_TEXT_OUT = 1, PLAT_TEXT_DRAW = 2 };

struct PlatTextCall {
  int kind = 0;
  PlatDC dc = 0;
  std::string text;
  PlatRect rect;        // text out: the line's box at (x, y); draw: the given rectangle
  unsigned format = 0;  // draw: PLAT_DT_* bits
  PlatRect placed;      // where the line's box ends up (before clipping)
  PlatFont font = 0;
  PlatColor text_colour = 0;
  int bk_mode = 0;
  PlatColor bk_colour = 0;
};

// The calls since the last clear, oldest first.
const std::vector<PlatTextCall>& plat_text_recorded();
void plat_text_clear_recorded();
