// The two engines against each other on every sample program: the fast
// engine sweeps each move whole, the per-step engine cuts the same moves in
// steps; where they differ, the steps have left a scallop no higher than the
// per-step bound s^2 / (8 (R - d)) for the step length s, the tool radius R
// and the deepest cut d of the program (a node the tool reaches d above its
// tip sees the tool's section narrowed by d).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "config/scan.h"
#include "config/tooltable.h"
#include "nc/controller_apply.h"
#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"

namespace {

std::vector<std::string> sample_programs() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(MILVEX_SOURCE_DIR) / "samples"))
    if (e.path().extension() == ".nc") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The OSP sample runs with the OSP controller of the samples, the others
// with the settings' controller.
void use_program_controller(const std::string& program) {
  if (program.rfind("osp_", 0) != 0) return;
  definition_files.ctl.path = "osp.ctl";
  nc_read_controller();
  ASSERT_EQ(definition_files.ctl.state, DEF_LOADED);
  ASSERT_EQ(controller_def.dialect, DIALECT_OSP);
}

}  // namespace

class EnginesTest : public RunTest {
 protected:
  // The load limits of the sample tool table stop a stepped run at an
  // overload (the fast engine has none): they are taken off to compare.
  void SetUp() override {
    RunTest::SetUp();
    for (ToolLimitRecord& l : tool_table.limit) l = ToolLimitRecord{};
  }
  // Runs the program with the per-step engine and then with the fast engine,
  // each on a fresh box from lo to hi, and gives both results.
  void run_both(const std::string& program, const double lo[3], const double hi[3], std::vector<float>* stepped,
                std::vector<float>* swept) {
    ASSERT_NO_FATAL_FAILURE(use_program_controller(program));
    ASSERT_EQ(run_driver_define_box(lo, hi, kPitch, kStep), 1);
    run_driver_start(program, RUN_SHOW_RESULT);
    ASSERT_NO_FATAL_FAILURE(finish_run());
    *stepped = heights();
    ASSERT_EQ(run_driver_define_box(lo, hi, kPitch, kStep), 1);
    app_state.nc_path = program;
    app_state.nc_selected = 1;
    app_run_fast_simulation(run_driver_window(), CMD_FAST_RUN_SHOW_RESULT);
    ASSERT_NO_FATAL_FAILURE(finish_run());
    *swept = heights();
    ASSERT_EQ(swept->size(), stepped->size());
  }
  // Pumps the run to its end, going on (key G) after every pause the
  // program's checks make.
  void finish_run() {
    for (int pauses = 0; pauses < 100; ++pauses) {
      run_driver_pump();
      if (!run_state.paused || run_state.run_mode == RUN_IDLE) break;
      app_resume_run(run_driver_window());
    }
    ASSERT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_EQ(run_state.interference_code, 0);
    EXPECT_EQ(nc_alarm.code, 0);
  }
  std::vector<float> heights() const {
    return std::vector<float>(work_layers.z, work_layers.z + work_grid.cell_count);
  }
  static constexpr double kPitch = 0.25, kStep = 0.25;
  static constexpr double kSmallestRadius = 2;  // the bull nose's corner radius, the smallest of the samples' tools
};

// The box sample's work fitted to its paths has its front edge on the line
// that the compensated shoulder pass cuts with the tool's edge: the
// compensation leaves that pass at Y -4.999...998 instead of -5, and either
// engine must still cut the edge row of the grid like the exact path does.
TEST_F(EnginesTest, FittedSampleBoxEdgeRowIsCutByBothEngines) {
  const double lo[3] = {-15, -15, -30}, hi[3] = {112, 85, 0};
  std::vector<float> stepped, swept;
  ASSERT_NO_FATAL_FAILURE(run_both("box_sample.nc", lo, hi, &stepped, &swept));
  for (int col = 0; col < work_grid.nx; ++col) {
    const double x = -15 + col * kPitch;
    SCOPED_TRACE(testing::Message() << "X " << x);
    // The shoulder (Z-2) reaches the front edge up to X105 (the tool's edge
    // runs along it from X95 to X105); beyond, nothing reaches it.
    const float expected = x <= 105 ? -2.0f : 0.0f;
    EXPECT_EQ(stepped[col], expected);
    EXPECT_EQ(swept[col], expected);
  }
  for (size_t i = 0; i < swept.size(); ++i) ASSERT_NEAR(swept[i], stepped[i], 1e-4) << "node " << i;
}

class SampleEnginesTest : public EnginesTest, public ::testing::WithParamInterface<std::string> {};

INSTANTIATE_TEST_SUITE_P(Samples, SampleEnginesTest, ::testing::ValuesIn(sample_programs()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           std::string n = i.param.substr(0, i.param.size() - 3);
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// Every sample in the work its header documents (the fixture's 100 x 80 x 30
// box with its top at Z0), with the sample tool table's load limits: the run
// ends without an alarm, listed or not, and removes material.
TEST_P(SampleEnginesTest, RunsCleanInTheDocumentedWork) {
  ASSERT_EQ(run_driver_load_definitions(), 1);  // the load limits back
  ASSERT_NO_FATAL_FAILURE(use_program_controller(GetParam()));
  run_driver_start(GetParam(), RUN_SHOW_RESULT);
  run_driver_pump();
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(run_state.paused, 0);
  EXPECT_EQ(run_state.interference_code, 0);
  EXPECT_EQ(run_state.overload, 0);
  EXPECT_EQ(nc_alarm.code, 0);
  EXPECT_FALSE(std::filesystem::exists(path("alarm.txt")));
  EXPECT_GT(run_driver_removed_volume(), 1000);
}

// What the FANUC sample shows: the round floor that its sub-program cuts
// twice (M98 L2), 1 mm deeper each pass; the RADIUS mill's groove, down to
// its ring (the tool table's SHIFT 0.05 puts its tip 0.05 below the
// programmed Z) and ending in the work; the pocket; the holes.
TEST_F(EnginesTest, FanucSampleCutsEveryFeature) {
  ASSERT_EQ(run_driver_load_definitions(), 1);  // the load limits back
  run_driver_start("fanuc_sample.nc", RUN_SHOW_RESULT);
  run_driver_pump();
  ASSERT_EQ(run_state.run_mode, RUN_IDLE);
  ASSERT_EQ(nc_alarm.code, 0);
  struct Point {
    const char* what;
    double x, y, z;
  } const points[] = {
      {"faced", 90, 10, -0.5},       {"pocket", 30, 40, -3},          {"round floor", 50, 40, -5},
      {"groove", 30, 72, -2.55},      {"groove beyond its end", 85, 72, -0.5}, {"hole", 80, 20, -12},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.what);
    EXPECT_NEAR(run_driver_height_at(p.x, p.y), p.z, 0.01);
  }
}

TEST_P(SampleEnginesTest, FastEngineCutsWithinTheStepBound) {
  // A box wide enough for the paths of every sample (they run outside 0..100 x 0..80).
  const double lo[3] = {-25, -25, -30}, hi[3] = {125, 105, 0};
  std::vector<float> stepped, swept;
  ASSERT_NO_FATAL_FAILURE(run_both(GetParam(), lo, hi, &stepped, &swept));
  // The sweep is the exact envelope of every position of the tool, the steps
  // a subset of them: the fast engine never leaves more material.
  // Where the steps leave more, the node lies in a scallop between two steps
  // (at most s^2 / (8 r) for the smallest tool radius r of the samples), or
  // on a wall of the cut, where the discs of single steps miss nodes that the
  // sweep reaches: there the steps' height is that of a neighbour outside.
  const int nx = work_grid.nx, ny = work_grid.ny;
  const double bound = kStep * kStep / (8 * kSmallestRadius) + 1e-4;
  size_t cut = 0, walls = 0;
  for (int row = 0; row < ny; ++row) {
    for (int col = 0; col < nx; ++col) {
      const size_t i = static_cast<size_t>(row) * nx + col;
      if (stepped[i] < work_grid.top_z || swept[i] < work_grid.top_z) ++cut;
      ASSERT_LE(swept[i], stepped[i] + 1e-4) << "node " << col << "," << row;
      if (stepped[i] <= swept[i] + bound) continue;
      float outside = swept[i];
      for (int r = std::max(row - 1, 0); r <= std::min(row + 1, ny - 1); ++r)
        for (int c = std::max(col - 1, 0); c <= std::min(col + 1, nx - 1); ++c)
          outside = std::max(outside, swept[static_cast<size_t>(r) * nx + c]);
      ASSERT_LE(stepped[i], outside + bound) << "node " << col << "," << row << ": " << stepped[i] << " stepped, "
                                            << swept[i] << " swept";
      ++walls;
    }
  }
  EXPECT_GT(cut, 0u);
  // Walls are a thin line round the cuts, not areas.
  EXPECT_LT(walls, cut / 20 + 10);
}

// Both engines give the same work on the UI thread alone and on 1, 2, 4 and 8
// cutting workers (the fast engine splits each move's rows over them).
TEST_P(SampleEnginesTest, SameWorkForAnyNumberOfWorkers) {
  const double lo[3] = {-25, -25, -30}, hi[3] = {125, 105, 0};
  auto attrs = [] { return std::vector<uint8_t>(work_layers.attr, work_layers.attr + work_grid.cell_count); };
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast engine" : "per-step engine");
    std::vector<float> z0;
    std::vector<uint8_t> a0;
    for (int slices : {0, 1, 2, 4, 8}) {
      SCOPED_TRACE(slices);
      cut_pool.slices = slices;
      cut_pool.workers = slices > 0 ? slices - 1 : 0;
      cut_pool.min_parallel_nodes = cut_pool.min_parallel_sweep_nodes = 0;
      cut_alloc_worker_tables();
      ASSERT_EQ(run_driver_define_box(lo, hi, kPitch, kStep), 1);
      if (fast) {
        app_state.nc_path = GetParam();
        app_state.nc_selected = 1;
        app_run_fast_simulation(run_driver_window(), CMD_FAST_RUN_SHOW_RESULT);
      } else {
        run_driver_start(GetParam(), RUN_SHOW_RESULT);
      }
      ASSERT_NO_FATAL_FAILURE(finish_run());
      EXPECT_EQ(cut_pool.running, 0);  // stopped at the end
      if (slices == 0) {
        z0 = heights(), a0 = attrs();
        continue;
      }
      EXPECT_TRUE(heights() == z0);
      EXPECT_TRUE(attrs() == a0);
    }
  }
}
