/* Naming and counters shared by the test modules (built with only the plug-in header). */
#include "milvex_plugin.h"

#include <string.h>

#ifdef TEST_UNDERSCORED
#define ENTRY(x) _##x
#else
#define ENTRY(x) x
#endif

#ifndef TEST_LABEL
#define TEST_LABEL "test module"
#endif

static int init_calls, free_calls;

/* The tests read the counters through these. */
MILVEX_PLUGIN_EXPORT int kvtest_init_calls(void) { return init_calls; }
MILVEX_PLUGIN_EXPORT int kvtest_free_calls(void) { return free_calls; }

__attribute__((unused)) static void test_init(int* io) {
  ++init_calls;
#ifdef TEST_REFUSE_INIT
  *io = 0;
#else
  (void)io;
#endif
}

__attribute__((unused)) static void test_name(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]) {
  strncpy(name, *english ? TEST_LABEL " (en)" : TEST_LABEL, MILVEX_PLUGIN_NAME_SIZE - 1);
}
