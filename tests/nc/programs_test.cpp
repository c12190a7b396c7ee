// Whole programs: the samples, third-party programs and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tests/nc/nc_test_util.h"
#include "tests/test_util.h"

namespace {

// Runs whole NC programs through the interpreter and checks the outcome rather than single blocks.
// A test resets the global state, changes controller settings where it needs to, and calls
// run_program, which drives the open, read, parse and close steps and returns an Extents summary.
// Settings travel through globals such as controller_def and nc_program, so they must be in place
// before that call. The samples and third-party programs are held to alarms, finite values and
// coordinate bounds, while the hostile input mainly has to come back from the run.
struct Extents {
  // The limits start inverted so the first finite point replaces both. If no block is parsed they
  // stay inverted.
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  int blocks = 0;
  bool finite = true;
};

// Reads and parses every line of a program; collects the end-point extents.
Extents run_program(const std::string& path, int limit = 2000000) {
  Extents e;
  nc_program.nc_path = path;
  if (nc_program.sub_in_memory) nc_load_program_text();
  if (!nc_open_program()) return e;
  // The limit counts passes, not blocks, so reads that yield nothing use it up too and the loop
  // still ends.
  while (nc_step_flags.end_state == 0 && limit-- > 0) {
    nc_clear_step_words();
    // A failed read ends the run only when an alarm is set; otherwise the line is skipped and not
    // counted in blocks.
    if (!nc_read_next_line()) {
      if (nc_alarm.code) break;
      continue;
    }
    nc_parse_block(nc_block_state.block_text);
    ++e.blocks;
    for (int i = 0; i < 3; ++i) {
      double v = nc_move.end_point[i];
      // A NaN fails both comparisons in min and max and leaves the extents unchanged, so it has to
      // be caught here.
      if (!std::isfinite(v) || !std::isfinite(nc_move.arc_length)) e.finite = false;
      e.lo[i] = std::min(e.lo[i], v);
      e.hi[i] = std::max(e.hi[i], v);
    }
  }
  nc_close_program();
  return e;
}

TEST(NcPrograms, SamplesParseWithoutAlarms) {
  const char* samples[] = {"fanuc_sample.nc", "osp_sample.nc"};
  for (const char* s : samples) {
    SCOPED_TRACE(s);
    nc_test_reset();
    controller_def.r_tolerance = 0.001f;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (std::string(s).rfind("osp", 0) == 0) {
      controller_def.dialect = DIALECT_OSP;
      controller_def.osp = 1;
      controller_def.fanuc = 0;
    }
    nc_program.sub_in_memory = 1;
    nc_reset_interpreter();
    Extents e = run_program(std::string(MILVEX_SOURCE_DIR) + "/samples/" + s);
    // This also catches a file that did not open: its untouched extents, 1e300 and -1e300, would
    // pass the bounds below.
    EXPECT_GT(e.blocks, 20);
    EXPECT_EQ(0, nc_alarm.code);
    EXPECT_TRUE(e.finite);
    EXPECT_GE(e.lo[0], -20);
    EXPECT_LE(e.hi[0], 120);
    EXPECT_GE(e.lo[1], 0);
    EXPECT_LE(e.hi[1], 90);
    EXPECT_EQ(0, nc_program.depth);
  }
}

TEST(NcPrograms, ThirdPartyProgramsParse) {
  std::string dir = testdata_dir();
  if (dir.empty()) GTEST_SKIP() << "no third-party test data";
  const char* names[] = {"fanuc_legacy-drilling_peck__default.gcode",
                         "fanuc_legacy-drilling_peck_chipbreak__default.gcode",
                         "fanuc_legacy-thread_tap__default.gcode",
                         "fanuc_legacy-tool_change__default.gcode",
                         "scorpion.nc", "bear.nc", "Op_Cutout_Layers.gcode", "Waterline_OCL.gcode",
                         "Op_Parallel_OCL.gcode"};
  int found = 0;
  for (const char* n : names) {
    std::string path = dir + "nc/" + n;
    // Absent programs are passed over one by one; the test is skipped only if none is found.
    if (!plat_file_exists(path)) continue;
    ++found;
    SCOPED_TRACE(n);
    nc_test_reset();
    Extents e = run_program(path);
    EXPECT_GT(e.blocks, 0);
    EXPECT_TRUE(e.finite);
    EXPECT_EQ(0, nc_alarm.code);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GT(e.lo[i], -5000.0) << "axis " << i;
      EXPECT_LT(e.hi[i], 5000.0) << "axis " << i;
    }
  }
  if (found == 0) GTEST_SKIP() << "none of the programs present";
}

TEST(NcPrograms, HostileInputNeverCrashes) {
  TempDir dir;
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(12345);
  std::string garbage;
  for (int i = 0; i < 200000; ++i) garbage.push_back(static_cast<char>(rng() & 0xFF));
  write_text(dir / "garbage.nc", garbage);
  std::string long_line = "G01";
  while (long_line.size() < 5000) long_line += " X123456789.123456789Y-9";
  // The first line ends up 5019 characters long: 3 for G01 plus 209 repeats of 24.
  write_text(dir / "long.nc", long_line + "\n" + std::string(5000, '(') + "\n" + std::string(5000, '9') + "\n");
  write_text(dir / "numbers.nc",
             "G01 X99999999999 Y1e999 Z-99999999999999999999999999999999999999999999999999999999999999999999999999999999999999\n"
             "G99999999999 M-2147483649 T99999999999 D2147483648 H-2147483648 F1e999\n"
             "G02 X1. I1e-999 R99999999999999999999.\n"
             "G54.1 P2147483647\nG10 L20 P2147483647 X1.\nG30 P-2147483648\nG10 L2 P-1 X1.\n"
             "G68 R1e308\nG51 P0\nX1.\nG50\nG69\nM98 P2147483647\nM198 P-5\nN99999999999999\n"
             "X1.2.3.4.5\nG4 P99999999999999999\nG03 X0 Y0 R0\nG02 X. Y. I. J.\n");
  const char* files[] = {"garbage.nc", "long.nc", "numbers.nc"};
  for (int variant = 0; variant < 4; ++variant) {
    for (const char* f : files) {
      SCOPED_TRACE(testing::Message() << f << " variant " << variant);
      nc_test_reset();
      nc_tool_link.atc_direct = variant == 1;
      nc_tool_link.atc_offset_digits = variant == 1 ? 12 : 0;
      controller_def.feedrate_mode = variant;
      // Variant 2 runs with all three unit factors at zero.
      controller_def.unit = variant == 2 ? 0 : 1000;
      controller_def.unit_scale = variant == 2 ? 0 : 1000;
      controller_def.unit_deg = variant == 2 ? 0 : 1000;
      controller_def.dialect = variant == 3 ? DIALECT_OSP : DIALECT_FANUC;
      nc_program.sub_in_memory = variant % 2;
      controller_def.code_check = variant == 2;
      nc_reset_interpreter();
      Extents e = run_program(dir / f);
      EXPECT_GE(e.blocks, 0);
    }
  }
  // HEIDENHAIN and SIEMENS on the same input.
  for (int d = 0; d < 2; ++d) {
    nc_test_reset();
    if (d == 0) controller_def.dialect = DIALECT_HEIDENHAIN;
    else controller_def.siemens = 1;
    nc_reset_interpreter();
    run_program(dir / "garbage.nc");
    // No reset comes between the two runs, so this one starts from the settings and modal state
    // left by the first.
    run_program(dir / "numbers.nc");
  }
}

}  // namespace
