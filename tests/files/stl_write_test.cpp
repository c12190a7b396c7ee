// Mesh export to STL: the exact text of a small work, binary layouts of both
// byte orders, merged quads, closed outward surfaces whose volume is the
// work's, round trips through the importer, and failed writes.
#include <filesystem>
#include <random>

#include "tests/files/stl_test_util.h"

namespace {

std::string golden(const char* name) {
  return read_text(std::string(MILVEX_SOURCE_DIR) + "/tests/data/stl/" + name);
}

// Facets of a binary STL: normal and three vertices each.
std::vector<TestFacet> read_binary(const std::string& bytes, bool big_endian) {
  std::vector<TestFacet> m;
  auto word = [&](size_t at) {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t b = static_cast<unsigned char>(bytes[at + i]);
      w |= big_endian ? b << (24 - 8 * i) : b << (8 * i);
    }
    return w;
  };
  const uint32_t n = word(80);
  EXPECT_EQ(bytes.size(), 84 + 50 * size_t{n});
  for (uint32_t i = 0; i < n && 84 + 50 * size_t{i} + 50 <= bytes.size(); ++i) {
    TestFacet f;
    float v[12];
    for (int k = 0; k < 12; ++k) {
      uint32_t w = word(84 + 50 * size_t{i} + 4 * k);
      std::memcpy(&v[k], &w, 4);
    }
    std::memcpy(f.n, v, sizeof f.n);
    std::memcpy(f.v, v + 3, sizeof f.v);
    EXPECT_EQ(bytes[84 + 50 * size_t{i} + 48], 0);
    EXPECT_EQ(bytes[84 + 50 * size_t{i} + 49], 0);
    m.push_back(f);
  }
  return m;
}

// Signed volume enclosed by the facets, measured from a reference point. For a
// closed surface it is the same from every point; positive when the facets face
// outward.
double signed_volume(const std::vector<TestFacet>& m, const double o[3]) {
  double v = 0;
  for (const TestFacet& f : m) {
    double a[3], b[3], c[3];
    for (int i = 0; i < 3; ++i) {
      a[i] = f.v[0][i] - o[i];
      b[i] = f.v[1][i] - o[i];
      c[i] = f.v[2][i] - o[i];
    }
    v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
  }
  return v;
}

class StlWriteTest : public StlTest {
 protected:
  // The work of the goldens: 3 x 2 nodes, a flat cell beside one that is not planar.
  void make_small_work() {
    make_work(3, 2, 0.5, 10, 20, 0, [](int c, int r) { return c < 2 ? 1.0 : 2.0 + r; });
    color_set.pen_colour[0] = plat_rgb(255, 0, 51);
  }
  // Flat areas, ruled strips along both axes, single cells, a pit, and a
  // noisy corner, over a bottom of -2.
  void make_mixed_work() {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> step(0, 4);
    make_work(24, 17, 0.25, -3, 5, -2, [&](int c, int r) {
      if (c < 8 && r < 6) return 4.0;                    // flat
      if (c >= 8 && c < 14) return 1.0 + 0.5 * r;        // constant along X
      if (r >= 10 && c < 8) return 0.25 * c;             // constant along Y
      if (c == 18 && r == 3) return -2.0;                // single pit at the bottom
      if (c >= 14 && r >= 8) return 0.5 * step(rng);     // noise
      return 3.0;
    });
  }
  std::vector<TestFacet> export_binary(int kind) {
    const std::string path = dir / "w.stl";
    EXPECT_EQ(file_export_work_mesh(kind, path), 1);
    return read_binary(read_text(path), kind == WORK_SAVE_STL_BINARY_BE);
  }
  // Volume under the work's surface down to the bottom, each cell split along
  // the diagonal from (col + 1, row) to (col, row + 1) as the writer splits it.
  double surface_volume() const {
    const WorkGrid& g = work_grid;
    double v = 0;
    for (int r = 0; r + 1 < g.ny; ++r)
      for (int c = 0; c + 1 < g.nx; ++c)
        v += g.cell_area / 6 *
             (height(c, r) + height(c + 1, r + 1) + 2 * (double{height(c + 1, r)} + height(c, r + 1)) - 6 * g.bottom_z);
    return v;
  }
};

TEST_F(StlWriteTest, TextOfASmallWork) {
  make_small_work();
  ASSERT_EQ(file_export_work_mesh(WORK_SAVE_STL_TEXT, dir / "out.stl"), 1);
  EXPECT_EQ(read_text(dir / "out.stl"), golden("small_work.stl"));
}

TEST_F(StlWriteTest, BinaryLayoutInBothByteOrders) {
  make_small_work();
  const std::string le_path = dir / "part.stl", be_path = dir / "part_be.stl";
  ASSERT_EQ(file_export_work_mesh(WORK_SAVE_STL_BINARY_LE, le_path), 1);
  ASSERT_EQ(file_export_work_mesh(WORK_SAVE_STL_BINARY_BE, be_path), 1);
  const std::string le = read_text(le_path), be = read_text(be_path);
  ASSERT_EQ(le.size(), 84u + 18 * 50);
  ASSERT_EQ(be.size(), le.size());
  // The title is the file's name padded with blanks.
  EXPECT_EQ(le.substr(0, 80), "part.stl" + std::string(72, ' '));
  EXPECT_EQ(be.substr(0, 80), "part_be.stl" + std::string(69, ' '));
  EXPECT_EQ(le.substr(80, 4), std::string("\x12\0\0\0", 4));
  EXPECT_EQ(be.substr(80, 4), std::string("\0\0\0\x12", 4));
  // Every 32-bit word of a facet is reversed; the attribute word stays zero.
  for (size_t f = 0; f < 18; ++f)
    for (size_t w = 0; w < 12; ++w) {
      const size_t at = 84 + 50 * f + 4 * w;
      std::string word = le.substr(at, 4);
      std::reverse(word.begin(), word.end());
      EXPECT_EQ(be.substr(at, 4), word) << f << "," << w;
    }
  // The same facets as the text form, in the same order.
  const std::vector<TestFacet> m = read_binary(le, false);
  ASSERT_EQ(m.size(), 18u);
  EXPECT_EQ(m[3].v[0][2], 3.0f);
  EXPECT_NEAR(m[3].n[0], -0.872872, 1e-6);
  EXPECT_EQ(m[17].n[2], -1.0f);
}

TEST_F(StlWriteTest, UntouchedBlockIsTwelveFacets) {
  make_work(40, 25, 0.5, 0, 0, -5, [](int, int) { return 10.0; });
  const std::vector<TestFacet> m = export_binary(WORK_SAVE_STL_BINARY_LE);
  EXPECT_EQ(m.size(), 12u);
  const double o[3] = {0, 0, 0};
  EXPECT_NEAR(signed_volume(m, o), 19.5 * 12 * 15, 1e-3);
}

TEST_F(StlWriteTest, RisingEdgeGivesOneWallQuadPerCell) {
  // Row 0 rises along X; the rest of the work is level with its end.
  make_work(9, 4, 1, 0, 0, 0, [](int c, int r) { return r == 0 ? 1.0 + c : 9.0; });
  int front = 0;
  for (const TestFacet& f : export_binary(WORK_SAVE_STL_BINARY_LE)) front += f.n[1] == -1.0f;
  EXPECT_EQ(front, 2 * 8);
}

TEST_F(StlWriteTest, ClosedOutwardSurfaceHoldsTheWorkVolume) {
  make_mixed_work();
  for (int kind : {WORK_SAVE_STL_BINARY_LE, WORK_SAVE_STL_BINARY_BE}) {
    SCOPED_TRACE(kind);
    const std::vector<TestFacet> m = export_binary(kind);
    const double expect = surface_volume();
    const double o1[3] = {0, 0, 0}, o2[3] = {-40, 70, 13};
    EXPECT_NEAR(signed_volume(m, o1), expect, 1e-3);
    EXPECT_NEAR(signed_volume(m, o2), expect, 1e-3);  // closed: the same from anywhere
    // Merging keeps the count well below two facets per cell plus the walls.
    EXPECT_LT(m.size(), 2u * 23 * 16);
    // Each stored normal is the unit normal of its vertex order.
    for (const TestFacet& f : m) {
      const TestFacet again = facet(f.v[0], f.v[1], f.v[2]);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.n[i], again.n[i], 1e-6);
    }
  }
}

TEST_F(StlWriteTest, RoundTripThroughTheImporter) {
  make_mixed_work();
  const WorkGrid before = work_grid;
  const std::vector<float> z = heights();
  for (int kind : {WORK_SAVE_STL_TEXT, WORK_SAVE_STL_BINARY_LE, WORK_SAVE_STL_BINARY_BE}) {
    SCOPED_TRACE(kind);
    const std::string path = dir / "trip.stl";
    ASSERT_EQ(file_export_work_mesh(kind, path), 1);
    pitch_settings.edit_pitch = before.pitch;
    ASSERT_EQ(file_load_stl_work(0, MODEL_SOURCE_STL_TEXT, path), FILE_STL_OK);
    ASSERT_EQ(work_grid.nx, before.nx);
    ASSERT_EQ(work_grid.ny, before.ny);
    EXPECT_NEAR(work_grid.origin_x, before.origin_x, 1e-6);
    EXPECT_NEAR(work_grid.origin_y, before.origin_y, 1e-6);
    EXPECT_EQ(work_grid.bottom_z, before.bottom_z);
    for (size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(work_layers.z[i], z[i], 1e-4) << i;
    // Put the original heights back for the next kind.
    work_grid = before;
    std::copy(z.begin(), z.end(), work_layers.z);
  }
}

TEST_F(StlWriteTest, NothingToWrite) {
  EXPECT_EQ(file_export_work_mesh(WORK_SAVE_STL_TEXT, dir / "none.stl"), 0);  // no work
  make_small_work();
  EXPECT_EQ(file_export_work_mesh(WORK_SAVE_DMF, dir / "none.stl"), 0);
  EXPECT_EQ(file_export_work_mesh(WORK_SAVE_VRML_GRID, dir / "none.stl"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.stl"));
}

TEST_F(StlWriteTest, FailedWritesKeepThePreviousFile) {
  struct Fault {
    const char* name;
    PlatFaultKind kind;
    int countdown;
    int result;
  } faults[] = {
      {"open", PLAT_FAULT_OPEN, 1, PLAT_WRITE_FAILED},
      {"first write", PLAT_FAULT_WRITE, 1, PLAT_WRITE_FAILED},
      {"a later write", PLAT_FAULT_WRITE, 2, PLAT_WRITE_FAILED},
      {"disk full", PLAT_FAULT_DISK_FULL, 1, PLAT_WRITE_DISK_FULL},
      {"close", PLAT_FAULT_CLOSE, 1, PLAT_WRITE_FAILED},
      {"rename", PLAT_FAULT_RENAME, 1, PLAT_WRITE_FAILED},
  };
  const int kinds[] = {WORK_SAVE_STL_TEXT, WORK_SAVE_STL_BINARY_LE, WORK_SAVE_STL_BINARY_BE, WORK_SAVE_VRML_FACES,
                       WORK_SAVE_VRML_GRID};
  // A work large enough that every kind needs more than one buffered write.
  make_work(100, 80, 0.1, 0, 0, 0, [](int c, int r) { return r < 16 ? (c * 7 + r * 3) % 11 * 0.1 : 1.0; });
  for (int kind : kinds)
    for (const Fault& f : faults) {
      SCOPED_TRACE(testing::Message() << kind << " " << f.name);
      const std::string path = dir / "keep.out";
      write_text(path, "previous contents\n");
      plat_fault_set(f.kind, f.countdown);
      const int r = kind == WORK_SAVE_VRML_GRID ? file_export_work_elevation_grid(path)
                                                : file_export_work_mesh(kind, path);
      plat_fault_clear_all();
      EXPECT_EQ(r, f.result);
      EXPECT_EQ(read_text(path), "previous contents\n");
      int files = 0;
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
      EXPECT_EQ(files, 1);  // no temporary file left behind
    }
  // Without a fault the file is replaced.
  const std::string path = dir / "keep.out";
  EXPECT_EQ(file_export_work_mesh(WORK_SAVE_STL_TEXT, path), 1);
  EXPECT_EQ(read_text(path).substr(0, 6), "solid\n");
}

}  // namespace
