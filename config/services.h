// The few services of the application shell that the core calls: the
// progress window, the message pump, output files that may need a message,
// opening a file in the desktop, the run log, the external editor, sounds and
// the cursor images. The shell fills the table once at start-up
// (app_install_shell_services); until then every entry is a quiet default, so
// tests and tools that link only the core run without a window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/cursor.h"
#include "platform/handles.h"

struct ShellServices {
  // Progress of a long operation (a work load or save, a check pass).
  void (*start_progress)(PlatWindow window, int total_kind, uint32_t count, const std::string& path,
                         const std::string& caption_ja, const std::string& caption_en);
  uint32_t (*add_progress)(uint32_t n);
  void (*update_progress)();
  void (*close_progress)();
  // Progress of reading an NC program: counted in bytes of its text, or in
  // elements when a reader module delivers it.
  void (*start_progress_for_source)(PlatWindow window, const std::string& nc_path, const std::string& caption_ja,
                                    const std::string& caption_en);
  void (*update_progress_for_source)();
  void (*close_progress_for_source)();
  // The size of the main program's text, which counts progress by bytes.
  void (*set_program_text_bytes)(uint32_t bytes);
  // Lets the window handle its messages during a long operation.
  void (*pump_messages)();
  // Opens an output file for writing (append 1) and makes its folder when it
  // is missing; with show_message a failure is told to the user.
  FILE* (*open_output_file)(int append, const std::string& path, const std::string& folder, int show_message);
  // Opens a written file in its desktop program; false when that failed.
  bool (*shell_open)(const std::string& path);
  // One line of the run log.
  void (*log_line)(const std::string& text);
  // The external editor that shows the NC program.
  void (*editor_jump_to_line)(int kind, int line, int byte_offset);
  void (*editor_move_caret)(int kind, int line);
  // Plays one of the loaded sounds by its index (0..19); nothing when absent.
  void (*play_sound)(int index);
  // A cursor from the program's cursor images by its resource id; 0 none.
  PlatCursor (*load_cursor)(int resource_id);
  // The tool window's dimension label of the interface language for one of
  // the built-in (Japanese) labels, looked up by its text.
  std::string (*tool_label_text)(const char* japanese);
};

// The table the core calls through; starts with the quiet defaults.
extern ShellServices shell_services;

// The quiet defaults: no window, no sound, no editor; output files open
// without a message and the run log is not written; labels stay built-in.
ShellServices shell_services_defaults();

// Opens an output file as open_output_file does, without any message: the
// folder is made once when it is missing.
FILE* cfg_open_output_stream(int append, const std::string& path, const std::string& folder);
