// A run leaves the work's state as its cuts made it: a block that no move
// touched stays an untouched block (and is saved in the short block form),
// a cut block becomes changed.
#include <fstream>

#include "files/dmf.h"
#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"

namespace {

int32_t saved_kind(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  f.seekg(152);
  int32_t kind = -1;
  f.read(reinterpret_cast<char*>(&kind), sizeof kind);
  return kind;
}

}  // namespace

TEST_F(RunTest, ARunThatCutsNothingKeepsTheUntouchedBlock) {
  // Moves above the top of the work, a feed move in the air and a plunge that ends above it.
  const std::string air = "G90 G00 X10. Y10. Z10.\nG01 X50. F500.\nG01 Z0.5\nG00 Z20.\nM30\n";
  for (int fast : {0, 1}) {
    SCOPED_TRACE(fast ? "fast engine" : "per-step engine");
    box(0.5);
    ASSERT_EQ(work_grid.state, WORK_BLOCK);
    if (fast) {
      write_text("t.nc", "%\n" + air + "%\n");
      app_state.nc_path = "t.nc";
      app_state.nc_selected = 1;
      app_run_fast_simulation(run_driver_window(), CMD_FAST_RUN_SHOW_RESULT);
      run_driver_pump();
    } else {
      run_program(air);
    }
    ASSERT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_EQ(work_grid.state, WORK_BLOCK);
    ASSERT_EQ(file_save_dmf(path("air.dmf")), 1);
    EXPECT_EQ(saved_kind(path("air.dmf")), 1);  // one value for every node
  }
  // A cut makes it changed, and the full grid is saved.
  box(0.5);
  run_program("G90 G00 X10. Y10. Z10.\nG01 Z-1. F500.\nX50.\nG00 Z20.\nM30\n");
  EXPECT_EQ(work_grid.state, WORK_CHANGED);
  ASSERT_EQ(file_save_dmf(path("cut.dmf")), 1);
  EXPECT_EQ(saved_kind(path("cut.dmf")), 0);
}
