// The NC targets' controller: the sample controller file read once and
// switched to one dialect (FUZZ_DIALECT, set per target), then restored before
// every input, since the interpreter changes modal fields of the record and
// the offset memory as it runs.
#pragma once

#include "config/controller.h"
#include "fuzz/fuzz_util.h"
#include "nc/controller_apply.h"
#include "nc/nc.h"

#ifndef FUZZ_DIALECT
#define FUZZ_DIALECT 0
#endif

// The dictionary of the dialect's words and codes (fuzz_default_dict).
constexpr const char* FUZZ_DIALECT_DICT =
    FUZZ_DIALECT == DIALECT_OSP ? "nc_osp" : FUZZ_DIALECT == DIALECT_HEIDENHAIN ? "nc_heidenhain" : "nc_fanuc";

struct FuzzController {
  ControllerDef def;
  OffsetMemory offsets;
};
inline FuzzController fuzz_controller;

inline void fuzz_load_controller() {
  definition_files.ctl.path = fuzz_source_path("samples/hanuc.ctl");
  nc_read_controller();
  ControllerDef& c = controller_def;
  c.dialect = FUZZ_DIALECT;
  c.fanuc = c.dialect == DIALECT_FANUC;
  c.osp = c.dialect == DIALECT_OSP;
  c.heidenhain = c.dialect == DIALECT_HEIDENHAIN;
  fuzz_controller.def = controller_def;
  fuzz_controller.offsets = offset_memory;
}

inline void fuzz_restore_controller() {
  controller_def = fuzz_controller.def;
  offset_memory = fuzz_controller.offsets;
}

// A point-list curve (nc_point_list) walked as the run walks it: the curve
// code steps it at move_step, and each step (nc_move from start_point to
// end_point, transformed) goes to on_step while *steps_left lasts; the block
// then counts as a rapid move, as in the run.
struct FuzzCurveWalk {
  int* steps_left;
  void (*on_step)(void* context);
  void* context;
};
inline int fuzz_curve_step(void* walk, int /*last*/) {
  FuzzCurveWalk& w = *static_cast<FuzzCurveWalk*>(walk);
  if (*w.steps_left <= 0) return 1;
  --*w.steps_left;
  if (w.on_step) w.on_step(w.context);
  return 0;
}
inline void fuzz_walk_point_list(double move_step, int* steps_left, void (*on_step)(void*) = nullptr,
                                 void* context = nullptr) {
  FuzzCurveWalk walk{steps_left, on_step, context};
  if (*steps_left > 0) nc_step_nurbs_curve(move_step, fuzz_curve_step, &walk);
  nc_block_state.motion = NC_RAPID;
}
