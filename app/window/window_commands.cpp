// The command table of the main window: run commands, the display and option
// commands, the mouse-mode popup, the work edits, print and image, the
// plug-in commands, help and the version dialog. The NC-program, work and
// definition-file commands answer their sender and are dispatched before this
// table (app_on_file_command).
#include "config/state.h"
#include "app/commands/cmd_edit.h"
#include "app/commands/cmd_plugin.h"
#include "app/commands/cmd_print.h"
#include "app/commands/options_cmd.h"
#include "app/plugins/plugin.h"
#include "app/panes/mouse.h"
#include "app/run/run.h"
#include "app/services/shell.h"
#include "app/window/window.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/view.h"
#include "work/work.h"

namespace {

bool is_normal_run(int id) {
  return (id >= CMD_RUN_REAL && id <= CMD_RUN_PROGRAMMED_PATH) || id == CMD_RUN_OPTIMISE;
}

}  // namespace

int app_on_command(PlatWindow window, int id, intptr_t lparam) {
  // The run controller keeps a second run and run-input changes away from an active run.
  if (app_run_blocks_command(window, id)) return 1;
  if (id == CMD_EXIT) {
    if (!app_run_defer_close(window)) plat_destroy_window(window);
    return 1;
  }
  if (is_normal_run(id)) {
    app_run_simulation(window, id);
    return 1;
  }
  if (id == CMD_FAST_RUN_SKIP || id == CMD_FAST_RUN_SHOW_RESULT) {
    app_run_fast_simulation(window, id);
    return 1;
  }
  if (id >= CMD_SIM_PLUGIN_1 && id <= CMD_SIM_PLUGIN_3) {
    app_run_plugin_simulation(window, id);
    return 1;
  }
  if (app_on_option_command(window, id)) return 1;
  // The mouse-mode popup; Ctrl held while choosing keeps the measured points.
  if (app_on_mouse_mode_command(window, id, plat_key_down(PLAT_VK_CONTROL) ? 1 : 0)) return 1;
  // ---- Work edits, marks, comparison and the stroke export ----
  // 32895, 32826, 32827, 32788, 32817, 32896, 32789, 32790, 32820, 32894,
  // 32822, 32851, 32893, 32793; lparam carries the start-up driver's parameter.
  if (app_on_edit_command(window, id, lparam)) return 1;
  // Print and image save (32815, 32889).
  if (app_on_print_command(window, id)) return 1;
  // ---- end of the work edits ----
  // The work-modification plug-ins (32911..32913).
  if (app_on_plugin_command(window, id)) return 1;
  switch (id) {
    case CMD_HELP: app_shell_open(app_state.help_path); return 1;
    case CMD_ABOUT: app_run_modal_dialog(window, 103); return 1;
    case CMD_OPEN_EDITOR: app_open_nc_in_editor(window); return 1;
    // The NC-communication plug-in's tool exchange (its menu item).
    case CMD_TOGGLE_NCCOM_PLUGIN: app_toggle_nccom_plugin(window); return 1;
    default: return 0;
  }
}
