// The difference strokes of the reference comparison: vertical lines from the
// model height to the work height at the displayed nodes, in the plus pen
// where the work lies above the model and the minus pen where below, only on
// the side asked for and only where a model lies.
#include "tests/view/render_test_util.h"

namespace {

class DifferenceDisplayTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_NE(color_set.plus, color_set.minus);
    make_block(41, 31, 1.0, 20);
    work_grid.state = WORK_BLOCK;
    ASSERT_EQ(work_alloc_model_grid(), 1);
    // Left half: the model 2 mm below the work; right half 2 mm above; the
    // last column has no model.
    for (int row = 0; row < 31; ++row)
      for (int col = 0; col < 41; ++col)
        work_layers.model[row * 41 + col] = col == 40 ? WORK_MODEL_EMPTY : col < 20 ? 18.0f : 22.0f;
    look(225, 30);
  }
  void TearDown() override {
    work_free_model_grid();
    RenderTest::TearDown();
  }
  // Pixels of the plus and the minus colour in the image after the strokes of a side.
  std::pair<int, int> strokes(int side) {
    plat_surface_fill(&view_surface.view_bitmap, view_surface.view_rect, plat_rgb(0, 0, 0));
    EXPECT_EQ(view_draw_model_difference(view_surface.memory_dc, side), 0);
    return {count_colour(view_surface.view_bitmap, color_set.plus),
            count_colour(view_surface.view_bitmap, color_set.minus)};
  }
};

TEST_F(DifferenceDisplayTest, EachSideInItsOwnPen) {
  const auto both = strokes(0);
  EXPECT_GT(both.first, 0);
  EXPECT_GT(both.second, 0);
  // Alone, a side's strokes are not crossed by the other side's.
  const auto above = strokes(1);
  EXPECT_GE(above.first, both.first);
  EXPECT_EQ(above.second, 0);
  const auto below = strokes(-1);
  EXPECT_EQ(below.first, 0);
  EXPECT_GE(below.second, both.second);
}

TEST_F(DifferenceDisplayTest, NothingWhereTheModelMatchesOrIsMissing) {
  for (int64_t k = 0; k < work_grid.cell_count; ++k)
    if (work_layers.model[k] != WORK_MODEL_EMPTY) work_layers.model[k] = work_layers.z[k];
  const auto none = strokes(0);
  EXPECT_EQ(none.first + none.second, 0);
}

TEST_F(DifferenceDisplayTest, TheAlwaysDisplayDrawsWithTheFullRender) {
  PlatWindowDesc desc;
  desc.width = kWidth;
  desc.height = kHeight;
  desc.proc = plat_def_window_proc;
  const PlatWindow w = plat_create_window(desc);
  ASSERT_NE(w, 0u);
  app_state.automatic_mode = 0;
  display_options.difference_display = 1;
  display_options.difference_side = 3;  // only where the work lies below
  redraw_flags.full_render = 1;
  plat_invalidate(w, nullptr);
  view_paint_main_window(w);
  const PlatSurface* s = plat_window_surface(w);
  ASSERT_NE(s, nullptr);
  EXPECT_GT(count_colour(*s, color_set.minus), 0);
  EXPECT_EQ(count_colour(*s, color_set.plus), 0);
  display_options.difference_display = 0;
  display_options.difference_side = 1;
  app_state.automatic_mode = 1;
  plat_destroy_window(w);
}

}  // namespace
