// What the fast engine checks, move shape by move shape, against the
// per-step engine. A move that changes the tool's height (a ramp, an arc in
// the ZX plane) is swept with the ball alone: where the neck or the holder
// may reach the work on it, the move is stepped, so that both engines stop
// at the same line with the same alarm and leave the same heights; where
// they stay above the work the ramp is swept and the heights agree within
// the steps' scallops. The same holds for the top of the cutting edge with
// the height check on, and for the machine's attachment. The fast engine checks no tool load, on the moves it
// steps as on those it sweeps; the per-step engine stops each of them with
// the overload alarm.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/run/run.h"
#include "app/services/alarms.h"
#include "config/startup_options.h"
#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"

namespace {

struct Outcome {
  int code = 0, line = 0, overload = 0;
  double control_point[3] = {};
  std::vector<float> z;
  std::vector<uint8_t> attr;
};

class RunFastChecksTest : public RunTest {
 protected:
  void TearDown() override {
    cut_free_worker_tables();
    RunTest::TearDown();
  }
  // Runs the program on a box 100 x 80 with its top at Z0 and its bottom at
  // Z-100, with the holder check stopping the run, the length check off and
  // the given rapid check (unless other checks are given).
  Outcome run(const std::string& program, bool fast, int workers, bool unattended, int rapid = RAPID_FORCE,
              int arbor = ARBOR_STOP, int length = LENGTH_FORCE) {
    startup_options.unattended = unattended ? 1 : 0;
    cut_pool.slices = workers;
    cut_pool.workers = workers - 1;
    cut_alloc_worker_tables();
    box(0.25, -100);
    run_state = RunState{};
    run_state.arbor_check = arbor;
    run_state.length_check = length;
    run_state.rapid_check = rapid;
    write_text("t.nc", "%\n" + program + "%\n");
    start_engine("t.nc", fast, RUN_SHOW_RESULT);
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
    Outcome o;
    o.code = run_state.interference_code;
    o.line = nc_block_state.line_no;
    o.overload = run_state.overload;
    std::memcpy(o.control_point, run_state.control_point, sizeof o.control_point);
    o.z.assign(work_layers.z, work_layers.z + work_grid.cell_count);
    o.attr.assign(work_layers.attr, work_layers.attr + work_grid.cell_count);
    startup_options.unattended = 0;
    return o;
  }
  void take_off_load_limits() {
    for (ToolLimitRecord& l : tool_table.limit) l = ToolLimitRecord{};
  }
};

// Tool 8: R2 ball, the neck (R3) from 12 mm above the tip, its own holder
// from 70 mm. Tool 1: R5 ball, 45 mm out of the BT40 chuck, no neck.
const std::string kNeck = "G90 G54\nT8 M06\n";
const std::string kHolder = "G90 G54\nT1 M06\n";
const char* kEnd = "G00 Z5.\nX50. Y70.\nM30\n";

struct RampCase {
  const char* name;
  std::string program;  // the moves; the program's end follows
  int code;             // the alarm of both engines
  int line;             // the line where both runs end
};

// Every ramp starts off the work (the plunge to its start cuts nothing).
const RampCase kRamps[] = {
    {"down along X, neck reaching", kNeck + "G00 X-6. Y25. Z5.\nG01 Z-10. F600.\nX60. Z-14.\n", ALARM_TAPER, 6},
    {"up along X, neck reaching", kNeck + "G00 X-6. Y25. Z5.\nG01 Z-14. F600.\nX60. Z-10.\n", ALARM_TAPER, 6},
    {"down along -Y, neck reaching", kNeck + "G00 X40. Y86. Z5.\nG01 Z-9. F600.\nY10. Z-15.\n", ALARM_TAPER, 6},
    {"down obliquely, neck reaching", kNeck + "G00 X-6. Y-6. Z5.\nG01 Z-10. F600.\nX60. Y50. Z-14.\n", ALARM_TAPER,
     6},
    {"up obliquely, neck reaching", kNeck + "G00 X106. Y60. Z5.\nG01 Z-15. F600.\nX40. Y10. Z-9.\n", ALARM_TAPER, 6},
    {"ZX arc down to the neck", kNeck + "G00 X20. Y25. Z5.\nG01 Z-9. F600.\nG18 G02 X40. Z-9. R10.\nG17\n",
     ALARM_TAPER, 6},
    // The neck stays above the work (the ramp reaches 11 mm deep, the neck
    // begins 12 mm above the tip): the ramps are swept, and the runs end.
    {"down along X, neck clear", kNeck + "G00 X-6. Y25.1 Z5.\nG01 Z-6. F600.\nX60. Z-11.\n" + kEnd, 0, 9},
    {"up obliquely, neck clear", kNeck + "G00 X106. Y60. Z5.\nG01 Z-11. F600.\nX40. Y10. Z-6.\n" + kEnd, 0, 9},
    {"ZX arc, neck clear", kNeck + "G00 X20. Y25.1 Z5.\nG01 Z-1. F600.\nG18 G02 X40. Z-1. R10.\nG17\n" + kEnd, 0, 10},
    // The chuck's nose reaches the work beyond 45 mm deep.
    {"down along X, holder reaching", kHolder + "G00 X-8. Y40. Z5.\nG01 Z-40. F600.\nX60. Z-50.\n", ALARM_ARBOR, 6},
    {"up obliquely, holder reaching", kHolder + "G00 X-8. Y-8. Z5.\nG01 Z-50. F600.\nX60. Y50. Z-40.\n",
     ALARM_ARBOR, 6},
    {"down along Y, holder clear", kHolder + "G00 X40.1 Y-8. Z5.\nG01 Z-35. F600.\nY60. Z-44.\n" + kEnd, 0, 9},
};

TEST_F(RunFastChecksTest, RampsStopBothEnginesAtTheSameLineWhereTheNeckOrHolderReaches) {
  take_off_load_limits();
  for (const RampCase& c : kRamps) {
    SCOPED_TRACE(c.name);
    const std::string program = c.program + (c.code != 0 ? kEnd : "");
    const Outcome step = run(program, false, 1, false);
    EXPECT_EQ(step.code, c.code);
    EXPECT_EQ(step.line, c.line);
    // Unattended with workers the fast engine reads batches of moves ahead.
    for (const bool unattended : {false, true}) {
      for (const int workers : {1, 8}) {
        SCOPED_TRACE(testing::Message() << workers << " workers" << (unattended ? ", unattended" : ""));
        const Outcome fast = run(program, true, workers, unattended);
        EXPECT_EQ(fast.code, step.code);
        EXPECT_EQ(fast.line, step.line);
        EXPECT_EQ(std::memcmp(fast.control_point, step.control_point, sizeof step.control_point), 0)
            << fast.control_point[0] << "," << fast.control_point[1] << "," << fast.control_point[2];
        if (c.code != 0) {
          // The ramp was stepped in both engines.
          EXPECT_TRUE(fast.z == step.z);
          continue;
        }
        // The swept ramp is the exact envelope, the steps a subset of its
        // positions: never more material, and more by a scallop at most,
        // or on a wall of the cut, where a node at the tool's very edge is
        // missed by the steps' discs: its height there is that of a swept
        // neighbour.
        ASSERT_EQ(fast.z.size(), step.z.size());
        const int nx = work_grid.nx, ny = work_grid.ny;
        const double bound = 0.25 * 0.25 / (8 * 2) + 1e-4;  // s^2 / (8 R) for the R2 ball
        double removed_fast = 0, removed_step = 0;
        for (int row = 0; row < ny; ++row) {
          for (int col = 0; col < nx; ++col) {
            const size_t i = static_cast<size_t>(row) * nx + col;
            removed_fast += work_grid.top_z - fast.z[i];
            removed_step += work_grid.top_z - step.z[i];
            ASSERT_LE(fast.z[i], step.z[i] + 1e-4) << "node " << col << "," << row;
            if (step.z[i] <= fast.z[i] + bound) continue;
            float outside = fast.z[i];
            for (int r = std::max(row - 1, 0); r <= std::min(row + 1, ny - 1); ++r)
              for (int k = std::max(col - 1, 0); k <= std::min(col + 1, nx - 1); ++k)
                outside = std::max(outside, fast.z[static_cast<size_t>(r) * nx + k]);
            ASSERT_LE(step.z[i], outside + bound) << "node " << col << "," << row;
          }
        }
        EXPECT_GT(removed_step, 0);
        EXPECT_NEAR(removed_fast, removed_step, 0.01 * removed_step);
      }
    }
  }
}

// A tool with a load limit (tool 1: LIMIT 60%) on moves of every shape
// that the per-step engine stops with the overload alarm: the fast engine
// cuts each of them whole, stepped or swept, and ends without an alarm.
TEST_F(RunFastChecksTest, TheFastEngineChecksNoToolLoad) {
  const std::string start = kHolder + "G00 X-10. Y40. Z5.\n";
  struct LoadCase {
    const char* name;
    std::string program;
  } const cases[] = {
      {"plunge (stepped)", kHolder + "G00 X50. Y40. Z5.\nG01 Z-8. F300.\n"},
      {"full depth along X (swept)", start + "G01 Z-8. F300.\nX110. F600.\n"},
      {"full depth along Y (swept)", kHolder + "G00 X50. Y-10. Z5.\nG01 Z-8. F300.\nY90. F600.\n"},
      {"oblique full depth (swept)", start + "G01 Z-8. F300.\nX110. Y70. F600.\n"},
      {"ramp (swept)", start + "G01 Z-2. F300.\nX110. Z-12. F600.\n"},
      {"oblique ramp (swept)", start + "G01 Z-2. F300.\nX110. Y70. Z-12. F600.\n"},
      {"arc at full depth (swept)", start + "G01 Z-8. F300.\nX30.\nG02 X70. R20. F600.\n"},
      {"helix (stepped)", start + "G01 Z-8. F300.\nX30.\nG02 X70. Z-12. R20. F600.\n"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string program = c.program + kEnd;
    const Outcome step = run(program, false, 1, false);
    EXPECT_EQ(step.code, ALARM_OVERLOAD);
    EXPECT_EQ(step.overload, 1);
    for (const bool unattended : {false, true}) {
      SCOPED_TRACE(unattended ? "unattended" : "attended");
      const Outcome fast = run(program, true, unattended ? 8 : 1, unattended);
      EXPECT_EQ(fast.code, 0);
      EXPECT_EQ(fast.overload, 0);
      EXPECT_GT(fast.line, step.line);  // on to the end of the program
      EXPECT_EQ(fast.control_point[2], 5.0);
    }
  }
}

// The machine's attachment (the sample's first: 160 mm square from the top
// of the holder, 125 mm above the tip of tool 1) beside the work, the tool
// itself clear of it: at 130 mm deep the box comes 5 mm below the top, at
// 120 mm deep it stays 5 mm above. Where it reaches, the per-step engine
// marks what the box meets (holder check 2) or stops with the attachment
// interference (3); below 2 the box cuts nothing. The fast engine, which
// sweeps moves without the box, steps every move on which it can reach,
// and gives the same alarm at the same line and the same heights and marks.
TEST_F(RunFastChecksTest, TheAttachmentStopsBothEnginesAtTheSameLine) {
  take_off_load_limits();
  struct AttachmentCase {
    const char* name;
    std::string program;  // the moves; the program's end follows
    bool reaches;         // the box comes below the top of the work on the last move
  } const cases[] = {
      {"along a line at constant Z", "G00 X-20. Y-100. Z5.\nG01 Z-130. F600.\nX50. Y-40.\n", true},
      {"along a line at constant Z, clear", "G00 X-20. Y-100. Z5.\nG01 Z-120. F600.\nX50. Y-40.\n", false},
      {"down a ramp", "G00 X-20. Y-100. Z5.\nG01 Z-128. F600.\nX50. Y-40. Z-132.\n", true},
      {"down a ramp, clear", "G00 X-20. Y-100. Z5.\nG01 Z-118. F600.\nX50. Y-40. Z-122.\n", false},
      {"on an arc at constant Z", "G00 X50. Y-100. Z5.\nG01 Z-130. F600.\nG03 X50. Y-40. R30.\n", true},
      {"on an arc whose middle comes near", "G00 X20. Y-100. Z5.\nG01 Z-130. F600.\nG02 X80. Y-100. R30.\n",
       true},
      {"on an arc at constant Z, clear", "G00 X50. Y-100. Z5.\nG01 Z-120. F600.\nG03 X50. Y-40. R30.\n", false},
      {"down a helix", "G00 X50. Y-100. Z5.\nG01 Z-128. F600.\nG03 X50. Y-40. Z-132. R30.\n", true},
      {"down a helix, clear", "G00 X50. Y-100. Z5.\nG01 Z-118. F600.\nG03 X50. Y-40. Z-122. R30.\n", false},
  };
  for (const AttachmentCase& c : cases) {
    for (const int arbor : {ARBOR_IGNORE, ARBOR_NEEDED, ARBOR_FORCE, ARBOR_STOP}) {
      SCOPED_TRACE(testing::Message() << c.name << ", holder check " << arbor);
      const bool stops = c.reaches && arbor == ARBOR_STOP;
      const std::string program = kHolder + c.program + kEnd;
      const Outcome step = run(program, false, 1, false, RAPID_FORCE, arbor);
      EXPECT_EQ(step.code, stops ? ALARM_ATTACHMENT : 0);
      if (stops) EXPECT_EQ(step.line, 6);
      else EXPECT_EQ(step.control_point[2], 5.0);  // on to the end of the program
      // What the box meets at holder check 2 is marked, not cut as a tool would.
      const bool marked = std::any_of(step.attr.begin(), step.attr.end(), [](uint8_t a) { return a & CELL_PENKI; });
      EXPECT_EQ(marked, c.reaches && arbor >= ARBOR_FORCE);
      for (const bool unattended : {false, true}) {
        for (const int workers : {1, 8}) {
          SCOPED_TRACE(testing::Message() << workers << " workers" << (unattended ? ", unattended" : ""));
          const Outcome fast = run(program, true, workers, unattended, RAPID_FORCE, arbor);
          EXPECT_EQ(fast.code, step.code);
          EXPECT_EQ(fast.line, step.line);
          EXPECT_EQ(std::memcmp(fast.control_point, step.control_point, sizeof step.control_point), 0);
          EXPECT_TRUE(fast.z == step.z);
          // The fast engine records no cut direction.
          EXPECT_TRUE(std::equal(fast.attr.begin(), fast.attr.end(), step.attr.begin(), step.attr.end(),
                                 [](uint8_t a, uint8_t b) { return ((a ^ b) & ~CELL_DIRECTION) == 0; }));
        }
      }
    }
  }
}

// Tool 1's cutting edge is 25 mm long: with the height check stopping the
// run, a move that brings the top of the edge below the top of the work stops
// both engines at its line with the length alarm, on every move shape that
// the fast engine sweeps; 5 mm higher both run to the end. Each move starts
// off the work, where the plunge to it cuts nothing.
TEST_F(RunFastChecksTest, TheCuttingEdgeLengthStopsBothEnginesAtTheSameLine) {
  take_off_load_limits();
  struct EdgeCase {
    const char* name;
    std::string program;  // the moves; the program's end follows
    bool reaches;         // the edge's top comes below the top of the work on the last move
  } const cases[] = {
      {"along a line at constant Z", "G00 X-8. Y40. Z5.\nG01 Z-30. F600.\nX60.\n", true},
      {"along a line at constant Z, clear", "G00 X-8. Y40. Z5.\nG01 Z-20. F600.\nX60.\n", false},
      {"obliquely at constant Z", "G00 X-8. Y-8. Z5.\nG01 Z-28. F600.\nX60. Y50.\n", true},
      {"down a ramp", "G00 X-8. Y40. Z5.\nG01 Z-20. F600.\nX60. Z-30.\n", true},
      {"up a ramp", "G00 X-8. Y40. Z5.\nG01 Z-30. F600.\nX60. Z-20.\n", true},
      {"down a ramp, clear", "G00 X-8. Y40. Z5.\nG01 Z-15. F600.\nX60. Z-22.\n", false},
      {"on an arc at constant Z", "G00 X-8. Y40. Z5.\nG01 Z-30. F600.\nG02 X40. Y40. R24.\n", true},
      {"on an arc at constant Z, clear", "G00 X-8. Y40. Z5.\nG01 Z-20. F600.\nG02 X40. Y40. R24.\n", false},
      {"down a helix", "G00 X-8. Y40. Z5.\nG01 Z-24. F600.\nG03 X40. Y40. Z-30. R24.\n", true},
      {"down a helix, clear", "G00 X-8. Y40. Z5.\nG01 Z-15. F600.\nG03 X40. Y40. Z-20. R24.\n", false},
      {"ZX arc through the work's depth", "G00 X-8. Y40. Z5.\nG01 Z-20. F600.\nG18 G02 X12. Z-20. R10.\nG17\n",
       true},
      {"ZX arc, clear", "G00 X-8. Y40. Z5.\nG01 Z-5. F600.\nG18 G03 X12. Z-5. R10.\nG17\n", false},
  };
  for (const EdgeCase& c : cases) {
    for (const int length : {LENGTH_FORCE, LENGTH_STOP}) {
      SCOPED_TRACE(testing::Message() << c.name << ", height check " << length);
      const bool stops = c.reaches && length == LENGTH_STOP;
      const std::string program = kHolder + c.program + kEnd;
      const Outcome step = run(program, false, 1, false, RAPID_FORCE, ARBOR_STOP, length);
      EXPECT_EQ(step.code, stops ? ALARM_LENGTH : 0);
      if (stops) EXPECT_EQ(step.line, 6);
      else EXPECT_EQ(step.control_point[2], 5.0);  // on to the end of the program
      for (const bool unattended : {false, true}) {
        for (const int workers : {1, 8}) {
          SCOPED_TRACE(testing::Message() << workers << " workers" << (unattended ? ", unattended" : ""));
          const Outcome fast = run(program, true, workers, unattended, RAPID_FORCE, ARBOR_STOP, length);
          EXPECT_EQ(fast.code, step.code);
          EXPECT_EQ(fast.line, step.line);
          EXPECT_EQ(std::memcmp(fast.control_point, step.control_point, sizeof step.control_point), 0);
        }
      }
    }
  }
}

// Rapids of tool 2 (R3 ball) off the work, along and over its edges and into
// it, with the rapid check stopping the run: both engines stop at the rapid's
// line exactly when the ball comes below the surface, 0.01 mm inside an edge
// or a corner, and run to the end 0.01 mm outside it or above the top. The
// ball's side stays within 0.01 mm of the edge when the gap or the overlap
// is measured on the diagonal of a corner: sqrt(2) x 2.13 = 3.012, x 2.1 = 2.970.
// A word without a decimal point counts in input increments (1/1000 mm):
// X-200 is 0.2 mm off the left edge, where a plunge reaches the work.
TEST_F(RunFastChecksTest, RapidsStopBothEnginesExactlyWhereTheToolComesBelowTheSurface) {
  const std::string t2 = "G90 G54\nT2 M06\n";
  struct RapidCase {
    const char* name;
    std::string program;  // the moves; the program's end follows
    int code;             // the alarm of both engines
    int line;             // the line of the rapid (with an alarm)
  } const cases[] = {
      // Straight down beside each edge, at a corner, far off and in increments.
      {"down, 0.01 mm off the left edge", t2 + "G00 X-3.01 Y40. Z5.\nG00 Z-5.\n", 0, 0},
      {"down, 0.01 mm over the left edge", t2 + "G00 X-2.99 Y40. Z5.\nG00 Z-5.\n", ALARM_G00, 5},
      {"down, 0.01 mm off the right edge", t2 + "G00 X103.01 Y40. Z5.\nG00 Z-5.\n", 0, 0},
      {"down, 0.01 mm over the right edge", t2 + "G00 X102.99 Y40. Z5.\nG00 Z-5.\n", ALARM_G00, 5},
      {"down, 0.01 mm off the front edge", t2 + "G00 X50. Y-3.01 Z5.\nG00 Z-5.\n", 0, 0},
      {"down, 0.01 mm over the front edge", t2 + "G00 X50. Y-2.99 Z5.\nG00 Z-5.\n", ALARM_G00, 5},
      {"down, 0.01 mm off the back edge", t2 + "G00 X50. Y83.01 Z5.\nG00 Z-5.\n", 0, 0},
      {"down, 0.01 mm over the back edge", t2 + "G00 X50. Y82.99 Z5.\nG00 Z-5.\n", ALARM_G00, 5},
      {"down, off the front left corner", t2 + "G00 X-2.13 Y-2.13 Z5.\nG00 Z-5.\n", 0, 0},
      {"down, over the front left corner", t2 + "G00 X-2.1 Y-2.1 Z5.\nG00 Z-5.\n", ALARM_G00, 5},
      {"down, 200 mm off the left edge", t2 + "G00 X-200. Y25. Z300.\nG00 Z-5.\n", 0, 0},
      {"down, 0.2 mm off the left edge in increments", t2 + "G00 X-200 Y25. Z300.\nG00 Z-5000\n", ALARM_G00, 5},
      {"down over the work to 0.01 mm above the top", t2 + "G00 X50. Y40. Z5.\nG00 Z0.01\n", 0, 0},
      {"down over the work to 0.01 mm below the top", t2 + "G00 X50. Y40. Z5.\nG00 Z-0.01\n", ALARM_G00, 5},
      {"down deep into the work", t2 + "G00 X50. Y40. Z5.\nG00 Z-20.\n", ALARM_G00, 5},
      {"up after a plunge over the edge", t2 + "G00 X-2.99 Y40. Z5.\nG01 Z-5. F300.\nG00 Z5.\n", 0, 0},
      // Along each edge below the top, across the work, and from far off.
      {"along the front edge, 0.01 mm off", t2 + "G00 X-20. Y-3.01 Z5.\nG00 Z-5.\nX120.\n", 0, 0},
      {"along the front edge, 0.01 mm over", t2 + "G00 X-20. Y-2.99 Z5.\nG00 Z-5.\nX120.\n", ALARM_G00, 6},
      {"along the left edge, 0.01 mm off", t2 + "G00 X-3.01 Y-20. Z5.\nG00 Z-5.\nY100.\n", 0, 0},
      {"along the left edge, 0.01 mm over", t2 + "G00 X-2.99 Y-20. Z5.\nG00 Z-5.\nY100.\n", ALARM_G00, 6},
      {"along the right edge, 0.01 mm off", t2 + "G00 X103.01 Y100. Z5.\nG00 Z-5.\nY-20.\n", 0, 0},
      {"along the right edge, 0.01 mm over", t2 + "G00 X102.99 Y100. Z5.\nG00 Z-5.\nY-20.\n", ALARM_G00, 6},
      {"along the back edge, 0.01 mm off", t2 + "G00 X120. Y83.01 Z5.\nG00 Z-5.\nX-20.\n", 0, 0},
      {"along the back edge, 0.01 mm over", t2 + "G00 X120. Y82.99 Z5.\nG00 Z-5.\nX-20.\n", ALARM_G00, 6},
      {"across the work 0.01 mm above the top", t2 + "G00 X-20. Y40. Z0.01\nX120.\n", 0, 0},
      {"across the work 0.01 mm below the top", t2 + "G00 X-20. Y40. Z5.\nG00 Z-0.01\nX120.\n", ALARM_G00, 6},
      {"from far off to 0.01 mm off the left edge", t2 + "G00 X-500. Y40. Z5.\nG00 Z-5.\nX-3.01\n", 0, 0},
      {"from far off to 0.01 mm over the left edge", t2 + "G00 X-500. Y40. Z5.\nG00 Z-5.\nX-2.99\n", ALARM_G00,
       6},
      // Down and sideways at once.
      {"down to 0.01 mm off the left edge", t2 + "G00 X-20. Y40. Z20.\nX-3.01 Z-5.\n", 0, 0},
      {"down to 0.01 mm over the left edge", t2 + "G00 X-20. Y40. Z20.\nX-2.99 Z-5.\n", ALARM_G00, 5},
      {"down to off the front left corner", t2 + "G00 X-20. Y-20. Z20.\nX-2.13 Y-2.13 Z-5.\n", 0, 0},
      {"down to over the front left corner", t2 + "G00 X-20. Y-20. Z20.\nX-2.1 Y-2.1 Z-5.\n", ALARM_G00, 5},
      {"down over the work to above the top", t2 + "G00 X-20. Y40. Z20.\nX50. Z0.1\n", 0, 0},
      {"down over the work into it", t2 + "G00 X-20. Y40. Z20.\nX50. Z-0.1\n", ALARM_G00, 5},
  };
  for (const RapidCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string program = c.program + kEnd;
    const Outcome step = run(program, false, 1, false, RAPID_STOP);
    EXPECT_EQ(step.code, c.code);
    if (c.code != 0) EXPECT_EQ(step.line, c.line);
    else EXPECT_EQ(step.control_point[2], 5.0);  // on to the end of the program
    for (const bool unattended : {false, true}) {
      SCOPED_TRACE(unattended ? "unattended" : "attended");
      const Outcome fast = run(program, true, unattended ? 8 : 1, unattended, RAPID_STOP);
      EXPECT_EQ(fast.code, step.code);
      EXPECT_EQ(fast.line, step.line);
    }
  }
}

}  // namespace
