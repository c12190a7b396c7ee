// The limit log: the moves at which a tool with a LIMIT P or LIMITS P record
// exceeded its limit, one line each, with the tool changes between them.

#include "config/tooltable.h"
#include "files/opt_nc.h"
#include "platform/numbers.h"

LimitLog limit_log;

int out_open_limit_log(int tool) {
  if (tool < 0 || static_cast<size_t>(tool) >= tool_table.limit.size()) return out_limit_log_open() ? 1 : 0;
  int kind = tool_table.limit[static_cast<size_t>(tool)].kind;
  const char* name = nullptr;
  int mode = 0;
  if (kind == TOOL_LIMIT_P) {
    name = LIMIT_LOG_P_NAME;
    mode = 1;
  } else if (kind == TOOL_LIMITS_P) {
    name = LIMIT_LOG_SP_NAME;
    mode = 2;
  } else {
    return out_limit_log_open() ? 1 : 0;
  }
  // A log still open from this run is finished first; it is never dropped.
  if (out_limit_log_open()) out_close_limit_log();
  limit_log.lines = 0;
  limit_log.mode = mode;
  return plat_atomic_open(&limit_log.file, name) == PLAT_WRITE_OK ? 1 : 0;
}

void out_write_limit_tool(int tool) { plat_atomic_write(&limit_log.file, plat_format("T%02d\n", tool)); }

void out_write_limit_line(int line, const double point[3], double value, int direction) {
  const char* tail = direction == 1 ? "(V)\n" : direction == 2 ? "(U)\n" : direction == 3 ? "(D)\n" : "(A)\n";
  plat_atomic_write(&limit_log.file,
                 plat_format("%d:X%fY%fZ%f:%f", line, point[0], point[1], point[2], value) + tail);
  ++limit_log.lines;
}

int out_close_limit_log() {
  if (!out_limit_log_open()) {
    // A log that failed while the run wrote to it reports that failure once.
    int failed = limit_log.file.result != PLAT_WRITE_OK && !limit_log.file.path.empty();
    limit_log.file = PlatAtomicFile();
    return failed ? 0 : -1;
  }
  int ok = plat_atomic_commit(&limit_log.file) == PLAT_WRITE_OK ? 1 : 0;
  limit_log.file = PlatAtomicFile();
  return ok;
}
