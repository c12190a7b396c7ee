// Pause, resume, abort and end of a run, and the commands that must wait while
// a run is active.
#include <cstring>

#include "config/state.h"
#include "app/plugins/editor.h"
#include "app/run/menus.h"
#include "app/services/progress.h"
#include "app/run/run.h"
#include "files/report.h"
#include "app/services/alarms.h"
#include "app/services/definitions.h"
#include "app/services/shell.h"
#include "app/services/sounds.h"
#include "config/startup_options.h"
#include "app/run/sync.h"
#include "app/services/title.h"
#include "config/controller.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "app/run/watcher.h"
#include "files/opt_nc.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/system.h"
#include "platform/text_sink.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {

int timer_busy = 0;     // re-entry guard of timer 5
int run_ending = 0;     // app_end_run or app_abort_run is on the stack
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
// An output of the run that could not be written is named in the run log;
// in a batch that nobody attends the job fails.
void log_unwritten(const std::string& name) {
  const std::string text =
      app_state.english_ui ? plat_format("%s could not be written", name.c_str()) : plat_format("%sを書き込めませんでした", name.c_str());
  if (startup_options.unattended) app_fail_job(text);
  else app_log_line(text);
}

// The compute-needed result file is completed and shown; a run that a
// signal cut short leaves the earlier file as it was.
void close_result_file() {
  RunState& r = run_state;
  if (!r.result_file) return;
  FILE* f = r.result_file;
  r.result_file = nullptr;
  const std::string tmp = r.result_tmp;
  r.result_tmp.clear();
  if (tmp.empty()) {
    std::fclose(f);
  } else if (app_stop_signalled()) {
    plat_discard_replacing_stream(f, tmp);
    return;
  } else if (!plat_commit_replacing_stream(f, tmp, r.result_path)) {
    log_unwritten(r.result_path);
    return;
  }
  if (!r.alarm_log_mode && !startup_options.quiet_results && !app_state.automatic_mode) app_shell_open(r.result_path);
}

// The radius-offset alarm list is completed.
void close_alarm_list() {
  if (!nc_close_alarm_report()) log_unwritten("alarm.txt");
}

// The name of the pending wait file (plain names only; "" when none).
std::string wait_file_name(int index) {
  if (index < 0 || index >= CTL_MAX_WAIT) return "";
  char name[CTL_WAIT_FILE_SIZE + 1] = {};
  std::memcpy(name, controller_def.wait_file[index], CTL_WAIT_FILE_SIZE);
  return cfg_is_plain_file_name(name) ? std::string(name) : std::string();
}

// The abort of an unattended run (its exit code is -1) says so on the
// program's run-log line; its partly cut work is no result of the program,
// and -O saves nothing.
void log_abort() {
  startup_options.save_format = 0;
  app_log_run_cut_short(app_text("The run was aborted with the abort key; the work was not saved.",
                                 "中断キーで加工を中断しました（被切削材は保存しません）"),
                        0);
}

int stop_signal_noted = 0;  // the stop signal has its run-log line

// A run ended by a stop signal: its line, a failed job, nothing saved.
void end_run_for_signal() {
  if (!stop_signal_noted) {
    stop_signal_noted = 1;
    const std::string name = plat_signal_name(plat_stop_signal());
    app_log_run_cut_short(app_state.english_ui ? "The run was ended by " + name + "; the work was not saved."
                                               : name + "により加工を終了しました（被切削材は保存しません）",
                          1);
  }
  startup_options.save_format = 0;
  startup_options.report_after_run = 0;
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
// At the end of a run (open set) the editor shows the optimised program
// (OPT-NC 2) and the monitor editor the cutting data (CUT-DATA 2 and 4).
// A run that did not reach the end of its program (an alarm, an NC alarm,
// the abort key, a synchronised end) writes no optimised program and saves
// no work: the program would look finished, and the work holds a cut that
// the program never completed. The cutting data keeps the moves up to the
// stop, and a line says where the run stopped; an unattended job that did not
// get its optimised program failed.
void close_optimised_output(PlatWindow window, bool open, bool finished) {
  if (app_stop_signalled()) {
    // A run cut short by a signal leaves no optimised program that looks
    // finished: the temporaries go, an earlier output stays as it was.
    OptWriter& w = opt_writer;
    if (w.optnc_on) plat_atomic_abort(&w.optnc_file);
    if (w.cutdata_on) plat_atomic_abort(&w.cutdata_file);
    w.optnc_on = w.cutdata_on = 0;
    return;
  }
  const OptWriter& w = opt_writer;
  if (!finished) {
    out_discard_optimised_program();
    app_log_optimised_run_cut_short(w.cutdata_on ? w.cutdata_path : std::string());
    open = false;
  }
  const int optnc_on = w.optnc_on, cutdata_on = w.cutdata_on;
  if (out_close_optimizer_files()) {
    if (open)
      app_open_optimised_output_in_editor(window, optnc_on ? w.optnc_path : std::string(),
                                          cutdata_on ? w.cutdata_path : std::string());
    return;
  }
  std::string names;
  if (optnc_on && w.optnc_file.result != PLAT_WRITE_OK) names += " " + w.optnc_path;
  if (cutdata_on && w.cutdata_file.result != PLAT_WRITE_OK) names += " " + w.cutdata_path;
  const bool en = app_state.english_ui != 0;
  const std::string text = (en ? "The optimised output could not be written:" : "最適化出力を書き込めませんでした:") + names;
  // The optimisation run of the command line is the job itself: it failed.
  if (startup_options.unattended) app_fail_job(text);
  else app_log_line(text);
  if (!run_state.alarm_log_mode && !app_state.automatic_mode)
    plat_message_box(window, text, en ? "Optimize" : "最適化", PLAT_MB_OK | PLAT_MB_ICONWARNING);
}

// The limit logs are completed; at the end of a run (show set) each one with
// lines is shown unless the command line keeps the logs quiet.
void close_limit_log(bool show) {
  for (int i = 0; i < 2; ++i) {
    const int closed = out_close_limit_log_file(i);
    const char* name = out_limit_log_name(i);
    if (closed == 0)
      app_log_line(app_state.english_ui ? plat_format("%s could not be written", name) : plat_format("%sを書き込めませんでした", name));
    if (closed == 1 && show && limit_log.lines[i] > 0 && !startup_options.quiet_logs && !app_state.automatic_mode)
      app_shell_open(name);
  }
}

// Draws through the window's drawing context: the run's own when it holds
// one, else one taken for the call.
template <class F>
void with_window_dc(PlatWindow window, F&& f) {
  if (app_state.automatic_mode) return;
  if (plat_dc_state(view_surface.paint)) {
    f();
    return;
  }
  if (!window || !plat_is_window(window)) return;
  view_begin_window_dc(window);
  f();
  view_end_window_dc(window);
}

// A stop-panel button drawn pressed (sunken).
void paint_pressed_cell(const PanelRect& cell, const char* text) {
  const PlatDC dc = view_surface.paint;
  if (!plat_dc_state(dc)) return;
  plat_draw_status_cell(dc, PlatRect{cell.left, cell.top, cell.right, cell.bottom}, text, PLAT_SBT_SUNKEN);
  plat_flush_window(view_surface.paint_window, PlatRect{cell.left, cell.top, cell.right, cell.bottom});
}

}  // namespace

// The work offset at the interpreter reset, for the return of the control point.
double app_run_start_offset[3] = {};

intptr_t app_pause_run(PlatWindow window) {
  RunState& r = run_state;
  // What the last steps changed is drawn before the run holds.
  app_run_show_pending();
  // 1, 2. The status line shows the held line and, unless MAPFILE, the menus
  // are greyed and the whole work is rendered as it is now.
  app_run_paint_status();
  if (sync_settings.mode != SYNC_MAPFILE) {
    app_disable_menus_for_run(window, app_state.main_menu);
    if (r.fast_engine && r.run_mode == RUN_SKIP) {
      app_run_refresh_tool(r.control_point, 1);
      if (plat_dc_state(view_surface.paint)) view_draw_axis_indicator(view_surface.paint);
    } else {
      app_run_show_result(window);
    }
  }
  r.stop_blink = 0;
  if (r.move_state != MOVE_IDLE) {
    if (sounds_play() && r.move_state == MOVE_CUTTING) app_play_sound_loop(sound_bank.aircut1);
    r.move_state = MOVE_IDLE;
  }
  // A MAPFILE pause hands the held block to the peer.
  sync_at_pause();
  const int period = r.wait_pending ? (sync_settings.mode == SYNC_MAPFILE ? 0 : 100) : 500;
  r.pause_timer = plat_set_timer(window, APP_PAUSE_TIMER, period);
  app_run_paint_stop_cells();
  return 0;
}

void app_timer_paused_run(PlatWindow window) {
  RunState& r = run_state;
  if (r.pause_timer == 0 || timer_busy) return;
  if (app_stop_signalled() && !app_run_inside) {
    // Nobody resumes a run that a signal stopped: it ends while paused.
    end_run_for_signal();
    r.wait_pending = 0;
    app_abort_run(window, 0);
    return;
  }
  timer_busy = 1;
  if (!sync_configured()) {
    plat_set_focus(window);
    r.stop_blink = 1 - r.stop_blink;
    with_window_dc(window, [] { app_run_paint_stop_cells(); });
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
    if (sync_settings.mode == SYNC_LOCKSTEP) with_window_dc(window, [] { paint_pressed_cell(panel_layout.go, "\tGO"); });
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
  with_window_dc(window, [] { paint_pressed_cell(panel_layout.go, "\tGO"); });
  post_resume(window);
}

void app_abort_run(PlatWindow window, int by_key) {
  RunState& r = run_state;
  if (!r.paused || app_run_inside) return;
  if (by_key && r.wait_pending) return;
  run_ending = 1;
  // Every synchronised run ends; the MAPFILE peer is told.
  sync_at_abort();
  // The reports shown on the way out are one burst (see app_end_run).
  app_begin_start_burst();
  close_alarm_list();
  app_close_interference_report();
  if (app_state.sound_on) app_stop_sound();
  kill_pause_timer(window);
  with_window_dc(window, [] { paint_pressed_cell(panel_layout.esc, "\tESC"); });
  app_close_run_program();
  if (app_state.progress_on) {
    nc_program.depth = 0;
    app_close_progress_for_source();
  }
  // The editor that follows the program goes back to its first line.
  if (editor_following()) editor_move_caret(editor_state.kind, 1);
  if (cut_pool.slices > 0) cut_stop_workers();
  if (r.optimise_output) close_optimised_output(window, false, false);
  close_limit_log(false);
  r.paused = 0;
  r.wait_pending = 0;
  r.stop_requested = 0;
  app_update_title(window);
  app_enable_menus_after_run(window, app_state.main_menu);
  with_window_dc(window, [] {
    app_run_paint_status();
    app_run_paint_stop_cells();
  });
  out_write_tool_need_line(1, 0);
  close_result_file();
  app_end_start_burst();
  if (by_key && startup_options.unattended) {
    app_state.exit_code = -1;
    log_abort();
  }
  r.run_mode = RUN_IDLE;
  r.stopped_by_alarm = 0;
  r.move_state = MOVE_IDLE;
  app_end_fast_run();
  run_ending = 0;
  // The definition files edited while the run was paused are read now.
  if (window && plat_is_window(window)) app_reload_changed_definitions(window);
}

void app_log_optimised_run_cut_short(const std::string& cutdata_path) {
  const int line = nc_block_state.line_no;
  const bool en = app_state.english_ui != 0;
  std::string text = en ? plat_format("The optimised run stopped at line %d before the end of the program: no optimised "
                                      "program was written and the work was not saved",
                                      line)
                        : plat_format("最適化加工がプログラムの終わりの前に%d行目で停止しました: 最適化NCは出力せず、"
                                      "被切削材は保存しません",
                                      line);
  if (!cutdata_path.empty())
    text += en ? "; the cutting data " + cutdata_path + " holds the moves up to there."
               : "（切削データ" + cutdata_path + "はそこまでの移動を記録しています）";
  else if (en)
    text += ".";
  startup_options.save_format = 0;
  app_log_run_cut_short(text, startup_options.unattended ? 1 : 0);
}

int app_stop_signalled() { return plat_stop_signal() != 0; }

int app_note_stop_signal() {
  if (!app_stop_signalled()) return 0;
  if (stop_signal_noted) return 1;
  stop_signal_noted = 1;
  const std::string name = plat_signal_name(plat_stop_signal());
  app_fail_job(app_state.english_ui ? "The program was ended by " + name + "."
                                    : name + "によりプログラムを終了しました");
  return 1;
}

void app_abort_running_run() {
  if (app_state.sound_on) app_stop_sound();
  if (app_stop_signalled()) {
    end_run_for_signal();
  } else if (startup_options.unattended) {
    app_state.exit_code = -1;
    log_abort();
  }
  run_state.stopped_by_alarm = 1;
}

void app_end_run(PlatWindow window) {
  RunState& r = run_state;
  NcMove& mv = nc_move;
  run_ending = 1;
  // What the last steps changed is drawn before the end's pictures.
  app_run_show_pending();
  // A batch run that its lock-step peers cut short is no finished job: it
  // says why, and its partly machined work is not saved as the result.
  const int cut_short = sync_cut_short_reason();
  if (startup_options.unattended && cut_short != SYNC_NOT_CUT_SHORT) {
    if (cut_short == SYNC_ABORTED_HERE && app_stop_signalled()) {
      end_run_for_signal();
    } else if (cut_short == SYNC_ABORTED_HERE) {
      app_state.exit_code = -1;
      log_abort();
    } else if (cut_short == SYNC_PEER_NOT_ARRIVED) {
      app_log_run_cut_short(
          app_state.english_ui
              ? plat_format("The lock-step peer did not arrive within %d s; the run was ended and the work not saved.",
                            sync_settings.barrier_timeout)
              : plat_format("同期相手が%d秒以内に到達しないため加工を終了しました（被切削材は保存しません）",
                            sync_settings.barrier_timeout),
          1);
    } else {
      app_log_run_cut_short(app_text("The run was ended by its lock-step peer; the work was not saved.",
                                     "同期相手が加工を終了したため加工を終了しました（被切削材は保存しません）"),
                            1);
    }
    if (cut_short != SYNC_ABORTED_HERE) startup_options.save_format = 0;
  }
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
    app_log_line(app_state.english_ui
                     ? plat_format("%d further notes of the interpreter were not kept", nc_run_notes.dropped)
                     : plat_format("NC解釈のその他の注記%d件は記録されていません", nc_run_notes.dropped));
  nc_clear_run_notes();
  const std::string letter_case = nc_lower_case_note();
  if (!letter_case.empty()) app_log_program_warning(letter_case);
  app_log_undefined_tool();
  app_log_missing_subprogram();
  nc_free_nurbs();  // the point-list curve arrays of the run
  // 4. The status line and the stop cells.
  app_run_paint_status();
  app_run_paint_stop_cells();
  // 5. Where the control point stays.
  if (r.move_state == MOVE_ALARM || r.stopped_by_alarm || r.run_mode > RUN_SHOW_RESULT || nc_alarm.code > 0) {
    app_set_control_point(mv.program_start);
    std::memcpy(work_placement.work_offset, app_run_start_offset, sizeof work_placement.work_offset);
  } else if (interference_record.tool >= 0) {
    if (r.optimise_output) {
      app_set_control_point(mv.program_start);
      std::memcpy(work_placement.work_offset, app_run_start_offset, sizeof work_placement.work_offset);
    }
    interference_record.tool = -1;
    app_repaint_tool_window();
  }
  // 6. The positions and the tool where the control point stays: its area
  // refreshed normally, the projected figure after an alarm, a stop or an
  // NC alarm; the axis indicator.
  app_run_paint_positions(1);
  app_run_refresh_tool(r.control_point, r.move_state == MOVE_ALARM || r.stopped_by_alarm || nc_alarm.code > 0);
  if (!app_state.automatic_mode && plat_dc_state(view_surface.paint)) view_draw_axis_indicator(view_surface.paint);
  // 7.
  r.interference_code = 0;
  // A program that ended without its start code reports it; a run cut short
  // (abort, synchronised end) before the start code was read does not.
  if (!nc_step_flags.program_started && !(r.stopped_by_alarm && r.move_state != MOVE_ALARM)) {
    nc_alarm.code = NC_ALARM_START_CODE_MISSING;
    // Nothing was executed: an unattended job verified nothing.
    if (r.alarm_log_mode) startup_options.job_failed = 1;
  }
  const bool alarm = r.move_state == MOVE_ALARM || nc_alarm.code > 0;
  // Whether the run went through to the end of its program.
  const bool finished = !alarm && !r.stopped_by_alarm && cut_short == SYNC_NOT_CUT_SHORT;
  if (!alarm) {
    // 8.
    if (!r.stopped_by_alarm && app_state.sound_on && (r.run_mode == RUN_REAL || r.run_mode == RUN_SKIP)) {
      app_stop_sound();
      app_play_sound_to_end(sound_bank.toolchg);
    }
  } else {
    // 9.
    r.move_state = MOVE_IDLE;
    app_repaint_tool_window();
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
  // 11. Run mode 3 shows the result and then its alarm. The drawing run
  // modes end with the view and panels as a full render shows them (the
  // incremental redraws leave nothing behind and the extents follow the cut);
  // the path displays keep their paths on the window.
  if (r.run_mode <= RUN_SHOW_RESULT) {
    const bool result = r.run_mode == RUN_SHOW_RESULT;
    r.run_mode = RUN_IDLE;
    app_run_show_result(window);
    if (result && display_options.tool_display && interference_record.tool >= 0)
      app_run_refresh_tool(interference_record.position, 1);
    if (result) app_report_alarm(window, r.alarm_log_mode, app_state.nc_path, r.interference_code);
  } else if (!app_state.automatic_mode) {
    with_window_dc(window, [] { view_paint_side_panel(); });
  }
  // 12.
  out_write_tool_need_line(r.stopped_by_alarm, r.interference_code);
  // The files shown from here on are one burst: viewers and editors that
  // cannot be started are said in one box.
  app_begin_start_burst();
  // 13.
  close_result_file();
  // 14.
  if (r.optimise_output) close_optimised_output(window, true, finished);
  // 15.
  close_limit_log(true);
  // 16.
  close_alarm_list();
  app_close_interference_report();
  app_end_start_burst();
  // 18.
  r.run_mode = RUN_IDLE;
  r.stopped_by_alarm = 0;
  r.wait_pending = 0;
  r.stop_requested = 0;
  // A fast run resumed after a pause ends here, through the resume command,
  // not back in its own handler: the engine is left here, so that the next
  // run starts with the normal engine and clearances.
  app_end_fast_run();
  run_ending = 0;
  // The definition files edited while the run went are read now.
  if (window && plat_is_window(window) && !close_deferred) app_reload_changed_definitions(window);
  if (close_deferred) {
    close_deferred = 0;
    plat_post_message(window, PLAT_WM_CLOSE);
  }
}

int app_run_holds_definitions() { return app_run_active() || run_ending; }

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
