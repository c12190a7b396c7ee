// Runs through plug-in modules: a simulation module cutting the work through
// the window procedure, a modification module changing the grid, and a reader
// module supplying the temporary tool and the start point.
#include <cstring>
#include <string>

#include "app/services/alarms.h"
#include "app/plugins/plugin_host.h"
#include "nc/plugin_tool.h"
#include "platform/dynlib.h"
#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"

namespace {

// Drives whole runs through loaded modules by sending menu commands to the driver window, then
// checks the run state, the grid and what the module itself recorded. The fixture loads the
// modules from a test folder and selects a short program. A test sets the module's answers with
// `configure`, calls `run`, and reads back `trace` and `cut_calls`. Registry, host options and run
// state are globals shared with the application, so setup and teardown both reset them.
class PluginRunTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    plugin_unload_all();
    plugin_registry = PluginRegistry();
    // With the system search off, only modules from the override folder load, which is what makes
    // the exact counts below hold.
    plugin_host_options.system_search = false;
    plugin_host_options.folder_override = std::string(MILVEX_TEST_PLUGIN_DIR) + "/simrun/";
    plugin_load_all();
    ASSERT_EQ(plugin_registry.sim.count, 1);
    ASSERT_EQ(plugin_registry.mod.count, 1);
    // Must follow the load, because the call resolves its function in the module of slot 0.
    configure(1, 1, 1, -1);
    // The arc turns clockwise around X60 Y20 with radius 10, from X60 Y10 through three quarters
    // of a circle to X70 Y20.
    write_text(dir / "plugin.nc", "%\nG90G54G00X10Y10Z5\nG01Z-1F500\nX60\nG02X70Y20I0J10\nG00Z5\nM30\n%\n");
    app_state.nc_path = "plugin.nc";
    app_state.nc_selected = 1;
  }
  void TearDown() override {
    // Unload while the registry still holds the module handles; clearing it first would lose them.
    plugin_unload_all();
    plugin_registry = PluginRegistry();
    plugin_host_options = PluginHostOptions();
    RunTest::TearDown();
  }
  template <typename F>
  F entry(const char* name) {
    // The cast is unchecked: F has to match the exported function's real signature.
    return reinterpret_cast<F>(plat_dynlib_symbol(plugin_registry.sim.module[0], name));
  }
  // A 0 for parameter or start makes the module refuse at that stage. The answer takes effect at
  // the cut call numbered by limit: with limit 2 the run ends after two calls. A limit of -1 lets
  // the program finish.
  void configure(int parameter, int start, int answer, int limit) {
    entry<void (*)(int, int, int, int)>("kvtest_configure")(parameter, start, answer, limit);
  }
  std::string trace() { return entry<const char* (*)()>("kvtest_trace")(); }
  int cut_calls() { return entry<int (*)()>("kvtest_cut_calls")(); }
  void run(int command = CMD_SIM_PLUGIN_1) {
    plat_send_message(run_driver_window(), PLAT_WM_COMMAND, static_cast<uintptr_t>(command));
    run_driver_pump();
  }
};

TEST_F(PluginRunTest, TheModuleReceivesTheRunInOrderAndTheRunEnds) {
  headless_record.message_boxes.clear();
  run();
  // CUTWORK appears once although more than three cuts are made, so the trace does not grow with
  // each cut.
  EXPECT_EQ(trace(), "PARAMETER PATHTYPE GETWORK START GETTOOL CUTWORK END");
  EXPECT_GT(cut_calls(), 3);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(run_state.paused, 0);
  EXPECT_EQ(app_run_inside, 0);
  EXPECT_EQ(nc_alarm.code, 0);
  EXPECT_EQ(run_state.interference_code, 0);
  EXPECT_EQ(interference_record.tool, -1);
  // The module lowered the first node: the work counts as changed.
  EXPECT_EQ(work_grid.state, WORK_CHANGED);
  EXPECT_TRUE(headless_record.message_boxes.empty());
  // The control point stays where the last move to the module ended.
  const double* end = entry<const double* (*)()>("kvtest_last_end")();
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(run_state.control_point[k], end[k]);
}

// The run of the second slot is that module's: the run's record names the
// slot, and only its module receives the moves.
TEST_F(PluginRunTest, TheCommandsSlotRunsItsOwnModule) {
  plugin_unload_all();
  plugin_registry = PluginRegistry();
  plugin_host_options.folder_override = std::string(MILVEX_TEST_PLUGIN_DIR) + "/full/";
  plugin_load_all();
  ASSERT_EQ(plugin_registry.sim.count, 3);
  auto cuts = [](int slot) {
    return reinterpret_cast<int (*)()>(plat_dynlib_symbol(plugin_registry.sim.module[slot], "kvtest_cut_calls"))();
  };
  // Counts are compared with their values before the run, so the test does not depend on them
  // starting at zero.
  const int before[3] = {cuts(0), cuts(1), cuts(2)};
  run(CMD_SIM_PLUGIN_1 + 1);
  EXPECT_EQ(run_state.plugin_index, 1);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(cuts(0), before[0]);
  EXPECT_GT(cuts(1), before[1]);
  EXPECT_EQ(cuts(2), before[2]);
}

TEST_F(PluginRunTest, RefusalsEndTheCommandWithoutCutting) {
  struct Case {
    const char* name;
    int parameter, start;
    const char* trace;
  } cases[] = {
      {"parameter refused", 0, 1, "PARAMETER"},
      {"start refused", 1, 0, "PARAMETER PATHTYPE GETWORK START END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new block each round, so the WORK_BLOCK check speaks for this round alone.
    box(0.5);
    configure(c.parameter, c.start, 1, -1);
    run();
    EXPECT_EQ(trace(), c.trace);
    EXPECT_EQ(cut_calls(), 0);
    EXPECT_EQ(work_grid.state, WORK_BLOCK);
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  }
}

TEST_F(PluginRunTest, ANegativeAnswerStopsWithThatAlarmAndReturnsTheControlPoint) {
  headless_record.message_boxes.clear();
  // Taken before the run, since a stop by alarm puts the control point back here, unlike a
  // completed run, which leaves it at the last move's end.
  const double start[3] = {run_state.control_point[0], run_state.control_point[1], run_state.control_point[2]};
  // The module answers with the alarm code negated; the run reports it as a positive code.
  configure(1, 1, -ALARM_OVERLOAD, 2);
  run();
  EXPECT_EQ(cut_calls(), 2);
  EXPECT_EQ(trace(), "PARAMETER PATHTYPE GETWORK START GETTOOL CUTWORK END");
  EXPECT_EQ(run_state.interference_code, ALARM_OVERLOAD);
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].caption, app_alarm_text(ALARM_OVERLOAD, app_state.english_ui, 0));
  EXPECT_EQ(interference_record.tool, current_tool.number);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(run_state.control_point[k], start[k]);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
}

TEST_F(PluginRunTest, AZeroAnswerEndsQuietly) {
  headless_record.message_boxes.clear();
  configure(1, 1, 0, 1);
  run();
  EXPECT_EQ(cut_calls(), 1);
  EXPECT_TRUE(headless_record.message_boxes.empty());
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
}

TEST_F(PluginRunTest, AnEmptySlotOrNoWorkDoesNothing) {
  run(CMD_SIM_PLUGIN_2);
  EXPECT_EQ(trace(), "");
  work_grid.state = WORK_NONE;
  run();
  EXPECT_EQ(trace(), "");
}

TEST_F(PluginRunTest, TheModificationCommandChangesTheGrid) {
  const float before = work_layers.z[0];
  plat_send_message(run_driver_window(), PLAT_WM_COMMAND, CMD_WORK_MOD_PLUGIN_1);
  // Samples nodes spread over the grid: 100 cells give a stride of 14 and nodes 0, 14, up to 98.
  for (int64_t k = 0; k < work_grid.cell_count; k += work_grid.cell_count / 7)
    EXPECT_FLOAT_EQ(work_layers.z[k], before - 1);
  // An evenly lowered block is still a block, with its new top.
  EXPECT_EQ(work_grid.state, WORK_BLOCK);
  EXPECT_FLOAT_EQ(static_cast<float>(work_grid.top_z), before - 1);
  // The undo copy holds the work before the change.
  ASSERT_NE(work_layers.z_backup, nullptr);
  EXPECT_FLOAT_EQ(work_layers.z_backup[0], before);
  // Slots without a module leave the work alone.
  plat_send_message(run_driver_window(), PLAT_WM_COMMAND, CMD_WORK_MOD_PLUGIN_2);
  // Had the command fallen back to the first slot, the height would now be before - 2.
  EXPECT_FLOAT_EQ(work_layers.z[0], before - 1);
}

TEST_F(PluginRunTest, TheReaderSuppliesToolZeroAndTheStartPoint) {
  plugin_registry.read.active_reader = 0;
  // A leftover result from an earlier run, which the interpreter reset has to clear.
  plugin_tool_state.tool_result = 2;
  nc_reset_interpreter();
  EXPECT_EQ(plugin_tool_state.tool_result, 0);  // every run offers the lines again
  app_open_run_program();
  EXPECT_EQ(current_tool.number, 0);
  EXPECT_EQ(current_tool.temporary, 1);
  EXPECT_EQ(tool_table.tool[0].kind, TOOL_BALL);
  EXPECT_FLOAT_EQ(tool_table.tool[0].diameter, 6);
  EXPECT_FLOAT_EQ(current_tool.tool.diameter, 6);
  // The name is optional; a missing one reads as empty and fails the comparison.
  EXPECT_EQ(current_tool.tool.name.value_or(""), "reader ball");
  const double expected[3] = {1, 2, 50};
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(run_state.control_point[k], expected[k]);
    EXPECT_DOUBLE_EQ(run_state.previous_point[k], expected[k]);
    EXPECT_DOUBLE_EQ(nc_move.program_start[k], expected[k]);
    EXPECT_DOUBLE_EQ(nc_move.move_end[k], expected[k]);
  }
  app_close_run_program();
}

}  // namespace
