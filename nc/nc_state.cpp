// The interpreter's global records and the reset before a run.
#include <cstring>

#include "config/plugins.h"
#include "config/controller.h"
#include "nc/comp.h"
#include "nc/nc.h"
#include "nc/plugin_tool.h"

// Holds the interpreter's state as plain globals and clears it at two scales: nc_clear_step_words
// drops what a single step left behind, while nc_reset_interpreter prepares a whole run. The reset
// takes plane, return level and end-of-record character from controller_def and the control point
// from nc_move.move_end, so both must be filled in before it is called.
NcProgram nc_program;
NcBlockState nc_block_state;
NcModalState nc_modal_state;
NcAlarm nc_alarm;
NcStepFlags nc_step_flags;
NcMove nc_move;
NcCycleState nc_cycle_state;
NcMoveQueues nc_move_queues;
CutterComp cutter_comp;
NcTransformState nc_transform_state;
NcBlockFlags nc_block_flags;
NcToolLink nc_tool_link;
NcPluginElement nc_plugin_element;

bool nc_is_osp() { return controller_def.dialect == DIALECT_OSP; }
bool nc_is_heidenhain() { return controller_def.dialect == DIALECT_HEIDENHAIN; }
bool nc_is_fanuc_family() { return controller_def.dialect == DIALECT_FANUC; }
bool nc_reader_plugin_active() { return plugin_active_read_path() != nullptr; }

void nc_clear_step_words() {
  nc_cycle_state.cycle_repeat = 1;
  nc_step_flags.no_move = 0;
  nc_step_flags.axis_word_given = 0;
  nc_step_flags.generated_move = 0;
  nc_step_flags.offset_element = 0;
  nc_block_state.seq_no = 0;
  nc_block_state.spindle_speed = 0;
  nc_block_state.prog_no = 0;
  nc_block_state.tool_word = 0;
  nc_block_state.last_g = 0;
  // -1 rather than 0, because 0 would read as M0, a real code.
  nc_block_state.last_m = -1;
  nc_move.arc_sweep = 0;
  nc_move.arc_length = 0;
}

void nc_reset_interpreter() {
  // Every exchange entry of the NC-communication plug-in is offered lines again.
  cut_reset_plugin_tool_state();
  // Unlike the records replaced whole below, this one is cleared field by field, so a new modal
  // field keeps its old value across runs unless it gets its own line.
  NcModalState& m = nc_modal_state;
  // Plane from the controller's initial plane.
  m.plane = controller_def.initial_plane;
  nc_select_plane_axes(controller_def.initial_plane);

  // Transforms off, all levels, centres and angles 0; the G52 table cleared.
  nc_transform_state = NcTransformState();
  // Count and position go to 0 together, so no read position is left beyond an emptied queue.
  nc_move_queues.rapid_count = nc_move_queues.rapid_pos = 0;
  nc_move_queues.held_count = nc_move_queues.held_pos = 0;
  nc_move_queues.cycle_count = nc_move_queues.cycle_pos = 0;
  nc_move_queues.ref_stage = 0;
  for (int i = 0; i < 3; ++i) {
    nc_move_queues.ref_intermediate_given[i] = 0;
    nc_move_queues.ref_g29_given[i] = 0;
  }

  m.spindle_dir = 0;
  // Also replaces NC_POINT_LIST, which a point-list block leaves here.
  nc_block_state.motion = NC_RAPID;
  m.ref_return = 0;
  m.dwell_in_block = 0;
  m.axis_in_block = 0;
  m.corner_arc = 0;
  m.rigid_tap = 0;
  m.tap_feed = m.tap_speed = 0;
  m.ijk_given = 0;
  m.arc_form = 0;
  for (int i = 0; i < 3; ++i) m.arc_ijk[i] = 0;
  nc_block_flags = NcBlockFlags();
  // Has to precede the program_started assignment below, which it would otherwise wipe.
  nc_step_flags = NcStepFlags();
  nc_block_state.tool_no = 0;
  nc_cycle_state = NcCycleState();
  // Set after the whole record is replaced, or the controller's level would be lost.
  nc_cycle_state.return_mode = controller_def.return_level;
  nc_alarm.code = 0;
  nc_alarm.char_pos = 0;
  nc_alarm.bad_char = 0;
  nc_alarm.radius_alarm_raised = 0;
  m.radius_comp_side = 0;
  m.length_offset_sense = 0;
  m.incremental = 0;
  nc_block_state.line_no = 0;
  nc_block_state.display_line_no = 0;
  nc_block_state.move_line_no = 0;
  nc_reset_comp();  // state OFF, history, corner queues and look-ahead buffer empty
  nc_clear_run_notes();
  nc_letter_case = NcLetterCase();
  nc_undefined_tool.word.clear();
  nc_undefined_tool.line = 0;
  nc_undefined_tool.starting = 0;
  nc_missing_subprogram.name.clear();
  nc_missing_subprogram.line = 0;
  m.programmed_feed = m.feed = 0;
  m.length_offset = 0;
  m.radius_comp_value = 0;
  for (int i = 0; i < 3; ++i) m.g92_shift[i] = 0;

  nc_reset_work_offset();

  // With eor '%' and no reader plug-in this gives 0; a blank eor or an active plug-in gives 1 at
  // once.
  nc_step_flags.program_started = (controller_def.eor == ' ' || nc_reader_plugin_active()) ? 1 : 0;

  // The control point (set by the settings or the run controller in move_end)
  // becomes the previous point of every position record.
  double control[3];
  std::memcpy(control, nc_move.move_end, sizeof control);
  for (int i = 0; i < 3; ++i) {
    nc_move.program_start[i] = control[i];
    nc_move.start_point[i] = control[i];
    nc_move.end_point[i] = control[i];
    nc_move.move_start[i] = control[i];
    // Base for incremental words: with 100 here, an incremental X10 in a point list gives 110.
    m.prog_pos[i] = control[i];
  }
  nc_move.arc_recalc = 0;
}
