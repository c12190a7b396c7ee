#include "app/services/progress.h"
#include "config/settings.h"

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "resources/resources.h"
#include "view/view.h"
#include "tests/app/app_fixture.h"

namespace {

std::vector<uint32_t> dispatched;
intptr_t proc(PlatWindow w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m != PLAT_WM_CREATE) dispatched.push_back(m);
  return plat_def_window_proc(w, m, wp, lp);
}

class ProgressTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    dispatched.clear();
    PlatWindowDesc d;
    d.proc = proc;
    window = plat_create_window(d);
    app_system_info.os_build = 22631;
  }
  PlatWindow window = 0;
};

TEST_F(ProgressTest, PumpTakesOneMessageEveryThreeSecondsAndNeverATimer) {
  plat_set_timer(window, 1, 10);
  for (int i = 0; i < 5; ++i) plat_post_message(window, PLAT_WM_USER + static_cast<uint32_t>(i));
  pump_last_clock = plat_clock_ms();
  app_pump_messages();
  EXPECT_TRUE(dispatched.empty());  // less than 3 s since the last action
  plat_clock_advance(3000);
  app_pump_messages();
  EXPECT_TRUE(dispatched.empty());  // exactly 3 s is not more than 3 s
  plat_clock_advance(1);
  app_pump_messages();
  EXPECT_EQ(dispatched, std::vector<uint32_t>{PLAT_WM_USER});
  app_pump_messages();  // at once again: nothing
  EXPECT_EQ(dispatched.size(), 1u);
  // Drain the posted messages, one per pump, then the timer is removed and dropped.
  for (int i = 0; i < 5; ++i) {
    plat_clock_advance(3001);
    app_pump_messages();
  }
  std::vector<uint32_t> want = {PLAT_WM_USER, PLAT_WM_USER + 1, PLAT_WM_USER + 2, PLAT_WM_USER + 3,
                                PLAT_WM_USER + 4};
  EXPECT_EQ(dispatched, want);
  EXPECT_TRUE(plat_timer_exists(window, 1));
}

TEST_F(ProgressTest, PumpDropsWhatItRemovesOnOldSystemsOrOldIme) {
  struct Case {
    int build, ime_new;
  } cases[] = {{19040, 1}, {22631, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build);
    app_system_info.os_build = c.build;
    define_settings.ime_new = c.ime_new;
    dispatched.clear();
    plat_post_message(window, PLAT_WM_USER);
    plat_post_message(window, PLAT_WM_USER + 1);
    plat_clock_advance(3001);
    app_pump_messages();
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(plat_queued_message_count(), 1);  // one removed and dropped
    plat_clock_advance(3001);
    app_pump_messages();
    EXPECT_EQ(plat_queued_message_count(), 0);
  }
}

TEST_F(ProgressTest, PumpActsWhenTheClockWentBackAndKeepsAQuit) {
  pump_last_clock = plat_clock_ms() + 100000;
  plat_post_quit_message(0);
  app_pump_messages();
  EXPECT_EQ(pump_last_clock, plat_clock_ms());
  PlatMessage m;
  EXPECT_FALSE(plat_get_message(&m));  // the quit is still there for the loop
}

TEST_F(ProgressTest, AutomaticModeShowsThePercentageInTheTitle) {
  app_state.automatic_mode = 1;
  app_state.english_ui = 1;
  app_start_progress(window, PROGRESS_TOTAL_COUNT, 0, "", "加工中", "Cutting");
  EXPECT_EQ(progress_state.total, 1u);  // a total of 0 counts as 1
  EXPECT_EQ(plat_get_window_text(window), "Cutting");
  app_update_progress();
  EXPECT_EQ(plat_get_window_text(window), "Cutting:  0.0%");

  app_start_progress(window, PROGRESS_TOTAL_COUNT, 2000, "", "加工中", "Cutting");
  app_add_progress(1000);
  app_update_progress();  // the first increase refreshes at once
  EXPECT_EQ(plat_get_window_text(window), "Cutting: 50.0%");
  app_step_progress();
  app_update_progress();
  EXPECT_EQ(app_get_progress(), 1001u);
  app_add_progress(999);
  app_update_progress();  // 100 % always shows
  EXPECT_EQ(plat_get_window_text(window), "Cutting:100.0%");
}

TEST_F(ProgressTest, ProgressNameReplacesTheCaption) {
  app_state.automatic_mode = 1;
  define_settings.progress_name = "JOB-1234567890123456789012345";  // cut to 23 characters
  app_start_progress(window, PROGRESS_TOTAL_COUNT, 10, "", "加工中", "Cutting");
  app_add_progress(5);
  app_update_progress();
  EXPECT_EQ(plat_get_window_text(window), "JOB-1234567890123456789: 50.0%");
}

TEST_F(ProgressTest, RefreshRateAdaptsToAbout700Milliseconds) {
  app_state.automatic_mode = 1;
  app_start_progress(window, PROGRESS_TOTAL_COUNT, 1000, "", "a", "a");
  // Each step takes 7 ms of virtual time: the capacity grows to about 100 steps.
  app_add_progress(1);
  plat_clock_advance(7);
  app_update_progress();
  EXPECT_GT(progress_state.refresh_capacity, 1);
  int titles_before = static_cast<int>(headless_record.titles.size());
  for (int i = 0; i < 50; ++i) {
    app_add_progress(1);
    plat_clock_advance(7);
    app_update_progress();
  }
  EXPECT_LT(static_cast<int>(headless_record.titles.size()) - titles_before, 10);
}

// A 9 s automatic run as the run controller drives it: the reader adds the
// bytes of each block and the run updates after each move. The header lines
// come in at once (4.9 % at the first update, 1 ms after the start), and the
// last lines move nothing, so no update follows them. The title moves about
// every 700 ms all through the run and ends at 100 % when the run closes it.
TEST_F(ProgressTest, AutomaticTitleMovesEvery700MillisecondsToTheEnd) {
  app_state.automatic_mode = 1;
  app_state.english_ui = 1;
  struct Case {
    const char* name;
    int block_ms;       // time per block
    uint32_t block_bytes;
  } cases[] = {{"one block a millisecond", 1, 10}, {"a slow block every 50 ms", 50, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t total = 100000, header = 4900, tail = 60;
    app_start_progress(window, PROGRESS_TOTAL_COUNT, total, "", "加工状況", "Cutting");
    const int64_t start = plat_clock_ms();
    std::vector<int64_t> changes;  // when the title changed
    std::string title = plat_get_window_text(window);
    auto look = [&] {
      const std::string now = plat_get_window_text(window);
      if (now != title) changes.push_back(plat_clock_ms() - start), title = now;
    };
    plat_clock_advance(1);
    app_add_progress(header);
    app_update_progress();
    look();
    EXPECT_EQ(title, "Cutting:  4.9%");
    while (app_get_progress() + c.block_bytes <= total - tail) {
      plat_clock_advance(c.block_ms);
      app_add_progress(c.block_bytes);
      app_update_progress();
      look();
    }
    const int64_t run_ms = plat_clock_ms() - start;
    ASSERT_GT(run_ms, 8000);
    app_add_progress(total - app_get_progress());  // M30 and the end of the file
    app_close_progress();
    look();
    EXPECT_EQ(title, "Cutting:100.0%");
    // Never more than a period and the time to the next tenth of a percent
    // without a change, and not much more often than one a period.
    const int64_t tenth_ms = c.block_ms * ((total / 1000 + c.block_bytes - 1) / c.block_bytes);
    for (size_t i = 1; i + 1 < changes.size(); ++i)
      EXPECT_LE(changes[i] - changes[i - 1], 700 + tenth_ms) << i;
    EXPECT_LE(static_cast<int64_t>(changes.size()), 2 * run_ms / 700 + 3);
    EXPECT_GE(static_cast<int64_t>(changes.size()), run_ms / 700 - 1);
  }
}

// A display that ended shows nothing more: a close without a start after it
// leaves the title that replaced the percentage.
TEST_F(ProgressTest, AClosedTitleDisplayIsNotRewritten) {
  app_state.automatic_mode = 1;
  app_start_progress(window, PROGRESS_TOTAL_COUNT, 10, "", "a", "a");
  app_step_progress();
  app_update_progress();
  app_close_progress();
  plat_set_window_text(window, "main title");
  app_add_progress(5);
  app_close_progress();
  EXPECT_EQ(plat_get_window_text(window), "main title");
}

// An automatic run never waits: starting the title display and refreshing
// it (at 0 %, on a step, at 100 %) take no time on the clock.
TEST_F(ProgressTest, AutomaticTitleRefreshesNeverWait) {
  app_state.automatic_mode = 1;
  const int64_t start = plat_clock_ms();
  app_start_progress(window, PROGRESS_TOTAL_COUNT, 10, "", "Cutting", "Cutting");
  app_update_progress();
  for (int i = 0; i < 10; ++i) {
    app_step_progress();
    app_update_progress();
  }
  EXPECT_EQ(plat_get_window_text(window), "Cutting:100.0%");
  EXPECT_EQ(plat_clock_ms(), start);
}

TEST_F(ProgressTest, InteractiveProgressWindow) {
  app_start_progress(window, PROGRESS_TOTAL_COUNT, 200, "", "処理中", "Working");
  PlatWindow d = progress_state.window;
  ASSERT_TRUE(plat_is_dialog(d));
  EXPECT_EQ(plat_get_window_text(d), "処理中");
  app_update_progress();
  EXPECT_EQ(plat_get_dlg_item_text(d, 1053), "  0.0%");
  app_add_progress(50);
  app_update_progress();
  EXPECT_EQ(plat_dlg_get_position(d, 1037), 250);
  EXPECT_EQ(plat_get_dlg_item_text(d, 1053), " 25.0%");
  app_close_progress();
  EXPECT_FALSE(plat_is_window(d));
}

TEST_F(ProgressTest, ProgressWindowSitsAtTheViewCornerInItsOwnSize) {
  view_surface.view_rect = PlatRect{140, 15, 1000, 700};
  app_system_info.dwm_composition = 0;
  app_start_progress(window, PROGRESS_TOTAL_COUNT, 10, "", "加工中", "Cutting");
  PlatWindow d = progress_state.window;
  ASSERT_TRUE(plat_is_dialog(d));
  int x = 140, y = 15;
  plat_client_to_screen(window, &x, &y);
  const PlatRect r = plat_get_window_rect(d);
  EXPECT_EQ(r.left, x);
  EXPECT_EQ(r.top, y);
  // The template's size: a short bar, not a window over the panel.
  EXPECT_EQ(r.right - r.left, plat_dialog_x_to_pixels(res_progress_dialog.width) + 16);
  EXPECT_EQ(r.bottom - r.top, plat_dialog_y_to_pixels(res_progress_dialog.height) + 39);
  // After a resize the window goes back to the corner.
  view_surface.view_rect = PlatRect{160, 15, 1000, 700};
  app_place_progress_window(window);
  x = 160, y = 15;
  plat_client_to_screen(window, &x, &y);
  EXPECT_EQ(plat_get_window_rect(d).left, x);
  app_close_progress();
}

TEST_F(ProgressTest, FileSizeTotalOfAMissingFileIsOne) {
  app_state.automatic_mode = 1;
  app_start_progress(window, 0, 0, "/no/such/file.nc", "a", "a");
  EXPECT_EQ(progress_state.total, 1u);
}

}  // namespace
