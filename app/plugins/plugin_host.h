// The plug-in host: loads the modules at start-up, accepts or rejects them,
// lets them initialise with the main window and add their menu items, frees
// and unloads them at the end; the suffix test and the filter lists of the
// file dialogs.
#pragma once

#include <string>

#include "app/plugins/plugin.h"
#include "platform/handles.h"

// Where modules are looked for. The folder is the program's own folder (from
// the executable's path) unless a test names another; the system's library
// search follows when system_search is set. The current folder is never read.
struct PluginHostOptions {
  std::string folder_override;  // "" = the program folder
  bool system_search = true;
};
extern PluginHostOptions plugin_host_options;

// The folder modules are loaded from (ends in '/'; "" when unknown).
std::string plugin_module_folder();

// Loads the modules and makes the start-up queries (SUFFIX, PATHCOLOR).
void plugin_load_all();
// Lets every accepted module initialise with the main window and adds the
// simulation, modification and NC-communication menu items. english_ui is
// passed to the modules by address.
void plugin_init_all(PlatWindow window, PlatMenu menu, int english_ui);
// Calls every loaded module's FREE entry (once per load).
void plugin_free_all();
// Unloads every module and clears the registry's handles and entries.
void plugin_unload_all();
// Unloads the editor module and reads [ExecEditor] EXEC_OPTION again.
void plugin_unload_editor();

// 1 when module is not nullptr and the name ending at name_end ends (ASCII
// case-insensitively) with the suffix or one of its ';'-separated items; an
// empty suffix (or an empty item) matches no name. name_begin bounds the
// comparison.
int plugin_match_suffix(const void* module, const char* name_begin, const char* name_end, const char* suffix);
int plugin_match_suffix(const void* module, const std::string& name, const char* suffix);
// The dialog filter pattern of a suffix text: "*" + text, or for a ';'-list the
// list with every '.' replaced by "*.". Returns its length.
int plugin_make_filter_pattern(std::string* out, const char* suffix);
// The base filter list (description and pattern pairs, each closed by a NUL,
// without the final extra NUL) followed by one pair per loaded module below
// count (its name and its pattern), then a final NUL.
std::string plugin_append_filters(const std::string& base, int count, void* const* module,
                                  const char (*name)[PLUGIN_NAME_SIZE], const char (*suffix)[PLUGIN_SUFFIX_SIZE]);

// Number of FREE calls made since the modules were loaded (tests and the
// shut-down trace read it).
extern int plugin_free_calls;
