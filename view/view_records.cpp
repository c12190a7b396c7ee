/*
 * Defines the view's shared global records and fills the table of rectangles for the side panel
 * and the status line. The rectangles are fixed offsets except for the panel's bottom and the
 * status text's right edge. Those two are read from view_surface.client_rect, so that must be set
 * before view_init_panel_layout runs, and the function must run again for them to follow a new
 * size.
 */
#include "view/view.h"

ViewState view_state;
ViewLight view_light;
ViewSurface view_surface;
RedrawFlags redraw_flags;
DragState drag_state;
PaintOrder paint_order;
ScreenGrid screen_grid;
PanelLayout panel_layout;
int status_line_mode = STATUS_NO_PROGRAM;
PanelState panel_state;
MeasureState measure_state;
int mouse_mode = MOUSE_ROTATE;
PendingBlitRect pending_blit_rect;

namespace {

PanelRect rect(int l, int t, int r, int b) {
  PanelRect c;
  c.left = l;
  c.top = t;
  c.right = r;
  c.bottom = b;
  return c;
}

}  // namespace

void view_init_panel_layout() {
  PanelLayout& p = panel_layout;
  p.panel = rect(0, 0, 140, view_surface.client_rect.bottom);
  p.caption = rect(5, 5, 135, 20);
  p.control_point = rect(5, 22, 135, 37);
  for (int k = 0; k < 3; ++k) {
    int t = 37 + 15 * k;
    p.plus[k] = rect(5, t, 20, t + 15);
    p.minus[k] = rect(20, t, 35, t + 15);
    p.position_label[k] = rect(35, t, 65, t + 15);
    p.position_value[k] = rect(65, t, 135, t + 15);
  }
  p.d_code = rect(5, 82, 70, 97);
  p.h_code = rect(70, 82, 135, 97);
  p.workpiece = rect(5, 97, 70, 112);
  p.get = rect(71, 97, 103, 112);
  p.put = rect(103, 97, 135, 112);
  p.m01 = rect(5, 117, 48, 132);
  p.single = rect(48, 117, 91, 132);
  p.define = rect(91, 117, 135, 132);
  p.none = rect(5, 132, 55, 147);
  p.go = rect(55, 132, 95, 147);
  p.esc = rect(95, 132, 135, 147);
  p.measured_title = rect(5, 150, 135, 165);
  // Rows count from 1 here, so entry 0 of both arrays stays untouched; row 1 starts at 165 and row
  // 11 ends at 330.
  for (int k = 1; k <= 11; ++k) {
    int t = 150 + 15 * k;
    p.measure_label[k] = rect(5, t, 65, t + 15);
    p.measure_value[k] = rect(65, t, 135, t + 15);
  }
  p.work = rect(5, 333, 65, 348);
  p.pitch = rect(65, 333, 135, 348);
  for (int k = 0; k < 6; ++k) {
    int t = 348 + 15 * k;
    p.extent_label[k] = rect(5, t, 65, t + 15);
    p.extent_value[k] = rect(65, t, 135, t + 15);
  }
  p.status_label = rect(140, 0, 220, 15);
  p.status_text = rect(220, 0, view_surface.client_rect.right, 15);
}
