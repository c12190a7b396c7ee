// The editor bridge as the window and the run reach it: key E and command
// 32813 open the NC program in the editor (recorded, never started in tests),
// the definition-file keys open their files, and a run moves the tracked
// editor's caret along the program.
#include <string>
#include <vector>

#include "app/plugins/editor.h"
#include "app/plugins/plugin.h"
#include "config/scan.h"
#include "platform/system.h"
#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"

namespace {

std::vector<uintptr_t> caret_lines;

// A window of ours standing in for a TeraPad window: it records the lines of its jump message.
intptr_t terapad_stand_in(PlatWindow, uint32_t message, uintptr_t wparam, intptr_t) {
  if (message == 1124) caret_lines.push_back(wparam);
  return 0;
}

class EditorWiringTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    plat_set_spawn_allowed(false);
    editor_state = EditorState{};
    editor_settings = EditorSettings{};
    caret_lines.clear();
  }
  void TearDown() override {
    editor_state = EditorState{};
    editor_settings = EditorSettings{};
    plugin_registry.read.active_reader = -1;
    RunTest::TearDown();
  }
  void key(int k) {
    plat_send_message(run_driver_window(), PLAT_WM_KEYDOWN, static_cast<uintptr_t>(k));
    run_driver_pump();
  }
  void command(int id) {
    plat_send_message(run_driver_window(), PLAT_WM_COMMAND, static_cast<uintptr_t>(id));
    run_driver_pump();
  }
};

TEST_F(EditorWiringTest, KeyEAndTheCommandOpenTheChosenProgram) {
  const std::vector<std::string> expected{"notepad", "box_sample.nc"};
  struct Case {
    const char* name;
    bool by_key;
  } cases[] = {{"key E", true}, {"command 32813", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor_state = EditorState{};
    app_state.nc_path = "box_sample.nc";
    app_state.nc_selected = 1;
    if (c.by_key) key('E');
    else command(CMD_OPEN_EDITOR);
    EXPECT_EQ(editor_state.last_arguments, expected);
    EXPECT_EQ(editor_state.started, 0);
  }
}

TEST_F(EditorWiringTest, NothingOpensWithoutAProgramOrWithAReaderPlugin) {
  command(CMD_OPEN_EDITOR);
  EXPECT_TRUE(editor_state.last_arguments.empty());
  app_state.nc_path = "box_sample.nc";
  app_state.nc_selected = 1;
  plugin_registry.read.active_reader = 0;
  command(CMD_OPEN_EDITOR);
  EXPECT_TRUE(editor_state.last_arguments.empty());
}

TEST_F(EditorWiringTest, TheDefinitionKeysOpenTheirFiles) {
  editor_settings.ctl_editor = "ctl-ed";
  editor_settings.mtl_editor = "mtl-ed";
  editor_settings.ttl_editor = "ttl-ed";
  struct Case {
    int key;
    std::string program, file;
  } cases[] = {
      {PLAT_VK_F1 + 2, "ctl-ed", definition_files.ctl.path},
      {PLAT_VK_F1 + 3, "mtl-ed", definition_files.mtl.path},
      {PLAT_VK_F1 + 1, "ttl-ed", definition_files.ttl.path},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    editor_state.last_arguments.clear();
    key(c.key);
    EXPECT_EQ(editor_state.last_arguments, (std::vector<std::string>{c.program, c.file}));
    EXPECT_EQ(editor_state.started, 0);
  }
}

TEST_F(EditorWiringTest, ARunMovesTheTrackedEditorsCaretLineByLine) {
  PlatWindowDesc d;
  d.class_name = "terapad";
  d.title = "stand-in";
  d.proc = terapad_stand_in;
  editor_state.kind = EDITOR_TERAPAD;
  editor_state.window = plat_create_window(d);
  editor_state.window_found = 1;
  editor_state.can_jump = 1;
  run_driver_start("box_sample.nc", RUN_SHOW_RESULT);
  run_driver_pump();
  ASSERT_EQ(run_state.run_mode, RUN_IDLE);
  ASSERT_GT(caret_lines.size(), 3u);
  // The caret starts at the first line and only moves on.
  EXPECT_EQ(caret_lines[0], 1u);
  for (size_t i = 1; i < caret_lines.size(); ++i) EXPECT_GT(caret_lines[i], caret_lines[i - 1]);
  plat_destroy_window(editor_state.window);
}

}  // namespace
