// Move stepping of a run: each executable move is divided into steps of the
// move step, the control point walks along it (arcs point by point on the
// circle), the per-step kernel cuts each step, and after each step the load is
// compared with the tool's limits and the contacts are judged by the check
// modes. The sounds follow what the tool does.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "config/state.h"
#include "app/plugins/plugin.h"
#include "app/services/progress.h"
#include "app/run/move_record.h"
#include "app/run/run.h"
#include "app/services/alarms.h"
#include "app/services/sounds.h"
#include "config/controller.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "files/opt_nc.h"
#include "nc/nc.h"
#include "platform/numbers.h"
#include "platform/window.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {

bool move_is_rapid() { return nc_block_state.motion == NC_RAPID; }
bool move_is_arc() { return nc_block_state.motion == NC_ARC_CW || nc_block_state.motion == NC_ARC_CCW; }
// A G00 move, or a feed at or above the rapid threshold.
bool move_is_rapid_like() { return move_is_rapid() || nc_modal_state.feed >= define_settings.rapid_feedrate; }
bool spindle_stopped_cut() { return nc_modal_state.spindle_dir == 0 && cut_result.cut != 0; }

bool sounds_play() { return app_state.sound_on && (run_state.run_mode == RUN_REAL || run_state.run_mode == RUN_SKIP); }
void loop_sound(const SoundBlock& s) {
  if (sounds_play()) app_play_sound_loop(s);
}

// The move state of a step that met no material: feeding or rapid in the air.
void air_state() {
  RunState& r = run_state;
  if (!move_is_rapid()) {
    if (r.move_state != MOVE_AIR_FEED) {
      if (r.move_state == MOVE_CUTTING) loop_sound(sound_bank.aircut1);
      r.move_state = MOVE_AIR_FEED;
    }
  } else if (r.move_state != MOVE_IDLE) {
    if (r.move_state == MOVE_CUTTING) loop_sound(sound_bank.aircut1);
    r.move_state = MOVE_IDLE;
  }
}

}  // namespace

bool app_run_window_in_front(PlatWindow window) { return window != 0 && plat_get_focus() == window; }

bool app_run_abort_key_down(PlatWindow window) {
  if (app_stop_signalled()) return true;
  return plat_key_down(run_state.abort_key) && sync_settings.mode == SYNC_NONE && app_run_window_in_front(window);
}

int app_cut_is_alarm() {
  const RunState& r = run_state;
  const CutResult& c = cut_result;
  if (!c.cut && c.rapid_contact <= 0) return 0;
  if (r.rapid_check >= 1 && move_is_rapid_like() && !(r.optimise_output && c.rapid_contact)) return 1;
  if (r.spindle_check >= 1 && spindle_stopped_cut()) return 1;
  if (c.arbor_hit || c.taper_hit || c.attachment_hit || c.length_hit || c.tip_hit) return 1;
  return r.overload ? 1 : 0;
}

namespace {

void step_move_state() {
  RunState& r = run_state;
  const CutResult& c = cut_result;
  if (!c.cut && c.rapid_contact <= 0) {
    // Feeding or rapid in the air: the air-cut loop takes over.
    if (!move_is_rapid()) {
      if (r.move_state != MOVE_AIR_FEED) {
        loop_sound(sound_bank.aircut1);
        r.move_state = MOVE_AIR_FEED;
      }
    } else if (r.move_state != MOVE_IDLE) {
      loop_sound(sound_bank.aircut1);
      r.move_state = MOVE_IDLE;
    }
    return;
  }
  if (app_cut_is_alarm()) {
    r.move_state = MOVE_ALARM;
    return;
  }
  if (r.move_state != MOVE_CUTTING) loop_sound(sound_bank.cutting1);
  r.move_state = MOVE_CUTTING;
}

const ToolLimitRecord* current_limit() {
  const int t = current_tool.number;
  if (t < 0 || t >= static_cast<int>(tool_table.limit.size())) return nullptr;
  const ToolLimitRecord& l = tool_table.limit[t];
  return l.kind != TOOL_LIMIT_NONE ? &l : nullptr;
}

void compute_load() {
  RunState& r = run_state;
  if (r.step_length > 0) {
    r.load_area = cut_result.volume / r.step_length;
    r.load_moment = cut_result.volume_moment / r.step_length;
  } else {
    r.load_area = r.load_moment = 0;
  }
}

// An exceeded limit of the current tool: LIMIT and LIMITS stop the run with
// the overload alarm, LIMIT P and LIMITS P log the step in their own logs and
// go on (a log that cannot be opened gets no lines).
void exceed_limit(const ToolLimitRecord& lim, int dir, double compared) {
  RunState& r = run_state;
  if (lim.kind == TOOL_LIMIT || lim.kind == TOOL_LIMITS) {
    r.overload = 1;
    interference_record.tool = current_tool.number;
    interference_record.cut_kind = dir;
    std::memcpy(interference_record.position, r.control_point, sizeof interference_record.position);
  }
  if ((lim.kind == TOOL_LIMIT_P || lim.kind == TOOL_LIMITS_P) && out_open_limit_log(current_tool.number))
    out_write_limit_line(current_tool.number, nc_block_state.line_no, r.control_point, compared, dir);
}

// Load limits of the current tool after step i. An optimised run hands the
// step to the optimised output, which keeps its feeds within a removal-rate
// limit (LIMITS); a cross-section beyond an area limit (LIMIT) breaks the tool
// at any feed, so that limit holds in an optimised run too, for every step
// that cut (a rapid through material is written as a feed move): the run
// stops with the overload alarm rather than offer a program that its own
// verification refuses. The fast engine checks no load, on the moves it
// steps as on those it sweeps (a swept move has no cross-section to judge):
// its verdict does not depend on the shape of a move.
void check_load(int i) {
  RunState& r = run_state;
  if (r.fast_engine) return;
  const ToolLimitRecord* lim = current_limit();
  const int dir = cut_result.direction;
  if (r.optimise_output) {
    compute_load();
    out_add_optimizer_move(cut_result.cut || cut_result.rapid_contact ? OPT_MOVE_CUT : OPT_MOVE_AIR, i);
    if (!cut_result.cut || !lim || dir < 0 || dir > 3) return;
    if (lim->kind != TOOL_LIMIT) return;
    const double v = lim->value[dir];
    if (v > 0 && v < r.load_area) exceed_limit(*lim, dir, r.load_area);
    return;
  }
  if (move_is_rapid() || !cut_result.cut) return;
  if (!lim) return;
  compute_load();
  if (dir < 0 || dir > 3) return;
  const double v = lim->value[dir];
  if (!(v > 0)) return;
  double compared = r.load_area;
  if (lim->kind == TOOL_LIMITS || lim->kind == TOOL_LIMITS_P) {
    r.removal_rate = nc_modal_state.feed * r.load_area / 60.0;
    compared = r.removal_rate;
  }
  if (v < compared) exceed_limit(*lim, dir, compared);
}

// A stretch of steps passed over, to the optimised output: one move that
// removed nothing, ending at step last (point end), so that the cutting data
// holds one record for it rather than one per step. The next step that runs
// sets the control point and the cut result anew.
void report_far_stretch(int last, const double end[3]) {
  RunState& r = run_state;
  std::memcpy(r.control_point, end, sizeof r.control_point);
  cut_result.cut = 0;
  cut_result.rapid_contact = 0;
  cut_result.direction = CUT_DIR_NONE;
  r.load_area = r.load_moment = 0;
  out_add_optimizer_move(OPT_MOVE_AIR, last);
}

// One step of a point-list curve: the curve code has made the step's point
// the executable move (move_start the previous point, move_end the new one).
// 1 stops the walk for a contact, 2 for the abort key.
struct PointListWalk {
  PlatWindow window;
  int step_index;
  CutReachBox reach;  // valid when far steps may be passed over
  int far_last = 0;   // the last step passed over since a step ran (0 none)
  double far_end[3] = {};
};
int point_list_step(void* context, int last) {
  PointListWalk& w = *static_cast<PointListWalk*>(context);
  RunState& r = run_state;
  const NcMove& mv = nc_move;
  const WorkGrid& g = work_grid;
  const WorkLayers& L = work_layers;
  const int mode = r.run_mode;
  const int* ax = nc_modal_state.plane_axes;
  ++w.step_index;
  std::memcpy(r.previous_point, mv.move_start, sizeof r.previous_point);
  app_set_control_point(mv.move_end);
  double d[3];
  for (int k = 0; k < 3; ++k) d[k] = mv.move_end[k] - mv.move_start[k];
  // The load of the step divides by its own chord.
  r.step_length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  r.step_position[0] = mv.move_end[0] - g.origin_x;
  r.step_position[1] = mv.move_end[1] - g.origin_y;
  r.step_position[2] = mv.move_end[2];
  // A step that stays far from the work touches no node (as in the move
  // stepping, the first and the last step always run).
  if (w.reach.valid && w.step_index > 1 && !last &&
      cut_reach_distance(w.reach, mv.move_start) > r.step_length * (1 + 1e-9)) {
    w.far_last = w.step_index;
    std::memcpy(w.far_end, mv.move_end, sizeof w.far_end);
    return 0;
  }
  if (w.far_last > 0 && r.optimise_output) {
    report_far_stretch(w.far_last, w.far_end);
    app_set_control_point(mv.move_end);
  }
  w.far_last = 0;
  if (app_state.pump_enabled) app_pump_messages();
  if (mode == RUN_REAL || mode == RUN_SKIP) app_run_show_step_positions();
  cut_step_move(L.z, L.attr, L.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch, g.cell_area, mode,
                mode == RUN_SHOW_RESULT ? 0 : w.step_index, d[ax[0]], d[ax[1]], d[ax[2]]);
  check_load(w.step_index);
  step_move_state();
  // Redraw: run mode 1 after every step that is not in the air, else (and in
  // run mode 2) at the end of the curve or at an alarm (at once).
  const int alarm = r.move_state == MOVE_ALARM;
  if (mode == RUN_REAL && r.move_state != MOVE_AIR_FEED) app_run_redraw_step(alarm);
  else if ((mode == RUN_REAL || mode == RUN_SKIP) && (last || alarm)) app_run_redraw_step(alarm);
  if (mode == RUN_SKIP && !last && r.move_state != MOVE_ALARM) return 0;
  if (r.move_state == MOVE_ALARM && app_collect_interference_kinds()) return 1;
  if (app_run_abort_key_down(w.window)) {
    app_abort_running_run();
    return 2;
  }
  return 0;
}

// The longest distance the control point moves in one step of the move: the
// increment of a straight move; for an arc the turn at the larger radius,
// the radius change and the rise along the normal. A tilted circle's points
// are the unit direction of cos u + sin v: it turns at most sqrt(l1 / l0)
// times the angle, l0 <= l1 the eigenvalues of the Gram matrix of u and v.
// 0 when there is no bound (a degenerate circle).
double move_step_bound(const double inc[3], int steps, bool arc, bool rotated, int a, int b, int n_ax) {
  const NcMove& mv = nc_move;
  if (!arc) return std::sqrt(inc[0] * inc[0] + inc[1] * inc[1] + inc[2] * inc[2]);
  if (steps < 1) return 0;
  const double radius = std::max(std::fabs(mv.arc_start_radius), std::fabs(mv.arc_end_radius));
  const double grow = std::fabs(mv.arc_end_radius - mv.arc_start_radius) / steps;
  const double turn = radius * std::fabs(run_state.angle_step);
  double bound;
  if (!rotated) {
    const double* sd = mv.arc_start_dir;
    const double dir = std::sqrt(sd[a] * sd[a] + sd[b] * sd[b]);
    bound = dir * (turn + grow) + std::fabs(inc[n_ax]);
  } else {
    const double *u = mv.arc_start_dir, *v = mv.arc_axis, *w = mv.arc_normal;
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2], vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const double uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const double mid = (uu + vv) / 2, half = std::sqrt((uu - vv) * (uu - vv) / 4 + uv * uv);
    const double l0 = mid - half, l1 = mid + half;
    if (!(l0 > 1e-12 * l1)) return 0;
    const double lift = std::fabs(mv.helix_lift) / steps * std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    bound = turn * std::sqrt(l1 / l0) + grow + lift;
  }
  return std::isfinite(bound) ? bound : 0;
}

}  // namespace

void app_update_move_state() { step_move_state(); }

int app_move_step_count(double move_length, double move_step, int scribing, double diameter) {
  if (!(move_length > 0) || !std::isfinite(move_length)) return 1;
  double n = 1;
  if (move_step > 0 && std::isfinite(move_step)) n = std::ceil(move_length / move_step);
  if (scribing && diameter > 0 && std::isfinite(diameter)) n = std::max(n, std::trunc(2 * move_length / diameter + 0.99));
  // A step count beyond the int range (a tiny step on a huge move) is capped;
  // the steps then grow, the move is still cut end to end.
  constexpr double cap = 1 << 30;
  if (!(n >= 1)) n = 1;
  if (n > cap) n = cap;
  return static_cast<int>(n);
}

int32_t app_check_interference_stop() {
  const RunState& r = run_state;
  const CutResult& c = cut_result;
  if (r.rapid_check == RAPID_STOP && move_is_rapid_like()) return 1;
  if (r.arbor_check == ARBOR_STOP && (c.taper_hit || c.attachment_hit || c.arbor_hit)) return 1;
  if (r.length_check == LENGTH_STOP && c.length_hit) return 1;
  if (r.tip_check == TIP_STOP && c.tip_hit) return 1;
  if (r.spindle_check == SPINDLE_STOP && spindle_stopped_cut()) return 1;
  return 0;
}

namespace {

// The pause-and-log contacts of the last step (recorded when record is
// set): 0 log and go on, 1 stop.
int32_t interference_kinds(bool record) {
  RunState& r = run_state;
  const CutResult& c = cut_result;
  if (!r.any_check_pauses) return 1;
  // Flags in report order: rapid, arbor, over_length, over_chip, taper, too_fast, spindle_stop, attachment.
  uint8_t* k = r.interference_kinds.kind;
  int set = 0;
  auto flag = [&](int index) {
    set = 1;
    if (!record) return;
    k[index] = 1;
    if (r.interference_state == 0) r.interference_state = 1;
  };
  if (r.arbor_check == ARBOR_PAUSE_LOG) {
    if (c.taper_hit) flag(4);
    else if (c.attachment_hit) flag(7);
    else if (c.arbor_hit) flag(1);
  }
  if (r.length_check == LENGTH_PAUSE_LOG && c.length_hit) flag(2);
  if (r.tip_check == TIP_PAUSE_LOG && c.tip_hit) flag(3);
  if (r.spindle_check == SPINDLE_PAUSE_LOG && spindle_stopped_cut()) flag(6);
  if (r.rapid_check == RAPID_PAUSE_LOG) {
    if (move_is_rapid()) flag(0);
    else if (nc_modal_state.feed >= define_settings.rapid_feedrate) flag(5);
  }
  if (app_check_interference_stop()) return 1;
  return set ? 0 : 1;
}

}  // namespace

int32_t app_collect_interference_kinds() { return interference_kinds(true); }

int app_cut_stops_run() { return app_cut_is_alarm() && interference_kinds(false); }

namespace {

// What the stepping does with the current move.
enum MoveKind { KIND_PATH, KIND_POINT_LIST, KIND_IGNORED, KIND_AIR, KIND_SHORT, KIND_STEPS };

// The kind of the current move and, for a move that may be stepped, its
// length. Changes nothing.
MoveKind move_kind(double* length) {
  const RunState& r = run_state;
  const NcMove& mv = nc_move;
  if (r.run_mode >= RUN_TOOL_TIP_PATH) return KIND_PATH;
  if (nc_block_state.motion == NC_POINT_LIST) return KIND_POINT_LIST;
  if (define_settings.ignore_g00 && move_is_rapid()) return KIND_IGNORED;
  const int n_ax = nc_modal_state.plane_axes[2];
  const bool arc = move_is_arc();
  const bool rotated = nc_transform_state.rotation_state == 2;
  // The tool tip stays above the work.
  const double lift = work_placement.work_offset[2] - current_tool.length_offset;
  const double tip_start = mv.move_start[2] + lift, tip_end = mv.move_end[2] + lift;
  const bool normal_is_z = n_ax == 2;
  const bool air = (r.pure_z && mv.move_delta[2] > 0) ||
                   ((!arc || normal_is_z) && tip_start > work_grid.top_z && tip_end > work_grid.top_z &&
                    current_tool.tool.kind != TOOL_KEGAKI);
  if (air) return KIND_AIR;
  double l;
  if (arc) {
    const double d = rotated ? mv.helix_lift : mv.move_delta[n_ax];
    l = std::sqrt(d * d + mv.arc_length * mv.arc_length);
  } else {
    l = std::sqrt(mv.move_delta[0] * mv.move_delta[0] + mv.move_delta[1] * mv.move_delta[1] +
                  mv.move_delta[2] * mv.move_delta[2]);
  }
  *length = l;
  if (!(l >= controller_def.increment_tolerance) || !std::isfinite(l)) return KIND_SHORT;
  return KIND_STEPS;
}

// The steps of the current move.
struct StepPlan {
  int steps = 1;
  double inc[3] = {};
  bool arc = false, rotated = false;
  int a = 0, b = 1, n_ax = 2;
  // Steps that stay far from the work touch no node: a long move passes over
  // them (the first and the last step always run), so that a move to a huge
  // coordinate ends in bounded time. The optimised output and its cutting
  // data get the stretch as one move that removed nothing.
  bool pass_over = false;
  CutReachBox reach;
  double bound = 0;
};

// Steps 5 to 7 of the current move of the given length: the step count and
// increments, the arc's angle step and the volume correction of a single
// short step; the move's data for the kernel.
void plan_steps(StepPlan& P, double length) {
  RunState& r = run_state;
  const NcMove& mv = nc_move;
  P.a = nc_modal_state.plane_axes[0];
  P.b = nc_modal_state.plane_axes[1];
  P.n_ax = nc_modal_state.plane_axes[2];
  P.arc = move_is_arc();
  P.rotated = nc_transform_state.rotation_state == 2;
  r.move_length = length;
  // 5. Steps.
  P.steps = app_move_step_count(r.move_length, pitch_settings.move_step, current_tool.tool.kind == TOOL_KEGAKI,
                                current_tool.tool.diameter);
  const int steps = P.steps;
  r.step_length = r.move_length / steps;
  // 6. Increments.
  for (int k = 0; k < 3; ++k) P.inc[k] = mv.move_delta[k] / steps;
  if (P.arc) {
    r.angle_step = mv.arc_sweep / steps;
    if (nc_block_state.motion == NC_ARC_CW) r.angle_step = -r.angle_step;
  }
  // 7. Volume correction of a single short step.
  VolumeCorrection& vc = volume_correction;
  vc.enabled = 0;
  if (steps == 1 && !r.pure_z && optimize_settings.peak_filter == 1 && current_tool.tool.kind != TOOL_TAPERBALL &&
      0.2 * work_grid.pitch > r.step_length && work_grid.cell_area > 0) {
    const double dx = mv.move_delta[0], dy = mv.move_delta[1];
    vc.enabled = 1;
    vc.min_depth = 5 * r.step_length;
    vc.max_edge_distance = std::sqrt(dx * dx + dy * dy);
    vc.factor = (dx * dx + dy * dy) / work_grid.cell_area;
  }
  nc_fill_cut_move_info();
  P.bound = move_step_bound(P.inc, steps, P.arc, P.rotated, P.a, P.b, P.n_ax);
  P.pass_over = cut_reach_box(&P.reach) && P.bound > 0;
}

// The control point of step i of the current move.
void point_of(const StepPlan& P, int i, double p[3]) {
  const NcMove& mv = nc_move;
  const RunState& r = run_state;
  const int a = P.a, b = P.b, n_ax = P.n_ax;
  if (i == P.steps) {
    std::memcpy(p, mv.move_end, 3 * sizeof(double));
  } else if (!P.arc) {
    for (int k = 0; k < 3; ++k) p[k] = mv.move_start[k] + i * P.inc[k];
  } else {
    const double t = static_cast<double>(i) / P.steps;
    const double th = i * r.angle_step;
    const double rad = (1 - t) * mv.arc_start_radius + t * mv.arc_end_radius;
    const double c = std::cos(th), s = std::sin(th);
    if (!P.rotated) {
      const double* sd = mv.arc_start_dir;
      std::memcpy(p, mv.move_start, 3 * sizeof(double));
      p[a] = mv.move_centre[a] + rad * (c * sd[a] - s * sd[b]);
      p[b] = mv.move_centre[b] + rad * (c * sd[b] + s * sd[a]);
      p[n_ax] = mv.move_start[n_ax] + i * P.inc[n_ax];
    } else {
      view_get_point_on_circle(mv.move_centre, mv.arc_start_dir, mv.arc_axis, mv.arc_normal, rad, c, s,
                               mv.helix_lift * t, p);
    }
  }
}

// 1, 2, 3. The point before the step, the control point and the step's
// position relative to the grid origin.
void set_step(const double before[3], const double p[3]) {
  RunState& r = run_state;
  std::memcpy(r.previous_point, before, sizeof r.previous_point);
  app_set_control_point(p);
  r.step_position[0] = p[0] - work_grid.origin_x;
  r.step_position[1] = p[1] - work_grid.origin_y;
  r.step_position[2] = p[2];
}

// The run controller's part of the steps of a move, after each cut.
struct StepTaker {
  PlatWindow window;
  bool stop = false;  // a contact stops the run

  // 5 to 9 after the cut of step i at p: true when the move ends here.
  bool after_cut(const StepPlan& P, int i, const double p[3]) {
    RunState& r = run_state;
    const int mode = r.run_mode;
    // 5, 6. Load and move state.
    check_load(i);
    step_move_state();
    // 7. Redraw: run mode 2 at the end of the move (or at an alarm), run
    // mode 1 after every step that cuts or meets an alarm; an alarm at once.
    if (mode == RUN_SKIP && i < P.steps && r.move_state != MOVE_ALARM) return false;
    if (mode == RUN_SKIP || (mode == RUN_REAL && (r.move_state == MOVE_CUTTING || r.move_state == MOVE_ALARM)))
      app_run_redraw_step(r.move_state == MOVE_ALARM);
    // 8. Alarm contact: the per-step report and the decision.
    if (r.move_state == MOVE_ALARM) {
      if (!r.report_file) app_open_interference2_log();
      if (r.report2_enabled && r.report_file) {
        app_write_interference2_line();
        app_write_interference2_step(i, P.steps, p);
      }
      if (app_collect_interference_kinds()) {
        stop = true;
        return true;
      }
    }
    // 9. Abort key.
    if (app_run_abort_key_down(window)) {
      app_abort_running_run();
      return true;
    }
    return false;
  }

  // The outcome of the move after its last step (or the step that ended it).
  int move_outcome() const {
    const RunState& r = run_state;
    if (r.stopped_by_alarm || (r.move_state == MOVE_ALARM && (stop || app_collect_interference_kinds())))
      return RUN_END;
    return RUN_GO_ON;
  }
};

// A block of the current batch: the move being stepped (the first) or one
// that the interpreter read ahead.
enum BatchMoveKind { BATCH_NO_MOVE, BATCH_OTHER_MOVE, BATCH_STEPS };
struct BatchMove {
  MoveRecord record;
  BatchMoveKind kind = BATCH_NO_MOVE;
  StepPlan plan;
  int first = 0, count = 0;  // its steps in the batch
  int next_i = 1;            // the move's next step after those in the batch
  double next_before[3] = {};
};
// A step of the batch: its number in its move and its points.
struct BatchPoint {
  int i = 0;
  double before[3] = {}, p[3] = {};
};

struct ReadAhead {
  std::vector<BatchMove> moves;
  std::vector<BatchPoint> points;
  // A block read ahead that had to wait for the moves before it: the state
  // the interpreter left after reading it, put back when the block loop
  // comes to it.
  MoveRecord waiting;
  bool block_waits = false;
};
ReadAhead ahead;
// A move of a batch is being stepped as it stands: it cuts no batch of its own.
bool stepping_in_batch = false;

// Moves the batch may hold (each keeps a record).
constexpr size_t MAX_BATCH_MOVES = 512;

// Passes over the steps from i on that cannot reach the work (the first and
// the last step always run): i and before move on to the next step that
// may; true when any were passed over.
bool pass_over_far_steps(const StepPlan& P, int& i, double before[3]) {
  if (!P.pass_over || i <= 1 || i >= P.steps) return false;
  const int far = cut_far_steps(P.reach, before, P.bound);
  if (far <= 0) return false;
  const int next = far >= P.steps - i ? P.steps : i + far;
  point_of(P, next - 1, before);
  if (run_state.optimise_output) report_far_stretch(next - 1, before);
  i = next;
  return true;
}

// Adds up to max_steps steps of the move of plan P from step i on (the
// control point before it at before), passing over the far ones like the
// step loop; i and before move on. Returns the steps added.
int add_move_steps(const StepPlan& P, int& i, double before[3], int max_steps) {
  const int mode = run_state.run_mode;
  const WorkLayers& L = work_layers;
  const WorkGrid& g = work_grid;
  int added = 0;
  while (i <= P.steps && added < max_steps) {
    if (pass_over_far_steps(P, i, before)) continue;
    BatchPoint bp;
    bp.i = i;
    std::memcpy(bp.before, before, sizeof bp.before);
    point_of(P, i, bp.p);
    set_step(bp.before, bp.p);
    cut_batch_add_step(L.z, L.attr, L.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch, g.cell_area, mode,
                       mode == RUN_SHOW_RESULT ? 0 : i, P.inc[P.a], P.inc[P.b], P.inc[P.n_ax]);
    ahead.points.push_back(bp);
    std::memcpy(before, bp.p, 3 * sizeof(double));
    ++added;
    ++i;
  }
  return added;
}

// Whether the current move may be cut whole: the run controller's side
// of its steps allows it (run mode 3, no load limits or optimised output
// (they read every step), no check that a step's cut alone turns into an
// alarm (a rapid, or a cut with the spindle stopped)), and so do the
// kernel's conditions that hold for every such move with this tool and
// these checks (cut_lowest_possible; cut_lowest_move decides the rest).
bool whole_move_possible(const StepPlan& P) {
  const RunState& r = run_state;
  if (P.arc || P.steps < 2 || r.run_mode != RUN_SHOW_RESULT || r.optimise_output) return false;
  // The fast engine sweeps the other tools' moves.
  if (r.fast_engine && current_tool.tool.kind != TOOL_RADIUS) return false;
  if (current_limit()) return false;
  if (r.rapid_check >= 1 && move_is_rapid_like()) return false;
  if (r.spindle_check >= 1 && nc_modal_state.spindle_dir == 0) return false;
  if (nc_block_state.motion != NC_RAPID && nc_block_state.motion != NC_LINEAR) return false;
  return cut_lowest_possible() != 0;
}

// Reads blocks ahead of the cut and adds their moves' steps to the batch,
// up to budget steps: the block loop's work on each block up to its
// stepping is done now (the interpreter's side), the run controller's
// part when its steps are taken.
void read_ahead(PlatWindow window, int budget) {
  RunState& r = run_state;
  while (budget > 0 && ahead.moves.size() < MAX_BATCH_MOVES && cut_batch_room() > 0 && app_run_may_read_ahead() &&
         cut_batch_possible(r.run_mode)) {
    app_run_read_block();
    const int prepared = app_run_prepare_move(window, true);
    if (prepared == RUN_BLOCK_WAITS || prepared == RUN_END) {
      app_run_hold_read_block();
      return;
    }
    BatchMove bm;
    double length = 0;
    if (prepared == RUN_MOVE) {
      const MoveKind kind = move_kind(&length);
      bm.kind = kind == KIND_STEPS ? BATCH_STEPS : BATCH_OTHER_MOVE;
    }
    if (bm.kind == BATCH_STEPS) plan_steps(bm.plan, length);
    // A straight move that may be cut whole ends the batch: it is cut
    // after the batch's steps, when its turn comes.
    const bool whole = bm.kind == BATCH_STEPS && whole_move_possible(bm.plan);
    if (whole) bm.kind = BATCH_OTHER_MOVE;
    bm.record.capture();
    bm.first = static_cast<int>(ahead.points.size());
    if (bm.kind == BATCH_STEPS) {
      std::memcpy(bm.next_before, nc_move.move_start, sizeof bm.next_before);
      bm.count = add_move_steps(bm.plan, bm.next_i, bm.next_before, std::min(budget, cut_batch_room()));
      budget -= bm.count;
    }
    ahead.moves.push_back(std::move(bm));
    ++app_run_moves_read_ahead;
    if (whole) return;
    // A move that does not fit ends the batch: its other steps follow it.
    const BatchMove& added = ahead.moves.back();
    if (added.kind == BATCH_STEPS && added.next_i <= added.plan.steps) return;
  }
}

// Steps of one batch (CutPool.batch_nodes of work).
int batch_steps_wanted() { return cut_batch_steps(1 << 30, work_grid.pitch); }

// ---- Whole moves in batches over the workers ----
//
// In an unattended run the straight moves that are cut whole are cut in
// batches of moves (cut_moves_add_whole): the interpreter reads the blocks
// after the current move, their moves cut whole join the batch, and the
// moves that cut nothing are taken in their turn; any other move (or one
// that does not fit) ends the batch and has its own turn after it. The
// batch's moves are cut on the workers in bands of rows, each node seeing
// the moves in program order, and the run controller then takes each move's
// result in program order, as after its cut on its own. While the workers
// cut a batch, the next blocks are read into the next batch, which is queued
// behind it. Such moves can neither raise an alarm nor paint, and no key is
// read between the blocks of a batch (the abort key is read before the
// block after the last batch): the run cannot end inside a batch, and a
// batch keeps no copy of the nodes.

// move_steps: the current move is now the block after a batch of whole
// moves (its block checks made, its state as it was read); cut_whole_batches:
// the current move is cut on its own (nothing done).
constexpr int RUN_NEXT_MOVE = -1;
constexpr int WHOLE_ALONE = -2;

enum WholeItemKind { WHOLE_NO_MOVE, WHOLE_NOTHING_CUT, WHOLE_MOVE };
struct WholeItem {
  MoveRecord record;
  WholeItemKind kind = WHOLE_NO_MOVE;
  StepPlan plan;
  int index = -1;        // the batch's move (WHOLE_MOVE)
  bool checked = false;  // the block loop's tests before the block were made
};
struct WholeBatch {
  std::vector<WholeItem> items;
  // The state after the last block read into the batch, for the blocks
  // read after it.
  MoveRecord after;
  // The block read after the items that the batch could not take: the
  // state after its preparation, taken when its turn comes.
  MoveRecord next;
  bool has_next = false;
  bool carry = false;  // next is a move cut whole that the batch had no room for
  bool held = false;  // a block that must wait was read after the items

  void clear() {
    items.clear();
    has_next = carry = held = false;
  }
};
WholeBatch whole_batches[2];

// Blocks one batch of whole moves reads at most.
constexpr size_t MAX_WHOLE_ITEMS = 2048;

// The current move (plan P) as a straight move cut whole.
CutStraightMove straight_move(const StepPlan& P) {
  const NcMove& mv = nc_move;
  CutStraightMove m;
  std::memcpy(m.start, mv.move_start, sizeof m.start);
  std::memcpy(m.inc, P.inc, sizeof m.inc);
  std::memcpy(m.end, mv.move_end, sizeof m.end);
  m.steps = P.steps;
  m.plane_inc[0] = P.inc[P.a];
  m.plane_inc[1] = P.inc[P.b];
  m.plane_inc[2] = P.inc[P.n_ax];
  return m;
}

// The run controller's part after the current move (plan P) was cut whole:
// the last step's checks. RUN_GO_ON or RUN_END.
int after_whole_move(PlatWindow window, const StepPlan& P) {
  double before_last[3];
  point_of(P, P.steps - 1, before_last);
  set_step(before_last, nc_move.move_end);
  StepTaker taker{window};
  taker.after_cut(P, P.steps, nc_move.move_end);
  return taker.move_outcome();
}

int add_whole_move(const StepPlan& P) {
  const WorkLayers& L = work_layers;
  const WorkGrid& g = work_grid;
  return cut_moves_add_whole(L.z, L.attr, L.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch, g.cell_area,
                             run_state.run_mode, straight_move(P));
}

bool whole_batches_possible() {
  return !stepping_in_batch && cut_moves_possible_whole(run_state.run_mode) && app_run_may_read_ahead();
}

// Reads blocks ahead of the cut into batch b (begun), doing the block
// loop's work on each up to its cut, until a block must wait, a move does
// not join or the batch is full. carry: the batch before could not take its
// last move for want of room; that move (its state after its preparation)
// is the first one here, as the block loop would take it after that batch.
void read_ahead_whole(WholeBatch& b, PlatWindow window, const WholeBatch* carry) {
  while (b.items.size() < MAX_WHOLE_ITEMS && cut_moves_room() > 0 && app_run_may_read_ahead() &&
         cut_moves_possible_whole(run_state.run_mode)) {
    WholeItem it;
    if (carry) {
      carry->next.restore();
      cut_result.direction = CUT_DIR_NONE;
      tool_need_stats.pending = 1;
      b.next.capture();
      double length = 0;
      move_kind(&length);
      plan_steps(it.plan, length);
      if (add_whole_move(it.plan) <= 0) {
        b.has_next = true;
        break;
      }
      it.kind = WHOLE_MOVE;
      it.index = cut_moves_count() - 1;
      carry = nullptr;
    } else {
      app_run_read_block();
      const int prepared = app_run_prepare_move(window, true);
      if (prepared == RUN_BLOCK_WAITS || prepared == RUN_END) {
        app_run_hold_read_block();
        b.held = true;
        break;
      }
      if (prepared == RUN_MOVE) {
        b.next.capture();
        double length = 0;
        const MoveKind kind = move_kind(&length);
        if (kind == KIND_IGNORED || kind == KIND_AIR || kind == KIND_SHORT) {
          it.kind = WHOLE_NOTHING_CUT;
        } else {
          if (kind == KIND_STEPS) plan_steps(it.plan, length);
          const int added = kind == KIND_STEPS && whole_move_possible(it.plan) ? add_whole_move(it.plan) : -1;
          if (added <= 0) {
            b.has_next = true;
            b.carry = added == 0;
            break;
          }
          it.kind = WHOLE_MOVE;
          it.index = cut_moves_count() - 1;
        }
      }
      ++app_run_moves_read_ahead;
    }
    it.record.capture();
    b.items.push_back(std::move(it));
  }
  b.after.capture();
}

// Takes the blocks of batch b (the one cut last) in program order; last:
// no block follows in this call (the caller finishes the last one).
// RUN_GO_ON or RUN_END.
int take_whole_batch(WholeBatch& b, bool last) {
  for (size_t k = 0; k < b.items.size(); ++k) {
    WholeItem& it = b.items[k];
    // The block loop's tests before the block (no key is read), then the
    // block as the block loop hands it on.
    if (!it.checked && app_run_block_checks(0) == RUN_END) {
      app_run_drop_read_block();
      return RUN_END;
    }
    it.record.restore();
    if (!it.checked) {
      cut_result.direction = CUT_DIR_NONE;
      if (it.kind == WHOLE_NO_MOVE) continue;
      tool_need_stats.pending = 1;
    }
    int outcome;
    if (it.kind == WHOLE_NOTHING_CUT) {
      stepping_in_batch = true;
      outcome = app_run_move_steps(0);
      stepping_in_batch = false;
    } else {
      cut_moves_take(it.index);
      outcome = after_whole_move(0, it.plan);
    }
    if (outcome == RUN_END) {
      app_run_drop_read_block();
      return RUN_END;
    }
    if (k + 1 < b.items.size() || !last) app_run_finish_move();
  }
  return RUN_GO_ON;
}

// Cuts the current move (plan P, cut whole) and the moves read after it in
// batches over the workers, and takes their results in program order:
// RUN_GO_ON or RUN_END after the last batch's last block (which the caller
// finishes), RUN_NEXT_MOVE, or WHOLE_ALONE when the current move does not
// begin a batch.
int cut_whole_batches(PlatWindow window, const StepPlan& P) {
  const int mode = run_state.run_mode;
  if (app_state.pump_enabled) app_pump_messages();
  cut_moves_begin_whole();
  if (add_whole_move(P) <= 0) return WHOLE_ALONE;
  WholeBatch* a = &whole_batches[0];
  WholeBatch* b = &whole_batches[1];
  a->clear();
  {
    WholeItem first;
    first.kind = WHOLE_MOVE;
    first.plan = P;
    first.index = 0;
    first.checked = true;
    first.record.capture();
    a->items.push_back(std::move(first));
  }
  read_ahead_whole(*a, window, nullptr);
  cut_moves_start(0);
  for (int round = 1;; ++round) {
    // The next batch is read while the workers cut this one. No message is
    // dispatched meanwhile: nothing may look at the grid.
    // A move cut whole that did not fit into this batch begins the next one.
    b->clear();
    if ((!a->has_next || a->carry) && !a->held && app_run_may_read_ahead() && cut_moves_possible_whole(mode)) {
      const int pump = app_state.pump_enabled;
      app_state.pump_enabled = 0;
      cut_moves_begin_whole();
      read_ahead_whole(*b, window, a->carry ? a : nullptr);
      app_state.pump_enabled = pump;
      if (a->carry && !b->items.empty()) a->has_next = false;
    }
    // The next batch is queued behind this one, so that the workers go on
    // to it without a pause; every so many batches it starts after the pump
    // instead.
    const bool early = cut_moves_can_queue() && !b->items.empty() && (!app_state.pump_enabled || round % 64 != 0);
    if (early) cut_moves_queue(0);
    cut_moves_finish();
    if (take_whole_batch(*a, b->items.empty() && !a->has_next) == RUN_END) return RUN_END;
    if (b->items.empty()) {
      if (!a->has_next) return RUN_GO_ON;  // the end, a block that waits, or no more read
      // The move after the batch: the block loop's tests, then its own turn.
      if (app_run_block_checks(window) == RUN_END) return RUN_END;
      a->next.restore();
      cut_result.direction = CUT_DIR_NONE;
      tool_need_stats.pending = 1;
      return RUN_NEXT_MOVE;
    }
    // The next batch's turn: the state the interpreter left after reading it.
    b->after.restore();
    if (!early) {
      if (app_state.pump_enabled) app_pump_messages();
      cut_moves_start(0);
    }
    std::swap(a, b);
  }
}

}  // namespace

int64_t app_run_moves_read_ahead = 0;

void app_run_hold_read_block() {
  ahead.waiting.capture();
  ahead.block_waits = true;
}

void app_run_drop_read_block() { ahead.block_waits = false; }

int app_run_move_cuts_nothing() {
  double length = 0;
  const MoveKind kind = move_kind(&length);
  return kind == KIND_IGNORED || kind == KIND_AIR || kind == KIND_SHORT;
}

int app_run_take_read_block() {
  if (!ahead.block_waits) return 0;
  ahead.block_waits = false;
  ahead.waiting.restore();
  return 1;
}

namespace {

// app_run_move_steps for one move: RUN_NEXT_MOVE when a batch of whole
// moves left the block after it as the current move.
int move_steps(PlatWindow window) {
  RunState& r = run_state;
  NcMove& mv = nc_move;
  const int mode = r.run_mode;
  double length = 0;
  const MoveKind kind = move_kind(&length);
  if (kind == KIND_PATH) {
    // The path display draws the move; nothing is cut. A reader plug-in's
    // element is drawn in the path colour it gave.
    const PathPens* reader = mode == RUN_TOOL_TIP_PATH ? app_reader_path_pens() : nullptr;
    const PathPens& pens = reader ? *reader
                           : mode == RUN_TOOL_TIP_PATH ? gdi_objects.top_path_pens
                                                       : gdi_objects.control_path_pens;
    view_draw_move_path(pens.solid, pens.dot, pens.dash_dot);
    app_run_show_view_throttled();
    if (nc_block_state.motion == NC_POINT_LIST) nc_block_state.motion = NC_RAPID;
    return RUN_GO_ON;
  }
  // 1. Point-list curves: the curve code walks the curve, each step cut here.
  if (kind == KIND_POINT_LIST) {
    nc_fill_cut_move_info();
    PointListWalk walk{window, 0, CutReachBox{}};
    cut_reach_box(&walk.reach);
    const int stop = nc_step_nurbs_curve(pitch_settings.move_step, point_list_step, &walk);
    nc_block_state.motion = NC_RAPID;
    if (r.stopped_by_alarm || (r.move_state == MOVE_ALARM && (stop == 1 || app_collect_interference_kinds())))
      return RUN_END;
    return RUN_GO_ON;
  }
  // 2. G00 moves ignored by the settings.
  if (kind == KIND_IGNORED) return RUN_GO_ON;
  // 3. Air move: the tool tip stays above the work.
  if (kind == KIND_AIR) {
    if (mode != RUN_SHOW_RESULT) app_run_show_step_positions();
    cut_result.cut = 0;
    if (r.optimise_output) {
      // Nothing was removed: the load of an earlier step does not follow the
      // move into the output.
      r.load_area = r.load_moment = 0;
      out_add_optimizer_move(OPT_MOVE_AIR, 1);
    }
    air_state();
    if (mode == RUN_REAL || mode == RUN_SKIP) app_run_refresh_tool(mv.move_end, 0);
    return RUN_GO_ON;
  }
  // 4. Length of the move.
  if (kind == KIND_SHORT) {
    r.move_length = length;
    return RUN_GO_ON;
  }
  StepPlan P;
  plan_steps(P, length);
  const WorkLayers& L = work_layers;
  const WorkGrid& g = work_grid;
  StepTaker taker{window};
  // A straight move whose steps can only lower nodes is cut whole: the
  // nodes come out as the steps leave them, and the run controller takes
  // the last step's result. Nothing is drawn in run mode 3 and no step
  // before the last can raise an alarm or write load data there, so the
  // steps before it have nothing else to show.
  if (whole_move_possible(P)) {
    if (whole_batches_possible()) {
      const int outcome = cut_whole_batches(window, P);
      if (outcome != WHOLE_ALONE) return outcome;
    }
    if (app_state.pump_enabled) app_pump_messages();
    if (cut_lowest_move(L.z, L.attr, L.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch, g.cell_area, mode,
                        straight_move(P)))
      return after_whole_move(window, P);
  }
  // The steps are cut in batches over the workers where the run mode allows
  // (cut_batch_possible): the controller then takes each step's results in
  // order. When a batch holds the rest of the move, the interpreter reads
  // the next blocks and their moves' steps join the batch (unattended runs).
  const bool batches = cut_batch_possible(mode) && !stepping_in_batch;
  double before[3];  // the control point before step i
  std::memcpy(before, mv.move_start, sizeof before);
  for (int i = 1; i <= P.steps;) {
    if (pass_over_far_steps(P, i, before)) continue;
    if (batches && i < P.steps) {
      const int wanted = batch_steps_wanted();
      // Messages are pumped once before the batch's steps are cut (and so
      // before the snapshots they take of the modes), not before each step.
      if (app_state.pump_enabled) app_pump_messages();
      cut_batch_begin();
      ahead.moves.clear();
      ahead.points.clear();
      ahead.block_waits = false;
      {
        BatchMove first;
        first.record.capture();  // the interpreter may read on
        first.kind = BATCH_STEPS;
        first.plan = P;
        first.next_i = i;
        std::memcpy(first.next_before, before, sizeof before);
        first.count = add_move_steps(P, first.next_i, first.next_before, wanted);
        ahead.moves.push_back(std::move(first));
      }
      if (ahead.moves[0].next_i > P.steps) read_ahead(window, wanted - ahead.moves[0].count);
      cut_batch_cut();
      // Take the moves' steps in program order.
      for (size_t m = 0; m < ahead.moves.size(); ++m) {
        BatchMove& bm = ahead.moves[m];
        if (m > 0) {
          // The block loop's tests before the block, then the move as the
          // block loop hands it to the stepping.
          if (app_run_block_checks(window) == RUN_END) {
            cut_batch_drop_after(bm.first - 1);
            ahead.block_waits = false;
            return RUN_END;
          }
          bm.record.restore();
          cut_result.direction = CUT_DIR_NONE;
          if (bm.kind == BATCH_NO_MOVE) continue;
          tool_need_stats.pending = 1;
          if (bm.kind == BATCH_OTHER_MOVE) {
            // A move that cuts nothing (air, too short, ignored) is stepped
            // as it stands, and so is the straight move that ended the batch
            // to be cut whole (stepped one by one, should it not be).
            stepping_in_batch = true;
            const int outcome = app_run_move_steps(window);
            stepping_in_batch = false;
            if (outcome == RUN_END) {
              cut_batch_drop_after(bm.first - 1);
              ahead.block_waits = false;
              return RUN_END;
            }
            app_run_finish_move();
            continue;
          }
          P = bm.plan;
        } else if (ahead.moves.size() > 1 || ahead.block_waits) {
          // The interpreter read on: the first move's state comes back.
          bm.record.restore();
        }
        for (int k = bm.first; k < bm.first + bm.count; ++k) {
          const BatchPoint& bp = ahead.points[static_cast<size_t>(k)];
          set_step(bp.before, bp.p);
          if (mode == RUN_REAL || mode == RUN_SKIP) app_run_show_step_positions();
          const bool marked = cut_batch_take_step(k) != 0;
          if (taker.after_cut(P, bp.i, bp.p)) {
            cut_batch_drop_after(k);
            ahead.block_waits = false;
            return taker.move_outcome();
          }
          // Marks of a step are cleared only by the cuts after it.
          if (marked) cut_batch_recut_after(k);
        }
        // A move read ahead ends here unless the batch holds only its first steps.
        if (m + 1 < ahead.moves.size() || (ahead.moves.size() > 1 && bm.next_i > P.steps)) {
          if (taker.move_outcome() == RUN_END) {
            cut_batch_drop_after(bm.first + bm.count - 1);
            ahead.block_waits = false;
            return RUN_END;
          }
          app_run_finish_move();
        }
      }
      const BatchMove& last = ahead.moves.back();
      if (ahead.moves.size() > 1 && (last.kind != BATCH_STEPS || last.next_i > P.steps)) return RUN_GO_ON;
      // The stepping goes on in the move of the batch's last steps.
      i = last.next_i;
      std::memcpy(before, last.next_before, sizeof before);
      continue;
    }
    double p[3];
    point_of(P, i, p);
    set_step(before, p);
    std::memcpy(before, p, sizeof before);
    if (app_state.pump_enabled) app_pump_messages();
    // 4. The positions panel follows the step; cut.
    if (mode == RUN_REAL || mode == RUN_SKIP) app_run_show_step_positions();
    cut_step_move(L.z, L.attr, L.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch, g.cell_area, mode,
                  mode == RUN_SHOW_RESULT ? 0 : i, P.inc[P.a], P.inc[P.b], P.inc[P.n_ax]);
    if (taker.after_cut(P, i, p)) break;
    ++i;
  }
  return taker.move_outcome();
}

}  // namespace

int app_run_move_steps(PlatWindow window) {
  for (;;) {
    const int outcome = move_steps(window);
    if (outcome != RUN_NEXT_MOVE) return outcome;
  }
}
