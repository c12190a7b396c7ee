#include "config/settings.h"

// Placeholders until the settings reader lands.
void cfg_read_ini() {}
void cfg_write_settings(PlatWindow) {}
