// The keyboard map of the main window: the run and editor keys, G and the
// abort key, the display-command keys, X (another instance), B and C (the
// undo copy), Ctrl+C and Ctrl+P, and the view keys of app/commands/cmd_view.h.
#include <string>
#include <vector>

#include "config/state.h"
#include "app/commands/cmd_print.h"
#include "app/commands/cmd_edit.h"
#include "app/commands/cmd_plugin.h"
#include "app/run/menus.h"
#include "app/run/run.h"
#include "app/services/shell.h"
#include "app/window/window.h"
#include "app/commands/cmd_view.h"
#include "app/panes/mouse.h"
#include "config/settings.h"
#include "platform/menu.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/view.h"
#include "work/work.h"

namespace {

void post(PlatWindow window, int command) { plat_post_message(window, PLAT_WM_COMMAND, static_cast<uintptr_t>(command)); }

bool nc_selected() { return app_state.nc_selected > 0; }

// A simulation plug-in slot is loaded when its menu item was inserted.
bool sim_plugin_loaded(int command) {
  return plat_get_menu_state(app_state.main_menu, static_cast<uint32_t>(command), 0) != PLAT_MENU_NOT_FOUND;
}

}  // namespace

std::vector<std::string> app_another_instance_argv() {
  std::vector<std::string> argv;
  argv.push_back(app_state.program_file);
  // The option text is split at blanks and handed over word by word: no shell
  // ever sees it.
  std::string word;
  for (char c : editor_settings.self_option + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) argv.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return argv;
}

int app_start_another_instance() {
  if (app_state.automatic_mode || app_state.program_file.empty() || !plat_spawn_allowed()) return 0;
  return plat_spawn_in(app_another_instance_argv(), app_state.start_dir) ? 1 : 0;
}

void app_on_key_down(PlatWindow window, int key) {
  // Nothing while a zoom rectangle is being drawn, not even Ctrl.
  if (mouse_state.zoom_window) return;
  if (key == PLAT_VK_CONTROL) {
    app_on_ctrl_key(window, 1);
    return;
  }
  // A drag of the view or the light takes no other key.
  if (mouse_state.view_drag || mouse_state.light_drag) return;
  // The key's action comes instead of a pending full render.
  redraw_flags.full_render = 0;
  plat_set_focus(window);
  if (key == run_state.abort_key) {
    if (run_state.paused && !run_state.wait_pending) app_abort_run(window, 1);
    return;
  }
  // Ctrl+F1, F2 (with or without Ctrl), F3 and F4: files in their editors.
  if (app_on_editor_key(window, key, plat_key_down(PLAT_VK_CONTROL) ? 1 : 0)) return;
  switch (key) {
    case PLAT_VK_F1:
      app_shell_open(app_state.help_path);
      return;
    case PLAT_VK_F1 + 4:
      if (nc_selected()) post(window, CMD_RUN_SHOW_RESULT);
      return;
    case PLAT_VK_F1 + 5:
      if (nc_selected()) post(window, CMD_RUN_TOOL_TIP_PATH);
      return;
    case PLAT_VK_F1 + 6:
      if (nc_selected()) post(window, CMD_FAST_RUN_SHOW_RESULT);
      return;
    case PLAT_VK_F1 + 7:
    case PLAT_VK_F1 + 8: {
      const int command = key == PLAT_VK_F1 + 7 ? CMD_SIM_PLUGIN_1 : CMD_SIM_PLUGIN_2;
      if (nc_selected() && sim_plugin_loaded(command)) post(window, command);
      return;
    }
    case 'G': app_resume_run(window); return;
    case 'E': post(window, CMD_OPEN_EDITOR); return;
    case 'Y':
      if (!display_options.mesh_mode) post(window, color_set.colour_mode == 0 ? CMD_COLOUR_BY_DIRECTION : CMD_COLOUR_BY_PEN);
      return;
    case 'N':
      if (display_options.optimize_dots > 1.0f) post(window, CMD_TOGGLE_DISPLAY_OPTIMISATION);
      return;
    case 'H': post(window, CMD_TOGGLE_MESH); return;
    case 'X': app_start_another_instance(); return;
    case 'B': app_backup_work_key(window); return;
    case 'C':
      // Ctrl+C copies the view to the clipboard; C alone swaps with the undo copy.
      if (plat_key_down(PLAT_VK_CONTROL)) app_copy_view_to_clipboard(window);
      else app_undo_work_key(window);
      return;
    case 'P':
      // Ctrl+P writes the snapshot "tmp.png"; P alone is a view key.
      if (plat_key_down(PLAT_VK_CONTROL)) {
        app_show_view_snapshot(window);
        return;
      }
      app_on_view_key(window, key);
      return;
    default:
      // The view keys (zoom, fit, turn, the numbered views, the tool display,
      // the difference display, ...).
      app_on_view_key(window, key);
      return;
  }
}

void app_on_key_up(PlatWindow window, int key) {
  if (mouse_state.zoom_window) return;
  if (key == PLAT_VK_CONTROL) app_on_ctrl_key(window, 0);
}
