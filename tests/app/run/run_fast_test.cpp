// The fast engine runs the sample program with whole-move sweeps: the box
// comes out as with the normal engine, and the engine flag and the normal
// clearances come back at the end.
#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"

TEST_F(RunTest, FastEngineCutsTheSampleLikeTheNormalRun) {
  run_driver_start("box_sample.nc", RUN_SHOW_RESULT);
  ASSERT_EQ(run_state.run_mode, RUN_IDLE);
  const double volume = run_driver_removed_volume();
  ASSERT_GT(volume, 0);
  for (int command : {CMD_FAST_RUN_SHOW_RESULT, CMD_FAST_RUN_SKIP}) {
    SCOPED_TRACE(command);
    box(0.5);
    app_state.nc_path = "box_sample.nc";
    app_state.nc_selected = 1;
    app_run_fast_simulation(run_driver_window(), command);
    run_driver_pump();
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_EQ(run_state.fast_engine, 0);
    EXPECT_EQ(nc_alarm.code, 0);
    // The sweeps follow the moves exactly; the steps leave small scallops.
    EXPECT_NEAR(run_driver_removed_volume(), volume, 0.01 * volume);
    EXPECT_NEAR(run_driver_height_at(50, 40), -5, 0.01);  // pocket floor
    EXPECT_NEAR(run_driver_height_at(50, 65), -0.5, 0.01);  // faced
    EXPECT_NEAR(run_driver_height_at(15, 15), -10, 0.01);  // a hole, stepped
  }
}
