// The whole-program check pass: extents in machine coordinates at the tool
// tip, feed and spindle extremes, used codes, tool changes by ATC TYPE with
// per-tool figures, the sample program's totals, alarms and degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "config/state.h"
#include "config/machine.h"
#include "config/scan.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "tests/nc/nc_test_util.h"
#include "tests/nc/step_trace.h"
#include "tests/recording_services.h"
#include "tests/test_util.h"
#include "work/current_tool.h"
#include "work/work.h"
#include "nc/controller_apply.h"

namespace {

constexpr double kEps = 1e-6;
constexpr double kReset = 9999999.0;

class CheckPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nc_test_reset();
    check_statistics = CheckStatistics{};  // a min/max pass marks codes on top of what an earlier pass left
    machine_def = MachineDef{};
    define_settings = DefineSettings{};
    app_state.progress_on = 0;
    app_state.pump_enabled = 0;
    work_grid.pitch = 0;
    tool_table.count = 20;
    cfg_alloc_tool_table();
    for (int n = 1; n <= 12; ++n) {
      ToolRecord& r = tool_table.tool[n];
      r.defined = 1;
      r.kind = TOOL_FLAT;
      r.diameter = 10;
      r.effective_length = 30;
    }
    current_tool = CurrentTool{};
    current_tool.number = 1;
    current_tool.shown_pocket = 1;
    cut_select_tool(1, 0, 0);
    nc_check_mode = NC_CHECK_DATA;
  }
  void TearDown() override {
    nc_check_mode = NC_CHECK_NONE;
    nc_test_reset();
    cfg_free_tool_table();
  }

  // Writes the program and runs the pass over it with the case settings.
  int check(const std::string& program, const std::string& settings = "decimal_point 3\neor %\n",
            PlatWindow window = 0) {
    write_text(dir / "prog.nc", program);
    trace_apply_settings(settings);
    nc_program.nc_path = dir / "prog.nc";
    return nc_check_program(window);
  }

  void expect_point(const double got[3], double x, double y, double z) {
    EXPECT_NEAR(got[0], x, kEps);
    EXPECT_NEAR(got[1], y, kEps);
    EXPECT_NEAR(got[2], z, kEps);
  }

  std::vector<int> used(const uint8_t* table, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
      if (table[i]) out.push_back(i);
    return out;
  }

  const CheckStatistics& s = check_statistics;
  const MachiningTotals& t = machining_totals;
  TempDir dir;
};

// ---- Extents, extremes and codes ---------------------------------------------------------

const char* kSmallProgram =
    "%\n"
    "G90 G54 G17 (G99 M55 in a comment)\n"
    "T2 M06\n"
    "G00 X10 Y20 Z50\n"
    "G01 Z-5 F200 S1500 M03\n"
    "G01 X60 F800 D3\n"
    "G03 X80 Y40 I0 J20\n"
    "G43 H4 G00 Z50\n"
    "T99\n"
    "M30\n"
    "%\n";

TEST_F(CheckPassTest, ExtentsOfASmallProgramAreMachineTipPositions) {
  tool_table.shift[2] = 5;  // the tool tip lies 5 below the programmed Z
  ASSERT_EQ(check(kSmallProgram, "decimal_point 3\neor %\nwork_offset 1 100 50 -200\n"), 1);
  EXPECT_EQ(nc_alarm.code, 0);
  // X, Y plus the G54 offset; Z plus the offset minus the tool's length.
  expect_point(s.min_all, 110, 70, -210);
  expect_point(s.max_all, 180, 90, -155);
  expect_point(s.min_cut, 110, 70, -210);
  expect_point(s.max_cut, 180, 90, -210);
}

TEST_F(CheckPassTest, FeedSpindleAndCodesOfASmallProgram) {
  ASSERT_EQ(check(kSmallProgram), 1);
  EXPECT_EQ(s.max_feed, 800);
  EXPECT_EQ(s.min_feed, 200);
  EXPECT_EQ(s.max_cut_feed, 800);
  EXPECT_EQ(s.max_spindle, 1500);
  EXPECT_EQ(used(s.g_used, NC_USED_CODES), (std::vector<int>{0, 1, 3, 17, 43, 54, 90}));
  EXPECT_EQ(used(s.m_used, NC_USED_CODES), (std::vector<int>{3, 6, 30}));
  EXPECT_EQ(used(s.d_used, NC_OFFSET_ENTRIES), (std::vector<int>{3}));
  EXPECT_EQ(used(s.h_used, NC_OFFSET_ENTRIES), (std::vector<int>{4}));
  // T99 lies beyond MAX MAGAZINE (20): not marked, and the table is not overrun.
  std::vector<int> tools;
  for (int i = 0; i < static_cast<int>(tool_table.used.size()); ++i)
    if (tool_table.used[i]) tools.push_back(i);
  EXPECT_EQ(tools, (std::vector<int>{2}));
  EXPECT_EQ(t.last_line, 11);
}

// Arcs widen the extents by the part of their circle that they pass, not
// only by their ends.
TEST_F(CheckPassTest, ArcsAddTheirBoxToTheExtents) {
  struct Case {
    const char* what;
    const char* program;
    double lo[3], hi[3];
  } cases[] = {
      {"a clockwise half circle by R bulges to +Y", "%\nG01 X0 Y0 F100\nG02 X10. Y0. R5.\nM30\n", {0, 0, 0}, {10, 5, 0}},
      {"the counter-clockwise one to -Y", "%\nG01 X0 Y0 F100\nG03 X10. Y0. R5.\nM30\n", {0, -5, 0}, {10, 0, 0}},
      {"a quarter that passes no extreme point", "%\nG01 X0 Y0 F100\nG02 X5. Y5. I5. J0\nM30\n", {0, 0, 0},
       {5, 5, 0}},
      {"a full circle", "%\nG01 X0 Y0 F100\nG02 I5. J0\nM30\n", {0, -5, 0}, {10, 5, 0}},
      {"a ZX half circle rises above its ends", "%\nG01 X0 Y0 F100\nG18 G03 X10. Z0 I5. K0\nM30\n", {0, 0, 0},
       {10, 0, 5}},
      {"a helix keeps its lift", "%\nG01 X0 Y0 F100\nG02 X10. Y0. Z-3. R5.\nM30\n", {0, 0, -3}, {10, 5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(check(c.program), 1);
    expect_point(s.min_cut, c.lo[0], c.lo[1], c.lo[2]);
    expect_point(s.max_cut, c.hi[0], c.hi[1], c.hi[2]);
    expect_point(s.min_all, c.lo[0], c.lo[1], c.lo[2]);
    expect_point(s.max_all, c.hi[0], c.hi[1], c.hi[2]);
  }
}

// A point-list curve counts with its length and time, its feed and every
// control point as executed (transformed, in machine coordinates).
TEST_F(CheckPassTest, PointListBlocksCountWithLengthTimeAndControlPoints) {
  const char* kCurve =
      "G06.2 P4 K0. X0 Y0 R1. F200\n"
      "K0. X0 Y10.\n"
      "K0. X10. Y10.\n"
      "K0. X10. Y0 Z-2.\n"
      "K1.\nK1.\nK1.\nK1.\n";
  ASSERT_EQ(check(std::string("%\nG01 X0 Y0 Z0 F100\n") + kCurve + "M30\n%\n"), 1);
  EXPECT_EQ(nc_alarm.code, 0);
  // The curve's length (measured before the pass frees the arrays).
  double length = 0;
  {
    NcPointList& pl = nc_point_list;
    ASSERT_EQ(1, nc_alloc_nurbs());
    const double x[4] = {0, 0, 10, 10}, y[4] = {0, 10, 10, 0}, z[4] = {0, 0, 0, -2};
    for (int i = 0; i < 4; ++i) {
      pl.x[i] = x[i];
      pl.y[i] = y[i];
      pl.z[i] = z[i];
      pl.weight[i] = 1;
    }
    for (int i = 0; i < 8; ++i) pl.knot[i] = i < 4 ? 0 : 1;
    pl.count = 4;
    pl.order = 4;
    pl.knot_count = 8;
    length = nc_measure_nurbs_length();
    nc_free_nurbs();
  }
  ASSERT_GT(length, 20);
  EXPECT_NEAR(t.length_runs, length, kEps);
  EXPECT_NEAR(t.length_feed, length, kEps);
  EXPECT_GT(t.time_runs, length / (200 / 60.0) - kEps);
  EXPECT_EQ(s.max_feed, 200);
  EXPECT_EQ(s.min_feed, 200);
  expect_point(s.min_cut, 0, 0, -2);
  expect_point(s.max_cut, 10, 10, 0);

  // Mirrored in X and with the G54 offset: the control points as executed.
  for (double& v : run_state.control_point) v = 0;  // the pass above ended at the curve's end
  ASSERT_EQ(check(std::string("%\nG01 X0 Y0 Z0 F100\nG51.1 X0\n") + kCurve + "M30\n%\n",
                  "decimal_point 3\neor %\nwork_offset 1 100 50 -200\n"),
            1);
  expect_point(s.min_cut, 90, 50, -202);
  expect_point(s.max_cut, 100, 60, -200);
  EXPECT_NEAR(t.length_runs, length, kEps);
}

// The pass ends by closing the radius-offset alarm list that a run left open.
TEST_F(CheckPassTest, EndClosesTheRadiusOffsetAlarmList) {
  nc_alarm.alarm_file = std::fopen((dir / "alarm.txt").c_str(), "w");
  ASSERT_NE(nullptr, nc_alarm.alarm_file);
  nc_alarm.radius_alarm_raised = 1;
  ASSERT_EQ(check("%\nG01 X10. F100\nM30\n%\n"), 1);
  EXPECT_EQ(nullptr, nc_alarm.alarm_file);
  EXPECT_EQ(0, nc_alarm.radius_alarm_raised);
}

// The pass follows the compensated path of the run: a retract before the
// cancel block is a rapid of its own, with or without PRE READ, and the cancel
// rapid runs above the part.
TEST_F(CheckPassTest, RetractBeforeTheCancelBlockCountsAsItsOwnRapid) {
  for (const char* pre_read : {"pre_read 0\n", "pre_read 3\n", "pre_read 10\n"}) {
    SCOPED_TRACE(pre_read);
    machining_totals = MachiningTotals{};
    for (double& v : run_state.control_point) v = 0;  // each pass starts at the program's first point
    ASSERT_EQ(check("%\nG90 G00 X0 Y0 Z0\nG41 D1 G01 X10. F100\nX20.\nG00 Z50.\nG40 X0. Y0.\n%\n",
                    std::string("decimal_point 3\neor %\noffset_d 1 5\n") + pre_read),
              1);
    EXPECT_EQ(nc_alarm.code, 0);
    EXPECT_NEAR(t.length_feed, std::sqrt(125.0) + 10, 1e-4);         // start-up element, then X20
    EXPECT_NEAR(t.length_rapid_moves, 50 + std::sqrt(425.0), 1e-4);  // Z50 at (20,5), then to (0,0)
  }
}

TEST_F(CheckPassTest, RapidFeedsCountAsRapidForExtremesAndExtents) {
  define_settings.rapid_feedrate = 5000;
  ASSERT_EQ(check("%\nG01 X10 F6000\nG01 Y10 F300\nM30\n%\n"), 1);
  EXPECT_EQ(s.max_feed, 6000);
  EXPECT_EQ(s.max_cut_feed, 300);
  expect_point(s.min_cut, 10, 10, 0);  // only the F300 move cuts
  expect_point(s.min_all, 10, 0, 0);
  EXPECT_GT(t.time_rapid, 0);
  EXPECT_NEAR(t.length_rapid, 10, kEps);
  EXPECT_NEAR(t.length_feed, 10, kEps);
}

TEST_F(CheckPassTest, ResetValuesSurviveProgramsWithoutSuchMoves) {
  struct Case {
    const char* what;
    const char* program;
    bool cut_extents_reset, feeds_reset;
    double length_feed;
  };
  const Case cases[] = {
      {"only rapids", "%\nG00 X10 Y10\nG00 Z-5\nM30\n%\n", true, true, 0},
      {"feeds all F0: they cut, but name no feed", "%\nG01 X10 F0\nG01 Y10\nM30\n%\n", false, true, 20},
      {"no moves at all", "%\nG90\nM30\n%\n", true, true, 0},
      {"empty program", "%\n%\n", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ASSERT_EQ(check(c.program), 1);
    EXPECT_NEAR(t.length_feed, c.length_feed, kEps);
    if (c.cut_extents_reset) {
      expect_point(s.min_cut, kReset, kReset, kReset);
      expect_point(s.max_cut, -kReset, -kReset, -kReset);
    }
    if (c.feeds_reset) {
      EXPECT_EQ(s.min_feed, kReset);
      EXPECT_EQ(s.max_feed, -kReset);
      EXPECT_EQ(s.max_cut_feed, -kReset);
    }
    for (double v : {t.time_runs, t.time_rapid_moves, t.time_feed, t.time_rapid, t.length_runs})
      EXPECT_TRUE(std::isfinite(v));
  }
}

TEST_F(CheckPassTest, MinMaxModeGathersOnlyTheCuttingExtents) {
  nc_check_mode = NC_CHECK_MIN_MAX;
  machining_totals.time_runs = 123;  // left alone by this mode
  ASSERT_EQ(check("%\nG00 X-50\nG01 X10 Y5 F100\nM30\n%\n"), 1);
  expect_point(s.min_cut, 10, 5, 0);
  expect_point(s.max_cut, 10, 5, 0);
  expect_point(s.min_all, kReset, kReset, kReset);
  EXPECT_EQ(t.time_runs, 123);
  EXPECT_EQ(used(s.g_used, NC_USED_CODES), (std::vector<int>{0, 1}));  // codes are still marked
}

// ---- Times through the pass ---------------------------------------------------------------

TEST_F(CheckPassTest, MoveTimesThroughThePass) {
  struct Case {
    const char* what;
    const char* program;
    double runs, rapid_moves;
  };
  const double quarter = M_PI * 20 / 2;
  const double arc_time = nc_trapezoid_time(quarter, 0, 20, 0, 0.3);
  const Case cases[] = {
      {"one long feed at F600", "%\nG01 X100 F600\nM30\n%\n", 10.0, 0},
      {"dwell in a feed block", "%\nG01 X100 F600\nG04 P1500\nM30\n%\n", 11.5, 0},
      {"dwell in a rapid block", "%\nG00 G04 P2000\nM30\n%\n", 0, 2.0},
      {"rapid 100 mm at the default rates", "%\nG00 X100\nM30\n%\n", 0, 0.7502721088435373},
      {"zero-length moves add nothing", "%\nG01 X0 F600\nG00 X0\nM30\n%\n", 0, 0},
      {"quarter arc after a rapid", "%\nG00 X20\nG03 X40 Y20 I0 J20 F1200\nM30\n%\n", arc_time,
       nc_trapezoid_time(20, 0, 10000 / 60.0, 0, 0.1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ASSERT_EQ(check(c.program), 1);
    EXPECT_NEAR(t.time_runs, c.runs, kEps);
    EXPECT_NEAR(t.time_rapid_moves, c.rapid_moves, kEps);
  }
}

TEST_F(CheckPassTest, ArcTangentMeetingALineJoinsOneRun) {
  // X20 at F1200 ends heading +X; the CCW arc about (20, 20) starts heading +X too.
  ASSERT_EQ(check("%\nG01 X20 F1200\nG03 X40 Y20 I0 J20\nM30\n%\n"), 1);
  // The line and the arc are one run of 20 + quarter circle mm on the X acceleration.
  double length = 20 + M_PI * 10;
  EXPECT_NEAR(t.time_runs, nc_trapezoid_time(length, 0, 20, 0, 0.3), kEps);
  EXPECT_NEAR(t.length_runs, length, kEps);
}

TEST_F(CheckPassTest, DrillingCycleDwellAddsToFeedTime) {
  // G82 drills with a dwell of 0.5 s at the bottom of each hole: two holes.
  ASSERT_EQ(check("%\nG00 Z10\nG99 G82 X10 Z-5 R2 P500 F100\nX20\nG80\nM30\n%\n"), 1);
  double feed_only = 0;
  // Each hole feeds 7 mm down from R2 to Z-5 at F100 (below the 10 mm/s floor).
  feed_only = 2 * nc_trapezoid_time(7, 0, 100 / 60.0, 0, 0.3);
  EXPECT_NEAR(t.time_runs, feed_only + 1.0, kEps);
  EXPECT_NEAR(t.time_feed, feed_only + 1.0, kEps);
}

// ---- Tool changes ---------------------------------------------------------------------------

TEST_F(CheckPassTest, ToolChangesByAtcType) {
  struct Case {
    const char* what;
    int atc;
    const char* program;
    std::vector<int> sequence;
  };
  const Case cases[] = {
      {"DIRECT changes at T", ATC_DIRECT, "%\nT3\nG01 X10 F100\nT4\nG01 X20\nM30\n%\n", {3, 4}},
      {"WAIT prepares at T and changes at M06", ATC_WAIT,
       "%\nT3\nG01 X10 F100\nM06\nG01 X20\nT4 M06\nG01 X30\nM30\n%\n", {1, 3, 4}},
      {"WAIT2 changes to the prepared tool and prepares the T word's", ATC_WAIT2,
       "%\nT3\nG01 X10 F100\nT4 M06\nG01 X20\nT5 M06\nG01 X30\nM30\n%\n", {1, 3, 4}},
      {"WAIT2 with M06 alone changes to the requested tool", ATC_WAIT2,
       "%\nT3\nG01 X10 F100\nM06\nG01 X20\nM30\n%\n", {1, 3}},
      {"an undefined tool does not change", ATC_DIRECT, "%\nG01 X10 F100\nT15\nG01 X20\nM30\n%\n", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    machine_def.atc_type = c.atc;
    machine_def.tool_change_time = 2.0f;
    ASSERT_EQ(check(c.program), 1);
    std::vector<int> seq(t.tool_sequence, t.tool_sequence + t.tool_count);
    EXPECT_EQ(seq, c.sequence);
    // The pass leaves the tool as it found it.
    EXPECT_EQ(current_tool.number, 1);
    EXPECT_EQ(current_tool.shown_pocket, 1);
  }
}

// The tool table's starting tool (pocket 15 here) is not defined: a move that
// brings the tip below the top of the work (Z0) before the first change to a
// defined tool is said once, naming the starting pocket and the move's line;
// moves that stay at or above the top are not.
TEST_F(CheckPassTest, MovesIntoTheWorkWithAnUndefinedStartingToolAreSaid) {
  app_state.english_ui = 1;
  struct Case {
    const char* what;
    int start;            // the starting tool
    const char* program;
    const char* word;     // the tool said ("" none)
    int line;
    int starting;
  };
  const Case cases[] = {
      {"a cut before any change", 15, "%\nG00 X10 Y10 Z5\nG01 Z-1 F100\nX20\nM30\n%\n", "T15", 3, 1},
      {"a rapid below the top", 15, "%\nG00 X10 Y10 Z5\nG00 X30 Z-0.5\nM30\n%\n", "T15", 3, 1},
      {"a ramp that starts above the top", 15, "%\nG00 X10 Y10 Z5\nG01 X40 Z-1 F100\nM30\n%\n", "T15", 3, 1},
      {"a helix", 15, "%\nG00 X10 Y10 Z5\nG01 Z0 F100\nG02 X30 Z-2 R10\nM30\n%\n", "T15", 4, 1},
      {"moves at the top and above, then a change", 15,
       "%\nG00 X10 Y10 Z50\nG01 Z0 F100\nX20\nT3\nG01 Z-5\nM30\n%\n", "", 0, 0},
      {"a change first", 15, "%\nT3\nG00 X10 Y10 Z5\nG01 Z-1 F100\nM30\n%\n", "", 0, 0},
      {"a change to another undefined tool", 15, "%\nT16\nG00 X10 Y10 Z5\nG01 Z-1 F100\nM30\n%\n", "T16", 2, 0},
      {"a defined starting tool", 1, "%\nG00 X10 Y10 Z5\nG01 Z-1 F100\nM30\n%\n", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    nc_undefined_tool = NcUndefinedTool{};
    current_tool.number = current_tool.shown_pocket = c.start;
    cut_select_tool(c.start, 0, 0);
    ASSERT_EQ(check(c.program), 1);
    EXPECT_EQ(nc_undefined_tool.word, c.word);
    EXPECT_EQ(nc_undefined_tool.line, c.line);
    EXPECT_EQ(nc_undefined_tool.starting, c.starting);
    EXPECT_EQ(nc_undefined_tool.in_job, *c.word ? 1 : 0);
    if (c.starting) {
      EXPECT_EQ(nc_undefined_tool_note(),
                std::string(c.word) + ", the tool table's starting tool, is not defined in the tool table; the "
                                      "program moves into the work with no tool before its first tool change");
    }
  }
  nc_undefined_tool = NcUndefinedTool{};
}

TEST_F(CheckPassTest, PerToolFigures) {
  machine_def.tool_change_time = 4.0f;
  const char* program =
      "%\n"
      "T2\n"
      "G00 X0 Y0 Z10\n"
      "G01 Z0 F600\n"
      "G01 X100\n"
      "T3\n"
      "G00 Z10\n"
      "G01 Y50 F600\n"
      "M30\n"
      "%\n";
  ASSERT_EQ(check(program), 1);
  ASSERT_EQ(t.tool_count, 2);
  EXPECT_EQ(t.tool_sequence[0], 2);
  EXPECT_EQ(t.tool_sequence[1], 3);
  EXPECT_NEAR(t.tool_feed_length[0], 110, kEps);
  EXPECT_NEAR(t.tool_length[0], 120, kEps);
  EXPECT_NEAR(t.tool_feed_length[1], 50, kEps);
  EXPECT_NEAR(t.tool_length[1], 60, kEps);
  // Tool times hold everything but the two changes.
  double all = t.time_runs + t.time_rapid_moves;
  EXPECT_NEAR(t.tool_time[0] + t.tool_time[1], all - 8.0, kEps);
  EXPECT_NEAR(t.tool_time[0], 10.0 + 1.0 + nc_trapezoid_time(10, 0, 10000 / 60.0, 0, 0.1), kEps);
}

// ---- Alarms and the interpreter's state ------------------------------------------------------

TEST_F(CheckPassTest, MissingStartCodeEndsWithAlarm3) {
  EXPECT_EQ(check("G01 X10 F100\nM30\n"), 0);
  EXPECT_EQ(nc_alarm.code, NC_ALARM_START_CODE_MISSING);
  EXPECT_EQ(nc_step_flags.check_pass, 0);
}

TEST_F(CheckPassTest, ZeroFeedAlarmKeepsTheStatisticsSoFar) {
  controller_def.check_f0 = 1;
  write_text(dir / "prog.nc", "%\nG01 X10 F100\nT3\nG01 X20 F0\nG01 X99 F100\nM30\n%\n");
  controller_def.decimal_point = 3;
  controller_def.eor = '%';
  nc_program.nc_path = dir / "prog.nc";
  EXPECT_EQ(nc_check_program(0), 0);
  EXPECT_EQ(nc_alarm.code, NC_ALARM_ZERO_FEED);
  expect_point(s.max_all, 10, 0, 0);  // X99 never ran
  EXPECT_NEAR(t.length_runs, 10, kEps);
  EXPECT_EQ(current_tool.number, 1);  // T3 was undone
  EXPECT_EQ(nc_program.main_file, nullptr);
}

TEST_F(CheckPassTest, MissingProgramFileIsReported) {
  nc_program.nc_path = dir / "absent.nc";
  EXPECT_EQ(nc_check_program(0), 0);
  EXPECT_EQ(nc_step_flags.check_pass, 0);
}

TEST_F(CheckPassTest, DegenerateMachineFileGivesFiniteTotals) {
  for (int i = 0; i < 3; ++i)
    machine_def.rapid[i] = machine_def.rapid_acceleration[i] = machine_def.max_feedrate[i] =
        machine_def.acceleration[i] = 0;
  machine_def.tool_change_time = 0;
  ASSERT_EQ(check("%\nG00 X10\nG01 Y10 F600\nG02 X20 Y0 R10\nT2\nG01 X20\nM30\n%\n"), 1);
  for (double v : {t.time_runs, t.time_rapid_moves, t.time_feed, t.time_rapid, t.tool_time[0], t.tool_time[1]})
    EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(t.time_rapid_moves, 1.0, kEps);  // 10 mm at the 10 mm/s floor
}

TEST_F(CheckPassTest, CodeMarksOnlyInCheckModes) {
  nc_check_mode = NC_CHECK_NONE;
  CheckStatistics& st = check_statistics;
  st = CheckStatistics{};
  nc_mark_block_codes("G01 M08\n");
  EXPECT_EQ(st.g_used[1], 0);
  nc_check_mode = NC_CHECK_DATA;
  nc_mark_block_codes("N10G2M8(G3 M9)G250 M199 G\n");
  EXPECT_EQ(used(st.g_used, NC_USED_CODES), (std::vector<int>{2}));  // G250 is beyond the table
  EXPECT_EQ(used(st.m_used, NC_USED_CODES), (std::vector<int>{8, 199}));
}

TEST_F(CheckPassTest, ProgressCountsTheProgramsBytesThroughTheShell) {
  const std::string program = "%\nG01 X10 F100\nG01 Y10\nM30\n%\n";
  const PlatWindow window = 7;
  {
    RecordingServices services;
    app_state.progress_on = 1;
    ASSERT_EQ(check(program, "decimal_point 3\neor %\n", window), 1);
    const RecordedServices& r = recorded_services;
    ASSERT_EQ(r.source_starts.size(), 1u);
    EXPECT_EQ(r.source_starts[0].window, window);
    EXPECT_EQ(r.source_starts[0].path, nc_program.nc_path);
    EXPECT_EQ(r.source_starts[0].caption_ja, "データチェック");
    EXPECT_EQ(r.source_starts[0].caption_en, "Check Data");
    EXPECT_EQ(r.added, program.size());  // every line of the main program, once
    EXPECT_EQ(r.source_updates, r.add_calls);
    EXPECT_EQ(r.source_closes, 1);
    EXPECT_TRUE(r.text_bytes.empty());  // the built-in reader counts the file it reads
  }
  {
    RecordingServices services;
    nc_check_mode = NC_CHECK_MIN_MAX;
    nc_program.sub_in_memory = 1;  // the text is read into memory first: its size is the total
    ASSERT_EQ(check(program, "decimal_point 3\neor %\n", window), 1);
    const RecordedServices& r = recorded_services;
    ASSERT_EQ(r.source_starts.size(), 1u);
    EXPECT_EQ(r.source_starts[0].caption_en, "Check Min-Max");
    ASSERT_EQ(r.text_bytes.size(), 1u);
    EXPECT_GT(r.text_bytes[0], 0u);
    EXPECT_LE(r.text_bytes[0], program.size());
    EXPECT_EQ(r.added, r.text_bytes[0]);  // the count reaches the total it was given
  }
  {
    RecordingServices services;
    app_state.progress_on = 0;
    app_state.pump_enabled = 1;
    ASSERT_EQ(check(program, "decimal_point 3\neor %\n", window), 1);
    const RecordedServices& r = recorded_services;
    EXPECT_TRUE(r.source_starts.empty());
    EXPECT_EQ(r.add_calls + r.source_updates + r.source_closes, 0);
    EXPECT_GT(r.pumps, 0);  // the window still takes its messages between blocks
  }
  app_state = AppState{};
}

// ---- A multi-tool program --------------------------------------------------------------------

std::string sample(const std::string& name) { return std::string(MILVEX_SOURCE_DIR) + "/samples/" + name; }

TEST_F(CheckPassTest, MultiToolProgramTotals) {
  definition_files.ctl.path = sample("hanuc.ctl");
  nc_read_controller();
  // The pocket's radius offset (D12) is set to 0, so its path is the programmed
  // one that is derived by hand below; compensated paths are the compensation
  // tests' concern.
  offset_memory.d_geometry[12] = offset_memory.d_wear[12] = 0;
  definition_files.mtl.path = sample("brask.mtl");
  cfg_read_mtl();
  cut_apply_machine();
  // The program calls its own O1000 sub-program: it runs from the text in memory.
  nc_program.sub_in_memory = 1;
  nc_program.nc_path = std::string(MILVEX_SOURCE_DIR) + "/tests/data/nc/multi_tool.nc";
  ASSERT_EQ(nc_check_program(0), 1);
  EXPECT_EQ(nc_alarm.code, 0);

  // Five tools in program order, each change 6.5 s.
  ASSERT_EQ(t.tool_count, 5);
  EXPECT_EQ(std::vector<int>(t.tool_sequence, t.tool_sequence + 5), (std::vector<int>{1, 2, 3, 4, 5}));

  // T1 faces the top: a 10.5 mm plunge at F300, then six 130 mm passes and
  // five 15 mm steps at F800, every corner sharp, each move timed along its
  // axis; its rapids run to X-15 Y5 (timed along X), then 10, 10.5 and 190 (to the reference
  // point at Z200) along Z.
  EXPECT_NEAR(t.tool_feed_length[0], 10.5 + 6 * 130 + 5 * 15, kEps);
  EXPECT_NEAR(t.tool_length[0], 865.5 + std::sqrt(15 * 15 + 5 * 5) + 10 + 10.5 + 190, kEps);
  double v800 = 800 / 60.0;
  double t1_feed = nc_trapezoid_time(10.5, 0, 5, 0, 0.2) + 6 * nc_trapezoid_time(130, 0, v800, 0, 0.3) +
                   5 * nc_trapezoid_time(15, 0, v800, 0, 0.3);
  double t1_rapid = nc_trapezoid_time(15, 0, 400, 0, 0.25) + nc_trapezoid_time(10, 0, 300, 0, 0.2) +
                    nc_trapezoid_time(10.5, 0, 300, 0, 0.2) + nc_trapezoid_time(190, 0, 300, 0, 0.2);
  EXPECT_NEAR(t.tool_time[0], t1_feed + t1_rapid, kEps);

  // Feed path lengths by hand: T1 865.5; T2 lines 74 and arcs 102.5 pi (two
  // R15 quarters, an R30 quarter, an R30 three-quarter, an R7.5 half, the
  // sub-program's R10 circle); T3 lines 46, a helical R10 half with 0.5 of
  // lift, two R10 halves and an R10 circle; T4 four 4 mm holes; T5 four
  // pecked holes of 2 + 4 + 4 + 4 + 3 mm.
  double expected_runs = 865.5 + 74 + 102.5 * M_PI + 46 + std::sqrt(100 * M_PI * M_PI + 0.25) + 40 * M_PI + 16 + 68;
  EXPECT_NEAR(t.length_runs, expected_runs, kEps);
  EXPECT_NEAR(t.length_feed, expected_runs, kEps);  // no feed reaches the rapid threshold

  // The splits cover the same time and length.
  EXPECT_NEAR(t.time_runs + t.time_rapid_moves, t.time_feed + t.time_rapid, kEps);
  EXPECT_NEAR(t.length_runs + t.length_rapid_moves, t.length_feed + t.length_rapid, kEps);
  double tool_time = 0, tool_length = 0, feed_length = 0;
  for (int i = 0; i < t.tool_count; ++i) {
    tool_time += t.tool_time[i];
    tool_length += t.tool_length[i];
    feed_length += t.tool_feed_length[i];
  }
  EXPECT_NEAR(tool_time, t.time_runs + t.time_rapid_moves - 5 * 6.5, kEps);
  EXPECT_NEAR(tool_length, t.length_runs + t.length_rapid_moves, kEps);
  EXPECT_NEAR(feed_length, t.length_feed, kEps);

  // The program's lines up to the closing %.
  EXPECT_EQ(t.last_line, 83);  // the M30 line
  EXPECT_EQ(s.max_spindle, 8000);
  EXPECT_EQ(s.max_feed, 800);
  EXPECT_EQ(s.min_feed, 100);
  EXPECT_EQ(used(s.m_used, NC_USED_CODES), (std::vector<int>{3, 5, 6, 8, 9, 30, 98, 99}));
  EXPECT_EQ(used(s.g_used, NC_USED_CODES),
            (std::vector<int>{0, 1, 2, 3, 17, 18, 19, 21, 28, 40, 41, 43, 49, 54, 80, 81, 83, 90, 91, 98, 99}));
  EXPECT_EQ(used(s.h_used, NC_OFFSET_ENTRIES), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(used(s.d_used, NC_OFFSET_ENTRIES), (std::vector<int>{12}));
  // Times of the whole program on the sample machine, pinned: the parts above
  // are derived by hand, these guard the merging of the remaining runs.
  EXPECT_NEAR(t.time_runs, 186.195812, 1e-5);
  EXPECT_NEAR(t.time_rapid_moves, 48.328259, 1e-5);
  EXPECT_NEAR(t.length_rapid_moves, 2734.089307, 1e-5);

  // Cutting extents: the facing pass's corners and the deepest hole; the
  // highest cut is the top of the T3 pass's R10 half circles in ZX and YZ
  // (N440, N450), which rise from Z-1.5 to 8.5 between their ends. All moves
  // also reach the reference Z.
  expect_point(s.min_cut, -15, 5, -12);
  expect_point(s.max_cut, 115, 80, 8.5);
  expect_point(s.min_all, -15, 0, -12);
  expect_point(s.max_all, 115, 80, 200);
}

}  // namespace
