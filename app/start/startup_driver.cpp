// The start-up driver: timer 7 replays what the command line asked for as
// menu commands sent to the main window (each finished before the next; a run
// paused for its MAPFILE peer is waited for), and ends the program in the
// unattended forms. A job that cannot be done as asked gets its run-log line
// and the exit code APP_EXIT_JOB_FAILED; nothing in automatic mode is left
// waiting for a person.
#include <cstdio>
#include <cstring>

#include "config/state.h"
#include "app/plugins/plugin.h"
#include "app/run/run.h"
#include "app/services/definitions.h"
#include "app/services/shell.h"
#include "app/start/startup.h"
#include "config/startup_options.h"
#include "app/window/window.h"
#include "config/scan.h"
#include "config/tooltable.h"
#include "files/basic_model.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/system.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "work/work.h"

namespace {

intptr_t send_command(int command, intptr_t lparam = 0) {
  app_mark_run_log();
  return plat_send_message(app_state.main_window, PLAT_WM_COMMAND, static_cast<uintptr_t>(command), lparam);
}

bool ended = false;  // the driver has ended the program

bool window_alive() {
  return !ended && !app_destroy_done && app_state.main_window != 0 && plat_is_window(app_state.main_window);
}

void end_program() {
  if (window_alive()) plat_send_message(app_state.main_window, PLAT_WM_DESTROY);
  ended = true;
}

// True when a command raised a notice that nobody was there to read (each
// such OK box went to the run log): in the commands that the driver sends,
// every one of them says that the command failed. Questions take their
// default answer and are no notice.
struct NoticeWatch {
  int before = plat_unattended_notice_count();
  bool raised() const { return plat_unattended_notice_count() != before; }
};

// The work load; 1 when it failed: the load command answers 1 for a work file
// of the command line that could not be found, and a file that was found but
// could not be read leaves no work.
int load_failed() {
  NoticeWatch notices;
  const bool answered_failed = send_command(CMD_WORK_LOAD) != 0;
  // A missing file has its own run-log line already.
  if (answered_failed && !notices.raised()) return app_fail_job(""), 1;
  if (answered_failed || work_grid.state == WORK_NONE || notices.raised()) {
    const std::string what =
        app_state.work_path.empty() ? std::string(app_text("The work box", "被切削材ボックス")) : app_state.work_path;
    app_fail_job(what + app_text(" - The work could not be made or loaded.", " - 被切削材を作成または読み込みできません"));
    return 1;
  }
  return 0;
}

void save_work() {
  StartupOptions& o = startup_options;
  if (o.save_format <= 0) return;
  const int kind = o.save_format;
  o.save_format = 0;
  // A window closed while the run was paused has ended the program.
  if (!window_alive()) return;
  if (send_command(CMD_WORK_SAVE, kind) != 1)
    app_fail_job(o.save_path + app_text(" - The work could not be saved.", " - 被切削材を保存できません"));
}

// The run command of batch kinds 4 to 6; 0 when the simulation plug-in asked
// for is not loaded.
int show_result_command() {
  StartupOptions& o = startup_options;
  if (o.fast_variant) {
    o.fast_variant = 0;
    return CMD_FAST_RUN_SHOW_RESULT;
  }
  if (o.sim_plugin > 0) {
    const int slot = o.sim_plugin;
    o.sim_plugin = 0;
    const PluginSimSlots& s = plugin_registry.sim;
    const int i = slot - 1;
    if (i >= s.count || !s.module[i] || !s.get_work[i] || !s.cut_work[i]) {
      app_fail_job(app_state.english_ui ? plat_format("No simulation plug-in is loaded in slot %d.", slot)
                                         : plat_format("スロット%dにシミュレーションプラグインがありません", slot));
      return 0;
    }
    return CMD_SIM_PLUGIN_1 - 1 + slot;
  }
  return CMD_RUN_SHOW_RESULT;
}

// A run paused for the MAPFILE peer goes on from timer 5 once the peer has
// taken the block; the batch goes on only when the run has ended.
void wait_for_run_end() {
  PlatMessage msg;
  while (run_state.run_mode > 0 && run_state.paused && window_alive()) {
    if (!plat_get_message(&msg)) {
      plat_post_quit_message(static_cast<int>(msg.wparam));
      return;
    }
    plat_translate_message(msg);
    plat_dispatch_message(msg);
  }
}

void send_run(int command) {
  send_command(command);
  wait_for_run_end();
}

// The report; a report that could not be written fails the job.
void send_report(intptr_t quiet) {
  if (window_alive() && send_command(CMD_REPORT, quiet) != 0) app_fail_job("");
}

// The end of batch kinds 5 to 7 (and of a batch that stopped early): one
// empty line closes its part of the run log.
void end_batch();

// A program whose start code never came executed nothing: the job verified
// nothing (the alarm has said where the reading ended).
void fail_when_nothing_executed() {
  if (nc_alarm.code == NC_ALARM_START_CODE_MISSING) app_fail_job("");
}

// A batch that an NC alarm of its program ends before its run (the check
// pass of the fitted work or of the report): an optimising job that wrote
// no optimised program says so and fails; the others end with the alarm as
// their result.
void end_batch_at_alarm() {
  if (startup_options.batch_run_state == 7 && !startup_options.job_failed)
    app_log_optimised_run_cut_short(std::string());
  fail_when_nothing_executed();
  end_batch();
}

// True when the built-in reader would take the whole program for one line:
// the file has carriage returns and not one line feed (lines ended by CR
// alone). The reader ends its lines at line feeds only.
bool program_without_line_feeds(const std::string& path) {
  if (nc_reader_plugin_active()) return false;
  FILE* f = plat_open_stream(path, "rb");
  if (!f) return false;
  bool carriage_return = false;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (std::memchr(buffer, '\n', n)) {
      std::fclose(f);
      return false;
    }
    if (std::memchr(buffer, '\r', n)) carriage_return = true;
  }
  std::fclose(f);
  return carriage_return;
}

void end_batch() {
  if (app_open_run_log()) {
    app_end_run_log_line();
    app_close_run_log();
  }
  end_program();
}

// The first work operation that is set, with its command and parameter; 0 when none.
int take_work_operation(intptr_t* lparam) {
  StartupOptions& o = startup_options;
  int command = 0;
  *lparam = 0;
  if (o.offset_mode > 0) {
    command = CMD_WORK_OFFSET, *lparam = o.offset_mode, o.offset_mode = 0;
  } else if (o.merge_direction != 0) {
    command = CMD_WORK_MERGE, *lparam = o.merge_direction, o.merge_direction = 0;
  } else if (o.move_kind > 0) {
    command = CMD_WORK_MOVE, *lparam = o.move_kind, o.move_kind = 0;
  } else if (o.rotate_mode > 0) {
    command = CMD_WORK_ROTATE_MIRROR, *lparam = o.rotate_mode, o.rotate_mode = 0;
  } else if (o.paint_mode > 0) {
    command = o.paint_mode == 1 ? CMD_WORK_PAINT_ALL : CMD_WORK_STRIP_PAINT, o.paint_mode = 0;
  } else if (o.strip_pen > 0) {
    command = CMD_WORK_STRIP_PEN, *lparam = o.strip_pen, o.strip_pen = 0;
  } else if (o.mod_plugin_slot > 0) {
    command = CMD_WORK_MOD_PLUGIN_1 - 1 + o.mod_plugin_slot, o.mod_plugin_slot = 0;
  } else if (o.difference > 0) {
    command = CMD_WORK_DIFFERENCE_PAINT, o.difference = 0;
  }
  return command;
}

}  // namespace

void app_fail_refused_job() {
  const StartupOptions& o = startup_options;
  app_fail_job(app_state.english_ui || o.refused_ja.empty() ? o.refused : o.refused_ja);
}

void app_request_report(int kind) {
  StartupOptions& o = startup_options;
  // Also after a run that an NC alarm stopped: the report then holds the
  // program up to the alarm, and no earlier report stays under its name.
  send_report(kind < 5 && !o.quiet_results ? 0 : 1);
  o.report_after_run = 0;
  o.report_mode = 0;
}

namespace {

// True when a definition file cannot be what its reader took it for: it
// was not opened, it is no regular file (a folder opens but reads nothing),
// or it holds control bytes that no definition file holds (a binary file
// given by mistake reads as one with no keyword and verifies with defaults).
bool definition_file_unusable(const DefinitionFile& file) {
  if (file.state != DEF_LOADED) return true;
  const std::string found = plat_find_file(file.path);
  if (found.empty() || !plat_file_exists(found)) return true;
  FILE* f = plat_open_stream(found, "rb");
  if (!f) return true;
  unsigned char buffer[65536];
  const size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = buffer[i];
    // Tab, line ends, form feed and the old end-of-file mark are text.
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1a) return true;
  }
  return false;
}

// A tool table that was read and still cannot check what a program cuts:
// an arbor file that it names could not be read or defines no holder (its
// tools would cut with no holder to check), or it defines no tool at all
// (its read said so). 1 when the job fails for it.
int tool_table_unusable(bool runs_program) {
  if (definition_files.ttl.state != DEF_LOADED || (!runs_program && !startup_options.ttl_given)) return 0;
  const std::vector<std::string> arbor_files = app_arbor_file_failures();
  if (!arbor_files.empty()) {
    app_fail_job(arbor_files.front());
    return 1;
  }
  if (!runs_program) return 0;
  for (int t = 1; t <= tool_table.count; ++t)
    if (cfg_tool_defined(t)) return 0;
  app_fail_job("");
  return 1;
}

// In a start that nobody attends, a settings or definition file named on the
// command line that could not be read fails the job: running with defaults
// instead would verify something else than was asked. A job that runs an NC
// program needs the tool table, the controller and the machine that the
// settings name just as much: one of them that cannot be read fails it too,
// named by its key. 1 when one is missing.
int named_files_missing() {
  const StartupOptions& o = startup_options;
  std::string missing;
  // Named as the user typed them, not as the lookup's last resort.
  if (o.ini_given && !plat_can_read(app_state.ini_path)) missing = o.ini_name;
  else if (o.ttl_given && definition_file_unusable(definition_files.ttl)) missing = o.ttl_typed;
  else if (o.ctl_given && definition_file_unusable(definition_files.ctl)) missing = o.ctl_typed;
  else if (o.mtl_given && definition_file_unusable(definition_files.mtl)) missing = o.mtl_typed;
  const bool runs_program = o.nc_given || o.batch_run_state > 0;
  if (missing.empty() && runs_program) {
    struct Named {
      int given;
      const DefinitionFile* file;
      const char* key;
    };
    const Named named[] = {{o.ttl_given, &definition_files.ttl, "TOOL_TABLE"},
                           {o.ctl_given, &definition_files.ctl, "CONTROLLER_TABLE"},
                           {o.mtl_given, &definition_files.mtl, "MACHINE_TABLE"}};
    for (const Named& n : named) {
      if (n.given || !definition_file_unusable(*n.file)) continue;
      // Only a name that the settings give: without the key (or without a
      // settings file) the run goes on with the built-in definitions.
      const char* absent = "\n";
      const std::string name = plat_ini_get_string(app_state.ini_path, "Table", n.key, absent);
      if (name == absent) continue;
      missing = std::string(n.key) + "=" + name;
      break;
    }
  }
  if (missing.empty()) return tool_table_unusable(runs_program);
  app_fail_job(missing + app_text(" - The definition file could not be read.", " - 定義ファイルを読み込めません"));
  return 1;
}

// True once a stop signal has come: the batch goes no further (the run that
// it ended has said so; otherwise its line is written now) and is ended.
bool batch_stopped_by_signal() {
  if (!app_stop_signalled()) return false;
  app_note_stop_signal();
  end_batch();
  return true;
}

void run_startup_commands() {
  StartupOptions& o = startup_options;
  if (batch_stopped_by_signal()) return;
  const bool attended = !app_state.automatic_mode && !o.unattended && o.report_mode < 5;
  if (!attended && o.refused.empty() && named_files_missing()) {
    end_program();
    return;
  }

  // 0. A job that the command line already refused: nothing is carried out.
  if (!o.refused.empty()) {
    app_fail_refused_job();
    o.refused.clear();
    o.refused_ja.clear();
    end_program();
    return;
  }

  // 1. One work operation: load, draw, operate, save, end.
  intptr_t lparam = 0;
  const std::string merge_path = o.merge_path;
  if (const int operation = take_work_operation(&lparam)) {
    if (load_failed()) {
      end_program();
      return;
    }
    plat_send_message(app_state.main_window, PLAT_WM_PAINT);
    o.work_given = 0;
    if (batch_stopped_by_signal()) return;
    if (operation == CMD_WORK_MERGE && plat_find_file(merge_path).empty()) {
      app_fail_job(merge_path + app_text(" - The Work data does not exist.", " - 被切削材データが存在しません"));
      end_program();
      return;
    }
    // The difference paint needs its reference model, as the merge its model.
    const std::string reference = app_state.reference_path;
    if (operation == CMD_WORK_DIFFERENCE_PAINT && (reference.empty() || plat_find_file(reference).empty())) {
      app_fail_job(reference.empty() ? app_text("The difference paint has no reference model (-K); nothing was saved.",
                                                "差分ペイントの基準モデル(-K)が指定されていないため保存しません")
                                     : (o.reference_typed.empty() ? reference : o.reference_typed) +
                                           app_text(" - The Work data does not exist.", " - 被切削材データが存在しません"));
      end_program();
      return;
    }
    NoticeWatch notices;
    send_command(operation, lparam);
    // A reference model that could not be read leaves no source kind.
    const bool no_reference = operation == CMD_WORK_DIFFERENCE_PAINT && basic_model.source_kind == MODEL_SOURCE_NONE;
    // A work operation that a signal cut short is not saved either.
    if (batch_stopped_by_signal()) return;
    if (notices.raised() || no_reference) {
      // The operation said why in the run log; its work is not saved.
      app_fail_job(app_text("The work operation failed; nothing was saved.", "被切削材の操作に失敗したため保存しません"));
      end_program();
      return;
    }
    save_work();
    end_program();
    return;
  }

  // 2. The work.
  if (o.work_given && load_failed() && o.batch_run_state > 4) {
    end_batch();
    return;
  }
  if (batch_stopped_by_signal()) return;
  // 3. The NC program; in the unattended forms an alarm of the selection ends
  // the batch (a missing program has ended the program already).
  if (o.nc_given) {
    const bool ends_itself = o.batch_run_state > 4 || o.report_mode > 4;
    const bool fits = !o.work_given && o.batch_run_state != 0;
    NoticeWatch notices;
    if (send_command(CMD_NC_SELECT) != 0) app_fail_job("");
    if (ends_itself && program_without_line_feeds(app_state.nc_path)) {
      app_fail_job(app_state.nc_path + app_text(" - The program has no line end that the reader takes (its lines end in "
                                                "CR alone); nothing was verified.",
                                                " - 読み込める改行がありません(行末がCRのみ)。何も検証していません"));
      end_batch();
      return;
    }
    if (ends_itself && nc_alarm.code != 0) {
      end_batch_at_alarm();
      return;
    }
    if (ends_itself && fits && (work_grid.state == WORK_NONE || notices.raised())) {
      app_fail_job(app_state.nc_path + app_text(" - No work could be fitted to the program.", " - プログラムに合わせた被切削材を作成できません"));
      end_batch();
      return;
    }
  }
  if (batch_stopped_by_signal()) return;
  // 4.
  o.work_given = 0;
  o.nc_given = 0;
  // 5. The report before the run; without a run to follow, a report asked
  // for after the run is written here too.
  if (o.report_mode > 0 && (o.report_after_run == 0 || o.batch_run_state <= 1)) {
    if (nc_alarm.code == 0) send_report(o.batch_run_state >= 5 || o.report_mode >= 5 || o.quiet_results ? 1 : 0);
    if (o.batch_run_state == 0 && o.report_mode > 4) {
      fail_when_nothing_executed();
      end_program();
      return;
    }
    if (o.batch_run_state > 4 && nc_alarm.code != 0) {
      end_batch_at_alarm();
      return;
    }
    o.report_mode = 0;
  }
  if (batch_stopped_by_signal()) return;
  // 6. The batch run.
  const int kind = o.batch_run_state;
  switch (kind) {
    case 2:
      send_run(CMD_RUN_REAL);
      if (o.report_after_run && o.report_mode > 0) app_request_report(2);
      save_work();
      o.quiet_results = 0;
      return;
    case 3:
      if (o.fast_variant) {
        o.fast_variant = 0;
        send_run(CMD_FAST_RUN_SKIP);
      } else {
        send_run(CMD_RUN_SKIP);
      }
      if (o.report_after_run && o.report_mode > 0) app_request_report(3);
      save_work();
      return;
    case 4:
      if (const int command = show_result_command()) send_run(command);
      if (o.report_after_run && o.report_mode > 0) app_request_report(4);
      save_work();
      o.quiet_results = 0;
      return;
    case 5:
    case 6:
    case 7: {
      const int command = kind == 7 ? CMD_RUN_OPTIMISE : show_result_command();
      if (command == 0) {
        // The run asked for cannot be made: the uncut work is not saved.
        end_batch();
        return;
      }
      send_run(command);
      if (o.report_after_run && o.report_mode > 0) app_request_report(5);
      save_work();
      end_batch();
      return;
    }
    default: o.quiet_results = 0; return;
  }
}

}  // namespace

void app_run_startup_commands() {
  if (!app_state.main_window) return;
  ended = false;
  run_startup_commands();
  // A program that called a tool the table does not define was cut with
  // another one: the job was not done as asked (its warning said where).
  const StartupOptions& o = startup_options;
  const bool attended = !app_state.automatic_mode && !o.unattended && o.report_mode < 5;
  if (!attended && nc_undefined_tool.in_job > 0) app_fail_job("");
  // A sub-program that a call did not find was not verified.
  if (!attended && nc_missing_subprogram.in_job > 0) app_fail_job("");
  // Nobody is there to go on from an open window in automatic mode.
  if (app_state.automatic_mode && window_alive()) {
    app_fail_job(app_text("Nothing more to do in automatic mode; the program ends.", "自動モードで実行する処理がないため終了します"));
    end_program();
  }
}
