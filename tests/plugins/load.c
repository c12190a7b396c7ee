/* A test work loader: a 10 x 10 box at pitch 1. */
#include "test_module.h"

MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADSUFFIX)(char suffix[MILVEX_PLUGIN_SUFFIX_SIZE]) {
  /* Fills the whole buffer without a terminator: the host must bound it. */
  memcpy(suffix, ".stp;.stpx", MILVEX_PLUGIN_SUFFIX_SIZE);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADINIT)(int* io) { test_init(io); }
MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADKIND)(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]) {
  test_name(english, name);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADGETWORKSIZE)(char* path, double max[3], double min[3], double* pitch) {
  (void)path;
  max[0] = max[1] = 10;
  max[2] = 5;
  min[0] = min[1] = min[2] = 0;
  *pitch = 1;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADLOADWORK)(char* path, double* pitch, int* nx, int* ny, float* heights,
                                                uint8_t* attributes, int* lines) {
  (void)path, (void)pitch, (void)attributes, (void)lines;
  for (int i = 0; i < *nx * *ny; ++i) heights[i] = 5;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADFREE)(void) { ++free_calls; }
