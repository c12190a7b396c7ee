// Geometry of cutter radius compensation: the offset element of a block, the
// corner test, the corner polygon and the intersections of two offset elements.
#include <cmath>
#include <cstring>

#include "config/controller.h"
#include "work/vector.h"
#include "nc/comp.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kHalfPi = 1.5707963267948966192313216916398;

bool is_arc(int motion) { return motion == NC_ARC_CW || motion == NC_ARC_CCW; }


// Positive when v lies counter-clockwise of u, negative when clockwise, 0 when the two are
// parallel. The turn tests and the line intersection below rest on this sign.
double cross2(double ua, double ub, double va, double vb) { return ua * vb - ub * va; }

// Angle from u to v turned in the direction of kind (2 clockwise, 3 counter-
// clockwise), in (0, 2 pi]: a v in the direction of u is a full turn.
double turn_angle(double ua, double ub, double va, double vb, int kind) {
  double ccw = std::atan2(cross2(ua, ub, va, vb), ua * va + ub * vb);
  double angle = kind == NC_ARC_CW ? -ccw : ccw;
  // The result stays above 0, so nc_comp_parameter can divide by a sweep got from here. For u =
  // (1,0) and v = (0,1), atan2 gives pi/2: that is the counter-clockwise answer, while clockwise
  // gives -pi/2 and so 3 pi/2.
  if (angle <= 0) angle += kTwoPi;
  return angle;
}

// Both ends count as on the element; a NaN parameter fails the test.
bool in_unit(double t) { return t >= 0 && t <= 1; }

// The plane coordinates come from the caller, but the n value is interpolated along e1, so t1 must
// be the parameter on that same element. With n going from 0 to 10 and t1 = 0.25, the point gets n
// = 2.5.
void set_point(NcCompIntersection* out, int k, double t1, double t2, const double p[2], const NcCompSegment& e1,
               int a, int b, int n) {
  out->t1[k] = t1;
  out->t2[k] = t2;
  out->point[k][a] = p[0];
  out->point[k][b] = p[1];
  out->point[k][n] = (1 - t1) * e1.start[n] + t1 * e1.end[n];
}

// Keeps the candidates that lie on both elements, in order (at most two).
void keep_counting(NcCompIntersection* out, int candidates) {
  // Compacts in place: kept never passes k, so no candidate is overwritten before it is read. If
  // only the second of two counts, it moves to slot 0 and count becomes 1; slot 1 keeps its old
  // values, so read no further than count.
  int kept = 0;
  for (int k = 0; k < candidates; ++k) {
    if (!in_unit(out->t1[k]) || !in_unit(out->t2[k])) continue;
    if (kept != k) {
      out->t1[kept] = out->t1[k];
      out->t2[kept] = out->t2[k];
      cut_copy_vec3(out->point[kept], out->point[k]);
    }
    ++kept;
  }
  out->count = kept;
  out->status = kept == 0 ? -1 : 0;
}

}  // namespace

// ---- Block record and offset element ----------------------------------------------

NcCompBlock nc_comp_block_from_move() {
  const NcMove& mv = nc_move;
  NcCompBlock r;
  r.line_no = nc_program.depth == 0 ? nc_block_state.line_no : nc_program.level_line[nc_program.depth - 1];
  r.motion = nc_block_state.motion;
  cut_copy_vec3(r.start, mv.start_point);
  cut_copy_vec3(r.end, mv.end_point);
  cut_copy_vec3(r.centre, mv.arc_centre);
  cut_copy_vec3(r.start_dir, mv.arc_start_dir);
  cut_copy_vec3(r.end_dir, mv.arc_end_dir);
  r.start_radius = mv.arc_start_radius;
  r.end_radius = mv.arc_end_radius;
  r.sweep = mv.arc_sweep;
  r.arc_length = mv.arc_length;
  r.feed = nc_modal_state.feed;
  cut_copy_vec3(r.arc_normal, mv.arc_normal);
  cut_copy_vec3(r.arc_axis, mv.arc_axis);
  return r;
}

// Mode 0 offsets only the end (start-up), mode 1 both ends, mode 2 only the start (cancel). The
// result goes to cutter_comp.computed alone; for a line in mode 2, current_offset must still hold
// the element before this one.
void nc_offset_block(int mode) {
  const NcMove& mv = nc_move;
  const NcModalState& m = nc_modal_state;
  CutterComp& c = cutter_comp;
  int a = m.plane_axes[0], b = m.plane_axes[1], n = m.plane_axes[2];
  double r = m.radius_comp_value;
  NcCompElement e;
  e.motion = nc_block_state.motion;
  e.feed = m.feed;
  cut_copy_vec3(e.start, mv.start_point);
  cut_copy_vec3(e.end, mv.end_point);
  cut_copy_vec3(e.programmed_end, mv.end_point);
  if (is_arc(e.motion)) {
    // A positive r offsets to the left of travel, which is outward on a clockwise arc and inward
    // on a counter-clockwise one. With r = 2, a radius of 10 becomes 12 clockwise and 8
    // counter-clockwise.
    double rp = e.motion == NC_ARC_CW ? r : -r;
    double r1 = mv.arc_start_radius, r2 = mv.arc_end_radius;
    cut_copy_vec3(e.centre, mv.arc_centre);
    cut_copy_vec3(e.start_dir, mv.arc_start_dir);
    cut_copy_vec3(e.end_dir, mv.arc_end_dir);
    e.sweep = mv.arc_sweep;
    e.start_radius = r1;
    e.end_radius = r2;
    if (mode != 0) {
      e.start[a] += rp * mv.arc_start_dir[a];
      e.start[b] += rp * mv.arc_start_dir[b];
      e.start_radius = r1 + rp;
    }
    if (mode != 2) {
      e.end[a] += rp * mv.arc_end_dir[a];
      e.end[b] += rp * mv.arc_end_dir[b];
      e.end_radius = r2 + rp;
    }
    // An inward offset larger than the arc makes a radius negative, hence the absolute value. The
    // length is then scaled by the mean of the two new radii: for r1 = r2 = 10, rp = -2 and mode
    // 1, the sum is 16 and the length becomes 0.8 of the programmed one.
    double sum = std::fabs(e.start_radius + e.end_radius);
    // A block of zero start radius has no length to scale; its sweep gives the length.
    e.arc_length = r1 > 0 ? sum * mv.arc_length / r1 / 2 : sum / 2 * mv.arc_sweep;
    int unit = controller_def.unit > 0 ? controller_def.unit : 1000;
    // On an inward offset the feed is reduced in the ratio of the radii: feed 100 with radius 10
    // and rp = -2 gives 80. A remaining radius of one unit or less keeps the full feed, as the
    // ratio would bring it close to zero.
    if (controller_def.concave_feed != 0 && rp < 0 && std::fabs(r1 + rp) > 1.0 / unit && r1 > 0) {
      double f = m.feed * std::fabs(r1 + rp) / r1;
      e.feed = f < 0 ? 0 : f;
    }
    // Only the alarm code is set here; the element is still completed and stored.
    if (controller_def.check_reverse_arc &&
        (nc_round_to_units(e.start_radius) < 0 || nc_round_to_units(e.end_radius) < 0))
      nc_alarm.code = NC_ALARM_REVERSE_ARC;
  } else {
    // The offset vector in single precision; a block that does not move in the
    // plane has none (its direction is undefined).
    float da = static_cast<float>(mv.end_point[a] - mv.start_point[a]);
    float db = static_cast<float>(mv.end_point[b] - mv.start_point[b]);
    float len = std::sqrt(da * da + db * db);
    float fr = static_cast<float>(r);
    double oa = 0, ob = 0;
    if (len > 0 && std::isfinite(len)) {
      // This is the left normal of the move scaled to r: a move of (3,4) with r = 5 has length 5
      // and gives the offset (-4,3).
      oa = static_cast<double>(-db * fr / len);
      ob = static_cast<double>(da * fr / len);
    }
    if (mode == 1) {
      e.start[a] += oa;
      e.start[b] += ob;
    }
    if (mode == 2) {
      e.start[a] = c.current_offset.end[a];
      e.start[b] = c.current_offset.end[b];
      // Start and end get the same n value, so a straight cancel element moves in the plane only.
      e.start[n] = mv.end_point[n];
    } else {
      e.end[a] += oa;
      e.end[b] += ob;
    }
  }
  c.computed = e;
}

// ---- Corner test ---------------------------------------------------------------------

void nc_comp_tangent(const NcCompBlock& block, int at_end, int a, int b, double out[2]) {
  if (is_arc(block.motion)) {
    // The tangent is the radius direction turned by a quarter in the direction of travel: (1,0)
    // gives (0,-1) clockwise and (0,1) counter-clockwise. For a line the result is the plain move
    // vector, not a unit vector, so use it for direction only.
    const double* e = at_end ? block.end_dir : block.start_dir;
    if (block.motion == NC_ARC_CW) {
      out[0] = e[b];
      out[1] = -e[a];
    } else {
      out[0] = -e[b];
      out[1] = e[a];
    }
  } else {
    out[0] = block.end[a] - block.start[a];
    out[1] = block.end[b] - block.start[b];
  }
}

// A corner is outer when the path turns away from the offset side. With r > 0 (left), going from
// (1,0) to (0,-1) gives cross = -1, a right turn, so outer_corner is 1. A zero cross product,
// which covers both straight on and full reversal, or a zero r gives 0.
void nc_test_comp_corner() {
  CutterComp& c = cutter_comp;
  int a = nc_modal_state.plane_axes[0], b = nc_modal_state.plane_axes[1];
  double tp[2], tc[2];
  nc_comp_tangent(c.previous, 1, a, b, tp);
  nc_comp_tangent(c.current, 0, a, b, tc);
  double cross = cross2(tp[0], tp[1], tc[0], tc[1]);
  double r = nc_modal_state.radius_comp_value;
  c.outer_corner = ((r < 0 && cross > 0) || (r > 0 && cross < 0)) ? 1 : 0;
}

// ---- Corner polygon --------------------------------------------------------------------

int nc_compute_arc_corners(const double p1[3], const double p2[3], const double centre[3], double r,
                           int direction, int a, int b, int n, double out[NC_CORNER_MOVES][3]) {
  // Replaces the arc from p1 to p2 by straight moves along its tangents, at most three, and
  // returns how many were written. The corner points keep the n value of p1; the last move, to p2,
  // takes up any change in n.
  int count = 0;
  auto put = [&](double pa, double pb, double pn) {
    out[count][0] = out[count][1] = out[count][2] = 0;
    cut_copy_vec3(out[count], p1);
    out[count][a] = pa;
    out[count][b] = pb;
    out[count][n] = pn;
    ++count;
  };
  double r2 = r * r;
  // Written as a negation so that a NaN radius also takes the single straight move, as does a zero
  // one.
  if (std::fabs(p1[a] - p2[a]) + std::fabs(p1[b] - p2[b]) < 0.001 || !(r2 > 0)) {
    put(p2[a], p2[b], p2[n]);
    return count;
  }
  double ua = p1[a] - centre[a], ub = p1[b] - centre[b];
  double va = p2[a] - centre[a], vb = p2[b] - centre[b];
  double cosine = (ua * va + ub * vb) / r2;
  if (cosine >= 1) {
    put(p2[a], p2[b], p2[n]);
    return count;
  }
  // Rounding can push the cosine just below -1, where acos would return NaN.
  if (cosine < -1) cosine = -1;
  double theta = std::acos(cosine);
  double turn = cross2(ua, ub, va, vb);
  // acos only gives the shorter way round, 0 to pi. When the cross product shows that this way
  // runs against the direction, the rest of the full turn is taken: a quarter turn
  // counter-clockwise becomes 3 pi/2 for a clockwise arc.
  if ((direction == NC_ARC_CW && turn > 0) || (direction == NC_ARC_CCW && turn < 0)) theta = kTwoPi - theta;
  double ta, tb, sa, sb;  // tangents at p1 and p2 (length r)
  if (direction == NC_ARC_CW) {
    ta = ub, tb = -ua, sa = vb, sb = -va;
  } else {
    ta = -ub, tb = ua, sa = -vb, sb = va;
  }
  // Beyond a quarter turn a single tangent corner would run far out, and at a half turn the
  // tangents never meet. Two corners, each one radius along its tangent, are used instead: from
  // (1,0) to (-1,0) counter-clockwise about the origin, the path goes by (1,1) and (-1,1).
  if (theta > kHalfPi) {
    double qa = p1[a] + ta, qb = p1[b] + tb;
    double wa = p2[a] - sa, wb = p2[b] - sb;
    put(qa, qb, p1[n]);
    // Near a quarter turn both corners can coincide; the second would then be a move of no length.
    if (wa != qa || wb != qb) put(wa, wb, p1[n]);
  } else {
    // The two tangents meet r * tan(theta / 2) from either end, and ta, tb already have length r.
    // A quarter turn has k = 1, so (1,0) to (0,1) gets the corner (1,1).
    double k = std::tan(theta / 2);
    put(p1[a] + k * ta, p1[b] + k * tb, p1[n]);
  }
  put(p2[a], p2[b], p2[n]);
  return count;
}

// ---- Intersections ------------------------------------------------------------------------

double nc_comp_parameter(const NcCompSegment& e, const double point[3], int a, int b) {
  if (e.kind == 1) {
    double da = e.end[a] - e.start[a], db = e.end[b] - e.start[b];
    double len2 = da * da + db * db;
    if (len2 == 0) return 0;
    // Projection onto the line: 0 at the start, 1 at the end, and outside that range beyond the
    // ends.
    return ((point[a] - e.start[a]) * da + (point[b] - e.start[b]) * db) / len2;
  }
  double ua = e.start[a] - e.centre[a], ub = e.start[b] - e.centre[b];
  double sweep = turn_angle(ua, ub, e.end[a] - e.centre[a], e.end[b] - e.centre[b], e.kind);
  double angle = turn_angle(ua, ub, point[a] - e.centre[a], point[b] - e.centre[b], e.kind);
  // Share of the arc's own sweep, measured in its direction of travel. A point past the end gives
  // more than 1: on a quarter arc, a point half a turn from the start gives 2.
  return angle / sweep;
}

// Status is -2 for parallel lines, 0 when the crossing lies on both elements and -1 when it lies
// beyond an end. In the last case the point is still stored with count 1.
void nc_intersect_line_line(const NcCompSegment& e1, const NcCompSegment& e2, int a, int b, int n,
                            NcCompIntersection* out) {
  *out = NcCompIntersection();
  double d1a = e1.end[a] - e1.start[a], d1b = e1.end[b] - e1.start[b];
  double d2a = e2.end[a] - e2.start[a], d2b = e2.end[b] - e2.start[b];
  double det = cross2(d1a, d1b, d2a, d2b);
  if (det == 0) {
    out->status = -2;
    return;
  }
  double wa = e2.start[a] - e1.start[a], wb = e2.start[b] - e1.start[b];
  // Both parameters follow from start1 + t1 * d1 = start2 + t2 * d2. For (0,0)-(4,0) and
  // (1,-1)-(1,1), det is 8, t1 = 2/8 and t2 = 4/8, so the point is (1,0).
  double t1 = cross2(wa, wb, d2a, d2b) / det;
  double t2 = cross2(wa, wb, d1a, d1b) / det;
  double p[2] = {e1.start[a] + t1 * d1a, e1.start[b] + t1 * d1b};
  set_point(out, 0, t1, t2, p, e1, a, b, n);
  out->count = 1;
  out->status = (in_unit(t1) && in_unit(t2)) ? 0 : -1;
}

void nc_intersect_line_arc(const NcCompSegment& line, const NcCompSegment& arc, int a, int b, int n,
                           NcCompIntersection* out) {
  *out = NcCompIntersection();
  double r = arc.radius;
  if (r == 0) return;
  double da = line.end[a] - line.start[a], db = line.end[b] - line.start[b];
  double len2 = da * da + db * db;
  if (len2 == 0) {
    out->status = -2;
    return;
  }
  // t locates the foot of the perpendicular from the centre; the crossings lie half a chord h to
  // either side. For the line (0,0)-(10,0), centre (5,3) and radius 5, the foot is (5,0), h is 4
  // and the candidates are (1,0) and (9,0), in order of travel along the line.
  double t = (da * (arc.centre[a] - line.start[a]) + db * (arc.centre[b] - line.start[b])) / len2;
  double fa = line.start[a] + t * da, fb = line.start[b] + t * db;
  double ea = fa - arc.centre[a], eb = fb - arc.centre[b];
  double dist2 = ea * ea + eb * eb;
  // Only the square of the radius is used, so a negative one works too. A line that misses the
  // circle leaves the result as constructed above.
  if (dist2 > r * r) return;
  double h = std::sqrt(r * r - dist2);
  double len = std::sqrt(len2);
  double ua = da / len, ub = db / len;
  double cand[2][2] = {{fa - h * ua, fb - h * ub}, {fa + h * ua, fb + h * ub}};
  // Candidates off the line go first; two with the same line parameter are one.
  int kept = 0;
  double tl[2];
  for (int k = 0; k < 2; ++k) {
    double p[3] = {};
    p[a] = cand[k][0];
    p[b] = cand[k][1];
    double tk = nc_comp_parameter(line, p, a, b);
    if (!in_unit(tk)) continue;
    if (kept == 1 && tk == tl[0]) continue;
    tl[kept] = tk;
    double ta = nc_comp_parameter(arc, p, a, b);
    set_point(out, kept, tk, ta, cand[k], line, a, b, n);
    ++kept;
  }
  if (kept == 0) {
    out->status = -1;
    return;
  }
  keep_counting(out, kept);
}

void nc_intersect_arc_arc(const NcCompSegment& e1, const NcCompSegment& e2, int a, int b, int n,
                          NcCompIntersection* out) {
  *out = NcCompIntersection();
  double r1 = e1.radius, r2 = e2.radius;
  if (r1 == 0 || r2 == 0) return;
  double ca = e2.centre[a] - e1.centre[a], cb = e2.centre[b] - e1.centre[b];
  double d = std::sqrt(ca * ca + cb * cb);
  if (d == 0 || d > std::fabs(r1) + std::fabs(r2)) {
    out->status = -2;
    return;
  }
  double ua = ca / d, ub = cb / d;
  // Signed distance from the first centre to the common chord, along the line of centres. Two
  // radii of 5 with centres 6 apart give o = 3 and h = 4.
  double o = (d * d + r1 * r1 - r2 * r2) / (2 * d);
  // One circle lies wholly inside the other: radii 1 and 5 at distance 2 give o = -5, beyond r1.
  if (r1 * r1 < o * o) return;
  double h = std::sqrt(r1 * r1 - o * o);
  double ba = e1.centre[a] + o * ua, bb = e1.centre[b] + o * ub;
  double cand[2][2] = {{ba + h * ub, bb - h * ua}, {ba - h * ub, bb + h * ua}};
  int kept = 0;
  for (int k = 0; k < 2; ++k) {
    double p[3] = {};
    p[a] = cand[k][0];
    p[b] = cand[k][1];
    double t1 = nc_comp_parameter(e1, p, a, b);
    // Touching circles have h = 0 and yield the same point twice; it is kept once.
    if (kept == 1 && t1 == out->t1[0]) continue;
    set_point(out, kept, t1, nc_comp_parameter(e2, p, a, b), cand[k], e1, a, b, n);
    ++kept;
  }
  keep_counting(out, kept);
}

void nc_intersect_elements(const NcCompSegment& e1, const NcCompSegment& e2, int a, int b, int n,
                           NcCompIntersection* out) {
  bool arc1 = e1.kind != 1, arc2 = e2.kind != 1;
  if (!arc1 && !arc2) {
    nc_intersect_line_line(e1, e2, a, b, n, out);
  } else if (!arc1) {
    nc_intersect_line_arc(e1, e2, a, b, n, out);
  } else if (!arc2) {
    // Passed swapped; the parameters and the n values go back to the first element.
    nc_intersect_line_arc(e2, e1, a, b, n, out);
    // Both slots are swapped whatever count says. The order of the points is not changed, so they
    // still follow the direction of e2, the line.
    for (int k = 0; k < 2; ++k) {
      double t = out->t1[k];
      out->t1[k] = out->t2[k];
      out->t2[k] = t;
      out->point[k][n] = (1 - out->t1[k]) * e1.start[n] + out->t1[k] * e1.end[n];
    }
  } else {
    nc_intersect_arc_arc(e1, e2, a, b, n, out);
  }
}

NcCompSegment nc_comp_segment(const NcCompElement& e) {
  NcCompSegment s;
  s.kind = is_arc(e.motion) ? e.motion : 1;
  cut_copy_vec3(s.start, e.start);
  cut_copy_vec3(s.end, e.end);
  cut_copy_vec3(s.centre, e.centre);
  // The arc is treated as one circle of its start radius, even where the end radius differs.
  s.radius = e.start_radius;
  return s;
}

// Moves one end of the element to point, n value included. For an arc the caller supplies as
// factor the share of sweep and length that remains; 1.0 leaves both as they are. The radius and
// direction at that end are then taken from the new point, while the other end stays untouched.
void nc_comp_trim_arc_end(NcCompElement* e, int at_end, const double point[3], double factor, int a, int b) {
  double* p = at_end ? e->end : e->start;
  cut_copy_vec3(p, point);
  if (!is_arc(e->motion)) return;
  e->arc_length *= factor;
  e->sweep *= factor;
  double da = point[a] - e->centre[a], db = point[b] - e->centre[b];
  double radius = std::sqrt(da * da + db * db);
  double* dir = at_end ? e->end_dir : e->start_dir;
  // A point on the centre has no direction, so the old one is kept.
  if (radius > 0) {
    dir[a] = da / radius;
    dir[b] = db / radius;
  }
  (at_end ? e->end_radius : e->start_radius) = radius;
}
