// The paint-stroke NC program: strokes, truncation toward zero, the EOR lines
// and the file.

#include <filesystem>

#include "tests/files/opt_nc_test_util.h"

namespace {

using StrokeExport = OptOutputTest;

// Appends to the global point_list that the exporter reads. joined is 1 on the first point of a
// stroke, which is approached with G00, and 0 on a point reached by feeding on from the previous
// one.
void add_point(float x, float y, float z, int joined) {
  PointList& p = point_list;
  p.point[p.count][0] = x;
  p.point[p.count][1] = y;
  p.point[p.count][2] = z;
  p.joined[p.count] = static_cast<uint8_t>(joined);
  ++p.count;
}

TEST_F(StrokeExport, OnePickedPoint) {
  add_point(10.5f, -2.25f, 3.0f, 1);
  run_state.control_point[2] = 50.0;
  EXPECT_EQ(1, out_export_paint_strokes_nc());
  // The control point's Z of 50 mm becomes both the G92 height and the retract height, Z50000 at
  // 1000 increments per mm. The rapid descent stops 5 mm above the picked point: 3 + 5 gives
  // Z8000, and G01 feeds the rest.
  EXPECT_EQ("%\nG92X0Y0Z50000\nG00X10500Y-2250\nZ8000\nG01X10500Y-2250Z3000\nG00Z50000\nX0Y0\n%\n",
            read_text("milvex"));
}

TEST_F(StrokeExport, TwoStrokesOfTwoPoints) {
  controller_def.eor = ' ';  // no first and last line
  add_point(0, 0, 1, 1);
  add_point(1, 0, 1, 0);
  add_point(5, 5, 2, 1);
  add_point(6, 5, 2, 0);
  run_state.control_point[2] = 20;
  EXPECT_EQ(
      "G92X0Y0Z20000\n"
      "G00X0Y0\nZ6000\nG01X0Y0Z1000\n"
      "X1000Y0Z1000\n"
      "G00Z20000\nX5000Y5000\nZ7000\nG01X5000Y5000Z2000\n"
      "X6000Y5000Z2000\n"
      "G00Z20000\nX0Y0\n",
      out_format_paint_strokes_nc());
}

// Truncation must cut 1.9 increments to 1 yet lift a value that falls short only by float
// rounding: 1000.001f is held as about 1000.00098, or 1000000.98 increments, and must give
// 1000001.
TEST_F(StrokeExport, ValuesAreTruncatedTowardZero) {
  controller_def.eor = ' ';
  struct Case {
    float mm;
    int unit;
    const char* x;
  } cases[] = {
      {-0.0015f, 1000, "X-1"}, {0.0019f, 1000, "X1"}, {-0.0009f, 1000, "X0"}, {1.23456f, 10000, "X12345"},
      {-1.239f, 100, "X-123"},
      // Values that single precision holds just below a whole increment are
      // that increment: 30.8 is stored as 30.7999992.
      {30.8f, 1000, "X30800"}, {-30.8f, 1000, "X-30800"}, {30.8f, 10000, "X308000"}, {0.1f, 1000, "X100"},
      {12.345f, 1000, "X12345"}, {99.99f, 100, "X9999"}, {1000.001f, 1000, "X1000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mm);
    // Without a fresh list the earlier cases' points would stay in the program, and their text
    // could satisfy the search.
    point_list = PointList();
    add_point(c.mm, 0, 0, 1);
    controller_def.unit = c.unit;
    std::string text = out_format_paint_strokes_nc();
    // The G00 prefix excludes the closing X0Y0 return, and the Y0 suffix stops X1 from matching
    // X12345.
    EXPECT_NE(std::string::npos, text.find(std::string("G00") + c.x + "Y0\n")) << text;
  }
}

// A point picked at Y 30.8 is written Y30800.
TEST_F(StrokeExport, APickedPointKeepsItsIncrement) {
  controller_def.eor = ' ';
  add_point(12.4f, 30.8f, -1.3f, 1);
  run_state.control_point[2] = 50.0;
  EXPECT_NE(std::string::npos, out_format_paint_strokes_nc().find("G01X12400Y30800Z-1300\n"));
}

// An empty list returns -1, distinct from the 0 of a failed write.
TEST_F(StrokeExport, NoPointsNoFile) {
  EXPECT_EQ(-1, out_export_paint_strokes_nc());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(StrokeExport, AFailedWriteKeepsTheEarlierFile) {
  write_text("strokes.nc", "earlier\n");
  app_state.stroke_export_path = dir_ / "strokes.nc";
  add_point(1, 1, 1, 1);
  plat_fault_set(PLAT_FAULT_DISK_FULL, 1);
  EXPECT_EQ(0, out_export_paint_strokes_nc());
  EXPECT_EQ("earlier\n", read_text("strokes.nc"));
  // A missing folder is a failure too; the exporter must not create it.
  app_state.stroke_export_path = dir_ / "missing/strokes.nc";
  EXPECT_EQ(0, out_export_paint_strokes_nc());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

}  // namespace
