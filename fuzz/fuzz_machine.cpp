// The machine definition reader, followed by making a tool current (the
// mounted attachment comes from the machine).
#include <cstdint>

#include "app/services/definitions.h"
#include "config/machine.h"
#include "fuzz/fuzz_util.h"
#include "work/current_tool.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_init(argc, argv, 200, "samples/atc.ttl");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_next_input();
  definition_files.mtl.path = fuzz_write_input("fuzz.mtl", data, size);
  app_read_machine();
  cut_select_tool(1, 0, 0.5);
  return 0;
}
