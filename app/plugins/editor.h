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

#include "config/editor_state.h"
#include "platform/handles.h"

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

// The end of an optimised run: the optimised program in EXEC_PROGRAM (OPT-NC 2)
// and the cutting data in EXEC_MON_EDITOR (CUT-DATA 2 and 4); an empty path
// is a file that was not written. Nothing in a batch run.
void app_open_optimised_output_in_editor(PlatWindow window, const std::string& optnc_path,
                                         const std::string& cutdata_path);
