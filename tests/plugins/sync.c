/* A test offset-exchange module with only a PUT entry (and INIT, FREE); with
 * TEST_GET also GETNAME and GET: GETNAME accepts every machine but one named
 * "REFUSED", GET sets D1 to 5.5, H2 to 7.25 and G54 X to 12.5 and reports a
 * change, and each entry is noted in the trace. The tables start at entry 1:
 * [0] is D1 (H1), and G54 is the first work offset. */
#include "test_module.h"

MILVEX_PLUGIN_EXPORT void ENTRY(KVSYNCINIT)(int* io) { test_init(io); }
MILVEX_PLUGIN_EXPORT void ENTRY(KVSYNCPUT)(float* d_geometry, float* d_wear, float* h_geometry, float* h_wear,
                                           float work_offsets[MILVEX_PLUGIN_WORK_OFFSETS][3], int* status) {
  (void)d_wear, (void)h_geometry, (void)h_wear;
#ifdef TEST_GET
  test_notef("PUT(%.3f,%.3f)", d_geometry[0], work_offsets[0][0]);
#else
  (void)d_geometry, (void)work_offsets;
#endif
  *status = 1;
}
#ifdef TEST_GET
MILVEX_PLUGIN_EXPORT const char* kvtest_trace(void) { return test_trace; }
MILVEX_PLUGIN_EXPORT void kvtest_reset(void) { test_trace[0] = 0; }
MILVEX_PLUGIN_EXPORT void ENTRY(KVSYNCGETNAME)(char* machine_name, int* accepted) {
  test_notef("GETNAME(%s)", machine_name);
  *accepted = strcmp(machine_name, "REFUSED") != 0;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVSYNCGET)(float* d_geometry, float* d_wear, float* h_geometry, float* h_wear,
                                           float work_offsets[MILVEX_PLUGIN_WORK_OFFSETS][3], int* status) {
  (void)d_wear, (void)h_wear;
  test_notef("GET(%.3f,%.3f)", d_geometry[0], work_offsets[0][0]);
  d_geometry[0] = 5.5f;
  h_geometry[1] = 7.25f;
  work_offsets[0][0] = 12.5f;
  *status = 1;
}
#endif
MILVEX_PLUGIN_EXPORT void ENTRY(KVSYNCFREE)(void) { ++free_calls; }
