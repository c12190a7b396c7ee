// The bridge to the user's external text editor: starts the editor on a file
// or on the selected NC program, recognises a few editors by their program
// name so that it can show the line the run executes, and closes the editor
// at exit.
//
// Editors are started with an argument list, never through a shell: the
// program named in the settings is the only program started, and the NC path
// is always one argument of its own however many blanks or quotes it holds.
// Nothing is started in automatic mode or while starting is switched off.
//
// Driving an editor's window needs a window handle that the platform can send
// messages to. The platform has no way to find another program's windows, so
// after a launch of a known editor no window is tracked; the editor is opened
// at the run's line through its own command line, and the jump macro file
// (kind 1) is kept up to date for the editor to run. A tracked window, where
// one is set, receives the editors' own messages. The editor module (kind 99)
// is the road to drive an editor during a run: it finds the window (FINDWINDOW)
// and moves the caret (TOP, DOWN2, DOWN, JUMP2, JUMP) and closes it (EXIT).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/handles.h"

enum EditorKind {
  EDITOR_PLAIN = 0,    // Notepad or a program that is not recognised: only started
  EDITOR_MACRO = 1,    // the two macro editors: line jump through a macro file and a menu command
  EDITOR_TERAPAD = 2,  // window message 1124
  EDITOR_K2 = 3,       // registered message "K2EDITOR LINEJUMP"
  EDITOR_PLUGIN = 99,  // the editor plug-in drives the editor
};

struct EditorState {
  int kind = EDITOR_PLAIN;  // EditorKind
  int window_found = 0;     // 1: the window showing the NC program is known; the run drives it
  int can_jump = 0;
  PlatWindow window = 0;    // tracked editor window, 0 none
  std::string shown_file;   // NC path that the tracked window shows
  std::string file_name;    // file-name part of the NC path
  std::string title[4];     // window titles looked for
  std::string suffix;       // title end of kind 1 and how many of its bytes are compared
  int suffix_len = 0, suffix_cmp_len = 0;
  std::string frame_title;  // title start of the kind-1 frame window
  PlatWindow frame_window = 0;
  int macro_command_id = 0; // menu command that runs the jump macro (kind 1)
  std::string command_line; // the argument text as one line (what a user would type; logged, never executed)
  int quote_at_end = 0;     // MIW: the quoted NC path closes at the end of the argument text
  int poll_count = 0;
  int64_t newest_creation = 0;
  // The argument list of the last start (program first), kept whether or not
  // it was started; started is 1 when the program was executed.
  std::vector<std::string> last_arguments;
  int started = 0;
  int pick_line = 0;        // NC line of the last probe pick (its sign marks the kind of pick); 0 none
};
extern EditorState editor_state;

// Starts program on one file (definition files, settings, report template,
// optimised output, cutting data). 1 when it was started.
int editor_open_file(PlatWindow owner, const std::string& program, const std::string& file_path);
// Opens the selected NC program (app_state.nc_path) in [ExecEditor] EXEC_PROGRAM.
void editor_launch(PlatWindow owner);
// Shows an NC line in the tracked editor.
void editor_jump_to_line(int kind, int line, int byte_offset);
// Moves the caret to line 1 (line 1) or one line on (any other line).
void editor_move_caret(int kind, int line);
// Closes the tracked editor (at exit with [ExecEditor] CLOSE END).
void editor_close(int kind);
// Maps [ExecEditor] EXEC_MACRO_NO to the macro editor's menu command.
void editor_set_macro_command_id(int macro_no);
// Writes the jump macro for the line (kind 1 only). 1 when written.
int editor_write_jump_macro(int kind, int line);
// 1 when the editor module has JUMP or the kind is 1, 2 or 3.
int editor_can_jump(int kind);
// 1 when the program path names an editor the bridge drives or starts itself
// (Maruo, Hidemaru, TeraPad, K2Editor, Notepad): the editor module then steps aside.
int editor_is_known_program(const std::string& program);
// 1 when the run drives the editor (window found and it can jump).
int editor_following();

// ---- Parts of the launch, for the commands and the tests --------------------------------

// Recognises the editor by the end of its program path: sets kind, titles,
// suffix and quote_at_end, and returns the option text to use (a default
// "%1" becomes the jump form of the recognised editor).
std::string editor_recognise(const std::string& program, const std::string& option, const std::string& nc_path);
// The argument list: program, then the option split at blanks (a double-quoted
// part stays together, its quotes removed); in each piece "%1" becomes the NC
// path and "%2" the line number. *text (when given) receives the same as one
// line of text with the quoting rules of the editors.
std::vector<std::string> editor_build_arguments(const std::string& program, const std::string& option,
                                                const std::string& nc_path, int line, int quote_at_end,
                                                std::string* text);
// The path of the jump macro file for the program and the configured name.
std::string editor_macro_path(const std::string& program, const std::string& macro_name);
// The message number of a registered message name (the same number for the same name).
uint32_t editor_registered_message(const std::string& name);
// A top-level window that a backend offers during the window search: 1 when
// it became the tracked window (titles and kind as the launch set them).
int editor_consider_window(PlatWindow window, const std::string& title, int64_t process_creation);
