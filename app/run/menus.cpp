/*
 * Turns the current settings, work and run state into check marks and greyed entries of the main
 * menu. One pass sets the marks from the global records and also writes
 * run_state.any_check_pauses; another enables the entries that need a work. The greying for a
 * paused run goes through one shared routine, called with opposite flags to grey and to restore.
 * app_sync_run_menus compares the run state with app_menus_greyed_for_run and acts only when the
 * two disagree, so calling it repeatedly does not redraw the menu bar each time.
 */
#include "app/run/menus.h"

#include "config/state.h"
#include "app/plugins/plugin.h"
#include "app/run/run.h"
#include "config/settings.h"
#include "platform/menu.h"
#include "resources/commands.h"
#include "view/view.h"
#include "work/work.h"

// Written only by the two functions that grey and restore. With a null menu they return before
// touching it, so it changes only together with the menu.
int app_menus_greyed_for_run = 0;

namespace {

void check(PlatMenu menu, int id, bool on) {
  plat_check_menu_item(menu, static_cast<uint32_t>(id), on ? PLAT_MF_CHECKED : PLAT_MF_UNCHECKED);
}

void enable(PlatMenu menu, int id, bool on) {
  plat_enable_menu_item(menu, static_cast<uint32_t>(id), on ? PLAT_MF_ENABLED : PLAT_MF_GRAYED);
}

// Takes a position within the given menu, not a command number, so inserting an entry in front
// shifts the target.
void enable_at(PlatMenu menu, int position, bool on) {
  plat_enable_menu_item(menu, static_cast<uint32_t>(position),
                        PLAT_MF_BYPOSITION | (on ? PLAT_MF_ENABLED : PLAT_MF_GRAYED));
}

// Checks exactly the entry of `ids` at `value`; a value outside the list
// checks `fallback` (an index into ids) or, with fallback -1, leaves all as they are.
template <size_t N>
void check_one_of(PlatMenu menu, const int (&ids)[N], int value, int fallback) {
  // With five ids and fallback 4, a value of 7 gives pick 4, the last entry; with fallback -1 it
  // gives -1 and the marks stay untouched.
  int pick = value >= 0 && value < static_cast<int>(N) ? value : fallback;
  if (pick < 0) return;
  for (size_t i = 0; i < N; ++i) check(menu, ids[i], static_cast<int>(i) == pick);
}

bool work_exists() { return work_grid.state > WORK_NONE; }

// Relies on the three plug-in commands having consecutive numbers; set_run_greying uses it to find
// where the plug-in items end.
bool is_mod_plugin(int id) { return id >= CMD_WORK_MOD_PLUGIN_1 && id <= CMD_WORK_MOD_PLUGIN_3; }

// Positions greyed during a pause. The work drop-down's whole-work edits
// (merge to XYZ cut and the modification plug-ins behind them) need a work, so
// they come back only when one exists.
void set_run_greying(PlatMenu menu, bool grey) {
  const bool on = !grey;
  if (PlatMenu nc = plat_get_sub_menu(menu, MENU_NC)) {
    for (int p = 0; p <= 2; ++p) enable_at(nc, p, on);
  }
  if (PlatMenu w = plat_get_sub_menu(menu, MENU_WORK)) {
    for (int p = 0; p <= 3; ++p) enable_at(w, p, on);
    // Position 7 comes back after every pause, while 8 to 12 also need a work: restoring without
    // one enables 7 and leaves the others grey.
    for (int p = 7; p <= 12; ++p) enable_at(w, p, on && (p == 7 || work_exists()));
    const int n = plat_get_menu_item_count(w);
    // The plug-in items must follow each other from position 13, as the loop stops at the first
    // other command. With 15 entries, two of them plug-in items, it handles 13 and 14.
    for (int p = 13; p < n && is_mod_plugin(plat_get_menu_item_id(w, p)); ++p) {
      enable_at(w, p, on && work_exists());
    }
  }
  // The offset tables are addressed by command, so that simulation plug-in
  // items inserted into the machining drop-down do not move the target.
  enable(menu, CMD_D_OFFSETS, on);
  // This position is on the menu bar itself, so the change needs the bar redrawn; both callers do
  // that after this routine.
  enable_at(menu, MENU_DEFINITION_FILES, on);
}

}  // namespace

void app_update_menu_checks(PlatMenu menu) {
  if (!menu) return;
  const DisplayOptions& d = display_options;
  RunState& r = run_state;
  check(menu, CMD_TOGGLE_SOUND, app_state.sound_on);
  check(menu, CMD_TOGGLE_PATH_CUTTING, d.path_while_cutting);
  check(menu, CMD_TOGGLE_PATH_RESULT, d.path_in_result);
  check(menu, CMD_TOGGLE_PATH_POINTS, d.construction_points);
  check(menu, CMD_TOGGLE_BOUNDING_BOX, d.boundary_box);

  static const int stop_ids[] = {CMD_STOP_NONE, CMD_STOP_M00, CMD_STOP_M01, CMD_STOP_SINGLE, CMD_STOP_DEFINED};
  check_one_of(menu, stop_ids, r.stop_mode, -1);
  static const int rapid_ids[] = {CMD_RAPID_CHECK_OFF, CMD_RAPID_CHECK_STOP, CMD_RAPID_CHECK_PAUSE};
  check_one_of(menu, rapid_ids, r.rapid_check, -1);
  static const int arbor_ids[] = {CMD_ARBOR_CHECK_IGNORE, CMD_ARBOR_CHECK_COMPUTE, CMD_ARBOR_CHECK_FORCE,
                                  CMD_ARBOR_CHECK_STOP, CMD_ARBOR_CHECK_PAUSE};
  // Unlike the two groups above, an out-of-range value here marks the last entry, the pause
  // choice; the length and tip groups do the same.
  check_one_of(menu, arbor_ids, r.arbor_check, 4);
  static const int length_ids[] = {CMD_LENGTH_CHECK_OFF, CMD_LENGTH_CHECK_COMPUTE, CMD_LENGTH_CHECK_STOP,
                                   CMD_LENGTH_CHECK_PAUSE};
  check_one_of(menu, length_ids, r.length_check, 3);
  static const int tip_ids[] = {CMD_TIP_CHECK_OFF, CMD_TIP_CHECK_COMPUTE, CMD_TIP_CHECK_STOP, CMD_TIP_CHECK_PAUSE};
  check_one_of(menu, tip_ids, r.tip_check, 3);

  check(menu, CMD_TOGGLE_DISPLAY_OPTIMISATION, d.optimize_drawing);
  check(menu, CMD_TOGGLE_MESH, d.mesh_mode);
  check(menu, CMD_COLOUR_BY_PEN, color_set.colour_mode == 0);
  check(menu, CMD_COLOUR_BY_DIRECTION, color_set.colour_mode == 1);
  // Mesh mode greys both colour choices but leaves their check marks showing the stored mode.
  enable(menu, CMD_COLOUR_BY_PEN, !d.mesh_mode);
  enable(menu, CMD_COLOUR_BY_DIRECTION, !d.mesh_mode);
  if (plugin_registry.nccom.module) {
    // The mark is inverted: checked means the exchange is switched off.
    check(menu, CMD_TOGGLE_NCCOM_PLUGIN, !plugin_registry.nccom_enabled);
  }
  check(menu, CMD_TOGGLE_AXES, d.basic_axis);
  check(menu, CMD_TOGGLE_COMMAND_BAR, app_state.command_bar_shown);
  check(menu, CMD_TOGGLE_TOOL_DISPLAY, d.tool_display);
  check(menu, CMD_TOGGLE_TOOL_DIALOG, app_state.tool_window_shown);
  check(menu, CMD_TOGGLE_PROGRESS, app_state.progress_on);

  static const int save_ids[] = {CMD_SAVE_LEVEL_1, CMD_SAVE_LEVEL_2, CMD_SAVE_LEVEL_3};
  // Save levels count from 1 and the ids from 0: level 2 marks index 1, while level 0 becomes -1
  // and changes nothing.
  check_one_of(menu, save_ids, model_file_settings.save_level - 1, -1);
  // Two switches fold into one index: backup and lines give 0, backup alone 1, lines alone 2,
  // neither 3. The result always lies inside the list.
  const int keep = work_layers.keep_backup ? (work_layers.keep_lines ? 0 : 1) : (work_layers.keep_lines ? 2 : 3);
  static const int keep_ids[] = {CMD_KEEP_LEVEL_1, CMD_KEEP_LEVEL_2, CMD_KEEP_LEVEL_3, CMD_KEEP_LEVEL_4};
  check_one_of(menu, keep_ids, keep, -1);
  check(menu, CMD_DIFFERENCE_ALWAYS, difference_settings.always);
  check(menu, CMD_DIFFERENCE_TEMPORARY, !difference_settings.always);

  // The spindle check counts here too, although it has no group of marks above.
  r.any_check_pauses = (r.rapid_check == RAPID_PAUSE_LOG || r.arbor_check == ARBOR_PAUSE_LOG ||
                        r.length_check == LENGTH_PAUSE_LOG || r.tip_check == TIP_PAUSE_LOG ||
                        r.spindle_check == SPINDLE_PAUSE_LOG)
                           ? 1
                           : 0;
  // The layers cannot change under an existing work.
  if (work_exists()) {
    if (PlatMenu options = plat_get_sub_menu(menu, MENU_OPTIONS)) enable_at(options, MENU_OPTIONS_KEEP_LEVEL, false);
  }
}

void app_enable_work_menus(PlatMenu menu) {
  // Without a work the entries stay as the menu was made: greyed.
  if (!menu || !work_exists()) return;
  static const int ids[] = {CMD_WORK_SAVE,        CMD_WORK_MERGE,       CMD_WORK_ROTATE_MIRROR, CMD_WORK_MOVE,
                            CMD_WORK_OFFSET,      CMD_WORK_XYZ_CUT,     CMD_WORK_THIN,          CMD_WORK_PAINT_ALL,
                            CMD_WORK_STRIP_PAINT, CMD_WORK_EMPHASIS,    CMD_REFERENCE_SHAPE,    CMD_PRINT,
                            CMD_SAVE_IMAGE,       CMD_EXPORT_STROKES,   CMD_WORK_MOD_PLUGIN_1,  CMD_WORK_MOD_PLUGIN_2,
                            CMD_WORK_MOD_PLUGIN_3};
  // A modification plug-in's item exists only while its module is loaded.
  for (int id : ids) enable(menu, id, true);
  // These last three depend on more than a work, so a later call can grey them again when the
  // colour mode, the backup layer or the reference path changes.
  enable(menu, CMD_WORK_STRIP_PEN, color_set.colour_mode == 0);
  enable(menu, CMD_REMOVED_VOLUME, work_layers.keep_backup != 0);
  enable(menu, CMD_WORK_DIFFERENCE_PAINT, !app_state.reference_path.empty());
}

void app_disable_menus_for_run(PlatWindow window, PlatMenu menu) {
  if (!menu) return;
  set_run_greying(menu, true);
  app_menus_greyed_for_run = 1;
  plat_draw_menu_bar(window);
}

void app_enable_menus_after_run(PlatWindow window, PlatMenu menu) {
  if (!menu) return;
  set_run_greying(menu, false);
  app_menus_greyed_for_run = 0;
  plat_draw_menu_bar(window);
}

void app_sync_run_menus(PlatWindow window, PlatMenu menu) {
  // A pause counts only once the run handler has left the stack; while it is still running,
  // nothing is greyed.
  const bool paused = run_state.paused && !app_run_inside && app_run_active();
  const bool grey = paused && sync_settings.mode != SYNC_MAPFILE;
  if (grey && !app_menus_greyed_for_run) app_disable_menus_for_run(window, menu);
  // Tests paused rather than grey: if the mode becomes SYNC_MAPFILE during a pause, greying
  // already in place stays until the pause ends.
  if (!paused && app_menus_greyed_for_run) app_enable_menus_after_run(window, menu);
}
