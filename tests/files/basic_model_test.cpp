// The reference and merge models: loading a model file onto the work's grid
// (straight or resampled), the difference paint against the work, spreading,
// measuring at a node and the merge into the work.
#include <gtest/gtest.h>

#include <vector>

#include "config/settings.h"
#include "files/basic_model.h"
#include "files/dmf.h"
#include "tests/files/dmf_test_util.h"

namespace {

class BasicModelTest : public WorkTest {
 protected:
  void SetUp() override {
    WorkTest::SetUp();
    basic_model = BasicModel{};
    difference_settings = DifferenceSettings{};
    app_state.automatic_mode = 1;  // messages never wait
  }
  void TearDown() override {
    file_free_merge_grid();
    basic_model = BasicModel{};
    difference_settings = DifferenceSettings{};
    WorkTest::TearDown();
  }
  // A model file of nx by ny heights z(x, y) with its origin at (ox, oy).
  std::string write_model(const std::string& name, int nx, int ny, double pitch, double ox, double oy,
                          float (*z)(double, double)) {
    DmfSpec s;
    s.nx = nx;
    s.ny = ny;
    s.pitch = s.pitch2 = pitch;
    s.placement[9] = ox;
    s.placement[10] = oy;
    for (int r = 0; r < ny; ++r)
      for (int c = 0; c < nx; ++c) s.heights.push_back(z(ox + c * pitch, oy + r * pitch));
    const std::string path = dir_ / name;
    write_text(path, dmf_image(s));
    return path;
  }
  float model(int col, int row) { return work_layers.model[row * work_grid.nx + col]; }

  TempDir dir_;
};

float plane(double x, double y) { return static_cast<float>(1.0 + 0.5 * x - 0.25 * y); }

TEST_F(BasicModelTest, SameGridIsCopiedAsItIs) {
  make_block(4, 3, 1.0, 10.0);
  const std::string path = write_model("same.dmf", 4, 3, 1.0, 0, 0, plane);
  float* grid = nullptr;
  ASSERT_EQ(file_load_basic_model(0, path, &grid), 1);
  EXPECT_EQ(grid, work_layers.model);
  EXPECT_EQ(basic_model.source_kind, MODEL_SOURCE_DMF);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(model(c, r), plane(c, r)) << c << "," << r;
}

TEST_F(BasicModelTest, OtherGridIsResampledAndEmptyOutside) {
  make_block(6, 5, 0.5, 10.0);  // work nodes at 0, 0.5, .. 2.5 by 0 .. 2
  // The model covers x 1 .. 3, y 0 .. 1.5 at pitch 0.75 (its nodes fall between the work's).
  const std::string path = write_model("other.DMF", 3, 3, 0.75, 1.0, 0.0, plane);
  ASSERT_EQ(file_load_basic_model(0, path, nullptr), 1);
  struct Node {
    int col, row;
    bool inside;
  } nodes[] = {{0, 0, false}, {1, 0, false}, {2, 0, true}, {3, 1, true}, {5, 3, true},
               {4, 2, true},  {5, 4, false}, {2, 4, false}};
  for (const Node& n : nodes) {
    SCOPED_TRACE(testing::Message() << n.col << "," << n.row);
    if (n.inside) EXPECT_NEAR(model(n.col, n.row), plane(n.col * 0.5, n.row * 0.5), 1e-5);  // a plane stays a plane
    else EXPECT_EQ(model(n.col, n.row), FILE_MODEL_EMPTY);
  }
}

TEST_F(BasicModelTest, ResamplingUsesTheTwoTrianglesOfACell) {
  // One cell with corners 0 (0,0), 10 (1,0), 20 (0,1), 0 (1,1).
  const float src[4] = {0, 10, 20, 0};
  const double origin[2] = {0, 0};
  float dst[9];
  const double dst_origin[2] = {0, 0};
  file_resample_height_grid(2, 2, origin, 1.0, src, 3, 3, dst_origin, 0.5, dst);
  // Lower triangle: z00 + (z10 - z00) u + (z01 - z00) v.
  EXPECT_FLOAT_EQ(dst[1], 5.0f);   // (0.5, 0)
  EXPECT_FLOAT_EQ(dst[4], 15.0f);  // (0.5, 0.5): u + v = pitch stays in the lower triangle
  // Upper triangle from the far corner.
  EXPECT_FLOAT_EQ(dst[5], 5.0f);   // (1, 0.5) between 10 and 0
  EXPECT_FLOAT_EQ(dst[7], 10.0f);  // (0.5, 1) between 20 and 0
  EXPECT_FLOAT_EQ(dst[8], 0.0f);
}

TEST_F(BasicModelTest, MissingOrDamagedFileFails) {
  make_block(3, 3, 1.0, 10.0);
  EXPECT_EQ(file_load_basic_model(0, dir_ / "none.dmf", nullptr), 0);
  EXPECT_EQ(basic_model.source_kind, MODEL_SOURCE_NONE);
  write_text(dir_ / "bad.dmf", "MILVEX    garbage");
  EXPECT_EQ(file_load_basic_model(0, dir_ / "bad.dmf", nullptr), 0);
  basic_model.merging = 1;
  EXPECT_EQ(file_load_basic_model(0, dir_ / "bad.dmf", nullptr), 0);
  EXPECT_EQ(work_layers.merge, nullptr);  // the failed merge keeps no grid
}

TEST_F(BasicModelTest, DifferencePaintMarksNodesBeyondTheMargin) {
  make_block(3, 1, 1.0, 10.0);
  ASSERT_EQ(work_alloc_model_grid(), 1);
  // Work 10 everywhere; model 9.99 (within the margin), 9 (work above), 11 (work below).
  work_layers.model[0] = 9.995f;
  work_layers.model[1] = 9.0f;
  work_layers.model[2] = 11.0f;
  work_layers.attr[0] = CELL_PENKI;
  std::vector<int> mask(3);
  struct Case {
    int sign, use_pen, recolour;
    std::vector<int> mask;
    std::vector<uint8_t> attr;
  } cases[] = {
      {+1, 0, 0, {0, 1, 0}, {CELL_PENKI, CELL_PENKI, 0}},
      {-1, 0, 1, {0, 0, 1}, {0, 0, CELL_PENKI}},  // recolour clears the others
      {+1, 1, 0, {0, 1, 0}, {CELL_PENKI, 3 * 2 | CELL_UP_CUT, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sign * 10 + c.use_pen);
    work_layers.attr[0] = CELL_PENKI;
    work_layers.attr[1] = c.use_pen ? (CELL_UP_CUT | 0x40 | 0x04) : 0;
    work_layers.attr[2] = 0;
    difference_settings.sign = c.sign;
    difference_settings.margin = 0.01;
    difference_settings.use_pen = c.use_pen;
    difference_settings.pen = 3;
    difference_settings.recolour = c.recolour;
    EXPECT_EQ(file_paint_model_difference(mask.data()), 0);
    EXPECT_EQ(mask, c.mask);
    EXPECT_EQ(std::vector<uint8_t>(work_layers.attr, work_layers.attr + 3), c.attr);
    EXPECT_EQ(work_grid.penki_state, 2);
  }
}

TEST_F(BasicModelTest, SpreadingReachesNodesWithinTheRadius) {
  make_block(7, 7, 0.5, 10.0);
  const int centre = 3 * 7 + 3;
  work_layers.attr[centre] = CELL_PENKI;
  file_spread_pen_by_radius(99, 1.0);
  auto painted = [](int c, int r) { return (work_layers.attr[r * 7 + c] & CELL_PENKI) != 0; };
  EXPECT_TRUE(painted(5, 3));   // two nodes along X: exactly the radius
  EXPECT_TRUE(painted(3, 1));
  EXPECT_FALSE(painted(6, 3));  // three nodes are beyond it
  EXPECT_TRUE(painted(4, 4));   // diagonal 0.71
  EXPECT_FALSE(painted(5, 5));  // diagonal 1.41
  // A pen from a mask keeps the other bits and stops at a step in height.
  std::vector<int> mask(49, 0);
  mask[centre] = 1;
  work_layers.z[3 * 7 + 4] = 12.0f;  // 2 mm higher: out of a 1 mm reach
  work_layers.attr[3 * 7 + 2] = CELL_DOWN_CUT;
  file_spread_mask_by_radius(5, 1.0, mask.data());
  EXPECT_EQ(work_layers.attr[3 * 7 + 2], CELL_DOWN_CUT | 5 * 2);
  EXPECT_EQ(work_layers.attr[3 * 7 + 4] & CELL_PEN, 0);
}

TEST_F(BasicModelTest, MergeLowersOrRaisesTheWork) {
  make_block(3, 1, 1.0, 10.0);
  work_grid.bottom_z = 2.0;
  work_layers.attr[0] = work_layers.attr[1] = work_layers.attr[2] = CELL_UP_CUT;
  work_layers.merge = new float[3]{8.0f, 1.0f, FILE_MODEL_EMPTY};
  file_merge_model_into_work(-1);
  EXPECT_EQ(work_layers.z[0], 8.0f);
  EXPECT_EQ(work_layers.z[1], 10.0f);  // below the bottom: never taken
  EXPECT_EQ(work_layers.z[2], 10.0f);  // no model over the node
  EXPECT_EQ(work_layers.attr[0], 0);
  EXPECT_EQ(work_layers.attr[1], CELL_UP_CUT);
  EXPECT_EQ(work_grid.state, WORK_CHANGED);
  EXPECT_EQ(work_grid.top_z, 10.0);
  // Higher: raises the lower nodes and the top with them.
  work_layers.merge[0] = 9.0f;
  work_layers.merge[1] = 12.5f;
  file_merge_model_into_work(1);
  EXPECT_EQ(work_layers.z[0], 9.0f);
  EXPECT_EQ(work_layers.z[1], 12.5f);
  EXPECT_EQ(work_grid.top_z, 12.5);
  EXPECT_EQ(work_grid.box_max[2], 12.5);
}

TEST_F(BasicModelTest, MeasuringAtThePickedNode) {
  make_block(5, 1, 1.0, 10.0);
  ASSERT_EQ(work_alloc_model_grid(), 1);
  for (int c = 0; c < 5; ++c) work_layers.model[c] = 10.0f;
  work_layers.model[4] = FILE_MODEL_EMPTY;
  work_grid.state = WORK_CHANGED;
  float diff = 0, dist = 0;
  double mp[3], np[3];
  EXPECT_EQ(file_measure_model_at_node(-1, 0, &diff, &dist, mp, np), MODEL_MEASURE_NO_NODE);
  EXPECT_EQ(file_measure_model_at_node(5, 0, &diff, &dist, mp, np), MODEL_MEASURE_NO_NODE);
  EXPECT_EQ(file_measure_model_at_node(0, 1, &diff, &dist, mp, np), MODEL_MEASURE_NO_NODE);
  EXPECT_EQ(file_measure_model_at_node(4, 0, &diff, &dist, mp, np), MODEL_MEASURE_NO_MODEL);
  // A node cut 0.5 below the model: within the pitch the distance is the difference.
  work_layers.z[1] = 9.5f;
  EXPECT_EQ(file_measure_model_at_node(1, 0, &diff, &dist, mp, np), MODEL_MEASURED);
  EXPECT_FLOAT_EQ(diff, -0.5f);
  EXPECT_FLOAT_EQ(dist, -0.5f);
  // Cut 3 mm below: the model beside it is 1 mm away sideways.
  work_layers.z[1] = 7.0f;
  EXPECT_EQ(file_measure_model_at_node(1, 0, &diff, &dist, mp, np), MODEL_MEASURED);
  EXPECT_FLOAT_EQ(diff, -3.0f);
  EXPECT_FLOAT_EQ(dist, -1.0f);
  EXPECT_EQ(np[2], 7.0);
  EXPECT_EQ(mp[0], 1.0);
  EXPECT_EQ(mp[2], 10.0);
}

TEST_F(BasicModelTest, AlongTheNormalTheModelGrowsByTheMargin) {
  // A model with a 5 mm step down at column 5 under a flat work at 10.
  make_block(9, 1, 1.0, 10.0);
  ASSERT_EQ(work_alloc_model_grid(), 1);
  for (int c = 0; c < 9; ++c) work_layers.model[c] = c < 5 ? 10.0f : 5.0f;
  std::vector<int> mask(9);
  difference_settings.sign = +1;
  difference_settings.margin = 2.0;
  difference_settings.along_normal = 0;
  file_paint_model_difference(mask.data());
  EXPECT_EQ(mask, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1}));  // vertically 5 mm above
  // Grown by 2 mm along its normal, the upper step reaches over the column
  // next to it; farther out the work still lies above it.
  difference_settings.along_normal = 1;
  file_paint_model_difference(mask.data());
  EXPECT_EQ(mask[4], 0);
  EXPECT_EQ(mask[5], 0);
  EXPECT_EQ(mask[8], 1);
}

TEST_F(BasicModelTest, AShrunkModelIsNotPulledDownByEmptyNodes) {
  make_block(9, 1, 1.0, 10.0);
  ASSERT_EQ(work_alloc_model_grid(), 1);
  for (int c = 0; c < 9; ++c) work_layers.model[c] = c < 7 ? 12.0f : FILE_MODEL_EMPTY;
  std::vector<int> mask(9);
  difference_settings.sign = -1;
  difference_settings.margin = 0.5;
  difference_settings.along_normal = 1;
  file_paint_model_difference(mask.data());
  // The work lies 2 mm below the model wherever there is one, the edge included.
  EXPECT_EQ(mask, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 0, 0}));
}

TEST_F(BasicModelTest, MeasuringAgainstTheModelFile) {
  make_block(4, 3, 1.0, 10.0);
  work_grid.state = WORK_CHANGED;
  float diff = 0, dist = 0;
  double mp[3], np[3];
  struct Case {
    int nx;
    double pitch, ox;
    int result;
  } cases[] = {
      {4, 1.0, 0.0, MODEL_MEASURED},
      {4, 1.0, 0.5, MODEL_MEASURE_NO_MODEL},  // the origin differs
      {5, 1.0, 0.0, MODEL_MEASURE_SIZE_DIFFERS},
      {4, 0.5, 0.0, MODEL_MEASURE_PITCH_DIFFERS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    app_state.reference_path = write_model("ref.dmf", c.nx, 3, c.pitch, c.ox, 0, plane);
    EXPECT_EQ(file_measure_model_at_node_dmf(1, 1, &diff, &dist, mp, np), c.result);
  }
  // On the same grid: the work (10) against the plane's 1 + 0.5 - 0.25 at node (1, 1).
  app_state.reference_path = write_model("ref.dmf", 4, 3, 1.0, 0, 0, plane);
  ASSERT_EQ(file_measure_model_at_node_dmf(1, 1, &diff, &dist, mp, np), MODEL_MEASURED);
  EXPECT_FLOAT_EQ(diff, 10.0f - plane(1, 1));
  EXPECT_DOUBLE_EQ(mp[2], plane(1, 1));
  EXPECT_EQ(work_layers.model, nullptr);  // nothing was loaded for it
  app_state.reference_path = dir_ / "missing.dmf";
  EXPECT_EQ(file_measure_model_at_node_dmf(1, 1, &diff, &dist, mp, np), MODEL_MEASURE_NO_NODE);
  app_state.reference_path.clear();
}

}  // namespace
