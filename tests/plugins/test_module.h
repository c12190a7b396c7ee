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

/* The trace of the entries a module was called with, words separated by
 * blanks; test_notef appends one formatted word. Also written to the file
 * that KVTEST_TRACE_LOG names, so that a test of the whole program can read it. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

__attribute__((unused)) static char test_trace[8192];

__attribute__((unused, format(printf, 1, 2))) static void test_notef(const char* format, ...) {
  char word[512];
  va_list ap;
  va_start(ap, format);
  vsnprintf(word, sizeof word, format, ap);
  va_end(ap);
  size_t n = strlen(test_trace);
  if (n + strlen(word) + 2 < sizeof test_trace) {
    if (n) strcat(test_trace, " ");
    strcat(test_trace, word);
  }
  const char* log = getenv("KVTEST_TRACE_LOG");
  if (log && *log) {
    FILE* f = fopen(log, "a");
    if (f) {
      fprintf(f, "%s\n", word);
      fclose(f);
    }
  }
}
