// The model-file reader: a plain work load, the grid check against the loaded
// work, and a tilted load of the same file (grids limited to FUZZ_GRID_LIMIT).
#include <cmath>
#include <cstdint>

#include "files/dmf.h"
#include "files/tilt.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_init(argc, argv, 20, nullptr, true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_next_input();
  fuzz_no_work();
  std::string path = fuzz_write_input("fuzz.dmf", data, size);
  tilt_settings = TiltSettings{};
  if (file_load_dmf_work(path, 0) == DMF_LOADED) file_compare_dmf_with_work(path);
  tilt_settings.axis = size % 2;
  tilt_settings.cos_angle = std::cos(0.3);
  tilt_settings.sin_angle = std::sin(0.3);
  tilt_settings.active = 1;
  file_load_dmf_work(path, 1);
  tilt_settings.active = 0;
  fuzz_no_work();
  return 0;
}
