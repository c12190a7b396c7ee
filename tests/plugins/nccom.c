/* A test NC-communication module. The block text chooses the answer:
 * "T7" a T-Throw (D 10, corner from the digit after "C"), "T104" a taper ball
 * with taper extent, "SKIP" result 2, "ZERO" result 0; anything else result 0.
 * Its length entry answers every block with a LENGTH3 record. */
#include "test_module.h"

#include <stdlib.h>

/* Answers NC block queries from fixed data, so a test can predict each value it gets back. The
   tool entries share one helper that picks the answer from the text, while the length and arbor
   entries ignore their text. The counters grow with each block query and are never reset here, so
   tests compare differences or start from a fresh load. */
static int tool_calls, len_calls, arbor_calls;
MILVEX_PLUGIN_EXPORT int kvtest_tool_calls(void) { return tool_calls; }
MILVEX_PLUGIN_EXPORT int kvtest_len_calls(void) { return len_calls; }

MILVEX_PLUGIN_EXPORT void ENTRY(KVNCCOMINIT)(int* io) { test_init(io); }

static void answer(const char* text, MILVEX_TOOL_ARGS, int* result) {
  (void)corner_e, (void)corner_f, (void)bottom;
  *result = 0;
  /* Tested before the tool number, so "T7 SKIP" gives 2 and leaves the tool fields untouched. */
  if (strstr(text, "SKIP")) {
    *result = 2;
    return;
  }
  /* Takes the first "T" anywhere in the text: "START T7" stops at the T of START, reads 0 and ends
     with result 0. */
  const char* t = strstr(text, "T");
  if (!t) return;
  int c = atoi(t + 1);
  const char* cp = strstr(text, "C");
  memset(name, 0, MILVEX_PLUGIN_TOOL_NAME_SIZE);
  if (c == 7) {
    *code = 7;
    *diameter = 10;
    /* With "T7 C2" the corner becomes 2; without a "C" it is 0. */
    corner[0] = cp ? (float)atof(cp + 1) : 0;
    corner[1] = 11;
    extra[0] = 12;
    extra[1] = 13;
    *effective_length = 1;
    strcpy(name, "t-throw");
  } else if (c == 104) {
    *code = 104;
    *diameter = 0;
    corner[0] = 2;
    side[0] = 5;
    side[1] = 9;
    *effective_length = 30;
    strcpy(name, "taper");
  } else {
    /* The name is already cleared here, but result stays 0. */
    return;
  }
  *shift = 2.5f;
  *pen = 4;
  *result = 1;
}

MILVEX_PLUGIN_EXPORT void ENTRY(KVNCCOMTOOL)(char* block_text, MILVEX_TOOL_ARGS, int* result) {
  ++tool_calls;
  answer(block_text, code, diameter, corner, corner_e, corner_f, bottom, side, extra, effective_length, name,
         shift, pen, result);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVNCCOMTOOLLEN)(char* block_text, MILVEX_LENGTH_ARGS, int* result) {
  (void)block_text;
  ++len_calls;
  *kind = 3;
  *stick_out = 40;
  *neck_length = 10;
  *taper_length = 5;
  triple[0] = 6;
  triple[1] = 2;
  triple[2] = 3;
  *result = 1;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVNCCOMARBOR)(char* block_text, MILVEX_ARBOR_ARGS, int* result) {
  (void)block_text, (void)lengths, (void)tapers;
  ++arbor_calls;
  *defined = 1;
  *kind = 1;
  *count = 1;
  diameters[0] = 30;
  lengths[0] = 40;
  *result = 1;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVNCCOMTOOLF)(char* nc_path, MILVEX_TOOL_ARGS, int* result) {
  /* Uses a fixed text instead of the path, so the answer is always the T7 tool with corner 2, and
     tool_calls does not count it. */
  answer("T7 C2", code, diameter, corner, corner_e, corner_f, bottom, side, extra, effective_length, name, shift,
         pen, result);
  (void)nc_path;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVNCCOMFREE)(void) { ++free_calls; }
