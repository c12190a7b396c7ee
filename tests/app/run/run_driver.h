// A test driver for whole runs before the command line can ask for them: it
// reads the settings and definition files of the current folder (a copy of
// samples/), defines a box work, opens a main window on the headless or
// current backend, and runs an NC program in a chosen run mode through the
// window procedure, pumping the posted messages (resumes) until the run is
// over. Used by the run tests and by the run_demo tool.
#pragma once

#include <string>

#include "platform/handles.h"

// Reads milvex.ini and the definition files it names from the current folder.
// 1 when the tool table, the controller and the machine file were loaded.
int run_driver_load_definitions();

// Defines a box work from min to max (X, Y, Z in mm) at the pitch (0: the
// settings' pitch choice). The move step follows the settings (PITCH(MOVE)),
// or is move_step when that is above 0. 1 on success.
int run_driver_define_box(const double min[3], const double max[3], double pitch, double move_step = 0);

// The main window of the driver (created at the first call).
PlatWindow run_driver_window();

// Selects the NC program and sends the run command of the run mode (1..5;
// 6 is the optimised run). Returns when the handler returns: the run ended or
// paused (RunState.paused).
void run_driver_start(const std::string& nc_path, int run_mode);

// Dispatches queued messages (posted resumes, due timers on the virtual
// clock) until no run is active or max_messages were dispatched. Returns the
// number dispatched.
int run_driver_pump(int max_messages = 100000);

// Destroys the window, frees the grids and the tables the driver set up.
void run_driver_release();

// Removed volume: the sum over the nodes of (top - height) x cell area (mm^3).
double run_driver_removed_volume();
// Height of the node nearest to model (x, y).
float run_driver_height_at(double x, double y);
unsigned char run_driver_attr_at(double x, double y);
int run_driver_line_at(double x, double y);
