/* A test editor driver: finds the editor's window for every program, starts
 * no program of its own (EXECPROGRAM empties it) and records every call,
 * also into the file that KVTEST_TRACE_LOG names. */
#include "test_module.h"

MILVEX_PLUGIN_EXPORT const char* kvtest_trace(void) { return test_trace; }
MILVEX_PLUGIN_EXPORT void kvtest_reset(void) { test_trace[0] = 0; }

MILVEX_PLUGIN_EXPORT void ENTRY(KVEDITORFINDWINDOW)(char* nc_path, int* found) {
  const char* name = strrchr(nc_path, '/');
  test_notef("FINDWINDOW(%s)", name ? name + 1 : nc_path);
  *found = 1;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVEDITOREXECPROGRAM)(char program[256]) {
  test_notef("EXECPROGRAM");
  program[0] = 0;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVEDITORTOP)(int* kind, int* line) {
  test_notef("TOP(%d,%d)", *kind, *line);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVEDITORDOWN)(int* line) {
  test_notef("DOWN(%d)", *line);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVEDITORJUMP)(int* line) {
  test_notef("JUMP(%d)", *line);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVEDITOREXIT)(int* kind) {
  test_notef("EXIT(%d)", *kind);
}
#ifdef TEST_OFFSETS
MILVEX_PLUGIN_EXPORT void ENTRY(KVEDITORDOWN2)(int* progress_done) {
  test_notef("DOWN2(%d)", *progress_done);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVEDITORJUMP2)(int* byte_offset) {
  test_notef("JUMP2(%d)", *byte_offset);
}
#endif
