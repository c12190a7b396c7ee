// The mode popup of a right click in the view through the layer's popup
// service: where it opens, what a choice posts, and the click that a
// dismissed popup swallows.
#include "app/panes/mouse.h"
#include "app/window/window.h"
#include "platform/headless/headless.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "tests/view/view_test_util.h"

namespace {

class MousePopupTest : public ViewTest {
 protected:
  // The mouse, application and settings globals outlive a test, so each one starts from known
  // values here. The layer is reset first, and the window and the menu are created after it.
  void SetUp() override {
    ViewTest::SetUp();
    plat_reset();
    headless_reset();
    plat_clock_use_virtual(100000);
    mouse_state = MouseState{};
    mouse_mode = MOUSE_ROTATE;
    app_state.main_window = 0;
    define_settings.rbutton_down = 1;
    make_block(21, 21, 1.0, 10);
    work_grid.state = WORK_BLOCK;
    set_camera(90, 45, 0);
    window = plat_create_window(PlatWindowDesc{});
    app_mouse_popup_menu = plat_create_popup_menu();
    plat_append_menu(app_mouse_popup_menu, PLAT_MF_BITMAP, CMD_MOUSE_PROBE, "PROBE", 149);
    // The view opens its popup through this function pointer, which is why TearDown sets it back
    // to null.
    app_mode_popup_opener = app_open_mode_popup;
  }
  void TearDown() override {
    // The pointer and the menu handle are cleared before plat_reset, so neither refers to the menu
    // once the layer is reset.
    app_mode_popup_opener = nullptr;
    app_mouse_popup_menu = 0;
    mouse_state = MouseState{};
    mouse_mode = MOUSE_ROTATE;
    plat_reset();
    ViewTest::TearDown();
  }
  // A right click in the view at client (500, 300), the cursor at screen (640, 420).
  void right_click() {
    // The cursor is moved by a message, because app_on_rbutton_up takes no position. Screen and
    // client coordinates differ on purpose, so a popup placed at the click would show.
    PlatMessage m;
    m.window = window;
    m.message = PLAT_WM_MOUSEMOVE;
    m.x = 640;
    m.y = 420;
    plat_input_message(m);
    PlatMessage got;
    // The move is taken out of the queue first, so that what posted_command finds comes from the
    // click.
    while (plat_peek_message(&got, true)) {
    }
    app_on_rbutton_down(window, 500, 300);
    app_on_rbutton_up(window);
  }
  // The command the popup posted, 0 for none.
  int posted_command() {
    PlatMessage m;
    // Each message read is removed, and those before the command are dropped, so a command can be
    // fetched once.
    while (plat_peek_message(&m, true)) {
      if (m.message == PLAT_WM_COMMAND) return static_cast<int>(m.wparam);
    }
    return 0;
  }
  PlatWindow window = 0;
};

TEST_F(MousePopupTest, RightClickInTheViewOpensThePopupAtTheCursor) {
  right_click();
  ASSERT_EQ(headless_record.popups.size(), 1u);
  EXPECT_EQ(headless_record.popups[0].menu, app_mouse_popup_menu);
  EXPECT_EQ(headless_record.popups[0].x, 640);
  EXPECT_EQ(headless_record.popups[0].y, 420);
  // The side panel opens nothing.
  app_on_rbutton_down(window, 50, 300);
  EXPECT_EQ(headless_record.popups.size(), 1u);
}

TEST_F(MousePopupTest, AChoiceSetsTheModeAndLeavesClicksAlone) {
  // The answer has to be in place before the click, since the popup opens and is answered within
  // right_click.
  headless_record.popup_answer = CMD_MOUSE_PROBE;
  right_click();
  const int command = posted_command();
  ASSERT_EQ(command, CMD_MOUSE_PROBE);
  // posted_command has already taken the command from the queue, so the test delivers it to the
  // handler itself.
  app_on_mouse_mode_command(window, command, 0);
  EXPECT_EQ(mouse_mode, MOUSE_PROBE);
  EXPECT_EQ(mouse_state.popup_closing, 0);
}

TEST_F(MousePopupTest, ADismissedPopupSwallowsOneLeftClick) {
  headless_record.popup_answer = 0;
  right_click();
  EXPECT_EQ(posted_command(), 0);
  EXPECT_EQ(mouse_state.popup_closing, 1);
  // The first press clears popup_closing and starts no drag; the second, at the same place, does
  // start one.
  app_on_lbutton_down(window, 500, 300, PLAT_MK_LBUTTON);
  EXPECT_EQ(mouse_state.view_drag, 0);
  EXPECT_EQ(mouse_state.popup_closing, 0);
  app_on_lbutton_up(window, 500, 300);
  app_on_lbutton_down(window, 500, 300, PLAT_MK_LBUTTON);
  EXPECT_EQ(mouse_state.view_drag, 1);
}

}  // namespace
