// Shape keywords of the tool table: the kind each line is stored as and the
// values derived from it.
#include <cmath>

#include "tests/config/tool_test_util.h"

namespace {

using ToolKinds = ToolFilesTest;

struct ShapeCase {
  const char* line;  // the keywords after "MAGAZINE 01 "
  int kind;
  float d, c, e, f, a, j, s, u, w, l;
};

constexpr double kDeg = 0.0174532925199433;
// Diameter of a taper ball of corner radius 1 on a 3 degree flank: 2c(1 - sin S)/cos S.
const float kTaper3 = static_cast<float>(2 * (1 - std::sin(3 * kDeg)) / std::cos(3 * kDeg));

TEST_F(ToolKinds, ShapeKeywordsAndDerivedValues) {
  const ShapeCase cases[] = {
      // line                                  kind  D      c     e       f    A   J  S   U        W  L
      {"BALL 10, 60", TOOL_BALL, 10, 5, 0, 5, 0, 0, 0, 0, 0, 60},
      {"FLAT 12, 40", TOOL_FLAT, 12, 0, 0, 0, 0, 0, 0, 0, 0, 40},
      {"FLAT 3, 5 \"KEGAKI-01\"", TOOL_KEGAKI, 3, 0, 0, 0, 0, 0, 0, 0, 0, 5},
      {"FLAT 3, 5 \"kegaki\"", TOOL_FLAT, 3, 0, 0, 0, 0, 0, 0, 0, 0, 5},  // the name test is exact
      {"BULL 16, 2, 50", TOOL_BULL, 16, 2, 6, 2, 0, 0, 0, 0, 0, 50},
      {"BULL 16, 0, 50", TOOL_FLAT, 16, 0, 0, 0, 0, 0, 0, 0, 0, 50},
      {"BULL 16, -2, 50", TOOL_GENERAL, 16, -2, 0, 2, 0, 0, 0, 0, 0, 50},  // concave corner
      {"KEGAKI 0.5, 5", TOOL_KEGAKI, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 5},
      {"TAPERBALL 1, 3, 40", TOOL_TAPERBALL, kTaper3, 1, 0, 0, 0, 0, 3, 0, 0, 40},
      // U within the flank is kept; beyond the flank's diameter at L it is cut
      // back; below the corner's end it is raised.
      {"TAPERBALL 1, 3;5, 40", TOOL_TAPERBALL, kTaper3, 1, 0, 0, 0, 0, 3, 5, 0, 40},
      {"TAPERBALL 1, 3;8, 40", TOOL_TAPERBALL, kTaper3, 1, 0, 0, 0, 0, 3, 6.0905515f, 0, 40},
      {"TAPERBALL 1, 3;1, 40", TOOL_TAPERBALL, kTaper3, 1, 0, 0, 0, 0, 3, 1.9972591f, 0, 40},
      {"VERTICAL 20, 3, 10", TOOL_VERTICAL, 20, 0, 0, 0, 0, 0, 0, 0, 3, 10},
      {"OVALR 10, 3, 6, 1, 30", TOOL_OVAL, 10, 1, 6, 3, 0, 0, 0, 0, 0, 30},
      {"OVAL 10, 2, 6, 30", TOOL_OVAL, 10, 0, 6, 2, 0, 0, 0, 0, 0, 30},
      // T-THROW D, L, c, x, y: a ball when 2c = D, flat without corner, else bull-nose;
      // L is at least c.
      {"T-THROW 8, 20, 4, 7, 7", TOOL_BALL, 8, 4, 0, 4, 0, 0, 0, 0, 0, 20},
      {"T-THROW 10, 0.5, 2, 1, 1", TOOL_BULL, 10, 2, 3, 2, 0, 0, 0, 0, 0, 2},
      {"T-THROW 10, 20, 0, 1, 1", TOOL_FLAT, 10, 0, 5, 0, 0, 0, 0, 0, 0, 20},
      // RADIUS D, c, f: e = D/2 - c - sqrt(c^2 - (c - f)^2) when c > f, else D/2 - 2c; L = c.
      {"RADIUS 20, 4, 2", TOOL_RADIUS, 20, 4, 2.5358984f, 2, 0, 0, 0, 0, 0, 4},
      {"RADIUS 20, 2, 4", TOOL_RADIUS, 20, 2, 6, 4, 0, 0, 0, 0, 0, 2},
      // CUTTER D, c, e, f, A[;J], S[;U], L: classified into the simple kinds.
      {"CUTTER 10, 5, 0, 0, 0, 0, 30", TOOL_BALL, 10, 5, 0, 0, 0, 0, 0, 0, 0, 30},
      {"CUTTER 10, 0, 0, 0, 0, 0, 30", TOOL_FLAT, 10, 0, 0, 0, 0, 0, 0, 0, 0, 30},
      {"CUTTER 10, 2, 3, 2, 0, 0, 30", TOOL_BULL, 10, 2, 3, 2, 0, 0, 0, 0, 0, 30},
      {"CUTTER 0.828427, 1, 0, 1, 0, 45, 20", TOOL_TAPERBALL, 0.828427f, 1, 0, 1, 0, 0, 45, 0, 0, 20},
      {"CUTTER 0.9, 1, 0, 1, 0, 45, 20", TOOL_GENERAL, 0.9f, 1, 0, 1, 0, 0, 45, 0, 0, 20},
      {"CUTTER 10, -1, 0, 1, 0, 0, 30", TOOL_GENERAL, 10, -1, 0, 1, 0, 0, 0, 0, 0, 30},
      {"CUTTER 12, 0, 0, 0, 45;1, 0, 20", TOOL_GENERAL, 12, 0, 0, 0, 45, 1, 0, 0, 0, 20},
      // J is read only with a bottom angle, U only with a side angle.
      {"CUTTER 12, 0, 0, 0, 0;1, 0, 20", TOOL_FLAT, 12, 0, 0, 0, 0, 0, 0, 0, 0, 20},
      {"CUTTER 12, 0, 0, 0, 0, 0;9, 20", TOOL_FLAT, 12, 0, 0, 0, 0, 0, 0, 0, 0, 20},
      {"CUTTER 10, 1, 4, 1, 0, 10;30, 40", TOOL_GENERAL, 10, 1, 4, 1, 0, 0, 10, 24.106158f, 0, 40},
      {"CUTTER 10, 1, 4, 1, 0, 10;12, 40", TOOL_GENERAL, 10, 1, 4, 1, 0, 0, 10, 12, 0, 40},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.line);
    read_ttl(std::string("MAGAZINE 01 ") + c.line + "\n");
    const ToolRecord& r = tool(1);
    EXPECT_EQ(r.defined, 1);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_NEAR(r.diameter, c.d, 1e-5);
    EXPECT_NEAR(r.corner_radius, c.c, 1e-5);
    EXPECT_NEAR(r.corner_e, c.e, 1e-5);
    EXPECT_NEAR(r.corner_f, c.f, 1e-5);
    EXPECT_NEAR(r.bottom_angle, c.a, 1e-5);
    EXPECT_NEAR(r.tip_flat_diameter, c.j, 1e-5);
    EXPECT_NEAR(r.side_angle, c.s, 1e-5);
    EXPECT_NEAR(r.upper_diameter, c.u, 1e-4);
    EXPECT_NEAR(r.tip_width, c.w, 1e-5);
    EXPECT_NEAR(r.effective_length, c.l, 1e-5);
  }
}

TEST_F(ToolKinds, LaterShapeKeywordReplacesTheEarlierOne) {
  // A CUTTER with a taper, then a BALL on the same pocket: no angle or flank
  // value of the cutter survives.
  read_ttl("MAGAZINE 01 CUTTER 10, 1, 4, 1, 30;2, 10;12, 40\n BALL 6, 20\n");
  const ToolRecord& r = tool(1);
  EXPECT_EQ(r.kind, TOOL_BALL);
  EXPECT_EQ(r.bottom_angle, 0);
  EXPECT_EQ(r.tip_flat_diameter, 0);
  EXPECT_EQ(r.side_angle, 0);
  EXPECT_EQ(r.upper_diameter, 0);
}

TEST(ToolDerivedValues, TaperExtent) {
  struct Case {
    float d, c, a, s, l, u, expected;
  } cases[] = {
      {10, 1, 0, 10, 40, 12, 12},          // between the two bounds: kept
      {10, 1, 0, 10, 40, 30, 24.106158f},  // beyond the flank at L
      {10, 1, 0, 10, 40, 1, 10.291416f},   // inside the corner arc
      // A + S = 0 gives 45 degrees, whose tangent is exactly 1: the corner end is
      // the diameter itself and the flank does not grow.
      {10, 1, 0, 0, 40, 11, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u);
    float u = c.u;
    cfg_clamp_taper_extent(c.d, c.c, c.a, c.s, c.l, &u);
    EXPECT_NEAR(u, c.expected, 1e-4);
  }
}

TEST(ToolDerivedValues, RadiusOffsetPercentAreaAndPercentTest) {
  EXPECT_NEAR(cfg_radius_tool_offset(20, 4, 2), 6 - std::sqrt(12.0), 1e-12);
  EXPECT_DOUBLE_EQ(cfg_radius_tool_offset(20, 2, 4), 6);
  EXPECT_DOUBLE_EQ(cfg_radius_tool_offset(20, 3, 3), 4);  // c = f is not c > f
  // c > f with (c - f) larger than c cannot happen; the root never goes negative.
  EXPECT_NEAR(cfg_radius_tool_offset(20, 1, -5), 9, 1e-12);

  // v percent of a circle of diameter D: D*D*v*pi/400. 50 % of D 10 is 12.5 pi,
  // half the circle's area.
  float v = 50;
  cfg_scale_percent_area(&v, 10);
  EXPECT_NEAR(v, 12.5 * M_PI, 1e-4);

  EXPECT_EQ(cfg_has_percent_value("10%, 20"), 1);
  EXPECT_EQ(cfg_has_percent_value("10, 20%"), 0);
  EXPECT_EQ(cfg_has_percent_value("10%"), 0);  // no comma at all
  EXPECT_EQ(cfg_has_percent_value(""), 0);
}

}  // namespace
