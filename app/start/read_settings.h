// The settings file read at start-up, with what the view and the work take from it.
#pragma once

#include <string>

// Resets the side panel's layout and the status line, reads the settings file
// (cfg_read_ini_for) and takes its view and work values into their records.
void app_read_settings_for(const std::string& program_file);
// The same for the running program's own path.
void app_read_settings();
