// Putting a controller file in force: the settings the reader recorded become
// the interpreter's compensation settings, plane, work-offset row and current
// work offset, sub-program mode; the previous program text goes; a missing
// file resets without recomputing the plane axes and the work offset.
#include <cstring>
#include <functional>

#include "nc/controller_apply.h"
#include "nc/nc.h"
#include "tests/config/controller_test_util.h"
#include "work/work.h"

namespace {

// Checks how a controller file reaches the interpreter's global state. Each test writes a small
// file and reads it, then compares the globals with the file's settings or with the reset values.
// Reading has two stages, recording the settings and applying them, and the first test runs them
// separately while the others use the combined call. Because the state is global, the fixture
// resets it before each test, and the table tests repeat that reset for each row.
class ControllerApply : public ControllerFileTest {
 protected:
  void SetUp() override {
    ControllerFileTest::SetUp();
    // These globals outlive a test, so without the fresh values a setting from an earlier test
    // could satisfy an expectation here.
    cutter_comp = CutterComp{};
    nc_modal_state = NcModalState{};
    work_placement = WorkPlacementState{};
    nc_transform_state = NcTransformState{};
    nc_free_program_text();
    nc_program.sub_in_memory = 0;
  }

  void read(const std::string& text) {
    write_text(path_, text);
    nc_read_controller();
  }
};

TEST_F(ControllerApply, TheReaderAloneLeavesTheInterpreter) {
  // The explicit length keeps the embedded NULs; built from the bare literal, the string would
  // stop after "O1" with 2 characters instead of 7.
  nc_program.text = std::string("O1\0M99\0", 7);
  write_text(path_, "PRE READ = 3\nINITIAL PLANE = G18\nRUN TYPE = MEMORY\nCHECK RADIUS OFFSET = STOP\n");
  cfg_read_ctl();
  // Recording alone must change nothing here: the values are still those from SetUp, and the
  // program text keeps its 7 characters.
  EXPECT_EQ(cutter_comp.lookahead_blocks, 0);
  EXPECT_EQ(cutter_comp.check_enabled, 0);
  EXPECT_EQ(nc_modal_state.plane, 17);
  EXPECT_EQ(nc_program.sub_in_memory, 0);
  EXPECT_EQ(nc_program.text.size(), 7u);

  nc_apply_controller();
  EXPECT_EQ(cutter_comp.lookahead_blocks, 3);
  EXPECT_EQ(cutter_comp.check_enabled, 1);
  EXPECT_EQ(cutter_comp.stop_on_alarm, 1);
  EXPECT_EQ(nc_modal_state.plane, 18);
  EXPECT_EQ(nc_program.sub_in_memory, 1);
  EXPECT_TRUE(nc_program.text.empty());
}

TEST_F(ControllerApply, EverySettingReachesTheInterpreter) {
  using Field = std::function<int()>;
  // The field is a function, not a value, so it is evaluated after the row's file has been read.
  struct Case {
    const char* text;
    Field field;
    int expected;
  } cases[] = {
      {"PRE READ = 3\n", [] { return cutter_comp.lookahead_blocks; }, 3},
      {"PRE READ = NEW\n", [] { return cutter_comp.lookahead_blocks; }, 10},
      {"ONLY G40 = RESET\n", [] { return cutter_comp.only_g40; }, 2},
      {"UNIT = 1/1000\n", [] { return cutter_comp.only_g40; }, 1},
      {"CHECK RADIUS OFFSET = LIST+STOP\n", [] { return cutter_comp.stop_on_alarm; }, 1},
      {"CHECK RADIUS OFFSET = LIST+STOP\n", [] { return cutter_comp.alarm_list; }, 1},
      {"CHECK RADIUS OFFSET = OPEN\n", [] { return cutter_comp.alarm_list; }, 2},
      {"CHECK RADIUS OFFSET = PENKI\n", [] { return cutter_comp.paint_on_alarm; }, 1},
      {"CHECK RADIUS OFFSET = PENKI\n", [] { return cutter_comp.check_enabled; }, 1},
      {"CHECK RADIUS OFFSET = NONE\n", [] { return cutter_comp.check_enabled; }, 0},
      {"INITIAL PLANE = G18\n", [] { return nc_modal_state.plane; }, 18},
      {"INITIAL PLANE = YZ\n", [] { return nc_modal_state.plane_axes[2]; }, 0},  // the normal is X
      {"UNIT = 1/1000\n", [] { return nc_modal_state.plane; }, 17},
      {"RUN TYPE = MEMORY\n", [] { return nc_program.sub_in_memory; }, 1},
      {"RUN TYPE = FILE\n", [] { return nc_program.sub_in_memory; }, 0},
      {"PRODUCT = OSP\n", [] { return nc_modal_state.work_offset_index; }, 0},
      {"PRODUCT = FANUC\n", [] { return nc_modal_state.work_offset_index; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Called by hand because the framework runs it once per test, not per row; otherwise a row
    // could pass on what the previous row left behind.
    SetUp();
    // Set to a non-zero value so that the check after the read proves the flag is cleared.
    cutter_comp.pending_radius_alarm = 1;
    read(c.text);
    // A missing file also resets the settings, so rows expecting a default, such as plane 17,
    // could pass without the file having been read.
    ASSERT_EQ(definition_files.ctl.state, DEF_LOADED);
    EXPECT_EQ(c.field(), c.expected);
    EXPECT_EQ(cutter_comp.pending_radius_alarm, 0);
  }
}

TEST_F(ControllerApply, TheCurrentWorkOffsetOfEachDialect) {
  struct Case {
    const char* product;
    double current_offset_x;  // EXOFS x = 1, G54 x = 10
  } cases[] = {
      {"FANUC", 11},
      {"OSP", 1},  // the selected entry (EXOFS) alone
      {"MAZAK", 11},
      {"SIEMENS", 11},
      {"HEIDENHAIN", 10},  // G54 alone
      {"SOMETHING", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    SetUp();
    read(std::string("PRODUCT = ") + c.product + "\nMEMORY EXOFS= (1,2,3)\nMEMORY G54= (10,20,30)\n");
    // Where both entries count, the result is 1 + 10 = 11; the unrecognised product name in the
    // last row gives this sum too.
    EXPECT_DOUBLE_EQ(work_placement.work_offset[0], c.current_offset_x);
  }
}

// A second read of the same file without its lines starts the interpreter's
// side from the reset values too.
TEST_F(ControllerApply, RereadResetsTheInterpreterSide) {
  std::string full = read_text(fixture("reread.ctl"));
  // Stops here if the fixture is absent or empty, since the checks below depend on its settings.
  ASSERT_FALSE(full.empty());
  read(full);
  EXPECT_EQ(nc_program.sub_in_memory, 1);
  EXPECT_EQ(cutter_comp.only_g40, 2);
  EXPECT_EQ(cutter_comp.check_enabled, 1);
  EXPECT_EQ(cutter_comp.lookahead_blocks, 4);
  // ZX, turned over by the swapped X and Y letters.
  EXPECT_EQ(nc_modal_state.programmed_plane, 18);
  // With X and Y swapped, ZX becomes ZY. That is the YZ plane, 19, with its axes in reverse order,
  // hence the minus sign. The programmed plane stays 18.
  EXPECT_EQ(nc_modal_state.plane, -19);
  EXPECT_EQ(nc_modal_state.work_offset_index, 0);

  // This file sets none of the fields checked below, so each must return to its default instead of
  // keeping the value from the first read.
  read("UNIT = 1/100\n");
  EXPECT_EQ(nc_modal_state.work_offset_index, 1);
  // A file that loads has its work offset recomputed, here to zero because no offset is given;
  // compare the missing-file test.
  EXPECT_DOUBLE_EQ(work_placement.work_offset[0], 0.0);
  EXPECT_EQ(nc_modal_state.plane, 17);
  EXPECT_EQ(nc_program.sub_in_memory, 0);
  EXPECT_EQ(cutter_comp.only_g40, 1);
  EXPECT_EQ(cutter_comp.check_enabled, 0);
  EXPECT_EQ(cutter_comp.stop_on_alarm, 0);
  EXPECT_EQ(cutter_comp.lookahead_blocks, 0);
}

TEST_F(ControllerApply, ReadDiscardsTheProgramTextAndIndex) {
  nc_program.text = std::string("O1\0M99\0", 7);
  // The numbers from here on are arbitrary; they only have to differ from the reset values.
  nc_program.text_time = 42;
  nc_program.subprogram_count = 3;
  nc_program.depth = 2;
  strcpy(nc_program.level_name[1], "O0001");
  // An element away from the start of the table, so clearing only its first row would not pass.
  nc_transform_state.g52_offset[5][1] = 3.0;
  nc_transform_state.scale_centre[0] = 1.0;
  cutter_comp.pending_radius_alarm = 1;
  read("UNIT = 1/1000\n");
  EXPECT_TRUE(nc_program.text.empty());
  EXPECT_EQ(nc_program.text_time, 0);
  EXPECT_EQ(nc_program.subprogram_count, 0);
  EXPECT_EQ(nc_program.depth, 0);
  EXPECT_STREQ(nc_program.level_name[1], "");
  EXPECT_EQ(nc_transform_state.g52_offset[5][1], 0.0);
  EXPECT_EQ(nc_transform_state.scale_centre[0], 0.0);
  EXPECT_EQ(cutter_comp.pending_radius_alarm, 0);
}

TEST_F(ControllerApply, MissingFileResetsButKeepsTheWorkOffset) {
  read("PRE READ = 3\nINITIAL PLANE = YZ\nMEMORY G54= (1,2,3)\n");
  // Confirms that the offset and the plane axes really hold non-default values before the missing
  // file is read.
  ASSERT_DOUBLE_EQ(work_placement.work_offset[0], 1.0);
  ASSERT_EQ(nc_modal_state.plane_axes[2], 0);
  nc_program.text = std::string("O1\0M99\0", 7);
  definition_files.ctl.path = dir_ / "absent.ctl";
  nc_read_controller();
  EXPECT_EQ(definition_files.ctl.state, DEF_MISSING);
  EXPECT_EQ(cutter_comp.lookahead_blocks, 0);
  // The plane number returns to 17 while plane_axes still describes YZ, with X as its normal, so
  // after a missing file the two need not agree.
  EXPECT_EQ(nc_modal_state.plane, 17);
  EXPECT_EQ(nc_modal_state.work_offset_index, 1);
  EXPECT_TRUE(nc_program.text.empty());
  // Not recomputed without a file.
  EXPECT_DOUBLE_EQ(work_placement.work_offset[0], 1.0);
  EXPECT_EQ(nc_modal_state.plane_axes[2], 0);
}

}  // namespace
