// Shared set-up of the alarm and report tests: fresh run, interpreter and
// controller records, a temporary working folder, nothing started with the
// shell and message boxes recorded by the headless backend.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/services/alarms.h"
#include "config/state.h"
#include "app/services/shell.h"
#include "config/startup_options.h"
#include "config/controller.h"
#include "config/settings.h"
#include "nc/nc.h"
#include "platform/dialog.h"
#include "platform/headless/headless.h"
#include "platform/msgbox.h"
#include "platform/system.h"
#include "tests/test_util.h"
#include "work/cut.h"
#include "work/work.h"

class AlarmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spawn_was_allowed_ = plat_spawn_allowed();
    plat_set_spawn_allowed(false);  // the reports are never opened with the desktop here
    headless_reset();
    run_state = RunState{};
    nc_block_state = NcBlockState{};
    nc_program = NcProgram{};
    nc_alarm = NcAlarm{};
    nc_modal_state = NcModalState{};
    work_placement = WorkPlacementState{};
    cutter_comp = CutterComp{};
    controller_def = ControllerDef{};
    define_settings = DefineSettings{};
    startup_options = StartupOptions{};
    cut_result = CutResult{};
    interference_record = InterferenceRecord{};
    app_state.english_ui = 1;
    app_state.automatic_mode = 0;
    app_state.sound_on = 0;
    app_state.tool_window = 0;
    output_settings.log_dir = dir_.path();
  }
  void TearDown() override {
    if (run_state.report_file) std::fclose(run_state.report_file);
    run_state = RunState{};
    app_close_run_log();
    output_settings.log_dir.clear();
    app_state.english_ui = 0;
    headless_reset();
    plat_set_spawn_allowed(spawn_was_allowed_);
  }

  // The current block: main-program line n with its text (ending in LF).
  void block(int n, const char* text) {
    nc_program.depth = 0;
    nc_block_state.line_no = n;
    std::snprintf(nc_block_state.block_text, sizeof nc_block_state.block_text, "%s", text);
  }
  // A block of a sub-program at depth 1, its own line counter k.
  void sub_block(const char* name, int k, const char* text) {
    nc_program.depth = 1;
    std::snprintf(nc_program.level_name[0], sizeof nc_program.level_name[0], "%s", name);
    nc_program.level_line[0] = k;
    std::snprintf(nc_block_state.block_text, sizeof nc_block_state.block_text, "%s", text);
  }

  TempDir dir_;
  bool spawn_was_allowed_ = true;
};
