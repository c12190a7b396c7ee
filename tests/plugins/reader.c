/* A test NC reader: three line elements, a ball tool and a start point. */
#include "test_module.h"

#ifdef TEST_TWO_SUFFIXES
#define TEST_SUFFIX ".cls;.apt"
#else
#define TEST_SUFFIX ".cls"
#endif

/* Plays a fixed program of three elements to whoever pulls it through the path entry. Opening
   rewinds the element counter, each path call advances it by one, and closing makes further path
   calls report the end. Tool, length and start point are constants that do not depend on this
   state. */
MILVEX_PLUGIN_EXPORT void ENTRY(KVREADSUFFIX)(char suffix[MILVEX_PLUGIN_SUFFIX_SIZE]) {
  strncpy(suffix, TEST_SUFFIX, MILVEX_PLUGIN_SUFFIX_SIZE);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVREADINIT)(int* io) { test_init(io); }
MILVEX_PLUGIN_EXPORT void ENTRY(KVREADKIND)(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]) {
  test_name(english, name);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVREADPATHCOLOR)(int* count, int colour[MILVEX_PLUGIN_PATH_COLOURS]) {
  /* Claims more colours than the table holds. */
  *count = 99;
  /* Fills just the real table, since writing up to the claimed count would run past the array. */
  for (int i = 0; i < MILVEX_PLUGIN_PATH_COLOURS; ++i) colour[i] = 0x10 + i;
}
static int opened, element;
/* Every opening starts the program again. */
MILVEX_PLUGIN_EXPORT void ENTRY(KVREADOPEN)(char* nc_path) {
  /* A null path leaves the program closed, so the first path call already reports the end. */
  opened = nc_path != 0;
  element = 0;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVREADTOOL)(MILVEX_TOOL_ARGS) {
  *code = 1; /* ball */
  *diameter = 6;
  corner[0] = 0;
  corner[1] = 0;
  *corner_e = 0;
  *corner_f = 0;
  bottom[0] = bottom[1] = 0;
  side[0] = side[1] = 0;
  extra[0] = extra[1] = 0;
  *effective_length = 20;
  strcpy(name, "reader ball");
  *shift = 1.5f;
  *pen = 3;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVREADTOOLLEN)(MILVEX_LENGTH_ARGS) {
  *kind = 1;
  *stick_out = 30;
  *neck_length = 0;
  *taper_length = 0;
  triple[0] = 8;
  triple[1] = 5;
  triple[2] = 6;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVREADSTARTPOINT)(double start[3]) {
  start[0] = 1;
  start[1] = 2;
  start[2] = 50;
}
#ifdef TEST_TOTAL
/* The block count for the progress display, and the path it was asked for. */
static int total_calls;
static char total_path[256];
MILVEX_PLUGIN_EXPORT int kvtest_total_calls(void) { return total_calls; }
MILVEX_PLUGIN_EXPORT const char* kvtest_total_path(void) { return total_path; }
MILVEX_PLUGIN_EXPORT void ENTRY(KVREADTOTALBLOCK)(char* nc_path, int* total) {
  ++total_calls;
  /* Copies at most 255 characters; the last byte of the static buffer is never written and stays
     zero, which keeps a long path terminated. */
  strncpy(total_path, nc_path, sizeof total_path - 1);
  *total = 3;
}
#endif
#ifndef TEST_NO_PATH
MILVEX_PLUGIN_EXPORT void ENTRY(KVREADPATH)(int* line, int* motion, double* unused, double* end, double* centre,
                                            int* plane, double* feed, double* pass_through, int* colour,
                                            int* result) {
  (void)unused;
  (void)centre;
  (void)pass_through;
  /* Counted before use, so elements are numbered from 1 and end at x = 1, 2 and 3. The fourth call
     still fills the outputs but sets result to 0, which marks the end. */
  ++element;
  *line = element;
  *motion = 1;
  end[0] = element;
  end[1] = 0;
  end[2] = 0;
  *plane = 17;
  *feed = 100;
#ifdef TEST_TOTAL
  /* Gives colours 0, 1 and 2; the call past the end leaves the caller's value alone. */
  if (element <= 3) *colour = element - 1; /* every element in a colour of its own */
#else
  *colour = 0;
#endif
  *result = element <= 3 && opened;
}
#endif
MILVEX_PLUGIN_EXPORT void ENTRY(KVREADCLOSE)(void) { opened = 0; }
MILVEX_PLUGIN_EXPORT void ENTRY(KVREADFREE)(void) { ++free_calls; }
