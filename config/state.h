// Process-wide state: AppState, AppSystemInfo and RunState, with the
// run-mode, stop-mode, move-state and check-mode codes. The shell writes most
// of it; it sits below every subsystem so that the core reads it without
// including the shell. All fields are zero at start unless stated.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/handles.h"

// ---- AppState -----------------------------------------------------------------

struct AppState {
  // Switches
  int english_ui = 0;              // 0 Japanese texts, else English (UI text file loaded)
  int automatic_mode = 0;          // 1: unattended run asked for by the command line
  int startup_pending = 0;         // 1: the start-up driver has work to do
  int watch_definition_files = 0;  // 0 before window creation, 1 watcher may run, 2 watcher busy
  int work_dropped = 0;            // 1 while a dropped work file is processed
  int nc_selected = 0;             // 0 no NC program, 1 or 2 selected
  int file_preselected = 0;        // 1 while a command acts on a file chosen without a dialog
  int sound_on = 0;                // [Define] SOUND
  int progress_on = 0;             // [Define] PROGRESS BAR
  int pump_enabled = 0;            // long loops may dispatch messages
  int exit_code = 0;               // -1 when an unattended run was aborted with the abort key

  // Paths (folders end in '/')
  std::string start_dir;       // current folder at start-up
  std::string ini_path;        // settings file
  std::string program_file;    // the program file (first item of the command line)
  std::string program_dir;     // folder of the program file
  std::string help_path;       // help file
  std::string nc_path;         // current NC program
  std::string work_path;       // current work model
  std::string reference_path;  // current reference model
  FILE* run_log = nullptr;     // stream of the run log

  // Windows
  int instance = 0;
  char class_name[11] = {};  // window class name (string resource 109)
  PlatWindow main_window = 0;
  PlatMenu main_menu = 0;
  PlatWindow command_bar = 0;  // modeless command bar (dialog 226)
  PlatWindow tool_window = 0;  // modeless tool window (dialog 214)
  int command_bar_shown = 0;   // [Save] VIEW_P
  int tool_window_shown = 0;   // [Save] VIEW_T
  int border_width = 0;        // half the difference of window and client widths (px)
  int frame_dx = 0, frame_dy = 0;  // frame corrections for the attached windows (px)
  int command_bar_size[2] = {};    // width, height (px)
  int tool_window_size[2] = {};    // width, height (px)
  PlatColor custom_colours[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                  0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                  0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  std::string stroke_export_path = "milvex";  // default name of the stroke NC export
};
extern AppState app_state;

// The text of the interface language: English when the UI text file was loaded.
inline const char* app_text(const char* english, const char* japanese) {
  return app_state.english_ui ? english : japanese;
}

struct AppSystemInfo {
  int os_code = 0;
  int os_build = 0;
  char os_text[256] = {};
  int program_bits = 32;
  int processor_count = 1;
  int has_dwm = 0, dwm_composition = 0;
  int wheel_kind = 0;  // 0 none, 1 wheel driver message, 2 native wheel messages
  PlatWindow wheel_window = 0;
  unsigned wheel_message = 0;
  int wheel_scroll_lines = 0;
};
extern AppSystemInfo app_system_info;

// ---- RunState -------------------------------------------------------------------

enum RunMode {
  RUN_IDLE = 0,
  RUN_REAL = 1,             // draws every step
  RUN_SKIP = 2,             // draws at the end of each move
  RUN_SHOW_RESULT = 3,      // draws only when the run ends
  RUN_TOOL_TIP_PATH = 4,    // path of each move
  RUN_PROGRAMMED_PATH = 5,  // path of each move
};

enum StopMode { STOP_NONE = 0, STOP_M00 = 1, STOP_M00_M01 = 2, STOP_SINGLE_BLOCK = 3, STOP_POSITIONS = 4 };

enum MoveState { MOVE_IDLE = 0, MOVE_CUTTING = 1, MOVE_AIR_FEED = 2, MOVE_ALARM = 4 };

enum RapidCheckMode { RAPID_FORCE = 0, RAPID_STOP = 1, RAPID_PAUSE_LOG = 2 };
enum ArborCheckMode { ARBOR_IGNORE = 0, ARBOR_NEEDED = 1, ARBOR_FORCE = 2, ARBOR_STOP = 3, ARBOR_PAUSE_LOG = 4 };
enum LengthCheckMode { LENGTH_FORCE = 0, LENGTH_NEEDED = 1, LENGTH_STOP = 2, LENGTH_PAUSE_LOG = 3 };
enum TipCheckMode { TIP_FORCE = 0, TIP_NEEDED = 1, TIP_STOP = 2, TIP_PAUSE_LOG = 3 };
enum SpindleCheckMode { SPINDLE_OFF = 0, SPINDLE_STOP = 1, SPINDLE_PAUSE_LOG = 2 };

struct InterferenceKinds {
  uint8_t kind[8] = {};
};

struct RunState {
  int run_mode = 0;          // RunMode of the active or paused run
  int paused = 0;            // 1 while the held line waits to be executed
  int fast_engine = 0;       // 1 while a fast-engine run is active or paused
  int optimise_output = 0;   // 1 during an optimised-output run
  int plugin_index = 0;      // simulation plug-in slot 0..2
  int stop_mode = 0;         // StopMode
  int stop_requested = 0;    // pause before the next block
  int stop_blink = 0;        // toggled by timer 5 while paused
  uintptr_t pause_timer = 0; // armed timer 5, 0 when not armed
  int stopped_by_alarm = 0;  // 1 when the run left its loop early
  int move_state = 0;        // MoveState of the last step
  int shift_at_start = 0;    // Shift held as the run started
  int redraw_every = 0;      // re-render every n blocks in run modes 1 and 2; 0 off
  int redraw_counter = 0;
  int rapid_check = 0, arbor_check = 0, length_check = 0, tip_check = 0, spindle_check = 0;
  int any_check_pauses = 0;  // any check mode at its pause-and-log level
  int interference_code = 0; // AlarmCode of the reason the last run ended
  int interference_state = 0;
  InterferenceKinds interference_kinds;
  int alarm_log_mode = 0;    // alarm texts go to the run log
  FILE* report_file = nullptr;  // the open interference report (interference.txt or interference2.txt)
  int report2_enabled = 0;   // 1 while the per-step form interference2.txt is in use
  int report2_last_line = 0; // NC line whose header was written last to interference2.txt
  int stop_key = 17;         // virtual-key code of the stop key (Ctrl)
  int abort_key = 27;        // virtual-key code of the abort key (Esc)
  int overload = 0;
  int wait_pending = 0;
  int wait_index = 0;
  int sync_result = 0;
  int start_preset_pending = 0;
  FILE* result_file = nullptr;  // compute-needed result file, open during a run
  std::string result_path;
  std::string result_tmp;       // the temporary result_file writes; it replaces result_path at the end
  double step_position[3] = {};  // control point of the current step, relative to the grid origin (mm)
  double previous_point[3] = {}; // control point before the current step (mm)
  double control_point[3] = {};  // the NC control point (tool position): [Define] CONTROL POINT,
                                 // the command line, then the run controller (mm)
  double step_length = 0;        // mm
  double move_length = 0;        // mm
  double angle_step = 0;         // radians, negative for G02
  int pure_z = 0;                // current straight move changes only Z
  double load_area = 0;          // mm^2
  double load_moment = 0;
  double removal_rate = 0;       // mm^3/s
};
extern RunState run_state;
