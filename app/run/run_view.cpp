// What a run shows while it goes: the status line with the block being
// executed, the changed region of the work and the tool, the positions
// panel, the re-render of the whole work (Tab, every n blocks, a pause, the
// end) and the stop cells. Everything draws into the window drawing context
// that the run holds (view_surface.paint) and shows the drawn area at once;
// nothing is drawn in automatic mode.
//
// The steps of a run come much faster than a display shows pictures: what
// the steps and blocks change (the region of the work, the positions, the
// status line) is gathered and drawn at the display's pace, at most once a
// frame, and at once at an alarm, a pause and the end of the run. The
// gathered region is drawn as one rectangle around all of it, from the grid
// as it is then, so the picture a frame leaves is the one the steps would
// have left one by one.
#include <algorithm>

#include "config/state.h"
#include "app/run/run.h"
#include "platform/window.h"
#include "view/gdi.h"
#include "view/tool_figure.h"
#include "view/view.h"
#include "work/cut.h"
#include "work/work.h"

namespace {

bool drawing() { return !app_state.automatic_mode && plat_dc_state(view_surface.paint) != nullptr; }

// Shows an area that was drawn into the window's context.
void show(const PlatRect& r) {
  const PlatWindow w = view_surface.paint_window;
  if (w && plat_is_window(w) && !plat_rect_empty(r)) plat_flush_window(w, r);
}

PlatRect status_rect() { return PlatRect{140, 0, view_surface.client_rect.right, 15}; }
PlatRect panel_rect() { return PlatRect{0, 0, 140, view_surface.client_rect.bottom}; }

PlatRect blit_rect(const PendingBlitRect& b) {
  if (b.max_x < b.min_x || b.max_y < b.min_y) return PlatRect{};
  return plat_rect_intersect(PlatRect{b.min_x, b.min_y, b.max_x + 3, b.max_y + 3}, view_surface.view_rect);
}

// ---- The display's pace ----

// Shortest time between two frames of a running run (about 60 a second).
constexpr int64_t FRAME_MS = 16;

struct RunFrame {
  int64_t shown = 0;           // clock of the last frame
  bool any = false;            // a frame was drawn since the program started
  DirtyRect region;            // changed region of the work not yet drawn
  bool region_pending = false;
  bool positions_pending = false;
  bool status_pending = false;
};
RunFrame frame;

// 1 when a frame is due now (and then it counts as drawn).
bool frame_due() {
  const int64_t now = plat_clock_ms();
  if (frame.any && now >= frame.shown && now - frame.shown < FRAME_MS) return false;
  frame.any = true;
  frame.shown = now;
  return true;
}

void gather_region() {
  const DirtyRect& d = dirty_rect;
  if (d.max_x < d.min_x || d.max_y < d.min_y) return;
  DirtyRect& g = frame.region;
  g.min_x = std::min(g.min_x, d.min_x);
  g.max_x = std::max(g.max_x, d.max_x);
  g.min_y = std::min(g.min_y, d.min_y);
  g.max_y = std::max(g.max_y, d.max_y);
  frame.region_pending = true;
}

// The gathered region of the work and, with the tool display on, the tool
// at the control point.
void draw_region() {
  frame.region_pending = false;
  dirty_rect = frame.region;
  frame.region = DirtyRect{};
  ViewSurface& v = view_surface;
  const int defer = display_options.tool_display;
  PlatRect shown = blit_rect(pending_blit_rect);  // the tool figure drawn last
  view_redraw_dirty_region(v.memory_dc, defer);
  if (defer) {
    shown = plat_rect_union(shown, blit_rect(pending_blit_rect));
    view_refresh_tool_area(v.paint, v.memory_dc, run_state.control_point);
    shown = plat_rect_union(shown, blit_rect(pending_blit_rect));
    show(shown);
  }
  dirty_rect = DirtyRect{};
}

// Everything gathered since the last frame.
void draw_frame() {
  if (frame.status_pending) {
    frame.status_pending = false;
    app_run_paint_status();
  }
  if (frame.positions_pending) {
    frame.positions_pending = false;
    app_run_paint_positions(1);
  }
  if (frame.region_pending) draw_region();
}

// Paints a modeless window at once (the command bar, the tool window).
void paint_now(PlatWindow w) {
  if (!w || !plat_is_window(w)) return;
  plat_invalidate(w, nullptr);
  plat_update_window(w);
}

}  // namespace

void app_run_show_block() {
  const RunState& r = run_state;
  if (r.run_mode != RUN_REAL && r.run_mode != RUN_SKIP) return;
  if (!drawing()) return;
  frame.status_pending = true;
  if (frame_due()) draw_frame();
}

void app_run_show_step_positions() {
  if (!drawing()) return;
  frame.positions_pending = true;
  if (frame_due()) draw_frame();
}

void app_run_show_pending() {
  if (drawing()) draw_frame();
  // The run holds or ends: the first frame after it is drawn at once.
  frame = RunFrame{};
}

void app_run_paint_status() {
  if (!drawing()) return;
  status_line_mode = STATUS_CURRENT_BLOCK;
  view_paint_status_line();
  show(status_rect());
}

void app_run_paint_stop_cells() {
  if (!drawing()) return;
  view_paint_stop_cells();
  const PanelLayout& p = panel_layout;
  show(PlatRect{p.m01.left, p.m01.top, p.esc.right, p.esc.bottom});
}

void app_run_paint_positions(int force) {
  if (!drawing()) return;
  view_paint_positions(force);
  const PanelLayout& p = panel_layout;
  show(PlatRect{p.position_value[0].left, p.position_value[0].top, p.position_value[2].right, p.position_value[2].bottom});
}

void app_run_redraw_step(int at_once) {
  if (!drawing()) {
    dirty_rect = DirtyRect{};
    frame.region = DirtyRect{};
    frame.region_pending = false;
    return;
  }
  // The region of the step joins the gathered one; the tool moved with it.
  gather_region();
  frame.region_pending = true;
  dirty_rect = DirtyRect{};
  if (at_once) frame_due();  // counts as this frame
  else if (!frame_due()) return;
  draw_frame();
}

void app_run_refresh_tool(const double pos[3], int as_figure) {
  if (!drawing() || !display_options.tool_display || work_grid.state == WORK_NONE) return;
  ViewSurface& v = view_surface;
  PlatRect shown = blit_rect(pending_blit_rect);
  if (as_figure) {
    view_project_tool_figure(pos);
    view_draw_tool_figure(v.paint);
  } else {
    view_refresh_tool_area(v.paint, v.memory_dc, pos);
  }
  show(plat_rect_union(shown, blit_rect(pending_blit_rect)));
}

void app_run_render_view(int with_panel) {
  if (!drawing()) return;
  ViewSurface& v = view_surface;
  if (with_panel) {
    view_paint_side_panel();
    show(panel_rect());
    show(status_rect());
  }
  view_project_work_grid();
  const float up[3] = {0, 0, 1};
  view_compute_shade_index(up, &view_light.flat_shade);
  redraw_flags.rendered_step = paint_order.display_step;
  redraw_flags.rendered_mesh = display_options.mesh_mode;
  if (work_grid.state == WORK_BLOCK) view_draw_work_box();
  else view_draw_work_solid();
  const PlatRect& r = v.view_rect;
  plat_bit_blt(v.paint, r.left, r.top, r.right - r.left, r.bottom - r.top, v.memory_dc, r.left, r.top);
  pending_blit_rect = PendingBlitRect{};
  if (display_options.tool_display && work_grid.state != WORK_NONE) {
    view_project_tool_figure(run_state.control_point);
    view_draw_tool_figure(v.paint);
  }
  view_draw_axis_indicator(v.paint);
  show(r);
  dirty_rect = DirtyRect{};
  // The whole work is shown as it is: nothing gathered is left to draw.
  frame.region = DirtyRect{};
  frame.region_pending = false;
}

void app_run_show_view_throttled() {
  static int64_t last = 0;
  if (!drawing()) return;
  const int64_t now = plat_clock_ms();
  if (now - last < 100 && now >= last) return;
  last = now;
  show(view_surface.view_rect);
}

void app_run_paint_attached_windows() {
  if (app_state.automatic_mode) return;
  if (app_state.command_bar_shown && app_state.command_bar) {
    paint_now(app_state.command_bar);
    plat_sleep_ms(100);
  }
  if (app_state.tool_window_shown && app_state.tool_window) {
    paint_now(app_state.tool_window);
    plat_sleep_ms(100);
  }
}

void app_repaint_tool_window() {
  if (app_state.automatic_mode || !app_state.tool_window) return;
  paint_now(app_state.tool_window);
}

void app_run_show_result(PlatWindow window) {
  if (app_state.automatic_mode || !window || !plat_is_window(window)) return;
  view_project_work_grid();
  redraw_flags.full_render = 1;
  redraw_flags.view_only = 0;
  plat_invalidate(window, nullptr);
  plat_update_window(window);
}
