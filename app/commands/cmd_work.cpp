#include "app/commands/cmd_work.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/state.h"
#include "app/commands/cmd_nc.h"
#include "app/commands/cmd_plugin.h"
#include "app/commands/cmd_print.h"
#include "app/commands/cmd_view.h"
#include "app/dialogs/dlg_file.h"
#include "app/run/menus.h"
#include "app/panes/mouse.h"
#include "app/commands/options_cmd.h"
#include "app/plugins/plugin.h"
#include "app/plugins/plugin_host.h"
#include "app/run/run.h"
#include "app/panes/panes.h"
#include "app/services/shell.h"
#include "app/services/sounds.h"
#include "config/startup_options.h"
#include "config/scan.h"
#include "config/controller.h"
#include "config/settings.h"
#include "files/basic_model.h"
#include "files/dmf.h"
#include "files/stl.h"
#include "files/tilt.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "platform/menu.h"
#include "platform/dialog.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/cut.h"
#include "work/current_tool.h"
#include "work/grid_edit.h"
#include "work/work.h"

namespace {


void show(PlatWindow window, const std::string& text, const std::string& caption) {
  plat_message_box(window, text, caption, PLAT_MB_OK | PLAT_MB_TOPMOST);
}

void memory_over(PlatWindow window) { show(window, "Memory over! Try again!", "Work Size"); }

// Whether the folder of path takes a new file: it exists and a probe file can
// be created (and is removed) there.
bool folder_takes_files(const std::string& path) {
  const std::string folder = plat_dir_name(plat_absolute_path(path));
  if (!plat_dir_exists(folder)) return false;
  const std::string probe = folder + ".milvex-write-probe";
  FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f) return false;
  std::fclose(f);
  std::remove(probe.c_str());
  return true;
}

// A save that failed: a missing folder says so; a file or folder that may not
// be written (the write was refused, or the folder takes no file) is write
// protection; both shown with the path as the other saves show them. Anything
// else is a write error, as the disk filling up.
void report_save_failure(PlatWindow window, const std::string& path, bool read_only, bool disk_full) {
  if (read_only || (!disk_full && !folder_takes_files(path))) {
    show(window, app_write_refusal(path), path);
    return;
  }
  show(window, "Write Error", "Disk Over?");
}

// Interactive only: view angles, fit, projection and repaint of the new work.
// With an STL kind the file's facets are drawn over the fitted view first
// (the STL check of a plain load).
void show_new_work(PlatWindow window, int wireframe_kind = 0, const std::string& wireframe_path = std::string()) {
  if (app_state.main_menu) {
    app_enable_work_menus(app_state.main_menu);
    app_update_menu_checks(app_state.main_menu);
  }
  if (app_state.automatic_mode || !window) return;
  view_update_angles();
  view_fit_to_window();
  if (wireframe_kind) file_draw_stl_wireframe(wireframe_kind, wireframe_path);
  view_project_work_grid();
  redraw_flags.full_render = 1;
  plat_invalidate(window, nullptr);
  plat_update_window(window);
}

int64_t nodes_for(double extent, double pitch) {
  const double n = std::trunc(extent / pitch + 1.5);
  if (!(n >= 2)) return 2;
  return n > 2.0e9 ? static_cast<int64_t>(2.0e9) : static_cast<int64_t>(n);
}

// The turn of a tilted load and the reversal of a reversed load.
const int DLG_ROTARY_METHOD = 235;
const int DLG_REVERSE_SETTING = 159;

// The file name of a path without its folder and its extension.
std::string name_without_extension(const std::string& path) {
  std::string name = plat_base_name(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// The work open dialog in the work folder and, for the tilted and the
// reversed load, the dialog of the turn. 1 when a file is chosen (it becomes
// AppState.work_path); 0 on cancel, with nothing loaded.
int choose_work_file(PlatWindow window) {
  std::string folder = model_file_settings.work_dir;
  std::string path = app_state.work_path;
  int chosen = app_open_file_dialog(window, FILE_OPEN_WORK, &folder, &path);
  if (chosen) {
    model_file_settings.work_dir = folder;
    const bool special = tilt_load_options.active || press_load_options.active;
    if (tilt_load_options.active) {
      chosen = app_run_modal_dialog(window, DLG_ROTARY_METHOD) == 1;
      if (chosen) app_set_tilt_angle(tilt_load_options.angle_deg);
    } else if (press_load_options.active) {
      chosen = app_run_modal_dialog(window, DLG_REVERSE_SETTING) == 1;
    }
    if (chosen && (special || !model_file_settings.reference_given)) {
      // A turned or reversed work no longer matches its file: no reference.
      // A plain load compares against the file as loaded.
      app_state.reference_path = special ? std::string() : path;
      work_free_model_grid();
      if (special && app_state.main_menu)
        plat_enable_menu_item(app_state.main_menu, CMD_WORK_DIFFERENCE_PAINT, PLAT_MF_GRAYED);
    }
    if (chosen) app_state.work_path = path;
  }
  if (window && !app_state.automatic_mode) {
    plat_invalidate(window, nullptr);
    if (app_state.main_menu) app_update_menu_checks(app_state.main_menu);
  }
  return chosen ? 1 : 0;
}

// A pitch refused for the work: in a box for the user; a job that nobody
// attends fails with it, said as its other failures are ("<what> - why",
// what: the work's file or the box).
void refuse_pitch(PlatWindow window, const std::string& what, const std::string& refusal) {
  if (plat_unattended()) app_fail_job(what + " - " + refusal);
  else show(window, refusal, "Work Size");
}

// False, after the message, when the pitch leaves fewer than two cells
// along the box's shorter side.
bool pitch_fits_box(PlatWindow window) {
  const WorkGrid& g = work_grid;
  std::string refusal;
  if (work_pitch_leaves_two_cells(g.box_max[0] - g.box_min[0], g.box_max[1] - g.box_min[1], g.pitch, &refusal))
    return true;
  refuse_pitch(window, app_text("The work box", "被切削材ボックス"), refusal);
  return false;
}

}  // namespace

void app_place_control_point(int mode, const double specified[3]) {
  const WorkGrid& g = work_grid;
  double p[3] = {run_state.control_point[0], run_state.control_point[1], run_state.control_point[2]};
  if (mode == CONTROL_BOX_TOP) {
    p[0] = g.origin_x, p[1] = g.origin_y, p[2] = g.top_z;
  } else if (mode == CONTROL_CURRENT) {
    if (p[2] < g.top_z) p[2] = g.top_z;
  } else if (mode == CONTROL_SPECIFY && specified) {
    for (int k = 0; k < 3; ++k) p[k] = specified[k];
  } else {
    return;
  }
  app_set_control_point(p);
}

int app_check_define_box(PlatWindow window) {
  static const char* const english[3] = {"The maximum and the minimum of X value are reversed.",
                                         "The maximum and the minimum of Y value are reversed.",
                                         "The maximum and the minimum of Z value are reversed."};
  static const char* const japanese[3] = {"X値の最大最小が逆転しています", "Y値の最大最小が逆転しています",
                                          "Z値の最大最小が逆転しています"};
  for (int k = 0; k < 3; ++k) {
    if (!(work_grid.box_max[k] > work_grid.box_min[k])) {
      show(window, app_text(english[k], japanese[k]), "MILVEX2000");
      return 0;
    }
  }
  return 1;
}

int app_alloc_box_grid(PlatWindow window) {
  WorkGrid& g = work_grid;
  // The tool figure samples the tool at the work's pitch: it is built again
  // for the new one, then the tool is widened for the checks.
  cut_select_tool(current_tool.number, 1, 0);
  cut_select_tool(current_tool.number, 0, g.pitch);
  const int64_t nx = nodes_for(g.box_max[0] - g.box_min[0], g.pitch);
  const int64_t ny = nodes_for(g.box_max[1] - g.box_min[1], g.pitch);
  // A grid beyond the memory the work may take is refused here, before the
  // allocation would release the buffers of the work in hand.
  if (nx * ny > DMF_MAX_CELLS || nx > 0x7FFFFFFF || ny > 0x7FFFFFFF ||
      !work_grid_fits_memory(nx, ny)) {
    memory_over(window);
    return 0;
  }
  g.nx = static_cast<int32_t>(nx);
  g.ny = static_cast<int32_t>(ny);
  work_update_derived();
  g.origin_x = g.box_min[0];
  g.origin_y = g.box_min[1];
  g.max_x = g.last_col * g.pitch + g.origin_x;
  g.max_y = g.last_row * g.pitch + g.origin_y;
  g.box_max[0] = g.max_x;
  g.box_max[1] = g.max_y;
  g.bottom_z = g.box_min[2];
  g.top_z = g.box_max[2];
  g.state = WORK_NONE;
  if (!work_alloc_grids(1)) {
    memory_over(window);
    if (window && !app_state.automatic_mode) plat_invalidate(window, nullptr);
    return 0;
  }
  work_layers.allocated = 1;
  return 1;
}

int app_make_block_work(PlatWindow window, int control_mode, const double* specified) {
  WorkGrid& g = work_grid;
  work_choose_pitch();
  if (!(g.pitch > 0) || !std::isfinite(g.pitch)) {
    memory_over(window);
    return 0;
  }
  if (!pitch_fits_box(window) || !app_alloc_box_grid(window)) return 0;
  point_list.count = 0;
  g.penki_state = 0;
  g.state = WORK_NONE;
  work_init_new_block();
  cut_compute_clearance_radii();
  if (control_mode >= 0) app_place_control_point(control_mode, specified);
  show_new_work(window);
  return 1;
}

namespace {

const int DLG_DEFINE_TWO_POINTS = 148;
const int DLG_DEFINE_ORIGIN = 275;

// The end of every define, also after a cancel or a refused box: the panel is
// drawn again, which shows the "Work" cell raised after the click on it.
void end_define(PlatWindow window) {
  if (app_state.automatic_mode || !window) return;
  view_set_cursor(app_mode_cursor(mouse_mode));
  redraw_flags.panel_dirty = 1;
  plat_invalidate(window, nullptr);
}

// The work as it was before a define: a define that is refused (a reversed
// box, a pitch that leaves fewer than two cells, a grid over the memory
// limit) leaves it exactly so, since the dialog writes its box and the pitch
// choice its pitch into the work's own record.
struct KeptWork {
  WorkGrid grid;
  double move_step = 0;
  int allocated = 0;
};

KeptWork keep_work() {
  KeptWork kept;
  kept.grid = work_grid;
  kept.move_step = pitch_settings.move_step;
  kept.allocated = work_layers.allocated;
  return kept;
}

// Puts the kept work back after a refused define, unless its buffers were
// released on the way (an allocation that failed): then nothing is left to
// put back. The tool figure goes back to the work's pitch and the view shows
// the work again.
void restore_work(PlatWindow window, const KeptWork& kept) {
  if (kept.allocated && !work_layers.allocated) return;
  const double tried_pitch = work_grid.pitch;
  work_grid = kept.grid;
  pitch_settings.move_step = kept.move_step;
  if (tried_pitch != kept.grid.pitch && kept.grid.pitch > 0) {
    cut_select_tool(current_tool.number, 1, 0);
    cut_select_tool(current_tool.number, 0, kept.grid.pitch);
  }
  if (app_state.automatic_mode || !window) return;
  redraw_flags.full_render = 1;
  plat_invalidate(window, nullptr);
}

// The new block of a define: the control point by the define mode (also
// written to the settings file) becomes the partner of key I as well.
int define_block(PlatWindow window, const KeptWork& kept) {
  app_difference_display = 0;
  display_options.difference_display = 0;
  if (!app_state.automatic_mode) view_set_cursor(gdi_objects.cursor_wait);
  if (app_state.main_menu) app_enable_work_menus(app_state.main_menu);
  const int mode = define_settings.new_control_point;
  if (!app_make_block_work(window, mode, define_settings.specified_point)) {
    if (kept.allocated && !work_layers.allocated && !app_state.automatic_mode && window) {
      if (PlatSurface* s = plat_window_surface(window)) plat_surface_fill(s, view_surface.view_rect, color_set.background);
    }
    restore_work(window, kept);
    return 0;
  }
  static const char* const mode_names[3] = {"BOX-TOP", "CURRENT", "SPECIFY"};
  if (!app_state.ini_path.empty() && mode >= CONTROL_BOX_TOP && mode <= CONTROL_SPECIFY)
    plat_ini_set_string(app_state.ini_path, "Define", "NEW CONTROL POINT", mode_names[mode]);
  app_set_key_i_partner(run_state.control_point);
  // The work no longer comes from a file.
  app_state.work_path.clear();
  if (app_state.sound_on && !app_state.automatic_mode) app_play_sound(sound_bank.workset);
  if (app_state.main_menu) app_update_menu_checks(app_state.main_menu);
  return 1;
}

}  // namespace

int app_define_work_by_points(PlatWindow window) {
  const KeptWork kept = keep_work();
  if (app_run_modal_dialog(window, DLG_DEFINE_TWO_POINTS) != 1) {
    end_define(window);
    return 0;
  }
  int made = 0;
  if (app_check_define_box(window)) {
    made = define_block(window, kept);
    if (made) nc_reset_work_offset();
  } else {
    restore_work(window, kept);
  }
  end_define(window);
  return made;
}

int app_define_work_by_origin(PlatWindow window) {
  const KeptWork kept = keep_work();
  if (app_run_modal_dialog(window, DLG_DEFINE_ORIGIN) != 1) {
    end_define(window);
    return 0;
  }
  const WorkPlacement& place = model_file_settings.placement;
  // The work offset that places the origin: the external offset, and the
  // selected work coordinate system on top of it.
  double offset[3];
  const int index = nc_modal_state.work_offset_index;
  for (int k = 0; k < 3; ++k) {
    offset[k] = controller_def.work_offset[0][k];
    if (index > 0 && index < CTL_WORK_OFFSETS) offset[k] += controller_def.work_offset[index][k];
  }
  WorkGrid& g = work_grid;
  for (int a = 0; a < 3; ++a) {
    const double size = place.value[a][0], low_margin = place.value[a][1], high_margin = place.value[a][2];
    // -1: the low face on the origin; 0: centred on it; 1: the high face on it.
    double low = place.side[a] < 0 ? 0.0 : place.side[a] == 0 ? -0.5 * size : -size;
    low += offset[a];
    g.box_min[a] = low - low_margin;
    g.box_max[a] = low + size + high_margin;
  }
  const int made = define_block(window, kept);
  end_define(window);
  return made;
}

intptr_t app_load_work(PlatWindow window, int command) {
  StartupOptions& o = startup_options;
  if (command == CMD_WORK_LOAD_TILTED) tilt_load_options.active = 1;
  if (command == CMD_WORK_LOAD_REVERSED) press_load_options.active = 1;
  auto finish = [&](intptr_t result) {
    tilt_load_options.active = 0;
    press_load_options.active = 0;
    tilt_settings.active = 0;
    return result;
  };
  const std::string previous_work_path = app_state.work_path;
  const std::string previous_reference_path = app_state.reference_path;
  // A failed load names no file it did not load: the work it found keeps its
  // name (the title and the name Save proposes) and its reference; after a
  // failure that took the work there is no work file.
  auto keep_previous_names = [&](bool work_kept) {
    app_state.work_path = work_kept ? previous_work_path : std::string();
    app_state.reference_path = previous_reference_path;
    if (window && !app_state.automatic_mode) plat_invalidate(window, nullptr);
  };
  const bool from_command_line = !app_state.file_preselected && o.work_given;
  bool by_dialog = false;
  if (!app_state.file_preselected && !o.work_given) {
    if (!choose_work_file(window)) return finish(0);
    by_dialog = true;
  }
  // A failed load of a command-line work answers 1 so that the batch ends.
  const intptr_t failed = from_command_line ? 1 : 0;

  // A work box from the command line: a block.
  if (from_command_line && app_state.work_path.empty()) {
    app_state.file_preselected = 0;
    const int mode = o.control_point_given ? -1 : define_settings.new_control_point_d;
    if (!app_make_block_work(window, mode, define_settings.specified_point_d)) return finish(failed);
    o.control_point_given = 0;
    nc_reset_work_offset();
    return finish(0);
  }

  std::string path = plat_normalize_path(app_state.work_path);
  if (by_dialog) {
    // The dialog returns existing files only: no search.
  } else if (app_state.file_preselected) {
    plat_set_focus(window);
  } else {
    const std::string resolved = cfg_resolve_definition_path(model_file_settings.work_dir, path);
    std::string hit = plat_find_file(resolved);
    if (hit.empty() && !(plat_path_has_folder(path) && path[0] == '/')) {
      const std::string there = plat_find_file(plat_join_path(app_state.program_dir, path));
      if (!there.empty()) {
        const int answer = plat_message_box(
            window, there, app_text("Is the one of the program side folder acceptable?", "プログラム側ディレクトリのものでもよいですか？"),
            PLAT_MB_YESNO | PLAT_MB_ICONQUESTION | PLAT_MB_TOPMOST);
        if (answer != PLAT_IDYES) {
          o.batch_run_state = 0;
          app_state.file_preselected = 0;
          return finish(1);
        }
        hit = there;
      }
    }
    if (hit.empty()) {
      app_state.file_preselected = 0;
      const bool unattended = o.batch_run_state >= 5 || o.offset_mode > 0 || o.paint_mode > 0 || o.strip_pen > 0 ||
                              app_state.automatic_mode;
      if (unattended) {
        app_log_line(path + app_text(" - The Work data does not exist.", " - 被切削材データが存在しません"));
      } else {
        show(window, path, app_text("The Work data does not exist.", "被切削材データが存在しません"));
      }
      return finish(1);
    }
    path = hit;
  }
  app_state.work_path = path;
  model_file_settings.work_dir = plat_dir_name(path);
  app_state.file_preselected = 0;

  // The source kind by the name: the model file, a work-load plug-in's
  // suffix, the ".DME" form, anything else STL.
  int source_kind = MODEL_SOURCE_STL_TEXT;
  if (app_ends_with_ci(path, ".DMF")) {
    source_kind = MODEL_SOURCE_DMF;
  } else {
    const int slot = app_plugin_load_slot(path);
    if (slot >= 0) source_kind = MODEL_SOURCE_PLUGIN_1 + slot;
    if (source_kind == MODEL_SOURCE_STL_TEXT && app_ends_with_ci(path, ".DME")) source_kind = MODEL_SOURCE_DME;
  }
  const bool by_plugin = source_kind >= MODEL_SOURCE_PLUGIN_1 && source_kind <= MODEL_SOURCE_PLUGIN_3;
  const int tilted = tilt_load_options.active;
  const int reversed = press_load_options.active;
  if (tilted) {
    tilt_settings.axis = tilt_load_options.axis;
    tilt_settings.sin_angle = tilt_load_options.sin_angle;
    tilt_settings.cos_angle = tilt_load_options.cos_angle;
    for (int k = 0; k < 3; ++k) tilt_settings.centre[k] = tilt_load_options.centre[k];
    tilt_settings.active = 1;
  }
  if (by_plugin) {
    const int result = app_load_work_by_plugin(window, source_kind - MODEL_SOURCE_PLUGIN_1, path, tilted);
    if (result != APP_PLUGIN_LOAD_DONE) {
      // A declined load keeps the work it found; a failed one names the file
      // only while its work is still there.
      keep_previous_names(result == APP_PLUGIN_LOAD_CANCELLED || work_grid.state != WORK_NONE);
      // A command-line work the module declined is a job that cannot go on.
      if (result == APP_PLUGIN_LOAD_CANCELLED && from_command_line)
        app_log_line(path + app_text(" - the work-load plug-in did not load the file",
                                     " - 被切削材読み込みプラグインがファイルを読み込みませんでした"));
      return finish(failed);
    }
  } else if (source_kind == MODEL_SOURCE_DMF) {
    const int result = file_load_dmf_work(path, tilted);
    if (result != DMF_LOADED) {
      std::string text, caption;
      file_dmf_load_message(result, &text, &caption);
      if (result == DMF_LOAD_CANNOT_OPEN) text = path, caption = app_text("The Work data does not exist.", "被切削材データが存在しません");
      // A command-line work keeps its name for the job's failure line.
      if (!from_command_line) keep_previous_names(work_grid.state != WORK_NONE);
      show(window, text.empty() ? path : text, caption);
      return finish(failed);
    }
  } else {
    const int result = file_load_stl_work(window, source_kind, path);
    if (result != FILE_STL_OK) {
      std::string text, caption;
      file_stl_load_message(result, &text, &caption);
      // A damaged file leaves the work it found, and that work keeps its
      // name; after a memory failure there is no work and no work file.
      keep_previous_names(result != FILE_STL_MEMORY);
      if (result == FILE_STL_PITCH) refuse_pitch(window, path, text);
      else show(window, text, caption);
      return finish(failed);
    }
  }

  // Common end of a load. A reversed load turns the work over first; the undo
  // copy then holds the turned work.
  cut_compute_clearance_radii();
  if (reversed) {
    work_turn_over(press_load_options.direction);
    if (app_state.sound_on) app_play_sound_to_end(sound_bank.press);
  }
  if (source_kind == MODEL_SOURCE_DMF) {
    if (!o.control_point_given) app_place_control_point(define_settings.new_control_point_d, define_settings.specified_point_d);
    o.control_point_given = 0;
    work_grid.penki_state = 0;
    work_save_backup();
    if (model_file_settings.bottom_filter) work_clamp_to_bottom();
    nc_reset_work_offset();
  } else if (by_plugin) {
    // The module's start mode has placed the control point.
    work_grid.penki_state = 0;
    work_save_backup();
    if (model_file_settings.stl_filter) file_fill_single_node_holes();
    nc_reset_work_offset();
  } else {
    file_finish_stl_work_load();
    // The finishing step places the tool's control point; the run follows it.
    app_set_control_point(cut_move_info.control_point);
  }
  point_list.count = 0;
  // STL CHECK: the facets over the view of a plain STL load.
  int wireframe_kind = 0;
  if (model_file_settings.stl_check && !tilted && !reversed && app_ends_with_ci(path, ".STL"))
    wireframe_kind = file_detect_stl_kind(path);
  show_new_work(window, wireframe_kind, path);
  if (!reversed && app_state.sound_on && !app_state.automatic_mode) app_play_sound(sound_bank.workset);
  // The image save proposes the work's name from now on.
  app_image_name = name_without_extension(app_state.work_path);
  return finish(0);
}

intptr_t app_save_work(PlatWindow window, int save_kind) {
  // Nothing to save: no dialog and no message; an unattended sender reports
  // the job as not done.
  if (work_grid.state <= WORK_NONE || !work_layers.z) return 0;
  std::string path;
  const bool unattended = save_kind != 0;
  if (save_kind == 0) {
    // The proposed name is the work file's name without its extension;
    // without a work file the previous save path stays. The chosen filter
    // is the output kind.
    if (!app_state.work_path.empty()) startup_options.save_path = name_without_extension(app_state.work_path);
    std::string folder = model_file_settings.work_dir;
    std::string chosen = plat_base_name(startup_options.save_path);
    if (!app_save_file_dialog(window, FILE_SAVE_WORK, &folder, &chosen)) return 0;
    startup_options.save_path = chosen;
    path = chosen;
    save_kind = last_save_format;
  } else {
    path = plat_normalize_path(startup_options.save_path);
    if (path.empty()) return 0;
    if (!plat_path_has_folder(path)) path = plat_join_path(model_file_settings.dmf_dir, path);
  }
  // An unattended save lets the path's suffix decide first: an ".STL" path
  // is always an STL file, a ".WRL" path always VRML (the text STL and the
  // face set stand in for a kind that does not fit the suffix).
  if (unattended && app_ends_with_ci(path, ".STL")) {
    if (save_kind < WORK_SAVE_STL_TEXT || save_kind > WORK_SAVE_STL_BINARY_BE) save_kind = WORK_SAVE_STL_TEXT;
  } else if (unattended && app_ends_with_ci(path, ".WRL")) {
    if (save_kind != WORK_SAVE_VRML_GRID) save_kind = WORK_SAVE_VRML_FACES;
  } else if (unattended && (save_kind < WORK_SAVE_PLUGIN1 || save_kind > WORK_SAVE_PLUGIN3)) {
    save_kind = WORK_SAVE_DMF;
  }
  if (save_kind >= WORK_SAVE_STL_TEXT && save_kind <= WORK_SAVE_VRML_GRID) {
    const int result = save_kind == WORK_SAVE_VRML_GRID ? file_export_work_elevation_grid(path)
                                                        : file_export_work_mesh(save_kind, path);
    if (result == PLAT_WRITE_OK) return 1;
    report_save_failure(window, path, result == PLAT_WRITE_READ_ONLY, result == PLAT_WRITE_DISK_FULL);
    return 0;
  }
  if (save_kind >= WORK_SAVE_PLUGIN1 && save_kind <= WORK_SAVE_PLUGIN3)
    return app_save_work_by_plugin(window, save_kind - WORK_SAVE_PLUGIN1, path, unattended ? 1 : 0);
  if (save_kind != WORK_SAVE_DMF) {
    show(window, path, "This output format cannot be written by this build.");
    return 0;
  }
  const int result = file_save_dmf(path);
  if (result == DMF_SAVED) return 1;
  if (result == DMF_NO_RESOURCES) {
    show(window, "Please close some applications and try again!", "Resource Over!");
  } else {
    report_save_failure(window, path, result == DMF_READ_ONLY, false);
  }
  return 0;
}

intptr_t app_on_file_command(PlatWindow window, int id, intptr_t lparam, int* handled) {
  *handled = 1;
  switch (id) {
    case CMD_NC_SELECT: case CMD_NC_SELECT_FIT_WORK: case CMD_REPORT: case CMD_SELECT_TTL: case CMD_SELECT_CTL:
    case CMD_SELECT_MTL: case CMD_WORK_LOAD: case CMD_WORK_LOAD_REVERSED: case CMD_WORK_LOAD_TILTED:
    case CMD_WORK_SAVE: case CMD_WORK_DEFINE_POINTS: case CMD_WORK_DEFINE_ORIGIN:
      break;
    default: *handled = 0; return 0;
  }
  if (app_run_blocks_command(window, id)) return 0;
  switch (id) {
    case CMD_NC_SELECT: return app_select_nc_program(window, 0);
    case CMD_NC_SELECT_FIT_WORK: return app_select_nc_program(window, 1);
    case CMD_REPORT: return app_output_report(window, static_cast<int>(lparam));
    case CMD_WORK_LOAD: case CMD_WORK_LOAD_REVERSED: case CMD_WORK_LOAD_TILTED: return app_load_work(window, id);
    case CMD_WORK_SAVE: return app_save_work(window, static_cast<int>(lparam));
    case CMD_WORK_DEFINE_POINTS: app_define_work_by_points(window); return 0;
    case CMD_WORK_DEFINE_ORIGIN: app_define_work_by_origin(window); return 0;
    default: return app_select_definition_file(window, id);
  }
}
