// What the command line asked for, as the parser leaves it for the settings
// reader, the window creation and the start-up driver.
// (The fields that the settings reader consults; the command-line parser adds
// the rest.)
#pragma once

#include <string>

struct StartupOptions {
  std::string ini_name = "milvex.ini";  // settings file name
  int ini_given = 0;                    // 1 when the settings file was named
  int ctc_given = 0;                    // 1 when a colour-scheme file was named
  std::string ctc_path;
  int ttl_given = 0, ctl_given = 0, mtl_given = 0;  // definition file named (path in DefinitionFiles)
  int work_given = 0;            // a work file or a work box was named
  int box_given = 0;             // the work box form was used (WorkGrid.box_min/box_max set)
  int rect_given = 0;            // main window rectangle given
  int rect_x = 0, rect_y = 0, rect_width = 0, rect_height = 0;
  int control_point_given = 0;   // the control point was given
  int offset_mode = 0;           // work offset operation (OffsetJob.amount given); 0 none
  int difference = 0;            // difference paint (DifferenceSettings given); 0 none
  int quiet_logs = 0;            // the result files of a run are not opened with the shell
  int quiet_results = 0;         // the compute-needed result file of a run is not opened with the shell
};
extern StartupOptions startup_options;
