// STL loads: the extents pass and the grid it defines, the rasteriser's node
// heights for text and both binary kinds, tilted loads, reference and merge
// grids, the hole filter, the wire-frame outlines, and files that must not
// replace the current work.
#include <array>
#include <cmath>
#include <limits>

#include "platform/system.h"
#include "tests/files/stl_test_util.h"

namespace {

class StlLoadTest : public StlTest {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    write_text(dir / name, bytes);
    return dir / name;
  }
  int load(const std::string& path, int source_kind = MODEL_SOURCE_STL_TEXT) {
    return file_load_stl_work(0, source_kind, path);
  }
};

// A ramp z = x / 2 over [0, 10] x [0, 4] as two facets.
std::vector<TestFacet> ramp_mesh() {
  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 5}, c[3] = {10, 4, 5}, d[3] = {0, 4, 0};
  std::vector<TestFacet> m;
  add_quad(&m, a, b, c, d);
  return m;
}

TEST_F(StlLoadTest, ExtentsDefineTheGrid) {
  // Extents X 1.2 .. 11.7, Y -3 .. 2.2, Z -1 .. 4 at pitch 0.5.
  pitch_settings.edit_pitch = 0.5;
  const float a[3] = {1.2f, -3, -1}, b[3] = {11.7f, -3, 4}, c[3] = {11.7f, 2.2f, 4}, d[3] = {1.2f, 2.2f, -1};
  std::vector<TestFacet> m;
  add_quad(&m, a, b, c, d);
  ASSERT_EQ(file_define_work_from_stl(0, MODEL_SOURCE_STL_BINARY_LE, write("e.stl", binary_stl(m))), FILE_STL_OK);
  const WorkGrid& g = work_grid;
  EXPECT_EQ(g.pitch, 0.5);
  EXPECT_EQ(g.nx, 22);  // trunc(10.5 / 0.5 + 1.001)
  EXPECT_EQ(g.ny, 11);  // trunc(5.2 / 0.5 + 1.001)
  EXPECT_EQ(g.last_col, 21);
  EXPECT_EQ(g.cell_count, 22 * 11);
  EXPECT_EQ(g.cell_area, 0.25);
  EXPECT_NEAR(g.origin_x, 1.2, 1e-6);
  EXPECT_NEAR(g.origin_y, -3, 1e-12);
  EXPECT_NEAR(g.max_x, 1.2 + 21 * 0.5, 1e-6);
  EXPECT_NEAR(g.max_y, -3 + 10 * 0.5, 1e-12);  // the box shrinks to the last node
  EXPECT_EQ(g.bottom_z, -1);
  EXPECT_EQ(g.top_z, 4);
  EXPECT_EQ(g.box_min[2], -1);
  EXPECT_EQ(g.box_max[1], g.max_y);
  EXPECT_EQ(g.box_max[2], 4);
}

TEST_F(StlLoadTest, AutomaticPitchFollowsTheExtents) {
  pitch_settings.auto_pitch = 1;
  pitch_settings.cell_limit = 20000;
  ASSERT_EQ(file_define_work_from_stl(0, MODEL_SOURCE_STL_TEXT, write("b.stl", text_stl(box_mesh(0, 0, 0, 100, 100, 5)))),
            FILE_STL_OK);
  EXPECT_EQ(work_grid.pitch, 1.0);  // 0.5 would need 201 x 201 nodes
  EXPECT_EQ(work_grid.nx, 101);
}

TEST_F(StlLoadTest, CubeRasterisesToItsTopInEveryKind) {
  // A box 2..8 x 1..5 x 0..3 on a larger base plate 0..10 x 0..6 x 0..1.
  std::vector<TestFacet> m = box_mesh(0, 0, 0, 10, 6, 1);
  std::vector<TestFacet> top = box_mesh(2, 1, 1, 8, 5, 3);
  m.insert(m.end(), top.begin(), top.end());
  struct Case {
    const char* name;
    std::string bytes;
    int kind;
  } cases[] = {
      {"text LF", text_stl(m), MODEL_SOURCE_STL_TEXT},
      {"text CRLF", text_stl(m, "\r\n"), MODEL_SOURCE_STL_TEXT},
      {"binary little-endian", binary_stl(m), MODEL_SOURCE_STL_BINARY_LE},
      {"binary big-endian", binary_stl(m, true), MODEL_SOURCE_STL_BINARY_BE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write("cube.stl", c.bytes);
    EXPECT_EQ(file_detect_stl_kind(path), c.kind);
    ASSERT_EQ(load(path), FILE_STL_OK);
    ASSERT_EQ(work_grid.nx, 11);
    ASSERT_EQ(work_grid.ny, 7);
    EXPECT_EQ(work_grid.state, WORK_CHANGED);
    EXPECT_EQ(work_grid.min_z, 0);
    EXPECT_EQ(work_grid.top_z, 3);
    for (int r = 0; r < 7; ++r)
      for (int col = 0; col < 11; ++col) {
        const bool on_block = col >= 2 && col <= 8 && r >= 1 && r <= 5;
        EXPECT_EQ(height(col, r), on_block ? 3.0f : 1.0f) << col << "," << r;
      }
  }
}

TEST_F(StlLoadTest, DmeFilesAreReadAsBinaryWithoutDetection) {
  // A binary file with trailing bytes whose title holds "facet": detection
  // takes it for text, the ".DME" load reads it as binary.
  const std::string path = write("w.dme", binary_stl(ramp_mesh(), false, "solid facet") + std::string(60, '\0'));
  EXPECT_EQ(file_detect_stl_kind(path), MODEL_SOURCE_STL_TEXT);
  EXPECT_EQ(load(path), FILE_STL_DATA_ERROR);
  ASSERT_EQ(load(path, MODEL_SOURCE_DME), FILE_STL_OK);
  EXPECT_FLOAT_EQ(height(4, 2), 2.0f);
}

TEST_F(StlLoadTest, RampHeightsFollowThePlane) {
  ASSERT_EQ(load(write("ramp.stl", text_stl(ramp_mesh()))), FILE_STL_OK);
  ASSERT_EQ(work_grid.nx, 11);
  ASSERT_EQ(work_grid.ny, 5);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 11; ++c) EXPECT_NEAR(height(c, r), c / 2.0, 1e-5) << c << "," << r;
}

TEST_F(StlLoadTest, SharedEdgeTakesTheHigherFacet) {
  // Two level facets meeting along x = 5: z = 2 to the left, z = 4 to the right.
  const float a[3] = {0, 0, 2}, b[3] = {5, 0, 2}, c[3] = {5, 4, 2}, d[3] = {0, 4, 2};
  const float e[3] = {5, 0, 4}, f[3] = {10, 0, 4}, g[3] = {10, 4, 4}, h[3] = {5, 4, 4};
  std::vector<TestFacet> m;
  add_quad(&m, a, b, c, d);
  add_quad(&m, e, f, g, h);
  ASSERT_EQ(load(write("step.stl", binary_stl(m))), FILE_STL_OK);
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(height(4, r), 2.0f);
    EXPECT_EQ(height(5, r), 4.0f) << r;  // on the edge of both
    EXPECT_EQ(height(6, r), 4.0f);
  }
}

TEST_F(StlLoadTest, PlaneFarOutsideTheFacetGivesTheBottom) {
  // A level facet at z = 1 whose stored normal is tilted: the plane through the
  // first vertex climbs 0.75 per mm in X. Nodes where that plane lies more than
  // 5 mm from the facet's Z take the bottom; the others are clamped to z = 1.
  std::vector<TestFacet> m = box_mesh(0, 0, -2, 12, 4, -1);  // a base: bottom -2
  const float a[3] = {0, 0, 1}, b[3] = {12, 0, 1}, c[3] = {12, 4, 1};
  TestFacet f = facet(a, b, c);
  f.n[0] = -0.6f;
  f.n[1] = 0;
  f.n[2] = 0.8f;
  m.push_back(f);
  ASSERT_EQ(load(write("n.stl", binary_stl(m))), FILE_STL_OK);
  // Node (col, 0) lies on the facet's lower edge: plane z = 1 + 0.75 col.
  for (int col = 0; col <= 12; ++col) {
    const double plane = 1 + 0.75 * col;
    const float expect = plane > 1 + 5 ? -2.0f : 1.0f;  // the base top is -1, lower than both
    EXPECT_EQ(height(col, 0), std::max(expect, -1.0f)) << col;
  }
  EXPECT_EQ(height(6, 0), 1.0f);   // 5.5 above: clamped to the facet
  EXPECT_EQ(height(7, 0), -1.0f);  // 6.25 above: bottom, so the base shows
}

TEST_F(StlLoadTest, WrongOrMissingNormalsAreRecomputed) {
  // The ramp with a zero normal, and with a level normal although its Z rises.
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    std::vector<TestFacet> m = ramp_mesh();
    for (TestFacet& f : m) {
      f.n[0] = f.n[1] = 0;
      f.n[2] = variant == 0 ? 0.0f : 1.0f;
    }
    ASSERT_EQ(load(write("r.stl", text_stl(m))), FILE_STL_OK);
    for (int c = 0; c < 11; ++c) EXPECT_NEAR(height(c, 2), c / 2.0, 1e-5) << c;
  }
}

TEST_F(StlLoadTest, TextKeywordsAndNumbers) {
  // Capitals, "end loop" with a blank, tabs, exponents, a plus sign, words between numbers.
  const std::string text =
      "solid x\n"
      "FACET NORMAL 0 0 1\n"
      "\tOUTER LOOP\n"
      "\t\tVERTEX 0 0 2.5e+000\n"
      "\t\tvertex 1.0E1, 0 +2.5\n"
      "\t\tvertex 10 4 25e-1\n"
      "\tEND LOOP\n"
      "END FACET\n"
      " facet normal 0 0 1\n  outer loop\n   vertex 0 0 2.5\n   vertex 10 4 2.5\n   vertex 0 4 2.5\n"
      "  endloop\n endfacet\n"
      "end solid\n"
      "facet normal 0 0 1\n outer loop\n vertex 0 0 99\n vertex 9 0 99\n vertex 9 3 99\n endloop\n";
  ASSERT_EQ(load(write("k.stl", text)), FILE_STL_OK);
  EXPECT_EQ(work_grid.nx, 11);
  EXPECT_EQ(work_grid.top_z, 2.5);  // nothing after the end of the solid counts
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 11; ++c) EXPECT_EQ(height(c, r), 2.5f);
}

TEST_F(StlLoadTest, TiltedLoadTurnsVerticesAndNormals) {
  // A slab 0..10 x 0..4 x 0..2 turned 90 degrees about X through the origin:
  // y' = -z, z' = y, so it lies over y -2..0 with its former +Y face on top at 4.
  tilt_settings.active = 1;
  tilt_settings.axis = 0;
  tilt_settings.cos_angle = 0;
  tilt_settings.sin_angle = 1;
  ASSERT_EQ(load(write("slab.stl", binary_stl(box_mesh(0, 0, 0, 10, 4, 2)))), FILE_STL_OK);
  EXPECT_EQ(work_grid.nx, 11);
  EXPECT_EQ(work_grid.ny, 3);
  EXPECT_NEAR(work_grid.origin_y, -2, 1e-12);
  EXPECT_NEAR(work_grid.top_z, 4, 1e-12);
  EXPECT_NEAR(work_grid.bottom_z, 0, 1e-12);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 11; ++c) EXPECT_NEAR(height(c, r), 4, 1e-5);
}

TEST_F(StlLoadTest, TiltedLoadAtAnAngleAboutACentre) {
  // A level square at z = 1 turned 30 degrees about Y through (0, 0, 1):
  // it falls by tan(30) per mm of X.
  const float a[3] = {0, 0, 1}, b[3] = {10, 0, 1}, c[3] = {10, 4, 1}, d[3] = {0, 4, 1};
  std::vector<TestFacet> m;
  add_quad(&m, a, b, c, d);
  tilt_settings.active = 1;
  tilt_settings.axis = 1;
  tilt_settings.cos_angle = std::cos(M_PI / 6);
  tilt_settings.sin_angle = std::sin(M_PI / 6);
  tilt_settings.centre[2] = 1;
  pitch_settings.edit_pitch = 0.5;
  ASSERT_EQ(load(write("sq.stl", text_stl(m))), FILE_STL_OK);
  EXPECT_NEAR(work_grid.bottom_z, 1 - 5.0, 1e-6);
  EXPECT_EQ(work_grid.nx, 18);  // 10 cos 30 = 8.66 mm of X at pitch 0.5
  for (int col = 0; col < work_grid.nx; ++col) {
    const double x = col * 0.5;
    EXPECT_NEAR(height(col, 3), 1 - x * std::tan(M_PI / 6), 1e-4) << col;
  }
}

TEST_F(StlLoadTest, ThirdPartyCubesAndMeshes) {
  const std::string d = testdata_dir();
  if (d.empty()) GTEST_SKIP() << "shared test data absent";
  for (const char* name : {"stl/cube_ascii.stl", "stl/cube_binary.stl"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(load(d + name), FILE_STL_OK);
    ASSERT_EQ(work_grid.nx, 11);
    ASSERT_EQ(work_grid.ny, 11);
    EXPECT_EQ(work_grid.bottom_z, 0);
    EXPECT_EQ(work_grid.top_z, 10);
    for (float z : heights()) EXPECT_EQ(z, 10.0f);
  }
  // Exponent numbers: the extents of the relief.
  pitch_settings.edit_pitch = 2.0;
  ASSERT_EQ(load(d + "stl/carpet1.stl"), FILE_STL_OK);
  EXPECT_NEAR(work_grid.origin_x, 0, 1e-3);
  EXPECT_NEAR(work_grid.origin_y, -82, 1e-3);
  EXPECT_NEAR(work_grid.bottom_z, -10, 1e-3);
  EXPECT_NEAR(work_grid.top_z, 5.198, 1e-3);
  EXPECT_EQ(work_grid.nx, 77);
  for (float z : heights()) {
    EXPECT_GE(z, -10.001f);
    EXPECT_LE(z, 5.199f);
  }
  // The binary files whose title begins with "solid": closed shapes inside their box.
  pitch_settings.edit_pitch = 0.05;
  for (const char* name : {"stl/ktoolcav.stl", "stl/ktoolcor.stl"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(load(d + name), FILE_STL_OK);
    EXPECT_NEAR(work_grid.origin_x, -2, 1e-3);
    EXPECT_NEAR(work_grid.top_z, 1.812, 1e-3);
    EXPECT_NEAR(work_grid.bottom_z, -1.5, 1e-3);
    for (float z : heights()) {
      EXPECT_GE(z, work_grid.bottom_z);
      EXPECT_LE(z, work_grid.top_z);
    }
  }
}

// The highest facet over each node (edges included), by brute force over a whole mesh
// read into memory (binary little-endian files).
std::vector<double> brute_force_tops(const std::string& bytes) {
  const WorkGrid& g = work_grid;
  std::vector<double> top(static_cast<size_t>(g.cell_count), g.bottom_z);
  uint32_t n;
  std::memcpy(&n, bytes.data() + 80, 4);
  for (uint32_t i = 0; i < n; ++i) {
    float f[12];
    std::memcpy(f, bytes.data() + 84 + 50 * size_t{i}, sizeof f);
    const float* a = f + 3;
    const float* b = f + 6;
    const float* c = f + 9;
    const double det = (double{b[0]} - a[0]) * (double{c[1]} - a[1]) - (double{c[0]} - a[0]) * (double{b[1]} - a[1]);
    if (std::fabs(det) < 1e-12) continue;
    for (int row = 0; row < g.ny; ++row)
      for (int col = 0; col < g.nx; ++col) {
        const double x = g.origin_x + col * g.pitch, y = g.origin_y + row * g.pitch;
        const double l1 = ((double{b[1]} - c[1]) * (x - c[0]) + (double{c[0]} - b[0]) * (y - c[1])) / det;
        const double l2 = ((double{c[1]} - a[1]) * (x - c[0]) + (double{a[0]} - c[0]) * (y - c[1])) / det;
        const double l3 = 1 - l1 - l2;
        if (l1 < -1e-9 || l2 < -1e-9 || l3 < -1e-9) continue;
        const double z = l1 * a[2] + l2 * b[2] + l3 * c[2];
        double& t = top[static_cast<size_t>(row) * g.nx + col];
        t = std::max(t, z);
      }
  }
  return top;
}

TEST_F(StlLoadTest, ClosedThirdPartySolidsMatchABruteForceTop) {
  const std::string d = testdata_dir();
  if (d.empty()) GTEST_SKIP() << "shared test data absent";
  pitch_settings.edit_pitch = 0.05;
  for (const char* name : {"stl/ktoolcav.stl", "stl/ktoolcor.stl"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(load(d + name), FILE_STL_OK);
    const std::vector<double> top = brute_force_tops(read_text(d + name));
    int64_t equal = 0;
    for (int64_t i = 0; i < work_grid.cell_count; ++i) {
      // Every facet over a node reaches it; a node within 0.01 of a vertex or
      // near an edge may also take a neighbouring facet's (clamped) plane.
      EXPECT_GE(work_layers.z[i], top[i] - 1e-4) << i;
      equal += std::fabs(work_layers.z[i] - top[i]) < 1e-4;
    }
    EXPECT_GT(equal, work_grid.cell_count * 98 / 100);
  }
}

TEST_F(StlLoadTest, BadFilesLeaveTheCurrentWork) {
  std::vector<TestFacet> nan_mesh = ramp_mesh();
  for (TestFacet& f : nan_mesh) f.v[1][2] = std::nanf("");
  std::vector<TestFacet> flat_only(2);  // every facet a point
  // Facets that cover no area seen from above: a vertical one, one collinear
  // in X and Y (vertical along a diagonal), one collinear in space.
  const float o[3] = {0, 0, 0}, x20[3] = {20, 0, 0}, x10z5[3] = {10, 0, 5}, d10[3] = {10, 10, 5},
              d20[3] = {20, 20, 0}, x10[3] = {10, 0, 0};
  const std::vector<TestFacet> vertical = {facet(o, x20, x10z5)}, diagonal = {facet(o, d10, d20)},
                               collinear = {facet(o, x10, x20)}, walls = {facet(o, x20, x10z5), facet(o, d10, d20)};
  struct Case {
    const char* name;
    std::string bytes;
    int source_kind;
    int result;
  } cases[] = {
      {"count larger than the file", binary_stl(ramp_mesh(), false, "", 50), MODEL_SOURCE_STL_TEXT,
       FILE_STL_DATA_ERROR},
      {"count larger than the file, as DME", binary_stl(ramp_mesh(), false, "", 50), MODEL_SOURCE_DME,
       FILE_STL_DATA_ERROR},
      {"NaN vertices", binary_stl(nan_mesh), MODEL_SOURCE_STL_TEXT, FILE_STL_DATA_ERROR},
      {"0 facets", binary_stl({}), MODEL_SOURCE_STL_TEXT, FILE_STL_DATA_ERROR},
      {"only degenerate facets", binary_stl(flat_only), MODEL_SOURCE_STL_TEXT, FILE_STL_DATA_ERROR},
      {"one vertical facet", binary_stl(vertical), MODEL_SOURCE_STL_TEXT, FILE_STL_DATA_ERROR},
      {"one vertical facet along a diagonal", binary_stl(diagonal), MODEL_SOURCE_STL_TEXT, FILE_STL_DATA_ERROR},
      {"one collinear facet", binary_stl(collinear), MODEL_SOURCE_STL_TEXT, FILE_STL_DATA_ERROR},
      {"only vertical facets", binary_stl(walls), MODEL_SOURCE_STL_TEXT, FILE_STL_DATA_ERROR},
      {"numbers beyond double", "solid\nfacet normal 0 0 1\nouter loop\nvertex 1e999 0 0\nvertex 1 0 0\n"
                                "vertex 0 1 0\nendloop\nendfacet\nendsolid\n",
       MODEL_SOURCE_STL_TEXT, FILE_STL_DATA_ERROR},
      {"text without a complete loop", "solid\nfacet normal 0 0 1\nouter loop\nvertex 1 0 0\nendloop\n",
       MODEL_SOURCE_STL_TEXT, FILE_STL_DATA_ERROR},
      {"garbage", std::string("\x7f\x45\x4c\x46\x02\x01\x01") + std::string(500, '\xcc'), MODEL_SOURCE_STL_TEXT,
       FILE_STL_DATA_ERROR},
      {"truncated header, as DME", std::string(40, 'x'), MODEL_SOURCE_DME, FILE_STL_DATA_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_work(6, 4, 0.5, 10, 20, -3, [](int col, int row) { return col + 10 * row; });
    const WorkGrid before = work_grid;
    const std::vector<float> z = heights();
    const double pitch = pitch_settings.edit_pitch;
    EXPECT_EQ(load(write("bad.stl", c.bytes), c.source_kind), c.result);
    EXPECT_EQ(work_grid.nx, before.nx);
    EXPECT_EQ(work_grid.ny, before.ny);
    EXPECT_EQ(work_grid.pitch, before.pitch);
    EXPECT_EQ(work_grid.origin_x, before.origin_x);
    EXPECT_EQ(work_grid.bottom_z, before.bottom_z);
    EXPECT_EQ(work_grid.state, before.state);
    EXPECT_EQ(pitch_settings.edit_pitch, pitch);
    EXPECT_EQ(heights(), z);
    work_free_grids();
  }
  EXPECT_EQ(load(dir / "missing.stl"), FILE_STL_DATA_ERROR);
  std::string text, caption;
  file_stl_load_message(FILE_STL_DATA_ERROR, &text, &caption);
  EXPECT_EQ(text, "Data Destroyed!");
  EXPECT_EQ(caption, "Data error");
}

TEST_F(StlLoadTest, GoodFacetsLoadAroundBadOnes) {
  std::vector<TestFacet> m = ramp_mesh();
  TestFacet bad = m[0];
  bad.v[0][0] = std::numeric_limits<float>::infinity();
  m.insert(m.begin(), bad);
  m.push_back(TestFacet{});  // degenerate
  ASSERT_EQ(load(write("mixed.stl", binary_stl(m))), FILE_STL_OK);
  EXPECT_EQ(work_grid.nx, 11);
  EXPECT_NEAR(height(10, 4), 5, 1e-5);
  EXPECT_NEAR(height(0, 0), 0, 1e-5);
}

TEST_F(StlLoadTest, GridsTooLargeFailLikeMemory) {
  // A fixed tiny pitch over a large mesh: refused before the work changes.
  make_work(3, 3, 1, 0, 0, 0, [](int, int) { return 1.0; });
  pitch_settings.edit_pitch = 1e-9;
  const std::string path = write("big.stl", binary_stl(box_mesh(0, 0, 0, 1000, 1000, 1)));
  EXPECT_EQ(load(path), FILE_STL_MEMORY);
  EXPECT_EQ(work_grid.nx, 3);
  EXPECT_EQ(work_grid.pitch, 1);
  EXPECT_EQ(height(1, 1), 1.0f);
  // No pitch at all.
  pitch_settings.edit_pitch = 0;
  EXPECT_EQ(load(path), FILE_STL_MEMORY);
  EXPECT_EQ(work_grid.nx, 3);
  // A failed allocation leaves no work, as every failed allocation does.
  pitch_settings.edit_pitch = 10;
  work_fail_allocation_after(1);
  EXPECT_EQ(load(path), FILE_STL_MEMORY);
  EXPECT_EQ(work_grid.state, WORK_NONE);
  std::string text, caption;
  file_stl_load_message(FILE_STL_MEMORY, &text, &caption);
  EXPECT_EQ(text, "Memory over! Try again!");
  EXPECT_EQ(caption, "Work Size");
}

TEST_F(StlLoadTest, APitchThatLeavesFewerThanTwoCellsIsRefusedBeforeTheWorkChanges) {
  app_state.english_ui = 1;
  make_work(3, 3, 1, 0, 0, 0, [](int, int) { return 1.0; });
  const std::string path = write("box.stl", binary_stl(box_mesh(0, 0, 0, 100, 80, 5)));
  for (double pitch : {1000.0, 1e308, 41.0}) {
    SCOPED_TRACE(pitch);
    pitch_settings.edit_pitch = pitch;
    EXPECT_EQ(load(path), FILE_STL_PITCH);
    EXPECT_EQ(work_grid.nx, 3);
    EXPECT_EQ(work_grid.pitch, 1);
    EXPECT_EQ(height(1, 1), 1.0f);
  }
  std::string text, caption;
  file_stl_load_message(FILE_STL_PITCH, &text, &caption);
  EXPECT_EQ(text, "The pitch (41 mm) leaves fewer than two cells along the work's shorter side (80 mm).");
  EXPECT_EQ(caption, "Work Size");
  pitch_settings.edit_pitch = 40;
  EXPECT_EQ(load(path), FILE_STL_OK);
  EXPECT_EQ(work_grid.ny, 3);
}

TEST_F(StlLoadTest, ReferenceAndMergeGrids) {
  // The work spans 0..10 x 0..4; the model covers only x 0..4.
  make_work(11, 5, 1, 0, 0, -1, [](int, int) { return 0.0; });
  const float a[3] = {0, 0, 2}, b[3] = {4, 0, 2}, c[3] = {4, 4, 2}, d[3] = {0, 4, 2};
  std::vector<TestFacet> m;
  add_quad(&m, a, b, c, d);
  const std::string path = write("ref.stl", text_stl(m));
  std::vector<float> grid(55, 7.0f);
  ASSERT_EQ(file_load_stl_into_model(0, grid.data(), MODEL_SOURCE_STL_TEXT, path), 1);
  EXPECT_EQ(grid[2], 2.0f);
  EXPECT_EQ(grid[6], -100000.0f);  // no model over this node
  basic_model.merging = 1;
  ASSERT_EQ(file_load_stl_into_model(0, grid.data(), MODEL_SOURCE_STL_TEXT, path), 1);
  EXPECT_EQ(grid[2], 2.0f);
  EXPECT_EQ(grid[6], -1.0f);  // the merge grid starts at the bottom
  EXPECT_EQ(file_load_stl_into_model(0, grid.data(), MODEL_SOURCE_STL_TEXT, dir / "none.stl"), 0);
  EXPECT_EQ(grid[2], -1.0f);
}

TEST_F(StlLoadTest, AReferenceWithoutAUsableFacetIsNoModel) {
  make_work(11, 5, 1, 0, 0, -1, [](int, int) { return 0.0; });
  const float a[3] = {0, 0, 2}, b[3] = {4, 0, 2};
  std::vector<TestFacet> flat;
  add_quad(&flat, a, b, b, a);  // two facets without area
  const std::string cases[] = {"facet\n", "solid x\nfacet normal 0 0 1\nendsolid x\n", text_stl(flat)};
  for (const std::string& text : cases) {
    const std::string path = write("nothing.stl", text);
    std::vector<float> grid(55, 7.0f);
    EXPECT_EQ(file_load_stl_into_model(0, grid.data(), MODEL_SOURCE_STL_TEXT, path), 0) << text;
    EXPECT_EQ(grid[2], -100000.0f);
  }
}

TEST_F(StlLoadTest, HoleFilter) {
  struct Case {
    const char* name;
    std::vector<float> row;  // one row of seven nodes, bottom 0
    std::vector<float> expect;
  } cases[] = {
      {"single pit filled", {5, 5, 3, 0, 5, 5, 5}, {5, 5, 3, 4, 5, 5, 5}},
      {"two-node pit kept", {5, 5, 0, 0, 5, 5, 5}, {5, 5, 0, 0, 5, 5, 5}},
      {"pit at the end kept", {5, 5, 5, 5, 5, 5, 0}, {5, 5, 5, 5, 5, 5, 0}},
      {"pit slightly above the bottom filled", {5, 5, 0.00005f, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5, 5}},
      {"pit 0.001 above the bottom kept", {5, 5, 0.001f, 5, 5, 5, 5}, {5, 5, 0.001f, 5, 5, 5, 5}},
      {"shallow neighbours kept", {0.05f, 0, 0.05f, 5, 5, 5, 5}, {0.05f, 0, 0.05f, 5, 5, 5, 5}},
      {"alternating pits, in place from the first", {2, 0, 4, 0, 6, 0, 8}, {2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three identical rows: the column pass finds no pits of its own.
    make_work(7, 3, 1, 0, 0, 0, [&](int col, int) { return c.row[col]; });
    file_fill_single_node_holes();
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 7; ++col) EXPECT_FLOAT_EQ(height(col, r), c.expect[col]) << col << "," << r;
    work_free_grids();
  }
  // Along a column: a pit in the middle of a flat area at the bottom.
  // Column 0 is never the middle of a row triple, so only the column pass reaches it.
  make_work(3, 5, 1, 0, 0, 0, [](int col, int row) { return col == 0 && row == 2 ? 0.0 : 6.0; });
  file_fill_single_node_holes();
  EXPECT_EQ(height(0, 2), 6.0f);
}

TEST_F(StlLoadTest, WireframeOutlinesRelativeToTheOrigin) {
  static std::vector<std::array<double, 12>> outlines;
  static int begins, ends;
  outlines.clear();
  begins = ends = 0;
  make_work(3, 3, 1, 100, 200, 0, [](int, int) { return 0.0; });
  const std::string path = write("w.stl", binary_stl(ramp_mesh()));
  EXPECT_EQ(file_draw_stl_wireframe(MODEL_SOURCE_STL_BINARY_LE, path), 1);  // no view: nothing drawn
  stl_wireframe_hooks.begin = [] { ++begins; };
  stl_wireframe_hooks.end = [] { ++ends; };
  stl_wireframe_hooks.draw_facet = [](const double o[4][3]) {
    std::array<double, 12> a;
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 3; ++i) a[3 * k + i] = o[k][i];
    outlines.push_back(a);
  };
  EXPECT_EQ(file_draw_stl_wireframe(MODEL_SOURCE_STL_BINARY_LE, path), 1);
  ASSERT_EQ(outlines.size(), 2u);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  const std::array<double, 12> first = {-100, -200, 0, -90, -200, 5, -90, -196, 5, -100, -200, 0};
  EXPECT_EQ(outlines[0], first);
  EXPECT_EQ(file_draw_stl_wireframe(MODEL_SOURCE_STL_BINARY_LE, dir / "none.stl"), 0);
}

TEST_F(StlLoadTest, FinishingPlacesTheControlPointTakesTheUndoCopyAndFilters) {
  // A 5 x 5 block at 5 with a one-node pit down to the bottom, through STL.
  make_work(5, 5, 1, 0, 0, 0, [](int c, int r) { return c == 2 && r == 2 ? 0.0 : 5.0; });
  const std::string path = dir / "pit.stl";
  ASSERT_EQ(file_export_work_mesh(WORK_SAVE_STL_BINARY_LE, path), 1);
  work_free_grids();
  struct Case {
    const char* name;
    int mode;
    int given;
    double before[3];
    double after[3];
  } cases[] = {
      {"box top", CONTROL_BOX_TOP, 0, {7, 7, 1}, {0, 0, 5}},
      {"current, raised to the top", CONTROL_CURRENT, 0, {7, 8, 1}, {7, 8, 5}},
      {"current, above the top", CONTROL_CURRENT, 0, {7, 8, 9}, {7, 8, 9}},
      {"specified", CONTROL_SPECIFY, 0, {7, 8, 9}, {1, 2, 30}},
      {"given on the command line", CONTROL_SPECIFY, 1, {7, 8, 9}, {7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    define_settings.new_control_point_d = c.mode;
    define_settings.specified_point_d[0] = 1;
    define_settings.specified_point_d[1] = 2;
    define_settings.specified_point_d[2] = 30;
    startup_options.control_point_given = c.given;
    for (int i = 0; i < 3; ++i) cut_move_info.control_point[i] = c.before[i];
    model_file_settings.stl_filter = 1;
    ASSERT_EQ(load(path), FILE_STL_OK);
    work_grid.penki_state = 2;
    file_finish_stl_work_load();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cut_move_info.control_point[i], c.after[i]) << i;
    EXPECT_EQ(startup_options.control_point_given, 0);
    EXPECT_EQ(work_grid.penki_state, 0);
    EXPECT_EQ(height(2, 2), 5.0f);  // filled after the undo copy
    EXPECT_EQ(work_layers.z_backup[2 * 5 + 2], 0.0f);
    EXPECT_EQ(work_backup.nx, 5);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(work_backup.control_point[i], c.after[i]);
  }
  model_file_settings.stl_filter = 0;
  ASSERT_EQ(load(path), FILE_STL_OK);
  file_finish_stl_work_load();
  EXPECT_EQ(height(2, 2), 0.0f);  // STL FILTER off
}

// One facet of 150 bytes whose vertices lie 3 m apart asks at pitch 0.1 for
// 9e8 nodes: beyond the memory the grids may take, so the load is refused from
// the extents, before any buffer is requested, and the current work stays.
TEST_F(StlLoadTest, AGridBeyondTheMemoryLimitIsRefusedBeforeAnyAllocation) {
  ASSERT_EQ(load(write("small.stl", binary_stl(box_mesh(0, 0, 0, 2, 2, 1)))), FILE_STL_OK);
  const float* z = work_layers.z;
  const float a[3] = {0, 0, 0}, b[3] = {3000, 0, 0}, c[3] = {0, 3000, 1};
  const std::string path = write("far.stl", binary_stl({facet(a, b, c)}));
  pitch_settings.edit_pitch = 0.1;
  work_fail_allocation_after(1);  // any request would fail and take the work with it
  EXPECT_EQ(load(path), FILE_STL_MEMORY);
  work_fail_allocation_after(0);
  EXPECT_EQ(work_grid.nx, 3);
  EXPECT_EQ(work_grid.pitch, 1);
  EXPECT_EQ(work_layers.z, z);
  EXPECT_EQ(height(1, 1), 1.0f);
  // Under a lower limit a far smaller grid is refused the same way.
  work_set_grid_memory_limit(1 << 20);
  const float d[3] = {0, 0, 0}, e[3] = {300, 0, 0}, f[3] = {0, 300, 1};
  pitch_settings.edit_pitch = 1;
  EXPECT_EQ(load(write("mid.stl", binary_stl({facet(d, e, f)}))), FILE_STL_MEMORY);
  work_set_grid_memory_limit(0);
  EXPECT_EQ(work_grid.nx, 3);
  EXPECT_EQ(load(write("mid.stl", binary_stl({facet(d, e, f)}))), FILE_STL_OK);
  EXPECT_EQ(work_grid.nx, 301);
}

// The limit: half of the usable memory (the physical memory, or the control
// group's limit when smaller), against the bytes of every layer.
TEST_F(StlLoadTest, TheGridsMayTakeHalfOfTheUsableMemory) {
  const uint64_t physical = plat_usable_memory_bytes();
  if (physical == 0) GTEST_SKIP() << "the usable memory is not known here";
  EXPECT_EQ(work_grid_memory_limit(), physical / 2);
  // A square grid of about 3/4 of the memory does not fit, one of 1/4 does.
  auto side = [&](double share) { return static_cast<int64_t>(std::sqrt(share * physical / 18.0)); };
  work_layers.keep_backup = work_layers.keep_lines = 1;
  EXPECT_FALSE(work_grid_fits_memory(side(0.75), side(0.75)));
  EXPECT_TRUE(work_grid_fits_memory(side(0.25), side(0.25)));
}

}  // namespace
