// The plug-in host's entry points that start-up and shut-down call.
#pragma once

#include "platform/handles.h"

// Loads the modules and makes the start-up queries (placeholder: no modules yet).
void plugin_load_all();
// Lets every plug-in initialise with the main window and its menu.
void plugin_init_all(PlatWindow window, PlatMenu menu, int english_ui);
// Calls every plug-in's FREE entry.
void plugin_free_all();
// Unloads the modules.
void plugin_unload_all();
