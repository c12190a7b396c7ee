// The left button on the side panel and the status line, in the order the
// cells are tested: the controller caption, the offset and coordinate cells,
// the position and picked-point labels, GET and PUT of the synchronisation
// plug-in, the stop cells, GO and ESC, the NC file name, Work and Pitch, and
// the +/- control-point buttons with their repeat (timer 1).
#include <cmath>
#include <iterator>

#include "config/state.h"
#include "app/services/definitions.h"
#include "app/plugins/editor.h"
#include "app/panes/mouse.h"
#include "app/plugins/plugin.h"
#include "app/run/run.h"
#include "app/panes/panes.h"
#include "config/controller.h"
#include "config/scan.h"
#include "config/settings.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/vector.h"
#include "work/work.h"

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

void repaint(PlatWindow window, void (*paint)()) {
  if (app_state.automatic_mode || !window) return;
  view_begin_window_dc(window);
  paint();
  view_end_window_dc(window);
}

void paint_button(PlatWindow window, int button, int pressed) {
  if (app_state.automatic_mode || !window) return;
  view_begin_window_dc(window);
  view_paint_panel_button(button, pressed);
  view_end_window_dc(window);
}

// The six +/- buttons raised again.
void raise_control_point_buttons(PlatWindow window) {
  for (int b = PANEL_X_MINUS; b <= PANEL_Z_PLUS; ++b) paint_button(window, b, 0);
}

void flip_point_mode(PlatWindow window) {
  display_options.point_mode = display_options.point_mode ? 0 : 1;
  repaint(window, [] {
    view_paint_point_labels();
    view_paint_point_count();
  });
}

// GET and PUT: the offset tables and the work coordinate systems from G54 on
// go to the synchronisation plug-in as floats; GET takes its answer back.
void exchange_with_sync(PlatWindow window, bool get) {
  const PluginSync& y = plugin_registry.sync;
  const int button = get ? PANEL_GET : PANEL_PUT;
  paint_button(window, button, 1);
  OffsetMemory& o = offset_memory;
  static float offsets[MILVEX_PLUGIN_WORK_OFFSETS][3];
  for (int n = 0; n < MILVEX_PLUGIN_WORK_OFFSETS; ++n)
    for (int k = 0; k < 3; ++k) offsets[n][k] = static_cast<float>(controller_def.work_offset[n + 1][k]);
  // The module sees each offset table from entry 1 on: its [0] is D1 (H1).
  float* const d = o.d_geometry + 1;
  float* const dw = o.d_wear + 1;
  float* const h = o.h_geometry + 1;
  float* const hw = o.h_wear + 1;
  int result = 0;
  if (get && y.get) {
    y.get(d, dw, h, hw, offsets, &result);
    for (int n = 0; n < MILVEX_PLUGIN_WORK_OFFSETS; ++n)
      for (int k = 0; k < 3; ++k) controller_def.work_offset[n + 1][k] = offsets[n][k];
    // Both tables and the work offsets in one rewrite, so that the backup is
    // the file before the exchange; a failure is reported once.
    if (result) app_report_controller_writeback(window, cfg_writeback_controller_memory());
    repaint(window, [] { view_paint_positions(1); });
  } else if (!get && y.put) {
    y.put(d, dw, h, hw, offsets, &result);
  }
  plat_sleep_ms(100);
  paint_button(window, button, 0);
}

// The +/- button under the point: 1 X-, 2 X+, 3 Y-, 4 Y+, 5 Z-, 6 Z+; 0 none.
int button_at(int x, int y) {
  for (int k = 0; k < 3; ++k) {
    if (hit(panel_layout.minus[k], x, y)) return 2 * k + 1;
    if (hit(panel_layout.plus[k], x, y)) return 2 * k + 2;
  }
  return 0;
}

// Moves the control point's coordinate of the button's row by steps least
// input increments, rounded to the increment.
void step_control_point(PlatWindow window, int button, double steps) {
  const int row = (button - 1) / 2;
  const double sign = button % 2 == 0 ? 1.0 : -1.0;
  const int units = controller_def.unit > 0 ? controller_def.unit : 1000;
  double p[3] = {run_state.control_point[0], run_state.control_point[1], run_state.control_point[2]};
  p[row] = static_cast<double>(cut_scale_to_units(p[row] + sign * steps / units)) / units;
  app_set_control_point(p);
  repaint(window, [] { view_paint_positions(1); });
}

}  // namespace

void app_place_attached_windows(PlatWindow window) {
  if (app_state.automatic_mode || !window || !plat_is_window(window)) return;
  const PlatRect w = plat_get_window_rect(window);
  const int border = app_state.border_width;
  const int bar_w = app_state.command_bar_size[0], bar_h = app_state.command_bar_size[1];
  const int tool_w = app_state.tool_window_size[0], tool_h = app_state.tool_window_size[1];
  const PlatWindow bar = app_state.command_bar, tool = app_state.tool_window;
  if (bar && plat_is_window(bar) && app_state.command_bar_shown) {
    plat_move_window(bar, w.right - bar_w - border + app_state.frame_dx, w.bottom - bar_h - border + app_state.frame_dx,
                     bar_w, bar_h);
    plat_show_window(bar, PLAT_SW_SHOW);
    plat_invalidate(bar, nullptr);
  }
  if (tool && plat_is_window(tool) && app_state.tool_window_shown) {
    plat_move_window(tool, w.right - tool_w - bar_w - border + app_state.frame_dy,
                     w.bottom - tool_h - border + app_state.frame_dx, tool_w, tool_h);
    plat_show_window(tool, PLAT_SW_SHOW);
    plat_invalidate(tool, nullptr);
  }
}

void app_timer_settle_resize(PlatWindow window) {
  MouseState& m = mouse_state;
  if (plat_clock_ms() - m.resize_tick <= 350) return;
  view_set_cursor(gdi_objects.cursor_wait);
  plat_kill_timer(window, 6);
  m.resize_tick = plat_clock_ms();
  redraw_flags.view_only = 1;
  // The re-render of the settled size: the paint that followed the size
  // message drew the grid as projected before a refit changed the zoom.
  if (work_grid.state != WORK_NONE) {
    view_project_work_grid();
    redraw_flags.full_render = 1;
  }
  m.resize_pending = 0;
  redraw_flags.panel_dirty = 1;
  if (!app_state.automatic_mode && window) {
    plat_invalidate(window, nullptr);
    plat_update_window(window);
  }
  view_set_cursor(app_mode_cursor(mouse_mode));
}

void app_on_move(PlatWindow window, int, int) {
  if (plat_is_iconic(window)) return;
  app_place_attached_windows(window);
}

void app_timer_repeat_control_point(PlatWindow window) {
  MouseState& m = mouse_state;
  plat_set_timer(window, 1, 1);
  if (m.button_pressed <= 0) return;
  int x = 0, y = 0;
  view_cursor_client_pos(&x, &y);
  if (button_at(x, y) != m.button_pressed) {
    // Off the button the repeat stops until the release.
    m.button_pressed = -1;
    raise_control_point_buttons(window);
    return;
  }
  if (m.button_step < 1000.0) m.button_step += 0.5;
  step_control_point(window, m.button_pressed, static_cast<int>(m.button_step));
}

int app_end_control_point_button(PlatWindow window) {
  MouseState& m = mouse_state;
  if (m.button_pressed == 0) return 0;
  plat_kill_timer(window, 1);
  m.button_pressed = 0;
  plat_release_capture();
  raise_control_point_buttons(window);
  if (work_grid.state != WORK_NONE) app_quick_preview(window, 0);
  return 1;
}

bool app_on_panel_click(PlatWindow window, int x, int y) {
  const PanelLayout& p = panel_layout;
  if (hit(p.caption, x, y)) {
    app_stop_spin(window);
    editor_open_file(window, editor_settings.ctl_editor, definition_files.ctl.path);
    return true;
  }
  // Each command draws its cell raised again when its dialog closes.
  struct CommandCell {
    const PanelRect* cell;
    int button;
    int command;
  } commands[] = {
      {&p.control_point, PANEL_CONTROL_POINT, CMD_CONTROL_POINT}, {&p.d_code, PANEL_D_CODE, CMD_D_OFFSETS},
      {&p.h_code, PANEL_H_CODE, CMD_H_OFFSETS},                    {&p.workpiece, PANEL_WORKPIECE, CMD_WORK_COORDINATES},
      {&p.work, PANEL_WORK, CMD_WORK_DEFINE_POINTS},               {&p.pitch, PANEL_PITCH, CMD_PITCH_SETTINGS},
  };
  // Cells from..to - 1 of the table: drawn pressed, the command posted.
  auto command_cell = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      const CommandCell& c = commands[i];
      if (!hit(*c.cell, x, y)) continue;
      app_stop_spin(window);
      paint_button(window, c.button, 1);
      post(window, c.command);
      return true;
    }
    return false;
  };
  const int first_late = 4;  // Work and Pitch come after the stop cells and the status line
  if (command_cell(0, first_late)) return true;
  for (int i = 0; i < 3; ++i) {
    if (hit(p.position_label[i], x, y) || hit(p.position_value[i], x, y)) {
      flip_position_mode(window);
      return true;
    }
  }
  for (int i = 2; i < 5; ++i) {
    if (hit(p.measure_label[i], x, y) || hit(p.measure_value[i], x, y)) {
      flip_point_mode(window);
      return true;
    }
  }
  if (panel_state.sync_get && hit(p.get, x, y)) {
    exchange_with_sync(window, true);
    return true;
  }
  if (panel_state.sync_put && hit(p.put, x, y)) {
    exchange_with_sync(window, false);
    return true;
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
  if (command_cell(first_late, static_cast<int>(std::size(commands)))) return true;
  if (const int button = button_at(x, y)) {
    MouseState& m = mouse_state;
    m.button_pressed = button;
    paint_button(window, PANEL_X_MINUS + button - 1, 1);
    step_control_point(window, button, 1.0);
    plat_set_timer(window, 1, 500);
    return true;
  }
  return false;
}
