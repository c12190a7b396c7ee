// Rapid legs: the path of a G00 move when the machine moves its axes on its
// own (equal axis speeds, per-axis rates and accelerations, an open order with
// material look-ahead over a small grid with a raised block), the conditions
// that keep a rapid straight, and the legs as the block step serves them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "config/controller.h"
#include "config/machine.h"
#include "tests/nc/step_test_util.h"
#include "tests/work/work_test_util.h"

namespace {

using Legs = std::vector<std::string>;

std::string point_text(const double p[3]) {
  auto g = [](double v) {
    if (std::fabs(v) < 5e-7) v = 0;
    return plat_format("%.6g", v);
  };
  return g(p[0]) + " " + g(p[1]) + " " + g(p[2]);
}

class RapidTest : public WorkTest {
 protected:
  void SetUp() override {
    WorkTest::SetUp();
    nc_test_reset();
    nc_transform_state = NcTransformState{};
    nc_rapid_profile = NcRapidProfile{};
  }
  void TearDown() override {
    nc_test_reset();
    nc_transform_state = NcTransformState{};
    WorkTest::TearDown();
  }

  // The legs planned for a rapid from `start` to `end` in `mode`, as texts.
  // ASYNC2 queues only the count; its legs are the positions served per step.
  Legs plan(int mode, const double start[3], const double end[3]) {
    double legs[NC_RAPID_LEGS][3] = {};
    int count = -1;
    nc_plan_rapid_legs(mode, start, end, &count, legs);
    EXPECT_GE(count, 0);
    EXPECT_LE(count, mode == G00_ASYNC2 ? NC_RAPID_LEGS_MAX : NC_RAPID_LEGS);
    Legs out;
    for (int i = 0; i < count; ++i) {
      if (mode == G00_ASYNC2) {
        double p[3];
        nc_axis_position_at_step(count, i + 1, p);
        out.push_back(point_text(p));
        if (i < NC_RAPID_LEGS) {
          EXPECT_EQ(out.back(), point_text(legs[i]));
        }
      } else if (i < NC_RAPID_LEGS) {
        out.push_back(point_text(legs[i]));
      }
    }
    if (count > 0) {
      EXPECT_EQ(point_text(end), out.back()) << "the last leg is the end point";
    }
    return out;
  }

  // 11 x 11 nodes at pitch 1, the floor at 0 and a raised block over
  // columns and rows 4..6 at height 5; the block's top is 10.
  void make_raised_block() {
    make_block(11, 11, 1.0, 10.0);
    for (int64_t i = 0; i < work_grid.cell_count; ++i) work_layers.z[i] = 0;
    for (int row = 4; row <= 6; ++row)
      for (int col = 4; col <= 6; ++col) work_layers.z[row * 11 + col] = 5;
  }

  void set_rates(double rx, double ry, double rz, double ax, double ay, double az) {
    machine_def.rapid[0] = static_cast<float>(rx);
    machine_def.rapid[1] = static_cast<float>(ry);
    machine_def.rapid[2] = static_cast<float>(rz);
    machine_def.rapid_acceleration[0] = static_cast<float>(ax);
    machine_def.rapid_acceleration[1] = static_cast<float>(ay);
    machine_def.rapid_acceleration[2] = static_cast<float>(az);
  }

  // The program traced through the block step with the given G00 mode.
  TraceResult run(const std::string& program, int mode, const double start[3] = nullptr) {
    TempDir dir;
    write_text(dir / "prog.nc", program);
    nc_test_reset();
    trace_apply_settings("decimal_point 3\n");
    controller_def.g00_mode = mode;
    nc_program.nc_path = dir / "prog.nc";
    for (int i = 0; i < 3; ++i) nc_move.move_end[i] = start ? start[i] : 0;
    return trace_run(1000);
  }
};

struct LegCase {
  const char* name;
  double start[3], end[3];
  Legs want;
};

// ---- Conditions that keep a rapid straight --------------------------------------------------------

TEST_F(RapidTest, RapidsThatStayStraight) {
  set_rates(20000, 10000, 5000, 1, 1, 1);
  pitch_settings.move_step = 1;
  const double s[3] = {0, 0, 0}, e[3] = {10, 4, -2};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int mode;
    double start[3], end[3];
  } cases[] = {
      {"LINE mode", G00_LINE, {0, 0, 0}, {10, 4, -2}},
      {"a mode value the controller does not know", 5, {0, 0, 0}, {10, 4, -2}},
      {"ASYNC1 zero-length rapid", G00_ASYNC1, {3, 3, 3}, {3, 3, 3}},
      {"ASYNC2 zero-length rapid", G00_ASYNC2, {3, 3, 3}, {3, 3, 3}},
      {"UNKNOWN zero-length rapid", G00_UNKNOWN, {3, 3, 3}, {3, 3, 3}},
      {"ASYNC1 one axis", G00_ASYNC1, {0, 0, 0}, {10, 0, 0}},
      {"ASYNC2 one axis", G00_ASYNC2, {0, 0, 0}, {0, 0, -10}},
      {"UNKNOWN one axis", G00_UNKNOWN, {0, 0, 0}, {0, 7, 0}},
      {"ASYNC1 equal distances in XY", G00_ASYNC1, {0, 0, 0}, {5, 5, 0}},
      {"ASYNC1 equal distances on all axes", G00_ASYNC1, {0, 0, 0}, {5, -5, 5}},
      {"a position that is not a number", G00_UNKNOWN, {nan, 0, 0}, {10, 4, -2}},
      {"an infinite end", G00_ASYNC1, {0, 0, 0}, {10, 4, std::numeric_limits<double>::infinity()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Legs{}, plan(c.mode, c.start, c.end));
  }
  // A coordinate rotation, from the G68 block to the G69 cancel, keeps every mode straight.
  for (int state : {1, 2, 3}) {
    SCOPED_TRACE(state);
    nc_transform_state.rotation_state = state;
    for (int mode : {G00_ASYNC1, G00_ASYNC2, G00_UNKNOWN}) EXPECT_EQ(Legs{}, plan(mode, s, e));
  }
  nc_transform_state.rotation_state = 0;
  // G00PATH LINE keeps rapids straight in the path display run modes only.
  controller_def.g00_path = 1;
  for (int mode : {RUN_TOOL_TIP_PATH, RUN_PROGRAMMED_PATH}) {
    run_state.run_mode = mode;
    EXPECT_EQ(Legs{}, plan(G00_ASYNC1, s, e));
  }
  for (int mode : {RUN_IDLE, RUN_REAL, RUN_SKIP, RUN_SHOW_RESULT}) {
    run_state.run_mode = mode;
    EXPECT_EQ(3u, plan(G00_ASYNC1, s, e).size());
  }
  controller_def.g00_path = 0;
  run_state.run_mode = RUN_TOOL_TIP_PATH;
  EXPECT_EQ(3u, plan(G00_ASYNC1, s, e).size());
  // A null output is refused without a crash.
  nc_plan_rapid_legs(G00_ASYNC1, s, e, nullptr, nullptr);
  int count = 7;
  nc_plan_rapid_legs(G00_ASYNC1, s, e, &count, nullptr);
  EXPECT_EQ(0, count);
}

// ---- ASYNC1: equal axis speeds ----------------------------------------------------------------------

TEST_F(RapidTest, EqualSpeedsArriveAxisByAxis) {
  const LegCase cases[] = {
      {"three distances", {0, 0, 0}, {10, 4, -2}, {"2 2 -2", "4 4 -2", "10 4 -2"}},
      {"two axes", {0, 0, 0}, {10, 4, 0}, {"4 4 0", "10 4 0"}},
      {"backwards on every axis", {10, 4, -2}, {0, 0, 0}, {"8 2 0", "6 0 0", "0 0 0"}},
      {"down: Z travels furthest", {0, 0, 10}, {3, 3, 0}, {"3 3 7", "3 3 0"}},
      {"up: Z travels furthest", {0, 0, 0}, {3, 3, 10}, {"3 3 3", "3 3 10"}},
      {"level: two equal, one longer", {0, 0, 5}, {4, 10, 5}, {"4 4 5", "4 10 5"}},
      {"two equal and a shorter one", {0, 0, 0}, {10, -10, 4}, {"4 -4 4", "10 -10 4"}},
      {"a longer one and two equal", {0, 0, 0}, {10, 4, 4}, {"4 4 4", "10 4 4"}},
      {"decimal distances", {1, 1, 1}, {1.1, 1.3, 1}, {"1.1 1.1 1", "1.1 1.3 1"}},
      {"distances a rounding apart", {0.1, 0.1, 0}, {0.4, 0.4000000000000001, 0}, {}},
  };
  for (const LegCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, plan(G00_ASYNC1, c.start, c.end));
  }
}

// ---- ASYNC2: per-axis rates and accelerations ---------------------------------------------------------

TEST_F(RapidTest, ProfilesWithTrapezoidsAndTriangles) {
  struct Case {
    const char* name;
    double rates[3], accel[3], move_step;
    double start[3], end[3];
    Legs want;
  } cases[] = {
      // X: 333.3 mm/s reached after 1/30 s; Y: 166.7 mm/s after 1/60 s, 0.6167 s in all.
      // The first leg at 0.06167 s: X 5.556 + 9.444 = 15, Y 1.389 + 7.5 = 8.889.
      {"trapezoids, X faster than Y",
       {20000, 10000, 10000},
       {10, 10, 10},
       10,
       {0, 0, 0},
       {100, 100, 0},
       {"15 8.88889", "35.5556 19.1667", "56.1111 29.4444", "76.6667 39.7222", "96.875 50", "100 60.2778",
        "100 70.5556", "100 80.8333", "100 91.1111", "100 100"}},
      // Triangles (100 mm/s^2): X 0.2 s, Y 0.2828 s; legs every 0.0707 s.
      {"triangles, the short axis first",
       {20000, 10000, 10000},
       {0.1, 0.1, 0.1},
       0.5,
       {0, 0, 0},
       {1, 2, 0},
       {"0.25 0.25", "0.828427 1", "1 1.75", "1 2"}},
      {"backwards",
       {20000, 10000, 10000},
       {0.1, 0.1, 0.1},
       0.5,
       {1, 2, 0},
       {0, 0, 0},
       {"0.75 1.75", "0.171573 1", "0 0.25", "0 0"}},
      {"two axes with equal distances and equal rates", {10000, 10000, 5000}, {1, 1, 1}, 1, {0, 0, 0}, {5, 5, 0}, {}},
      {"all axes equal", {10000, 10000, 10000}, {1, 1, 1}, 1, {0, 0, 0}, {10, 10, 10}, {}},
      {"equal rates, X and Y equal, Z moving less", {10000, 10000, 10000}, {1, 1, 1}, 1, {0, 0, 0}, {10, 10, 5},
       {}},
      {"X and Z equal with equal rates, Y moving less", {10000, 20000, 10000}, {1, 1, 1}, 1, {0, 0, 0},
       {10, 5, 10}, {}},
      {"one leg only: the move step is longer than the move", {20000, 10000, 10000}, {1, 1, 1}, 100,
       {0, 0, 0}, {10, 10, 0}, {}},
      {"a moving axis without a rapid rate", {20000, 0, 10000}, {1, 1, 1}, 1, {0, 0, 0}, {10, 10, 0}, {}},
      {"a moving axis without acceleration", {20000, 10000, 10000}, {1, 1, 0}, 1, {0, 0, 0}, {10, 10, 5}, {}},
      {"an idle axis without rates does not matter", {20000, 10000, 0}, {0.1, 0.1, 0}, 0.5, {0, 0, 0}, {1, 2, 0},
       {"0.25 0.25", "0.828427 1", "1 1.75", "1 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_rates(c.rates[0], c.rates[1], c.rates[2], c.accel[0], c.accel[1], c.accel[2]);
    pitch_settings.move_step = c.move_step;
    Legs got = plan(G00_ASYNC2, c.start, c.end);
    // The wanted legs give X and Y; Z stays 0 in these cases.
    Legs want;
    for (const std::string& w : c.want) want.push_back(w + " 0");
    EXPECT_EQ(want, got);
  }
}

TEST_F(RapidTest, ProfilesFollowTheSlowestAxisInTime) {
  // Equal rates, Y and Z travel less: they arrive first, so the path is no
  // straight line.
  set_rates(10000, 10000, 10000, 1, 1, 1);
  pitch_settings.move_step = 1;
  const double s[3] = {0, 0, 10}, e[3] = {10, 8, 5};
  Legs legs = plan(G00_ASYNC2, s, e);
  ASSERT_EQ(10u, legs.size());
  const NcRapidProfile& p = nc_rapid_profile;
  EXPECT_EQ(0, p.slowest_axis);
  EXPECT_NEAR(0.2, p.total_time[0], 1e-12);  // triangle: sqrt(10 / 1000) twice
  EXPECT_NEAR(2 * std::sqrt(0.008), p.total_time[1], 1e-12);
  EXPECT_NEAR(2 * std::sqrt(0.005), p.total_time[2], 1e-12);
  EXPECT_NEAR(0.02, p.step_time, 1e-12);
  double point[3];
  nc_axis_position_at_step(10, 8, point);  // 0.16 s: Z is down, X and Y are not there yet
  EXPECT_DOUBLE_EQ(5, point[2]);
  EXPECT_LT(point[0], 10);
  EXPECT_LT(point[1], 8);
  // Start, end and the ends of the index range.
  nc_axis_position_at_step(10, 0, point);
  EXPECT_EQ("0 0 10", point_text(point));
  nc_axis_position_at_step(10, 10, point);
  EXPECT_EQ("10 8 5", point_text(point));
  nc_axis_position_at_step(10, 99, point);
  EXPECT_EQ("10 8 5", point_text(point));
  nc_axis_position_at_step(0, 3, point);
  EXPECT_EQ("10 8 5", point_text(point));
  // Every axis moves monotonically towards its end.
  double prev[3] = {0, 0, 10};
  for (int i = 1; i <= 10; ++i) {
    nc_axis_position_at_step(10, i, point);
    EXPECT_GE(point[0], prev[0]);
    EXPECT_GE(point[1], prev[1]);
    EXPECT_LE(point[2], prev[2]);
    std::memcpy(prev, point, sizeof prev);
  }
}

// One leg per move step of the slowest axis: ceil(d / PITCH(MOVE)), bounded
// only against a runaway rapid; without a move step the point queue's size.
TEST_F(RapidTest, ProfilesPlanOneLegPerMoveStep) {
  set_rates(20000, 10000, 10000, 10, 10, 10);
  const double s[3] = {0, 0, 0}, e[3] = {100, 100, 0};
  const struct {
    double step;
    int legs;
  } cases[] = {{1.0, 100}, {0.5, 200}, {0.3, 334}, {1e-9, NC_RAPID_LEGS_MAX}, {0.0, NC_RAPID_LEGS},
               {-1.0, NC_RAPID_LEGS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    pitch_settings.move_step = c.step;
    double legs[NC_RAPID_LEGS][3] = {};
    int count = -1;
    nc_plan_rapid_legs(G00_ASYNC2, s, e, &count, legs);
    EXPECT_EQ(c.legs, count);
    // The first legs are also in the point list, the same as served.
    for (int i = 1; i <= NC_RAPID_LEGS; ++i) {
      double point[3];
      nc_axis_position_at_step(count, i, point);
      EXPECT_EQ(point_text(legs[i - 1]), point_text(point));
    }
    double last[3];
    nc_axis_position_at_step(count, count, last);
    EXPECT_EQ("100 100 0", point_text(last));
  }
}

TEST_F(RapidTest, PositionWithoutAPlannedProfileIsTheMovesEnd) {
  nc_move.end_point[0] = 4;
  nc_move.end_point[1] = 5;
  nc_move.end_point[2] = 6;
  double point[3] = {};
  nc_axis_position_at_step(3, 1, point);
  EXPECT_EQ("4 5 6", point_text(point));
}

// ---- UNKNOWN: both dog-legs, with material look-ahead ---------------------------------------------------

TEST_F(RapidTest, OpenPathOverARaisedBlock) {
  make_raised_block();
  const LegCase cases[] = {
      {"level above the block: both L-shaped paths",
       {0, 0, 8},
       {10, 10, 8},
       {"0 10 8", "10 10 8", "0 0 8", "10 0 8", "10 10 8"}},
      {"level below the block's top: through the block", {0, 0, 3}, {10, 10, 3}, {"4 4 3", "10 10 3"}},
      {"level, corners given the other way round", {10, 10, 3}, {0, 0, 3}, {"4 4 3", "0 0 3"}},
      {"down into the block's height: Z first, then through it",
       {0, 0, 20},
       {10, 10, 3},
       {"0 0 3", "4 4 3", "10 10 3"}},
      {"down to above the block: Z first, then both L-shaped paths",
       {0, 0, 20},
       {10, 10, 8},
       {"0 0 8", "0 10 8", "10 10 8", "0 0 8", "10 0 8", "10 10 8"}},
      {"up from the block's height: through it first, then Z",
       {0, 0, 3},
       {10, 10, 20},
       {"4 4 3", "10 10 3", "10 10 20"}},
      {"up beside the block: both L-shaped paths low, then Z",
       {0, 0, 1},
       {3, 3, 20},
       {"0 3 1", "3 3 1", "0 0 1", "3 0 1", "3 3 1", "3 3 20"}},
      {"down along X across the block's row", {0, 5, 20}, {10, 5, 3}, {"0 5 3", "4 5 3", "10 5 3"}},
      {"down along X between rows: Z first", {0, 5.5, 20}, {10, 5.5, 3}, {"0 5.5 3", "10 5.5 3"}},
      {"up along Y: Y first, low", {5, 0, 3}, {5, 10, 20}, {"5 4 3", "5 10 3", "5 10 20"}},
      {"the block's first node under the start: no standing leg", {4, 4, 20}, {10, 10, 3}, {"4 4 3", "10 10 3"}},
      {"outside the grid", {20, 20, 3}, {30, 30, 3}, {"20 30 3", "30 30 3", "20 20 3", "30 20 3", "30 30 3"}},
  };
  for (const LegCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, plan(G00_UNKNOWN, c.start, c.end));
  }
}

TEST_F(RapidTest, OpenPathLooksAtTheExecutedPosition) {
  make_raised_block();
  const double s[3] = {0, 0, 3}, e[3] = {10, 10, 3};
  const Legs corners = {"0 10 3", "10 10 3", "0 0 3", "10 0 3", "10 10 3"};
  const Legs through = {"4 4 3", "10 10 3"};
  struct Case {
    const char* name;
    double offset[3], shift, g43;
    int run_mode;
    Legs want;
  } cases[] = {
      {"a work offset moves the block away", {20, 0, 0}, 0, 0, RUN_REAL, corners},
      {"a work offset on the tool axis lifts the tip", {0, 0, 3}, 0, 0, RUN_REAL, corners},
      {"the tool's shift lowers the tip", {0, 0, 3}, 1.5, 0, RUN_REAL, through},
      {"an active length offset lifts the tip", {0, 0, 0}, 0, 2.5, RUN_REAL, corners},
      {"no material look-ahead in the path display modes", {0, 0, 0}, 0, 0, RUN_TOOL_TIP_PATH, corners},
      {"look-ahead in the result mode", {0, 0, 0}, 0, 0, RUN_SHOW_RESULT, through},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) work_placement.work_offset[i] = c.offset[i];
    current_tool.length_offset = static_cast<float>(c.shift);
    nc_modal_state.length_offset_sense = c.g43 != 0;
    nc_modal_state.length_offset = c.g43;
    run_state.run_mode = c.run_mode;
    EXPECT_EQ(c.want, plan(G00_UNKNOWN, s, e));
  }
}

TEST_F(RapidTest, OpenPathUnderAMirrorFindsTheMaterialWhereTheToolGoes) {
  make_raised_block();
  const double s[3] = {12, 4, 3}, e[3] = {8, 6, 3};
  // Unmirrored the rectangle lies beside the block.
  EXPECT_EQ((Legs{"12 6 3", "8 6 3", "12 4 3", "8 4 3", "8 6 3"}), plan(G00_UNKNOWN, s, e));
  // Mirrored about X = 6 it is executed over X 0..4: the node at X 4 is the
  // program's X 8.
  nc_transform_state.mirror_active = 1;
  nc_transform_state.mirror_axis[0] = 1;
  nc_transform_state.mirror_centre[0] = 6;
  EXPECT_EQ((Legs{"8 4 3", "8 6 3"}), plan(G00_UNKNOWN, s, e));
}

TEST_F(RapidTest, OpenPathWithoutAWorkAndOnATinyGrid) {
  const double s[3] = {0, 0, 3}, e[3] = {1, 1, -1};
  const Legs corners = {"0 0 -1", "0 1 -1", "1 1 -1", "0 0 -1", "1 0 -1", "1 1 -1"};
  EXPECT_EQ(corners, plan(G00_UNKNOWN, s, e));  // no work at all
  make_block(2, 2, 1.0, 0.0);
  EXPECT_EQ((Legs{"0 0 -1", "1 1 -1"}), plan(G00_UNKNOWN, s, e));  // the first node stands above -1
  const double away_s[3] = {-5, -5, 3}, away_e[3] = {-4, 7, 3};
  EXPECT_EQ((Legs{"-5 7 3", "-4 7 3", "-5 -5 3", "-4 -5 3", "-4 7 3"}), plan(G00_UNKNOWN, away_s, away_e));
}

// ---- Through the block step ---------------------------------------------------------------------------------

TEST_F(RapidTest, BlockStepServesTheLegsOnePerStep) {
  const double high[3] = {0, 0, 50};
  struct Case {
    const char* name;
    int mode;
    const char* program;
    const double* start;
    Legs want;
  } cases[] = {
      {"ASYNC1", G00_ASYNC1, "G00 X10 Y4 Z-2\nG01 X0 F100\n", nullptr,
       {"G00 2 2 -2", "G00 4 4 -2", "G00 10 4 -2", "G01 0 4 -2"}},
      {"LINE", G00_LINE, "G00 X10 Y4 Z-2\n", nullptr, {"G00 10 4 -2"}},
      {"UNKNOWN without a work", G00_UNKNOWN, "G00 X10 Y4\n", nullptr,
       {"G00 0 4 0", "G00 10 4 0", "G00 0 0 0", "G00 10 0 0", "G00 10 4 0"}},
      {"from a raised start", G00_ASYNC1, "G00 X10 Y4 Z40\n", high, {"G00 4 4 46", "G00 10 4 40"}},
      {"incremental", G00_ASYNC1, "G91 G00 X10 Y4 Z-2\nX-10 Y-4 Z2\n", nullptr,
       {"G00 2 2 -2", "G00 4 4 -2", "G00 10 4 -2", "G00 8 2 0", "G00 6 0 0", "G00 0 0 0"}},
      // The first element of a canned cycle is a rapid from where the tool stands.
      {"canned cycle", G00_ASYNC1, "G99 G81 X10 Y4 Z-5 R2 F100\nG80\n", nullptr,
       {"G00 4 4 0", "G00 10 4 0", "G00 10 4 2", "G01 10 4 -5", "G00 10 4 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceResult r = run(c.program, c.mode, c.start);
    EXPECT_EQ(c.want, step_end_texts(r));
    EXPECT_EQ(0, r.alarm);
  }
}

TEST_F(RapidTest, BlockStepServesAsyncTwoLegsToTheEnd) {
  set_rates(20000, 10000, 10000, 10, 10, 10);
  pitch_settings.move_step = 0.5;  // 200 steps of the slow axis, more than the point queue holds
  TraceResult r = run("G00 X100 Y100\nG00 X0 Y0\n", G00_ASYNC2);
  ASSERT_EQ(400u, r.moves.size());
  EXPECT_EQ("G00 100 100 0", step_end_text(r.moves[199]));
  EXPECT_EQ("G00 0 0 0", step_end_text(r.moves.back()));
  // Each leg starts where the last one ended; X arrives before Y.
  for (size_t i = 1; i < r.moves.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(r.moves[i - 1].end[k], r.moves[i].start[k]);
  // Y takes 0.61667 s, so the legs come every 3.0833 ms; X arrives at 0.33333 s,
  // between leg 108 (0.33300 s) and leg 109 (0.33608 s).
  EXPECT_LT(r.moves[107].end[0], 100);
  EXPECT_DOUBLE_EQ(100, r.moves[108].end[0]);
  EXPECT_LT(r.moves[108].end[1], 100);
}

TEST_F(RapidTest, BlockStepUnknownModeCrossesTheBlock) {
  make_raised_block();
  const double high[3] = {0, 0, 20};
  TraceResult r = run("G00 X10 Y10 Z3\n", G00_UNKNOWN, high);
  EXPECT_EQ((Legs{"G00 0 0 3", "G00 4 4 3", "G00 10 10 3"}), step_end_texts(r));
}

}  // namespace
