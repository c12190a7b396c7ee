/*
 * Keeps one run log behind app_state.run_log, together with the flag line_open and the list
 * unechoed, and adds small helpers for output files, desktop starts and path text. Log text passes
 * through app_write_run_log, which leaves its line unfinished; a later writer or the close ends it
 * through end_open_line. Lines from app_log_line also wait in unechoed until app_fail_job prints
 * them or app_mark_run_log drops them. Failed program starts are shown at once, or gathered
 * between app_begin_start_burst and app_end_start_burst, which must be paired.
 */
#include "app/services/shell.h"
#include "config/settings.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/state.h"
#include "config/startup_options.h"
#include "config/scan.h"
#include "config/services.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/window.h"

ThemeSupport theme_support;
IdealProcessorState ideal_processor_state;

// The path is made absolute first, so a bare file name is judged by the folder it would land in.
// The check looks at the disk now, so call it right after the failed open.
std::string app_write_refusal(const std::string& path) {
  if (!plat_dir_exists(plat_dir_name(plat_absolute_path(path))))
    return app_text("The folder does not exist.", "フォルダーが存在しません");
  return app_text("Write protect", "書き込み保護されています");
}

FILE* app_open_output_file(int append, const std::string& path, const std::string& folder, int show_message) {
  FILE* f = cfg_open_output_stream(append, path, folder);
  if (!f && show_message) {
    plat_message_box(app_state.main_window, app_write_refusal(path), path,
                     PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
  }
  return f;
}

namespace {

// A line begun with app_write_run_log and not yet ended: whatever is written
// next to the log ends it first, so that no two messages share a line.
bool line_open = false;
// The whole run-log lines written since the last app_mark_run_log, for
// standard error when the job they belong to fails (a run's program line is
// no failure by itself).
std::vector<std::string> unechoed;

// At 64 kept lines the oldest is erased before the new one is added, so the list never grows past
// 64.
void keep_for_stderr(const std::string& text) {
  // An interactive session logs without ever failing a job: only the latest
  // lines are kept.
  if (unechoed.size() >= 64) unechoed.erase(unechoed.begin());
  unechoed.push_back(text);
}

// Clears the flag even when the log is closed, so a stale flag cannot put a stray line end into
// the next log.
void end_open_line() {
  if (!line_open) return;
  line_open = false;
  if (app_state.run_log) std::fputs("\n", app_state.run_log);
}

}  // namespace

// An already open log is returned as it is, so callers may ask repeatedly. A failed open shows no
// box and leaves app_state.run_log null, so the next call tries again.
FILE* app_open_run_log() {
  if (app_state.run_log) return app_state.run_log;
  std::string path = cfg_join_path(output_settings.log_dir, APP_RUN_LOG_NAME);
  app_state.run_log = app_open_output_file(1, path, output_settings.log_dir, 0);
  return app_state.run_log;
}

std::string app_run_log_prefix(int year, int month, int day, int hour, int minute, int second) {
  return plat_format("%04d/%02d/%02d %02d:%02d:%02d\xEF\xBC\x9A", year, month, day, hour, minute, second);
}

void app_write_run_log(const std::string& text) {
  if (!app_state.run_log) return;
  end_open_line();
  PlatLocalTime t = plat_local_time();
  std::string line = app_run_log_prefix(t.year, t.month, t.day, t.hour, t.minute, t.second) + text;
  fputs(line.c_str(), app_state.run_log);
  // Set only after the text is written, because end_open_line above has just cleared the flag for
  // the previous line.
  line_open = true;
}

// With no line open, head "A.nc" and text " - done" give a dated "A.nc - done"; with one open,
// only " - done" is appended. The log is left open for further additions.
void app_add_to_run_log_line(const std::string& head, const std::string& text) {
  if (!app_open_run_log()) return;
  if (!line_open) app_write_run_log(head);
  fputs(text.c_str(), app_state.run_log);
}

int app_run_log_line_open() { return line_open ? 1 : 0; }

void app_end_run_log_line() {
  if (!app_state.run_log) return;
  if (line_open) end_open_line();
  else fputs("\n", app_state.run_log);
}

void app_close_run_log() {
  if (!app_state.run_log) return;
  // The log is opened for appending, so an unfinished line would otherwise run into the first line
  // of the next opening.
  end_open_line();
  fclose(app_state.run_log);
  app_state.run_log = nullptr;
}

namespace {
// Leaves the log as it was found: one already open is flushed and stays open, one opened here is
// closed again. on_stderr_already keeps the text out of unechoed, so app_fail_job does not print
// it a second time.
void log_line(const std::string& text, bool on_stderr_already) {
  bool was_open = app_state.run_log != nullptr;
  if (!app_open_run_log()) {
    // The text is kept even though the log cannot be opened, so app_fail_job can still show it.
    if (!on_stderr_already) keep_for_stderr(text);
    return;
  }
  end_open_line();
  app_write_run_log(text);
  // The line end is written here directly, so the flag set by app_write_run_log has to be cleared
  // by hand; otherwise the next writer would add an empty line.
  line_open = false;
  std::fputs("\n", app_state.run_log);
  if (!on_stderr_already) keep_for_stderr(text);
  if (was_open) {
    fflush(app_state.run_log);
  } else {
    app_close_run_log();
  }
}
}  // namespace

void app_log_line(const std::string& text) { log_line(text, false); }
void app_log_notice_line(const std::string& text) { log_line(text, true); }
void app_log_warning_line(const std::string& text) {
  log_line(text, true);
  std::fprintf(stderr, "milvex: %s\n", text.c_str());
}
// Only the latest line is remembered, and it includes the program path, so the same text for
// another program is written again.
void app_log_program_warning(const std::string& text) {
  static std::string last;
  const std::string line = app_state.nc_path + " - " + text;
  if (line == last) return;
  last = line;
  app_log_warning_line(line);
}

void app_mark_run_log() { unechoed.clear(); }

void app_fail_job(const std::string& text) {
  startup_options.job_failed = 1;
  // The lines that the failed step wrote (a missing file, a notice nobody
  // read) go to standard error too, and then the reason itself.
  for (const std::string& line : unechoed) std::fprintf(stderr, "milvex: %s\n", line.c_str());
  // Cleared before the early return, so a second failure does not repeat these lines.
  unechoed.clear();
  if (text.empty()) return;
  app_log_line(text);
  // app_log_line has just put the reason into unechoed; it is dropped because the next statement
  // prints it.
  unechoed.clear();
  std::fprintf(stderr, "milvex: %s\n", text.c_str());
}

// Unlike app_fail_job it does not echo the kept lines. Standard error gets the reason even when
// the log cannot be opened, and a log opened here stays open.
void app_log_run_cut_short(const std::string& reason, int fails_job) {
  if (fails_job) startup_options.job_failed = 1;
  app_add_to_run_log_line(app_state.nc_path, " - " + reason);
  if (app_state.run_log) {
    end_open_line();
    fflush(app_state.run_log);
  }
  std::fprintf(stderr, "milvex: %s - %s\n", app_state.nc_path.c_str(), reason.c_str());
}

int app_format_string(char* buffer, int capacity, const char* format, ...) {
  if (!buffer || capacity <= 0) return 0;
  va_list ap;
  va_start(ap, format);
  std::string s = plat_vformat(format, ap);
  va_end(ap);
  plat_copy_bounded(buffer, static_cast<size_t>(capacity), s);
  // Measured after the cut, so this is the length stored and not the length the full text would
  // have had, as snprintf would return.
  return static_cast<int>(strlen(buffer));
}

FILE* app_open_file(const std::string& path, const char* mode) { return plat_open_stream(path, mode); }

namespace {
// The programs that could not be started inside a burst, each with the files
// it was for, in the order they came.
struct NotStarted {
  std::string program;
  std::vector<std::string> files;
};
// Number of bursts begun and not yet ended; above 0, failures are collected in not_started instead
// of shown.
int burst_depth = 0;
std::vector<NotStarted> not_started;

std::string not_started_text(const std::string& program, const std::string& files) {
  return app_state.english_ui ? "could not start " + program + " for " + files
                              : program + " を起動できませんでした: " + files;
}

void show_not_started(const std::string& text) {
  plat_message_box(app_state.main_window, text, app_state.english_ui ? "Error" : "エラー",
                   PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
}

// One entry per program and one mention per file, in order of arrival: failures of "viewer" for
// a.txt, b.txt and a.txt again leave a single entry with a.txt and b.txt.
void note_not_started(const std::string& program, const std::string& where) {
  for (NotStarted& n : not_started) {
    if (n.program != program) continue;
    for (const std::string& f : n.files)
      if (f == where) return;
    n.files.push_back(where);
    return;
  }
  not_started.push_back({program, {where}});
}
}  // namespace

void app_report_not_started(const std::string& program, const std::string& file) {
  // Unattended runs and tests (starting programs switched off) stay quiet.
  if (app_state.automatic_mode || !plat_spawn_allowed()) return;
  const std::string where = file.empty() ? file : plat_absolute_path(file);
  // Written before the burst test, so standard error gets a line for each report, repeats
  // included, while the box names a file once.
  std::fprintf(stderr, "milvex: %s\n", not_started_text(program, where).c_str());
  if (burst_depth > 0) {
    note_not_started(program, where);
    return;
  }
  show_not_started(not_started_text(program, where));
}

void app_begin_start_burst() { ++burst_depth; }

void app_end_start_burst() {
  // An end without a begin is ignored, so the depth never goes negative. An inner end only lowers
  // the depth, and a burst without failures shows nothing.
  if (burst_depth == 0 || --burst_depth > 0 || not_started.empty()) return;
  std::string text;
  for (const NotStarted& n : not_started) {
    std::string files;
    for (const std::string& f : n.files) files += (files.empty() ? "" : ", ") + f;
    text += (text.empty() ? "" : "\n") + not_started_text(n.program, files);
  }
  // Emptied before the box appears, so failures noted after this point start a fresh list.
  not_started.clear();
  show_not_started(text);
}

// False covers two cases: automatic mode or an empty path, which return without a report, and a
// failed start, which is reported.
bool app_shell_open(const std::string& path) {
  if (app_state.automatic_mode || path.empty()) return false;
  if (plat_spawn({"xdg-open", path})) return true;
  app_report_not_started("xdg-open", path);
  return false;
}

namespace {
bool valid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // n is the number of trail bytes the lead byte calls for: 0xE3 >> 4 is 14, so 2 must follow. A
    // stray trail byte such as 0x82 matches no pattern and gives -1.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A sequence cut off at the end is rejected before its trail bytes are read: a lone 0xC3 has i
    // + n = 1, which reaches size 1. For ASCII the limit is one higher, so the last byte passes.
    if (n < 0 || i + static_cast<size_t>(n) >= s.size() + (n == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) >> 6) != 2) return false;
    }
    i += static_cast<size_t>(n) + 1;
  }
  return true;
}
// Bytes 0xA0 to 0xDF between the two ranges are not leads; half-width katakana lie there as single
// bytes.
bool cp932_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
}  // namespace

// The bytes 83 5C 41 are not UTF-8, so 83 is taken as a lead and 5C is skipped with it; a search
// for a backslash gives -1. A lead byte at the very end has no trail and is compared like a single
// byte.
int app_find_last_char(const std::string& text, char c) {
  if (valid_utf8(text)) {
    size_t p = text.rfind(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
  }
  int last = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (cp932_lead(b) && i + 1 < text.size()) {
      ++i;  // the trail byte is part of the character
      continue;
    }
    if (text[i] == c) last = static_cast<int>(i);
  }
  return last;
}

// Without a separator slash is -1, so the name starts at 0. Only the last extension goes:
// "part.v2.nc" becomes "part.v2", and ".cfg" becomes empty.
std::string app_get_file_name(const std::string& path, int with_extension) {
  std::string p = plat_normalize_path(path);
  int slash = app_find_last_char(p, '/');
  std::string name = p.substr(static_cast<size_t>(slash + 1));
  if (!with_extension) {
    int dot = app_find_last_char(name, '.');
    if (dot >= 0) name.resize(static_cast<size_t>(dot));
  }
  return name;
}

std::string app_get_directory(const std::string& path) {
  std::string p = plat_normalize_path(path);
  int slash = app_find_last_char(p, '/');
  return slash < 0 ? std::string() : p.substr(0, static_cast<size_t>(slash) + 1);
}

int app_is_mouse_in_rect(int left, int top, int right, int bottom) {
  int x = 0, y = 0;
  plat_cursor_pos(&x, &y);
  return (x >= left && x < right && y >= top && y < bottom) ? 1 : 0;
}

void app_resolve_shell_link(std::string* path, int* length) {
  if (length) *length = static_cast<int>(path->size());
}

int app_resolve_long_path(const std::string& path, std::string* out, int capacity) {
  if (!plat_file_exists(plat_normalize_path(path))) return 0;
  // The length must stay below the capacity, leaving one byte for a terminator: 259 bytes fit a
  // capacity of 260, 260 do not.
  if (static_cast<int>(path.size()) >= capacity) return 0;
  *out = path;
  return 1;
}

void app_load_theme_library() {
  // Only the state "not looked up" changes; app_free_theme_library returns to it, so a later load
  // looks again.
  if (theme_support.state < 0) theme_support.state = 0;
}
void app_free_theme_library() { theme_support.state = -1; }
void app_apply_dialog_theme(PlatWindow) { app_load_theme_library(); }

void app_query_dwm_composition(int* has_composition, int* composition_on) {
  *has_composition = 0;
  *composition_on = 0;
  int base = app_system_info.os_code % 100;
  // The last two digits decide, for codes under 300: 261 gives base 61 and reports composition,
  // 361 is refused and leaves both results 0.
  if (app_system_info.os_code >= 300 || base < 40 || base > 99) return;
  // Desktops here always compose their windows.
  *has_composition = 1;
  *composition_on = 1;
}

void app_set_ui_ideal_processor(int processor) {
  // With 8 processors 0 to 7 are accepted; on a single processor there is nothing to prefer, and
  // the earlier request stays.
  if (processor < 0 || app_system_info.processor_count <= 1 || processor >= app_system_info.processor_count) return;
  ideal_processor_state.requested = processor;
}

int app_ends_with_ci(const std::string& name, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // Must come before the loop, where name.size() - n would wrap around for a shorter name. An
  // empty suffix matches every name.
  if (name.size() < n) return 0;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(name[name.size() - n + i])) !=
        std::toupper(static_cast<unsigned char>(suffix[i])))
      return 0;
  return 1;
}

// ---- The start-up trace ----------------------------------------------------------------

std::vector<std::string> app_startup_trace;

// The file is opened and closed for each step, so the steps already written survive if the program
// stops abruptly.
void app_trace(const std::string& step) {
  app_startup_trace.push_back(step);
  const char* path = getenv("MILVEX_DEBUG_LOG");
  if (!path || !*path) return;
  if (FILE* f = plat_open_stream(path, "a")) {
    fprintf(f, "%s\n", step.c_str());
    fclose(f);
  }
}
