// The colour-scheme file reader.
#include <cstdint>

#include "config/colour_file.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_init(argc, argv, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_next_input();
  cfg_read_colour_file(fuzz_write_input("fuzz.ctc", data, size));
  // Zero whatever the reader made of the bytes, so libFuzzer may keep even a malformed file in its
  // corpus.
  return 0;
}
