// PNG pictures of drawing surfaces: RGB rows written as an 8-bit RGB PNG, and
// a rectangle of a 32-bit surface captured into such rows.

#include <vector>

#include "files/opt_nc.h"
#include "platform/png.h"

namespace {
// Larger than any screen by far: a size beyond it is a caller's mistake, not a picture.
constexpr int64_t PNG_MAX_PIXELS = int64_t{1} << 27;
}  // namespace

int out_write_png(const std::string& path, const uint8_t* const* rows, int width, int height) {
  if (!rows || width <= 0 || height <= 0 || int64_t{width} * height > PNG_MAX_PIXELS) return 0;
  // The PNG encoder takes a surface (B, G, R, X per pixel).
  PlatSurface image;
  plat_surface_resize(&image, width, height);
  if (image.width != width || image.height != height) return 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rows[y];
    if (!src) return 0;
    uint8_t* dst = image.pixels.data() + static_cast<size_t>(y) * image.stride;
    for (int x = 0; x < width; ++x) {
      dst[4 * x] = src[3 * x + 2];
      dst[4 * x + 1] = src[3 * x + 1];
      dst[4 * x + 2] = src[3 * x];
      dst[4 * x + 3] = 0;
    }
  }
  return plat_surface_save_png(image, path);
}

int out_capture_window_png(const std::string& path, const PlatSurface& surface, int left, int top, int width,
                           int height) {
  if (width <= 0 || height <= 0 || int64_t{width} * height > PNG_MAX_PIXELS) return 0;
  // A plain copy into a top-down 32-bit image; the part of the rectangle off
  // the surface stays black.
  PlatSurface image;
  plat_surface_resize(&image, width, height);
  plat_surface_copy(&image, 0, 0, surface, left, top, width, height);
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * 3 * static_cast<size_t>(height));
  std::vector<const uint8_t*> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = image.pixels.data() + static_cast<size_t>(y) * image.stride;
    uint8_t* dst = bytes.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      dst[3 * x] = src[4 * x + 2];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x];
    }
    rows[static_cast<size_t>(y)] = dst;
  }
  return out_write_png(path, rows.data(), width, height);
}
