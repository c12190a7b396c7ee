// The start room (app/start/): the program's entry and the command line. app_main
// brings the program up and down around the main window, the command-line
// parser turns the arguments into the start-up options, the start-up driver
// replays them as commands, and the shell's services are installed into the
// core. It may use every room below it; nothing below calls it.
//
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

#include "platform/handles.h"

// Where the main window opens: the command line's rectangle, else the
// stored one when [Save] DISPLAY is 1 and a placement was stored, else the
// system's default; shown minimised in automatic mode, with the stored show
// state for a stored placement, else normally.
struct AppWindowPlacement {
  int rect_given = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int show = 1;  // PLAT_SW_SHOWNORMAL, PLAT_SW_SHOWMINIMIZED or PLAT_SW_SHOWMAXIMIZED
};
AppWindowPlacement app_main_window_placement();

// The program's entry: returns the exit code: 0 for a finished run (alarms
// included), -1 when an unattended run was aborted with the abort key,
// APP_EXIT_JOB_FAILED (app/startup_options.h) when a job of the command line
// could not be done as asked.
int app_main(int argc, char** argv);
// The program was built without a display library: a start that asks for
// the window (no job on the command line) ends with APP_EXIT_JOB_FAILED and
// "built without window support", before any settings are read or written.
void app_set_windowless_build();

// Instance synchronisation at start-up, by [Sync] SYNC MODE (SYNC: a 9-byte
// block, MAPFILE: a 120-byte block) and SHARE NAME (sync_settings): the block
// is app_sync_memory (app/run/sync.h).
// Creates and maps the block for the mode (SYNC: cleared). When that fails the
// instance runs without synchronisation (mode 0) and a run-log line says so.
void app_create_sync_mapping();
// SHARE MODE at start-up: the work objects of SHARE NAME that an owner left
// behind when it ended without removing them are removed; when one is in use
// (another instance runs with this name, or another user holds it) this
// instance keeps its work in private memory and the run log says so.
void app_check_shared_work_name();
void app_free_sync_mapping();

// The start-up driver that timer 7 runs: replays the command line's request
// as menu commands sent to the main window and, in the unattended batch
// forms, ends the program.
void app_run_startup_commands();
// A job that the command line refused (StartupOptions.refused) fails with
// that reason in the interface's language (English where no Japanese text is
// given).
void app_fail_refused_job();
// The report after a batch run of the kind (2 to 5): unless the NC program
// has an alarm, command 32773, quiet (lParam 1) for kinds 5 and above or with
// quiet_results; then the report request is cleared.
void app_request_report(int kind);
