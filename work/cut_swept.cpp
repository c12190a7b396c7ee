// The swept kernel: lowers, in one pass over the rows of a move's box, every
// node that the tool reaches anywhere along a whole move. This file holds the
// entry (positions, reach radius, choice of the case), the per-node update
// shared by all cases, the straight moves at constant height (along one axis
// and oblique), the XY arc and the arc-box helpers. The ball cases are in
// work/cut_swept_ball.cpp.
#include <algorithm>
#include <cmath>
#include <vector>

#include "config/state.h"
#include "config/settings.h"
#include "work/current_tool.h"
#include "work/cut_internal.h"
#include "work/cut_swept.h"
#include "work/work.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double ARC_TOLERANCE = 0.01;  // radians
constexpr double CUT_DEEPEST_TIP = 1.0e9;

double clamp_unit(double v) { return v < -1.0 ? -1.0 : v > 1.0 ? 1.0 : v; }

// Angle of the unit vector (ux, uy) from the first axis, 0 .. 2 pi.
double direction_angle(double ux, double uy) {
  double a = std::acos(clamp_unit(ux));
  return uy < 0 ? TWO_PI - a : a;
}

// Angular range [lo, hi] of an arc that starts at angle a0 and turns by sweep.
void angular_range(int direction, double a0, double sweep, double* lo, double* hi) {
  if (direction == 2) {
    *lo = a0 - sweep;
    *hi = a0;
    return;
  }
  *lo = a0;
  *hi = a0 + sweep;
  if (*hi >= TWO_PI) {
    *lo -= TWO_PI;
    *hi -= TWO_PI;
  }
}

bool crosses(double lo, double hi, double phi) { return lo <= phi + ARC_TOLERANCE && hi >= phi - ARC_TOLERANCE; }

// Reach radius of a move at constant height: the cutting edge, or with the
// holder checks the radius of the highest holder segment that dips into the work.
double sweep_reach(double tip) {
  const ToolEnvelope& e = tool_envelope;
  const int mode = run_state.arbor_check;
  if (mode < 2) return e.edge_radius;
  const ArborRecord& a = current_tool.arbor;
  if (!a.defined) return e.neck_radius;
  const HolderSteps& h = holder_steps;
  const int n = std::clamp(a.count, 0, ARBOR_MAX_SEGMENTS);
  for (int k = n - 1; k >= 0; --k) {
    if (tip + h.step_z[k] < work_grid.top_z) {
      int i = (a.kind == ARBOR_KIND_TAPERED && a.taper[k]) ? k + 2 : k + 1;
      return h.step_radius[std::min(i, HOLDER_STEP_ENTRIES - 1)];
    }
  }
  return e.neck_radius;
}

bool finite3(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

}  // namespace

namespace {

// ceil and floor without the library calls (the baseline instruction set has
// no rounding instruction; this runs for every row of a sweep): through the
// integer conversion, exact below 2^52 in magnitude; the library beyond and
// for a NaN. A zero may come out as +0 where the library gives -0, which
// compares and converts the same.
constexpr double kExactInt = 4503599627370496.0;
double ceil_of(double v) {
  if (!(std::fabs(v) < kExactInt)) return std::ceil(v);
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t < v ? t + 1 : t;
}
double floor_of(double v) {
  if (!(std::fabs(v) < kExactInt)) return std::floor(v);
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t > v ? t - 1 : t;
}

}  // namespace

int cut_sweep_range(double lo, double hi, double p, int32_t last, int32_t* first, int32_t* end) {
  // floor, not trunc, for the upper end: a bound between -p and 0 must not
  // bring in node 0, which lies beyond it.
  const double a = ceil_of(lo / p), b = floor_of(hi / p);
  if (!(a <= last) || !(b >= 0) || !(a <= b)) return 0;
  *first = a < 0 ? 0 : static_cast<int32_t>(a);
  *end = b > last ? last : static_cast<int32_t>(b);
  return 1;
}

int cut_sweep_lower_node(SweepContext& x, int32_t col, int32_t row, int64_t idx, float old, float nz, double zt,
                         double d2) {
  CutSliceResult& res = *x.res;
  ++res.nodes_visited;  // the swept kernel counts the nodes it lowers
  if (!x.automatic && idx == x.watched && (x.watch_at_height == 0 || old == x.watched_height)) res.watch_hit = 1;
  x.z[idx] = nz;
  if (x.reproject) cut_reproject_node_into(res.dirty, col, row, idx, nz);
  x.attr[idx] = x.pen_bits;
  if (x.line) x.line[idx] = x.line_value;
  // Neighbourhood marks are set after the whole move (they may fall on the
  // rows of another range): a later cut of the move does not undo them.
  if (x.alarm_mark || (x.straight && x.rapid_mark)) {
    res.marks.push_back(idx);
    res.penki = 2;
  }
  res.cut = 1;
  if (d2 > x.r2) {
    // A part above the cutting edge made the cut.
    if (x.arbor_mode < 3) {
      x.attr[idx] |= CELL_PENKI;
      res.penki = 2;
    } else {
      res.marks.push_back(idx);
      if (d2 <= x.neck_radius2) res.taper_hit = 1;
      else if (d2 <= x.holder_radius2) res.arbor_hit = 1;
      res.penki = 2;
      cut_record_contact(&res, d2, zt, x.e[2]);
    }
  }
  return 1;
}

// ---- Case A: constant height along one axis ---------------------------------------------

int cut_sweep_axis_line(SweepContext& x) {
  // Along Y when X stays, else along X; u runs along the move, v across it.
  const bool along_y = x.s[0] == x.e[0];
  const int ua = along_y ? 1 : 0, va = 1 - ua;
  const int32_t last_u = along_y ? x.last_row : x.last_col, last_v = along_y ? x.last_col : x.last_row;
  const double p = x.pitch, rs = x.reach, rs2 = x.reach2;
  const double su = x.s[ua], eu = x.e[ua], sv = x.s[va];
  int32_t v0, v1, u0, u1;
  if (!cut_sweep_range(sv - rs, sv + rs, p, last_v, &v0, &v1)) return 0;
  const bool plus = su < eu;
  // Nodes behind the start were left cut by the previous move.
  if (!(plus ? cut_sweep_range(su, eu + rs, p, last_u, &u0, &u1) : cut_sweep_range(eu - rs, su, p, last_u, &u0, &u1)))
    return 0;
  const double h = x.s[2] + x.h_off;
  const int64_t su_stride = along_y ? x.nx : 1, sv_stride = along_y ? 1 : x.nx;
  const int32_t ustep = plus ? 1 : -1;
  cut_sweep_rows(x, v0, v1, static_cast<int64_t>(v1 - v0 + 1) * (u1 - u0 + 1), along_y, [=](SweepContext& x, int32_t v0, int32_t v1) {
    const double s_tip = x.s[2], e_tip = x.e[2];
    SweepNodes nodes(x);
    const double* coord = nodes.coord;
    const float* z = nodes.z;
    // Along Y the runs are rows: a band keeps to its own.
    int32_t ua0 = u0, ua1 = u1;
    if (along_y && !cut_sweep_band_clip(x, ua0, ua1)) return;
    const int32_t u_first = plus ? ua0 : ua1;
    const int32_t u_end = plus ? ua1 + 1 : ua0 - 1;
    for (int32_t v = v0; v <= v1; ++v) {
      const double dv = sv - coord[v], dv2 = dv * dv;
      if (dv2 > rs2) continue;
      const double zl = cut_eval_envelope(s_tip, h, std::fabs(dv), dv2);
      const float zlf = static_cast<float>(zl);
      const int64_t base = v * sv_stride;
      int32_t u = u_first;
      // Under the band swept by the tool's axis: every node at the row's height.
      for (; u != u_end && (plus ? !(coord[u] > eu) : !(coord[u] < eu)); u += ustep) {
        const int64_t idx = base + u * su_stride;
        const float old = z[idx];
        if (!(old > zlf)) continue;
        nodes.lower(x, along_y ? v : u, along_y ? u : v, idx, old, zl, dv2);
      }
      // Beyond the end point, the end disc: the envelope rises away from the
      // axis, so a node at or below the last evaluated height is not cut.
      bool evaluated = u != u_first;
      double run = zl;
      for (; u != u_end; u += ustep) {
        const double du = coord[u] - eu;
        const double d2 = dv2 + du * du;
        if (d2 > rs2) {
          if (evaluated) break;
          continue;
        }
        evaluated = true;
        const int64_t idx = base + u * su_stride;
        const float old = z[idx];
        if (old <= run) continue;
        const double zt = cut_eval_envelope_sq(e_tip, h, d2);
        run = zt;
        nodes.lower(x, along_y ? v : u, along_y ? u : v, idx, old, zt, d2);
      }
    }
    nodes.flush(x);
  });
  return 0;
}

// ---- Case B: constant height, oblique -------------------------------------------------

int cut_sweep_oblique_line(SweepContext& x) {
  const double dx = x.e[0] - x.s[0], dy = x.e[1] - x.s[1];
  const double L2 = dx * dx + dy * dy, L = std::sqrt(L2);
  if (L < 0.0001) return 0;
  const double rs = x.reach, rs2 = x.reach2, p = x.pitch;
  const double h = x.s[2] + x.h_off;
  // Box: the two points beside the start and the end point widened forward.
  const double px = -dy / L * rs, py = dx / L * rs;
  const double ax = x.s[0] + px, bx = x.s[0] - px, ay = x.s[1] + py, by = x.s[1] - py;
  const double x_min = x.e[0] <= x.s[0] ? x.e[0] - rs : std::min(ax, bx);
  const double x_max = x.e[0] <= x.s[0] ? std::max(ax, bx) : x.e[0] + rs;
  const double y_min = x.e[1] <= x.s[1] ? x.e[1] - rs : std::min(ay, by);
  const double y_max = x.e[1] <= x.s[1] ? std::max(ay, by) : x.e[1] + rs;
  int32_t c0, c1, r0, r1;
  if (!cut_sweep_range(x_min, x_max, p, x.last_col, &c0, &c1)) return 0;
  if (!cut_sweep_range(y_min, y_max, p, x.last_row, &r0, &r1)) return 0;
  const double t_cap = (L + rs) / L;
  const float tip = static_cast<float>(x.s[2]);
  cut_sweep_rows(x, r0, r1, static_cast<int64_t>(r1 - r0 + 1) * (c1 - c0 + 1), false, [=](SweepContext& x, int32_t r0, int32_t r1) {
    SweepNodes nodes(x);
    const double* coord = nodes.coord;
    for (int32_t row = r0; row <= r1; ++row) {
      const double Y = coord[row];
      const double sy = x.s[1] - Y;
      const int64_t base = static_cast<int64_t>(row) * x.nx;
      bool seen = false;
      for (int32_t col = c0; col <= c1; ++col) {
        if (!(nodes.z[base + col] > tip)) continue;
        const double X = coord[col];
        const double sx = x.s[0] - X;
        const double t = -(sx * dx + sy * dy) / L2;
        if (t <= 0) continue;
        double zt, d2;
        if (t <= 1) {
          const double e = std::fabs(sx * dy - sy * dx) / L;
          if (e > rs) {
            if (seen) break;
            continue;
          }
          d2 = e * e;
          zt = cut_eval_envelope(x.e[2], h, e, d2);
        } else {
          const double ex = X - x.e[0], ey = Y - x.e[1];
          d2 = ex * ex + ey * ey;
          if (t > t_cap || d2 > rs2) {
            if (seen) break;
            continue;
          }
          zt = cut_eval_envelope_sq(x.e[2], h, d2);
        }
        seen = true;
        nodes.node(x, col, row, zt, d2);
      }
    }
    nodes.flush(x);
  });
  return 0;
}

// ---- Case E: arc in the XY plane ------------------------------------------------------

int cut_sweep_arc_xy(SweepContext& x, int motion, const double* start_dir, double radius, double sweep,
                     const double* box_min, const double* box_max) {
  const double p = x.pitch, rs = x.reach, rs2 = x.reach2;
  int32_t c0, c1, r0, r1;
  if (!cut_sweep_range(box_min[0], box_max[0], p, x.last_col, &c0, &c1)) return 0;
  if (!cut_sweep_range(box_min[1], box_max[1], p, x.last_row, &r0, &r1)) return 0;
  const double cx = x.c[0], cy = x.c[1];
  const double h = x.s[2] + x.h_off;
  const double ri = radius - rs, ro = radius + rs;
  const double sx = start_dir[0], sy = start_dir[1];
  const bool cw = motion == CUT_MOTION_ARC_CW;
  cut_sweep_rows(x, r0, r1, static_cast<int64_t>(r1 - r0 + 1) * (c1 - c0 + 1), false, [=](SweepContext& x, int32_t r0, int32_t r1) {
    SweepNodes nodes(x);
    const double* coord = nodes.coord;
    for (int32_t row = r0; row <= r1; ++row) {
      const double dy = coord[row] - cy, dy2 = dy * dy;
      const double a0 = std::fabs(dy) - radius;
      if (a0 > rs) continue;
      // The lowest envelope height possible in this row: no node at or below it is cut.
      const double z0 = a0 <= 0 ? x.e[2] : cut_eval_envelope(x.e[2], h, a0, a0 * a0);
      const float z0f = static_cast<float>(z0);
      const double xo = std::sqrt(std::max(0.0, ro * ro - dy2));
      // The ring's section in this row: one span, or two around the inner hole.
      double spans[2][2];
      int n = 0;
      if (ri > 0 && dy2 < ri * ri) {
        const double xi = std::sqrt(ri * ri - dy2);
        spans[n][0] = cx - xo, spans[n++][1] = cx - xi;
        spans[n][0] = cx + xi, spans[n++][1] = cx + xo;
      } else {
        spans[n][0] = cx - xo, spans[n++][1] = cx + xo;
      }
      const int64_t base = static_cast<int64_t>(row) * x.nx;
      for (int k = 0; k < n; ++k) {
        int32_t a, b;
        if (!cut_sweep_range(spans[k][0], spans[k][1], p, x.last_col, &a, &b)) continue;
        a = std::max(a, c0);
        b = std::min(b, c1);
        for (int32_t col = a; col <= b; ++col) {
          if (!(nodes.z[base + col] > z0f)) continue;
          const double X = coord[col], ux0 = X - cx;
          const double f = std::sqrt(ux0 * ux0 + dy2);
          const double ad = std::fabs(f - radius);
          if (ad > rs) continue;
          double phi = 0;
          if (f > 1e-12) {
            const double ux = ux0 / f, uy = dy / f;
            phi = std::acos(clamp_unit(ux * sx + uy * sy));
            const double kk = uy * sx - ux * sy;
            if (cw ? kk > 0 : kk < 0) phi = TWO_PI - phi;
          }
          double zt, d2;
          if (phi <= sweep) {
            d2 = ad * ad;
            zt = cut_eval_envelope(x.e[2], h, ad, d2);
          } else if (phi - sweep <= TWO_PI - phi) {
            const double ex = X - x.e[0], ey = coord[row] - x.e[1];
            d2 = ex * ex + ey * ey;
            if (d2 > rs2) continue;
            zt = cut_eval_envelope_sq(x.e[2], h, d2);
          } else {
            continue;  // under the start disc: the previous move cut it
          }
          nodes.node(x, col, row, zt, d2);
        }
      }
    }
    nodes.flush(x);
  });
  return 0;
}

// ---- Arc boxes ---------------------------------------------------------------------------

int32_t cut_find_direction_quadrant(const double* p, const double* q) {
  const double dx = p[0] - q[0], dy = p[1] - q[1];
  const double len = std::sqrt(dx * dx + dy * dy);
  if (!(len >= 0.001)) return 0;
  const double th = direction_angle(dx / len, dy / len);
  if (th < HALF_PI) return 1;
  if (th < PI) return 2;
  if (th < 3 * HALF_PI) return 3;
  return 4;
}

void cut_compute_arc_swept_box(int32_t direction, const double* start, const double* end, const double* centre,
                               double arc_radius, double sweep, double tool_radius, double box_min[2],
                               double box_max[2]) {
  const double ro = arc_radius + tool_radius, rt = tool_radius;
  if (std::fabs(TWO_PI - sweep) < 0.01) {
    for (int i = 0; i < 2; ++i) {
      box_min[i] = centre[i] - ro;
      box_max[i] = centre[i] + ro;
    }
    return;
  }
  const double dx = start[0] - centre[0], dy = start[1] - centre[1];
  const double len = std::sqrt(dx * dx + dy * dy);
  if (!(len >= 0.001)) return;
  const double ux = dx / len, uy = dy / len;
  box_min[0] = std::min(start[0] - rt * ux, start[0] + rt * ux);
  box_max[0] = std::max(start[0] - rt * ux, start[0] + rt * ux);
  box_min[1] = std::min(start[1] - rt * uy, start[1] + rt * uy);
  box_max[1] = std::max(start[1] - rt * uy, start[1] + rt * uy);
  // The end disc in the two directions of travel at the end.
  const int q = cut_find_direction_quadrant(end, centre);
  const bool cw = direction == 2;
  bool grow_max_x = false, grow_min_x = false, grow_max_y = false, grow_min_y = false;
  switch (q) {
    case 1: (cw ? grow_max_x : grow_min_x) = true, (cw ? grow_min_y : grow_max_y) = true; break;
    case 2: (cw ? grow_max_x : grow_min_x) = true, (cw ? grow_max_y : grow_min_y) = true; break;
    case 3: (cw ? grow_min_x : grow_max_x) = true, (cw ? grow_max_y : grow_min_y) = true; break;
    case 4: (cw ? grow_min_x : grow_max_x) = true, (cw ? grow_min_y : grow_max_y) = true; break;
    default: break;
  }
  if (grow_max_x) box_max[0] = std::max(box_max[0], end[0] + rt);
  if (grow_min_x) box_min[0] = std::min(box_min[0], end[0] - rt);
  if (grow_max_y) box_max[1] = std::max(box_max[1], end[1] + rt);
  if (grow_min_y) box_min[1] = std::min(box_min[1], end[1] - rt);
  double lo, hi;
  angular_range(direction, direction_angle(ux, uy), sweep, &lo, &hi);
  if (crosses(lo, hi, 0) || crosses(lo, hi, TWO_PI)) box_max[0] = centre[0] + ro;
  if (crosses(lo, hi, HALF_PI) || crosses(lo, hi, -3 * HALF_PI)) box_max[1] = centre[1] + ro;
  if (crosses(lo, hi, PI) || crosses(lo, hi, -PI)) box_min[0] = centre[0] - ro;
  if (crosses(lo, hi, 3 * HALF_PI) || crosses(lo, hi, -HALF_PI)) box_min[1] = centre[1] - ro;
}

void cut_compute_arc_box(int32_t i, int32_t j, int32_t k, int32_t direction, const double start[3],
                         const double end[3], const double centre[3], double radius, double sweep, double box_min[3],
                         double box_max[3]) {
  if (i < 0 || i > 2 || j < 0 || j > 2 || k < 0 || k > 2) return;
  box_min[k] = std::min(start[k], end[k]);
  box_max[k] = std::max(start[k], end[k]);
  if (std::fabs(TWO_PI - sweep) < 0.01) {
    box_min[i] = centre[i] - radius;
    box_max[i] = centre[i] + radius;
    box_min[j] = centre[j] - radius;
    box_max[j] = centre[j] + radius;
    return;
  }
  for (int a : {i, j}) {
    box_min[a] = std::min(start[a], end[a]);
    box_max[a] = std::max(start[a], end[a]);
  }
  const double di = start[i] - centre[i], dj = start[j] - centre[j];
  const double len = std::sqrt(di * di + dj * dj);
  if (!(len >= 0.001)) return;
  double lo, hi;
  angular_range(direction, direction_angle(di / len, dj / len), sweep, &lo, &hi);
  if (crosses(lo, hi, 0)) box_max[i] = std::max(box_max[i], centre[i] + radius);
  if (crosses(lo, hi, HALF_PI) || crosses(lo, hi, -3 * HALF_PI)) box_max[j] = std::max(box_max[j], centre[j] + radius);
  if (crosses(lo, hi, PI) || crosses(lo, hi, -PI)) box_min[i] = std::min(box_min[i], centre[i] - radius);
  if (crosses(lo, hi, 3 * HALF_PI) || crosses(lo, hi, -HALF_PI)) box_min[j] = std::min(box_min[j], centre[j] - radius);
}

// ---- Entry ----------------------------------------------------------------------------------

int cut_sweep_prepare(SweptMove& m, float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                      int32_t last_row, double pitch, int32_t update_mode) {
  m.kind = SweptMove::NONE;
  m.r0 = 0, m.r1 = -1;
  CutMoveInfo& mv = cut_move_info;
  const WorkGrid& g = work_grid;
  // 2. Tool tips in grid coordinates.
  SweepContext& x = m.x;
  x = SweepContext{};
  const double* off = work_placement.work_offset;
  const double origin[3] = {g.origin_x, g.origin_y, static_cast<double>(current_tool.length_offset)};
  for (int i = 0; i < 3; ++i) {
    x.s[i] = mv.move_start[i] + off[i] - origin[i];
    x.e[i] = mv.move_end[i] + off[i] - origin[i];
    x.c[i] = mv.move_centre[i] + off[i] - origin[i];
  }
  // 3.
  if (!z || !attr || !g.coord || nx < 1 || ny < 1 || last_col < 0 || last_row < 0 || !(pitch > 0) ||
      !finite3(x.s) || !finite3(x.e))
    return 0;
  for (double* v : {x.s, x.e, x.c})
    for (int i = 0; i < 3; ++i) v[i] = cut_round_position(v[i]);
  const int motion = mv.motion;
  const bool arc = motion == CUT_MOTION_ARC_CW || motion == CUT_MOTION_ARC_CCW;
  // Tips far below any work cut to a finite depth: every height stays a finite float.
  for (double* t : {&x.s[2], &x.e[2]})
    if (*t < -CUT_DEEPEST_TIP) *t = -CUT_DEEPEST_TIP;
  const ToolEnvelope& env = tool_envelope;
  x.z = z;
  x.attr = attr;
  x.line = work_layers.keep_lines ? line : nullptr;
  x.coord = g.coord;
  x.nx = nx;
  x.last_col = last_col;
  x.last_row = last_row;
  x.pitch = pitch;
  x.update_mode = update_mode;
  x.r = env.edge_radius;
  x.r2 = env.edge_radius2;
  x.q2 = env.corner_radius2;
  x.h_off = env.corner_centre_z;
  x.arbor_mode = run_state.arbor_check;
  x.automatic = app_state.automatic_mode;
  x.reproject = update_mode == 2 && !x.automatic;
  x.pen_bits = current_tool.pen_bits;
  x.line_value = cut_get_line_value();
  x.watched = g.watched_node;
  x.watch_at_height = g.watch_at_height;
  x.watched_height = g.watched_height;
  x.neck_radius2 = env.neck_radius2;
  x.holder_radius2 = holder_steps.holder_radius2;
  x.alarm_mark = mv.paint_on_alarm && mv.radius_interference;
  x.rapid_mark = run_state.rapid_check != 0 &&
                 (motion == CUT_MOTION_RAPID || mv.feed >= define_settings.rapid_feedrate);
  // 4. Reach radius of a move at constant height.
  const int normal = mv.plane_axes[2];
  x.reach = env.edge_radius;
  if ((!arc || normal == 2) && x.s[2] == x.e[2]) x.reach = sweep_reach(x.s[2]);
  if (!(x.reach >= 0) || !std::isfinite(x.reach)) x.reach = 0;
  x.reach2 = x.reach * x.reach;
  m.motion = motion;
  m.normal = normal;
  // The farthest any case reaches from the move's path.
  const double far = std::max(x.reach, std::max(x.r, 0.0));
  double lo[2], hi[2];
  if (!arc) {
    // 5. Straight moves.
    if (x.s[2] > g.top_z && x.e[2] > g.top_z) return 0;
    x.straight = 1;
    if (x.s[2] != x.e[2]) {
      m.kind = (x.s[1] == x.e[1] || x.s[0] == x.e[0]) ? SweptMove::BALL_AXIS : SweptMove::BALL_OBLIQUE;
    } else if (x.s[0] == x.e[0] || x.s[1] == x.e[1]) {
      if (x.s[0] == x.e[0] && x.s[1] == x.e[1]) return 0;  // no motion: the previous move cut it
      m.kind = SweptMove::AXIS_LINE;
    } else {
      m.kind = SweptMove::OBLIQUE_LINE;
    }
    for (int i = 0; i < 2; ++i) {
      lo[i] = std::min(x.s[i], x.e[i]) - far;
      hi[i] = std::max(x.s[i], x.e[i]) + far;
    }
  } else {
    // 6. Arcs: the sign of the radius is normalised; the geometry stays.
    if (mv.arc_start_radius < 0) {
      mv.arc_start_radius = -mv.arc_start_radius;
      mv.arc_end_radius = -mv.arc_end_radius;
      for (int i = 0; i < 3; ++i) {
        mv.arc_start_dir[i] = -mv.arc_start_dir[i];
        mv.arc_end_dir[i] = -mv.arc_end_dir[i];
      }
    }
    const double r1 = mv.arc_start_radius;
    if (!std::isfinite(r1) || !finite3(x.c)) return 0;
    m.radius = r1;
    m.sweep = mv.arc_sweep;
    for (int i = 0; i < 3; ++i) m.start_dir[i] = mv.arc_start_dir[i];
    if (normal == 2) {
      if (x.s[2] > g.top_z) return 0;
      // An arc whose start lies on its centre is practically a point: the box
      // stays the disc around the centre.
      double* bmin = m.box_min;
      double* bmax = m.box_max;
      for (int i = 0; i < 2; ++i) {
        bmin[i] = mv.move_centre[i] - (r1 + x.reach);
        bmax[i] = mv.move_centre[i] + (r1 + x.reach);
      }
      cut_compute_arc_swept_box(motion, mv.move_start, mv.move_end, mv.move_centre, r1, mv.arc_sweep, x.reach, bmin,
                                bmax);
      for (int i = 0; i < 2; ++i) {
        bmin[i] += off[i] - origin[i];
        bmax[i] += off[i] - origin[i];
      }
      m.kind = SweptMove::ARC_XY;
    } else {
      const int* pa = mv.plane_axes;
      cut_compute_arc_box(pa[0], pa[1], pa[2], motion, mv.move_start, mv.move_end, mv.move_centre, r1, mv.arc_sweep,
                          m.box_min, m.box_max);
      for (int i = 0; i < 3; ++i) {
        m.shift[i] = off[i] - origin[i];
        m.start_nc[i] = mv.move_start[i];
        m.end_nc[i] = mv.move_end[i];
      }
      m.kind = SweptMove::BALL_ARC;
    }
    // Every node an arc's case may write lies within its radii and reach of
    // the centre, or within reach of its ends.
    const double rr = std::max(std::fabs(r1), std::isfinite(mv.arc_end_radius) ? std::fabs(mv.arc_end_radius) : 0.0);
    for (int i = 0; i < 2; ++i) {
      lo[i] = std::min({x.c[i] - (rr + far), x.s[i] - far, x.e[i] - far});
      hi[i] = std::max({x.c[i] + (rr + far), x.s[i] + far, x.e[i] + far});
    }
  }
  // The nodes the case may write, one node wider on each side.
  int32_t a, b;
  if (cut_sweep_range(lo[0] - pitch, hi[0] + pitch, pitch, last_col, &a, &b)) m.c0 = a, m.c1 = b;
  else return 1;
  if (cut_sweep_range(lo[1] - pitch, hi[1] + pitch, pitch, last_row, &a, &b)) m.r0 = a, m.r1 = b;
  return 1;
}

thread_local SweepBand cut_sweep_this_band;

int cut_sweep_prepared(SweptMove& m) {
  SweepContext& x = m.x;
  switch (m.kind) {
    case SweptMove::AXIS_LINE: return cut_sweep_axis_line(x);
    case SweptMove::OBLIQUE_LINE: return cut_sweep_oblique_line(x);
    case SweptMove::BALL_AXIS: return cut_sweep_ball_axis(x);
    case SweptMove::BALL_OBLIQUE: return cut_sweep_ball_oblique(x);
    case SweptMove::ARC_XY: return cut_sweep_arc_xy(x, m.motion, m.start_dir, m.radius, m.sweep, m.box_min, m.box_max);
    case SweptMove::BALL_ARC:
      return cut_sweep_ball_arc(x, m.motion, m.normal, m.radius, m.sweep, m.box_min, m.box_max, m.shift, m.start_nc,
                                m.end_nc);
    default: return 0;
  }
}

namespace {

// 1 when a part of the tool above the cutting edge may meet material on the
// move: its reach goes beyond the edge, and the envelope there (from just
// beyond the edge out to the reach, at the lower end of the move) comes
// below the top of the work. A neck that starts above the work's top never
// touches it, whatever the edge cuts.
// The envelope from just beyond the cutting edge r out to reach, with the tip
// at tip, comes below top.
bool above_edge_dips(double tip, double h_off, double r, double reach, double top) {
  const double h = tip + h_off;
  const double r0 = r * (1 + 1e-9) + 1e-9;
  constexpr int SAMPLES = 64;
  for (int i = 0; i <= SAMPLES; ++i) {
    const double q = r0 + (reach - r0) * i / SAMPLES;
    if (!(cut_eval_envelope_sq(tip, h, q * q) >= top)) return true;
  }
  return false;
}

bool above_edge_may_cut(const SweepContext& x) {
  if (!(x.arbor_mode >= 3 && x.reach > x.r)) return false;
  return above_edge_dips(std::min(x.s[2], x.e[2]), x.h_off, x.r, x.reach, work_grid.top_z);
}

// A little above the top of the work: a part of the tool that just grazes
// it is rather stepped.
double grazing_top() { return work_grid.top_z + 1e-6; }

}  // namespace

int32_t cut_attachment_may_reach(double lowest_tip) {
  if (run_state.arbor_check < ARBOR_FORCE) return 0;  // the box cuts nothing then
  if (!std::isfinite(lowest_tip)) return 0;         // the kernel passes such a move over
  const HolderSteps& h = holder_steps;
  return h.box_on && lowest_tip + h.box_z[0] < grazing_top() ? 1 : 0;
}

int32_t cut_ball_sweep_leaves_out(double lowest_tip) {
  if (run_state.arbor_check < ARBOR_FORCE) return 0;  // the parts above the edge cut nothing then
  if (!std::isfinite(lowest_tip)) return 0;         // the kernel passes such a move over
  const ToolEnvelope& e = tool_envelope;
  const double top = grazing_top();
  if (cut_attachment_may_reach(lowest_tip)) return 1;
  const double reach = sweep_reach(lowest_tip);
  if (!(reach > e.edge_radius) || !std::isfinite(reach)) return 0;
  return above_edge_dips(lowest_tip, e.corner_centre_z, e.edge_radius, reach, top) ? 1 : 0;
}

bool cut_sweep_may_alarm(const SweptMove& m) {
  const SweepContext& x = m.x;
  return m.kind != SweptMove::NONE && (x.rapid_mark || x.alarm_mark || above_edge_may_cut(x));
}

namespace {

// What a kept sweep may change: the nodes of its box in every layer, and
// the records and the work's state before it.
struct KeptSweep {
  bool kept = false;
  int32_t c0 = 0, c1 = -1, r0 = 0, r1 = -1, nx = 0;
  CutNodeCopy nodes;
  CutNodeLayers grid;
  CutResult result;
  InterferenceRecord record;
  DirtyRect dirty;
  int32_t state = 0, penki_state = 0;
};
KeptSweep kept_sweep;

// Copies the box's nodes (back: puts them back).
void copy_kept(KeptSweep& k, bool back) {
  const size_t w = static_cast<size_t>(k.c1 - k.c0 + 1);
  for (int32_t row = k.r0; row <= k.r1; ++row) {
    const size_t at = static_cast<size_t>(row - k.r0) * w;
    const int64_t idx = static_cast<int64_t>(row) * k.nx + k.c0;
    k.nodes.copy_nodes(k.grid, idx, at, w, back);
  }
}

void keep_sweep(const SweptMove& m) {
  KeptSweep& k = kept_sweep;
  k.kept = true;
  k.c0 = m.c0, k.c1 = m.c1, k.r0 = m.r0, k.r1 = m.r1, k.nx = m.x.nx;
  k.result = cut_result;
  k.record = interference_record;
  k.dirty = dirty_rect;
  k.state = work_grid.state;
  k.penki_state = work_grid.penki_state;
  k.grid = CutNodeLayers{m.x.z, m.x.attr, work_layers.line, m.x.reproject ? work_layers.screen_xy : nullptr};
  if (k.r1 < k.r0 || k.c1 < k.c0) return;
  k.nodes.hold(static_cast<size_t>(k.r1 - k.r0 + 1) * static_cast<size_t>(k.c1 - k.c0 + 1), k.grid);
  copy_kept(k, false);
}

}  // namespace

int32_t cut_sweep_move_kept(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                            int32_t last_row, double pitch, int32_t update_mode, int32_t keep) {
  kept_sweep.kept = false;
  // 1. Reset.
  CutResult& res = cut_result;
  res.cut = res.tip_hit = res.length_hit = res.taper_hit = res.arbor_hit = res.attachment_hit = 0;
  res.volume = res.volume_moment = 0;
  if (update_mode == 2) dirty_rect = DirtyRect{};
  SweptMove m;
  if (!cut_sweep_prepare(m, z, attr, line, nx, ny, last_col, last_row, pitch, update_mode)) return 0;
  if ((keep > 0 && m.kind != SweptMove::NONE) || cut_sweep_may_alarm(m)) keep_sweep(m);
  if (cut_sweep_prepared(m) < 0) {
    kept_sweep.kept = false;
    return -1;
  }
  // 7.
  if (res.cut) work_grid.state = WORK_CHANGED;
  return 0;
}

int32_t cut_sweep_move(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                       int32_t last_row, double pitch, int32_t update_mode) {
  return cut_sweep_move_kept(z, attr, line, nx, ny, last_col, last_row, pitch, update_mode, 0);
}

int32_t cut_sweep_put_back() {
  KeptSweep& k = kept_sweep;
  if (!k.kept) return 0;
  k.kept = false;
  if (k.r0 <= k.r1 && k.c0 <= k.c1) copy_kept(k, true);
  cut_result = k.result;
  interference_record = k.record;
  dirty_rect = k.dirty;
  work_grid.state = k.state;
  work_grid.penki_state = k.penki_state;
  return 1;
}
