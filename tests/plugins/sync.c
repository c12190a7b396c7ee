/* A test offset-exchange module with only a PUT entry (and INIT, FREE). */
#include "test_module.h"

MILVEX_PLUGIN_EXPORT void ENTRY(KVSYNCINIT)(int* io) { test_init(io); }
MILVEX_PLUGIN_EXPORT void ENTRY(KVSYNCPUT)(float* d_geometry, float* d_wear, float* h_geometry, float* h_wear,
                                           float work_offsets[MILVEX_PLUGIN_WORK_OFFSETS][3], int* status) {
  (void)d_geometry, (void)d_wear, (void)h_geometry, (void)h_wear, (void)work_offsets;
  *status = 1;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVSYNCFREE)(void) { ++free_calls; }
