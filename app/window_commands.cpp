// The command table of the main window: run commands, the display and option
// commands, help, the version dialog and the mouse-mode popup. The NC-program,
// work, definition-file, print and work-edit commands join this table with
// their flows; until then their ids take the default handling.
#include "app/app.h"
#include "app/cmd_edit.h"
#include "app/cmd_plugin.h"
#include "app/cmd_print.h"
#include "app/options_cmd.h"
#include "app/run.h"
#include "app/shell.h"
#include "app/window.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/view.h"
#include "work/work.h"

namespace {

bool is_normal_run(int id) {
  return (id >= CMD_RUN_REAL && id <= CMD_RUN_PROGRAMMED_PATH) || id == CMD_RUN_OPTIMISE;
}

// The mouse-mode popup: each entry selects a mode.
struct PopupMode {
  int command;
  int mode;
};
const PopupMode popup_modes[] = {
    {CMD_MOUSE_MEASURE, MOUSE_PICK},  {CMD_MOUSE_WELD, MOUSE_WELDING},
    {CMD_MOUSE_GRIND, MOUSE_GRINDER}, {CMD_MOUSE_SAND, MOUSE_PAPER},
    {CMD_MOUSE_PROBE, MOUSE_PROBE},   {CMD_MOUSE_PAINT, MOUSE_BRUSH},
    {CMD_MOUSE_SCRAPE, MOUSE_HERA},   {CMD_MOUSE_ROTATE, MOUSE_ROTATE},
    {CMD_MOUSE_LIGHT, MOUSE_LIGHT},   {CMD_MOUSE_WATCH_AT_HEIGHT, MOUSE_WATCH_AT_HEIGHT},
    {CMD_MOUSE_WATCH_ANY, MOUSE_WATCH_ANY},
};

bool select_mouse_mode(int command) {
  for (const PopupMode& p : popup_modes) {
    if (p.command != command) continue;
    mouse_mode = p.mode;
    // Picking modes start a new point list unless Ctrl keeps the earlier points.
    if (p.mode <= MOUSE_WATCH_ANY && !plat_key_down(PLAT_VK_CONTROL)) point_list.count = 0;
    if (command == CMD_MOUSE_WATCH_AT_HEIGHT) work_grid.watch_at_height = 1;
    if (command == CMD_MOUSE_WATCH_ANY) work_grid.watch_at_height = 0;
    return true;
  }
  return false;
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
  if (select_mouse_mode(id)) return 1;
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
    // The NC program, work and definition-file commands (32771, 32772, 32773,
    // 32784, 32850, 32785, 32787, 32901, 32786, 32781..32783, 32931) are
    // added here with their flows.
    default: return 0;
  }
}
