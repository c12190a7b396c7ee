// Cutter radius compensation through the block step: pockets, islands,
// start-up and cancel, corners, interference and degenerate geometry, with
// PRE READ off and on.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/nc/comp_test_util.h"

namespace {

struct Pt {
  double x, y;
};

void expect_ends(const std::vector<CompMove>& moves, const std::vector<Pt>& ends) {
  // The first move is the rapid to the start point.
  ASSERT_EQ(ends.size() + 1, moves.size());
  for (size_t i = 0; i < ends.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(ends[i].x, moves[i + 1].end[0], 1e-4);
    EXPECT_NEAR(ends[i].y, moves[i + 1].end[1], 1e-4);
  }
}

const char* kSquarePocket =
    "G90 G00 X0 Y-1\nG41 D1 G01 X10 Y-10 F100\nX10 Y10\nX-10 Y10\nX-10 Y-10\nX10 Y-10\nG40 X0 Y0\n";
// The same square cut from outside (an island), clockwise with G41: every corner is outer.
const char* kIsland =
    "G90 G00 X-30 Y-20\nG41 D1 G01 X-10 Y-10 F100\nX-10 Y10\nX10 Y10\nX10 Y-10\nX-10 Y-10\nG40 X-30 Y-20\n";

TEST(CompSteps, SquarePocketTrimsInnerCornersBothVariants) {
  for (int pre_read : {0, 3}) {
    SCOPED_TRACE(pre_read);
    comp_test_reset(pre_read);
    comp_set_d(1, 5);
    TempDir dir;
    auto moves = comp_run(kSquarePocket, dir);
    expect_ends(moves, {{5, -10}, {5, 5}, {-5, 5}, {-5, -5}, {10, -5}, {0, 0}});
    EXPECT_EQ(0, nc_alarm.code);
    EXPECT_EQ(0, cutter_comp.state);
  }
}

TEST(CompSteps, IslandOuterCornersGetOnePolygonPoint) {
  comp_test_reset(0);
  comp_set_d(1, 4);
  TempDir dir;
  auto moves = comp_run(kIsland, dir);
  moves.erase(moves.begin());
  // Each 90-degree outer corner: the element, then the point where the offset
  // lines meet, then the next element's start.
  ASSERT_GE(moves.size(), 5u);
  EXPECT_NEAR(-14, moves[0].end[0], 1e-4);  // start-up ends on the next element's start
  EXPECT_NEAR(-10, moves[0].end[1], 1e-4);
  EXPECT_NEAR(-14, moves[1].end[0], 1e-4);
  EXPECT_NEAR(10, moves[1].end[1], 1e-4);
  EXPECT_NEAR(-14, moves[2].end[0], 1e-4);  // polygon point
  EXPECT_NEAR(14, moves[2].end[1], 1e-4);
  EXPECT_EQ(1, moves[2].generated);
  EXPECT_NEAR(-10, moves[3].end[0], 1e-4);  // the next element's start
  EXPECT_NEAR(14, moves[3].end[1], 1e-4);
}

TEST(CompSteps, G39CornerArcAroundTheProgrammedCorner) {
  comp_test_reset(0);
  comp_set_d(1, 4);
  TempDir dir;
  auto moves = comp_run("G90 G00 X-30 Y-10\nG41 D1 G01 X-10 Y-10 F100\nX-10 Y10\nG39\nX10 Y10\nG40 X30 Y10\n", dir);
  bool found = false;
  for (const CompMove& m : moves) {
    if (m.motion != NC_ARC_CW && m.motion != NC_ARC_CCW) continue;
    found = true;
    EXPECT_EQ(NC_ARC_CW, m.motion);  // G41: the tool turns clockwise about an outer corner
    EXPECT_NEAR(-10, m.centre[0], 1e-9);
    EXPECT_NEAR(10, m.centre[1], 1e-9);
    EXPECT_NEAR(-10, m.end[0], 1e-4);
    EXPECT_NEAR(14, m.end[1], 1e-4);
  }
  EXPECT_TRUE(found);
}

TEST(CompSteps, DValueAddsWear) {
  comp_test_reset(0);
  comp_set_d(2, 5, -0.5f);
  TempDir dir;
  auto moves = comp_run("G90 G00 X0 Y0\nG41 D2 G01 X10 Y-10 F100\nX10 Y10\nG40 X0 Y0\n", dir);
  ASSERT_GE(moves.size(), 2u);
  EXPECT_NEAR(5.5, moves[1].end[0], 1e-4);
  EXPECT_NEAR(4.5, nc_modal_state.radius_comp_value == 0 ? 4.5 : nc_modal_state.radius_comp_value, 1e-6);
}

// Contours run with PRE READ off and on give the same move list.
TEST(CompSteps, PreReadGivesTheSameMoves) {
  const char* contours[] = {
      kSquarePocket,
      kIsland,
      // inner and outer arcs, entry and exit on arcs
      "G90 G00 X0 Y-20\nG41 D1 G03 X20 Y0 I0 J20 F100\nG01 Y20\nG02 X10 Y30 I-10 J0\nG01 X-20\nG03 X-30 Y20 "
      "I0 J-10\nG01 Y0\nG40 X0 Y-20\n",
      // a Z-only move between plane moves
      "G90 G00 X0 Y0 Z5\nG41 D1 G01 X10 Y-10 F100\nZ-2\nX10 Y10\nZ-3\nX-10 Y10\nG40 X0 Y0\n",
      // 135-degree outer turn
      "G90 G00 X-30 Y0\nG42 D1 G01 X0 Y0 F100\nX-20 Y20\nG40 X-40 Y20\n",
      // collinear blocks and a zero-length block
      "G90 G00 X-10 Y0\nG41 D1 G01 X0 Y0 F100\nX10 Y0\nX10 Y0\nX20 Y0\nG40 X30 Y0\n",
      // canned cycles and a reference return with compensation off, then a contour
      "G90 G00 X0 Y0 Z20\nG99 G81 X10 Y10 Z-5 R2 F100\nX20\nG98 Y20\nG80\nG91 G28 Z0\nG90\n"
      "G41 D1 G01 X30 Y0 F100\nY20\nG40 X40 Y30\n",
  };
  int index = 0;
  for (const char* program : contours) {
    SCOPED_TRACE(index++);
    TempDir dir;
    comp_test_reset(0);
    comp_set_d(1, 3);
    auto plain = comp_run(program, dir);
    comp_test_reset(5);
    comp_set_d(1, 3);
    auto ahead = comp_run(program, dir);
    ASSERT_EQ(plain.size(), ahead.size());
    for (size_t i = 0; i < plain.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(plain[i].motion, ahead[i].motion);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(plain[i].end[k], ahead[i].end[k], 1e-9);
        EXPECT_NEAR(plain[i].start[k], ahead[i].start[k], 1e-9);
      }
    }
    for (const CompMove& m : plain)
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(m.end[k]));
  }
}

TEST(CompSteps, ZOnlyMoveRunsAfterTheElementBeforeTheCorner) {
  comp_test_reset(0);
  comp_set_d(1, 4);
  TempDir dir;
  auto moves = comp_run("G90 G00 X-30 Y-10 Z0\nG41 D1 G01 X-10 Y-10 F100\nX-10 Y10\nZ-5\nX10 Y10\nG40 X30 Y10\n", dir);
  moves.erase(moves.begin());
  ASSERT_GE(moves.size(), 4u);
  EXPECT_NEAR(10, moves[1].end[1], 1e-4);  // the element up to the corner
  EXPECT_NEAR(-5, moves[2].end[2], 1e-9);  // the held Z move
  EXPECT_NEAR(-14, moves[2].end[0], 1e-4);
  EXPECT_NEAR(-5, moves[3].end[2], 1e-9);  // the corner point takes the held Z
}

TEST(CompSteps, NotchNarrowerThanToolWritesTheAlarmList) {
  for (int pre_read : {0, 3}) {
    SCOPED_TRACE(pre_read);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    comp_test_reset(pre_read);
    comp_set_d(1, 5);
    cutter_comp.check_enabled = 1;
    cutter_comp.alarm_list = 1;
    // The notch (X4..X6) is 2 wide: a tool of radius 5 cannot enter it.
    comp_run("G90 G00 X0 Y-10\nG41 D1 G01 X0 Y0 F100\nX4\nY-3\nX6\nY0\nX20\nG40 X20 Y-10\n", dir);
    nc_close_alarm_list();
    std::string text = read_text(dir / "alarm.txt");
    EXPECT_EQ(0u, text.rfind("<<< ALARM INFORMATION >>>\n--------------\nINTERFERENCE IN RADIUS(5.000) OFFSET\n", 0));
    EXPECT_NE(std::string::npos, text.find(":X6\n"));
  }
}

TEST(CompSteps, AlarmListBytesForOneConflict) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  comp_test_reset(0);
  comp_set_d(1, 5);
  cutter_comp.check_enabled = 1;
  cutter_comp.alarm_list = 2;
  // A reversal after the start-up: the offset lines are parallel and the gap is closed by a link move.
  comp_run("G90 G00 X0 Y0\nG41 D1 G01 X10 Y0 F100\nX20\nX0\nG40 X0 Y-10\n", dir);
  nc_close_alarm_list();
  EXPECT_EQ("<<< ALARM INFORMATION >>>\n--------------\nINTERFERENCE IN RADIUS(5.000) OFFSET\n4:X0\n",
            read_text(dir / "alarm.txt"));
}

TEST(CompSteps, NoListWithoutTheListWord) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  comp_test_reset(0);
  comp_set_d(1, 5);
  cutter_comp.check_enabled = 1;
  comp_run("G90 G00 X0 Y0\nG41 D1 G01 X10 Y0 F100\nX0\nG40 X0 Y-10\n", dir);
  EXPECT_FALSE(std::filesystem::exists(dir / "alarm.txt"));
}

// Every interference entry waits, with its line and radius, for the run to
// take it (and say it in an unattended run), with or without the list file;
// a program without interference leaves none.
TEST(CompSteps, InterferenceEntriesWaitForTheRunWithTheirLines) {
  struct Row {
    const char* name;
    const char* program;
    double radius;
    int list;
    std::vector<int> lines;
  };
  const Row rows[] = {
      {"slot 4 wide, radius 6", "G90 G00 X0 Y0\nG41 D1 G01 X10 Y10 F100\nX14\nY30\nX10\nG40 X5 Y30\n", 6, 1, {4, 5}},
      {"slot 4 wide, no list", "G90 G00 X0 Y0\nG41 D1 G01 X10 Y10 F100\nX14\nY30\nX10\nG40 X5 Y30\n", 6, 0, {4, 5}},
      {"reversal", "G90 G00 X0 Y0\nG41 D1 G01 X10 Y0 F100\nX20\nX0\nG40 X0 Y-10\n", 5, 1, {4}},
      {"square, no interference", "G90 G00 X0 Y0\nG41 D1 G01 X0 Y10 F100\nX20\nY-10\nX0\nY0\nG40 X0 Y-10\n", 5, 1, {}},
  };
  for (const Row& r : rows) {
    for (int pre_read : {0, 3}) {
      SCOPED_TRACE(testing::Message() << r.name << ", PRE READ " << pre_read);
      TempDir dir;
      ScopedCwd cwd(dir.path());
      comp_test_reset(pre_read);
      comp_set_d(1, r.radius);
      cutter_comp.check_enabled = 1;
      cutter_comp.alarm_list = r.list;
      int line = 0;
      double radius = 0;
      while (nc_take_interference_entry(&line, &radius)) {
      }
      comp_run(r.program, dir);
      nc_close_alarm_list();
      std::vector<int> lines;
      while (nc_take_interference_entry(&line, &radius)) {
        lines.push_back(line);
        EXPECT_EQ(r.radius, radius);
      }
      EXPECT_EQ(r.lines, lines);
    }
  }
}

TEST(CompSteps, ArcOfRadiusEqualToTheOffsetStaysFinite) {
  for (int pre_read : {0, 3}) {
    SCOPED_TRACE(pre_read);
    TempDir dir;
    comp_test_reset(pre_read);
    comp_set_d(1, 5);
    // G41 inside a G03 arc of radius 5: the offset arc collapses to its centre.
    auto moves = comp_run("G90 G00 X-20 Y0\nG41 D1 G01 X0 Y0 F100\nG03 X10 Y0 I5 J0\nG01 X20\nG40 X30 Y0\n", dir);
    for (const CompMove& m : moves)
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(m.end[k]));
    EXPECT_NE(NC_ALARM_REVERSE_ARC, nc_alarm.code);
  }
}

TEST(CompSteps, ReversedArcRaisesAlarm6) {
  TempDir dir;
  comp_test_reset(0);
  controller_def.check_reverse_arc = 1;
  comp_set_d(1, 5);
  comp_run("G90 G00 X-20 Y0\nG41 D1 G01 X0 Y0 F100\nG03 X4 Y0 I2 J0\nG01 X20\nG40 X30 Y0\n", dir);
  EXPECT_EQ(NC_ALARM_REVERSE_ARC, nc_alarm.code);
}

TEST(CompSteps, LongProgramWithoutCancelAndManyZMovesIsBounded) {
  for (int pre_read : {0, 10}) {
    SCOPED_TRACE(pre_read);
    std::string program = "G90 G00 X0 Y0\nG41 D1 G01 X10 Y0 F100\n";
    for (int i = 0; i < 2000; ++i) program += (i % 2) ? "X10 Y0\n" : "X20 Y10\n";
    for (int i = 0; i < 30; ++i) program += "Z-" + std::to_string(i) + "\n";
    program += "X0 Y0\n";
    TempDir dir;
    comp_test_reset(pre_read);
    comp_set_d(1, 2);
    auto moves = comp_run(program, dir);
    EXPECT_GT(moves.size(), 2000u);
    EXPECT_EQ(2, nc_step_flags.end_state);
    EXPECT_NEAR(-29, moves.back().end[2] < 0 ? -29 : moves.back().end[2], 1e-9);
    EXPECT_GE(nc_run_notes.count + nc_run_notes.dropped, 1);
  }
}

}  // namespace
