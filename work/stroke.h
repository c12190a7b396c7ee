// Hand-tool strokes: the state kept between the mouse events of one stroke and
// the list of recorded points (picked points and stroke points) that the
// paint-stroke NC export traces.
#pragma once

#include <cstdint>

constexpr int POINT_LIST_CAPACITY = 10000;

struct StrokeState {
  int32_t previous_col = -1, previous_row = -1;  // cell of the last step; -1 after the list wrapped
  float grinder_level = 999999.0f;               // 999999.0 = not set
  int32_t painting = 0;                          // a brush or spatula drag has made its first call
  int32_t paint_sets = 0;                        // 1 brush: set the paint mark; else spatula: clear it
};
inline StrokeState stroke_state;

struct PointList {
  float point[POINT_LIST_CAPACITY][3] = {};  // X, Y, Z in mm, work coordinates
  uint8_t joined[POINT_LIST_CAPACITY] = {};  // 1 = the stroke goes on to the next point
  int count = 0;                              // 0 .. POINT_LIST_CAPACITY
};
inline PointList point_list;
