// Work modification by a plug-in module: the module receives the work grid
// (box, pitch, node counts and the three layers) and changes it in place.
#include "app/commands/cmd_plugin.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "config/state.h"
#include "app/commands/cmd_edit.h"
#include "app/commands/cmd_work.h"
#include "app/plugins/plugin_host.h"
#include "app/run/run.h"
#include "app/services/shell.h"
#include "config/startup_options.h"
#include "app/plugins/editor.h"
#include "app/run/menus.h"
#include "app/plugins/plugin.h"
#include "config/scan.h"
#include "config/settings.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/dynlib.h"
#include "files/basic_model.h"
#include "files/dmf.h"
#include "files/stl.h"
#include "platform/files.h"
#include "platform/cursor.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/view.h"
#include "work/work.h"

std::string app_mod_plugin_missing_name;

namespace {

bool has_work() { return work_grid.state > WORK_NONE && work_layers.z && work_grid.cell_count > 0; }

void show(PlatWindow window, const std::string& text, const std::string& caption) {
  plat_message_box(window, text, caption, PLAT_MB_OK | PLAT_MB_TOPMOST);
}

// The reference grid for a module that asks for it (GETBASICMODEL): the
// reference shape is read when its path is set (again when `reload`, so the
// module sees the file as it is now). Returns the grid, nullptr when there is
// none.
float* reference_for_module(PlatWindow window, bool reload) {
  if ((reload || !work_layers.model) && !app_state.reference_path.empty() &&
      file_load_basic_model(window, app_state.reference_path, nullptr) && app_state.main_menu)
    plat_enable_menu_item(app_state.main_menu, CMD_WORK_DIFFERENCE_PAINT, PLAT_MF_ENABLED);
  return work_layers.model;
}

bool finite3(const double v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The line layer handed to a module: the work's, or (at the keep levels
// without one) a scratch layer as large as the grids' capacity, so that a
// module writing lines (or growing the grid within it) stays in memory.
int* lines_for_module(std::vector<int32_t>* scratch) {
  if (work_layers.line) return work_layers.line;
  const int64_t cells = std::max<int64_t>({work_grid.cell_count, work_layers.capacity_cells, 0});
  scratch->assign(static_cast<size_t>(cells), 0);
  return scratch->data();
}

// The name of the temporary model file of a tilted plug-in load.
const char* const TILT_TEMP_NAME = "###furitmp###.dmf";

}  // namespace

// ---- Work-load plug-ins ---------------------------------------------------------------

int app_load_work_by_plugin(PlatWindow window, int slot, const std::string& path, int tilted) {
  if (slot < 0 || slot >= PLUGIN_SLOTS) return APP_PLUGIN_LOAD_FAILED;
  PluginLoadSlots& l = plugin_registry.load;
  if (slot >= l.count || !l.module[slot] || !l.get_work_size[slot] || !l.load_work[slot]) {
    app_log_line(path + app_text(" - no work-load plug-in reads this file", " - このファイルを読み込む被切削材読み込みプラグインがありません"));
    return APP_PLUGIN_LOAD_FAILED;
  }
  if (l.parameter[slot]) {
    int ok = 1;
    l.parameter[slot](&ok);
    if (ok != 1) return APP_PLUGIN_LOAD_CANCELLED;
  }
  PlatCursor previous = plat_set_cursor(plat_system_cursor(PLAT_CURSOR_WAIT));
  struct RestoreCursor {
    PlatCursor c;
    ~RestoreCursor() { plat_set_cursor(c); }
  } restore{previous};
  // The start mode: 0 the box top, 1 the control point kept (raised to the
  // top), 2 the point the module gives.
  int start_mode = 0;
  double start[3] = {};
  if (l.start_point[slot]) {
    l.start_point[slot](&start_mode, start);
    if (start_mode < 0 || start_mode > 2 || (start_mode == 2 && !finite3(start))) start_mode = 0;
  }
  // Every entry gets its own copy of the path: a module may write into it.
  std::string arg = path;
  double max[3] = {}, min[3] = {}, pitch = 0.0;
  l.get_work_size[slot](arg.data(), max, min, &pitch);
  if (pitch < 0) return APP_PLUGIN_LOAD_CANCELLED;
  // A box the grid cannot be made from is a damaged file, not a huge work.
  if (!finite3(max) || !finite3(min) || !std::isfinite(pitch) || !(max[0] > min[0]) || !(max[1] > min[1]) ||
      !(max[2] >= min[2])) {
    show(window, "Data Destroyed!", "Data error");
    return APP_PLUGIN_LOAD_FAILED;
  }
  WorkGrid& g = work_grid;
  for (int k = 0; k < 3; ++k) g.box_max[k] = max[k], g.box_min[k] = min[k];
  g.min_z = min[2];
  if (pitch == 0.0) {
    work_choose_pitch();
  } else {
    g.pitch = pitch;
    pitch_settings.edit_pitch = pitch;
    if (pitch_settings.auto_move_step == 1) pitch_settings.move_step = pitch_settings.move_step_factor * pitch;
  }
  if (!(g.pitch > 0) || !std::isfinite(g.pitch)) {
    show(window, "Data Destroyed!", "Data error");
    return APP_PLUGIN_LOAD_FAILED;
  }
  if (!app_alloc_box_grid(window)) return APP_PLUGIN_LOAD_FAILED;
  const size_t cells = static_cast<size_t>(g.cell_count);
  std::fill(work_layers.z, work_layers.z + cells, static_cast<float>(g.bottom_z));
  std::memset(work_layers.attr, 0, cells);
  if (work_layers.line) std::memset(work_layers.line, 0, cells * sizeof(int32_t));
  // The module fills the grid we allocated: it gets copies of the counts, so
  // whatever it writes there cannot make us read past the buffers.
  arg = path;
  double load_pitch = g.pitch;
  int load_nx = g.nx, load_ny = g.ny;
  std::vector<int32_t> scratch;
  l.load_work[slot](arg.data(), &load_pitch, &load_nx, &load_ny, work_layers.z, work_layers.attr,
                    lines_for_module(&scratch));
  // A flat, unmarked work is a block; anything else counts as changed. A
  // height that is no number becomes the bottom.
  float top = -std::numeric_limits<float>::infinity();
  for (size_t k = 0; k < cells; ++k) {
    float& z = work_layers.z[k];
    if (!std::isfinite(z)) z = static_cast<float>(g.bottom_z);
    if (z > top) top = z;
  }
  bool changed = work_layers.shared != 0;
  for (size_t k = 0; k < cells && !changed; ++k) changed = work_layers.z[k] < top || work_layers.attr[k] != 0;
  g.state = changed ? WORK_CHANGED : WORK_BLOCK;
  g.top_z = top;
  g.box_max[2] = top;
  work_init_new_grid();
  if (tilted) {
    // The turn is done by the model-file reader: through a temporary model file.
    const std::string temp = plat_join_path(plat_dir_name(path), TILT_TEMP_NAME);
    if (file_save_dmf(temp) != DMF_SAVED) {
      plat_remove_file(temp);
      show(window, "Write Error", "Disk Over?");
      return APP_PLUGIN_LOAD_FAILED;
    }
    const int result = file_load_dmf_work(temp, 1);
    plat_remove_file(temp);
    if (result != DMF_LOADED) {
      std::string text, caption;
      file_dmf_load_message(result, &text, &caption);
      show(window, text.empty() ? path : text, caption);
      return APP_PLUGIN_LOAD_FAILED;
    }
  }
  if (start_mode == 1) {
    app_place_control_point(CONTROL_CURRENT, nullptr);
  } else if (start_mode == 2) {
    app_place_control_point(CONTROL_SPECIFY, start);
  } else {
    app_place_control_point(CONTROL_BOX_TOP, nullptr);
  }
  startup_options.control_point_given = 0;
  return APP_PLUGIN_LOAD_DONE;
}

// ---- Work-save plug-ins ---------------------------------------------------------------

int app_save_work_by_plugin(PlatWindow window, int slot, const std::string& path, int unattended) {
  if (slot < 0 || slot >= PLUGIN_SLOTS) return 0;
  PluginSaveSlots& v = plugin_registry.save;
  if (slot >= v.count || !v.module[slot] || !v.save_work[slot]) {
    app_log_line(path + (app_state.english_ui
                             ? plat_format(" - the work-save plug-in of format %d is not loaded", WORK_SAVE_PLUGIN1 + slot)
                             : plat_format(" - 形式%dの被切削材保存プラグインが読み込まれていません", WORK_SAVE_PLUGIN1 + slot)));
    if (!unattended) show(window, path, "This output format cannot be written by this build.");
    return 0;
  }
  if (!has_work()) return 0;
  if (v.parameter[slot]) {
    int ok = 1;
    v.parameter[slot](&ok);
    if (ok == 0) return 0;
  }
  if (v.get_basic_model[slot]) {
    float* model = reference_for_module(window, true);
    if (!model) {
      if (!unattended) show(window, "Please select!", "Basic Model");
      return 0;
    }
    v.get_basic_model[slot](model);
  }
  if (v.get_save_level[slot]) {
    int level = model_file_settings.save_level;
    v.get_save_level[slot](&level);
    if (level >= 1 && level <= 3) model_file_settings.save_level = level;
  }
  const WorkGrid& g = work_grid;
  double max[3] = {g.max_x, g.max_y, g.top_z};
  double origin[3] = {g.origin_x, g.origin_y, g.bottom_z};
  double pitch = g.pitch;
  int nx = g.nx, ny = g.ny;
  std::string arg = path;
  std::vector<int32_t> scratch;
  v.save_work[slot](arg.data(), max, origin, &pitch, &nx, &ny, work_layers.z, work_layers.attr,
                    lines_for_module(&scratch));
  return 1;
}

int app_take_mod_plugin_switch(const char** cursor) {
  const char* p = *cursor;
  static const char kName[] = "kvmod";
  for (size_t i = 0; i < sizeof kName - 1; ++i, ++p)
    if (std::tolower(static_cast<unsigned char>(*p)) != kName[i]) return 0;
  int file = 0;
  if (*p >= '1' && *p <= '3') file = *p++ - '0';
  if (*p != 0 && *p != ' ' && *p != '\t') return 0;
  *cursor = p;
  const std::string module = file ? std::string("kvmod") + static_cast<char>('0' + file) : std::string("kvmod");
  StartupOptions& o = startup_options;
  const int slot = plugin_registry.mod.slot_by_name[file];
  if (slot > 0 && slot <= PLUGIN_SLOTS && plugin_registry.mod.module[slot - 1]) {
    o.mod_plugin_slot = slot;
  } else {
    // An unattended job that cannot be done: it still runs as a job (load,
    // then this operation), which says so in the run log and saves nothing.
    o.mod_plugin_slot = APP_MOD_PLUGIN_MISSING;
    app_mod_plugin_missing_name = plat_dynlib_file_name(module);
  }
  app_state.automatic_mode = 1;
  return 1;
}

void app_modify_work_by_plugin(PlatWindow window, int command) {
  const int slot = command - CMD_WORK_MOD_PLUGIN_1;
  if (slot < 0 || slot >= PLUGIN_SLOTS) return;
  PluginModSlots& m = plugin_registry.mod;
  if (slot >= m.count || !m.module[slot] || !m.mod_work[slot]) return;
  if (!has_work()) return;
  if (m.parameter[slot]) {
    int ok = 1;
    m.parameter[slot](&ok);
    if (ok == 0) return;
  }
  // A module that needs the reference shape receives its height grid.
  if (m.get_basic_model[slot]) {
    if (float* model = reference_for_module(window, false)) m.get_basic_model[slot](model);
  }
  PlatCursor previous = plat_set_cursor(plat_system_cursor(PLAT_CURSOR_WAIT));
  work_save_backup();
  WorkGrid& g = work_grid;
  if (m.get_basic_model[slot] && !work_layers.model) {
    plat_message_box(window, "Please select!", "Basic Model", PLAT_MB_OK);
  } else {
    double max[3] = {g.max_x, g.max_y, g.top_z};
    double origin[3] = {g.origin_x, g.origin_y, g.bottom_z};
    double pitch = g.pitch;
    int nx = g.nx, ny = g.ny, ok = 0;
    std::vector<int32_t> scratch;
    m.mod_work[slot](max, origin, &pitch, &nx, &ny, work_layers.z, work_layers.attr, lines_for_module(&scratch), &ok);
    // The module may change the node counts and the pitch; only counts that
    // the allocated layers hold and a positive pitch are taken, anything else
    // would make every later reader run past the buffers.
    const bool counts_fit = nx > 0 && ny > 0 && nx <= work_layers.capacity_nx && ny <= work_layers.capacity_ny &&
                            static_cast<int64_t>(nx) * ny <= work_layers.capacity_cells;
    if (counts_fit && pitch > 0) {
      g.nx = nx;
      g.ny = ny;
      g.pitch = pitch;
    }
  }
  app_refresh_work_geometry();
  app_rescan_work_state();
  plat_set_cursor(previous);
  if (window && !app_state.automatic_mode) {
    view_project_work_grid();
    redraw_flags.full_render = 1;
    plat_invalidate(window, nullptr);
    plat_update_window(window);
  }
}

int app_on_plugin_command(PlatWindow window, int command) {
  if (command >= CMD_WORK_MOD_PLUGIN_1 && command <= CMD_WORK_MOD_PLUGIN_3) {
    app_modify_work_by_plugin(window, command);
    return 1;
  }
  if (command == CMD_WORK_MOD_PLUGIN_1 - 1 + APP_MOD_PLUGIN_MISSING && !app_mod_plugin_missing_name.empty()) {
    // The command line asked for a modification module that is not loaded:
    // the work stays as it was and is not saved as if it had been changed,
    // and the job has not been done.
    app_fail_job(app_state.work_path +
                 (app_state.english_ui ? " - the work-modification plug-in " + app_mod_plugin_missing_name +
                                             " is not loaded; the work was not modified"
                                       : " - 被切削材変更プラグイン " + app_mod_plugin_missing_name +
                                             " が読み込まれていないため、被切削材は変更されていません"));
    app_mod_plugin_missing_name.clear();
    startup_options.save_format = 0;
    return 1;
  }
  if (command == CMD_TOGGLE_NCCOM_PLUGIN) {
    app_toggle_nccom_plugin(window);
    return 1;
  }
  return 0;
}

// ---- The external editor's commands ------------------------------------------------------

void app_open_nc_in_editor(PlatWindow window) {
  if (app_state.nc_selected <= 0 || app_state.nc_path.empty()) return;
  if (plugin_registry.read.active_reader >= 0) return;
  editor_launch(window);
}

int app_on_editor_key(PlatWindow window, int key, int ctrl) {
  const EditorSettings& e = editor_settings;
  const bool in_front = window && plat_get_focus() == window && !app_state.automatic_mode;
  switch (key) {
    case PLAT_VK_F1:
      if (!ctrl) return 0;
      if (!in_front) return 1;
      if (app_state.english_ui)
        plat_message_box(window, "Please reboot MILVEX for reflection of setting after edit", "Editing INI-FILE",
                         PLAT_MB_OK);
      else
        plat_message_box(window, "編集後、設定を反映するにはMILVEXを再起動して下さい。", "初期設定ファイルの編集",
                         PLAT_MB_OK);
      editor_open_file(window, e.ini_editor, app_state.ini_path);
      return 1;
    case PLAT_VK_F1 + 1:
      if (ctrl) {
        if (!in_front) return 1;
        const std::string name = "verify_form.def";
        const std::string here = plat_find_file(name);
        editor_open_file(window, e.def_editor, !here.empty() ? plat_absolute_path(here) : plat_join_path(app_state.program_dir, name));
        return 1;
      }
      if (!definition_files.atl.path.empty()) editor_open_file(window, e.ttl_editor, definition_files.atl.path);
      editor_open_file(window, e.ttl_editor, definition_files.ttl.path);
      return 1;
    case PLAT_VK_F1 + 2: editor_open_file(window, e.ctl_editor, definition_files.ctl.path); return 1;
    case PLAT_VK_F1 + 3: editor_open_file(window, e.mtl_editor, definition_files.mtl.path); return 1;
    default: return 0;
  }
}

void app_follow_selection_in_editor(PlatWindow window) {
  if (app_state.automatic_mode || !editor_settings.select_open || !window) return;
  plat_send_message(window, PLAT_WM_COMMAND, CMD_OPEN_EDITOR, 0);
}
