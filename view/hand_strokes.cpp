// The hand tools in the view: each mouse-move event of a stroke finds the
// cell under the cursor, lets the work make the stroke's step there
// (work/hand_tools.cpp) and redraws the rectangle the step changed.
#include "view/view.h"
#include "work/stroke.h"

void view_sculpt_stroke(int32_t type, float amount, float width) {
  int col = -1, row = 0;
  if (!work_can_stroke() || amount == 0) return;
  if (!view_pick_cell_at_cursor(&col, &row)) col = -1;
  if (work_sculpt_stroke_at(type, amount, width, col, row)) view_redraw_dirty_region(view_surface.memory_dc, 0);
}

void view_paint_stroke(float width) {
  int col = -1, row = 0;
  if (!work_can_stroke() || width == 0) return;
  const int previous_y = drag_state.cursor.y;
  if (!view_pick_cell_at_cursor(&col, &row)) col = -1;
  const int moved_up = drag_state.cursor.y < previous_y ? 1 : 0;
  if (work_paint_stroke_at(width, col, row, moved_up)) view_redraw_dirty_region(view_surface.memory_dc, 0);
}
