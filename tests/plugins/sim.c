/* A test simulation module: takes every move and cuts nothing; counts the moves. */
#include "test_module.h"

static int cut_calls;
MILVEX_PLUGIN_EXPORT int kvtest_cut_calls(void) { return cut_calls; }

MILVEX_PLUGIN_EXPORT void ENTRY(KVSIMMENUITEM)(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]) {
  test_name(english, name);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVSIMINIT)(int* io) { test_init(io); }
#ifdef TEST_MIXED
/* The probe is plain, this entry underscored: the module is not accepted. */
MILVEX_PLUGIN_EXPORT void _KVSIMGETWORK(MILVEX_GRID_ARGS, int* ok) {
#else
MILVEX_PLUGIN_EXPORT void ENTRY(KVSIMGETWORK)(MILVEX_GRID_ARGS, int* ok) {
#endif
  (void)max, (void)origin, (void)pitch, (void)nx, (void)ny, (void)heights, (void)attributes, (void)lines;
  *ok = 1;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVSIMCUTWORK)(int* line, int* motion, double start[3], double end[3],
                                              double centre[3], int* plane, double* feed, double* pass_through,
                                              int* ok) {
  (void)line, (void)motion, (void)start, (void)end, (void)centre, (void)plane, (void)feed, (void)pass_through;
  ++cut_calls;
  *ok = 1;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVSIMFREE)(void) { ++free_calls; }
