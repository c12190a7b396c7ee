/* A test simulation module that records the order of its entries and lowers
 * the first node by one at every cut; the tests set its answers. */
#include "test_module.h"

#include <stdio.h>

/* Logs the module's calls as one space-separated line and keeps the grid pointer it is handed, so
   that later cuts change the caller's heights directly. The configure entry sets the answers and
   clears both log and cut counter; the grid pointer and the last end point survive it. */
static char trace[4096];
static int parameter_ok = 1, start_ok = 1, cut_answer = 1, cut_calls, cut_limit = -1;
static float* grid;
static double last_end[3];

static void note(const char* word) {
  size_t n = strlen(trace);
  /* Leaves room for the separating space and the terminator; a word that does not fit is dropped
     whole. */
  if (n + strlen(word) + 2 < sizeof trace) {
    if (n) strcat(trace, " ");
    strcat(trace, word);
  }
}

MILVEX_PLUGIN_EXPORT const char* kvtest_trace(void) { return trace; }
MILVEX_PLUGIN_EXPORT int kvtest_cut_calls(void) { return cut_calls; }
MILVEX_PLUGIN_EXPORT const double* kvtest_last_end(void) { return last_end; }
/* parameter ok, start ok, the answer of CUTWORK from call number limit on (-1: always 1). */
MILVEX_PLUGIN_EXPORT void kvtest_configure(int parameter, int start, int answer, int limit) {
  trace[0] = 0;
  parameter_ok = parameter;
  start_ok = start;
  cut_answer = answer;
  cut_limit = limit;
  /* Restarting the count also makes the next cut appear in the trace again. */
  cut_calls = 0;
}

MILVEX_PLUGIN_EXPORT void KVSIMMENUITEM(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]) { test_name(english, name); }
MILVEX_PLUGIN_EXPORT void KVSIMINIT(int* io) { test_init(io); }
MILVEX_PLUGIN_EXPORT void KVSIMPARAMETER(int* ok) {
  note("PARAMETER");
  *ok = parameter_ok;
}
MILVEX_PLUGIN_EXPORT void KVSIMPATHTYPE(int* a, int* b, int* c) {
  note("PATHTYPE");
  *a = *b = *c = 1;
}
MILVEX_PLUGIN_EXPORT void KVSIMGETWORK(MILVEX_GRID_ARGS, int* ok) {
  (void)max, (void)origin, (void)pitch, (void)nx, (void)ny, (void)attributes, (void)lines;
  note("GETWORK");
  /* Keeps the pointer, not a copy, so the array must stay valid for as long as cuts are made. */
  grid = heights;
  *ok = 1;
}
MILVEX_PLUGIN_EXPORT void KVSIMSTART(int* ok) {
  note("START");
  *ok = start_ok;
}
MILVEX_PLUGIN_EXPORT void KVSIMGETTOOL(MILVEX_SIM_TOOL_ARGS) {
  (void)code, (void)diameter, (void)corner, (void)corner_e, (void)corner_f, (void)bottom, (void)side, (void)extra;
  (void)effective_length, (void)shift, (void)pen;
  note("GETTOOL");
}
MILVEX_PLUGIN_EXPORT void KVSIMCUTWORK(int* line, int* motion, double start[3], double end[3], double centre[3],
                                       int* plane, double* feed, double* pass_through, int* ok) {
  (void)line, (void)motion, (void)start, (void)centre, (void)plane, (void)feed, (void)pass_through;
  /* Noted for the first cut only, so the trace shows the order of phases however many moves
     follow. */
  if (cut_calls == 0) note("CUTWORK");
  ++cut_calls;
  last_end[0] = end[0], last_end[1] = end[1], last_end[2] = end[2];
  /* Skipped while no grid has been handed over. The node is lowered even when this call's answer
     is a refusal: with answer 0 and limit 3, calls 1 and 2 return 1, call 3 returns 0, and the
     node has dropped by 3. */
  if (grid) grid[0] -= 1;
  *ok = (cut_limit >= 0 && cut_calls >= cut_limit) ? cut_answer : 1;
}
MILVEX_PLUGIN_EXPORT void KVSIMEND(void) { note("END"); }
MILVEX_PLUGIN_EXPORT void KVSIMFREE(void) { ++free_calls; }
