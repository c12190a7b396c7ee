// Hand-tool strokes: the state kept between the mouse events of one stroke.
#pragma once

#include <cstdint>

// The recorded points themselves are the view's PointList (view/view.h).
#include "view/view.h"

struct StrokeState {
  int32_t previous_col = -1, previous_row = -1;  // cell of the last step; -1 after the list wrapped
  float grinder_level = 999999.0f;               // 999999.0 = not set
  int32_t painting = 0;                          // a brush or spatula drag has made its first call
  int32_t paint_sets = 0;                        // 1 brush: set the paint mark; else spatula: clear it
};
inline StrokeState stroke_state;

