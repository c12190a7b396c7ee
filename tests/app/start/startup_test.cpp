/*
 * Drives start-up and shutdown in-process and checks what they leave behind: the step names in
 * app_startup_trace, the exit code, the log text and the window's placement. Some tests go through
 * run, which calls app_main with a made-up command line, and then search the trace by position or
 * count. Others skip app_main and send messages to a window that uses app_main_window_proc; they
 * set app_destroy_done or startup_pending themselves first, since the procedure acts on those
 * globals. The placement test needs no window and puts its globals back itself.
 */
#include "app/start/startup.h"
#include "config/settings.h"

#include <algorithm>

#include "config/startup_options.h"
#include "app/run/sync.h"
#include "app/services/shell.h"
#include "app/window/window.h"
#include "nc/nc.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "tests/app/app_fixture.h"
#include "tests/test_util.h"
#include "work/work.h"

namespace {

class StartupTest : public AppFixture {
 protected:
  // The argv pointers point into the strings of args, so the program name is inserted before any
  // pointer is taken; a later insertion would move the strings. The closing null is not counted:
  // run({"-X6", "part.nc"}) passes argc 3 with four entries.
  int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    args.insert(args.begin(), "milvex");
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return app_main(static_cast<int>(args.size()), argv.data());
  }
  // Position of a step in the trace (-1 when missing).
  static int at(const std::string& step) {
    // Finds the first occurrence, so a repeated step is judged by its earliest position and
    // repeats have to be counted separately.
    auto it = std::find(app_startup_trace.begin(), app_startup_trace.end(), step);
    return it == app_startup_trace.end() ? -1 : static_cast<int>(it - app_startup_trace.begin());
  }
  // Positions must rise strictly, but other steps may lie between them. A missing step gives -1,
  // which is never above last, so it fails even as the first name in the list.
  static bool in_order(const std::vector<std::string>& steps) {
    int last = -1;
    for (const std::string& s : steps) {
      int p = at(s);
      if (p <= last) return false;
      last = p;
    }
    return true;
  }
};

TEST_F(StartupTest, AutomaticRunStartsAndEndsInOrder) {
  TempDir dir;
  // The relative part.nc and the log file both resolve in the temporary directory.
  ScopedCwd cwd(dir.path());
  PlatLocalTime t{2024, 5, 1, 9, 3, 7};
  // Fixes the date and time that the log line below is compared with.
  plat_set_fixed_time(&t);
  write_text(dir / "part.nc", "G0X0\n");
  EXPECT_EQ(run({"-X6", "-D(10,10,0,0,0,-5)", "part.nc"}), 0);
  EXPECT_TRUE(in_order({"app_describe_os", "plugin_load_all", "app_parse_command_line", "app_get_processor_count",
                        "cfg_read_ini", "cfg_read_ttl", "cfg_read_ctl", "cfg_read_mtl", "app_load_sounds",
                        "view_create_gdi_resources", "app_query_dwm_composition", "cut_alloc_worker_tables",
                        "app_create_sync_mapping", "app_create_main_window", "message_loop"}));
  // Starting again from message_loop ties the two lists together: a release step that first ran
  // before the loop would fail here.
  EXPECT_TRUE(in_order({"message_loop", "plugin_free_all", "app_free_sync_mapping", "cut_free_worker_tables",
                        "cfg_free_replace_pairs", "view_delete_gdi_resources", "cfg_free_tool_table",
                        "work_free_grids", "work_free_model_grid", "app_free_theme_library", "app_free_sounds",
                        "cfg_free_ctl_tables", "nc_free_program_text", "plugin_unload_all", "exit"}));
  // The grids and the program text are gone.
  EXPECT_EQ(work_layers.z, nullptr);
  EXPECT_TRUE(nc_program.text.empty());
  // Automatic mode: no settings written, the window was minimised, plug-ins freed once.
  EXPECT_EQ(at("cfg_write_settings"), -1);
  // in_order sees just the first plugin_free_all, so a second one shows up only in this count.
  EXPECT_EQ(std::count(app_startup_trace.begin(), app_startup_trace.end(), "plugin_free_all"), 1);
  EXPECT_EQ(app_state.automatic_mode, 1);
  EXPECT_EQ(app_state.pump_enabled, 0);
  // The run writes the program's dated line; the batch end closes it.
  EXPECT_EQ(read_text(dir / "milvex.log"), "2024/05/01 09:03:07：" + plat_find_file(dir / "part.nc") + "\n");
  // It never waited: the virtual clock moved only by the start-up timer.
  EXPECT_LT(plat_clock_ms() - 100000, 1000);
}

TEST_F(StartupTest, ShowsTheTitleAndTheMenuBeforeItEnds) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "part.nc", "G0X0\n");
  EXPECT_EQ(run({"-V6", "part.nc"}), 0);
  EXPECT_GT(headless_record.menu_bar_changes, 0);  // the menu bar was shown
  EXPECT_FALSE(headless_record.titles.empty());
  // A report-only automatic start ends without the batch's log line.
  EXPECT_FALSE(plat_file_exists(dir / "milvex.log"));
}

TEST_F(StartupTest, InteractiveStartWithoutADisplayEndsCleanly) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  // With no arguments argc is 1 and nothing asks for automatic mode, so this start writes its
  // settings, which the automatic one does not.
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(app_state.automatic_mode, 0);
  // Destroyed once: settings written once, plug-ins freed once.
  EXPECT_EQ(std::count(app_startup_trace.begin(), app_startup_trace.end(), "cfg_write_settings"), 1);
  EXPECT_EQ(std::count(app_startup_trace.begin(), app_startup_trace.end(), "plugin_free_all"), 1);
  EXPECT_EQ(app_state.pump_enabled, 1);
}

TEST_F(StartupTest, AbortedUnattendedRunReturnsMinusOne) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "part.nc", "G0X0\n");
  // Set before app_main runs, so start-up must leave the value alone for it to become the return
  // value.
  app_state.exit_code = -1;  // as the run controller leaves it after an abort
  EXPECT_EQ(run({"-X6", "part.nc"}), -1);
}

TEST_F(StartupTest, DestroyTwiceWritesAndFreesOnce) {
  // A destruction already marked as done writes no settings, so the mark is cleared first.
  app_destroy_done = 0;
  PlatWindowDesc d;
  d.proc = app_main_window_proc;
  PlatWindow w = plat_create_window(d);
  // Cleared after the window is made, so the counts cover just the two messages below.
  app_startup_trace.clear();
  plat_send_message(w, PLAT_WM_DESTROY);  // the start-up driver's way of ending
  plat_send_message(w, PLAT_WM_CLOSE);    // and then a close from the desktop
  EXPECT_FALSE(plat_is_window(w));
  EXPECT_EQ(std::count(app_startup_trace.begin(), app_startup_trace.end(), "cfg_write_settings"), 1);
  EXPECT_EQ(std::count(app_startup_trace.begin(), app_startup_trace.end(), "plugin_free_all"), 1);
}

TEST_F(StartupTest, StartupTimerIsArmedOnceByTheFirstPaintOrSize) {
  app_destroy_done = 0;
  // The first paint or size message takes this flag down as it arms the timer. Showing and
  // updating can bring both messages, and the second then finds nothing pending.
  app_state.startup_pending = 1;
  PlatWindowDesc d;
  d.proc = app_main_window_proc;
  PlatWindow w = plat_create_window(d);
  plat_show_window(w, PLAT_SW_SHOWNORMAL);
  plat_update_window(w);
  EXPECT_EQ(app_state.startup_pending, 0);
  EXPECT_TRUE(plat_timer_exists(w, APP_STARTUP_TIMER));
  // Static so that the lambda can count without a capture; set to 0 again because a static keeps
  // its value when the test is repeated in one process.
  static int driver_runs = 0;
  driver_runs = 0;
  app_startup_driver = [] { ++driver_runs; };
  PlatMessage m;
  while (plat_peek_message(&m, true)) plat_dispatch_message(m);
  // The first loop empties the queue; moving the virtual clock gives the timer time to come due,
  // and the second loop delivers it.
  plat_clock_advance(10);
  while (plat_peek_message(&m, true)) plat_dispatch_message(m);
  EXPECT_EQ(driver_runs, 1);
  EXPECT_FALSE(plat_timer_exists(w, APP_STARTUP_TIMER));
  app_startup_driver = nullptr;
}

TEST_F(StartupTest, SyncMemoryThatCannotBeCreatedLeavesTheInstanceUnsynchronised) {
  app_state.english_ui = 1;  // the English lines
  TempDir dir;
  output_settings.log_dir = dir.path();
  sync_settings.mode = 1;
  sync_settings.share_name = "unit-test";
  plat_shm_set_failing(true);
  app_create_sync_mapping();
  plat_shm_set_failing(false);
  // The failure is not fatal: the mode falls back to 0 and the instance goes on alone.
  EXPECT_EQ(sync_settings.mode, 0);
  EXPECT_EQ(app_sync_memory.base, nullptr);
  EXPECT_NE(read_text(dir / "milvex.log").find("unit-test - The synchronisation memory cannot be created"),
            std::string::npos);

  // A working one is mapped and, in SYNC mode, cleared.
  sync_settings.mode = 1;
  sync_settings.share_name = "unit test/../x";
  app_create_sync_mapping();
  ASSERT_NE(app_sync_memory.base, nullptr);
  // The space and both slashes become underscores, the dots stay and one slash is put in front, so
  // the share name cannot form a path.
  EXPECT_EQ(app_sync_memory.system_name, "/unit_test_.._x");
  EXPECT_EQ(static_cast<unsigned char*>(app_sync_memory.base)[8], 0);
  app_free_sync_mapping();
  plat_shm_unlink(sync_settings.share_name);
  sync_settings.mode = 0;
}

TEST_F(StartupTest, UnattendedMessageBoxesGoToTheRunLog) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  PlatLocalTime t{2024, 5, 1, 9, 3, 7};
  plat_set_fixed_time(&t);
  write_text(dir / "part.nc", "G0X0\n");
  // An automatic start leaves the unattended sink in place for every message box.
  run({"-X6", "-D(10,10,0,0,0,-5)", "part.nc"});
  // The run has already written its own line, so the message box must add exactly one line to this
  // text.
  const std::string batch_log = read_text(dir / "milvex.log");
  testing::internal::CaptureStderr();
  // Nobody is there to answer, so the default button is returned: the second of OK and Cancel.
  EXPECT_EQ(plat_message_box(0, "No tool", "Alarm", PLAT_MB_OKCANCEL | PLAT_MB_DEFBUTTON2), PLAT_IDCANCEL);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "milvex: Alarm: No tool\n");
  EXPECT_EQ(read_text(dir / "milvex.log"), batch_log + "2024/05/01 09:03:07：Alarm: No tool\n");
}

}  // namespace

// Where the main window opens: the command line's rectangle, the stored one
// with [Save] DISPLAY 1 (and its show state), else the default; minimised in
// automatic mode.
TEST(StartupPlacement, RectangleAndShowState) {
  // In the stored state 1 is normal, 2 minimised and 3 maximised. An x of -1 means no rectangle
  // was stored, yet the show state still counts. A command-line rectangle ignores the stored
  // state, and automatic mode keeps the rectangle but minimises.
  const struct {
    const char* what;
    int rect_given, display, x, show, automatic;
    int want_rect, want_x, want_show;
  } cases[] = {
      {"default", 0, 0, 10, 3, 0, 0, 0, PLAT_SW_SHOWNORMAL},
      {"stored, normal", 0, 1, 10, 1, 0, 1, 10, PLAT_SW_SHOWNORMAL},
      {"stored, maximised", 0, 1, 10, 3, 0, 1, 10, PLAT_SW_SHOWMAXIMIZED},
      {"stored, minimised", 0, 1, 10, 2, 0, 1, 10, PLAT_SW_SHOWMINIMIZED},
      {"stored, hidden shows normally", 0, 1, 10, 0, 0, 1, 10, PLAT_SW_SHOWNORMAL},
      {"never stored", 0, 1, -1, 3, 0, 0, 0, PLAT_SW_SHOWMAXIMIZED},
      {"command line", 1, 1, 10, 3, 0, 1, 77, PLAT_SW_SHOWNORMAL},
      {"automatic", 0, 1, 10, 3, 1, 1, 10, PLAT_SW_SHOWMINIMIZED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startup_options = StartupOptions{};
    startup_options.rect_given = c.rect_given;
    startup_options.rect_x = 77, startup_options.rect_y = 66;
    startup_options.rect_width = 500, startup_options.rect_height = 400;
    window_settings.display = c.display;
    window_settings.x = c.x, window_settings.y = 20;
    window_settings.wide = 800, window_settings.height = 600;
    window_settings.show = c.show;
    app_state.automatic_mode = c.automatic;
    const AppWindowPlacement p = app_main_window_placement();
    EXPECT_EQ(p.rect_given, c.want_rect);
    if (c.want_rect) {
      EXPECT_EQ(p.x, c.want_x);
      // The widths differ, so 500 or 800 tells which source the rectangle came from.
      EXPECT_EQ(p.width, c.rect_given ? 500 : 800);
    }
    EXPECT_EQ(p.show, c.want_show);
  }
  // A plain TEST has no fixture to reset these globals for the tests that follow.
  startup_options = StartupOptions{};
  window_settings = WindowSettings{};
  app_state.automatic_mode = 0;
}
