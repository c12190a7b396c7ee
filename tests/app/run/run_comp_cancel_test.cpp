// A compensated contour cancelled by a G40 without plane motion, with moves
// along the tool axis before and after the cancel, cut through the run
// controller: the work comes out the same with PRE READ and without it, and
// when every block stops for the single-block stop (the stop test reads the
// next line ahead, which must still be executed).
#include <vector>

#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"
#include "work/work.h"

namespace {

const char* kCancelled =
    "G90 G54\nT4 M06\nG00 X10. Y10. Z5.\nG01 Z-2. F300.\nG41 D1 X30.\nY30.\nG00 Z5.\nG01 Z-3.\nX50.\n"
    "G40\nG00 Z5.\nG01 Z-1.\nX70.\nY50.\nX90.\nG00 Z5.\nM30\n";

int differing_nodes(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) ++n;
  return n;
}

class CompCancelRunTest : public RunTest {
 protected:
  std::vector<float> cut(int pre_read, int stop_mode, bool fast = false) {
    box(0.5);
    cutter_comp.lookahead_blocks = pre_read;
    offset_memory.d_geometry[1] = 4;
    offset_memory.d_wear[1] = 0;
    run_state.stop_mode = stop_mode;
    if (fast) {
      write_text("t.nc", std::string("%\n") + kCancelled + "%\n");
      app_state.nc_path = "t.nc";
      app_state.nc_selected = 1;
      app_run_fast_simulation(run_driver_window(), CMD_FAST_RUN_SHOW_RESULT);
    } else {
      run_program(kCancelled);
    }
    for (int k = 0; k < 200 && run_state.paused; ++k) {
      app_resume_run(run_driver_window());
      run_driver_pump(1);
    }
    run_driver_pump();
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_EQ(nc_alarm.code, 0);
    run_state.stop_mode = STOP_NONE;
    return std::vector<float>(work_layers.z, work_layers.z + work_grid.cell_count);
  }
};

TEST_F(CompCancelRunTest, TheWorkIsTheSameWithAndWithoutPreReadAndStops) {
  const std::vector<float> plain = cut(0, STOP_NONE);
  // After the cancel move (X50. offset to Y34., then to the programmed X70.
  // Y30. at Z-1) Y50. runs along X70. and X90. along Y50.
  EXPECT_NEAR(run_driver_height_at(70, 40), -1.0, 1e-4);
  EXPECT_NEAR(run_driver_height_at(80, 50), -1.0, 1e-4);
  for (int pre_read : {0, 3, 10}) {
    for (int stop_mode : {STOP_NONE, STOP_SINGLE_BLOCK}) {
      if (pre_read == 0 && stop_mode == STOP_NONE) continue;
      SCOPED_TRACE(testing::Message() << "PRE READ " << pre_read << ", stop mode " << stop_mode);
      const std::vector<float> got = cut(pre_read, stop_mode);
      EXPECT_EQ(0, differing_nodes(plain, got));
    }
  }
  // The fast engine steps the interpreter its own way.
  for (int pre_read : {0, 3}) {
    SCOPED_TRACE(testing::Message() << "fast engine, PRE READ " << pre_read);
    const std::vector<float> got = cut(pre_read, STOP_NONE, true);
    EXPECT_EQ(0, differing_nodes(plain, got));
  }
}

}  // namespace
