// The block parser on tables of block texts and controller settings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "config/tooltable.h"
#include "tests/nc/nc_test_util.h"
#include "tests/nc/step_test_util.h"
#include "work/work.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAny = 1e300;  // "not checked"

struct BlockCase {
  const char* what;
  std::function<void()> setup;
  std::vector<const char*> blocks;
  double end[3];
  double centre[3] = {kAny, kAny, kAny};
  double radius = kAny;
  double sweep = kAny;
  double length = kAny;
  int alarm = 0;
  int motion = -1;
};

void expect_near(double expected, double actual, const char* field) {
  if (expected == kAny) return;
  EXPECT_NEAR(expected, actual, 1e-9) << field;
}

void run_cases(const std::vector<BlockCase>& cases) {
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    nc_test_reset();
    if (c.setup) c.setup();
    nc_reset_interpreter();
    for (const char* b : c.blocks) nc_test_parse(b);
    for (int i = 0; i < 3; ++i) expect_near(c.end[i], nc_move.end_point[i], "end");
    for (int i = 0; i < 3; ++i) expect_near(c.centre[i], nc_move.arc_centre[i], "centre");
    expect_near(c.radius, nc_move.arc_start_radius, "radius");
    expect_near(c.sweep, nc_move.arc_sweep, "sweep");
    expect_near(c.length, nc_move.arc_length, "arc length");
    EXPECT_EQ(c.alarm, nc_alarm.code);
    if (c.motion >= 0) {
      EXPECT_EQ(c.motion, nc_block_state.motion);
    }
  }
}

auto unit(int u) {
  return [u] { controller_def.unit = u; };
}

TEST(NcParse, IntegerValuesAndDecimalPoints) {
  run_cases({
      {"unit 1000: X1000 is 1 mm", unit(1000), {"X1000"}, {1, 0, 0}},
      {"unit 100: X1000 is 10 mm", unit(100), {"X1000"}, {10, 0, 0}},
      {"unit 10000: X1000 is 0.1 mm", unit(10000), {"X1000"}, {0.1, 0, 0}},
      {"a point: X1000. is 1000 mm in unit 100", unit(100), {"X1000."}, {1000, 0, 0}},
      {"a point: X1000. is 1000 mm in unit 10000", unit(10000), {"X1000."}, {1000, 0, 0}},
      {"DECIMAL POINT NORMAL: X1000 is 1000 mm", [] { controller_def.decimal_point = 3; }, {"X1000"}, {1000, 0, 0}},
      {"DECIMAL POINT YES reads integers as increments", [] { controller_def.decimal_point = 1; }, {"X1500 Y-250"}, {1.5, -0.25, 0}},
      {"a zero unit counts as 1000", unit(0), {"X1000"}, {1, 0, 0}},
      {"negative and fractional", nullptr, {"X-12.5Y.5Z-.25"}, {-12.5, 0.5, -0.25}},
      {"G91 X5 twice", nullptr, {"G91 X5.", "X5."}, {10, 0, 0}},
      {"G91 then G90", nullptr, {"G91 X5.", "G90 X2."}, {2, 0, 0}},
      {"G92 is not incremental", nullptr, {"G91 X5.", "G92 X0", "X1."}, {1, 0, 0}},
  });
}

TEST(NcParse, ArcsByRadiusAndCentre) {
  run_cases({
      {"G02 R5 half circle", nullptr, {"G02 X10. Y0 R5."}, {10, 0, 0}, {5, 0, 0}, 5, kPi, 5 * kPi, 0, 2},
      {"G02 R+ short arc", nullptr, {"G02 X10. Y10. R10."}, {10, 10, 0}, {10, 0, 0}, 10, kPi / 2, 5 * kPi},
      {"G02 R- long arc", nullptr, {"G02 X10. Y10. R-10."}, {10, 10, 0}, {0, 10, 0}, 10, 1.5 * kPi, 15 * kPi},
      {"G03 R+ short arc", nullptr, {"G03 X10. Y10. R10."}, {10, 10, 0}, {0, 10, 0}, 10, kPi / 2},
      {"G03 R- long arc", nullptr, {"G03 X10. Y10. R-10."}, {10, 10, 0}, {10, 0, 0}, 10, 1.5 * kPi},
      {"R arc with start = end is no arc", nullptr, {"G02 X0 Y0 R5."}, {0, 0, 0}, {kAny, kAny, kAny}, kAny, 0, 0},
      {"IJK full circle", nullptr, {"G03 X0 Y0 I5. J0"}, {0, 0, 0}, {5, 0, 0}, 5, 2 * kPi, 10 * kPi},
      {"IJK in increments", nullptr, {"G02 X10000 I5000"}, {10, 0, 0}, {5, 0, 0}, 5, kPi},
      {"helical arc keeps the plane length", nullptr, {"G03 X10. Y0 Z-5. I5."}, {10, 0, -5}, {5, 0, 0}, 5, kPi, 5 * kPi},
      {"previous centre reused", nullptr, {"G02 X10. I5.", "X0"}, {0, 0, 0}, {5, 0, 0}, 5, kPi},
      {"G91 arc", nullptr, {"G91 G01 X10.", "G02 X10. I5."}, {20, 0, 0}, {15, 0, 0}, 5, kPi},
      {"R larger than needed: centre off the chord", nullptr, {"G03 X6. Y0 R5."}, {6, 0, 0}, {3, 4, 0}, 5},
      {"R too small: centre on the chord", nullptr, {"G02 X10. R2."}, {10, 0, 0}, {5, 0, 0}, 5, kPi},
      {"radii beyond R-TOLERANCE: alarm 1", [] { controller_def.r_tolerance = 0.001f; },
       {"G02 X10. Y0 I4. J0"}, {10, 0, 0}, {4, 0, 0}, 4, kAny, kAny, 1},
      {"radii within R-TOLERANCE", [] { controller_def.r_tolerance = 0.01f; }, {"G02 X10. Y0 I5.001 J0"},
       {10, 0, 0}, {5.001, 0, 0}, kAny, kAny, kAny, 0},
  });
}

TEST(NcParse, PlanesAndSignedPlaneCodes) {
  run_cases({
      {"G18 arc in ZX", nullptr, {"G18 G02 X10. Z0 I5. K0"}, {10, 0, 0}, {5, 0, 0}, 5, kPi},
      {"G18 quarter arc direction", nullptr, {"G18 G03 X10. Z-10. I0 K-10."}, {10, 0, -10}, {0, 0, -10}, 10, kPi / 2},
      {"G19 arc in YZ", nullptr, {"G19 G03 Y10. Z0 J5. K0"}, {0, 10, 0}, {0, 5, 0}, 5, kPi},
      {"G19 R arc", nullptr, {"G19 G02 Y10. Z10. R10."}, {0, 10, 10}, {0, 10, 0}, 10, kPi / 2},
      {"reversed XY plane turns G02 into G03",
       [] { controller_def.plane_code_g17 = -17; }, {"G17 G02 X10. Y0 R5."}, {10, 0, 0}, {kAny, kAny, kAny},
       kAny, kAny, kAny, 0, 3},
  });
  nc_test_reset();
  controller_def.plane_code_g17 = -17;
  nc_select_plane_axes(17);
  EXPECT_EQ(-17, nc_modal_state.plane);
  // No machine plane carries the code: the YZ plane, signed.
  controller_def.plane_code_g17 = -19;
  controller_def.plane_code_g18 = 18;
  controller_def.plane_code_g19 = -18;
  nc_select_plane_axes(17);
  EXPECT_EQ(-19, nc_modal_state.plane);
  EXPECT_EQ(1, nc_modal_state.plane_axes[0]);
  EXPECT_EQ(0, nc_modal_state.plane_axes[2]);
  nc_select_plane_axes(18);
  EXPECT_EQ(18, nc_modal_state.plane);
  EXPECT_EQ(2, nc_modal_state.plane_axes[0]);
}

TEST(NcParse, FeedWords) {
  struct Case {
    const char* what;
    int mode;
    const char* block;
    double feed;
    int f_code;
  };
  const Case cases[] = {
      {"DIRECT", FEED_DIRECT, "G01 X1. F100", 100, 0},
      {"DIRECT with a point", FEED_DIRECT, "G01 X1. F250.5", 250.5, 0},
      {"INDIRECT", FEED_INDIRECT, "G01 X1. F5", 555, 5},
      {"INDIRECT out of range has no effect", FEED_INDIRECT, "G01 X1. F5000", 0, 0},
      {"AUTO1 one character before a word", FEED_AUTO1, "F1X10.", 111, 1},
      {"AUTO1 one character at the line end", FEED_AUTO1, "G01 X10. F1", 111, 1},
      {"AUTO1 two characters", FEED_AUTO1, "G01 X10. F10", 10, 0},
      {"AUTO1 a blank makes two characters", FEED_AUTO1, "F1 X10.", 1, 0},
      {"AUTO2 two characters", FEED_AUTO2, "F12X1.", 1212, 12},
      {"AUTO2 three characters", FEED_AUTO2, "F123X1.", 123, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nc_test_reset();
    controller_def.feedrate_mode = c.mode;
    offset_memory.f_table[1] = 111;
    offset_memory.f_table[5] = 555;
    offset_memory.f_table[12] = 1212;
    nc_test_parse(c.block);
    EXPECT_DOUBLE_EQ(c.feed, nc_modal_state.feed);
    EXPECT_DOUBLE_EQ(c.feed, nc_modal_state.programmed_feed);
    EXPECT_EQ(c.f_code, nc_modal_state.f_code);
  }
  // The modal feed carries into the next block; CHECK F0 alarms on a moving feed block at 0.
  nc_test_reset();
  nc_test_parse("G01 X1. F300");
  nc_test_parse("X2.");
  EXPECT_DOUBLE_EQ(300, nc_modal_state.feed);
  nc_test_reset();
  controller_def.check_f0 = 1;
  nc_test_parse("G01 Z-1.");
  EXPECT_EQ(NC_ALARM_ZERO_FEED, nc_alarm.code);
  nc_test_reset();
  controller_def.check_f0 = 1;
  nc_test_parse("G00 Z-1.");
  nc_test_parse("G01 F0");  // no movement
  EXPECT_EQ(0, nc_alarm.code);
}

TEST(NcParse, ToolWords) {
  nc_test_reset();
  nc_test_parse("T5 M06");
  EXPECT_EQ(5, nc_block_state.tool_no);
  EXPECT_EQ(5, nc_block_state.tool_word);
  EXPECT_EQ(6, nc_block_state.last_m);

  // ATC DIRECT with two offset digits: T0512 is tool 5 with length offset 12.
  nc_test_reset();
  nc_tool_link.atc_direct = 1;
  nc_tool_link.atc_offset_digits = 2;
  offset_memory.h_geometry[12] = 100.0f;
  offset_memory.h_wear[12] = -0.5f;
  nc_test_parse("T0512");
  EXPECT_EQ(5, nc_block_state.tool_no);
  EXPECT_EQ(12, nc_block_state.length_offset_no);
  EXPECT_EQ(1, nc_modal_state.length_offset_sense);
  EXPECT_DOUBLE_EQ(99.5, nc_modal_state.length_offset);
  controller_def.g49_mode = 1;
  nc_test_parse("T0700");
  EXPECT_EQ(7, nc_block_state.tool_no);
  EXPECT_EQ(0, nc_modal_state.length_offset_sense);
  EXPECT_EQ(1, nc_step_flags.length_cancel_pending);

  // SIEMENS: by name or by number after "=".
  nc_test_reset();
  controller_def.siemens = 1;
  controller_def.fanuc = 0;
  nc_tool_link.find_tool_by_name = [](const char* name) { return std::string(name) == "DRILL8" ? 8 : -1; };
  nc_test_parse("T=\"DRILL8\" X5.");
  EXPECT_EQ(8, nc_block_state.tool_no);
  EXPECT_DOUBLE_EQ(0, nc_move.end_point[0]);  // the rest of the block is not read
  nc_block_state.tool_no = 0;
  nc_test_parse("T=\"NOSUCH\"");
  EXPECT_EQ(0, nc_block_state.tool_no);
  nc_test_parse("T = 4");
  EXPECT_EQ(4, nc_block_state.tool_no);

  // HEIDENHAIN: TOOL CALL n.
  nc_test_reset();
  controller_def.dialect = DIALECT_HEIDENHAIN;
  controller_def.heidenhain = 1;
  nc_test_parse("TOOL CALL 3 Z S2000");
  EXPECT_EQ(3, nc_block_state.tool_no);
  EXPECT_EQ(0, nc_block_state.spindle_speed);
}

TEST(NcParse, ToolWordsThatNameNoToolOfTheTableAreNoted) {
  nc_test_reset();
  app_state.english_ui = 1;
  tool_table.count = 10;
  cfg_alloc_tool_table();
  tool_table.tool[1].defined = tool_table.tool[5].defined = 1;
  nc_undefined_tool = NcUndefinedTool{};
  nc_reset_interpreter();
  nc_test_parse("T5 M06");
  nc_test_parse("T0");  // no tool: nothing to say
  EXPECT_EQ(nc_undefined_tool_note(), "");
  nc_block_state.line_no = 4;
  nc_test_parse("T02 M06");
  nc_block_state.line_no = 9;
  nc_test_parse("T11");  // beyond MAX MAGAZINE
  // The first one as the program writes it, with its line; every one counts.
  EXPECT_EQ(nc_undefined_tool_note(),
            "T02 is not defined in the tool table; the tool is not changed and the one before it cuts on");
  EXPECT_EQ(nc_undefined_tool.line, 4);
  EXPECT_EQ(nc_undefined_tool.in_job, 2);
  // A reset forgets the word, not that the job met one.
  nc_reset_interpreter();
  EXPECT_EQ(nc_undefined_tool_note(), "");
  EXPECT_EQ(nc_undefined_tool.in_job, 2);
  cfg_free_tool_table();
  tool_table = ToolTable{};
  nc_undefined_tool = NcUndefinedTool{};
}

TEST(NcParse, OffsetNumbersAndCompensation) {
  nc_test_reset();
  offset_memory.d_geometry[12] = 5.0f;
  offset_memory.d_wear[12] = -0.1f;
  nc_test_parse("G41 D12 X10.");
  EXPECT_EQ(1, nc_modal_state.radius_comp_side);
  EXPECT_NEAR(4.9, nc_modal_state.radius_comp_value, 1e-6);
  EXPECT_EQ(COMP_ACTIVE, cutter_comp.state);
  nc_test_parse("G42 D12");
  EXPECT_NEAR(-4.9, nc_modal_state.radius_comp_value, 1e-6);
  nc_test_parse("G40");
  EXPECT_EQ(0, nc_modal_state.radius_comp_side);
  EXPECT_EQ(COMP_CANCEL, cutter_comp.state);

  // D and H numbers of 1000 or more, and negative ones, count as 0.
  const char* bad[] = {"D1000", "D-5", "D99999999999"};
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    nc_test_parse(b);
    EXPECT_EQ(0, nc_block_state.radius_offset_no);
  }
  offset_memory.h_geometry[3] = 50.0f;
  nc_test_parse("G43 H3 Z10.");
  EXPECT_DOUBLE_EQ(50, nc_modal_state.length_offset);
  nc_test_parse("G44 H3");
  EXPECT_DOUBLE_EQ(-50, nc_modal_state.length_offset);
  nc_test_parse("H0");
  EXPECT_EQ(0, nc_modal_state.length_offset_sense);
  EXPECT_DOUBLE_EQ(0, nc_modal_state.length_offset);
  nc_test_parse("G43 H-3");
  EXPECT_EQ(0, nc_block_state.length_offset_no);
  nc_test_parse("G43 H3");
  controller_def.g49_mode = 1;
  nc_test_parse("G49");
  EXPECT_EQ(1, nc_step_flags.length_cancel_pending);
  EXPECT_DOUBLE_EQ(50, nc_step_flags.length_shift);
  nc_test_parse("Z5.");
  EXPECT_EQ(2, nc_step_flags.length_cancel_pending);  // the cancel travels with this move
}

TEST(NcParse, DwellAndReferenceWords) {
  nc_test_reset();
  nc_test_parse("G04 X1500");
  EXPECT_DOUBLE_EQ(1.5, nc_modal_state.dwell);
  EXPECT_EQ(1, nc_modal_state.dwell_in_block);
  EXPECT_DOUBLE_EQ(0, nc_move.end_point[0]);  // X of G04 is the dwell
  nc_test_parse("G04 P2.");
  EXPECT_DOUBLE_EQ(2.0, nc_modal_state.dwell);
  nc_test_parse("G04 P250");
  EXPECT_DOUBLE_EQ(0.25, nc_modal_state.dwell);

  nc_test_reset();
  nc_test_parse("G01 Z40.");
  nc_test_parse("G91 G28 Z0");
  EXPECT_EQ(1, nc_modal_state.ref_return);
  EXPECT_EQ(0, nc_modal_state.ref_point_index);
  EXPECT_EQ(1, nc_move_queues.ref_intermediate_given[2]);
  EXPECT_DOUBLE_EQ(40, nc_move_queues.ref_intermediate[2]);
  nc_test_parse("G90 G30 P3 Z0");
  EXPECT_EQ(2, nc_modal_state.ref_point_index);
  nc_test_parse("G30 P9");  // no such reference point: no effect
  EXPECT_EQ(1, nc_modal_state.ref_point_index);
  nc_test_parse("G29 X5.");
  EXPECT_EQ(2, nc_modal_state.ref_return);
  EXPECT_DOUBLE_EQ(5, nc_move_queues.ref_g29_point[0]);
  nc_test_parse("G27 X7.");
  EXPECT_EQ(3, nc_modal_state.ref_return);
  EXPECT_DOUBLE_EQ(7, nc_move.end_point[0]);
}

TEST(NcParse, CycleWords) {
  nc_test_reset();
  nc_test_parse("G00 Z50.");
  nc_test_parse("G99 G81 X10. Y10. Z-5. R2. F100");
  EXPECT_EQ(81, nc_cycle_state.cycle_code);
  EXPECT_DOUBLE_EQ(50, nc_cycle_state.cycle_initial_level);
  EXPECT_DOUBLE_EQ(-5, nc_cycle_state.cycle_bottom);
  EXPECT_DOUBLE_EQ(2, nc_cycle_state.cycle_r_level);
  EXPECT_DOUBLE_EQ(50, nc_move.end_point[2]);  // Z is the hole bottom, not a move
  EXPECT_EQ(0, nc_cycle_state.return_mode);
  nc_test_parse("G83 Q3. K3 P500");
  EXPECT_DOUBLE_EQ(3, nc_cycle_state.cycle_depth_q);
  EXPECT_EQ(3, nc_cycle_state.cycle_repeat);
  EXPECT_DOUBLE_EQ(0.5, nc_modal_state.dwell);
  controller_def.cycle_k0_ignore = 1;
  nc_test_parse("K0");
  EXPECT_EQ(1, nc_cycle_state.cycle_repeat);
  nc_test_parse("G80");
  EXPECT_EQ(NC_CYCLE_NONE, nc_cycle_state.cycle_code);
  nc_test_parse("G81 X1. Z-1. R1.");
  nc_test_parse("G01 X2.");
  EXPECT_EQ(NC_CYCLE_NONE, nc_cycle_state.cycle_code);  // a motion code cancels the cycle
}

TEST(NcParse, OspWords) {
  nc_test_reset();
  controller_def.dialect = DIALECT_OSP;
  controller_def.osp = 1;
  controller_def.fanuc = 0;
  controller_def.work_offset[2][0] = 100;
  nc_reset_interpreter();
  EXPECT_EQ(0, nc_modal_state.work_offset_index);
  nc_test_parse("G15 H2");
  EXPECT_EQ(2, nc_modal_state.work_offset_index);
  EXPECT_DOUBLE_EQ(100, work_placement.work_offset[0]);
  EXPECT_DOUBLE_EQ(-100, nc_move.end_point[0]);  // the machine position stays
  nc_test_parse("G15 H999");                     // no such row: no effect
  EXPECT_EQ(2, nc_modal_state.work_offset_index);
  nc_test_parse("G283 X0 Z-5. R1.");
  EXPECT_EQ(83, nc_block_state.last_g);
  EXPECT_EQ(83, nc_cycle_state.cycle_code);
  nc_test_parse("K0.5");
  EXPECT_FLOAT_EQ(0.5f, controller_def.g83_d);
  nc_test_parse("NCYL X5.");
  EXPECT_EQ(1, nc_cycle_state.no_cycle_block);
  EXPECT_DOUBLE_EQ(5, nc_move.end_point[0]);
  nc_test_parse("M53");
  EXPECT_EQ(2, nc_cycle_state.return_mode);
  nc_test_parse("M54");
  EXPECT_EQ(0, nc_cycle_state.return_mode);
  nc_test_parse("M52");
  EXPECT_EQ(1, nc_cycle_state.return_mode);
  nc_test_parse("G80");
  nc_test_parse("G71 Z30.");
  EXPECT_DOUBLE_EQ(30, nc_cycle_state.osp_return_level);
  nc_test_parse("G56 H0");
  EXPECT_EQ(0, nc_modal_state.length_offset_sense);
}

// A fresh HEIDENHAIN interpreter with values in millimetres.
void heidenhain_reset() {
  nc_test_reset();
  controller_def.dialect = DIALECT_HEIDENHAIN;
  controller_def.heidenhain = 1;
  controller_def.fanuc = 0;
  controller_def.decimal_point = 3;
  nc_reset_interpreter();
}

TEST(NcParse, HeidenhainWords) {
  heidenhain_reset();
  nc_test_parse("G01 X10 ; Y20");
  EXPECT_DOUBLE_EQ(10, nc_move.end_point[0]);
  EXPECT_DOUBLE_EQ(0, nc_move.end_point[1]);
  // The circle centre is modal and absolute.
  nc_test_parse("I5 J0");
  EXPECT_EQ(2, nc_modal_state.ijk_given);
  nc_test_parse("G02 X0 Y0");
  EXPECT_DOUBLE_EQ(5, nc_move.arc_centre[0]);
  EXPECT_NEAR(kPi, nc_move.arc_sweep, 1e-9);
  // A defined peck cycle runs at M99 with its feed.
  nc_test_parse("G83 P01 2 P02 -20 P03 5 P04 0 P05 100");
  EXPECT_EQ(83, nc_cycle_state.defined_cycle);
  EXPECT_DOUBLE_EQ(2, nc_cycle_state.defined_clearance);
  EXPECT_DOUBLE_EQ(-20, nc_cycle_state.defined_bottom);
  EXPECT_DOUBLE_EQ(5, nc_cycle_state.defined_peck);
  EXPECT_DOUBLE_EQ(100, nc_cycle_state.defined_feed);
  nc_test_parse("M99");
  EXPECT_EQ(83, nc_cycle_state.cycle_code);
  EXPECT_EQ(1, nc_modal_state.axis_in_block);
  EXPECT_DOUBLE_EQ(100, nc_modal_state.feed);
  EXPECT_EQ(0, nc_block_state.last_m);
}

// The HEIDENHAIN circle centre is modal: a block after an arc that names no
// end point (M08, F200, M30) is no arc, where a block that names one (even
// the start point) is.
TEST(NcParse, HeidenhainBlocksWithoutAnEndPointAreNoArcs) {
  const double kStart[3] = {0, 0, 0};
  TraceResult r = step_run("I10. J0.\nG02 X20. Y0. F100\nM08\nF200\nM30\n", "decimal_point 3\ndialect 11\n", kStart);
  EXPECT_EQ(std::vector<std::string>({"G02 20 0 0 c 10 0 0"}), step_end_texts(r));
  ASSERT_EQ(1u, r.moves.size());
  EXPECT_NEAR(kPi, r.moves[0].sweep, 1e-9);
  EXPECT_EQ(2, r.end_state);

  heidenhain_reset();
  nc_test_parse("I10. J0.");
  nc_test_parse("G02 X20. Y0. F100");
  EXPECT_NEAR(10 * kPi, nc_move.arc_length, 1e-9);
  for (const char* block : {"M08", "F200", "M30"}) {
    SCOPED_TRACE(block);
    nc_test_parse(block);
    EXPECT_EQ(NC_ARC_CW, nc_block_state.motion);  // the motion stays modal
    EXPECT_EQ(0, nc_move.arc_sweep);
    EXPECT_EQ(0, nc_move.arc_length);
  }
  // Back at the start with the end point named: the full circle.
  nc_test_parse("G02 X20. Y0.");
  EXPECT_NEAR(2 * kPi, nc_move.arc_sweep, 1e-9);
  EXPECT_NEAR(20 * kPi, nc_move.arc_length, 1e-9);
  nc_test_reset();
}

TEST(NcParse, TransformWords) {
  nc_test_reset();
  nc_test_parse("G51 X10. Y0 P2000");
  EXPECT_EQ(1, nc_transform_state.scale_active);
  EXPECT_DOUBLE_EQ(2.0, nc_transform_state.scale_factor);
  nc_test_parse("G01 X20.");
  EXPECT_DOUBLE_EQ(30, nc_move.end_point[0]);  // 10 + (20 - 10) * 2
  nc_test_parse("G50");
  EXPECT_EQ(0, nc_transform_state.scale_active);
  nc_test_parse("G51.1 X50.");
  EXPECT_EQ(511, nc_block_state.last_g);
  EXPECT_EQ(1, nc_transform_state.mirror_axis[0]);
  EXPECT_DOUBLE_EQ(50, nc_transform_state.mirror_centre[0]);
  nc_test_parse("G50.1 X0");
  EXPECT_EQ(501, nc_block_state.last_g);
  EXPECT_EQ(0, nc_transform_state.mirror_active);
  nc_test_parse("G68 X0 Y0 R90000");
  EXPECT_EQ(2, nc_transform_state.rotation_state);
  EXPECT_DOUBLE_EQ(90, nc_transform_state.rotation_angle[0]);
  EXPECT_NEAR(1, nc_transform_state.rotation_sin[0], 1e-12);
  nc_test_parse("G69");
  EXPECT_EQ(3, nc_transform_state.rotation_state);
}

TEST(NcParse, SkippedWordsAndComments) {
  nc_test_reset();
  nc_test_parse("(X50.) X1. (Y9.");
  EXPECT_DOUBLE_EQ(1, nc_move.end_point[0]);
  EXPECT_DOUBLE_EQ(0, nc_move.end_point[1]);
  nc_test_parse("G65 P9000 X5.");  // macro call: the rest is not read
  EXPECT_DOUBLE_EQ(1, nc_move.end_point[0]);
  nc_test_parse("N100 G01 X2. S1200 O55");
  EXPECT_EQ(100, nc_block_state.seq_no);
  EXPECT_EQ(1200, nc_block_state.spindle_speed);
  EXPECT_EQ(55, nc_block_state.prog_no);
  nc_test_parse("M29 S500");
  EXPECT_EQ(1, nc_modal_state.rigid_tap);
  EXPECT_DOUBLE_EQ(500, nc_modal_state.tap_speed);
  nc_test_parse("XY5.");  // a word without a value ends the reading of the line
  EXPECT_DOUBLE_EQ(0, nc_move.end_point[1]);
}

// A coordinate-type word without a value ends the reading of its line, so
// the axis word after it is not read; other characters are passed over one
// by one, however many there are.
TEST(NcParse, AWordWithoutAValueEndsTheLine) {
  struct Case {
    const char* line;
    double x;  // end point X after the line (from X0)
  } cases[] = {
      {"YX5.", 0}, {"ZX5.", 0}, {"FX5.", 0}, {"RX5.", 0}, {"G01 IX5.", 0},
      {"Y X5.", 5}, {"Y1.X5.", 5}, {"F100X5.", 5}, {"*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/* X5.", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    nc_test_reset();
    nc_test_parse(c.line);
    EXPECT_DOUBLE_EQ(c.x, nc_move.end_point[0]);
  }
}

}  // namespace

namespace {

// Where a value ends, for every byte after its first digit: at a letter of
// either case, '(', LF or the end of the text, and in the HEIDENHAIN dialect
// at ';' too; any other byte belongs to the value.
TEST(NcParse, ValueEndsForEveryByte) {
  for (const int dialect : {DIALECT_FANUC, DIALECT_OSP, DIALECT_HEIDENHAIN}) {
    nc_test_reset();
    controller_def.dialect = dialect;
    for (int b = 0; b < 256; ++b) {
      const char text[] = {'1', static_cast<char>(b), '2', '\0'};
      const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
      const bool ends = b == 0 || b == '\n' || b == '(' || letter || (b == ';' && dialect == DIALECT_HEIDENHAIN);
      EXPECT_EQ(nc_value_end(0, text), ends ? 1 : 3) << "dialect " << dialect << " byte " << b;
    }
  }
}

// A value longer than the value buffer reads as its first 79 characters, and
// the scan goes on after the whole of it.
TEST(NcParse, ALongValueIsCutAndPassedOverWhole) {
  nc_test_reset();
  const std::string digits = "1." + std::string(100, '0') + "5";
  const std::string line = "Q" + digits + "X3.";
  int pos = 1;
  EXPECT_DOUBLE_EQ(1.0, nc_read_coord_value(&pos, line.c_str()));
  EXPECT_EQ(static_cast<int>(line.find('X')), pos);
  pos = 1;
  EXPECT_DOUBLE_EQ(1.0, nc_read_real_word(&pos, line.c_str()));
  EXPECT_EQ(static_cast<int>(line.find('X')), pos);
}

// The controller's own axis letters start words, and the usual ones then
// start none.
TEST(NcParse, TheControllersAxisLettersStartWords) {
  nc_test_reset();
  controller_def.axis_letter[0] = 'U';
  controller_def.axis_letter[1] = 'V';
  controller_def.axis_letter[2] = 'W';
  nc_test_parse("G01 U5. V6. W-1. F100");
  EXPECT_DOUBLE_EQ(5, nc_move.end_point[0]);
  EXPECT_DOUBLE_EQ(6, nc_move.end_point[1]);
  EXPECT_DOUBLE_EQ(-1, nc_move.end_point[2]);
  nc_test_parse("X9. Y9.");  // no axis words now
  EXPECT_DOUBLE_EQ(5, nc_move.end_point[0]);
  EXPECT_DOUBLE_EQ(6, nc_move.end_point[1]);
}

// Any byte may be a controller's letter: one beyond ASCII or a punctuation
// mark starts its word like the usual letters, for the axes and the arc
// centre alike. (A byte beyond ASCII ends no value, so such a word is
// read where no value runs over it: first in its block.)
TEST(NcParse, AnyByteMayBeAControllersLetter) {
  nc_test_reset();
  controller_def.axis_letter[0] = '\xC4';
  controller_def.axis_letter[1] = '\xFF';
  controller_def.axis_letter[2] = 'w';
  controller_def.arc_letter[0] = '\x80';
  controller_def.arc_letter[1] = '!';
  nc_test_parse("\xC4" "5. w-1.");
  EXPECT_DOUBLE_EQ(5, nc_move.end_point[0]);
  EXPECT_DOUBLE_EQ(-1, nc_move.end_point[2]);
  nc_test_parse("\xFF" "6.");
  EXPECT_DOUBLE_EQ(6, nc_move.end_point[1]);
  nc_test_parse("\x80" "2.5");
  EXPECT_DOUBLE_EQ(2.5, nc_modal_state.arc_ijk[0]);
  nc_test_parse("!-1.5");
  EXPECT_DOUBLE_EQ(-1.5, nc_modal_state.arc_ijk[1]);
}

// A controller's letter that is also the byte of another word starts the
// word whose test comes first: an axis letter before R and the arc letters,
// an arc letter K before nothing but the cycle's repeat count (while a cycle
// is active), C as an arc letter before an OSP CALL.
TEST(NcParse, AControllersLetterSharingAWordsByte) {
  nc_test_reset();
  controller_def.axis_letter[2] = 'R';
  nc_test_parse("G01 X1. R-2. F100");
  EXPECT_DOUBLE_EQ(-2, nc_move.end_point[2]);
  EXPECT_DOUBLE_EQ(0, nc_modal_state.arc_radius);
  controller_def.axis_letter[2] = 'Z';
  nc_test_parse("G02 X2. R-2.");
  EXPECT_DOUBLE_EQ(-2, nc_modal_state.arc_radius);

  nc_test_reset();
  nc_test_parse("G00 Z50.");
  nc_test_parse("G99 G81 X10. Y10. Z-5. R2. F100");
  nc_test_parse("G83 Q3. K4 P500");
  EXPECT_EQ(4, nc_cycle_state.cycle_repeat);  // in a cycle: the repeat count
  controller_def.axis_letter[0] = 'K';        // an axis letter comes before the count
  nc_test_parse("K7.");
  EXPECT_DOUBLE_EQ(7, nc_move.end_point[0]);
  controller_def.axis_letter[0] = 'X';
  nc_test_parse("G80");
  nc_test_parse("G00 X0 Y0 Z0");
  nc_test_parse("G02 X10. I5. K2.");
  EXPECT_DOUBLE_EQ(2, nc_modal_state.arc_ijk[2]);  // K outside a cycle: the arc letter

  nc_test_reset();
  controller_def.dialect = DIALECT_OSP;
  controller_def.osp = 1;
  controller_def.fanuc = 0;
  controller_def.arc_letter[0] = 'C';
  nc_reset_interpreter();
  nc_test_parse("G02 X10. Y0 C5. J0");
  EXPECT_DOUBLE_EQ(5, nc_modal_state.arc_ijk[0]);
  EXPECT_DOUBLE_EQ(5, nc_move.arc_centre[0]);
}

}  // namespace

namespace {

// A coordinate word takes eight digits of the controller's least input
// increment: one with more integer digits raises NC alarm 8 at the word's
// letter and reads as 0; the first alarm of the run stays.
TEST(NcParse, ACoordinateBeyondTheControllersDigitsIsRefused) {
  struct Case {
    int unit, decimal_point;
    const char* line;
    double value;  // read, when no alarm
    bool alarm;
  } cases[] = {
      {1000, 0, "X99999.999", 99999.999, false},
      {1000, 0, "X-99999.999", -99999.999, false},
      {1000, 0, "X99999999", 99999.999, false},  // increments: 99999.999 mm
      {1000, 0, "X100000.", 0, true},
      {1000, 0, "X100000000", 0, true},
      {1000, 0, "X99999999999999999999", 0, true},
      {1000, 0, "X-99999999999999999999999999999999999999.", 0, true},
      {1000, 3, "X99999", 99999, false},   // every value in mm
      {1000, 3, "X100000", 0, true},
      {10000, 0, "X9999.9999", 9999.9999, false},
      {10000, 0, "X10000.", 0, true},
      {100, 0, "X999999.99", 999999.99, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    nc_test_reset();
    controller_def.unit = c.unit;
    controller_def.decimal_point = c.decimal_point;
    const std::string line = std::string("G01") + c.line + "F100";
    int pos = 4;
    const double v = nc_read_coord_value(&pos, line.c_str());
    EXPECT_EQ(static_cast<int>(line.find('F')), pos);
    EXPECT_EQ(c.alarm ? NC_ALARM_COORD_RANGE : NC_ALARM_NONE, nc_alarm.code);
    if (c.alarm) {
      EXPECT_EQ(4, nc_alarm.char_pos);
      EXPECT_EQ(0.0, v);
    } else {
      EXPECT_NEAR(c.value, v, 1e-9 * std::fabs(c.value));
    }
  }
  // Any coordinate-type word, and the alarm already raised stays.
  nc_test_reset();
  nc_test_parse("G02 X1. Y1. R1000000.");
  EXPECT_EQ(NC_ALARM_COORD_RANGE, nc_alarm.code);
  EXPECT_EQ(13, nc_alarm.char_pos);
  nc_test_reset();
  nc_alarm.code = NC_ALARM_ZERO_FEED;
  nc_test_parse("G01 X1000000000.");
  EXPECT_EQ(NC_ALARM_ZERO_FEED, nc_alarm.code);
}

}  // namespace
