// The NC path: a program read and stepped the way the run controller steps it
// (block step, the after-step filters, the transform), under the sample
// controller switched to one dialect (FUZZ_DIALECT, set per target). A run is
// cut off after FUZZ_NC_STEP_CAP block steps so that a program that never
// ends shows as a slow input rather than a hang of the harness: 250 keep an
// execution well under a millisecond (the programs that reach the cap, most
// of them loops that never end, would take most of the time otherwise, and a
// loop run longer only counts the same code more often: at 500, a quarter of
// a grown corpus reached the cap and took half of its time, and a two-minute
// run from the seeds reached fewer edges than at 250). The full variant
// allows 20,000. A point-list curve is walked as the run walks it, at a move
// step of FUZZ_NC_MOVE_STEP, for at most FUZZ_NC_CURVE_STEPS steps an input.
// The programs are kept to FUZZ_MAX_LEN bytes (the full variant: the longest
// seed's).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_nc_util.h"
#include "tests/nc/step_trace.h"

#if defined(FUZZ_FULL_LIMITS)
#define FUZZ_NC_STEP_CAP 20000
#else
#define FUZZ_NC_STEP_CAP 250
#endif
constexpr int FUZZ_NC_CURVE_STEPS = 1000;
constexpr double FUZZ_NC_MOVE_STEP = 1.0;  // mm

namespace {

bool walk_curve(void* steps_left) {
  fuzz_walk_point_list(FUZZ_NC_MOVE_STEP, static_cast<int*>(steps_left));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_default_dict(argc, argv, FUZZ_DIALECT_DICT);
#ifndef FUZZ_FULL_LIMITS
  fuzz_default_max_len(argc, argv, FUZZ_MAX_LEN);
#endif
  fuzz_init(argc, argv, 0);
  fuzz_load_controller();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_next_input();
  fuzz_restore_controller();
  fuzz_write_program(data, size);
  const long cap = FUZZ_NC_STEP_CAP;
  int curve_steps = FUZZ_NC_CURVE_STEPS;
  const TraceResult& r = fuzz_trace_run(cap, nullptr, &curve_steps, walk_curve);
  // MILVEX_FUZZ_NC_REPORT=1: name the inputs that reached the cap without
  // ending (replay a corpus with -runs=0 to count the programs that never end).
  static const bool report = getenv("MILVEX_FUZZ_NC_REPORT") != nullptr;
  if (report && r.steps >= cap && r.alarm == 0 && r.end_state < 2)
    fprintf(stderr, "NC-NO-END size %zu line %d\n", size, nc_block_state.line_no);
  return 0;
}
