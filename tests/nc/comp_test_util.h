// Shared set-up of the cutter radius compensation tests: a small block step
// that serves the generated-move queues the way the interpreter's step does,
// and a runner that collects every executed move of a program.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "nc/comp.h"
#include "tests/nc/nc_test_util.h"
#include "tests/test_util.h"

struct CompMove {
  int motion = 0;
  double start[3] = {}, end[3] = {}, centre[3] = {};
  int line = 0;
  int generated = 0;
};

// One step without PRE READ: held moves, corner moves, the end, then a line.
inline void comp_test_step_plain() {
  NcMoveQueues& q = nc_move_queues;
  NcMove& mv = nc_move;
  nc_clear_step_words();
  int n = nc_modal_state.plane_axes[2];
  if (q.held_count > q.held_pos) {
    const NcHeldMove& h = q.held[q.held_pos++];
    if (q.held_pos >= q.held_count) q.held_count = q.held_pos = 0;
    nc_step_flags.axis_word_given = 1;
    nc_block_state.motion = h.motion;
    std::memcpy(mv.start_point, mv.end_point, sizeof mv.start_point);
    mv.end_point[n] = h.value;
    return;
  }
  if (q.cycle_count > q.cycle_pos) {
    const NcCycleElement& e = q.cycle[q.cycle_pos++];
    if (q.cycle_pos >= q.cycle_count) q.cycle_count = q.cycle_pos = 0;
    nc_modal_state.feed = nc_modal_state.programmed_feed;
    nc_step_flags.generated_move = 1;
    nc_step_flags.axis_word_given = 1;
    nc_block_state.motion = e.motion;
    std::memcpy(mv.start_point, mv.end_point, sizeof mv.start_point);
    std::memcpy(mv.end_point, e.point, sizeof mv.end_point);
    if (e.motion == NC_ARC_CW || e.motion == NC_ARC_CCW) {
      std::memcpy(mv.arc_centre, cutter_comp.corner_centre, sizeof mv.arc_centre);
      nc_compute_arc(e.motion, false);
    }
    return;
  }
  if (nc_step_flags.end_state == 1) {
    nc_step_flags.end_state = 2;
    return;
  }
  CutterComp& c = cutter_comp;
  if (c.state != COMP_CANCEL || c.startup_waiting) {
    if (!nc_read_next_line()) return;
  }
  if (c.state == COMP_OFF) {
    nc_parse_block(nc_block_state.block_text);
    nc_block_state.move_line_no = nc_block_state.line_no;
    if (c.state == COMP_ACTIVE) nc_comp_start_up();
    nc_step_flags.axis_word_given = 1;
    return;
  }
  nc_comp_step_plain();
}

// Fresh interpreter with values in millimetres (decimal points as written).
inline void comp_test_reset(int pre_read) {
  nc_test_reset();
  nc_close_alarm_list();
  controller_def.decimal_point = 3;
  controller_def.r_tolerance = 0.001f;
  cutter_comp.lookahead_blocks = pre_read;
  nc_reset_comp();
}

inline void comp_set_d(int d, float geometry, float wear = 0) {
  offset_memory.d_geometry[d] = geometry;
  offset_memory.d_wear[d] = wear;
}

// Runs a program text and returns every executed move (zero-length moves skipped).
inline std::vector<CompMove> comp_run(const std::string& program, const TempDir& dir) {
  std::vector<CompMove> moves;
  std::string path = dir / "prog.nc";
  write_text(path, program);
  nc_program.nc_path = path;
  if (!nc_open_program()) return moves;
  nc_reset_interpreter();
  nc_reset_comp();
  long guard = 0;
  while (nc_step_flags.end_state < 2 && guard++ < 100000) {
    if (cutter_comp.lookahead_blocks) nc_step_block_lookahead();
    else comp_test_step_plain();
    if (!nc_step_flags.axis_word_given || nc_step_flags.no_move) continue;
    if (cutter_comp.lookahead_blocks && nc_is_move_deferred()) continue;
    CompMove m;
    m.motion = nc_block_state.motion;
    std::memcpy(m.start, nc_move.start_point, sizeof m.start);
    std::memcpy(m.end, nc_move.end_point, sizeof m.end);
    std::memcpy(m.centre, nc_move.arc_centre, sizeof m.centre);
    m.line = nc_block_state.move_line_no;
    m.generated = nc_step_flags.generated_move;
    bool moved = false;
    for (int i = 0; i < 3; ++i)
      if (std::fabs(m.end[i] - m.start[i]) > 1e-9) moved = true;
    if (m.motion == NC_ARC_CW || m.motion == NC_ARC_CCW) moved = moved || nc_move.arc_length > 0;
    if (moved) moves.push_back(m);
  }
  nc_close_program();
  return moves;
}
