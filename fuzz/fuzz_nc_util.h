// The NC targets' controller: the sample controller file read once and
// switched to one dialect (FUZZ_DIALECT, set per target), then restored before
// every input, since the interpreter changes modal fields of the record and
// the offset memory as it runs.
#pragma once

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "config/controller.h"
#include "fuzz/fuzz_util.h"
#include "nc/controller_apply.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "tests/nc/step_trace.h"

#ifndef FUZZ_DIALECT
#define FUZZ_DIALECT 0
#endif

// The dictionary of the dialect's words and codes (fuzz_default_dict).
constexpr const char* FUZZ_DIALECT_DICT =
    FUZZ_DIALECT == DIALECT_OSP ? "nc_osp" : FUZZ_DIALECT == DIALECT_HEIDENHAIN ? "nc_heidenhain" : "nc_fanuc";

struct FuzzController {
  ControllerDef def;
  OffsetMemory offsets;
};
inline FuzzController fuzz_controller;

// The *_alt NC targets (FUZZ_CONTROLLER_ALT) run under the sample controller
// with the settings changed that decide which paths of the reader and the
// interpreter a program can reach at all: sub-programs from files, no start
// code, no look-ahead, rapid moves along the axes one after the other, the
// code check with its allowed characters, and text replacements.
struct FuzzControllerLine {
  const char* key;
  const char* line;
};
inline const FuzzControllerLine kFuzzControllerAlt[] = {
    {"RUN TYPE", "RUN TYPE = FILE"},
    {"EOR", "EOR = "},
    {"PRE READ", "PRE READ = 0"},
    {"G00MODE", "G00MODE = ASYNC2"},
    {"G00PATH", "G00PATH = NONE"},
    {"CODE CHECK", "CODE CHECK = YES"},
    {"CHECK CHAR", "CHECK CHAR = \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,-+*/=#[]()%;:<>_\""},
    {"REPLACE", "REPLACE = \"G5.1\" \"G05\""},
    {"REPLACE", "REPLACE = \"#1\" \"10.\""},
};

// The sample controller's text with the lines of `lines` in place of the
// lines that begin with their keys (the first of a key replaces its line,
// the others follow it), written beside the inputs; returns its path.
inline std::string fuzz_controller_variant(const FuzzControllerLine* lines, size_t count) {
  std::string text;
  if (!plat_read_file(fuzz_source_path("samples/hanuc.ctl"), &text)) abort();
  std::string out;
  std::vector<bool> used(count, false);
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(begin, end - begin);
    begin = end;
    bool replaced = false;
    for (size_t i = 0; i < count; ++i) {
      const size_t n = strlen(lines[i].key);
      if (line.compare(0, n, lines[i].key) != 0 || (line.size() > n && line[n] != ' ' && line[n] != '=')) continue;
      if (!replaced)
        for (size_t j = 0; j < count; ++j)
          if (!used[j] && strcmp(lines[j].key, lines[i].key) == 0) {
            out += std::string(lines[j].line) + "\n";
            used[j] = true;
          }
      replaced = true;
    }
    if (!replaced) out += line;
  }
  for (size_t i = 0; i < count; ++i)
    if (!used[i]) out += std::string(lines[i].line) + "\n";
  const std::string path = fuzz_dir() + "variant.ctl";
  if (plat_write_file(path, out) != PLAT_WRITE_OK) abort();
  return path;
}

inline void fuzz_load_controller() {
#ifdef FUZZ_CONTROLLER_ALT
  definition_files.ctl.path = fuzz_controller_variant(kFuzzControllerAlt, std::size(kFuzzControllerAlt));
  // Sub-program files for the calls by number (M98 P1000, CALL O0002), one of
  // them calling the other.
  if (plat_write_file(fuzz_dir() + "O1000", "G91 G01 X5. Y5. F100\nG90\nM99\n") != PLAT_WRITE_OK ||
      plat_write_file(fuzz_dir() + "O0002", "G00 X0 Y0\nM98 P1000\nRTS\nM99\n") != PLAT_WRITE_OK)
    abort();
#else
  definition_files.ctl.path = fuzz_source_path("samples/hanuc.ctl");
#endif
  nc_read_controller();
  ControllerDef& c = controller_def;
  c.dialect = FUZZ_DIALECT;
  c.fanuc = c.dialect == DIALECT_FANUC;
  c.osp = c.dialect == DIALECT_OSP;
  c.heidenhain = c.dialect == DIALECT_HEIDENHAIN;
  fuzz_controller.def = controller_def;
  fuzz_controller.offsets = offset_memory;
}

inline void fuzz_restore_controller() {
  controller_def = fuzz_controller.def;
  offset_memory = fuzz_controller.offsets;
}

// Writes the input as the program to run. The text kept in memory for the
// sub-program calls is reloaded for every input: it is kept while the file's
// time stays the same, and a memory file system keeps times to a clock tick,
// so the inputs written within one tick would otherwise run with the first
// one's text (and an input's result would depend on the input before it).
inline void fuzz_write_program(const uint8_t* data, size_t size) {
  nc_program.nc_path = fuzz_write_input("program.nc", data, size);
  nc_program.text_time = 0;
}

// A point-list curve (nc_point_list) walked as the run walks it: the curve
// code steps it at move_step, and each step (nc_move from start_point to
// end_point, transformed) goes to on_step while *steps_left lasts; the block
// then counts as a rapid move, as in the run.
struct FuzzCurveWalk {
  int* steps_left;
  void (*on_step)(void* context);
  void* context;
};
inline int fuzz_curve_step(void* walk, int /*last*/) {
  FuzzCurveWalk& w = *static_cast<FuzzCurveWalk*>(walk);
  if (*w.steps_left <= 0) return 1;
  --*w.steps_left;
  if (w.on_step) w.on_step(w.context);
  return 0;
}
inline void fuzz_walk_point_list(double move_step, int* steps_left, void (*on_step)(void*) = nullptr,
                                 void* context = nullptr) {
  FuzzCurveWalk walk{steps_left, on_step, context};
  if (*steps_left > 0) nc_step_nurbs_curve(move_step, fuzz_curve_step, &walk);
  nc_block_state.motion = NC_RAPID;
}

// The lines one input may read (plat_set_line_budget). The step cap does not
// bound them: a program that calls its own file as a sub-program from many
// blocks expands to the number of calls to the power of the nesting depth,
// and under cutter compensation the search for the next move in the plane
// reads the whole expansion within one block step (a 6 kB input ran for three
// minutes). 1,000 lines are four for each block step of the NC targets' cap
// (250): most block steps read one line, so a program reaches the budget by
// reading ahead or expanding. A line costs about 4 us under the sanitizers; with
// 5,000, the 5 % of a grown corpus that read more than 1,000 lines took half
// of its time.
//
// The *_alt targets read their sub-programs from files, and every line of
// those counts (a sub-program in memory does not): 14 % of a grown corpus
// reached 1,000 lines and took 40 % of its time. Their budget is 250 lines
// and 250 block steps: the paths their settings open (the file calls, the
// code check, the replacements) are reached within the first blocks, and a
// two-minute run from the seeds reached as many edges at a quarter of the
// budget as at the whole, at twice the executions a second. The full variant
// allows a million lines.
#if defined(FUZZ_FULL_LIMITS)
constexpr long FUZZ_NC_LINE_CAP = 1000000;
#elif defined(FUZZ_CONTROLLER_ALT)
constexpr long FUZZ_NC_LINE_CAP = 250;
#else
constexpr long FUZZ_NC_LINE_CAP = 1000;
#endif

// trace_run within the line budget, into one result kept for every input:
// its list of moves keeps its room, rather than growing again block by block
// for every input (the address checker fills and poisons each block it
// hands out).
inline const TraceResult& fuzz_trace_run(long max_steps, TraceMoveHook on_move, void* context,
                                         TraceMoveHook on_point_list) {
  static TraceResult r;
  plat_set_line_budget(FUZZ_NC_LINE_CAP);
  trace_run_into(r, max_steps, on_move, context, on_point_list);
  plat_set_line_budget(-1);
  return r;
}
