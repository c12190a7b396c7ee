// The machining-time model: profile times, single moves against the machine's
// rates and accelerations, merging of feed moves into runs, rapids, dwells,
// tool changes and the per-tool entries, and degenerate machine files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "config/controller.h"
#include "config/machine.h"
#include "config/settings.h"
#include "nc/nc.h"
#include "work/work.h"

namespace {

// Serves for seconds and millimetres alike. It is far below the 0.0009 s that one extra pair of
// ramps costs in the corner test, so a run wrongly split or joined still shows.
constexpr double kEps = 1e-6;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Puts the global machine, controller and interpreter state, the pending run and the totals back
// to a known start. The table tests call SetUp() again for each case, because the totals would
// otherwise add up from one case to the next.
class TimeModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_def = MachineDef{};
    define_settings = DefineSettings{};
    controller_def = ControllerDef{};
    nc_modal_state = NcModalState{};
    work_placement = WorkPlacementState{};
    nc_block_state = NcBlockState{};
    nc_move = NcMove{};
    nc_cycle_state = NcCycleState{};
    nc_clear_run_notes();
    nc_reset_machining_totals(1);
  }

  // One feed move of the current block from a to b at `feed`; arcs give their path length.
  void feed_move(int motion, const double a[3], const double b[3], double feed, double arc_length = 0,
                 const double* start_dir = nullptr, const double* end_dir = nullptr) {
    // Motion and feed reach the time model through the global block and modal state, not as
    // arguments, so both must be set before the accumulate call.
    nc_block_state.motion = motion;
    nc_modal_state.feed = feed;
    double d[3];
    for (int i = 0; i < 3; ++i) {
      nc_move.move_start[i] = a[i];
      nc_move.move_end[i] = b[i];
      d[i] = b[i] - a[i];
    }
    // Without an arc length the chord serves as the path and, below, as both directions, not
    // normalised. An arc has to bring its own directions: the chord of the half circle from (10,0)
    // to (-10,0) points along -X, while the path sets out along Y.
    double length = arc_length > 0 ? arc_length : std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    nc_accumulate_feed_move(length, start_dir ? start_dir : d, end_dir ? end_dir : d);
  }

  // Refers to the global totals, so it shows the current figures after each reset and flush
  // without being bound again.
  const MachiningTotals& t = machining_totals;
};

// ---- Profile ------------------------------------------------------------------------

TEST_F(TimeModelTest, ProfileTimes) {
  // Lengths are in mm and the start, cruise and end speeds in mm/s; the acceleration is a multiple
  // of 9800 mm/s^2.
  struct Case {
    const char* what;
    double length, vs, vm, ve, g, expected;
  };
  // Zero start and end speeds count as 10 mm/s. For 100 mm at 100 mm/s and 0.3 g each ramp takes
  // (100 - 10) / 2940 = 0.0306 s over 1.684 mm, which leaves 96.633 mm or 0.9663 s of cruise:
  // 1.02755 s in all. In the triangle case, 10 mm at 2450 mm/s^2 peaks at sqrt(100 + 2450 * 10) =
  // 156.8 mm/s, short of 400, so the time is 2 * (156.8 - 10) / 2450 = 0.1199 s.
  const Case cases[] = {
      {"cruise at the zero-speed floor: no ramps", 100, 0, 10, 0, 0.3, 10.0},
      {"ramps and a cruise", 100, 0, 100, 0, 0.3, 1.0275510204081633},
      {"too short for the cruise: triangle", 10, 0, 400, 0, 0.25, 0.11987254809271936},
      {"long rapid", 500, 0, 400, 0, 0.25, 1.405204081632653},
      {"zero length", 0, 0, 100, 0, 0.3, 0},
      {"negative length", -5, 0, 100, 0, 0.3, 0},
      {"zero acceleration: instant speed change", 100, 0, 50, 0, 0, 2.0},
      {"negative acceleration: instant", 100, 0, 50, 0, -1, 2.0},
      {"NaN acceleration: instant", 100, 0, 50, 0, kNaN, 2.0},
      {"zero cruise speed counts as 10", 100, 0, 0, 0, 0, 10.0},
      {"negative cruise speed counts as 10", 100, 0, -20, 0, 0, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(nc_trapezoid_time(c.length, c.vs, c.vm, c.ve, c.g), c.expected, kEps);
  }
}

TEST_F(TimeModelTest, ProfileIsNeverNegativeForStartSpeedsAboveTheCruise) {
  // A run that starts faster than it may cruise (the 10 mm/s floor above a slow feed).
  for (double l : {0.001, 0.1, 1.0, 100.0}) {
    SCOPED_TRACE(l);
    double time = nc_trapezoid_time(l, 0, 2, 0, 0.3);
    EXPECT_GT(time, 0);
    // The profile is nowhere faster than its 10 mm/s ends, so length / 10 is the least time
    // possible: 10 s for 100 mm.
    EXPECT_GE(time, l / 10);
  }
}

// ---- Single moves ---------------------------------------------------------------------

TEST_F(TimeModelTest, SingleMoveTimes) {
  struct Case {
    const char* what;
    int motion;
    double a[3], b[3];
    double feed;
    double arc_length;
    double expected;
  };
  const double half_circle = M_PI * 10;
  // Feeds are per minute: F6000 is 100 mm/s and the default limit of 10000 is 166.7 mm/s. A line
  // is timed along its dominant axis, with length and speed both projected on it: (30,40) at F600
  // becomes 40 mm at 8 mm/s, about 5 s, and the speed changes at the two ends add the last 0.00017
  // s.
  const Case cases[] = {
      {"100 mm along X at F600", NC_LINEAR, {0, 0, 0}, {100, 0, 0}, 600, 0, 10.0},
      {"100 mm along X at F6000", NC_LINEAR, {0, 0, 0}, {100, 0, 0}, 6000, 0, 1.0275510204081633},
      {"feed above MAXIMUM FEEDRATE runs at the limit", NC_LINEAR, {0, 0, 0}, {100, 0, 0}, 20000, 0,
       0.6500907029478458},
      {"feed at the limit", NC_LINEAR, {0, 0, 0}, {100, 0, 0}, 10000, 0, 0.6500907029478458},
      {"diagonal: the dominant axis Y moves 40 at 0.8 of the feed", NC_LINEAR, {0, 0, 0}, {30, 40, 0}, 600, 0,
       5.000170068027209},
      {"Z with its own acceleration", NC_LINEAR, {0, 0, 10}, {0, 0, 0}, 6000, 0, 0.1413265306122449},
      {"half circle at F1200 on its path with the X acceleration", NC_ARC_CCW, {10, 0, 0}, {-10, 0, 0}, 1200,
       half_circle, 1.5724970070670052},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // Differs from the 0.3 of X, so the Z case fails if another axis's acceleration is used: 10 mm
    // at 100 mm/s takes 0.1413 s with 1960 mm/s^2.
    machine_def.acceleration[2] = 0.2f;
    double dir[3] = {0, 1, 0};
    if (c.motion == NC_LINEAR) feed_move(c.motion, c.a, c.b, c.feed, c.arc_length);
    else feed_move(c.motion, c.a, c.b, c.feed, c.arc_length, dir, dir);
    // Feed moves wait in nc_time_run until something closes the run; before this call the totals
    // lack the move.
    nc_flush_time_run();
    EXPECT_NEAR(t.time_runs, c.expected, kEps);
    EXPECT_NEAR(t.time_feed, c.expected, kEps);
    EXPECT_NEAR(t.tool_time[0], c.expected, kEps);
    // Lengths are booked along the real path: the diagonal counts 50 mm although its time is taken
    // over 40 mm of Y.
    EXPECT_NEAR(t.length_runs, c.arc_length > 0 ? c.arc_length : std::hypot(c.b[0] - c.a[0], c.b[1] - c.a[1], c.b[2] - c.a[2]), kEps);
  }
}

TEST_F(TimeModelTest, FeedLimitOfTheSlowerAxisBoundsAnArc) {
  // An arc in the XY plane turns through Y as well: Y's lower limit caps its speed.
  machine_def.max_feedrate[1] = 3000;
  double a[3] = {10, 0, 0}, b[3] = {-10, 0, 0}, dir[3] = {0, 1, 0};
  feed_move(NC_ARC_CCW, a, b, 9000, M_PI * 10, dir, dir);
  nc_flush_time_run();
  EXPECT_NEAR(t.time_runs, nc_trapezoid_time(M_PI * 10, 0, 50, 0, 0.3), kEps);
}

TEST_F(TimeModelTest, RapidTimes) {
  struct Case {
    const char* what;
    double a[3], b[3];
    double expected;
  };
  const Case cases[] = {
      {"short rapid never reaches the rate", {0, 0, 0}, {10, 0, 0}, 0.11987254809271936},
      {"long rapid cruises", {0, 0, 0}, {500, 0, 0}, 1.405204081632653},
      {"the dominant axis alone is timed", {0, 0, 0}, {500, 100, 0}, 1.405204081632653},
      // Equal X and Y: timed along X; Z does not move and must not be taken.
      {"45 degrees in XY", {0, 0, 0}, {500, 500, 0}, 1.405204081632653},
      {"zero length", {5, 5, 5}, {5, 5, 5}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // 24000 mm/min is 400 mm/s. At 0.25 g the 500 mm rapid spends 65.3 mm in its two ramps and
    // cruises the other 434.7 mm, 1.4052 s in total.
    machine_def.rapid[0] = machine_def.rapid[1] = 24000;
    machine_def.rapid_acceleration[0] = machine_def.rapid_acceleration[1] = 0.25f;
    nc_add_rapid_time(c.a, c.b);
    double length = std::hypot(c.b[0] - c.a[0], c.b[1] - c.a[1], c.b[2] - c.a[2]);
    EXPECT_NEAR(t.time_rapid_moves, c.expected, kEps);
    EXPECT_NEAR(t.time_rapid, c.expected, kEps);
    EXPECT_NEAR(t.tool_time[0], c.expected, kEps);
    EXPECT_NEAR(t.length_rapid_moves, length, kEps);
    EXPECT_NEAR(t.length_rapid, length, kEps);
    EXPECT_NEAR(t.tool_length[0], length, kEps);
    // A rapid is booked at once, without a flush, and adds nothing to the feed runs.
    EXPECT_EQ(t.time_runs, 0);
  }
}

TEST_F(TimeModelTest, RapidAlongZUsesZRates) {
  // Z travels 100 mm against 3 and 4 mm, so its own 300 mm/s and 0.2 g apply.
  machine_def.rapid[2] = 18000;
  machine_def.rapid_acceleration[2] = 0.2f;
  double a[3] = {0, 0, 100}, b[3] = {3, 4, 0};
  nc_add_rapid_time(a, b);
  EXPECT_NEAR(t.time_rapid_moves, nc_trapezoid_time(100, 0, 300, 0, 0.2), kEps);
}

// ---- Runs -----------------------------------------------------------------------------

TEST_F(TimeModelTest, CollinearMovesOfOneFeedFormOneRun) {
  double p0[3] = {0, 0, 0}, p1[3] = {100, 0, 0}, p2[3] = {200, 0, 0};
  feed_move(NC_LINEAR, p0, p1, 1000);
  feed_move(NC_LINEAR, p1, p2, 1000);
  nc_flush_time_run();
  // One run has a single pair of ramps over the 200 mm; two separate runs would take about 0.0009
  // s longer.
  EXPECT_NEAR(t.time_runs, nc_trapezoid_time(200, 0, 1000 / 60.0, 0, 0.3), kEps);
  EXPECT_NEAR(t.length_runs, 200, kEps);
}

TEST_F(TimeModelTest, CornerBeyondTheSmoothAngleSplitsTheRun) {
  struct Case {
    const char* what;
    double degrees;
    bool split;
  };
  const Case cases[] = {{"1.5 degrees joins", 1.5, false}, {"3 degrees splits", 3.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    controller_def.smooth_angle = 2.0f;
    double r = c.degrees * M_PI / 180;
    double p0[3] = {0, 0, 0}, p1[3] = {100, 0, 0}, p2[3] = {100 + 100 * std::cos(r), 100 * std::sin(r), 0};
    feed_move(NC_LINEAR, p0, p1, 1000);
    feed_move(NC_LINEAR, p1, p2, 1000);
    nc_flush_time_run();
    // At 3 degrees X still dominates the second move, so its length and speed shrink by the
    // cosine, to 99.86 mm at 16.64 mm/s. The extra pair of ramps, about 0.0009 s, is what tells a
    // split result from a joined one.
    double v = 1000 / 60.0;
    // Split: two single moves, each timed along X (the second at cos of the corner).
    double split = nc_trapezoid_time(100, 0, v, 0, 0.3) +
                   nc_trapezoid_time(100 * std::cos(r), 0, v * std::cos(r), 0, 0.3);
    double joined = nc_trapezoid_time(200, 0, v, 0, 0.3);
    EXPECT_NEAR(t.time_runs, c.split ? split : joined, kEps);
    EXPECT_NEAR(t.length_runs, 200, kEps);
  }
}

TEST_F(TimeModelTest, FeedChangeAtASmoothCornerCarriesTheLowerFeed) {
  double p0[3] = {0, 0, 0}, p1[3] = {100, 0, 0}, p2[3] = {200, 0, 0};
  feed_move(NC_LINEAR, p0, p1, 1000);
  feed_move(NC_LINEAR, p1, p2, 500);
  // The run keeps its speeds in mm/min while nc_trapezoid_time takes mm/s, hence the divisions by
  // 60 below.
  EXPECT_NEAR(nc_time_run.start_speed, 500, kEps);  // the second run starts at 500
  nc_flush_time_run();
  double first = nc_trapezoid_time(100, 0, 1000 / 60.0, 500 / 60.0, 0.3);
  double second = nc_trapezoid_time(100, 500 / 60.0, 500 / 60.0, 0, 0.3);
  // An end speed that is low but not zero is used as it is: 8.33 mm/s gives 6.00116 s, where
  // raising it to 10 mm/s would give 6.0009 s.
  EXPECT_NEAR(first, 6.0011621315192745, kEps);
  EXPECT_NEAR(t.time_runs, first + second, kEps);
}

TEST_F(TimeModelTest, ZeroLengthDirectionIsASharpCorner) {
  double p0[3] = {0, 0, 0}, p1[3] = {100, 0, 0}, p2[3] = {200, 0, 0}, none[3] = {0, 0, 0};
  feed_move(NC_LINEAR, p0, p1, 1000);
  // The positions run straight on and the feeds are equal; just the direction vectors are zero.
  // They give no angle to judge, so the earlier run is closed and the new one starts from rest.
  feed_move(NC_LINEAR, p1, p2, 1000, 0, none, none);
  EXPECT_EQ(nc_time_run.move_count, 1);  // the first run was closed
  EXPECT_EQ(nc_time_run.start_speed, 0);
}

TEST_F(TimeModelTest, FeedsAtTheRapidThresholdCountAsRapid) {
  // The threshold itself lies on the rapid side, so a feed of exactly 5000 is booked as rapid time
  // and length. The right-angled corner keeps the two moves in separate runs, each booked by its
  // own feed.
  define_settings.rapid_feedrate = 5000;
  double p0[3] = {0, 0, 0}, p1[3] = {100, 0, 0}, p2[3] = {100, 50, 0};
  feed_move(NC_LINEAR, p0, p1, 5000);
  feed_move(NC_LINEAR, p1, p2, 1000);
  nc_flush_time_run();
  double fast = nc_trapezoid_time(100, 0, 5000 / 60.0, 0, 0.3);
  double slow = nc_trapezoid_time(50, 0, 1000 / 60.0, 0, 0.3);
  EXPECT_NEAR(t.time_runs, fast + slow, kEps);
  EXPECT_NEAR(t.time_rapid, fast, kEps);
  EXPECT_NEAR(t.time_feed, slow, kEps);
  EXPECT_NEAR(t.length_runs, 150, kEps);
  EXPECT_NEAR(t.length_rapid, 100, kEps);
  EXPECT_NEAR(t.length_feed, 50, kEps);
  EXPECT_NEAR(t.tool_feed_length[0], 50, kEps);
  EXPECT_NEAR(t.tool_length[0], 150, kEps);
  // The fast feed is part of the runs total and of time_rapid, but not of time_rapid_moves, which
  // takes rapids, dwells in G00 blocks and tool changes.
  EXPECT_EQ(t.time_rapid_moves, 0);
}

TEST_F(TimeModelTest, RigidTappingFeedIsSpeedTimesPitch) {
  nc_modal_state.rigid_tap = 1;
  nc_modal_state.tap_speed = 500;
  nc_modal_state.tap_feed = 1.25;
  nc_modal_state.feed = 99;
  // Cycle 84 gives 500 * 1.25 = 625. Under cycle 81 the rigid flag is still set, yet the modal
  // feed of 99 applies: flag and cycle must both match.
  nc_cycle_state.cycle_code = 84;
  EXPECT_NEAR(nc_block_feed(), 625, kEps);
  nc_cycle_state.cycle_code = 81;
  EXPECT_NEAR(nc_block_feed(), 99, kEps);
}

// ---- Dwells and tool changes ------------------------------------------------------------

TEST_F(TimeModelTest, DwellsByBlockKind) {
  struct Case {
    const char* what;
    double seconds;
    int rapid_block;
    double rapid_moves, rapid, runs, feed;
  };
  // A dwell goes to the totals of its block kind, and to the tool's time in both kinds. Zero,
  // negative and NaN seconds add nothing; a NaN let in would spoil each later sum.
  const Case cases[] = {
      {"in a G00 block", 2.5, 1, 2.5, 2.5, 0, 0},
      {"in a feed block", 2.5, 0, 0, 0, 2.5, 2.5},
      {"zero", 0, 0, 0, 0, 0, 0},
      {"negative", -3, 1, 0, 0, 0, 0},
      {"not a number", kNaN, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    nc_add_dwell_time(c.seconds, c.rapid_block);
    EXPECT_EQ(t.time_rapid_moves, c.rapid_moves);
    EXPECT_EQ(t.time_rapid, c.rapid);
    EXPECT_EQ(t.time_runs, c.runs);
    EXPECT_EQ(t.time_feed, c.feed);
    EXPECT_EQ(t.tool_time[0], c.rapid_moves + c.runs);
  }
}

TEST_F(TimeModelTest, DwellClosesThePendingRun) {
  double p0[3] = {0, 0, 0}, p1[3] = {100, 0, 0};
  feed_move(NC_LINEAR, p0, p1, 600);
  nc_add_dwell_time(1.0, 0);
  // The 10 s move is closed before the dwell is booked, which leaves an empty run and 10 + 1 = 11
  // s.
  EXPECT_EQ(nc_time_run.move_count, 0);
  EXPECT_NEAR(t.time_runs, 11.0, kEps);
}

TEST_F(TimeModelTest, ToolChangesStartEntriesOnlyAfterTime) {
  // Booked for both changes, the first included, hence 13 s below. The first one adds nothing to
  // the tool's own time, so the entry still counts as unused and is renamed.
  machine_def.tool_change_time = 6.5f;
  nc_add_tool_change(4);  // nothing done yet: the first entry becomes tool 4
  EXPECT_EQ(t.tool_count, 1);
  EXPECT_EQ(t.tool_sequence[0], 4);
  double p0[3] = {0, 0, 0}, p1[3] = {100, 0, 0};
  feed_move(NC_LINEAR, p0, p1, 600);
  nc_add_tool_change(7);  // closes tool 4's run, then a new entry
  EXPECT_EQ(t.tool_count, 2);
  EXPECT_EQ(t.tool_sequence[1], 7);
  EXPECT_NEAR(t.tool_time[0], 10.0, kEps);
  EXPECT_EQ(t.tool_time[1], 0);
  EXPECT_NEAR(t.time_rapid_moves, 13.0, kEps);  // changes are not tool time
  EXPECT_NEAR(t.time_rapid, 13.0, kEps);
}

TEST_F(TimeModelTest, BeyondTheLastToolEntryFiguresJoinEarlierEntries) {
  double p0[3] = {0, 0, 0}, p1[3] = {100, 0, 0};
  // 250 changes between tools 1..250, each with 100 mm of feed, then tool 3 again.
  for (int k = 1; k <= 250; ++k) {
    // Tool 1 renames the initial entry, so tool k sits at index k - 1 until the table is full.
    nc_add_tool_change(k);
    feed_move(NC_LINEAR, p0, p1, 600);
    nc_flush_time_run();
  }
  // Tool 3 has an entry at index 2 and its figures go there. Tools 201 to 250 have none, so theirs
  // join the last entry on top of tool 200's own 100 mm.
  nc_add_tool_change(3);
  feed_move(NC_LINEAR, p0, p1, 600);
  nc_flush_time_run();
  EXPECT_EQ(t.tool_count, NC_TOOL_ENTRIES);
  EXPECT_EQ(t.tool_sequence[NC_TOOL_ENTRIES - 1], 200);
  EXPECT_NEAR(t.tool_length[NC_TOOL_ENTRIES - 1], 51 * 100.0, kEps);  // tools 200..250
  EXPECT_NEAR(t.tool_length[2], 200.0, kEps);                       // tool 3 twice
  double sum = 0;
  for (int i = 0; i < NC_TOOL_ENTRIES; ++i) sum += t.tool_length[i];
  // Sharing entries must not lose or double any length.
  EXPECT_NEAR(sum, t.length_runs, kEps);
  EXPECT_NEAR(t.length_runs, 251 * 100.0, kEps);
  // The full table is noted once, not for each change beyond it.
  EXPECT_EQ(nc_run_notes.count, 1);
}

// ---- Degenerate machine files ---------------------------------------------------------

TEST_F(TimeModelTest, ZeroRatesAndAccelerationsGiveFiniteTimes) {
  struct Case {
    const char* what;
    float value;
  };
  const Case cases[] = {{"zero", 0.0f}, {"negative", -1.0f}, {"not a number", std::numeric_limits<float>::quiet_NaN()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (int i = 0; i < 3; ++i) {
      // Such a rapid rate counts as 10 mm/s and such an acceleration as an instant speed change,
      // so neither leads to a division by zero or a NaN.
      machine_def.rapid[i] = machine_def.rapid_acceleration[i] = c.value;
      machine_def.max_feedrate[i] = machine_def.acceleration[i] = c.value;
    }
    // A change time of this kind adds nothing, which leaves the rapid total at the 100 mm move
    // alone.
    machine_def.tool_change_time = c.value;
    double p0[3] = {0, 0, 0}, p1[3] = {100, 0, 0}, p2[3] = {100, 100, 0}, same[3] = {100, 100, 0};
    nc_add_rapid_time(p0, p1);
    feed_move(NC_LINEAR, p1, p2, 600);
    feed_move(NC_LINEAR, p2, same, 0);  // zero-length move at F0
    nc_add_tool_change(2);
    nc_flush_time_run();
    // Rapid at the 10 mm/s floor; feed 100 mm at 10 mm/s without ramps.
    EXPECT_NEAR(t.time_rapid_moves, 10.0, kEps);
    EXPECT_NEAR(t.time_runs, 10.0, kEps);
    EXPECT_TRUE(std::isfinite(t.time_rapid) && std::isfinite(t.time_feed));
    EXPECT_NEAR(t.time_rapid + t.time_feed, t.time_rapid_moves + t.time_runs, kEps);
  }
}

}  // namespace
