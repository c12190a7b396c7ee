// Minimal stand-ins for the block step, the move transform and the alarm and
// report writers (see app/run_links.h). The block step here reads and parses
// one line per call, with the start-code rule; it serves no generated moves.
#include "app/run_links.h"

#include <cstring>

#include "app/app.h"
#include "config/controller.h"
#include "nc/nc.h"

void nc_step_block() {
  NcStepFlags& f = nc_step_flags;
  nc_clear_step_words();
  // An end_state of 1 becomes 2 on the next call, before another line is read.
  if (f.end_state == 1) {
    f.end_state = 2;
    return;
  }
  if (!nc_read_next_line()) return;
  const char* t = nc_block_state.block_text;
  const char eor = controller_def.eor;
  // The start character counts in the first column or after one blank; a blank eor turns the test
  // off, or every indented line would match.
  bool start_code = eor != ' ' && (t[0] == eor || (t[0] == ' ' && t[1] == eor));
  if (start_code) {
    f.no_move = 1;
    if (!f.program_started) {
      // The first start code opens the program; a later one ends it only at depth 0, so inside a
      // sub-program it just sets no_move.
      f.program_started = 1;
    } else if (nc_program.depth == 0) {
      nc_modal_state.incremental = 0;
      f.end_state = 2;
    }
    return;
  }
  if (!f.program_started) return;
  nc_parse_block(t);
  // At depth 2 the line comes from level_line[1].
  nc_block_state.move_line_no =
      nc_program.depth == 0 ? nc_block_state.line_no : nc_program.level_line[nc_program.depth - 1];
}

void nc_transform_block() {
  NcMove& m = nc_move;
  // Must precede the loop, which overwrites the old end point.
  std::memcpy(m.move_start, m.move_end, sizeof m.move_start);
  for (int i = 0; i < 3; ++i) {
    m.move_end[i] = m.end_point[i];
    m.move_centre[i] = m.arc_centre[i];
  }
  const int n = nc_modal_state.plane_axes[2];
  (void)n;
  // Z 10 with offset 50 ends at 60; move_start already carries its offset from the previous call.
  m.move_end[2] += nc_modal_state.length_offset;
  m.move_centre[2] += nc_modal_state.length_offset;
}

int nc_is_lookahead_busy() { return 0; }
int nc_is_move_deferred() { return 0; }

void app_report_alarm(PlatWindow, int, const std::string&, int) {}
void app_open_interference2_log() {}
void app_write_interference2_line() {}
void app_write_interference_entry() {
  // Cleared so the next entry starts without old contacts.
  run_state.interference_kinds = InterferenceKinds{};
  run_state.move_state = MOVE_IDLE;
  run_state.interference_state = 2;
}
void app_close_alarm_report() { nc_alarm.radius_alarm_raised = 0; }
void app_close_interference_report() {
  run_state.interference_state = 0;
  run_state.interference_kinds = InterferenceKinds{};
}
FILE* app_interference2_file() { return nullptr; }
