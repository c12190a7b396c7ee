// The banded full render draws the same image on any number of threads: each
// band walks the cells in paint order and draws those that reach it, so every
// pixel sees the same polygons in the same order as in a single walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/view/render_test_util.h"
#include "view/render_pool.h"

namespace {

class RenderThreadsTest : public RenderTest {
 protected:
  void TearDown() override {
    view_set_render_threads(1);
    RenderTest::TearDown();
  }

  // A wavy, pen-marked surface with a steep pocket, so that every view
  // shows overlapping cells, back faces and several ramps.
  void make_wavy_work() {
    make_block(121, 91, 0.5, 20);
    for (int row = 0; row < 91; ++row)
      for (int col = 0; col < 121; ++col) {
        const int64_t i = static_cast<int64_t>(row) * 121 + col;
        double z = 15 + 3 * std::sin(col * 0.11) * std::cos(row * 0.07);
        if (std::abs(col - 60) < 12 && std::abs(row - 45) < 9) z -= 8;
        work_layers.z[i] = static_cast<float>(z);
        work_layers.attr[i] = static_cast<uint8_t>(((col / 20 + row / 15) % 4) << 1);
      }
    work_grid.min_z = 0;
    work_grid.state = WORK_CHANGED;
  }

  std::vector<uint8_t> frame(int threads) {
    view_set_render_threads(threads);
    render();
    return view_surface.view_bitmap.pixels;
  }
};

TEST_F(RenderThreadsTest, EveryThreadCountDrawsTheSingleThreadedImage) {
  make_wavy_work();
  const struct {
    double azimuth, elevation;
    bool thinned;
    double zoom;  // times the fitted zoom; > 1 pushes the work past the view edges
  } cases[] = {
      {315, 45, false, 1}, {0, 30, false, 1},   {30, 60, false, 1},  {90, 20, false, 1},
      {120, 45, false, 1}, {180, 10, false, 1}, {200, 80, false, 1}, {270, 45, false, 1},
      {300, 0, false, 1},  {315, 45, true, 1},  {45, 35, true, 1},   {315, 45, false, 3.5},
      {135, 70, true, 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "azimuth " << c.azimuth << " elevation " << c.elevation
                                      << (c.thinned ? " thinned" : "") << " zoom x" << c.zoom);
    look(c.azimuth, c.elevation);
    if (c.zoom != 1) {
      view_state.zoom *= c.zoom;
      view_compute_display_step(c.thinned ? 1 : 0);
      ASSERT_EQ(view_project_work_grid(), 1);
    } else if (c.thinned) {
      display_options.optimize_drawing = 1;
      display_options.optimize_dots = 4.0f;
      view_compute_display_step(1);
      ASSERT_EQ(view_project_work_grid(), 1);
    }
    const std::vector<uint8_t> one = frame(1);
    for (int threads : {2, 4, 8}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads");
      const std::vector<uint8_t> many = frame(threads);
      ASSERT_EQ(many.size(), one.size());
      int differ = 0;
      for (size_t k = 0; k < one.size(); ++k) differ += many[k] != one[k];
      EXPECT_EQ(differ, 0);
    }
    display_options.optimize_drawing = 0;
  }
}

TEST_F(RenderThreadsTest, ProjectionOnManyThreadsEqualsOneThread) {
  make_block(401, 301, 0.25, 20);  // large enough to be split into blocks of rows
  for (int64_t i = 0; i < 401 * 301; ++i) work_layers.z[i] = static_cast<float>(10 + (i % 401) * 0.01);
  work_grid.state = WORK_CHANGED;
  for (double zoom : {1.0, 4.0}) {
    view_set_render_threads(1);
    look(300, 40);
    view_state.zoom *= zoom;
    ASSERT_EQ(view_project_work_grid(), 1);
    const std::vector<int32_t> xy(work_layers.screen_xy, work_layers.screen_xy + 2 * 401 * 301);
    const ScreenGrid one = screen_grid;
    for (int threads : {2, 8}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, zoom x" << zoom);
      view_set_render_threads(threads);
      ASSERT_EQ(view_project_work_grid(), 1);
      EXPECT_TRUE(std::equal(xy.begin(), xy.end(), work_layers.screen_xy));
      EXPECT_EQ(screen_grid.visible_col_first, one.visible_col_first);
      EXPECT_EQ(screen_grid.visible_col_last, one.visible_col_last);
      EXPECT_EQ(screen_grid.visible_row_first, one.visible_row_first);
      EXPECT_EQ(screen_grid.visible_row_last, one.visible_row_last);
      if (zoom > 1) {
        EXPECT_GT(screen_grid.visible_col_first + screen_grid.visible_row_first, 0);
      }
    }
  }
}

TEST_F(RenderThreadsTest, ParallelCallsRunEveryTaskOnce) {
  for (int threads : {1, 3, 8}) {
    view_set_render_threads(threads);
    for (int tasks : {0, 1, 7, 64, 1000}) {
      std::vector<int> seen(static_cast<size_t>(tasks));
      view_parallel_for(tasks, [&](int k) { ++seen[static_cast<size_t>(k)]; });
      for (int k = 0; k < tasks; ++k) ASSERT_EQ(seen[static_cast<size_t>(k)], 1) << threads << " " << tasks;
    }
    // A nested call inside a task runs inline and completes.
    std::vector<int> inner(8 * 8);
    view_parallel_for(8, [&](int a) { view_parallel_for(8, [&](int b) { ++inner[static_cast<size_t>(a * 8 + b)]; }); });
    for (int v : inner) ASSERT_EQ(v, 1);
  }
}

}  // namespace
