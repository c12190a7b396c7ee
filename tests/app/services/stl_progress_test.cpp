// The progress of an STL load as the shell shows it: the loader reports
// through the shell's services, and the progress window's title counts the
// bytes of each pass.
#include <algorithm>
#include <string>
#include <vector>

#include "app/services/progress.h"
#include "platform/headless/headless.h"
#include "platform/window.h"
#include "tests/files/stl_test_util.h"

namespace {

class StlProgressTest : public StlTest {};

TEST_F(StlProgressTest, ProgressByBytesInTheTitleOfAnUnattendedRun) {
  plat_reset();
  headless_reset();
  plat_clock_use_virtual(100000);
  PlatWindowDesc desc;
  desc.proc = plat_def_window_proc;
  const PlatWindow window = plat_create_window(desc);
  app_state.automatic_mode = 1;
  app_state.progress_on = 1;
  app_state.english_ui = 1;
  const std::string path = dir / "p.stl";
  write_text(path, text_stl(box_mesh(0, 0, 0, 10, 10, 2)));
  ASSERT_EQ(file_load_stl_work(window, MODEL_SOURCE_STL_TEXT, path), FILE_STL_OK);
  const std::vector<std::string>& t = headless_record.titles;
  auto shown = [&](const std::string& title) { return std::find(t.begin(), t.end(), title) != t.end(); };
  EXPECT_TRUE(shown("Checking Min-Max"));
  EXPECT_TRUE(shown("Checking Min-Max:100.0%"));
  EXPECT_TRUE(shown("Calculating Z-Value"));
  EXPECT_TRUE(shown("Calculating Z-Value:100.0%"));
  EXPECT_EQ(progress_state.done, read_text(path).size());  // every byte counted once per pass
  progress_state = ProgressState{};
  app_state = AppState{};
  plat_reset();
  headless_reset();
}

}  // namespace
