#include "app/commands/cmd_nc.h"

#include <algorithm>
#include <cmath>

#include "config/state.h"
#include "nc/controller_apply.h"
#include "app/services/definitions.h"
#include "app/plugins/plugin.h"
#include "app/services/alarms.h"
#include "app/services/shell.h"
#include "config/startup_options.h"
#include "app/services/title.h"
#include "app/run/run.h"
#include "app/commands/cmd_plugin.h"
#include "app/commands/cmd_view.h"
#include "app/commands/cmd_work.h"
#include "app/dialogs/dlg_file.h"
#include "config/controller.h"
#include "files/report.h"
#include "config/machine.h"
#include "config/scan.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/menu.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {


// The entries that a chosen program enables.
void enable_program_menus() {
  if (!app_state.main_menu) return;
  const int ids[] = {CMD_REPORT,          CMD_OPEN_EDITOR,          CMD_RUN_REAL,          CMD_RUN_SKIP,
                     CMD_RUN_SHOW_RESULT, CMD_FAST_RUN_SKIP,        CMD_FAST_RUN_SHOW_RESULT, CMD_RUN_OPTIMISE,
                     CMD_RUN_TOOL_TIP_PATH, CMD_RUN_PROGRAMMED_PATH, CMD_SIM_PLUGIN_1};
  for (int id : ids) plat_enable_menu_item(app_state.main_menu, static_cast<uint32_t>(id), PLAT_MF_ENABLED);
  for (int s = 1; s < plugin_registry.sim.count && s < PLUGIN_SLOTS; ++s)
    if (plugin_registry.sim.module[s])
      plat_enable_menu_item(app_state.main_menu, static_cast<uint32_t>(CMD_SIM_PLUGIN_1 + s), PLAT_MF_ENABLED);
}

// The dated run-log line of an alarm of the check pass, said on standard
// error at once (the exit code stays that of a finished verification), or
// of another reason (the failed job says it there).
void log_check_alarm(std::string text = "") {
  if (!text.empty()) {
    app_log_line(app_state.nc_path + " - " + text);
    return;
  }
  app_log_warning_line(app_state.nc_path + app_alarm_line_mark() + app_alarm_text(100 + nc_alarm.code, app_state.english_ui, 1));
}

// The whole-program check pass over AppState.nc_path, gathering at least the
// extents (the report needs the data check); the check mode is restored after.
int run_check_pass(PlatWindow window, int need) {
  nc_program.nc_path = app_state.nc_path;
  const int saved = nc_check_mode;
  if (nc_check_mode == NC_CHECK_NONE || need == NC_CHECK_DATA) nc_check_mode = need;
  const int ok = nc_check_program(window);
  nc_check_mode = saved;
  const std::string letter_case = nc_lower_case_note();
  if (!letter_case.empty()) app_log_program_warning(letter_case);
  app_log_undefined_tool();
  app_log_missing_subprogram();
  return ok;
}

}  // namespace

std::string app_find_command_line_nc(const std::string& path, int builtin_reader, int* in_program_dir) {
  *in_program_dir = 0;
  if (path.empty()) return "";
  const std::string resolved = cfg_resolve_definition_path(output_settings.nc_dir, path);
  std::string hit = plat_find_file(resolved);
  if (hit.empty() && builtin_reader) hit = plat_find_file(resolved + ".NC");
  if (!hit.empty()) return hit;
  if (plat_path_has_folder(path) && path[0] == '/') return "";
  const std::string in_program = plat_join_path(app_state.program_dir, path);
  hit = plat_find_file(in_program);
  if (hit.empty() && builtin_reader) hit = plat_find_file(in_program + ".NC");
  if (!hit.empty()) *in_program_dir = 1;
  return hit;
}

intptr_t app_select_nc_program(PlatWindow window, int fit_variant) {
  StartupOptions& o = startup_options;
  bool chosen = false;
  if (!o.nc_given && !app_state.file_preselected) {
    // The last NC file pattern comes from the settings file at each choice;
    // on OK the dialog leaves the chosen path there and its folder in nc_dir.
    std::string pattern = plat_ini_get_string(app_state.ini_path, "NCdata", "Target_NCfile", "*.NC", 259);
    std::string folder = output_settings.nc_dir;
    if (app_open_nc_dialog(window, &folder, &pattern)) {
      app_state.nc_path = pattern;
      output_settings.nc_dir = folder;
      chosen = true;
    }
  } else if (app_state.file_preselected) {
    plat_set_focus(window);
    chosen = true;
  } else {
    const int builtin = plugin_reader_for(app_state.nc_path) < 0 ? 1 : 0;
    int in_program_dir = 0;
    const std::string hit = app_find_command_line_nc(app_state.nc_path, builtin, &in_program_dir);
    if (!hit.empty() && in_program_dir) {
      const int answer = plat_message_box(
          window, hit, app_text("Is the one of the program side folder acceptable?", "プログラム側ディレクトリのものでもよいですか？"),
          PLAT_MB_YESNO | PLAT_MB_ICONQUESTION | PLAT_MB_TOPMOST);
      if (answer != PLAT_IDYES) {
        o.batch_run_state = 0;
        app_state.file_preselected = 0;
        return 1;
      }
    }
    if (hit.empty()) {
      nc_alarm.code = 101;
      const std::string path = app_state.nc_path;
      if (o.batch_run_state >= 5 || o.report_mode >= 5) {
        app_log_line(path + app_text(" - The NC data does not exist.", " - NCデータが存在しません"));
        o.batch_run_state = 0;
        app_state.file_preselected = 0;
        plat_send_message(window, PLAT_WM_DESTROY);
        return 1;
      }
      plat_message_box(window, path, app_text("The NC data does not exist.", "NCデータが存在しません"),
                       PLAT_MB_OK | PLAT_MB_TOPMOST);
      o.batch_run_state = 0;
      app_state.file_preselected = 0;
      return 1;
    }
    app_state.nc_path = hit;
    chosen = true;
  }
  // The NC source by the name: a reader plug-in or the built-in line source.
  if (chosen) plugin_choose_reader(app_state.nc_path);
  // Common part, also without a choice: the line counters start again.
  panel_state.shown_line = 0;
  app_plugin_nc_selected();
  if (!chosen) return 0;
  // At the end, whichever way the fitting goes, the editor follows the
  // selection ([ExecEditor] SELECT OPEN).
  struct FollowInEditor {
    PlatWindow window;
    ~FollowInEditor() { app_follow_selection_in_editor(window); }
  } follow{window};

  enable_program_menus();
  app_state.file_preselected = 0;
  app_state.nc_selected = app_state.nc_selected == 0 ? 1 : 2;
  if (!app_state.automatic_mode) {
    app_update_title(window);
    view_show_status_line(window, STATUS_PROGRAM_NAME);
  }
  if (nc_program.sub_in_memory) {
    nc_program.text_time = 0;
    nc_program.nc_path = app_state.nc_path;
    nc_load_program_text();
  }

  // Work fitting.
  if (o.work_given || app_state.work_dropped) return 0;
  if (o.batch_run_state != 0) {
    app_fit_work_to_program(window);
    return 0;
  }
  if (o.report_mode != 0) return 0;
  const bool have_work = work_grid.state != WORK_NONE && work_layers.allocated;
  const uint32_t ask = PLAT_MB_YESNO | PLAT_MB_ICONQUESTION | PLAT_MB_TOPMOST;
  if (!fit_variant) {
    if (have_work) {
      if (app_state.nc_selected == 2) work_clear_line_layer();
    } else if (plat_message_box(window, app_state.nc_path, app_text("Is the most suitable work set?", "最適な被切削材をセットしますか？"),
                                ask) == PLAT_IDYES) {
      app_fit_work_to_program(window);
    } else {
      plat_message_box(window, app_state.nc_path, app_text("Please Load Work.", "被切削材をLOADして下さい"),
                       PLAT_MB_OK | PLAT_MB_TOPMOST);
    }
  } else if (have_work) {
    const int answer =
        plat_message_box(window, app_state.nc_path, app_text("Do you update the work?", "被切削材を更新してよいですね？"), ask);
    app_state.work_path.clear();
    if (answer == PLAT_IDYES) app_fit_work_to_program(window);
  } else {
    app_fit_work_to_program(window);
  }
  return 0;
}

int app_fit_work_to_program(PlatWindow window) {
  StartupOptions& o = startup_options;
  if (o.batch_run_state == 1) o.batch_run_state = 0;
  // All statistics: a program without cutting moves is fitted by the extents of all moves.
  const int ok = run_check_pass(window, NC_CHECK_DATA);
  nc_reset_work_offset();
  if (!ok || nc_alarm.code != 0) {
    if (o.batch_run_state != 0 || app_state.automatic_mode) log_check_alarm();
    else app_report_alarm(window, 0, app_state.nc_path, 100 + nc_alarm.code);
    return 0;
  }
  const CheckStatistics& c = check_statistics;
  double lo[3], hi[3];
  // The cutting moves from their start points on: a plunge from Z0 to Z-10
  // needs a work whose top lies above Z0.
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::min(c.min_cut[k], c.min_cut_start[k]);
    hi[k] = std::max(c.max_cut[k], c.max_cut_start[k]);
  }
  if (c.min_cut[0] > c.max_cut[0] || c.min_cut[1] > c.max_cut[1]) {
    // No cutting move: the box of all moves, 5 mm below the lowest point reached.
    lo[0] = c.min_all[0], lo[1] = c.min_all[1];
    hi[0] = c.max_all[0], hi[1] = c.max_all[1];
    hi[2] = c.min_all[2] - 5.0;
    lo[2] = hi[2] - 10.0;
  }
  if (!(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2])) {
    // A program without any move leaves nothing to fit.
    const char* text = app_text("No work fits a program without moves.", "移動のないプログラムには被切削材を合わせられません");
    if (o.batch_run_state != 0 || app_state.automatic_mode) log_check_alarm(text);
    else plat_message_box(window, app_state.nc_path, text, PLAT_MB_OK | PLAT_MB_TOPMOST);
    return 0;
  }
  const float* m = define_settings.work_margin;
  lo[0] -= m[0], lo[1] -= m[1];
  hi[0] += m[0], hi[1] += m[1];
  lo[2] -= 10.0;
  hi[2] += m[2];
  // The heights are single floats: a top such as 0.6 would be stored a hair
  // above the rapid that ends on it, and that rapid would hit the work. The
  // top is the float at or just below it.
  const float top = static_cast<float>(hi[2]);
  hi[2] = top > hi[2] ? std::nextafter(top, -HUGE_VALF) : top;
  for (int k = 0; k < 3; ++k) work_grid.box_min[k] = lo[k], work_grid.box_max[k] = hi[k];
  // The program's start point becomes the control point; the new block keeps it.
  app_set_control_point(nc_move.program_start);
  app_set_key_i_partner(nc_move.program_start);
  return app_make_block_work(window, -1);
}

intptr_t app_output_report(PlatWindow window, int quiet) {
  StartupOptions& o = startup_options;
  // No program chosen: nothing to report on. Interactively nothing is said
  // (the entry is greyed); an unattended job is told it was not done.
  if (app_state.nc_selected <= 0) {
    if (plat_unattended())
      app_fail_job(app_text("No NC data is selected - the report was not written.",
                            "NCデータ未選択 - 加工情報を出力できません"));
    return 1;
  }
  // The alarm that a run of the program ended with (a report after the run).
  const int run_alarm = nc_alarm.code, run_alarm_line = nc_block_state.line_no;
  const int ok = run_check_pass(window, NC_CHECK_DATA);
  if (!ok || nc_alarm.code != 0) {
    // The pass ended at the alarm with the statistics gathered up to it: the
    // report is written from them (an earlier report under the name would
    // describe another program, or another state of this one). The batch
    // says the alarm once: the run's own line said it already.
    const bool said = nc_alarm.code == run_alarm && nc_block_state.line_no == run_alarm_line;
    if (o.batch_run_state >= 4 || (o.batch_run_state == 0 && o.report_mode >= 5) || app_state.automatic_mode) {
      if (!said) log_check_alarm();
    } else {
      app_report_alarm(window, 0, app_state.nc_path, 100 + nc_alarm.code);
    }
  }
  // The report starts from the program's start point and the work offset of
  // the start of the check pass.
  app_set_control_point(nc_move.program_start);
  nc_reset_work_offset();
  if (out_write_cutting_report(window, quiet)) return 0;
  const std::string path = out_report_path();
  if (plat_unattended()) {
    app_fail_job(path + app_text(" - The report could not be written.", " - 加工情報を出力できません"));
  } else {
    plat_message_box(window, path, app_write_refusal(path), PLAT_MB_OK | PLAT_MB_TOPMOST);
  }
  // The sender learns that nothing was written.
  return 1;
}

intptr_t app_select_definition_file(PlatWindow window, int command) {
  if (!app_state.file_preselected) {
    // The open dialog of the kind, in the folder last used for it; the chosen
    // file replaces the current one. A cancel leaves everything as it was.
    DefinitionFile* file = nullptr;
    int kind = 0;
    switch (command) {
      case CMD_SELECT_TTL: file = &definition_files.ttl, kind = FILE_OPEN_TOOL_TABLE; break;
      case CMD_SELECT_CTL: file = &definition_files.ctl, kind = FILE_OPEN_CONTROLLER; break;
      case CMD_SELECT_MTL: file = &definition_files.mtl, kind = FILE_OPEN_MACHINE; break;
      default: return 0;
    }
    std::string folder = file->folder;
    std::string path = file->path;
    if (!app_open_file_dialog(window, kind, &folder, &path)) return 0;
    file->folder = folder;
    file->path = path;
  } else {
    plat_set_focus(window);
  }
  switch (command) {
    case CMD_SELECT_TTL:
      app_read_tool_table();
      break;
    case CMD_SELECT_CTL:
      nc_read_controller();
      break;
    case CMD_SELECT_MTL:
      app_read_machine();
      cut_select_tool(current_tool.number, 1, 0);
      cut_select_tool(current_tool.number, 0, work_grid.pitch);
      break;
    default: return 0;
  }
  app_state.file_preselected = 0;
  if (!app_state.automatic_mode) {
    app_update_title(window);
    plat_invalidate(window, nullptr);
  }
  return 0;
}
