// Runs an NC program through the block step the way the run controller does
// (step, the after-step filters, the transform) and records every executed
// move. Shared by the interpreter tests and the nc_trace tool.
//
// Case settings: a small text file of "key value..." lines that sets the
// controller fields a test program needs (the controller file reader is not
// needed for that):
//   decimal_point 3      eor %        memory 1         unit 1000
//   return_level 0|1     g73_d 0.5    g83_d 0.5        k0_ignore 1
//   clearance 81 1.0     rotation_angle 30             ref_point 1 x y z
//   dialect 0|1|11       run_mode 2   unit_deg 1000    unit_scale 1000
//   scale x y z          scale_effect 1 1 0            offset_h 1 25.0
//   work_offset 1 x y z  offset_d 1 5.0      pre_read 0..3    only_g40 1|2
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "config/state.h"
#include "config/controller.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "platform/numbers.h"

struct TracedMove {
  int kind = 0;  // NcMotion as executed
  double start[3] = {}, end[3] = {}, centre[3] = {};
  int plane = 17;
  double feed = 0;
  int line = 0;
  int generated = 0;
  double sweep = 0;        // arcs: radians
  int comp_side = 0;       // radius_comp_side as executed
};

struct TraceResult {
  std::vector<TracedMove> moves;
  int steps = 0;
  int alarm = 0;           // NcAlarm code at the end (0 none)
  int started = 0;         // program_started at the end
  int end_state = 0;
  int capped = 0;          // 1: max_steps were taken and the program had not ended
  std::vector<std::string> notes;  // run-log notes of the interpreter
};

inline std::string trace_format_number(double v) {
  if (std::fabs(v) < 5e-5) v = 0;  // no "-0.0000"
  return plat_format("%.4f", v);
}

inline std::string trace_format_point(const double p[3]) {
  return "(" + trace_format_number(p[0]) + " " + trace_format_number(p[1]) + " " + trace_format_number(p[2]) + ")";
}

// One executed move as one line: kind, start, end, centre (arcs), plane, feed, line.
inline std::string trace_format_move(const TracedMove& m) {
  static const char* kKinds[4] = {"G00", "G01", "G02", "G03"};
  std::string kind = (m.kind >= 0 && m.kind <= 3) ? kKinds[m.kind] : plat_format("G%d", m.kind);
  std::string s = plat_format("L%-4d ", m.line) + kind + " " + trace_format_point(m.start) + " -> " +
                  trace_format_point(m.end);
  if (m.kind == NC_ARC_CW || m.kind == NC_ARC_CCW) s += " C" + trace_format_point(m.centre);
  s += plat_format(" P%d F%s", m.plane, trace_format_number(m.feed).c_str());
  if (m.generated) s += " gen";
  return s;
}

// Sets controller fields from case-settings text; unknown keys are ignored.
inline void trace_apply_settings(const std::string& text) {
  ControllerDef& c = controller_def;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
      if (j > i) w.push_back(line.substr(i, j - i));
      i = j;
    }
    if (w.empty() || w[0][0] == '#') continue;
    auto num = [&](size_t k) {
      double v = 0;
      if (k < w.size()) v = plat_parse_double(w[k].c_str(), nullptr);
      return v;
    };
    auto inum = [&](size_t k) { return static_cast<int>(num(k)); };
    const std::string& k = w[0];
    if (k == "decimal_point") c.decimal_point = inum(1);
    else if (k == "eor" && w.size() > 1) c.eor = w[1][0];
    else if (k == "memory") nc_program.sub_in_memory = inum(1);
    else if (k == "unit") c.unit = inum(1);
    else if (k == "unit_deg") c.unit_deg = inum(1);
    else if (k == "unit_scale") c.unit_scale = inum(1);
    else if (k == "return_level") c.return_level = inum(1);
    else if (k == "g73_d") c.g73_d = static_cast<float>(num(1));
    else if (k == "g83_d") c.g83_d = static_cast<float>(num(1));
    else if (k == "k0_ignore") c.cycle_k0_ignore = inum(1);
    else if (k == "l0_ignore") c.cycle_l0_ignore = inum(1);
    else if (k == "clearance" && inum(1) >= 0 && inum(1) < 90) c.clearance[inum(1)] = num(2);
    else if (k == "rotation_angle") c.rotation_angle = num(1);
    else if (k == "run_mode") run_state.run_mode = inum(1);
    else if (k == "initial_plane") c.initial_plane = inum(1);
    else if (k == "pre_read") cutter_comp.lookahead_blocks = inum(1);
    else if (k == "only_g40") cutter_comp.only_g40 = inum(1);
    else if (k == "dialect") {
      c.dialect = inum(1);
      c.fanuc = c.dialect == DIALECT_FANUC;
      c.osp = c.dialect == DIALECT_OSP;
      c.heidenhain = c.dialect == DIALECT_HEIDENHAIN;
    } else if (k == "scale") {
      for (int a = 0; a < 3; ++a) c.scale[a] = num(1 + a);
    } else if (k == "scale_effect") {
      for (int a = 0; a < 3; ++a) c.scale_effect[a] = inum(1 + a);
    } else if (k == "ref_point" && inum(1) >= 1 && inum(1) <= 4) {
      c.ref_defined[inum(1) - 1] = 1;
      for (int a = 0; a < 3; ++a) c.ref_point[inum(1) - 1][a] = static_cast<float>(num(2 + a));
    } else if (k == "offset_h" && inum(1) > 0 && inum(1) < CTL_OFFSET_TABLE) {
      offset_memory.h_geometry[inum(1)] = static_cast<float>(num(2));
    } else if (k == "offset_d" && inum(1) > 0 && inum(1) < CTL_OFFSET_TABLE) {
      offset_memory.d_geometry[inum(1)] = static_cast<float>(num(2));
    } else if (k == "work_offset" && inum(1) >= 0 && inum(1) < CTL_WORK_OFFSETS) {
      for (int a = 0; a < 3; ++a) c.work_offset[inum(1)][a] = num(2 + a);
    }
  }
}

// Called with each executed move once it is recorded (nc_move holds it, with
// move_delta filled in); false ends the run there. The point-list hook is
// called instead for a point-list block (nc_point_list holds the curve), which
// the trace does not record: a caller walks the curve as the run does.
using TraceMoveHook = bool (*)(void* context);

// Steps the program that nc_program.nc_path names from the control point in
// nc_move.move_end until the end state reaches 2, an alarm is raised or
// max_steps have been taken, filtering and transforming each step as the run
// controller does.
//
// trace_run_into fills r, emptied first (its lists keep their room, so that a
// caller that runs many programs, as the fuzz targets do, does not grow them
// again for every one).
inline void trace_run_into(TraceResult& r, long max_steps = 1000000, TraceMoveHook on_move = nullptr,
                           void* context = nullptr, TraceMoveHook on_point_list = nullptr) {
  r.moves.clear();
  r.notes.clear();
  r.steps = r.alarm = r.started = r.end_state = r.capped = 0;
  if (nc_program.sub_in_memory) nc_load_program_text();
  nc_open_program();
  nc_reset_interpreter();
  while (nc_step_flags.end_state < 2 && r.steps < max_steps) {
    nc_step_block();
    ++r.steps;
    if (nc_alarm.code > 0) break;
    const NcStepFlags& f = nc_step_flags;
    if (!f.program_started || f.no_move) continue;
    if (cutter_comp.lookahead_blocks != 0 && nc_is_move_deferred()) continue;
    if (nc_block_state.last_g == 92) continue;
    if (nc_block_state.last_g == 68) continue;
    int motion = nc_block_state.motion;
    bool arc = motion == NC_ARC_CW || motion == NC_ARC_CCW;
    if (nc_transform_state.rotation_state == 2 &&
        ((motion <= NC_LINEAR && !f.axis_word_given) || (arc && nc_move.arc_length == 0)))
      continue;
    if (nc_step_flags.length_cancel_pending == 1) {
      // The positions shift along the tool axis without a move.
      double shift = nc_step_flags.length_shift;
      nc_step_flags.length_cancel_pending = 0;
      if (shift == 0) continue;
      int t = controller_def.work_axes[2];
      for (int i = 0; i < 3; ++i) {
        nc_move.start_point[i] = nc_move.move_start[i];
        nc_move.end_point[i] = nc_move.move_end[i];
      }
      nc_move.start_point[t] += shift;
      nc_move.end_point[t] += shift;
      nc_move.move_start[t] += shift;
      nc_move.move_end[t] += shift;
      nc_step_flags.length_shift = 0;
      continue;
    }
    if (nc_step_flags.length_cancel_pending == 2) nc_step_flags.length_cancel_pending = 0;
    nc_transform_block();
    motion = nc_block_state.motion;
    arc = motion == NC_ARC_CW || motion == NC_ARC_CCW;
    double delta = 0;
    for (int i = 0; i < 3; ++i) {
      nc_move.move_delta[i] = nc_move.move_end[i] - nc_move.move_start[i];
      delta += std::fabs(nc_move.move_delta[i]);
    }
    bool keep_zero = nc_step_flags.machine_coord_move || nc_move_queues.ref_stage == 2;
    if (!arc && motion <= NC_LINEAR && delta == 0 && !keep_zero) continue;
    if (arc && nc_move.arc_length == 0) continue;
    if (motion > NC_ARC_CCW) {  // point lists are stepped elsewhere
      if (motion == NC_POINT_LIST && on_point_list && !on_point_list(context)) break;
      continue;
    }
    TracedMove m;
    m.kind = motion;
    for (int i = 0; i < 3; ++i) {
      m.start[i] = nc_move.move_start[i];
      m.end[i] = nc_move.move_end[i];
      m.centre[i] = arc ? nc_move.move_centre[i] : 0;
    }
    m.plane = nc_modal_state.plane;
    m.feed = motion == NC_RAPID ? 0 : nc_modal_state.feed;
    m.line = nc_block_state.move_line_no;
    m.generated = nc_step_flags.generated_move;
    m.sweep = arc ? nc_move.arc_sweep : 0;
    m.comp_side = nc_modal_state.radius_comp_side;
    r.moves.push_back(m);
    if (on_move && !on_move(context)) break;
  }
  r.alarm = nc_alarm.code;
  if (r.alarm == 0 && !nc_step_flags.program_started) r.alarm = NC_ALARM_START_CODE_MISSING;
  r.started = nc_step_flags.program_started;
  r.end_state = nc_step_flags.end_state;
  r.capped = r.end_state < 2 && nc_alarm.code == 0 && r.steps >= max_steps ? 1 : 0;
  for (int i = 0; i < nc_run_notes.count; ++i) r.notes.push_back(nc_run_notes.lines[i]);
  nc_close_program();
}

inline TraceResult trace_run(long max_steps = 1000000, TraceMoveHook on_move = nullptr, void* context = nullptr,
                             TraceMoveHook on_point_list = nullptr) {
  TraceResult r;
  trace_run_into(r, max_steps, on_move, context, on_point_list);
  return r;
}

inline std::string trace_format_all(const TraceResult& r) {
  std::string out;
  for (const TracedMove& m : r.moves) out += trace_format_move(m) + "\n";
  for (const std::string& n : r.notes) out += "NOTE " + n + "\n";
  if (r.alarm) out += plat_format("ALARM %d\n", 100 + r.alarm);
  return out;
}
