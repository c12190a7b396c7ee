// Software rasteriser: handle tables, the polygon filler, the line stepper and
// the drawing calls built on them.
//
// [TABLES]   handle tables for pens, brushes, fonts and contexts
// [POLYGON]  exact even-odd polygon fill
// [LINE]     clipped, styled line stepping
// [CALLS]    the plat_ drawing calls

#include "platform/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// ---- [TABLES] -----------------------------------------------------------------------

// Objects live in a vector; a handle is index + 1. Freed slots are reused.
template <class T>
struct HandleTable {
  std::vector<T> items;
  std::vector<char> alive;
  std::vector<int32_t> free_slots;

  int32_t add(const T& v) {
    if (!free_slots.empty()) {
      int32_t i = free_slots.back();
      free_slots.pop_back();
      items[i] = v;
      alive[i] = 1;
      return i + 1;
    }
    items.push_back(v);
    alive.push_back(1);
    return static_cast<int32_t>(items.size());
  }
  T* get(int32_t h) {
    if (h <= 0 || h > static_cast<int32_t>(items.size()) || !alive[h - 1]) return nullptr;
    return &items[h - 1];
  }
  bool remove(int32_t h) {
    if (!get(h)) return false;
    items[h - 1] = T{};
    alive[h - 1] = 0;
    free_slots.push_back(h - 1);
    return true;
  }
};

HandleTable<PlatPenDef> pens;
HandleTable<PlatBrushDef> brushes;
HandleTable<PlatFontDef> fonts;
HandleTable<PlatDCState> contexts;

PlatRect surface_rect(const PlatSurface* s) {
  return s ? PlatRect{0, 0, s->width, s->height} : PlatRect{};
}

// ---- [POLYGON] ----------------------------------------------------------------------
//
// A pixel row y is sampled at y + 1/2. An edge from (xa, ya) down to (xb, yb)
// (ya < yb) crosses the rows ya .. yb-1; on row y it crosses at
//   X = xa + dx (y + 1/2 - ya) / dy,
// and the first pixel whose centre lies at or right of X is
//   c = ceil(X - 1/2) = ceil(N / D),  N = (2xa - 1) dy + dx (2(y - ya) + 1),  D = 2 dy.
// Row by row N grows by 2 dx, so c and its remainder step without division.
// Pixel x is inside when an odd number of the row's crossings have c <= x:
// that is the even-odd rule with left edges in and right edges out, and as c
// depends only on the edge (never on the polygon), neighbours sharing an edge
// split its pixels exactly. Horizontal edges cross no row centre: rows
// ymin .. ymax-1 are the candidates, top in, bottom out.

// Coordinates up to this size keep every product of the set-up inside 63 bits.
constexpr int64_t kFastCoord = int64_t{1} << 29;

inline int64_t floor_div(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b < 0) ? q - 1 : q;
}

inline __int128 floor_div128(__int128 a, __int128 b) {  // b > 0
  __int128 q = a / b;
  return (a % b < 0) ? q - 1 : q;
}

struct Edge {
  int64_t c;  // crossing of the current row
  int64_t r;  // remainder of N - 1 + D over D, in [0, D)
  int64_t q;  // whole part of the row step 2 dx / D
  int64_t s;  // its remainder, in [0, D)
  int64_t d;  // D
  int y0, y1; // rows [y0, y1) inside the clip
};

// Sets up an edge for its first row inside [top, bottom); false when it
// crosses no such row.
inline bool edge_setup(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int top, int bottom, bool huge,
                       Edge* e) {
  if (ya == yb) return false;
  if (ya > yb) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  const int64_t y0 = std::max<int64_t>(ya, top), y1 = std::min<int64_t>(yb, bottom);
  if (y0 >= y1) return false;
  const int64_t dy = yb - ya, dx = xb - xa, d = 2 * dy;
  if (!huge) {
    const int64_t m = (2 * xa - 1) * dy + dx * (2 * (y0 - ya) + 1) + d - 1;
    e->c = floor_div(m, d);
    e->r = m - e->c * d;
  } else {
    const __int128 m = static_cast<__int128>(2 * xa - 1) * dy +
                       static_cast<__int128>(dx) * (2 * (y0 - ya) + 1) + d - 1;
    const __int128 c = floor_div128(m, d);
    e->c = static_cast<int64_t>(c);
    e->r = static_cast<int64_t>(m - c * d);
  }
  if (y1 - y0 > 1) {
    e->q = floor_div(2 * dx, d);
    e->s = 2 * dx - e->q * d;
  } else {
    e->q = e->s = 0;
  }
  e->d = d;
  e->y0 = static_cast<int>(y0);
  e->y1 = static_cast<int>(y1);
  return true;
}

inline void edge_step(Edge* e) {
  e->c += e->q;
  e->r += e->s;
  if (e->r >= e->d) {
    e->r -= e->d;
    ++e->c;
  }
}

inline void fill_span(uint32_t* row, int64_t a, int64_t b, uint32_t px) {
  for (int64_t x = a; x < b; ++x) row[x] = px;
}

// Coordinates up to this size let the floating path find a crossing with one
// multiply and one add: the quotient m / D is below 2^21 and D below 2^22, so
// a quotient that is not a whole number lies at least 2^-22 below the next one,
// while the rounding of m * (1/D) + kFloorBias errs by less than 2^-29. The
// bias adds 2^-26 (lifting exact quotients that came out just below a whole
// number, never lifting others past one) and 2^22 (making the truncation a
// floor), which is taken off again.
constexpr int64_t kFloatCoord = int64_t{1} << 20;
constexpr double kFloorShift = 4194304.0;  // 2^22
constexpr double kFloorBias = kFloorShift + 1.0 / 67108864.0;  // 2^22 + 2^-26

// Reciprocals of the small denominators 2 dy, so most edges need no division.
struct Reciprocals {
  double v[1025];
  constexpr Reciprocals() : v() {
    v[0] = 0;
    for (int i = 1; i < 1025; ++i) v[i] = 1.0 / i;
  }
};
constexpr Reciprocals kReciprocal;

// An edge of the floating path: N - 1 + D of the current row, its row step and
// the reciprocal of D.
struct FloatEdge {
  int64_t m, step, d;
  double inv;
};

inline FloatEdge float_edge(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t y0) {
  FloatEdge e;
  const int64_t dy = yb - ya, dx = xb - xa;
  e.d = 2 * dy;
  e.m = (2 * xa - 1) * dy + dx * (2 * (y0 - ya) + 1) + e.d - 1;
  e.step = 2 * dx;
  e.inv = e.d <= 1024 ? kReciprocal.v[e.d] : 1.0 / static_cast<double>(e.d);
  return e;
}

// floor(m / D) of the current row, then on to the next row.
inline int64_t float_crossing(FloatEdge* e) {
  const int64_t c = static_cast<int64_t>(static_cast<double>(e->m) * e->inv + kFloorBias) -
                    static_cast<int64_t>(kFloorShift);
  e->m += e->step;
  return c;
}

// Triangles (coordinates within kFloatCoord): each row centre crosses the long
// edge from the top vertex to the bottom one and one of the two short edges, so
// a row's pixels are simply [min, max) of the two crossings.
void fill_triangle(PlatSurface* s, const PlatRect& clip, PlatPoint a, PlatPoint b, PlatPoint c,
                   uint32_t px) {
  if (a.y > b.y) std::swap(a, b);
  if (b.y > c.y) std::swap(b, c);
  if (a.y > b.y) std::swap(a, b);
  const int top = std::max(a.y, clip.top), bottom = std::min(c.y, clip.bottom);
  if (top >= bottom) return;
  FloatEdge lng = float_edge(a.x, a.y, c.x, c.y, top);
  const int mid = std::clamp(b.y, top, bottom);
  int y = top;
  auto rows = [&](FloatEdge shrt, int end) {
    for (; y < end; ++y) {
      int64_t l = float_crossing(&lng), r = float_crossing(&shrt);
      if (l > r) std::swap(l, r);
      l = std::max<int64_t>(l, clip.left);
      r = std::min<int64_t>(r, clip.right);
      if (l < r) fill_span(plat_surface_row(s, y), l, r, px);
    }
  };
  if (y < mid) rows(float_edge(a.x, a.y, b.x, b.y, y), mid);
  if (y < bottom) rows(float_edge(b.x, b.y, c.x, c.y, y), bottom);
}

inline bool in_float_range(const PlatPoint& p) {
  return static_cast<uint64_t>(int64_t{p.x} + kFloatCoord) <= 2 * kFloatCoord &&
         static_cast<uint64_t>(int64_t{p.y} + kFloatCoord) <= 2 * kFloatCoord;
}

// Polygons up to 63 pixels wide and 64 rows high inside the clip: each row's
// crossings toggle bits of one word, a prefix XOR turns them into coverage.
void fill_small(PlatSurface* s, const PlatPoint* p, int n, int top, int rows, int64_t left,
                int width, uint32_t px, bool huge, bool use_float) {
  uint64_t mask[64];
  for (int i = 0; i < rows; ++i) mask[i] = 0;
  const int bottom = top + rows;
  const int64_t right = left + width;
  for (int i = 0; i < n; ++i) {
    const PlatPoint& a = p[i];
    const PlatPoint& b = p[i + 1 == n ? 0 : i + 1];
    if (use_float) {
      int64_t xa = a.x, ya = a.y, xb = b.x, yb = b.y;
      if (ya == yb) continue;
      if (ya > yb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
      }
      const int64_t y0 = std::max<int64_t>(ya, top), y1 = std::min<int64_t>(yb, bottom);
      FloatEdge e = float_edge(xa, ya, xb, yb, y0);
      for (int64_t y = y0; y < y1; ++y) {
        const int64_t c = std::clamp(float_crossing(&e), left, right);
        mask[y - top] ^= uint64_t{1} << (c - left);
      }
      continue;
    }
    Edge e;
    if (!edge_setup(a.x, a.y, b.x, b.y, top, bottom, huge, &e)) continue;
    for (int y = e.y0;;) {
      const int64_t c = std::clamp(e.c, left, right);
      mask[y - top] ^= uint64_t{1} << (c - left);
      if (++y >= e.y1) break;
      edge_step(&e);
    }
  }
  const uint64_t keep = (uint64_t{1} << width) - 1;
  for (int i = 0; i < rows; ++i) {
    uint64_t m = mask[i];
    if (!m) continue;
    m ^= m << 1;
    m ^= m << 2;
    m ^= m << 4;
    m ^= m << 8;
    m ^= m << 16;
    m ^= m << 32;
    m &= keep;
    uint32_t* row = plat_surface_row(s, top + i) + left;
    while (m) {
      const int a = __builtin_ctzll(m);
      const uint64_t rest = ~(m >> a);
      const int len = rest ? __builtin_ctzll(rest) : 64 - a;
      fill_span(row, a, a + len, px);
      m &= (len + a >= 64) ? 0 : ~uint64_t{0} << (a + len);
    }
  }
}

// Any size: an active-edge scan with sorted crossings per row.
void fill_large(PlatSurface* s, const PlatPoint* p, int n, int top, int bottom, int64_t left,
                int64_t right, uint32_t px, bool huge) {
  static thread_local std::vector<Edge> edges, active;
  static thread_local std::vector<int64_t> xs;
  edges.clear();
  active.clear();
  for (int i = 0; i < n; ++i) {
    const PlatPoint& a = p[i];
    const PlatPoint& b = p[i + 1 == n ? 0 : i + 1];
    Edge e;
    if (edge_setup(a.x, a.y, b.x, b.y, top, bottom, huge, &e)) edges.push_back(e);
  }
  if (edges.size() < 2) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  size_t next = 0;
  for (int y = edges[0].y0; y < bottom;) {
    while (next < edges.size() && edges[next].y0 == y) active.push_back(edges[next++]);
    if (active.empty()) {
      if (next >= edges.size()) break;
      y = edges[next].y0;
      continue;
    }
    xs.clear();
    size_t keep = 0;
    for (Edge& e : active) {
      xs.push_back(e.c);
      if (y + 1 < e.y1) {
        edge_step(&e);
        active[keep++] = e;
      }
    }
    active.resize(keep);
    if (xs.size() <= 8) {
      for (size_t i = 1; i < xs.size(); ++i) {
        const int64_t v = xs[i];
        size_t j = i;
        for (; j > 0 && xs[j - 1] > v; --j) xs[j] = xs[j - 1];
        xs[j] = v;
      }
    } else {
      std::sort(xs.begin(), xs.end());
    }
    uint32_t* row = plat_surface_row(s, y);
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      const int64_t a = std::max(xs[i], left), b = std::min(xs[i + 1], right);
      if (a < b) fill_span(row, a, b, px);
    }
    ++y;
  }
}

// True for a quad in the floating range whose corners all turn the same way
// (zero turns allowed): it is convex and simple. Four corners cannot wind
// twice, so a bow-tie always shows turns of both signs.
inline bool convex_quad(const PlatPoint* p) {
  if (!in_float_range(p[0]) || !in_float_range(p[1]) || !in_float_range(p[2]) || !in_float_range(p[3]))
    return false;
  bool pos = false, neg = false;
  for (int i = 0; i < 4; ++i) {
    const PlatPoint& a = p[i];
    const PlatPoint& b = p[(i + 1) & 3];
    const PlatPoint& c = p[(i + 2) & 3];
    const int64_t t = (int64_t{b.x} - a.x) * (int64_t{c.y} - b.y) - (int64_t{b.y} - a.y) * (int64_t{c.x} - b.x);
    pos |= t > 0;
    neg |= t < 0;
  }
  return !(pos && neg);
}

void fill_polygon_px(PlatSurface* s, const PlatRect& clip, const PlatPoint* p, int n, uint32_t px) {
  if (n < 3 || clip.right <= clip.left || clip.bottom <= clip.top) return;
  if (n == 3 && in_float_range(p[0]) && in_float_range(p[1]) && in_float_range(p[2])) {
    fill_triangle(s, clip, p[0], p[1], p[2], px);
    return;
  }
  if (n == 4 && convex_quad(p)) {
    // A convex quad is exactly its two triangles: they share the diagonal.
    fill_triangle(s, clip, p[0], p[1], p[2], px);
    fill_triangle(s, clip, p[0], p[2], p[3], px);
    return;
  }
  int xmin = p[0].x, xmax = p[0].x, ymin = p[0].y, ymax = p[0].y;
  for (int i = 1; i < n; ++i) {
    xmin = std::min(xmin, p[i].x);
    xmax = std::max(xmax, p[i].x);
    ymin = std::min(ymin, p[i].y);
    ymax = std::max(ymax, p[i].y);
  }
  const int top = std::max(ymin, clip.top), bottom = std::min(ymax, clip.bottom);
  const int left = std::max(xmin, clip.left), right = std::min(xmax, clip.right);
  if (top >= bottom || left >= right) return;
  const bool huge = xmin < -kFastCoord || xmax > kFastCoord || ymin < -kFastCoord ||
                    ymax > kFastCoord;
  const bool use_float = xmin >= -kFloatCoord && xmax <= kFloatCoord && ymin >= -kFloatCoord &&
                         ymax <= kFloatCoord;
  if (bottom - top <= 64 && right - left <= 63)
    fill_small(s, p, n, top, bottom - top, left, right - left, px, huge, use_float);
  else
    fill_large(s, p, n, top, bottom, left, right, px, huge);
}

// ---- [LINE] -------------------------------------------------------------------------
//
// A segment from (x0, y0) steps along its major axis; pixel i lies at
//   major = a0 + sa i,  minor = b0 + sb floor((2 i amin + amaj) / (2 amaj)),
// i.e. the exact minor coordinate rounded to the nearest pixel, halves away
// from the start. The pixel range inside the clip is found in closed form (so
// a segment from -2^31 to 2^31 costs as much as its visible part) and the
// pattern position of pixel i is the segment's start position plus i.

struct LineCtx {
  PlatSurface* s;
  PlatRect clip;
  uint32_t px, bk_px;
  bool opaque;
  int style, width;
};

inline bool pattern_on(int style, int width, int64_t pos) {
  switch (style) {
    case PLAT_PEN_DOT:
      return (pos / width) % 6 < 3;
    case PLAT_PEN_DASH_DOT: {
      const int64_t k = (pos / width) % 24;
      return k < 9 || (k >= 15 && k < 18);
    }
    default:
      return true;
  }
}

inline int pattern_period(int style, int width) {
  switch (style) {
    case PLAT_PEN_DOT:
      return 6 * width;
    case PLAT_PEN_DASH_DOT:
      return 24 * width;
    default:
      return 1;
  }
}

// Smallest i >= 0 with floor((2 i amin + amaj) / (2 amaj)) >= k (amin > 0).
inline __int128 first_step_reaching(__int128 k, int64_t amin, int64_t amaj) {
  // 2 i amin + amaj >= 2 k amaj  <=>  i >= (2k - 1) amaj / (2 amin)
  const __int128 num = (2 * k - 1) * amaj, den = 2 * static_cast<__int128>(amin);
  return -floor_div128(-num, den);  // ceil
}

// Draws pixels 0 .. count-1 of the segment; *style_pos advances by `advance`.
void draw_segment(const LineCtx& L, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t count,
                  int64_t* style_pos, int64_t advance) {
  const int period = pattern_period(L.style, L.width);
  const int64_t start_pos = *style_pos;
  *style_pos = (start_pos + advance) % period;
  if (count <= 0) return;
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const bool xmajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t a0 = xmajor ? x0 : y0, b0 = xmajor ? y0 : x0;
  const int64_t amaj = std::llabs(xmajor ? dx : dy), amin = std::llabs(xmajor ? dy : dx);
  const int sa = (xmajor ? dx : dy) < 0 ? -1 : 1, sb = (xmajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t maj_lo = xmajor ? L.clip.left : L.clip.top, maj_hi = xmajor ? L.clip.right : L.clip.bottom;
  const int64_t min_lo = xmajor ? L.clip.top : L.clip.left, min_hi = xmajor ? L.clip.bottom : L.clip.right;
  // Stamp offsets across the line for wide pens.
  const int kmin = -(L.width - 1) / 2, kmax = L.width - 1 + kmin;

  // Steps whose major coordinate lies in [maj_lo, maj_hi).
  __int128 i0 = 0, i1 = count;
  if (sa > 0) {
    i0 = std::max<__int128>(i0, maj_lo - a0);
    i1 = std::min<__int128>(i1, maj_hi - a0);
  } else {
    i0 = std::max<__int128>(i0, a0 - maj_hi + 1);
    i1 = std::min<__int128>(i1, a0 - maj_lo + 1);
  }
  // Steps whose minor coordinate (with the stamp) can touch [min_lo, min_hi).
  const int64_t lo = min_lo - kmax, hi = min_hi - 1 - kmin;  // base minor in [lo, hi]
  const int64_t olo = sb > 0 ? lo - b0 : b0 - hi, ohi = sb > 0 ? hi - b0 : b0 - lo;
  if (amin == 0 || amaj == 0) {
    if (0 < olo || 0 > ohi) return;
  } else {
    i0 = std::max(i0, first_step_reaching(olo, amin, amaj));
    i1 = std::min(i1, first_step_reaching(static_cast<__int128>(ohi) + 1, amin, amaj));
  }
  if (i0 >= i1) return;

  const int64_t is = static_cast<int64_t>(i0), ie = static_cast<int64_t>(i1);
  const int64_t two_maj = 2 * amaj, two_min = 2 * amin;
  int64_t off = 0, rem = 0;
  if (amaj > 0) {
    const __int128 num = static_cast<__int128>(2) * is * amin + amaj;
    const __int128 q = num / two_maj;
    off = static_cast<int64_t>(q);
    rem = static_cast<int64_t>(num - q * two_maj);
  }
  int64_t pos = (start_pos + is % period) % period;
  uint8_t* base = L.s->pixels.data();
  const size_t stride = static_cast<size_t>(L.s->stride);
  for (int64_t i = is; i < ie; ++i) {
    const bool on = L.style == PLAT_PEN_SOLID || pattern_on(L.style, L.width, pos);
    if (on || L.opaque) {
      const uint32_t c = on ? L.px : L.bk_px;
      const int64_t maj = a0 + sa * i, mn = b0 + sb * off;
      for (int k = kmin; k <= kmax; ++k) {
        const int64_t m = mn + k;
        if (m < min_lo || m >= min_hi) continue;
        const int64_t x = xmajor ? maj : m, y = xmajor ? m : maj;
        reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * stride)[x] = c;
      }
    }
    if (++pos == period) pos = 0;
    rem += two_min;
    if (rem >= two_maj) {
      rem -= two_maj;
      ++off;
    }
  }
}

// A line from a to b without its last pixel (with it when include_last).
void draw_line(const LineCtx& L, PlatPoint a, PlatPoint b, int64_t* style_pos, bool include_last) {
  const int64_t n = std::max(std::llabs(int64_t{b.x} - a.x), std::llabs(int64_t{b.y} - a.y));
  draw_segment(L, a.x, a.y, b.x, b.y, include_last ? n + 1 : n, style_pos, n);
}

bool line_ctx(const PlatDCState* dc, LineCtx* L) {
  if (!dc || !dc->surface || dc->pen_def.style == PLAT_PEN_NULL) return false;
  if (dc->clip.right <= dc->clip.left || dc->clip.bottom <= dc->clip.top) return false;
  L->s = dc->surface;
  L->clip = dc->clip;
  L->px = plat_surface_pixel(dc->pen_def.colour);
  L->bk_px = plat_surface_pixel(dc->bk_colour);
  L->opaque = dc->bk_mode == PLAT_OPAQUE;
  L->style = dc->pen_def.style;
  L->width = dc->pen_def.width;
  return true;
}

void polyline_px(const LineCtx& L, const PlatPoint* p, int n, bool closed, int64_t* style_pos) {
  for (int i = 0; i + 1 < n; ++i) draw_line(L, p[i], p[i + 1], style_pos, false);
  if (closed && n >= 2) draw_line(L, p[n - 1], p[0], style_pos, false);
}

// The context for drawing, its clip refreshed against the surface's present
// size (the surface may have been resized since the clip was set).
PlatDCState* dc_get(PlatDC dc) {
  PlatDCState* d = contexts.get(dc);
  if (!d || !d->surface) return nullptr;
  PlatRect c{0, 0, d->surface->width, d->surface->height};
  if (d->clip_set) {
    c.left = std::max(c.left, d->user_clip.left);
    c.top = std::max(c.top, d->user_clip.top);
    c.right = std::min(c.right, d->user_clip.right);
    c.bottom = std::min(c.bottom, d->user_clip.bottom);
  }
  if (c.right <= c.left || c.bottom <= c.top) c = PlatRect{};
  d->clip = c;
  return d;
}

bool clip_empty(const PlatRect& r) { return r.right <= r.left || r.bottom <= r.top; }

int saturate_int(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

}  // namespace

// ---- [CALLS] --------------------------------------------------------------------------

PlatPen plat_create_pen(int style, int width, PlatColor colour) {
  if (style < PLAT_PEN_SOLID || style > PLAT_PEN_NULL) return 0;
  PlatPenDef d;
  d.style = style;
  d.width = std::clamp(width, 1, 16);
  d.colour = colour;
  return pens.add(d);
}

PlatBrush plat_create_solid_brush(PlatColor colour) {
  PlatBrushDef d;
  d.colour = colour;
  return brushes.add(d);
}

PlatBrush plat_create_null_brush() {
  PlatBrushDef d;
  d.null_brush = true;
  return brushes.add(d);
}

PlatFont plat_create_font(const std::string& face, int height, int weight, bool italic) {
  PlatFontDef d;
  d.face = face;
  d.height = std::clamp(height < 0 ? -height : height, 1, 1000);
  d.weight = std::clamp(weight, 1, 1000);
  d.italic = italic;
  return fonts.add(d);
}

bool plat_delete_pen(PlatPen pen) { return pens.remove(pen); }
bool plat_delete_brush(PlatBrush brush) { return brushes.remove(brush); }
bool plat_delete_font(PlatFont font) { return fonts.remove(font); }
const PlatPenDef* plat_pen_def(PlatPen pen) { return pens.get(pen); }
const PlatBrushDef* plat_brush_def(PlatBrush brush) { return brushes.get(brush); }
const PlatFontDef* plat_font_def(PlatFont font) { return fonts.get(font); }

PlatDC plat_create_dc(PlatSurface* surface) {
  PlatDCState d;
  d.surface = surface;
  d.clip = surface_rect(surface);
  d.pen_def = PlatPenDef{PLAT_PEN_SOLID, 1, plat_rgb(0, 0, 0)};
  d.brush_def = PlatBrushDef{false, plat_rgb(255, 255, 255)};
  return contexts.add(d);
}

bool plat_delete_dc(PlatDC dc) { return contexts.remove(dc); }

void plat_dc_set_surface(PlatDC dc, PlatSurface* surface) {
  PlatDCState* d = contexts.get(dc);
  if (!d) return;
  d->surface = surface;
  d->clip = d->clip_set ? plat_rect_intersect(d->user_clip, surface_rect(surface)) : surface_rect(surface);
}

const PlatDCState* plat_dc_state(PlatDC dc) {
  const PlatDCState* d = dc_get(dc);
  return d ? d : contexts.get(dc);
}

PlatPen plat_select_pen(PlatDC dc, PlatPen pen) {
  PlatDCState* d = contexts.get(dc);
  const PlatPenDef* p = pens.get(pen);
  if (!d || !p) return 0;
  PlatPen old = d->pen;
  d->pen = pen;
  d->pen_def = *p;
  return old;
}

PlatBrush plat_select_brush(PlatDC dc, PlatBrush brush) {
  PlatDCState* d = contexts.get(dc);
  const PlatBrushDef* b = brushes.get(brush);
  if (!d || !b) return 0;
  PlatBrush old = d->brush;
  d->brush = brush;
  d->brush_def = *b;
  return old;
}

PlatFont plat_select_font(PlatDC dc, PlatFont font) {
  PlatDCState* d = contexts.get(dc);
  if (!d || !fonts.get(font)) return 0;
  PlatFont old = d->font;
  d->font = font;
  return old;
}

void plat_set_clip_rect(PlatDC dc, const PlatRect* rect) {
  PlatDCState* d = contexts.get(dc);
  if (!d) return;
  d->clip_set = rect != nullptr;
  if (rect) d->user_clip = *rect;
  d->clip = rect ? plat_rect_intersect(*rect, surface_rect(d->surface)) : surface_rect(d->surface);
}

PlatRect plat_get_clip_rect(PlatDC dc) {
  const PlatDCState* d = dc_get(dc);
  return d ? d->clip : PlatRect{};
}

int plat_set_bk_mode(PlatDC dc, int mode) {
  PlatDCState* d = contexts.get(dc);
  if (!d) return 0;
  int old = d->bk_mode;
  if (mode == PLAT_OPAQUE || mode == PLAT_TRANSPARENT) d->bk_mode = mode;
  return old;
}

PlatColor plat_set_bk_colour(PlatDC dc, PlatColor colour) {
  PlatDCState* d = contexts.get(dc);
  if (!d) return 0;
  PlatColor old = d->bk_colour;
  d->bk_colour = colour;
  return old;
}

PlatColor plat_set_text_colour(PlatDC dc, PlatColor colour) {
  PlatDCState* d = contexts.get(dc);
  if (!d) return 0;
  PlatColor old = d->text_colour;
  d->text_colour = colour;
  return old;
}

int plat_set_arc_direction(PlatDC dc, int direction) {
  PlatDCState* d = contexts.get(dc);
  if (!d) return 0;
  int old = d->arc_direction;
  if (direction == PLAT_ARC_COUNTERCLOCKWISE || direction == PLAT_ARC_CLOCKWISE)
    d->arc_direction = direction;
  return old;
}

void plat_move_to(PlatDC dc, int x, int y, PlatPoint* old) {
  PlatDCState* d = contexts.get(dc);
  if (!d) return;
  if (old) *old = d->position;
  d->position = PlatPoint{x, y};
  d->style_pos = 0;
}

void plat_line_to(PlatDC dc, int x, int y) {
  PlatDCState* d = contexts.get(dc);
  if (!d) return;
  LineCtx L;
  if (line_ctx(dc_get(dc), &L)) {
    int64_t pos = d->style_pos;
    draw_line(L, d->position, PlatPoint{x, y}, &pos, false);
    d->style_pos = static_cast<int>(pos);
  }
  d->position = PlatPoint{x, y};
}

void plat_polyline(PlatDC dc, const PlatPoint* points, int count) {
  LineCtx L;
  if (!points || count < 2 || !line_ctx(dc_get(dc), &L)) return;
  int64_t pos = 0;
  polyline_px(L, points, count, false, &pos);
}

void plat_poly_polyline(PlatDC dc, const PlatPoint* points, const int* counts, int runs) {
  if (!points || !counts) return;
  for (int i = 0, at = 0; i < runs; ++i) {
    if (counts[i] < 0) return;
    plat_polyline(dc, points + at, counts[i]);
    at += counts[i];
  }
}

void plat_fill_polygon(PlatSurface* s, const PlatRect& clip, const PlatPoint* points, int count,
                       PlatColor colour) {
  if (!s || !points) return;
  const PlatRect c = plat_rect_intersect(clip, surface_rect(s));
  fill_polygon_px(s, c, points, count, plat_surface_pixel(colour));
}

void plat_polygon(PlatDC dc, const PlatPoint* points, int count) {
  PlatDCState* d = dc_get(dc);
  if (!d || !points || count < 2 || clip_empty(d->clip)) return;
  if (!d->brush_def.null_brush)
    fill_polygon_px(d->surface, d->clip, points, count, plat_surface_pixel(d->brush_def.colour));
  LineCtx L;
  if (line_ctx(d, &L)) {
    int64_t pos = 0;
    polyline_px(L, points, count, true, &pos);
  }
}

void plat_poly_polygon(PlatDC dc, const PlatPoint* points, const int* counts, int polygons) {
  PlatDCState* d = dc_get(dc);
  if (!d || !points || !counts || clip_empty(d->clip)) return;
  const bool fill = !d->brush_def.null_brush;
  const uint32_t px = plat_surface_pixel(d->brush_def.colour);
  LineCtx L;
  const bool outline = line_ctx(d, &L);
  for (int i = 0, at = 0; i < polygons; ++i) {
    const int n = counts[i];
    if (n < 0) return;
    if (n >= 2) {
      if (fill) fill_polygon_px(d->surface, d->clip, points + at, n, px);
      if (outline) {
        int64_t pos = 0;
        polyline_px(L, points + at, n, true, &pos);
      }
    }
    at += n;
  }
}

void plat_rectangle(PlatDC dc, int left, int top, int right, int bottom) {
  PlatDCState* d = dc_get(dc);
  if (!d) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return;
  if (!d->brush_def.null_brush) plat_fill_rect_colour(dc, PlatRect{left, top, right, bottom}, d->brush_def.colour);
  LineCtx L;
  if (line_ctx(d, &L)) {
    const PlatPoint p[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
    int64_t pos = 0;
    polyline_px(L, p, 4, true, &pos);
    // A one-pixel-wide or -high rectangle is a line whose closing segment ends
    // where the outline began; its end pixel is part of the border.
    if (right - left == 1 || bottom - top == 1) draw_line(L, p[2], p[2], &pos, true);
  }
}

void plat_fill_rect_colour(PlatDC dc, const PlatRect& rect, PlatColor colour) {
  PlatDCState* d = dc_get(dc);
  if (!d) return;
  const PlatRect r = plat_rect_intersect(rect, d->clip);
  if (clip_empty(r)) return;
  const uint32_t px = plat_surface_pixel(colour);
  for (int y = r.top; y < r.bottom; ++y) fill_span(plat_surface_row(d->surface, y), r.left, r.right, px);
}

void plat_fill_rect(PlatDC dc, const PlatRect& rect, PlatBrush brush) {
  const PlatBrushDef* b = brushes.get(brush);
  if (!b || b->null_brush) return;
  plat_fill_rect_colour(dc, rect, b->colour);
}

void plat_set_pixel(PlatDC dc, int x, int y, PlatColor colour) {
  PlatDCState* d = dc_get(dc);
  if (!d) return;
  const PlatRect& c = d->clip;
  if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return;
  plat_surface_row(d->surface, y)[x] = plat_surface_pixel(colour);
}

PlatColor plat_get_pixel(PlatDC dc, int x, int y) {
  PlatDCState* d = dc_get(dc);
  return d ? plat_surface_get(*d->surface, x, y) : 0;
}

void plat_arc(PlatDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  PlatDCState* d = dc_get(dc);
  LineCtx L;
  if (!d || !line_ctx(d, &L)) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return;
  // The ellipse through the pixel centres of the rectangle's border pixels.
  const double l = left, t = top, r = right, b = bottom;
  const double cx = (l + r - 1) / 2, cy = (t + b - 1) / 2;
  const double rx = (r - l - 1) / 2, ry = (b - t - 1) / 2;
  // Parameter t: (cx + rx cos t, cy - ry sin t), growing counterclockwise on
  // the screen. The ray through a point meets the ellipse at the t whose
  // (rx cos t, -ry sin t) points the same way (scaled by rx ry: no division).
  auto angle = [&](int x, int y) { return std::atan2(-(y - cy) * rx, (x - cx) * ry); };
  const double ts = angle(xs, ys);
  double te = angle(xe, ye);
  constexpr double kTwoPi = 6.283185307179586;
  if (d->arc_direction == PLAT_ARC_COUNTERCLOCKWISE) {
    if (te <= ts) te += kTwoPi;
  } else {
    if (te >= ts) te -= kTwoPi;
  }
  const double sweep = te - ts;
  // Chords of about two pixels; capped so a huge ellipse stays cheap (its
  // visible part is clipped by the line stepper).
  const double want = std::ceil(std::fabs(sweep) * std::max(rx, ry) / 2);
  const int segments = static_cast<int>(std::clamp(want, 1.0, 4096.0));
  auto at = [&](double t) {
    return PlatPoint{saturate_int(std::floor(cx + rx * std::cos(t) + 0.5)),
                     saturate_int(std::floor(cy - ry * std::sin(t) + 0.5))};
  };
  int64_t pos = 0;
  PlatPoint prev = at(ts);
  for (int i = 1; i <= segments; ++i) {
    const PlatPoint p = at(i == segments ? te : ts + sweep * i / segments);
    if (p.x == prev.x && p.y == prev.y) continue;
    draw_line(L, prev, p, &pos, false);
    prev = p;
  }
  draw_line(L, prev, prev, &pos, true);
}

void plat_bit_blt(PlatDC dst, int x, int y, int w, int h, PlatDC src, int sx, int sy) {
  PlatDCState* d = dc_get(dst);
  PlatDCState* s = dc_get(src);
  if (!d || !s) return;
  plat_surface_copy(d->surface, x, y, *s->surface, sx, sy, w, h, &d->clip);
}
