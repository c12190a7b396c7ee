// Entry points of the interpreter's block step and of the alarm and report
// writers that the run controller calls. They are declared here, with a
// minimal stand-in each (app/run_links.cpp), until their own modules provide
// them; the declarations match those modules' headers.
#pragma once

#include <cstdio>
#include <string>

#include "platform/handles.h"

// The interpreter's block step (one move or nothing per call) and the
// transform of the step's move into move_start, move_end and move_centre.
void nc_step_block();
void nc_transform_block();
// The compensation look-ahead: still filling its buffer / this block's move is deferred.
int nc_is_lookahead_busy();
int nc_is_move_deferred();

// Alarm text of a code (0 shows nothing), as a message box or a run-log line.
void app_report_alarm(PlatWindow window, int log_mode, const std::string& body, int code);
// The interference reports.
void app_open_interference2_log();
void app_write_interference2_line();
void app_write_interference_entry();
void app_close_alarm_report();
void app_close_interference_report();
// The open per-step report stream (interference2.txt), or null.
FILE* app_interference2_file();
