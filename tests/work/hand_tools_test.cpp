// Hand-tool strokes on a small grid: which nodes welding, grinding, sanding,
// painting and scraping change, and the stroke points they record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "config/settings.h"
#include "config/state.h"
#include "view/view.h"
#include "work/cut.h"
#include "work/stroke.h"
#include "work/work.h"

namespace {

class HandToolTest : public ::testing::Test {
 protected:
  static constexpr int kN = 11;
  std::vector<float> z = std::vector<float>(kN * kN, 10.0f);
  std::vector<uint8_t> attr = std::vector<uint8_t>(kN * kN, 0);
  std::vector<int32_t> line = std::vector<int32_t>(kN * kN, 5);
  WorkGrid saved_grid;
  float* saved_z = nullptr;
  uint8_t* saved_attr = nullptr;
  int32_t* saved_line = nullptr;

  void SetUp() override {
    saved_grid = work_grid;
    saved_z = work_layers.z;
    saved_attr = work_layers.attr;
    saved_line = work_layers.line;
    work_grid = WorkGrid();
    work_grid.nx = work_grid.ny = kN;
    work_grid.last_col = work_grid.last_row = kN - 1;
    work_grid.pitch = 1.0;
    work_grid.top_z = 10;
    work_layers.z = z.data();
    work_layers.attr = attr.data();
    work_layers.line = line.data();
    stroke_state = StrokeState();
    point_list.count = 0;
    settings.hand_tool = HandToolSettings();
  }
  void TearDown() override {
    work_grid = saved_grid;
    work_layers.z = saved_z;
    work_layers.attr = saved_attr;
    work_layers.line = saved_line;
    point_list.count = 0;
    stroke_state = StrokeState();
  }
  float at(int c, int r) const { return z[r * kN + c]; }
  int changed() const {
    int n = 0;
    for (float v : z) n += v != 10.0f;
    return n;
  }
};

TEST_F(HandToolTest, WeldingRaisesTheCircleOnce) {
  settings.hand_tool.welding_pen = 3;
  EXPECT_EQ(1, work_sculpt_stroke_at(STROKE_WELDING, 0.5f, 4.0f, 5, 5));
  // Radius 2 cells: 13 nodes of the 5 x 5 square lie within the circle.
  EXPECT_EQ(13, changed());
  EXPECT_FLOAT_EQ(10.5f, at(5, 5));
  EXPECT_FLOAT_EQ(10.5f, at(7, 5));
  EXPECT_FLOAT_EQ(10.0f, at(7, 7));
  EXPECT_EQ(6, attr[5 * kN + 5]);
  EXPECT_EQ(0, line[5 * kN + 5]);
  EXPECT_FLOAT_EQ(10.5f, static_cast<float>(work_grid.top_z));
  EXPECT_EQ(WORK_CHANGED, work_grid.state);
  ASSERT_EQ(1, point_list.count);
  EXPECT_FLOAT_EQ(10.5f, point_list.point[0][2]);
  EXPECT_EQ(1, point_list.joined[0]);
  // The next event in the same cell changes nothing.
  EXPECT_EQ(0, work_sculpt_stroke_at(STROKE_WELDING, 0.5f, 4.0f, 5, 5));
  EXPECT_FLOAT_EQ(10.5f, at(5, 5));
  EXPECT_EQ(1, point_list.count);
}

TEST_F(HandToolTest, PaperLowersTheWholeSquare) {
  work_sculpt_stroke_at(STROKE_PAPER, -0.1f, 2.0f, 0, 0);  // clipped at the corner
  EXPECT_EQ(4, changed());
  EXPECT_FLOAT_EQ(9.9f, at(1, 1));
  EXPECT_FLOAT_EQ(10.0f, static_cast<float>(work_grid.top_z));
}

TEST_F(HandToolTest, GrinderKeepsToTheLevelOfItsFirstNode) {
  z[5 * kN + 6] = 9.5f;   // lower than the first cut will reach: a skipped centre later
  z[5 * kN + 8] = 12.0f;  // more than one depth above the level: left alone
  EXPECT_EQ(1, work_sculpt_stroke_at(STROKE_GRINDER, -1.0f, 1.0f, 5, 5));
  EXPECT_FLOAT_EQ(9.0f, stroke_state.grinder_level);
  EXPECT_FLOAT_EQ(9.0f, at(5, 5));
  point_list.joined[point_list.count - 1] = 1;
  work_sculpt_stroke_at(STROKE_GRINDER, -1.0f, 1.0f, 9, 5);
  EXPECT_FLOAT_EQ(9.0f, at(6, 5));   // 9.5 ground down to the level, not below
  EXPECT_FLOAT_EQ(9.0f, at(7, 5));
  EXPECT_FLOAT_EQ(12.0f, at(8, 5));  // 12 - 1 is still above the level
  EXPECT_FLOAT_EQ(9.0f, at(9, 5));
  for (float v : z) EXPECT_GE(v, 9.0f);
}

TEST_F(HandToolTest, BrushPaintsAndSpatulaScrapesAfterItsFirstEvent) {
  stroke_state.paint_sets = 1;
  EXPECT_EQ(1, work_paint_stroke_at(2.0f, 5, 5, 0));
  for (int r = 4; r <= 6; ++r)
    for (int c = 4; c <= 6; ++c) EXPECT_EQ(CELL_PENKI, attr[r * kN + c] & CELL_PENKI);
  EXPECT_EQ(0, attr[3 * kN + 5] & CELL_PENKI);
  EXPECT_EQ(2, work_grid.penki_state);

  // The spatula's first event of a drag scrapes nothing.
  stroke_state = StrokeState();
  stroke_state.paint_sets = 0;
  EXPECT_EQ(0, work_paint_stroke_at(0.5f, 5, 5, 0));
  EXPECT_EQ(CELL_PENKI, attr[5 * kN + 5] & CELL_PENKI);
  stroke_state.painting = 1;
  EXPECT_EQ(1, work_paint_stroke_at(0.5f, 5, 5, 0));
  EXPECT_EQ(0, attr[5 * kN + 5] & CELL_PENKI);
  EXPECT_EQ(CELL_PENKI, attr[5 * kN + 6] & CELL_PENKI);
  // Moving up the screen the spatula does not scrape.
  EXPECT_EQ(1, work_paint_stroke_at(0.5f, 6, 5, 1));
  EXPECT_EQ(CELL_PENKI, attr[5 * kN + 6] & CELL_PENKI);
}

TEST_F(HandToolTest, DegenerateInput) {
  // Zero amount or width, the cursor off the work: nothing changes.
  EXPECT_EQ(0, work_sculpt_stroke_at(STROKE_WELDING, 0.0f, 4.0f, 5, 5));
  EXPECT_EQ(0, work_paint_stroke_at(0.0f, 5, 5, 0));
  point_list.count = 1;
  point_list.joined[0] = 1;
  EXPECT_EQ(0, work_sculpt_stroke_at(STROKE_WELDING, 0.5f, 4.0f, -1, 0));
  EXPECT_EQ(0, point_list.joined[0]);  // the stroke breaks there
  EXPECT_EQ(0, changed());
  // A one-point stroke with a tiny width changes its own node only.
  point_list.count = 0;
  EXPECT_EQ(1, work_sculpt_stroke_at(STROKE_PAPER, -0.1f, 0.01f, 3, 3));
  EXPECT_EQ(1, changed());
  // No grid at all.
  work_grid.pitch = 0;
  EXPECT_EQ(0, work_sculpt_stroke_at(STROKE_WELDING, 0.5f, 4.0f, 5, 5));
}

TEST_F(HandToolTest, FullPointListIsCleared) {
  point_list.count = WORK_POINT_LIST_SIZE;
  work_sculpt_stroke_at(STROKE_WELDING, 0.5f, 1.0f, 2, 2);
  EXPECT_EQ(0, point_list.count);
  EXPECT_EQ(-1, stroke_state.previous_col);
}

}  // namespace

// With a projection installed, every node a stroke changes gets the screen
// point of its new height, and the dirty rectangle holds the old and the new
// points of the changed nodes (and nothing else).
class HandToolRedrawTest : public HandToolTest {
 protected:
  std::vector<double> coord = std::vector<double>(kN);
  std::vector<int32_t> screen = std::vector<int32_t>(2 * kN * kN);
  CutViewHooks saved_hooks;
  int32_t* saved_screen = nullptr;
  double* saved_coord = nullptr;

  static void project(double x, double y, double z, int* sx, int* sy) {
    *sx = static_cast<int>(std::lround(10 * x));
    *sy = static_cast<int>(std::lround(200 - 10 * y - 4 * z));
  }
  void SetUp() override {
    HandToolTest::SetUp();
    saved_hooks = cut_view_hooks;
    saved_screen = work_layers.screen_xy;
    saved_coord = work_grid.coord;
    for (int i = 0; i < kN; ++i) coord[i] = i * work_grid.pitch;
    work_grid.coord = coord.data();
    work_layers.screen_xy = screen.data();
    cut_view_hooks.project = project;
    cut_view_hooks.display_step = 1;
    reset();
  }
  // A flat work at height 10 with its screen points and no stroke yet.
  void reset() {
    std::fill(z.begin(), z.end(), 10.0f);
    stroke_state = StrokeState();
    point_list.count = 0;
    work_grid.top_z = 10;
    for (int r = 0; r < kN; ++r)
      for (int c = 0; c < kN; ++c) project(coord[c], coord[r], z[r * kN + c], &screen[2 * (r * kN + c)], &screen[2 * (r * kN + c) + 1]);
    dirty_rect = DirtyRect();
  }
  void TearDown() override {
    cut_view_hooks = saved_hooks;
    work_layers.screen_xy = saved_screen;
    work_grid.coord = saved_coord;
    HandToolTest::TearDown();
  }
  // The rectangle around the old and new screen points of every node whose
  // height differs from `before`.
  DirtyRect expected_rect(const std::vector<float>& before) const {
    DirtyRect d;
    for (int r = 0; r < kN; ++r) {
      for (int c = 0; c < kN; ++c) {
        const int i = r * kN + c;
        if (z[i] == before[i]) continue;
        for (float h : {before[i], z[i]}) {
          int sx, sy;
          project(coord[c], coord[r], h, &sx, &sy);
          d.min_x = std::min(d.min_x, sx), d.max_x = std::max(d.max_x, sx);
          d.min_y = std::min(d.min_y, sy), d.max_y = std::max(d.max_y, sy);
        }
      }
    }
    return d;
  }
  void expect_screen_matches_heights() const {
    for (int r = 0; r < kN; ++r) {
      for (int c = 0; c < kN; ++c) {
        int sx, sy;
        project(coord[c], coord[r], z[r * kN + c], &sx, &sy);
        SCOPED_TRACE(testing::Message() << "node " << c << "," << r);
        EXPECT_EQ(sx, screen[2 * (r * kN + c)]);
        EXPECT_EQ(sy, screen[2 * (r * kN + c) + 1]);
      }
    }
  }
  static void expect_rect(const DirtyRect& want) {
    EXPECT_EQ(want.min_x, dirty_rect.min_x);
    EXPECT_EQ(want.max_x, dirty_rect.max_x);
    EXPECT_EQ(want.min_y, dirty_rect.min_y);
    EXPECT_EQ(want.max_y, dirty_rect.max_y);
  }
};

TEST_F(HandToolRedrawTest, SculptStrokesReprojectTheChangedNodes) {
  struct Case {
    int type;
    float amount;
    float width;
  } cases[] = {{STROKE_WELDING, 2.0f, 4.0f}, {STROKE_PAPER, -1.5f, 2.0f}, {STROKE_GRINDER, -3.0f, 3.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    reset();
    // A move over several cells: the rectangle must cover all its steps.
    ASSERT_EQ(1, work_sculpt_stroke_at(k.type, k.amount, k.width, 2, 2));
    const std::vector<float> before = z;
    dirty_rect = DirtyRect();
    ASSERT_EQ(1, work_sculpt_stroke_at(k.type, k.amount, k.width, 7, 5));
    expect_screen_matches_heights();
    const DirtyRect want = expected_rect(before);
    ASSERT_LE(want.min_x, want.max_x);
    expect_rect(want);
  }
}

TEST_F(HandToolRedrawTest, BrushGrowsTheRectangleByThePaintedNodes) {
  stroke_state.paint_sets = 1;
  ASSERT_EQ(1, work_paint_stroke_at(2.0f, 5, 5, 0));
  // The 3 x 3 square around (5, 5) at height 10.
  DirtyRect want;
  for (int r = 4; r <= 6; ++r) {
    for (int c = 4; c <= 6; ++c) {
      int sx, sy;
      project(coord[c], coord[r], 10.0f, &sx, &sy);
      want.min_x = std::min(want.min_x, sx), want.max_x = std::max(want.max_x, sx);
      want.min_y = std::min(want.min_y, sy), want.max_y = std::max(want.max_y, sy);
    }
  }
  expect_rect(want);
  expect_screen_matches_heights();
}

TEST_F(HandToolRedrawTest, NothingIsProjectedInAutomaticMode) {
  app_state.automatic_mode = 1;
  const std::vector<int32_t> screen_before = screen;
  EXPECT_EQ(1, work_sculpt_stroke_at(STROKE_WELDING, 1.0f, 2.0f, 5, 5));
  app_state.automatic_mode = 0;
  EXPECT_EQ(screen_before, screen);
  EXPECT_GT(dirty_rect.min_x, dirty_rect.max_x);
}
