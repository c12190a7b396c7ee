/*
 * Checks how plug-in modules are found, taken into the global registry, initialised, freed and
 * unloaded, and how their file suffixes are matched. The fixture's tests point the host at one
 * prepared folder of modules, load it, and where names, menus or refusals matter run INIT on a
 * fresh menu. Loading has to come first, because INIT works on the slots that loading filled, and
 * FREE comes before unloading. The registry, host options and log folder are process-wide, so the
 * fixture resets them around each test. The remaining tests call the library search and suffix
 * functions directly, without the registry.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/state.h"
#include "app/plugins/plugin_host.h"
#include "app/services/shell.h"
#include "config/settings.h"
#include "platform/dynlib.h"
#include "platform/menu.h"
#include "resources/commands.h"
#include "tests/test_util.h"

namespace {

const std::string kPlugins = MILVEX_TEST_PLUGIN_DIR;

// Calls a module's exported function that takes nothing and returns an int. A missing export gives
// -1, which cannot be mistaken for a counter that is still 0.
int module_counter(void* module, const char* name) {
  auto f = reinterpret_cast<int (*)()>(plat_dynlib_symbol(module, name));
  return f ? f() : -1;
}

// A main menu with four drop-downs of 15 items each (ids 1000 * menu + row).
PlatMenu make_main_menu() {
  PlatMenu bar = plat_create_menu();
  // Ids count menus from 1 but positions count from 0: the drop-down at position 3 is built with m
  // = 4 and starts with id 4000.
  for (int m = 1; m <= 4; ++m) {
    PlatMenu sub = plat_create_popup_menu();
    for (int i = 0; i < 15; ++i) plat_append_menu(sub, PLAT_MF_STRING, 1000 * m + i, "item");
    plat_append_menu(bar, PLAT_MF_POPUP, static_cast<uintptr_t>(sub), "menu");
  }
  return bar;
}

class PluginHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry holds the module handles, so unloading has to come before the registry is
    // replaced; the other way round the handles would be lost while the modules stay loaded.
    plugin_unload_all();
    plugin_registry = PluginRegistry();
    saved_log_dir_ = output_settings.log_dir;
    // The run log goes to this test's own folder, so a check for an empty log sees nothing from
    // other tests.
    output_settings.log_dir = tmp_.path();
    // Keeps modules installed on the machine out of the result; a test that wants the system
    // search turns it on itself.
    plugin_host_options.system_search = false;
  }
  void TearDown() override {
    plugin_unload_all();
    plugin_registry = PluginRegistry();
    plugin_host_options = PluginHostOptions();
    output_settings.log_dir = saved_log_dir_;
    // 0 means that no menu is held. A test that destroys the menu itself must set the field back
    // to 0, or it would be destroyed a second time here.
    if (menu_) plat_destroy_menu(menu_);
  }
  // Does not unload the set loaded before, so a test that loads repeatedly calls plugin_unload_all
  // between rounds.
  void load(const std::string& set) {
    plugin_host_options.folder_override = kPlugins + "/" + set + "/";
    plugin_load_all();
  }
  // Overwrites menu_ without destroying the menu it held; destroy that one before a second call in
  // the same test.
  void init(int english) {
    menu_ = make_main_menu();
    plugin_init_all(7, menu_, english);
  }
  std::string log() const { return read_text(tmp_ / "milvex.log"); }
  // The start-up trace, where the modules that were not taken are named.
  static std::string trace() {
    // The trace is a global list that the fixture does not clear, so tests that search it empty it
    // before loading.
    std::string t;
    for (const std::string& step : app_startup_trace) t += step + "\n";
    return t;
  }
  // Both arguments are positions counted from 0, unlike the menu numbers in the ids.
  std::string item(int top, int position) const {
    return plat_get_menu_string(plat_get_sub_menu(menu_, top), position, PLAT_MF_BYPOSITION);
  }
  int item_id(int top, int position) const { return plat_get_menu_item_id(plat_get_sub_menu(menu_, top), position); }

  TempDir tmp_;
  std::string saved_log_dir_;
  PlatMenu menu_ = 0;
};

TEST_F(PluginHostTest, EveryKindLoadsFromTheProgramFolder) {
  load("full");
  const PluginRegistry& g = plugin_registry;
  EXPECT_EQ(g.read.count, 1);
  ASSERT_NE(g.read.module[0], nullptr);
  EXPECT_NE(g.read.path[0], nullptr);
  EXPECT_NE(g.read.open[0], nullptr);
  EXPECT_NE(g.read.tool[0], nullptr);
  EXPECT_EQ(g.read.total_block[0], nullptr);  // not exported: stays 0
  EXPECT_FALSE(g.read.underscored[0]);
  EXPECT_STREQ(g.read.suffix[0], ".cls;.apt");
  // The module claims 99 colours; the table holds ten.
  EXPECT_EQ(g.read.path_colour_count[0], PLUGIN_PATH_COLOURS);
  // Index 9 is the last entry of the ten, so the table is filled to its end although the claimed
  // count is larger.
  EXPECT_EQ(g.read.path_colour[0][9], 0x19);

  EXPECT_EQ(g.sim.count, 3);
  for (int s = 0; s < 3; ++s) {
    EXPECT_NE(g.sim.get_work[s], nullptr);
    EXPECT_NE(g.sim.cut_work[s], nullptr);
  }
  EXPECT_EQ(g.load.count, 2);
  EXPECT_NE(g.load.module[0], nullptr);
  EXPECT_NE(g.load.module[1], nullptr);
  EXPECT_EQ(g.load.module[2], nullptr);
  // A suffix without a terminator within its buffer is cut to fit.
  EXPECT_EQ(strlen(g.load.suffix[0]), static_cast<size_t>(PLUGIN_SUFFIX_SIZE - 1));

  // Underscored names throughout are accepted.
  EXPECT_EQ(g.save.count, 1);
  EXPECT_TRUE(g.save.underscored[0]);
  EXPECT_NE(g.save.save_work[0], nullptr);
  EXPECT_STREQ(g.save.suffix[0], ".wrk");

  EXPECT_NE(g.nccom.module, nullptr);
  EXPECT_NE(g.nccom.tool, nullptr);
  EXPECT_NE(g.nccom.tool_f, nullptr);
  EXPECT_EQ(g.nccom.arbor_f, nullptr);
  EXPECT_NE(g.editor.module, nullptr);
  EXPECT_NE(g.editor.exec_option, nullptr);
  // PUT alone is a probe of the sync module.
  EXPECT_NE(g.sync.module, nullptr);
  EXPECT_EQ(g.sync.get, nullptr);
  EXPECT_NE(g.sync.put, nullptr);
  EXPECT_EQ(log(), "");
}

TEST_F(PluginHostTest, AtMostThreeModulesOfAKindAreKept) {
  load("full");
  const PluginModSlots& m = plugin_registry.mod;
  EXPECT_EQ(m.count, 3);
  // The index is the number in the module's file name, with kvmod itself as 0, and the value is
  // the slot plus one. That leaves 0 free to mean that the file has no slot.
  EXPECT_EQ(m.slot_by_name[0], 1);
  EXPECT_EQ(m.slot_by_name[1], 2);
  EXPECT_EQ(m.slot_by_name[2], 3);
  EXPECT_EQ(m.slot_by_name[3], 0);  // kvmod3 was not tried
  // The fourth module file is not loaded at all.
  PlatDynlibOpenResult probe = plat_dynlib_open(kPlugins + "/full/", "kvmod3", false);
  ASSERT_NE(probe.handle, nullptr);
  EXPECT_EQ(module_counter(probe.handle, "kvtest_init_calls"), 0);
  // This handle came from the test's own open and is not in the registry, so plugin_unload_all
  // would not close it.
  plat_dynlib_close(probe.handle);
}

TEST_F(PluginHostTest, LoadersFillSlotsInAcceptanceOrder) {
  load("full");
  // The names are read after INIT because they depend on the language passed to it.
  init(1);
  // kvload1 takes slot 0 and kvload3 slot 1.
  EXPECT_STREQ(plugin_registry.load.name[0], "load 1 (en)");
  EXPECT_STREQ(plugin_registry.load.name[1], "load 3 (en)");
}

TEST_F(PluginHostTest, RejectedAndBrokenModulesLeaveTheirSlotsEmpty) {
  app_startup_trace.clear();
  load("refuse");
  const PluginRegistry& g = plugin_registry;
  // kvread (accepted now, refuses at INIT), kvread1 broken, kvread2 underscored,
  // kvread3 without PATH.
  EXPECT_EQ(g.read.count, 2);
  EXPECT_FALSE(g.read.underscored[0]);
  // The broken kvread1 uses up no slot: kvread2 follows kvread directly and lands in slot 1.
  EXPECT_TRUE(g.read.underscored[1]);
  EXPECT_EQ(g.read.module[2], nullptr);
  // A plain probe fixes plain names: an underscored GETWORK is not looked for.
  EXPECT_EQ(g.sim.count, 0);
  EXPECT_EQ(g.sim.module[0], nullptr);
  EXPECT_EQ(g.mod.count, 1);
  EXPECT_TRUE(g.mod.underscored[0]);
  EXPECT_EQ(g.mod.slot_by_name[0], 1);
  // They are left out silently: nothing in the run log, the reasons in the trace.
  EXPECT_EQ(log(), "");
  std::string text = trace();
  EXPECT_NE(text.find("libkvread1.so"), std::string::npos) << text;
  EXPECT_NE(text.find("no KVREADPATH entry"), std::string::npos) << text;
  EXPECT_NE(text.find("no KVSIMGETWORK entry"), std::string::npos) << text;
}

TEST_F(PluginHostTest, InitRefusalUnloadsTheModule) {
  app_startup_trace.clear();
  load("refuse");
  // A handle here shows that loading accepted the module, so its absence further down is the work
  // of INIT.
  void* refusing = plugin_registry.read.module[0];
  ASSERT_NE(refusing, nullptr);
  ASSERT_NE(plugin_registry.nccom.module, nullptr);
  init(0);
  EXPECT_EQ(plugin_registry.read.module[0], nullptr);
  EXPECT_EQ(plugin_registry.read.count, 2);  // the count stays; the slot shows a 0 handle
  // Slots are not moved up after a refusal. Index 1 keeps its module while index 0 is empty, so a
  // loop up to count has to check each handle.
  EXPECT_NE(plugin_registry.read.module[1], nullptr);
  EXPECT_STREQ(plugin_registry.read.name[1], "test module");
  EXPECT_EQ(plugin_registry.nccom.module, nullptr);
  // The entry pointers are cleared together with the handle; a pointer left behind would lead into
  // an unloaded library.
  EXPECT_EQ(plugin_registry.nccom.tool, nullptr);
  // No NC-communication item for a module that refused.
  EXPECT_EQ(item_id(3, 0), 4000);
  EXPECT_EQ(log(), "");
  EXPECT_NE(trace().find("refused at INIT"), std::string::npos);
  // FREE skips the refused modules.
  plugin_free_all();
  EXPECT_EQ(plugin_free_calls, 2);  // kvread2 and kvmod
}

TEST_F(PluginHostTest, MenuItemsOfSimulationModificationAndNccom) {
  struct Case {
    int english;
    const char* sim0;
    const char* sim1;
    const char* nccom;
  } cases[] = {
      {1, "sim A (en) or F8", "sim B (en) or F9", "Disable kvnccom.dll(&N)"},
      {0, "sim A or F8キー", "sim B or F9キー", "kvnccom.dllの無効化(&N)"},
  };
  // Each round is a full cycle of load, INIT, checks and unload, since the captions are fixed for
  // the language given to INIT.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    load("full");
    init(c.english);
    EXPECT_EQ(item(2, 6), c.sim0);
    EXPECT_EQ(item(2, 7), c.sim1);
    EXPECT_EQ(item(2, 8), c.english ? "sim C (en)" : "sim C");  // no key hint for a third
    // This drop-down starts with ids 3000 to 3014. Three simulation items go in at positions 6, 7
    // and 8, which pushes id 3006 from position 6 to 9.
    EXPECT_EQ(item_id(2, 6), CMD_SIM_PLUGIN_1);
    EXPECT_EQ(item_id(2, 8), CMD_SIM_PLUGIN_3);
    EXPECT_EQ(item_id(2, 9), 3006);  // the drop-down's own item moved behind
    PlatMenu run = plat_get_sub_menu(menu_, 2);
    // Simulation items start greyed, while the NC-communication item checked below can be chosen
    // at once.
    EXPECT_NE(plat_get_menu_state(run, CMD_SIM_PLUGIN_1, PLAT_MF_BYCOMMAND) & PLAT_MF_GRAYED, 0u);
    EXPECT_EQ(item_id(1, 13), CMD_WORK_MOD_PLUGIN_1);
    EXPECT_EQ(item_id(1, 15), CMD_WORK_MOD_PLUGIN_3);
    EXPECT_EQ(item(1, 14), c.english ? "mod 1 (en)" : "mod 1");
    EXPECT_EQ(item_id(3, 0), CMD_TOGGLE_NCCOM_PLUGIN);
    EXPECT_EQ(item(3, 0), c.nccom);
    PlatMenu defs = plat_get_sub_menu(menu_, 3);
    EXPECT_EQ(plat_get_menu_state(defs, CMD_TOGGLE_NCCOM_PLUGIN, PLAT_MF_BYCOMMAND) & PLAT_MF_GRAYED, 0u);
    EXPECT_EQ(plugin_registry.sim.menu_item[1].command, CMD_SIM_PLUGIN_2);
    // The registry keeps the caption as shown in the menu, key hint included.
    EXPECT_EQ(plugin_registry.sim.menu_item[1].caption, c.sim1);
    EXPECT_EQ(plugin_registry.mod.menu_item[2].command, CMD_WORK_MOD_PLUGIN_3);
    // The next round builds a new menu, and TearDown destroys whatever menu_ still holds, so the
    // handle is destroyed and zeroed here.
    plat_destroy_menu(menu_);
    menu_ = 0;
    plugin_unload_all();
  }
}

TEST_F(PluginHostTest, FreeIsCalledOnceAtExit) {
  load("full");
  init(0);
  void* reader = plugin_registry.read.module[0];
  void* sync = plugin_registry.sync.module;
  EXPECT_EQ(module_counter(reader, "kvtest_init_calls"), 1);
  // FREE leaves the modules loaded, which is why their counters can still be read through the
  // saved handles. After plugin_unload_all those handles must not be used.
  plugin_free_all();
  plugin_free_all();  // a second destroy path must not free again
  EXPECT_EQ(module_counter(reader, "kvtest_free_calls"), 1);
  EXPECT_EQ(module_counter(sync, "kvtest_free_calls"), 1);
  // read 1, sim 3, load 2, mod 3, save 1, nccom 1, sync 1 (the editor has no FREE).
  EXPECT_EQ(plugin_free_calls, 12);
  plugin_unload_all();
  // Unloading everything also resets the count, unlike a refusal at INIT, which leaves it
  // standing.
  EXPECT_EQ(plugin_registry.read.count, 0);
  EXPECT_EQ(plugin_registry.read.module[0], nullptr);
  EXPECT_EQ(plugin_registry.sync.module, nullptr);
  EXPECT_EQ(plugin_registry.editor.module, nullptr);
}

TEST_F(PluginHostTest, TheCurrentFolderIsNeverSearched) {
  // The modules lie in the current folder; the program folder is elsewhere.
  ScopedCwd cwd(kPlugins + "/full");
  plugin_host_options.folder_override = tmp_.path();
  // Turned on against the fixture's default, so that the system search is shown to pass over the
  // current folder too.
  plugin_host_options.system_search = true;
  plugin_load_all();
  EXPECT_EQ(plugin_registry.read.count, 0);
  EXPECT_EQ(plugin_registry.nccom.module, nullptr);
}

TEST_F(PluginHostTest, UnloadingTheEditorRestoresItsOption) {
  load("full");
  write_text(tmp_ / "milvex.ini", "[ExecEditor]\nEXEC_OPTION=-n%2 %1\n");
  std::string saved_ini = app_state.ini_path;
  app_state.ini_path = tmp_ / "milvex.ini";
  // Differs from the option in the ini file, so the value expected after unloading can only come
  // from reading that file again.
  editor_settings.option = "--plugin %1";
  plugin_unload_editor();
  EXPECT_EQ(plugin_registry.editor.module, nullptr);
  EXPECT_EQ(plugin_registry.editor.exec_option, nullptr);
  EXPECT_EQ(editor_settings.option, "-n%2 %1");
  // The fixture does not restore the ini path or the editor option, so the test puts them back
  // itself.
  app_state.ini_path = saved_ini;
  editor_settings.option = "%1";
}

TEST(PluginDynlib, RelativeOrEmptySearchPathItemsReadTheCurrentFolder) {
  struct Case {
    const char* value;
    bool unsafe;
  } cases[] = {
      {nullptr, false}, {"", false}, {"/usr/lib", false}, {"/a:/b", false},
      {".", true},      {"/a::/b", true}, {"lib", true}, {"/a:", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    // The value "/a:" counts as unsafe because its closing colon leaves an empty item, which the
    // dynamic loader takes as the current folder.
    EXPECT_EQ(plat_dynlib_search_path_unsafe(c.value), c.unsafe);
  }
}

// LD_LIBRARY_PATH for one test, restored afterwards.
class ScopedLibraryPath {
 public:
  explicit ScopedLibraryPath(const std::string& value) {
    // The value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid after the variable changes.
    if (const char* v = getenv("LD_LIBRARY_PATH")) saved_ = v, had_ = true;
    setenv("LD_LIBRARY_PATH", value.c_str(), 1);
  }
  ~ScopedLibraryPath() {
    if (had_) setenv("LD_LIBRARY_PATH", saved_.c_str(), 1);
    else unsetenv("LD_LIBRARY_PATH");
  }

 private:
  std::string saved_;
  // Tells a variable that was unset from one that was set but empty, so that the destructor
  // restores the right one of the two.
  bool had_ = false;
};

TEST(PluginDynlib, TheUnsafeItemsAreNamedInTheirOrder) {
  struct Case {
    const char* value;
    std::vector<std::string> unsafe;
  } cases[] = {
      {nullptr, {}},        {"", {}},           {"/a:/b", {}},
      {"/a:", {""}},        {":/a", {""}},      {"/a::lib;./x:/b", {"", "lib", "./x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    // Both ':' and ';' separate items. "/a::lib;./x:/b" splits into /a, an empty item, lib, ./x
    // and /b; the absolute ones drop out and the other three keep their order.
    EXPECT_EQ(plat_dynlib_unsafe_search_items(c.value), c.unsafe);
  }
}

// A trailing ':' (as "export LD_LIBRARY_PATH=/x:$LD_LIBRARY_PATH" leaves it)
// keeps the current folder out, but every absolute item is still searched,
// in order, and so are the system's own folders.
TEST(PluginDynlib, AnUnsafeSearchPathStillSearchesItsAbsoluteItems) {
  TempDir cwd_dir;
  ScopedCwd cwd(cwd_dir.path());
  // A module in the current folder, under a name found nowhere else.
  std::filesystem::copy_file(kPlugins + "/full/libkvread.so", cwd_dir / "libkvbeside.so");
  const std::string full = kPlugins + "/full";
  const std::string refuse = kPlugins + "/refuse";
  {
    // Of the six items, the two empty ones and "lib" are dropped, leaving three absolute folders
    // in their order. Further folders may follow them, hence the check for at least three.
    ScopedLibraryPath path("/nonexistent/folder::" + full + ":lib:" + refuse + ":");
    const std::vector<std::string> folders = plat_dynlib_safe_search_folders(getenv("LD_LIBRARY_PATH"));
    ASSERT_GE(folders.size(), 3u);
    EXPECT_EQ(folders[0], "/nonexistent/folder");
    EXPECT_EQ(folders[1], full);
    EXPECT_EQ(folders[2], refuse);
    for (const std::string& f : folders) EXPECT_EQ(f[0], '/') << f;
    PlatDynlibOpenResult r = plat_dynlib_open("", "kvread", true);
    ASSERT_NE(r.handle, nullptr) << r.error;
    // The refuse folder holds a kvread as well, so this path shows that the earlier item wins and
    // that the nonexistent folder before it does not stop the search.
    EXPECT_EQ(r.path, full + "/libkvread.so");
    plat_dynlib_close(r.handle);
    EXPECT_EQ(plat_dynlib_open("", "kvbeside", true).handle, nullptr);
    // Without the system search nothing but the given folder is read.
    EXPECT_EQ(plat_dynlib_open("", "kvread", false).handle, nullptr);
  }
  {
    // Both items, the empty one and the dot, mean the current folder, so the variable contributes
    // no folder at all.
    ScopedLibraryPath path(":.");
    EXPECT_EQ(plat_dynlib_open("", "kvbeside", true).handle, nullptr);
  }
}

TEST(PluginDynlib, OnlyPlainModuleNamesLoad) {
  for (const char* name : {"", "../full/kvread", "full/kvread", ".."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(plat_dynlib_open(kPlugins + "/full/", name, false).handle, nullptr);
  }
  // A plain module name is not enough: the folder given with it has to be absolute.
  EXPECT_EQ(plat_dynlib_open("relative/folder", "kvread", false).handle, nullptr);
}

TEST(PluginSuffix, MatchesEndsWithoutRegardToCase) {
  // Its address serves as a non-null module handle; the null handle at the end must match nothing,
  // even with a fitting suffix.
  int module = 1;
  struct Case {
    const char* name;
    const char* suffix;
    int match;
  } cases[] = {
      {"part.CLS", ".cls", 1}, {"part.cls", ".cls;.apt", 1}, {"PART.APT", ".cls;.apt", 1},
      {"part.nc", ".cls;.apt", 0}, {"s", ".cls", 0},        {"part.stl", "", 0},
      {"a.apt", ".cls;", 0},   {"x.b", ".a;.b;.c", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.suffix);
    // A name shorter than the suffix, such as "s" against ".cls", is no match. Nor does the
    // closing ';' in ".cls;" add an empty suffix, which would fit every name.
    EXPECT_EQ(plugin_match_suffix(&module, c.name, c.suffix), c.match);
  }
  EXPECT_EQ(plugin_match_suffix(nullptr, "part.cls", ".cls"), 0);
}

TEST(PluginSuffix, FilterPatternsAndLists) {
  std::string p;
  // The return value is the length of the pattern: "*.cls" has 5 characters.
  EXPECT_EQ(plugin_make_filter_pattern(&p, ".cls"), 5);
  EXPECT_EQ(p, "*.cls");
  plugin_make_filter_pattern(&p, ".cls;.apt");
  EXPECT_EQ(p, "*.cls;*.apt");

  int a = 1, b = 2;
  // The middle slot has no module but still has a name and suffix, the state a slot can be in
  // after a refusal; it must not appear in the list.
  void* modules[3] = {&a, nullptr, &b};
  char names[3][PLUGIN_NAME_SIZE] = {"First", "Gone", "Third"};
  char suffixes[3][PLUGIN_SUFFIX_SIZE] = {".one", ".x", ".t;.u"};
  // The length is given because the text contains NUL characters, at which a plain C string would
  // end: 2 + 1 + 4 + 1 = 8.
  std::string base("NC\0*.nc\0", 8);
  std::string out = plugin_append_filters(base, 3, modules, names, suffixes);
  // The 8 bytes of the base are followed by 6 + 6 for First and 6 + 8 for Third, and one closing
  // NUL makes 35.
  EXPECT_EQ(out, std::string("NC\0*.nc\0First\0*.one\0Third\0*.t;*.u\0\0", 35));
  // With no modules the closing NUL is still added, since the double NUL is what ends a filter
  // list.
  EXPECT_EQ(plugin_append_filters(base, 0, modules, names, suffixes), base + std::string(1, '\0'));
}

}  // namespace
