// The NC path: a program read and stepped the way the run controller steps it
// (block step, the after-step filters, the transform), under the sample
// controller switched to one dialect (FUZZ_DIALECT, set per target). A run is
// cut off after a fixed number of steps so that a program that never ends
// shows as a slow input rather than a hang of the harness.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nc/controller_apply.h"
#include "config/controller.h"
#include "fuzz/fuzz_util.h"
#include "nc/nc.h"
#include "tests/nc/step_trace.h"

#ifndef FUZZ_DIALECT
#define FUZZ_DIALECT 0
#endif

namespace {
ControllerDef loaded;
OffsetMemory loaded_offsets;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_init(argc, argv, 0);
  definition_files.ctl.path = fuzz_source_path("samples/hanuc.ctl");
  nc_read_controller();
  ControllerDef& c = controller_def;
  c.dialect = FUZZ_DIALECT;
  c.fanuc = c.dialect == DIALECT_FANUC;
  c.osp = c.dialect == DIALECT_OSP;
  c.heidenhain = c.dialect == DIALECT_HEIDENHAIN;
  loaded = controller_def;
  loaded_offsets = offset_memory;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_next_input();
  controller_def = loaded;  // the interpreter may change modal fields of the record
  offset_memory = loaded_offsets;
  nc_program.nc_path = fuzz_write_input("program.nc", data, size);
  const long cap = 20000;
  TraceResult r = trace_run(cap);
  // MILVEX_FUZZ_NC_REPORT=1: name the inputs that reached the cap without
  // ending (replay a corpus with -runs=0 to count the programs that never end).
  static const bool report = getenv("MILVEX_FUZZ_NC_REPORT") != nullptr;
  if (report && r.steps >= cap && r.alarm == 0 && r.end_state < 2)
    fprintf(stderr, "NC-NO-END size %zu line %d\n", size, nc_block_state.line_no);
  return 0;
}
