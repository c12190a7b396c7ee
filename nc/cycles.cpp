// Canned drilling cycles: one cycle block into its rapid and feed elements.
//
// The elements go to the cycle queue of the block step, which serves one per
// step. Every element keeps the block's end point on the two plane axes once
// the hole is reached; the normal axis carries the levels (R level, bottom,
// return level).
#include <cmath>

#include "config/state.h"
#include "config/controller.h"
#include "nc/nc.h"

namespace {

// Room kept at the end of the queue for the last feed and the retract of a
// peck cycle: pecking stops once this many elements are queued.
constexpr int kPeckStop = 996;

struct CycleWriter {
  NcCycleElement* out;
  int capacity;
  int count = 0;
  bool full = false;       // an element found no room
  bool shortened = false;  // pecking stopped early for lack of room

  void add(int motion, const double p[3]) {
    if (count >= capacity) {
      full = true;
      return;
    }
    out[count].motion = motion;
    out[count].line_no = 0;
    for (int i = 0; i < 3; ++i) out[count].point[i] = p[i];
    ++count;
  }
};

bool feeds_back_to_r(int code) {
  return code == 74 || code == 84 || code == 85 || code == 87 || code == 88 || code == 89;
}

// The peck return amount d of cycles 73 and 83.
double peck_return(int code, double q) {
  if (nc_is_heidenhain()) {
    double aq = std::fabs(q);
    if (aq > 30) return 0.02 * aq < 7.0 ? 0.02 * aq : 7.0;
    return 0.6;
  }
  return code == 73 ? controller_def.g73_d : controller_def.g83_d;
}

}  // namespace

int nc_expand_drill_cycle(int code, const double start[3], const double end[3], double bottom, double r_value,
                          double q_value, double /*dwell: no element*/, int repeat, int incremental,
                          int return_mode, double initial_level, double osp_return_level, const int axes[3],
                          int* count, NcCycleElement* out, int capacity) {
  int a = axes[0], b = axes[1], n = axes[2];
  CycleWriter w{out, capacity};
  *count = 0;

  // 1. Levels.
  double r_level, hole_bottom;
  if (nc_is_heidenhain()) {
    r_level = initial_level;
    hole_bottom = initial_level - r_value + bottom;
  } else if (incremental) {
    r_level = initial_level + r_value;
    hole_bottom = r_level + bottom;
  } else {
    r_level = r_value;
    hole_bottom = bottom;
  }
  // 2. Return level.
  double return_level = return_mode == 0 ? r_level : return_mode == 2 ? osp_return_level : initial_level;
  if (repeat > 1) return_level = initial_level;

  double clearance = (code >= 0 && code < 90) ? controller_def.clearance[code] : 0;
  double q = std::fabs(q_value);
  double d = peck_return(code, q_value);
  bool single_feed = run_state.run_mode == RUN_SKIP || run_state.run_mode == RUN_SHOW_RESULT;

  double from[3] = {start[0], start[1], start[2]};
  double to[3] = {end[0], end[1], end[2]};
  int reps = repeat < 1 ? 1 : repeat;
  for (int rep = 0; rep < reps && !w.full; ++rep) {
    double p[3] = {to[0], to[1], to[2]};
    // 1. Position over the hole at the start's level.
    p[n] = from[n];
    if (to[a] != from[a] || to[b] != from[b]) w.add(0, p);
    // 2. Repeat count 0 only positions.
    if (repeat == 0) break;
    // 3. Down to the R level.
    if (from[n] != r_level) {
      p[n] = r_level;
      w.add(0, p);
    }
    // 4. The controller's clearance of this cycle.
    if (clearance > 0) {
      p[n] = r_level - clearance;
      w.add(0, p);
    }
    // 5. Drilling.
    if (code == 73 || code == 83) {
      // Pecks of depth q; a depth of 0 (or a single-feed run mode) drills in one feed.
      for (int k = 1;; ++k) {
        double depth = r_level - k * q;
        if (q <= 0 || depth < hole_bottom) depth = hole_bottom;
        p[n] = depth;
        w.add(1, p);
        if (depth <= hole_bottom || single_feed || w.full) break;
        if (w.count >= kPeckStop) {
          w.shortened = true;
          break;
        }
        if (code == 73) {
          p[n] = depth + d;
          w.add(0, p);
        } else {
          p[n] = r_level;
          w.add(0, p);
          p[n] = depth + d;
          w.add(0, p);
        }
      }
      // The last feed always ends at the bottom.
      if (w.count > 0 && w.out[w.count - 1].motion == 1) w.out[w.count - 1].point[n] = hole_bottom;
    } else {
      p[n] = hole_bottom;
      w.add(1, p);
    }
    // 6. Retract.
    if (feeds_back_to_r(code)) {
      p[n] = r_level;
      w.add(1, p);
      if (return_mode == 1 || return_mode == 2 || repeat > 1) {
        if (return_level != r_level) {
          p[n] = return_level;
          w.add(0, p);
        }
      }
    } else {
      p[n] = return_level;
      w.add(0, p);
    }
    // 7. The next hole of an incremental repeat; an absolute repeat drills the same hole again.
    double step_a = to[a] - from[a], step_b = to[b] - from[b];
    from[a] = to[a];
    from[b] = to[b];
    from[n] = return_level;
    if (incremental) {
      to[a] += step_a;
      to[b] += step_b;
    }
  }
  *count = w.count;
  return (w.full || w.shortened) ? 0 : 1;
}
