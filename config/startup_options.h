// What the command line asked for, as the parser leaves it for the settings
// reader, the window creation, the work and NC commands and the start-up
// driver: StartupOptions and the load and move options of the next work
// load. Written only by the command-line parser (app/start/cmdline.h) and, for the
// load options, by the load dialogs; the start-up driver clears what it has
// carried out.
#pragma once

#include <string>
#include <vector>

struct StartupOptions {
  std::string ini_name = "milvex.ini";  // settings file name
  int ini_given = 0;                    // 1 when the settings file was named
  int ctc_given = 0;                    // 1 when a colour-scheme file was named
  std::string ctc_path;
  int ttl_given = 0, ctl_given = 0, mtl_given = 0;  // definition file named (path in DefinitionFiles)
  // The definition-file names as the command line gave them, for messages:
  // the lookup may replace a name that is found nowhere by the program
  // folder's path.
  std::string ttl_typed, ctl_typed, mtl_typed, reference_typed;
  int initial_tool = 0;          // tool number given after the tool table's name; 0 none
  int work_given = 0;            // a work file or a work box was named
  int box_given = 0;             // the work box form was used (WorkGrid.box_min/box_max set)
  int nc_given = 0;              // a bare argument was taken as the NC program
  int rect_given = 0;            // main window rectangle given
  int rect_x = 0, rect_y = 0, rect_width = 0, rect_height = 0;
  int font_height = 0;           // UI font height; 0 the default
  int ideal_processor = -1;      // processor for the UI thread; -1 none
  int control_point_given = 0;   // the control point was given
  int report_mode = 0;           // 0 none, 1 report, 5 report and end, 6 the same in automatic mode
  int report_after_run = 0;      // 1: the report follows the batch run
  int batch_run_state = 0;       // 0 none, 1..7 the batch run
  int fast_variant = 0;          // 1: batch runs 3 to 6 use the fast engine
  int sim_plugin = 0;            // 1..3: simulation plug-in slot of batch runs 4 to 6
  int quiet_results = 0;         // the compute-needed result file of a run is not opened with the shell
  int quiet_logs = 0;            // the limit log and the interference report are not opened
  int unattended = 0;            // batch kinds 5..7: an abort by the abort key gives exit code -1
  std::string save_path;         // output file of the work save (also the save command's buffer)
  int save_format = 0;           // WorkSaveKind of the save: 0 none, 1 model file, 2..4 STL, 5, 6 VRML, 7..9 plug-in
  // The work operations; at most one is carried out.
  int offset_mode = 0;           // OffsetMode (OffsetJob.amount given); 0 none
  int merge_direction = 0;       // +1 keep the higher surface, -1 the lower; 0 none
  std::string merge_path;        // model file merged into the work
  int move_kind = 0;             // 1 shift by a vector, 2 minimum corner to a position; 0 none
  int rotate_mode = 0;           // RotateMirrorMode 1..5; 0 none
  int paint_mode = 0;            // 1 paint all nodes, 2 strip the paint; 0 none
  int strip_pen = 0;             // 1..7 strip that pen colour, 8 every pen colour; 0 none
  int mod_plugin_slot = 0;       // 1..3 work-modification plug-in slot; 0 none
  int difference = 0;            // difference paint (DifferenceSettings given); 0 none

  // Why the job that the command line asks for cannot be done, when the
  // command line alone tells (a refused batch or work switch, a work operation
  // without its work or output file, a batch run or report without its
  // program). The start-up driver writes it to the run log and ends the
  // program with APP_EXIT_JOB_FAILED instead of carrying anything out.
  std::string refused;
  std::string refused_ja;  // the same in Japanese, for the Japanese interface
  // 1 once a job of the command line could not be done as asked (missing or
  // unreadable input, a load or save that failed, memory over, a missing
  // plug-in); the program then ends with APP_EXIT_JOB_FAILED.
  int job_failed = 0;

  // Switches the parser could not take, each as one line for standard error
  // ("-P(0.5): two numbers in parentheses expected"). The switch is ignored.
  std::vector<std::string> rejected;
};
extern StartupOptions startup_options;

// The exit code of a run whose job could not be done as asked. A finished
// run ends with 0 (alarms included: an alarm is the verification's result),
// a run aborted with the abort key with -1.
constexpr int APP_EXIT_JOB_FAILED = 1;

// The turn of the next work load (the -DX, -DY, -DZ switches or the tilt dialog).
struct TiltLoadOptions {
  int active = 0;              // 1: the next work load is tilted
  int axis = 0;                // 0 X, 1 Y, 2 Z
  double centre[3] = {};       // mm; the two values off the axis are used
  double angle_deg = 90.0;
  double sin_angle = 1.0, cos_angle = 0.0;  // of angle_deg
};
extern TiltLoadOptions tilt_load_options;
// Sets angle_deg with its sine and cosine (0.0174532925199433 per degree).
void app_set_tilt_angle(double degrees);

// The reversed (pressed) load of the next work load (-DPX, -DPY or its dialog).
struct PressLoadOptions {
  int active = 0;              // 1: the next work load is reversed
  int direction = 1;           // 1 X, 2 Y
  int keep_paint = 0, keep_pen = 0, keep_direction = 0;  // keep those marks of the loaded nodes
};
extern PressLoadOptions press_load_options;

// The work move of -XMS / -XMO.
struct MoveWorkOptions {
  int kind = 1;                // 1 shift, 2 position
  double shift[3] = {};        // mm
  double position[3] = {};     // target of the minimum corner (mm)
};
extern MoveWorkOptions move_work_options;
