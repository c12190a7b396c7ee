// The external editor that shows the NC program: which kind it is and the
// window that the run follows. The shell drives the editor; the interpreter
// reads this record to know whether the editor follows the run.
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

// 1 while the tracked editor window shows the program and can jump to a line:
// the run then moves its caret block by block.
int editor_following();
