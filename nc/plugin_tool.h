// Tool data that plug-in modules supply to the interpreter: the
// NC-communication module per NC block or per NC file, and the reader module
// at the start of a run. What they deliver goes into tool table entry 0 (the
// temporary tool) and becomes the current tool. The last answers are kept in
// plugin_tool_state.
#pragma once

#include <cstdint>

#include "config/plugins.h"

struct ToolRecord;
struct ToolLengthRecord;

// The last results of the NC-communication module's per-block entries; 2 means
// the entry does not handle this program and is not called again in this run.
// The interpreter resets it at the start of every run.
struct PluginToolState {
  int32_t tool_result = 0;
  int32_t length_result = 0;
  int32_t arbor_result = 0;
  // The start point a reader module reported at run set-up.
  int has_start_point = 0;
  double start_point[3] = {};
};
extern PluginToolState plugin_tool_state;
void cut_reset_plugin_tool_state();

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
