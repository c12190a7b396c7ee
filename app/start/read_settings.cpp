#include "app/start/read_settings.h"

#include "app/services/shell.h"
#include "app/services/ui_text.h"
#include "config/settings.h"
#include "config/state.h"
#include "platform/numbers.h"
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
  // A PITCH(WORK) that is no pitch is said with the pitch taken instead. The
  // interface language follows the texts file found beside the program,
  // which the start-up takes just after this read.
  const WorkSettings& w = work_settings;
  if (w.pitch_unusable) {
    const bool english = app_state.english_ui || !app_ui_text_file_path().empty();
    app_log_warning_line(app_state.ini_path + " - PITCH(WORK)=" + w.pitch_written +
                         plat_format(english ? " is no pitch; %g mm is taken" : " は精度として使用できません。%g mm とします",
                                     w.pitch));
  }
}

void app_read_settings() { app_read_settings_for(plat_program_path()); }
