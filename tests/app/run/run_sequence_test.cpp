// Runs one after another in one session: whatever a run leaves behind (the
// fast engine's flag and caches, the interpreter, the tool, the cutting
// records, the worker pool) must not change the next run. Each sequence ends
// with a run that is compared node for node, heights and attribute bytes,
// with the same run made alone from freshly reset records.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/tooltable.h"
#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"

namespace {

enum class Engine { Step, Fast };

const char* engine_name(Engine e) { return e == Engine::Fast ? "fast" : "per-step"; }

struct Work {
  std::vector<float> z;
  std::vector<uint8_t> attr;
};

struct SequenceCase {
  std::string program;
  std::vector<Engine> runs;  // the last one is compared
  int slices;                // cutting slices of the pool (0: the UI thread alone)
  std::string earlier = "";  // the program of the runs before the last one ("": the same)
};

std::string case_name(const SequenceCase& c) {
  std::string n = c.program.substr(0, c.program.find('.'));
  if (!c.earlier.empty()) n += "_after_" + c.earlier.substr(0, c.earlier.find('.'));
  for (Engine e : c.runs) n += e == Engine::Fast ? "_Fast" : "_Step";
  n += "_slices" + std::to_string(c.slices);
  return n;
}

}  // namespace

class RunSequenceTest : public RunTest, public ::testing::WithParamInterface<SequenceCase> {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    fresh_session_extras();
  }
  // What the run tests take off or set after the fixture's reset: the sample
  // tool table's load limits (they would stop a stepped run at an overload),
  // the stop mode that pauses at the sample's optional stop (M01) and the
  // pool's split.
  void fresh_session_extras() {
    for (ToolLimitRecord& l : tool_table.limit) l = ToolLimitRecord{};
    run_state.stop_mode = STOP_M00_M01;
    const int slices = GetParam().slices;
    cut_pool.slices = slices;
    cut_pool.workers = slices > 0 ? slices - 1 : 0;
    cut_pool.min_parallel_nodes = cut_pool.min_parallel_sweep_nodes = 0;
    cut_alloc_worker_tables();
  }
  // Starts a new session in the same folder: the records reset as at the
  // fixture's set-up, the sample files copied again and read.
  void restart_session() {
    run_driver_release();
    reset_run_records();
    const std::filesystem::path samples = std::filesystem::path(MILVEX_SOURCE_DIR) / "samples";
    for (const auto& e : std::filesystem::directory_iterator(samples))
      std::filesystem::copy_file(e.path(), path(e.path().filename().string()),
                                 std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(run_driver_load_definitions(), 1);
    fresh_session_extras();
  }
  // Pauses of the fast runs (each resumed with G): a resumed run ends through
  // the resume command, not back in the fast command's handler.
  int fast_pauses = 0;
  // One run of the program on a fresh box wide enough for every sample's paths.
  void run(Engine e, Work* out, const std::string& program) {
    const double lo[3] = {-25, -25, -30}, hi[3] = {125, 105, 0};
    ASSERT_EQ(run_driver_define_box(lo, hi, 0.25, 0.25), 1);
    if (e == Engine::Fast) {
      app_state.nc_path = program;
      app_state.nc_selected = 1;
      app_run_fast_simulation(run_driver_window(), CMD_FAST_RUN_SHOW_RESULT);
    } else {
      run_driver_start(program, RUN_SHOW_RESULT);
    }
    for (int pauses = 0; pauses < 100; ++pauses) {
      run_driver_pump();
      if (!run_state.paused || run_state.run_mode == RUN_IDLE) break;
      if (e == Engine::Fast) ++fast_pauses;
      app_resume_run(run_driver_window());
    }
    ASSERT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_EQ(run_state.fast_engine, 0);
    EXPECT_EQ(nc_alarm.code, 0);
    out->z.assign(work_layers.z, work_layers.z + work_grid.cell_count);
    out->attr.assign(work_layers.attr, work_layers.attr + work_grid.cell_count);
  }
};

TEST_P(RunSequenceTest, LastRunMatchesTheSameRunAlone) {
  const SequenceCase& c = GetParam();
  Work alone, after;
  ASSERT_NO_FATAL_FAILURE(run(c.runs.back(), &alone, c.program));
  ASSERT_NO_FATAL_FAILURE(restart_session());
  if (!c.earlier.empty()) {
    // Both files written at the same time, as files unpacked together are:
    // the earlier program's text must still not serve the last one.
    std::filesystem::last_write_time(path(c.earlier), std::filesystem::last_write_time(path(c.program)));
  }
  for (size_t i = 0; i < c.runs.size(); ++i) {
    const bool last = i + 1 == c.runs.size();
    SCOPED_TRACE(engine_name(c.runs[i]));
    ASSERT_NO_FATAL_FAILURE(run(c.runs[i], &after, last || c.earlier.empty() ? c.program : c.earlier));
  }
  // The sample's optional stop pauses the run: its fast runs end after a resume.
  if (c.program == "fanuc_sample.nc" && std::find(c.runs.begin(), c.runs.end(), Engine::Fast) != c.runs.end()) {
    EXPECT_GT(fast_pauses, 0);
  }
  ASSERT_EQ(after.z.size(), alone.z.size());
  size_t height_diffs = 0, attr_diffs = 0, first_height = SIZE_MAX, first_attr = SIZE_MAX;
  for (size_t i = 0; i < alone.z.size(); ++i) {
    if (after.z[i] != alone.z[i] && height_diffs++ == 0) first_height = i;
    if (after.attr[i] != alone.attr[i] && attr_diffs++ == 0) first_attr = i;
  }
  EXPECT_EQ(height_diffs, 0u) << "first at node " << first_height << ": " << after.z[first_height] << " after, "
                              << alone.z[first_height] << " alone";
  EXPECT_EQ(attr_diffs, 0u) << "first at node " << first_attr << ": " << int(after.attr[first_attr]) << " after, "
                            << int(alone.attr[first_attr]) << " alone";
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RunSequenceTest,
    ::testing::Values(SequenceCase{"fanuc_sample.nc", {Engine::Fast, Engine::Step}, 0},
                      SequenceCase{"fanuc_sample.nc", {Engine::Step, Engine::Fast}, 0},
                      SequenceCase{"fanuc_sample.nc", {Engine::Step, Engine::Step}, 0},
                      SequenceCase{"fanuc_sample.nc", {Engine::Fast, Engine::Fast}, 0},
                      SequenceCase{"fanuc_sample.nc", {Engine::Fast, Engine::Step}, 4},
                      SequenceCase{"fanuc_sample.nc", {Engine::Step, Engine::Fast}, 4},
                      SequenceCase{"fanuc_sample.nc", {Engine::Step, Engine::Step}, 0, "box_sample.nc"},
                      SequenceCase{"fanuc_sample.nc", {Engine::Step, Engine::Fast}, 0, "box_sample.nc"},
                      SequenceCase{"box_sample.nc", {Engine::Fast, Engine::Step}, 0},
                      SequenceCase{"osp_sample.nc", {Engine::Fast, Engine::Step}, 0},
                      SequenceCase{"profile_comp.nc", {Engine::Fast, Engine::Step}, 0}),
    [](const ::testing::TestParamInfo<SequenceCase>& i) { return case_name(i.param); });
