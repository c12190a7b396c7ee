// Helpers of the rasteriser tests: a surface with a context, pixel sets, and a
// per-pixel reference of the polygon fill rule written independently of the
// scan converter.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/raster.h"

using PixelSet = std::set<std::pair<int, int>>;  // (x, y)

// A surface cleared to black with a context on it; the context and the objects
// made through it are deleted at the end.
struct Canvas {
  PlatSurface surface;
  PlatDC dc = 0;
  std::vector<PlatPen> pens;
  std::vector<PlatBrush> brushes;

  Canvas(int w, int h) {
    plat_surface_resize(&surface, w, h);
    dc = plat_create_dc(&surface);
  }
  ~Canvas() {
    plat_delete_dc(dc);
    for (PlatPen p : pens) plat_delete_pen(p);
    for (PlatBrush b : brushes) plat_delete_brush(b);
  }
  PlatPen pen(int style, int width, PlatColor c) {
    pens.push_back(plat_create_pen(style, width, c));
    plat_select_pen(dc, pens.back());
    return pens.back();
  }
  PlatBrush brush(PlatColor c) {
    brushes.push_back(plat_create_solid_brush(c));
    plat_select_brush(dc, brushes.back());
    return brushes.back();
  }
  void clear() { plat_surface_fill(&surface, {0, 0, surface.width, surface.height}, 0); }
  PlatColor at(int x, int y) const { return plat_surface_get(surface, x, y); }
  // Pixels of exactly this colour.
  PixelSet pixels(PlatColor c) const {
    PixelSet s;
    for (int y = 0; y < surface.height; ++y)
      for (int x = 0; x < surface.width; ++x)
        if (at(x, y) == c) s.insert({x, y});
    return s;
  }
  // Pixels that are not black.
  PixelSet lit() const {
    PixelSet s;
    for (int y = 0; y < surface.height; ++y)
      for (int x = 0; x < surface.width; ++x)
        if (at(x, y) != 0) s.insert({x, y});
    return s;
  }
};

// Pixel (x, y) is inside the polygon when an odd number of its edges pass at
// or left of the pixel's centre on the centre's row; each edge is taken
// top-down, covering the rows ya <= y < yb. Exact in 128 bits for any ints.
inline bool reference_inside(const std::vector<PlatPoint>& p, int x, int y) {
  bool in = false;
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    __int128 xa = p[i].x, ya = p[i].y, xb = p[(i + 1) % n].x, yb = p[(i + 1) % n].y;
    if (ya == yb) continue;
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
    }
    if (y < ya || y >= yb) continue;
    // centre at or right of the crossing: (2x + 1 - 2xa) dy - dx (2y + 1 - 2ya) >= 0
    const __int128 e = (2 * static_cast<__int128>(x) + 1 - 2 * xa) * (yb - ya) -
                       (xb - xa) * (2 * static_cast<__int128>(y) + 1 - 2 * ya);
    if (e >= 0) in = !in;
  }
  return in;
}

inline PixelSet reference_fill(const std::vector<PlatPoint>& p, const PlatRect& area) {
  PixelSet s;
  if (p.size() < 3) return s;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (reference_inside(p, x, y)) s.insert({x, y});
  return s;
}

// Small deterministic generator (tests must not depend on the library's).
struct TestRandom {
  uint64_t state;
  explicit TestRandom(uint64_t seed) : state(seed * 2654435761u + 1) {}
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 11);
  }
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};
