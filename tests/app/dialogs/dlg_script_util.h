// Opens a dialog through the commands' modal hook while a scripted person
// acts on it: the script runs from the modal loop, on the dialog that opened.
#pragma once

#include <functional>

#include "app/dialogs/dlg_fields.h"
#include "app/commands/options_cmd.h"
#include "platform/dialog.h"
#include "platform/window.h"

inline std::function<void(PlatWindow)>& dlg_test_script() {
  static std::function<void(PlatWindow)> script;
  return script;
}

// Runs dialog `number` as a command would; `person` acts on the open dialog.
inline int dlg_test_run(int number, std::function<void(PlatWindow)> person) {
  app_install_dialogs();
  dlg_test_script() = std::move(person);
  PlatWindowDesc desc;
  desc.proc = [](PlatWindow w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
    if (m == PLAT_WM_USER) {
      if (dlg_active && dlg_test_script()) dlg_test_script()(dlg_active);
      return 0;
    }
    return plat_def_window_proc(w, m, wp, lp);
  };
  PlatWindow owner = plat_create_window(desc);
  plat_post_message(owner, PLAT_WM_USER);
  const int result = app_run_modal_dialog(owner, number);
  plat_destroy_window(owner);
  dlg_test_script() = nullptr;
  return result;
}

inline void dlg_test_ok(PlatWindow d) { plat_dlg_user_click(d, PLAT_IDOK); }
inline void dlg_test_cancel(PlatWindow d) { plat_dlg_user_click(d, PLAT_IDCANCEL); }
