// Cutting data: the text lines and the change-coded binary stream, byte for
// byte.

#include <filesystem>
#include <vector>

#include "tests/files/opt_nc_test_util.h"

namespace {

using CutData = OptOutputTest;

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST_F(CutData, TextRecordsByCutClass) {
  optimize_settings.opt_nc = 0;
  optimize_settings.cut_data = 1;
  ASSERT_EQ(1, out_open_optimizer_files());
  const double p[3] = {0, 0, 50};
  out_write_g92_preset(p);
  struct Case {
    int motion, direction, index;
    double load;
  } cases[] = {
      {NC_LINEAR, CUT_DIR_MIXED, 1, 2.5}, {NC_LINEAR, CUT_DIR_VERTICAL, 2, 0.125},
      {NC_ARC_CW, CUT_DIR_UP, 12, 3},     {NC_ARC_CCW, CUT_DIR_DOWN, 1, 4},
      {NC_RAPID, CUT_DIR_NONE, 1, 0},     {NC_POINT_LIST, CUT_DIR_MIXED, 1, 1},
  };
  int line = 10;
  for (const Case& c : cases) {
    OptMove m;
    m.motion = c.motion;
    m.direction = c.direction;
    m.index = c.index;
    m.load = c.load;
    m.line = line++;
    m.end[0] = 1.5;
    m.end[1] = -2;
    m.end[2] = 0.25;
    m.feed = 300.9;  // written truncated
    opt_feed_move(m);
  }
  current_tool.number = 3;
  out_write_cutdata_text("T03\n");  // the run controller's tool-change line
  ASSERT_EQ(1, out_close_optimizer_files());
  // Without a feed table every output feed is the programmed one, 300.
  EXPECT_EQ(
      "%\n"
      "G92X0.000000Y0.000000Z50.000000\n"
      "N10(0001)G01X1.500000Y-2.000000Z0.250000F300(A2.500000F300)\n"
      "N11(0002)G01X1.500000Y-2.000000Z0.250000F300(V0.125000F300)\n"
      "N12(0012)G02X1.500000Y-2.000000Z0.250000F300(U3.000000F300)\n"
      "N13(0001)G03X1.500000Y-2.000000Z0.250000F300(D4.000000F300)\n"
      "N14(0001)G00X1.500000Y-2.000000Z0.250000(N)\n"
      "N15(0001)NURBSX1.500000Y-2.000000Z0.250000F300(A1.000000F300)\n"
      "T03\n"
      "%\n",
      read_text("CUTDATA.TXT"));
  EXPECT_FALSE(std::filesystem::exists("OPTNC.NC"));
}

TEST_F(CutData, TextG92LineDoublesXOnALathe) {
  optimize_settings.opt_nc = 0;
  optimize_settings.cut_data = 2;
  output_settings.machine_type = 2;
  controller_def.eor = ' ';
  ASSERT_EQ(1, out_open_optimizer_files());
  const double p[3] = {1.25, 2, 3};
  out_write_g92_preset(p);
  ASSERT_EQ(1, out_close_optimizer_files());
  EXPECT_EQ("G92X2.500000Y2.000000Z3.000000\n", read_text("CUTDATA.TXT"));
}

TEST_F(CutData, BinaryStreamWritesOnlyChangedFields) {
  optimize_settings.opt_nc = 0;
  optimize_settings.cut_data = 3;
  current_tool.number = 4;
  nc_move.program_start[0] = 1;
  nc_move.program_start[1] = 2;
  nc_move.program_start[2] = 3;
  ASSERT_EQ(1, out_open_optimizer_files());
  OptMove m;
  m.line = 7;
  m.end[0] = 1;
  m.end[1] = 2;
  m.end[2] = -1;
  m.direction = CUT_DIR_DOWN;
  m.load = 2.5;
  opt_feed_move(m);  // against the start record: line, motion, z, f, class, value, out_f
  opt_feed_move(m);  // identical: two zero bytes
  current_tool.number = 5;
  opt_feed_move(m);  // only the tool
  ASSERT_EQ(1, out_close_optimizer_files());
  const std::vector<uint8_t> expected = {
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,  // header x 1, y 2, z 3
      0xE6, 0x03,                                                              // flags
      0x07, 0x00, 0x00, 0x00,                                                  // line 7
      0x01,                                                                    // motion G01
      0x00, 0x00, 0x80, 0xBF,                                                  // z -1
      0x2C, 0x01, 0x00, 0x00,                                                  // f 300
      0x03,                                                                    // class down-cut
      0x00, 0x00, 0x20, 0x40,                                                  // value 2.5
      0x2C, 0x01, 0x00, 0x00,                                                  // out_f 300
      0x00, 0x00,                                                              // same again
      0x01, 0x00, 0x05, 0x00,                                                  // tool 5
  };
  EXPECT_EQ(expected, bytes_of(read_text("CUTDATA.BIN")));  // no start or end character
}

TEST_F(CutData, BinaryHeaderTakesTheG92PointAndTorqueModeTheMoment) {
  optimize_settings.opt_nc = 0;
  optimize_settings.cut_data = 4;
  optimize_settings.torque = 1;
  current_tool.number = 1;
  ASSERT_EQ(1, out_open_optimizer_files());
  const double p[3] = {0.5, 0, -2};
  out_write_g92_preset(p);
  run_state.load_moment = -1;
  OptMove m;
  m.line = 0;
  m.motion = 92;
  m.feed = 0;
  m.end[0] = 0.5;
  m.end[2] = -2;
  m.direction = CUT_DIR_NONE;
  m.load = 9;  // not written: torque mode takes the moment
  opt_feed_move(m);
  ASSERT_EQ(1, out_close_optimizer_files());
  // Only the value and out_f differ from the start record: the programmed
  // feed is 0, and the output feed falls back on the default cutting feed.
  const std::vector<uint8_t> expected = {
      0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,  // x 0.5, y 0, z -2
      0x00, 0x03, 0x00, 0x00, 0x80, 0xBF,                                      // value -1
      0xE8, 0x03, 0x00, 0x00,                                                  // out_f 1000
  };
  EXPECT_EQ(expected, bytes_of(read_text("CUTDATA.BIN")));
}

TEST_F(CutData, BothOutputsGoToTheirOwnFiles) {
  optimize_settings.cut_data = 1;
  controller_def.eor = ' ';
  ASSERT_EQ(1, out_open_optimizer_files());
  OptMove m;
  m.end[0] = 2;
  opt_feed_move(m);
  ASSERT_EQ(1, out_close_optimizer_files());
  EXPECT_EQ("G01X2.0F300\n", read_text("OPTNC.NC"));
  EXPECT_EQ("N1(0001)G01X2.000000Y0.000000Z0.000000F300(A0.000000F300)\n", read_text("CUTDATA.TXT"));
}

TEST_F(CutData, SuffixesThatNameOneFileLeaveTheCuttingDataOut) {
  // Automatic names with equal suffixes would send both outputs to one file.
  nc_program.nc_path = dir_ / "part.nc";
  optimize_settings.cut_data = 1;
  optimize_settings.opt_nc_auto_name = optimize_settings.cut_data_auto_name = 1;
  optimize_settings.opt_nc_suffix = optimize_settings.cut_data_suffix_txt = "OUT";
  controller_def.eor = ' ';
  EXPECT_EQ(0, out_open_optimizer_files());
  OptMove m;
  m.end[0] = 2;
  opt_feed_move(m);
  EXPECT_EQ(0, out_close_optimizer_files());
  EXPECT_EQ("G01X2.0F300\n", read_text("part.OUT"));
}

TEST_F(CutData, AFailedCuttingDataFileIsReportedAndRemoved) {
  optimize_settings.cut_data = 3;
  ASSERT_EQ(1, out_open_optimizer_files());
  OptMove m;
  m.end[0] = 2;
  opt_feed_move(m);
  // The optimised NC commits first; the cutting data's write then fails.
  plat_fault_set(PLAT_FAULT_DISK_FULL, 2);
  EXPECT_EQ(0, out_close_optimizer_files());
  EXPECT_TRUE(std::filesystem::exists("OPTNC.NC"));
  EXPECT_FALSE(std::filesystem::exists("CUTDATA.BIN"));
}

}  // namespace
