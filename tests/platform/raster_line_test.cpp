// Lines, polylines, pen styles and widths, arcs, rectangles and pixels.

#include <climits>
#include <string>

#include "tests/platform/raster_test_util.h"

namespace {

constexpr PlatColor kPen = plat_rgb(255, 0, 0);
constexpr PlatColor kBk = plat_rgb(0, 0, 255);

// The row's pixels from x0 to x1 as a string: '#' pen, '.' background colour,
// ' ' untouched.
std::string row_pattern(const Canvas& c, int y, int x0, int x1) {
  std::string s;
  for (int x = x0; x <= x1; ++x) {
    const PlatColor v = c.at(x, y);
    s += v == kPen ? '#' : v == kBk ? '.' : ' ';
  }
  return s;
}

TEST(RasterLine, LastPixelIsLeftOut) {
  struct Case {
    const char* what;
    PlatPoint a, b;
    PixelSet expected;
  };
  const Case cases[] = {
      {"right", {2, 5}, {6, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
      {"left", {6, 5}, {2, 5}, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}},
      {"down", {3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}}},
      {"up", {3, 4}, {3, 1}, {{3, 4}, {3, 3}, {3, 2}}},
      {"diagonal", {1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},
      {"shallow: halves round away from the start", {0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
      {"steep", {0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}}},
      {"zero length", {4, 4}, {4, 4}, {}},
      {"one step", {4, 4}, {5, 4}, {{4, 4}}},
  };
  Canvas c(10, 10);
  c.pen(PLAT_PEN_SOLID, 1, kPen);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.clear();
    plat_move_to(c.dc, k.a.x, k.a.y);
    plat_line_to(c.dc, k.b.x, k.b.y);
    EXPECT_EQ(c.lit(), k.expected);
    EXPECT_EQ(plat_dc_state(c.dc)->position.x, k.b.x);
  }
}

TEST(RasterLine, ClosedPolylineDrawsEachBorderPixelOnce) {
  Canvas c(10, 10);
  c.pen(PLAT_PEN_DOT, 1, kPen);
  plat_set_bk_colour(c.dc, kBk);
  const PlatPoint p[5] = {{1, 1}, {7, 1}, {7, 5}, {1, 5}, {1, 1}};
  plat_polyline(c.dc, p, 5);
  // Perimeter 20 pixels; dotted 3 on 3 off starting at (1, 1) clockwise: the
  // pattern does not restart at the corners: steps 0-2, 6-8, 12-14, 18-19.
  EXPECT_EQ(c.pixels(kPen).size() + c.pixels(kBk).size(), 20u);
  EXPECT_EQ(c.pixels(kPen).size(), 11u);
  EXPECT_EQ(row_pattern(c, 1, 1, 7), "###...#");
  EXPECT_EQ(c.at(7, 2), kPen);  // runs on round the corner: pattern pixels 6, 7, 8 on
  EXPECT_EQ(c.at(7, 3), kPen);
  EXPECT_EQ(c.at(7, 4), kBk);
}

TEST(RasterLine, PatternsRunOnAcrossSegmentsAndLineTos) {
  Canvas c(40, 6);
  c.pen(PLAT_PEN_DOT, 1, kPen);
  plat_set_bk_colour(c.dc, kBk);
  const PlatPoint dots[4] = {{0, 0}, {4, 0}, {5, 0}, {14, 0}};
  plat_polyline(c.dc, dots, 4);
  EXPECT_EQ(row_pattern(c, 0, 0, 14), "###...###...## ");

  // Line-tos continue the pattern; move-to starts it again.
  plat_move_to(c.dc, 0, 1);
  plat_line_to(c.dc, 2, 1);
  plat_line_to(c.dc, 7, 1);
  plat_move_to(c.dc, 7, 1);
  plat_line_to(c.dc, 12, 1);
  EXPECT_EQ(row_pattern(c, 1, 0, 12), "###...####.. ");

  c.pen(PLAT_PEN_DASH_DOT, 1, kPen);
  const PlatPoint dash[3] = {{0, 2}, {10, 2}, {30, 2}};
  plat_polyline(c.dc, dash, 3);
  EXPECT_EQ(row_pattern(c, 2, 0, 29), "#########......###......######");

  // Transparent background leaves the gaps alone.
  plat_set_bk_mode(c.dc, PLAT_TRANSPARENT);
  c.pen(PLAT_PEN_DOT, 1, kPen);
  const PlatPoint t[2] = {{0, 3}, {12, 3}};
  plat_polyline(c.dc, t, 2);
  EXPECT_EQ(row_pattern(c, 3, 0, 12), "###   ###    ");
}

TEST(RasterLine, WidthTwoAndTheNullPen) {
  Canvas c(12, 12);
  c.pen(PLAT_PEN_SOLID, 2, kPen);
  plat_move_to(c.dc, 2, 5);
  plat_line_to(c.dc, 6, 5);
  plat_move_to(c.dc, 9, 1);
  plat_line_to(c.dc, 9, 4);
  EXPECT_EQ(c.lit(), (PixelSet{{2, 5}, {3, 5}, {4, 5}, {5, 5}, {2, 6}, {3, 6}, {4, 6}, {5, 6},
                               {9, 1}, {9, 2}, {9, 3}, {10, 1}, {10, 2}, {10, 3}}));
  // A dotted width-2 pen doubles its pattern: 6 on, 6 off.
  c.clear();
  c.pen(PLAT_PEN_DOT, 2, kPen);
  plat_set_bk_mode(c.dc, PLAT_TRANSPARENT);
  plat_move_to(c.dc, 0, 0);
  plat_line_to(c.dc, 12, 0);
  EXPECT_EQ(row_pattern(c, 0, 0, 11), "######      ");
  EXPECT_EQ(row_pattern(c, 1, 0, 11), "######      ");

  c.clear();
  c.pen(PLAT_PEN_NULL, 1, kPen);
  plat_move_to(c.dc, 0, 0);
  plat_line_to(c.dc, 11, 11);
  const PlatPoint p[3] = {{0, 5}, {11, 5}, {5, 0}};
  plat_polyline(c.dc, p, 3);
  plat_arc(c.dc, 0, 0, 12, 12, 0, 0, 0, 0);
  PlatBrush none = plat_create_null_brush();
  plat_select_brush(c.dc, none);
  plat_polygon(c.dc, p, 3);
  plat_rectangle(c.dc, 1, 1, 9, 9);
  EXPECT_TRUE(c.lit().empty());
  plat_delete_brush(none);
}

TEST(RasterLine, ClippingNeverChangesWhichPixelsALineHas) {
  // Every line drawn through a clip rectangle lights exactly the pixels the
  // unclipped line lights inside it, pattern included.
  Canvas full(120, 90), part(120, 90);
  const PlatRect clip{30, 20, 85, 61};
  plat_set_clip_rect(part.dc, &clip);
  for (int seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE(seed);
    TestRandom rnd(seed);
    const int style = seed % 3 == 0 ? PLAT_PEN_SOLID : seed % 3 == 1 ? PLAT_PEN_DOT : PLAT_PEN_DASH_DOT;
    const int width = 1 + seed % 2;
    full.clear();
    part.clear();
    for (Canvas* c : {&full, &part}) {
      c->pen(style, width, kPen);
      plat_set_bk_colour(c->dc, kBk);
    }
    const PlatPoint p[3] = {{rnd.range(-10, 130), rnd.range(-10, 100)},
                            {rnd.range(-10, 130), rnd.range(-10, 100)},
                            {rnd.range(-10, 130), rnd.range(-10, 100)}};
    plat_polyline(full.dc, p, 3);
    plat_polyline(part.dc, p, 3);
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x) {
        const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
        ASSERT_EQ(part.at(x, y), inside ? full.at(x, y) : 0u) << x << "," << y;
      }
  }
}

TEST(RasterLine, HugeCoordinatesAreClippedNotStepped) {
  Canvas c(16, 16);
  c.pen(PLAT_PEN_DOT, 1, kPen);
  plat_set_bk_colour(c.dc, kBk);
  plat_move_to(c.dc, INT_MIN, INT_MIN);
  plat_line_to(c.dc, INT_MAX, INT_MAX);  // the main diagonal
  for (int k = 0; k < 16; ++k) {
    // Pixel k of the view is step k - INT_MIN of the line: pattern (k + 2^31) % 6.
    const long long step = static_cast<long long>(k) - INT_MIN;
    EXPECT_EQ(c.at(k, k), step % 6 < 3 ? kPen : kBk) << k;
  }
  EXPECT_EQ(c.lit().size(), 16u);
  c.clear();
  c.pen(PLAT_PEN_SOLID, 2, kPen);
  plat_move_to(c.dc, -2000000000, 7);
  plat_line_to(c.dc, 2000000000, 8);
  EXPECT_EQ(c.lit().size(), 32u);  // two rows across the view
}

TEST(RasterLine, ArcStartEndAndDirection) {
  Canvas c(12, 12);
  c.pen(PLAT_PEN_SOLID, 1, kPen);
  // Circle of radius 5 about (5, 5): rect [0, 11) x [0, 11).
  plat_arc(c.dc, 0, 0, 11, 11, 20, 5, 5, -30);  // from east to north
  EXPECT_EQ(c.at(10, 5), kPen) << "start pixel";
  EXPECT_EQ(c.at(5, 0), kPen) << "end pixel";
  for (const auto& xy : c.lit()) {
    EXPECT_GE(xy.first, 5);
    EXPECT_LE(xy.second, 5);
  }
  c.clear();
  EXPECT_EQ(plat_set_arc_direction(c.dc, PLAT_ARC_CLOCKWISE), PLAT_ARC_COUNTERCLOCKWISE);
  plat_arc(c.dc, 0, 0, 11, 11, 20, 5, 5, -30);  // the other three quarters
  EXPECT_EQ(c.at(10, 5), kPen);
  EXPECT_EQ(c.at(5, 0), kPen);
  EXPECT_EQ(c.at(5, 10), kPen);
  EXPECT_EQ(c.at(0, 5), kPen);
  EXPECT_NE(c.at(9, 2), kPen);  // the north-east quarter stays open
  EXPECT_NE(c.at(8, 1), kPen);
  c.clear();
  plat_arc(c.dc, 0, 0, 11, 11, 7, 3, 7, 3);  // equal rays: whole circle
  for (const auto& xy : PixelSet{{10, 5}, {5, 0}, {0, 5}, {5, 10}}) EXPECT_EQ(c.at(xy.first, xy.second), kPen);
  // An ellipse: start on the ray through a point off the axes.
  c.clear();
  plat_set_arc_direction(c.dc, PLAT_ARC_COUNTERCLOCKWISE);
  plat_arc(c.dc, 1, 3, 12, 8, 11, 5, 1, 5);  // upper half of an 11 x 5 ellipse
  EXPECT_EQ(c.at(11, 5), kPen);
  EXPECT_EQ(c.at(1, 5), kPen);
  EXPECT_EQ(c.at(6, 3), kPen);
  EXPECT_NE(c.at(6, 7), kPen);
  // Degenerate and huge rectangles are safe.
  plat_arc(c.dc, 5, 5, 5, 9, 0, 0, 1, 1);
  plat_arc(c.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 1, 1);
  plat_arc(c.dc, 3, 3, 4, 4, 3, 3, 3, 3);
  EXPECT_EQ(c.at(3, 3), kPen);
}

TEST(RasterLine, RectanglesFillsAndPixels) {
  Canvas c(12, 12);
  const PlatColor brush = plat_rgb(0, 255, 0);
  c.pen(PLAT_PEN_SOLID, 1, kPen);
  c.brush(brush);
  plat_rectangle(c.dc, 8, 7, 2, 1);  // corners in any order
  EXPECT_EQ(c.pixels(kPen).size(), 20u);
  EXPECT_EQ(c.pixels(brush).size(), 4u * 4u);
  EXPECT_EQ(c.at(2, 1), kPen);
  EXPECT_EQ(c.at(7, 6), kPen);
  EXPECT_EQ(c.at(8, 7), 0u);
  c.clear();
  c.pen(PLAT_PEN_NULL, 1, kPen);
  plat_rectangle(c.dc, 2, 1, 8, 7);
  EXPECT_EQ(c.pixels(brush).size(), 36u);

  c.clear();
  PlatBrush b = c.brush(brush);
  plat_fill_rect(c.dc, {3, 3, 3, 9}, b);  // empty
  plat_fill_rect(c.dc, {6, 6, 2, 2}, b);  // inverted
  EXPECT_TRUE(c.lit().empty());
  plat_fill_rect(c.dc, {-5, -5, 2, 3}, b);
  EXPECT_EQ(c.lit().size(), 6u);
  plat_set_pixel(c.dc, 11, 11, kPen);
  plat_set_pixel(c.dc, 12, 11, kPen);
  plat_set_pixel(c.dc, -1, 0, kPen);
  EXPECT_EQ(plat_get_pixel(c.dc, 11, 11), kPen);
  EXPECT_EQ(c.lit().size(), 7u);
}

TEST(RasterLine, SelectionReturnsTheOldObjectAndIgnoresBadHandles) {
  Canvas c(8, 8);
  PlatPen a = plat_create_pen(PLAT_PEN_SOLID, 1, kPen);
  PlatPen b = plat_create_pen(PLAT_PEN_DOT, 2, kBk);
  EXPECT_EQ(plat_select_pen(c.dc, a), 0);  // the context's own default pen
  EXPECT_EQ(plat_select_pen(c.dc, b), a);
  EXPECT_EQ(plat_select_pen(c.dc, 0), 0);
  EXPECT_EQ(plat_select_pen(c.dc, 99999), 0);
  EXPECT_EQ(plat_dc_state(c.dc)->pen, b);
  EXPECT_EQ(plat_create_pen(17, 1, 0), 0);
  // Deleting the selected pen leaves the context drawing with it.
  EXPECT_TRUE(plat_delete_pen(b));
  EXPECT_FALSE(plat_delete_pen(b));
  plat_move_to(c.dc, 0, 0);
  plat_line_to(c.dc, 3, 0);
  EXPECT_EQ(c.at(0, 0), kBk);
  EXPECT_EQ(plat_set_bk_mode(c.dc, 77), PLAT_OPAQUE);
  EXPECT_EQ(plat_set_bk_mode(c.dc, PLAT_TRANSPARENT), PLAT_OPAQUE);
  EXPECT_EQ(plat_set_text_colour(c.dc, kPen), plat_rgb(0, 0, 0));
  EXPECT_EQ(plat_set_bk_colour(c.dc, kPen), plat_rgb(255, 255, 255));
  plat_delete_pen(a);
  EXPECT_FALSE(plat_delete_brush(0));
  EXPECT_FALSE(plat_delete_dc(0));
}

}  // namespace
