// Work offsets, G52, G92 and G10 data setting.
#include <gtest/gtest.h>

#include "config/scan.h"
#include "nc/controller_apply.h"
#include "tests/nc/nc_test_util.h"
#include "tests/test_util.h"
#include "work/work.h"

namespace {

void set_row(int r, double x, double y, double z) {
  controller_def.work_offset[r][0] = x;
  controller_def.work_offset[r][1] = y;
  controller_def.work_offset[r][2] = z;
}

TEST(NcOffsets, WorkOffsetRowsKeepTheMachinePosition) {
  struct Case {
    const char* block;
    int index;
  };
  const Case cases[] = {
      {"G55", 2}, {"G56", 3}, {"G57", 4}, {"G58", 5}, {"G59", 6},
      {"G54.1 P3", 9}, {"G54.1P3", 9}, {"G54 P3", 9},
      {"G54.1", 7},       // directly followed by the line end
      {"G54.1 X0", 1},     // a blank before the next word
      {"G54.1 P999", 1},   // no such row: no effect
      {"G54.1 P-2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    nc_test_reset();
    set_row(0, 1, 0, 0);  // EXOFS adds to every row
    for (int r = 2; r <= 9; ++r) set_row(r, (r - 1) * 10.0, 0, 0);
    nc_reset_interpreter();
    EXPECT_DOUBLE_EQ(1, work_placement.work_offset[0]);
    nc_test_parse(c.block);
    EXPECT_EQ(c.index, nc_modal_state.work_offset_index);
    double off = c.index == 1 ? 1 : (c.index - 1) * 10.0 + 1;  // row r holds (r - 1) * 10
    EXPECT_DOUBLE_EQ(off, work_placement.work_offset[0]);
    // machine = work + offset stays at 1
    EXPECT_DOUBLE_EQ(1, nc_move.end_point[0] + work_placement.work_offset[0]);
  }
  // An incremental move after the switch starts from the shifted position.
  nc_test_reset();
  set_row(2, 10, 0, 0);
  nc_test_parse("G55");
  nc_test_parse("G91 X5.");
  EXPECT_DOUBLE_EQ(-5, nc_move.end_point[0]);
}

// The work coordinates of a controller file reach the program that selects
// them: in the FANUC family MEMORY WK n is G54.1 P n and G54..G59 keep their
// G5 lines; in OSP it is G15 H n (the bundled OSP sample selects WK1 so).
TEST(NcOffsets, ControllerFileWorkCoordinatesByDialect) {
  struct Case {
    const char* product;
    const char* block;
    double x;  // the effective X offset after the block
  };
  const Case cases[] = {
      {"", "G54", 1 + 10},        {"", "G55", 1 + 20},           {"", "G54.1 P1", 1 + 100},
      {"", "G54.1 P2", 1 + 200},  {"", "G54 P1", 1 + 100},
      {"PRODUCT = OSP\n", "G15 H1", 100}, {"PRODUCT = OSP\n", "G15 H2", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.product) + c.block);
    TempDir dir;
    nc_test_reset();
    std::string path = dir / "wk.ctl";
    write_text(path, std::string("MEMORY EXOFS= (1,0,0)\nMEMORY G54= (10,0,0)\nMEMORY G55= (20,0,0)\n"
                                 "MEMORY WK1= (100,0,0)\nMEMORY WK2= (200,0,0)\n") + c.product);
    definition_files.ctl.path = path;
    nc_read_controller();
    nc_reset_interpreter();
    nc_test_parse(c.block);
    EXPECT_DOUBLE_EQ(c.x, work_placement.work_offset[0]);
  }
  nc_test_reset();
}

TEST(NcOffsets, G52LocalOffset) {
  nc_test_reset();
  nc_test_parse("G01 X20.");
  nc_test_parse("G52 X10. Y5.");
  EXPECT_DOUBLE_EQ(10, nc_transform_state.g52_offset[1][0]);
  EXPECT_DOUBLE_EQ(10, work_placement.work_offset[0]);
  EXPECT_DOUBLE_EQ(5, work_placement.work_offset[1]);
  EXPECT_DOUBLE_EQ(0, nc_block_flags.g52_saved_offset[0]);
  EXPECT_DOUBLE_EQ(10, nc_block_flags.g52_new_offset[0]);
  EXPECT_DOUBLE_EQ(10, nc_move.end_point[0]);  // same machine position
  nc_test_parse("G91 G52 X1.");
  EXPECT_DOUBLE_EQ(11, nc_transform_state.g52_offset[1][0]);
  nc_test_parse("G90 X0");
  EXPECT_DOUBLE_EQ(0, nc_move.end_point[0]);
}

TEST(NcOffsets, G92Modes) {
  nc_test_reset();
  nc_test_parse("G00 X5. Y5. Z5.");
  nc_test_parse("G92 X0 Y0 Z0");
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(5, work_placement.work_offset[i]);
    EXPECT_DOUBLE_EQ(5, nc_modal_state.g92_shift[i]);
    EXPECT_DOUBLE_EQ(0, nc_move.end_point[i]);
    EXPECT_DOUBLE_EQ(0, nc_modal_state.prog_pos[i]);
    EXPECT_DOUBLE_EQ(5, nc_move.program_start[i]);
  }
  nc_test_parse("G90 X0");
  EXPECT_DOUBLE_EQ(nc_move.start_point[0], nc_move.end_point[0]);  // moves nowhere

  // G92MODE MOVE: the first G92 only sets the position; a later one shifts.
  nc_test_reset();
  controller_def.g92_mode = 1;
  nc_test_parse("G00 X5.");
  nc_test_parse("G92 X0");
  EXPECT_DOUBLE_EQ(0, work_placement.work_offset[0]);
  EXPECT_DOUBLE_EQ(0, nc_move.end_point[0]);
  EXPECT_DOUBLE_EQ(0, nc_move.program_start[0]);
  nc_test_parse("G00 X3.");
  nc_test_parse("G92 X1.");
  EXPECT_DOUBLE_EQ(2, work_placement.work_offset[0]);
}

TEST(NcOffsets, G53MachineCoordinates) {
  nc_test_reset();
  set_row(1, 10, 20, 30);
  nc_reset_interpreter();
  nc_test_parse("G53 X100. Z0");
  EXPECT_EQ(1, nc_step_flags.machine_coord_move);
  EXPECT_DOUBLE_EQ(90, nc_move.end_point[0]);
  EXPECT_DOUBLE_EQ(-30, nc_move.end_point[2]);
  nc_test_parse("X1.");
  EXPECT_EQ(0, nc_step_flags.machine_coord_move);
  EXPECT_DOUBLE_EQ(1, nc_move.end_point[0]);
}

TEST(NcOffsets, G10WorkOffsets) {
  nc_test_reset();
  nc_test_parse("G55");
  nc_test_parse("G10 L2 P2 X100.");
  EXPECT_DOUBLE_EQ(100, controller_def.work_offset[2][0]);
  EXPECT_DOUBLE_EQ(100, work_placement.work_offset[0]);
  nc_test_parse("G91 G10 L2 P2 X5.");
  EXPECT_DOUBLE_EQ(105, controller_def.work_offset[2][0]);
  // Another row changes the table only.
  nc_test_parse("G90 G10 L2 P3 X7.");
  EXPECT_DOUBLE_EQ(7, controller_def.work_offset[3][0]);
  EXPECT_DOUBLE_EQ(105, work_placement.work_offset[0]);
  nc_test_parse("G10 L20 P1 Y8.");
  EXPECT_DOUBLE_EQ(8, controller_def.work_offset[7][1]);
  nc_test_parse("G10 L2 P500 X1.");  // no such row
  nc_test_parse("G10 L20 P2147483647 X1.");
  EXPECT_DOUBLE_EQ(105, work_placement.work_offset[0]);
  EXPECT_EQ(0, nc_block_flags.g10);  // cleared at the end of every block
}

TEST(NcOffsets, G10ToolOffsetsByMemoryType) {
  struct Case {
    const char* what;
    int type;
    const char* block;
    float hg, hw, dg, dw;
  };
  const Case cases[] = {
      {"A writes both geometries", OFFSET_MEMORY_A, "G10 L11 P3 R4.", 4, 0, 4, 0},
      {"B L10 geometry", OFFSET_MEMORY_B, "G10 L10 P3 R4.", 4, 0, 4, 0},
      {"B other: wear", OFFSET_MEMORY_B, "G10 L11 P3 R4.", 0, 4, 0, 4},
      {"C L10 H geometry", OFFSET_MEMORY_C, "G10 L10 P3 R4.", 4, 0, 0, 0},
      {"C L11 H wear", OFFSET_MEMORY_C, "G10 L11 P3 R4.", 0, 4, 0, 0},
      {"C L1 H wear", OFFSET_MEMORY_C, "G10 L1 P3 R4.", 0, 4, 0, 0},
      {"C L12 D geometry", OFFSET_MEMORY_C, "G10 L12 P3 R4.", 0, 0, 4, 0},
      {"C L13 D wear", OFFSET_MEMORY_C, "G10 L13 P3 R4.", 0, 0, 0, 4},
      {"C no such entry", OFFSET_MEMORY_C, "G10 L12 P1000 R4.", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nc_test_reset();
    controller_def.offset_memory_type = c.type;
    nc_test_parse(c.block);
    EXPECT_FLOAT_EQ(c.hg, offset_memory.h_geometry[3]);
    EXPECT_FLOAT_EQ(c.hw, offset_memory.h_wear[3]);
    EXPECT_FLOAT_EQ(c.dg, offset_memory.d_geometry[3]);
    EXPECT_FLOAT_EQ(c.dw, offset_memory.d_wear[3]);
    EXPECT_DOUBLE_EQ(0, nc_modal_state.arc_radius);  // R was data, not a radius
  }
  nc_test_reset();
  nc_test_parse("G10 L12 P3 R4.");
  nc_test_parse("G91 G10 L12 P3 R1.");
  EXPECT_FLOAT_EQ(5, offset_memory.d_geometry[3]);
}

TEST(NcOffsets, ResetByDialect) {
  nc_test_reset();
  set_row(0, 1, 2, 3);
  set_row(1, 10, 20, 30);
  nc_reset_interpreter();
  EXPECT_EQ(1, nc_modal_state.work_offset_index);
  EXPECT_DOUBLE_EQ(11, work_placement.work_offset[0]);
  controller_def.dialect = DIALECT_OSP;
  nc_reset_interpreter();
  EXPECT_EQ(0, nc_modal_state.work_offset_index);
  EXPECT_DOUBLE_EQ(1, work_placement.work_offset[0]);
}

}  // namespace
