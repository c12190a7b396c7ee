// Plug-in modules: the kinds, the module files looked for, their entry names
// and the registry of accepted modules. Loading and calling belong to the
// plug-in host; this header names what the rest of the system relies on.
#pragma once

#include <string>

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

// The reader's PATH entry: line number, motion, a triple the system does not read,
// end point, arc centre, plane, feed, a value passed on to the simulation
// plug-in, a path colour index and the result flag (0 = input ended).
using PluginReadPathFn = void (*)(int* line, int* motion, double* unused, double* end, double* centre,
                                  int* plane, double* feed, double* pass_through, int* colour,
                                  int* result);
using PluginReadTotalFn = void (*)(char* nc_path, int* total);

struct PluginReaderSlots {
  int count = 0;                              // accepted readers 0..3
  void* module[PLUGIN_SLOTS] = {};            // module handles, nullptr = empty slot
  PluginReadPathFn path[PLUGIN_SLOTS] = {};   // KVREADPATH
  PluginReadTotalFn total_block[PLUGIN_SLOTS] = {};  // KVREADTOTALBLOCK (optional)
  char name[PLUGIN_SLOTS][PLUGIN_NAME_SIZE] = {};
  char suffix[PLUGIN_SLOTS][PLUGIN_SUFFIX_SIZE] = {};
  int path_colour_count[PLUGIN_SLOTS] = {};
  int path_colour[PLUGIN_SLOTS][PLUGIN_PATH_COLOURS] = {};
  int active_reader = -1;  // slot of the reader chosen for the NC program, -1 built-in line source
};

struct PluginRegistry {
  PluginReaderSlots read;
  void* single_module[PLUGIN_KINDS] = {};  // nccom, editor and sync modules (nullptr = absent)
  int nccom_enabled = 1;   // the NC-communication module is offered NC data only while 1
  int sync_accepted = 1;   // the GET and PUT panels act only while 1
};
extern PluginRegistry plugin_registry;

// The active reader's PATH entry, or nullptr when the built-in line source reads.
PluginReadPathFn plugin_active_read_path();
// True when the active reader has a TOTALBLOCK entry (progress is counted per element).
bool plugin_active_reader_counts_blocks();
