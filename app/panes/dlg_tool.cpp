#include "app/panes/dlg_tool.h"

#include <algorithm>
#include <string>

#include "config/state.h"
#include "app/services/definitions.h"
#include "app/dialogs/dlg_fields.h"
#include "app/dialogs/dlg_file.h"
#include "app/dialogs/dlg_options.h"
#include "app/plugins/editor.h"
#include "app/run/menus.h"
#include "app/run/watcher.h"
#include "app/panes/mouse.h"
#include "app/services/sounds.h"
#include "app/services/title.h"
#include "app/panes/panes.h"
#include "config/scan.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/raster.h"
#include "platform/text_sink.h"
#include "resources/commands.h"
#include "resources/dialogs_work.h"
#include "view/gdi.h"
#include "view/tool_display.h"
#include "view/tool_figure.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

ToolDialogState tool_dialog_state;

namespace {

// Buttons of the template.
constexpr int ID_FIRST = 1, ID_EDITOR = 2, ID_CHANGE = 3;

constexpr int REPEAT_FIRST_MS = 10, REPEAT_MS = 50, CELL_STEP_MS = 100, FIRST_STEP_MS = 50;

bool inside(const PlatRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The largest magazine number: stepping wraps there.
int max_magazine() { return std::max(1, tool_table.count); }

// Height of one line of the panel font, which the centre pocket's marks use.
int mark_line_height(PlatWindow d) {
  int height = 16;
  if (PlatSurface* surface = plat_window_surface(d)) {
    const PlatDC dc = plat_create_dc(surface);
    plat_select_font(dc, gdi_objects.panel_font);
    const int h = plat_get_text_metrics(dc).height;
    if (h > 0) height = h;
    plat_delete_dc(dc);
  }
  return height;
}

// The row of buttons: how far its top lies above the client bottom (the
// template's gap below each button kept) and the right edge of its last button.
struct ButtonRow {
  int height = 0, right = 0;
};
ButtonRow button_row(PlatWindow d) {
  ButtonRow row;
  const PlatDialogTemplate* tmpl = plat_dialog_template(d);
  if (!tmpl) return row;
  const int template_bottom = plat_dialog_y_to_pixels(tmpl->height);
  for (int i = 0; i < tmpl->control_count; ++i) {
    const PlatControlTemplate& c = tmpl->controls[i];
    const int y = plat_dialog_y_to_pixels(c.y);
    row.height = std::max(row.height, std::max(template_bottom - y, plat_dialog_y_to_pixels(c.height)));
    row.right = std::max(row.right, plat_dialog_x_to_pixels(c.x + c.width));
  }
  return row;
}

// The buttons keep their row at the bottom of the client area, as far above
// it as the template has them above its bottom; their left edges and sizes
// stay. Returns the top of the row (the client bottom when there are none).
int lay_out_buttons(PlatWindow d, const PlatRect& client) {
  const PlatDialogTemplate* tmpl = plat_dialog_template(d);
  if (!tmpl) return client.bottom;
  const int template_bottom = plat_dialog_y_to_pixels(tmpl->height);
  int top = client.bottom;
  for (int i = 0; i < tmpl->control_count; ++i) {
    const PlatControlTemplate& c = tmpl->controls[i];
    const int height = plat_dialog_y_to_pixels(c.height);
    const int gap = std::max(0, template_bottom - plat_dialog_y_to_pixels(c.y) - height);
    const int y = client.bottom - gap - height;
    const int x = plat_dialog_x_to_pixels(c.x);
    plat_dlg_move_item(d, c.id, PlatRect{x, y, x + plat_dialog_x_to_pixels(c.width), y + height});
    top = std::min(top, y);
  }
  return top;
}

// The figure area's right edge in a drawing w wide and h high: two thirds as
// wide as the drawing is high, but never so wide that the dimension panel at
// its right would reach the strip (the centre pocket's column).
int picture_right(int w, int h) {
  const int cw = w / 11 + 1;
  const int strip_left = w - cw - 3 - 5 * cw;
  const int panel_reach = view_tool_data_panel_rect(PlatRect{5, 5, 5, h - 5}).right - 5;
  return std::max(5, std::min(2 * h / 3 - 5, strip_left - 2 - panel_reach));
}

// The least height of the centre pocket for its marks one line high: they
// stand 15 pixels in from its top and bottom, and "Ready" (10 pixels lower)
// ends above the tool's number in the pocket's bottom corner.
int centre_band_least(int line) {
  const int number = tool_display_state.number_height;
  return std::max(2 * 15 + line, 2 * (10 + number) + line) + 2;
}

// The least height of the pockets above and below the centre: a tool's two
// values stand one above the other from 11 pixels down (the second a line
// lower), its number in the bottom corner below them.
int pocket_least(int line) { return 11 + line + tool_display_state.number_height + 1; }

// The rows of the strip in a drawing h high: the upper row from 5 pixels
// down to upper_bottom, the centre band to lower_top, the lower row to 5
// pixels above the bottom. The band is a sixth of the drawing, but never less
// than the centre pocket's marks need.
struct PocketRows {
  int upper_bottom, lower_top;
};
PocketRows pocket_rows(int h, int line) {
  const int band = std::min(std::max(h / 6, centre_band_least(line)), std::max(0, h - 10));
  const int upper_bottom = h / 2 - band / 2;
  return PocketRows{upper_bottom, upper_bottom + band};
}

// The smallest client size at which every part stays whole and apart: the
// drawing above the buttons is as high as the panel's lowest line and the
// pockets' values and numbers need, and wide enough that the figure keeps its two thirds
// beside the panel and the buttons fit across. The window refuses a smaller
// size, from the program or the person.
void set_least_size(PlatWindow d) {
  const ButtonRow row = button_row(d);
  const int line = mark_line_height(d);
  int drawing = view_tool_data_lines_bottom() + 3;
  while (pocket_rows(drawing, line).upper_bottom - 5 < pocket_least(line)) ++drawing;
  int w = row.right + 5;
  while (picture_right(w, drawing) < 2 * drawing / 3 - 5) ++w;
  plat_set_min_client_size(d, w, drawing + 3 + row.height);
}

// The rectangles, from the client size (again at every new size): the figure
// area at the left, the strip of pocket columns from the right edge
// leftwards. The five columns at the right hold the pockets behind the centre
// in the upper row (index 4 next to the centre, 0 at the edge) and the
// pockets ahead in the lower row (6 next to the centre, 10 at the edge); the
// centre pocket sits in the sixth column between the rows, with "<<" and ">>"
// in the same band to its right (see pocket_rows). The
// buttons have a row of their own at the client bottom, and the drawing takes
// the client area above them; in a tall window the figure is narrow and the
// silhouette scales into it.
void lay_out(PlatWindow d) {
  const PlatRect client = plat_get_client_rect(d);
  const int buttons_top = lay_out_buttons(d, client) - 3;
  const int w = client.right - client.left, h = std::max(0, std::min(client.bottom - client.top, buttons_top));
  ToolDisplayState& s = tool_display_state;
  const int cw = w / 11 + 1;
  s.main_rect = PlatRect{5, 5, picture_right(w, h), h - 5};
  const PocketRows rows = pocket_rows(h, mark_line_height(d));
  const int upper_bottom = rows.upper_bottom, lower_top = rows.lower_top;
  auto column_left = [&](int c) { return w - cw - 3 - c * cw; };
  for (int c = 0; c < 5; ++c) {
    const int left = column_left(c);
    s.pocket_rect[c] = PlatRect{left, 5, left + cw, upper_bottom};
    s.pocket_rect[10 - c] = PlatRect{left, lower_top, left + cw, h - 5};
  }
  const int centre_left = column_left(5);
  s.pocket_rect[5] = PlatRect{centre_left, upper_bottom, centre_left + cw, lower_top};
  ToolDialogState& t = tool_dialog_state;
  t.back_rect = PlatRect{column_left(4) + 2, upper_bottom + 2, column_left(3) + cw - 2, lower_top - 2};
  t.forward_rect = PlatRect{column_left(1) + 2, upper_bottom + 2, column_left(0) + cw - 2, lower_top - 2};
}

void draw_arrow_cell(PlatWindow d, const PlatRect& r, const char* text, bool pressed) {
  if (app_state.automatic_mode) return;
  PlatSurface* surface = plat_window_surface(d);
  if (!surface) return;
  const PlatDC dc = plat_create_dc(surface);
  plat_draw_status_cell(dc, r, std::string("\t") + text, pressed ? PLAT_SBT_SUNKEN : PLAT_SBT_POPOUT);
  plat_delete_dc(dc);
  plat_flush_window(d, r);
}

void draw_arrows(PlatWindow d) {
  const ToolDialogState& t = tool_dialog_state;
  draw_arrow_cell(d, t.back_rect, "<<", t.arrow_state == -1);
  draw_arrow_cell(d, t.forward_rect, ">>", t.arrow_state == 1);
}

// Paints the request at once.
void repaint(PlatWindow d, int request) {
  tool_dialog_state.repaint_request = request;
  plat_invalidate(d, nullptr);
  plat_update_window(d);
}

void paint(PlatWindow d) {
  const PlatRect painted = plat_begin_paint(d);
  ToolDialogState& t = tool_dialog_state;
  switch (t.repaint_request) {
    case 1: view_paint_tool_display(1); break;
    case 2: view_paint_tool_display(2); break;
    default:
      // A full paint starts from the bare face: after a new layout nothing of
      // the pockets' old places stays between the new ones.
      if (PlatSurface* surface = plat_window_surface(d); surface && !app_state.automatic_mode)
        plat_surface_fill(surface, plat_get_client_rect(d), PLAT_DIALOG_FACE);
      view_paint_tool_display(3);
      if (t.arrow_state == 0) draw_arrows(d);
      break;
  }
  t.repaint_request = 0;
  plat_end_paint(d, painted.right > painted.left ? painted : plat_get_client_rect(d));
}

void stop_arrow(PlatWindow d) {
  ToolDialogState& t = tool_dialog_state;
  if (t.arrow_state == 0) return;
  plat_kill_timer(d, TOOL_DIALOG_REPEAT_TIMER);
  t.arrow_state = 0;
  plat_release_capture();
  draw_arrows(d);
}

// Timed steps: the first at once, the rest one per period.
void start_steps(PlatWindow d, int direction, int count, int period_ms) {
  ToolDialogState& t = tool_dialog_state;
  plat_kill_timer(d, TOOL_DIALOG_STEP_TIMER);
  t.step_target = 0;
  t.step_count = 0;
  if (count <= 0) return;
  dlg_tool_step(d, direction);
  if (count > 1) {
    t.step_target = direction;
    t.step_count = count - 1;
    plat_set_timer(d, TOOL_DIALOG_STEP_TIMER, period_ms);
  }
}

void step_tick(PlatWindow d) {
  ToolDialogState& t = tool_dialog_state;
  if (t.step_count <= 0 || t.step_target == 0) {
    plat_kill_timer(d, TOOL_DIALOG_STEP_TIMER);
    t.step_count = 0;
    t.step_target = 0;
    return;
  }
  dlg_tool_step(d, t.step_target);
  if (--t.step_count == 0) {
    plat_kill_timer(d, TOOL_DIALOG_STEP_TIMER);
    t.step_target = 0;
  }
}

void repeat_tick(PlatWindow d) {
  ToolDialogState& t = tool_dialog_state;
  if (t.arrow_state == 0) {
    plat_kill_timer(d, TOOL_DIALOG_REPEAT_TIMER);
    return;
  }
  if (t.repeat_count == 5) plat_set_timer(d, TOOL_DIALOG_REPEAT_TIMER, REPEAT_MS);
  if (t.repeat_count >= 6) dlg_tool_step(d, t.arrow_state);
  if (++t.repeat_count >= 1000) t.repeat_count = 200;
}

// The shown pocket becomes the current tool, as a tool change of a run does.
void take_shown_tool(PlatWindow d) {
  const int n = current_tool.shown_pocket;
  if (run_state.paused || n == current_tool.number) return;
  if (n < 0 || n >= static_cast<int>(tool_table.tool.size()) || !tool_table.tool[n].defined) return;
  current_tool.number = n;
  cut_select_tool(n, 1, 0);
  cut_select_tool(n, 0, work_grid.pitch);
  if (app_state.sound_on) app_play_sound_to_end(sound_bank.toolchg);
  repaint(d, 0);
  const PlatWindow main = app_state.main_window;
  if (main && plat_is_window(main) && work_grid.state != WORK_NONE && display_options.tool_display &&
      !app_state.automatic_mode) {
    view_begin_window_dc(main);
    view_refresh_tool_area(view_surface.paint, view_surface.memory_dc, run_state.control_point);
    view_draw_axis_indicator(view_surface.paint);
    view_end_window_dc(main);
  }
}

void on_left_down(PlatWindow d, int x, int y) {
  if (current_tool.temporary) return;
  ToolDisplayState& s = tool_display_state;
  ToolDialogState& t = tool_dialog_state;
  if (inside(s.main_rect, x, y)) {
    s.scale_mode = (s.scale_mode + 1) % 3;
    repaint(d, 1);
    return;
  }
  if (inside(s.pocket_rect[5], x, y)) {
    take_shown_tool(d);
    return;
  }
  for (int k = 1; k <= 5; ++k) {
    if (inside(s.pocket_rect[5 - k], x, y)) return start_steps(d, -1, k, CELL_STEP_MS);
    if (inside(s.pocket_rect[5 + k], x, y)) return start_steps(d, 1, k, CELL_STEP_MS);
  }
  const int arrow = inside(t.forward_rect, x, y) ? 1 : inside(t.back_rect, x, y) ? -1 : 0;
  if (arrow == 0) return;
  t.arrow_state = arrow;
  t.repeat_count = 0;
  plat_set_capture(d);
  draw_arrows(d);
  dlg_tool_step(d, arrow);
  plat_set_timer(d, TOOL_DIALOG_REPEAT_TIMER, REPEAT_FIRST_MS);
}

void on_mouse_move(PlatWindow d, int x, int y) {
  ToolDialogState& t = tool_dialog_state;
  if (t.arrow_state != 0) {
    const PlatRect& held = t.arrow_state > 0 ? t.forward_rect : t.back_rect;
    if (!inside(held, x, y)) stop_arrow(d);
    return;
  }
  // The window takes the keyboard focus under the pointer, unless the main
  // window is in the middle of a drag or a stroke.
  const MouseState& m = mouse_state;
  const bool main_busy = m.view_drag || m.light_drag || m.pick_drag || m.weld_stroke || m.grind_stroke ||
                         m.sand_stroke || m.brush_stroke || m.hera_stroke || m.button_pressed;
  const PlatRect client = plat_get_client_rect(d);
  if (!main_busy && inside(client, x, y) && plat_get_focus() != d) plat_set_focus(d);
}

void on_wheel(PlatWindow d, uintptr_t wparam) {
  if (current_tool.temporary) return;
  const int delta = static_cast<int16_t>(plat_hiword(wparam));
  const int steps = std::max(1, std::abs(delta) / 120);
  const int direction = delta > 0 ? 1 : -1;
  for (int i = 0; i < steps; ++i) dlg_tool_step(d, direction);
}

void go_to_first(PlatWindow d) {
  if (current_tool.temporary) return;
  const int shown = current_tool.shown_pocket;
  if (shown <= 1) return;
  const int last = max_magazine();
  if (shown > last) return start_steps(d, -1, shown - 1, FIRST_STEP_MS);
  // The shorter way round: forward through the last pocket when that is nearer.
  if (last - shown < shown)
    start_steps(d, 1, last - shown + 1, FIRST_STEP_MS);
  else
    start_steps(d, -1, shown - 1, FIRST_STEP_MS);
}

void open_in_editor(PlatWindow d) {
  if (current_tool.temporary) return;
  const std::string& program = editor_settings.ttl_editor;
  if (!definition_files.atl.path.empty()) editor_open_file(d, program, definition_files.atl.path);
  if (!definition_files.ttl.path.empty()) editor_open_file(d, program, definition_files.ttl.path);
}

void change_tool_table(PlatWindow d) {
  std::string folder = definition_files.ttl.folder;
  std::string path = definition_files.ttl.path;
  if (!app_open_file_dialog(d, 0, &folder, &path)) return;
  definition_files.ttl.path = path;
  app_read_tool_table();
  const PlatWindow main = app_state.main_window;
  if (main && plat_is_window(main)) app_update_title(main);
  if (app_state.sound_on) app_play_sound(sound_bank.toolchg);
  repaint(d, 0);
  if (main && plat_is_window(main)) plat_invalidate(main, nullptr);
}

void close_window(PlatWindow d) {
  app_state.tool_window_shown = 0;
  if (app_state.main_menu) app_update_menu_checks(app_state.main_menu);
  plat_destroy_window(d);
}

}  // namespace

void dlg_tool_step(PlatWindow dialog, int direction) {
  const int last = max_magazine();
  int n = current_tool.shown_pocket + (direction >= 0 ? 1 : -1);
  if (n > last) n = 1;
  if (n < 1) n = last;
  current_tool.shown_pocket = n;
  nc_block_state.tool_no = n;
  if (dialog && plat_is_window(dialog)) repaint(dialog, 2);
}

intptr_t dlg_tool_display_proc(PlatWindow d, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case PLAT_WM_INITDIALOG: {
      static const DlgLabel labels[] = {{ID_FIRST, "1-st"}, {ID_EDITOR, "Editor"}, {ID_CHANGE, "Change"}};
      // The title stays "工具表示" in both languages.
      dlg_apply_english(d, nullptr, labels, 3);
      tool_dialog_state = ToolDialogState{};
      lay_out(d);
      return 1;
    }
    case PLAT_WM_SIZE: {
      // A size the person gave: the strip is laid out again, and the window
      // keeps that size when it follows the main window.
      lay_out(d);
      const PlatRect r = plat_get_window_rect(d);
      app_state.tool_window_size[0] = r.right - r.left;
      app_state.tool_window_size[1] = r.bottom - r.top;
      repaint(d, 0);
      return 1;
    }
    case PLAT_WM_PAINT: paint(d); return 1;
    case PLAT_WM_LBUTTONDOWN: on_left_down(d, plat_get_x(lparam), plat_get_y(lparam)); return 1;
    case PLAT_WM_LBUTTONUP: stop_arrow(d); return 1;
    case PLAT_WM_MOUSEMOVE: on_mouse_move(d, plat_get_x(lparam), plat_get_y(lparam)); return 1;
    case PLAT_WM_MOUSEWHEEL: on_wheel(d, wparam); return 1;
    case PLAT_WM_TIMER:
      if (wparam == TOOL_DIALOG_REPEAT_TIMER) repeat_tick(d);
      if (wparam == TOOL_DIALOG_STEP_TIMER) step_tick(d);
      return 1;
    case PLAT_WM_COMMAND:
      // The three buttons carry ids 1 to 3; closing the window comes as
      // WM_CLOSE, never as a command, so "Editor" (id 2) is not a cancel.
      switch (dlg_command_id(wparam)) {
        case ID_FIRST: go_to_first(d); break;
        case ID_EDITOR: open_in_editor(d); break;
        case ID_CHANGE: change_tool_table(d); break;
        default: break;
      }
      return 1;
    case PLAT_WM_CLOSE: close_window(d); return 1;
    case PLAT_WM_SYSCOMMAND:
      // Minimised from its frame: the window goes as the Display menu's
      // entry takes it away (its check mark follows), and that entry brings
      // it back.
      if ((wparam & 0xFFF0) != PLAT_SC_MINIMIZE) return 0;
      close_window(d);
      return 1;
    case PLAT_WM_ACTIVATE:
      // Coming back to the program by this window reads edited definition
      // files again, as the main window's activation does.
      if (plat_loword(wparam) != PLAT_WA_INACTIVE && app_state.main_window)
        app_watch_on_activate(app_state.main_window);
      return 0;
    case PLAT_WM_DESTROY:
      plat_kill_timer(d, TOOL_DIALOG_REPEAT_TIMER);
      plat_kill_timer(d, TOOL_DIALOG_STEP_TIMER);
      if (plat_get_capture() == d) plat_release_capture();
      if (app_state.tool_window == d) app_state.tool_window = 0;
      return 0;
    default:
      // The registered wheel message of old wheel drivers.
      if (app_system_info.wheel_kind == 1 && app_system_info.wheel_message != 0 &&
          message == app_system_info.wheel_message) {
        app_on_wheel_message(d, wparam, lparam);
        return 1;
      }
      return 0;
  }
}

// A size saved below the window's least (with the frame it has when shown)
// is the least: the window's corner is placed for the size it takes.
static void keep_least_saved_size(PlatWindow d) {
  const PlatRect r = plat_get_window_rect(d), c = plat_get_client_rect(d);
  int least_w = 0, least_h = 0;
  plat_min_client_size(d, &least_w, &least_h);
  int* saved = app_state.tool_window_size;
  saved[0] = std::max(saved[0], least_w + (r.right - r.left) - c.right);
  saved[1] = std::max(saved[1], least_h + (r.bottom - r.top) - c.bottom);
}

PlatWindow dlg_create_tool_display(PlatWindow owner) {
  if (app_state.automatic_mode) return 0;
  if (app_state.tool_window && plat_is_window(app_state.tool_window)) return app_state.tool_window;
  const PlatWindow d = plat_create_dialog(&res_tool_display_dialog, owner, dlg_tool_display_proc);
  app_state.tool_window = d;
  if (!d) return 0;
  set_least_size(d);
  if (app_state.tool_window_size[0] == 0) {
    const PlatRect r = plat_get_window_rect(d);
    app_state.tool_window_size[0] = r.right - r.left;
    app_state.tool_window_size[1] = r.bottom - r.top;
  }
  plat_show_window(d, PLAT_SW_SHOW);
  keep_least_saved_size(d);
  // The window sits at the main window's corner beside the command bar.
  const int shown = app_state.tool_window_shown;
  app_state.tool_window_shown = 1;
  app_place_attached_windows(owner);
  app_state.tool_window_shown = shown;
  repaint(d, 0);
  return d;
}

void dlg_toggle_tool_display(PlatWindow owner) {
  if (app_state.automatic_mode) return;
  const bool was = app_state.main_menu
                       ? (plat_get_menu_state(app_state.main_menu, CMD_TOGGLE_TOOL_DIALOG, 0) & PLAT_MF_CHECKED) != 0
                       : app_state.tool_window != 0;
  if (was) {
    if (app_state.tool_window && plat_is_window(app_state.tool_window)) plat_destroy_window(app_state.tool_window);
    app_state.tool_window = 0;
    app_state.tool_window_shown = 0;
  } else {
    app_state.tool_window_shown = dlg_create_tool_display(owner) ? 1 : 0;
  }
}
