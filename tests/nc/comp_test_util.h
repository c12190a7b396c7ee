// Shared set-up of the cutter radius compensation tests: a runner that steps a
// program and collects every executed move.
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

// Writes the program text, opens it and resets the interpreter; false when it
// cannot be opened.
inline bool comp_open(const std::string& program, const TempDir& dir) {
  std::string path = dir / "prog.nc";
  write_text(path, program);
  nc_program.nc_path = path;
  if (!nc_open_program()) return false;
  nc_reset_interpreter();
  nc_reset_comp();
  return true;
}

// Runs a program text and returns every executed move (zero-length moves skipped).
inline std::vector<CompMove> comp_run(const std::string& program, const TempDir& dir) {
  std::vector<CompMove> moves;
  if (!comp_open(program, dir)) return moves;
  long guard = 0;
  while (nc_step_flags.end_state < 2 && guard++ < 100000) {
    nc_step_block();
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
