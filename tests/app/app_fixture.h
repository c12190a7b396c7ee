// A clean shell for each test: fresh records, the headless layer, the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include "config/machine.h"
#include "config/scan.h"
#include "config/settings.h"

#include "config/state.h"
#include "app/services/progress.h"
#include "app/services/shell.h"
#include "app/window/window.h"
#include "platform/headless/headless.h"
#include "platform/msgbox.h"
#include "platform/system.h"
#include "platform/window.h"

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override { clean(); }
  void TearDown() override {
    app_close_run_log();
    clean();
  }
  static void clean() {
    plat_reset();
    headless_reset();
    plat_clock_use_virtual(100000);
    plat_set_fixed_time(nullptr);
    plat_set_unattended(false);
    plat_set_unattended_sink(nullptr);
    app_state = AppState{};
    app_system_info = AppSystemInfo{};
    run_state = RunState{};
    definition_files = DefinitionFiles{};  // the title names them
    machine_def = MachineDef{};            // and the machine
    progress_state = ProgressState{};
    output_settings.log_dir.clear();
    define_settings.ime_new = 1;
    define_settings.progress_name.clear();
    pump_last_clock = 0;
    app_destroy_done = 0;  // a test that destroyed the main window leaves it set
  }
};
