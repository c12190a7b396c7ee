// The work fitted to an NC program: the box holds every cutting move from its
// start point on, widened by the margins, with 10 mm below the lowest cut.
#include <gtest/gtest.h>

#include "config/state.h"
#include "app/commands/cmd_nc.h"
#include "config/startup_options.h"
#include "config/settings.h"
#include "nc/nc.h"
#include "tests/app/app_fixture.h"
#include "tests/test_util.h"
#include "work/work.h"

namespace {

class CmdNcFitTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    saved_pitch = pitch_settings;
    pitch_settings.edit_pitch = 0.5;
  }
  void TearDown() override {
    pitch_settings = saved_pitch;
    work_free_grids();
    work_grid = WorkGrid{};
    startup_options = StartupOptions{};
    nc_alarm = NcAlarm{};
    AppFixture::TearDown();
  }
  PitchSettings saved_pitch;
};

TEST_F(CmdNcFitTest, TheFittedWorkHoldsTheCuttingMovesFromTheirStartPoints) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  struct Case {
    const char* name;
    const char* program;
    double min_x, min_y, bottom, top;
  } cases[] = {
      // A plunge from Z0 to Z-10 and a square at Z-10: the top is Z0 plus the margin.
      {"plunge", "G00X0.Y0.Z0.\nG01Z-10.F100.\nX10.\nY10.\nX0.\nY0.\nM30\n", -5, -5, -20, 2},
      // Cutting moves over X 0..100, Y 0..50 and Z -10..0.
      {"span", "G00X0.Y0.Z0.\nG01Z-10.F100.\nX100.\nY50.\nG00Z10.\nM30\n", -5, -5, -20, 2},
      // A cut that rises: its start, not its end, is the deepest point.
      {"rising", "G00X0.Y0.Z-4.\nG01X20.Y10.Z-1.F100.\nM30\n", -5, -5, -14, 1},
      // Rapid moves only: the top 5 mm below the lowest point (Z-3), raised by the margin.
      {"rapid", "G00X0.Y0.Z5.\nX10.Y10.Z-3.\nM30\n", -5, -5, -28, -6},
      // A top that a single float holds only above it (2.4000001): stored below.
      {"tenths", "G00X0.Y0.Z0.4\nG01Z-1.F100.\nX10.\nM30\n", -5, -5, -11, 2.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    work_free_grids();
    work_grid = WorkGrid{};
    nc_alarm = NcAlarm{};
    define_settings.work_margin[0] = 5;
    define_settings.work_margin[1] = 5;
    define_settings.work_margin[2] = 2;
    write_text(dir / "p.nc", c.program);
    app_state.nc_path = dir / "p.nc";
    startup_options.batch_run_state = 6;
    ASSERT_EQ(app_fit_work_to_program(0), 1) << "alarm " << nc_alarm.code;
    EXPECT_EQ(nc_alarm.code, 0);
    EXPECT_NE(work_grid.state, WORK_NONE);
    EXPECT_NEAR(work_grid.origin_x, c.min_x, 1e-9);
    EXPECT_NEAR(work_grid.origin_y, c.min_y, 1e-9);
    EXPECT_NEAR(work_grid.bottom_z, c.bottom, 1e-6);
    EXPECT_NEAR(work_grid.top_z, c.top, 1e-6);
    EXPECT_NEAR(work_grid.box_max[2], c.top, 1e-6);
    // A rapid to the top ends on the work, not in it.
    EXPECT_LE(static_cast<double>(work_layers.z[0]), c.top);
  }
}

}  // namespace
