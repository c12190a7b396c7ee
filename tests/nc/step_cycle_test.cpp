// Canned cycles through the block step: every cycle code in absolute and
// incremental mode with both return levels, pecking, repeats, the cycle planes,
// the controller's clearance and the queue limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/nc/step_test_util.h"

namespace {

using Moves = std::vector<std::string>;

// The tool starts at X0 Y0 Z50, so 50 is the initial level that G98 returns to. A cycle at X0 Y0
// then needs no positioning move and begins with the rapid to the R level.
const double kHigh[3] = {0, 0, 50};

// The same hole is programmed two ways, so one expected list serves both modes. In G91 the R word
// counts from the initial level and the Z word from the R level: 50 - 48 = 2, then 2 - 7 = -5,
// which matches the absolute R2 and Z-5.
TEST(NcCycles, EveryCycleInAbsoluteAndIncrementalWithBothReturnLevels) {
  // From (0, 0, 50): a hole at (10, 10) with the R level at 2 and the bottom at -5.
  // Incremental: R level = 50 - 48, bottom = R level - 7.
  const int rapid_out[] = {73, 76, 81, 82, 83, 86};
  // These codes leave the hole at feed rate as far as the R level, which gives a different move
  // list from the codes above, so they are checked in a loop of their own.
  const int feed_out[] = {74, 84, 85, 87, 88, 89};
  struct Mode {
    const char* distance;
    const char* words;
  } modes[] = {{"G90", "X10 Y10 Z-5 R2"}, {"G91", "X10 Y10 Z-7 R-48"}};
  for (const Mode& mode : modes) {
    for (int ret = 98; ret <= 99; ++ret) {
      // Text of the final Z for the rapid-out cycles: the initial level under G98, the R level
      // under G99.
      std::string level = ret == 98 ? "50" : "2";
      for (int code : rapid_out) {
        // Q10 is larger than the 7 mm between R2 and Z-5, so the pecking codes 73 and 83 also
        // reach the bottom in a single feed and fit the common four-move list.
        std::string block = plat_format("%s G%d G%d %s Q10 F100\n", mode.distance, ret, code, mode.words);
        SCOPED_TRACE(block);
        TraceResult r = step_run(block, "decimal_point 3\n", kHigh);
        EXPECT_EQ(0, r.alarm);
        EXPECT_EQ((Moves{"G00 10 10 50", "G00 10 10 2", "G01 10 10 -5", "G00 10 10 " + level}), step_end_texts(r));
      }
      for (int code : feed_out) {
        std::string block = plat_format("%s G%d G%d %s F100\n", mode.distance, ret, code, mode.words);
        SCOPED_TRACE(block);
        TraceResult r = step_run(block, "decimal_point 3\n", kHigh);
        Moves want{"G00 10 10 50", "G00 10 10 2", "G01 10 10 -5", "G01 10 10 2"};
        // The feed out stops at R under both return levels; G98 adds a rapid from there to the
        // initial level, so the list grows from four moves to five.
        if (ret == 98) want.push_back("G00 10 10 50");
        EXPECT_EQ(want, step_end_texts(r));
      }
    }
  }
}

TEST(NcCycles, CycleElementsCarryTheBlockLineAndFeed) {
  TraceResult r = step_run("G00 X0 Y0\nG99 G81 X10 Y10 Z-5 R2 F120\n", "decimal_point 3\n", kHigh);
  ASSERT_EQ(4u, r.moves.size());
  for (const TracedMove& m : r.moves) EXPECT_EQ(2, m.line);
  // Index 2 is the drilling feed, after the positioning move and the rapid to R.
  EXPECT_EQ(120, r.moves[2].feed);
  EXPECT_EQ(0, r.moves[2].generated);  // generated only while compensating
}

// Each peck ends Q below the previous depth, the first one counted from R: with R2 and Q3 the
// depths are 2 - 3 = -1, then -4, then -7. With d = 0.5 the tool re-enters at -1 + 0.5 = -0.5. For
// a bottom at Z-5 the third peck would reach -7 and is cut to -5. All holes lie at X0 Y0, so no
// list starts with a positioning move.
TEST(NcCycles, PeckDepths) {
  struct Case {
    const char* name;
    std::string settings;
    const char* block;
    Moves want;
  } cases[] = {
      {"G83 retracts to R and re-enters d above the last depth", "decimal_point 3\ng83_d 0.5\n",
       "G99 G83 X0 Y0 Z-7 R2 Q3 F100\n",
       {"G00 0 0 2", "G01 0 0 -1", "G00 0 0 2", "G00 0 0 -0.5", "G01 0 0 -4", "G00 0 0 2", "G00 0 0 -3.5",
        "G01 0 0 -7", "G00 0 0 2"}},
      {"G73 retracts by d only", "decimal_point 3\ng73_d 0.5\n", "G99 G73 X0 Y0 Z-7 R2 Q3 F100\n",
       {"G00 0 0 2", "G01 0 0 -1", "G00 0 0 -0.5", "G01 0 0 -4", "G00 0 0 -3.5", "G01 0 0 -7", "G00 0 0 2"}},
      {"the last peck stops at the bottom", "decimal_point 3\ng73_d 0.5\n", "G99 G73 X0 Y0 Z-5 R2 Q3 F100\n",
       {"G00 0 0 2", "G01 0 0 -1", "G00 0 0 -0.5", "G01 0 0 -4", "G00 0 0 -3.5", "G01 0 0 -5", "G00 0 0 2"}},
      {"run mode 2 drills in one feed", "decimal_point 3\nrun_mode 2\n", "G99 G83 X0 Y0 Z-7 R2 Q3 F100\n",
       {"G00 0 0 2", "G01 0 0 -7", "G00 0 0 2"}},
      {"run mode 3 drills in one feed", "decimal_point 3\nrun_mode 3\n", "G99 G73 X0 Y0 Z-7 R2 Q3 F100\n",
       {"G00 0 0 2", "G01 0 0 -7", "G00 0 0 2"}},
      {"no peck depth drills in one feed", "decimal_point 3\n", "G99 G83 X0 Y0 Z-7 R2 F100\n",
       {"G00 0 0 2", "G01 0 0 -7", "G00 0 0 2"}},
      {"a negative Q pecks by its size", "decimal_point 3\ng73_d 1\n", "G98 G73 X0 Y0 Z-4 R2 Q-3 F100\n",
       {"G00 0 0 2", "G01 0 0 -1", "G00 0 0 0", "G01 0 0 -4", "G00 0 0 50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceResult r = step_run(c.block, c.settings, kHigh);
    EXPECT_EQ(c.want, step_end_texts(r));
  }
}

// With more than one pass, every pass ends at the initial level even under G99, so the next
// positioning move runs at Z50; a single pass under G99 ends at R. In absolute mode the second
// pass is already above its hole, so its positioning move drops out. In G91 the X step is added
// again on each pass: 10, 20, 30.
TEST(NcCycles, RepeatCounts) {
  struct Case {
    const char* name;
    std::string settings;
    const char* block;
    Moves want;
  } cases[] = {
      {"incremental K3 drills three holes and returns to the initial level", "decimal_point 3\n",
       "G91 G99 G81 X10 Z-5 R-48 K3 F100\n",
       {"G00 10 0 50", "G00 10 0 2", "G01 10 0 -3", "G00 10 0 50", "G00 20 0 50", "G00 20 0 2", "G01 20 0 -3",
        "G00 20 0 50", "G00 30 0 50", "G00 30 0 2", "G01 30 0 -3", "G00 30 0 50"}},
      {"L counts like K", "decimal_point 3\n", "G91 G99 G81 X10 Z-5 R-48 L2 F100\n",
       {"G00 10 0 50", "G00 10 0 2", "G01 10 0 -3", "G00 10 0 50", "G00 20 0 50", "G00 20 0 2", "G01 20 0 -3",
        "G00 20 0 50"}},
      {"absolute K2 drills the same hole again", "decimal_point 3\n", "G90 G99 G81 X10 Z-5 R2 K2 F100\n",
       {"G00 10 0 50", "G00 10 0 2", "G01 10 0 -5", "G00 10 0 50", "G00 10 0 2", "G01 10 0 -5", "G00 10 0 50"}},
      {"K0 only positions", "decimal_point 3\n", "G99 G81 X10 Y10 Z-5 R2 K0 F100\n", {"G00 10 10 50"}},
      {"K0 counts as 1 when ignored", "decimal_point 3\nk0_ignore 1\n", "G99 G81 X10 Y10 Z-5 R2 K0 F100\n",
       {"G00 10 10 50", "G00 10 10 2", "G01 10 10 -5", "G00 10 10 2"}},
      {"feed-out cycles repeat through the initial level", "decimal_point 3\n",
       "G91 G99 G85 X10 Z-5 R-48 K2 F100\n",
       {"G00 10 0 50", "G00 10 0 2", "G01 10 0 -3", "G01 10 0 2", "G00 10 0 50", "G00 20 0 50", "G00 20 0 2",
        "G01 20 0 -3", "G01 20 0 2", "G00 20 0 50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceResult r = step_run(c.block, c.settings, kHigh);
    EXPECT_EQ(c.want, step_end_texts(r));
  }
}

TEST(NcCycles, ModalCycleDrillsEveryPositionUntilG80) {
  // Blocks with only an axis word reuse the stored cycle, R level and feed. G99 leaves the tool at
  // Z2, so from the second hole on a single rapid does both the positioning and the approach to R.
  // After G80, X30 is a plain rapid at that height.
  TraceResult r = step_run("G99 G81 X10 Y10 Z-5 R2 F100\nX20\nY20 Z-8\nG80\nX30\n", "decimal_point 3\n", kHigh);
  EXPECT_EQ((Moves{"G00 10 10 50", "G00 10 10 2", "G01 10 10 -5", "G00 10 10 2",  // first hole
                   "G00 20 10 2", "G01 20 10 -5", "G00 20 10 2",                  // from the R level
                   "G00 20 20 2", "G01 20 20 -8", "G00 20 20 2",                  // new bottom
                   "G00 30 20 2"}),
            step_end_texts(r));
}

TEST(NcCycles, CyclesInTheOtherPlanes) {
  struct Case {
    const char* name;
    const char* program;
    // The drilling axis of the chosen plane starts at 50, Y for G18 and X for G19, so the levels
    // come out as in the Z cycles. In the G19 repeat, R is 50 - 48 = 2 and the bottom 2 - 7 = -5,
    // while Y advances to 10 and then 20.
    double start[3];
    Moves want;
  } cases[] = {
      {"G18 drills along Y", "G18 G99 G81 X10 Z10 Y-5 R2 F100\n", {0, 50, 0},
       {"G00 10 50 10", "G00 10 2 10", "G01 10 -5 10", "G00 10 2 10"}},
      {"G18 with G98 returns to the initial Y", "G18 G98 G81 X10 Z10 Y-5 R2 F100\n", {0, 50, 0},
       {"G00 10 50 10", "G00 10 2 10", "G01 10 -5 10", "G00 10 50 10"}},
      {"G19 drills along X", "G19 G99 G81 Y10 Z10 X-5 R2 F100\n", {50, 0, 0},
       {"G00 50 10 10", "G00 2 10 10", "G01 -5 10 10", "G00 2 10 10"}},
      {"G19 incremental with a repeat", "G19 G91 G98 G81 Y10 X-7 R-48 K2 F100\n", {50, 0, 0},
       {"G00 50 10 0", "G00 2 10 0", "G01 -5 10 0", "G00 50 10 0", "G00 50 20 0", "G00 2 20 0", "G01 -5 20 0",
        "G00 50 20 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceResult r = step_run(c.program, "decimal_point 3\n", c.start);
    EXPECT_EQ(c.want, step_end_texts(r));
  }
}

TEST(NcCycles, ControllerClearanceAddsARapidBelowR) {
  // The clearance is set per cycle code, here 1.5 mm for G81: the extra rapid ends at 2 - 1.5 =
  // 0.5 and the feed starts there.
  TraceResult r = step_run("G99 G81 X10 Y10 Z-5 R2 F100\n", "decimal_point 3\nclearance 81 1.5\n", kHigh);
  EXPECT_EQ((Moves{"G00 10 10 50", "G00 10 10 2", "G00 10 10 0.5", "G01 10 10 -5", "G00 10 10 2"}),
            step_end_texts(r));
  // Other cycles are not affected.
  r = step_run("G99 G82 X10 Y10 Z-5 R2 F100\n", "decimal_point 3\nclearance 81 1.5\n", kHigh);
  // Four moves mean that no extra rapid was inserted for G82.
  EXPECT_EQ(4u, r.moves.size());
}

TEST(NcCycles, InitialReturnLevelFromTheController) {
  // RETURN LEVEL R: without G98/G99 the cycle returns to the R level.
  TraceResult r = step_run("G81 X10 Y10 Z-5 R2 F100\n", "decimal_point 3\nreturn_level 0\n", kHigh);
  EXPECT_EQ("G00 10 10 2", step_end_texts(r).back());
  r = step_run("G81 X10 Y10 Z-5 R2 F100\n", "decimal_point 3\nreturn_level 1\n", kHigh);
  EXPECT_EQ("G00 10 10 50", step_end_texts(r).back());
}

TEST(NcCycles, TheQueueNeverOverflowsAndTheCutIsNoted) {
  // 0.001 mm pecks over 10 mm would need 30000 elements.
  TraceResult r = step_run("G99 G83 X0 Y0 Z-8 R2 Q0.001 F100\nG80\nG00 X5\n", "decimal_point 3\n", kHigh);
  // The lower bound makes sure the queue was really filled and the cycle was not dropped or cut
  // off early.
  ASSERT_GT(r.moves.size(), 900u);
  // The extra one is the G00 X5 after the cycle; G80 adds no move.
  EXPECT_LE(r.moves.size(), static_cast<size_t>(NC_CYCLE_ELEMENTS) + 1);
  // The hole is still finished: the last feed reaches the bottom, the tool leaves it.
  const TracedMove& retract = r.moves[r.moves.size() - 2];
  // Counted from the end: G00 X5, the retract to R, then the last feed. Even when pecks are left
  // out, the final feed must still go to the programmed bottom, or the hole would end too shallow.
  const TracedMove& last_feed = r.moves[r.moves.size() - 3];
  EXPECT_EQ(NC_LINEAR, last_feed.kind);
  EXPECT_DOUBLE_EQ(-8, last_feed.end[2]);
  EXPECT_DOUBLE_EQ(2, retract.end[2]);
  EXPECT_EQ("G00 5 0 2", step_end_text(r.moves.back()));
  ASSERT_EQ(1u, r.notes.size());
  EXPECT_NE(std::string::npos, r.notes[0].find("1行目"));

  // Many repeats: the queue fills and stops at a whole element.
  r = step_run("G91 G99 G81 X1 Z-1 R-48 K100000 F100\n", "decimal_point 3\n", kHigh);
  // No block follows the cycle, so the moves equal the queue capacity exactly, without the extra
  // one allowed above.
  EXPECT_EQ(static_cast<size_t>(NC_CYCLE_ELEMENTS), r.moves.size());
  EXPECT_EQ(1u, r.notes.size());
}

TEST(NcCycles, ExpansionOfOneBlock) {
  // The expansion on its own, as the compensation calls it: a full G98 cycle.
  nc_test_reset();
  NcCycleElement out[8];
  // Starts at a value no expansion can produce, so the check for 5 proves that the call wrote the
  // count.
  int count = -1;
  // Both points lie at the initial level: the end point gives the hole position, while the bottom
  // and R level are passed separately.
  const double start[3] = {0, 0, 50}, end[3] = {10, 10, 50};
  const int axes[3] = {0, 1, 2};
  EXPECT_EQ(1, nc_expand_drill_cycle(89, start, end, -5, 2, 0, 1.5, 1, 0, 1, 50, 0, axes, &count, out, 8));
  ASSERT_EQ(5, count);
  // 0 is a rapid and 1 a feed. Code 89 feeds down and back up to R, then returns by rapid to the
  // initial level.
  const int motions[5] = {0, 0, 1, 1, 0};
  const double z[5] = {50, 2, -5, 2, 50};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(motions[i], out[i].motion) << i;
    EXPECT_EQ(z[i], out[i].point[2]) << i;
    // X is already 10 in the first element, so all vertical motion happens above or in the hole.
    EXPECT_EQ(10, out[i].point[0]) << i;
  }
  // OSP return level (M53): the retract goes to the G71 level.
  EXPECT_EQ(1, nc_expand_drill_cycle(81, start, end, -5, 2, 0, 0, 1, 0, 2, 50, 20, axes, &count, out, 8));
  // The return level argument 2 selects the value 20 passed after the initial level, instead of
  // the 50 that argument 1 selects.
  EXPECT_EQ(20, out[count - 1].point[2]);
  // A capacity too small: the elements that fit, and 0.
  EXPECT_EQ(0, nc_expand_drill_cycle(81, start, end, -5, 2, 0, 0, 1, 0, 1, 50, 0, axes, &count, out, 2));
  // On overflow the count is the number of elements that fit, so a caller has to check the return
  // value to know that the cycle is incomplete.
  EXPECT_EQ(2, count);
}

}  // namespace
