// The run commands: the set-up of a fresh run, the block loop with its stop
// tests, the tool change and the classification of each block's move before
// it is stepped (app/run/run_step.cpp). Pause and end are in app/run/run_end.cpp.
#include <cstring>

#include "config/state.h"
#include "app/plugins/plugin.h"
#include "app/run/menus.h"
#include "app/dialogs/dlg_fields.h"
#include "app/services/progress.h"
#include "app/run/run.h"
#include "platform/system.h"
#include "files/report.h"
#include "app/services/alarms.h"
#include "app/plugins/editor.h"
#include "app/services/shell.h"
#include "app/services/sounds.h"
#include "config/startup_options.h"
#include "app/run/sync.h"
#include "app/services/title.h"
#include "config/controller.h"
#include "config/machine.h"
#include "config/scan.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "files/opt_nc.h"
#include "nc/nc.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

int app_run_inside = 0;

int app_run_active() { return run_state.run_mode > 0 || run_state.paused || app_run_inside; }

namespace {

bool sync_configured() { return sync_settings.mode != SYNC_NONE; }
// Nobody is there to resume a pause: batch runs, automatic mode.
// No cutter compensation active or starting: nothing of it waits for later blocks.
bool comp_off() { return cutter_comp.state == COMP_OFF && !cutter_comp.startup_waiting; }
bool run_unattended() {
  return run_state.alarm_log_mode || startup_options.unattended || app_state.automatic_mode;
}

// The compute-needed result file's path for the first check in compute mode.
std::string result_file_path() {
  const OutputSettings& o = output_settings;
  if (o.length_naming == NAMING_AUTO) {
    const std::string& nc = app_state.nc_path;
    const size_t slash = nc.find_last_of("/\\");
    const size_t dot = nc.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return nc.substr(0, dot) + "_length.txt";
    return nc + "_length.txt";
  }
  if (o.length_naming == NAMING_FIXED) return cfg_join_path(o.length_dir, "length.txt");
  const RunState& r = run_state;
  const bool en = app_state.english_ui != 0;
  const char* name;
  if (r.arbor_check == ARBOR_NEEDED) name = en ? "length.txt" : "突出し長.txt";
  else if (r.length_check == LENGTH_NEEDED) name = en ? "height.txt" : "有効刃長.txt";
  else name = en ? "chip-w.txt" : "チップ幅.txt";
  return cfg_join_path(o.length_dir, name);
}

bool compute_check_on() {
  const RunState& r = run_state;
  return r.arbor_check == ARBOR_NEEDED || r.length_check == LENGTH_NEEDED || r.tip_check == TIP_NEEDED;
}

void open_result_file() {
  RunState& r = run_state;
  r.result_file = nullptr;
  if (!compute_check_on() || r.run_mode >= RUN_TOOL_TIP_PATH) return;
  r.result_path = result_file_path();
  // Written as every output is: a temporary that replaces the file at the
  // end of the run (holding the file's old content first when appending).
  int error = 0;
  const bool append = output_settings.length_append == 1;
  r.result_file = plat_open_replacing_stream(r.result_path, append, &r.result_tmp, &error);
  if (!r.result_file && error == PLAT_OPEN_NO_FOLDER && !output_settings.length_dir.empty() &&
      plat_make_dir(output_settings.length_dir))
    r.result_file = plat_open_replacing_stream(r.result_path, append, &r.result_tmp, &error);
  if (r.result_file) {
    std::fputs(app_state.nc_path.c_str(), r.result_file);
    std::fputs("\n", r.result_file);
  }
  ToolNeedStats& s = tool_need_stats;
  s = ToolNeedStats{};
}

// Generated moves are being served: they are never interrupted by a stop.
bool serving_generated_moves() {
  const NcMoveQueues& q = nc_move_queues;
  return q.cycle_pos > 0 || q.held_pos > 0 || q.rapid_pos > 0 || cutter_comp.held_offset_move > 0 || q.ref_stage == 1;
}

// The wait M-code of the block creates its wait file and requests the pause.
bool start_wait_file() {
  const ControllerDef& c = controller_def;
  RunState& r = run_state;
  const int count = c.wait_count < CTL_MAX_WAIT ? c.wait_count : CTL_MAX_WAIT;
  for (int i = 0; i < count; ++i) {
    if (nc_block_state.last_m != c.wait_mcode[i]) continue;
    char name[CTL_WAIT_FILE_SIZE + 1] = {};
    std::memcpy(name, c.wait_file[i], CTL_WAIT_FILE_SIZE);
    // Only a plain name in the current folder: a name from the controller file
    // never reaches another folder.
    if (!cfg_is_plain_file_name(name)) return false;
    FILE* f = app_open_file(name, "w");
    if (!f) return false;
    std::fclose(f);
    r.wait_pending = 1;
    r.wait_index = i;
    r.stop_requested = 1;
    return true;
  }
  return false;
}

void change_tool(PlatWindow window, int t) {
  RunState& r = run_state;
  if (t < 0 || t >= static_cast<int>(tool_table.tool.size()) || tool_table.tool[t].defined != 1) {
    nc_block_state.tool_no = 0;
    return;
  }
  // The change's lines: the new tool in the text cutting data and in the
  // limit log, then the previous tool's report line.
  if (r.optimise_output && (optimize_settings.cut_data == 1 || optimize_settings.cut_data == 2))
    out_write_cutdata_text(plat_format("T%02d\n", t));
  if (!r.fast_engine && out_open_limit_log(t)) out_write_limit_tool(t);
  out_write_tool_need_line(0, 0);
  if ((r.run_mode == RUN_REAL || r.run_mode == RUN_SKIP)) {
    if (app_state.sound_on) {
      app_repaint_tool_window();
      app_stop_sound();
      app_play_sound_to_end(sound_bank.toolchg);
      app_play_sound_loop(sound_bank.aircut1);
    }
    r.move_state = MOVE_IDLE;
  }
  current_tool.number = t;
  cut_select_tool(t, 1, 0.0);
  cut_select_tool(t, 0, work_grid.pitch);
  current_tool.shown_pocket = t;
  app_repaint_tool_window();
  if (!app_state.automatic_mode) plat_set_focus(window);
  nc_block_state.tool_no = 0;
}

void prepare_tool(PlatWindow window, int t) {
  if (nc_reader_plugin_active()) return;
  if (t < 0 || t >= static_cast<int>(tool_table.tool.size()) || tool_table.tool[t].defined != 1) return;
  if (current_tool.shown_pocket == t) return;
  current_tool.shown_pocket = t;
  app_repaint_tool_window();
  if (!app_state.automatic_mode) plat_set_focus(window);
}

// One step of the interpreter, with the status line of the drawing run modes.
void step_block() {
  nc_step_block();
  app_run_show_block();
  app_take_radius_alarms(run_state.alarm_log_mode);
}

}  // namespace

void app_run_tool_change(PlatWindow window) {
  NcBlockState& b = nc_block_state;
  const int t = b.tool_no;
  const int p = current_tool.shown_pocket;
  const bool reader = nc_reader_plugin_active();
  if (machine_def.atc_type == ATC_WAIT2) {
    if (b.last_m == 6 && b.tool_word != 0) {
      // M06 changes to the tool prepared before; the T word is prepared next.
      if (t >= 0 && t < static_cast<int>(tool_table.tool.size()) && tool_table.tool[t].defined == 1) {
        change_tool(window, p);
        current_tool.shown_pocket = t;
        app_repaint_tool_window();
        if (!app_state.automatic_mode) plat_set_focus(window);
        b.tool_no = t;
      }
    } else if (b.last_m == 6 || reader) {
      change_tool(window, t);
    } else {
      prepare_tool(window, t);
    }
    return;
  }
  if (machine_def.atc_type == ATC_DIRECT || b.last_m == 6 || reader) change_tool(window, t);
  else prepare_tool(window, t);
}

int app_begin_run(PlatWindow window, int command) {
  RunState& r = run_state;
  // 1. Shift at the start; a running view spin stops with the view.
  r.shift_at_start = plat_key_down(PLAT_VK_SHIFT) ? 1 : 0;
  // 2. Batch runs log their alarms.
  if (startup_options.batch_run_state > 4) {
    app_open_run_log();
    app_write_run_log(app_state.nc_path);
    r.alarm_log_mode = 1;
  } else {
    r.alarm_log_mode = 0;
  }
  startup_options.batch_run_state = 0;
  app_take_radius_alarms(0);  // entries of an earlier run are not this run's
  // 3. A fresh normal run cuts with the normal engine whatever the last run
  // left: the fast engine is only ever entered by its own commands.
  if (command != CMD_FAST_RUN_SKIP && command != CMD_FAST_RUN_SHOW_RESULT) r.fast_engine = 0;
  r.optimise_output = 0;
  r.overload = 0;
  r.stopped_by_alarm = 0;
  r.interference_state = 0;
  r.interference_kinds = InterferenceKinds{};
  interference_record = InterferenceRecord{};
  cut_compute_clearance_radii();
  r.move_state = MOVE_CUTTING;
  // 4. By command.
  switch (command) {
    case CMD_RUN_REAL:
    case CMD_RUN_SKIP:
    case CMD_RUN_SHOW_RESULT:
      if (app_state.progress_on) app_start_progress_for_source(window, app_state.nc_path, "加工中", "Cutting");
      work_save_backup();
      r.run_mode = command - 32773;
      break;
    case CMD_RUN_OPTIMISE:
      // An interactive run asks for the optimisation first; the optimised
      // output opens with the run (step 9).
      if (!app_state.automatic_mode && app_run_modal_dialog(window, 227) != 1) return 0;
      if (app_state.progress_on) app_start_progress_for_source(window, app_state.nc_path, "最適化中", "Optimizing");
      r.start_preset_pending = 1;
      work_save_backup();
      r.run_mode = RUN_SHOW_RESULT;
      r.optimise_output = 1;
      cut_compute_clearance_radii();
      break;
    case CMD_RUN_TOOL_TIP_PATH:
      if (app_state.progress_on) app_start_progress_for_source(window, app_state.nc_path, "工具先端パス表示", "Drawing Path");
      r.run_mode = RUN_TOOL_TIP_PATH;
      break;
    case CMD_FAST_RUN_SKIP:
    case CMD_FAST_RUN_SHOW_RESULT:
      app_begin_fast_run(window, command);
      break;
    case CMD_RUN_PROGRAMMED_PATH:
      if (app_state.progress_on) app_start_progress_for_source(window, app_state.nc_path, "指令点パス表示", "Drawing Path");
      r.run_mode = RUN_PROGRAMMED_PATH;
      break;
    default: return 0;
  }
  // The lock-step block starts clear for this run.
  sync_run_started();
  // 5. Compute-needed result file.
  if (!r.fast_engine) open_result_file();
  // 6. The program text for in-memory sub-programs, and the interpreter. The
  // fast engine reads it too: otherwise its sub-program calls would find the
  // text of whatever program an earlier run or selection left (or none), and
  // the same program would cut differently after another run. The text is
  // read again only when the file changed.
  nc_program.nc_path = app_state.nc_path;
  if (nc_program.sub_in_memory) nc_load_program_text();
  // The interpreter starts from the control point (the tool position).
  std::memcpy(nc_move.move_end, r.control_point, sizeof nc_move.move_end);
  app_set_control_point(r.control_point);
  nc_reset_interpreter();
  std::memcpy(r.previous_point, r.control_point, sizeof r.previous_point);
  std::memcpy(app_run_start_offset, work_placement.work_offset, sizeof app_run_start_offset);
  // 7. Workers.
  if (cut_pool.slices > 0) cut_start_workers();  // the fast engine splits its moves over them too
  // 8.
  if (work_layers.shared) r.redraw_counter = 0;
  // 9. The optimised output; an output that cannot be opened stays absent.
  if (r.optimise_output) out_open_optimizer_files();
  // 10. The limit log of the current tool (the fast engine tests no limits).
  // A log still open here (a run that never reached its end) is finished
  // first, so that its lines are kept.
  out_close_limit_log();
  if (!r.fast_engine) out_open_limit_log(current_tool.number);
  // 11. The NC program, or the reader plug-in with its tool and start point.
  app_open_run_program();
  return 1;
}

intptr_t app_run_simulation(PlatWindow window, int command) {
  // A run command that the pump dispatches inside a running run is ignored.
  if (app_run_inside) return 0;
  if (work_grid.state == WORK_NONE) return 0;
  RunState& r = run_state;
  if (r.paused && r.run_mode == 0) r.paused = 0;  // a held line without a run is stale
  const WorkLayers& L = work_layers;
  const WorkGrid& g = work_grid;
  cut_set_grid_params(L.z, L.attr, L.line, g.nx, g.ny, g.last_col, g.last_row, g.cell_area);
  if (!r.paused) {
    if (!app_begin_run(window, command)) return 0;
  }
  // The editor that follows the program shows the resumed line.
  if (r.paused && editor_following())
    editor_jump_to_line(editor_state.kind, nc_block_state.display_line_no, static_cast<int>(progress_state.done));
  if (!app_state.automatic_mode && !sync_configured()) plat_set_focus(window);
  if (!app_state.automatic_mode) view_begin_window_dc(window);
  app_run_inside = 1;
  int outcome = nc_step_flags.end_state >= 2 ? RUN_END : RUN_GO_ON;
  while (outcome == RUN_GO_ON) {
    outcome = app_run_next_block(window, command);
    if (outcome == RUN_GO_ON && nc_step_flags.end_state >= 2) outcome = RUN_END;
  }
  app_run_inside = 0;
  // The pause and the end still draw through the run's drawing context; it is
  // given back after them (the pairs do not nest).
  if (outcome == RUN_PAUSE) app_pause_run(window);
  else app_end_run(window);
  if (!app_state.automatic_mode) view_end_window_dc(window);
  return 0;
}

int app_run_block_checks(PlatWindow window) {
  RunState& r = run_state;
  bool step_now = false;
  // 1. Abort key, and a stop signal in any run mode.
  // No window (blocks taken while the workers cut): no key is read.
  if (window != 0 && app_stop_signalled()) {
    app_abort_running_run();
    return RUN_END;
  }
  if (r.run_mode >= RUN_SHOW_RESULT && window != 0 && plat_key_down(r.abort_key) && !sync_configured() &&
      app_run_window_in_front(window)) {
    app_abort_running_run();
    return RUN_END;
  }
  // 2. Keys and the stop conditions of the cutting run modes.
  bool to_stop_test = false;
  if (r.run_mode <= RUN_SHOW_RESULT) {
    // The Tab key shows the whole work as it is now, and so does the
    // periodic re-render every n blocks of the drawing run modes.
    if (app_run_window_in_front(window) && plat_key_down(PLAT_VK_TAB)) {
      app_run_render_view(1);
      r.stopped_by_alarm = 0;
      app_run_paint_attached_windows();
    }
    if (r.redraw_every > 0 && r.run_mode < RUN_SHOW_RESULT && ++r.redraw_counter >= r.redraw_every) {
      r.redraw_counter = 0;
      app_run_render_view(1);
    }
    if (app_run_window_in_front(window) && plat_key_down(r.stop_key) && !app_state.automatic_mode) {
      if (r.alarm_log_mode == 0 && !sync_configured()) r.stop_requested = 1;
      to_stop_test = true;
    } else if ((nc_alarm.radius_alarm_raised && cutter_comp.stop_on_alarm) || r.interference_state) {
      if (!r.optimise_output && !r.alarm_log_mode) {
        cut_result.watch_hit = 0;
        r.stop_requested = 1;
      }
    } else if (cut_result.watch_hit) {
      cut_result.watch_hit = 0;
      if (!run_unattended()) r.stop_requested = 1;
    } else if (controller_def.wait_count > 0 && !r.optimise_output && !run_unattended() && !sync_configured()) {
      // Wait files belong to runs without synchronisation: a synchronised
      // run has its own pause, and nobody would watch the file there.
      start_wait_file();
    }
  }
  // 3. Instance synchronisation: the lock-step barrier (a hold pauses before
  // the block, an end ends the run as stopped), or the MAPFILE hand-over.
  if (sync_configured()) {
    int end_run = 0;
    sync_before_block(run_unattended(), &end_run);
    if (end_run) {
      r.stopped_by_alarm = 1;
      return RUN_END;
    }
  }
  // In an unattended run nothing pauses but the MAPFILE hand-over: stop
  // modes act as non-stop.
  if (run_unattended() && !r.wait_pending) {
    r.stop_requested = 0;
    step_now = true;
  }
  // 4. Without a stop mode, and while generated moves are served, step at once.
  if (!step_now && !to_stop_test && r.stop_requested == 0 && (r.stop_mode == STOP_NONE || serving_generated_moves() ||
                                                               cutter_comp.state == COMP_CANCELLING)) {
    step_now = true;
  }
  // 5. Stop test.
  if (!step_now) {
    if (r.optimise_output || (cutter_comp.lookahead_blocks != 0 && nc_is_lookahead_busy())) {
      step_now = true;
    } else {
      if (!nc_read_next_line()) {
        // No further line: nothing new to execute in this pass.
        if (nc_alarm.code > 0) {
          r.stopped_by_alarm = 1;
          return RUN_END;
        }
        return RUN_NO_BLOCK;
      }
      r.paused = 1;
      if (nc_is_stop_at_current()) return RUN_PAUSE;
      step_now = true;
    }
  }
  return RUN_GO_ON;
}

int app_run_next_block(PlatWindow window, int command) {
  RunState& r = run_state;
  if (r.paused) {
    // The first pass after a pause: the held line is executed.
    r.run_mode = command == CMD_RUN_OPTIMISE ? RUN_SHOW_RESULT : command - 32773;
    if (r.run_mode < RUN_REAL || r.run_mode > RUN_PROGRAMMED_PATH) r.run_mode = RUN_SHOW_RESULT;
    if (r.fast_engine) r.run_mode = app_fast_run_mode(command);
    if (!sync_configured()) app_enable_menus_after_run(window, app_state.main_menu);
    step_block();
    if (!sync_configured()) app_update_title(window);
  } else {
    const int checks = app_run_block_checks(window);
    if (checks == RUN_NO_BLOCK) return RUN_GO_ON;
    if (checks != RUN_GO_ON) return checks;
    // 6. Step (a block that a batch of moves read ahead is already stepped).
    if (!app_run_take_read_block()) step_block();
  }
  const int prepared = app_run_prepare_move(window, false);
  if (prepared != RUN_MOVE) return prepared;
  return app_run_step_prepared_move(window);
}

int app_run_prepare_move(PlatWindow window, bool ahead) {
  RunState& r = run_state;
  NcMove& mv = nc_move;
  const NcStepFlags& f = nc_step_flags;
  // A block read ahead of the cut waits for the moves before it to be taken
  // when what it does cannot be undone or depends on them.
  if (ahead && (nc_alarm.code > 0 || nc_block_state.tool_no != 0 || nc_block_state.last_m >= 0 ||
                nc_block_state.last_g == 92 || nc_block_state.motion == NC_POINT_LIST || r.start_preset_pending ||
                f.end_state >= 2 || nc_step_flags.length_cancel_pending != 0 || !comp_off()))
    return RUN_BLOCK_WAITS;
  // After the step.
  if (nc_alarm.code > 0) {
    r.stopped_by_alarm = 1;
    return RUN_END;
  }
  cut_result.direction = CUT_DIR_NONE;
  if (!f.program_started || f.no_move) return RUN_GO_ON;
  if (cutter_comp.lookahead_blocks != 0 && nc_is_move_deferred()) return RUN_GO_ON;
  // 4. Tool change.
  if (nc_block_state.tool_no != 0) app_run_tool_change(window);
  // 5. G92 presets.
  if (nc_step_is_g92_block() || (r.start_preset_pending && plugin_active_reader_has_start_point())) {
    r.start_preset_pending = 0;
    if (r.optimise_output) out_write_g92_preset(mv.move_end);
    return RUN_GO_ON;
  }
  // 6. Rotation blocks.
  const int motion = nc_block_state.motion;
  const bool arc = motion == NC_ARC_CW || motion == NC_ARC_CCW;
  if (nc_step_is_g68_block()) return RUN_GO_ON;
  if (nc_transform_state.rotation_state == 2) {
    if ((motion == NC_RAPID || motion == NC_LINEAR) && !f.axis_word_given) return RUN_GO_ON;
    if (arc && mv.arc_length == 0) return RUN_GO_ON;
  }
  // 7. Tool-length cancel.
  if (nc_step_flags.length_cancel_pending == 1) {
    // The request is used up here, so that the next blocks move again.
    nc_step_flags.length_cancel_pending = 0;
    const double s = nc_step_flags.length_shift;
    if (s == 0.0) return RUN_GO_ON;
    const int n = controller_def.work_axes[2];  // the tool axis
    std::memcpy(mv.start_point, mv.move_start, sizeof mv.start_point);
    std::memcpy(mv.end_point, mv.move_end, sizeof mv.end_point);
    mv.start_point[n] += s;
    mv.end_point[n] += s;
    mv.move_start[n] += s;
    mv.move_end[n] += s;
    nc_step_flags.length_shift = 0.0;
    return RUN_GO_ON;
  }
  if (nc_step_flags.length_cancel_pending == 2) nc_step_flags.length_cancel_pending = 0;
  // 8. The executable move.
  nc_transform_block();
  // 9. Progress and the pump.
  if (app_state.progress_on && nc_program.depth == 0) app_update_progress_for_source();
  if (app_state.pump_enabled) app_pump_messages();
  // 10.
  for (int k = 0; k < 3; ++k) mv.move_delta[k] = mv.move_end[k] - mv.move_start[k];
  // 11. A block with M, S or T words ends the gathered run and keeps its
  // words in the optimised program. That program is written flat, the moves
  // of a sub-program in place of its call, so the call and the return
  // (M98, M198, M99) stay out: M98 without its program number is refused by
  // a control, and M99 in a main program starts it again.
  if (r.optimise_output && optimize_settings.opt_nc > 0) {
    const NcBlockState& b = nc_block_state;
    const bool sub_word = b.last_m == 98 || b.last_m == 99 || b.last_m == 198;
    if ((b.last_m >= 0 && !sub_word) || b.spindle_speed != 0 || b.tool_word != 0) {
      out_flush_and_reset_optimizer();
      std::string words;
      if (b.tool_word != 0) words += plat_format("T%02d", b.tool_word);
      if (b.last_m >= 0 && !sub_word) words += plat_format("M%02d", b.last_m);
      if (b.spindle_speed != 0) words += plat_format("S%d", b.spindle_speed);
      out_write_optnc_text(words + "\n");
    }
  }
  // 12. Classification.
  r.pure_z = 0;
  if (!f.machine_coord_move && nc_move_queues.ref_stage != 2 && (motion == NC_RAPID || motion == NC_LINEAR)) {
    if (mv.move_delta[0] == 0 && mv.move_delta[1] == 0 && mv.move_delta[2] == 0) {
      if (r.run_mode == RUN_REAL || r.run_mode == RUN_SKIP) app_run_refresh_tool(mv.move_end, 0);
      return RUN_GO_ON;
    }
    if (mv.move_delta[0] == 0 && mv.move_delta[1] == 0) r.pure_z = 1;
  }
  if (arc && mv.arc_length == 0) return RUN_GO_ON;
  nc_note_move_without_tool();
  // 13. The control point follows the move.
  app_set_control_point(mv.move_end);
  tool_need_stats.pending = 1;
  // 14. Path drawing.
  if (((r.run_mode == RUN_REAL || r.run_mode == RUN_SKIP) && display_options.path_while_cutting) ||
      (r.run_mode == RUN_SHOW_RESULT && display_options.path_in_result)) {
    const PathPens& pens = gdi_objects.cut_path_pens;
    view_draw_move_path(pens.solid, pens.dot, pens.dash_dot);
    app_run_show_view_throttled();
  }
  return RUN_MOVE;
}

int app_run_step_prepared_move(PlatWindow window) {
  RunState& r = run_state;
  // 15. Step the move.
  if ((r.fast_engine ? app_run_fast_move(window) : app_run_move_steps(window)) == RUN_END) return RUN_END;
  app_run_finish_move();
  return RUN_GO_ON;
}

void app_run_finish_move() {
  RunState& r = run_state;
  if (r.interference_state == 1) {
    app_write_interference_entry();
    // A run that never pauses at a logged contact starts the next block clean,
    // so that only blocks with contacts get an entry.
    if (r.optimise_output || r.alarm_log_mode || run_unattended()) r.interference_state = 0;
  }
}

int app_run_may_read_ahead() {
  const RunState& r = run_state;
  // Only runs that never pause before a block (nobody to resume them, no
  // synchronisation, no wait file) and draw nothing while they cut: the
  // tests before each block then only clear flags or end the run.
  return run_unattended() && !sync_configured() && !r.wait_pending && !r.paused && !r.stopped_by_alarm &&
         r.run_mode == RUN_SHOW_RESULT && !r.optimise_output && !nc_reader_plugin_active() &&
         nc_step_flags.end_state == 0 && nc_alarm.code == 0 && comp_off() &&
         controller_def.g00_mode != G00_UNKNOWN;
}

void app_run_read_block() { step_block(); }
