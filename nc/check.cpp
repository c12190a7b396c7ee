// The whole-program check pass: the program runs through the same block step
// and transform as a simulation run, without cutting, and leaves what the
// cutting report and the work fitting need: machining times and lengths
// (nc/time_model.cpp), the machine-coordinate extents of all moves and of
// cutting moves, feed and spindle extremes, the G, M, D, H and T codes used,
// and the per-tool figures.
//
// [CODES]   used-code marks
// [TOOLS]   tool changes by the machine's ATC TYPE
// [STATS]   per-move statistics
// [PASS]    nc_check_program
#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/state.h"
#include "config/controller.h"
#include "config/machine.h"
#include "config/plugins.h"
#include "config/services.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "nc/plugin_tool.h"
#include "work/current_tool.h"
#include "work/cut.h"
#include "work/work.h"

int nc_check_mode = NC_CHECK_NONE;
CheckStatistics check_statistics;

namespace {

bool is_arc(int motion) { return motion == NC_ARC_CW || motion == NC_ARC_CCW; }

int tool_axis() {
  int t = controller_def.work_axes[2];
  return (t >= 0 && t <= 2) ? t : 2;
}

bool is_cutting_feed(double feed) { return feed < define_settings.rapid_feedrate; }

// The line counters of every level: a step that reads a line changes one of them.
struct LineMark {
  int depth = 0;
  int line_no = 0;
  int level_line[NC_MAX_DEPTH] = {};
};

LineMark line_mark() {
  LineMark k;
  k.depth = nc_program.depth;
  k.line_no = nc_block_state.line_no;
  std::memcpy(k.level_line, nc_program.level_line, sizeof k.level_line);
  return k;
}

bool same_mark(const LineMark& a, const LineMark& b) {
  return a.depth == b.depth && a.line_no == b.line_no &&
         std::memcmp(a.level_line, b.level_line, sizeof a.level_line) == 0;
}

// ---- [CODES] -----------------------------------------------------------------------------

void mark_code(uint8_t* table, int size, int code) {
  if (code >= 0 && code < size) table[code] = 1;
}

void mark_tool_word(int t) {
  std::vector<uint8_t>& used = tool_table.used;
  if (t <= 0 || t > tool_table.count || t >= static_cast<int>(used.size())) return;
  used[t] = 1;
}

void clear_used_tools() {
  std::vector<uint8_t>& used = tool_table.used;
  int n = tool_table.count + 1;
  if (n > static_cast<int>(used.size())) n = static_cast<int>(used.size());
  for (int i = 0; i < n; ++i) used[i] = 0;
}

// ---- [TOOLS] -----------------------------------------------------------------------------

bool tool_defined(int t) {
  return t >= 0 && t <= tool_table.count && t < static_cast<int>(tool_table.tool.size()) &&
         tool_table.tool[t].defined == 1;
}

void make_current(int t) {
  current_tool.number = t;
  cut_select_tool(t, 0, work_grid.pitch);
  if (nc_check_mode == NC_CHECK_DATA) nc_add_tool_change(t);
}

// The tool change of a step: WAIT2 changes to the prepared tool at M06 and
// prepares the T word's tool; WAIT prepares at T and changes at M06; DIRECT
// changes at T. A change to an undefined tool is dropped.
void change_tool() {
  NcBlockState& b = nc_block_state;
  int t = b.tool_no;
  if (t == 0) return;
  bool m06 = b.last_m == 6;
  bool t_word = b.tool_word != 0;
  int atc = machine_def.atc_type;
  bool direct = atc == ATC_DIRECT || (atc == ATC_WAIT && m06) || (atc == ATC_WAIT2 && m06 && !t_word) ||
                ((atc == ATC_WAIT || atc == ATC_WAIT2) && !m06 && nc_reader_plugin_active());
  if (direct) {
    if (tool_defined(t)) {
      make_current(t);
      current_tool.shown_pocket = t;
    }
    b.tool_no = 0;
    return;
  }
  if (!tool_defined(t)) return;  // the request stays; nothing is prepared
  if (atc == ATC_WAIT2 && m06) {
    int prepared = current_tool.shown_pocket;
    if (tool_defined(prepared)) make_current(prepared);
  }
  current_tool.shown_pocket = t;  // prepared; tool_no stays set for a later M06
}

// ---- [STATS] -----------------------------------------------------------------------------

// The executed point in machine coordinates, the tool axis at the tool tip.
void machine_point(const double p[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = p[i] + work_placement.work_offset[i];
  out[tool_axis()] -= current_tool.length_offset;
}

void widen(double lo[3], double hi[3], const double p[3]) {
  for (int i = 0; i < 3; ++i) {
    if (p[i] < lo[i]) lo[i] = p[i];
    if (p[i] > hi[i]) hi[i] = p[i];
  }
}

void add_point(bool cutting, bool all, const double program_point[3]) {
  CheckStatistics& s = check_statistics;
  double p[3];
  machine_point(program_point, p);
  if (all) widen(s.min_all, s.max_all, p);
  if (cutting) widen(s.min_cut, s.max_cut, p);
}

// A 3-D rotation turns an arc out of its programmed plane.
bool arc_left_its_plane() {
  const NcTransformState& t = nc_transform_state;
  return t.rotation_state == 2 && t.rotation_level > 0 && (t.rotation_3d[0] != 0 || t.rotation_3d[1] != 0);
}

void add_extents(bool cutting, bool all) {
  const NcMove& mv = nc_move;
  int motion = nc_block_state.motion;
  if (cutting) {
    // Where a cutting move starts the tool is in the material too.
    double q[3];
    machine_point(mv.move_start, q);
    widen(check_statistics.min_cut_start, check_statistics.max_cut_start, q);
  }
  if (!is_arc(motion)) {
    add_point(cutting, all, mv.move_end);
    return;
  }
  if (mv.arc_length > 0 && !arc_left_its_plane()) {
    // The box of the arc between its start and end: the circle's extreme
    // points that the arc passes count as well.
    const int* pa = nc_modal_state.plane_axes;
    double lo[3], hi[3];
    cut_compute_arc_box(pa[0], pa[1], pa[2], motion, mv.move_start, mv.move_end, mv.move_centre, mv.arc_start_radius,
                        mv.arc_sweep, lo, hi);
    add_point(cutting, all, lo);
    add_point(cutting, all, hi);
    return;
  }
  add_point(cutting, all, mv.move_start);
  add_point(cutting, all, mv.move_end);
}

// The control points of the step's point-list block as executed: transformed
// like the move, with the length offset on the tool axis.
double point_list_points[NC_NURBS_POINTS][3];
int point_list_count = 0;

void transform_point_list() {
  const NcPointList& pl = nc_point_list;
  point_list_count = pl.allocated ? std::clamp(pl.count, 0, NC_NURBS_POINTS) : 0;
  for (int i = 0; i < point_list_count; ++i) {
    point_list_points[i][0] = pl.x[i];
    point_list_points[i][1] = pl.y[i];
    point_list_points[i][2] = pl.z[i];
  }
  nc_transform_point_list(point_list_points, point_list_count);
  if (nc_modal_state.length_offset_sense == 0) return;
  for (int i = 0; i < point_list_count; ++i) point_list_points[i][tool_axis()] += nc_modal_state.length_offset;
}


// Length of the executed move: a line its chord, an arc its path with the
// travel along the plane's normal.
double move_length() {
  const NcMove& mv = nc_move;
  double d[3];
  for (int i = 0; i < 3; ++i) d[i] = mv.move_end[i] - mv.move_start[i];
  if (!is_arc(nc_block_state.motion)) return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  double lift = d[nc_modal_state.plane_axes[2]];
  return std::sqrt(mv.arc_length * mv.arc_length + lift * lift);
}

// Unit tangents of an arc at its start and end (the travel along the normal included).
void arc_directions(double length, double start_dir[3], double end_dir[3]) {
  const NcMove& mv = nc_move;
  const int* ax = nc_modal_state.plane_axes;
  int a = ax[0], b = ax[1], n = ax[2];
  // The start and end radius vectors turned a quarter in the direction of travel.
  double sense = nc_block_state.motion == NC_ARC_CCW ? 1.0 : -1.0;
  double along = length > 0 ? mv.arc_length / length : 0;
  double lift = length > 0 ? (mv.move_end[n] - mv.move_start[n]) / length : 0;
  double sa = mv.move_start[a] - mv.move_centre[a], sb = mv.move_start[b] - mv.move_centre[b];
  double ea = mv.move_end[a] - mv.move_centre[a], eb = mv.move_end[b] - mv.move_centre[b];
  double ls = std::sqrt(sa * sa + sb * sb), le = std::sqrt(ea * ea + eb * eb);
  for (int i = 0; i < 3; ++i) start_dir[i] = end_dir[i] = 0;
  if (ls > 0) {
    start_dir[a] = -sense * sb / ls * along;
    start_dir[b] = sense * sa / ls * along;
  }
  if (le > 0) {
    end_dir[a] = -sense * eb / le * along;
    end_dir[b] = sense * ea / le * along;
  }
  start_dir[n] = end_dir[n] = lift;
}

void note_feed(double feed) {
  CheckStatistics& s = check_statistics;
  if (!(feed > 0)) return;
  if (feed > s.max_feed) s.max_feed = feed;
  if (feed < s.min_feed) s.min_feed = feed;
  if (is_cutting_feed(feed) && feed > s.max_cut_feed) s.max_cut_feed = feed;
}

// A point-list curve: its length and time, its feed, and every control point in the extents.
void gather_point_list(bool data, double feed) {
  int n = point_list_count;
  if (data) {
    double length = nc_measure_nurbs_length();
    if (length > 0 && std::isfinite(length)) {
      // The curve leaves along its first control leg and arrives along its last.
      double start_dir[3] = {}, end_dir[3] = {};
      for (int i = 0; i < 3 && n >= 2; ++i) {
        start_dir[i] = point_list_points[1][i] - point_list_points[0][i];
        end_dir[i] = point_list_points[n - 1][i] - point_list_points[n - 2][i];
      }
      nc_accumulate_feed_move(length, start_dir, end_dir);
      note_feed(feed);
    }
  }
  for (int i = 0; i < n; ++i) add_point(is_cutting_feed(feed), data, point_list_points[i]);
}

bool drilling_dwell_cycle() {
  int c = nc_cycle_state.cycle_code;
  return c == 76 || c == 82 || c == 88 || c == 89;
}

double cycle_dwell() { return nc_is_heidenhain() ? nc_cycle_state.defined_dwell : nc_modal_state.dwell; }

// Statistics of one executed step (after the transform). `read_line`: the
// step read a line (a generated move keeps the flags of the block it came from).
void gather_statistics(bool read_line) {
  const NcBlockState& b = nc_block_state;
  CheckStatistics& s = check_statistics;
  bool data = nc_check_mode == NC_CHECK_DATA;
  int motion = b.motion;
  double feed = nc_block_feed();

  bool parsed = read_line || b.last_g != 0;  // the step clears last_g; a parse sets it
  if (data && nc_block_flags.g04 && parsed) {
    nc_add_dwell_time(nc_modal_state.dwell, motion == NC_RAPID);
    return;
  }
  if (data) {
    if (b.radius_offset_no > 0) mark_code(s.d_used, NC_OFFSET_ENTRIES, b.radius_offset_no);
    if (b.length_offset_no > 0) mark_code(s.h_used, NC_OFFSET_ENTRIES, b.length_offset_no);
    mark_tool_word(b.tool_word);
  }
  if (motion == NC_POINT_LIST) {
    gather_point_list(data, feed);
    return;
  }
  double length = move_length();
  if (!(length > 0) || !std::isfinite(length)) return;  // a zero-length move adds nothing
  if (motion == NC_RAPID) {
    if (data) {
      nc_flush_time_run();
      nc_add_rapid_time(nc_move.move_start, nc_move.move_end);
    }
    add_extents(false, data);
    return;
  }
  if (data) {
    double start_dir[3], end_dir[3];
    if (is_arc(motion)) {
      arc_directions(length, start_dir, end_dir);
    } else {
      for (int i = 0; i < 3; ++i) start_dir[i] = end_dir[i] = nc_move.move_end[i] - nc_move.move_start[i];
    }
    nc_accumulate_feed_move(length, start_dir, end_dir);
    note_feed(feed);
    int t = tool_axis();
    if (motion == NC_LINEAR && drilling_dwell_cycle() && nc_move.move_end[t] < nc_move.move_start[t])
      nc_add_cycle_dwell_time(cycle_dwell());
  }
  add_extents(is_cutting_feed(feed), data);
}

void reset_extents() {
  CheckStatistics& s = check_statistics;
  for (int i = 0; i < 3; ++i) {
    s.min_all[i] = s.min_cut[i] = s.min_cut_start[i] = NC_EXTENT_RESET;
    s.max_all[i] = s.max_cut[i] = s.max_cut_start[i] = -NC_EXTENT_RESET;
  }
}

void reset_data_statistics() {
  CheckStatistics& s = check_statistics;
  nc_reset_machining_totals(current_tool.number);
  std::memset(s.g_used, 0, sizeof s.g_used);
  std::memset(s.m_used, 0, sizeof s.m_used);
  std::memset(s.d_used, 0, sizeof s.d_used);
  std::memset(s.h_used, 0, sizeof s.h_used);
  clear_used_tools();
  s.max_feed = s.max_cut_feed = s.max_spindle = -NC_EXTENT_RESET;
  s.min_feed = NC_EXTENT_RESET;
}

// A length-offset cancel without a move: the positions shift along the tool axis.
void shift_for_length_cancel() {
  NcStepFlags& f = nc_step_flags;
  NcMove& mv = nc_move;
  double shift = f.length_shift;
  f.length_cancel_pending = 0;
  if (shift == 0) return;
  int t = tool_axis();
  std::memcpy(mv.start_point, mv.move_start, sizeof mv.start_point);
  std::memcpy(mv.end_point, mv.move_end, sizeof mv.end_point);
  mv.start_point[t] += shift;
  mv.end_point[t] += shift;
  mv.move_start[t] += shift;
  mv.move_end[t] += shift;
  f.length_shift = 0;
}

// Steps that execute nothing in a run are skipped by the pass as well.
bool skipped_step() {
  const NcStepFlags& f = nc_step_flags;
  const NcBlockState& b = nc_block_state;
  if (nc_step_is_g92_block() || nc_step_is_g68_block()) return true;
  if (nc_transform_state.rotation_state == 2) {
    int motion = b.motion;
    if (!is_arc(motion) && !f.axis_word_given) return true;
    if (is_arc(motion) && nc_move.arc_length == 0) return true;
  }
  return false;
}

}  // namespace

// ---- [CODES] -----------------------------------------------------------------------------

void nc_mark_block_codes(const char* text) {
  if (nc_check_mode == NC_CHECK_NONE || !text) return;
  CheckStatistics& s = check_statistics;
  int len = static_cast<int>(strnlen(text, NC_BLOCK_TEXT_SIZE - 1));
  int pos = 0;
  while (pos < len && text[pos] != '\n') {
    char ch = text[pos];
    if (ch == '(') {
      nc_skip_comment(&pos, text);
      continue;
    }
    if (ch != 'G' && ch != 'M') {
      ++pos;
      continue;
    }
    int p = pos + 1, code = -1;
    if (text[p] < '0' || text[p] > '9') {
      ++pos;
      continue;
    }
    nc_read_int_word(&p, text, &code);
    if (ch == 'G' && nc_is_osp() && (code == 274 || code == 283 || code == 284)) code -= 200;
    mark_code(ch == 'G' ? s.g_used : s.m_used, NC_USED_CODES, code);
    pos = p > pos ? p : pos + 1;
  }
}

// ---- [PASS] ------------------------------------------------------------------------------

int nc_check_program(PlatWindow window) {
  NcStepFlags& f = nc_step_flags;
  int mode = nc_check_mode;
  bool data = mode == NC_CHECK_DATA;

  // 1. The program text, the tool to come back to, the extents.
  if (nc_program.sub_in_memory && nc_load_program_text())
    shell_services.set_program_text_bytes(
        static_cast<uint32_t>(nc_program.main_text_bytes > 0 ? nc_program.main_text_bytes : 0));
  int saved_tool = current_tool.number;
  int saved_pocket = current_tool.shown_pocket;
  reset_extents();

  // 2. Progress display.
  bool progress = app_state.progress_on != 0;
  if (progress) {
    if (mode == NC_CHECK_MIN_MAX)
      shell_services.start_progress_for_source(window, nc_program.nc_path, "最大最小チェック", "Check Min-Max");
    else
      shell_services.start_progress_for_source(window, nc_program.nc_path, "データチェック", "Check Data");
  }

  // 3. The statistics of a data check.
  if (data) reset_data_statistics();

  // 4. A fresh interpreter from the control point; the built-in reader opens
  // the program, a reader plug-in its own (OPEN and the program's tool).
  for (int i = 0; i < 3; ++i) nc_move.move_end[i] = run_state.control_point[i];
  nc_reset_interpreter();
  f.check_pass = 1;
  int opened = 1;
  if (nc_reader_plugin_active()) cut_open_reader_plugin_tool();
  else opened = nc_open_program();

  // 5. The block loop.
  int completed = opened;
  while (opened && f.end_state < 2) {
    LineMark before = line_mark();
    nc_step_block();
    bool read_line = !same_mark(before, line_mark());
    if (read_line) {
      nc_mark_block_codes(nc_block_state.block_text);
      if (progress && nc_program.depth == 0 && nc_block_state.line_no != before.line_no) {
        shell_services.add_progress(static_cast<uint32_t>(nc_block_state.block_len > 0 ? nc_block_state.block_len : 0));
        shell_services.update_progress_for_source();
      }
    }
    if (app_state.pump_enabled) shell_services.pump_messages();
    if (nc_alarm.code > 0) break;
    if (data && nc_block_state.spindle_speed > check_statistics.max_spindle)
      check_statistics.max_spindle = nc_block_state.spindle_speed;
    if (!f.program_started || f.no_move) continue;
    if (cutter_comp.lookahead_blocks != 0 && nc_is_move_deferred()) continue;
    change_tool();
    if (skipped_step()) continue;
    if (f.length_cancel_pending == 1) {
      shift_for_length_cancel();
      continue;
    }
    if (f.length_cancel_pending == 2) f.length_cancel_pending = 0;
    nc_transform_block();
    nc_note_move_without_tool();
    if (nc_block_state.motion == NC_POINT_LIST) transform_point_list();
    for (int i = 0; i < 3; ++i) run_state.control_point[i] = nc_move.move_end[i];
    if (nc_alarm.code > 0) break;
    if (mode != NC_CHECK_NONE) gather_statistics(read_line);
    // As in a run, a curve is executed once: the blocks after it are no curve.
    if (nc_block_state.motion == NC_POINT_LIST) nc_block_state.motion = NC_RAPID;
  }

  // 6. End of the pass.
  if (nc_alarm.code == 0 && !f.program_started) nc_alarm.code = NC_ALARM_START_CODE_MISSING;
  if (nc_alarm.code > 0) completed = 0;
  nc_close_program();  // every open sub-program file and the main file
  plugin_close_active_reader();
  if (!current_tool.temporary) {
    if (current_tool.number != saved_tool) {
      current_tool.number = saved_tool;
      cut_select_tool(saved_tool, 0, work_grid.pitch);
    }
    current_tool.shown_pocket = saved_pocket;
  }
  if (data) {
    nc_flush_time_run();
    machining_totals.last_line = nc_block_state.line_no;
  }
  if (progress) shell_services.close_progress_for_source();
  nc_close_alarm_report();
  f.check_pass = 0;
  nc_free_nurbs();  // the pass's curve arrays
  return completed;
}
