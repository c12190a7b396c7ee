// Display step, paint order, the projected grid with its visible ranges and
// wall outlines.
#include <algorithm>
#include <vector>

#include "tests/view/view_test_util.h"

namespace {

// Grid columns of the displayed nodes along X.
std::vector<int> displayed_columns() {
  std::vector<int> cols;
  for (int k = 0; k < paint_order.col_nodes; ++k)
    cols.push_back(view_display_index(k, paint_order.col_last_node, paint_order.display_step, work_grid.last_col));
  return cols;
}

// Zoom that gives this display step for OPTIMIZE DOTS 3 at pitch 1.
double zoom_for_step(int step) { return 3.0 / (step * 1.1111111111111112); }

TEST_F(ViewTest, ThinnedGridKeepsTheLastColumnAndRow) {
  make_block(11, 8, 1.0, 10);  // last column 10, last row 7
  display_options.optimize_drawing = 1;
  display_options.optimize_dots = 3.0f;
  view_state.zoom = zoom_for_step(3);
  view_compute_display_step(1);
  EXPECT_EQ(paint_order.display_step, 3);
  EXPECT_EQ(displayed_columns(), (std::vector<int>{0, 3, 6, 9, 10}));
  EXPECT_EQ(paint_order.col_nodes, 5);
  EXPECT_EQ(paint_order.last_col_width, 1);
  EXPECT_EQ(paint_order.col_last_cell, 3);
  EXPECT_EQ(paint_order.col_nodes_2, 7);
  // Rows 0, 3, 6, 7: the last cell is one node wide.
  EXPECT_EQ(paint_order.row_nodes, 4);
  EXPECT_EQ(paint_order.last_row_width, 1);
  EXPECT_EQ(cut_view_hooks.display_step, 3);

  // A step that divides the last index exactly adds no extra node.
  make_block(13, 13, 1.0, 10);
  view_compute_display_step(1);
  EXPECT_EQ(displayed_columns(), (std::vector<int>{0, 3, 6, 9, 12}));
  EXPECT_EQ(paint_order.last_col_width, 3);

  // Full detail.
  view_compute_display_step(0);
  EXPECT_EQ(paint_order.display_step, 1);
  EXPECT_EQ(paint_order.col_nodes, 13);
  EXPECT_EQ(paint_order.last_col_width, 1);
}

TEST_F(ViewTest, DisplayStepLimits) {
  const struct {
    int nx, ny;
    double zoom;
    int optimize;
    int step;
  } cases[] = {
      {2, 2, 1e-9, 1, 1},      // one displayed cell whatever the zoom
      {50, 20, 1e-9, 1, 19},   // at most the smaller last index
      {50, 20, 0.0, 1, 19},    // a zoom of 0 does not divide by zero
      {1, 30, 1e-9, 1, 1},     // a grid one node wide
      {50, 50, 1e-9, 0, 49},   // without optimisation the dots are 1
      {50, 50, 100.0, 1, 1},   // zoomed in: at least 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny << " zoom " << c.zoom);
    make_block(c.nx, c.ny, 1.0, 5);
    view_state.zoom = c.zoom;
    display_options.optimize_drawing = c.optimize;
    view_compute_display_step(1);
    EXPECT_EQ(paint_order.display_step, c.step);
  }
  // A one-node-wide grid has one displayed column and no cells.
  make_block(1, 30, 1.0, 5);
  view_compute_display_step(1);
  EXPECT_EQ(paint_order.col_nodes, 1);
  EXPECT_EQ(paint_order.col_last_cell, -1);
}

TEST_F(ViewTest, PaintOrderFollowsTheAzimuth) {
  make_block(11, 6, 1.0, 5);
  const struct {
    double azimuth;
    int col_dir, row_dir;
  } cases[] = {{0, -1, -1}, {45, -1, -1}, {90, -1, 1}, {180, -1, 1}, {181, 1, 1}, {270, 1, 1}, {271, 1, -1}, {315, 1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.azimuth);
    view_state.azimuth_deg = static_cast<float>(c.azimuth);
    view_update_angles();
    const PaintOrder& o = paint_order;
    EXPECT_EQ(o.col_dir, c.col_dir);
    EXPECT_EQ(o.row_dir, c.row_dir);
    // The end index is the column (row) nearest to the viewer.
    EXPECT_EQ(o.col_end_index, c.col_dir > 0 ? 10 : 0);
    EXPECT_EQ(o.row_end_index, c.row_dir > 0 ? 5 : 0);
    EXPECT_EQ(o.col_index_step, c.col_dir * o.display_step);
  }
}

TEST_F(ViewTest, ProjectedNodesMatchThePointProjection) {
  make_block(21, 11, 0.5, 8);
  work_layers.z[5 * 21 + 7] = 3.0f;
  set_camera(315, 45, 1);
  view_state.rotation_centre[0] = 5, view_state.rotation_centre[1] = 2.5, view_state.rotation_centre[2] = 4;
  view_state.screen_centre[0] = 540.5, view_state.screen_centre[1] = 315.5;
  view_state.zoom = 20;
  view_compute_display_step(0);
  ASSERT_EQ(view_project_work_grid(), 1);
  for (int row = 0; row < 11; ++row) {
    for (int col = 0; col < 21; ++col) {
      int sx, sy;
      view_project_point(col * 0.5, row * 0.5, work_layers.z[row * 21 + col], &sx, &sy);
      ASSERT_EQ(work_layers.screen_xy[2 * (row * 21 + col)], sx);
      ASSERT_EQ(work_layers.screen_xy[2 * (row * 21 + col) + 1], sy);
    }
  }
  // Everything is on screen.
  EXPECT_EQ(screen_grid.visible_col_first, 0);
  EXPECT_EQ(screen_grid.visible_col_last, 20);
  EXPECT_EQ(screen_grid.visible_row_first, 0);
  EXPECT_EQ(screen_grid.visible_row_last, 10);
  // Azimuth 315: columns ascending, rows descending; walls at column 20 and row 0.
  ASSERT_EQ(screen_grid.col_wall.size(), 23u);
  int sx, sy;
  view_project_point(7 * 0.5, 0, 8, &sx, &sy);
  EXPECT_EQ(screen_grid.col_wall[7].x, sx);
  view_project_point(10, 0, work_grid.min_z, &sx, &sy);
  EXPECT_EQ(screen_grid.col_wall[21].x, sx);
  EXPECT_EQ(screen_grid.col_wall[21].y, sy);
  view_project_point(0, 0, work_grid.min_z, &sx, &sy);
  EXPECT_EQ(screen_grid.col_wall[22].x, sx);
  EXPECT_EQ(screen_grid.bottom_corner_x[0], sx);
  EXPECT_EQ(screen_grid.bottom_corner_y[0], sy);
  view_project_point(10, 5, work_grid.min_z, &sx, &sy);
  EXPECT_EQ(screen_grid.bottom_corner_x[3], sx);
  EXPECT_EQ(screen_grid.row_wall[11].y, sy);  // (front column, last row, min Z)
}

TEST_F(ViewTest, VisibleRangesOfAPartlyShownGrid) {
  make_block(101, 101, 1.0, 0);
  set_camera(0, 0, 0);  // plan view, X right, Y up
  view_state.zoom = 10;
  view_state.rotation_centre[0] = 0, view_state.rotation_centre[1] = 0;
  view_state.screen_centre[0] = 140.5, view_state.screen_centre[1] = 615.5;  // node (0, 0) at the lower left
  view_compute_display_step(0);
  ASSERT_EQ(view_project_work_grid(), 1);
  // Columns 1..79 lie strictly inside (140, 940); rows 1..59 below the top at 15.
  EXPECT_EQ(screen_grid.visible_col_first, 1);
  EXPECT_EQ(screen_grid.visible_col_last, 79);
  EXPECT_EQ(screen_grid.visible_row_first, 1);
  EXPECT_EQ(screen_grid.visible_row_last, 59);
  // Columns painted descending at azimuth 0: the start cell is the last visible one.
  EXPECT_EQ(screen_grid.col_start_cell, 79);
  EXPECT_EQ(screen_grid.col_end_cell, 0);

  // Nothing on screen: both ranges 0 to 0.
  view_state.screen_centre[0] = -5000;
  ASSERT_EQ(view_project_work_grid(), 1);
  EXPECT_EQ(screen_grid.visible_col_first, 0);
  EXPECT_EQ(screen_grid.visible_col_last, 0);
  EXPECT_EQ(screen_grid.visible_row_first, 0);
  EXPECT_EQ(screen_grid.visible_row_last, 0);
}

TEST_F(ViewTest, ZoomInProjectsOnlyInsideTheOldRanges) {
  make_block(101, 101, 1.0, 0);
  work_grid.state = WORK_CHANGED;  // the filter applies to changed works only
  set_camera(0, 0, 0);
  view_state.zoom = 10;
  view_state.rotation_centre[0] = 0, view_state.rotation_centre[1] = 0;
  view_state.screen_centre[0] = 140.5, view_state.screen_centre[1] = 615.5;
  view_compute_display_step(0);
  ASSERT_EQ(view_project_work_grid(), 1);
  const int32_t far_x = work_layers.screen_xy[2 * (50 * 101 + 90)];
  redraw_flags.zoomed_in = 1;
  view_state.zoom = 11;
  ASSERT_EQ(view_project_work_grid(), 1);
  EXPECT_EQ(work_layers.screen_xy[2 * (50 * 101 + 90)], far_x);  // outside the old ranges: not projected
  EXPECT_EQ(work_layers.screen_xy[2 * (50 * 101 + 40)], 580);  // inside: projected at the new zoom
  EXPECT_EQ(redraw_flags.zoomed_in, 0);
}

TEST_F(ViewTest, ThinnedProjectionStoresOnlyDisplayedNodes) {
  make_block(11, 11, 1.0, 2);
  set_camera(30, 60, 1);
  display_options.optimize_dots = 3.0f;
  view_state.zoom = zoom_for_step(3);
  view_compute_display_step(1);
  std::fill(work_layers.screen_xy, work_layers.screen_xy + 2 * 121, 12345);
  ASSERT_EQ(view_project_work_grid(), 1);
  EXPECT_NE(work_layers.screen_xy[2 * (3 * 11 + 9)], 12345);
  EXPECT_NE(work_layers.screen_xy[2 * (10 * 11 + 10)], 12345);
  EXPECT_EQ(work_layers.screen_xy[2 * (3 * 11 + 4)], 12345);
  EXPECT_EQ(screen_grid.col_wall.size(), static_cast<size_t>(paint_order.col_nodes + 2));
}

TEST_F(ViewTest, ProjectionAfterTheGridGrewRefreshesTheCounts) {
  make_block(5, 5, 1.0, 2);
  view_compute_display_step(0);
  make_block(40, 30, 1.0, 2);  // no display-step call in between
  ASSERT_EQ(view_project_work_grid(), 1);
  EXPECT_EQ(paint_order.col_last_node + 1, paint_order.col_nodes);
  EXPECT_EQ(view_display_index(paint_order.col_last_node, paint_order.col_last_node, paint_order.display_step, 39),
            39);
}

}  // namespace
