// Picking the cell under the mouse cursor.
#include "view/view.h"

// Placeholder until mouse picking lands: no cell is ever hit, so the
// view-angle commands keep the rotation centre.
int view_pick_cell_at_cursor(int* col, int* row) {
  (void)col;
  (void)row;
  return 0;
}
