// Every dialog opened in English mode shows English texts only: the title
// and every control's text are plain ASCII, apart from the few texts that
// stay Japanese (or keep their template's full-width text) in both
// languages, listed below with the reason.
#include <gtest/gtest.h>

#include <string>

#include "app/dialogs/dlg_edit.h"
#include "app/dialogs/dlg_work.h"
#include "app/panes/dlg_tool.h"
#include "app/services/ui_text.h"
#include "resources/resources.h"
#include "tests/test_util.h"
#include "tests/app/dialogs/dlg_test_util.h"
#include "work/work.h"

namespace {

bool english(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

struct Kept {
  int dialog, id;  // id 0: the title
  const char* why;
};
const Kept kept[] = {
    {103, 1087, "the wheel note keeps its template text when there is no wheel"},
    {214, 0, "the tool display window's title is the same in both languages"},
};

bool is_kept(int dialog, int id) {
  for (const Kept& k : kept)
    if (k.dialog == dialog && k.id == id) return true;
  return false;
}

// Every text the open dialog shows that is not English, as "id: text" lines.
std::string japanese_left(PlatWindow d, int number) {
  std::string found;
  const std::string title = plat_get_window_text(d);
  if (!english(title) && !is_kept(number, 0)) found += "title: " + title + "\n";
  const PlatDialogTemplate* t = plat_dialog_template(d);
  for (int i = 0; t && i < t->control_count; ++i) {
    const PlatControlState* c = plat_dlg_control_at(d, i);
    if (!c || !c->shown || english(c->text) || is_kept(number, t->controls[i].id)) continue;
    found += std::to_string(t->controls[i].id) + ": " + c->text + "\n";
  }
  return found;
}

class EnglishDialogs : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    dlg_register_work_dialogs();
    dlg_register_edit_dialogs();
    app_set_english_ui();
  }
};

TEST_F(EnglishDialogs, EveryModalDialogShowsEnglishTexts) {
  const int numbers[] = {236, 220, 219, 272, 218, 217, 139, 227, 155, 127, 162, 137, 207, 234,
                         263, 271, 103, 273, 274, 148, 275, 223, 224, 235, 159, 201, 216};
  for (int number : numbers) {
    SCOPED_TRACE("dialog " + std::to_string(number));
    bool opened = false;
    run(number, [&](PlatWindow d) {
      opened = true;
      EXPECT_EQ(japanese_left(d, number), "");
      if (plat_dlg_control(d, PLAT_IDCANCEL)) {
        EXPECT_EQ(text(d, PLAT_IDCANCEL), "Cancel");
      }
      if (number == 263) {
        EXPECT_EQ(text(d, 1320), "Workpiece Coordinate");
      }
      plat_send_message(d, PLAT_WM_CLOSE);
    });
    EXPECT_TRUE(opened);
  }
}

// The windows beside the main window, with the shipped UI text file read as
// the program reads it at start-up (the command bar takes its texts from it).
TEST_F(EnglishDialogs, TheModelessWindowsShowEnglishTexts) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "milvex.mes", read_text(std::string(MILVEX_SOURCE_DIR) + "/resources/english/milvex.mes"));
  const PlatMenu menu = plat_load_menu_template(res_main_menu, res_main_menu_count);
  ASSERT_EQ(app_load_ui_text_file(menu), 1);
  const struct {
    int number;
    PlatWindow window;
  } windows[] = {{225, dlg_create_origin_info(owner_)},
                 {226, dlg_create_command_bar(owner_)},
                 {214, dlg_create_tool_display(owner_)}};
  for (const auto& w : windows) {
    SCOPED_TRACE("dialog " + std::to_string(w.number));
    ASSERT_NE(w.window, 0u);
    EXPECT_EQ(japanese_left(w.window, w.number), "");
    plat_destroy_window(w.window);
  }
  app_state.tool_window = 0;
  app_reset_ui_texts();
  plat_destroy_menu(menu);
}

}  // namespace
