#include "config/services.h"

#include "platform/system.h"

namespace {

void quiet_start_progress(PlatWindow, int, uint32_t, const std::string&, const std::string&, const std::string&) {}
uint32_t quiet_add_progress(uint32_t n) { return n; }
void quiet_nothing() {}
void quiet_start_progress_for_source(PlatWindow, const std::string&, const std::string&, const std::string&) {}
void quiet_set_program_text_bytes(uint32_t) {}
FILE* quiet_open_output_file(int append, const std::string& path, const std::string& folder, int) {
  return cfg_open_output_stream(append, path, folder);
}
bool quiet_shell_open(const std::string&) { return false; }
void quiet_log_line(const std::string&) {}
void quiet_editor_jump(int, int, int) {}
void quiet_editor_caret(int, int) {}
void quiet_play_sound(int) {}
PlatCursor quiet_load_cursor(int) { return 0; }
std::string builtin_label(const char* japanese) { return japanese; }

}  // namespace

// s starts with indeterminate pointers, so a new member of ShellServices needs its own assignment
// here.
ShellServices shell_services_defaults() {
  ShellServices s;
  s.start_progress = quiet_start_progress;
  s.add_progress = quiet_add_progress;
  s.update_progress = quiet_nothing;
  s.close_progress = quiet_nothing;
  s.start_progress_for_source = quiet_start_progress_for_source;
  s.update_progress_for_source = quiet_nothing;
  s.close_progress_for_source = quiet_nothing;
  s.set_program_text_bytes = quiet_set_program_text_bytes;
  s.pump_messages = quiet_nothing;
  s.open_output_file = quiet_open_output_file;
  s.shell_open = quiet_shell_open;
  s.log_line = quiet_log_line;
  s.editor_jump_to_line = quiet_editor_jump;
  s.editor_move_caret = quiet_editor_caret;
  s.play_sound = quiet_play_sound;
  s.load_cursor = quiet_load_cursor;
  s.tool_label_text = builtin_label;
  return s;
}

// Filled during static initialization, so initializers in other source files cannot rely on its
// entries yet.
ShellServices shell_services = shell_services_defaults();

FILE* cfg_open_output_stream(int append, const std::string& path, const std::string& folder) {
  // Only 1 appends; with any other value an existing file is emptied.
  const char* mode = append == 1 ? "a" : "w";
  int error = 0;
  FILE* f = plat_open_stream(path, mode, &error);
  // Only a missing folder leads to a second try, and only when a folder name was given. Other
  // errors, or a failed retry, return null.
  if (!f && error == PLAT_OPEN_NO_FOLDER && !folder.empty()) {
    if (plat_make_dir(folder)) f = plat_open_stream(path, mode, &error);
  }
  return f;
}
