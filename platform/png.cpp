// PNG encoding through libpng, into memory, then one atomic file write.

#include "platform/png.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "platform/files.h"

namespace {

// Receives each piece of the encoded file from libpng in order; the io pointer is the caller's
// string, set by png_set_write_fn.
void append_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), size);
}

// Must be given although memory needs no flushing: for a null flush function libpng falls back to
// its stdio one, which would take the string for a FILE.
void no_flush(png_structp) {}

// libpng reports errors by longjmp: this frame holds no object with a
// destructor, the row buffer and the output belong to the caller.
bool encode_rows(const PlatSurface& s, std::string* out, png_bytep row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Comes before the first call that can fail in the encoding; an error in any later one lands
  // here with a nonzero value.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, append_bytes, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < s.height; ++y) {
    // Rows are stride bytes apart, which may be more than 4 * width.
    const uint8_t* src = s.pixels.data() + static_cast<size_t>(y) * s.stride;
    for (int x = 0; x < s.width; ++x) {
      // Swaps blue-first pixels to RGB and drops the fourth byte: 33 22 11 00 becomes 11 22 33.
      row[3 * x] = src[4 * x + 2];
      row[3 * x + 1] = src[4 * x + 1];
      row[3 * x + 2] = src[4 * x];
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

int plat_surface_encode_png(const PlatSurface& surface, std::string* out) {
  out->clear();
  if (surface.width <= 0 || surface.height <= 0 ||
      surface.pixels.size() < static_cast<size_t>(surface.stride) * surface.height)
    return 0;
  std::vector<png_byte> row(static_cast<size_t>(surface.width) * 3);
  if (!encode_rows(surface, out, row.data())) {
    // An error midway leaves the rows encoded so far in the string.
    out->clear();
    return 0;
  }
  return 1;
}

int plat_surface_save_png(const PlatSurface& surface, const std::string& path) {
  std::string data;
  // The file is touched only once the whole image is encoded.
  if (!plat_surface_encode_png(surface, &data)) return 0;
  return plat_write_file_atomic(path, data) == PLAT_WRITE_OK ? 1 : 0;
}
