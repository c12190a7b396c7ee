// The limit logs: the moves at which a tool with a LIMIT P or LIMITS P record
// exceeded its limit, one line each, with the tool changes between them;
// each kind of limit in its own file.

#include "config/tooltable.h"
#include "files/opt_nc.h"
#include "platform/numbers.h"

LimitLog limit_log;

int out_limit_log_index(int tool) {
  if (tool < 0 || static_cast<size_t>(tool) >= tool_table.limit.size()) return -1;
  const int kind = tool_table.limit[static_cast<size_t>(tool)].kind;
  return kind == TOOL_LIMIT_P ? 0 : kind == TOOL_LIMITS_P ? 1 : -1;
}

int out_open_limit_log(int tool) {
  const int i = out_limit_log_index(tool);
  if (i < 0) return 0;
  PlatAtomicFile& f = limit_log.file[i];
  if (plat_atomic_is_open(f)) return 1;
  if (f.result != PLAT_WRITE_OK) return 0;  // failed in this run
  limit_log.lines[i] = 0;
  limit_log.mode = i + 1;
  return plat_atomic_open(&f, out_limit_log_name(i)) == PLAT_WRITE_OK ? 1 : 0;
}

void out_write_limit_tool(int tool) {
  const int i = out_limit_log_index(tool);
  if (i >= 0 && plat_atomic_is_open(limit_log.file[i])) plat_atomic_write(&limit_log.file[i], plat_format("T%02d\n", tool));
}

void out_write_limit_line(int tool, int line, const double point[3], double value, int direction) {
  const int i = out_limit_log_index(tool);
  if (i < 0 || !plat_atomic_is_open(limit_log.file[i])) return;
  const char* tail = direction == 1 ? "(V)\n" : direction == 2 ? "(U)\n" : direction == 3 ? "(D)\n" : "(A)\n";
  plat_atomic_write(&limit_log.file[i],
                    plat_format("%d:X%fY%fZ%f:%f", line, point[0], point[1], point[2], value) + tail);
  ++limit_log.lines[i];
}

int out_close_limit_log_file(int index) {
  if (index < 0 || index > 1) return -1;
  PlatAtomicFile& f = limit_log.file[index];
  if (!plat_atomic_is_open(f)) {
    // A log that failed while the run wrote to it reports that failure once.
    const int failed = f.result != PLAT_WRITE_OK && !f.path.empty();
    f = PlatAtomicFile();
    return failed ? 0 : -1;
  }
  const int ok = plat_atomic_commit(&f) == PLAT_WRITE_OK ? 1 : 0;
  f = PlatAtomicFile();
  return ok;
}

int out_close_limit_log() {
  const int a = out_close_limit_log_file(0), b = out_close_limit_log_file(1);
  if (a == 0 || b == 0) return 0;
  return a == 1 || b == 1 ? 1 : -1;
}
