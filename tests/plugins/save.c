/* A test work saver (exports underscored names when built so). */
#include "test_module.h"

/* Accepts a save without writing anything: the work entry ignores its arguments, so no file
   appears at the path. */
MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVESUFFIX)(char suffix[MILVEX_PLUGIN_SUFFIX_SIZE]) {
  /* strncpy fills the rest of the buffer with zeros, so no old bytes remain behind the suffix. */
  strncpy(suffix, ".wrk", MILVEX_PLUGIN_SUFFIX_SIZE);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVEINIT)(int* io) { test_init(io); }
MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVEKIND)(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]) {
  test_name(english, name);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVESAVEWORK)(char* path, MILVEX_GRID_ARGS) {
  (void)path, (void)max, (void)origin, (void)pitch, (void)nx, (void)ny, (void)heights, (void)attributes,
      (void)lines;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVSAVEFREE)(void) { ++free_calls; }
