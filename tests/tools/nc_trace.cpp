// nc_trace: reads a controller file and an NC program and prints every parsed
// block's state, one line per block, or (with -m) every executed move as the
// run controller sees it. A developer's tool and a test aid; it is not part of
// the shipped program.
//
//   nc_trace [-c controller.ctl] [-s case-settings] [-n max-steps] [-m] program.nc
//
// -s reads the case-settings lines of the interpreter tests (tests/nc/step_trace.h).
// -n sets the step limit (default 1,000,000). A program that has not ended
// when the limit is reached is an error: a message on stderr and exit code 4.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/controller.h"
#include "config/scan.h"
#include "nc/nc.h"
#include "platform/numbers.h"
#include "tests/nc/step_trace.h"
#include "nc/controller_apply.h"
#include "work/work.h"

constexpr int TRACE_EXIT_STEP_LIMIT = 4;

static void report_step_limit(long limit) {
  std::fprintf(stderr, "nc_trace: the program did not end within %ld steps (line %d, level %d)\n", limit,
               nc_block_state.line_no, nc_program.depth);
}

static void print_state() {
  const NcBlockState& b = nc_block_state;
  const NcModalState& m = nc_modal_state;
  const NcMove& mv = nc_move;
  std::string line = plat_format("%5d d%d G%-3d M%-3d mot %-3d end %10.4f %10.4f %10.4f F%-8.1f", b.line_no,
                                 nc_program.depth, b.last_g, b.last_m, b.motion, mv.end_point[0], mv.end_point[1],
                                 mv.end_point[2], m.feed);
  if (b.motion == NC_ARC_CW || b.motion == NC_ARC_CCW)
    line += plat_format(" ctr %.4f %.4f %.4f r %.4f sweep %.4f len %.4f", mv.arc_centre[0], mv.arc_centre[1],
                        mv.arc_centre[2], mv.arc_start_radius, mv.arc_sweep, mv.arc_length);
  const double* wofs = work_placement.work_offset;
  line += plat_format(" plane %d wofs %d (%.3f %.3f %.3f)", m.plane, m.work_offset_index, wofs[0], wofs[1], wofs[2]);
  if (b.tool_word) line += plat_format(" T%d", b.tool_word);
  if (m.length_offset_sense) line += plat_format(" H%d=%.3f", b.length_offset_no, m.length_offset);
  if (m.radius_comp_side) line += plat_format(" D%d=%.3f", b.radius_offset_no, m.radius_comp_value);
  if (nc_cycle_state.cycle_code != NC_CYCLE_NONE)
    line += plat_format(" cyc %d R%.3f bot %.3f", nc_cycle_state.cycle_code, nc_cycle_state.cycle_r_level,
                        nc_cycle_state.cycle_bottom);
  if (nc_alarm.code) line += plat_format(" ALARM %d", 100 + nc_alarm.code);
  std::printf("%s\n", line.c_str());
}

int main(int argc, char** argv) {
  std::string ctl, settings, program;
  bool moves = false;
  long max_steps = 1000000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-c") == 0 && i + 1 < argc) ctl = argv[++i];
    else if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc) {
      max_steps = std::strtol(argv[++i], nullptr, 10);
      if (max_steps < 1) max_steps = 1;
    }
    else if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) settings = argv[++i];
    else if (std::strcmp(argv[i], "-m") == 0) moves = true;
    else program = argv[i];
  }
  if (program.empty()) {
    std::fprintf(stderr, "usage: nc_trace [-c controller.ctl] [-s case-settings] [-n max-steps] [-m] program.nc\n");
    return 2;
  }
  if (!ctl.empty()) {
    definition_files.ctl.path = ctl;
    nc_read_controller();
    if (definition_files.ctl.state == DEF_MISSING) std::fprintf(stderr, "controller file not found: %s\n", ctl.c_str());
  }
  if (!settings.empty()) {
    std::string text;
    if (!plat_read_file(settings, &text)) {
      std::fprintf(stderr, "cannot read %s\n", settings.c_str());
      return 1;
    }
    trace_apply_settings(text);
  }
  nc_program.nc_path = program;
  if (moves) {
    if (!plat_file_exists(program)) {
      std::fprintf(stderr, "cannot open %s\n", program.c_str());
      return 1;
    }
    TraceResult r = trace_run(max_steps);
    std::fputs(trace_format_all(r).c_str(), stdout);
    if (r.capped) {
      report_step_limit(max_steps);
      return TRACE_EXIT_STEP_LIMIT;
    }
    return r.alarm ? 3 : 0;
  }
  if (nc_program.sub_in_memory) nc_load_program_text();
  if (!nc_open_program()) {
    std::fprintf(stderr, "cannot open %s\n", program.c_str());
    return 1;
  }
  nc_reset_interpreter();
  int alarms = 0;
  long guard = 0;
  while (nc_step_flags.end_state < 2) {
    if (guard++ >= max_steps) {
      report_step_limit(max_steps);
      nc_close_program();
      return TRACE_EXIT_STEP_LIMIT;
    }
    nc_clear_step_words();
    if (!nc_read_next_line()) {
      if (nc_alarm.code) {
        std::printf("%5d ALARM %d at %d\n", nc_block_state.line_no, 100 + nc_alarm.code, nc_alarm.char_pos);
        ++alarms;
        break;
      }
      if (nc_step_flags.end_state == 1) nc_step_flags.end_state = 2;
      continue;
    }
    nc_parse_block(nc_block_state.block_text);
    print_state();
    if (nc_alarm.code) {
      ++alarms;
      break;
    }
  }
  nc_close_program();
  return alarms ? 3 : 0;
}
