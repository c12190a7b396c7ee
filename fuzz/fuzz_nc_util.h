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
