// Start-up and shut-down of the program.
//
// app_main prepares every subsystem in a fixed order, creates the main window,
// runs the message loop with accelerator table 109 until the quit message and
// then releases everything in a fixed order. Each step is recorded by name in
// app_startup_trace (and, when MILVEX_DEBUG_LOG names a file, appended there
// one per line), so the orders can be checked.
#pragma once

#include <string>
#include <vector>

#include "platform/shm.h"

// The program's entry: returns the exit code (0, or -1 when an unattended run
// was aborted with the abort key).
int app_main(int argc, char** argv);

extern std::vector<std::string> app_startup_trace;
void app_trace(const std::string& step);

// Instance synchronisation at start-up, by [Sync] SYNC MODE (SYNC: a 9-byte
// block, MAPFILE: a 120-byte block) and SHARE NAME (sync_settings).
extern PlatShm app_sync_memory;
// Creates and maps the block for the mode (SYNC: cleared). When that fails the
// instance runs without synchronisation (mode 0) and a run-log line says so.
void app_create_sync_mapping();
void app_free_sync_mapping();

// The switches this start-up reads from the command line: the automatic-mode
// forms of the batch runs (-X5, -X6, -X7) and reports (-V5, -V6), and bare
// arguments as the NC program. 1 when the command line was read, 0 for
// --version (printed, nothing else to do).
struct StartupSwitches {
  int batch_run_state = 0;  // 5, 6 or 7
  int report_mode = 0;      // 5 or 6
  int unattended = 0;
  int nc_given = 0;
};
extern StartupSwitches startup_switches;
int app_read_startup_switches(int argc, char** argv);
// The driver that timer 7 runs for these switches.
void app_run_startup_switches();
