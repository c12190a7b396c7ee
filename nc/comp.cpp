// Cutter radius compensation: the entry points the block step and the run
// controller call. This version passes every move through unchanged (the
// programmed path is executed); the offset path computation slots in here
// without changing the callers.
#include "nc/nc.h"

namespace {

// A block read while compensation is on: parsed and executed as programmed.
void parse_pass_through() {
  nc_parse_block(nc_block_state.block_text);
  nc_block_state.move_line_no = nc_current_move_line();
  // G40 ends the compensation at once: there is no offset end to run out.
  if (cutter_comp.state == COMP_CANCEL || cutter_comp.state == COMP_CANCEL_REQUESTED ||
      cutter_comp.state == COMP_CANCELLING)
    cutter_comp.state = COMP_OFF;
}

}  // namespace

void nc_offset_block(int /*mode*/) {
  // The offset element of a block is the block itself.
}

void nc_save_block_state_b() {}

void nc_comp_start_up() {
  // The start-up element is the block's own move, already in nc_move.
  nc_offset_block(0);
  nc_serve_parsed_move();
}

void nc_comp_step_block() {
  if (cutter_comp.state == COMP_CANCEL) {
    // Nothing is pending: the cancel element equals the programmed end.
    cutter_comp.state = COMP_OFF;
    return;
  }
  parse_pass_through();
  nc_offset_block(1);
  nc_serve_parsed_move();
}

void nc_step_block_lookahead() {
  // Without offset elements there is nothing to look ahead for: the plain
  // step serves the moves (the line source reads as without PRE READ while
  // the buffer stays empty).
  int saved = cutter_comp.lookahead_blocks;
  cutter_comp.lookahead_blocks = 0;
  nc_step_block();
  cutter_comp.lookahead_blocks = saved;
}

int nc_is_lookahead_busy() { return 0; }

int nc_is_move_deferred() { return 0; }
