// The tool figure: the ring lists of the tool shapes, the pens of its parts
// drawn over a rendered work, the animation step that puts back what the old
// figure covered, and tools with broken or extreme records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/view/render_test_util.h"
#include "view/tool_figure.h"

namespace {

struct Ring {
  double r, z;
};

class ToolFigureTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    tool_figure = ToolFigure{};
    view_alloc_tool_figure();
  }
  void TearDown() override {
    view_free_tool_figure();
    RenderTest::TearDown();
  }

  // A neck (LENGTH2: neck at 15, taper 3, shank 12, stick-out 30) and a
  // two-step holder (diameters 24 and 32, 8 and 10 mm long) for pocket n.
  void give_neck_and_holder(int n) {
    ToolLengthRecord& len = tool_table.length[n];
    len = ToolLengthRecord{};
    len.kind = TOOL_LENGTH2;
    len.stick_out = 30;
    len.neck_length = 15;
    len.taper_length = 3;
    len.shank_diameter = 12;
    ArborRecord& a = tool_table.arbor[n];
    a = ArborRecord{};
    a.defined = 1;
    a.kind = ARBOR_KIND_PLAIN;
    a.count = 2;
    a.diameter[0] = 24, a.diameter[1] = 32;
    a.length[0] = 8, a.length[1] = 10;
  }

  std::vector<Ring> rings() const {
    std::vector<Ring> out;
    for (int i = 0; i < tool_figure.ring_count; ++i) out.push_back({tool_figure.ring_radius[i], tool_figure.ring_height[i]});
    return out;
  }

  PlatPoint screen_point(int ring, int k) const {
    const int p = ring * TOOL_FIGURE_RING_POINTS + k;
    return PlatPoint{tool_figure.screen[p], tool_figure.screen[tool_figure.point_total + p]};
  }

  // Renders the work into the off-screen image and copies it to the window,
  // zoomed out from the fit so that tall holders stay in the view.
  void render_into_window() {
    view_state.zoom *= 0.5;
    ASSERT_EQ(view_project_work_grid(), 1);
    render();
    const PlatRect& r = view_surface.view_rect;
    plat_bit_blt(view_surface.paint, r.left, r.top, r.right - r.left, r.bottom - r.top, view_surface.memory_dc, r.left,
                 r.top);
  }

  // The figure of the current tool at an NC position, drawn into the window.
  PendingBlitRect draw_at(double x, double y, double z) {
    const double pos[3] = {x, y, z};
    view_project_tool_figure(pos);
    view_draw_tool_figure(view_surface.paint);
    return pending_blit_rect;
  }

  // Pixels of the view whose window colour differs from the off-screen image
  // outside every one of the rectangles.
  int changed_outside(const std::vector<PendingBlitRect>& boxes) const {
    int n = 0;
    const PlatRect& v = view_surface.view_rect;
    for (int y = v.top; y < v.bottom; ++y)
      for (int x = v.left; x < v.right; ++x) {
        bool inside = false;
        for (const PendingBlitRect& b : boxes) inside |= x >= b.min_x && x <= b.max_x && y >= b.min_y && y <= b.max_y;
        if (!inside && window_at(x, y) != image_at(x, y)) ++n;
      }
    return n;
  }

  int count_in(PlatColor c, const PendingBlitRect& b) const {
    int n = 0;
    for (int y = b.min_y; y <= b.max_y; ++y)
      for (int x = b.min_x; x <= b.max_x; ++x) n += window_at(x, y) == c;
    return n;
  }

  bool in_view(PlatPoint p) const {
    const PlatRect& v = view_surface.view_rect;
    return p.x >= v.left && p.x < v.right && p.y >= v.top && p.y < v.bottom;
  }
};

void expect_rings(const std::vector<Ring>& got, const std::vector<Ring>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].r, want[i].r, 1e-6);
    EXPECT_NEAR(got[i].z, want[i].z, 1e-6);
  }
}

TEST_F(ToolFigureTest, FlatToolWithoutLengthRisesToSixTimesItsRadius) {
  work_grid.pitch = 1;
  ToolRecord& t = put_tool(1, TOOL_FLAT, 10);
  t.effective_length = 20;
  select(1);
  expect_rings(rings(), {{0, 0}, {5, 0}, {5, 20}, {5, 30}});
  EXPECT_EQ(tool_figure.top_rings, 3);
  EXPECT_EQ(tool_figure.tool_rings, 4);
  EXPECT_EQ(tool_figure.point_total, 4 * 36);
  // Point k of a ring lies k * 10 degrees round the axis.
  EXPECT_NEAR(tool_figure.point_dx[1 * 36 + 9], 0, 1e-9);
  EXPECT_NEAR(tool_figure.point_dy[1 * 36 + 9], 5, 1e-9);
  EXPECT_NEAR(tool_figure.point_dx[1 * 36 + 18], -5, 1e-9);
}

TEST_F(ToolFigureTest, BallHemisphereSamplesFollowThePitch) {
  const struct {
    double pitch;
    int steps;
  } cases[] = {{2.0, 5}, {0.1, 10}, {1.0, 5}, {0.5, 10}, {0.0, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    work_grid.pitch = c.pitch;
    put_tool(1, TOOL_BALL, 10).effective_length = 20;
    select(1);
    // tip, the arc samples, the cutting length, the top at 6 r
    ASSERT_EQ(tool_figure.ring_count, 1 + c.steps + 2);
    EXPECT_NEAR(tool_figure.ring_radius[c.steps], 5, 1e-9);
    EXPECT_NEAR(tool_figure.ring_height[c.steps], 5, 1e-9);
    for (int i = 1; i < c.steps; ++i) {
      const double x = i * 5.0 / c.steps;
      EXPECT_NEAR(tool_figure.ring_height[i], 5 - std::sqrt(25 - x * x), 1e-9);
    }
  }
}

TEST_F(ToolFigureTest, NeckAndHolderRingsKeepTheirPenRanges) {
  work_grid.pitch = 1;
  put_tool(1, TOOL_FLAT, 10).effective_length = 12;
  give_neck_and_holder(1);
  select(1);
  // tip, flat end, cutting length up to the neck, neck, shank, stick-out,
  // then two rings per holder segment.
  expect_rings(rings(), {{0, 0}, {5, 0}, {5, 12}, {5, 15}, {6, 18}, {6, 30}, {12, 30}, {12, 38}, {16, 38}, {16, 48}});
  EXPECT_EQ(tool_figure.top_rings, 3);
  EXPECT_EQ(tool_figure.tool_rings, 6);
}

TEST_F(ToolFigureTest, LengthThreeWithTaperedHolder) {
  work_grid.pitch = 1;
  put_tool(1, TOOL_BALL, 6).effective_length = 8;
  ToolLengthRecord& len = tool_table.length[1];
  len.kind = TOOL_LENGTH3;
  len.stick_out = 40, len.neck_length = 10, len.taper_length = 5, len.a_angle = 45, len.b_angle = 45;
  len.shank_diameter = 10;
  ArborRecord& a = tool_table.arbor[1];
  a.defined = 1, a.kind = ARBOR_KIND_TAPERED, a.count = 2;
  a.diameter[0] = 20, a.diameter[1] = 30, a.diameter[2] = 40;
  a.length[0] = 10, a.length[1] = 20;
  a.taper[0] = 1, a.taper[1] = 0;
  select(1);
  const ToolEnvelope& e = tool_envelope;
  ASSERT_NEAR(e.taper_radius, 8, 1e-9);  // 3 + 5 / tan 45
  const std::vector<Ring> r = rings();
  // after the 5 arc samples: cutting length, neck, taper, shank cone, stick-out
  const std::vector<Ring> want = {{3, 8}, {3, 10}, {8, 15}, {5, 15 + (5 - 8) * e.neck_slope}, {5, 40},
                                  {10, 40},     // holder foot
                                  {15, 50},     // tapered segment: only its top
                                  {15, 70}, {20, 70}};
  ASSERT_EQ(r.size(), 6 + want.size());
  expect_rings(std::vector<Ring>(r.begin() + 6, r.end()), want);
  EXPECT_EQ(tool_figure.top_rings, 7);
  EXPECT_EQ(tool_figure.tool_rings, 11);
}

TEST_F(ToolFigureTest, LengthTwoANeckCountsAsCuttingPart) {
  work_grid.pitch = 1;
  put_tool(0, TOOL_FLAT, 10).effective_length = 25;
  ToolLengthRecord& len = tool_table.length[0];
  len.kind = TOOL_LENGTH2A, len.stick_out = 40, len.neck_length = 15, len.taper_length = 3, len.shank_diameter = 12;
  select(0);
  // the neck ring and the shank up to the effective length are cutting part
  expect_rings(rings(), {{0, 0}, {5, 0}, {5, 15}, {5, 15}, {6, 18}, {6, 25}, {6, 40}});
  EXPECT_EQ(tool_figure.top_rings, 6);
  EXPECT_EQ(tool_figure.tool_rings, 7);
}

TEST_F(ToolFigureTest, SelectionRebuildsOnlyWithTheToolDisplayOn) {
  work_grid.pitch = 1;
  put_tool(1, TOOL_FLAT, 10).effective_length = 20;
  put_tool(2, TOOL_FLAT, 4).effective_length = 20;
  select(1);
  ASSERT_EQ(tool_figure.ring_count, 4);
  display_options.tool_display = 0;
  select(2);
  EXPECT_NEAR(tool_figure.ring_radius[1], 5, 1e-9);  // still the first tool
  display_options.tool_display = 1;
  select(2);
  EXPECT_NEAR(tool_figure.ring_radius[1], 2, 1e-9);
}

TEST_F(ToolFigureTest, ToolTopPenFollowsThePenColourInPenMode) {
  work_grid.pitch = 1;
  put_tool(1, TOOL_FLAT, 10);
  tool_table.pen[1] = 3;
  color_set.tool_top_specified = 0;
  select(1);
  EXPECT_EQ(gdi_objects.tool_top_pen_colour, color_set.pen_colour[3]);
  ASSERT_NE(plat_pen_def(gdi_objects.tool_top_pen), nullptr);
  EXPECT_EQ(plat_pen_def(gdi_objects.tool_top_pen)->colour, color_set.pen_colour[3]);
}

// Three tools with neck and holder standing on the grooved block: each part
// in its pen, the rest of the view untouched. The picture is saved for a look.
TEST_F(ToolFigureTest, FiguresOverTheWorkUseTheirPensAndLeaveTheRestAlone) {
  make_grooved_block();
  look(315, 45);
  render_into_window();
  put_tool(1, TOOL_BALL, 10).effective_length = 12;
  put_tool(2, TOOL_FLAT, 8).effective_length = 12;
  put_tool(3, TOOL_BULL, 10, 2).effective_length = 12;
  for (int n = 1; n <= 3; ++n) give_neck_and_holder(n);
  const struct {
    int tool;
    double x, y, z;
  } places[] = {{1, 8, 15, 15}, {2, 22, 26, 20}, {3, 32, 5, 20}};
  std::vector<PendingBlitRect> boxes;
  for (const auto& p : places) {
    SCOPED_TRACE(p.tool);
    select(p.tool);
    const PendingBlitRect b = draw_at(p.x, p.y, p.z);
    boxes.push_back(b);
    const PlatPoint tip = screen_point(0, 0);
    ASSERT_TRUE(in_view(tip));
    EXPECT_EQ(window_at(tip.x, tip.y), color_set.tool_top);  // every line from the tip is cutting part
    const PlatPoint top = screen_point(tool_figure.ring_count - 1, 9);
    ASSERT_TRUE(in_view(top));
    EXPECT_EQ(window_at(top.x, top.y), color_set.arbor);  // the holder's top outline
    EXPECT_GT(count_in(color_set.tool_side, b), 20);
    EXPECT_GT(count_in(color_set.arbor, b), 50);
    EXPECT_LE(b.min_x, tip.x);
    EXPECT_GE(b.max_y, tip.y);
  }
  EXPECT_EQ(changed_outside(boxes), 0);
  // the panel and status line are outside the view clip
  EXPECT_EQ(window_at(10, 100), kWindowMark);
  save_picture(window, "tool_figure.png");
}

TEST_F(ToolFigureTest, PlanViewDrawsCirclesWithinTheBounds) {
  make_grooved_block();
  look(0, 0);
  render_into_window();
  put_tool(1, TOOL_BULL, 10, 2).effective_length = 12;
  give_neck_and_holder(1);
  select(1);
  ASSERT_EQ(view_state.elevation, 0);
  const PendingBlitRect b = draw_at(20, 15, 20);
  const PlatPoint tip = screen_point(0, 0);
  const int r = static_cast<int>(view_state.zoom * 16);
  EXPECT_EQ(b.min_x, tip.x - r);
  EXPECT_EQ(b.max_y, tip.y + r);
  // the top outline circle (radius 5) and one circle per holder ring
  EXPECT_GT(count_in(color_set.tool_side, b), static_cast<int>(6 * view_state.zoom * 5 * 0.8));
  EXPECT_GT(count_in(color_set.arbor, b), static_cast<int>(6 * view_state.zoom * 16 * 0.8));
  EXPECT_EQ(changed_outside({b}), 0);
  save_picture(window, "tool_figure_plan.png");
}

TEST_F(ToolFigureTest, VerticalToolDrawsNoLinesFromItsTip) {
  make_grooved_block();
  look(315, 45);
  render_into_window();
  ToolRecord& t = put_tool(1, TOOL_VERTICAL, 10);
  t.tip_width = 2;
  t.effective_length = 10;
  select(1);
  ASSERT_NEAR(tool_figure.ring_radius[1], 3, 1e-9);
  draw_at(20, 15, 25);
  const PlatPoint tip = screen_point(0, 0);
  EXPECT_EQ(window_at(tip.x, tip.y), image_at(tip.x, tip.y));
  const PlatPoint ring = screen_point(1, 4);
  EXPECT_EQ(window_at(ring.x, ring.y), color_set.tool_top);
}

// Each step puts back the area of the figure before it, so after moving the
// tool only the new figure differs from the off-screen image.
TEST_F(ToolFigureTest, AnimationRestoresWhatTheOldFigureCovered) {
  make_grooved_block();
  look(315, 45);
  render_into_window();
  put_tool(1, TOOL_BULL, 10, 2).effective_length = 12;
  give_neck_and_holder(1);
  select(1);
  pending_blit_rect = PendingBlitRect{};
  const double first[3] = {8, 8, 22}, second[3] = {30, 22, 22};
  view_refresh_tool_area(view_surface.paint, view_surface.memory_dc, first);
  const PendingBlitRect old_box = pending_blit_rect;
  ASSERT_GT(count_in(color_set.arbor, old_box), 0);
  view_refresh_tool_area(view_surface.paint, view_surface.memory_dc, second);
  const PendingBlitRect new_box = pending_blit_rect;
  EXPECT_EQ(changed_outside({new_box}), 0);
  // the old tip is background again (the boxes do not meet there)
  const double tip_pos[3] = {8, 8, 22};
  view_project_tool_figure(tip_pos);
  const PlatPoint old_tip = screen_point(0, 0);
  ASSERT_FALSE(old_tip.x >= new_box.min_x && old_tip.x <= new_box.max_x && old_tip.y >= new_box.min_y &&
               old_tip.y <= new_box.max_y);
  EXPECT_EQ(window_at(old_tip.x, old_tip.y), image_at(old_tip.x, old_tip.y));
}

TEST_F(ToolFigureTest, StepWithPendingAreaOutsideTheViewStillDraws) {
  make_grooved_block();
  look(315, 45);
  render_into_window();
  put_tool(1, TOOL_FLAT, 10).effective_length = 12;
  select(1);
  plat_fill_rect_colour(view_surface.paint, PlatRect{0, 0, 10, 10}, plat_rgb(9, 9, 9));
  pending_blit_rect = PendingBlitRect{-500, -500, -400, -400};
  const double pos[3] = {20, 15, 22};
  view_refresh_tool_area(view_surface.paint, view_surface.memory_dc, pos);
  EXPECT_EQ(window_at(5, 5), plat_rgb(9, 9, 9));
  const PlatPoint tip = screen_point(0, 0);
  EXPECT_EQ(window_at(tip.x, tip.y), color_set.tool_top);
}

TEST_F(ToolFigureTest, NothingDrawnForAnUndefinedToolOrInAutomaticMode) {
  make_grooved_block();
  look(315, 45);
  render_into_window();
  put_tool(1, TOOL_FLAT, 10).effective_length = 12;
  select(1);
  const double pos[3] = {20, 15, 22};
  current_tool.tool.defined = 0;
  view_refresh_tool_area(view_surface.paint, view_surface.memory_dc, pos);
  EXPECT_EQ(changed_outside({}), 0);
  current_tool.tool.defined = 1;
  app_state.automatic_mode = 1;
  view_refresh_tool_area(view_surface.paint, view_surface.memory_dc, pos);
  app_state.automatic_mode = 0;
  EXPECT_EQ(changed_outside({}), 0);
}

TEST_F(ToolFigureTest, DegenerateToolsNeverCrash) {
  make_grooved_block();
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const double pitches[] = {1.0, 0.0, nan};
  const struct {
    int kind;
    double d, c, length, stick_out;
    int arbor_count;
  } tools[] = {
      {TOOL_FLAT, 0, 0, 0, 0, 0},           {TOOL_BALL, 0, 0, 1e30, 0, 0},
      {TOOL_BULL, 10, 2, 1e30, 1e30, 10},   {TOOL_OVAL, 10, 3, 20, 30, 3},
      {TOOL_RADIUS, 10, 0, 20, 30, 99},     {TOOL_RADIUS, 10, 3, 1e38, 1e38, 2},
      {TOOL_GENERAL, 10, -2, 20, 1e9, 10},  {TOOL_VERTICAL, 0, 0, 20, 0, 0},
      {TOOL_TAPERBALL, 1e9, 1e9, 1e9, 1e9, 1},
  };
  for (double pitch : pitches)
    for (double elevation : {45.0, 0.0})
      for (const auto& tc : tools) {
        SCOPED_TRACE(testing::Message() << tc.kind << " pitch " << pitch << " elevation " << elevation);
        look(315, elevation);
        work_grid.pitch = pitch;
        ToolRecord& t = put_tool(1, tc.kind, tc.d, tc.c);
        t.effective_length = static_cast<float>(tc.length);
        t.corner_e = static_cast<float>(tc.d / 3), t.corner_f = static_cast<float>(tc.c);
        ToolLengthRecord& len = tool_table.length[1];
        len = ToolLengthRecord{};
        ArborRecord& a = tool_table.arbor[1];
        a = ArborRecord{};
        if (tc.stick_out > 0) {
          len.kind = TOOL_LENGTH3;
          len.stick_out = static_cast<float>(tc.stick_out);
          len.neck_length = static_cast<float>(tc.length / 2);
          len.shank_diameter = static_cast<float>(tc.d * 2);
        }
        if (tc.arbor_count > 0) {
          a.defined = 1;
          a.kind = tc.arbor_count % 3;
          a.count = tc.arbor_count;
          for (float& dk : a.diameter) dk = static_cast<float>(tc.d * 3);
          for (float& lk : a.length) lk = static_cast<float>(tc.stick_out);
        }
        select(1);
        ASSERT_LE(tool_figure.ring_count, TOOL_FIGURE_MAX_RINGS);
        ASSERT_LE(tool_figure.top_rings, tool_figure.ring_count);
        const double positions[][3] = {{20, 15, 20}, {inf, 0, 0}, {nan, nan, nan}, {-1e300, 1e300, 1e300}};
        for (const auto& pos : positions) view_refresh_tool_area(view_surface.paint, view_surface.memory_dc, pos);
        EXPECT_EQ(window_at(10, 100), kWindowMark);  // the clip held
      }
}

TEST_F(ToolFigureTest, FreedBuffersDrawNothing) {
  make_grooved_block();
  look(315, 45);
  render_into_window();
  put_tool(1, TOOL_FLAT, 10).effective_length = 12;
  select(1);
  view_free_tool_figure();
  EXPECT_EQ(cut_rebuild_tool_figure_hook, nullptr);
  select(1);
  const double pos[3] = {20, 15, 22};
  view_project_tool_figure(pos);
  view_draw_tool_figure(view_surface.paint);
  view_refresh_tool_area(view_surface.paint, view_surface.memory_dc, pos);
  EXPECT_EQ(changed_outside({}), 0);
  view_alloc_tool_figure();
  view_alloc_tool_figure();  // a second read keeps the buffers
  select(1);
  EXPECT_EQ(tool_figure.ring_count, 4);
}

}  // namespace
