/* A test work modifier: lowers every node by one. */
#include "test_module.h"

/* Lowers the height grid in place, so the caller's own array holds the result. */
MILVEX_PLUGIN_EXPORT void ENTRY(KVMODMENUITEM)(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]) {
  test_name(english, name);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVMODINIT)(int* io) { test_init(io); }
MILVEX_PLUGIN_EXPORT void ENTRY(KVMODMODWORK)(MILVEX_GRID_ARGS, int* ok) {
  (void)max, (void)origin, (void)pitch, (void)attributes, (void)lines;
  /* The index runs flat over rows and columns; a zero count changes nothing. */
  for (int i = 0; i < *nx * *ny; ++i) heights[i] -= 1;
  *ok = 1;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVMODFREE)(void) { ++free_calls; }
