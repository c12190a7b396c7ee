/*
 * Answers the menu commands that change a display, check or option setting. app_on_option_command
 * first looks the id up in a table of check groups, where the position of the id gives the new
 * value, and then goes through a switch for the toggles, dialogs and settings with effects of
 * their own. A setting is written into its shared record (display_options, color_set, work_layers,
 * run_state and others) before the redraw that depends on it. Redraws are requested through
 * redraw_flags and an invalidated window. An id found in neither place returns 0 with nothing
 * changed.
 */
#include "app/commands/options_cmd.h"

#include "config/state.h"
#include "app/dialogs/dlg_options.h"
#include "app/panes/dlg_tool.h"
#include "app/run/menus.h"
#include "app/services/control_point.h"
#include "app/services/progress.h"
#include "app/services/sounds.h"
#include "app/services/title.h"
#include "app/panes/panes.h"
#include "config/settings.h"
#include "files/basic_model.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

int app_difference_display = 0;

namespace {

// A grid that is allocated but not yet initialised still has the state WORK_NONE and does not
// count as a work.
bool work_exists() { return work_grid.state > WORK_NONE; }

// Any non-zero value counts as on, so 2 becomes 0 and the field holds 0 or 1 afterwards.
void flip(int* field) { *field = *field ? 0 : 1; }

// A full render of the view, shown at once.
void render_now(PlatWindow window) {
  // The flag has to be set before the paint is forced, because plat_update_window paints before it
  // returns. Callers rely on that to play the sound after the new picture is up.
  redraw_flags.full_render = 1;
  plat_invalidate(window, nullptr);
  plat_update_window(window);
}

void play_workset() {
  if (app_state.sound_on) app_play_sound(sound_bank.workset);
}

// The side panel's cells are repainted with the next paint.
void repaint_panel(PlatWindow window) {
  redraw_flags.panel_dirty = 1;
  plat_invalidate(window, nullptr);
}

// A window that was never created or is already destroyed is passed over, so callers need not test
// the handle.
void show_attached(PlatWindow w, bool shown) {
  if (w && plat_is_window(w)) plat_show_window(w, shown ? PLAT_SW_SHOW : PLAT_SW_HIDE);
}

// The three ramps that the colour mode switches: pens 1 to 3, or the up-,
// down- and vertical-cut colours.
void rebuild_mode_ramps() {
  const ColorSet& c = color_set;
  const PlatColor pen_mode[3] = {c.pen_colour[1], c.pen_colour[2], c.pen_colour[3]};
  const PlatColor dir_mode[3] = {c.up_cut, c.down_cut, c.vertical_cut};
  const int bases[3] = {RAMP_PEN1, RAMP_PEN2, RAMP_PEN3};
  for (int i = 0; i < 3; ++i) {
    // The new ramp takes the same base as the old one, so the old one is deleted first. With
    // colour_mode 1, RAMP_PEN2 is rebuilt from down_cut instead of pen 2.
    view_delete_shade_ramp(bases[i]);
    view_create_shade_ramp(bases[i], c.colour_mode ? dir_mode[i] : pen_mode[i]);
  }
}

void set_colour_mode(PlatWindow window, int mode) {
  // Choosing the mode that is already set costs no ramp rebuild, render or sound.
  if (color_set.colour_mode == mode) return;
  color_set.colour_mode = mode;
  // The ramps are replaced before the render below, which would otherwise still shade in the
  // colours of the former mode. Automatic mode leaves them alone.
  if (!app_state.automatic_mode) rebuild_mode_ramps();
  if (work_exists()) {
    render_now(window);
    play_workset();
  }
  app_update_menu_checks(app_state.main_menu);
  app_enable_work_menus(app_state.main_menu);
  app_update_title(window);
}

// Switching on draws the marks straight over the window, with no repaint. Switching off cannot
// undraw them, so the view has to be painted again. In automatic mode the field alone changes.
void toggle_origin_marks(PlatWindow window) {
  flip(&display_options.basic_axis);
  if (app_state.automatic_mode) return;
  if (display_options.basic_axis) {
    view_begin_window_dc(window);
    view_draw_origin_marks(view_surface.paint);
    view_end_window_dc(window);
  } else {
    // The paint copies the view back from the off-screen image.
    redraw_flags.view_only = 1;
    plat_invalidate(window, &view_surface.view_rect);
    plat_update_window(window);
  }
}

void toggle_display_optimisation(PlatWindow window) {
  flip(&display_options.optimize_drawing);
  // Without a work the new flag is enough. With one, the display step, the strip order and the
  // projection are worked out again, in that order, before the render uses them.
  if (!work_exists()) return;
  view_compute_display_step(1);
  view_order_visible_strips();
  view_project_work_grid();
  render_now(window);
}

// Without a work the pitch takes effect at once; with one, the existing grid keeps its own pitch
// and the user is told when the new one applies. The panel is repainted on each way out, Cancel
// included.
void take_pitch(PlatWindow window) {
  if (!app_run_modal_dialog(window, 139)) {
    repaint_panel(window);
    return;
  }
  const double pitch = pitch_settings.edit_pitch;
  if (!work_exists()) {
    // Zero or a negative pitch is not taken into the grid record. A pitch of 0.5 gives a cell area
    // of 0.25, and the current tool is selected again at that pitch so that it matches the next
    // grid.
    if (pitch > 0) {
      work_grid.pitch = pitch;
      work_grid.cell_area = pitch * pitch;
      cut_select_tool(current_tool.number, 0, pitch);
    }
  } else if (pitch != work_grid.pitch) {
    plat_message_box(window,
                     app_state.english_ui ? "Work pitch is reflected, When redefining work."
                                          : "被切削材の精度は、再定義時に反映されます。",
                     "MILVEX2000", PLAT_MB_OK | PLAT_MB_ICONINFORMATION);
  }
  repaint_panel(window);
}

// The level is 0 to 3 and indexes both tables, which between them hold the four combinations: 0
// keeps backup and lines, 1 the backup, 2 the lines, 3 neither. A value outside that range would
// read past the tables.
void set_keep_level(int level) {
  static const int backup[4] = {1, 1, 0, 0};
  static const int lines[4] = {1, 0, 1, 0};
  work_layers.keep_backup = backup[level];
  work_layers.keep_lines = lines[level];
  // Levels 0 and 1 are the ones that keep the backup layer, so the removed-volume entry is offered
  // with them, and then just when a work exists.
  plat_enable_menu_item(app_state.main_menu, CMD_REMOVED_VOLUME,
                        level < 2 && work_exists() ? PLAT_MF_ENABLED : PLAT_MF_GRAYED);
  // Without the NC-line layer nothing can be probed or watched.
  if (!work_layers.keep_lines) mouse_mode = MOUSE_ROTATE;
}

// Modes of the check groups, in the order of their values.
struct ModeGroup {
  int first_value;
  // Shorter groups leave the tail zero-filled; count keeps the search from comparing a command
  // with those zeros.
  int ids[5];
  int count;
  int* field;
};

}  // namespace

int app_on_option_command(PlatWindow window, int command) {
  DisplayOptions& d = display_options;
  RunState& r = run_state;
  // The position of an id in its list is the value stored, so reordering a list changes the
  // meaning of the setting. CMD_STOP_M01 stands at index 2 and stores 2; CMD_SAVE_LEVEL_2 stands
  // at index 1 and, with first_value 1, also stores 2.
  const ModeGroup groups[] = {
      {0, {CMD_STOP_NONE, CMD_STOP_M00, CMD_STOP_M01, CMD_STOP_SINGLE, CMD_STOP_DEFINED}, 5, &r.stop_mode},
      {0, {CMD_RAPID_CHECK_OFF, CMD_RAPID_CHECK_STOP, CMD_RAPID_CHECK_PAUSE}, 3, &r.rapid_check},
      {0,
       {CMD_ARBOR_CHECK_IGNORE, CMD_ARBOR_CHECK_COMPUTE, CMD_ARBOR_CHECK_FORCE, CMD_ARBOR_CHECK_STOP,
        CMD_ARBOR_CHECK_PAUSE},
       5,
       &r.arbor_check},
      {0, {CMD_LENGTH_CHECK_OFF, CMD_LENGTH_CHECK_COMPUTE, CMD_LENGTH_CHECK_STOP, CMD_LENGTH_CHECK_PAUSE}, 4,
       &r.length_check},
      {0, {CMD_TIP_CHECK_OFF, CMD_TIP_CHECK_COMPUTE, CMD_TIP_CHECK_STOP, CMD_TIP_CHECK_PAUSE}, 4, &r.tip_check},
      {1, {CMD_SAVE_LEVEL_1, CMD_SAVE_LEVEL_2, CMD_SAVE_LEVEL_3}, 3, &model_file_settings.save_level},
  };
  for (const ModeGroup& g : groups) {
    for (int i = 0; i < g.count; ++i) {
      if (g.ids[i] != command) continue;
      *g.field = g.first_value + i;
      // The address of the field tells which group matched. The stop mode has cells of its own to
      // paint, the save level needs neither cells nor title, and the check modes refresh the
      // title.
      if (g.field == &r.stop_mode) {
        if (!app_state.automatic_mode) {
          view_begin_window_dc(window);
          view_paint_stop_cells();
          view_end_window_dc(window);
        }
      } else if (g.field != &model_file_settings.save_level) {
        app_update_title(window);
      }
      app_update_menu_checks(app_state.main_menu);
      return 1;
    }
  }

  switch (command) {
    case CMD_TOGGLE_COMMAND_BAR: {
      // The present state is taken from the menu's check mark, not from command_bar_shown. The
      // menu update at the end of the function must therefore follow, or the next toggle would
      // start from a stale mark.
      const bool was = plat_get_menu_state(app_state.main_menu, CMD_TOGGLE_COMMAND_BAR, 0) & PLAT_MF_CHECKED;
      app_state.command_bar_shown = was ? 0 : 1;
      show_attached(app_state.command_bar, app_state.command_bar_shown);
      if (app_state.command_bar_shown) app_place_attached_windows(window);
      plat_set_focus(window);
      break;
    }
    case CMD_TOGGLE_TOOL_DISPLAY:
      // The command is turned into a press of the T key, so the key handler makes the change. It
      // is posted and runs later, so the menu checks are not refreshed here.
      plat_post_message(window, PLAT_WM_KEYDOWN, 'T');
      return 1;
    case CMD_TOGGLE_TOOL_DIALOG: dlg_toggle_tool_display(window); break;
    case CMD_TOGGLE_AXES: toggle_origin_marks(window); break;
    case CMD_TOGGLE_PROGRESS:
      flip(&app_state.progress_on);
      if (!app_state.progress_on) app_close_progress();
      break;
    case CMD_TOGGLE_BOUNDING_BOX: flip(&d.boundary_box); break;
    case CMD_TOGGLE_PATH_CUTTING: flip(&d.path_while_cutting); break;
    case CMD_TOGGLE_PATH_RESULT: flip(&d.path_in_result); break;
    case CMD_TOGGLE_PATH_POINTS: flip(&d.construction_points); break;
    case CMD_DISCOLOUR_REGION:
      // Equal levels pass the test; with the upper level below the lower one, no render or sound
      // follows.
      if (app_run_modal_dialog(window, 217) && color_set.discoloration_upper >= color_set.discoloration_lower) {
        render_now(window);
        play_workset();
      }
      break;
    case CMD_COLOURS:
      if (app_run_modal_dialog(window, 218)) {
        render_now(window);
        play_workset();
      }
      break;
    case CMD_COLOUR_BY_PEN: set_colour_mode(window, 0); return 1;
    case CMD_COLOUR_BY_DIRECTION: set_colour_mode(window, 1); return 1;
    case CMD_TOGGLE_MESH:
      flip(&d.mesh_mode);
      if (work_exists()) render_now(window);
      break;
    case CMD_TOGGLE_DISPLAY_OPTIMISATION: toggle_display_optimisation(window); break;
    case CMD_DIFFERENCE_TEMPORARY:
    case CMD_DIFFERENCE_ALWAYS: {
      const int always = command == CMD_DIFFERENCE_ALWAYS ? 1 : 0;
      if (difference_settings.always == always) break;
      // The flag is stored first because the display state below is derived from it. With ALWAYS
      // chosen and app_difference_display at 2, the display goes on with side 2 and is rendered at
      // once; at 0 it stays off.
      difference_settings.always = always;
      // Only the ALWAYS display draws with every full render.
      display_options.difference_display = always && app_difference_display > 0 ? 1 : 0;
      if (display_options.difference_display) display_options.difference_side = app_difference_display;
      if (always && app_difference_display > 0) render_now(window);
      break;
    }
    // This and the next four dialogs return directly, without the menu check refresh that follows
    // the switch.
    case CMD_RESIZE_SETTINGS: app_run_modal_dialog(window, 127); return 1;
    case CMD_ZOOM_RATE: app_run_modal_dialog(window, 162); return 1;
    case CMD_HAND_TOOL_PARAMS: app_run_modal_dialog(window, 137); return 1;
    case CMD_STARTUP_STATE: app_run_modal_dialog(window, 207); return 1;
    case CMD_BLOCK_SKIP: app_run_modal_dialog(window, 236); return 1;
    case CMD_PITCH_SETTINGS: take_pitch(window); break;
    case CMD_CONTROL_POINT:
      // The dialog edits a copy of the tool's control point; OK moves the tool there.
      for (int k = 0; k < 3; ++k) control_point_edit[k] = run_state.control_point[k];
      if (app_run_modal_dialog(window, 155)) {
        // Reached after OK alone, so a cancelled dialog leaves the tool where it was.
        app_set_control_point(control_point_edit);
        plat_invalidate(window, nullptr);
      }
      repaint_panel(window);
      break;
    case CMD_D_OFFSETS:
    case CMD_H_OFFSETS:
      // Both commands open the same dialog, so the table kind has to be set before it opens: 1 for
      // H, 0 for D.
      app_offset_table_kind = command == CMD_H_OFFSETS ? 1 : 0;
      app_run_modal_dialog(window, 234);
      repaint_panel(window);
      break;
    case CMD_WORK_COORDINATES:
      app_run_modal_dialog(window, 263);
      repaint_panel(window);
      break;
    case CMD_TOGGLE_SOUND:
      flip(&app_state.sound_on);
      if (app_state.sound_on) {
        app_load_sounds();
      } else {
        app_stop_sound();
      }
      break;
    case CMD_KEEP_LEVEL_1:
    case CMD_KEEP_LEVEL_2:
    case CMD_KEEP_LEVEL_3:
    // The subtraction relies on the four level ids being consecutive; CMD_KEEP_LEVEL_3 gives level
    // 2.
    case CMD_KEEP_LEVEL_4: set_keep_level(command - CMD_KEEP_LEVEL_1); break;
    // Leaves before the menu refresh, so the caller can offer the id to another handler.
    default: return 0;
  }
  app_update_menu_checks(app_state.main_menu);
  return 1;
}
