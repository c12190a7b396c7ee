// Running small programs through the block step in the tests: the program
// (and any sub-program files) in a fresh folder, case settings applied after
// the default reset, the moves as compact texts for comparison.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/numbers.h"
#include "tests/nc/nc_test_util.h"
#include "tests/nc/step_trace.h"
#include "tests/test_util.h"

// "G01 10 0 -5": kind and end point of a move, numbers in %g form.
inline std::string step_end_text(const TracedMove& m) {
  static const char* kKinds[4] = {"G00", "G01", "G02", "G03"};
  auto g = [](double v) {
    if (std::fabs(v) < 5e-7) v = 0;
    return plat_format("%.6g", v);
  };
  std::string s = std::string(m.kind >= 0 && m.kind <= 3 ? kKinds[m.kind] : "G?") + " " + g(m.end[0]) + " " +
                  g(m.end[1]) + " " + g(m.end[2]);
  if (m.kind == NC_ARC_CW || m.kind == NC_ARC_CCW) s += " c " + g(m.centre[0]) + " " + g(m.centre[1]) + " " + g(m.centre[2]);
  return s;
}

inline std::vector<std::string> step_end_texts(const TraceResult& r) {
  std::vector<std::string> out;
  for (const TracedMove& m : r.moves) out.push_back(step_end_text(m));
  return out;
}

// Resets the interpreter's world, applies the settings, puts the control
// point at `start`, and traces `program`. `files` are further files in the
// program's folder (sub-programs).
inline TraceResult step_run(const std::string& program, const std::string& settings = "decimal_point 3\n",
                            const double start[3] = nullptr,
                            const std::map<std::string, std::string>& files = {}) {
  TempDir dir;
  write_text(dir / "prog.nc", program);
  for (const auto& f : files) write_text(dir / f.first, f.second);
  nc_test_reset();
  trace_apply_settings(settings);
  nc_program.nc_path = dir / "prog.nc";
  for (int i = 0; i < 3; ++i) nc_move.move_end[i] = start ? start[i] : 0;
  return trace_run(100000);
}
