// Move paths over the view: segment counts of arcs, turning sense, the rapid
// display rules, the tool-tip shift, and a picture of a projected grid with
// its paths for a person to look at.
#include <cmath>
#include <filesystem>

#include "config/controller.h"
#include "config/settings.h"
#include "nc/nc.h"
#include "platform/png.h"
#include "tests/test_util.h"
#include "tests/view/view_test_util.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(ViewMovePath, ArcSegmentCounts) {
  const struct {
    double length, step;
    int segments;
  } cases[] = {
      {kPi * 10 / 2, 1.0, 16},  // quarter circle of radius 10 mm at 1 mm steps
      {0.5, 1.0, 3},            // at least 3
      {0.0, 1.0, 3},
      {100.0, 0.0, VIEW_MAX_ARC_SEGMENTS},  // a move step of 0 never divides by zero
      {1e9, 1e-6, VIEW_MAX_ARC_SEGMENTS},   // capped
      {NAN, 1.0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " / " << c.step);
    EXPECT_EQ(view_arc_segments(c.length, c.step), c.segments);
  }
}

TEST(ViewMovePath, PointOnCircle) {
  const double centre[3] = {1, 2, 3}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, w[3] = {0, 0, 1};
  double out[3] = {-1, -1, -1};
  view_get_point_on_circle(centre, u, v, w, 2.0, 0.0, 3.0, 0.5, out);
  EXPECT_DOUBLE_EQ(out[0], 1);
  EXPECT_DOUBLE_EQ(out[1], 4);
  EXPECT_DOUBLE_EQ(out[2], 3.5);
  double kept[3] = {7, 8, 9};
  view_get_point_on_circle(centre, u, v, w, 2.0, 0.0, 0.0, 0.5, kept);  // no direction: unchanged
  EXPECT_EQ(kept[0], 7);
}

class MovePathTest : public ViewTest {
 protected:
  PlatSurface surface;

  void SetUp() override {
    ViewTest::SetUp();
    gdi_objects = GdiObjects{};
    nc_block_state = NcBlockState{};
    nc_move = NcMove{};
    nc_modal_state = NcModalState{};
    work_placement = WorkPlacementState{};
    nc_transform_state = NcTransformState{};
    controller_def.work_axes[0] = 0, controller_def.work_axes[1] = 1, controller_def.work_axes[2] = 2;
    view_create_gdi_resources();
    plat_surface_resize(&surface, 400, 300);
    view_surface.view_rect = view_surface.view_clip = PlatRect{0, 0, 400, 300};
    view_surface.paint = plat_create_dc(&surface);
    // Plan view, 10 px per mm, model (0, 0) at pixel (200, 150).
    set_camera(0, 0, 0);
    view_state.zoom = 10;
    view_state.rotation_centre[0] = view_state.rotation_centre[1] = view_state.rotation_centre[2] = 0;
    view_state.screen_centre[0] = 200.5;
    view_state.screen_centre[1] = 150.5;
    pitch_settings.move_step = 1.0;
  }
  void TearDown() override {
    plat_delete_dc(view_surface.paint);
    view_surface.paint = 0;
    view_delete_gdi_resources();
    ViewTest::TearDown();
  }
  // Side view at the same scale: Z up the screen, Z 0 on row 150.
  void side_view() {
    set_camera(0, 90, 0);
    view_state.zoom = 10;
    view_state.rotation_centre[0] = view_state.rotation_centre[1] = view_state.rotation_centre[2] = 0;
    view_state.screen_centre[0] = 200.5;
    view_state.screen_centre[1] = 150.5;
  }
  void draw() {
    const PathPens& p = gdi_objects.cut_path_pens;
    view_draw_move_path(p.solid, p.dot, p.dash_dot);
  }
  int lit(PlatColor c) const {
    int n = 0;
    for (int y = 0; y < surface.height; ++y)
      for (int x = 0; x < surface.width; ++x) n += plat_surface_get(surface, x, y) == c;
    return n;
  }
  // Pixels of the colour inside the rectangle.
  int lit_in(PlatColor c, const PlatRect& r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += plat_surface_get(surface, x, y) == c;
    return n;
  }
  // Quarter circle of radius 10 about the origin from (10, 0), counterclockwise
  // seen from +Z (G03) unless motion says G02.
  void quarter_arc(int motion) {
    nc_block_state.motion = motion;
    NcMove& m = nc_move;
    m.move_start[0] = 10;
    m.arc_start_dir[0] = 1;
    m.arc_start_radius = m.arc_end_radius = 10;
    m.arc_sweep = kPi / 2;
    m.arc_length = kPi * 10 / 2;
  }
};

TEST_F(MovePathTest, ArcTurnsByItsMotion) {
  const PlatColor c = color_set.cut_path;
  quarter_arc(NC_ARC_CCW);
  draw();
  // G03 from (10, 0) ends at (0, 10), pixel (200, 50), above the start;
  // G02 at (0, -10) below it.
  const PlatRect above{195, 45, 215, 60}, below{195, 241, 215, 256};
  EXPECT_GT(lit_in(c, above), 5);
  EXPECT_EQ(lit_in(c, below), 0);
  plat_surface_fill(&surface, {0, 0, 400, 300}, 0);
  quarter_arc(NC_ARC_CW);
  draw();
  EXPECT_GT(lit_in(c, below), 5);
  EXPECT_EQ(lit_in(c, above), 0);
}

TEST_F(MovePathTest, HelixUnderRotationFollowsThePointOnCircle) {
  quarter_arc(NC_ARC_CCW);
  nc_transform_state.rotation_state = 2;
  NcMove& m = nc_move;
  m.move_centre[0] = m.move_centre[1] = 0;
  m.arc_axis[1] = 1;  // second direction of the circle's plane
  m.arc_normal[2] = 1;
  draw();
  EXPECT_GT(lit_in(color_set.cut_path, {195, 45, 215, 60}), 5);
  EXPECT_EQ(lit_in(color_set.cut_path, {195, 241, 215, 256}), 0);
}

TEST_F(MovePathTest, RapidsAndFastFeedsFollowTheShiftRule) {
  define_settings.rapid_feedrate = 5000;
  nc_move.move_start[0] = -5;
  nc_move.move_end[0] = 5;
  const struct {
    int motion;
    double feed;
    int shift;
    bool drawn;
  } cases[] = {
      {NC_RAPID, 0, 0, true},     {NC_RAPID, 0, 1, false},     {NC_LINEAR, 100, 1, true},
      {NC_LINEAR, 5000, 0, true}, {NC_LINEAR, 5000, 1, false},
  };
  display_options.construction_points = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "motion " << c.motion << " feed " << c.feed << " shift " << c.shift);
    plat_surface_fill(&surface, {0, 0, 400, 300}, 0);
    nc_block_state.motion = c.motion;
    nc_modal_state.feed = c.feed;
    run_state.shift_at_start = c.shift;
    draw();
    EXPECT_EQ(lit(color_set.cut_path) > 0, c.drawn);
    // The marker sits at the start (150, 150) and goes with the path.
    EXPECT_EQ(plat_surface_get(surface, 149, 149) == color_set.construction, c.drawn);
  }
  // The dot pen leaves gaps in a rapid; a slow linear move is solid.
  plat_surface_fill(&surface, {0, 0, 400, 300}, 0);
  run_state.shift_at_start = 0;
  display_options.construction_points = 0;
  nc_block_state.motion = NC_RAPID;
  draw();
  EXPECT_LT(lit(color_set.cut_path), 100);
  plat_surface_fill(&surface, {0, 0, 400, 300}, 0);
  nc_block_state.motion = NC_LINEAR;
  nc_modal_state.feed = 100;
  draw();
  EXPECT_EQ(lit(color_set.cut_path), 100);  // 150..249, the last pixel left out
}

TEST_F(MovePathTest, ToolTipIsDrawnBelowTheControlPointExceptInTheProgrammedPath) {
  side_view();
  current_tool.length_offset = 5;
  nc_block_state.motion = NC_LINEAR;
  nc_modal_state.feed = 100;
  nc_move.move_start[0] = -5;
  nc_move.move_end[0] = 5;
  run_state.run_mode = RUN_TOOL_TIP_PATH;
  draw();
  EXPECT_EQ(plat_surface_get(surface, 160, 200), color_set.cut_path);  // Z -5: 50 px lower
  plat_surface_fill(&surface, {0, 0, 400, 300}, 0);
  run_state.run_mode = RUN_PROGRAMMED_PATH;
  draw();
  EXPECT_EQ(plat_surface_get(surface, 160, 150), color_set.cut_path);
  EXPECT_EQ(plat_dc_state(view_surface.paint)->bk_mode, PLAT_OPAQUE);  // set back at the end
}

TEST_F(MovePathTest, AutomaticModeDrawsNothing) {
  app_state.automatic_mode = 1;
  quarter_arc(NC_ARC_CCW);
  draw();
  app_state.automatic_mode = 0;
  EXPECT_EQ(lit(color_set.cut_path), 0);
}

// A point-list block is drawn as its curve, span by span, with a square at
// each span's start while construction points are shown; a programmed length
// offset raises it and, except in the programmed path, the tool's offset
// lowers it to the tip.
TEST_F(MovePathTest, PointListCurveIsDrawnSpanBySpan) {
  // Order 2: the curve is the polyline (-5, 0) (5, 0) (5, 5), spans 1 and 2.
  nc_free_nurbs();
  ASSERT_EQ(nc_alloc_nurbs(), 1);
  NcPointList& pl = nc_point_list;
  pl.order = 2;
  pl.count = 3;
  pl.knot_count = 5;
  const double x[3] = {-5, 5, 5}, y[3] = {0, 0, 5}, knot[5] = {0, 0, 1, 2, 2};
  for (int i = 0; i < 3; ++i) pl.x[i] = x[i], pl.y[i] = y[i], pl.z[i] = 0, pl.weight[i] = 1;
  for (int i = 0; i < 5; ++i) pl.knot[i] = knot[i];
  nc_block_state.motion = NC_POINT_LIST;
  run_state.run_mode = RUN_TOOL_TIP_PATH;
  display_options.construction_points = 1;
  draw();
  const PlatColor path = color_set.cut_path, mark = color_set.construction;
  EXPECT_EQ(plat_surface_get(surface, 200, 150), path);  // first span along X
  EXPECT_EQ(plat_surface_get(surface, 250, 125), path);  // second span up the screen
  EXPECT_EQ(plat_surface_get(surface, 149, 149), mark);  // the squares at the span starts
  EXPECT_EQ(plat_surface_get(surface, 249, 151), mark);
  // 100 + 50 pixels, each span's end left out, less the first span's last
  // pixel, which the second span's square covers.
  EXPECT_EQ(lit(path), 149);
  EXPECT_EQ(lit_in(path, {0, 0, 400, 140}), 39);  // rows 101..139 of the second span and nothing else

  plat_surface_fill(&surface, {0, 0, 400, 300}, 0);
  display_options.construction_points = 0;
  side_view();
  nc_modal_state.length_offset_sense = 1;
  nc_modal_state.length_offset = 2;
  run_state.run_mode = RUN_PROGRAMMED_PATH;
  draw();
  EXPECT_EQ(plat_surface_get(surface, 200, 130), path);  // Z +2: 20 px higher
  EXPECT_EQ(lit(mark), 0);
  plat_surface_fill(&surface, {0, 0, 400, 300}, 0);
  current_tool.length_offset = 2;
  run_state.run_mode = RUN_TOOL_TIP_PATH;
  draw();
  EXPECT_EQ(plat_surface_get(surface, 200, 150), path);  // the tool's offset takes it back
  EXPECT_EQ(lit_in(path, {0, 0, 400, 145}), 0);

  // Without the arrays there is nothing to draw.
  nc_free_nurbs();
  plat_surface_fill(&surface, {0, 0, 400, 300}, 0);
  draw();
  EXPECT_EQ(lit(path), 0);
}

// Renders a projected work: node markers of a thinned grid with a wavy top,
// the two front walls, and a helix and straight moves over it. The PNG lands
// in the test's temporary folder and, for a look, in the build folder.
TEST_F(MovePathTest, ProjectedGridAndPathsAsAPicture) {
  make_block(61, 41, 1.0, 20);
  for (int row = 0; row < 41; ++row)
    for (int col = 0; col < 61; ++col)
      work_layers.z[row * 61 + col] = static_cast<float>(15 + 4 * std::sin(col * 0.2) * std::cos(row * 0.15));
  work_grid.min_z = 0;
  work_grid.state = WORK_CHANGED;
  plat_surface_resize(&surface, 640, 480);
  plat_dc_set_surface(view_surface.paint, &surface);
  plat_surface_fill(&surface, {0, 0, 640, 480}, color_set.background);
  view_surface.view_rect = view_surface.view_clip = PlatRect{0, 0, 640, 480};
  view_surface.view_width = 640, view_surface.view_height = 480;
  view_state.screen_centre[0] = 320.5, view_state.screen_centre[1] = 240.5;
  set_camera(315, 45, 1);
  view_state.screen_centre[0] = 320.5, view_state.screen_centre[1] = 240.5;
  view_state.eye_distance = 1200;
  view_centre_on_work_middle();
  view_fit_to_window();
  display_options.optimize_dots = 12.0f;
  view_compute_display_step(1);
  ASSERT_GT(paint_order.display_step, 1);
  ASSERT_EQ(view_project_work_grid(), 1);

  PlatDC dc = view_surface.paint;
  plat_select_pen(dc, gdi_objects.grey_pen);
  plat_polyline(dc, screen_grid.col_wall.data(), static_cast<int>(screen_grid.col_wall.size()));
  plat_polyline(dc, screen_grid.row_wall.data(), static_cast<int>(screen_grid.row_wall.size()));
  int markers = 0;
  for (int kr = 0; kr < paint_order.row_nodes; ++kr) {
    const int row = view_display_index(kr, paint_order.row_last_node, paint_order.display_step, work_grid.last_row);
    for (int kc = 0; kc < paint_order.col_nodes; ++kc) {
      const int col = view_display_index(kc, paint_order.col_last_node, paint_order.display_step, work_grid.last_col);
      const int64_t i = static_cast<int64_t>(row) * work_grid.nx + col;
      const int x = work_layers.screen_xy[2 * i], y = work_layers.screen_xy[2 * i + 1];
      const int shade = 10 + static_cast<int>(work_layers.z[i] - 11) * 4;
      plat_fill_rect_colour(dc, {x - 1, y - 1, x + 2, y + 2}, gdi_objects.shade_colour[RAMP_WORK + shade]);
      ++markers;
    }
  }
  EXPECT_EQ(markers, paint_order.col_nodes * paint_order.row_nodes);

  // A helix of two turns about the middle above the work, then a rapid away.
  nc_block_state.motion = NC_ARC_CCW;
  NcMove& m = nc_move;
  m.move_centre[0] = 30, m.move_centre[1] = 20, m.move_centre[2] = 25;
  m.move_start[0] = 45, m.move_start[1] = 20, m.move_start[2] = 25;
  m.arc_start_dir[0] = 1;
  m.arc_start_radius = m.arc_end_radius = 15;
  m.arc_sweep = 4 * kPi;
  m.arc_length = 4 * kPi * 15;
  m.move_delta[2] = 10;
  display_options.construction_points = 1;
  const PathPens& pens = gdi_objects.top_path_pens;
  view_draw_move_path(pens.solid, pens.dot, pens.dash_dot);
  nc_block_state.motion = NC_RAPID;
  m.move_start[0] = 45, m.move_start[2] = 35;
  m.move_end[0] = 60, m.move_end[1] = 40, m.move_end[2] = 45;
  view_draw_move_path(pens.solid, pens.dot, pens.dash_dot);
  EXPECT_GT(lit(color_set.top_path), 200);

  TempDir dir;
  const std::string path = dir / "projected_grid.png";
  ASSERT_EQ(plat_surface_save_png(surface, path), 1);
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  std::error_code ec;
  const std::filesystem::path build = std::filesystem::path(MILVEX_SOURCE_DIR) / "build";
  if (std::filesystem::is_directory(build, ec))
    std::filesystem::copy_file(path, build / "view_projected_grid.png",
                               std::filesystem::copy_options::overwrite_existing, ec);
}

}  // namespace
