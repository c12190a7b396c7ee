/*
 * Connects the core to the shell by storing the shell's functions in the global shell_services
 * table; app_main does this first because its later steps may already log or show progress.
 */
#include "app/start/services.h"

#include "app/plugins/editor.h"
#include "app/services/progress.h"
#include "app/services/shell.h"
#include "app/services/sounds.h"
#include "app/services/ui_text.h"
#include "config/services.h"
#include "resources/cursors.h"

namespace {

// A table entry has to be a function, so this wraps a plain assignment.
void set_program_text_bytes(uint32_t bytes) { app_program_text_bytes = bytes; }

void play_sound(int index) {
  // An index for which the lookup gives null plays nothing.
  if (SoundBlock* s = app_sound_block(index)) app_play_sound(*s);
}

}  // namespace

// Only stores pointers, so a repeated call leaves the same entries.
void app_install_shell_services() {
  ShellServices& s = shell_services;
  s.start_progress = app_start_progress;
  s.add_progress = app_add_progress;
  s.update_progress = app_update_progress;
  s.close_progress = app_close_progress;
  s.start_progress_for_source = app_start_progress_for_source;
  s.update_progress_for_source = app_update_progress_for_source;
  s.close_progress_for_source = app_close_progress_for_source;
  s.set_program_text_bytes = set_program_text_bytes;
  s.pump_messages = app_pump_messages;
  s.open_output_file = app_open_output_file;
  s.shell_open = app_shell_open;
  s.log_line = app_log_line;
  s.editor_jump_to_line = editor_jump_to_line;
  s.editor_move_caret = editor_move_caret;
  s.play_sound = play_sound;
  s.load_cursor = res_create_cursor;
  s.tool_label_text = app_tool_dimension_label;
}
