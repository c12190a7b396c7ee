// The machining-time model of the check pass.
//
// Rapid moves are timed one by one along their dominant axis with the
// machine's RAPID rate and RAPID ACCELERATION. Feed moves are merged into runs
// of equal feed whose corners stay within the controller's SMOOTH ANGLE; each
// run is timed as one accelerate-cruise-decelerate profile whose start and end
// speeds come from the neighbouring runs (0 after a sharp corner, the lower
// feed after a feed change at a smooth corner).
//
// [PROFILE]  nc_trapezoid_time
// [RUNS]     timing a run, merging feed moves
// [OTHER]    rapids, dwells, tool changes, per-tool entries
#include <cmath>
#include <cstring>

#include "config/controller.h"
#include "config/machine.h"
#include "config/settings.h"
#include "config/state.h"
#include "nc/nc.h"
#include "platform/numbers.h"

MachiningTotals machining_totals;
NcTimeRun nc_time_run;

namespace {

constexpr double kGravity = 9800.0;   // mm/s^2: accelerations are given in units of g
constexpr double kZeroSpeed = 10.0;   // mm/s taken for a speed of 0
constexpr double kRadToDeg = 57.29577951308232;

bool is_rapid_feed(double feed) { return feed >= define_settings.rapid_feedrate; }

// A usable positive value, else 0 (file values may be 0, negative or NaN).
double positive_or_zero(double v) { return (std::isfinite(v) && v > 0) ? v : 0.0; }

// Axis with the largest absolute component; on equal components the earlier of X, Y, Z.
int dominant_axis(const double d[3]) {
  int a = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(d[i]) > std::fabs(d[a])) a = i;
  return a;
}

// Entry of the per-tool arrays that times and lengths go to.
int entry() {
  int e = nc_time_run.tool_entry;
  return (e >= 0 && e < NC_TOOL_ENTRIES) ? e : NC_TOOL_ENTRIES - 1;
}

// The highest path feed (mm/min) at which no axis exceeds its MAXIMUM
// FEEDRATE, for a run whose direction components reach peak[i]; 0 when no
// limit applies (no axis moves, or the machine gives no usable limit).
double path_feed_limit(const double peak[3]) {
  double limit = 0;
  for (int i = 0; i < 3; ++i) {
    double m = positive_or_zero(machine_def.max_feedrate[i]);
    if (m == 0 || !(peak[i] > 1e-12)) continue;
    double l = m / peak[i];
    if (limit == 0 || l < limit) limit = l;
  }
  return limit;
}

void add_run_length(double length, double feed) {
  MachiningTotals& t = machining_totals;
  int e = entry();
  t.length_runs += length;
  if (is_rapid_feed(feed)) {
    t.length_rapid += length;
  } else {
    t.length_feed += length;
    t.tool_feed_length[e] += length;
  }
  t.tool_length[e] += length;
}

// Closes the pending run with the end speed (mm/min); the next run starts at it.
void close_run(double end_speed) {
  NcTimeRun& r = nc_time_run;
  if (r.move_count > 0) {
    add_run_length(r.length, r.feed);
    nc_add_run_time(r.motion, r.length, r.start_speed, r.feed, end_speed);
  }
  r.move_count = 0;
  r.length = 0;
  r.start_speed = end_speed;
  for (double& v : r.peak_dir) v = 0;
}

// Corner angle (degrees) between two directions; a zero-length direction is a sharp corner.
double corner_angle(const double a[3], const double b[3]) {
  double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  if (!(la > 0) || !(lb > 0) || !std::isfinite(la) || !std::isfinite(lb)) return 180.0;
  double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
  if (c > 1) c = 1;
  if (c < -1) c = -1;
  return std::acos(c) * kRadToDeg;
}

// The direction components this move reaches: a line its own direction, an
// arc both axes of its plane fully (its tangent turns through the plane).
void note_move_directions(const double start_dir[3], const double end_dir[3]) {
  NcTimeRun& r = nc_time_run;
  int motion = nc_block_state.motion;
  if (motion == NC_ARC_CW || motion == NC_ARC_CCW) {
    r.peak_dir[nc_modal_state.plane_axes[0]] = 1;
    r.peak_dir[nc_modal_state.plane_axes[1]] = 1;
  }
  const double* dirs[2] = {start_dir, end_dir};
  for (const double* d : dirs) {
    double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(l > 0) || !std::isfinite(l)) continue;
    for (int i = 0; i < 3; ++i) {
      double c = std::fabs(d[i]) / l;
      if (c > r.peak_dir[i]) r.peak_dir[i] = c;
    }
  }
}

}  // namespace

// ---- [PROFILE] -------------------------------------------------------------------------

double nc_trapezoid_time(double length, double vs, double vm, double ve, double g) {
  if (!(length > 0) || !std::isfinite(length)) return 0;
  auto speed = [](double v) { return (std::isfinite(v) && v > 0) ? v : kZeroSpeed; };
  vs = speed(vs);
  vm = speed(vm);
  ve = speed(ve);
  double a = positive_or_zero(g) * kGravity;
  // Without a usable acceleration the speed changes at once.
  if (a == 0 || !std::isfinite(a)) return length / vm;
  double t1 = (vm - vs) / a, t2 = (vm - ve) / a;
  double s1 = (vs + vm) * t1 / 2, s2 = (vm + ve) * t2 / 2;
  if (s1 + s2 < length) return (length - s1 - s2) / vm + t1 + t2;
  // Too short to reach vm: accelerate to the peak, then decelerate.
  double vp = std::sqrt(a * length + vs * vs / 2 + ve * ve / 2);
  return (vp - vs) / a + (vp - ve) / a;
}

// ---- [RUNS] ----------------------------------------------------------------------------

void nc_add_run_time(int motion, double length, double start_speed, double feed, double end_speed) {
  if (!(length > 0) || !std::isfinite(length)) return;
  const NcTimeRun& r = nc_time_run;
  MachiningTotals& t = machining_totals;
  // The machine does not feed faster than its axes allow.
  double vm = feed;
  double limit = path_feed_limit(r.peak_dir);
  if (limit > 0 && vm > limit) vm = limit;
  double vs = start_speed < vm ? start_speed : vm;
  double ve = end_speed < vm ? end_speed : vm;
  vs /= 60;
  vm /= 60;
  ve /= 60;
  double distance = length;
  double g = machine_def.acceleration[0];
  if (motion == NC_LINEAR && r.move_count == 1) {
    // One straight move: the dominant axis moves its component at its own acceleration.
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = r.end[i] - r.start[i];
    int a = dominant_axis(d);
    double scale = std::fabs(d[a]) / length;
    distance = std::fabs(d[a]);
    vs *= scale;
    vm *= scale;
    ve *= scale;
    g = machine_def.acceleration[a];
  }
  double time = nc_trapezoid_time(distance, vs, vm, ve, g);
  t.time_runs += time;
  if (is_rapid_feed(feed)) t.time_rapid += time;
  else t.time_feed += time;
  t.tool_time[entry()] += time;
}

void nc_accumulate_feed_move(double length, const double start_dir[3], const double end_dir[3]) {
  NcTimeRun& r = nc_time_run;
  double feed = nc_block_feed();
  if (r.move_count > 0) {
    double angle = corner_angle(r.end_dir, start_dir);
    if (angle > controller_def.smooth_angle) close_run(0);
    else if (feed != r.feed) close_run(feed < r.feed ? feed : r.feed);
  }
  if (r.move_count == 0) {
    std::memcpy(r.start, nc_move.move_start, sizeof r.start);
    r.feed = feed;
  }
  r.length += length;
  r.move_count += 1;
  note_move_directions(start_dir, end_dir);
  std::memcpy(r.end_dir, end_dir, sizeof r.end_dir);
  std::memcpy(r.end, nc_move.move_end, sizeof r.end);
  r.motion = nc_block_state.motion;
}

void nc_flush_time_run() { close_run(0); }

void nc_reset_time_run() {
  NcTimeRun& r = nc_time_run;
  int e = r.tool_entry, noted = r.entries_full_noted;
  r = NcTimeRun();
  r.tool_entry = e;
  r.entries_full_noted = noted;
}

double nc_block_feed() {
  const NcModalState& m = nc_modal_state;
  int c = nc_cycle_state.cycle_code;
  if (m.rigid_tap && (c == 74 || c == 84)) return m.tap_speed * m.tap_feed;
  return m.feed;
}

// ---- [OTHER] ---------------------------------------------------------------------------

void nc_reset_machining_totals(int tool) {
  machining_totals = MachiningTotals();
  machining_totals.tool_sequence[0] = tool;
  nc_time_run = NcTimeRun();
}

void nc_add_rapid_time(const double start[3], const double end[3]) {
  double d[3];
  for (int i = 0; i < 3; ++i) d[i] = end[i] - start[i];
  double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!(length > 0) || !std::isfinite(length)) return;
  // On equal components the earlier axis: a 45-degree XY rapid is timed
  // along X, not along the Z it does not move.
  int a = dominant_axis(d);
  double time = nc_trapezoid_time(std::fabs(d[a]), 0, machine_def.rapid[a] / 60.0, 0,
                                  machine_def.rapid_acceleration[a]);
  MachiningTotals& t = machining_totals;
  int e = entry();
  t.time_rapid_moves += time;
  t.time_rapid += time;
  t.tool_time[e] += time;
  t.length_rapid_moves += length;
  t.length_rapid += length;
  t.tool_length[e] += length;
}

void nc_add_dwell_time(double seconds, int rapid_block) {
  nc_flush_time_run();
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  MachiningTotals& t = machining_totals;
  if (rapid_block) {
    t.time_rapid_moves += seconds;
    t.time_rapid += seconds;
  } else {
    t.time_runs += seconds;
    t.time_feed += seconds;
  }
  t.tool_time[entry()] += seconds;
}

void nc_add_cycle_dwell_time(double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  MachiningTotals& t = machining_totals;
  t.time_runs += seconds;
  t.time_feed += seconds;
  t.tool_time[entry()] += seconds;
}

void nc_add_tool_change(int tool) {
  MachiningTotals& t = machining_totals;
  NcTimeRun& r = nc_time_run;
  // The feed run of the old tool ends before the change (the spindle stops).
  nc_flush_time_run();
  double change = positive_or_zero(machine_def.tool_change_time);
  t.time_rapid_moves += change;
  t.time_rapid += change;
  int e = entry();
  if (t.tool_time[e] > 0 || t.tool_length[e] > 0) {
    if (t.tool_count < NC_TOOL_ENTRIES) {
      e = t.tool_count;
      t.tool_count += 1;
    } else {
      // The table is full: the figures go to an earlier entry of the same
      // tool, else on into the last entry.
      int same = -1;
      for (int i = 0; i < NC_TOOL_ENTRIES; ++i)
        if (t.tool_sequence[i] == tool) same = i;
      if (!r.entries_full_noted) {
        nc_add_run_note(plat_format(
            app_state.english_ui ? "Line %d: more than %d tool entries; later tools are counted with earlier ones"
                                 : "%d行目: 工具の記録が%d件を超えました。以降の工具は先の記録と合わせて集計されます",
            nc_block_state.line_no, NC_TOOL_ENTRIES));
        r.entries_full_noted = 1;
      }
      if (same >= 0) {
        r.tool_entry = same;
        return;
      }
      r.tool_entry = NC_TOOL_ENTRIES - 1;
      return;
    }
  }
  r.tool_entry = e;
  t.tool_sequence[e] = tool;
}
