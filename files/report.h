// The cutting report (a user template "verify_form.def" whose "$" keywords are
// replaced by the figures of the whole-program check pass) and the per-tool
// line of the compute-needed result files ("length.txt", "height.txt",
// "chip-w.txt") written during a run. UI thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "config/tooltable.h"
#include "platform/handles.h"

constexpr const char* OUT_REPORT_TEMPLATE = "verify_form.def";
constexpr int OUT_TEMPLATE_LINE = 1024;  // template lines are read 1023 bytes at a time

// The report's file name by OutputSettings: FIXED "verify." + suffix in
// Target_VERIFYdir; AUTO the NC path with its extension replaced by "_verify."
// (appended when the file name has no dot) + suffix.
std::string out_report_path();

// The whole report as text: the template filled in, or the short fixed summary
// when `template_file` is null. The template is copied byte for byte; only the
// keywords are replaced, so its text is never taken as a format.
std::string out_build_report(FILE* template_file);

// Writes the report after the check pass (appending or new by the settings)
// and, unless quiet, opens it with the desktop. The template is looked for in
// the current folder, then in the program folder. 1 written, 0 when the report
// file could not be opened (nothing is written then).
int out_write_cutting_report(PlatWindow window, int quiet);

// The indices first..last whose flag is 1 as "%02d" separated by ",", or "None".
void out_write_used_codes(std::string* out, int first, int last, const uint8_t* flags);
void out_write_used_codes(FILE* file, int first, int last, const uint8_t* flags);
// " %02d:%02d:%02d", or " %d:%02d:%02d" from 100 hours on (seconds are rounded).
void out_write_hms(std::string* out, double seconds);
void out_write_hms(FILE* file, double seconds);

// The display name of a tool: its own name, else the kind's name in the UI
// language; "No Tool" / "工具無し" for an undefined pocket.
std::string view_format_tool_name(const ToolRecord& tool);

// One line of the compute-needed result file (run_state.result_file) for the
// current tool, when a compute check mode is on, the run mode is at most 3 and
// tool_need_stats holds a pending line. Resets the gathered needs afterwards.
// `stopped_by_operation` 1 when the operator stopped the run; `alarm` the
// alarm code of the stop (0 none).
void out_write_tool_need_line(int stopped_by_operation, int alarm);
// The same line as text (empty when nothing is pending or no mode is on); the
// needs are not reset.
std::string out_format_tool_need_line(int stopped_by_operation, int alarm);
