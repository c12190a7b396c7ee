// What an interactive run shows: the status line with the block being
// executed, the cut shown on the window while the run goes (at the display's
// pace), the positions,
// the greyed menus and the stop cells at a pause, and at the end a view and
// panels that equal a full render of the cut work.
#include <algorithm>
#include <string>

#include "app/run/menus.h"
#include "app/panes/mouse_internal.h"
#include "platform/headless/text_recorder.h"
#include "platform/menu.h"
#include "resources/commands.h"
#include "resources/resources.h"
#include "tests/app/run/run_test_util.h"
#include "view/view.h"

namespace {

const char* kCut = "G90 G54\nT4 M06\nG00 X20. Y40. Z5.\nG01 Z-2. F300.\nX80.\nY60.\nG00 Z5.\nM30\n";

class RunViewTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    plat_text_clear_recorded();
    display_options.basic_axis = 0;  // the origin marks go to the window only
    const PlatWindow w = run_driver_window();
    menu = plat_load_menu_template(res_main_menu, res_main_menu_count);
    app_state.main_menu = menu;
    plat_set_menu(w, menu);
    app_menus_greyed_for_run = 0;
    // The work in view, projected, as the work commands leave it.
    view_centre_on_work_middle();
    view_fit_to_window();
    view_project_work_grid();
    redraw_flags.full_render = 1;
    plat_invalidate(w, nullptr);
    plat_update_window(w);
  }
  void TearDown() override {
    app_state.main_menu = 0;
    RunTest::TearDown();
  }
  // The texts drawn into the status line's text cell (inside its frame).
  std::vector<std::string> status_texts() const {
    std::vector<std::string> out;
    for (const PlatTextCall& c : plat_text_recorded())
      if (c.rect.top == 1 && c.rect.left >= 223 && c.rect.bottom == 14) out.push_back(c.text);
    return out;
  }
  bool drawn(const std::string& text) const {
    for (const PlatTextCall& c : plat_text_recorded())
      if (c.text.find(text) != std::string::npos) return true;
    return false;
  }
  // Pixels of the window's view area that differ from the off-screen image
  // after a full render of the work as it is now (the corner with the axis
  // indicator, drawn on the window only, left out).
  int view_differs_from_full_render() {
    PlatSurface* window = plat_window_surface(run_driver_window());
    if (!window) return -1;
    view_project_work_grid();
    view_draw_work_solid();
    const PlatSurface& image = view_surface.view_bitmap;
    const PlatRect& v = view_surface.view_rect;
    int n = 0;
    const PlatRect axis{v.left, v.bottom - 85, v.left + 85, v.bottom};
    for (int y = v.top; y < v.bottom; ++y)
      for (int x = v.left; x < v.right; ++x)
        if (!(x >= axis.left && x < axis.right && y >= axis.top))
          n += plat_surface_get(*window, x, y) != plat_surface_get(image, x, y);
    return n;
  }
  bool menu_greyed(int id) const {
    return (plat_get_menu_state(menu, static_cast<uint32_t>(id), 0) & PLAT_MF_GRAYED) != 0;
  }
  PlatMenu menu = 0;
};

// Partial flushes of the view (the end's full render shows the whole view).
int partial_view_flushes() {
  const PlatRect& v = view_surface.view_rect;
  int n = 0;
  for (const HeadlessFlush& f : headless_record.flushes)
    n += f.rect.left >= v.left && f.rect.top >= v.top && f.rect.right - f.rect.left < v.right - v.left;
  return n;
}

// The test's clock stands still during a run: the run draws its first frame
// at once and everything after it only when the end forces it.
TEST_F(RunViewTest, OnAStillClockTheRunDrawsItsFirstFrameAndThenWhatTheEndForces) {
  display_options.tool_display = 0;  // the view alone
  headless_record.flushes.clear();
  plat_text_clear_recorded();
  run_program(kCut, RUN_REAL);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  // The status line showed the first block, then the held last one at the end.
  const std::vector<std::string> texts = status_texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "%");
  EXPECT_EQ(texts.back(), "M30");
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "X80."), texts.end());
  EXPECT_EQ(status_line_mode, STATUS_CURRENT_BLOCK);
  // The cut, gathered over all steps, reached the window once, inside the view.
  EXPECT_EQ(partial_view_flushes(), 1);
  // The positions panel shows where the run ended and the extents the cut work.
  EXPECT_TRUE(drawn("60.000"));
  EXPECT_TRUE(drawn("最大Ｚ値"));
  // The end leaves the view as a full render of the cut work draws it.
  EXPECT_EQ(view_differs_from_full_render(), 0);
  EXPECT_NEAR(run_driver_height_at(50, 40), -2.0, 1e-4);
}

// On the real clock a long run draws at the display's pace: the cut reaches
// the window while the run goes, never more often than about 60 times a
// second, and the end is the cut work.
TEST_F(RunViewTest, ARunningRunDrawsAtTheDisplaysPace) {
  display_options.tool_display = 0;
  std::string program = "G90 G54\nT4 M06\nG00 X5. Y5. Z5.\nG01 Z-1. F300.\n";
  for (int k = 0; k < 60; ++k) program += (k % 2 ? "X5." : "X95.") + std::string("\nY") + std::to_string(6 + k) + ".\n";
  program += "G00 Z5.\nM30\n";
  plat_clock_use_real();
  headless_record.flushes.clear();
  plat_text_clear_recorded();
  const int64_t t0 = plat_clock_ms();
  run_program(program, RUN_REAL);
  const int64_t elapsed = plat_clock_ms() - t0;
  plat_clock_use_virtual(100000);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  const int frames = partial_view_flushes();
  EXPECT_GE(frames, 2) << elapsed << " ms";
  // One frame at the start, one per 16 ms, the end's; the status line also
  // in the end's own status line and in its full repaint.
  EXPECT_LE(frames, elapsed / 16 + 3) << elapsed << " ms";
  EXPECT_LE(static_cast<int64_t>(status_texts().size()), elapsed / 16 + 5) << elapsed << " ms";
  EXPECT_EQ(status_texts().back(), "M30");
  EXPECT_EQ(view_differs_from_full_render(), 0);
  EXPECT_NEAR(run_driver_height_at(50, 20), -1.0, 1e-4);
}

TEST_F(RunViewTest, APauseGreysTheMenusAndShowsTheHeldBlockAndTheWork) {
  display_options.tool_display = 0;
  run_state.stop_mode = STOP_SINGLE_BLOCK;
  run_program(kCut, RUN_REAL);
  // Step to the pause before "Y60.": the cut along X is done.
  for (int k = 0; k < 40 && run_state.paused && nc_block_state.line_no < 7; ++k) {
    app_resume_run(run_driver_window());
    run_driver_pump(1);
  }
  ASSERT_TRUE(run_state.paused);
  ASSERT_EQ(nc_block_state.line_no, 7);
  EXPECT_EQ(status_texts().back(), "Y60.");
  EXPECT_TRUE(menu_greyed(CMD_NC_SELECT));
  EXPECT_EQ(app_menus_greyed_for_run, 1);
  EXPECT_EQ(view_differs_from_full_render(), 0);
  EXPECT_NEAR(run_driver_height_at(50, 40), -2.0, 1e-4);
  // The timer blinks GO and ESC.
  plat_text_clear_recorded();
  for (int k = 0; k < 4; ++k) {
    plat_clock_advance(600);
    run_driver_pump(3);
  }
  EXPECT_TRUE(drawn("GO"));
  EXPECT_TRUE(drawn("ESC"));
  // Resumed, the menus come back; at the end the view is the cut work.
  while (run_state.paused) {
    app_resume_run(run_driver_window());
    run_driver_pump(1);
  }
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_FALSE(menu_greyed(CMD_NC_SELECT));
  EXPECT_EQ(view_differs_from_full_render(), 0);
}

TEST_F(RunViewTest, TheTabKeyShowsTheWholeWork) {
  display_options.tool_display = 0;
  plat_set_key_state(PLAT_VK_TAB, true);
  run_program(kCut, RUN_SKIP);
  plat_set_key_state(PLAT_VK_TAB, false);
  int whole_view = 0;
  const PlatRect& v = view_surface.view_rect;
  for (const HeadlessFlush& f : headless_record.flushes)
    whole_view += f.rect.left == v.left && f.rect.top == v.top && f.rect.right == v.right && f.rect.bottom == v.bottom;
  EXPECT_GT(whole_view, 4);  // one per block at least
  EXPECT_EQ(view_differs_from_full_render(), 0);
}

}  // namespace

namespace {

// The progress display of a run counts the bytes of the program's lines as
// the line source reads them.
TEST_F(RunViewTest, TheProgressFollowsTheLinesRead) {
  app_state.progress_on = 1;
  run_state.stop_mode = STOP_SINGLE_BLOCK;
  run_program(kCut, RUN_REAL);
  ASSERT_TRUE(run_state.paused);
  for (int k = 0; k < 3; ++k) {
    app_resume_run(run_driver_window());
    run_driver_pump(1);
  }
  const uint32_t total = static_cast<uint32_t>(std::string("%\n").size() * 2 + std::string(kCut).size());
  EXPECT_EQ(progress_state.total, total);
  const uint32_t partway = progress_state.done;
  EXPECT_GT(partway, 0u);
  EXPECT_LT(partway, total);
  while (run_state.paused) {
    app_resume_run(run_driver_window());
    run_driver_pump(1);
  }
  // Every line up to M30 was counted once.
  EXPECT_EQ(progress_state.done, total - 2);
}

}  // namespace

namespace {

// A chosen program is named in the status line at once.
TEST_F(RunViewTest, AChosenProgramIsNamedInTheStatusLine) {
  write_text("part7.nc", "%\nG90\nM30\n%\n");
  app_state.nc_path = path("part7.nc");
  app_state.file_preselected = 1;
  plat_text_clear_recorded();
  plat_send_message(run_driver_window(), PLAT_WM_COMMAND, CMD_NC_SELECT);
  EXPECT_EQ(status_line_mode, STATUS_PROGRAM_NAME);
  const std::vector<std::string> texts = status_texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "part7.nc");
}

}  // namespace

namespace {

// The probe shows the line that last cut the picked node, blinking; a node
// never cut shows the program's name, a miss an empty message.
TEST_F(RunViewTest, TheProbeShowsTheLineThatCutTheNode) {
  display_options.tool_display = 0;
  run_program(kCut, RUN_REAL);
  ASSERT_EQ(run_state.run_mode, RUN_IDLE);
  const int line = run_driver_line_at(50, 40);
  ASSERT_EQ(line, 6);  // "X80."
  plat_text_clear_recorded();
  measure_state.picked_line = line;
  app_show_probed_line(run_driver_window());
  EXPECT_EQ(status_line_mode, STATUS_PICKED_POINT);
  int shown = 0, numbers = 0;
  for (const PlatTextCall& c : plat_text_recorded()) {
    shown += c.text == "X80.";
    numbers += c.text == "6: ";
  }
  EXPECT_EQ(shown, 3);  // it blinks twice
  EXPECT_EQ(numbers, 3);

  measure_state.picked_line = 0;
  app_show_probed_line(run_driver_window());
  EXPECT_EQ(status_line_mode, STATUS_PROGRAM_NAME);
  EXPECT_EQ(status_texts().back(), "t.nc");
  measure_state.picked_line = VIEW_NO_PICKED_LINE;
  app_show_probed_line(run_driver_window());
  EXPECT_EQ(status_line_mode, STATUS_MESSAGE);
  // A line beyond the end of the file leaves the name.
  measure_state.picked_line = 99;
  app_show_probed_line(run_driver_window());
  EXPECT_EQ(status_line_mode, STATUS_PROGRAM_NAME);
}

}  // namespace

namespace {

// With a re-render every n blocks (SYNC DISPLAY with a shared work) the run
// shows the whole work that often; without it only the changed regions.
TEST_F(RunViewTest, ThePeriodicReRenderShowsTheWholeWork) {
  display_options.tool_display = 0;
  const PlatRect& v = view_surface.view_rect;
  auto whole_view_flushes = [&] {
    int n = 0;
    for (const HeadlessFlush& f : headless_record.flushes)
      n += f.rect.left == v.left && f.rect.top == v.top && f.rect.right == v.right && f.rect.bottom == v.bottom;
    return n;
  };
  headless_record.flushes.clear();
  run_program(kCut, RUN_SKIP);
  const int without = whole_view_flushes();
  box(0.5);
  headless_record.flushes.clear();
  run_state.redraw_every = 2;
  run_program(kCut, RUN_SKIP);
  EXPECT_GE(whole_view_flushes(), without + 2);  // about every second one of 8 blocks
  EXPECT_EQ(view_differs_from_full_render(), 0);
}

}  // namespace

namespace {

// Every drawing run mode ends with the view of the cut work and its panel.
TEST_F(RunViewTest, EveryRunModeEndsWithTheCutWork) {
  display_options.tool_display = 0;
  for (int mode : {RUN_REAL, RUN_SKIP, RUN_SHOW_RESULT}) {
    SCOPED_TRACE(mode);
    box(0.5);
    plat_text_clear_recorded();
    run_program(kCut, mode);
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_EQ(view_differs_from_full_render(), 0);
    EXPECT_TRUE(drawn("最大Ｚ値"));  // the panel was painted again
  }
}

}  // namespace
