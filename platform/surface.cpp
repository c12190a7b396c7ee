/*
 * Rectangle arithmetic and pixel work on 32-bit surfaces held in plain memory. Fill and copy first
 * clip the requested area with the rectangle helpers or the same min/max steps, then write whole
 * pixels row by row through the stride. Because of that clipping, the row loops need no bounds
 * checks of their own.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cstring>

PlatRect plat_rect_union(const PlatRect& a, const PlatRect& b) {
  // Without these checks an all-zero rectangle would stretch the result to the origin.
  if (plat_rect_empty(a)) return b;
  if (plat_rect_empty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

PlatRect plat_rect_intersect(const PlatRect& a, const PlatRect& b) {
  PlatRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  // Every empty overlap comes back as all zeros, never with crossed edges.
  if (plat_rect_empty(r)) return {};
  return r;
}

void plat_surface_resize(PlatSurface* s, int width, int height) {
  s->width = std::max(0, width);
  s->height = std::max(0, height);
  s->stride = s->width * 4;
  // assign overwrites every byte, so the content is lost even when the size stays the same.
  s->pixels.assign(static_cast<size_t>(s->stride) * static_cast<size_t>(s->height), 0);
}

uint32_t plat_surface_pixel(PlatColor c) {
  // Little-endian word whose bytes in memory are B, G, R, 0.
  return static_cast<uint32_t>(plat_blue(c)) | (static_cast<uint32_t>(plat_green(c)) << 8) |
         (static_cast<uint32_t>(plat_red(c)) << 16);
}

void plat_surface_fill(PlatSurface* s, const PlatRect& r, PlatColor c) {
  PlatRect clip = plat_rect_intersect(r, PlatRect{0, 0, s->width, s->height});
  if (plat_rect_empty(clip)) return;
  uint8_t px[4] = {static_cast<uint8_t>(plat_blue(c)), static_cast<uint8_t>(plat_green(c)),
                   static_cast<uint8_t>(plat_red(c)), 0};
  for (int y = clip.top; y < clip.bottom; ++y) {
    uint8_t* row = s->pixels.data() + static_cast<size_t>(y) * s->stride;
    for (int x = clip.left; x < clip.right; ++x) memcpy(row + x * 4, px, 4);
  }
}

PlatColor plat_surface_get(const PlatSurface& s, int x, int y) {
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
  const uint8_t* p = s.pixels.data() + static_cast<size_t>(y) * s.stride + x * 4;
  return plat_rgb(p[2], p[1], p[0]);
}

void plat_surface_copy(PlatSurface* dst, int dx, int dy, const PlatSurface& src, int sx, int sy,
                       int w, int h, const PlatRect* dst_clip) {
  if (w <= 0 || h <= 0) return;
  // Work in 64 bits: positions near the int limits must not wrap.
  int64_t x0 = dx, y0 = dy, x1 = int64_t{dx} + w, y1 = int64_t{dy} + h;
  PlatRect lim{0, 0, dst->width, dst->height};
  // A clip that misses the surface turns lim into all zeros, which ends in the early return below.
  if (dst_clip) lim = plat_rect_intersect(lim, *dst_clip);
  x0 = std::max<int64_t>(x0, lim.left);
  y0 = std::max<int64_t>(y0, lim.top);
  x1 = std::min<int64_t>(x1, lim.right);
  y1 = std::min<int64_t>(y1, lim.bottom);
  // The matching source block must lie inside the source surface as well.
  const int64_t ox = int64_t{sx} - dx, oy = int64_t{sy} - dy;
  // Destination x reads source x + ox, so x must lie in [-ox, src.width - ox). With sx = -2 and dx
  // = 5, ox is -7 and the copy starts at x = 7, source column 0.
  x0 = std::max<int64_t>(x0, -ox);
  y0 = std::max<int64_t>(y0, -oy);
  x1 = std::min<int64_t>(x1, src.width - ox);
  y1 = std::min<int64_t>(y1, src.height - oy);
  if (x0 >= x1 || y0 >= y1) return;
  const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
  const bool same = dst == &src;
  // Overlapping rows of one surface: walk bottom-up when moving down.
  const bool upward = same && oy < 0;
  for (int64_t i = 0; i < y1 - y0; ++i) {
    // Moving rows 0-2 down by one top-down would overwrite row 1 before it is read; bottom-up
    // reads each row first.
    const int64_t y = upward ? y1 - 1 - i : y0 + i;
    uint8_t* d = dst->pixels.data() + static_cast<size_t>(y) * dst->stride + x0 * 4;
    const uint8_t* s = src.pixels.data() + static_cast<size_t>(y + oy) * src.stride + (x0 + ox) * 4;
    // memmove, because a sideways shift within one surface overlaps inside the row.
    memmove(d, s, bytes);
  }
}
