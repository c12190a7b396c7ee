// Geometry of the compensation: corner polygons and element intersections.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/comp.h"

namespace {

// Checks the compensation geometry with hand-computed shapes in the XY plane. Two builders make
// line and arc segments, which the tests pass to the corner, intersection and parameter functions
// along with axis indices 0 and 1, so the first two coordinates span the plane. The intersection
// test is driven by a table whose rows are independent of each other.
NcCompSegment line(double x0, double y0, double x1, double y1) {
  NcCompSegment s;
  s.kind = 1;
  s.start[0] = x0, s.start[1] = y0, s.end[0] = x1, s.end[1] = y1;
  return s;
}

// Angles are in radians. The direction of travel comes from kind alone, so swapping a0 and a1
// without changing kind describes the complementary arc.
NcCompSegment arc(int kind, double cx, double cy, double r, double a0, double a1) {
  NcCompSegment s;
  s.kind = kind;
  s.centre[0] = cx, s.centre[1] = cy, s.radius = r;
  s.start[0] = cx + r * std::cos(a0), s.start[1] = cy + r * std::sin(a0);
  s.end[0] = cx + r * std::cos(a1), s.end[1] = cy + r * std::sin(a1);
  return s;
}

TEST(CompGeom, PolygonPointsOfOuterCorners) {
  double out[NC_CORNER_MOVES][3];
  // 90 degrees: one point where the offset lines meet, then the end.
  double p1[3] = {0, 5, 0}, p2[3] = {5, 0, 0}, c[3] = {0, 0, 0};
  // The tangent at p1 is y = 5 and the tangent at p2 is x = 5, so they meet at (5, 5). The
  // returned count includes the end point.
  ASSERT_EQ(2, nc_compute_arc_corners(p1, p2, c, 5, NC_ARC_CW, 0, 1, 2, out));
  EXPECT_NEAR(5, out[0][0], 1e-12);
  EXPECT_NEAR(5, out[0][1], 1e-12);
  // 135 degrees: two corner points, then the end.
  double q2[3] = {5 * std::cos(M_PI / 2 - 3 * M_PI / 4), 5 * std::sin(M_PI / 2 - 3 * M_PI / 4), 0};
  EXPECT_EQ(3, nc_compute_arc_corners(p1, q2, c, 5, NC_ARC_CW, 0, 1, 2, out));
  // Points closer than 0.001: only the end; a zero radius never divides.
  double near[3] = {0.0004, 5, 0};
  EXPECT_EQ(1, nc_compute_arc_corners(p1, near, c, 5, NC_ARC_CW, 0, 1, 2, out));
  EXPECT_EQ(1, nc_compute_arc_corners(p1, p2, c, 0, NC_ARC_CW, 0, 1, 2, out));
}

TEST(CompGeom, Intersections) {
  struct Case {
    const char* name;
    NcCompSegment e1, e2;
    int count, status;
    double x, y;
  } cases[] = {
      {"crossing lines", line(0, 0, 10, 0), line(5, -5, 5, 5), 1, 0, 5, 0},
      {"parallel lines", line(0, 0, 10, 0), line(0, 1, 10, 1), 0, -2, 0, 0},
      {"lines meeting outside", line(0, 0, 1, 0), line(5, -5, 5, 5), 1, -1, 5, 0},
      {"zero-length line", line(1, 1, 1, 1), line(5, -5, 5, 5), 0, -2, 0, 0},
      {"line through an arc", line(-10, 0, 0, 0), arc(NC_ARC_CCW, 0, 0, 5, M_PI / 2, 3 * M_PI / 2), 1, 0, -5, 0},
      {"line missing an arc", line(-10, 9, 10, 9), arc(NC_ARC_CCW, 0, 0, 5, 0, M_PI), 0, 0, 0, 0},
      {"arc and line swapped", arc(NC_ARC_CCW, 0, 0, 5, M_PI / 2, 3 * M_PI / 2), line(-10, 0, 0, 0), 1, 0, -5, 0},
      {"two arcs", arc(NC_ARC_CCW, 0, 0, 5, 0, M_PI), arc(NC_ARC_CW, 6, 0, 5, M_PI, 0), 1, 0, 3, 4},
      {"concentric arcs", arc(NC_ARC_CCW, 0, 0, 5, 0, M_PI), arc(NC_ARC_CCW, 0, 0, 3, 0, M_PI), 0, -2, 0, 0},
      {"zero radius", arc(NC_ARC_CCW, 0, 0, 0, 0, M_PI), line(-10, 0, 10, 0), 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    NcCompIntersection x;
    nc_intersect_elements(k.e1, k.e2, 0, 1, 2, &x);
    EXPECT_EQ(k.status, x.status);
    // Status -2 marks parallel, concentric or zero-length input, for which count is not checked.
    if (k.status != -2) {
      EXPECT_EQ(k.count, x.count);
    }
    // The circles of the two-arcs row cross at (3, 4) and (3, -4); only the first lies on both
    // upper halves.
    if (k.count == 1 && k.status == 0) {
      EXPECT_NEAR(k.x, x.point[0][0], 1e-9);
      EXPECT_NEAR(k.y, x.point[0][1], 1e-9);
    }
  }
}

TEST(CompGeom, ArcParameterCountsTheStartDirectionAsAFullTurn) {
  NcCompSegment half = arc(NC_ARC_CCW, 0, 0, 5, 0, M_PI);
  double at_start[3] = {5, 0, 0}, quarter[3] = {0, 5, 0};
  // The parameter is the swept angle divided by the arc's own sweep: 360 / 180 = 2 at the start,
  // 90 / 180 = 0.5 at the quarter point.
  EXPECT_NEAR(2.0, nc_comp_parameter(half, at_start, 0, 1), 1e-12);
  EXPECT_NEAR(0.5, nc_comp_parameter(half, quarter, 0, 1), 1e-12);
}

}  // namespace
