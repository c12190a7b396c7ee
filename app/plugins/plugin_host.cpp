/*
 * Loads the plug-in modules, binds their exported entries into plugin_registry, runs their INIT
 * and FREE, and matches file names with the suffixes they report. load_module tests a file and
 * fills a FoundModule, which bind_slot or bind_single copies into the registry; the later
 * functions work from those pointers. The order is plugin_load_all, plugin_init_all,
 * plugin_free_all, plugin_unload_all. Slotted kinds can hold several modules, while NCCOM, editor
 * and sync hold one each. A slot whose module is null counts as empty, whatever its other fields
 * hold.
 */
#include "app/plugins/plugin_host.h"

#include <cstdlib>
#include <cstring>

#include "config/state.h"
#include "app/services/definitions.h"
#include "app/services/shell.h"
#include "config/settings.h"
#include "platform/dynlib.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/menu.h"
#include "platform/text.h"
#include "platform/window.h"
#include "resources/commands.h"

PluginHostOptions plugin_host_options;
int plugin_free_calls = 0;

namespace {

bool freed = false;  // FREE has run for the modules loaded now

// F comes from the destination, so the registry field alone decides the signature an entry is
// called with. A missing entry stays null, which is how callers recognise an optional entry that
// the module lacks.
template <class F>
void bind(F& dst, void* p) {
  dst = reinterpret_cast<F>(p);
}

// What a module offers: its handle, its naming and every entry of the kind.
struct FoundModule {
  PlatDynlib handle = nullptr;
  bool underscored = false;
  // Indexed in the order of plugin_entry_words for the kind, so the READ_, SIM_ and other index
  // constants must follow that order.
  void* entry[PLUGIN_MAX_WORDS] = {};
};

struct KindRules {
  const char* probe[2];    // probe words: the first found plainly (else underscored) decides
  const char* required[3];
};

KindRules rules_of(PluginKind kind) {
  switch (kind) {
    case PLUGIN_READ: return {{"SUFFIX", nullptr}, {"KIND", "PATH", nullptr}};
    case PLUGIN_SIM: return {{"MENUITEM", nullptr}, {"GETWORK", "CUTWORK", nullptr}};
    case PLUGIN_LOAD: return {{"SUFFIX", nullptr}, {"KIND", "GETWORKSIZE", "LOADWORK"}};
    case PLUGIN_MOD: return {{"MENUITEM", nullptr}, {"MODWORK", nullptr, nullptr}};
    case PLUGIN_SAVE: return {{"SUFFIX", nullptr}, {"KIND", "SAVEWORK", nullptr}};
    // Either entry is enough for this kind, so bind_single may leave the other one null.
    case PLUGIN_NCCOM: return {{"TOOL", "TOOLF"}, {nullptr, nullptr, nullptr}};
    case PLUGIN_EDITOR: return {{"FINDWINDOW", nullptr}, {nullptr, nullptr, nullptr}};
    case PLUGIN_SYNC: return {{"GET", "PUT"}, {nullptr, nullptr, nullptr}};
    default: return {{nullptr, nullptr}, {nullptr, nullptr, nullptr}};
  }
}

// Gives the place of a word in the kind's table, or -1. load_module indexes with the result
// directly, so every required word in rules_of must also stand in plugin_entry_words.
int word_index(PluginKind kind, const char* word) {
  const char* const* words = plugin_entry_words(kind);
  for (int i = 0; words && words[i]; ++i) {
    if (strcmp(words[i], word) == 0) return i;
  }
  return -1;
}

void* lookup(PlatDynlib h, PluginKind kind, const char* word, bool underscored) {
  return plat_dynlib_symbol(h, plugin_entry_name(kind, word, underscored).c_str());
}

// A module that is not taken is left out silently: the run log belongs to the
// runs. Why it was not taken goes to the start-up trace (MILVEX_DEBUG_LOG).
void log_module(const std::string& module, const std::string& why) {
  app_trace("plug-in " + plat_dynlib_file_name(module) + " ignored: " + why);
}

// Loads one module file and decides whether it is accepted; an accepted
// module's entries are in *out. A rejected module is unloaded again.
bool load_module(PluginKind kind, const char* module_name, FoundModule* out) {
  PlatDynlibOpenResult r =
      plat_dynlib_open(plugin_module_folder(), module_name, plugin_host_options.system_search);
  if (!r.handle) {
    if (!r.error.empty()) log_module(module_name, r.error);
    return false;
  }
  const KindRules rules = rules_of(kind);
  // The probe fixes the naming: plain when any probe word is exported plainly,
  // else underscored when any is exported with '_'.
  int naming = -1;
  // The naming is the outer loop, so a plain name beats an underscored one whatever the word: a
  // module with a plain TOOLF and an underscored TOOL is taken as plain, and its TOOL entry then
  // stays null.
  for (int form = 0; form < 2 && naming < 0; ++form) {
    for (const char* p : rules.probe) {
      if (p && lookup(r.handle, kind, p, form == 1)) {
        naming = form;
        break;
      }
    }
  }
  if (naming < 0) {
    log_module(module_name, "no " + plugin_entry_name(kind, rules.probe[0], false) + " entry");
    plat_dynlib_close(r.handle);
    return false;
  }
  FoundModule m;
  m.handle = r.handle;
  m.underscored = naming == 1;
  const char* const* words = plugin_entry_words(kind);
  // All entries are looked up in the one naming found; a required entry exported only in the other
  // form counts as missing and the module is rejected.
  for (int i = 0; words[i] && i < PLUGIN_MAX_WORDS; ++i) m.entry[i] = lookup(r.handle, kind, words[i], m.underscored);
  for (const char* req : rules.required) {
    if (req && !m.entry[word_index(kind, req)]) {
      log_module(module_name, "no " + plugin_entry_name(kind, req, m.underscored) + " entry");
      plat_dynlib_close(r.handle);
      return false;
    }
  }
  *out = m;
  // The open handle passes to the caller only here; a rejection leaves *out untouched.
  return true;
}

// Fills slot s but does not raise the count, which plugin_load_all does afterwards. The entries go
// to typed fields by kind, the handle and naming through the common base.
void bind_slot(PluginKind kind, int s, const FoundModule& m) {
  PluginRegistry& g = plugin_registry;
  void* const* e = m.entry;
  switch (kind) {
    case PLUGIN_READ: {
      PluginReaderSlots& r = g.read;
      bind(r.suffix_entry[s], e[READ_SUFFIX]);
      bind(r.init[s], e[READ_INIT]);
      bind(r.kind[s], e[READ_KIND]);
      bind(r.path_colour_entry[s], e[READ_PATHCOLOR]);
      bind(r.total_block[s], e[READ_TOTALBLOCK]);
      bind(r.open[s], e[READ_OPEN]);
      bind(r.tool[s], e[READ_TOOL]);
      bind(r.tool_len[s], e[READ_TOOLLEN]);
      bind(r.arbor[s], e[READ_ARBOR]);
      bind(r.start_point[s], e[READ_STARTPOINT]);
      bind(r.path[s], e[READ_PATH]);
      bind(r.close[s], e[READ_CLOSE]);
      bind(r.free_entry[s], e[READ_FREE]);
      break;
    }
    case PLUGIN_SIM: {
      PluginSimSlots& r = g.sim;
      bind(r.menu_item_entry[s], e[SIM_MENUITEM]);
      bind(r.init[s], e[SIM_INIT]);
      bind(r.parameter[s], e[SIM_PARAMETER]);
      bind(r.path_type[s], e[SIM_PATHTYPE]);
      bind(r.get_work[s], e[SIM_GETWORK]);
      bind(r.start[s], e[SIM_START]);
      bind(r.get_tool[s], e[SIM_GETTOOL]);
      bind(r.get_tool_len[s], e[SIM_GETTOOLLEN]);
      bind(r.get_arbor[s], e[SIM_GETARBOR]);
      bind(r.cut_work[s], e[SIM_CUTWORK]);
      bind(r.end[s], e[SIM_END]);
      bind(r.free_entry[s], e[SIM_FREE]);
      break;
    }
    case PLUGIN_LOAD: {
      PluginLoadSlots& r = g.load;
      bind(r.suffix_entry[s], e[LOAD_SUFFIX]);
      bind(r.init[s], e[LOAD_INIT]);
      bind(r.kind[s], e[LOAD_KIND]);
      bind(r.parameter[s], e[LOAD_PARAMETER]);
      bind(r.start_point[s], e[LOAD_STARTPOINT]);
      bind(r.get_work_size[s], e[LOAD_GETWORKSIZE]);
      bind(r.load_work[s], e[LOAD_LOADWORK]);
      bind(r.free_entry[s], e[LOAD_FREE]);
      break;
    }
    case PLUGIN_MOD: {
      PluginModSlots& r = g.mod;
      bind(r.menu_item_entry[s], e[MOD_MENUITEM]);
      bind(r.init[s], e[MOD_INIT]);
      bind(r.parameter[s], e[MOD_PARAMETER]);
      bind(r.get_basic_model[s], e[MOD_GETBASICMODEL]);
      bind(r.mod_work[s], e[MOD_MODWORK]);
      bind(r.free_entry[s], e[MOD_FREE]);
      break;
    }
    case PLUGIN_SAVE: {
      PluginSaveSlots& r = g.save;
      bind(r.suffix_entry[s], e[SAVE_SUFFIX]);
      bind(r.init[s], e[SAVE_INIT]);
      bind(r.kind[s], e[SAVE_KIND]);
      bind(r.parameter[s], e[SAVE_PARAMETER]);
      bind(r.get_basic_model[s], e[SAVE_GETBASICMODEL]);
      bind(r.get_save_level[s], e[SAVE_GETSAVELEVEL]);
      bind(r.save_work[s], e[SAVE_SAVEWORK]);
      bind(r.free_entry[s], e[SAVE_FREE]);
      break;
    }
    default: break;
  }
  PluginSlotsBase* b = plugin_slots(kind);
  b->module[s] = m.handle;
  b->underscored[s] = m.underscored;
}

void bind_single(PluginKind kind, const FoundModule& m) {
  PluginRegistry& g = plugin_registry;
  void* const* e = m.entry;
  if (kind == PLUGIN_NCCOM) {
    PluginNccom& n = g.nccom;
    n.module = m.handle;
    n.underscored = m.underscored;
    bind(n.init, e[NCCOM_INIT]);
    bind(n.tool, e[NCCOM_TOOL]);
    bind(n.tool_len, e[NCCOM_TOOLLEN]);
    bind(n.arbor, e[NCCOM_ARBOR]);
    bind(n.tool_f, e[NCCOM_TOOLF]);
    bind(n.tool_len_f, e[NCCOM_TOOLLENF]);
    bind(n.arbor_f, e[NCCOM_ARBORF]);
    bind(n.free_entry, e[NCCOM_FREE]);
  } else if (kind == PLUGIN_EDITOR) {
    PluginEditor& d = g.editor;
    d.module = m.handle;
    d.underscored = m.underscored;
    bind(d.find_window, e[EDITOR_FINDWINDOW]);
    bind(d.exec_program, e[EDITOR_EXECPROGRAM]);
    bind(d.exec_option, e[EDITOR_EXECOPTION]);
    bind(d.top, e[EDITOR_TOP]);
    bind(d.down2, e[EDITOR_DOWN2]);
    bind(d.down, e[EDITOR_DOWN]);
    bind(d.jump2, e[EDITOR_JUMP2]);
    bind(d.jump, e[EDITOR_JUMP]);
    bind(d.exit, e[EDITOR_EXIT]);
  } else if (kind == PLUGIN_SYNC) {
    PluginSync& y = g.sync;
    y.module = m.handle;
    y.underscored = m.underscored;
    bind(y.init, e[SYNC_INIT]);
    bind(y.get_name, e[SYNC_GETNAME]);
    bind(y.get, e[SYNC_GET]);
    bind(y.put, e[SYNC_PUT]);
    bind(y.free_entry, e[SYNC_FREE]);
  }
}

// A text a module wrote into a fixed buffer: terminated within the buffer and
// never ending inside a UTF-8 character.
template <size_t N>
void settle_text(char (&buf)[N]) {
  // The last byte is cut first so that building t cannot read past the buffer. The text then goes
  // back through a separate string, as source and target would otherwise be the same memory.
  buf[N - 1] = 0;
  std::string t(buf);
  plat_copy_bounded(buf, N, t);
}

// Start-up queries of the accepted readers, loaders and savers.
void query_suffixes() {
  PluginReaderSlots& r = plugin_registry.read;
  for (int s = 0; s < r.count; ++s) {
    if (!r.module[s]) continue;
    // The buffer starts zeroed, so a module that writes nothing gets an empty suffix and matches
    // no file. SUFFIX is the only probe word of this kind, so an accepted module has the entry and
    // it needs no null test.
    char buf[PLUGIN_SUFFIX_SIZE] = {};
    r.suffix_entry[s](buf);
    settle_text(buf);
    memcpy(r.suffix[s], buf, sizeof buf);
    if (r.path_colour_entry[s]) {
      int count = 0;
      int colour[PLUGIN_PATH_COLOURS] = {};
      r.path_colour_entry[s](&count, colour);
      // The table holds ten colours, whatever count the module claims.
      r.path_colour_count[s] = count < 0 ? 0 : count > PLUGIN_PATH_COLOURS ? PLUGIN_PATH_COLOURS : count;
      memcpy(r.path_colour[s], colour, sizeof colour);
    }
  }
  auto suffixes = [](int count, void* const* module, milvex_suffix_fn const* entry,
                     char (*suffix)[PLUGIN_SUFFIX_SIZE]) {
    for (int s = 0; s < count; ++s) {
      if (!module[s]) continue;
      char buf[PLUGIN_SUFFIX_SIZE] = {};
      entry[s](buf);
      settle_text(buf);
      memcpy(suffix[s], buf, sizeof buf);
    }
  };
  suffixes(plugin_registry.load.count, plugin_registry.load.module, plugin_registry.load.suffix_entry,
           plugin_registry.load.suffix);
  suffixes(plugin_registry.save.count, plugin_registry.save.module, plugin_registry.save.suffix_entry,
           plugin_registry.save.suffix);
}

// Null means either an optional INIT that the module lacks or a kind without slots; call_init
// takes null as consent.
milvex_init_fn slot_init(PluginKind kind, int s) {
  switch (kind) {
    case PLUGIN_READ: return plugin_registry.read.init[s];
    case PLUGIN_SIM: return plugin_registry.sim.init[s];
    case PLUGIN_LOAD: return plugin_registry.load.init[s];
    case PLUGIN_MOD: return plugin_registry.mod.init[s];
    case PLUGIN_SAVE: return plugin_registry.save.init[s];
    default: return nullptr;
  }
}

milvex_free_fn slot_free(PluginKind kind, int s) {
  switch (kind) {
    case PLUGIN_READ: return plugin_registry.read.free_entry[s];
    case PLUGIN_SIM: return plugin_registry.sim.free_entry[s];
    case PLUGIN_LOAD: return plugin_registry.load.free_entry[s];
    case PLUGIN_MOD: return plugin_registry.mod.free_entry[s];
    case PLUGIN_SAVE: return plugin_registry.save.free_entry[s];
    default: return nullptr;
  }
}

// Readers, loaders and savers give their name through KIND, SIM and MOD modules through MENUITEM;
// both share one signature.
milvex_name_fn slot_name_entry(PluginKind kind, int s) {
  switch (kind) {
    case PLUGIN_READ: return plugin_registry.read.kind[s];
    case PLUGIN_SIM: return plugin_registry.sim.menu_item_entry[s];
    case PLUGIN_LOAD: return plugin_registry.load.kind[s];
    case PLUGIN_MOD: return plugin_registry.mod.menu_item_entry[s];
    case PLUGIN_SAVE: return plugin_registry.save.kind[s];
    default: return nullptr;
  }
}

// INIT with a fresh copy of the window handle: false when the module refused.
bool call_init(milvex_init_fn init, PlatWindow window) {
  if (!init) return true;
  // The module answers through the pointer, and writing 0 refuses. It sees only this copy, so a
  // changed value does not reach the next module.
  int io = window;
  init(&io);
  return io != 0;
}

// A module that refused at INIT: unloaded, its handle 0, its count unchanged.
void drop_slot(PluginKind kind, int s) {
  PluginSlotsBase* b = plugin_slots(kind);
  app_trace(std::string("plug-in of kind ") + plugin_entry_prefix(kind) + " slot " + std::to_string(s) +
            " refused at INIT and was unloaded");
  plat_dynlib_close(b->module[s]);
  // Later slots keep their numbers, so command ids built from the slot stay right. The slot's
  // entry pointers still hold addresses in the unloaded module, which is why callers must test
  // module[s] before they call any of them.
  b->module[s] = nullptr;
}

// The position counts within the submenu at index top. Caption, command and flags are stored in
// keep even when there is no such submenu; keep may be null.
void add_menu_item(PlatMenu menu, int top, int position, uint32_t flags, int command, const std::string& caption,
                   PluginMenuItem* keep) {
  PlatMenu sub = plat_get_sub_menu(menu, top);
  if (sub) plat_insert_menu(sub, static_cast<uint32_t>(position), PLAT_MF_BYPOSITION | PLAT_MF_STRING | flags,
                            static_cast<uintptr_t>(command), caption);
  if (keep) *keep = PluginMenuItem{caption, command, flags};
}

void clear_slotted(PluginKind kind) {
  switch (kind) {
    case PLUGIN_READ: {
      // The active reader is carried over the reset, so this function alone does not change the
      // choice; plugin_unload_all sets it to -1 at its end.
      int active = plugin_registry.read.active_reader;
      plugin_registry.read = PluginReaderSlots();
      plugin_registry.read.active_reader = active;
      break;
    }
    case PLUGIN_SIM: plugin_registry.sim = PluginSimSlots(); break;
    case PLUGIN_LOAD: plugin_registry.load = PluginLoadSlots(); break;
    case PLUGIN_MOD: plugin_registry.mod = PluginModSlots(); break;
    case PLUGIN_SAVE: plugin_registry.save = PluginSaveSlots(); break;
    default: break;
  }
}

}  // namespace

std::string plugin_module_folder() {
  if (!plugin_host_options.folder_override.empty()) return plugin_host_options.folder_override;
  std::string exe = plat_program_path();
  // A program path that is not absolute gives no folder, since its directory would depend on the
  // current one.
  if (exe.empty() || exe[0] != '/') return "";
  return plat_dir_name(exe);
}

void plugin_load_all() {
  // Loading twice must not leak the earlier handles.
  plugin_unload_all();
  plugin_free_calls = 0;
  freed = false;
  if (plugin_host_options.system_search) {
    for (const std::string& item : plat_dynlib_unsafe_search_items(getenv("LD_LIBRARY_PATH")))
      app_trace("plug-in search: LD_LIBRARY_PATH item \"" + item +
                "\" skipped (it would be read from the current folder); its absolute items are searched one by one");
  }
  // The cast relies on the slotted kinds being consecutive in PluginKind, from PLUGIN_READ to
  // PLUGIN_SAVE.
  for (int k = PLUGIN_READ; k <= PLUGIN_SAVE; ++k) {
    PluginKind kind = static_cast<PluginKind>(k);
    PluginSlotsBase* b = plugin_slots(kind);
    const char* const* names = plugin_module_names(kind);
    // Slots fill without gaps in the order of the names: if names 0 and 2 are accepted and name 1
    // is not, they take slots 0 and 1. Once the slots are full, the remaining names are not tried.
    for (int i = 0; names[i] && b->count < PLUGIN_SLOTS; ++i) {
      FoundModule m;
      if (!load_module(kind, names[i], &m)) continue;
      bind_slot(kind, b->count, m);
      ++b->count;
      // Holds the slot plus one, as the count was already raised: if the second name is the first
      // accepted, slot_by_name[1] becomes 1 for slot 0.
      if (kind == PLUGIN_MOD && i < 4) plugin_registry.mod.slot_by_name[i] = b->count;
    }
  }
  for (PluginKind kind : {PLUGIN_NCCOM, PLUGIN_EDITOR, PLUGIN_SYNC}) {
    FoundModule m;
    if (load_module(kind, plugin_module_names(kind)[0], &m)) bind_single(kind, m);
  }
  // Suffixes are asked for at once, before any INIT, so a module must answer SUFFIX and PATHCOLOR
  // without having been initialised.
  query_suffixes();
  app_install_plugin_model_hooks();
}

void plugin_init_all(PlatWindow window, PlatMenu menu, int english_ui) {
  if (window) plat_set_focus(window);
  const bool english = english_ui != 0;
  for (int k = PLUGIN_READ; k <= PLUGIN_SAVE; ++k) {
    PluginKind kind = static_cast<PluginKind>(k);
    PluginSlotsBase* b = plugin_slots(kind);
    for (int s = 0; s < b->count && s < PLUGIN_SLOTS; ++s) {
      if (!b->module[s]) continue;
      if (!call_init(slot_init(kind, s), window)) {
        // A refused module is not asked for its name and gets no menu item.
        drop_slot(kind, s);
        continue;
      }
      // A copy of the flag: a module cannot switch the program's language.
      int flag = english_ui;
      char name[PLUGIN_NAME_SIZE] = {};
      if (milvex_name_fn entry = slot_name_entry(kind, s)) entry(&flag, name);
      settle_text(name);
      memcpy(b->name[s], name, sizeof name);
      if (kind == PLUGIN_SIM) {
        std::string caption = b->name[s];
        // The key hint goes only into the menu caption; the stored name stays plain. Slots above 1
        // get no hint.
        if (s == 0) caption += english ? " or F8" : " or F8キー";
        if (s == 1) caption += english ? " or F9" : " or F9キー";
        // Place and command both follow the slot: slot 1 asks for position 7 and CMD_SIM_PLUGIN_1
        // + 1, even when slot 0 was dropped. The command number thus leads back to the slot.
        add_menu_item(menu, 2, 6 + s, PLAT_MF_GRAYED, CMD_SIM_PLUGIN_1 + s, caption,
                      &plugin_registry.sim.menu_item[s]);
      } else if (kind == PLUGIN_MOD) {
        add_menu_item(menu, 1, 13 + s, PLAT_MF_GRAYED, CMD_WORK_MOD_PLUGIN_1 + s, b->name[s],
                      &plugin_registry.mod.menu_item[s]);
      }
    }
  }
  PluginNccom& n = plugin_registry.nccom;
  if (n.module) {
    if (!call_init(n.init, window)) {
      app_trace("plug-in " + plat_dynlib_file_name("kvnccom") + " refused at INIT and was unloaded");
      plat_dynlib_close(n.module);
      // The whole record is reset, not just the handle, so no entry pointer into the unloaded
      // module is left.
      n = PluginNccom();
    } else {
      add_menu_item(menu, 3, 0, PLAT_MF_ENABLED, CMD_TOGGLE_NCCOM_PLUGIN,
                    english ? "Disable kvnccom.dll(&N)" : "kvnccom.dllの無効化(&N)", nullptr);
    }
  }
  PluginSync& y = plugin_registry.sync;
  if (y.module && !call_init(y.init, window)) {
    app_trace("plug-in " + plat_dynlib_file_name("kvsync") + " refused at INIT and was unloaded");
    plat_dynlib_close(y.module);
    y = PluginSync();
  }
  app_update_sync_cells();
  if (window && menu) plat_draw_menu_bar(window);
}

// Calls FREE only; the modules stay loaded until plugin_unload_all, which must come later because
// the entries live inside them. The editor module has no FREE entry and is left out.
void plugin_free_all() {
  // The window is destroyed once; a second call (a loop that ended without the
  // destroy message) must not free the modules twice.
  if (freed) return;
  // Set before the calls, so a FREE that leads back here finds nothing to do.
  freed = true;
  for (int k = PLUGIN_READ; k <= PLUGIN_SAVE; ++k) {
    PluginKind kind = static_cast<PluginKind>(k);
    PluginSlotsBase* b = plugin_slots(kind);
    for (int s = 0; s < b->count && s < PLUGIN_SLOTS; ++s) {
      if (!b->module[s]) continue;
      if (milvex_free_fn f = slot_free(kind, s)) {
        f();
        ++plugin_free_calls;
      }
    }
  }
  if (plugin_registry.nccom.module && plugin_registry.nccom.free_entry) {
    plugin_registry.nccom.free_entry();
    ++plugin_free_calls;
  }
  if (plugin_registry.sync.module && plugin_registry.sync.free_entry) {
    plugin_registry.sync.free_entry();
    ++plugin_free_calls;
  }
}

// Closes the handles and resets the records without calling FREE. Dropped slots and absent modules
// hand a null handle to plat_dynlib_close, so that function must go on accepting null.
void plugin_unload_all() {
  for (int k = PLUGIN_READ; k <= PLUGIN_SAVE; ++k) {
    PluginKind kind = static_cast<PluginKind>(k);
    PluginSlotsBase* b = plugin_slots(kind);
    for (int s = 0; s < b->count && s < PLUGIN_SLOTS; ++s) plat_dynlib_close(b->module[s]);
    clear_slotted(kind);
  }
  plat_dynlib_close(plugin_registry.nccom.module);
  plugin_registry.nccom = PluginNccom();
  plat_dynlib_close(plugin_registry.editor.module);
  plugin_registry.editor = PluginEditor();
  plat_dynlib_close(plugin_registry.sync.module);
  plugin_registry.sync = PluginSync();
  // The reader slot chosen for an NC program is gone with its module.
  plugin_registry.read.active_reader = -1;
}

void plugin_unload_editor() {
  if (plugin_registry.editor.module) plat_dynlib_close(plugin_registry.editor.module);
  plugin_registry.editor = PluginEditor();
  // The module's EXECOPTION may have rewritten the option: the file's value returns.
  editor_settings.option = plat_ini_get_string(app_state.ini_path, "ExecEditor", "EXEC_OPTION", "%1", 257);
}

// ---- Suffixes and filter lists ------------------------------------------------------

namespace {

// Compares the last n bytes of the name with item, folding only A to Z; other bytes, UTF-8 ones
// included, must match exactly. The item need not end after n bytes, so it can point into the
// middle of a list.
bool ends_with_ci(const char* begin, const char* end, const char* item, size_t n) {
  if (static_cast<size_t>(end - begin) < n) return false;
  const char* p = end - n;
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(p[i]), b = static_cast<unsigned char>(item[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

int plugin_match_suffix(const void* module, const char* name_begin, const char* name_end, const char* suffix) {
  if (!module || !name_end || !suffix) return 0;
  if (!name_begin) name_begin = name_end;
  // A module that names no suffix reads no file by its name: an empty text
  // would otherwise claim every name (every STL load would go to it).
  if (!*suffix) return 0;
  const char* item = suffix;
  while (true) {
    const char* semi = strchr(item, ';');
    size_t n = semi ? static_cast<size_t>(semi - item) : strlen(item);
    // An empty item of a list (".cls;") would match every name: it matches none.
    if (n > 0 && ends_with_ci(name_begin, name_end, item, n)) return 1;
    if (!semi) return 0;
    item = semi + 1;
  }
}

int plugin_match_suffix(const void* module, const std::string& name, const char* suffix) {
  return plugin_match_suffix(module, name.data(), name.data() + name.size(), suffix);
}

// Turns a suffix text into a file pattern and returns its length in bytes. A single suffix gets
// one star in front, so .nc becomes *.nc; an empty or null one becomes a lone star.
int plugin_make_filter_pattern(std::string* out, const char* suffix) {
  out->clear();
  if (!suffix) suffix = "";
  if (!strchr(suffix, ';')) {
    *out = std::string("*") + suffix;
  } else {
    // In a list the star is placed before each dot, not before each item: .cls;.nc becomes
    // *.cls;*.nc, and an item without a dot gets no star.
    for (const char* p = suffix; *p; ++p) {
      if (*p == '.') {
        *out += "*.";
      } else {
        *out += *p;
      }
    }
  }
  return static_cast<int>(out->size());
}

// Builds a filter list of name, NUL, pattern, NUL for each loaded module, with one more NUL to
// close it. The base must therefore end with the NUL of its own last pattern, without the closing
// one. With no module loaded the result is base plus the closing NUL.
std::string plugin_append_filters(const std::string& base, int count, void* const* module,
                                  const char (*name)[PLUGIN_NAME_SIZE], const char (*suffix)[PLUGIN_SUFFIX_SIZE]) {
  std::string out = base;
  if (count > PLUGIN_SLOTS) count = PLUGIN_SLOTS;
  for (int s = 0; s < count; ++s) {
    if (!module[s]) continue;
    std::string n(name[s], strnlen(name[s], PLUGIN_NAME_SIZE));
    std::string suf(suffix[s], strnlen(suffix[s], PLUGIN_SUFFIX_SIZE));
    std::string pattern;
    plugin_make_filter_pattern(&pattern, suf.c_str());
    out += n;
    // push_back adds a real NUL; appending it as a string literal would add nothing, since a C
    // string ends there.
    out.push_back('\0');
    out += pattern;
    out.push_back('\0');
  }
  out.push_back('\0');
  return out;
}
