#include "app/start/read_settings.h"

#include "config/settings.h"
#include "platform/files.h"
#include "view/view.h"
#include "work/work.h"

void app_read_settings_for(const std::string& program_file) {
  view_init_panel_layout();
  status_line_mode = STATUS_NO_PROGRAM;
  // A pitch already set (the command line's) wins over PITCH(WORK).
  work_settings.pitch = work_grid.pitch;
  cfg_read_ini_for(program_file);
  view_apply_settings();
  work_apply_settings();
}

void app_read_settings() { app_read_settings_for(plat_program_path()); }
