// A run that stops inside a move stops the fast engine where it stops the
// per-step engine: a rapid move into the material, a holder that dips into
// it, a cut with the spindle stopped. The fast engine sweeps whole moves,
// but a move after which the run stops is put back and stepped, so that
// both engines leave the same heights and NC lines (the attribute bytes
// differ by design: the fast engine keeps only the pen), stop at the same
// line and control point, for any number of workers and in both run modes
// of the fast engine. The moves before the stop run along the axes at a
// constant height, where the two engines cut alike node for node.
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
#include "view/view.h"

namespace {

// Passes along X at depth z from Y0 upwards, every 0.5 mm.
std::string raster(double z, int passes) {
  std::string s = "G01 Z" + std::to_string(z) + " F600.\n";
  for (int j = 0; j < passes; ++j) {
    s += j % 2 == 0 ? "X90.\n" : "X10.\n";
    s += "Y" + std::to_string(0.5 * (j + 1)) + "\n";
  }
  return s;
}

// Moves that the run never reaches when it stops before them.
const char* kAfter = "G01 X50. Y60.\nX10.\nY70.\nX90.\nM30\n";

struct Case {
  const char* name;
  void (*setup)();
  std::string program;
  int line;  // the line of the stop
  // The moves before the stop leave the same NC lines in both engines (a
  // ball's raster does not quite: a node its envelope just meets may take
  // the later line in one engine and keep the earlier one in the other).
  bool same_lines = true;
};

const std::string kBall = "G90 G54\nT2 M06\nG00 X10. Y0. Z5. S3000 M03\n";
const std::string kFlat = "G90 G54\nT4 M06\nG00 X10. Y0. Z5. S3000 M03\n";

void rapid_stop() { run_state.rapid_check = RAPID_STOP; }

const Case kCases[] = {
    // A rapid move down into the uncut material beyond the raster (swept as
    // a ball along a 3-D segment), along Y at depth, and obliquely at depth.
    {"ball, 3-D rapid", rapid_stop, kBall + raster(-1, 20) + "G00 X30. Y25. Z-2.\n" + kAfter, 46, false},
    {"ball, rapid along Y", rapid_stop, kBall + raster(-1, 20) + "G00 Y25.\n" + kAfter, 46, false},
    {"flat, oblique rapid", rapid_stop, kFlat + raster(-1, 20) + "G00 X60. Y30.\n" + kAfter, 46},
    {"flat, rapid along X", rapid_stop, kFlat + raster(-1, 20) + "G01 Y35.\nG00 X95.\n" + kAfter, 47},
    // The cutting moves are swept; the rapid along X runs in the groove the
    // raster left: it cuts nothing, and the run goes on to the end.
    {"no stop in the groove", rapid_stop, kFlat + raster(-1, 20) + "G01 X50. Y5.\nG00 X40.\n" + kAfter, 52},
    // The holder dips into the work on a move along X at depth.
    {"holder contact", [] {
       run_state.arbor_check = ARBOR_STOP;
       run_state.length_check = LENGTH_FORCE;
     },
     kFlat + raster(-1, 4) + "G00 Z5.\nX-20. Y40.\nG01 Z-70.\nX95.\n" + kAfter, 17},
    // A cut with the spindle stopped, after passes in the air.
    {"spindle stopped", [] { run_state.spindle_check = SPINDLE_STOP; },
     kFlat + raster(-1, 6) + "M05\nG01 X50.\nY20.\nX90.\n" + kAfter, 19},
};

struct Outcome {
  int code = 0, line = 0;
  double control_point[3] = {};
  std::vector<float> z;
  std::vector<int32_t> lines;
};

class RunFastStopTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    saved_sweep_nodes = cut_pool.min_parallel_sweep_nodes;
  }
  void TearDown() override {
    cut_pool.min_parallel_sweep_nodes = saved_sweep_nodes;
    cut_free_worker_tables();
    RunTest::TearDown();
  }
  Outcome run(const Case& c, bool fast, int workers, int mode, bool unattended = false) {
    startup_options.unattended = unattended ? 1 : 0;
    cut_pool.min_parallel_sweep_nodes = 0;
    cut_pool.slices = workers;
    cut_pool.workers = workers - 1;
    cut_alloc_worker_tables();
    box(0.25, -100);
    run_state = RunState{};
    c.setup();
    write_text("t.nc", "%\n" + c.program + "%\n");
    start_engine("t.nc", fast, mode);
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
    Outcome o;
    o.code = run_state.interference_code;
    o.line = nc_block_state.line_no;
    std::memcpy(o.control_point, run_state.control_point, sizeof o.control_point);
    const int64_t n = work_grid.cell_count;
    o.z.assign(work_layers.z, work_layers.z + n);
    if (work_layers.line) o.lines.assign(work_layers.line, work_layers.line + n);
    startup_options.unattended = 0;
    return o;
  }
  int64_t saved_sweep_nodes = 0;
};

TEST_F(RunFastStopTest, StopsInsideAMoveWhereThePerStepEngineStops) {
  view_centre_on_work_middle();
  view_fit_to_window();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome step = run(c, false, 1, RUN_SHOW_RESULT);
    EXPECT_EQ(step.line, c.line);
    // Unattended, the fast engine sweeps batches of moves read ahead on the
    // workers; otherwise each move on its own (split over the workers).
    struct Way {
      int mode;
      bool unattended;
    };
    for (const Way w : {Way{RUN_SHOW_RESULT, false}, Way{RUN_SHOW_RESULT, true}, Way{RUN_SKIP, false}}) {
      for (int workers : {1, 8}) {
        SCOPED_TRACE(testing::Message() << "run mode " << w.mode << (w.unattended ? " unattended, " : ", ") << workers
                                        << " workers");
        const int64_t batches = cut_pool.move_batches_cut;
        const Outcome fast = run(c, true, workers, w.mode, w.unattended);
        if (w.unattended && workers > 1) {
          EXPECT_GT(cut_pool.move_batches_cut, batches);
        }
        EXPECT_EQ(fast.code, step.code);
        EXPECT_EQ(fast.line, step.line);
        EXPECT_EQ(std::memcmp(fast.control_point, step.control_point, sizeof step.control_point), 0)
            << fast.control_point[0] << "," << fast.control_point[1] << "," << fast.control_point[2];
        EXPECT_TRUE(fast.z == step.z);
        if (c.same_lines) {
          EXPECT_TRUE(fast.lines == step.lines);
        }
      }
    }
  }
}

// The fast engine's work is the same on any number of workers, byte for
// byte (heights, attribute bytes, NC lines), in batches of many moves as in
// batches that follow each other over the same rows: a ball raster of long
// passes, the raster of the flat tool, and short 3-D moves of the ball over a
// wavy surface (a dome's finish in small).
TEST_F(RunFastStopTest, TheWorkIsTheSameForAnyNumberOfWorkers) {
  std::string surface = "G01 Z-1. F600.\n";
  for (int j = 0; j < 12; ++j)
    for (int k = 0; k <= 60; ++k) {
      const int i = j % 2 == 0 ? k : 60 - k;
      const double x = 10 + i, y = 5 + 0.8 * j, z = -2 + std::sin(x / 7) * std::cos(y / 9);
      surface += "X" + std::to_string(x) + " Y" + std::to_string(y) + " Z" + std::to_string(z) + "\n";
    }
  const Case jobs[] = {
      {"ball raster", [] {}, kBall + raster(-1, 30) + "M30\n", 0},
      {"flat raster", [] {}, kFlat + raster(-2, 30) + "M30\n", 0},
      {"ball surface", [] {}, kBall + surface + "M30\n", 0},
  };
  const int64_t saved = cut_pool.batch_sweep_nodes;
  for (const Case& c : jobs) {
    SCOPED_TRACE(c.name);
    const Outcome one = run(c, true, 1, RUN_SHOW_RESULT, true);
    const std::vector<uint8_t> attr(work_layers.attr, work_layers.attr + work_grid.cell_count);
    for (int64_t batch : {saved, int64_t{300000}}) {
      cut_pool.batch_sweep_nodes = batch;
      for (int workers = 2; workers <= 15; ++workers) {
        SCOPED_TRACE(testing::Message() << workers << " workers, batches of " << batch << " nodes");
        const int64_t batches = cut_pool.move_batches_cut;
        const Outcome more = run(c, true, workers, RUN_SHOW_RESULT, true);
        EXPECT_GT(cut_pool.move_batches_cut, batches);
        EXPECT_TRUE(more.z == one.z);
        EXPECT_TRUE(more.lines == one.lines);
        EXPECT_TRUE(std::equal(attr.begin(), attr.end(), work_layers.attr));
      }
    }
  }
  cut_pool.batch_sweep_nodes = saved;
}

}  // namespace
