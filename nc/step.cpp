// The block step: one call leaves exactly one move (or nothing) for the run
// controller. Generated moves are served before the next line is read, in the
// order rapid legs, held normal-axis moves, canned-cycle elements,
// reference-return stage; otherwise the next line is read and interpreted.
//
// [QUEUES]  serving the generated-move queues
// [REF]     reference-return stages (G27..G30)
// [BLOCK]   reading and interpreting the next block
#include <algorithm>
#include <cmath>
#include <cstring>

#include "work/vector.h"
#include "config/controller.h"
#include "config/state.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "platform/numbers.h"
#include "work/cut.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {

bool cycle_active() { return nc_cycle_state.cycle_code != NC_CYCLE_NONE; }


void begin_served_move(int motion) {
  nc_block_state.motion = motion;
  nc_step_flags.axis_word_given = 1;
  cut_copy_vec3(nc_move.start_point, nc_move.end_point);
}

// A G52 block's generated moves run in the old work coordinates; the last one
// switches to the new offset and carries the positions along.
void g52_offset_switch(bool last) {
  const NcBlockFlags& f = nc_block_flags;
  if (!f.g52) return;
  if (last) {
    for (int i = 0; i < 3; ++i) {
      double d = f.g52_saved_offset[i] - f.g52_new_offset[i];
      nc_move.end_point[i] += d;
      nc_move.move_end[i] += d;
    }
    cut_copy_vec3(work_placement.work_offset, f.g52_new_offset);
  } else {
    cut_copy_vec3(work_placement.work_offset, f.g52_saved_offset);
  }
}

// ---- [QUEUES] ---------------------------------------------------------------------

bool serve_rapid_leg() {
  NcMoveQueues& q = nc_move_queues;
  if (q.rapid_pos >= q.rapid_count) return false;
  begin_served_move(NC_RAPID);
  if (controller_def.g00_mode == G00_ASYNC2) nc_axis_position_at_step(q.rapid_count, q.rapid_pos + 1, nc_move.end_point);
  else cut_copy_vec3(nc_move.end_point, q.rapid_points[q.rapid_pos]);
  q.rapid_pos += 1;
  if (q.rapid_pos >= q.rapid_count) q.rapid_count = q.rapid_pos = 0;
  return true;
}

// Plans the legs of the step's rapid move and serves the first one at once;
// false when the rapid stays one straight move.
bool plan_and_serve_rapid() {
  NcMoveQueues& q = nc_move_queues;
  int count = 0;
  nc_plan_rapid_legs(controller_def.g00_mode, nc_move.start_point, nc_move.end_point, &count, q.rapid_points);
  if (count <= 0) return false;
  // The planner never asks for more; ASYNC2 queues only the count.
  int capacity = controller_def.g00_mode == G00_ASYNC2 ? NC_RAPID_LEGS_MAX : NC_RAPID_LEGS;
  if (count > capacity) count = capacity;
  q.rapid_count = count;
  q.rapid_pos = 0;
  // The first leg starts where the block starts.
  cut_copy_vec3(nc_move.end_point, nc_move.start_point);
  return serve_rapid_leg();
}

bool serve_held_move() {
  NcMoveQueues& q = nc_move_queues;
  if (q.held_pos >= q.held_count) return false;
  const NcHeldMove& h = q.held[q.held_pos];
  q.held_pos += 1;
  bool last = q.held_pos >= q.held_count;
  begin_served_move(h.motion);
  nc_move.end_point[nc_modal_state.plane_axes[2]] = h.value;
  nc_block_state.move_line_no = h.line_no;
  if (nc_move.offset_programmed) {
    // Held after an offset element: it stands over that element's end, and
    // its programmed point over the element's programmed one.
    nc_move.offset_programmed_end[nc_modal_state.plane_axes[2]] = h.value;
    nc_step_flags.offset_element = 1;
  }
  g52_offset_switch(last);
  if (last) q.held_count = q.held_pos = 0;
  return true;
}

bool serve_cycle_element() {
  NcMoveQueues& q = nc_move_queues;
  if (q.cycle_pos >= q.cycle_count) return false;
  if (cutter_comp.state != COMP_OFF) {
    nc_modal_state.feed = nc_modal_state.programmed_feed;
    nc_step_flags.generated_move = 1;
  }
  const NcCycleElement& e = q.cycle[q.cycle_pos];
  nc_block_state.move_line_no = e.line_no > 0 ? e.line_no : nc_current_move_line();
  q.cycle_pos += 1;
  bool last = q.cycle_pos >= q.cycle_count;
  g52_offset_switch(last);
  begin_served_move(e.motion);
  cut_copy_vec3(nc_move.end_point, e.point);
  if (e.motion == NC_ARC_CW || e.motion == NC_ARC_CCW) {
    // A corner arc of the compensation around the stored corner centre.
    cut_copy_vec3(nc_move.arc_centre, cutter_comp.corner_centre);
    int n = nc_modal_state.plane_axes[2];
    nc_move.helix_lift = nc_move.end_point[n] - nc_move.start_point[n];
    nc_compute_arc(e.motion, false);
    nc_move.arc_recalc = 1;
  }
  if (last) q.cycle_count = q.cycle_pos = 0;
  return true;
}

// ---- [REF] --------------------------------------------------------------------------

// The stage after the intermediate point: the reference point (or the program
// start) for G28/G30, the G29 point for G29.
void serve_reference_stage() {
  NcMoveQueues& q = nc_move_queues;
  NcModalState& m = nc_modal_state;
  begin_served_move(NC_RAPID);
  if (m.ref_return == 2) {
    q.ref_stage = 0;
    for (int s = 0; s < 3; ++s)
      if (q.ref_g29_given[s]) nc_move.end_point[s] = q.ref_g29_point[s];
    return;
  }
  int k = m.ref_point_index;
  if (k < 0 || k > 3) k = 0;
  if (controller_def.ref_defined[k]) {
    q.ref_stage = 2;
    for (int s = 0; s < 3; ++s)
      if (q.ref_intermediate_given[s]) {
        nc_move.end_point[s] = controller_def.ref_point[k][s];
        m.prog_pos[s] = nc_move.end_point[s];
      }
    return;
  }
  q.ref_stage = 0;
  for (int s = 0; s < 3; ++s)
    if (q.ref_intermediate_given[s]) {
      nc_move.end_point[s] = nc_move.program_start[s];
      m.prog_pos[s] = nc_move.end_point[s];
    }
  if (q.ref_intermediate_given[2] && m.length_offset_sense != 0) {
    nc_move.end_point[2] -= m.length_offset;
    m.prog_pos[2] -= m.length_offset;
  }
}

// ---- [BLOCK] ------------------------------------------------------------------------

bool is_start_code_line() {
  char eor = controller_def.eor;
  if (eor == ' ' || nc_reader_plugin_active()) return false;
  const char* t = nc_block_state.block_text;
  return t[0] == eor || (t[0] == ' ' && t[1] == eor);
}

// Start-code handling; true when the line is done with.
bool handle_start_code() {
  NcStepFlags& fl = nc_step_flags;
  bool start = is_start_code_line();
  if (!fl.program_started) {
    // Lines before the start code are not executed.
    if (start) fl.program_started = 1;
    fl.no_move = 1;
    return true;
  }
  if (!start) return false;
  fl.no_move = 1;
  if (nc_program.depth == 0) {
    nc_modal_state.incremental = 0;
    fl.end_state = nc_move_queues.cycle_count > 0 ? 1 : 2;
  }
  return true;
}

void expand_cycle() {
  NcCycleState& c = nc_cycle_state;
  NcMoveQueues& q = nc_move_queues;
  double bottom = c.cycle_bottom, r = c.cycle_r_level, peck = c.cycle_depth_q, dwell = nc_modal_state.dwell;
  if (nc_is_heidenhain()) {
    bottom = c.defined_bottom;
    r = c.defined_clearance;
    peck = c.defined_peck;
    dwell = c.defined_dwell;
  }
  int count = 0;
  int whole = nc_expand_drill_cycle(c.cycle_code, nc_move.start_point, nc_move.end_point, bottom, r, peck, dwell,
                                    c.cycle_repeat, c.cycle_incremental, c.return_mode, c.cycle_initial_level,
                                    c.osp_return_level, nc_modal_state.plane_axes, &count, q.cycle,
                                    NC_CYCLE_ELEMENTS);
  q.cycle_count = count;
  q.cycle_pos = 0;
  if (!whole)
    nc_add_run_note(plat_format(app_state.english_ui ? "Line %d: canned cycle G%d cut short at %d moves"
                                                     : "%d行目: 固定サイクルG%dは%d個の移動で打ち切られました",
                                nc_block_state.line_no, c.cycle_code, count));
}

}  // namespace

int nc_current_move_line() {
  const NcProgram& p = nc_program;
  if (p.depth <= 0 || p.depth > NC_MAX_DEPTH) return nc_block_state.line_no;
  return p.level_line[p.depth - 1];
}

void nc_serve_parsed_move() {
  NcModalState& m = nc_modal_state;
  NcMoveQueues& q = nc_move_queues;
  if (!cycle_active() || !m.axis_in_block) {
    if (m.ref_return == 1 || m.ref_return == 2) {
      // The first stage goes to the intermediate point (G29: where the block stands).
      q.ref_stage = 1;
      nc_block_state.motion = NC_RAPID;
      nc_step_flags.axis_word_given = 1;
      if (m.ref_return == 1)
        for (int s = 0; s < 3; ++s)
          if (q.ref_intermediate_given[s]) nc_move.end_point[s] = q.ref_intermediate[s];
    }
    return;  // any other block's parsed move is the step's move
  }
  NcCycleState& c = nc_cycle_state;
  if (c.no_cycle_block) {
    c.no_cycle_block = 0;
    q.cycle_count = q.cycle_pos = 0;
    return;
  }
  expand_cycle();
  if (q.cycle_count == 0) return;  // nothing to drill: the parsed move stands
  nc_save_block_state_b();
  // The first element starts where the block started (the tool has not moved
  // to the block's programmed point), which is also where its rapid legs begin.
  double block_start[3];
  cut_copy_vec3(block_start, nc_move.start_point);
  serve_cycle_element();
  cut_copy_vec3(nc_move.start_point, block_start);
  if (nc_block_state.motion == NC_RAPID && !nc_step_flags.check_pass) plan_and_serve_rapid();
}

namespace {

bool generated_moves_pending() {
  const NcMoveQueues& q = nc_move_queues;
  return q.rapid_pos < q.rapid_count || q.held_pos < q.held_count || q.cycle_pos < q.cycle_count ||
         q.ref_stage == 1;
}

void step_block() {
  NcMoveQueues& q = nc_move_queues;

  // 1..5. Per-step words, then the generated moves.
  nc_begin_step();
  if (nc_serve_generated_move(true)) return;
  // 6. Input ended with moves pending: they have all been served now.
  if (nc_step_flags.end_state == 1) {
    nc_step_flags.end_state = 2;
    nc_step_flags.no_move = 1;  // nothing is left to execute
    return;
  }

  // 7. The next line.
  for (int s = 0; s < 3; ++s) q.ref_intermediate_given[s] = q.ref_g29_given[s] = 0;
  const bool cancel_move = nc_comp_cancel_move_due();
  if (!cancel_move && !nc_read_next_line()) {
    nc_step_flags.no_move = 1;  // no line: nothing to execute (what the input's end queued comes next)
    return;
  }

  // 8. Start code. For a cancel move no line was read: a start code in the
  // text ended the compensation's search, and its cancel move comes first.
  if (!cancel_move && nc_comp_cancel_at_start_code()) return;
  if (!cancel_move && handle_start_code()) return;

  // 9. Interpretation.
  if (cutter_comp.state != COMP_OFF) {
    nc_comp_step_block();
    return;
  }
  cutter_comp.frame_block_waiting = 0;
  nc_parse_block(nc_block_state.block_text);
  nc_block_state.move_line_no = nc_current_move_line();
  if (cutter_comp.state != COMP_OFF) {
    if (nc_block_state.motion == NC_RAPID && !cycle_active() && !nc_step_flags.check_pass &&
        nc_modal_state.radius_comp_value == 0 && plan_and_serve_rapid())
      return;
    nc_comp_start_up();
    return;
  }
  nc_serve_uncompensated_block();
}

}  // namespace

void nc_begin_step() {
  NcTransformState& t = nc_transform_state;
  // Per-step words; a motion turned by a mirror for the last move returns to
  // the programmed one.
  nc_clear_step_words();
  if (nc_move_queues.ref_stage == 2) nc_move_queues.ref_stage = 0;
  if (t.mirror_turned) {
    t.mirror_turned = 0;
    nc_block_state.motion = 5 - nc_block_state.motion;
    nc_modal_state.radius_comp_side = -nc_modal_state.radius_comp_side;
  }
}

bool nc_serve_generated_move(bool held_moves) {
  if (serve_rapid_leg()) return true;
  if (held_moves && serve_held_move()) return true;
  if (serve_cycle_element()) return true;
  if (nc_move_queues.ref_stage == 1) {
    serve_reference_stage();
    return true;
  }
  return false;
}

void nc_serve_uncompensated_block() {
  if (nc_block_state.motion == NC_RAPID && !cycle_active() && !nc_step_flags.check_pass) {
    if (plan_and_serve_rapid()) return;
  }
  nc_serve_parsed_move();
}

void nc_step_block() {
  bool lookahead = cutter_comp.lookahead_blocks != 0;
  if (lookahead) nc_step_block_lookahead();
  else step_block();
  // A program end read in a block that generated moves (M30 in a cycle block,
  // G28 ... M30), or while the look-ahead compensation still holds moves, ends
  // after them, not in the middle. Every one of those is served by a later
  // step, so the run still ends.
  if (nc_step_flags.end_state == 2 && (generated_moves_pending() || (lookahead && nc_lookahead_holds_moves())))
    nc_step_flags.end_state = 1;
}

bool nc_step_is_g92_block() { return nc_block_state.last_g == 92 && !nc_step_flags.offset_element; }

bool nc_step_is_g68_block() { return nc_block_state.last_g == 68 && !nc_step_flags.offset_element; }

// ---- Notes for the run log ------------------------------------------------------------

NcRunNotes nc_run_notes;

void nc_add_run_note(const std::string& text) {
  NcRunNotes& r = nc_run_notes;
  if (r.count >= NC_RUN_NOTES_MAX) {
    r.dropped += 1;
    return;
  }
  r.lines[r.count++] = text;
}

NcLetterCase nc_letter_case;

std::string nc_lower_case_note() {
  const NcLetterCase& l = nc_letter_case;
  if (l.address_seen || !l.lower_case_seen) return "";
  return app_state.english_ui ? "no block has an address in capitals: lower-case letters are not read as "
                                "addresses, and the program moved nothing"
                              : "大文字のアドレスを含むブロックがありません。小文字はアドレスとして読まれないため、"
                                "プログラムは何も動かしていません";
}

NcUndefinedTool nc_undefined_tool;

std::string nc_undefined_tool_note() {
  const NcUndefinedTool& u = nc_undefined_tool;
  if (u.word.empty()) return "";
  if (u.starting)
    return u.word + app_text(", the tool table's starting tool, is not defined in the tool table; the program moves "
                             "into the work with no tool before its first tool change",
                             "(工具テーブルの初期工具)は工具テーブルに定義されていません。最初の工具交換の前に、"
                             "工具なしでワークの中へ移動します");
  return u.word + app_text(" is not defined in the tool table; the tool is not changed and the one before it cuts on",
                           " は工具テーブルに定義されていません。工具を交換せず、前の工具のまま加工します");
}

namespace {

// The tip's Z in grid coordinates for a Z in program coordinates.
double grid_tip_z(double z) { return z + work_placement.work_offset[2] - current_tool.length_offset; }

// The lowest tip Z of the step's executable move, in program coordinates:
// an arc in the ZX or YZ plane may pass below both its ends.
double lowest_tip_of_move() {
  const NcMove& mv = nc_move;
  double lowest = std::min(mv.move_start[2], mv.move_end[2]);
  const int motion = nc_block_state.motion;
  if ((motion == NC_ARC_CW || motion == NC_ARC_CCW) &&
      (nc_modal_state.plane_axes[2] != 2 || nc_transform_state.rotation_state == 2))
    lowest = std::min(lowest, mv.move_centre[2] - std::max(std::fabs(mv.arc_start_radius), std::fabs(mv.arc_end_radius)));
  return lowest;
}

}  // namespace

void nc_note_move_without_tool() {
  NcUndefinedTool& u = nc_undefined_tool;
  if (!u.word.empty()) return;  // the first such tool since the reset is said
  const int t = current_tool.number;
  if (current_tool.temporary || nc_reader_plugin_active() || cfg_tool_defined(t)) return;
  // Every part of a tool stands above its tip: a move that keeps the tip
  // above the work's top cannot touch it, whatever the tool.
  if (!(grid_tip_z(lowest_tip_of_move()) < work_grid.top_z)) return;
  u.in_job += 1;
  u.word = plat_format("T%d", t);
  u.line = nc_block_state.line_no;
  u.starting = 1;
}

void nc_clear_run_notes() {
  NcRunNotes& r = nc_run_notes;
  for (int i = 0; i < r.count; ++i) r.lines[i].clear();
  r.count = 0;
  r.dropped = 0;
}

void nc_fill_cut_move_info() {
  CutMoveInfo& m = cut_move_info;
  const NcMove& mv = nc_move;
  m.motion = nc_block_state.motion <= NC_ARC_CCW && nc_block_state.motion >= 0 ? nc_block_state.motion
                                                                                  : CUT_MOTION_LINEAR;
  m.plane = nc_modal_state.plane < 0 ? -nc_modal_state.plane : nc_modal_state.plane;
  std::memcpy(m.plane_axes, nc_modal_state.plane_axes, sizeof m.plane_axes);
  m.feed = nc_modal_state.feed;
  m.line_no = nc_block_state.move_line_no;
  m.sub_depth = nc_program.depth;
  m.sub_line = nc_program.depth > 0 ? nc_program.level_line[nc_program.depth - 1] : nc_block_state.move_line_no;
  m.generated_move = nc_step_flags.generated_move;
  m.radius_interference = nc_alarm.radius_alarm_raised;
  m.paint_on_alarm = cutter_comp.paint_on_alarm;
  cut_copy_vec3(m.move_start, mv.move_start);
  cut_copy_vec3(m.move_end, mv.move_end);
  cut_copy_vec3(m.move_centre, mv.move_centre);
  cut_copy_vec3(m.arc_start_dir, mv.arc_start_dir);
  cut_copy_vec3(m.arc_end_dir, mv.arc_end_dir);
  m.arc_start_radius = mv.arc_start_radius;
  m.arc_end_radius = mv.arc_end_radius;
  m.arc_sweep = mv.arc_sweep;
}

namespace {

// The swept kernel takes a move that changes the tool's height with the ball
// alone: it may, unless the neck, the holder or the attachment box may meet
// the work on it (cut_ball_sweep_leaves_out). lowest: the lowest tip Z of
// the move in program coordinates.
bool ball_sweep_takes(double lowest) { return cut_ball_sweep_leaves_out(grid_tip_z(lowest)) == 0; }

// The sweep of a move at constant height carries the tool's neck and holder
// but never the machine's attachment: a move on which the attachment can
// reach the work is stepped.
bool attachment_stays_clear(double z) { return cut_attachment_may_reach(grid_tip_z(z)) == 0; }

// The swept kernel has no test of the cutting edge's length: with the height
// check stopping or logging, a move that may bring the top of the edge (the
// shank above it) below the top of the work is stepped, so that the per-step
// kernel meets the material with it and names it. lowest: as above.
bool edge_top_stays_clear(double lowest) {
  const int mode = run_state.length_check;
  if (mode != LENGTH_STOP && mode != LENGTH_PAUSE_LOG) return true;
  if (!std::isfinite(lowest)) return true;  // the kernel passes such a move over
  return !(grid_tip_z(lowest) + current_tool.tool.effective_length < work_grid.top_z + 1e-6);
}

}  // namespace

bool nc_move_sweepable() {
  const NcMove& mv = nc_move;
  const int kind = current_tool.tool.kind;
  if (kind == TOOL_KEGAKI || kind == TOOL_RADIUS || nc_step_flags.machine_coord_move) return false;
  const int motion = nc_block_state.motion;
  if (motion == NC_RAPID || motion == NC_LINEAR) {
    if (run_state.pure_z) return false;
    if (mv.move_delta[0] == 0 && mv.move_delta[1] == 0) return false;
    const double lowest = std::min(mv.move_start[2], mv.move_end[2]);
    if (!edge_top_stays_clear(lowest)) return false;
    if (mv.move_delta[2] == 0) return attachment_stays_clear(mv.move_start[2]);
    return kind == TOOL_BALL && ball_sweep_takes(lowest);
  }
  if (motion != NC_ARC_CW && motion != NC_ARC_CCW) return false;
  if (nc_transform_state.rotation_state == 2) return false;  // a tilted circle: stepped
  const int n = nc_modal_state.plane_axes[2];
  if (n < 0 || n > 2) return false;
  if (mv.move_start[n] != mv.move_end[n]) return false;
  if (n == 2) return edge_top_stays_clear(mv.move_start[2]) && attachment_stays_clear(mv.move_start[2]);
  // An arc in the ZX or YZ plane: the lowest point of its circle bounds its tip.
  const double radius = std::max(std::fabs(mv.arc_start_radius), std::fabs(mv.arc_end_radius));
  const double lowest = std::min({mv.move_start[2], mv.move_end[2], mv.move_centre[2] - radius});
  return kind == TOOL_BALL && edge_top_stays_clear(lowest) && ball_sweep_takes(lowest);
}

void nc_take_swept_arc_sign() {
  const CutMoveInfo& m = cut_move_info;
  NcMove& mv = nc_move;
  mv.arc_start_radius = m.arc_start_radius;
  mv.arc_end_radius = m.arc_end_radius;
  cut_copy_vec3(mv.arc_start_dir, m.arc_start_dir);
  cut_copy_vec3(mv.arc_end_dir, m.arc_end_dir);
}
