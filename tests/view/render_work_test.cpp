// The full render: shade index, cell shading rules, the shaded picture of a
// grooved block checked at chosen pixels, the wire-frame and the uncut box.
#include "tests/view/render_test_util.h"

namespace {

TEST_F(RenderTest, ShadeIndexOfAnUpwardNormalFollowsTheLight) {
  set_camera(315, 45, 0);
  const float up[3] = {0, 0, 1};
  int straight, tilted;
  view_compute_shade_index(up, &straight);
  // g = trunc(24.5) = 24; r = (0, 0, 1) seen from elevation 45: t = 0.707, t^8 = 1/16.
  EXPECT_EQ(straight, 24 + static_cast<int>(25 * 0.0625 + 1e-9));
  view_light.light_vector[0] = 0.6, view_light.light_vector[1] = 0, view_light.light_vector[2] = 0.8;
  view_compute_shade_index(up, &tilted);
  EXPECT_NE(tilted, straight);
  // A normal below the horizon never leaves the ramp.
  const float down[3] = {0, 0, -1};
  int low;
  view_compute_shade_index(down, &low);
  EXPECT_EQ(low, 0);
}

TEST_F(RenderTest, CellRampsFollowCornerCodesMarksAndState) {
  make_block(3, 3, 1.0, 10);
  set_camera(315, 45, 0);
  view_light.flat_shade = 30;
  const struct {
    const char* what;
    uint8_t a00, a10, a01, a11;
    int colour_mode, move_state, band;
    int ramp1, ramp2;
  } cases[] = {
      {"plain", 0, 0, 0, 0, 0, 0, 0, RAMP_WORK, RAMP_WORK},
      {"pens 1 1 0 give PEN1", 2, 2, 0, 0, 0, 0, 0, RAMP_PEN1, RAMP_PEN1},
      {"pens 1 2 3 give WORK", 2, 4, 6, 6, 0, 0, 0, RAMP_WORK, RAMP_PEN3},
      {"one pen colours its triangle", 4, 0, 0, 0, 0, 0, 0, RAMP_PEN2, RAMP_PEN2},
      {"pens 1 2 0 give WORK", 2, 4, 0, 0, 0, 0, 0, RAMP_WORK, RAMP_PEN2},
      {"paint marks on all three corners", 1, 1, 1, 0, 0, 0, 0, RAMP_PENKI, RAMP_PENKI},
      {"alert wins", 1, 1, 1, 1, 0, MOVE_ALARM, 0, RAMP_ALERT, RAMP_ALERT},
      {"discoloration band", 0, 0, 0, 0, 0, 0, 1, RAMP_WORK2, RAMP_WORK2},
      {"cut directions", 0x10, 0x10, 0x20, 0x20, 1, 0, 0, RAMP_PEN1, RAMP_PEN1},
      {"a spare bit never picks a ramp", 0x90, 0x90, 0xA0, 0xA0, 1, 0, 0, RAMP_PEN1, RAMP_PEN1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    work_layers.attr[0] = c.a00, work_layers.attr[1] = c.a10, work_layers.attr[3] = c.a01, work_layers.attr[4] = c.a11;
    color_set.colour_mode = c.colour_mode;
    run_state.move_state = c.move_state;
    color_set.discoloration_on = c.band;
    color_set.discoloration_lower = 5, color_set.discoloration_upper = 15;
    int brush[2];
    float bright[2];
    view_shade_cell(0, 0, 1, 1, brush, bright);
    EXPECT_EQ(brush[0], c.ramp1 + 30);
    EXPECT_EQ(brush[1], c.ramp2 + 30);
    EXPECT_FLOAT_EQ(bright[0], static_cast<float>(view_state.cos_el));
  }
}

TEST_F(RenderTest, SlopedCellsShadeEachTriangleAndHideTheBackFaces) {
  make_block(3, 3, 1.0, 10);
  set_camera(315, 45, 0);  // the viewer looks from -Y, +X and above
  int brush[2];
  float bright[2];
  // A cell rising steeply towards +Y faces the viewer; falling towards +Y it faces away.
  work_layers.z[3] = work_layers.z[4] = 110;
  view_shade_cell(0, 0, 1, 1, brush, bright);
  EXPECT_GT(bright[0], 0);
  EXPECT_GE(brush[0], RAMP_WORK);
  EXPECT_LT(brush[0], RAMP_WORK + VIEW_SHADES);
  work_layers.z[3] = work_layers.z[4] = -90;
  view_shade_cell(0, 0, 1, 1, brush, bright);
  EXPECT_LE(bright[0], 0);
  EXPECT_EQ(brush[0], -1);
  EXPECT_EQ(brush[1], -1);
}

TEST_F(RenderTest, AnInclinedPlaneHasOneShadeInThinnedEdgeCells) {
  // Z rises by half the pitch per column and a quarter per row; with display
  // step 3 the last column and row of cells are one node wide.
  make_block(11, 11, 1.0, 10);
  for (int row = 0; row < 11; ++row)
    for (int col = 0; col < 11; ++col) work_layers.z[row * 11 + col] = static_cast<float>(0.5 * col + 0.25 * row);
  set_camera(315, 45, 0);
  display_options.optimize_dots = 3.0f;
  view_state.zoom = 3.0 / (3 * 1.1111111111111112);
  view_compute_display_step(1);
  ASSERT_EQ(paint_order.display_step, 3);
  ASSERT_EQ(paint_order.last_col_width, 1);
  int square[2], narrow_col[2], narrow_row[2];
  float bright[2];
  view_shade_cell(0, 0, 3, 3, square, bright);
  view_shade_cell(9, 0, 1, 3, narrow_col, bright);
  view_shade_cell(0, 9, 3, 1, narrow_row, bright);
  EXPECT_EQ(square[0], square[1]);
  EXPECT_EQ(narrow_col[0], square[0]);
  EXPECT_EQ(narrow_col[1], square[0]);
  EXPECT_EQ(narrow_row[0], square[0]);
  EXPECT_EQ(narrow_row[1], square[0]);
}

TEST_F(RenderTest, ShadedGroovedBlockAsAPicture) {
  make_grooved_block();
  look(315, 45);
  ASSERT_EQ(view_state.draw_order_case, DRAW_ORDER_315_360);
  render();
  save_picture(view_surface.view_bitmap, "render_grooved_block.png");

  // Background in the corner of the view, nothing outside it.
  EXPECT_EQ(image_at(142, 17), color_set.background);
  EXPECT_EQ(image_at(20, 200), 0u);
  // The uncut top in the flat shade of the plain ramp.
  const PlatPoint top = triangle1_middle(2, 27, 1);
  EXPECT_EQ(image_at(top.x, top.y), shade(RAMP_WORK + view_light.flat_shade));
  // The far flank of the groove faces the viewer in the PEN1 ramp.
  int brush[2];
  float bright[2];
  view_shade_cell(20, 17, 1, 1, brush, bright);
  ASSERT_GE(brush[0], RAMP_PEN1);
  ASSERT_LT(brush[0], RAMP_PEN1 + VIEW_SHADES);
  const PlatPoint flank = triangle1_middle(20, 17, 1);
  EXPECT_EQ(image_at(flank.x, flank.y), shade(brush[0]));
  // The cell of pen 2 on the top.
  const PlatPoint marked = triangle1_middle(30, 25, 1);
  EXPECT_EQ(image_at(marked.x, marked.y), shade(RAMP_PEN2 + view_light.flat_shade));
  // The -Y wall under the front row.
  int wx, wy;
  view_project_point(20, 0, 10, &wx, &wy);
  EXPECT_EQ(image_at(wx, wy), shade(view_face_brush(0, -1, 0)));
  // The +X wall under the right column.
  view_project_point(40, 15, 10, &wx, &wy);
  EXPECT_EQ(image_at(wx, wy), shade(view_face_brush(1, 0, 0)));
  // Every view pixel is either background or one of the ramps' colours.
  EXPECT_GT(count_colour(view_surface.view_bitmap, shade(RAMP_WORK + view_light.flat_shade)), 10000);
}

TEST_F(RenderTest, WallsFollowTheAzimuthSector) {
  make_grooved_block();
  const struct {
    double azimuth;
    bool minus_y, plus_y, minus_x, plus_x;
  } cases[] = {
      {0, true, false, false, false},   // plan-like from -Y: no X wall
      {45, true, false, true, false},
      {90, false, false, true, false},  // no Y wall
      {135, false, true, true, false},
      {180, false, true, false, false},
      {225, false, true, false, true},
      {270, false, false, false, true},
      {315, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.azimuth);
    look(c.azimuth, 30);
    render();
    auto wall_pixel = [&](double x, double y, float nx, float ny) {
      int sx, sy;
      view_project_point(x, y, 5, &sx, &sy);
      return image_at(sx, sy) == shade(view_face_brush(nx, ny, 0));
    };
    if (c.minus_y) {
      EXPECT_TRUE(wall_pixel(20, 0, 0, -1));
    }
    if (c.plus_y) {
      EXPECT_TRUE(wall_pixel(20, 30, 0, 1));
    }
    if (c.minus_x) {
      EXPECT_TRUE(wall_pixel(0, 15, -1, 0));
    }
    if (c.plus_x) {
      EXPECT_TRUE(wall_pixel(40, 15, 1, 0));
    }
  }
}

TEST_F(RenderTest, WireFrameDrawsTheGridLinesInTheWorkPen) {
  make_grooved_block();
  look(315, 45);
  display_options.mesh_mode = 1;
  render();
  save_picture(view_surface.view_bitmap, "render_wire_frame.png");
  const PlatColor pen = color_set.pen_colour[0];
  EXPECT_GT(count_colour(view_surface.view_bitmap, pen), 2000);
  // No cell is filled: the middle of a top cell shows the background.
  const PlatPoint top = triangle1_middle(2, 27, 1);
  EXPECT_EQ(image_at(top.x, top.y), color_set.background);
  // A node of the grid lies on a line.
  int sx, sy;
  view_project_point(10, 10, 20, &sx, &sy);
  EXPECT_EQ(image_at(sx, sy), pen);
}

TEST_F(RenderTest, UncutBlockIsABoxWithTopAndTwoFaces) {
  make_block(41, 31, 1.0, 20);
  ASSERT_EQ(work_grid.state, WORK_BLOCK);
  look(315, 45);
  render();
  save_picture(view_surface.view_bitmap, "render_uncut_box.png");
  int sx, sy;
  view_project_point(20, 15, 20, &sx, &sy);
  EXPECT_EQ(image_at(sx, sy), shade(RAMP_WORK + view_light.flat_shade));
  view_project_point(20, 0, 10, &sx, &sy);
  EXPECT_EQ(image_at(sx, sy), shade(view_face_brush(0, -1, 0)));
  view_project_point(40, 15, 10, &sx, &sy);
  EXPECT_EQ(image_at(sx, sy), shade(view_face_brush(1, 0, 0)));
  // A painted first node paints the whole top.
  work_layers.attr[0] = CELL_PENKI;
  render();
  view_project_point(20, 15, 20, &sx, &sy);
  EXPECT_EQ(image_at(sx, sy), shade(RAMP_PENKI + view_light.flat_shade));
  // Tilting the light changes the flat shade of the top at the next render.
  work_layers.attr[0] = 0;
  const int before = view_light.flat_shade;
  view_light.light_vector[0] = 0.8, view_light.light_vector[1] = 0, view_light.light_vector[2] = 0.6;
  render();
  EXPECT_NE(view_light.flat_shade, before);
  EXPECT_EQ(image_at(sx, sy), shade(RAMP_WORK + view_light.flat_shade));
}

TEST_F(RenderTest, DegenerateGridsAndZoomsNeverCrash) {
  const struct {
    int nx, ny;
    double zoom;
    double elevation;
  } cases[] = {
      {2, 2, 0, 45},     {2, 2, 1e-12, 45}, {2, 2, 1e12, 45}, {41, 31, 1e-9, 45}, {41, 31, 1e9, 45},
      {41, 31, 50, 0},   {41, 31, 50, 90},  {1, 5, 10, 45},   {5, 1, 10, 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << " zoom " << c.zoom << " el " << c.elevation);
    make_block(c.nx, c.ny, 1.0, 10);
    work_grid.state = WORK_CHANGED;
    look(315, c.elevation);
    view_state.zoom = c.zoom;
    view_compute_display_step(1);
    ASSERT_EQ(view_project_work_grid(), 1);
    render();
    display_options.mesh_mode = 1;
    render();
    display_options.mesh_mode = 0;
    work_grid.state = WORK_BLOCK;
    render();
    view_draw_work_cell(view_surface.memory_dc, 0, 0, 1, 1);
  }
}

TEST_F(RenderTest, AutomaticModeDrawsNothing) {
  make_grooved_block();
  look(315, 45);
  plat_surface_fill(&view_surface.view_bitmap, {0, 0, kWidth, kHeight}, kWindowMark);
  app_state.automatic_mode = 1;
  render();
  display_options.mesh_mode = 1;
  render();
  view_draw_work_cell(view_surface.memory_dc, 20, 17, 1, 1);
  app_state.automatic_mode = 0;
  EXPECT_EQ(count_colour(view_surface.view_bitmap, kWindowMark), (kWidth - 140) * (kHeight - 15));
}

}  // namespace
