// The check pass with the shell's progress: in automatic mode the percentage
// of the program read goes into the owner window's title and reaches 100 %.
#include <gtest/gtest.h>

#include <string>

#include "app/services/progress.h"
#include "config/settings.h"
#include "config/state.h"
#include "nc/nc.h"
#include "platform/headless/headless.h"
#include "platform/window.h"
#include "tests/nc/nc_test_util.h"
#include "tests/nc/step_trace.h"
#include "tests/test_util.h"
#include "work/work.h"

namespace {

TEST(CheckPassProgress, ProgressShowsTheCheckCaptionAndReachesTheEnd) {
  nc_test_reset();
  define_settings = DefineSettings{};
  work_grid.pitch = 0;
  nc_check_mode = NC_CHECK_DATA;
  plat_reset();
  headless_reset();
  plat_clock_use_virtual(100000);
  progress_state = ProgressState{};
  PlatWindowDesc d;
  PlatWindow window = plat_create_window(d);
  app_state.automatic_mode = 1;  // the percentage goes into the main window's title
  app_state.english_ui = 1;
  app_state.progress_on = 1;
  TempDir dir;
  write_text(dir / "prog.nc", "%\nG01 X10 F100\nG01 Y10\nM30\n%\n");
  trace_apply_settings("decimal_point 3\neor %\n");
  nc_program.nc_path = dir / "prog.nc";
  ASSERT_EQ(nc_check_program(window), 1);
  EXPECT_EQ(plat_get_window_text(window), "Check Data:100.0%");
  app_state = AppState{};
  plat_reset();
  nc_check_mode = NC_CHECK_NONE;
  nc_test_reset();
}

}  // namespace
