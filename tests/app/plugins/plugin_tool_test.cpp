/*
 * Drives the exchange that lets a loaded plugin module supply the tool, its length and its holder,
 * and checks where the answers land. A test puts text in nc_block_state or a path in
 * app_state.nc_path, calls an exchange function, then reads entry 0 of the tool table,
 * current_tool and plugin_tool_state. These are globals, so the fixture builds them up before a
 * test and resets most of them afterwards. The order in SetUp matters: host options, module load,
 * tool table, then the switch that lets the module be asked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "config/state.h"
#include "app/plugins/plugin_host.h"
#include "nc/plugin_tool.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "tests/test_util.h"
#include "work/current_tool.h"

namespace {

class PluginToolExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log_dir_ = output_settings.log_dir;
    output_settings.log_dir = tmp_.path();
    // Unloading comes before the registry is overwritten, because the registry holds the module
    // handle.
    plugin_unload_all();
    plugin_registry = PluginRegistry();
    plugin_host_options.folder_override = std::string(MILVEX_TEST_PLUGIN_DIR) + "/full/";
    plugin_host_options.system_search = false;
    plugin_load_all();
    // The count is set first, since the allocation takes no argument to size the table by.
    tool_table.count = 20;
    cfg_alloc_tool_table();
    // Marker values that the answers checked below do not give, so an untouched entry can be told
    // from a filled one.
    tool_table.tool[0].kind = -1;
    tool_table.tool[0].name = "before";
    tool_table.pen[0] = -1;
    tool_table.shift[0] = -0.0123f;
    current_tool = CurrentTool();
    cut_reset_plugin_tool_state();
    plugin_registry.nccom_enabled = 1;
  }
  void TearDown() override {
    plugin_unload_all();
    plugin_registry = PluginRegistry();
    plugin_host_options = PluginHostOptions();
    cfg_free_tool_table();
    current_tool = CurrentTool();
    output_settings.log_dir = saved_log_dir_;
  }
  void block(const char* text) {
    plat_copy_bounded(nc_block_state.block_text, sizeof nc_block_state.block_text, text);
    cut_exchange_plugin_tool();
  }
  // Looks the counter up by name in the loaded module. A missing symbol gives -1, which keeps it
  // distinct from a counter that really stands at 0.
  int calls(const char* counter) {
    auto f = reinterpret_cast<int (*)()>(plat_dynlib_symbol(plugin_registry.nccom.module, counter));
    return f ? f() : -1;
  }
  TempDir tmp_;
  std::string saved_log_dir_;
};

TEST_F(PluginToolExchange, ABlockAnswerFillsTheTemporaryTool) {
  ASSERT_NE(plugin_registry.nccom.tool, nullptr);
  block("T7 C2 M06\n");
  const ToolRecord& t = tool_table.tool[0];
  EXPECT_EQ(t.defined, 1);
  EXPECT_EQ(t.kind, TOOL_BULL);
  EXPECT_FLOAT_EQ(t.diameter, 10);
  EXPECT_FLOAT_EQ(t.corner_f, 2);
  EXPECT_FLOAT_EQ(t.corner_e, 3);
  EXPECT_EQ(t.name.value_or(""), "t-throw");
  EXPECT_FLOAT_EQ(tool_table.shift[0], 2.5f);
  EXPECT_EQ(tool_table.pen[0], 4);
  // The block says T7, yet the answer goes into entry 0 and current_tool points there with its
  // temporary flag set.
  EXPECT_EQ(current_tool.number, 0);
  EXPECT_EQ(current_tool.temporary, 1);
  EXPECT_EQ(current_tool.tool.kind, TOOL_BULL);
  EXPECT_EQ(current_tool.pen, 4);
  EXPECT_FLOAT_EQ(current_tool.length_offset, 2.5f);
  // The length and holder entries answered too.
  EXPECT_EQ(tool_table.length[0].kind, TOOL_LENGTH3);
  EXPECT_FLOAT_EQ(tool_table.length[0].a_angle, 2);
  EXPECT_EQ(current_tool.length.kind, TOOL_LENGTH3);
  EXPECT_EQ(tool_table.arbor[0].defined, 1);
  EXPECT_FLOAT_EQ(current_tool.arbor.diameter[0], 30);
}

TEST_F(PluginToolExchange, AZeroResultLeavesTheToolAlone) {
  tool_table.length.clear();  // only the tool entry is asked
  tool_table.arbor.clear();
  block("G01 X10\n");
  EXPECT_EQ(tool_table.tool[0].kind, -1);
  EXPECT_EQ(tool_table.tool[0].name.value_or(""), "before");
  EXPECT_EQ(current_tool.temporary, 0);
  EXPECT_EQ(current_tool.number, 1);
}

TEST_F(PluginToolExchange, NotHandledIsNotAskedAgainThisRun) {
  block("SKIP\n");
  // Result 2 is remembered and stops further calls of the tool entry until the reset. Of the first
  // two blocks only SKIP reaches it, giving 1 call, while the length entry gets 2.
  EXPECT_EQ(plugin_tool_state.tool_result, 2);
  block("T7 C2\n");
  EXPECT_EQ(calls("kvtest_tool_calls"), 1);
  EXPECT_EQ(calls("kvtest_len_calls"), 2);  // the length entry still is
  EXPECT_NE(tool_table.tool[0].kind, TOOL_BULL);
  cut_reset_plugin_tool_state();  // the next run asks again
  block("T7 C2\n");
  EXPECT_EQ(calls("kvtest_tool_calls"), 2);
  EXPECT_EQ(tool_table.tool[0].kind, TOOL_BULL);
}

TEST_F(PluginToolExchange, SwitchedOffTheModuleIsNotAsked) {
  plugin_registry.nccom_enabled = 0;
  block("T7 C2\n");
  // Exactly 0, not -1: the module is still loaded and its counter found, but nothing called it.
  EXPECT_EQ(calls("kvtest_tool_calls"), 0);
}

TEST_F(PluginToolExchange, TheWholeFileAnswerIsNotRemembered) {
  // A remembered 2 would keep a block from asking. The whole-file exchange asks regardless and
  // leaves the 2 in place.
  plugin_tool_state.tool_result = 2;
  app_state.nc_path = tmp_ / "part.nc";
  cut_exchange_plugin_tool_f();
  EXPECT_EQ(tool_table.tool[0].kind, TOOL_BULL);
  EXPECT_EQ(current_tool.number, 0);
  EXPECT_EQ(plugin_tool_state.tool_result, 2);
  // The fixture does not reset this path, so the test clears it.
  app_state.nc_path.clear();
}

TEST_F(PluginToolExchange, TheReaderSuppliesToolAndStartPoint) {
  plugin_registry.read.active_reader = 0;
  app_state.nc_path = tmp_ / "part.cls";
  cut_open_reader_plugin_tool();
  EXPECT_EQ(tool_table.tool[0].kind, TOOL_BALL);
  EXPECT_FLOAT_EQ(tool_table.tool[0].corner_radius, 3);
  EXPECT_EQ(tool_table.tool[0].name.value_or(""), "reader ball");
  EXPECT_EQ(current_tool.number, 0);
  EXPECT_EQ(current_tool.temporary, 1);
  EXPECT_FLOAT_EQ(current_tool.length_offset, 1.5f);
  EXPECT_EQ(current_tool.pen, 3);
  EXPECT_EQ(current_tool.length.kind, TOOL_LENGTH1);
  EXPECT_FLOAT_EQ(current_tool.length.shank_diameter, 8);
  EXPECT_EQ(plugin_tool_state.has_start_point, 1);
  EXPECT_DOUBLE_EQ(plugin_tool_state.start_point[2], 50);
  // The reader's program was opened: its path elements now flow.
  int line = 0, motion = 0, plane = 0, colour = 0, result = 0;
  double unused[3], end[3], centre[3], feed = 0, pass = 0;
  // Called straight through the registry at index 0, the same index as active_reader above.
  plugin_registry.read.path[0](&line, &motion, unused, end, centre, &plane, &feed, &pass, &colour, &result);
  EXPECT_EQ(result, 1);
  app_state.nc_path.clear();
}

}  // namespace
