// The plugins room (app/plugins/): the plug-in host (plugin_host.h: loading,
// binding and freeing the modules), the shell's calls into the modules (this
// header) and the bridge to the external editor (editor.h). It uses only the
// services.
//
// The plug-in host's calls that the shell makes: choosing the reader of a
// program, the path pens and the shell's part of the tool data exchanged with
// modules. The records live in config/plugins.h, the tool exchange itself in
// nc/plugin_tool.h.
#pragma once

#include <cstdint>
#include <string>

#include "config/plugins.h"
#include "platform/handles.h"

// The NC source of a program: the slot of the first loaded reader whose
// suffix the path ends with (its PATH entry present), else -1 for the
// built-in line source. Does not change the registry.
int plugin_reader_for(const std::string& nc_path);
// Chooses the NC source for a newly selected program: a reader that was
// active is closed (CLOSE) and active_reader becomes plugin_reader_for(path).
void plugin_choose_reader(const std::string& nc_path);
// The tool-tip path pens of the element the active reader delivered last:
// its slot's pens in the element's colour index, when the reader gave path
// colours and the index is one of them; nullptr otherwise.
struct PathPens;
const PathPens* app_reader_path_pens();

// The plug-in part of every NC selection: a temporary tool of the previous
// program is dropped (the tool table read again), the NC-communication
// module's per-program state reset and, while it is on, asked for the tools
// of the new program.
void app_plugin_nc_selected();
// Menu command 32931: switches the NC-communication module's exchange.
void app_toggle_nccom_plugin(PlatWindow window);

// ---- Work-load and work-save plug-ins ---------------------------------------------------

// The slot (0..2) of the first loaded work-load plug-in whose suffix the name
// ends with; -1 when none.
int app_plugin_load_slot(const std::string& path);
// The same for the work-save plug-ins.
int app_plugin_save_slot(const std::string& path);
// Lets the reference and merge model loader read files through the work-load
// plug-ins (called when the modules are loaded).
void app_install_plugin_model_hooks();
