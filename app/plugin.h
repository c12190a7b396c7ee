// The plug-in host's calls that the shell makes: choosing the reader of a
// program, the path pens and the tool data exchanged with modules. The records
// live in config/plugins.h.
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

// Plug-in tool form to a tool record (the scalar values were written into rec
// by the entry; the pairs carry the rest).
void cut_import_plugin_tool(ToolRecord* rec, const float corner[2], const float bottom[2], const float side[2],
                            const float extra[2]);
void cut_import_plugin_length(ToolLengthRecord* rec, const float triple[3]);
// A tool record to the plug-in form (code, the pairs; the scalars are the record's).
void cut_export_plugin_tool(const ToolRecord& rec, int32_t* code, float corner[2], float side[2], float extra[2]);
void cut_export_plugin_length(const ToolLengthRecord& rec, float triple[3]);
// The derived values of a tool record by its kind.
void cut_derive_tool_dimensions(ToolRecord* rec);
// Per NC block (the interpreter's current block text): asks the NC-communication module.
void cut_exchange_plugin_tool();
// The whole NC program (app_state.nc_path) to the NC-communication module.
void cut_exchange_plugin_tool_f();
// At the start of a run through the active reader module: opens the program
// and takes its tool and start point.
void cut_open_reader_plugin_tool();
// The plug-in part of every NC selection: a temporary tool of the previous
// program is dropped (the tool table read again), the NC-communication
// module's per-program state reset and, while it is on, asked for the tools
// of the new program.
void app_plugin_nc_selected();
// Menu command 32931: switches the NC-communication module's exchange.
void app_toggle_nccom_plugin(PlatWindow window);
