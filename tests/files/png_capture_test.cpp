// PNG pictures of surfaces: the byte order of a capture, the rectangle, and
// writes that cannot be done.

#include <png.h>

#include <filesystem>
#include <vector>

#include "tests/files/opt_nc_test_util.h"

namespace {

using PngCapture = OptOutputTest;

// Asks libpng for plain RGB whatever the file holds, so rgb ends up as packed rows of three bytes
// per pixel, top row first. The size is handed out after a full read; on failure w and h keep
// their old values, though rgb may already be resized.
bool read_png(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  // The size macro counts with the format set just before, so the order matters: a 3 x 3 picture
  // needs 27 bytes here.
  rgb->resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgb->data(), 0, nullptr)) return false;
  *w = static_cast<int>(img.width);
  *h = static_cast<int>(img.height);
  return true;
}

// Surface pixels are four bytes wide, stored as blue, green, red; the fourth byte is left alone.
// The stride counts bytes, and x and y must lie on the surface because nothing here checks them.
void set_bytes(PlatSurface* s, int x, int y, uint8_t b, uint8_t g, uint8_t r) {
  uint8_t* p = s->pixels.data() + static_cast<size_t>(y) * s->stride + 4 * x;
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

TEST_F(PngCapture, OnePixelKeepsItsColour) {
  PlatSurface s;
  plat_surface_resize(&s, 4, 3);
  set_bytes(&s, 2, 1, 10, 20, 30);
  ASSERT_EQ(1, out_capture_window_png("one.png", s, 2, 1, 1, 1));
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_png("one.png", &w, &h, &rgb));
  EXPECT_EQ(1, w);
  EXPECT_EQ(1, h);
  EXPECT_EQ((std::vector<uint8_t>{30, 20, 10}), rgb);
}

TEST_F(PngCapture, ARectangleTopRowFirstAndBlackOffTheSurface) {
  PlatSurface s;
  plat_surface_resize(&s, 3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) set_bytes(&s, x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 200);
  // From (1, 0), 3 x 3: the right column and the bottom row lie off the surface.
  ASSERT_EQ(1, out_capture_window_png("rect.png", s, 1, 0, 3, 3));
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_png("rect.png", &w, &h, &rgb));
  ASSERT_EQ(3, w);
  ASSERT_EQ(3, h);
  // The loop stored x as blue and y as green, so a pixel reads back as 200, y, x: surface pixel
  // (1, 0) gives 200, 0, 1.
  const std::vector<uint8_t> expected = {
      200, 0, 1, 200, 0, 2, 0, 0, 0,  //
      200, 1, 1, 200, 1, 2, 0, 0, 0,  //
      0,   0, 0, 0,   0, 0, 0, 0, 0,
  };
  EXPECT_EQ(expected, rgb);
}

TEST_F(PngCapture, RgbRowsAreWrittenAsTheyStand) {
  const uint8_t row0[6] = {1, 2, 3, 4, 5, 6};
  const uint8_t row1[6] = {7, 8, 9, 10, 11, 12};
  const uint8_t* rows[2] = {row0, row1};
  ASSERT_EQ(1, out_write_png("rows.png", rows, 2, 2));
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_png("rows.png", &w, &h, &rgb));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), rgb);
}

TEST_F(PngCapture, EmptyOrFailedWritesLeaveNoFile) {
  PlatSurface s;
  plat_surface_resize(&s, 2, 2);
  EXPECT_EQ(0, out_capture_window_png("empty.png", s, 0, 0, 0, 5));
  EXPECT_EQ(0, out_capture_window_png("empty.png", s, 0, 0, 5, -1));
  EXPECT_EQ(0, out_capture_window_png("huge.png", s, 0, 0, 100000, 100000));
  EXPECT_EQ(0, out_capture_window_png(dir_ / "missing/x.png", s, 0, 0, 2, 2));
  write_text("kept.png", "earlier");
  plat_fault_set(PLAT_FAULT_DISK_FULL, 1);
  EXPECT_EQ(0, out_capture_window_png("kept.png", s, 0, 0, 2, 2));
  EXPECT_EQ("earlier", read_text("kept.png"));
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_.path())) {
    (void)e;
    ++files;
  }
  // What remains is kept.png; a temporary file left behind by the failed write would raise the
  // count.
  EXPECT_EQ(1, files);
}

}  // namespace
