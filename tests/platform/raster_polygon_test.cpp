// Polygon fill: pixel centres inside, left and top edges in, right and bottom
// out, even-odd; shared edges split exactly; any input is safe.

#include <climits>
#include <cmath>

#include "tests/platform/raster_test_util.h"

namespace {

// Draws polygons into small surfaces and compares the pixels that took the colour with a hand-made
// table, with reference_fill, or with a count of how often a group of triangles covered each
// pixel. The tests of the fill rule call plat_fill_polygon, mainly through fill_one; the last two
// draw mainly through a context, where pen, brush and clip take part. Each test has its own
// Canvas, and random shapes come from fixed seeds, so a failing shape comes back on every run.
constexpr PlatColor kFill = plat_rgb(200, 100, 50);

// Clearing first makes each result stand alone: kFill left by an earlier polygon would be counted
// as part of this one. The clip is the whole surface.
PixelSet fill_one(Canvas& c, const std::vector<PlatPoint>& p) {
  c.clear();
  plat_fill_polygon(&c.surface, {0, 0, c.surface.width, c.surface.height}, p.data(),
                    static_cast<int>(p.size()), kFill);
  return c.pixels(kFill);
}

TEST(RasterPolygon, TopLeftRuleOnSmallExactCases) {
  struct Case {
    const char* what;
    std::vector<PlatPoint> points;
    PixelSet expected;
  };
  // A pixel's centre is (x + 0.5, y + 0.5). For {0, 0}, {4, 0}, {0, 4} the long edge is x + y = 4:
  // pixel (1, 1) gives 1.5 + 1.5 = 3 and is in, while (2, 1) gives 2.5 + 1.5 = 4, right on the
  // edge, and is out.
  const Case cases[] = {
      {"2x2 square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"square listed clockwise the other way", {{0, 0}, {0, 2}, {2, 2}, {2, 0}},
       {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"one-row strip: bottom edge out", {{0, 0}, {3, 0}, {3, 1}, {0, 1}}, {{0, 0}, {1, 0}, {2, 0}}},
      {"hypotenuse through centres is a right edge: out",
       {{0, 0}, {4, 0}, {0, 4}},
       {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}}},
      {"lower-left half: diagonal is a right edge", {{0, 0}, {4, 4}, {0, 4}},
       {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}}},
      {"upper-right half: diagonal is a left edge",
       {{0, 0}, {4, 0}, {4, 4}},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}, {2, 2}, {3, 2}, {3, 3}}},
      {"unit triangle whose only centre lies on its right edge", {{0, 0}, {1, 0}, {0, 1}}, {}},
      {"unit triangle whose only centre lies on its left edge", {{1, 0}, {1, 1}, {0, 1}}, {{0, 0}}},
      {"thin sliver with no centre inside", {{0, 0}, {10, 1}, {0, 1}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {"zero area: repeated point", {{3, 3}, {8, 3}, {8, 3}}, {}},
      {"zero area: collinear", {{1, 1}, {5, 5}, {9, 9}}, {}},
      {"offset rectangle", {{5, 6}, {7, 6}, {7, 9}, {5, 9}}, {{5, 6}, {6, 6}, {5, 7}, {6, 7}, {5, 8}, {6, 8}}},
  };
  Canvas c(16, 16);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(fill_one(c, k.points), k.expected);
    // The reference is held to the same hand-made answers, because later tests compare against it
    // alone.
    EXPECT_EQ(reference_fill(k.points, {0, 0, 16, 16}), k.expected);
  }
}

TEST(RasterPolygon, FanOfTrianglesCoversItsHullExactlyOnce) {
  // A star-shaped ring around a centre, split into a fan; plus the same for a
  // jittered grid of quads each split into two triangles.
  Canvas c(96, 96);
  for (int seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    TestRandom rnd(seed);
    const PlatPoint centre{48, 48};
    std::vector<PlatPoint> ring;
    const int n = rnd.range(5, 40);
    for (int i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * i / n;
      const double r = rnd.range(8, 45);
      ring.push_back({48 + static_cast<int>(std::lround(r * std::cos(a))),
                      48 + static_cast<int>(std::lround(r * std::sin(a)))});
    }
    std::vector<int> count(96 * 96, 0);
    for (int i = 0; i < n; ++i) {
      // The modulo joins the last ring point to the first and so closes the fan. Neighbouring
      // triangles share the edge from the centre to a ring point, and a pixel centre on that edge
      // must go to exactly one of them.
      for (const auto& xy : fill_one(c, {centre, ring[i], ring[(i + 1) % n]}))
        ++count[xy.second * 96 + xy.first];
    }
    const PixelSet hull = fill_one(c, ring);
    int twice = 0, missing = 0, outside = 0;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) {
        const int k = count[y * 96 + x];
        const bool in = hull.count({x, y}) != 0;
        if (k > 1) ++twice;
        if (in && k == 0) ++missing;
        if (!in && k != 0) ++outside;
      }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_FALSE(hull.empty());
  }
}

TEST(RasterPolygon, JitteredGridOfSplitQuadsTilesWithoutGapOrOverlap) {
  Canvas c(80, 80);
  TestRandom rnd(7);
  const int nodes = 9, step = 8;
  PlatPoint g[nodes][nodes];
  for (int j = 0; j < nodes; ++j)
    for (int i = 0; i < nodes; ++i) {
      const bool border = i == 0 || j == 0 || i == nodes - 1 || j == nodes - 1;
      // Border nodes stay put, so the outline is an exact square. Inner nodes move by at most 3
      // against a step of 8, which leaves neighbours in a row or column at least 2 apart along it.
      g[j][i] = {6 + i * step + (border ? 0 : rnd.range(-3, 3)), 6 + j * step + (border ? 0 : rnd.range(-3, 3))};
    }
  std::vector<int> count(80 * 80, 0);
  for (int j = 0; j + 1 < nodes; ++j)
    for (int i = 0; i + 1 < nodes; ++i) {
      const PlatPoint p00 = g[j][i], p10 = g[j][i + 1], p01 = g[j + 1][i], p11 = g[j + 1][i + 1];
      for (const auto& tri : {std::vector<PlatPoint>{p00, p10, p01}, std::vector<PlatPoint>{p10, p01, p11}})
        for (const auto& xy : fill_one(c, tri)) ++count[xy.second * 80 + xy.first];
    }
  const int lo = 6, hi = 6 + (nodes - 1) * step;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      // With 9 nodes the square runs from 6 to 6 + 8 * 8 = 70. Columns and rows 6 to 69 are
      // covered once; 70 is the right and bottom edge, which is out.
      const int expected = (x >= lo && x < hi && y >= lo && y < hi) ? 1 : 0;
      ASSERT_EQ(count[y * 80 + x], expected) << x << "," << y;
    }
}

TEST(RasterPolygon, EvenOddLeavesTheCentreOfASelfIntersectingStarOpen) {
  // Five-pointed star drawn in one stroke: its pentagon overlaps twice.
  std::vector<PlatPoint> star;
  for (int i = 0; i < 5; ++i) {
    // The start angle points up, since y grows downwards. 2 * i % 5 gives 0, 2, 4, 1, 3, so each
    // stroke skips a corner and the edges cross.
    const double a = -1.5707963267948966 + 6.283185307179586 * (2 * i % 5) / 5;
    star.push_back({40 + static_cast<int>(std::lround(36 * std::cos(a))),
                    40 + static_cast<int>(std::lround(36 * std::sin(a)))});
  }
  Canvas c(80, 80);
  const PixelSet got = fill_one(c, star);
  EXPECT_EQ(got, reference_fill(star, {0, 0, 80, 80}));
  EXPECT_EQ(got.count({40, 40}), 0u) << "the doubly covered centre stays empty";
  EXPECT_EQ(got.count({40, 10}), 1u) << "the top point is filled";
  EXPECT_EQ(got.count({14, 60}), 0u);
}

TEST(RasterPolygon, RandomPolygonsMatchThePerPixelReference) {
  // Small ones take the word-mask path, large ones the edge-list path; both,
  // clipped and unclipped, must agree with the reference pixel for pixel.
  Canvas c(140, 100);
  for (int seed = 1; seed <= 240; ++seed) {
    SCOPED_TRACE(seed);
    TestRandom rnd(seed);
    const int n = seed % 4 == 0 ? 3 : seed % 4 == 1 ? 4 : rnd.range(3, 9);
    // The remainders by 4, 3 and 2 repeat together every 12 seeds, so each mix that occurs comes
    // up 20 times. A spread of 200 can put corners far outside the surface.
    const int spread = seed % 3 == 0 ? 200 : (seed % 3 == 1 ? 12 : 60);
    const int cx = rnd.range(0, 140), cy = rnd.range(0, 100);
    std::vector<PlatPoint> p;
    for (int i = 0; i < n; ++i) p.push_back({cx + rnd.range(-spread, spread), cy + rnd.range(-spread, spread)});
    // Left is at most 60 and right at least 70, top at most 40 and bottom at least 50, so the
    // random clip is never empty. Pixels drawn outside it fail too, as the whole surface is
    // scanned.
    const PlatRect clip = seed % 2 ? PlatRect{0, 0, 140, 100} : PlatRect{rnd.range(0, 60), rnd.range(0, 40), rnd.range(70, 140), rnd.range(50, 100)};
    c.clear();
    plat_fill_polygon(&c.surface, clip, p.data(), n, kFill);
    ASSERT_EQ(c.pixels(kFill), reference_fill(p, clip));
  }
}

TEST(RasterPolygon, HugeCoordinatesAreExactAndCheap) {
  struct Case {
    const char* what;
    std::vector<PlatPoint> points;
  };
  // With a corner at INT_MIN, doubled differences reach about 2^32 and their products about 2^64,
  // more than a signed 64-bit integer holds. This is why the reference needs its wider type.
  const Case cases[] = {
      {"corners at the int limits", {{INT_MIN, INT_MIN}, {INT_MAX, 3}, {INT_MIN, INT_MAX}}},
      {"thin wedge from far away", {{-2000000000, 10}, {30, 20}, {31, 24}}},
      {"skewed quad", {{INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {20, 50}, {10, 5}}},
      {"self-intersecting far out", {{INT_MIN, 0}, {INT_MAX, 60}, {INT_MAX, 0}, {INT_MIN, 60}}},
  };
  Canvas c(64, 64);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(fill_one(c, k.points), reference_fill(k.points, {0, 0, 64, 64}));
  }
  // Long, nearly parallel edges from about a million pixels away: the largest
  // coordinates the fast paths take, and just beyond them.
  for (int seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE(seed);
    TestRandom rnd(seed);
    // Odd seeds stay within 1048576, even seeds can reach 1048579. The second corner is always
    // inside the surface, so long edges meet where pixels are checked.
    const int far = seed % 2 ? (1 << 20) : (1 << 20) + 3;
    std::vector<PlatPoint> p = {{rnd.range(-far, far), rnd.range(-far, -far + 5)},
                                {rnd.range(0, 63), rnd.range(0, 63)},
                                {rnd.range(-far, far), rnd.range(far - 5, far)}};
    if (seed % 3 == 0) p.push_back({rnd.range(-far, far), rnd.range(-far, far)});
    ASSERT_EQ(fill_one(c, p), reference_fill(p, {0, 0, 64, 64}));
  }
}

TEST(RasterPolygon, DegenerateInputDrawsNothingAndNeverFails) {
  Canvas c(8, 8);
  c.brush(kFill);
  plat_select_pen(c.dc, c.pen(PLAT_PEN_NULL, 1, 0));
  const PlatPoint p[3] = {{1, 1}, {6, 1}, {1, 6}};
  plat_polygon(c.dc, p, 0);
  plat_polygon(c.dc, p, 1);
  plat_polygon(c.dc, p, 2);
  plat_polygon(c.dc, nullptr, 3);
  plat_polygon(c.dc, p, -5);
  plat_polygon(0, p, 3);
  plat_polygon(12345, p, 3);
  EXPECT_TRUE(c.lit().empty());
  // p holds three points and the first polygon uses them all. Going on past the -1 would read
  // points beyond the array.
  const int counts[3] = {3, -1, 3};
  plat_poly_polygon(c.dc, p, counts, 3);  // stops at the bad count: only the first one
  EXPECT_FALSE(c.lit().empty());

  // A 0 x 0 surface and a clip outside the surface.
  PlatSurface empty;
  plat_surface_resize(&empty, 0, 0);
  plat_fill_polygon(&empty, {0, 0, 10, 10}, p, 3, kFill);
  PlatDC dc = plat_create_dc(&empty);
  plat_polygon(dc, p, 3);
  plat_rectangle(dc, 0, 0, 5, 5);
  plat_line_to(dc, 5, 5);
  plat_delete_dc(dc);
  c.clear();
  const PlatRect away{100, 100, 200, 200};
  plat_set_clip_rect(c.dc, &away);
  plat_polygon(c.dc, p, 3);
  EXPECT_TRUE(c.lit().empty());
}

TEST(RasterPolygon, PolygonFillsWithTheBrushAndOutlinesWithThePen) {
  Canvas c(12, 12);
  const PlatColor pen = plat_rgb(255, 0, 0), brush = plat_rgb(0, 0, 255);
  c.pen(PLAT_PEN_SOLID, 1, pen);
  c.brush(brush);
  const PlatPoint p[4] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
  plat_polygon(c.dc, p, 4);
  // The closed outline runs through the four corners, all edge pixels drawn.
  PixelSet outline;
  for (int i = 2; i <= 8; ++i) outline.insert({{i, 2}, {i, 8}, {2, i}, {8, i}});
  EXPECT_EQ(c.pixels(pen), outline);
  // The fill covers columns and rows 2 to 7, which is 36 pixels; the outline takes row 2 and
  // column 2 from it, 11 pixels, and leaves 25. The outline's right and bottom sides, at 8, lie
  // outside the fill.
  EXPECT_EQ(c.pixels(brush).size(), 5u * 5u);
  EXPECT_EQ(c.at(5, 5), brush);

  // With the null brush only the outline; with the null pen only the fill.
  c.clear();
  PlatBrush none = plat_create_null_brush();
  PlatBrush old = plat_select_brush(c.dc, none);
  plat_polygon(c.dc, p, 4);
  EXPECT_EQ(c.pixels(pen), outline);
  EXPECT_TRUE(c.pixels(brush).empty());
  // Puts the blue brush back for the last check and takes the null brush out of the context before
  // it is deleted. Canvas deletes only brushes made through its own brush().
  plat_select_brush(c.dc, old);
  plat_delete_brush(none);
  c.clear();
  c.pen(PLAT_PEN_NULL, 1, pen);
  plat_polygon(c.dc, p, 4);
  EXPECT_TRUE(c.pixels(pen).empty());
  EXPECT_EQ(c.pixels(brush).size(), 36u);
}

}  // namespace
