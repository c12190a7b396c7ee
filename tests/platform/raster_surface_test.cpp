// Surfaces: copies clipped to both sides, clip rectangles, resizing under a
// context, the status cell with its recorded text, and PNG output.

#include <png.h>

#include <climits>
#include <cmath>
#include <filesystem>

#include "platform/headless/text_recorder.h"
#include "platform/png.h"
#include "tests/platform/raster_test_util.h"
#include "tests/test_util.h"

namespace {

// Checks surfaces, contexts, recorded text and PNG files by reading results back and comparing
// them with values worked out in the test. On these small surfaces tag() gives each position its
// own colour, never black, so a copied pixel tells where it came from and an untouched one reads
// 0; paint_tags fills the source surfaces with it. The text tests read a recorder that keeps its
// list between calls, so they clear it before drawing. The PNG tests save a surface, decode the
// file with libpng and compare colours.
PlatColor tag(int x, int y) { return plat_rgb(x + 1, y + 1, 77); }

// Writes the rows directly, with no context or clip involved. plat_surface_pixel turns the colour
// into the stored form, so that plat_surface_get gives the tag back later.
void paint_tags(PlatSurface* s) {
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) plat_surface_row(s, y)[x] = plat_surface_pixel(tag(x, y));
}

TEST(RasterSurface, CopiesAreClippedToBothSurfacesAndTheDestinationClip) {
  struct Case {
    const char* what;
    int dx, dy, sx, sy, w, h;
    bool use_clip;
  };
  const Case cases[] = {
      {"inside both", 2, 3, 1, 1, 4, 4, false},
      {"source partly left of and above its surface", 5, 5, -3, -2, 8, 8, false},
      {"source partly right of and below its surface", 0, 0, 7, 6, 8, 8, false},
      {"destination partly outside", -4, 9, 0, 0, 10, 10, false},
      {"wholly outside", 50, 50, 0, 0, 5, 5, false},
      {"destination clip", 0, 0, 0, 0, 10, 10, true},
      {"negative size", 0, 0, 0, 0, -3, 4, false},
      {"int limits", INT_MAX - 2, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, false},
  };
  PlatSurface src;
  plat_surface_resize(&src, 10, 9);
  paint_tags(&src);
  const PlatRect clip{2, 3, 7, 12};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PlatSurface dst;
    plat_surface_resize(&dst, 12, 14);
    plat_surface_copy(&dst, k.dx, k.dy, src, k.sx, k.sy, k.w, k.h, k.use_clip ? &clip : nullptr);
    for (int y = 0; y < dst.height; ++y)
      for (int x = 0; x < dst.width; ++x) {
        // Needs 64 bits: with dy at INT_MIN, y - dy is already 2147483648 at y = 0, one more than
        // the largest int.
        const long long bx = static_cast<long long>(x) - k.dx, by = static_cast<long long>(y) - k.dy;
        const long long sx = k.sx + bx, sy = k.sy + by;
        // For dx = 5, sx = -3 and w = 8, column 7 gives sx = -1 and stays black, while column 8
        // gives sx = 0 and is the first one copied.
        bool copied = bx >= 0 && by >= 0 && bx < k.w && by < k.h && sx >= 0 && sy >= 0 &&
                      sx < src.width && sy < src.height;
        if (k.use_clip) copied = copied && x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
        ASSERT_EQ(plat_surface_get(dst, x, y), copied ? tag(static_cast<int>(sx), static_cast<int>(sy)) : 0u)
            << x << "," << y;
      }
  }
}

TEST(RasterSurface, OverlappingCopyWithinOneSurfaceActsThroughATemporary) {
  for (int dir = 0; dir < 4; ++dir) {
    SCOPED_TRACE(dir);
    PlatSurface s;
    plat_surface_resize(&s, 9, 9);
    paint_tags(&s);
    // The four rounds move the block left or right by 2 and up or down by 3. Moving up, row 6
    // lands on row 3, which must itself still reach row 0, so a copy that started at the bottom
    // would spoil it. Moving down, the last row falls on row 9, outside the surface, and is
    // skipped below.
    const int ox = dir % 2 ? 2 : -2, oy = dir / 2 ? 3 : -3;
    plat_surface_copy(&s, 2 + ox, 3 + oy, s, 2, 3, 5, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const int tx = 2 + ox + x, ty = 3 + oy + y;
        if (tx < 0 || ty < 0 || tx >= 9 || ty >= 9) continue;
        ASSERT_EQ(plat_surface_get(s, tx, ty), tag(2 + x, 3 + y));
      }
  }
}

TEST(RasterSurface, BitBltUsesTheDestinationClip) {
  Canvas a(8, 8), b(8, 8);
  paint_tags(&a.surface);
  const PlatRect clip{2, 2, 5, 5};
  plat_set_clip_rect(b.dc, &clip);
  EXPECT_EQ(plat_get_clip_rect(b.dc).right, 5);
  plat_bit_blt(b.dc, 0, 0, 8, 8, a.dc, 1, 0);
  // The clip leaves columns and rows 2 to 4, so 3 x 3 pixels. The source column is the destination
  // column plus 1.
  EXPECT_EQ(b.lit().size(), 9u);
  EXPECT_EQ(b.at(2, 2), tag(3, 2));
  plat_bit_blt(b.dc, 0, 0, 8, 8, 0, 0, 0);  // unknown source: nothing
}

TEST(RasterSurface, ClipFollowsTheSurfaceWhenItShrinks) {
  Canvas c(40, 40);
  const PlatRect clip{10, 10, 40, 40};
  plat_set_clip_rect(c.dc, &clip);
  c.pen(PLAT_PEN_SOLID, 2, plat_rgb(255, 255, 255));
  c.brush(plat_rgb(1, 2, 3));
  // The clip that was set still ends at 40, so drawing has to cut it to the new size or it would
  // write past the pixels. What remains is columns and rows 10 and 11.
  plat_surface_resize(&c.surface, 12, 12);  // behind the context's back
  const PlatPoint p[3] = {{0, 0}, {39, 0}, {39, 39}};
  plat_polygon(c.dc, p, 3);
  plat_rectangle(c.dc, 0, 0, 40, 40);
  plat_set_pixel(c.dc, 30, 30, 5);
  EXPECT_EQ(plat_get_clip_rect(c.dc).right, 12);
  EXPECT_FALSE(c.lit().empty());
  for (const auto& xy : c.lit()) {
    EXPECT_GE(xy.first, 10);
    EXPECT_GE(xy.second, 10);
  }
  // With no clip set, the limit must follow the surface when it grows as well.
  plat_set_clip_rect(c.dc, nullptr);
  plat_surface_resize(&c.surface, 20, 20);
  EXPECT_EQ(plat_get_clip_rect(c.dc).right, 20);
}

TEST(RasterText, StatusCellSplitsAtTabsAndDrawsItsFrame) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, unsigned>> parts;  // text and horizontal alignment
  };
  // Each of the first two tabs moves on to the next alignment: left, centre, right. Empty parts
  // record nothing, leading spaces stay, and a third tab belongs to the text, as in the part that
  // holds c and d.
  const Case cases[] = {
      {"plain", {{"plain", PLAT_DT_LEFT}}},
      {"\tControl Point", {{"Control Point", PLAT_DT_CENTRE}}},
      {"\t\t   12.500", {{"   12.500", PLAT_DT_RIGHT}}},
      {"\tWork\t", {{"Work", PLAT_DT_CENTRE}}},
      {"a\tb\tc\td", {{"a", PLAT_DT_LEFT}, {"b", PLAT_DT_CENTRE}, {"c\td", PLAT_DT_RIGHT}}},
      {"\t制御点座標値", {{"制御点座標値", PLAT_DT_CENTRE}}},
      {"", {}},
  };
  Canvas c(200, 40);
  plat_set_text_colour(c.dc, plat_rgb(9, 9, 9));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    plat_text_clear_recorded();
    plat_draw_status_cell(c.dc, {5, 5, 135, 20}, k.text, PLAT_SBT_POPOUT);
    const auto& calls = plat_text_recorded();
    ASSERT_EQ(calls.size(), k.parts.size());
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].text, k.parts[i].first);
      EXPECT_EQ(calls[i].format & 3, k.parts[i].second);
      EXPECT_TRUE(calls[i].format & PLAT_DT_VCENTRE);
      EXPECT_EQ(calls[i].bk_mode, PLAT_TRANSPARENT);
      EXPECT_EQ(calls[i].text_colour, kPlatFaceText);
      EXPECT_GE(calls[i].rect.left, 5);
      EXPECT_LE(calls[i].rect.right, 135);
    }
  }
  // The context's own text settings come back.
  EXPECT_EQ(plat_dc_state(c.dc)->text_colour, plat_rgb(9, 9, 9));
  EXPECT_EQ(plat_dc_state(c.dc)->bk_mode, PLAT_OPAQUE);

  // Raised: light top-left, shadow bottom-right; sunken the other way round.
  EXPECT_EQ(c.at(5, 5), kPlatFrameLight);
  // Right and bottom are exclusive: the cell ends at column 134 and row 19, and (135, 20) keeps
  // its black.
  EXPECT_EQ(c.at(134, 19), kPlatFrameShadow);
  EXPECT_EQ(c.at(60, 12), kPlatFaceColour);
  EXPECT_EQ(c.at(135, 20), 0u);
  plat_draw_status_cell(c.dc, {5, 5, 135, 20}, "", PLAT_SBT_SUNKEN);
  EXPECT_EQ(c.at(5, 5), kPlatFrameShadow);
  EXPECT_EQ(c.at(134, 19), kPlatFrameLight);
  plat_draw_status_cell(c.dc, {5, 5, 135, 20}, "", PLAT_SBT_NOBORDERS);
  EXPECT_EQ(c.at(5, 5), kPlatFaceColour);
  plat_draw_status_cell(c.dc, {5, 5, 5, 20}, "x", PLAT_SBT_POPOUT);  // empty cell: nothing
  plat_draw_status_cell(0, {5, 5, 50, 20}, "x", PLAT_SBT_POPOUT);
}

TEST(RasterText, RecorderPlacesAndMeasuresInItsCellFont) {
  Canvas c(100, 40);
  PlatFont f = plat_create_font("", 16, 400, false);
  EXPECT_EQ(plat_select_font(c.dc, f), 0);
  const PlatTextMetrics m = plat_get_text_metrics(c.dc);
  EXPECT_EQ(m.height, 16);
  EXPECT_EQ(m.ascent + m.descent, 16);
  // At height 16 a column is 8 wide, so three letters take 3 * 8 = 24.
  EXPECT_EQ(plat_get_text_extent(c.dc, "abc").cx, 24);
  EXPECT_EQ(plat_get_text_extent(c.dc, "精度").cx, 32);  // two columns each
  plat_text_clear_recorded();
  plat_draw_text(c.dc, "ab", {10, 0, 50, 30}, PLAT_DT_RIGHT | PLAT_DT_VCENTRE);
  plat_text_out(c.dc, 3, 4, "x");
  const auto& calls = plat_text_recorded();
  ASSERT_EQ(calls.size(), 2u);
  // Two letters are 16 wide, so right alignment puts them at 50 - 16 = 34; centring 16 in a height
  // of 30 gives a top of (30 - 16) / 2 = 7.
  EXPECT_EQ(calls[0].placed.left, 34);
  EXPECT_EQ(calls[0].placed.top, 7);
  EXPECT_EQ(calls[0].font, f);
  EXPECT_EQ(calls[1].kind, PLAT_TEXT_OUT);
  EXPECT_EQ(calls[1].placed.right, 11);
  // Takes the font out of the context before it is deleted.
  plat_select_font(c.dc, 0);
  plat_delete_font(f);
}

// Reads a PNG back through libpng's simple interface.
bool read_png(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
  png_image img{};
  // libpng wants the struct zeroed and its version set before the first call.
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  // Must come after the header is read, which fills in the file's own format, and before
  // PNG_IMAGE_SIZE, which depends on it. It asks for three bytes per pixel whatever the file
  // holds.
  img.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(img));
  // A row stride of 0 means rows packed without gaps, which the pixel index in the scene test
  // relies on.
  if (!png_image_finish_read(&img, nullptr, rgb->data(), 0, nullptr)) return false;
  *w = static_cast<int>(img.width);
  *h = static_cast<int>(img.height);
  return true;
}

TEST(RasterPng, SmallSceneIsWrittenAndReadsBack) {
  // A scene of the kinds of drawing the view makes: a shaded fan of
  // triangles, a dotted box, an arc, a status cell.
  Canvas c(160, 120);
  plat_fill_rect_colour(c.dc, {0, 0, 160, 120}, plat_rgb(30, 30, 60));
  c.pen(PLAT_PEN_NULL, 1, 0);
  for (int i = 0; i < 24; ++i) {
    // The end angle of one slice is the same expression as the start angle of the next, so their
    // rounded rim corners agree and no gap opens between them.
    const double a0 = 6.283185307179586 * i / 24, a1 = 6.283185307179586 * (i + 1) / 24;
    const PlatPoint t[3] = {{80, 65},
                            {80 + static_cast<int>(std::lround(45 * std::cos(a0))), 65 + static_cast<int>(std::lround(45 * std::sin(a0)))},
                            {80 + static_cast<int>(std::lround(45 * std::cos(a1))), 65 + static_cast<int>(std::lround(45 * std::sin(a1)))}};
    // The last slice gets 100 + 6 * 23 = 238 and 60 + 4 * 23 = 152, so the channels stay within a
    // byte.
    c.brush(plat_rgb(100 + 6 * i, 60 + 4 * i, 40));
    plat_polygon(c.dc, t, 3);
  }
  c.pen(PLAT_PEN_DOT, 2, plat_rgb(255, 0, 0));
  plat_set_bk_mode(c.dc, PLAT_TRANSPARENT);
  const PlatPoint box[5] = {{20, 25}, {140, 25}, {140, 112}, {20, 112}, {20, 25}};
  plat_polyline(c.dc, box, 5);
  c.pen(PLAT_PEN_SOLID, 1, plat_rgb(0, 255, 0));
  plat_arc(c.dc, 30, 30, 130, 108, 130, 69, 80, 30);
  plat_draw_status_cell(c.dc, {0, 0, 160, 15}, "\tscene", PLAT_SBT_POPOUT);

  TempDir dir;
  const std::string path = dir / "scene.png";
  ASSERT_EQ(plat_surface_save_png(c.surface, path), 1);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_png(path, &w, &h, &rgb));
  ASSERT_EQ(w, 160);
  ASSERT_EQ(h, 120);
  for (int y = 0; y < h; y += 7)
    for (int x = 0; x < w; x += 5) {
      const PlatColor v = c.at(x, y);
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      ASSERT_EQ(plat_rgb(p[0], p[1], p[2]), v) << x << "," << y;
    }
  // A copy for a person to look at, when the build folder is there.
  const std::string keep = std::string(MILVEX_SOURCE_DIR) + "/build";
  // The result is not checked, so failing to write this copy does not fail the test.
  if (std::filesystem::is_directory(keep)) plat_surface_save_png(c.surface, keep + "/raster_scene.png");
}

TEST(RasterPng, EmptySurfaceOrBadPathFailsAndLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir / "keep.png";
  // The two saves of an empty surface aim at this file, so its old text must still be there
  // afterwards.
  write_text(path, "old");
  PlatSurface empty;
  EXPECT_EQ(plat_surface_save_png(empty, path), 0);
  plat_surface_resize(&empty, 0, 5);
  EXPECT_EQ(plat_surface_save_png(empty, path), 0);
  EXPECT_EQ(read_text(path), "old");
  PlatSurface one;
  plat_surface_resize(&one, 1, 1);
  EXPECT_EQ(plat_surface_save_png(one, dir / "no/such/folder/x.png"), 0);
  std::string data;
  EXPECT_EQ(plat_surface_encode_png(one, &data), 1);
  // A PNG file starts with the byte 0x89, so the letters begin at index 1.
  EXPECT_EQ(data.substr(1, 3), "PNG");
}

}  // namespace
