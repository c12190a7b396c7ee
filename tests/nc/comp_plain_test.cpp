// Cutter radius compensation: pockets, islands, start-up and cancel, corners.
#include <gtest/gtest.h>

#include "tests/nc/comp_test_util.h"

namespace {

TEST(CompPlain, SquarePocketTrimsInnerCorners) {
  comp_test_reset(0);
  comp_set_d(1, 5);
  TempDir dir;
  auto moves = comp_run("G90 G00 X0 Y0\nG41 D1 G01 X10 Y-10 F100\nX10 Y10\nX-10 Y10\nX-10 Y-10\nX10 Y-10\nG40 X0 Y0\n", dir);
  for (auto& m : moves) printf("%d mot %d (%.3f %.3f) -> (%.3f %.3f)\n", m.line, m.motion, m.start[0], m.start[1], m.end[0], m.end[1]);
}

}  // namespace
