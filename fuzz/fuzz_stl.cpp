// The STL reader: kind detection, the extents pass, the grid and the
// rasterisation of a work load, then the hole filter (grids limited to
// FUZZ_GRID_LIMIT). The reading and the projection cost what the file holds:
// the files are kept to FUZZ_MAX_LEN bytes (the full variant: the longest
// seed's).
#include <cstdint>

#include "files/stl.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
#ifndef FUZZ_FULL_LIMITS
  fuzz_default_max_len(argc, argv, FUZZ_MAX_LEN);
#endif
  fuzz_init(argc, argv, 20, nullptr, true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_next_input();
  fuzz_no_work();
  pitch_settings = PitchSettings{};
  pitch_settings.auto_pitch = 1;
  pitch_settings.edit_pitch = 1.0;
  std::string path = fuzz_write_input("fuzz.stl", data, size);
  if (file_load_stl_work(0, MODEL_SOURCE_STL_TEXT, path) == FILE_STL_OK) file_fill_single_node_holes();
  fuzz_no_work();
  return 0;
}
