// Opens a dialog through the commands' modal hook while a scripted person
// acts on it: the script runs from the modal loop, on the dialog that opened.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "app/dialogs/dlg_fields.h"
#include "app/commands/options_cmd.h"
#include "platform/dialog.h"
#include "platform/window.h"

using DlgTestStep = std::function<void(PlatWindow)>;

struct DlgTestScript {
  std::vector<DlgTestStep> steps;
  size_t next = 0;
  PlatWindow owner = 0;
  std::vector<PlatWindow> opened;  // the dialogs seen, in the order they opened

  // The dialog open now: the one that opened last and is still there (a
  // dialog that opened another one is active again once that one ends).
  PlatWindow current() {
    if (dlg_active && (opened.empty() || opened.back() != dlg_active)) opened.push_back(dlg_active);
    while (!opened.empty() && !plat_is_window(opened.back())) opened.pop_back();
    return opened.empty() ? 0 : opened.back();
  }
};

inline DlgTestScript& dlg_test_script() {
  static DlgTestScript script;
  return script;
}

// Runs `action` on an owner window while the person's steps act, one after
// the other, each on the dialog that is open when its turn comes. A step that
// opens a dialog of its own (a button that opens another dialog) leaves the
// next step to that dialog: the turn is queued before the step acts, so the
// inner dialog's loop takes it.
inline void dlg_test_drive(const std::function<void(PlatWindow owner)>& action, std::vector<DlgTestStep> steps) {
  app_install_dialogs();
  DlgTestScript& s = dlg_test_script();
  s = DlgTestScript{std::move(steps), 0, 0, {}};
  PlatWindowDesc desc;
  desc.proc = [](PlatWindow w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
    DlgTestScript& script = dlg_test_script();
    if (m == PLAT_WM_USER) {
      const PlatWindow d = script.current();
      if (!d || script.next >= script.steps.size()) return 0;
      const size_t i = script.next++;
      if (script.next < script.steps.size()) plat_post_message(script.owner, PLAT_WM_USER);
      script.steps[i](d);
      return 0;
    }
    return plat_def_window_proc(w, m, wp, lp);
  };
  s.owner = plat_create_window(desc);
  plat_post_message(s.owner, PLAT_WM_USER);
  action(s.owner);
  plat_destroy_window(s.owner);
  s = DlgTestScript{};
}

// Runs dialog `number` as a command would; `person` acts on the open dialog.
inline int dlg_test_run(int number, DlgTestStep person) {
  int result = 0;
  dlg_test_drive([&](PlatWindow owner) { result = app_run_modal_dialog(owner, number); }, {std::move(person)});
  return result;
}

// The same with a step for each dialog in turn (dialogs opened from dialogs).
inline int dlg_test_run_steps(int number, std::vector<DlgTestStep> steps) {
  int result = 0;
  dlg_test_drive([&](PlatWindow owner) { result = app_run_modal_dialog(owner, number); }, std::move(steps));
  return result;
}

inline void dlg_test_ok(PlatWindow d) { plat_dlg_user_click(d, PLAT_IDOK); }
inline void dlg_test_cancel(PlatWindow d) { plat_dlg_user_click(d, PLAT_IDCANCEL); }
