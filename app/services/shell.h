// The services room (app/services/): the small services every other room
// uses, and nothing else: the run log and output files (this header), sounds,
// progress and the throttled pump, alarms and their reports, the title, the UI
// text file, operating-system facts, the definition-file readers and the
// control point. A service calls no other room.
//
// Small services the whole program shares: the run log, output files,
// formatted text, opening files (also with the desktop's open verb), the
// optional operating-system features, path splitting and the start-up trace.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/handles.h"

constexpr const char* APP_RUN_LOG_NAME = "milvex.log";

// Opens a file for writing ("a" when append is 1, else "w"). When the folder
// of the path is missing and `folder` is not empty, that folder (one level) is
// created and the open tried once more. On failure with show_message set, the
// reason (app_write_refusal) is shown with the path as caption. nullptr on failure.
FILE* app_open_output_file(int append, const std::string& path, const std::string& folder, int show_message);

// Why a file could not be created at path, in the interface's language: its
// folder does not exist, or else it is write protection.
std::string app_write_refusal(const std::string& path);

// The run log: "milvex.log" in [OUTPUTdata] Target_LOGdir (output_settings.log_dir;
// empty = the current folder), appended to and never truncated. Users open it,
// write a line or a few and close it again.
FILE* app_open_run_log();
// Writes "YYYY/MM/DD hh:mm:ss：" (local time, full-width colon) and the text,
// without a line end: the line stays open for app_add_to_run_log_line and is
// ended by app_end_run_log_line, or by anything else written to the log (a
// line of app_log_line starts on a line of its own), or by the close.
// Nothing happens while the log is not open.
void app_write_run_log(const std::string& text);
// Adds text to the open line; when no line is open, a dated line with head
// is begun first (the log is opened when it is not).
void app_add_to_run_log_line(const std::string& head, const std::string& text);
// 1 while a line begun by app_write_run_log has not been ended.
int app_run_log_line_open();
// Ends the open line; with none open, writes an empty line.
void app_end_run_log_line();
void app_close_run_log();
// One whole line (opened, written with its line end, closed); for messages
// that go to the log when nobody is there to read them.
void app_log_line(const std::string& text);
// The same for a notice that standard error has shown already.
void app_log_notice_line(const std::string& text);
// A warning that does not fail the job: one run-log line, and the same on
// standard error at once.
void app_log_warning_line(const std::string& text);
// A warning about the program that does not fail the job: "<program> - text"
// as app_log_warning_line writes it. The same warning for the same
// program is written once (the run and the check pass of a report both find it).
void app_log_program_warning(const std::string& text);
// Forgets the lines written so far for app_fail_job: the start-up driver
// marks the log before each command it sends.
void app_mark_run_log();
// A job of the command line could not be done as asked: the program will end
// with APP_EXIT_JOB_FAILED (app/startup_options.h). The run-log lines written
// since the last mark go to standard error; a non-empty text is why, written
// as one run-log line and to standard error.
void app_fail_job(const std::string& text);
// A batch run that did not run to its end: the reason ends the program's
// run-log line (a new dated line of the program when none is open) and goes
// to standard error; with fails_job the job fails as in app_fail_job.
void app_log_run_cut_short(const std::string& reason, int fails_job);
// The date prefix of a run-log line for the given time.
std::string app_run_log_prefix(int year, int month, int day, int hour, int minute, int second);

// printf-style formatting (C locale) into a buffer of `capacity` bytes; the
// text is cut to fit, never inside a UTF-8 character. Returns the length.
int app_format_string(char* buffer, int capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A C stream with the modes "r", "rb", "w", "wb", "a", "ab" (reading finds the
// name exactly, then case-insensitively).
FILE* app_open_file(const std::string& path, const char* mode);

// Opens a file with the desktop's default program (xdg-open, started with an
// argument list). Never in automatic mode; false when not started, and then
// the window says so (app_report_not_started).
bool app_shell_open(const std::string& path);
// A program that was to show a file could not be started: one box (and a
// line on standard error) names the program and the file. Quiet in automatic
// mode and while starting programs is switched off.
void app_report_not_started(const std::string& program, const std::string& file);
// A burst of starts (the files a run shows at its end): the programs that
// could not be started in between are said in one box when the burst ends,
// a line per program naming its files (one program and one file read as
// above); standard error still has a line per file. Bursts may nest; the
// outermost end shows the box.
void app_begin_start_burst();
void app_end_start_burst();

// Position of the last occurrence of an ASCII character, or -1. UTF-8 text is
// searched byte-wise (no trail byte is ASCII); other text is taken as CP932,
// whose double-byte characters may have a trail byte equal to the character,
// and those are skipped.
int app_find_last_char(const std::string& text, char c);
// The file name of a path, with or without its extension ('\' counts as '/').
std::string app_get_file_name(const std::string& path, int with_extension);
// The folder of a path with its trailing separator ("" for a bare name).
std::string app_get_directory(const std::string& path);
// 1 when the last cursor position lies in [left, right) x [top, bottom).
int app_is_mouse_in_rect(int left, int top, int right, int bottom);

// Shortcuts do not exist here: the path stays as it is (length in *length).
void app_resolve_shell_link(std::string* path, int* length);
// Names are never shortened here: 1 with the path unchanged when the file
// exists and fits the capacity, else 0.
int app_resolve_long_path(const std::string& path, std::string* out, int capacity);

// Optional themed dialogs: looked up once; not available on this platform.
struct ThemeSupport {
  int state = -1;  // -1 not looked up, 0 not available, 1 loaded
};
extern ThemeSupport theme_support;
void app_load_theme_library();
void app_free_theme_library();
void app_apply_dialog_theme(PlatWindow dialog);

// Desktop composition facts for the system's code (app_system_info.os_code).
void app_query_dwm_composition(int* has_composition, int* composition_on);

struct IdealProcessorState {
  int previous = -1;  // the previous ideal processor (-1 until queried)
  int requested = -1; // the processor asked for at start-up
};
extern IdealProcessorState ideal_processor_state;
// Records the processor that the UI thread should prefer. Nothing is pinned:
// an affinity set here would be inherited by every worker thread.
void app_set_ui_ideal_processor(int processor);

// 1 when the name ends in the suffix, compared without regard to case.
int app_ends_with_ci(const std::string& name, const char* suffix);

// The steps of start-up and shut-down by name, in their order (app_main and
// the main window record them), each also appended as a line to the file that
// MILVEX_DEBUG_LOG names.
extern std::vector<std::string> app_startup_trace;
void app_trace(const std::string& step);
