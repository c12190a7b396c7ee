// The common file dialogs through the scripted headless dialog: filter lists
// (with plug-in entries), titles, remembered indexes, relabelled OK buttons
// and the preset name.
#include <gtest/gtest.h>

#include <cstring>

#include "app/dialogs/dlg_file.h"
#include "app/plugins/plugin.h"
#include "config/startup_options.h"
#include "tests/app/app_fixture.h"
#include "tests/test_util.h"
#include "platform/headless/headless_file_dialog.h"

namespace {

// Drives the open, save and NC file dialogs without a screen: a test queues answers with answer(),
// calls a dialog function, then inspects through last() the request that the dialog layer
// received. The queue, the remembered filter indexes, the plug-in registry and the special-load
// options are globals, so SetUp puts them back to known values before each fixture test. An answer
// has to be queued before the call that consumes it; a call with an empty queue acts as a cancel,
// which several tests use to look at a request without choosing a file. The two plain TESTs at the
// end use a hand-made request instead of this state and check name completion and the replace
// question directly.
class DlgFileTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    headless_file_dialog_reset();
    file_dialog_state = FileDialogState{};
    // Filter indexes count from 1, so 3 is the last built-in shape entry, the one that lists DMF
    // and STL together. The start indexes expected for the work and reference dialogs below rest
    // on this value.
    work_load_filter = reference_filter = 3;
    last_save_format = 1;
    plugin_registry = PluginRegistry{};
    tilt_load_options = TiltLoadOptions{};
    press_load_options = PressLoadOptions{};
  }
  // The registry still points at the dummy modules of load_plugin here; emptying it keeps later
  // tests in the process from seeing plug-ins that do not exist.
  void TearDown() override {
    plugin_registry = PluginRegistry{};
    headless_file_dialog_reset();
    AppFixture::TearDown();
  }
  // An index of -1 means that the test names no filter; after such an answer the image dialog
  // below still reports its starting index 1. Passing ok = false scripts a cancel explicitly.
  static void answer(const std::string& path, int index = -1, bool ok = true) {
    headless_file_dialogs.answers.push_back({ok, path, index});
  }
  // Needs at least one recorded dialog, because back() on an empty sequence is undefined. A
  // reference taken from it belongs to that one dialog, so the tests call last() again after
  // opening another.
  static const HeadlessFileDialogSeen& last() { return headless_file_dialogs.seen.back(); }
  // Fakes a loaded plug-in by filling the same three things a slot holds: a non-null module, a
  // name and a suffix list. The slot must be 0 to 2 because of the dummy array, and both strings
  // must fit their buffers with the terminator, since strcpy does not check. The suffix array is
  // passed separately because it is not reached through the base type.
  static void load_plugin(PluginSlotsBase& slots, char (*suffix)[PLUGIN_SUFFIX_SIZE], int slot, const char* name,
                          const char* suf) {
    // Static, because the registry keeps the address after this function has returned.
    static int dummy[3];
    slots.module[slot] = &dummy[slot];
    std::strcpy(slots.name[slot], name);
    std::strcpy(suffix[slot], suf);
    // The count grows to the highest slot plus one and never shrinks, so slots can be filled in
    // any order: filling slot 1 first gives 2, and slot 0 afterwards leaves it at 2.
    if (slots.count <= slot) slots.count = slot + 1;
  }
};

TEST_F(DlgFileTest, OpenKindsHaveTheirListsAndTitles) {
  struct Case {
    int kind;
    int english;
    const char* title;
    const char* first_description;
    const char* first_pattern;
    size_t count;
    int start_index;
  } cases[] = {
      {FILE_OPEN_TOOL_TABLE, 0, "工具設定ファイル", "工具設定ﾌｧｲﾙ(*.TTL)", "*.TTL", 1, 1},
      {FILE_OPEN_TOOL_TABLE, 1, "TTL", "TTL(*.TTL)", "*.TTL", 1, 1},
      {FILE_OPEN_CONTROLLER, 0, "コントローラ定義ファイル", "ｺﾝﾄﾛ-ﾗ定義ﾌｧｲﾙ(*.CTL)", "*.CTL", 1, 1},
      {FILE_OPEN_CONTROLLER, 1, "CTL", "CTL(*.CTL)", "*.CTL", 1, 1},
      {FILE_OPEN_WORK, 0, "被切削材定義ファイル", "DMFﾌｧｲﾙ(*.DMF)", "*.DMF", 3, 3},
      {FILE_OPEN_WORK, 1, "DMF", "DMF(*.DMF)", "*.DMF", 3, 3},
      {FILE_OPEN_MACHINE, 0, "機械定義ファイル", "機械定義ﾌｧｲﾙ(*.MTL)", "*.MTL", 1, 1},
      {FILE_OPEN_REFERENCE, 0, "基準形状ファイル", "DMFﾌｧｲﾙ(*.DMF)", "*.DMF", 3, 3},
      {FILE_OPEN_REFERENCE, 1, "Basis Model", "DMF(*.DMF)", "*.DMF", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Both languages run through the same kinds: the title and the descriptions change with this
    // switch, while the patterns, counts and start indexes stay equal.
    app_state.english_ui = c.english;
    std::string folder = "/w/", path = "old";
    EXPECT_EQ(app_open_file_dialog(0, c.kind, &folder, &path), 0);  // nothing scripted: cancelled
    EXPECT_EQ(folder, "/w/");
    EXPECT_EQ(path, "old");
    const PlatFileDialogRequest& r = last().request;
    EXPECT_EQ(r.title, c.title);
    // ASSERT rather than EXPECT, since the next lines index the list and would read past its end
    // if it were empty.
    ASSERT_EQ(r.filters.size(), c.count);
    EXPECT_EQ(r.filters[0].description, c.first_description);
    EXPECT_EQ(r.filters[0].pattern, c.first_pattern);
    EXPECT_EQ(r.filter_index, c.start_index);
    EXPECT_EQ(r.folder, "/w/");
    EXPECT_TRUE(r.file_name.empty());
    EXPECT_TRUE(r.must_exist);
    EXPECT_FALSE(r.save);
    // An open request carries no hook; the hook belongs to the dotted preset name of the save
    // dialog tested further down.
    EXPECT_EQ(r.hook, nullptr);
  }
  // The last row left the English texts on, and the descriptions checked next are the Japanese
  // ones.
  app_state.english_ui = 0;
  EXPECT_EQ(app_open_dialog_filters(FILE_OPEN_WORK)[2].pattern, "*.DMF;*.STL");
  EXPECT_EQ(app_open_dialog_filters(FILE_OPEN_WORK)[2].description, "形状ﾌｧｲﾙ(*.DMF;*.STL)");
  std::string f, p;
  EXPECT_EQ(app_open_file_dialog(0, 3, &f, &p), 0);  // no kind 3
}

// Plug-in entries follow the three built-in ones, so slot 0 is filter index 4 and slot 1 is index
// 5. The answer with index 4 therefore picks IGES.
TEST_F(DlgFileTest, WorkLoadPluginsAreListedAndTheirIndexRemembered) {
  load_plugin(plugin_registry.load, plugin_registry.load.suffix, 0, "IGES", ".IGS");
  load_plugin(plugin_registry.load, plugin_registry.load.suffix, 1, "Point cloud", ".XYZ;.PTS");
  answer("part.igs", 4);
  std::string folder = "/w/", path;
  ASSERT_EQ(app_open_file_dialog(0, FILE_OPEN_WORK, &folder, &path), 1);
  const PlatFileDialogRequest& r = last().request;
  ASSERT_EQ(r.filters.size(), 5u);
  EXPECT_EQ(r.filters[3].description, "IGES");
  EXPECT_EQ(r.filters[3].pattern, "*.IGS");
  EXPECT_EQ(r.filters[4].description, "Point cloud");
  // Each suffix of the list gets its own star: ".XYZ;.PTS" turns into "*.XYZ;*.PTS".
  EXPECT_EQ(r.filters[4].pattern, "*.XYZ;*.PTS");
  // The scripted answer has no folder, so the result is joined to the folder passed in: "/w/" and
  // "part.igs" give "/w/part.igs".
  EXPECT_EQ(path, "/w/part.igs");
  EXPECT_EQ(folder, "/w/");
  // The index is kept in two places, the work filter variable and the per-kind table of the dialog
  // state, and both have to agree.
  EXPECT_EQ(work_load_filter, 4);
  EXPECT_EQ(file_dialog_state.open_filter[FILE_OPEN_WORK], 4);
  // The next work dialog starts there; the reference dialog keeps its own.
  app_open_file_dialog(0, FILE_OPEN_WORK, &folder, &path);
  EXPECT_EQ(last().request.filter_index, 4);
  app_open_file_dialog(0, FILE_OPEN_REFERENCE, &folder, &path);
  EXPECT_EQ(last().request.filter_index, 3);
  EXPECT_EQ(reference_filter, 3);
}

TEST_F(DlgFileTest, OnlyWorkAndReferenceRememberTheirIndex) {
  answer("/t/tools.TTL", 1);
  std::string folder, path;
  ASSERT_EQ(app_open_file_dialog(0, FILE_OPEN_TOOL_TABLE, &folder, &path), 1);
  // The folder is an output too: it started empty and is cut from the chosen path, up to and
  // including the last slash.
  EXPECT_EQ(folder, "/t/");
  answer("/m/a.stl", 2);
  ASSERT_EQ(app_open_file_dialog(0, FILE_OPEN_REFERENCE, &folder, &path), 1);
  EXPECT_EQ(reference_filter, 2);
  EXPECT_EQ(work_load_filter, 3);
  // The controller list has a single entry, yet the answer reports index 5. The stored index stays
  // 1, which shows that this kind ignores the reported one.
  answer("/c/x.CTL", 5);
  app_open_file_dialog(0, FILE_OPEN_CONTROLLER, &folder, &path);
  EXPECT_EQ(file_dialog_state.open_filter[FILE_OPEN_CONTROLLER], 1);
}

// The preselected flag matters to the reference dialog alone: with the same path variable, the
// work dialog still starts with an empty name.
TEST_F(DlgFileTest, ReferenceStartsWithAPreselectedPath) {
  app_state.file_preselected = 1;
  std::string folder = "/w/", path = "/w/base.DMF";
  app_open_file_dialog(0, FILE_OPEN_REFERENCE, &folder, &path);
  EXPECT_EQ(last().request.file_name, "/w/base.DMF");
  app_open_file_dialog(0, FILE_OPEN_WORK, &folder, &path);
  EXPECT_TRUE(last().request.file_name.empty());
}

// The rows fix the precedence when several modes are on: tilt, then press, then reference, then
// merge. With all four set the label is "&GO"; with reference and merge set it is the reference
// text.
TEST_F(DlgFileTest, SpecialLoadsRelabelTheOkButton) {
  struct Case {
    int tilt, press, reference, merge, english;
    const char* label;
  } cases[] = {
      {1, 0, 0, 0, 1, "&GO"},     {1, 0, 0, 0, 0, "これを振る"},  {1, 1, 1, 1, 1, "&GO"},
      {0, 1, 0, 0, 1, "&Reverse"}, {0, 1, 1, 0, 0, "これを反転"}, {0, 0, 1, 0, 1, "&OK"},
      {0, 0, 1, 1, 0, "これを基準に"}, {0, 0, 0, 1, 1, "&Merge"}, {0, 0, 0, 1, 0, "これをマージ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every row writes all five switches, so no mode leaks in from the row before.
    tilt_load_options.active = c.tilt;
    press_load_options.active = c.press;
    file_dialog_state.reference_selecting = c.reference;
    file_dialog_state.merge_selecting = c.merge;
    app_state.english_ui = c.english;
    std::string folder, path;
    app_open_file_dialog(0, FILE_OPEN_WORK, &folder, &path);
    EXPECT_EQ(last().init.ok_label, c.label);
    // The dialog becomes resizable together with the label; with all modes off, below, both the
    // label and the flag are absent.
    EXPECT_TRUE(last().request.resizable);
  }
  tilt_load_options.active = press_load_options.active = 0;
  file_dialog_state.reference_selecting = file_dialog_state.merge_selecting = 0;
  std::string folder, path;
  app_open_file_dialog(0, FILE_OPEN_WORK, &folder, &path);
  EXPECT_EQ(last().init.ok_label, "");
  EXPECT_FALSE(last().request.resizable);
}

TEST_F(DlgFileTest, SaveKindsListsIndexesAndDefaultNames) {
  app_state.english_ui = 1;
  // With composition present the suggested name goes straight into the request, even a dotted one;
  // the test without composition shows the other way.
  app_system_info.has_dwm = 1;
  std::string folder = "/out/", path = "part";
  answer("part", 3);  // binary STL chosen, no extension typed
  ASSERT_EQ(app_save_file_dialog(0, FILE_SAVE_WORK, &folder, &path), 1);
  const PlatFileDialogRequest& r = last().request;
  EXPECT_TRUE(r.save);
  EXPECT_TRUE(r.confirm_overwrite);
  EXPECT_EQ(r.title, "Save Work");
  // Six built-in save formats, so a first save plug-in would get index 7.
  ASSERT_EQ(r.filters.size(), 6u);
  EXPECT_EQ(r.filters[3].description, "STL Format/Binary/Motolora系(*.STL)");
  EXPECT_EQ(r.filters[5].pattern, "*.WRL");
  EXPECT_EQ(r.file_name, "part");
  EXPECT_EQ(r.filter_index, 1);
  EXPECT_EQ(path, "/out/part.STL");  // the selected filter's extension
  EXPECT_EQ(last_save_format, 3);
  // The image dialog after a work save starts on its own index.
  answer("shot.PNG");
  // The path is both the suggested name going in and the chosen file coming out, so it must be set
  // again: it still holds "/out/part.STL".
  path = "shot";
  ASSERT_EQ(app_save_file_dialog(0, FILE_SAVE_IMAGE, &folder, &path), 1);
  EXPECT_EQ(last().request.filter_index, 1);
  EXPECT_EQ(last().request.title, "Save Image");
  EXPECT_EQ(last().request.filters.at(0).description, "Image File(*.PNG)");
  // The last save format is shared by the save kinds and now holds the image index. The work
  // dialog still reopens on 3 below, so its own index must be remembered elsewhere.
  EXPECT_EQ(last_save_format, 1);
  // The work dialog remembers its index.
  app_save_file_dialog(0, FILE_SAVE_WORK, &folder, &path);
  EXPECT_EQ(last().request.filter_index, 3);
  app_state.english_ui = 0;
  app_save_file_dialog(0, FILE_SAVE_NC, &folder, &path);
  EXPECT_EQ(last().request.title, "NCデータを保存");
  EXPECT_EQ(last().request.filters.at(0).description, "出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)");
}

TEST_F(DlgFileTest, SavePluginsFollowTheBuiltInEntries) {
  load_plugin(plugin_registry.save, plugin_registry.save.suffix, 0, "STEP", ".STP");
  // The filter list can be built without opening a dialog; six built-in entries plus one plug-in
  // make seven.
  const auto filters = app_save_dialog_filters(FILE_SAVE_WORK);
  ASSERT_EQ(filters.size(), 7u);
  EXPECT_EQ(filters[6].description, "STEP");
  EXPECT_EQ(filters[0].description, "被切削材定義ﾌｧｲﾙ(*.DMF)");
  answer("/o/a.STP", 7);
  std::string folder, path = "a";
  ASSERT_EQ(app_save_file_dialog(0, FILE_SAVE_WORK, &folder, &path), 1);
  EXPECT_EQ(last_save_format, 7);
}

// Without composition a name with dots is not put into the request. It stays blank there, a hook
// is installed, and the name appears in the dialog's initial state instead. A name without a dot,
// "plain", takes the direct way and needs no hook.
TEST_F(DlgFileTest, WithoutCompositionADottedNameGoesThroughTheHook) {
  app_system_info.has_dwm = 0;
  std::string folder = "/o/", path = "part.v2.DMF";
  answer("", -1, false);
  EXPECT_EQ(app_save_file_dialog(0, FILE_SAVE_WORK, &folder, &path), 0);
  EXPECT_EQ(path, "part.v2.DMF");
  EXPECT_EQ(last().request.file_name, "");
  EXPECT_NE(last().request.hook, nullptr);
  EXPECT_EQ(last().init.file_name, "part.v2.DMF");
  // The pending mark must be down again even after a cancel; otherwise the preset would still be
  // waiting when the next dialog opens.
  EXPECT_EQ(file_dialog_state.preset_pending, 0);
  EXPECT_EQ(last_save_format, 1);  // a cancel remembers nothing
  path = "plain";
  app_save_file_dialog(0, FILE_SAVE_WORK, &folder, &path);
  EXPECT_EQ(last().request.file_name, "plain");
  EXPECT_EQ(last().request.hook, nullptr);
}

TEST_F(DlgFileTest, NcDialogOffersTheUsersPattern) {
  std::string folder = "/nc/", pattern = "*.EIA";
  // Without composition: the dialog's custom filter.
  answer("/nc/p1.EIA", 0);
  ASSERT_EQ(app_open_nc_dialog(0, &folder, &pattern), 1);
  EXPECT_EQ(last().request.custom_filter, "*.EIA");
  EXPECT_EQ(last().request.custom_description, "ユーザー指定");
  EXPECT_EQ(last().request.title, "NCデータファイル");
  ASSERT_EQ(last().request.filters.size(), 2u);
  EXPECT_EQ(last().request.filters[1].description, "すべてのﾌｧｲﾙ(*.*)");
  EXPECT_EQ(last().request.filter_index, 0);
  // The pattern parameter goes in as a wildcard and comes back as the full path of the chosen
  // file.
  EXPECT_EQ(pattern, "/nc/p1.EIA");
  EXPECT_EQ(folder, "/nc/");
  // With composition: an extra first entry.
  app_system_info.has_dwm = 1;
  app_state.english_ui = 1;
  // The first call replaced the pattern with a path, so the wildcard has to be restored before it
  // can serve as a filter again.
  pattern = "*.EIA";
  load_plugin(plugin_registry.read, plugin_registry.read.suffix, 0, "APT", ".APT");
  answer("/nc/q.APT", 4);
  ASSERT_EQ(app_open_nc_dialog(0, &folder, &pattern), 1);
  const PlatFileDialogRequest& r = last().request;
  EXPECT_EQ(r.title, "NC DATA FILE");
  ASSERT_EQ(r.filters.size(), 4u);
  EXPECT_EQ(r.filters[0].description, "user specified files(*.EIA)");
  EXPECT_EQ(r.filters[0].pattern, "*.EIA");
  EXPECT_EQ(r.filters[1].description, "NC-File(*.NC)");
  EXPECT_EQ(r.filters[3].description, "APT");
  // The request starts on the user's pattern, index 1, whereas the remembered value checked next
  // is the answered index 4.
  EXPECT_EQ(r.filter_index, 1);
  EXPECT_EQ(file_dialog_state.nc_filter, 4);
  // Cancel leaves the pattern and the folder.
  pattern = "*.EIA";
  folder = "/keep/";
  EXPECT_EQ(app_open_nc_dialog(0, &folder, &pattern), 0);
  EXPECT_EQ(pattern, "*.EIA");
  EXPECT_EQ(folder, "/keep/");
  EXPECT_EQ(file_dialog_state.nc_filter, 4);
}

TEST_F(DlgFileTest, AutomaticModeShowsNoDialog) {
  app_state.automatic_mode = 1;
  // Queued on purpose: if the dialog did run it would succeed and return 1, so the 0 below comes
  // from automatic mode and not from an empty queue.
  answer("/w/a.DMF");
  std::string folder, path;
  EXPECT_EQ(app_open_file_dialog(0, FILE_OPEN_WORK, &folder, &path), 0);
  EXPECT_TRUE(headless_file_dialogs.seen.empty());
}

// A name without extension gets the first pattern of the selected filter, so "*.DMF;*.STL" adds
// ".DMF". Nothing is added for "*.*", for an index past the list such as 9, or when the name
// already has an extension. Index 0 uses the custom filter, and a dot in a folder name, as in
// "/x.y/a", does not count as an extension.
TEST(PlatFileDialog, ExtensionOfTheSelectedFilter) {
  PlatFileDialogRequest r;
  r.filters = {{"a", "*.DMF;*.STL"}, {"all", "*.*"}};
  r.custom_filter = "*.EIA";
  EXPECT_EQ(plat_file_dialog_complete_name("/x/a", r, 1), "/x/a.DMF");
  EXPECT_EQ(plat_file_dialog_complete_name("/x/a", r, 2), "/x/a");
  EXPECT_EQ(plat_file_dialog_complete_name("/x/a", r, 0), "/x/a.EIA");
  EXPECT_EQ(plat_file_dialog_complete_name("/x/a.txt", r, 1), "/x/a.txt");
  EXPECT_EQ(plat_file_dialog_complete_name("/x.y/a", r, 1), "/x.y/a.DMF");
  EXPECT_EQ(plat_file_dialog_complete_name("/x/a", r, 9), "/x/a");
}

// The work save dialog: what is saved for a typed name with the files that
// are in the folder, and whether the replace question comes (always about
// the name saved).
TEST(PlatFileDialog, SavedNameAndReplaceQuestion) {
  struct Case {
    const char* typed;
    std::vector<std::string> present;
    int filter;
    const char* saved;
    bool asks;
  } cases[] = {
      {"box", {}, 1, "box.DMF", false},
      {"box", {"box.dmf"}, 1, "box.dmf", true},        // the loaded work, not a second file
      {"box", {"box.DMF"}, 1, "box.DMF", true},
      {"box", {"box.dmf", "box.DMF"}, 1, "box.DMF", true},  // the exact spelling first
      {"box", {"Box.Dmf"}, 1, "Box.Dmf", true},
      {"box", {"box"}, 1, "box.DMF", false},           // the bare name is not the file saved
      {"box", {"box.stl"}, 1, "box.DMF", false},
      {"box", {"box.stl"}, 2, "box.stl", true},
      {"box.dmf", {"BOX.DMF"}, 1, "BOX.DMF", true},
      {"box.dmf", {}, 1, "box.dmf", false},
      {"new", {"box.dmf"}, 1, "new.DMF", false},
      {"box", {"box.wrl"}, 3, "box.wrl", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / filter " + std::to_string(c.filter));
    // A fresh folder for each row, since a file left from one row would change the name found for
    // the next. The row with both "box.dmf" and "box.DMF" needs a file system that tells letter
    // case apart.
    TempDir dir;
    for (const std::string& f : c.present) write_text(dir / f, "x");
    PlatFileDialogRequest r;
    r.save = true;
    r.confirm_overwrite = true;
    r.filters = {{"DMF(*.DMF)", "*.DMF"}, {"STL(*.STL)", "*.STL"}, {"VRML(*.WRL)", "*.WRL"}};
    // Completion looks into the folder: "box" with filter 1 becomes "box.DMF", but an existing
    // "Box.Dmf" wins and its spelling is returned.
    const std::string saved = plat_file_dialog_complete_name(dir / c.typed, r, c.filter);
    EXPECT_EQ(saved, dir / c.saved);
    EXPECT_EQ(plat_file_dialog_asks_overwrite(saved, r), c.asks);
    // With the option off there is no question, even in the rows where the file exists.
    r.confirm_overwrite = false;
    EXPECT_FALSE(plat_file_dialog_asks_overwrite(saved, r));
  }
}

}  // namespace
