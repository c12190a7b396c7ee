// The mouse's work tools in the view: the origin note at the machine origin's
// marker, one hand-tool stroke step with the sounds, cursor, menu and panels
// it asks for, and the probe's comparison with the reference shape and the
// NC line of the picked node.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/state.h"
#include "app/dialogs/dlg_options.h"
#include "app/plugins/editor.h"
#include "app/panes/mouse.h"
#include "app/panes/mouse_internal.h"
#include "app/plugins/plugin.h"
#include "app/run/run.h"
#include "app/services/sounds.h"
#include "config/settings.h"
#include "files/basic_model.h"
#include "nc/nc.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/stroke.h"
#include "work/work.h"

// ---- The origin note (dialog 225) at the machine origin's marker ----

namespace {
PlatWindow origin_note = 0;
}  // namespace

void app_close_origin_note() {
  if (origin_note && plat_is_window(origin_note)) plat_destroy_window(origin_note);
  origin_note = 0;
  mouse_state.origin_window_shown = 0;
}

// Within 20 pixels (Manhattan) of the projected machine origin.
bool app_near_origin_marker(int x, int y) {
  if (work_grid.state == WORK_NONE) return false;
  int sx = 0, sy = 0;
  view_project_point(-work_grid.origin_x, -work_grid.origin_y, 0, &sx, &sy);
  return std::abs(static_cast<long>(sx) - x) + std::abs(static_cast<long>(sy) - y) < 20;
}

void app_open_origin_note(PlatWindow window, int x, int y) {
  mouse_state.origin_window_shown = 1;
  if (app_state.automatic_mode || !window) return;
  origin_note = dlg_create_origin_info(window);
  if (!origin_note) return;
  int sx = x, sy = y;
  plat_client_to_screen(window, &sx, &sy);
  const PlatRect r = plat_get_window_rect(origin_note);
  plat_move_window(origin_note, sx, sy, r.right - r.left, r.bottom - r.top);
  plat_show_window(origin_note, PLAT_SW_SHOW);
}

// ---- Hand tools: one stroke step and what it tells the shell ----

namespace {

void paint_panel(PlatWindow window, void (*paint)()) {
  if (app_state.automatic_mode || !window) return;
  view_begin_window_dc(window);
  paint();
  view_end_window_dc(window);
}

}  // namespace

void app_stroke_step(PlatWindow window, int tool) {
  const HandToolSettings& ht = settings.hand_tool;
  const bool sound = app_state.sound_on != 0;
  switch (tool) {
    case HAND_WELD: view_sculpt_stroke(STROKE_WELDING, ht.welding_height, ht.welding_width); break;
    case HAND_GRIND: view_sculpt_stroke(STROKE_GRINDER, -ht.grinder_depth, ht.grinder_width); break;
    case HAND_SAND: view_sculpt_stroke(STROKE_PAPER, -ht.paper_depth, ht.paper_width); break;
    default:
      if (sound) app_stop_sound();
      stroke_state.paint_sets = tool == HAND_BRUSH ? 1 : 0;
      view_paint_stroke(tool == HAND_BRUSH ? ht.brush_width : ht.hera_width);
      stroke_state.painting = 1;
      break;
  }
  const int e = stroke_state.events;
  if (sound) {
    if (e & STROKE_STEP_SOUNDED) app_play_sound(tool == HAND_WELD ? sound_bank.welding : sound_bank.paper);
    if (e & STROKE_GRINDER_CUTS) app_play_sound_loop(sound_bank.grinder2);
    if (e & STROKE_SPATULA_PLACED) app_play_sound(sound_bank.hera1);
    if (e & STROKE_PAINT_STEP) app_play_sound_loop(tool == HAND_BRUSH ? sound_bank.hake : sound_bank.hera2);
    // The grinder's own running sound goes on until the button is released.
    if (tool == HAND_GRIND) app_play_sound_loop(sound_bank.grinder1);
  }
  if (e & STROKE_GRINDER_CUTS) view_set_cursor(gdi_objects.cursor_grinder);
  if ((e & STROKE_NODES_CHANGED) && app_state.main_menu)
    plat_enable_menu_item(app_state.main_menu, CMD_WORK_PAINT_ALL, PLAT_MF_ENABLED);
  if (e & STROKE_TOP_RAISED) paint_panel(window, view_paint_work_extents);
  if (e & STROKE_POINTS_CHANGED) paint_panel(window, view_paint_point_count);
}

// The sound that ends a stroke when its button is released.
const SoundBlock* app_release_sound() {
  const MouseState& m = mouse_state;
  if (m.weld_stroke) return &sound_bank.weldoku;
  if (m.grind_stroke) return &sound_bank.grindoff;
  if (m.sand_stroke) return &sound_bank.paperoku;
  if (m.brush_stroke) return &sound_bank.kanoku;
  if (m.hera_stroke) return &sound_bank.heraoku;
  return nullptr;
}

// ---- Probe: the reference comparison and the NC line of the picked node ----

namespace {

bool reference_loaded() {
  return work_layers.model && work_layers.model_cells == work_grid.cell_count;
}

void repaint_status_line(PlatWindow window, int mode) {
  status_line_mode = mode;
  if (app_state.automatic_mode || !window) return;
  view_begin_window_dc(window);
  view_paint_status_line();
  view_end_window_dc(window);
}

// The deviation of the work from the reference shape at the picked node: the
// two values in the panel and a stroke from the node to each measured point.
void compare_with_reference(PlatWindow window) {
  float difference = 0, distance = 0;
  double model_point[3] = {}, nearest[3] = {};
  const int col = measure_state.picked_col, row = measure_state.picked_row;
  const int status = reference_loaded()
                         ? file_measure_model_at_node(col, row, &difference, &distance, model_point, nearest)
                         : file_measure_model_at_node_dmf(col, row, &difference, &distance, model_point, nearest);
  app_probe_result = status;
  app_probe_values[0] = difference;
  app_probe_values[1] = distance;
  if (status == MODEL_MEASURE_SIZE_DIFFERS || status == MODEL_MEASURE_PITCH_DIFFERS) {
    const char* text = status == MODEL_MEASURE_SIZE_DIFFERS ? app_text("Sizes differ.", "サイズが異なります")
                                                            : app_text("Work Pitches differ.", "精度が異なります");
    plat_message_box(window, text, app_state.reference_path, PLAT_MB_OK | PLAT_MB_TOPMOST);
  }
  if (app_state.automatic_mode || !window) return;
  view_begin_window_dc(window);
  if (status == MODEL_MEASURED) {
    view_paint_section_values(0, difference, distance);
    const PlatDC dc = view_surface.paint;
    const WorkGrid& g = work_grid;
    const int col = measure_state.picked_col, row = measure_state.picked_row;
    const double node[3] = {col * g.pitch, row * g.pitch, work_layers.z[static_cast<int64_t>(row) * g.nx + col]};
    const float values[2] = {difference, distance};
    const double* ends[2] = {model_point, nearest};
    if (dc) {
      const PlatPen old_pen = plat_select_pen(dc, gdi_objects.plus_pen);
      for (int k = 0; k < 2; ++k) {
        if (values[k] == 0) continue;
        plat_select_pen(dc, values[k] > 0 ? gdi_objects.plus_pen : gdi_objects.minus_pen);
        PlatPoint p[2];
        view_project_point(node[0], node[1], node[2], &p[0].x, &p[0].y);
        view_project_point(ends[k][0] - g.origin_x, ends[k][1] - g.origin_y, ends[k][2], &p[1].x, &p[1].y);
        plat_polyline(dc, p, 2);
      }
      plat_select_pen(dc, old_pen);
    }
  } else {
    view_paint_section_values(status == MODEL_MEASURE_NO_NODE ? 1 : 2, 0, 0);
  }
  view_end_window_dc(window);
}

void wait_or_sound(bool sound) {
  if (sound) app_play_sound_to_end(sound_bank.pi);
  else plat_sleep_ms(100);
}

// A reader plug-in reads the program again from its start up to the element
// of the line; its motion and end point are what the status line shows. A
// paused run's elements are then read again up to the run's line.
void read_plugin_point(int wanted) {
  const PluginReaderSlots& rd = plugin_registry.read;
  const int slot = rd.active_reader;
  const PluginReadPathFn read = plugin_active_read_path();
  std::string path = app_state.nc_path;
  auto reopen = [&] {
    if (rd.close[slot]) rd.close[slot]();
    if (rd.open[slot]) rd.open[slot](path.data());
  };
  reopen();
  NcPluginElement e;
  for (int guard = 0; guard < 100000000; ++guard) {
    e.result = 0;
    read(&e.line, &e.motion, e.unused, e.end, e.centre, &e.plane, &e.feed, e.pass_through, &e.colour, &e.result);
    if (e.result == 0) break;
    if (e.line >= wanted) {
      panel_state.picked_motion = e.motion;
      for (int k = 0; k < 3; ++k) panel_state.picked_xyz[k] = e.end[k];
      break;
    }
  }
  if (!run_state.paused) return;
  reopen();
  const int run_line = nc_block_state.line_no;
  for (int guard = 0; guard < 100000000; ++guard) {
    int result = 0;
    nc_plugin_read_block(&result);
    if (result == 0 || nc_plugin_element.line >= run_line) break;
  }
}

}  // namespace

// The NC line that cut the picked node, in the status line, blinking; a node
// never cut (or a line past the program's end) shows the program's name, a
// miss an empty message.
void app_show_probed_line(PlatWindow window) {
  if (!app_state.nc_selected) return;
  const int line = measure_state.picked_line;
  if (!work_layers.line || line == 0) {
    repaint_status_line(window, STATUS_PROGRAM_NAME);
    return;
  }
  if (line == VIEW_NO_PICKED_LINE) {
    panel_state.status_message.clear();
    repaint_status_line(window, STATUS_MESSAGE);
    return;
  }
  const int wanted = line < 0 ? -line : line;
  int64_t offset = 0;
  if (plugin_active_read_path()) {
    read_plugin_point(wanted);
  } else {
    // The program is read on its own stream: a paused run's file stays where it is.
    std::string text;
    if (!app_read_nc_line(app_state.nc_path, wanted, &text, &offset)) {
      repaint_status_line(window, STATUS_PROGRAM_NAME);
      return;
    }
    panel_state.status_message = text;
  }
  const bool sound = app_state.sound_on != 0;
  if (sound) app_play_sound_to_end(sound_bank.pi);
  if (editor_following()) editor_jump_to_line(editor_state.kind, wanted, static_cast<int>(offset));
  repaint_status_line(window, STATUS_PICKED_POINT);
  plat_sleep_ms(line < 0 ? 200 : 100);
  repaint_status_line(window, STATUS_EMPTY);
  wait_or_sound(sound);
  repaint_status_line(window, STATUS_PICKED_POINT);
  if (line > 0) {
    plat_sleep_ms(100);
    repaint_status_line(window, STATUS_EMPTY);
    wait_or_sound(sound);
    repaint_status_line(window, STATUS_PICKED_POINT);
  }
}

void app_probe_pick(PlatWindow window) {
  if (!reference_loaded() && !app_state.reference_path.empty()) {
    if (file_load_basic_model(window, app_state.reference_path, nullptr) && app_state.main_menu)
      plat_enable_menu_item(app_state.main_menu, CMD_WORK_DIFFERENCE_PAINT, PLAT_MF_ENABLED);
  }
  view_pick_point_on_work(window);
  compare_with_reference(window);
  app_show_probed_line(window);
}

int app_probe_result = -1;
float app_probe_values[2] = {};

int app_read_nc_line(const std::string& path, int line, std::string* text, int64_t* byte_offset) {
  FILE* f = plat_open_stream(path, "rb");
  if (!f) return 0;
  std::string current;
  int64_t before = 0, at = 0;
  int n = 0, c;
  bool found = false;
  while (!found && (c = std::fgetc(f)) != EOF) {
    ++at;
    if (c == '\n') {
      if (++n == line) found = true;
      else {
        current.clear();
        before = at;
      }
      continue;
    }
    current += static_cast<char>(c);
  }
  std::fclose(f);
  if (!found && !(n + 1 == line && !current.empty())) return 0;
  if (!current.empty() && current.back() == '\r') current.pop_back();
  *text = current;
  if (byte_offset) *byte_offset = before;
  return 1;
}
