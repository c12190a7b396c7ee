#include "app/plugin_host.h"

// Placeholders until the plug-in host lands.
void plugin_load_all() {}
void plugin_init_all(PlatWindow, PlatMenu, int) {}
void plugin_free_all() {}
void plugin_unload_all() {}
