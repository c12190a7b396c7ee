// Work modification by a plug-in module: the module receives the work grid
// (box, pitch, node counts and the three layers) and changes it in place.
#include "app/cmd_plugin.h"

#include <cstdint>

#include "app/app.h"
#include "app/cmd_edit.h"
#include "app/editor.h"
#include "app/menus.h"
#include "app/plugin.h"
#include "config/scan.h"
#include "config/settings.h"
#include "files/basic_model.h"
#include "platform/files.h"
#include "platform/cursor.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/view.h"
#include "work/work.h"

namespace {

// The height layer and the cell count are tested besides the state, because the module is handed
// the raw layer pointers.
bool has_work() { return work_grid.state > WORK_NONE && work_layers.z && work_grid.cell_count > 0; }

}  // namespace

void app_modify_work_by_plugin(PlatWindow window, int command) {
  // The slot is the distance from the first plug-in command: 32911 gives 0 and 32913 gives 2. Any
  // other number is refused before it can index the tables.
  const int slot = command - CMD_WORK_MOD_PLUGIN_1;
  if (slot < 0 || slot >= PLUGIN_SLOTS) return;
  PluginModSlots& m = plugin_registry.mod;
  if (slot >= m.count || !m.module[slot] || !m.mod_work[slot]) return;
  if (!has_work()) return;
  // The parameter routine is optional. ok starts at 1, so a module that leaves it alone goes on,
  // and one that sets 0 cancels before the cursor or the undo copy is touched.
  if (m.parameter[slot]) {
    int ok = 1;
    m.parameter[slot](&ok);
    if (ok == 0) return;
  }
  // A module that needs the reference shape receives its height grid.
  if (m.get_basic_model[slot]) {
    // A reference already in memory is used as it is. If none can be loaded, model stays null and
    // the test further down shows the message instead of running the module.
    if (!work_layers.model && !app_state.reference_path.empty() &&
        file_load_basic_model(window, app_state.reference_path, nullptr) && app_state.main_menu)
      plat_enable_menu_item(app_state.main_menu, CMD_WORK_DIFFERENCE_PAINT, PLAT_MF_ENABLED);
    if (work_layers.model) m.get_basic_model[slot](work_layers.model);
  }
  PlatCursor previous = plat_set_cursor(plat_system_cursor(PLAT_CURSOR_WAIT));
  // The module writes straight into the layers, so the undo copy has to be taken before the call.
  work_save_backup();
  WorkGrid& g = work_grid;
  if (m.get_basic_model[slot] && !work_layers.model) {
    plat_message_box(window, "Please select!", "Basic Model", PLAT_MB_OK);
  } else {
    // The module gets copies of the corners, pitch and counts. Of these only pitch, nx and ny are
    // read back, after the check below.
    double max[3] = {g.max_x, g.max_y, g.top_z};
    double origin[3] = {g.origin_x, g.origin_y, g.bottom_z};
    double pitch = g.pitch;
    int nx = g.nx, ny = g.ny, ok = 0;
    m.mod_work[slot](max, origin, &pitch, &nx, &ny, work_layers.z, work_layers.attr, work_layers.line, &ok);
    // The module may change the node counts and the pitch; only counts that
    // the allocated layers hold and a positive pitch are taken, anything else
    // would make every later reader run past the buffers.
    const bool counts_fit = nx > 0 && ny > 0 && nx <= work_layers.capacity_nx && ny <= work_layers.capacity_ny &&
                            static_cast<int64_t>(nx) * ny <= work_layers.capacity_cells;
    // Counts and pitch are taken together or not at all. The product is tested besides the sides
    // and in 64 bits: 70000 by 70000 is 4.9 billion cells, beyond a 32-bit int.
    if (counts_fit && pitch > 0) {
      g.nx = nx;
      g.ny = ny;
      g.pitch = pitch;
    }
  }
  // The derived values are renewed first, because the rescan walks the layers by the grid's cell
  // count.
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
  // Returns 1 even when the slot is empty or the module cancels, since the command still belongs
  // here.
  if (command >= CMD_WORK_MOD_PLUGIN_1 && command <= CMD_WORK_MOD_PLUGIN_3) {
    app_modify_work_by_plugin(window, command);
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
      // Plain F1 is left to the caller. Ctrl+F1 counts as handled even when the window lacks the
      // focus, but then opens nothing.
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
        // A copy that the search finds wins and is passed as an absolute path; otherwise the path
        // in the program directory is used, whether or not a file exists there.
        editor_open_file(window, e.def_editor, !here.empty() ? plat_absolute_path(here) : plat_join_path(app_state.program_dir, name));
        return 1;
      }
      // F2 can open two files: the first only when its path is set, then the tool table.
      if (!definition_files.atl.path.empty()) editor_open_file(window, e.ttl_editor, definition_files.atl.path);
      editor_open_file(window, e.ttl_editor, definition_files.ttl.path);
      return 1;
    case PLAT_VK_F1 + 2: editor_open_file(window, e.ctl_editor, definition_files.ctl.path); return 1;
    case PLAT_VK_F1 + 3: editor_open_file(window, e.mtl_editor, definition_files.mtl.path); return 1;
    default: return 0;
  }
}
