// The work-modification plug-in commands (32911..32913): the module of the
// slot changes the work grid in place.
#pragma once

#include <string>

#include "app/plugins/plugin.h"
#include "platform/handles.h"

// ---- Work-load and work-save plug-ins ---------------------------------------------------


enum AppPluginLoadResult {
  APP_PLUGIN_LOAD_FAILED = -1,    // a message was shown (or logged); the work may be gone
  APP_PLUGIN_LOAD_CANCELLED = 0,  // the module declined (PARAMETER, a negative pitch); nothing changed
  APP_PLUGIN_LOAD_DONE = 1,
};
// The work-load plug-in of the slot reads path: PARAMETER, STARTPOINT,
// GETWORKSIZE, the grid allocated for its box and LOADWORK into it; a tilted
// load goes through a temporary model file. The control point follows the
// module's start mode. The caller finishes the load (undo copy, filters).
int app_load_work_by_plugin(PlatWindow window, int slot, const std::string& path, int tilted);
// The work-save plug-in of the slot writes the work to path: PARAMETER,
// GETBASICMODEL with the reference grid, GETSAVELEVEL, SAVEWORK. 1 when the
// module was given the work. An unattended save shows no message.
int app_save_work_by_plugin(PlatWindow window, int slot, const std::string& path, int unattended);

// ---- Work-modification plug-ins ---------------------------------------------------------

// -X<module>[digit] of the command line, the cursor on the letter behind the
// X: 0 when the word is no modification module's name (cursor unchanged);
// else the cursor moves behind it, StartupOptions.mod_plugin_slot becomes
// the slot in which that module file was loaded (APP_MOD_PLUGIN_MISSING when
// it was not) and automatic mode is set. 1 then.
int app_take_mod_plugin_switch(const char** cursor);
// mod_plugin_slot of a module named on the command line that is not loaded:
// its command (32910 + this) logs that the job could not be done and keeps
// the unmodified work from being saved.
constexpr int APP_MOD_PLUGIN_MISSING = 4;
extern std::string app_mod_plugin_missing_name;  // "libkvmod2.so" of that request

// Runs the modification module of slot command - 32911 on the work.
void app_modify_work_by_plugin(PlatWindow window, int command);
// 1 when the command is one of the modification plug-in commands or the
// NC-communication switch 32931 (it was handled).
int app_on_plugin_command(PlatWindow window, int command);

// ---- The external editor's commands ------------------------------------------------------

// Command 32813 and key E: the chosen NC program in the external editor (only
// with the built-in reader; a reader plug-in's program is not a text file).
void app_open_nc_in_editor(PlatWindow window);
// Keys Ctrl+F1 (settings file), F2 (arbor file and tool table; Ctrl: the report
// template), F3 (controller) and F4 (machine) in their configured editors.
// 1 when the key is one of them.
int app_on_editor_key(PlatWindow window, int key, int ctrl);
// The NC selection's end: in interactive mode with [ExecEditor] SELECT OPEN
// the program is opened in the editor (command 32813, sent).
void app_follow_selection_in_editor(PlatWindow window);
