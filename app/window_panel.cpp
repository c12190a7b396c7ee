// The left button on the main window: the side-panel cells. Clicks in the
// view (drags, strokes, picks), the +/- control-point buttons, the picked-point
// labels and the GET/PUT exchange join here with the mouse flows.
#include "app/app.h"
#include "app/run.h"
#include "app/window.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "view/view.h"

namespace {

bool hit(const PanelRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void post(PlatWindow window, int command) { plat_post_message(window, PLAT_WM_COMMAND, static_cast<uintptr_t>(command)); }

// A stop cell switches between its own mode and M00 (None: between non-stop and M00).
void click_stop_cell(PlatWindow window, int own_mode) {
  RunState& r = run_state;
  r.stop_mode = r.stop_mode == own_mode ? STOP_M00 : own_mode;
  post(window, CMD_STOP_NONE + r.stop_mode);
}

void flip_position_mode(PlatWindow window) {
  display_options.position_mode = display_options.position_mode ? 0 : 1;
  if (app_state.automatic_mode) return;
  view_begin_window_dc(window);
  view_paint_position_labels();
  view_paint_positions(1);
  view_end_window_dc(window);
}

}  // namespace

bool app_on_panel_click(PlatWindow window, int x, int y) {
  const PanelLayout& p = panel_layout;
  struct CommandCell {
    const PanelRect* cell;
    int command;
  } commands[] = {
      {&p.control_point, CMD_CONTROL_POINT}, {&p.d_code, CMD_D_OFFSETS}, {&p.h_code, CMD_H_OFFSETS},
      {&p.workpiece, CMD_WORK_COORDINATES},
  };
  for (const CommandCell& c : commands) {
    if (hit(*c.cell, x, y)) {
      post(window, c.command);
      return true;
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (hit(p.position_label[i], x, y) || hit(p.position_value[i], x, y)) {
      flip_position_mode(window);
      return true;
    }
  }
  if (hit(p.none, x, y)) { click_stop_cell(window, STOP_NONE); return true; }
  if (hit(p.m01, x, y)) { click_stop_cell(window, STOP_M00_M01); return true; }
  if (hit(p.single, x, y)) { click_stop_cell(window, STOP_SINGLE_BLOCK); return true; }
  if (hit(p.define, x, y)) { click_stop_cell(window, STOP_POSITIONS); return true; }
  if (hit(p.go, x, y)) {
    app_resume_run(window);
    return true;
  }
  if (hit(p.esc, x, y)) {
    if (run_state.paused) app_abort_run(window, 0);
    return true;
  }
  if (hit(p.status_text, x, y)) {
    post(window, CMD_OPEN_EDITOR);
    return true;
  }
  if (hit(p.work, x, y)) {
    post(window, CMD_WORK_DEFINE_POINTS);
    return true;
  }
  if (hit(p.pitch, x, y)) {
    post(window, CMD_PITCH_SETTINGS);
    return true;
  }
  return false;
}
