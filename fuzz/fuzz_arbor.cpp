// The arbor file reader.
#include <cstdint>
#include <string>

#include "config/arbor.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_init(argc, argv, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_next_input();
  // The reader takes a name, not bytes, so the input passes through a file; the record is local to
  // each call.
  std::string name = fuzz_write_input("fuzz.atl", data, size);
  ArborRecord rec;
  cfg_read_atl(&name, &rec);
  return 0;
}
