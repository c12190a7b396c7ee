// The controller definition reader, then one write-back into the same
// (fuzzed) file: of the D offsets, the H offsets, the work offsets or all of
// them in one pass, picked by the input's length. Each write-back is a safe
// save of the whole file with its backup (a link and two renames); the three
// of them in every execution were half of its time. A mutation that changes the length moves an input to
// another kind, so every kind is still reached.
#include <cstdint>

#include "nc/controller_apply.h"
#include "config/controller.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_default_dict(argc, argv, "controller");
  fuzz_init(argc, argv, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_next_input();
  definition_files.ctl.path = fuzz_write_input("fuzz.ctl", data, size);
  nc_read_controller();
  offset_memory.d_geometry[3] = 1.5f;
  offset_memory.h_wear[7] = -0.25f;
  controller_def.work_offset[2][0] = 10.0;
  switch (size % 4) {
    case 0: cfg_writeback_offset_memory(0); break;
    case 1: cfg_writeback_offset_memory(1); break;
    case 2: cfg_writeback_work_offsets(); break;
    default: cfg_writeback_controller_memory(); break;
  }
  return 0;
}
