// The removed volume and its moment of a step whose tip goes far below the
// work: no node loses more than the work's height, so a plunge to any depth
// removes what a plunge to the bottom removes, and the fixed-unit sums stay
// in range (the sanitizer build runs these steps and fails on an overflow).
#include "tests/work/work_test_util.h"

namespace {

class CutVolumeTest : public WorkTest {
 protected:
  // A flat tool of diameter 2 plunged at (5, 5) from above the block's top to
  // the tip height z in one step: the removed volume and moment.
  void plunge(double pitch, double top, double z, double* volume, double* moment) {
    const int n = static_cast<int>(std::lround(10 / pitch)) + 1;
    make_block(n, n, pitch, top);
    put_tool(2, TOOL_FLAT, 2);
    tool_table.limit[2].kind = 1;  // a tool with load limits sums the volume
    optimize_settings.torque = 1;  // and the moment
    select(2);
    place(5, 5, top + 1);
    step_to(5, 5, z, 1);
    *volume = cut_result.volume;
    *moment = cut_result.volume_moment;
    work_free_grids();
  }
};

}  // namespace

TEST_F(CutVolumeTest, APlungeBelowTheBottomRemovesTheWorksHeight) {
  double bottom_volume, bottom_moment;
  plunge(0.25, 10, 0, &bottom_volume, &bottom_moment);
  ASSERT_GT(bottom_volume, 0);
  ASSERT_GT(bottom_moment, 0);
  for (double z : {-5.0, -1e6, -1e9, -1e15, -1e300}) {
    SCOPED_TRACE(z);
    double volume, moment;
    plunge(0.25, 10, z, &volume, &moment);
    EXPECT_NEAR(volume, bottom_volume, bottom_volume * 1e-6);
    EXPECT_NEAR(moment, bottom_moment, bottom_moment * 1e-6);
  }
}

// A work so tall and coarse that one step's volume leaves the range of the
// fixed units: the sums stop at the range's end instead of wrapping round to
// a negative volume.
TEST_F(CutVolumeTest, AVolumeBeyondTheUnitsStopsAtTheirRange) {
  double volume, moment;
  plunge(0.5, 1e7, -1e9, &volume, &moment);
  EXPECT_GT(volume, 0);
  EXPECT_GT(moment, 0);
  EXPECT_LE(volume, 9.3e18 * CUT_VOLUME_UNIT);
  EXPECT_TRUE(std::isfinite(moment));
}

TEST(CutUnits, SumsSaturateAndConvertOnlyValuesInRange) {
  struct Case {
    int64_t sum;
    double add;
    int64_t want;
  } const cases[] = {
      {0, 2.5, 3},
      {0, -2.5, -3},
      {10, 1e30, INT64_MAX},
      {10, -1e30, INT64_MIN},
      {INT64_MAX - 1, 5.0, INT64_MAX},
      {INT64_MIN + 1, -5.0, INT64_MIN},
      {7, std::nan(""), 7},
      {7, HUGE_VAL, INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sum << " + " << c.add);
    EXPECT_EQ(cut_add_units(c.sum, c.add), c.want);
  }
  EXPECT_EQ(cut_add_units(INT64_MAX, INT64_MAX), INT64_MAX);
  EXPECT_EQ(cut_add_units(INT64_MIN, INT64_MIN), INT64_MIN);
  EXPECT_EQ(cut_add_units(INT64_MAX, INT64_MIN), -1);
}
