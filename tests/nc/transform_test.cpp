// Coordinate rotation, mirror image and scaling of the executed moves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/nc/step_test_util.h"

namespace {

using Moves = std::vector<std::string>;

constexpr double kPi = 3.14159265358979323846;

// One program with its settings lines and the moves it must execute, each written as the motion
// word, the end point and, for arcs, the centre after "c".
struct Case {
  const char* name;
  std::string settings;
  const char* program;
  Moves want;
};

void run_cases(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    TraceResult r = step_run(c.program, c.settings);
    EXPECT_EQ(0, r.alarm);
    // Moves are compared as text, so computed expectations go through %.6g as well. The number of
    // moves counts too, which is how blocks that must move nothing are checked.
    EXPECT_EQ(c.want, step_end_texts(r));
  }
}

TEST(NcRotation, Programs) {
  const std::string dp = "decimal_point 3\n";
  // With nested levels (0,10,0) turns about X first, to (0,0,10), and the turn about Z then leaves
  // it; the other order would end at (-10,0,0). A rotation about an axis turns about the origin
  // and then adds its centre: (10,0,0) becomes (0,10,0), then (1,12,3). In the last case the
  // centre X5 is doubled along with X10, so (20,0) turns about (10,0) to (10,10).
  const Case cases[] = {
      {"G68 about the origin by 90 degrees", dp, "G68 X0 Y0 R90.\nG01 X10. Y0 F100\n", {"G01 0 10 0"}},
      {"R without a point is in thousandths of a degree", "",
       "G68 X0 Y0 R90000\nG01 X10. Y0 F100\nG69\nG68 X0 Y0 R90\nG01 X10. Y0\n",
       {"G01 0 10 0", plat_format("G01 %.6g %.6g 0", 10 * std::cos(0.09 * kPi / 180), 10 * std::sin(0.09 * kPi / 180))}},
      {"an angle with a centre", dp, "G68 X10. Y5. R30.\nG01 X20. Y5. F100\n",
       {plat_format("G01 %.6g 10 0", 10 + 10 * std::cos(kPi / 6))}},
      {"the centre defaults to the current point", dp, "G00 X10. Y0\nG68 R90.\nG01 X20. F100\n",
       {"G00 10 0 0", "G01 10 10 0"}},
      {"the controller's default angle", dp + "rotation_angle 30\n", "G68 X0 Y0\nG01 X10. Y0 F100\n",
       {plat_format("G01 %.6g 5 0", 10 * std::cos(kPi / 6))}},
      {"a later G68 without R reuses the level's last angle", dp,
       "G68 X0 Y0 R45.\nG69\nG68 X0 Y0\nG01 X10. Y0 F100\n",
       {plat_format("G01 %.6g %.6g 0", 10 * std::cos(kPi / 4), 10 * std::sin(kPi / 4))}},
      {"a second rotation in the plane replaces the first", dp,
       "G68 X0 Y0 R90.\nG68 X0 Y0 R180.\nG01 X10. Y0 F100\n", {"G01 -10 0 0"}},
      {"an arc turns with its centre and keeps its direction", dp, "G68 X0 Y0 R90.\nG02 X10. Y0 I5. J0 F100\n",
       {"G02 0 10 0 c 0 5 0"}},
      {"G18 rotates in the ZX plane", dp, "G18 G68 X0 Z0 R90.\nG01 X0 Z10. F100\n", {"G01 10 0 0"}},
      {"nested rotations apply the last level first", dp,
       "G68 X0 Y0 Z0 K1 R90.\nG68 X0 Y0 Z0 I1 R90.\nG01 X10. Y0 Z0 F100\nX0 Y10.\n",
       {"G01 0 10 0", "G01 0 0 10"}},
      {"rotation about an axis shifts by its centre", dp, "G68 X1. Y2. Z3. K1 R90.\nG01 X10. Y0 Z0 F100\n",
       {"G01 1 12 3"}},
      {"the rotation centre is scaled like the axis words", dp,
       "G51 X0 Y0 P2.\nG68 X5. Y0 R90.\nG01 X10. Y0 F100\n", {"G01 10 10 0"}},
  };
  run_cases(cases, sizeof cases / sizeof cases[0]);
}

TEST(NcRotation, G69Cancels) {
  const std::string dp = "decimal_point 3\n";
  // After G69 the programmed position is taken from where the tool stands, so an axis the next
  // block leaves out keeps its real place: X20 alone goes to (20,10), not (20,0). The length
  // offset must not enter twice, so Z stays at 25. After a turn about X the tool is at (0,0,10),
  // and Y and Z both have to be taken over for X5 to reach (5,0,10).
  const Case cases[] = {
      {"G69 alone moves nothing; the next absolute block starts where the tool is", dp,
       "G68 X0 Y0 R90.\nG01 X10. Y0 F100\nG69\nG01 X20.\n", {"G01 0 10 0", "G01 20 10 0"}},
      {"a G69 block with axis words executes its move unrotated", dp,
       "G68 X0 Y0 R90.\nG01 X10. Y0 F100\nG69 X5.\nY3.\n", {"G01 0 10 0", "G01 5 10 0", "G01 5 3 0"}},
      {"an incremental G69 block moves from where the tool is", dp,
       "G68 X0 Y0 R90.\nG01 X10. Y0 F100\nG91 G69 X5.\n", {"G01 0 10 0", "G01 5 10 0"}},
      {"G69 in the XY plane keeps the length-offset height", dp + "offset_h 1 25\n",
       "G43 H1 Z0\nG68 X0 Y0 R90.\nG01 X10. Y0 F100\nG69\nG01 X20.\n",
       {"G00 0 0 25", "G01 0 10 25", "G01 20 10 25"}},
      {"G69 after a rotation about an axis takes all three axes", dp,
       "G68 X0 Y0 Z0 I1 R90.\nG01 X0 Y10. Z0 F100\nG69\nG01 X5.\n", {"G01 0 0 10", "G01 5 0 10"}},
  };
  run_cases(cases, sizeof cases / sizeof cases[0]);
}

TEST(NcMirror, Programs) {
  const std::string dp = "decimal_point 3\n";
  // A mirrored coordinate is twice the centre less the programmed value: X60 about X50 gives 100 -
  // 60 = 40. Switching the mirror on leaves the tool where it is and changes the programmed value
  // instead: at X10 it becomes 90, so an incremental 5 leads to 95, which executes as X5. An arc
  // changes direction when exactly one axis of its plane is mirrored; two cancel out, and Z does
  // not count in the XY plane.
  const Case cases[] = {
      {"mirror about X50", dp, "G51.1 X50.\nG01 X60. F100\n", {"G01 40 0 0"}},
      {"the mirror blocks themselves move nothing", dp,
       "G00 X10.\nG51.1 X50.\nG01 X60. F100\nG50.1 X50.\nG01 X70.\n", {"G00 10 0 0", "G01 40 0 0", "G01 70 0 0"}},
      {"blocks without axis words after the mirror blocks stay put", dp,
       "G00 X10.\nG51.1 X50.\nM03\nG91 G01 X5. F100\nG90 G50.1 X50.\nM05\nG91 X5.\n",
       {"G00 10 0 0", "G01 5 0 0", "G01 10 0 0"}},

      {"a mirrored arc about X turns the other way with its centre", dp,
       "G51.1 X50.\nG01 X60. Y0 F100\nG02 X80. Y0 I10. J0\n", {"G01 40 0 0", "G03 20 0 0 c 30 0 0"}},
      {"a mirrored arc about Y turns the other way", dp, "G51.1 Y0\nG01 X10. Y-10. F100\nG03 X20. Y-20. I10. J0\n",
       {"G01 10 10 0", "G02 20 20 0 c 20 10 0"}},
      {"both plane axes mirrored: the direction stays", dp,
       "G51.1 X0 Y0\nG01 X10. Y0 F100\nG02 X20. Y0 I5. J0\n", {"G01 -10 0 0", "G02 -20 0 0 c -15 0 0"}},
      {"G50.1 X0 leaves Y mirrored", dp,
       "G51.1 X0 Y0\nG50.1 X0\nG01 X10. Y10. F100\nG02 X20. Y10. I5. J0\n", {"G01 10 -10 0", "G03 20 -10 0 c 15 -10 0"}},
      {"G50.1 on every axis ends the mirror", dp, "G51.1 X0 Y0\nG50.1 X0 Y0\nG01 X10. Y10. F100\n",
       {"G01 10 10 0"}},
      {"a mirror about Z in the XY plane leaves the arc direction", dp,
       "G51.1 Z0\nG01 X10. Z5. F100\nG02 X20. I5. J0\n", {"G01 10 0 -5", "G02 20 0 -5 c 15 0 -5"}},
  };
  run_cases(cases, sizeof cases / sizeof cases[0]);
}

TEST(NcMirror, ModalArcsAfterAMirroredArcKeepTheirProgrammedGeometry) {
  // The second and third arcs carry no G word: they are parsed as the
  // programmed G02 and each executes mirrored as G03 with the programmed sweep.
  TraceResult r = step_run("G51.1 X0\nG01 X10. Y0 F100\nG02 X20. Y0 I5. J0\nX30. Y10. I10. J0\nG01 X40.\n",
                           "decimal_point 3\n");
  // The checks below index the moves, so a wrong count has to stop the test here.
  ASSERT_EQ(4u, r.moves.size());
  EXPECT_EQ("G03 -20 0 0 c -15 0 0", step_end_text(r.moves[1]));
  EXPECT_NEAR(kPi, r.moves[1].sweep, 1e-9);
  // As programmed, this arc runs clockwise from (20,0) to (30,10) about (30,0), from 180 to 90
  // degrees. Read as the executed G03, the same points would span 270 degrees.
  EXPECT_EQ("G03 -30 10 0 c -30 0 0", step_end_text(r.moves[2]));
  EXPECT_NEAR(kPi / 2, r.moves[2].sweep, 1e-9);  // a quarter circle, not three quarters
  EXPECT_EQ("G01 -40 10 0", step_end_text(r.moves[3]));
}

TEST(NcMirror, CompensationSideTurnsForTheMirroredArcOnly) {
  TraceResult r = step_run("G51.1 X0\nG41 D1 G01 X10. Y0 F100\nG02 X20. Y0 I5. J0\nG01 X30.\n",
                           "decimal_point 3\noffset_d 1 2\n");
  ASSERT_EQ(3u, r.moves.size());
  EXPECT_EQ(1, r.moves[0].comp_side);
  // The side is negated for the arc as it executes; the modal G41 stays, so the next line is back
  // at 1.
  EXPECT_EQ(-1, r.moves[1].comp_side);
  EXPECT_EQ(1, r.moves[2].comp_side);
}

TEST(NcScaling, Programs) {
  const std::string dp = "decimal_point 3\n";
  // A scaled coordinate is centre + (value - centre) * factor: X20 about X10 at 0.5 gives 15.
  // Incremental words add up unscaled, so two steps of 5 at factor 2 end at 10 and 20; adding to
  // the scaled position would give 30. With R the radius stays 10 while the chord grows to 20,
  // which puts the centre at its midpoint.
  const Case cases[] = {
      {"a single factor scales about the centre", dp, "G51 X0 Y0 P2.\nG01 X10. Y5. F100\n", {"G01 20 10 0"}},
      {"P without a point is in thousandths", "", "G51 X0 Y0 P2000\nG01 X10. F100\n", {"G01 20 0 0"}},
      {"a centre away from the origin", dp, "G51 X10. Y10. P0.5\nG01 X20. Y10. F100\n", {"G01 15 10 0"}},
      {"the controller's per-axis factors", dp + "scale 2 3 1\n", "G51 X0 Y0 Z0\nG01 X10. Y10. Z10. F100\n",
       {"G01 20 30 10"}},
      {"an axis excluded from scaling", dp + "scale_effect 1 1 0\n", "G51 X0 Y0 Z0 P2.\nG01 X10. Z10. F100\n",
       {"G01 20 0 10"}},
      {"incremental words are scaled after the addition", dp, "G51 X0 Y0 P2.\nG91 G01 X5. F100\nX5.\n",
       {"G01 10 0 0", "G01 20 0 0"}},
      {"I and J are scaled with the end point", dp, "G51 X0 Y0 P2.\nG02 X10. Y0 I5. J0 F100\n",
       {"G02 20 0 0 c 10 0 0"}},
      {"R arcs keep their radius while the end point is scaled", dp, "G51 X0 Y0 P2.\nG02 X10. Y0 R10. F100\n",
       {"G02 20 0 0 c 10 0 0"}},
      {"G50 ends the scaling", dp, "G51 X0 Y0 P2.\nG01 X10. F100\nG50\nG01 X10.\n", {"G01 20 0 0", "G01 10 0 0"}},
  };
  run_cases(cases, sizeof cases / sizeof cases[0]);
}

TEST(NcTransformHelpers, VectorRotationUsesTheOldVector) {
  const int axes[3] = {0, 1, 2};
  double v[3] = {1, 0, 0};
  // The arguments are the cosine and the sine. The vector is changed in place, so both old
  // components are needed: using the new first one, 0, for the second would give 0 instead of 1.
  nc_rotate_vector(v, axes, 0, 1);  // 90 degrees
  EXPECT_NEAR(0, v[0], 1e-15);
  EXPECT_NEAR(1, v[1], 1e-15);
  double w[3] = {1, 0, 7};
  double c = std::cos(kPi / 4), s = std::sin(kPi / 4);
  nc_rotate_vector(w, axes, c, s);
  EXPECT_NEAR(c, w[0], 1e-15);
  EXPECT_NEAR(s, w[1], 1e-15);
  EXPECT_EQ(7, w[2]);
  // In the ZX plane (axes Z, X, Y).
  const int zx[3] = {2, 0, 1};
  double u[3] = {0, 5, 1};
  nc_rotate_vector(u, zx, 0, 1);  // Z towards X
  EXPECT_NEAR(1, u[0], 1e-15);
  EXPECT_NEAR(0, u[2], 1e-15);
  EXPECT_EQ(5, u[1]);
}

TEST(NcTransformHelpers, PointRotationAboutACentre) {
  const int axes[3] = {0, 1, 2};
  const double centre[3] = {10, 5, 99};
  double p[3] = {20, 5, 3};
  // With the last argument 0 the centre is taken off, the offset (10,0) turned to (0,10) and the
  // centre added back. The centre's third coordinate, 99, plays no part.
  nc_rotate_point(p, axes, 0, 1, centre, 0);
  EXPECT_NEAR(10, p[0], 1e-12);
  EXPECT_NEAR(15, p[1], 1e-12);
  EXPECT_EQ(3, p[2]);
  double q[3] = {20, 5, 3};
  // Here (20,5) turns about the origin to (-5,20) before the whole centre is added, the third axis
  // included: 3 + 99 = 102.
  nc_rotate_point(q, axes, 0, 1, centre, 1);  // about the origin, then shifted
  EXPECT_NEAR(5, q[0], 1e-12);
  EXPECT_NEAR(25, q[1], 1e-12);
  EXPECT_EQ(102, q[2]);
}

TEST(NcTransformHelpers, RotatedArcGetsItsAxisAndDirections) {
  TempDir dir;
  write_text(dir / "prog.nc", "G68 X0 Y0 R90.\nG02 X10. Y0 I5. J0 F100\n");
  nc_test_reset();
  trace_apply_settings("decimal_point 3\n");
  nc_program.nc_path = dir / "prog.nc";
  nc_open_program();
  nc_reset_interpreter();
  nc_step_block();  // G68
  nc_step_block();  // the arc
  // Called directly so that the transformed geometry can be read from nc_move rather than from a
  // trace.
  nc_transform_block();
  // This is the direction from the centre to the start point, not the tangent: the start (0,0)
  // lies at (-1,0) from the centre (5,0).
  EXPECT_NEAR(0, nc_move.arc_start_dir[0], 1e-12);  // (-1, 0) turned by 90 degrees
  EXPECT_NEAR(-1, nc_move.arc_start_dir[1], 1e-12);
  EXPECT_NEAR(1, nc_move.arc_normal[2], 1e-12);
  EXPECT_NEAR(1, nc_move.arc_axis[0], 1e-12);  // normal x start direction
  EXPECT_NEAR(0, nc_move.arc_axis[1], 1e-12);
  EXPECT_NEAR(0, nc_move.move_centre[0], 1e-12);
  EXPECT_NEAR(5, nc_move.move_centre[1], 1e-12);
  nc_close_program();
}

TEST(NcTransformHelpers, DrawnPointsAndPointLists) {
  nc_test_reset();
  NcTransformState& t = nc_transform_state;
  // The state is filled in by hand in place of running a program: one level, whose data sits at
  // index 0, turning by 90 degrees in XY, and a mirror of X about 1.
  t.rotation_state = 2;
  t.rotation_level = 1;
  t.rotation_axes[0][0] = 0;
  t.rotation_axes[0][1] = 1;
  t.rotation_axes[0][2] = 2;
  t.rotation_cos[0] = 0;
  t.rotation_sin[0] = 1;
  t.mirror_active = 1;
  t.mirror_axis[0] = 1;
  t.mirror_centre[0] = 1;
  double p[3] = {10, 0, 4};
  nc_transform_point(p);  // rotated to (0, 10), then X mirrored about 1
  EXPECT_NEAR(2, p[0], 1e-12);
  EXPECT_NEAR(10, p[1], 1e-12);
  EXPECT_EQ(4, p[2]);
  double list[2][3] = {{10, 0, 0}, {0, 10, 0}};
  nc_transform_point_list(list, 2);
  EXPECT_NEAR(2, list[0][0], 1e-12);
  // (0,10) turns to (-10,0), and the mirror gives 2 - (-10) = 12. Mirroring first would give
  // another result, so the order counts.
  EXPECT_NEAR(12, list[1][0], 1e-12);
  EXPECT_NEAR(0, list[1][1], 1e-12);
  EXPECT_EQ(1, nc_mirror_reverses_arc());  // X alone mirrored in G17
  t.mirror_axis[1] = 1;
  // A second mirrored axis in the plane restores the direction.
  EXPECT_EQ(0, nc_mirror_reverses_arc());
}

}  // namespace
