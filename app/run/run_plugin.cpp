// The simulation plug-in run: the interpreter reads the program block by
// block as in a normal run, and every move goes to the simulation module of
// the command's slot, which cuts the work grid itself. Such a run never
// pauses and tests no keys; it ends at the end of the program, at an NC alarm
// or when the module answers 0 (quietly) or a negative alarm code.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/services/alarms.h"
#include "config/state.h"
#include "app/plugins/plugin.h"
#include "app/services/progress.h"
#include "app/run/run.h"
#include "app/services/shell.h"
#include "app/services/sounds.h"
#include "config/startup_options.h"
#include "app/run/sync.h"
#include "config/controller.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "nc/plugin_tool.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/cursor.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/cut.h"
#include "work/work.h"

namespace {

// Most steps one move is divided into: a broken step length cannot hang the run.
constexpr double MAX_STEPS = 1e7;

// Gates every redraw, the focus change and the window drawing context of this run, so a run
// without a window or in automatic mode touches none of them.
bool interactive(PlatWindow window) { return window && !app_state.automatic_mode; }

// The current tool, its length and its holder go to the module (and may come back changed).
void offer_tool(const PluginSimSlots& s, int slot) {
  // The module gets pointers straight into current_tool for the diameter, corner_e, corner_f, the
  // effective length, the length dimensions and the arbor arrays, so what it writes there stays.
  // The codes, shift, pen and the small arrays are local copies, and changes to those are dropped.
  CurrentTool& ct = current_tool;
  cut_derive_tool_dimensions(&ct.tool);
  if (s.get_tool[slot]) {
    ToolRecord& t = ct.tool;
    int32_t code = 0;
    float corner[2] = {}, bottom[2] = {t.bottom_angle, t.tip_flat_diameter}, side[2] = {}, extra[2] = {};
    cut_export_plugin_tool(t, &code, corner, side, extra);
    float shift = ct.length_offset;
    int32_t pen = ct.pen;
    s.get_tool[slot](&code, &t.diameter, corner, &t.corner_e, &t.corner_f, bottom, side, extra,
                     &t.effective_length, &shift, &pen);
  }
  if (s.get_tool_len[slot]) {
    ToolLengthRecord& l = ct.length;
    int32_t kind = l.kind;
    float triple[3] = {};
    cut_export_plugin_length(l, triple);
    s.get_tool_len[slot](&kind, &l.stick_out, &l.neck_length, &l.taper_length, triple);
  }
  if (s.get_arbor[slot]) {
    ArborRecord& a = ct.arbor;
    int32_t defined = a.defined, kind = a.kind, count = a.count;
    s.get_arbor[slot](&defined, &kind, &count, a.diameter, a.length, a.taper);
  }
}

// The threshold holds for X and Y separately, not for the length in the plane: a delta of (0.08,
// 0.08) is about 0.113 long and still fails, while (0.11, 0) passes.
bool moves_in_plane(const NcMove& mv) { return std::fabs(mv.move_delta[0]) > 0.1 || std::fabs(mv.move_delta[1]) > 0.1; }

// One call of CUTWORK; its ok value.
int cut_work(const PluginSimSlots& s, int slot, int motion, const double start[3], const double end[3],
             const double centre[3]) {
  // The module takes its arguments by address, so the line, plane, feed and points are copied
  // first; a module that writes to them cannot alter the interpreter's state or the move being
  // stepped.
  int line = nc_block_state.move_line_no;
  int plane = nc_modal_state.plane;
  double feed = nc_modal_state.feed;
  double a[3], b[3], c[3];
  std::memcpy(a, start, sizeof a);
  std::memcpy(b, end, sizeof b);
  std::memcpy(c, centre, sizeof c);
  // Starts at 0, so a module that leaves ok untouched ends the run quietly.
  int ok = 0;
  s.cut_work[slot](&line, &motion, a, b, c, &plane, &feed, nc_plugin_element.pass_through, &ok);
  return ok;
}

// The current move to the module, whole or in move-pitch steps. The module's
// result: > 0 go on, 0 stop quietly, < 0 stop with that alarm.
int cut_current_move(const PluginSimSlots& s, int slot, const int path_type[3], int* result) {
  RunState& r = run_state;
  NcMove& mv = nc_move;
  const int motion = nc_block_state.motion;
  const bool arc = motion == NC_ARC_CW || motion == NC_ARC_CCW;
  const int n_ax = nc_modal_state.plane_axes[2];
  for (int k = 0; k < 3; ++k) mv.move_delta[k] = mv.move_end[k] - mv.move_start[k];
  // Leaves before the control point moves, unlike the length test further down, which passes over
  // a tiny move only after the position has followed it.
  if (arc && mv.arc_length == 0) return RUN_GO_ON;
  std::memcpy(r.previous_point, r.control_point, sizeof r.previous_point);
  app_set_control_point(mv.move_end);
  if (display_options.path_in_result) {
    const PathPens& pens = gdi_objects.cut_path_pens;
    view_draw_move_path(pens.solid, pens.dot, pens.dash_dot);
  }
  if (arc) {
    // The depth change and the arc length are the two legs of a right triangle: an arc length of
    // 30 with a depth change of 40 gives 50.
    const double d = mv.move_delta[n_ax];
    r.move_length = std::sqrt(d * d + mv.arc_length * mv.arc_length);
  } else {
    r.move_length = std::sqrt(mv.move_delta[0] * mv.move_delta[0] + mv.move_delta[1] * mv.move_delta[1] +
                              mv.move_delta[2] * mv.move_delta[2]);
  }
  // Written as a negated comparison so that a NaN length is caught too; with infinity also
  // excluded, the step count below is computed from a finite number.
  if (!(r.move_length >= controller_def.increment_tolerance) || !std::isfinite(r.move_length)) return RUN_GO_ON;
  const bool straight = motion == NC_RAPID || motion == NC_LINEAR;
  bool whole = straight && moves_in_plane(mv);
  // path_type[0] admits arcs at all, [1] those whose third plane axis is not 2, and [2] those that
  // also move along that axis. With 1, 0, 1 a helix about axis 2 goes whole, but no arc about
  // another axis does.
  if (arc && path_type[0] && (n_ax == 2 || path_type[1]) && (mv.move_delta[n_ax] == 0 || path_type[2])) whole = true;
  if (whole) {
    *result = cut_work(s, slot, motion, mv.move_start, mv.move_end, mv.move_centre);
    return *result > 0 ? RUN_GO_ON : RUN_END;
  }
  const bool pure_z = straight && mv.move_delta[0] == 0 && mv.move_delta[1] == 0;
  double n = 1;
  const double step = pitch_settings.move_step;
  // Adding 0.99 before truncating rounds up, except for a remainder of less than about a hundredth
  // of a step: length 10 at step 3 gives 4.32, so 4 steps, and length 9 gives 3.99, so 3. The
  // clamp keeps at least one step and a count that fits an int.
  if (!pure_z && step > 0 && std::isfinite(step)) n = std::clamp(std::trunc(r.move_length / step + 0.99), 1.0, MAX_STEPS);
  const int steps = static_cast<int>(n);
  double from[3];
  std::memcpy(from, mv.move_start, sizeof from);
  for (int i = 1; i <= steps; ++i) {
    double to[3];
    // The last step takes the end point itself, so rounding in the interpolation leaves no gap
    // before the next move.
    for (int k = 0; k < 3; ++k) to[k] = i == steps ? mv.move_end[k] : mv.move_start[k] + mv.move_delta[k] * i / steps;
    std::memcpy(r.previous_point, from, sizeof r.previous_point);
    // The control point follows each step, so when the module stops the run here, end_plugin_run
    // records this step's end as the position and not the end of the whole move.
    app_set_control_point(to);
    *result = cut_work(s, slot, NC_LINEAR, from, to, mv.move_centre);
    if (*result <= 0) return RUN_END;
    std::memcpy(from, to, sizeof from);
  }
  return RUN_GO_ON;
}

// The block loop; the module's last result (1 while nothing stopped it).
int run_blocks(PlatWindow window, const PluginSimSlots& s, int slot, const int path_type[3]) {
  int result = 1;
  // Tested before each step only, so the block that sets the end state is still carried out, with
  // its tool change and its move.
  while (nc_step_flags.end_state < 2) {
    nc_step_block();
    if (nc_alarm.code > 0) break;
    const NcStepFlags& f = nc_step_flags;
    if (!f.program_started || f.no_move) continue;
    if (cutter_comp.lookahead_blocks != 0 && nc_is_move_deferred()) continue;
    if (nc_block_state.tool_no != 0) {
      app_run_tool_change(window);
      // Must follow the tool change, which selects the new tool into current_tool. Where the
      // change only prepares a tool, the module is offered the current one again.
      offer_tool(s, run_state.plugin_index);
      if (interactive(window)) {
        view_project_work_grid();
        redraw_flags.full_render = 1;
        plat_invalidate(window, nullptr);
        plat_update_window(window);
        if (app_state.tool_window && plat_is_window(app_state.tool_window))
          plat_invalidate(app_state.tool_window, nullptr);
      }
    }
    // Comes after the tool change, so that a tool called in such a block still takes effect
    // although the block cuts nothing.
    if (nc_step_is_g92_block() || nc_step_is_g68_block()) continue;
    nc_transform_block();
    // A run command dispatched from here is turned away, because app_run_inside is set around the
    // whole loop.
    if (app_state.pump_enabled) app_pump_messages();
    if (cut_current_move(s, slot, path_type, &result) == RUN_END) break;
  }
  return result;
}

// 1 when some node's height differs from the first node's.
bool work_was_cut() {
  const float* z = work_layers.z;
  if (!z) return false;
  // Stops at the first difference; a flat grid is read to its end, and a grid of one node counts
  // as not cut.
  for (int64_t k = 1; k < work_grid.cell_count; ++k)
    if (z[k] != z[0]) return true;
  return false;
}

void end_plugin_run(PlatWindow window, const PluginSimSlots& s, int slot, int result) {
  RunState& r = run_state;
  if (s.end[slot]) s.end[slot]();
  app_close_run_program();
  if (work_was_cut()) work_grid.state = WORK_CHANGED;
  // Set before the test below, so that a program that never started is handled as an NC alarm; it
  // replaces a code already there.
  if (!nc_step_flags.program_started) nc_alarm.code = NC_ALARM_START_CODE_MISSING;
  if (result < 0 || nc_alarm.code > 0) {
    InterferenceRecord& ir = interference_record;
    ir = InterferenceRecord();
    ir.tool = current_tool.number;
    ir.min_radius = ir.max_radius = ir.min_height = ir.max_height = 0.0;
    // The stop position has to be copied before the control point goes back to the program start
    // in the next statement, or it would be lost.
    std::memcpy(ir.position, r.control_point, sizeof ir.position);
    app_set_control_point(nc_move.program_start);
    std::memcpy(work_placement.work_offset, app_run_start_offset, sizeof work_placement.work_offset);
  } else if (interference_record.tool >= 0) {
    // After a clean end, a contact left in the record is cleared and the tool window repainted.
    interference_record.tool = -1;
    if (app_state.tool_window && plat_is_window(app_state.tool_window)) plat_invalidate(app_state.tool_window, nullptr);
  }
  r.interference_code = 0;
  r.run_mode = RUN_IDLE;
  r.move_state = MOVE_IDLE;
  if (nc_alarm.code > 0) {
    if (app_state.sound_on) app_play_alarm_sound();
    // NC alarms are shifted by 100, so NC alarm 5 is reported as 105 while a module answer of -5
    // is reported as 5. An NC alarm takes precedence over a negative answer.
    r.interference_code = 100 + nc_alarm.code;
    app_report_alarm(window, r.alarm_log_mode, app_state.nc_path, r.interference_code);
  } else if (result < 0) {
    // A negative answer is the alarm code the module found (-7 an overload, ...).
    r.interference_code = result == INT32_MIN ? 0 : -result;
    // INT32_MIN has no positive counterpart and negating it would overflow, which is why it is
    // reported as 0.
    app_report_alarm(window, r.alarm_log_mode, app_state.nc_path, r.interference_code);
  }
  if (interactive(window)) {
    view_paint_positions(1);
    view_project_work_grid();
    redraw_flags.full_render = 1;
    plat_invalidate(window, nullptr);
    plat_update_window(window);
  }
}

}  // namespace

const PathPens* app_reader_path_pens() {
  if (!plugin_active_read_path()) return nullptr;
  const PluginReaderSlots& rd = plugin_registry.read;
  const int s = rd.active_reader;
  const int c = nc_plugin_element.colour;
  // The slot is compared with its limit before it indexes the colour counts. Colours count from 0,
  // so a reader with 3 colours accepts 0 to 2. The pens returned belong to gdi_objects.
  if (s >= VIEW_READER_SLOTS || rd.path_colour_count[s] < 1 || c < 0 || c >= rd.path_colour_count[s] ||
      c >= VIEW_READER_COLOURS)
    return nullptr;
  return &gdi_objects.reader_path_pens[s][c];
}

// Shared with the normal run. Both callers reset the interpreter first, since a reader's start
// point is written over the positions set up by then.
void app_open_run_program() {
  if (!nc_reader_plugin_active()) {
    nc_open_program();
    return;
  }
  cut_open_reader_plugin_tool();
  // The reader's start point becomes the control point, the previous point
  // and the interpreter's start and current positions.
  PluginToolState& st = plugin_tool_state;
  // Without a start point the run begins at the control point, from which the caller has already
  // set the positions.
  if (!st.has_start_point) return;
  const double* p = st.start_point;
  app_set_control_point(p);
  std::memcpy(run_state.previous_point, p, sizeof run_state.previous_point);
  NcMove& mv = nc_move;
  for (int k = 0; k < 3; ++k) {
    mv.program_start[k] = mv.start_point[k] = mv.end_point[k] = p[k];
    mv.move_start[k] = mv.move_end[k] = p[k];
    nc_modal_state.prog_pos[k] = p[k];
  }
}

void app_close_run_program() {
  if (plugin_active_read_path()) plugin_close_active_reader();
  else nc_close_program();
}

intptr_t app_run_plugin_simulation(PlatWindow window, int command) {
  const int slot = command - CMD_SIM_PLUGIN_1;
  if (slot < 0 || slot >= PLUGIN_SLOTS || app_run_inside || app_run_active()) return 0;
  const PluginSimSlots& s = plugin_registry.sim;
  // Only these two functions are required; every other slot function is optional and tested before
  // it is called.
  if (slot >= s.count || !s.module[slot] || !s.get_work[slot] || !s.cut_work[slot]) {
    // Only the command line reaches a slot without a module: its batch run cannot be done.
    if (startup_options.batch_run_state > 0)
      app_log_line(app_state.nc_path +
                   (app_state.english_ui ? plat_format(" - the simulation plug-in of slot %d is not loaded; the program was not run", slot + 1)
                                         : plat_format(" - スロット%dのシミュレーションプラグインが読み込まれていないため、実行しませんでした", slot + 1)));
    return 0;
  }
  if (work_grid.state == WORK_NONE || !work_layers.z) return 0;
  RunState& r = run_state;
  r.plugin_index = slot;
  // 1. Batch runs log their alarms.
  if (startup_options.batch_run_state > 4) {
    app_open_run_log();
    app_write_run_log(app_state.nc_path);
    r.alarm_log_mode = 1;
  } else {
    r.alarm_log_mode = 0;
  }
  // Used up once the log mode is decided, so a later run does not log as a batch run because of
  // it.
  startup_options.batch_run_state = 0;
  // 2., 3.
  if (s.parameter[slot]) {
    int ok = 1;
    s.parameter[slot](&ok);
    // Nothing has been backed up or changed on screen yet, so a refusal here needs no undoing.
    if (ok == 0) return 0;
  }
  int path_type[3] = {1, 1, 1};
  if (s.path_type[slot]) s.path_type[slot](&path_type[0], &path_type[1], &path_type[2]);
  // 4.
  work_save_backup();
  PlatCursor previous = plat_set_cursor(plat_system_cursor(PLAT_CURSOR_WAIT));
  // 5. The work grid.
  WorkGrid& g = work_grid;
  // The extents, pitch and node counts go out as copies, so the module cannot resize the grid; the
  // three layers are handed over directly and are what it cuts.
  double max[3] = {g.max_x, g.max_y, g.top_z};
  double origin[3] = {g.origin_x, g.origin_y, g.bottom_z};
  double pitch = g.pitch;
  int nx = g.nx, ny = g.ny, ok = 0;
  s.get_work[slot](max, origin, &pitch, &nx, &ny, work_layers.z, work_layers.attr, work_layers.line, &ok);
  if (ok == 0) {
    plat_set_cursor(previous);
    return 0;
  }
  // 6.
  if (s.start[slot]) {
    ok = 1;
    s.start[slot](&ok);
    if (ok == 0) {
      // A module that refuses in its start function still gets its end call, while one that
      // refused the work grid does not.
      if (s.end[slot]) s.end[slot]();
      plat_set_cursor(previous);
      return 0;
    }
  }
  // Set only after the module has accepted the work and the start, so the refusals above leave no
  // run marked as active.
  r.run_mode = RUN_SHOW_RESULT;
  r.stopped_by_alarm = 0;
  // 7.
  offer_tool(s, slot);
  // 8. Interpreter, synchronisation block, program.
  nc_program.nc_path = app_state.nc_path;
  std::memcpy(nc_move.move_end, r.control_point, sizeof nc_move.move_end);
  nc_reset_interpreter();
  std::memcpy(r.previous_point, r.control_point, sizeof r.previous_point);
  // Kept so that end_plugin_run can put the work offset back after an alarm.
  std::memcpy(app_run_start_offset, work_placement.work_offset, sizeof app_run_start_offset);
  sync_run_started();
  app_open_run_program();
  if (interactive(window)) {
    plat_set_focus(window);
    view_begin_window_dc(window);
  }
  // 9..11.
  app_run_inside = 1;
  const int result = run_blocks(window, s, slot, path_type);
  app_run_inside = 0;
  if (interactive(window)) view_end_window_dc(window);
  // 12.
  end_plugin_run(window, s, slot, result);
  plat_set_cursor(previous);
  return 0;
}
