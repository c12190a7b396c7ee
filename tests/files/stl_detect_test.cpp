// Kind detection of STL files and the small geometry helpers of the reader:
// byte swapping, point in triangle, degenerate triangles and the tilt rotation.
#include <cmath>

#include "tests/files/stl_test_util.h"

namespace {

// Pads with spaces to exactly 80 bytes, the length of a binary STL header, so a count appended
// next lands at offset 80. A longer start would be cut.
std::string header_with(const std::string& start) {
  std::string s = start;
  s.resize(80, ' ');
  return s;
}

// Takes the header by value and grows that copy. The size must be 84 + 50 * count for a file that
// exactly holds its facets: count 4 with 200 bytes gives 284.
std::string with_count(std::string header80, uint32_t count, bool big_endian, size_t facets_bytes) {
  put_u32(&header80, count, big_endian);
  header80.append(facets_bytes, '\0');
  return header80;
}

// A binary kind needs room for the counted facets: 2 facets need 184 bytes, so 241 pass, while 10
// facets need 584 and 184 bytes fail. Count 4 stored in reverse reads as 67108864 in little-endian
// order, which cannot fit, so only the big-endian reading matches.
TEST(StlDetect, KindsFromBytes) {
  // Here "facet" starts at byte 307 (6 + 300 + 1), beyond the part searched for it. Bytes 80 to 83
  // are all 'x', a count far too large for the file, so the binary reading fails too.
  const std::string long_text_header = "solid " + std::string(300, 'x') + "\nfacet normal 0 0 1\n";
  struct Case {
    const char* name;
    std::string bytes;
    int kind;
  } cases[] = {
      {"284-byte binary with count 4", with_count(header_with(""), 4, false, 200), MODEL_SOURCE_STL_BINARY_LE},
      {"the same with the count reversed", with_count(header_with(""), 4, true, 200), MODEL_SOURCE_STL_BINARY_BE},
      {"binary whose title begins with solid and holds facet",
       with_count(header_with("solid part facet normal"), 2, false, 100), MODEL_SOURCE_STL_BINARY_LE},
      {"binary with trailing bytes", with_count(header_with(""), 2, false, 150 + 7), MODEL_SOURCE_STL_BINARY_LE},
      {"binary with 0 facets", with_count(header_with(""), 0, false, 0), MODEL_SOURCE_STL_BINARY_LE},
      {"count larger than the file", with_count(header_with(""), 10, false, 100), MODEL_SOURCE_NONE},
      {"text in capitals", "SOLID X\n  FACET NORMAL 0 0 1\n    OUTER LOOP\n" + std::string(100, ' '),
       MODEL_SOURCE_STL_TEXT},
      {"text shorter than a binary header", "solid\nfacet normal 0 0 1\n", MODEL_SOURCE_STL_TEXT},
      {"facet only after byte 250", long_text_header, MODEL_SOURCE_NONE},
      {"facet starting at byte 249", std::string(249, ' ') + "facet" + std::string(40, ' '),
       MODEL_SOURCE_STL_TEXT},
      {"short garbage", "\x01\x02garbage", MODEL_SOURCE_NONE},
      {"empty file", "", MODEL_SOURCE_NONE},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same name, so only the bytes can change the result.
    write_text(dir / "m.stl", c.bytes);
    EXPECT_EQ(file_detect_stl_kind(dir / "m.stl"), c.kind);
  }
  // A missing file gives the same result as unrecognised content; the return value does not tell
  // them apart.
  EXPECT_EQ(file_detect_stl_kind(dir / "missing.stl"), MODEL_SOURCE_NONE);
}

TEST(StlDetect, ThirdPartyFiles) {
  const std::string d = testdata_dir();
  if (d.empty()) GTEST_SKIP() << "shared test data absent";
  struct Case {
    const char* file;
    int kind;
  } cases[] = {
      {"stl/ktoolcav.stl", MODEL_SOURCE_STL_BINARY_LE},  // binary, title begins with "solid"
      {"stl/ktoolcor.stl", MODEL_SOURCE_STL_BINARY_LE},
      {"stl/cube_binary.stl", MODEL_SOURCE_STL_BINARY_LE},
      {"stl/cube_ascii.stl", MODEL_SOURCE_STL_TEXT},
      {"stl/carpet1.stl", MODEL_SOURCE_STL_TEXT},
      {"stl/problem_1_triangle.stl", MODEL_SOURCE_STL_TEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The parts are joined without a separator, so the directory string has to end in a slash.
    EXPECT_EQ(file_detect_stl_kind(d + c.file), c.kind);
  }
}

TEST(StlDetect, SwapWords) {
  uint32_t w[2] = {0x11223344u, 0xA0B0C0D0u};
  file_swap_words(w, 2);
  EXPECT_EQ(w[0], 0x44332211u);
  EXPECT_EQ(w[1], 0xD0C0B0A0u);
  // A count of zero must touch nothing; swapping once more would bring back 0x11223344.
  file_swap_words(w, 0);
  EXPECT_EQ(w[0], 0x44332211u);
}

// The results are 0 outside, 1 at a vertex, 2 on an edge and 3 inside. The vertex test wins: (0,
// 0) lies on two edges yet gives 1, and (10.005, 0.005), about 0.007 from a vertex, gives 1
// although it is just outside.
TEST(StlGeometry, PointInTriangle) {
  const double t[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  struct Case {
    double x, y;
    int where;
  } cases[] = {
      {2, 2, 3},          // inside
      {0, 0, 1},          // at a vertex
      {10.005, 0.005, 1}, // within 0.01 of a vertex
      {5, 0, 2},          // on an edge
      {5, 5, 2},          // on the long edge
      {0, 4, 2},          // on the vertical edge
      {6, 6, 0},          // outside beyond the long edge
      {-1, 2, 0},         // outside to the left
      {20, 0, 0},         // on the edge's line, past the vertex
      {5, -0.5, 0},       // below the base
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // Z is far from the triangle's plane on purpose: only X and Y may decide.
    const double p[3] = {c.x, c.y, 99};
    EXPECT_EQ(file_point_in_triangle(t, p), c.where);
  }
  // The winding of the triangle does not matter.
  const double cw[3][3] = {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}};
  const double p[3] = {2, 2, 0};
  EXPECT_EQ(file_point_in_triangle(cw, p), 3);
}

// Only two equal vertices count as degenerate. A result of 0 therefore does not promise a facet
// with area, as the collinear case shows.
TEST(StlGeometry, DegenerateTriangles) {
  struct Case {
    float v[3][3];
    int degenerate;
  } cases[] = {
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0},
      {{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, 1},
      {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 1},
      {{{2, 3, 4}, {1, 0, 0}, {2, 3, 4}}, 1},
      {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 0},  // a line, but no two vertices equal
  };
  for (const Case& c : cases) {
    double d[3][3];
    // Widening these small whole numbers to double is exact, so both variants see the same
    // vertices and must agree.
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) d[k][i] = c.v[k][i];
    EXPECT_EQ(file_is_degenerate_triangle_f(c.v), c.degenerate);
    EXPECT_EQ(file_is_degenerate_triangle_d(d), c.degenerate);
  }
}

// Positive angles turn Y to Z, Z to X and X to Y. For axis 0 at 30 degrees, (1, 2, 3) becomes
// about (1, 0.232, 3.598).
TEST(StlGeometry, TiltRotationAboutEachAxis) {
  reset_stl_records();
  const double s = std::sin(M_PI / 6), c = std::cos(M_PI / 6);
  struct Case {
    int axis;
    double in[3], out[3];
  } cases[] = {
      {0, {1, 2, 3}, {1, c * 2 - s * 3, s * 2 + c * 3}},
      {1, {1, 2, 3}, {s * 3 + c * 1, 2, c * 3 - s * 1}},
      {2, {1, 2, 3}, {c * 1 - s * 2, c * 2 + s * 1, 3}},
  };
  // The rotation reads the stored cosine and sine, not an angle, so both must be set together
  // before the first call.
  tilt_settings.cos_angle = c;
  tilt_settings.sin_angle = s;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.axis);
    tilt_settings.axis = k.axis;
    // The point is rotated in place, so each case works on a copy.
    double p[3] = {k.in[0], k.in[1], k.in[2]};
    file_rotate_point_tilt(p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], k.out[i], 1e-12);
  }
  // About a centre: the centre itself stays, a point one unit off it turns.
  tilt_settings.axis = 0;
  // A quarter turn written as exact values, free of the rounding in a computed cosine.
  tilt_settings.cos_angle = 0;
  tilt_settings.sin_angle = 1;
  tilt_settings.centre[0] = 5;
  tilt_settings.centre[1] = 1;
  tilt_settings.centre[2] = 2;
  double centre[3] = {5, 1, 2};
  file_tilt_point_about_centre(centre);
  EXPECT_DOUBLE_EQ(centre[1], 1);
  EXPECT_DOUBLE_EQ(centre[2], 2);
  // The offset (2, 1, 0) turns to (2, 0, 1); adding the centre back gives (7, 1, 3).
  double p[3] = {7, 2, 2};  // one unit along +Y from the centre goes to +Z
  file_tilt_point_about_centre(p);
  EXPECT_DOUBLE_EQ(p[0], 7);
  EXPECT_NEAR(p[1], 1, 1e-12);
  EXPECT_NEAR(p[2], 3, 1e-12);
  // The settings are global and outlive the test. The EXPECT checks above do not return on
  // failure, so this reset still runs.
  reset_stl_records();
}

}  // namespace
