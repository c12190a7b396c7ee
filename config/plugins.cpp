/*
 * Holds the plug-in registry, the tables that say which module files and entry names belong to
 * each kind, and the calls into the active NC reader. The table functions turn a kind into names
 * and touch no registry state. The reader functions all go through plugin_active_read_path, which
 * checks the slot index and the module handle before an entry pointer is used. When it yields
 * nullptr, they treat the built-in line source as active.
 */
#include "config/plugins.h"

PluginRegistry plugin_registry;

namespace {

// A slotted kind has four candidate names but only PLUGIN_SLOTS (3) places, so a name's position
// here is not its slot number.
const char* const kReadModules[] = {"kvread", "kvread1", "kvread2", "kvread3", nullptr};
const char* const kSimModules[] = {"kvsim", "kvsim1", "kvsim2", "kvsim3", nullptr};
const char* const kLoadModules[] = {"kvload", "kvload1", "kvload2", "kvload3", nullptr};
const char* const kModModules[] = {"kvmod", "kvmod1", "kvmod2", "kvmod3", nullptr};
const char* const kSaveModules[] = {"kvsave", "kvsave1", "kvsave2", "kvsave3", nullptr};
const char* const kNccomModules[] = {"kvnccom", nullptr};
const char* const kEditorModules[] = {"kveditor", nullptr};
const char* const kSyncModules[] = {"kvsync", nullptr};

// Indexed directly by PluginKind, so the order must follow that enum.
const char* const kPrefixes[PLUGIN_KINDS] = {"KVREAD", "KVSIM",    "KVLOAD",   "KVMOD",
                                             "KVSAVE", "KVNCCOM", "KVEDITOR", "KVSYNC"};

// Each word list keeps the order of its word enum in the header: READ_PATH is 10, and "PATH" is
// element 10 here. Insert or move a word in both places, and keep the closing nullptr.
const char* const kReadWords[] = {"SUFFIX", "INIT", "KIND", "PATHCOLOR", "TOTALBLOCK", "OPEN", "TOOL",
                                  "TOOLLEN", "ARBOR", "STARTPOINT", "PATH", "CLOSE", "FREE", nullptr};
const char* const kSimWords[] = {"MENUITEM", "INIT", "PARAMETER", "PATHTYPE", "GETWORK", "START",
                                 "GETTOOL", "GETTOOLLEN", "GETARBOR", "CUTWORK", "END", "FREE", nullptr};
const char* const kLoadWords[] = {"SUFFIX", "INIT", "KIND", "PARAMETER", "STARTPOINT", "GETWORKSIZE",
                                  "LOADWORK", "FREE", nullptr};
const char* const kModWords[] = {"MENUITEM", "INIT", "PARAMETER", "GETBASICMODEL", "MODWORK", "FREE",
                                 nullptr};
const char* const kSaveWords[] = {"SUFFIX", "INIT", "KIND", "PARAMETER", "GETBASICMODEL", "GETSAVELEVEL",
                                  "SAVEWORK", "FREE", nullptr};
const char* const kNccomWords[] = {"INIT", "TOOL", "TOOLLEN", "ARBOR", "TOOLF", "TOOLLENF", "ARBORF",
                                   "FREE", nullptr};
const char* const kEditorWords[] = {"FINDWINDOW", "EXECPROGRAM", "EXECOPTION", "TOP", "DOWN2", "DOWN",
                                    "JUMP2", "JUMP", "EXIT", nullptr};
const char* const kSyncWords[] = {"INIT", "GETNAME", "GET", "PUT", "FREE", nullptr};

}  // namespace

const char* const* plugin_module_names(PluginKind kind) {
  switch (kind) {
    case PLUGIN_READ: return kReadModules;
    case PLUGIN_SIM: return kSimModules;
    case PLUGIN_LOAD: return kLoadModules;
    case PLUGIN_MOD: return kModModules;
    case PLUGIN_SAVE: return kSaveModules;
    case PLUGIN_NCCOM: return kNccomModules;
    case PLUGIN_EDITOR: return kEditorModules;
    case PLUGIN_SYNC: return kSyncModules;
    default: return nullptr;
  }
}

const char* plugin_entry_prefix(PluginKind kind) {
  if (kind < 0 || kind >= PLUGIN_KINDS) return "";
  return kPrefixes[kind];
}

const char* const* plugin_entry_words(PluginKind kind) {
  switch (kind) {
    case PLUGIN_READ: return kReadWords;
    case PLUGIN_SIM: return kSimWords;
    case PLUGIN_LOAD: return kLoadWords;
    case PLUGIN_MOD: return kModWords;
    case PLUGIN_SAVE: return kSaveWords;
    case PLUGIN_NCCOM: return kNccomWords;
    case PLUGIN_EDITOR: return kEditorWords;
    case PLUGIN_SYNC: return kSyncWords;
    default: return nullptr;
  }
}

// PLUGIN_READ with "PATH" gives "KVREADPATH", or "_KVREADPATH" when underscored; a null word
// leaves just the prefix.
std::string plugin_entry_name(PluginKind kind, const char* word, bool underscored) {
  std::string name = underscored ? "_" : "";
  name += plugin_entry_prefix(kind);
  name += word ? word : "";
  return name;
}

PluginSlotsBase* plugin_slots(PluginKind kind) {
  switch (kind) {
    case PLUGIN_READ: return &plugin_registry.read;
    case PLUGIN_SIM: return &plugin_registry.sim;
    case PLUGIN_LOAD: return &plugin_registry.load;
    case PLUGIN_MOD: return &plugin_registry.mod;
    case PLUGIN_SAVE: return &plugin_registry.save;
    default: return nullptr;
  }
}

// Relies on the five slotted kinds being the contiguous enum values 0 to 4, the same ones
// plugin_slots answers for.
bool plugin_kind_has_slots(PluginKind kind) { return kind >= PLUGIN_READ && kind <= PLUGIN_SAVE; }

PluginReadPathFn plugin_active_read_path() {
  const PluginReaderSlots& r = plugin_registry.read;
  if (r.active_reader < 0 || r.active_reader >= PLUGIN_SLOTS) return nullptr;
  // The handle is tested rather than count, because a module refused by INIT loses its handle
  // while count stays.
  if (!r.module[r.active_reader]) return nullptr;
  return r.path[r.active_reader];
}

bool plugin_active_reader_counts_blocks() {
  const PluginReaderSlots& r = plugin_registry.read;
  // Must come first: active_reader can be -1, which would index before the array.
  if (!plugin_active_read_path()) return false;
  return r.total_block[r.active_reader] != nullptr;
}

int plugin_reader_total_blocks(const std::string& nc_path, uint32_t* total) {
  if (!plugin_active_read_path()) return -1;
  const PluginReaderSlots& r = plugin_registry.read;
  PluginReadTotalFn fn = r.total_block[r.active_reader];
  if (!fn) return 0;
  // The entry receives a writable buffer, so it works on a copy and the caller's path stays
  // unchanged.
  std::string copy = nc_path;
  int count = 0;
  fn(copy.data(), &count);
  *total = count > 0 ? static_cast<uint32_t>(count) : 1u;
  return 1;
}

bool plugin_active_reader_has_start_point() {
  if (!plugin_active_read_path()) return false;
  return plugin_registry.read.start_point[plugin_registry.read.active_reader] != nullptr;
}

void plugin_close_active_reader() {
  if (!plugin_active_read_path()) return;
  const PluginReaderSlots& r = plugin_registry.read;
  // CLOSE may be absent even when PATH exists, so it has its own check; active_reader stays
  // selected afterwards.
  if (r.close[r.active_reader]) r.close[r.active_reader]();
}
