// The main menu built from its resource for the menu tests, over a clean shell.
#pragma once

#include "app/run/menus.h"
#include "config/settings.h"
#include "platform/menu.h"
#include "resources/commands.h"
#include "resources/resources.h"
#include "tests/app/app_fixture.h"
#include "view/view.h"
#include "work/work.h"

class MenuFixture : public AppFixture {
 protected:
  // The base fixture runs first and the settings are then put on top. The menu is loaded afresh
  // for each test, so the greyed-for-run flag must start at 0 to agree with it.
  void SetUp() override {
    AppFixture::SetUp();
    display_options = DisplayOptions{};
    color_set = ColorSet{};
    work_layers.keep_backup = 1;
    work_layers.keep_lines = 1;
    work_grid.state = WORK_NONE;
    model_file_settings.save_level = 1;
    difference_settings.always = 0;
    sync_settings.mode = SYNC_NONE;
    app_menus_greyed_for_run = 0;
    menu = plat_load_menu_template(res_main_menu, res_main_menu_count);
    // A fatal failure in SetUp keeps the test body from running without a menu.
    ASSERT_NE(menu, 0u);
  }
  bool checked(int id) const { return plat_get_menu_state(menu, static_cast<uint32_t>(id), 0) & PLAT_MF_CHECKED; }
  bool grey(int id) const { return plat_get_menu_state(menu, static_cast<uint32_t>(id), 0) & PLAT_MF_GRAYED; }
  // For drop-downs, which are addressed by position in their parent menu.
  bool grey_at(PlatMenu m, int pos) const {
    return plat_get_menu_state(m, static_cast<uint32_t>(pos), PLAT_MF_BYPOSITION) & PLAT_MF_GRAYED;
  }
  PlatMenu sub(int pos) const { return plat_get_sub_menu(menu, pos); }

public:
  // Public because helpers outside the class, such as marked(), read it.
  PlatMenu menu = 0;
};
