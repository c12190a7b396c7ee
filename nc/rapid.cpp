// Rapid-leg planning. A G00 move is one straight line unless the controller
// says that the machine moves its axes independently; the planner then puts
// the path that the machine really takes into the rapid-leg queue, one leg per
// step, so that the cutting engine checks that path for rapid collisions.
//
//   ASYNC1   every axis at the same speed: the axes arrive one after another
//   ASYNC2   per-axis rapid rate and acceleration: the position at equal time
//            steps of the slowest axis
//   UNKNOWN  the order of the axes is open: the legs go the worst way, through
//            material above the crossing height or around both L-shaped paths
#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/state.h"
#include "work/vector.h"
#include "config/controller.h"
#include "config/machine.h"
#include "nc/nc.h"
#include "work/height_query.h"
#include "work/work.h"

NcRapidProfile nc_rapid_profile;

namespace {

// An axis within this distance of its end value has arrived (ASYNC1).
constexpr double kArrived = 1e-05;


bool same_point(const double a[3], const double b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Position slot of the work's first axis (0), second axis (1) and tool axis (2).
int axis_slot(int k) {
  int s = controller_def.work_axes[k];
  return s >= 0 && s <= 2 ? s : k;
}

// The legs being planned. A leg that would not move the tool is dropped, and
// the queue's capacity is never exceeded (the last entry is then replaced, so
// that the end point always stays the last leg).
struct LegList {
  double (*legs)[3];
  int count = 0;
  double from[3];  // where the next leg starts

  LegList(double (*out)[3], const double start[3]) : legs(out) { cut_copy_vec3(from, start); }
  void add(const double p[3]) {
    if (same_point(p, from)) return;
    int k = count < NC_RAPID_LEGS ? count++ : NC_RAPID_LEGS - 1;
    cut_copy_vec3(legs[k], p);
    cut_copy_vec3(from, p);
  }
  void add(int a, double va, int b, double vb, int c, double vc) {
    double p[3];
    p[a] = va;
    p[b] = vb;
    p[c] = vc;
    add(p);
  }
};

// The number of legs to hand out: a single leg ending at the end point is the
// straight move itself.
int finish(const LegList& l, const double end[3]) {
  if (l.count == 1 && same_point(l.legs[0], end)) return 0;
  return l.count;
}

// ---- ASYNC1 ---------------------------------------------------------------------------

int plan_equal_speeds(const double start[3], const double end[3], const double d[3], double (*legs)[3]) {
  double moving_first = -1;
  bool all_equal = true;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) continue;
    if (moving_first < 0) moving_first = d[i];
    else if (d[i] != moving_first) all_equal = false;
  }
  if (all_equal) return 0;  // one straight line
  const double smallest = std::min({d[0], d[1], d[2]}), largest = std::max({d[0], d[1], d[2]});
  double middle = smallest;
  for (int i = 0; i < 3; ++i)
    if (d[i] != smallest && d[i] != largest) {
      middle = d[i];
      break;
    }
  const double increments[3] = {smallest, middle - smallest, largest - middle};
  double cur[3];
  cut_copy_vec3(cur, start);
  bool arrived[3];
  for (int i = 0; i < 3; ++i) arrived[i] = cur[i] == end[i];
  LegList l(legs, start);
  for (double inc : increments) {
    if (!(inc > 0)) continue;
    for (int i = 0; i < 3; ++i) {
      if (arrived[i]) continue;
      const double dir = end[i] > start[i] ? 1.0 : -1.0;
      cur[i] += dir * inc;
      // Within the tolerance, or past the end by rounding: the axis is there.
      if (std::fabs(end[i] - cur[i]) < kArrived || (end[i] - cur[i]) * dir < 0) {
        cur[i] = end[i];
        arrived[i] = true;
      }
    }
    l.add(cur);
  }
  l.add(end);  // every axis has arrived by now; rounding never leaves the end open
  return finish(l, end);
}

// ---- ASYNC2 ---------------------------------------------------------------------------

// Distance covered by axis i at time t of its profile.
double profile_distance(const NcRapidProfile& p, int i, double t) {
  const double d = p.distance[i];
  if (d == 0) return 0;
  if (t >= p.total_time[i]) return d;
  if (t <= 0) return 0;
  const double a = p.acceleration[i];
  if (t < p.accel_time[i]) return t * t * a / 2;
  if (t < p.decel_start[i]) return (t - p.accel_time[i]) * p.speed[i] + p.accel_length[i];
  const double rest = p.total_time[i] - t;
  return std::clamp(d - rest * rest * a / 2, 0.0, d);
}

void profile_position(const NcRapidProfile& p, double t, double point[3]) {
  for (int i = 0; i < 3; ++i) {
    if (p.distance[i] == 0) {
      point[i] = p.start[i];
      continue;
    }
    if (t >= p.total_time[i]) {
      point[i] = p.end[i];
      continue;
    }
    const double s = profile_distance(p, i, t);
    point[i] = p.start[i] > p.end[i] ? p.start[i] - s : p.start[i] + s;
  }
}

// Two axes that move equal distances with equal rapid rates and
// accelerations keep the rapid straight; when X and Y move equal distances
// and Z moves too, all three axes must have equal rates for that.
bool equal_profiles_stay_straight(const double d[3]) {
  auto same_rates = [](int i, int j) {
    return machine_def.rapid[i] == machine_def.rapid[j] &&
           machine_def.rapid_acceleration[i] == machine_def.rapid_acceleration[j];
  };
  int moving[3], m = 0;
  for (int i = 0; i < 3; ++i)
    if (d[i] > 0) moving[m++] = i;
  if (m == 2) return d[moving[0]] == d[moving[1]] && same_rates(moving[0], moving[1]);
  if (m != 3) return false;
  if (d[0] == d[1]) return same_rates(0, 1) && same_rates(0, 2);
  return (d[0] == d[2] && same_rates(0, 2)) || (d[1] == d[2] && same_rates(1, 2));
}

int plan_profiles(const double start[3], const double end[3], const double d[3], double (*legs)[3]) {
  NcRapidProfile p;
  cut_copy_vec3(p.start, start);
  cut_copy_vec3(p.end, end);
  for (int i = 0; i < 3; ++i) {
    p.distance[i] = d[i];
    p.speed[i] = machine_def.rapid[i] / 60.0;
    p.acceleration[i] = machine_def.rapid_acceleration[i] * 1000.0;
    // An axis that cannot move (no rate or no acceleration) has no time
    // profile; the rapid then stays straight rather than dividing by zero.
    if (d[i] > 0 && !(p.speed[i] > 0 && std::isfinite(p.speed[i]) && p.acceleration[i] > 0 &&
                      std::isfinite(p.acceleration[i])))
      return 0;
  }
  if (equal_profiles_stay_straight(d)) return 0;
  int slowest = 0;
  for (int i = 0; i < 3; ++i) {
    const double v = p.speed[i], a = p.acceleration[i];
    p.cruise_length[i] = d[i] - v * v / a;
    if (d[i] == 0) continue;
    if (p.cruise_length[i] <= 0) {
      // Triangular: accelerate over half the distance, then decelerate.
      p.accel_time[i] = std::sqrt(d[i] / a);
      p.total_time[i] = 2 * p.accel_time[i];
      p.decel_start[i] = p.accel_time[i];
      p.accel_length[i] = d[i] / 2;
    } else {
      p.accel_time[i] = v / a;
      p.total_time[i] = 2 * p.accel_time[i] + p.cruise_length[i] / v;
      p.decel_start[i] = p.accel_time[i] + p.cruise_length[i] / v;
      p.accel_length[i] = p.accel_time[i] * p.accel_time[i] * a / 2;
    }
    if (p.total_time[i] > p.total_time[slowest]) slowest = i;
  }
  // One leg per move step of the slowest axis; without a move step, as many
  // as the point queue of the other modes holds.
  int n = NC_RAPID_LEGS;
  const double step = pitch_settings.move_step;
  if (step > 0) n = static_cast<int>(std::clamp(std::ceil(d[slowest] / step), 1.0, double(NC_RAPID_LEGS_MAX)));
  if (n <= 1) return 0;
  p.leg_count = n;
  p.step_time = p.total_time[slowest] / n;
  p.slowest_axis = slowest;
  p.planned = 1;
  nc_rapid_profile = p;
  // Only the count is queued: each leg's point is computed when it is served,
  // so the point list holds the first legs only.
  for (int i = 1; i <= n && i <= NC_RAPID_LEGS; ++i) nc_axis_position_at_step(n, i, legs[i - 1]);
  return n;
}

// ---- UNKNOWN --------------------------------------------------------------------------

// The first node of the rectangle between the start and the end (work's first
// and second axis) standing above height z, as the move is executed (mirror
// and length offset applied); q receives it in program coordinates.
bool material_above(const double start[3], const double end[3], double z, int a, int b, int t, double q[3]) {
  double s[3], e[3];
  cut_copy_vec3(s, start);
  cut_copy_vec3(e, end);
  s[t] = e[t] = z;
  nc_transform_point(s);  // rotation plans no legs, so this is the mirror alone
  nc_transform_point(e);
  double height = s[t];
  if (nc_modal_state.length_offset_sense != 0) height += nc_modal_state.length_offset;
  const double p1[2] = {s[a], s[b]}, p2[2] = {e[a], e[b]};
  double found[2];
  if (!cut_find_cell_above(p1, p2, height, found)) return false;
  q[a] = found[0];
  q[b] = found[1];
  q[t] = s[t];
  nc_transform_point(q);  // a mirror is its own inverse
  q[t] = z;
  return true;
}

int plan_open_path(const double start[3], const double end[3], const double d[3], double (*legs)[3]) {
  const int a = axis_slot(0), b = axis_slot(1), t = axis_slot(2);
  const bool x_moves = d[a] > 0, y_moves = d[b] > 0, z_moves = d[t] > 0;
  // The XY part is crossed at the lower of the two heights: a falling rapid
  // may drop first, a rising one may travel before it lifts.
  const bool rising = end[t] > start[t];
  const double cross = rising ? start[t] : end[t];
  LegList l(legs, start);
  if (z_moves && (x_moves || y_moves) && !rising) l.add(a, start[a], b, start[b], t, end[t]);
  double q[3];
  if (material_above(start, end, cross, a, b, t, q)) {
    l.add(q);  // the rapid crosses that material
  } else if (x_moves && y_moves) {
    // Both L-shaped paths.
    l.add(a, start[a], b, end[b], t, cross);
    l.add(a, end[a], b, end[b], t, cross);
    l.add(a, start[a], b, start[b], t, cross);
    l.add(a, end[a], b, start[b], t, cross);
  }
  if (rising) l.add(a, end[a], b, end[b], t, cross);
  l.add(end);
  return finish(l, end);
}

}  // namespace

void nc_plan_rapid_legs(int g00_mode, const double start[3], const double end[3], int* count, double legs[][3]) {
  if (!count) return;
  *count = 0;
  if (g00_mode == G00_LINE || !legs) return;
  if (controller_def.g00_path == 1 && run_state.run_mode > RUN_SHOW_RESULT) return;
  if (nc_transform_state.rotation_state != 0) return;
  double d[3];
  int moving = 0;
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(start[i]) || !std::isfinite(end[i])) return;
    d[i] = std::fabs(end[i] - start[i]);
    if (d[i] > 0) ++moving;
  }
  if (moving <= 1) return;  // a straight line whatever the machine does
  switch (g00_mode) {
    case G00_ASYNC1: *count = plan_equal_speeds(start, end, d, legs); break;
    case G00_ASYNC2: *count = plan_profiles(start, end, d, legs); break;
    case G00_UNKNOWN: *count = plan_open_path(start, end, d, legs); break;
    default: break;  // any other mode value moves straight
  }
}

void nc_axis_position_at_step(int n, int i, double point[3]) {
  const NcRapidProfile& p = nc_rapid_profile;
  if (!p.planned) {
    cut_copy_vec3(point, nc_move.end_point);  // nothing planned: the move's own end
    return;
  }
  if (n <= 0 || i >= n) {
    cut_copy_vec3(point, p.end);  // the last leg is the end point itself
    return;
  }
  if (i <= 0) {
    cut_copy_vec3(point, p.start);
    return;
  }
  profile_position(p, p.total_time[p.slowest_axis] * i / n, point);
}
