// VRML 2.0 output: the exact face set and elevation grid of a small work, and
// the structure of the face set of a larger one.
#include <sstream>

#include "tests/files/stl_test_util.h"

namespace {

std::string golden(const char* name) {
  return read_text(std::string(MILVEX_SOURCE_DIR) + "/tests/data/stl/" + name);
}

class VrmlTest : public StlTest {
 protected:
  void make_small_work() {
    make_work(3, 2, 0.5, 10, 20, 0, [](int c, int r) { return c < 2 ? 1.0 : 2.0 + r; });
    color_set.pen_colour[0] = plat_rgb(255, 0, 51);
  }
};

TEST_F(VrmlTest, FaceSetOfASmallWork) {
  make_small_work();
  ASSERT_EQ(file_export_work_mesh(WORK_SAVE_VRML_FACES, dir / "w.wrl"), 1);
  const std::string text = read_text(dir / "w.wrl");
  EXPECT_EQ(text, golden("small_work_faces.wrl"));
  // The last point and the bottom face carry no comma; no carriage returns.
  EXPECT_NE(text.find("        11.000000 20.500000 0.000000\n      ]\n"), std::string::npos);
  EXPECT_NE(text.find("6 8 9 7 -1\n    ]\n"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(VrmlTest, ElevationGridOfASmallWork) {
  make_small_work();
  ASSERT_EQ(file_export_work_elevation_grid(dir / "g.wrl"), 1);
  EXPECT_EQ(read_text(dir / "g.wrl"), golden("small_work_grid.wrl"));
}

TEST_F(VrmlTest, FaceSetIndicesStayInsideThePointList) {
  // Sloped rows and columns, flat patches and single cells on a 30 x 20 grid.
  make_work(30, 20, 0.5, 0, 0, -1, [](int c, int r) {
    if (c < 10) return 2.0;
    if (r < 5) return 0.1 * c;
    return double((c * 13 + r * 7) % 5);
  });
  ASSERT_EQ(file_export_work_mesh(WORK_SAVE_VRML_FACES, dir / "big.wrl"), 1);
  std::istringstream in(read_text(dir / "big.wrl"));
  std::string line;
  int points = 0;
  while (std::getline(in, line) && line != "      point [") {
  }
  while (std::getline(in, line) && line != "      ]") ++points;
  EXPECT_EQ(points, 30 * 20 + 4);
  while (std::getline(in, line) && line != "    coordIndex [") {
  }
  // Faces end in -1; wall polygons span several lines.
  int faces = 0, in_face = 0;
  while (std::getline(in, line) && line != "    ]") {
    std::istringstream words(line);
    std::string w;
    while (words >> w) {
      if (w.back() == ',') w.pop_back();
      const int i = std::stoi(w);
      if (i == -1) {
        EXPECT_GE(in_face, 3);
        ++faces;
        in_face = 0;
      } else {
        EXPECT_GE(i, 0);
        EXPECT_LT(i, points);
        ++in_face;
      }
    }
  }
  EXPECT_EQ(in_face, 0);
  EXPECT_GT(faces, 5);
  EXPECT_LT(faces, 2 * 29 * 19);  // merged below two triangles per cell
}

}  // namespace
