// Opening a dialog through the option runner with the headless layer and
// acting in it like a person: the actions run from a message posted to the
// owner, so they arrive inside the dialog's own modal loop.
#pragma once

#include <functional>
#include <string>

#include "app/dialogs/dlg_options.h"
#include "app/commands/options_cmd.h"
#include "platform/dialog.h"
#include "platform/headless/colour_script.h"
#include "platform/headless/headless.h"
#include "platform/window.h"
#include "tests/app/app_fixture.h"

class DialogFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    headless_clear_colour_script();
    app_modal_dialog_runner = nullptr;
    dlg_register_option_dialogs();
    PlatWindowDesc desc;
    desc.proc = owner_proc;
    owner_ = plat_create_window(desc);
  }
  void TearDown() override {
    app_modal_dialog_runner = nullptr;
    actions() = nullptr;
    AppFixture::TearDown();
  }

  // Runs dialog `number`; `act` gets the open dialog and must end it (click
  // OK or Cancel). Returns the runner's result (1 OK).
  int run(int number, std::function<void(PlatWindow)> act) {
    actions() = std::move(act);
    plat_post_message(owner_, PLAT_WM_USER);
    return app_run_modal_dialog(owner_, number);
  }

  static std::string text(PlatWindow d, int id) { return plat_get_dlg_item_text(d, id); }
  static bool enabled(PlatWindow d, int id) { return plat_is_dlg_item_enabled(d, id); }
  static bool checked(PlatWindow d, int id) { return plat_is_dlg_button_checked(d, id) != 0; }
  static void ok(PlatWindow d) { plat_dlg_user_click(d, PLAT_IDOK); }
  static void cancel(PlatWindow d) { plat_dlg_user_click(d, PLAT_IDCANCEL); }
  // OK that must be refused: then Cancel ends the dialog.
  static void ok_refused(PlatWindow d, std::string* caption) {
    const size_t before = headless_record.message_boxes.size();
    ok(d);
    EXPECT_TRUE(plat_is_window(d)) << "the dialog should stay open";
    if (headless_record.message_boxes.size() > before) *caption = headless_record.message_boxes.back().caption;
    if (plat_is_window(d)) cancel(d);
  }

  PlatWindow owner_ = 0;

 private:
  static std::function<void(PlatWindow)>& actions() {
    static std::function<void(PlatWindow)> a;
    return a;
  }
  static intptr_t owner_proc(PlatWindow, uint32_t m, uintptr_t, intptr_t) {
    if (m == PLAT_WM_USER && actions()) {
      auto a = actions();
      if (!dlg_active) {
        ADD_FAILURE() << "no dialog open";
        return 0;
      }
      a(dlg_active);
    }
    return 0;
  }
};
