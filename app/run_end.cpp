// Pause, resume, abort and end of a run, and the commands that must wait while
// a run is active.
#include <cstring>

#include "app/app.h"
#include "app/cmd_plugin.h"
#include "app/editor.h"
#include "app/progress.h"
#include "app/run.h"
#include "files/report.h"
#include "app/alarms.h"
#include "app/shell.h"
#include "app/sounds.h"
#include "app/startup.h"
#include "app/startup_options.h"
#include "app/sync.h"
#include "app/title.h"
#include "config/controller.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "files/opt_nc.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {

int timer_busy = 0;     // re-entry guard of timer 5
int close_deferred = 0; // a close request waits for the running handler to return

bool sync_configured() { return sync_settings.mode != SYNC_NONE; }
bool sounds_play() { return app_state.sound_on && (run_state.run_mode == RUN_REAL || run_state.run_mode == RUN_SKIP); }

void kill_pause_timer(PlatWindow window) {
  if (run_state.pause_timer) plat_kill_timer(window, APP_PAUSE_TIMER);
  run_state.pause_timer = 0;
}

void post_resume(PlatWindow window) {
  if (run_state.run_mode > 0) {
    plat_post_message(window, PLAT_WM_COMMAND, static_cast<uintptr_t>(32773 + run_state.run_mode));
  }
}

// The compute-needed result file is closed and shown.
void close_result_file() {
  RunState& r = run_state;
  if (!r.result_file) return;
  std::fclose(r.result_file);
  r.result_file = nullptr;
  if (!r.alarm_log_mode && !startup_options.quiet_results && !app_state.automatic_mode) app_shell_open(r.result_path);
}

// The name of the pending wait file (plain names only; "" when none).
std::string wait_file_name(int index) {
  if (index < 0 || index >= CTL_MAX_WAIT) return "";
  char name[CTL_WAIT_FILE_SIZE + 1] = {};
  std::memcpy(name, controller_def.wait_file[index], CTL_WAIT_FILE_SIZE);
  return cfg_is_plain_file_name(name) ? std::string(name) : std::string();
}

int alarm_code() {
  const CutResult& c = cut_result;
  const RunState& r = run_state;
  if (c.taper_hit) return 5;
  if (c.attachment_hit) return 8;
  if (c.arbor_hit) return 2;
  if (c.length_hit) return 3;
  if (c.tip_hit) return 4;
  if (r.spindle_check == SPINDLE_STOP && nc_modal_state.spindle_dir == 0 && c.cut) return 9;
  if (nc_alarm.code > 0) return 100 + nc_alarm.code;
  if (app_state.sound_on) app_play_sound_to_end(sound_bank.pokin);
  if (nc_block_state.motion == NC_RAPID) return 1;
  if (r.overload) return 7;
  return 6;
}

// The optimised output and the cutting data are completed. An output that
// could not be written leaves no file (an earlier one stays as it was) and is
// named in the run log, and in a message when somebody is there to read it.
void close_optimised_output(PlatWindow window) {
  const OptWriter& w = opt_writer;
  const int optnc_on = w.optnc_on, cutdata_on = w.cutdata_on;
  if (out_close_optimizer_files()) {
    app_open_optimised_output_in_editor(window, optnc_on ? w.optnc_path : std::string(),
                                        cutdata_on ? w.cutdata_path : std::string());
    return;
  }
  std::string names;
  if (optnc_on && w.optnc_file.result != PLAT_WRITE_OK) names += "\n" + w.optnc_path;
  if (cutdata_on && w.cutdata_file.result != PLAT_WRITE_OK) names += "\n" + w.cutdata_path;
  const bool en = app_state.english_ui != 0;
  const std::string text = (en ? "The optimised output could not be written:" : "最適化出力を書き込めませんでした:") + names;
  app_log_line(text);
  if (!run_state.alarm_log_mode && !app_state.automatic_mode)
    plat_message_box(window, text, en ? "Optimize" : "最適化", PLAT_MB_OK | PLAT_MB_ICONWARNING);
}

// The limit log is completed; at the end of a run (show set) one with lines
// is shown unless the command line keeps the logs quiet.
void close_limit_log(bool show) {
  const int closed = out_close_limit_log();
  const char* name = limit_log.mode == 2 ? LIMIT_LOG_SP_NAME : LIMIT_LOG_P_NAME;
  if (closed == 0) app_log_line(plat_format("%s could not be written", name));
  if (closed == 1 && show && limit_log.lines > 0 && !startup_options.quiet_logs && !app_state.automatic_mode)
    app_shell_open(name);
}

}  // namespace

// The work offset at the interpreter reset, for the return of the control point.
double app_run_start_offset[3] = {};

intptr_t app_pause_run(PlatWindow window) {
  RunState& r = run_state;
  // The status line shows the held line and, unless MAPFILE, the menus are
  // greyed and the work re-rendered by the view and the menu module once they exist.
  r.stop_blink = 0;
  if (r.move_state != MOVE_IDLE) {
    if (sounds_play() && r.move_state == MOVE_CUTTING) app_play_sound_loop(sound_bank.aircut1);
    r.move_state = MOVE_IDLE;
  }
  // A MAPFILE pause hands the held block to the peer.
  sync_at_pause();
  const int period = r.wait_pending ? (sync_settings.mode == SYNC_MAPFILE ? 0 : 100) : 500;
  r.pause_timer = plat_set_timer(window, APP_PAUSE_TIMER, period);
  return 0;
}

void app_timer_paused_run(PlatWindow window) {
  RunState& r = run_state;
  if (r.pause_timer == 0 || timer_busy) return;
  timer_busy = 1;
  if (!sync_configured()) {
    plat_set_focus(window);
    r.stop_blink = 1 - r.stop_blink;
    app_update_title(window);
  }
  if (r.wait_pending && !sync_configured()) {
    const std::string name = wait_file_name(r.wait_index);
    if (name.empty() || plat_find_file(name).empty()) {
      r.wait_pending = 0;
      kill_pause_timer(window);
      post_resume(window);
    }
  } else if (sync_configured() && sync_may_resume()) {
    // The MAPFILE peer acknowledged, or a lock-step hold was released or ended.
    kill_pause_timer(window);
    post_resume(window);
  }
  timer_busy = 0;
}

void app_resume_run(PlatWindow window) {
  RunState& r = run_state;
  if (!r.paused || r.wait_pending) return;
  // A holding instance releases the hold for every instance.
  sync_at_resume();
  r.interference_kinds = InterferenceKinds{};
  r.interference_state = 0;
  nc_alarm.radius_alarm_raised = 0;
  kill_pause_timer(window);
  post_resume(window);
}

void app_abort_run(PlatWindow window, int by_key) {
  RunState& r = run_state;
  if (!r.paused || app_run_inside) return;
  if (by_key && r.wait_pending) return;
  // Every synchronised run ends; the MAPFILE peer is told.
  sync_at_abort();
  app_close_alarm_report();
  app_close_interference_report();
  if (app_state.sound_on) app_stop_sound();
  kill_pause_timer(window);
  app_close_run_program();
  if (app_state.progress_on) {
    nc_program.depth = 0;
    app_close_progress_for_source();
  }
  // The editor that follows the program goes back to its first line.
  if (editor_following()) editor_move_caret(editor_state.kind, 1);
  if (cut_pool.slices > 0) cut_stop_workers();
  if (r.optimise_output) close_optimised_output(window);
  close_limit_log(false);
  r.paused = 0;
  r.wait_pending = 0;
  r.stop_requested = 0;
  app_update_title(window);
  out_write_tool_need_line(1, 0);
  close_result_file();
  if (by_key && startup_options.unattended) app_state.exit_code = -1;
  r.run_mode = RUN_IDLE;
  r.stopped_by_alarm = 0;
  r.move_state = MOVE_IDLE;
  app_end_fast_run();
}

void app_abort_running_run() {
  if (app_state.sound_on) app_stop_sound();
  if (startup_options.unattended) app_state.exit_code = -1;
  run_state.stopped_by_alarm = 1;
}

void app_end_run(PlatWindow window) {
  RunState& r = run_state;
  NcMove& mv = nc_move;
  // The other synchronised runs end; the MAPFILE peer is told.
  sync_at_end();
  // 2.
  r.paused = 0;
  nc_block_state.last_g = 0;
  nc_step_flags.machine_coord_move = 0;
  nc_block_flags.g53 = 0;
  nc_move_queues.ref_stage = 0;
  app_close_run_program();
  // 3.
  if (cut_pool.slices > 0) cut_stop_workers();
  // Where the interpreter had to shorten a generated path (a queue limit),
  // the run log says so.
  for (int i = 0; i < nc_run_notes.count; ++i) app_log_line(nc_run_notes.lines[i]);
  if (nc_run_notes.dropped > 0)
    app_log_line(plat_format("%d further notes of the interpreter were not kept", nc_run_notes.dropped));
  nc_clear_run_notes();
  nc_free_nurbs();  // the point-list curve arrays of the run
  // 4. The status line and stop cells are repainted by the view once it exists.
  // 5. Where the control point stays.
  if (r.move_state == MOVE_ALARM || r.stopped_by_alarm || r.run_mode > RUN_SHOW_RESULT || nc_alarm.code > 0) {
    app_set_control_point(mv.program_start);
    std::memcpy(nc_modal_state.work_offset, app_run_start_offset, sizeof nc_modal_state.work_offset);
  } else if (interference_record.tool >= 0) {
    if (r.optimise_output) {
      app_set_control_point(mv.program_start);
      std::memcpy(nc_modal_state.work_offset, app_run_start_offset, sizeof nc_modal_state.work_offset);
    }
    interference_record.tool = -1;
  }
  // 7.
  r.interference_code = 0;
  // A program that ended without its start code reports it; a run cut short
  // (abort, synchronised end) before the start code was read does not.
  if (!nc_step_flags.program_started && !(r.stopped_by_alarm && r.move_state != MOVE_ALARM))
    nc_alarm.code = NC_ALARM_START_CODE_MISSING;
  const bool alarm = r.move_state == MOVE_ALARM || nc_alarm.code > 0;
  if (!alarm) {
    // 8.
    if (!r.stopped_by_alarm && app_state.sound_on && (r.run_mode == RUN_REAL || r.run_mode == RUN_SKIP)) {
      app_stop_sound();
      app_play_sound_to_end(sound_bank.toolchg);
    }
  } else {
    // 9.
    r.move_state = MOVE_IDLE;
    if (app_state.sound_on) app_play_alarm_sound();
    const int code = alarm_code();
    r.interference_code = code;
    if (r.run_mode == RUN_REAL || r.run_mode == RUN_SKIP) {
      app_report_alarm(window, r.alarm_log_mode, app_state.nc_path, code);
    } else if (r.run_mode >= RUN_TOOL_TIP_PATH && code > 100) {
      app_report_alarm(window, r.alarm_log_mode, app_state.nc_path, code);
    }
  }
  // 10.
  if (app_state.progress_on) {
    nc_program.depth = 0;
    app_close_progress_for_source();
  }
  r.move_state = MOVE_IDLE;
  // 11. Run mode 3 shows the result (the view re-projects and renders once it
  // exists) and then its alarm.
  if (r.run_mode == RUN_SHOW_RESULT) {
    if (!app_state.automatic_mode) {
      view_project_work_grid();
      r.run_mode = RUN_IDLE;
      plat_invalidate(window, nullptr);
      plat_update_window(window);
    }
    app_report_alarm(window, r.alarm_log_mode, app_state.nc_path, r.interference_code);
  }
  // 12.
  out_write_tool_need_line(r.stopped_by_alarm, r.interference_code);
  // 13.
  close_result_file();
  // 14.
  if (r.optimise_output) close_optimised_output(window);
  // 15.
  close_limit_log(true);
  // 16.
  app_close_alarm_report();
  app_close_interference_report();
  // 18.
  r.run_mode = RUN_IDLE;
  r.stopped_by_alarm = 0;
  r.wait_pending = 0;
  r.stop_requested = 0;
  if (work_grid.state == WORK_BLOCK) work_grid.state = WORK_CHANGED;
  if (close_deferred) {
    close_deferred = 0;
    plat_post_message(window, PLAT_WM_CLOSE);
  }
}

void app_finish_paused_run(PlatWindow window) {
  if (run_state.paused && run_state.run_mode > 0 && !app_run_inside) {
    run_state.wait_pending = 0;
    app_abort_run(window, 0);
  }
}

namespace {

// Commands that replace or resize the grids, reload definition files, select
// another NC program or use the interpreter.
bool changes_run_inputs(int c) {
  switch (c) {
    case CMD_NC_SELECT: case CMD_NC_SELECT_FIT_WORK: case CMD_REPORT:
    case CMD_WORK_LOAD: case CMD_WORK_LOAD_TILTED: case CMD_WORK_LOAD_REVERSED:
    case CMD_WORK_DEFINE_POINTS: case CMD_WORK_DEFINE_ORIGIN: case CMD_WORK_MERGE:
    case CMD_WORK_ROTATE_MIRROR: case CMD_WORK_MOVE: case CMD_WORK_OFFSET: case CMD_WORK_XYZ_CUT:
    case CMD_WORK_MOD_PLUGIN_1: case CMD_WORK_MOD_PLUGIN_2: case CMD_WORK_MOD_PLUGIN_3:
    case CMD_WORK_THIN: case CMD_REFERENCE_SHAPE: case CMD_WORK_DIFFERENCE_PAINT:
    case CMD_SELECT_TTL: case CMD_SELECT_CTL: case CMD_SELECT_MTL: case CMD_TOGGLE_NCCOM_PLUGIN:
    case CMD_PITCH_SETTINGS:
    case CMD_KEEP_LEVEL_1: case CMD_KEEP_LEVEL_2: case CMD_KEEP_LEVEL_3: case CMD_KEEP_LEVEL_4:
      return true;
    default: return false;
  }
}

bool is_run_command(int c) {
  return (c >= CMD_RUN_REAL && c <= CMD_RUN_PROGRAMMED_PATH) || c == CMD_RUN_OPTIMISE || c == CMD_FAST_RUN_SKIP ||
         c == CMD_FAST_RUN_SHOW_RESULT || (c >= 32941 && c <= 32943);
}

}  // namespace

int app_run_blocks_command(PlatWindow window, int command) {
  if (is_run_command(command)) {
    if (app_run_inside) return 1;
    // A paused run is continued by the normal run commands; the other engines wait.
    const bool normal = (command >= CMD_RUN_REAL && command <= CMD_RUN_PROGRAMMED_PATH) || command == CMD_RUN_OPTIMISE;
    return run_state.paused && !normal ? 1 : 0;
  }
  if (!changes_run_inputs(command) || !app_run_active()) return 0;
  if (app_state.english_ui) {
    plat_message_box(window, "Abort or finish the simulation first.", "Simulation", PLAT_MB_OK | PLAT_MB_ICONWARNING);
  } else {
    plat_message_box(window, "加工シミュレーションを終了してから実行してください", "加工中",
                     PLAT_MB_OK | PLAT_MB_ICONWARNING);
  }
  return 1;
}

int app_run_defer_close(PlatWindow window) {
  if (app_run_inside) {
    close_deferred = 1;
    return 1;
  }
  app_finish_paused_run(window);
  return 0;
}
