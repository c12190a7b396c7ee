// Hand-tool strokes: the state kept between the mouse events of one stroke,
// and the point list that the strokes and the view's picks record.
#pragma once

#include <cstdint>

constexpr int WORK_POINT_LIST_SIZE = 10000;

// Points picked for measuring or stroked by the hand tools, in work coordinates.
struct PointList {
  float point[WORK_POINT_LIST_SIZE][3] = {};
  uint8_t joined[WORK_POINT_LIST_SIZE] = {};
  int count = 0;
};
extern PointList point_list;

struct StrokeState {
  int32_t previous_col = -1, previous_row = -1;  // cell of the last step; -1 after the list wrapped
  float grinder_level = 999999.0f;               // 999999.0 = not set
  int32_t painting = 0;                          // a brush or spatula drag has made its first call
  int32_t paint_sets = 0;                        // 1 brush: set the paint mark; else spatula: clear it
  int32_t events = 0;                            // StrokeEvent bits of the last call
};

// What the last stroke call did, for the shell's sounds, cursor, menu and panels.
enum StrokeEvent : int32_t {
  STROKE_STEP_SOUNDED = 1,     // a welding or paper step was made (its sound starts)
  STROKE_GRINDER_CUTS = 2,     // the first grinder step of the call that cuts (loop, grinder cursor)
  STROKE_NODES_CHANGED = 4,    // heights changed: the paint-all command has something to paint
  STROKE_TOP_RAISED = 8,       // top_z rose: the work extents panel is out of date
  STROKE_POINTS_CHANGED = 16,  // the point list grew or was cleared: the point panel is out of date
  STROKE_PAINT_STEP = 32,      // a brush or spatula step was made (its loop starts)
  STROKE_SPATULA_PLACED = 64,  // the spatula's first event of a drag (its placing sound)
};
inline StrokeState stroke_state;


// Hand tools of the mouse: welding builds material up, the grinder and the
// paper take it away, the brush sets the paint mark and the spatula scrapes it.
enum StrokeTool { STROKE_WELDING = 1, STROKE_GRINDER = 2, STROKE_PAPER = 3 };

// True when there is a work a hand tool can stroke: its heights and marks
// exist and the grid has nodes and a pitch.
bool work_can_stroke();

// One event of a welding, grinder or paper stroke (amount positive for
// welding, negated for the others) or of a brush (paint_sets 1) or spatula
// stroke, with the cursor cell given (col -1: not over the work); `moved_up`
// tells the spatula that the cursor went up the screen. 1 when a node changed
// (sculpting) or a point was recorded (painting). The view's
// view_sculpt_stroke and view_paint_stroke find the cell and redraw.
int work_sculpt_stroke_at(int32_t type, float amount, float width, int col, int row);
int work_paint_stroke_at(float width, int col, int row, int moved_up);
