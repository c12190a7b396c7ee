// 32-bit drawing surfaces: the one pixel format shared by window surfaces, the
// off-screen image, printing, the clipboard and PNG capture.
//
// Layout: rows top-down, each pixel four bytes B, G, R, X (X unused, kept 0),
// `stride` bytes per row (at least width * 4). Colours of the system are
// PlatColor values (red in the low byte); plat_surface_pixel converts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/handles.h"

struct PlatRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool operator==(const PlatRect&) const = default;  // the same four edges
};

inline bool plat_rect_empty(const PlatRect& r) { return r.right <= r.left || r.bottom <= r.top; }
// Smallest rectangle holding both (an empty one adds nothing).
PlatRect plat_rect_union(const PlatRect& a, const PlatRect& b);
// Overlap of both; empty when they do not meet.
PlatRect plat_rect_intersect(const PlatRect& a, const PlatRect& b);

struct PlatSurface {
  int width = 0;
  int height = 0;
  int stride = 0;                // bytes per row
  std::vector<uint8_t> pixels;   // height * stride bytes
};

// Gives the surface the new size; its content is cleared to black. Negative
// sizes count as 0.
void plat_surface_resize(PlatSurface* s, int width, int height);
// The 4-byte value of a colour in the surface's byte order (B, G, R, X).
uint32_t plat_surface_pixel(PlatColor c);
// Fills the part of the rectangle that lies on the surface.
void plat_surface_fill(PlatSurface* s, const PlatRect& r, PlatColor c);
// Colour of one pixel (0 outside the surface).
PlatColor plat_surface_get(const PlatSurface& s, int x, int y);

// Row y of the surface as 32-bit pixels (no bounds check).
inline uint32_t* plat_surface_row(PlatSurface* s, int y) {
  return reinterpret_cast<uint32_t*>(s->pixels.data() + static_cast<size_t>(y) * s->stride);
}
inline const uint32_t* plat_surface_row(const PlatSurface& s, int y) {
  return reinterpret_cast<const uint32_t*>(s.pixels.data() + static_cast<size_t>(y) * s.stride);
}
// The colour of a 4-byte pixel value (the X byte ignored).
constexpr PlatColor plat_pixel_colour(uint32_t px) {
  return plat_rgb(static_cast<int>((px >> 16) & 255), static_cast<int>((px >> 8) & 255),
                  static_cast<int>(px & 255));
}

// Copies the w x h block whose top-left corner is (sx, sy) in src to (dx, dy) in
// dst. Only pixels that lie inside both surfaces, and inside `dst_clip` when it
// is given, are written; the rest of the block is skipped, so a source or
// destination partly (or wholly) outside is safe. Source and destination may be
// the same surface with overlapping blocks (the copy behaves as if through a
// temporary image).
void plat_surface_copy(PlatSurface* dst, int dx, int dy, const PlatSurface& src, int sx, int sy,
                       int w, int h, const PlatRect* dst_clip = nullptr);
