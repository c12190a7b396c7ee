/*
 * Converts tool data between the form a plugin uses and the program's own records, and checks the
 * result in both directions. The first tests call the conversions on plain records. The fixture
 * then loads a test plugin, puts a block or a file path into the global state and runs an
 * exchange, whose outcome lands in entry 0 of tool_table and in current_tool. What a plugin
 * answered is kept in plugin_tool_state between blocks, so that state is reset before each test
 * and wherever a new run begins.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "config/state.h"
#include "app/plugin_host.h"
#include "nc/plugin_tool.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "tests/test_util.h"
#include "work/current_tool.h"

namespace {

// The fields from code to l are what the plugin supplies, and those from kind to t_throw are what
// the record must hold after the import. corner_e and corner_f are compared for code 7 alone.
struct ImportCase {
  const char* what;
  int code;
  float d, corner0, corner1, bottom1, side0, side1, extra0, extra1, l;
  int kind;
  float corner_e, corner_f, tip_flat, upper, effective;
  float t_throw[3];
};

TEST(PluginToolForm, ImportByCode) {
  // For code 7 the corner radius decides the kind. With diameter 10, corner 0 gives a flat tool
  // with corner_e 5, corner 2 a bull-nose with corner_e 5 - 2 = 3, and corner 5 a ball with
  // corner_e 0, whose effective length of 1 becomes 5. The second corner value and the two extra
  // values move to t_throw as 11, 12 and 13.
  const ImportCase cases[] = {
      {"T-Throw without corner is flat", 7, 10, 0, 11, 0, 0, 0, 12, 13, 20, TOOL_FLAT, 5, 0, 0, 0, 20, {11, 12, 13}},
      {"T-Throw with a small corner is bull-nose", 7, 10, 2, 11, 0, 0, 0, 12, 13, 20, TOOL_BULL, 3, 2, 0, 0, 20,
       {11, 12, 13}},
      {"T-Throw with a half-diameter corner is a ball", 7, 10, 5, 0, 0, 0, 0, 0, 0, 1, TOOL_BALL, 0, 5, 0, 0, 5,
       {0, 0, 0}},
      {"1100 general with tip flat and taper extent", 1100, 10, 1, 0, 4, 10, 14, 0, 0, 30, TOOL_GENERAL, 0, 0, 4, 14,
       30, {0, 0, 0}},
      {"1000 general with tip flat", 1000, 10, 1, 0, 4, 10, 14, 0, 0, 30, TOOL_GENERAL, 0, 0, 4, 0, 30, {0, 0, 0}},
      {"104 taper ball with taper extent", 104, 0, 2, 0, 0, 5, 9, 0, 0, 30, TOOL_TAPERBALL, 0, 0, 0, 9, 30, {0, 0, 0}},
      {"plain flat", 2, 8, 0, 0, 0, 0, 3, 0.5f, 0, 30, TOOL_FLAT, 0, 0, 0, 0, 30, {0, 0, 0}},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRecord r;
    // kind carries the plugin's code into the import and the program's tool kind out of it, so it
    // must be set before the call. A new record for each case keeps values of the last one out.
    r.kind = c.code;
    r.diameter = c.d;
    r.effective_length = c.l;
    float corner[2] = {c.corner0, c.corner1}, bottom[2] = {0, c.bottom1}, side[2] = {c.side0, c.side1},
          extra[2] = {c.extra0, c.extra1};
    cut_import_plugin_tool(&r, corner, bottom, side, extra);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_FLOAT_EQ(r.tip_flat_diameter, c.tip_flat);
    EXPECT_FLOAT_EQ(r.upper_diameter, c.upper);
    EXPECT_FLOAT_EQ(r.effective_length, c.effective);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(r.t_throw[i], c.t_throw[i]);
    // The first extra value has two uses. Code 7 takes it as t_throw[1] and leaves tip_width at 0,
    // while the plain flat tool takes it as tip_width, 0.5 here.
    if (c.code == 7) {
      EXPECT_FLOAT_EQ(r.corner_e, c.corner_e);
      EXPECT_FLOAT_EQ(r.corner_f, c.corner_f);
      EXPECT_FLOAT_EQ(r.tip_width, 0);
    } else if (c.code == 2) {
      EXPECT_FLOAT_EQ(r.tip_width, 0.5f);
      EXPECT_FLOAT_EQ(r.upper_diameter, 0);  // the taper extent is read only for codes of 100 and above
    }
  }
}

TEST(PluginToolForm, ExportReversesImport) {
  ToolRecord r;
  r.kind = TOOL_TAPERBALL;
  r.corner_radius = 2;
  r.side_angle = 5;
  r.upper_diameter = 9;
  int32_t code = 0;
  float corner[2] = {}, side[2] = {}, extra[2] = {};
  cut_export_plugin_tool(r, &code, corner, side, extra);
  // 104 is the code that the import table turns into a taper ball, so the two directions agree on
  // it.
  EXPECT_EQ(code, 104);
  EXPECT_FLOAT_EQ(corner[0], 2);
  EXPECT_FLOAT_EQ(side[0], 5);

  ToolLengthRecord l;
  l.kind = TOOL_LENGTH3;
  l.shank_diameter = 6;
  l.a_angle = 2;
  l.b_angle = 3;
  float triple[3] = {};
  cut_export_plugin_length(l, triple);
  EXPECT_FLOAT_EQ(triple[0], 6);
  EXPECT_FLOAT_EQ(triple[2], 3);
  ToolLengthRecord back;
  // The import reads the kind already in the record, so it is set first. The triple still holds
  // the angles 2 and 3, yet for this kind a_angle stays 0.
  back.kind = TOOL_LENGTH2;  // angles only for LENGTH3
  cut_import_plugin_length(&back, triple);
  EXPECT_FLOAT_EQ(back.shank_diameter, 6);
  EXPECT_FLOAT_EQ(back.a_angle, 0);
}

TEST(PluginToolForm, DerivedDimensions) {
  ToolRecord ball;
  ball.kind = TOOL_BALL;
  ball.diameter = 6;
  // A ball's corner radius follows from its diameter, 6 / 2 = 3, and is written to corner_radius
  // and corner_f alike.
  cut_derive_tool_dimensions(&ball);
  EXPECT_FLOAT_EQ(ball.corner_radius, 3);
  EXPECT_FLOAT_EQ(ball.corner_f, 3);

  ToolRecord taper;
  taper.kind = TOOL_TAPERBALL;
  taper.corner_radius = 2;
  taper.side_angle = 5;
  taper.bottom_angle = 7;
  cut_derive_tool_dimensions(&taper);
  // side_angle is in degrees. With radius 2 and 5 degrees the diameter comes to about 3.665, and
  // the bottom angle of 7 is cleared as well.
  double s = 5 * M_PI / 180;
  EXPECT_NEAR(taper.diameter, 2 * 2 * (1 - std::sin(s)) / std::cos(s), 1e-5);
  EXPECT_FLOAT_EQ(taper.bottom_angle, 0);

  ToolRecord radius;
  radius.kind = TOOL_RADIUS;
  radius.diameter = 20;
  radius.corner_radius = 5;
  radius.corner_f = 2;
  cut_derive_tool_dimensions(&radius);
  // The 9 under the root is (5 - 2) squared, from corner_radius less corner_f, so corner_e is 1.
  EXPECT_NEAR(radius.corner_e, 10 - 5 - 4, 1e-5);  // s = sqrt(25 - 9) = 4
}

class PluginToolExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log_dir_ = output_settings.log_dir;
    output_settings.log_dir = tmp_.path();
    // Modules are unloaded while the registry still holds their handles; emptying the registry
    // first would lose them.
    plugin_unload_all();
    plugin_registry = PluginRegistry();
    // The folder override and the switched-off system search must be set before plugin_load_all,
    // or plugins installed on the machine could take part in the test.
    plugin_host_options.folder_override = std::string(MILVEX_TEST_PLUGIN_DIR) + "/full/";
    plugin_host_options.system_search = false;
    plugin_load_all();
    tool_table.count = 20;
    cfg_alloc_tool_table();
    // Kind -1 and the name "before" mark an untouched entry, so a test can tell whether an
    // exchange wrote to it.
    tool_table.tool[0].kind = -1;
    tool_table.tool[0].name = "before";
    tool_table.pen[0] = -1;
    tool_table.shift[0] = -0.0123f;
    current_tool = CurrentTool();
    cut_reset_plugin_tool_state();
    // This comes after the registry is replaced and loaded, as a new registry would overwrite it.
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
  // The exchange takes no argument and reads the block from nc_block_state, so the text is put
  // there first, cut to the size of the buffer if it is too long.
  void block(const char* text) {
    plat_copy_bounded(nc_block_state.block_text, sizeof nc_block_state.block_text, text);
    cut_exchange_plugin_tool();
  }
  // The counters are functions exported by the plugin itself, so they count the calls that reached
  // it. A missing export gives -1, which matches no expected count.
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
  // Number 0 goes with entry 0 of the table. The current tool receives the values too, so both
  // places are checked.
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
  // A new CurrentTool has number 1, and a block without an answer must not change it to 0.
  EXPECT_EQ(current_tool.number, 1);
}

TEST_F(PluginToolExchange, NotHandledIsNotAskedAgainThisRun) {
  block("SKIP\n");
  // Result 2 is remembered, so the next block passes the tool entry by: its count stays at 1 while
  // the length entry reaches 2, one call for each block.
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
  EXPECT_EQ(calls("kvtest_tool_calls"), 0);
}

TEST_F(PluginToolExchange, TheWholeFileAnswerIsNotRemembered) {
  // The remembered 2 would keep a block from being asked. The call for the whole file asks all the
  // same, and leaves the 2 as it was.
  plugin_tool_state.tool_result = 2;
  app_state.nc_path = tmp_ / "part.nc";
  cut_exchange_plugin_tool_f();
  EXPECT_EQ(tool_table.tool[0].kind, TOOL_BULL);
  EXPECT_EQ(current_tool.number, 0);
  EXPECT_EQ(plugin_tool_state.tool_result, 2);
  // The fixture does not restore nc_path, so the test clears it for those that follow.
  app_state.nc_path.clear();
}

TEST_F(PluginToolExchange, TheReaderSuppliesToolAndStartPoint) {
  // The active reader is an index, and the path call further down uses the same slot 0.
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
  plugin_registry.read.path[0](&line, &motion, unused, end, centre, &plane, &feed, &pass, &colour, &result);
  EXPECT_EQ(result, 1);
  app_state.nc_path.clear();
}

}  // namespace
