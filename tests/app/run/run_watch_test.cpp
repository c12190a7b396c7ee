// Definition files edited while a run is paused: the run resumes and ends as
// it would have without the edit, and the changed files are read when it is
// over.
#include <chrono>
#include <filesystem>

#include "app/window/window.h"
#include "platform/files.h"
#include "tests/app/run/run_test_util.h"

namespace {

const char* kCut = "G90 G54\nT4 M06\nG00 X20. Y40. Z5.\nG01 Z-2. F300.\nX80.\nY60.\nG00 Z5.\nM30\n";

class RunWatchTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    app_state.start_dir = plat_current_dir();
    app_state.watch_definition_files = 1;
    run_driver_window();
  }
  // Rewrites a definition file (replacing a text when given) with a later time.
  void edit(const std::string& name, const std::string& from = "", const std::string& to = "") {
    std::string text = read_text(name);
    if (!from.empty()) {
      const size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    const auto before = std::filesystem::last_write_time(path(name));
    write_text(name, text);
    std::filesystem::last_write_time(path(name), before + std::chrono::seconds(10));
  }
  // Steps a single-block run to the pause before the line, edits the tool
  // table and the controller file when asked, activates and repaints the
  // window, then resumes to the end.
  void run_pausing_at(int line, bool with_edit) {
    run_state.stop_mode = STOP_SINGLE_BLOCK;
    run_program(kCut, RUN_REAL);
    for (int k = 0; k < 40 && run_state.paused && nc_block_state.line_no < line; ++k) {
      app_resume_run(run_driver_window());
      run_driver_pump(1);
    }
    ASSERT_TRUE(run_state.paused);
    if (with_edit) {
      edit("atc.ttl", "MAGAZINE 04 FLAT 20", "MAGAZINE 04 FLAT 10");
      edit("hanuc.ctl");
      text_bytes_at_pause = nc_program.main_text_bytes;
      app_on_activate(run_driver_window());
      plat_invalidate(run_driver_window(), nullptr);
      plat_update_window(run_driver_window());
      EXPECT_TRUE(headless_record.message_boxes.empty());  // nothing is read yet
      EXPECT_EQ(nc_program.main_text_bytes, text_bytes_at_pause);
      EXPECT_EQ(run_state.stop_mode, STOP_SINGLE_BLOCK);
      EXPECT_EQ(tool_table.tool[4].diameter, 20.0f);
    }
    while (run_state.paused) {
      app_resume_run(run_driver_window());
      run_driver_pump(1);
    }
  }
  int text_bytes_at_pause = 0;
};

TEST_F(RunWatchTest, AnEditDuringAPausedRunWaitsForItsEnd) {
  run_pausing_at(6, false);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  const double plain_volume = run_driver_removed_volume();
  const float plain_depth = run_driver_height_at(72, 55);
  EXPECT_NEAR(plain_depth, -2.0, 1e-4);

  box(0.5);  // a fresh work for the second run
  headless_record.message_boxes.clear();
  run_pausing_at(6, true);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  // The run cut with the tool it started with, to the end.
  EXPECT_DOUBLE_EQ(run_driver_removed_volume(), plain_volume);
  EXPECT_EQ(run_driver_height_at(72, 55), plain_depth);
  // Then the edited files were read: both messages, the new tool in use.
  ASSERT_EQ(headless_record.message_boxes.size(), 2u);
  EXPECT_EQ(headless_record.message_boxes[0].text, "工具設定ファイルが更新されているので読み込みます。");
  EXPECT_EQ(headless_record.message_boxes[1].text, "コントローラー定義ファイルが更新されているので読み込みます。");
  EXPECT_EQ(tool_table.tool[4].diameter, 10.0f);
  // A reload forgets the contact record of the old tool.
  EXPECT_EQ(interference_record.tool, -1);
  // Read once: a later activation shows nothing more.
  app_on_activate(run_driver_window());
  EXPECT_EQ(headless_record.message_boxes.size(), 2u);
}

}  // namespace
