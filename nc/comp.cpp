// Cutter radius compensation: the block history, corner resolution, the step
// branches without PRE READ, the radius-offset alarm list and the run
// controller's tests. The PRE READ step is in nc/comp_lookahead.cpp.
//
// The executed move lags one moving block behind the text: a block's offset
// element can only be finished once the next plane-moving block is known.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "work/vector.h"
#include "config/controller.h"
#include "config/services.h"
#include "config/state.h"
#include "nc/comp.h"
#include "platform/numbers.h"
#include "platform/system.h"

namespace {

bool is_arc(int motion) { return motion == NC_ARC_CW || motion == NC_ARC_CCW; }

int block_line() {
  return nc_program.depth == 0 ? nc_block_state.line_no : nc_program.level_line[nc_program.depth - 1];
}

bool same_units(const double* p, const double* q, int axis) {
  return nc_round_to_units(p[axis]) == nc_round_to_units(q[axis]);
}

}  // namespace

// ---- Shared predicates of both step variants ----------------------------------------

// The block in nc_move moves in the plane (an arc of length 0 does not).
bool nc_comp_moves_in_plane() {
  int a = nc_modal_state.plane_axes[0], b = nc_modal_state.plane_axes[1];
  if (is_arc(nc_block_state.motion)) return nc_move.arc_length > 0;
  return nc_move.end_point[a] != nc_move.start_point[a] || nc_move.end_point[b] != nc_move.start_point[b];
}

bool nc_comp_moves_on_normal() {
  int n = nc_modal_state.plane_axes[2];
  return nc_move.end_point[n] != nc_move.start_point[n];
}

// A start-code line of the built-in reader.
bool nc_comp_is_start_code() {
  char eor = controller_def.eor;
  if (eor == ' ' || nc_reader_plugin_active()) return false;
  const char* t = nc_block_state.block_text;
  return t[0] == eor || (t[0] == ' ' && t[1] == eor);
}

// Holds the block's normal-axis move. A full queue keeps the end position: the
// newest value replaces the last held one, and the run log says so.
void nc_comp_hold_move() {
  NcMoveQueues& q = nc_move_queues;
  int n = nc_modal_state.plane_axes[2];
  if (q.held_count >= NC_HELD_MOVES) {
    NcHeldMove& last = q.held[NC_HELD_MOVES - 1];
    last.motion = nc_block_state.motion;
    last.value = nc_move.end_point[n];
    last.line_no = block_line();
    nc_add_run_note(plat_format(app_state.english_ui
                                    ? "radius offset: more than %d moves along the tool axis between two plane moves "
                                      "(line %d); the intermediate positions are skipped"
                                    : "工具径補正: 2つの平面移動の間に工具軸方向の移動が%d個を超えました(%d行目)。"
                                      "途中の位置は省略されます",
                                NC_HELD_MOVES, block_line()));
    return;
  }
  NcHeldMove& h = q.held[q.held_count++];
  h.motion = nc_block_state.motion;
  h.value = nc_move.end_point[n];
  h.line_no = block_line();
}

bool nc_comp_held_waiting() { return nc_move_queues.held_count > nc_move_queues.held_pos; }

// ---- History -------------------------------------------------------------------------

void nc_save_block_state_a() {
  CutterComp& c = cutter_comp;
  c.element_executed = 0;
  c.previous = c.current;
  c.previous_offset = c.current_offset;
  c.current = nc_comp_block_from_move();
  c.current_offset = c.computed;
}

void nc_restore_block_state_a() {
  const NcCompBlock& k = cutter_comp.current;
  NcMove& mv = nc_move;
  nc_block_state.motion = k.motion;
  cut_copy_vec3(mv.start_point, k.start);
  cut_copy_vec3(mv.end_point, k.end);
  cut_copy_vec3(mv.arc_centre, k.centre);
  cut_copy_vec3(mv.arc_start_dir, k.start_dir);
  cut_copy_vec3(mv.arc_end_dir, k.end_dir);
  mv.arc_start_radius = k.start_radius;
  mv.arc_end_radius = k.end_radius;
  mv.arc_sweep = k.sweep;
  mv.arc_length = k.arc_length;
}

void nc_save_block_state_b() {
  CutterComp& c = cutter_comp;
  c.restore_element.motion = nc_block_state.motion;
  cut_copy_vec3(c.restore_element.start, nc_move.start_point);
  cut_copy_vec3(c.restore_element.end, nc_move.end_point);
  cut_copy_vec3(c.restore_element.centre, nc_move.arc_centre);
  cut_copy_vec3(c.restore_element.start_dir, nc_move.arc_start_dir);
  cut_copy_vec3(c.restore_element.end_dir, nc_move.arc_end_dir);
  c.restore_element.start_radius = nc_move.arc_start_radius;
  c.restore_element.end_radius = nc_move.arc_end_radius;
  c.restore_element.sweep = nc_move.arc_sweep;
  c.restore_element.arc_length = nc_move.arc_length;
  c.restore_element.feed = nc_modal_state.feed;
  c.restore_line_no = nc_block_state.move_line_no;
}

void nc_restore_block_state_b() {
  nc_comp_load_element(cutter_comp.previous_offset, cutter_comp.previous.line_no);
}

void nc_restore_arc_state() { nc_comp_load_element(cutter_comp.current_offset, cutter_comp.current.line_no); }

void nc_comp_load_element(const NcCompElement& e, int line_no) {
  NcMove& mv = nc_move;
  int a = nc_modal_state.plane_axes[0], b = nc_modal_state.plane_axes[1], n = nc_modal_state.plane_axes[2];
  int motion = e.motion;
  // An arc whose offset radius vanished is a point: it is executed as a line.
  if (is_arc(motion) && !(std::fabs(e.start_radius) > 0 || std::fabs(e.end_radius) > 0)) motion = NC_LINEAR;
  nc_block_state.motion = motion;
  cut_copy_vec3(mv.start_point, e.start);
  cut_copy_vec3(mv.end_point, e.end);
  if (is_arc(motion)) {
    cut_copy_vec3(mv.arc_centre, e.centre);
    cut_copy_vec3(mv.arc_start_dir, e.start_dir);
    cut_copy_vec3(mv.arc_end_dir, e.end_dir);
    mv.arc_start_radius = e.start_radius;
    mv.arc_end_radius = e.end_radius;
    mv.arc_sweep = e.sweep;
    mv.arc_length = e.arc_length;
    mv.arc_cross = e.end_dir[b] * e.start_dir[a] - e.start_dir[b] * e.end_dir[a];
    mv.helix_lift = e.end[n] - e.start[n];
    mv.arc_recalc = 1;
  } else {
    mv.arc_sweep = 0;
    mv.arc_length = 0;
  }
  nc_modal_state.feed = e.feed;
  nc_block_state.move_line_no = line_no;
  nc_step_flags.axis_word_given = 1;
  nc_step_flags.offset_element = 1;
  cut_copy_vec3(mv.offset_programmed_end, e.programmed_end);
  mv.offset_programmed = 1;
}

// ---- Alarm list ------------------------------------------------------------------------

namespace {
// The temporary that becomes "alarm.txt" when the list is closed ("" for a
// stream that writes its file directly).
std::string alarm_tmp;
// Entries written and not yet taken by the run (line, radius).
struct UntakenEntry {
  int line_no;
  double radius;
};
std::vector<UntakenEntry> untaken_entries;
}  // namespace

void nc_write_interference_entry() {
  CutterComp& c = cutter_comp;
  NcAlarm& al = nc_alarm;
  c.alarm_entries += 1;
  // A program that interferes at every corner keeps no more than a run can say.
  if (untaken_entries.size() < 1000) untaken_entries.push_back({nc_block_state.line_no, nc_modal_state.radius_comp_value});
  if (!al.alarm_file && c.alarm_entries == 1 && (c.alarm_list == 1 || c.alarm_list == 2)) {
    al.alarm_file = plat_open_replacing_stream("alarm.txt", false, &alarm_tmp);
    if (al.alarm_file) std::fputs("<<< ALARM INFORMATION >>>\n--------------", al.alarm_file);
  }
  if (!al.alarm_file) return;
  std::string entry = plat_format("\nINTERFERENCE IN RADIUS(%.3f) OFFSET\n", nc_modal_state.radius_comp_value);
  entry += plat_format("%d:", nc_block_state.line_no);
  entry += std::string(nc_block_state.block_text, strnlen(nc_block_state.block_text, NC_BLOCK_TEXT_SIZE));
  std::fputs(entry.c_str(), al.alarm_file);
  std::fflush(al.alarm_file);
}

int nc_take_interference_entry(int* line_no, double* radius) {
  if (untaken_entries.empty()) return 0;
  *line_no = untaken_entries.front().line_no;
  *radius = untaken_entries.front().radius;
  untaken_entries.erase(untaken_entries.begin());
  return 1;
}

int nc_close_alarm_list() {
  FILE* f = nc_alarm.alarm_file;
  if (!f) return 1;
  nc_alarm.alarm_file = nullptr;
  const std::string tmp = alarm_tmp;
  alarm_tmp.clear();
  if (tmp.empty()) return std::fclose(f) == 0 ? 1 : 0;
  return plat_commit_replacing_stream(f, tmp, "alarm.txt") ? 1 : 0;
}

int nc_close_alarm_report() {
  nc_alarm.radius_alarm_raised = 0;
  if (!nc_alarm.alarm_file) return 1;
  if (!nc_close_alarm_list()) return 0;
  if (!app_state.automatic_mode && cutter_comp.alarm_list == 2) shell_services.shell_open("alarm.txt");
  return 1;
}

// ---- Corner resolution -------------------------------------------------------------------

namespace {

// A corner move into the look-ahead variant's queue or the step's cycle queue.
void push_corner(NcCornerQueue* queue, int motion, const double point[3]) {
  if (queue) {
    if (queue->count >= NC_CORNER_MOVES) return;  // a corner never has more than three moves
    queue->moves[queue->count].motion = motion;
    cut_copy_vec3(queue->moves[queue->count].point, point);
    queue->count += 1;
    return;
  }
  NcMoveQueues& q = nc_move_queues;
  if (q.cycle_count >= NC_CYCLE_ELEMENTS) return;
  q.cycle[q.cycle_count].motion = motion;
  q.cycle[q.cycle_count].line_no = 0;
  cut_copy_vec3(q.cycle[q.cycle_count].point, point);
  q.cycle_count += 1;
}

}  // namespace

int nc_resolve_comp_corner(NcCornerQueue* queue) {
  CutterComp& c = cutter_comp;
  NcModalState& m = nc_modal_state;
  int a = m.plane_axes[0], b = m.plane_axes[1], n = m.plane_axes[2];
  double r = m.radius_comp_value;
  NcCompElement& p = c.previous_offset;
  NcCompElement& k = c.current_offset;
  nc_test_comp_corner();
  if (c.outer_corner) {
    int direction = r > 0 ? NC_ARC_CW : NC_ARC_CCW;
    cut_copy_vec3(c.corner_centre, c.previous.end);
    if (queue) cut_copy_vec3(queue->centre, c.previous.end);
    if (m.corner_arc) {
      push_corner(queue, direction, k.start);
      m.corner_arc = 0;
      return 1;
    }
    double points[NC_CORNER_MOVES][3];
    int count = nc_compute_arc_corners(p.end, k.start, c.previous.end, std::fabs(r), direction, a, b, n, points);
    count = std::clamp(count, 0, NC_CORNER_MOVES);  // never more points than the buffer holds
    bool held = nc_comp_held_waiting();
    double held_n = held ? nc_move_queues.held[nc_move_queues.held_count - 1].value : 0;
    for (int i = 0; i < count; ++i) {
      if (held) points[i][n] = held_n;
      push_corner(queue, NC_LINEAR, points[i]);
    }
    return 1;
  }
  bool same_plane = same_units(p.end, k.start, a) && same_units(p.end, k.start, b);
  bool same_all = same_plane && same_units(p.end, k.start, n);
  if (same_plane) {
    if (same_all) return 0;
    push_corner(queue, NC_LINEAR, k.start);
    return 1;
  }
  NcCompIntersection x;
  nc_intersect_elements(nc_comp_segment(p), nc_comp_segment(k), a, b, n, &x);
  if (x.count == 1 && x.status == 0) {
    double at_k[3];
    cut_copy_vec3(at_k, x.point[0]);
    at_k[n] = (1 - x.t2[0]) * k.start[n] + x.t2[0] * k.end[n];
    nc_comp_trim_arc_end(&p, 1, x.point[0], x.t1[0], a, b);
    nc_comp_trim_arc_end(&k, 0, at_k, 1 - x.t2[0], a, b);
    return 0;
  }
  if (same_all) return 0;
  push_corner(queue, NC_LINEAR, k.start);
  if ((std::fabs(p.end[a] - k.start[a]) > 0.01 || std::fabs(p.end[b] - k.start[b]) > 0.01) && c.check_enabled &&
      !nc_step_flags.check_pass) {
    nc_write_interference_entry();
    nc_alarm.radius_alarm_raised = 1;
    c.pending_radius_alarm = 1;
  }
  return 1;
}

// ---- The step without PRE READ ----------------------------------------------------------

namespace {

// A start code or a program end ended the search: the pending element is
// executed as it stands and the run ends after the moves still queued.
// The input ended during the search: the line source has queued the pending
// element; this step executes nothing.
void nothing_at_end_of_input() {
  nc_step_flags.axis_word_given = 0;
  nc_step_flags.no_move = 1;
}

void finish_at_end_of_input() {
  CutterComp& c = cutter_comp;
  if (c.element_executed) nothing_at_end_of_input();
  else nc_comp_load_element(c.current_offset, c.current.line_no);
  c.element_executed = 0;
  nc_step_flags.end_state = 1;
  c.state = COMP_OFF;
}

// A block that changes the frame (G92, G68, G69, G50.1, G51.1) is next: the
// pending element, and the moves held after it, run first, in the frame they
// were computed in; the block is parsed by the next step once they are done.
// True when the search stops here.
bool stop_before_frame_block() {
  CutterComp& c = cutter_comp;
  if (!nc_block_changes_frame(nc_block_state.block_text)) return false;
  c.frame_block_waiting = 1;
  // The programmed position and motion that the blocks read so far left.
  cut_copy_vec3(c.frame_programmed, nc_move.end_point);
  c.frame_motion = nc_block_state.motion;
  if (c.element_executed) {
    // The moves held since the last frame block are served first, over the end
    // of the element that ran, as that frame sees it.
    if (nc_comp_held_waiting()) {
      const int a = nc_modal_state.plane_axes[0], b = nc_modal_state.plane_axes[1];
      nc_move.end_point[a] = c.current_offset.end[a];
      nc_move.end_point[b] = c.current_offset.end[b];
    }
    nothing_at_end_of_input();
  } else {
    nc_comp_load_element(c.current_offset, c.current.line_no);
    c.element_executed = 1;
  }
  return true;
}

// The cancel element: from the last offset point to the programmed end.
void execute_cancel_element() {
  CutterComp& c = cutter_comp;
  nc_comp_load_element(c.current_offset, c.current.line_no);
  if (!nc_comp_moves_in_plane() && !nc_comp_moves_on_normal()) nc_step_flags.axis_word_given = 0;
  c.state = COMP_OFF;
  // The search ended at a start code: the program ends after this move.
  if (nc_comp_is_start_code() && nc_program.depth == 0) {
    nc_modal_state.incremental = 0;
    nc_step_flags.end_state = 1;
  }
}

// The start-up element's end moves to the start of the element that follows it.
void execute_start_up_element() {
  CutterComp& c = cutter_comp;
  NcCompElement e = c.previous_offset;
  int a = nc_modal_state.plane_axes[0], b = nc_modal_state.plane_axes[1];
  // Only the plane position follows: moves held along the normal axis come after it.
  double to[3];
  cut_copy_vec3(to, e.end);
  to[a] = c.current_offset.start[a];
  to[b] = c.current_offset.start[b];
  nc_comp_trim_arc_end(&e, 1, to, 1.0, a, b);
  nc_comp_load_element(e, c.previous.line_no);
}

// Reads blocks after the pending one until one moves in the plane; moves on the
// normal axis are held. 1 with the plane-moving (or cancelling) block in
// nc_move, 0 when the input ended first (the pending element is then executed).
// *cancel_now is set for a G40 block that cancels at once (ONLY G40 RESET).
int search_next_plane_block(bool parse_first, bool* cancel_now) {
  CutterComp& c = cutter_comp;
  *cancel_now = false;
  bool parse = parse_first;
  for (;;) {
    if (!parse) {
      if (!nc_read_next_line()) {
        nothing_at_end_of_input();
        return 0;
      }
      if (nc_comp_is_start_code()) {
        if (c.state == COMP_CANCEL && c.only_g40 == 1) {
          *cancel_now = true;
          return 1;
        }
        finish_at_end_of_input();
        return 0;
      }
      if (stop_before_frame_block()) return 0;
    }
    parse = false;
    int before = c.state;
    nc_parse_block(nc_block_state.block_text);
    if (nc_comp_moves_in_plane()) return 1;
    if (nc_step_flags.end_state >= 1) {
      // M02/M30 ended the program: the lines after it are not part of it.
      if (nc_comp_moves_on_normal()) nc_comp_hold_move();
      finish_at_end_of_input();
      return 0;
    }
    if (c.state == COMP_CANCEL && before != COMP_CANCEL && c.only_g40 == 2) {
      *cancel_now = true;
      return 1;
    }
    if (nc_comp_moves_on_normal()) nc_comp_hold_move();
  }
}

void start_up_with_plane_block() {
  CutterComp& c = cutter_comp;
  nc_offset_block(0);
  nc_save_block_state_a();
  bool cancel_now = false;
  if (!search_next_plane_block(false, &cancel_now)) return;
  nc_offset_block(c.state == COMP_CANCEL ? 2 : 1);
  nc_save_block_state_a();
  execute_start_up_element();
}

}  // namespace

void nc_comp_start_up() {
  CutterComp& c = cutter_comp;
  if (!nc_comp_moves_in_plane()) {
    // Nothing to offset yet: the block's own move (if any) is executed as it
    // stands, and the start-up waits for the first plane move.
    c.startup_waiting = 1;
    return;
  }
  c.startup_waiting = 0;
  start_up_with_plane_block();
}

namespace {

// The search found the cancelling block after the pending element had
// already run (before a frame change): the cancel runs at once, or after the
// moves held on the way, which the next steps serve first.
void plane_block_after_executed_element() {
  CutterComp& c = cutter_comp;
  nc_offset_block(2);
  nc_save_block_state_a();
  if (!nc_comp_held_waiting()) {
    execute_cancel_element();
    return;
  }
  // The held moves start over the end of the element that ran.
  cut_copy_vec3(nc_move.end_point, c.previous_offset.end);
  nothing_at_end_of_input();
}

// The frame-changing block that ended the last search, in a step of its own:
// its own move is the step's move, as without compensation (the run skips
// that of a G92 or G68 block), and the next search starts from where it
// leaves the programmed position.
void step_frame_block() {
  CutterComp& c = cutter_comp;
  c.frame_block_waiting = 0;
  cut_copy_vec3(nc_move.start_point, c.frame_programmed);
  cut_copy_vec3(nc_move.end_point, c.frame_programmed);
  nc_block_state.motion = c.frame_motion;
  nc_move.arc_length = nc_move.arc_sweep = 0;
  const int before = c.state;
  nc_parse_block(nc_block_state.block_text);
  nc_block_state.move_line_no = block_line();
  if (nc_step_flags.end_state >= 1) {
    c.state = COMP_OFF;
    c.element_executed = 0;
    return;
  }
  if (c.state == COMP_CANCEL && before != COMP_CANCEL && c.only_g40 == 2 && !nc_comp_moves_in_plane()) {
    // ONLY G40 RESET: the G40 block is the cancel move; the next step executes
    // it, after the block's own step.
    nc_offset_block(2);
    nc_save_block_state_a();
    return;
  }
  if (c.state == COMP_ACTIVE) {
    // Compensation goes on in the new frame: it starts again as after G41/G42,
    // the blocks up to the next plane move running as read.
    c.startup_waiting = 1;
    if (nc_comp_moves_in_plane()) {
      c.startup_waiting = 0;
      start_up_with_plane_block();
    }
    return;
  }
  if (nc_comp_moves_in_plane()) {
    plane_block_after_executed_element();
    return;
  }
  c.frame_block_stepped = 1;
}

}  // namespace

bool nc_comp_cancel_at_start_code() {
  const CutterComp& c = cutter_comp;
  if (c.state != COMP_CANCEL || !c.element_executed || c.only_g40 != 1) return false;
  if (!nc_step_flags.program_started || !nc_comp_is_start_code()) return false;
  // As in the search: a start code ends the wait for the cancel's plane move
  // with the cancel move to the last programmed point; the program ends after it.
  plane_block_after_executed_element();
  return true;
}

bool nc_comp_cancel_move_due() {
  const CutterComp& c = cutter_comp;
  return c.state == COMP_CANCEL && !c.element_executed && !c.frame_block_waiting;
}

void nc_comp_step_block() {
  CutterComp& c = cutter_comp;
  if (c.frame_block_waiting) {
    step_frame_block();
    return;
  }
  if (c.state == COMP_CANCEL && !c.startup_waiting && !c.element_executed) {
    execute_cancel_element();
    return;
  }
  if (c.startup_waiting) {
    nc_parse_block(nc_block_state.block_text);
    nc_block_state.move_line_no = block_line();
    if (c.state != COMP_ACTIVE) {
      c.state = COMP_OFF;
      c.startup_waiting = 0;
      return;
    }
    if (nc_comp_moves_in_plane()) {
      c.startup_waiting = 0;
      start_up_with_plane_block();
    }
    return;
  }
  // Compensating: the next block starts from the programmed, not the offset,
  // end (after a frame-changing block, from where that block left it).
  if (c.frame_block_stepped) c.frame_block_stepped = 0;
  else nc_restore_block_state_a();
  if (stop_before_frame_block()) return;
  bool cancel_now = false;
  if (!search_next_plane_block(true, &cancel_now)) return;
  if (c.element_executed) {
    if (c.state == COMP_CANCEL) plane_block_after_executed_element();
    else start_up_with_plane_block();
    return;
  }
  int mode = c.state == COMP_CANCEL ? 2 : 1;
  nc_offset_block(mode);
  nc_save_block_state_a();
  if (mode == 1) nc_resolve_comp_corner(nullptr);
  nc_comp_load_element(c.previous_offset, c.previous.line_no);
}

void nc_comp_end_of_input() {
  CutterComp& c = cutter_comp;
  if (c.lookahead_blocks != 0 || c.state == COMP_OFF || c.startup_waiting) return;
  NcMoveQueues& q = nc_move_queues;
  const NcCompElement& e = c.current_offset;
  int n = nc_modal_state.plane_axes[2];
  if (!c.element_executed && q.cycle_count < NC_CYCLE_ELEMENTS) {
    NcCycleElement& k = q.cycle[q.cycle_count++];
    k.motion = e.motion == NC_RAPID ? NC_LINEAR : e.motion;
    k.line_no = c.current.line_no;
    cut_copy_vec3(k.point, e.end);
    if (is_arc(e.motion)) cut_copy_vec3(c.corner_centre, e.centre);
  }
  // Moves held after the element follow it, at its end point.
  while (q.held_pos < q.held_count && q.cycle_count < NC_CYCLE_ELEMENTS) {
    NcCycleElement& k = q.cycle[q.cycle_count++];
    k.motion = q.held[q.held_pos].motion;
    k.line_no = q.held[q.held_pos].line_no;
    cut_copy_vec3(k.point, e.end);
    k.point[n] = q.held[q.held_pos].value;
    q.held_pos += 1;
  }
  q.held_count = q.held_pos = 0;
  c.state = COMP_OFF;
  c.element_executed = 0;
}

// ---- Presets --------------------------------------------------------------------------

namespace {
void shift_point(double p[3], const double d[3]) {
  for (int k = 0; k < 3; ++k) p[k] -= d[k];
}
void shift_block(NcCompBlock* b, const double d[3]) {
  shift_point(b->start, d);
  shift_point(b->end, d);
  shift_point(b->centre, d);
}
void shift_element(NcCompElement* e, const double d[3]) {
  shift_point(e->start, d);
  shift_point(e->end, d);
  shift_point(e->centre, d);
  shift_point(e->programmed_end, d);
}
}  // namespace

void nc_comp_rename_positions(const double d[3], const double executed_d[3]) {
  CutterComp& c = cutter_comp;
  shift_block(&c.previous, d);
  shift_block(&c.current, d);
  shift_element(&c.previous_offset, d);
  shift_element(&c.current_offset, d);
  shift_point(c.corner_centre, d);
  shift_point(c.executed_end, d);
  shift_point(c.programmed_end, d);
  shift_point(nc_move.offset_programmed_end, d);
  shift_point(nc_transform_state.programmed_here, executed_d);  // in the executed frame
}

// ---- Reset ---------------------------------------------------------------------------

void nc_reset_comp() {
  CutterComp& c = cutter_comp;
  c.state = COMP_OFF;
  c.previous = c.current = NcCompBlock();
  c.previous_offset = c.current_offset = c.computed = NcCompElement();
  c.outer_corner = 0;
  c.lookahead_count = c.lookahead_pos = 0;
  c.replay = 0;
  c.started = c.held_ready = 0;
  c.corner_pending = c.corner_working = NcCornerQueue();
  c.held_offset_move = 0;
  c.restore_pending = 0;
  c.startup_waiting = 0;
  c.frame_block_waiting = c.frame_block_stepped = c.element_executed = c.frame_restart = 0;
  c.keep_executed_end = 0;
  c.held_served_line = 0;
  c.pending_radius_alarm = 0;
  c.alarm_entries = 0;
}
