// The UI text file: captions consumed in menu order whatever their marker,
// comments and unmarked lines skipped, the last caption repeated once the
// file runs out, the command-bar labels and the tool labels.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/dialogs/dlg_options.h"
#include "app/services/ui_text.h"
#include "platform/dialog.h"
#include "tests/app/run/menu_test_util.h"
#include "tests/test_util.h"

namespace {

class UiText : public MenuFixture {
 protected:
  UiText() : cwd_(dir_.path()) {}
  void SetUp() override {
    MenuFixture::SetUp();
    app_reset_ui_texts();
  }
  void TearDown() override {
    app_reset_ui_texts();
    MenuFixture::TearDown();
  }
  std::string caption(int id) const { return plat_get_menu_string(menu, static_cast<uint32_t>(id), 0); }
  std::string top(int pos) const { return plat_get_menu_string(menu, static_cast<uint32_t>(pos), PLAT_MF_BYPOSITION); }

  TempDir dir_;
  ScopedCwd cwd_;
};

// Captions for the first drop-down and the start of the second; the file
// stops there.
const char* const kShortFile =
    "# English texts\n"
    "[NC Data(&N)]\n"
    " Select(&S)\n"
    "\n"
    "x not a caption\n"
    "  Select and fit(&W)\n"  // a two-blank marker still takes the next entry
    "[Report(&V)]\n"          // a bracket too
    " Editor(&E)\n"
    " Exit(&X)\n"
    "[Work(&W)]\n"
    " Load(&L)\n";

TEST_F(UiText, CaptionsGoInMenuOrderWhateverTheMarker) {
  write_text(dir_ / "milvex.mes", kShortFile);
  ASSERT_EQ(app_load_ui_text_file(menu), 1);
  EXPECT_EQ(app_state.english_ui, 1);
  EXPECT_EQ(top(MENU_NC), "NC Data(&N)");
  EXPECT_EQ(caption(CMD_NC_SELECT), "Select(&S)");
  EXPECT_EQ(caption(CMD_NC_SELECT_FIT_WORK), "Select and fit(&W)");
  EXPECT_EQ(caption(CMD_REPORT), "Report(&V)");
  EXPECT_EQ(caption(CMD_OPEN_EDITOR), "Editor(&E)");
  EXPECT_EQ(caption(CMD_EXIT), "Exit(&X)");
  EXPECT_EQ(top(MENU_WORK), "Work(&W)");
  EXPECT_EQ(caption(CMD_WORK_LOAD), "Load(&L)");
  // Past the end every remaining entry gets the last caption read.
  EXPECT_EQ(caption(CMD_WORK_LOAD_TILTED), "Load(&L)");
  EXPECT_EQ(caption(CMD_ABOUT), "Load(&L)");
  EXPECT_EQ(top(MENU_HELP), "Load(&L)");
}

TEST_F(UiText, NestedDropDownsTakeTheirCaptionThenTheirItems) {
  // Count the caption lines up to the stop-mode drop-down of the machining menu.
  std::string text;
  auto add = [&](const std::string& s) {
    text += s + "\n";
  };
  add("[NC]");
  for (int i = 0; i < 5; ++i) add(" nc item");
  add("[Work]");
  for (int i = 0; i < 21; ++i) add(" work item");
  add("[Machining]");
  for (int i = 0; i < 8; ++i) add(" run item");  // through the block skip
  add(" Stop position(&N)");
  add("  M00(&M)");
  add("  M01(&O)");
  add("  Single(&S)");
  add("  Defined(&D)");
  add("  Non-stop(&N)");
  add(" Rapid check(&I)");
  write_text(dir_ / "milvex.mes", text);
  ASSERT_EQ(app_load_ui_text_file(menu), 1);
  EXPECT_EQ(caption(CMD_BLOCK_SKIP), "run item");
  PlatMenu machining = sub(MENU_MACHINING);
  EXPECT_EQ(plat_get_menu_string(machining, 11, PLAT_MF_BYPOSITION), "Stop position(&N)");
  EXPECT_EQ(caption(CMD_STOP_M00), "M00(&M)");
  EXPECT_EQ(caption(CMD_STOP_NONE), "Non-stop(&N)");
  EXPECT_EQ(plat_get_menu_string(machining, 13, PLAT_MF_BYPOSITION), "Rapid check(&I)");
  // The popups stay attached under their new captions.
  EXPECT_NE(plat_get_sub_menu(machining, 11), 0u);
}

TEST_F(UiText, GreyedItemsStayGrey) {
  plat_enable_menu_item(menu, CMD_NC_SELECT, PLAT_MF_GRAYED);
  write_text(dir_ / "milvex.mes", kShortFile);
  app_load_ui_text_file(menu);
  EXPECT_TRUE(grey(CMD_NC_SELECT));
}

TEST_F(UiText, TwelveToolLabelsBecomeEnglish) {
  write_text(dir_ / "milvex.mes", kShortFile);
  ASSERT_EQ(app_load_ui_text_file(menu), 1);
  EXPECT_EQ(app_tool_dimension_labels[0], "Dia ");
  EXPECT_EQ(app_tool_dimension_labels[6], " H  ");
  EXPECT_EQ(app_tool_dimension_labels[11], " Du ");
  EXPECT_EQ(app_tool_dimension_labels[12], "TopR");  // these stay
  EXPECT_EQ(app_tool_dimension_labels[18], "内高");
}

TEST_F(UiText, ButtonLabelsReplaceTheFirstFourColumns) {
  // A menu of one drop-down with one item keeps the fixture short.
  const PlatMenuTemplateItem tiny[] = {{0, PLAT_MF_POPUP, 0, "A", 0}, {1, PLAT_MF_STRING, CMD_EXIT, "B", 0}};
  PlatMenu m = plat_load_menu_template(tiny, 2);
  std::string text = "[File]\n Exit\nCommands\n";
  const char* labels[] = {"Home", "Fit", "Zoom in", "Big", "Sm", "1st", "2nd", "3rd", "4th", "-15 ",
                          "+15 ", "Back", " XZ ", " YZ ", " XY ", "Up  ", "Down", "Draw", "Undo", "Save"};
  for (const char* l : labels) text += std::string(l) + "\n";
  write_text(dir_ / "milvex.mes", text);
  ASSERT_EQ(app_load_ui_text_file(m), 1);
  EXPECT_EQ(app_command_bar_title, "Commands");
  EXPECT_EQ(app_command_bar_captions[0], "Home(&R)");
  EXPECT_EQ(app_command_bar_captions[1], "Fit (&F)");   // a short label is padded
  EXPECT_EQ(app_command_bar_captions[2], "Zoom(&Z)");   // half-width katakana count one column each
  EXPECT_EQ(app_command_bar_captions[9], "-15 (&5)");
  EXPECT_EQ(app_command_bar_captions[19], "Save(&B)");
}

TEST_F(UiText, WithoutTheFileNothingChanges) {
  EXPECT_EQ(app_load_ui_text_file(menu), 0);
  EXPECT_EQ(app_state.english_ui, 0);
  EXPECT_EQ(caption(CMD_NC_SELECT), "選択（&S）");
  EXPECT_EQ(app_command_bar_captions[2], "ｽﾞｰﾑ(&Z)");
}

// Every caption of the menu, nested drop-downs included, in menu order.
void collect_captions(PlatMenu m, std::vector<std::string>* out) {
  const int n = plat_get_menu_item_count(m);
  for (int i = 0; i < n; ++i) {
    out->push_back(plat_get_menu_string(m, static_cast<uint32_t>(i), PLAT_MF_BYPOSITION));
    if (PlatMenu sub = plat_get_sub_menu(m, i)) collect_captions(sub, out);
  }
}

// A file without a single caption line switches to English but leaves every
// caption built in: an empty menu could not be reached at all.
TEST_F(UiText, AFileWithoutCaptionsKeepsTheBuiltInCaptions) {
  std::vector<std::string> builtin;
  collect_captions(menu, &builtin);
  ASSERT_GT(builtin.size(), 50u);
  const char* const files[] = {"", "\n\n", "# English texts\n#\n\n# nothing yet\n", "x not a caption\n"};
  for (const char* text : files) {
    SCOPED_TRACE(text);
    write_text(dir_ / "milvex.mes", text);
    ASSERT_EQ(app_load_ui_text_file(menu), 1);
    EXPECT_EQ(app_state.english_ui, 1);
    std::vector<std::string> now;
    collect_captions(menu, &now);
    EXPECT_EQ(now, builtin);
    EXPECT_EQ(app_command_bar_title, "メニュー");
  }
  // The first caption the file gives is repeated from there on as before.
  write_text(dir_ / "milvex.mes", "# texts\n[NC Data(&N)]\n");
  ASSERT_EQ(app_load_ui_text_file(menu), 1);
  EXPECT_EQ(top(MENU_NC), "NC Data(&N)");
  EXPECT_EQ(caption(CMD_NC_SELECT), "NC Data(&N)");
}

TEST_F(UiText, FoundInTheProgramFolder) {
  TempDir prog;
  write_text(prog / "milvex.mes", kShortFile);
  app_state.program_dir = prog.path();
  EXPECT_EQ(app_load_ui_text_file(menu), 1);
  EXPECT_EQ(caption(CMD_NC_SELECT), "Select(&S)");
}

TEST_F(UiText, LongLinesArePiecesOfSeventyNineCharacters) {
  const std::string long_caption = " " + std::string(100, 'a');
  write_text(dir_ / "milvex.mes", "[NC]\n" + long_caption + "\n");
  ASSERT_EQ(app_load_ui_text_file(menu), 1);
  EXPECT_EQ(caption(CMD_NC_SELECT), std::string(78, 'a'));
  // The rest of the line is a piece of its own, without a marker: skipped.
  EXPECT_EQ(caption(CMD_REPORT), std::string(78, 'a'));
}

}  // namespace

namespace {

// Every entry of the menu, in the order the UI text file gives captions:
// each drop-down, then its items, a nested drop-down followed by its items.
void menu_entries(PlatMenu menu, std::vector<std::string>* out) {
  const int n = plat_get_menu_item_count(menu);
  for (int i = 0; i < n; ++i) {
    const uint32_t pos = static_cast<uint32_t>(i);
    if (PlatMenu sub = plat_get_sub_menu(menu, i)) {
      out->push_back(plat_get_menu_string(menu, pos, PLAT_MF_BYPOSITION));
      menu_entries(sub, out);
    } else if (plat_get_menu_item_id(menu, i) > 0) {
      out->push_back(plat_get_menu_string(menu, pos, PLAT_MF_BYPOSITION));
    }
  }
}

}  // namespace

// The English file shipped with the program: one caption line per menu entry,
// then the command bar's title and its twenty labels; loaded, every entry is
// English and keeps its mnemonic's letter.
TEST_F(UiText, TheShippedEnglishFileCoversEveryEntryInMenuOrder) {
  const std::string shipped = read_text(std::string(MILVEX_SOURCE_DIR) + "/resources/english/milvex.mes");
  ASSERT_FALSE(shipped.empty());
  std::vector<std::string> japanese;
  menu_entries(menu, &japanese);
  // The caption lines are the first lines with a marker; the line after the
  // last one the menu takes must be the command bar's title.
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < shipped.size()) {
    size_t end = shipped.find('\n', at);
    if (end == std::string::npos) end = shipped.size();
    const std::string line = shipped.substr(at, end - at);
    at = end + 1;
    ASSERT_LE(line.size(), 78u) << line;
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), japanese.size() + 1 + APP_COMMAND_BAR_BUTTONS);
  for (size_t i = 0; i < japanese.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_TRUE(lines[i][0] == '[' || lines[i][0] == ' ');
  }
  EXPECT_EQ(lines[japanese.size()], "Menu");

  write_text(dir_ / "milvex.mes", shipped);
  ASSERT_EQ(app_load_ui_text_file(menu), 1);
  std::vector<std::string> english;
  menu_entries(menu, &english);
  ASSERT_EQ(english.size(), japanese.size());
  auto mnemonic = [](const std::string& s) {
    const size_t amp = s.find('&');
    return amp == std::string::npos || amp + 1 >= s.size() ? '\0' : s[amp + 1];
  };
  for (size_t i = 0; i < english.size(); ++i) {
    SCOPED_TRACE(japanese[i] + " / " + english[i]);
    for (unsigned char c : english[i]) EXPECT_LT(c, 0x80);
    EXPECT_EQ(mnemonic(english[i]), mnemonic(japanese[i]));
  }
  EXPECT_EQ(top(MENU_NC), "NC Data(&N)");
  EXPECT_EQ(caption(CMD_ABOUT), "Version/Environment(&A)");
  EXPECT_EQ(app_command_bar_title, "Menu");
  EXPECT_EQ(app_command_bar_captions[2], "Zoom(&Z)");
  EXPECT_EQ(app_command_bar_captions[19], "Bkup(&B)");
  // The command bar made after the load shows them.
  const PlatWindow bar = dlg_create_command_bar(0);
  ASSERT_NE(bar, 0u);
  EXPECT_EQ(plat_get_window_text(bar), "Menu");
  EXPECT_EQ(plat_get_dlg_item_text(bar, 223), "Zoom(&Z)");  // the Z button
  EXPECT_EQ(plat_get_dlg_item_text(bar, 220), "Bkup(&B)");  // the B button
  plat_destroy_window(bar);
}

// Every drop-down reaches each of its entries by its own access key, in the
// built-in captions and in the shipped English text file: two entries that
// share a key are reached only by pressing it twice.
TEST_F(UiText, NoTwoEntriesOfADropDownShareAnAccessKey) {
  auto key_of = [](const std::string& caption) {
    const size_t amp = caption.find('&');
    if (amp == std::string::npos || amp + 1 >= caption.size()) return '\0';
    const char c = caption[amp + 1];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  std::function<void(PlatMenu, const std::string&)> walk = [&](PlatMenu m, const std::string& where) {
    std::map<char, std::string> seen;
    for (int i = 0; i < plat_get_menu_item_count(m); ++i) {
      const std::string caption = plat_get_menu_string(m, static_cast<uint32_t>(i), PLAT_MF_BYPOSITION);
      if (const char k = key_of(caption)) {
        auto [at, fresh] = seen.emplace(k, caption);
        EXPECT_TRUE(fresh) << where << ": " << at->second << " and " << caption;
      }
      if (PlatMenu sub = plat_get_sub_menu(m, i)) walk(sub, caption);
    }
  };
  walk(menu, "the built-in menu");
  write_text(dir_ / "milvex.mes", read_text(std::string(MILVEX_SOURCE_DIR) + "/resources/english/milvex.mes"));
  ASSERT_EQ(app_load_ui_text_file(menu), 1);
  walk(menu, "the English menu");
  EXPECT_EQ(caption(CMD_TOGGLE_PATH_POINTS), "Points of the Path(&I)");
}
