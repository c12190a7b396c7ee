// The main window's view handlers: mode commands, drags and flicks, the
// wheel and its settled re-render, and the view keys.
#include "app/commands/cmd_view.h"
#include "app/panes/mouse.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "tests/view/view_test_util.h"

namespace {

// Calls the view handlers directly on a test window and checks the shared state they leave behind:
// the mouse mode, the drag and spin state, the camera and the redraw flags. A button press starts
// a drag, moves give it a spin, and the release ends it or lets the view spin on. Timed behaviour
// runs on a virtual clock: a test advances the clock, then calls the timer handler itself. Since
// all of this state is global, each test starts and ends with the mouse state, mode and point list
// reset.
class ViewHandlerTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    plat_reset();
    // The flick and wheel tests depend on exact delays, so they step this clock instead of
    // waiting.
    plat_clock_use_virtual(100000);
    mouse_state = MouseState{};
    mouse_mode = MOUSE_ROTATE;
    point_list.count = 0;
    app_state.main_window = 0;
    // With 1 the right button pans only while it is held; with 0 each press flips the mode.
    define_settings.rbutton_down = 1;
    // The middle of an 800 x 600 view whose corner is at (140, 15): 140 + 400 = 540 and 15 + 300 =
    // 315.
    view_surface.view_centre[0] = 540;
    view_surface.view_centre[1] = 315;
    make_block(21, 21, 1.0, 10);
    work_grid.state = WORK_BLOCK;
    set_camera(90, 45, 0);
    window = plat_create_window(PlatWindowDesc{});
  }
  void TearDown() override {
    mouse_state = MouseState{};
    mouse_mode = MOUSE_ROTATE;
    point_list.count = 0;
    plat_reset();
    ViewTest::TearDown();
  }
  PlatWindow window = 0;
};

TEST_F(ViewHandlerTest, ModeCommandsSetTheModeAndCursor) {
  const struct {
    int command, mode;
  } cases[] = {
      {CMD_MOUSE_MEASURE, MOUSE_PICK},       {CMD_MOUSE_WELD, MOUSE_WELDING},
      {CMD_MOUSE_GRIND, MOUSE_GRINDER},      {CMD_MOUSE_SAND, MOUSE_PAPER},
      {CMD_MOUSE_PROBE, MOUSE_PROBE},        {CMD_MOUSE_PAINT, MOUSE_BRUSH},
      {CMD_MOUSE_SCRAPE, MOUSE_HERA},        {CMD_MOUSE_WATCH_AT_HEIGHT, MOUSE_WATCH_AT_HEIGHT},
      {CMD_MOUSE_WATCH_ANY, MOUSE_WATCH_ANY}, {CMD_MOUSE_ROTATE, MOUSE_ROTATE},
      {CMD_MOUSE_LIGHT, MOUSE_LIGHT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Set before each command, so that the check below proves the command itself cleared it.
    mouse_state.popup_closing = 1;
    EXPECT_EQ(app_on_mouse_mode_command(window, c.command, 0), 1);
    EXPECT_EQ(mouse_mode, c.mode);
    EXPECT_EQ(mouse_state.popup_closing, 0);
    EXPECT_EQ(plat_get_cursor(), app_mode_cursor(c.mode));
  }
  // The watch-at-height command ran earlier in the loop; the modes chosen after it must not leave
  // its flag set.
  EXPECT_EQ(mouse_state.watch_at_height, 0);
  // An id that is no mouse mode command is reported as not handled.
  EXPECT_EQ(app_on_mouse_mode_command(window, 1, 0), 0);
}

// The last argument is the Ctrl state: with 1 the three points survive choosing the mode again,
// with 0 the list is emptied.
TEST_F(ViewHandlerTest, ChoosingPickWithCtrlKeepsThePoints) {
  point_list.count = 3;
  app_on_mouse_mode_command(window, CMD_MOUSE_MEASURE, 1);
  EXPECT_EQ(point_list.count, 3);
  app_on_mouse_mode_command(window, CMD_MOUSE_MEASURE, 0);
  EXPECT_EQ(point_list.count, 0);
}

TEST_F(ViewHandlerTest, AFlickReleasedInTimeSpins) {
  // The two waits bracket the limit: a release 70 ms after the last move still spins, one after 80
  // ms does not.
  const struct {
    int wait_ms, spins;
  } cases[] = {{70, 1}, {80, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait_ms);
    // The first case leaves the view spinning with its timer set; without this stop the second
    // would start from that state.
    app_stop_spin(window);
    app_on_lbutton_down(window, 500, 300, PLAT_MK_LBUTTON);
    ASSERT_EQ(mouse_state.view_drag, 1);
    app_on_mouse_move(window, 560, 300, PLAT_MK_LBUTTON);
    // The move alone prepares the spin; the release only decides whether it starts.
    EXPECT_NE(drag_state.spin_steps, 0);
    plat_clock_advance(c.wait_ms);
    app_on_lbutton_up(window, 560, 300);
    EXPECT_EQ(mouse_state.view_drag, 0);
    EXPECT_EQ(mouse_mode, MOUSE_ROTATE);
    EXPECT_EQ(drag_state.spinning, c.spins);
    EXPECT_EQ(plat_timer_exists(window, APP_TIMER_SPIN_VIEW), c.spins == 1);
  }
}

// Four steps are 10 degrees, so 80 reaches the limit of 90 on the first tick. The step count then
// changes sign, and the second tick brings the view back to 80.
TEST_F(ViewHandlerTest, SpinBouncesAtTheElevationLimits) {
  drag_state.spin_axis = 2;
  drag_state.spin_steps = 4;  // 10 degrees a tick
  view_state.elevation_deg = 80;
  view_update_angles();
  app_timer_spin_view(window);
  EXPECT_FLOAT_EQ(view_state.elevation_deg, 90.0f);
  EXPECT_EQ(drag_state.spin_steps, -4);
  app_timer_spin_view(window);
  EXPECT_FLOAT_EQ(view_state.elevation_deg, 80.0f);
}

TEST_F(ViewHandlerTest, CtrlAndTheRightButtonSwitchTheDragMode) {
  app_on_lbutton_down(window, 500, 300, PLAT_MK_LBUTTON);
  app_on_ctrl_key(window, 1);
  EXPECT_EQ(mouse_mode, MOUSE_ZOOM);
  app_on_ctrl_key(window, 0);
  EXPECT_EQ(mouse_mode, MOUSE_ROTATE);
  app_on_rbutton_down(window, 500, 300);
  EXPECT_EQ(mouse_mode, MOUSE_PAN);
  app_on_rbutton_up(window);
  EXPECT_EQ(mouse_mode, MOUSE_ROTATE);
  // The same under RBUTTONCLICK: the right button flips between ROTATE and PAN.
  define_settings.rbutton_down = 0;
  app_on_rbutton_down(window, 500, 300);
  EXPECT_EQ(mouse_mode, MOUSE_PAN);
  app_on_rbutton_up(window);
  EXPECT_EQ(mouse_mode, MOUSE_PAN);
  app_on_rbutton_down(window, 500, 300);
  EXPECT_EQ(mouse_mode, MOUSE_ROTATE);
}

// A notch is 120 units. Larger deltas drop the remainder (-250 gives -2), smaller ones still count
// as one notch (40 gives 1), and zero counts as one backwards. Reverse flips the sign, so -360
// gives 3.
TEST_F(ViewHandlerTest, WheelNotches) {
  const struct {
    int delta, reverse, notches;
  } cases[] = {{120, 0, 1}, {-120, 0, -1}, {0, 0, -1}, {40, 0, 1}, {360, 0, 3},
               {-250, 0, -2}, {120, 1, -1}, {-360, 1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delta);
    EXPECT_EQ(app_wheel_notches(c.delta, c.reverse), c.notches);
  }
}

TEST_F(ViewHandlerTest, WheelZoomsAndSettlesAfterTheLastNotch) {
  display_options.boundary_box = 1;
  const double zoom = view_state.zoom;
  // The wheel delta travels in the high word of the message parameter; the low word, the key
  // state, is zero here.
  app_on_mouse_wheel(window, static_cast<uintptr_t>(plat_make_lparam(0, 120)));
  EXPECT_NEAR(view_state.zoom, zoom * 1.1, 1e-9);
  EXPECT_EQ(mouse_state.wheel_busy, 1);
  EXPECT_TRUE(plat_timer_exists(window, APP_TIMER_SETTLE_WHEEL));
  plat_clock_advance(300);
  app_on_mouse_wheel(window, static_cast<uintptr_t>(plat_make_lparam(0, -120)));
  // One notch back divides by the same 1.1, so the zoom returns to its starting value.
  EXPECT_NEAR(view_state.zoom, zoom, 1e-9);
  plat_clock_advance(400);  // 400 ms after the last notch: still waiting
  app_timer_settle_wheel(window);
  EXPECT_EQ(mouse_state.wheel_busy, 1);
  // Now 600 ms after the last notch. The wait counts from that notch, not the first, which was
  // already 700 ms old at the earlier check.
  plat_clock_advance(200);
  app_timer_settle_wheel(window);
  EXPECT_EQ(mouse_state.wheel_busy, 0);
  EXPECT_FALSE(plat_timer_exists(window, APP_TIMER_SETTLE_WHEEL));
  EXPECT_EQ(redraw_flags.full_render, 1);
}

// From 0 the first step is only 5 degrees, then the steps are 10, so the angles end in 5. From the
// other limit, 90, the first step back is likewise 5, to 85.
TEST_F(ViewHandlerTest, TiltKeysStepThroughFiveAndEightyFive) {
  view_state.elevation_deg = 0;
  const float expected[] = {5, 15, 25, 35, 45, 55};
  for (float e : expected) {
    redraw_flags = RedrawFlags{};
    app_on_view_key(window, 'D');
    EXPECT_FLOAT_EQ(view_state.elevation_deg, e);
    EXPECT_EQ(redraw_flags.full_render, 1);
  }
  view_state.elevation_deg = 90;
  app_on_view_key(window, 'U');
  EXPECT_FLOAT_EQ(view_state.elevation_deg, 85.0f);
  view_state.elevation_deg = 90;
  redraw_flags = RedrawFlags{};
  app_on_view_key(window, 'D');  // at the limit: nothing
  EXPECT_FLOAT_EQ(view_state.elevation_deg, 90.0f);
  EXPECT_EQ(redraw_flags.view_only, 0);
}

TEST_F(ViewHandlerTest, AngleKeysSetTheAzimuth) {
  const struct {
    // The cases share one view, so their order matters: '6' goes from the 135 left by '7' to 150,
    // and '5' goes back to 135. Neighbouring cases need different angles, because a key that
    // changes nothing requests no render.
    int key;
    float azimuth;
  } cases[] = {{'1', 225}, {'2', 135}, {'3', 45}, {'4', 315}, {'7', 135}, {'6', 150}, {'5', 135}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    redraw_flags = RedrawFlags{};
    app_on_view_key(window, c.key);
    EXPECT_FLOAT_EQ(view_state.azimuth_deg, c.azimuth);
    EXPECT_EQ(redraw_flags.full_render, 1);  // the work is rendered at the new angle
  }
  // The loop ended at 135, so this press turns the view to 225 and the next one is a true repeat.
  app_on_view_key(window, '1');
  redraw_flags = RedrawFlags{};
  app_on_view_key(window, '1');  // the same angle again: nothing
  EXPECT_EQ(redraw_flags.view_only, 0);
  app_on_view_key(window, '0');
  EXPECT_FLOAT_EQ(view_state.azimuth_deg, 0.0f);
  EXPECT_FLOAT_EQ(view_state.elevation_deg, 0.0f);
}

TEST_F(ViewHandlerTest, ZoomKeysAndHomeWorkWithAndWithoutAWork) {
  const double zoom = view_state.zoom;
  app_on_view_key(window, 'W');
  EXPECT_NEAR(view_state.zoom, zoom * view_state.expand_rate, 1e-9);
  app_on_view_key(window, 'S');
  EXPECT_NEAR(view_state.zoom, zoom, 1e-9);
  // Home angles unlike the current ones, so that 'R' has to move the view.
  view_state.home_azimuth_deg = 30;
  view_state.home_elevation_deg = 60;
  app_on_view_key(window, 'R');
  EXPECT_FLOAT_EQ(view_state.azimuth_deg, 30.0f);
  EXPECT_FLOAT_EQ(view_state.elevation_deg, 60.0f);
  // Without a work: zoom keys do nothing, angle keys still turn.
  work_grid.state = WORK_NONE;
  app_on_view_key(window, 'W');
  app_on_view_key(window, 'Z');
  EXPECT_EQ(mouse_state.zoom_window, 0);
  app_on_view_key(window, '3');
  EXPECT_FLOAT_EQ(view_state.azimuth_deg, 45.0f);
  // A key with no view function is reported as not handled.
  EXPECT_EQ(app_on_view_key(window, 'Q'), 0);
}

TEST_F(ViewHandlerTest, ZoomRectangleNeedsFivePixelsEachWay) {
  app_on_view_key(window, 'Z');
  ASSERT_EQ(mouse_state.zoom_window, 1);
  app_on_lbutton_down(window, 500, 300, PLAT_MK_LBUTTON);
  // Tall enough at 100 px, but one side under five pixels is enough to refuse the rectangle.
  app_on_lbutton_up(window, 504, 400);  // 4 px wide: stays open
  EXPECT_EQ(mouse_state.zoom_window, 1);
  const double zoom = view_state.zoom;
  // The start corner (500, 300) is kept from the one button press. Both sides give the same
  // factor, 800 / 80 = 600 / 60 = 10.
  app_on_lbutton_up(window, 580, 360);  // 80 x 60 in an 800 x 600 view
  EXPECT_EQ(mouse_state.zoom_window, 0);
  EXPECT_NEAR(view_state.zoom, zoom * 10, 1e-9);
  EXPECT_EQ(redraw_flags.full_render, 1);
}

TEST_F(ViewHandlerTest, ClicksWithoutAWorkOrOutsideTheViewAreIgnored) {
  work_grid.state = WORK_NONE;
  app_on_lbutton_down(window, 500, 300, PLAT_MK_LBUTTON);
  EXPECT_EQ(mouse_state.view_drag, 0);
  // With the work back, only the position can be the reason that the next click is ignored.
  work_grid.state = WORK_BLOCK;
  app_on_lbutton_down(window, 50, 300, PLAT_MK_LBUTTON);  // the side panel
  EXPECT_EQ(mouse_state.view_drag, 0);
  // In pick mode a click would add a point, so the empty list shows that the position was refused.
  mouse_mode = MOUSE_PICK;
  app_on_lbutton_down(window, 5000, 5000, PLAT_MK_LBUTTON);
  app_on_lbutton_up(window, 5000, 5000);
  EXPECT_EQ(point_list.count, 0);
  // A dismissed popup swallows one click.
  mouse_state.popup_closing = 1;
  // Mode, work and position would now start a drag, so only the popup flag can stop it. The
  // swallowed click also clears the flag.
  mouse_mode = MOUSE_ROTATE;
  app_on_lbutton_down(window, 500, 300, PLAT_MK_LBUTTON);
  EXPECT_EQ(mouse_state.view_drag, 0);
  EXPECT_EQ(mouse_state.popup_closing, 0);
}

}  // namespace
