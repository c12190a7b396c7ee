// The swept kernel's ball cases: a ball moving with a change of height, along
// one axis (the swept circle of each row section with its lower tangent
// line) or obliquely (a cylinder around the 3-D segment with the end ball),
// and a ball moving on an arc in the ZX or YZ plane.
#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MILVEX_SWEPT_AVX2 1
#endif

#include "work/cut_swept.h"
#include "work/work.h"

int cut_swept_vector = 1;

namespace {

double root0(double v) { return v > 0 ? std::sqrt(v) : 0.0; }

constexpr double TWO_PI = 6.283185307179586;

// Lower envelope of a ball section (radius g) whose centre runs on an arc of
// radius r1 around (cu, hc) in the plane of the column axis and Z, from angle
// a0 (measured from the column axis toward +Z) by sweep in the given sense.
// The lowest point over a closed range of angles lies at an end ball or where
// the section's normal points along the radius, that is on a circle of radius
// r1 + g or |r1 - g| around the centre: every such candidate is tested.
struct BallArcEnvelope {
  double cu = 0, hc = 0, r1 = 0, sweep = 0, a0 = 0;
  int sense = 1;
  double end[2][2] = {};  // column coordinate and ball-centre height of each end

  bool on_arc(double a) const {
    double phi = std::fmod(sense * (a - a0), TWO_PI);
    if (phi < 0) phi += TWO_PI;
    return phi <= sweep + 1e-12 || phi >= TWO_PI - 1e-12;
  }
  // Lowest height at column coordinate X; 1e301 when no ball reaches it.
  double lowest(double X, double g) const {
    double best = 1e301;
    for (const auto& e : end) {
      const double d = X - e[0];
      if (d * d <= g * g) best = std::min(best, e[1] - std::sqrt(g * g - d * d));
    }
    const double dc = X - cu;
    const double rho[2] = {r1 + g, std::fabs(r1 - g)};
    for (int k = 0; k < 2; ++k) {
      const double rr = rho[k];
      if (!(rr > 1e-12) || rr * rr < dc * dc) continue;
      const double h = std::sqrt(rr * rr - dc * dc);
      for (const double dz : {h, -h}) {
        // Unit direction of the candidate from the centre; the ball centre
        // lies along it (outer circle, or r1 > g) or against it (r1 < g).
        const double ux = dc / rr, uz = dz / rr;
        const bool against = k == 1 && r1 < g;
        const bool outward = k == 0 || against;  // the candidate is centre + g * u
        // Only the lower half of the section counts.
        if (outward ? uz > 0 : uz < 0) continue;
        const double a = against ? std::atan2(-uz, -ux) : std::atan2(uz, ux);
        if (on_arc(a)) best = std::min(best, hc + dz);
      }
    }
    return best;
  }
};


// ---- Case C's runs by whole sections -------------------------------------------------------
//
// A run of case C walks the nodes in the direction in which the envelope
// rises and skips a node that lies at or below the height of the last node
// it evaluated. When the computed heights never fall along the run and the
// run's starting height lies at or below the first of them, that walk cuts
// exactly the nodes whose height lies above their own envelope height: a
// skipped node lies at or below an earlier height, so at or below its own,
// and rounding that height to float keeps it there. Such a run is swept here
// by evaluating every node (one formula per section, no per-node case test)
// into a buffer, checking the order of the heights, and cutting every node
// without a data-dependent branch. Within one formula the heights are
// monotone (each operation is correctly rounded and so monotone); where the
// formula changes, or at the run's starting height, rounding may break the
// order by an ulp: the check catches it and the run is walked node by node.

// One row section of the ball's sweep along one axis.
struct BallSection {
  double su, eu, q, m, L0, top, g2;  // top: the end ball's centre height
  double pitch;
  bool desc, plus;
};

// The tangent line's sections: the linear formula holds on the low columns
// (U < threshold) or on the high ones (U > threshold).
struct LinePart {
  bool any = false, low = false;
  double threshold = 0;
  double c = 0;          // L0 -+ (U - c) / m, or L0 -+ (c - U) / m
  bool c_minus_u = false, add = false;
};

inline __attribute__((always_inline)) LinePart line_part(const BallSection& b) {
  LinePart l;
  if (!(b.m > 0)) return l;
  l.any = true;
  if (b.desc && b.plus) l.low = true, l.threshold = b.eu - b.q, l.c = b.su - b.q, l.c_minus_u = false, l.add = false;
  else if (b.desc) l.low = false, l.threshold = b.eu + b.q, l.c = b.su + b.q, l.c_minus_u = true, l.add = false;
  else if (b.plus) l.low = true, l.threshold = b.eu + b.q, l.c = b.su + b.q, l.c_minus_u = false, l.add = true;
  else l.low = false, l.threshold = b.eu - b.q, l.c = b.su - b.q, l.c_minus_u = true, l.add = true;
  return l;
}

// Heights of nodes a .. b - 1 into h[0 ..]: the linear formula or the end
// ball, written exactly as cut_sweep_ball_axis's height() computes them.
void line_heights_scalar(const double* coord, int32_t a, int32_t b, const BallSection& s, const LinePart& l, double* h) {
  for (int32_t u = a; u < b; ++u) {
    const double U = coord[u];
    const double t = (l.c_minus_u ? l.c - U : U - l.c) / s.m;
    h[u - a] = l.add ? s.L0 + t : s.L0 - t;
  }
}
void ball_heights_scalar(const double* coord, int32_t a, int32_t b, const BallSection& s, double* h) {
  for (int32_t u = a; u < b; ++u) {
    const double du = coord[u] - s.eu;
    h[u - a] = s.top - root0(s.g2 - du * du);
  }
}

// Whether h[0 .. n - 1] never falls along the run (rising with u when up,
// else falling with u), starting at or above start.
bool heights_ordered_scalar(const double* h, int32_t n, bool up, double start) {
  if (!(start <= (up ? h[0] : h[n - 1]))) return false;
  bool ok = true;
  for (int32_t i = 0; i + 1 < n; ++i) ok &= up ? h[i] <= h[i + 1] : h[i] >= h[i + 1];
  return ok;
}

// Cuts nodes base + u * stride (u = a .. b - 1) to the heights h[u - a].
void cut_heights_scalar(SweepNodes& n, int64_t base, int64_t stride, int32_t a, int32_t b, const double* h) {
  for (int32_t u = a; u < b; ++u) {
    const int64_t idx = base + u * stride;
    const float old = n.z[idx], nz = static_cast<float>(h[u - a]);
    if (old > nz) {
      ++n.visited;
      n.cut = 1;
      n.z[idx] = nz;
      n.attr[idx] = n.pen;
      if (n.line) n.line[idx] = n.line_value;
    }
  }
}

#ifdef MILVEX_SWEPT_AVX2
// The same with AVX2 (no FMA: every operation is the correctly rounded one
// of the scalar code, so the heights are bit for bit the same).
__attribute__((target("avx2"))) void line_heights_avx2(const double* coord, int32_t a, int32_t b,
                                                        const BallSection& s, const LinePart& l, double* h) {
  const __m256d c = _mm256_set1_pd(l.c), m = _mm256_set1_pd(s.m), L0 = _mm256_set1_pd(s.L0);
  int32_t u = a;
  for (; u + 4 <= b; u += 4) {
    const __m256d U = _mm256_loadu_pd(coord + u);
    const __m256d t = _mm256_div_pd(l.c_minus_u ? _mm256_sub_pd(c, U) : _mm256_sub_pd(U, c), m);
    _mm256_storeu_pd(h + (u - a), l.add ? _mm256_add_pd(L0, t) : _mm256_sub_pd(L0, t));
  }
  line_heights_scalar(coord, u, b, s, l, h + (u - a));
}
__attribute__((target("avx2"))) void ball_heights_avx2(const double* coord, int32_t a, int32_t b,
                                                        const BallSection& s, double* h) {
  const __m256d eu = _mm256_set1_pd(s.eu), g2 = _mm256_set1_pd(s.g2), top = _mm256_set1_pd(s.top);
  const __m256d zero = _mm256_setzero_pd();
  int32_t u = a;
  for (; u + 4 <= b; u += 4) {
    const __m256d du = _mm256_sub_pd(_mm256_loadu_pd(coord + u), eu);
    const __m256d v = _mm256_sub_pd(g2, _mm256_mul_pd(du, du));
    // root0: the root of a positive value, else 0 (a NaN too).
    const __m256d r = _mm256_and_pd(_mm256_sqrt_pd(v), _mm256_cmp_pd(v, zero, _CMP_GT_OQ));
    _mm256_storeu_pd(h + (u - a), _mm256_sub_pd(top, r));
  }
  ball_heights_scalar(coord, u, b, s, h + (u - a));
}
__attribute__((target("avx2"))) bool heights_ordered_avx2(const double* h, int32_t n, bool up, double start) {
  if (!(start <= (up ? h[0] : h[n - 1]))) return false;
  __m256d bad = _mm256_setzero_pd();
  int32_t i = 0;
  for (; i + 5 <= n; i += 4) {
    const __m256d p = _mm256_loadu_pd(h + i), q = _mm256_loadu_pd(h + i + 1);
    // Not in order (a NaN is never in order).
    bad = _mm256_or_pd(bad, up ? _mm256_cmp_pd(p, q, _CMP_NLE_UQ) : _mm256_cmp_pd(p, q, _CMP_NGE_UQ));
  }
  if (_mm256_movemask_pd(bad)) return false;
  return heights_ordered_scalar(h + i, n - i, up, up ? h[i] : h[n - 1]);
}
// Cuts the eight nodes idx .. idx + 7 to the heights nz where allow is set
// and the node lies above its height.
__attribute__((target("avx2"))) inline void cut8_avx2(SweepNodes& n, int64_t idx, __m256 nz, __m256 allow,
                                                       __m128i pen, __m256i lv) {
  const __m256 old = _mm256_loadu_ps(n.z + idx);
  const __m256 cut = _mm256_and_ps(_mm256_cmp_ps(old, nz, _CMP_GT_OQ), allow);
  const int mask = _mm256_movemask_ps(cut);
  if (!mask) return;
  n.visited += __builtin_popcount(static_cast<unsigned>(mask));
  n.cut = 1;
  _mm256_storeu_ps(n.z + idx, _mm256_blendv_ps(old, nz, cut));
  const __m256i ci = _mm256_castps_si256(cut);
  const __m128i m16 = _mm_packs_epi32(_mm256_castsi256_si128(ci), _mm256_extracti128_si256(ci, 1));
  const __m128i m8 = _mm_packs_epi16(m16, m16);
  uint8_t* at = n.attr + idx;
  const __m128i a8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_blendv_epi8(a8, pen, m8));
  if (n.line) _mm256_maskstore_epi32(n.line + idx, ci, lv);
}
// Along a row (stride 1): eight nodes at a time.
__attribute__((target("avx2"))) void cut_heights_avx2(SweepNodes& n, int64_t base, int32_t a, int32_t b,
                                                       const double* h) {
  const __m128i pen = _mm_set1_epi8(static_cast<char>(n.pen));
  const __m256i lv = _mm256_set1_epi32(n.line_value);
  const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  int32_t u = a;
  for (; u + 8 <= b; u += 8) {
    const double* hh = h + (u - a);
    const __m256 nz = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_loadu_pd(hh + 4)), _mm256_cvtpd_ps(_mm256_loadu_pd(hh)));
    cut8_avx2(n, base + u, nz, all, pen, lv);
  }
  cut_heights_scalar(n, base, 1, u, b, h + (u - a));
}

// Eight adjacent columns of a move along Y, each with its own section, swept
// together row by row: lane j holds column v + j, and one row's eight nodes
// are contiguous in the grid. A lane is cut only when its runs pass the same
// checks as ball_run_whole's (heights in order along each run, starting
// height at or below the first): then the node walk would cut exactly the
// same nodes to the same heights.
struct ColumnGroup {
  BallSection s[8];
  LinePart l[8];
  double start[8];        // starting height of the lane's runs
  int32_t u0[8], u1[8];   // the lane's rows (none when u1 < u0)
  // Rows up to split fall along u (the run walked toward lower rows), rows
  // after it rise; the pair split, split + 1 lies in no run.
  int32_t split;
};

// The envelope height at U of section s, as line_heights_scalar or
// ball_heights_scalar computes it on the side of the switch where U lies.
double section_height(const BallSection& s, const LinePart& l, double U) {
  if (l.any && (l.low ? U < l.threshold : U > l.threshold)) {
    const double t = (l.c_minus_u ? l.c - U : U - l.c) / s.m;
    return l.add ? s.L0 + t : s.L0 - t;
  }
  const double du = U - s.eu;
  return s.top - root0(s.g2 - du * du);
}

// Sweeps the lanes of g whose runs pass the checks (columns v .. v + 7),
// except those of hand_back: returns the lanes it cut, one bit each; the
// others are left untouched.
__attribute__((target("avx2"))) unsigned ball_columns_avx2(SweepNodes& n, const double* coord, const ColumnGroup& g,
                                                            int64_t v, unsigned hand_back) {
  int32_t umin = INT32_MAX, umax = INT32_MIN;
  unsigned lanes = 0;
  for (int j = 0; j < 8; ++j)
    if (g.u0[j] <= g.u1[j]) {
      lanes |= 1u << j;
      umin = std::min(umin, g.u0[j]);
      umax = std::max(umax, g.u1[j]);
    }
  if (!lanes) return 0;
  // The parts common to every lane: the move's direction and slope, the end ball.
  const BallSection& s0 = g.s[0];
  const LinePart& l0 = g.l[0];
  const bool any = l0.any, low = l0.low, c_minus_u = l0.c_minus_u, add = l0.add;
  __m256d thr[2], c[2], L0[2], g2[2];
  for (int k = 0; k < 2; ++k) {
    const int j = 4 * k;
    thr[k] = _mm256_setr_pd(g.l[j].threshold, g.l[j + 1].threshold, g.l[j + 2].threshold, g.l[j + 3].threshold);
    c[k] = _mm256_setr_pd(g.l[j].c, g.l[j + 1].c, g.l[j + 2].c, g.l[j + 3].c);
    L0[k] = _mm256_setr_pd(g.s[j].L0, g.s[j + 1].L0, g.s[j + 2].L0, g.s[j + 3].L0);
    g2[k] = _mm256_setr_pd(g.s[j].g2, g.s[j + 1].g2, g.s[j + 2].g2, g.s[j + 3].g2);
  }
  const __m256d m = _mm256_set1_pd(s0.m), top = _mm256_set1_pd(s0.top), zero = _mm256_setzero_pd();
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.u0));
  const __m256i after = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.u1)),
                                         _mm256_set1_epi32(1));
  const __m256 inf = _mm256_set1_ps(HUGE_VALF);
  static thread_local std::vector<float> buffer;
  const size_t rows = static_cast<size_t>(umax - umin) + 1;
  if (buffer.size() < rows * 8) buffer.resize(rows * 8 + 2048);
  float* h = buffer.data();
  // Pass 1: the heights of every row (to float; a lane outside its rows
  // gets infinity, which cuts nothing), and the order along the runs.
  __m256d prev[2] = {zero, zero};
  unsigned prev_active = 0, bad = 0;
  for (int32_t u = umin; u <= umax; ++u) {
    const double Ud = coord[u];
    const __m256d U = _mm256_set1_pd(Ud);
    __m256d lm[2] = {zero, zero};
    unsigned line_bits = 0;
    if (any) {
      for (int k = 0; k < 2; ++k) lm[k] = low ? _mm256_cmp_pd(U, thr[k], _CMP_LT_OQ) : _mm256_cmp_pd(U, thr[k], _CMP_GT_OQ);
      line_bits = static_cast<unsigned>(_mm256_movemask_pd(lm[0]) | _mm256_movemask_pd(lm[1]) << 4);
    }
    __m256d hv[2];
    if (line_bits != 0xFF) {
      const double du = Ud - s0.eu;
      const __m256d du2 = _mm256_set1_pd(du * du);
      for (int k = 0; k < 2; ++k) {
        const __m256d r2 = _mm256_sub_pd(g2[k], du2);
        // root0: the root of a positive value, else 0 (a NaN too).
        const __m256d r = _mm256_and_pd(_mm256_sqrt_pd(r2), _mm256_cmp_pd(r2, zero, _CMP_GT_OQ));
        hv[k] = _mm256_sub_pd(top, r);
      }
    }
    if (line_bits) {
      for (int k = 0; k < 2; ++k) {
        const __m256d t = _mm256_div_pd(c_minus_u ? _mm256_sub_pd(c[k], U) : _mm256_sub_pd(U, c[k]), m);
        const __m256d lh = add ? _mm256_add_pd(L0[k], t) : _mm256_sub_pd(L0[k], t);
        hv[k] = line_bits == 0xFF ? lh : _mm256_blendv_pd(hv[k], lh, lm[k]);
      }
    }
    const __m256i uu = _mm256_set1_epi32(u);
    const __m256i act = _mm256_and_si256(_mm256_cmpgt_epi32(uu, _mm256_sub_epi32(first, _mm256_set1_epi32(1))),
                                         _mm256_cmpgt_epi32(after, uu));
    const unsigned active = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(act)));
    if (u > umin && u - 1 != g.split) {
      // Not in order (a NaN is never in order).
      const bool rising = u - 1 > g.split;
      unsigned out = 0;
      for (int k = 0; k < 2; ++k)
        out |= static_cast<unsigned>(
                   _mm256_movemask_pd(rising ? _mm256_cmp_pd(prev[k], hv[k], _CMP_NLE_UQ)
                                              : _mm256_cmp_pd(prev[k], hv[k], _CMP_NGE_UQ)))
               << (4 * k);
      bad |= out & active & prev_active;
    }
    prev[0] = hv[0], prev[1] = hv[1];
    prev_active = active;
    const __m256 nz = _mm256_set_m128(_mm256_cvtpd_ps(hv[1]), _mm256_cvtpd_ps(hv[0]));
    _mm256_storeu_ps(h + static_cast<size_t>(u - umin) * 8, _mm256_blendv_ps(inf, nz, _mm256_castsi256_ps(act)));
  }
  // The starting heights: at the top of the falling run, at the foot of the rising one.
  unsigned ok = lanes & ~bad & ~hand_back;
  for (int j = 0; j < 8; ++j) {
    if (!(ok >> j & 1)) continue;
    const int32_t fall_top = std::min(g.split, g.u1[j]), rise_foot = std::max(g.split + 1, g.u0[j]);
    if (g.u0[j] <= fall_top && !(g.start[j] <= section_height(g.s[j], g.l[j], coord[fall_top]))) ok &= ~(1u << j);
    if (rise_foot <= g.u1[j] && !(g.start[j] <= section_height(g.s[j], g.l[j], coord[rise_foot]))) ok &= ~(1u << j);
  }
  if (!ok) return 0;
  // Pass 2: the cut of the lanes in order.
  const __m256 allow = _mm256_castsi256_ps(_mm256_cmpgt_epi32(
      _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(ok)), _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)),
      _mm256_setzero_si256()));
  const __m128i pen = _mm_set1_epi8(static_cast<char>(n.pen));
  const __m256i lv = _mm256_set1_epi32(n.line_value);
  int32_t from = INT32_MAX, to = INT32_MIN;
  for (int j = 0; j < 8; ++j)
    if (ok >> j & 1) from = std::min(from, g.u0[j]), to = std::max(to, g.u1[j]);
  for (int32_t u = from; u <= to; ++u)
    cut8_avx2(n, static_cast<int64_t>(u) * n.nx + v, _mm256_loadu_ps(h + static_cast<size_t>(u - umin) * 8), allow,
              pen, lv);
  return ok;
}
#endif

bool swept_avx2() {
#ifdef MILVEX_SWEPT_AVX2
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

// Sweeps the run of nodes a .. b (a <= b; base + u * stride) of one section
// whose envelope rises with u when up, else falls, from the starting height
// start, by whole sections as above: false (nothing written) when the
// heights are not in order, for the node walk.
bool ball_run_whole(SweepNodes& n, const double* coord, const BallSection& s, int64_t base, int64_t stride,
                    int32_t a, int32_t b, bool up, double start) {
  const bool vec = (cut_swept_vector == 1 || cut_swept_vector == 3) && swept_avx2();
  const int32_t count = b - a + 1;
  static thread_local std::vector<double> buffer;
  if (buffer.size() < static_cast<size_t>(count)) buffer.resize(static_cast<size_t>(count) + 256);
  double* h = buffer.data();
  // The column where the formula changes: the tangent line on a .. k - 1
  // (low) or k .. b (high), the end ball on the rest.
  const LinePart l = line_part(s);
  int32_t k = b + 1;
  if (l.any) {
    // From the nearest node, stepped to the exact switch (the test below
    // holds on a .. k - 1 and fails on k .. b).
    auto before = [&](int32_t u) { return l.low ? coord[u] < l.threshold : !(coord[u] > l.threshold); };
    const double near = l.threshold / s.pitch;
    k = near >= a ? near <= b ? static_cast<int32_t>(near) : b + 1 : a;
    while (k > a && !before(k - 1)) --k;
    while (k <= b && before(k)) ++k;
  }
  const int32_t line_a = l.low ? a : k, line_b = l.low ? k : b + 1;  // line on line_a .. line_b - 1
  const int32_t ball_a = l.low ? k : a, ball_b = l.low ? b + 1 : k;
#ifdef MILVEX_SWEPT_AVX2
  if (vec) {
    if (line_a < line_b) line_heights_avx2(coord, line_a, line_b, s, l, h + (line_a - a));
    if (ball_a < ball_b) ball_heights_avx2(coord, ball_a, ball_b, s, h + (ball_a - a));
    if (!heights_ordered_avx2(h, count, up, start)) return false;
    if (stride == 1) cut_heights_avx2(n, base, a, b + 1, h);
    else cut_heights_scalar(n, base, stride, a, b + 1, h);
    return true;
  }
#endif
  if (line_a < line_b) line_heights_scalar(coord, line_a, line_b, s, l, h + (line_a - a));
  if (ball_a < ball_b) ball_heights_scalar(coord, ball_a, ball_b, s, h + (ball_a - a));
  if (!heights_ordered_scalar(h, count, up, start)) return false;
  cut_heights_scalar(n, base, stride, a, b + 1, h);
  return true;
}

}  // namespace

// ---- Case C: change of height, XY part along one axis (or none) -------------------------

int cut_sweep_ball_axis(SweepContext& x) {
  const double R = x.r, R2 = x.r2, H = x.h_off, Q2 = x.q2, p = x.pitch;
  if (!(R > 0)) return 0;
  // Along X when Y stays (this includes a plunge), else along Y.
  const bool along_x = x.s[1] == x.e[1];
  const int ua = along_x ? 0 : 1, va = 1 - ua;
  const int32_t last_u = along_x ? x.last_col : x.last_row, last_v = along_x ? x.last_row : x.last_col;
  const int64_t u_stride = along_x ? 1 : x.nx, v_stride = along_x ? x.nx : 1;
  const double su = x.s[ua], eu = x.e[ua], sv = x.s[va], sz = x.s[2], ez = x.e[2];
  int32_t v0, v1;
  if (!cut_sweep_range(sv - R, sv + R, p, last_v, &v0, &v1)) return 0;
  const double m = std::fabs(eu - su) / std::fabs(ez - sz);  // horizontal run per unit of height
  const bool desc = ez <= sz, plus = su < eu;
  const double km = std::sqrt(m * m + 1);
  // The nodes of a row the sweep visits, at most the row's (the move may run far beyond the work).
  // The end column, where a descending move's runs split.
  const double ce_d = std::floor(eu / p);
  const int32_t ce = ce_d < -1 ? -1 : ce_d > last_u ? last_u : static_cast<int32_t>(ce_d);
  const double row_nodes = std::min(static_cast<double>(last_u) + 1, (std::fabs(eu - su) + 2 * R) / p + 1);
  cut_sweep_rows(x, v0, v1, static_cast<int64_t>(v1 - v0 + 1) * static_cast<int64_t>(row_nodes), !along_x, [=](SweepContext& x, int32_t v0, int32_t v1) {
    SweepNodes nodes(x);
    const double* coord = nodes.coord;
    const int32_t band_lo = along_x ? 0 : x.band_lo, band_hi = along_x ? INT32_MAX : x.band_hi;
    // Plain cuts only (the watched node's run is walked).
    const bool whole = cut_swept_vector != 0 && nodes.plain;
    const int64_t watched_u = nodes.watched < 0 ? -1 : along_x ? nodes.watched % nodes.nx : nodes.watched / nodes.nx;
    const int64_t watched_v = nodes.watched < 0 ? -1 : along_x ? nodes.watched / nodes.nx : nodes.watched % nodes.nx;
    // The section of column v (the ball's section in the row across the
    // move) and its run of rows u0 .. u1: false when it has none.
    struct Section {
      double w, g2, q, L0;
      int32_t u0, u1;
    };
    auto section_of = [&](int32_t v, Section& c) {
      const double dv = sv - coord[v], dv2 = dv * dv;
      if (dv2 > R2) return false;
      c.w = std::sqrt(R2 - dv2);  // half-width of the ball's section in this row
      c.g2 = Q2 - dv2;
      c.q = c.w / km;              // offset of the lower tangent point
      c.L0 = sz + R - c.q * m;     // its height at the start
      const double w = c.w, q = c.q;
      double lo, hi;
      if (desc) lo = plus ? su - q : eu - w, hi = plus ? eu + w : su + q;
      else lo = plus ? su + q : eu - w, hi = plus ? eu + w : su - q;
      if (!cut_sweep_range(lo, hi, p, last_u, &c.u0, &c.u1)) return false;
      // Along Y the runs are rows: a band keeps to its own.
      c.u0 = std::max(c.u0, band_lo);
      c.u1 = std::min(c.u1, band_hi);
      return c.u0 <= c.u1;
    };
    auto column = [&](int32_t v) {
      Section c;
      if (!section_of(v, c)) return;
      const double w = c.w, g2 = c.g2, q = c.q, L0 = c.L0;
      const int32_t u0 = c.u0, u1 = c.u1;
      auto height = [&](double U) {
        if (m > 0) {
          if (desc && plus && U < eu - q) return L0 - (U - (su - q)) / m;
          if (desc && !plus && U > eu + q) return L0 - ((su + q) - U) / m;
          if (!desc && plus && U < eu + q) return L0 + (U - (su + q)) / m;
          if (!desc && !plus && U > eu - q) return L0 + ((su - q) - U) / m;
        }
        const double du = U - eu;
        return ez + H - root0(g2 - du * du);  // the end ball
      };
      const int64_t base = v * v_stride;
      const BallSection section{su, eu, q, m, L0, ez + H, g2, p, desc, plus};
      // One run of columns along which the envelope rises.
      auto run = [&](int32_t from, int32_t to, int32_t step, double running) {
        if (whole && (step > 0 ? from <= to : to <= from)) {
          const int32_t a = step > 0 ? from : to, b = step > 0 ? to : from;
          const bool watched_here = nodes.watched >= 0 && watched_v == v && watched_u >= a && watched_u <= b;
          if (!watched_here && ball_run_whole(nodes, coord, section, base, u_stride, a, b, step > 0, running)) return;
        }
        for (int32_t u = from; step > 0 ? u <= to : u >= to; u += step) {
          const int64_t idx = base + u * u_stride;
          const float old = nodes.z[idx];
          if (old <= running) continue;
          const double zt = height(coord[u]);
          running = zt;
          nodes.lower(x, along_x ? u : v, along_x ? v : u, idx, old, zt, -1.0);
        }
      };
      if (desc) {
        // Split at the end column: back along the tangent line and out over the end ball.
        const double low = ez + H - w;
        run(std::min(ce, u1), u0, -1, low);
        run(std::max(ce + 1, u0), u1, 1, low);
      } else if (plus) {
        run(u0, u1, 1, L0);
      } else {
        run(u1, u0, -1, L0);
      }
    };
#ifdef MILVEX_SWEPT_AVX2
    // Along Y, eight adjacent columns at a time where they have runs and
    // hold no watched node; a lane the group leaves goes through column().
    const bool groups = !along_x && whole && (cut_swept_vector == 1 || cut_swept_vector == 3) && swept_avx2();
    const unsigned hand_back = cut_swept_vector == 3 ? 0xAAu : 0u;
    for (int32_t v = v0; v <= v1; ++v) {
      if (groups && v + 7 <= v1 && !(watched_v >= v && watched_v <= v + 7)) {
        ColumnGroup g;
        g.split = desc ? ce : plus ? INT32_MIN + 1 : INT32_MAX - 1;
        for (int j = 0; j < 8; ++j) {
          Section c;
          if (!section_of(v + j, c)) c = Section{0, 0, 0, 0, 0, -1};
          g.s[j] = BallSection{su, eu, c.q, m, c.L0, ez + H, c.g2, p, desc, plus};
          g.l[j] = line_part(g.s[j]);
          g.start[j] = desc ? ez + H - c.w : c.L0;
          g.u0[j] = c.u0, g.u1[j] = c.u1;
        }
        const unsigned done = ball_columns_avx2(nodes, coord, g, v, hand_back);
        for (int j = 0; j < 8; ++j)
          if (!(done >> j & 1)) column(v + j);
        v += 7;
        continue;
      }
      column(v);
    }
#else
    for (int32_t v = v0; v <= v1; ++v) column(v);
#endif
    nodes.flush(x);
  });
  return 0;
}

// ---- Case D: change of height, oblique in XY ----------------------------------------------

int cut_sweep_ball_oblique(SweepContext& x) {
  const double R = x.r, R2 = x.r2, H = x.h_off, Q2 = x.q2, p = x.pitch;
  if (!(R > 0)) return 0;
  const double dx = x.e[0] - x.s[0], dy = x.e[1] - x.s[1];
  const double L2 = dx * dx + dy * dy, L = std::sqrt(L2);
  if (L < 0.0001) {
    // Practically a plunge: swept as one along X.
    SweepContext y = x;
    y.e[1] = y.s[1];
    return cut_sweep_ball_axis(y);
  }
  int32_t c0, c1, r0, r1;
  if (!cut_sweep_range(std::min(x.s[0], x.e[0]) - R, std::max(x.s[0], x.e[0]) + R, p, x.last_col, &c0, &c1)) return 0;
  if (!cut_sweep_range(std::min(x.s[1], x.e[1]) - R, std::max(x.s[1], x.e[1]) + R, p, x.last_row, &r0, &r1)) return 0;
  const double dz = x.e[2] - x.s[2];
  const double L3 = std::sqrt(dz * dz + L2);
  const double u = (L + R) / L;
  const double q = std::fabs(dz) * R / L3 / L;  // shift of the lowest point, in units of t
  const bool desc = x.e[2] <= x.s[2];
  const double t_hi = desc ? 1 - q : 1 + q;
  const double v = L3 * R / L;
  const double hs = x.s[2] + H, he = x.e[2] + H;
  enum { SKIP, OUTSIDE, CYLINDER, END_BALL };
  // Inside the ball of radius R around the start (f(t) = 0) or the end (f(t - 1)).
  auto under = [&](double tt, double e2) { return e2 < (1 - (tt / q) * (tt / q)) * R2; };
  auto under_or_on = [&](double tt, double e2) { return e2 <= (1 - (tt / q) * (tt / q)) * R2; };
  cut_sweep_rows(x, r0, r1, static_cast<int64_t>(r1 - r0 + 1) * (c1 - c0 + 1), false, [=](SweepContext& x, int32_t r0, int32_t r1) {
    SweepNodes nodes(x);
    const double* coord = nodes.coord;
    for (int32_t row = r0; row <= r1; ++row) {
      const double Y = coord[row], sy = x.s[1] - Y;
      bool seen = false;
      for (int32_t col = c0; col <= c1; ++col) {
        const double X = coord[col], sx = x.s[0] - X;
        const double t = -(sx * dx + sy * dy) / L2;
        const double e = std::fabs(sx * dy - sy * dx) / L, e2 = e * e;
        int kind;
        if (desc) {
          if (t < -q) kind = SKIP;
          else if (t < t_hi) kind = e > R ? OUTSIDE : (t >= 0 || under(t, e2)) ? CYLINDER : SKIP;
          else if (t < 1) kind = e > R ? OUTSIDE : under_or_on(t - 1, e2) ? END_BALL
                                                 : (t >= 0 || under(t, e2)) ? CYLINDER : SKIP;
          else kind = t <= u ? END_BALL : OUTSIDE;
        } else {
          if (t <= 0) kind = SKIP;
          else if (t <= q) kind = e > R ? OUTSIDE : under_or_on(t, e2) ? SKIP
                                                 : (t <= 1 || under(t - 1, e2)) ? CYLINDER : END_BALL;
          else if (t < t_hi) kind = e > R ? OUTSIDE : (t >= 1 && !under(t - 1, e2)) ? END_BALL : CYLINDER;
          else kind = t < u ? END_BALL : OUTSIDE;
        }
        double zt = 0;
        if (kind == END_BALL) {
          const double ex = X - x.e[0], ey = Y - x.e[1], d2 = ex * ex + ey * ey;
          if (d2 > R2) kind = OUTSIDE;
          else zt = he - root0(Q2 - d2);
        } else if (kind == CYLINDER) {
          zt = hs + dz * t - root0(1 - e2 / R2) * v;
        }
        if (kind == SKIP) continue;
        if (kind == OUTSIDE) {
          if (seen) break;
          continue;
        }
        seen = true;
        nodes.node(x, col, row, zt, -1.0);
      }
    }
    nodes.flush(x);
  });
  return 0;
}

// ---- Case F: ball on an arc in the ZX or YZ plane -------------------------------------------

int cut_sweep_ball_arc(SweepContext& x, int motion, int normal_axis, double radius, double sweep,
                       const double* box_min, const double* box_max, const double* shift, const double* start_nc,
                       const double* end_nc) {
  const double R = x.r, R2 = x.r2, H = x.h_off, p = x.pitch;
  if (normal_axis != 0 && normal_axis != 1) return 0;
  // ZX plane (normal Y): rows across the plane, columns along X; YZ likewise exchanged.
  const int ua = normal_axis == 1 ? 0 : 1, va = normal_axis;
  if (box_min[2] + shift[2] > work_grid.top_z) return 0;
  if (!(R > 0)) return 0;
  const int32_t last_u = ua == 0 ? x.last_col : x.last_row, last_v = ua == 0 ? x.last_row : x.last_col;
  const double x_min = box_min[ua] + shift[ua], x_max = box_max[ua] + shift[ua];
  int32_t u0, u1, v0, v1;
  if (!cut_sweep_range(x_min - R, x_max + R, p, last_u, &u0, &u1)) return 0;
  if (!cut_sweep_range(box_min[va] + shift[va] - R, box_max[va] + shift[va] + R, p, last_v, &v0, &v1)) return 0;
  // Arc shape from the box's horizontal extent (compared in NC coordinates).
  bool cw = motion == CUT_MOTION_ARC_CW;
  if (normal_axis == 0) cw = !cw;
  const bool start_low = box_min[ua] == start_nc[ua] && box_max[ua] == end_nc[ua];
  const bool end_low = box_min[ua] == end_nc[ua] && box_max[ua] == start_nc[ua];
  const bool upper = (start_low && !cw) || (end_low && cw);
  const bool lower = !upper && ((start_low && cw) || (end_low && !cw));
  const double* p_min = start_low ? x.s : x.e;
  const double* p_max = start_low ? x.e : x.s;
  const double h_min = p_min[2] + H, h_max = p_max[2] + H;
  const double cu = x.c[ua], cz = x.c[2], hc = cz + H;
  // An upper arc smaller than the ball's section: the closed form of the
  // middle zone does not hold there.
  const bool small = upper && radius < R;
  BallArcEnvelope arc;
  if (small) {
    arc.cu = cu, arc.hc = hc, arc.r1 = radius, arc.sweep = sweep;
    arc.sense = ((normal_axis == 1) == (motion == CUT_MOTION_ARC_CW)) ? 1 : -1;
    arc.a0 = std::atan2(x.s[2] - cz, x.s[ua] - cu);
    arc.end[0][0] = p_min[ua], arc.end[0][1] = h_min;
    arc.end[1][0] = p_max[ua], arc.end[1][1] = h_max;
  }
  // An arc over the leftmost or rightmost point of its circle is stepped
  // instead, when any row lies within R of its plane.
  if (!upper && !lower) {
    for (int32_t v = v0; v <= v1; ++v)
      if (std::fabs(x.coord[v] - x.s[va]) <= R) return -1;
    return 0;
  }
  cut_sweep_rows(x, v0, v1, static_cast<int64_t>(v1 - v0 + 1) * (u1 - u0 + 1), ua != 0, [=](SweepContext& x, int32_t v0, int32_t v1) {
    SweepNodes nodes(x);
    const double* coord = nodes.coord;
    for (int32_t v = v0; v <= v1; ++v) {
      const double dn = std::fabs(coord[v] - x.s[va]);
      if (dn > R) continue;
      const double g = std::sqrt(R2 - dn * dn), g2 = g * g;
      auto transition = [&](const double* P) {
        const double o = P[ua] - cu;
        if (o == 0) return P[ua];
        const double k = std::sqrt((P[2] - cz) * (P[2] - cz) / (o * o) + 1);
        const bool minus = upper ? o > 0 : o < 0;
        return minus ? P[ua] - g / k : P[ua] + g / k;
      };
      const double x1 = transition(p_min), x2 = transition(p_max);
      const double ri = radius - g, ro = radius + g;
      bool seen = false;
      // In the YZ plane the runs are rows: a band keeps to its own.
      int32_t ub0 = u0, ub1 = u1;
      if (ua != 0 && !cut_sweep_band_clip(x, ub0, ub1)) continue;
      for (int32_t u = ub0; u <= ub1; ++u) {
        const double X = coord[u];
        double zt;
        if (X < x_min - g || !(X < x_max + g)) {
          if (seen) break;
          continue;
        }
        if (small) {
          // The ball's section is wider than the arc: its centre circle has no
          // inner offset, so the lowest point over the arc is found exactly.
          zt = arc.lowest(X, g);
          if (!(zt < 1e300)) {
            if (seen) break;
            continue;
          }
        } else if (X < x1) {
          zt = h_min - root0(g2 - (X - x_min) * (X - x_min));
        } else if (X < x2) {
          const double dc2 = (X - cu) * (X - cu);
          zt = upper ? hc + root0(ri * ri - dc2) : hc - root0(ro * ro - dc2);
        } else {
          zt = h_max - root0(g2 - (X - x_max) * (X - x_max));
        }
        seen = true;
        nodes.node(x, ua == 0 ? u : v, ua == 0 ? v : u, zt, -1.0);
      }
    }
    nodes.flush(x);
  });
  return 0;
}
