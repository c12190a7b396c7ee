// Vector and rounding helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "config/controller.h"
#include "nc/nc.h"
#include "work/vector.h"

namespace {

TEST(CutRounding, HalfAwayFromZero) {
  struct Case {
    double x;
    int64_t r;
  };
  const Case cases[] = {{2.5, 3},   {-2.5, -3}, {0.49, 0},  {-0.49, 0}, {0.5, 1},   {-0.5, -1},
                        {1.4999, 1}, {0, 0},     {-0.0, 0},  {1e300, INT64_MAX}, {-1e300, INT64_MIN},
                        {std::numeric_limits<double>::infinity(), INT64_MAX},
                        {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(c.r, cut_round_half_away(c.x));
  }
}

TEST(CutRounding, ScaleToUnits) {
  controller_def = ControllerDef();
  EXPECT_EQ(0, cut_scale_to_units(-0.0004));
  EXPECT_EQ(-1, cut_scale_to_units(-0.0005));
  EXPECT_EQ(1235, cut_scale_to_units(1.2345));
  EXPECT_EQ(1001, cut_scale_to_units(1.0005));  // a decimal half is not lost to binary representation
  EXPECT_EQ(12, cut_scale_to_units_by(1.2345, 10));
  EXPECT_EQ(INT64_MAX, cut_scale_to_units(1e99));
}

// Lengths on 0.0005 mm steps in each UNIT against exact integer arithmetic.
TEST(CutRounding, RoundToUnitsInEachUnit) {
  for (int unit : {100, 1000, 10000}) {
    controller_def = ControllerDef();
    controller_def.unit = unit;
    for (int k = -40; k <= 40; ++k) {
      double mm = k * 0.0005;
      // k * 0.0005 mm = k * unit / 2000 increments; half away from zero in integers.
      int64_t num = static_cast<int64_t>(k) * unit;
      int64_t q = num / 2000, rem = num % 2000;
      int64_t expected = q;
      if (2 * (rem < 0 ? -rem : rem) >= 2000) expected += num > 0 ? 1 : -1;
      SCOPED_TRACE(testing::Message() << "unit " << unit << " k " << k);
      EXPECT_EQ(expected, nc_round_to_units(mm));
    }
  }
  controller_def = ControllerDef();
  EXPECT_EQ(0, nc_round_to_units(0));
  EXPECT_EQ(INT64_MAX, nc_round_to_units(1e99));
}

TEST(CutVectors, Arithmetic) {
  const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  double out[3];
  cut_add_vec3(a, b, out);
  EXPECT_EQ(7, out[1]);
  cut_sub_vec3(a, b, out);
  EXPECT_EQ(-3, out[2]);
  cut_cross_vec3(a, b, out);
  EXPECT_EQ(-3, out[0]);
  EXPECT_EQ(6, out[1]);
  EXPECT_EQ(-3, out[2]);
  EXPECT_EQ(32, cut_dot_vec3(a, b));
  const double p[3] = {3, 4, 0};
  EXPECT_EQ(5, cut_measure_vec3(p));
  EXPECT_DOUBLE_EQ(std::sqrt(27.0), cut_measure_distance(a, b));
}

// A point copy takes the three coordinates, leaves what follows them alone,
// and copies a point onto itself unchanged.
TEST(CutVector, CopyTakesThreeCoordinates) {
  const double from[3] = {1.5, -2.25, 1e300};
  double to[4] = {0, 0, 0, 7};
  cut_copy_vec3(to, from);
  EXPECT_EQ(1.5, to[0]);
  EXPECT_EQ(-2.25, to[1]);
  EXPECT_EQ(1e300, to[2]);
  EXPECT_EQ(7, to[3]);
  cut_copy_vec3(to, to);
  EXPECT_EQ(1.5, to[0]);
  EXPECT_EQ(-2.25, to[1]);
  EXPECT_EQ(1e300, to[2]);
}

TEST(CutVolume, TrapezoidWeights) {
  float base[9] = {}, cut[9] = {};
  cut[4] = -2;  // interior node
  EXPECT_DOUBLE_EQ(-2 * 0.25, cut_volume_change(cut, base, 3, 3, 0.25));
  cut[4] = 0;
  cut[0] = -2;  // corner node: a quarter
  EXPECT_DOUBLE_EQ(-0.5 * 0.25, cut_volume_change(cut, base, 3, 3, 0.25));
  EXPECT_EQ(0, cut_volume_change(cut, nullptr, 3, 3, 0.25));
}

}  // namespace
