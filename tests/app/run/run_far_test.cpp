// Moves that reach far beyond the work: the steps that stay out of the tool's
// reach are passed over, so that a move to any coordinate ends in bounded
// time, and what the move cuts is what it cuts stepped through end to end.
#include <cmath>
#include <vector>

#include "app/commands/options_cmd.h"
#include "app/services/alarms.h"
#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"

namespace {

const char* kFace = "G90 G54\nT4 M06\nG00 X50. Y40. Z5.\n";

class RunFarTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // The sample tool's load limit would stop a run at the first full cut.
    for (ToolLimitRecord& l : tool_table.limit) l = ToolLimitRecord{};
  }
  // Runs the program on a fresh box, no run taking more than a minute.
  void run_bounded(const std::string& body, int mode = RUN_SHOW_RESULT) {
    box(0.5);
    run_within_seconds(60, "the run", [&] {
      run_program(body, mode);
      run_driver_pump();
    });
    ASSERT_EQ(run_state.run_mode, RUN_IDLE);
  }
  std::vector<float> heights() const {
    return std::vector<float>(work_layers.z, work_layers.z + work_grid.cell_count);
  }
  std::vector<unsigned char> attrs() const {
    return std::vector<unsigned char>(work_layers.attr, work_layers.attr + work_grid.cell_count);
  }
};

}  // namespace

// A coordinate with more integer digits than the controller's word ends its
// run with the NC alarm at that line (what came before it is cut); a far
// coordinate it takes ends its run too: the control point reaches the
// programmed end and the part of the move over the work has cut.
TEST_F(RunFarTest, HugeCoordinatesEndTheirRun) {
  struct Case {
    const char* name;
    const char* moves;
    bool refused;
    double end[3];                   // when taken
    double cut_x, cut_y, cut_depth;  // a node and its height at the end
  } const cases[] = {
      {"G01 to a huge X", "G01 Z-1. F300.\nX99999999999999999999\n", true, {}, 50, 40, -1},
      {"G01 to a huge X with a point", "G01 Z-1. F300.\nX99999999999999999999.\n", true, {}, 50, 40, -1},
      {"G01 to a huge negative Y", "G01 Z-2. F300.\nY-99999999999999999999\n", true, {}, 50, 40, -2},
      {"G00 to a huge X below the top", "G01 Z-1. F300.\nG00 X99999999999999999999\n", true, {}, 50, 40, -1},
      {"G01 from a huge X back over the work", "G00 X-99999999999999999999\nG01 Z-1. F300.\nX50.\n", true, {}, 20,
       40, 0},
      {"G01 to a huge depth", "G01 Z-999999999999999999 F80.\n", true, {}, 50, 40, 0},
      {"G02 of a huge radius", "G01 Z-1. F300.\nG02 X99999999999999999999 R99999999999999999999\n", true, {}, 50,
       40, -1},
      {"a point list through huge points",
       "G01 Z-1. F300.\nG06.2 P4 K0. X50. Y40. R1.\nK0. X99999999999999999999. Y40. R1.\nK1.\n", true, {}, 50, 40,
       -1},
      {"G01 to the farthest X", "G01 Z-1. F300.\nX99999.999\n", false, {99999.999, 40, -1}, 90, 40, -1},
      {"G01 to the farthest negative Y", "G01 Z-2. F300.\nY-99999.999\n", false, {50, -99999.999, -2}, 50, 5, -2},
      {"G00 to a far X below the top", "G01 Z-1. F300.\nG00 X99999.\n", false, {99999, 40, -1}, 90, 40, -1},
      {"G01 diagonally to far X and Y", "G01 Z-1. F300.\nX99999. Y99999.\n", false, {99999, 99999, -1}, 50, 40,
       -1},
      {"G01 from a far X back over the work", "G00 X-99999.\nG01 Z-1. F300.\nX50.\n", false, {50, 40, -1}, 20, 40,
       -1},
      {"G02 of a far radius through the work", "G01 Z-1. F300.\nG02 X99999. R99999.\n", false, {99999, 40, -1}, 50,
       40, -1},
      {"a far arc on a rotated plane",
       "G00 X0. Y0.\nG68 X0 Y0 R45.\nG01 Z-1. F300.\nG02 X99998. Y0. I49999. J0.\n", false,
       {std::nan(""), std::nan(""), -1}, 0, 0, -1},
      {"a point list through far points",
       "G01 Z-1. F300.\nG06.2 P4 K0. X50. Y40. R1.\nK0. X99999. Y40. R1.\n"
       "K0. X-99999. Y99999. R1.\nK0. X50. Y0. R1.\nK1.\nK1.\nK1.\nK1.\n",
       false, {50, 0, -1}, 50, 40, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_state.rapid_check = RAPID_FORCE;
    run_state.arbor_check = 0;
    run_state.length_check = 0;
    ASSERT_NO_FATAL_FAILURE(run_bounded(std::string(kFace) + c.moves + "M30\n"));
    EXPECT_EQ(run_state.interference_code, c.refused ? ALARM_NC_COORD_RANGE : 0);
    for (int k = 0; k < 3 && !c.refused; ++k)
      if (!std::isnan(c.end[k])) {
        EXPECT_NEAR(run_state.control_point[k], c.end[k], std::fabs(c.end[k]) * 1e-12) << k;
      }
    EXPECT_NEAR(run_driver_height_at(c.cut_x, c.cut_y), c.cut_depth, 1e-6);
  }
}

// The steps far from the work are passed over, also in a run that writes
// cutting data (a passed-over stretch is one record there). Long moves from
// far outside over the work and out again leave the same heights, cut
// colours and optimised program with cutting data and without: the
// passed-over steps would have touched nothing.
TEST_F(RunFarTest, PassingOverFarStepsChangesNothing) {
  const AppModalDialogRunner runner = app_modal_dialog_runner;
  app_modal_dialog_runner = [](PlatWindow, int) { return 1; };  // the optimisation dialog: OK
  optimize_settings.opt_nc_auto_name = 0;
  optimize_settings.cut_data_auto_name = 0;
  struct Case {
    const char* name;
    const char* moves;
  } const cases[] = {
      {"along X", "G00 X-5000.\nG01 Z-1. F300.\nX5000.\n"},
      {"along Y, deeper", "G00 Y-5000.\nG01 Z-3. F300.\nY5000.\nG00 Z5.\n"},
      {"a ramp across", "G00 X-5000. Y-3000.\nG01 Z0. F300.\nX5000. Y3000. Z-2.\n"},
      {"down deep and up", "G01 Z-5000. F300.\nZ5000.\n"},
      {"an arc of a large circle through the work",
       "G00 X-2950. Y3040.\nG01 Z-1. F300.\nG03 X3050. Y3040. I3000. J0.\nG00 Z5.\n"},
      {"an arc far from the work, then a cut", "G00 X-300. Y40.\nG01 Z-1. F300.\nG02 X400. R350.\nG01 X30.\n"},
      {"a rotated arc from far out through the work",
       "G68 X50. Y40. R30.\nG00 X-950. Y1040.\nG01 Z-1. F300.\nG03 X1050. Y1040. R1000.\nG69\nG00 Z5.\n"},
      {"a point list from far out through the work",
       "G00 X-300. Y40.\nG01 Z-1. F300.\nG06.2 P4 K0. X-300. Y40. R1. F400\nK0. X-100. Y90. R2.\n"
       "K0. X60. Y-50. R1.\nK0. X300. Y40. R0.5\nK1.\nK1.\nK1.\nK1.\nG00 Z5.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_state.rapid_check = RAPID_FORCE;
    run_state.arbor_check = 0;
    run_state.length_check = 0;
    std::vector<float> z[2];
    std::vector<unsigned char> attr[2];
    std::string optimised[2];
    for (int data : {0, 1}) {
      optimize_settings.cut_data = data;
      ASSERT_NO_FATAL_FAILURE(run_bounded(std::string(kFace) + c.moves + "M30\n", 6));
      EXPECT_EQ(nc_alarm.code, 0);
      z[data] = heights();
      attr[data] = attrs();
      optimised[data] = read_text(path("OPTNC.NC"));
    }
    EXPECT_GT(run_driver_removed_volume(), 0);
    EXPECT_FALSE(optimised[0].empty());
    EXPECT_EQ(z[0], z[1]);
    EXPECT_EQ(attr[0], attr[1]);
    EXPECT_EQ(optimised[0], optimised[1]);
  }
  app_modal_dialog_runner = runner;
}
