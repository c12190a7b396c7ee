/* A test work saver writing ".grd" text files (the format grid_load.c reads):
 *   GRID origin_x origin_y bottom_z max_x max_y top_z pitch
 * and the heights row by row. Built with TEST_BASIC_MODEL it also asks for
 * the reference model and writes its first height as a comment line. The
 * calls are traced. */
#include "test_module.h"


static int parameter_ok = 1, save_level = 0;
static float model_first = -1;

MILVEX_PLUGIN_EXPORT const char* kvtest_trace(void) { return test_trace; }
MILVEX_PLUGIN_EXPORT void kvtest_reset(void) { test_trace[0] = 0; parameter_ok = 1; save_level = 0; }
MILVEX_PLUGIN_EXPORT void kvtest_configure(int parameter, int level) {
  parameter_ok = parameter;
  save_level = level;
}
MILVEX_PLUGIN_EXPORT float kvtest_model_first(void) { return model_first; }

MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVESUFFIX)(char suffix[MILVEX_PLUGIN_SUFFIX_SIZE]) { strcpy(suffix, ".grd"); }
MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVEINIT)(int* io) { test_init(io); }
MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVEKIND)(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]) {
  test_name(english, name);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVEPARAMETER)(int* ok) {
  test_notef("PARAMETER");
  *ok = parameter_ok;
}
#ifdef TEST_BASIC_MODEL
MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVEGETBASICMODEL)(float* reference_heights) {
  test_notef("GETBASICMODEL");
  model_first = reference_heights[0];
}
#endif
MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVEGETSAVELEVEL)(int* level) {
  test_notef("GETSAVELEVEL(%d)", *level);
  if (save_level) *level = save_level;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVESAVEWORK)(char* path, MILVEX_GRID_ARGS) {
  test_notef("SAVEWORK(%d,%d)", *nx, *ny);
  (void)attributes, (void)lines;
  FILE* f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "GRID %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", origin[0], origin[1], origin[2], max[0], max[1], max[2],
          *pitch);
  for (int r = 0; r < *ny; ++r) {
    for (int c = 0; c < *nx; ++c) fprintf(f, c ? " %.3f" : "%.3f", heights[r * *nx + c]);
    fputc('\n', f);
  }
  fclose(f);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVEFREE)(void) { ++free_calls; }
