/*
 * Checks the main window's title and frame corrections against fixed expected values. A table of
 * facts goes through the pure composing function first, so the wording is tested without a window.
 * A second test then lets the updater build the title from the global state and reads it back from
 * a headless window.
 */
#include "app/services/title.h"

#include "tests/app/app_fixture.h"

namespace {

TitleFacts base(int english) {
  TitleFacts f;
  f.english = english;
  f.machine_name = "MC-1";
  f.ttl_path = "/d/tools.ttl";
  f.ctl_path = "/d/fanuc.ctl";
  f.mtl_path = "C:\\m\\mach.mtl";
  return f;
}

TEST(Title, Texts) {
  struct Case {
    const char* name;
    TitleFacts facts;
    const char* want;
  };
  std::vector<Case> cases;
  cases.push_back({"nothing selected", base(1), "MC-1 - Not Selected(tools,fanuc,mach)Check-NNNN"});
  cases.push_back({"nothing selected ja", base(0), "MC-1 - NCデータ未選択(tools,fanuc,mach) 干渉チェック-NNNN"});
  // The cases build on each other: push_back copies f, so each later change adds to the state left
  // by the case before, and reordering them changes the expected texts.
  TitleFacts f = base(1);
  f.nc_selected = 1;
  f.nc_path = "/p/part.nc";
  f.work_path = "/w/block.dmf";
  f.work_exists = 1;
  // Shown as Skip:2, one less than the value set.
  f.thinning = 3;
  f.rapid_check = 2, f.arbor_check = 3, f.length_check = 1, f.tip_check = 3;
  cases.push_back({"work", f, "MC-1 - part.nc/block.dmf(tools,fanuc,mach) Pen Color/Skip:2Check-SYOS"});
  f.colour_by_pen = 0;
  f.paused = 1;
  f.stop_blink = 1;
  cases.push_back({"stop blink on", f,
                   "MC-1 - part.nc/block.dmf(tools,fanuc,mach) Cut Color/Skip:2 --- STOP! (G or ESC)Check-SYOS"});
  f.stop_blink = 0;
  cases.push_back({"stop blink off", f, "MC-1 - part.nc/block.dmf(tools,fanuc,mach) Cut Color/Skip:2Check-SYOS"});
  f.stop_blink = 1;
  f.interference_state = 1;
  f.english = 0;
  cases.push_back({"interference ja", f,
                   "MC-1 - part.nc/block.dmf(tools,fanuc,mach) 方向色/粗さ:2 --- 干渉! (G or ESC) 干渉チェック-SYOS"});
  // interference_state is still 1 here, so this also proves that the offset alarm takes
  // precedence.
  f.radius_alarm = 1;
  cases.push_back({"offset alarm", f,
                   "MC-1 - part.nc/block.dmf(tools,fanuc,mach) 方向色/粗さ:2 --- OFFSET ALARM! (G or ESC) "
                   "干渉チェック-SYOS"});
  TitleFacts w = base(1);
  w.paused = 1;
  w.wait_pending = 1;
  w.wait_mcode = 100;
  w.stop_blink = 1;
  cases.push_back({"wait file on", w, "MC-1 - M100Check-NNNN"});
  w.stop_blink = 0;
  cases.push_back({"wait file off", w, "MC-1Check-NNNN"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app_compose_title(c.facts), c.want);
  }
}

using TitleWindow = AppFixture;

TEST_F(TitleWindow, UpdateSetsTheTitleUnlessASynchronisedWaitIsPending) {
  PlatWindow w = plat_create_window(PlatWindowDesc{});
  app_state.english_ui = 1;
  app_update_title(w);
  EXPECT_EQ(plat_get_window_text(w), " - Not Selected(,,)Check-NNNN");
  app_title_sync_active = 1;
  run_state.wait_pending = 1;
  // Without the pending wait this would change the title, so the unchanged text shows that the
  // update was held back.
  app_state.nc_selected = 1;
  app_update_title(w);
  EXPECT_EQ(plat_get_window_text(w), " - Not Selected(,,)Check-NNNN");
  app_title_sync_active = 0;
}

TEST(FrameMetrics, ByOsCodeAndBorder) {
  struct Case {
    int code, border, dx, dy;
  } cases[] = {
      {75, 8, 2, 7},   {175, 8, 2, 7},  {275, 1, 2, 7},  {70, 8, 2, 7},
      {65, 8, -5, -15}, {165, 4, 0, 0}, {260, 5, -2, -6}, {50, 8, -4, -12}, {25, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // No row expects 99, so an output left unwritten fails.
    int dx = 99, dy = 99;
    app_get_frame_metrics(c.code, c.border, &dx, &dy);
    EXPECT_EQ(dx, c.dx);
    EXPECT_EQ(dy, c.dy);
  }
}

}  // namespace
