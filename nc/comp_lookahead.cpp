// The block step with PRE READ set. Lines read ahead of the executed move are
// kept in the look-ahead buffer so that the displayed line and the stop test
// follow the move being executed. A corner's moves go to the pending queue and
// become the working queue at the next corner (or at the cancel), so that each
// step executes either one working corner move or the delayed offset element.
#include <cstring>

#include "config/state.h"
#include "work/vector.h"
#include "nc/comp.h"

bool nc_comp_moves_in_plane();
bool nc_comp_moves_on_normal();
bool nc_comp_is_start_code();
void nc_comp_hold_move();
bool nc_comp_held_waiting();

namespace {


int block_line() {
  return nc_program.depth == 0 ? nc_block_state.line_no : nc_program.level_line[nc_program.depth - 1];
}

// Blocks read ahead are parsed from the programmed end of the block before,
// whatever the step executed in between.
void parse_programmed() {
  CutterComp& c = cutter_comp;
  // (The block that paused compensation also continues from the programmed
  // end; the block after a frame-changing block's own step from where that
  // step left the programmed position.)
  if (c.frame_block_stepped) {
    c.frame_block_stepped = 0;
  } else if (c.state != COMP_OFF || c.frame_restart == 1) {
    cut_copy_vec3(nc_move.end_point, c.programmed_end);
    nc_block_state.motion = c.programmed_motion;
  }
  nc_parse_block(nc_block_state.block_text);
  cut_copy_vec3(c.programmed_end, nc_move.end_point);
  c.programmed_motion = nc_block_state.motion;
}

// A frame-changing block's own step moves nothing: the tool stays where the
// last move left it (a preset renames that point, nc_comp_rename_positions).
void keep_tool_over_frame_block() { cutter_comp.keep_executed_end = 1; }

void defer_step() {
  nc_step_flags.no_move = 1;
  nc_step_flags.axis_word_given = 0;
}

// The block just read is the step: its own move, on its own line.
void step_as_read() {
  nc_step_flags.no_move = 0;
  nc_step_flags.axis_word_given = 1;
  nc_block_state.move_line_no = block_line();
}

void empty_buffer() {
  CutterComp& c = cutter_comp;
  c.lookahead_count = c.lookahead_pos = 0;
  c.replay = 0;
}

// Compensation has ended: nothing is delayed any more.
void end_compensation() {
  CutterComp& c = cutter_comp;
  c.state = COMP_OFF;
  c.started = 0;
  c.held_ready = 1;
  empty_buffer();
}

void replay_from_start() {
  cutter_comp.replay = 1;
  cutter_comp.lookahead_pos = 1;
}

// Serves the first working corner move with `later` saved for the restore, or
// executes `later` at once when no corner move waits.
void serve_corner_or(const NcCompElement& later, int later_line) {
  CutterComp& c = cutter_comp;
  if (c.corner_working.count > c.corner_working.pos) {
    c.restore_element = later;
    c.restore_line_no = later_line;
    c.restore_pending = 1;
    nc_pop_comp_move();
    return;
  }
  nc_comp_load_element(later, later_line);
}

// The program ended (end of input, a start code, M02/M30) while compensating:
// the corner moves and the delayed element are executed, then the moves held
// after it, then the run ends. Compensation is off from here on, so every
// later step serves one of those moves or finishes.
void finish_compensation() {
  CutterComp& c = cutter_comp;
  if (c.state == COMP_CANCEL_WAITING) {
    defer_step();  // the last element has been served; no cancel move was programmed
  } else if (c.state == COMP_LOOKAHEAD || c.state == COMP_CANCEL_REQUESTED) {
    nc_load_comp_moves();
    serve_corner_or(c.current_offset, c.current.line_no);
  } else if (c.state == COMP_CANCEL) {
    nc_comp_load_element(c.current_offset, c.current.line_no);
  } else {
    defer_step();  // nothing was offset yet (G41/G42 without a plane move)
  }
  end_compensation();
  nc_step_flags.end_state = 1;
}

// A held normal-axis move is to be served next. Held moves wait for the plane
// move before them; with compensation off nothing is delayed any more and
// they follow at once.
bool held_move_due() {
  const CutterComp& c = cutter_comp;
  return (c.held_ready || c.state == COMP_OFF) && nc_comp_held_waiting();
}

// Serves the next held normal-axis move.
void serve_held_move() {
  NcMoveQueues& q = nc_move_queues;
  const NcHeldMove& h = q.held[q.held_pos++];
  int n = nc_modal_state.plane_axes[2];
  nc_step_flags.axis_word_given = 1;
  nc_step_flags.generated_move = 1;
  nc_block_state.motion = h.motion;
  nc_block_state.move_line_no = h.line_no;
  cutter_comp.held_served_line = h.line_no;
  if (nc_move.offset_programmed) {
    // Held after an offset element: its programmed point stands over that element's.
    nc_move.offset_programmed_end[n] = h.value;
    nc_step_flags.offset_element = 1;
  }
  std::memcpy(nc_move.start_point, nc_move.end_point, sizeof nc_move.start_point);
  cut_copy_vec3(nc_move.end_point, cutter_comp.executed_end);
  cut_copy_vec3(nc_move.start_point, cutter_comp.executed_end);
  nc_move.end_point[n] = h.value;
  nc_move.arc_sweep = nc_move.arc_length = 0;
  if (q.held_pos >= q.held_count) q.held_count = q.held_pos = 0;
  if (cutter_comp.replay) nc_next_lookahead_line();
}

// The block in nc_move gets its cancel element; the step executes the first
// working corner move or the previous offset element; the moves held along the
// tool axis before the cancel block follow that element, then the drain
// executes the cancel element.
void cancel_after_block() {
  CutterComp& c = cutter_comp;
  nc_offset_block(2);
  nc_save_block_state_a();
  nc_load_comp_moves();
  serve_corner_or(c.previous_offset, c.previous.line_no);
  c.held_ready = 1;
  c.state = COMP_CANCELLING;
}

// G40 in a block without plane motion (ONLY G40 OFFSET): the last offset
// element is final (a cancel element starts where it ends) and has been served;
// the cancel waits for the next block that moves in the plane, as without
// PRE READ. Moves held until then follow the element at once.
void wait_for_cancel_move() {
  end_compensation();  // nothing is delayed any more, but the cancel move is still to come
  cutter_comp.state = COMP_CANCEL_WAITING;
}

// The cancel element (the block in nc_move, mode 2) is executed at once:
// the element before it has already been served.
void execute_cancel_move() {
  CutterComp& c = cutter_comp;
  nc_offset_block(2);
  nc_save_block_state_a();
  nc_step_flags.no_move = 0;
  nc_comp_load_element(c.current_offset, c.current.line_no);
  end_compensation();
}

// A block read while the cancel waits for its plane move.
void step_cancel_waiting() {
  CutterComp& c = cutter_comp;
  parse_programmed();
  defer_step();
  if (nc_comp_moves_in_plane()) {
    execute_cancel_move();
    return;
  }
  if (nc_block_changes_frame(nc_block_state.block_text)) {
    // A preset, rotation or mirror line is a step of its own, as without
    // compensation: the run takes it (and the optimised program keeps a
    // preset), and the next block continues from where it leaves the
    // programmed position.
    step_as_read();
    c.frame_block_stepped = 1;
    keep_tool_over_frame_block();
    return;
  }
  if (nc_comp_moves_on_normal()) nc_comp_hold_move();
}

// A block that changes the frame (G92, G68, G69, G50.1, G51.1) was read while
// an offset element waits: the element (after the corner moves before it, and
// followed by the moves held since) is executed now, in the frame it was
// computed in, and compensation pauses; the block is handed out again once
// those moves are served and runs as without compensation, and the offset
// starts again at the next plane move unless the block cancelled it. True
// when the step did so.
bool execute_before_frame_block() {
  CutterComp& c = cutter_comp;
  if (c.state != COMP_LOOKAHEAD && c.state != COMP_CANCEL) return false;
  if (!nc_block_changes_frame(nc_block_state.block_text)) return false;
  nc_step_flags.no_move = 0;
  if (c.state == COMP_LOOKAHEAD) {
    nc_load_comp_moves();
    serve_corner_or(c.current_offset, c.current.line_no);
  } else {
    nc_comp_load_element(c.current_offset, c.current.line_no);
  }
  end_compensation();
  c.frame_block_waiting = 1;
  c.frame_restart = 1;
  return true;
}

void step_off(int before) {
  CutterComp& c = cutter_comp;
  const int before_parse_side = nc_modal_state.radius_comp_side;
  const bool paused_block = c.frame_restart == 1;
  parse_programmed();
  if (paused_block) keep_tool_over_frame_block();
  // After the frame-changing block that paused compensation (and the block
  // itself), unless G40 cancelled the offset: the blocks up to the next plane
  // move run as read, and that one starts the offset again, as after G41/G42.
  if (c.frame_restart == 1) c.frame_block_stepped = 1;  // the block's own step comes first
  if (c.frame_restart != 0) {
    if (c.state != COMP_OFF) {
      c.frame_restart = 0;
    } else if (nc_modal_state.radius_comp_side == 0) {
      // G40 (in this block or before the pause): as without the pause, the
      // cancel waits for the next plane move (ONLY G40 OFFSET) or is this
      // block (RESET), executed by the next step after the block's own step.
      const bool own_cancel = c.frame_restart == 1 && before_parse_side != 0;
      c.frame_restart = 0;
      if (c.only_g40 == 2 && own_cancel) {
        nc_offset_block(2);
        nc_save_block_state_a();
        c.state = COMP_CANCELLING;
      } else if (c.only_g40 != 2 || own_cancel) {
        c.state = COMP_CANCEL_WAITING;
      }
    } else if (nc_comp_moves_in_plane()) {
      c.frame_restart = 0;
      c.state = COMP_ACTIVE;
    } else {
      c.frame_restart = 2;
    }
  }
  nc_block_state.move_line_no = nc_current_move_line();
  nc_step_flags.axis_word_given = 1;
  if (before == COMP_OFF && c.state == COMP_ACTIVE) {
    if (nc_comp_moves_in_plane()) {
      c.state = COMP_CANCEL;
      nc_offset_block(0);
      nc_save_block_state_a();
      c.held_ready = 1;
      defer_step();
    } else if (nc_comp_moves_on_normal()) {
      nc_comp_hold_move();
      c.held_ready = 0;
      defer_step();
    }
    nc_push_lookahead_line();
  }
  // A block read while compensation stays off runs as in the plain step:
  // its rapid legs, canned-cycle elements and reference stages.
  if (c.state == COMP_OFF) nc_serve_uncompensated_block();
}

void step_active() {
  CutterComp& c = cutter_comp;
  parse_programmed();
  defer_step();
  if (c.state == COMP_OFF) {
    // G40 before any plane move: nothing was offset; the block is executed as read.
    step_as_read();
    c.held_ready = 1;
    empty_buffer();
    return;
  }
  if (nc_comp_moves_in_plane()) {
    c.state = COMP_CANCEL;
    nc_offset_block(0);
    nc_save_block_state_a();
    c.held_ready = 1;
  } else if (nc_comp_moves_on_normal()) {
    nc_comp_hold_move();
    c.held_ready = 0;
  }
  nc_push_lookahead_line();
}

void step_start_up_successor() {
  CutterComp& c = cutter_comp;
  parse_programmed();
  defer_step();
  bool cancelled = c.state == COMP_OFF;  // G40 right after the start-up block
  bool cancel_now = cancelled && c.only_g40 == 2;  // ONLY G40 RESET: the G40 block is the cancel move
  if (!nc_comp_moves_in_plane() && !cancel_now) {
    if (nc_comp_moves_on_normal()) {
      nc_comp_hold_move();
      c.held_ready = 0;  // they follow the start-up element
    }
    if (cancelled) {
      // The start-up element is executed as computed (the cancel element
      // starts at its end); the cancel waits for the next plane move.
      nc_step_flags.no_move = 0;
      nc_comp_load_element(c.current_offset, c.current.line_no);
      wait_for_cancel_move();
      return;
    }
    nc_push_lookahead_line();
    return;
  }
  int a = nc_modal_state.plane_axes[0], b = nc_modal_state.plane_axes[1];
  nc_offset_block(cancelled ? 2 : 1);
  nc_save_block_state_a();
  NcCompElement start_up = c.previous_offset;
  double to[3];
  cut_copy_vec3(to, start_up.end);
  to[a] = c.current_offset.start[a];
  to[b] = c.current_offset.start[b];
  nc_comp_trim_arc_end(&start_up, 1, to, 1.0, a, b);
  nc_step_flags.no_move = 0;
  nc_comp_load_element(start_up, c.previous.line_no);
  if (cancelled) {
    // Moves held since the start-up block follow its element; the drain then
    // executes the cancel element.
    c.state = COMP_CANCELLING;
    c.held_ready = 1;
    empty_buffer();
    return;
  }
  c.state = COMP_LOOKAHEAD;
  c.started = 1;
  c.held_ready = 1;
  replay_from_start();
  nc_push_lookahead_line();
}

void step_lookahead() {
  CutterComp& c = cutter_comp;
  parse_programmed();
  defer_step();
  bool g40 = c.state == COMP_CANCEL_REQUESTED;
  if (g40 && c.only_g40 == 2 && !nc_comp_moves_in_plane()) {
    nc_step_flags.no_move = 0;
    cancel_after_block();
    replay_from_start();
    nc_push_lookahead_line();
    return;
  }
  if (!nc_comp_moves_in_plane()) {
    if (nc_comp_moves_on_normal()) nc_comp_hold_move();
    c.held_ready = 0;
    if (g40) {
      // The corner moves and the last element are served (the held moves of
      // this block after them); the cancel waits for the next plane move.
      nc_step_flags.no_move = 0;
      nc_load_comp_moves();
      serve_corner_or(c.current_offset, c.current.line_no);
      wait_for_cancel_move();
      return;
    }
    replay_from_start();
    c.started = 0;
    nc_push_lookahead_line();
    return;
  }
  nc_step_flags.no_move = 0;
  if (g40) {
    cancel_after_block();
  } else {
    nc_offset_block(1);
    nc_save_block_state_a();
    nc_load_comp_moves();
    c.corner_pending = NcCornerQueue();
    nc_resolve_comp_corner(&c.corner_pending);
    serve_corner_or(c.previous_offset, c.previous.line_no);
    c.started = 1;
    c.held_ready = 1;
  }
  replay_from_start();
  nc_push_lookahead_line();
}

}  // namespace

void nc_load_comp_moves() {
  CutterComp& c = cutter_comp;
  c.corner_working = c.corner_pending;
  c.corner_working.pos = 0;
  c.corner_pending = NcCornerQueue();
}

int nc_pop_comp_move() {
  CutterComp& c = cutter_comp;
  NcCornerQueue& q = c.corner_working;
  if (q.pos >= q.count) return 0;
  const NcCornerMove& k = q.moves[q.pos++];
  NcMove& mv = nc_move;
  nc_block_state.motion = k.motion;
  nc_step_flags.generated_move = 1;
  nc_step_flags.axis_word_given = 1;
  nc_modal_state.feed = nc_modal_state.programmed_feed;
  nc_block_state.move_line_no = c.previous.line_no;
  cut_copy_vec3(mv.start_point, c.executed_end);
  cut_copy_vec3(mv.end_point, k.point);
  if (k.motion == NC_ARC_CW || k.motion == NC_ARC_CCW) {
    cut_copy_vec3(mv.arc_centre, q.centre);
    nc_compute_arc(k.motion, false);
    mv.arc_recalc = 1;
  } else {
    mv.arc_sweep = mv.arc_length = 0;
  }
  if (q.pos >= q.count) q = NcCornerQueue();
  return 1;
}

namespace {

void lookahead_step() {
  CutterComp& c = cutter_comp;
  nc_begin_step();
  if (nc_serve_generated_move(false)) return;
  if (c.corner_working.count > c.corner_working.pos) {
    nc_pop_comp_move();
    run_state.paused = 0;
    return;
  }
  if (c.restore_pending) {
    c.restore_pending = 0;
    nc_comp_load_element(c.restore_element, c.restore_line_no);
    run_state.paused = 0;
    return;
  }
  if (held_move_due()) {
    serve_held_move();
    run_state.paused = 0;
    return;
  }
  if (c.state == COMP_CANCELLING) {
    nc_comp_load_element(c.current_offset, c.current.line_no);
    end_compensation();
    return;
  }
  if (c.state == COMP_CANCEL_REQUESTED) {
    // The cancel without a plane move has been served: compensation ends here.
    end_compensation();
    nc_step_flags.no_move = 1;
    return;
  }
  if (nc_step_flags.end_state == 1) {
    // The program has ended: what compensation still holds is executed first.
    if (c.state != COMP_OFF) {
      finish_compensation();
      return;
    }
    nc_step_flags.end_state = 2;
    return;
  }
  // A new line: the reference-return words of the last one are spent.
  for (int s = 0; s < 3; ++s) nc_move_queues.ref_intermediate_given[s] = nc_move_queues.ref_g29_given[s] = 0;
  const bool handed_out_again = c.frame_block_waiting != 0;
  const int read = nc_read_next_line();
  c.frame_block_waiting = 0;
  if (!read) {
    if (c.state != COMP_OFF && nc_step_flags.end_state >= 1) finish_compensation();
    return;
  }
  if (c.state == COMP_LOOKAHEAD && c.replay) {
    // The line source served a buffered line again: the replay advances only.
    nc_next_lookahead_line();
    nc_step_flags.no_move = 1;
    return;
  }
  if (nc_comp_is_start_code()) {
    if (!nc_step_flags.program_started) {
      nc_step_flags.program_started = 1;
      nc_step_flags.no_move = 1;
      return;
    }
    if (c.state == COMP_CANCEL_WAITING && c.only_g40 == 1) {
      // As without PRE READ: a start code ends the wait; the cancel move goes
      // to the last programmed point and the program ends after it.
      cut_copy_vec3(nc_move.start_point, c.programmed_end);
      cut_copy_vec3(nc_move.end_point, c.programmed_end);
      nc_block_state.motion = c.programmed_motion == NC_RAPID ? NC_RAPID : NC_LINEAR;
      nc_move.arc_length = nc_move.arc_sweep = 0;
      execute_cancel_move();
      if (nc_program.depth == 0) nc_step_flags.end_state = 1;
      return;
    }
    if (c.state != COMP_OFF) {
      finish_compensation();
      return;
    }
    nc_step_flags.no_move = 1;
    if (nc_program.depth == 0) {
      nc_modal_state.incremental = 0;
      nc_step_flags.end_state = nc_move_queues.cycle_count > 0 ? 1 : 2;
    }
    return;
  }
  if (!nc_step_flags.program_started) return;
  if (!handed_out_again && execute_before_frame_block()) return;
  int before = c.state;
  switch (before) {
    case COMP_OFF: step_off(before); break;
    case COMP_ACTIVE: step_active(); break;
    case COMP_CANCEL: step_start_up_successor(); break;
    case COMP_CANCEL_WAITING: step_cancel_waiting(); break;
    default: step_lookahead(); break;
  }
}

}  // namespace

void nc_step_block_lookahead() {
  lookahead_step();
  if (nc_step_flags.axis_word_given && !nc_step_flags.no_move && !cutter_comp.keep_executed_end)
    cut_copy_vec3(cutter_comp.executed_end, nc_move.end_point);
  cutter_comp.keep_executed_end = 0;
}

int nc_lookahead_holds_moves() {
  const CutterComp& c = cutter_comp;
  return c.state != COMP_OFF || c.restore_pending || c.corner_working.count > c.corner_working.pos ? 1 : 0;
}

// ---- The run controller's tests ----------------------------------------------------------

int nc_is_lookahead_busy() {
  const CutterComp& c = cutter_comp;
  // Held moves about to be served come before any further line: a line read
  // for the stop test now would be handed out after them and lost.
  if (held_move_due()) return 1;
  if (c.state == COMP_OFF) return c.restore_pending || c.corner_working.count > c.corner_working.pos ? 1 : 0;
  if (c.state == COMP_ACTIVE || c.state == COMP_CANCEL) return 1;
  if (c.state == COMP_LOOKAHEAD && !c.replay) return 1;
  if (c.corner_working.count > c.corner_working.pos || c.restore_pending) return 1;
  // A held polygon corner belongs to the element before it: no stop in between.
  if (c.held_offset_move) return 1;
  return 0;
}

int nc_is_move_deferred() {
  // Every step that only reads ahead (or replays a buffered line) marks itself
  // with no_move, so the move left in the records is never executed twice.
  if (nc_move_queues.held_count == 0) cutter_comp.held_served_line = 0;
  if (cutter_comp.state == COMP_ACTIVE) return 1;
  return nc_step_flags.no_move || !nc_step_flags.axis_word_given ? 1 : 0;
}
