/*
 * Tests the menu interface on the headless backend: building menu trees, finding and changing
 * items by position or by id, loading the main menu from its template, and popping a menu up over
 * a window. Menus and windows are handles with 0 for none, so the tests judge each change by
 * asking the same interface back. In the popup test, control runs from
 * headless_record.popup_answer through plat_track_popup_menu to a command message, which the test
 * then takes off the queue.
 */
#include "platform/menu.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/headless/headless.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "resources/resources.h"

namespace {

// Platform state is reset on both sides of a test and the headless side just before it, so a test
// does not depend on which ones ran earlier.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat_reset();
    headless_reset();
  }
  void TearDown() override { plat_reset(); }
};

TEST_F(MenuTest, ItemsByIdAndByPosition) {
  PlatMenu bar = plat_create_menu();
  PlatMenu file = plat_create_popup_menu();
  PlatMenu sub = plat_create_popup_menu();
  // A popup item carries its sub-menu's handle in the argument where a command carries its id,
  // hence the cast.
  ASSERT_TRUE(plat_append_menu(bar, PLAT_MF_POPUP, static_cast<uintptr_t>(file), "File"));
  plat_append_menu(file, PLAT_MF_STRING, 10, "Open");
  plat_append_menu(file, PLAT_MF_SEPARATOR, 0, "");
  plat_append_menu(file, PLAT_MF_POPUP, static_cast<uintptr_t>(sub), "More");
  plat_append_menu(sub, PLAT_MF_STRING | PLAT_MF_CHECKED, 20, "Deep");

  // Counts take in direct children only: 1 for the bar, although the tree below it holds five
  // items in all.
  EXPECT_EQ(plat_get_menu_item_count(bar), 1);
  EXPECT_EQ(plat_get_menu_item_count(file), 3);
  EXPECT_EQ(plat_get_menu_item_id(file, 0), 10);
  EXPECT_EQ(plat_get_menu_item_id(file, 1), 0);   // separator
  EXPECT_EQ(plat_get_menu_item_id(file, 2), -1);  // popup
  EXPECT_EQ(plat_get_menu_item_id(file, 3), -1);  // past the end
  EXPECT_EQ(plat_get_sub_menu(file, 2), sub);
  EXPECT_EQ(plat_get_sub_menu(file, 0), 0);
  EXPECT_TRUE(plat_get_menu_state(file, 1, PLAT_MF_BYPOSITION) & PLAT_MF_SEPARATOR);

  // By id the whole tree below the menu is searched.
  EXPECT_EQ(plat_get_menu_string(bar, 20, PLAT_MF_BYCOMMAND), "Deep");
  // Returns the state before the change: Deep was appended checked, so unchecking it gives
  // PLAT_MF_CHECKED. An unknown id needs its own value, since 0 already means "was not checked".
  EXPECT_EQ(plat_check_menu_item(bar, 20, PLAT_MF_UNCHECKED), static_cast<uint32_t>(PLAT_MF_CHECKED));
  EXPECT_EQ(plat_get_menu_state(sub, 0, PLAT_MF_BYPOSITION) & PLAT_MF_CHECKED, 0u);
  EXPECT_EQ(plat_check_menu_item(bar, 99, PLAT_MF_CHECKED), PLAT_MENU_NOT_FOUND);

  EXPECT_EQ(plat_enable_menu_item(bar, 10, PLAT_MF_GRAYED), 0u);
  EXPECT_TRUE(plat_get_menu_state(file, 0, PLAT_MF_BYPOSITION) & PLAT_MF_GRAYED);
  EXPECT_EQ(plat_enable_menu_item(file, 0, PLAT_MF_BYPOSITION | PLAT_MF_ENABLED),
            static_cast<uint32_t>(PLAT_MF_GRAYED));

  // Insert before an id (in the sub-menu that holds it) and by position.
  ASSERT_TRUE(plat_insert_menu(bar, 20, PLAT_MF_STRING, 21, "Before deep"));
  EXPECT_EQ(plat_get_menu_item_id(sub, 0), 21);
  ASSERT_TRUE(plat_insert_menu(file, 0, PLAT_MF_BYPOSITION | PLAT_MF_STRING, 9, "First"));
  EXPECT_EQ(plat_get_menu_item_id(file, 0), 9);
  // A position past the end appends: file has four items here, so 99 lands at index 4.
  ASSERT_TRUE(plat_insert_menu(file, 99, PLAT_MF_BYPOSITION | PLAT_MF_STRING, 11, "Last"));
  EXPECT_EQ(plat_get_menu_item_id(file, plat_get_menu_item_count(file) - 1), 11);

  // The item's id changes along with its text, so from here on it is found as 12.
  ASSERT_TRUE(plat_modify_menu(bar, 10, PLAT_MF_BYCOMMAND, 12, "Open..."));
  EXPECT_EQ(plat_get_menu_string(bar, 12, 0), "Open...");
  // Position 3 because First moved everything down by one: 9, 12, separator, popup, 11.
  ASSERT_TRUE(plat_delete_menu(file, 3, PLAT_MF_BYPOSITION));  // the popup goes with its sub-menu
  EXPECT_FALSE(plat_is_menu(sub));
  EXPECT_EQ(plat_get_menu_string(bar, 20, 0), "");
}

TEST_F(MenuTest, BitmapItemsAndColumnBreaks) {
  PlatMenu m = plat_create_popup_menu();
  plat_append_menu(m, PLAT_MF_BITMAP, 250, "", 154);
  plat_append_menu(m, PLAT_MF_BITMAP | PLAT_MF_MENUBREAK, 261, "", 260);
  // Flags of 0 look the item up by id: the menu has two items, so 250 could not be a position.
  EXPECT_EQ(plat_get_menu_bitmap(m, 250, 0), 154);
  EXPECT_TRUE(plat_get_menu_state(m, 261, 0) & PLAT_MF_MENUBREAK);
  EXPECT_TRUE(plat_get_menu_state(m, 261, 0) & PLAT_MF_BITMAP);
}

TEST_F(MenuTest, TemplateWithAJumpingLevelIsRejected) {
  // The first field is the nesting level. "x" at level 2 follows a popup at level 0, so no level 1
  // popup exists to hold it; the orphan below starts at level 1 with no popup before it. Both
  // loads give 0 instead of a partial menu.
  PlatMenuTemplateItem bad[] = {{0, PLAT_MF_POPUP, 0, "A", 0}, {2, 0, 5, "x", 0}};
  EXPECT_EQ(plat_load_menu_template(bad, 2), 0);
  PlatMenuTemplateItem orphan[] = {{1, 0, 5, "x", 0}};
  EXPECT_EQ(plat_load_menu_template(orphan, 1), 0);
}

TEST_F(MenuTest, MainMenuHasEightDropDownsInOrder) {
  PlatMenu bar = plat_load_menu_template(res_main_menu, res_main_menu_count);
  ASSERT_NE(bar, 0);
  const char* captions[] = {"NCデータ(&N)", "被切削材(&W)", "加工(&R)", "設定ファイル(&T)",
                            "表示制御(&P)", "オプション(&O)", "出力(&A)", "ヘルプ(&H)"};
  ASSERT_EQ(plat_get_menu_item_count(bar), 8);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plat_get_menu_string(bar, static_cast<uint32_t>(i), PLAT_MF_BYPOSITION), captions[i]);
    EXPECT_NE(plat_get_sub_menu(bar, i), 0);
  }
  // The NC drop-down: four commands, a separator, exit.
  PlatMenu nc = plat_get_sub_menu(bar, 0);
  // The 0 at index 4 is the id a separator reports.
  int ids[] = {CMD_NC_SELECT, CMD_NC_SELECT_FIT_WORK, CMD_REPORT, CMD_OPEN_EDITOR, 0, CMD_EXIT};
  ASSERT_EQ(plat_get_menu_item_count(nc), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(plat_get_menu_item_id(nc, i), ids[i]);
  EXPECT_EQ(plat_get_menu_string(bar, CMD_RUN_SHOW_RESULT, 0), "加工して結果表示(&T or F5キー)");
  // The stop-mode popup of the machining drop-down holds the five stop commands.
  EXPECT_EQ(plat_get_menu_string(bar, CMD_STOP_NONE, 0), "ノンストップ(&N)");
  // No command id appears twice.
  std::set<uint32_t> idset;
  int commands = 0;
  for (int i = 0; i < res_main_menu_count; ++i) {
    const PlatMenuTemplateItem& t = res_main_menu[i];
    // Popups and separators are left out because their id fields do not name commands. A repeated
    // command id would leave the set smaller than the count.
    if (t.flags & (PLAT_MF_POPUP | PLAT_MF_SEPARATOR)) continue;
    ++commands;
    idset.insert(t.id);
  }
  EXPECT_EQ(static_cast<int>(idset.size()), commands);
}

TEST_F(MenuTest, WindowMenuBar) {
  PlatWindowDesc d;
  PlatWindow w = plat_create_window(d);
  PlatMenu bar = plat_create_menu();
  EXPECT_EQ(plat_get_menu(w), 0);
  EXPECT_TRUE(plat_set_menu(w, bar));
  EXPECT_EQ(plat_get_menu(w), bar);
  EXPECT_FALSE(plat_set_menu(999, bar));
}

TEST_F(MenuTest, PopupPostsTheChosenCommandOnly) {
  PlatWindowDesc d;
  PlatWindow w = plat_create_window(d);
  PlatMenu popup = plat_create_popup_menu();
  plat_append_menu(popup, PLAT_MF_BITMAP, 250, "PICK", 154);
  struct Case {
    int answer;  // what the person chose, 0 = dismissed
    int returned;
    bool posted;
  } cases[] = {{250, 250, true}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Must be set before the call below, which takes it as the person's choice and returns it.
    headless_record.popup_answer = c.answer;
    EXPECT_EQ(plat_track_popup_menu(popup, 300, 200, w), c.returned);
    ASSERT_FALSE(headless_record.popups.empty());
    EXPECT_EQ(headless_record.popups.back().x, 300);
    EXPECT_EQ(headless_record.popups.back().y, 200);
    PlatMessage m;
    const bool got = plat_peek_message(&m, true);
    // got comes first, since m holds nothing useful when the queue is empty. The peek also removes
    // the message; left there, the command of the first case would show up in the dismissed one.
    EXPECT_EQ(got && m.message == PLAT_WM_COMMAND && m.wparam == 250u, c.posted);
  }
  // An unknown menu or window opens nothing.
  const size_t opened = headless_record.popups.size();
  // A valid choice is set so that the zeros below come from the bad handles and not from a
  // dismissal.
  headless_record.popup_answer = 250;
  EXPECT_EQ(plat_track_popup_menu(popup, 0, 0, 999), 0);
  EXPECT_EQ(plat_track_popup_menu(9999, 0, 0, w), 0);
  EXPECT_EQ(headless_record.popups.size(), opened);
  EXPECT_EQ(plat_get_menu_string(popup, 250, 0), "PICK");
}

}  // namespace
