// Polygon fill rate of the software rasteriser: small random triangles, and the
// quads of a projected 1,001 x 1,001 work grid drawn in brush batches as the
// shaded render draws them. Reports polygons per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/raster.h"

namespace {

constexpr int kWidth = 1280, kHeight = 960;

// A 64-bit xorshift generator with a fixed seed, so that each run draws the same triangles. The
// state must never be set to 0, because shifts and XORs would keep it there.
struct Random {
  uint64_t s = 88172645463325252ull;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 16);
  }
  // Both ends are included: range(0, 4) takes next() modulo 5 and gives 0 to 4. hi must not be
  // below lo.
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};

// 250,000 triangles whose area is 3 to 6 pixels, anywhere on the surface.
const std::vector<PlatPoint>& small_triangles() {
  // Filled on the first call and then shared, so both triangle benchmarks time the same shapes and
  // neither times their generation.
  static std::vector<PlatPoint> pts;
  if (!pts.empty()) return pts;
  Random r;
  while (pts.size() < 3 * 250000) {
    // The corner stops 5 short of the size because offsets of up to 4 are added: 1275 + 4 = 1279,
    // the last column.
    const int x = r.range(0, kWidth - 5), y = r.range(0, kHeight - 5);
    const PlatPoint a{x + r.range(0, 4), y + r.range(0, 4)}, b{x + r.range(0, 4), y + r.range(0, 4)},
        c{x + r.range(0, 4), y + r.range(0, 4)};
    // The cross product of two edges is twice the area, which keeps the test in integers; abs
    // makes the winding irrelevant. Corners (0,0), (4,0), (0,3) give 12, an area of 6, and are
    // kept; (0,0), (4,0), (0,4) give 16 and are drawn again.
    const int twice_area = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    if (twice_area < 6 || twice_area > 12) continue;
    pts.push_back(a);
    pts.push_back(b);
    pts.push_back(c);
  }
  return pts;
}

void BM_SmallTrianglesOneCallEach(benchmark::State& state) {
  const std::vector<PlatPoint>& pts = small_triangles();
  PlatSurface s;
  plat_surface_resize(&s, kWidth, kHeight);
  PlatDC dc = plat_create_dc(&s);
  PlatPen null_pen = plat_create_pen(PLAT_PEN_NULL, 1, 0);
  PlatBrush brush = plat_create_solid_brush(plat_rgb(200, 120, 40));
  plat_select_pen(dc, null_pen);
  plat_select_brush(dc, brush);
  const int n = static_cast<int>(pts.size() / 3);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) plat_polygon(dc, &pts[3 * i], 3);
    // Makes the compiler treat the written pixels as observed, so the fills can't be optimised
    // away.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
  // The DC goes first, while the pen and brush selected into it still exist.
  plat_delete_dc(dc);
  plat_delete_pen(null_pen);
  plat_delete_brush(brush);
}
BENCHMARK(BM_SmallTrianglesOneCallEach)->Unit(benchmark::kMillisecond);

// Same triangles, pen and brush as the one-call case, so the difference between the two is the
// cost of the calls.
void BM_SmallTrianglesBatched(benchmark::State& state) {
  const std::vector<PlatPoint>& pts = small_triangles();
  PlatSurface s;
  plat_surface_resize(&s, kWidth, kHeight);
  PlatDC dc = plat_create_dc(&s);
  PlatPen null_pen = plat_create_pen(PLAT_PEN_NULL, 1, 0);
  PlatBrush brush = plat_create_solid_brush(plat_rgb(200, 120, 40));
  plat_select_pen(dc, null_pen);
  plat_select_brush(dc, brush);
  const int n = static_cast<int>(pts.size() / 3);
  // One array serves each batch, since each polygon has 3 points; 250,000 triangles make 2,500
  // calls.
  const std::vector<int> counts(100, 3);
  for (auto _ : state) {
    for (int i = 0; i < n; i += 100) plat_poly_polygon(dc, &pts[3 * i], counts.data(), std::min(100, n - i));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
  plat_delete_dc(dc);
  plat_delete_pen(null_pen);
  plat_delete_brush(brush);
}
BENCHMARK(BM_SmallTrianglesBatched)->Unit(benchmark::kMillisecond);

// The 1,001 x 1,001 nodes of a wavy work seen from azimuth 30, elevation 40,
// fitted into the surface; back to front by rows as the painter's order does.
const std::vector<PlatPoint>& projected_grid() {
  static std::vector<PlatPoint> nodes;
  if (!nodes.empty()) return nodes;
  const int n = 1001;
  const double az = 30 * 3.14159265358979 / 180, el = 40 * 3.14159265358979 / 180;
  // One cell edge comes to about 0.6 pixel (617 / 1000), so after rounding to whole pixels many
  // quads collapse to lines or points.
  const double zoom = 0.9 * kHeight / 1.4;
  nodes.resize(static_cast<size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = i / 1000.0 - 0.5, y = j / 1000.0 - 0.5;
      const double z = 0.05 * std::sin(9 * x) * std::cos(7 * y);
      const double sx = x * std::cos(az) - y * std::sin(az);
      const double sy = (x * std::sin(az) + y * std::cos(az)) * std::sin(el) + z * std::cos(el);
      // Surface y grows downwards, hence the minus: nodes with a larger j lie higher up and
      // farther away.
      nodes[static_cast<size_t>(j) * n + i] = {static_cast<int>(kWidth / 2 + zoom * sx),
                                               static_cast<int>(kHeight / 2 - zoom * sy)};
    }
  return nodes;
}

// Batch building and brush changes are inside the timed loop here, as part of the drawing cost.
void BM_ProjectedGridQuads(benchmark::State& state) {
  const std::vector<PlatPoint>& g = projected_grid();
  const int n = 1001;
  PlatSurface s;
  plat_surface_resize(&s, kWidth, kHeight);
  PlatDC dc = plat_create_dc(&s);
  PlatPen null_pen = plat_create_pen(PLAT_PEN_NULL, 1, 0);
  plat_select_pen(dc, null_pen);
  std::vector<PlatBrush> ramp;
  for (int k = 0; k < 50; ++k) ramp.push_back(plat_create_solid_brush(plat_rgb(100 + 3 * k, 90 + 2 * k, 60 + k)));
  std::vector<PlatPoint> batch;
  std::vector<int> counts;
  batch.reserve(304);
  for (auto _ : state) {
    // Batches of one brush of at most 300 points; the brush changes every
    // few cells, as a shaded relief does.
    int current = -1;
    // Draws with the brush selected at that moment, so it has to run before the next brush is
    // selected.
    auto flush = [&] {
      if (!counts.empty()) plat_poly_polygon(dc, batch.data(), counts.data(), static_cast<int>(counts.size()));
      batch.clear();
      counts.clear();
    };
    for (int j = n - 2; j >= 0; --j)
      for (int i = 0; i + 1 < n; ++i) {
        // The shade changes every 8 columns, so a batch closes at 8 quads (32 points), 125 batches
        // a row; the point limit matters only for longer runs.
        const int shade = ((i >> 3) + (j >> 4)) % 50;
        if (shade != current || batch.size() > 299 - 4) {
          flush();
          if (shade != current) plat_select_brush(dc, ramp[shade]);
          current = shade;
        }
        const size_t a = static_cast<size_t>(j) * n + i;
        // The corners go round the cell; swapping the last two would give a crossed, bow-tie
        // outline.
        batch.push_back(g[a]);
        batch.push_back(g[a + 1]);
        batch.push_back(g[a + n + 1]);
        batch.push_back(g[a + n]);
        counts.push_back(4);
      }
    // Draws the last run of row 0; batch and counts outlive the iteration, so it would otherwise
    // slip into the next one.
    flush();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{n - 1} * (n - 1));
  plat_delete_dc(dc);
  plat_delete_pen(null_pen);
  for (PlatBrush b : ramp) plat_delete_brush(b);
}
BENCHMARK(BM_ProjectedGridQuads)->Unit(benchmark::kMillisecond);

// The same grid thinned to cells of a few pixels (display step 8): larger quads.
void BM_ProjectedGridQuadsStep8(benchmark::State& state) {
  const std::vector<PlatPoint>& g = projected_grid();
  const int n = 1001, step = 8;
  PlatSurface s;
  plat_surface_resize(&s, kWidth, kHeight);
  PlatDC dc = plat_create_dc(&s);
  PlatPen null_pen = plat_create_pen(PLAT_PEN_NULL, 1, 0);
  PlatBrush brush = plat_create_solid_brush(plat_rgb(150, 140, 100));
  plat_select_pen(dc, null_pen);
  plat_select_brush(dc, brush);
  // Built once before the timed loop, so only the drawing is measured.
  std::vector<PlatPoint> quads;
  // Starts at 992 and ends at 0. As 1000 is a multiple of 8, the 125 x 125 quads cover the whole
  // grid; another step could leave a strip out.
  for (int j = n - 1 - step; j >= 0; j -= step)
    for (int i = 0; i + step < n; i += step) {
      const size_t a = static_cast<size_t>(j) * n + i, d = static_cast<size_t>(step) * n;
      quads.insert(quads.end(), {g[a], g[a + step], g[a + d + step], g[a + d]});
    }
  const int count = static_cast<int>(quads.size() / 4);
  // 75 quads are 300 points. The 15,625 quads make 208 full batches and a last one of 25, which
  // std::min cuts to size.
  const std::vector<int> counts(75, 4);
  for (auto _ : state) {
    for (int i = 0; i < count; i += 75) plat_poly_polygon(dc, &quads[4 * i], counts.data(), std::min(75, count - i));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
  plat_delete_dc(dc);
  plat_delete_pen(null_pen);
  plat_delete_brush(brush);
}
BENCHMARK(BM_ProjectedGridQuadsStep8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
