// The work-modification plug-in commands (32911..32913): the module of the
// slot changes the work grid in place.
#pragma once

#include "platform/handles.h"

// Runs the modification module of slot command - 32911 on the work.
void app_modify_work_by_plugin(PlatWindow window, int command);
// 1 when the command is one of the modification plug-in commands (it was handled).
int app_on_plugin_command(PlatWindow window, int command);

// ---- The external editor's commands ------------------------------------------------------

// Command 32813 and key E: the chosen NC program in the external editor (only
// with the built-in reader; a reader plug-in's program is not a text file).
void app_open_nc_in_editor(PlatWindow window);
// Keys Ctrl+F1 (settings file), F2 (arbor file and tool table; Ctrl: the report
// template), F3 (controller) and F4 (machine) in their configured editors.
// 1 when the key is one of them.
int app_on_editor_key(PlatWindow window, int key, int ctrl);
