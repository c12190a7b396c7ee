// Fixture of the run tests: a folder with a copy of samples/, fresh records,
// the headless layer on the virtual clock, the sample definitions read and a
// box work 100 x 80 x 30 with its top at Z0.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/state.h"
#include "app/services/progress.h"
#include "app/run/run.h"
#include "app/services/shell.h"
#include "app/start/startup.h"
#include "config/startup_options.h"
#include "config/controller.h"
#include "config/machine.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "platform/headless/headless.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "tests/app/run/run_driver.h"
#include "tests/test_util.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

inline void reset_run_records() {
  plat_reset();
  headless_reset();
  plat_clock_use_virtual(100000);
  plat_set_unattended(false);
  plat_set_unattended_sink(nullptr);
  app_state = AppState{};
  run_state = RunState{};
  progress_state = ProgressState{};
  startup_options = StartupOptions{};
  startup_options = StartupOptions{};
  controller_def = ControllerDef{};
  machine_def = MachineDef{};
  // The camera decides the display step the title shows (an earlier test
  // in the same process may have zoomed).
  view_state = ViewState{};
  nc_program.nc_path.clear();
  nc_block_state = NcBlockState{};
  nc_modal_state = NcModalState{};
  work_placement = WorkPlacementState{};
  nc_step_flags = NcStepFlags{};
  nc_move = NcMove{};
  nc_alarm = NcAlarm{};
  cut_move_info = CutMoveInfo{};
  cut_result = CutResult{};
  interference_record = InterferenceRecord{};
  pitch_settings = PitchSettings{};
  work_grid = WorkGrid{};
  cut_pool.slices = cut_pool.workers = 0;
}

class RunTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<ScopedCwd> cwd;

  void SetUp() override {
    reset_run_records();
    app_program_text_bytes = 0;  // an earlier check pass leaves its program's size
    const std::filesystem::path samples = std::filesystem::path(MILVEX_SOURCE_DIR) / "samples";
    for (const auto& e : std::filesystem::directory_iterator(samples))
      std::filesystem::copy_file(e.path(), std::filesystem::path(dir.path()) / e.path().filename());
    cwd = std::make_unique<ScopedCwd>(dir.path());
    ASSERT_EQ(run_driver_load_definitions(), 1);
    // Pitch and move step of the tests: 0.5 mm (quick, and well inside the
    // tolerances of the checks).
    box(0.5);
  }
  void TearDown() override {
    run_driver_release();
    cwd.reset();
    reset_run_records();
  }
  void box(double pitch, double bottom = -30) {
    const double lo[3] = {0, 0, bottom}, hi[3] = {100, 80, 0};
    ASSERT_EQ(run_driver_define_box(lo, hi, pitch, pitch), 1);
  }
  // Writes a program (lines joined by LF, between start codes) and runs it.
  void run_program(const std::string& body, int mode = RUN_SHOW_RESULT) {
    write_text("t.nc", "%\n" + body + "%\n");
    run_driver_start("t.nc", mode);
  }
  // Starts a run of the program at the path with the fast engine (run mode
  // RUN_SKIP or RUN_SHOW_RESULT) or the per-step engine (any run mode).
  void start_engine(const std::string& program, bool fast, int mode) {
    if (fast) {
      app_state.nc_path = program;
      app_state.nc_selected = 1;
      app_run_fast_simulation(run_driver_window(), mode == RUN_SKIP ? CMD_FAST_RUN_SKIP : CMD_FAST_RUN_SHOW_RESULT);
    } else {
      run_driver_start(program, mode);
    }
  }
  std::string path(const std::string& name) const { return (std::filesystem::path(dir.path()) / name).string(); }
};
