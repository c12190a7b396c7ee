// Plug-in modules: the kinds, the module files looked for, their entry names,
// the registry of accepted modules and the calls into the active reader that
// the interpreter makes. Loading modules belongs to the plug-in host in the shell.
#pragma once

#include <cstdint>
#include <string>

#define MILVEX_PLUGIN_NO_PROTOTYPES
#include "sdk/milvex_plugin.h"
#include "platform/handles.h"

enum PluginKind {
  PLUGIN_READ = 0,    // NC reader: delivers the program element by element
  PLUGIN_SIM = 1,     // simulation: cuts the work grid itself
  PLUGIN_LOAD = 2,    // work load: box, pitch and grid of a work file
  PLUGIN_MOD = 3,     // work modification in place
  PLUGIN_SAVE = 4,    // work save
  PLUGIN_NCCOM = 5,   // NC communication: tool data per block or per file
  PLUGIN_EDITOR = 6,  // external editor driver
  PLUGIN_SYNC = 7,    // offset exchange with the machine
  PLUGIN_KINDS = 8,
};

constexpr int PLUGIN_SLOTS = 3;           // accepted modules of a multi-module kind
constexpr int PLUGIN_NAME_SIZE = 50;
constexpr int PLUGIN_SUFFIX_SIZE = 10;
constexpr int PLUGIN_PATH_COLOURS = 10;

// Module base names tried for a kind, in loading order (nullptr ends the list).
const char* const* plugin_module_names(PluginKind kind);
// The prefix of every entry of the kind ("KVREAD", "KVSIM", ...).
const char* plugin_entry_prefix(PluginKind kind);
// The entry words of a kind ("SUFFIX", "PATH", ...; nullptr ends the list).
const char* const* plugin_entry_words(PluginKind kind);
// The exported name of an entry: prefix + word, with a leading '_' for modules
// that export underscored names.
std::string plugin_entry_name(PluginKind kind, const char* word, bool underscored);
// True when the kind keeps up to three modules (read, sim, load, mod, save).
bool plugin_kind_has_slots(PluginKind kind);

// Entry words of each kind, in the order of plugin_entry_words.
enum PluginReadWord {
  READ_SUFFIX, READ_INIT, READ_KIND, READ_PATHCOLOR, READ_TOTALBLOCK, READ_OPEN, READ_TOOL, READ_TOOLLEN,
  READ_ARBOR, READ_STARTPOINT, READ_PATH, READ_CLOSE, READ_FREE, READ_WORDS
};
enum PluginSimWord {
  SIM_MENUITEM, SIM_INIT, SIM_PARAMETER, SIM_PATHTYPE, SIM_GETWORK, SIM_START, SIM_GETTOOL, SIM_GETTOOLLEN,
  SIM_GETARBOR, SIM_CUTWORK, SIM_END, SIM_FREE, SIM_WORDS
};
enum PluginLoadWord {
  LOAD_SUFFIX, LOAD_INIT, LOAD_KIND, LOAD_PARAMETER, LOAD_STARTPOINT, LOAD_GETWORKSIZE, LOAD_LOADWORK,
  LOAD_FREE, LOAD_WORDS
};
enum PluginModWord { MOD_MENUITEM, MOD_INIT, MOD_PARAMETER, MOD_GETBASICMODEL, MOD_MODWORK, MOD_FREE, MOD_WORDS };
enum PluginSaveWord {
  SAVE_SUFFIX, SAVE_INIT, SAVE_KIND, SAVE_PARAMETER, SAVE_GETBASICMODEL, SAVE_GETSAVELEVEL, SAVE_SAVEWORK,
  SAVE_FREE, SAVE_WORDS
};
enum PluginNccomWord {
  NCCOM_INIT, NCCOM_TOOL, NCCOM_TOOLLEN, NCCOM_ARBOR, NCCOM_TOOLF, NCCOM_TOOLLENF, NCCOM_ARBORF, NCCOM_FREE,
  NCCOM_WORDS
};
enum PluginEditorWord {
  EDITOR_FINDWINDOW, EDITOR_EXECPROGRAM, EDITOR_EXECOPTION, EDITOR_TOP, EDITOR_DOWN2, EDITOR_DOWN,
  EDITOR_JUMP2, EDITOR_JUMP, EDITOR_EXIT, EDITOR_WORDS
};
enum PluginSyncWord { SYNC_INIT, SYNC_GETNAME, SYNC_GET, SYNC_PUT, SYNC_FREE, SYNC_WORDS };
constexpr int PLUGIN_MAX_WORDS = 13;

// The entries' argument lists come from the header plug-ins are built against.
using PluginReadPathFn = milvex_read_path_fn;
using PluginReadTotalFn = milvex_read_total_block_fn;

// Every slotted kind: accepted modules in slots 0..2 (filled in acceptance
// order, never refilled) and one entry pointer per slot and entry word
// (nullptr = entry absent). INIT may refuse a module at window creation: its
// handle then reads nullptr while count stays.
struct PluginSlotsBase {
  int count = 0;                    // accepted modules 0..3
  void* module[PLUGIN_SLOTS] = {};  // module handles, nullptr = empty slot
  bool underscored[PLUGIN_SLOTS] = {};  // entries exported with a leading '_'
  char name[PLUGIN_SLOTS][PLUGIN_NAME_SIZE] = {};  // text from KIND or MENUITEM
};

// A menu item that a simulation or modification module added.
struct PluginMenuItem {
  std::string caption;
  int command = 0;  // 0 = no item
  uint32_t state = 0;
};

struct PluginReaderSlots : PluginSlotsBase {
  milvex_suffix_fn suffix_entry[PLUGIN_SLOTS] = {};
  milvex_init_fn init[PLUGIN_SLOTS] = {};
  milvex_name_fn kind[PLUGIN_SLOTS] = {};
  milvex_read_path_colour_fn path_colour_entry[PLUGIN_SLOTS] = {};
  PluginReadTotalFn total_block[PLUGIN_SLOTS] = {};  // KVREADTOTALBLOCK (optional)
  milvex_read_open_fn open[PLUGIN_SLOTS] = {};
  milvex_read_tool_fn tool[PLUGIN_SLOTS] = {};
  milvex_read_tool_len_fn tool_len[PLUGIN_SLOTS] = {};
  milvex_read_arbor_fn arbor[PLUGIN_SLOTS] = {};
  milvex_read_start_point_fn start_point[PLUGIN_SLOTS] = {};
  PluginReadPathFn path[PLUGIN_SLOTS] = {};  // KVREADPATH
  milvex_read_close_fn close[PLUGIN_SLOTS] = {};
  milvex_free_fn free_entry[PLUGIN_SLOTS] = {};
  char suffix[PLUGIN_SLOTS][PLUGIN_SUFFIX_SIZE] = {};
  int path_colour_count[PLUGIN_SLOTS] = {};
  int path_colour[PLUGIN_SLOTS][PLUGIN_PATH_COLOURS] = {};
  int active_reader = -1;  // slot of the reader chosen for the NC program, -1 built-in line source
};

struct PluginSimSlots : PluginSlotsBase {
  milvex_name_fn menu_item_entry[PLUGIN_SLOTS] = {};
  milvex_init_fn init[PLUGIN_SLOTS] = {};
  milvex_ok_fn parameter[PLUGIN_SLOTS] = {};
  milvex_sim_path_type_fn path_type[PLUGIN_SLOTS] = {};
  milvex_sim_get_work_fn get_work[PLUGIN_SLOTS] = {};
  milvex_ok_fn start[PLUGIN_SLOTS] = {};
  milvex_sim_get_tool_fn get_tool[PLUGIN_SLOTS] = {};
  milvex_sim_get_tool_len_fn get_tool_len[PLUGIN_SLOTS] = {};
  milvex_sim_get_arbor_fn get_arbor[PLUGIN_SLOTS] = {};
  milvex_sim_cut_work_fn cut_work[PLUGIN_SLOTS] = {};
  milvex_sim_end_fn end[PLUGIN_SLOTS] = {};
  milvex_free_fn free_entry[PLUGIN_SLOTS] = {};
  PluginMenuItem menu_item[PLUGIN_SLOTS];
};

struct PluginLoadSlots : PluginSlotsBase {
  milvex_suffix_fn suffix_entry[PLUGIN_SLOTS] = {};
  milvex_init_fn init[PLUGIN_SLOTS] = {};
  milvex_name_fn kind[PLUGIN_SLOTS] = {};
  milvex_ok_fn parameter[PLUGIN_SLOTS] = {};
  milvex_load_start_point_fn start_point[PLUGIN_SLOTS] = {};
  milvex_load_get_work_size_fn get_work_size[PLUGIN_SLOTS] = {};
  milvex_load_load_work_fn load_work[PLUGIN_SLOTS] = {};
  milvex_free_fn free_entry[PLUGIN_SLOTS] = {};
  char suffix[PLUGIN_SLOTS][PLUGIN_SUFFIX_SIZE] = {};
};

struct PluginModSlots : PluginSlotsBase {
  milvex_name_fn menu_item_entry[PLUGIN_SLOTS] = {};
  milvex_init_fn init[PLUGIN_SLOTS] = {};
  milvex_ok_fn parameter[PLUGIN_SLOTS] = {};
  milvex_get_basic_model_fn get_basic_model[PLUGIN_SLOTS] = {};
  milvex_mod_mod_work_fn mod_work[PLUGIN_SLOTS] = {};
  milvex_free_fn free_entry[PLUGIN_SLOTS] = {};
  PluginMenuItem menu_item[PLUGIN_SLOTS];
  // For the files kvmod, kvmod1, kvmod2, kvmod3: the 1-based slot in which the
  // file was accepted, 0 when it was not.
  int slot_by_name[4] = {};
};

struct PluginSaveSlots : PluginSlotsBase {
  milvex_suffix_fn suffix_entry[PLUGIN_SLOTS] = {};
  milvex_init_fn init[PLUGIN_SLOTS] = {};
  milvex_name_fn kind[PLUGIN_SLOTS] = {};
  milvex_ok_fn parameter[PLUGIN_SLOTS] = {};
  milvex_get_basic_model_fn get_basic_model[PLUGIN_SLOTS] = {};
  milvex_save_get_save_level_fn get_save_level[PLUGIN_SLOTS] = {};
  milvex_save_save_work_fn save_work[PLUGIN_SLOTS] = {};
  milvex_free_fn free_entry[PLUGIN_SLOTS] = {};
  char suffix[PLUGIN_SLOTS][PLUGIN_SUFFIX_SIZE] = {};
};

struct PluginNccom {
  void* module = nullptr;
  bool underscored = false;
  milvex_init_fn init = nullptr;
  milvex_nccom_tool_fn tool = nullptr;
  milvex_nccom_tool_len_fn tool_len = nullptr;
  milvex_nccom_arbor_fn arbor = nullptr;
  milvex_nccom_tool_fn tool_f = nullptr;
  milvex_nccom_tool_len_fn tool_len_f = nullptr;
  milvex_nccom_arbor_fn arbor_f = nullptr;
  milvex_free_fn free_entry = nullptr;
};

struct PluginEditor {
  void* module = nullptr;
  bool underscored = false;
  milvex_editor_find_window_fn find_window = nullptr;
  milvex_editor_text_fn exec_program = nullptr;
  milvex_editor_text_fn exec_option = nullptr;
  milvex_editor_top_fn top = nullptr;
  milvex_editor_int_fn down2 = nullptr;
  milvex_editor_int_fn down = nullptr;
  milvex_editor_int_fn jump2 = nullptr;
  milvex_editor_int_fn jump = nullptr;
  milvex_editor_int_fn exit = nullptr;
};

struct PluginSync {
  void* module = nullptr;
  bool underscored = false;
  milvex_init_fn init = nullptr;
  milvex_sync_get_name_fn get_name = nullptr;
  milvex_sync_get_fn get = nullptr;
  milvex_sync_put_fn put = nullptr;
  milvex_free_fn free_entry = nullptr;
};

struct PluginRegistry {
  PluginReaderSlots read;
  PluginSimSlots sim;
  PluginLoadSlots load;
  PluginModSlots mod;
  PluginSaveSlots save;
  PluginNccom nccom;
  PluginEditor editor;
  PluginSync sync;
  int nccom_enabled = 1;   // the NC-communication module is offered NC data only while 1
  int sync_accepted = 1;   // the GET and PUT panels act only while 1
};
extern PluginRegistry plugin_registry;

// The shared part of a slotted kind's record (nullptr for the single kinds).
PluginSlotsBase* plugin_slots(PluginKind kind);

// The active reader's PATH entry, or nullptr when the built-in line source reads.
PluginReadPathFn plugin_active_read_path();
// True when the active reader has a TOTALBLOCK entry (progress is counted per element).
bool plugin_active_reader_counts_blocks();

// The active reader's block count for the progress display (TOTALBLOCK with a
// copy of the path): -1 when the built-in reader is active, 0 when the
// active reader has no TOTALBLOCK, else 1 with *total set.
int plugin_reader_total_blocks(const std::string& nc_path, uint32_t* total);
// CLOSE of the active reader (end of a run or of a check pass); nothing with
// the built-in reader.
void plugin_close_active_reader();
// True when the active reader offers STARTPOINT (its first block presets the start).
bool plugin_active_reader_has_start_point();
