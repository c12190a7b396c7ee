// Picking nodes on the projected grid and measuring the picked points.
#include <cmath>
#include <vector>

#include "nc/nc.h"
#include "platform/window.h"
#include "tests/recording_services.h"
#include "tests/view/view_test_util.h"

namespace {

// A 21 x 21 block at pitch 1, seen from above at zoom 10 with node (10, 10)
// at client pixel (540, 315): node (c, r) lies at (440 + 10 c, 415 - 10 r).
class MousePickTest : public ViewTest {
 protected:
  // The camera is aimed before the projection because the stored node pixels depend on it. Shared
  // state such as the point list, the measurement and the work offset is cleared too, so that one
  // test's picks cannot leak into the next.
  void SetUp() override {
    ViewTest::SetUp();
    make_block(21, 21, 1.0, 10);
    work_grid.state = WORK_BLOCK;
    aim_at_21_block_from_above();
    ASSERT_EQ(view_project_work_grid(), 1);
    point_list.count = 0;
    measure_state = MeasureState{};
    work_placement.work_offset[0] = work_placement.work_offset[1] = work_placement.work_offset[2] = 0;
    app_state.main_window = 0;
    plat_reset();
    mouse_mode = MOUSE_PICK;
  }
  void TearDown() override {
    mouse_mode = MOUSE_ROTATE;
    point_list.count = 0;
    ViewTest::TearDown();
  }
  // Feeds a mouse-move message through the platform input, since view_pick_point_on_work is given
  // no coordinates and depends on the cursor set here.
  static void put_cursor(int x, int y) {
    PlatMessage m;
    m.message = PLAT_WM_MOUSEMOVE;
    m.x = x;
    m.y = y;
    plat_input_message(m);
  }
  // Turns a node into its pixel and picks there: node (5, 7) gives (490, 345).
  static void pick_node(int col, int row) {
    put_cursor(440 + 10 * col, 415 - 10 * row);
    view_pick_point_on_work(0);
  }
};

// The pixel is turned back into grid units and rounded per axis: (547, 312) is column 10.7 and row
// 10.3, so node (11, 10).
TEST_F(MousePickTest, FindsTheNearestCornerOfTheCellUnderThePoint) {
  const struct {
    int x, y, col, row;
  } cases[] = {
      {540, 315, 10, 10},  // on a node
      {543, 312, 10, 10},  // nearer (10, 10) than the other corners
      {547, 312, 11, 10},
      {543, 306, 10, 11},
      {448, 407, 1, 1},
      {441, 414, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // 99 lies outside the grid, so an output left unwritten fails the comparison.
    int col = 99, row = 99;
    EXPECT_EQ(view_find_cell_at_point(c.x, c.y, &col, &row), 1);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(row, c.row);
  }
}

TEST_F(MousePickTest, PointsOutsideTheGridOrTheViewHitNothing) {
  // The block covers X 440 to 640 and Y 215 to 415. The first three points miss it inside the
  // view, (140, 315) is on the view's left edge, and the last two are outside the view.
  const struct {
    int x, y;
  } cases[] = {{430, 300}, {700, 300}, {540, 100}, {140, 315}, {50, 50}, {-5, -5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    int col = 5, row = 5;
    EXPECT_EQ(view_find_cell_at_point(c.x, c.y, &col, &row), 0);
    // A miss still writes both outputs: column -1 marks it, while row becomes 0 and says nothing
    // by itself.
    EXPECT_EQ(col, -1);
    EXPECT_EQ(row, 0);
  }
  // No work, or a zero-size view: nothing is hit and nothing crashes.
  int col, row;
  view_surface.view_rect = PlatRect{140, 15, 140, 15};
  EXPECT_EQ(view_find_cell_at_point(540, 315, &col, &row), 0);
  // The work is removed before the view gets its size back, so this miss can only come from the
  // missing work.
  work_grid.state = WORK_NONE;
  view_surface.view_rect = PlatRect{140, 15, 940, 615};
  EXPECT_EQ(view_find_cell_at_point(540, 315, &col, &row), 0);
}

TEST_F(MousePickTest, CursorPickReadsTheCursorAndHonoursTheSkipFlag) {
  put_cursor(560, 295);
  int col, row;
  EXPECT_EQ(view_pick_cell_at_cursor(&col, &row), 1);
  EXPECT_EQ(col, 12);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(drag_state.cursor.x, 560);
  // One pixel is 0.1 model units at zoom 10, so the tolerance allows about one pixel of rounding.
  EXPECT_NEAR(view_state.cursor_point[0], 12.0, 0.11);
  EXPECT_NEAR(view_state.cursor_point[1], 12.0, 0.11);

  // The flag suppresses a single pick: that call reports a miss and clears it.
  drag_state.skip_cursor_pick = 1;
  EXPECT_EQ(view_pick_cell_at_cursor(&col, &row), 0);
  EXPECT_EQ(col, -1);
  EXPECT_EQ(drag_state.skip_cursor_pick, 0);
}

TEST_F(MousePickTest, TwoPicksGiveTheirDistance) {
  work_placement.work_offset[0] = 1.5;
  pick_node(2, 3);
  ASSERT_EQ(point_list.count, 1);
  // The picked point is relative to the work offset: column 2 less 1.5 is 0.5. The offset cancels
  // in the differences below, which stay 3 and 4.
  EXPECT_DOUBLE_EQ(measure_state.picked_point[0], 0.5);
  EXPECT_DOUBLE_EQ(measure_state.distance, 0.0);
  pick_node(5, 7);
  ASSERT_EQ(point_list.count, 2);
  EXPECT_DOUBLE_EQ(measure_state.delta[0], 3.0);
  EXPECT_DOUBLE_EQ(measure_state.delta[1], 4.0);
  EXPECT_DOUBLE_EQ(measure_state.distance, 5.0);
  EXPECT_EQ(measure_state.picked_col, 5);
  EXPECT_EQ(measure_state.picked_row, 7);
  EXPECT_EQ(point_list.joined[1], 1);
  // The same node again stores nothing.
  pick_node(5, 7);
  EXPECT_EQ(point_list.count, 2);
  // Three points on a line have no finite radius.
  pick_node(8, 11);
  EXPECT_EQ(point_list.count, 3);
  // The picks (2, 3), (5, 7) and (8, 11) are each (3, 4) apart, hence the fixed line value instead
  // of a computed radius.
  EXPECT_DOUBLE_EQ(measure_state.radius_3pt, VIEW_LINE_RADIUS);
}

TEST_F(MousePickTest, PicksAskTheShellForTheirSounds) {
  RecordingServices services;
  const struct {
    int mode, sound_on, picks;
    std::vector<int> asked;
    const char* why;
  } cases[] = {
      {MOUSE_PROBE, 1, 1, {16}, "a probe touches"},
      {MOUSE_PICK, 1, 1, {19}, "a measuring pick"},
      {MOUSE_PICK, 1, 2, {19}, "the same node again measures nothing new"},
      {MOUSE_PICK, 0, 1, {}, "sound off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    recorded_services.sounds.clear();
    // Each case picks node (3, 4), so the list is emptied first; a point left by the previous case
    // could make the pick count as a repeat.
    point_list.count = 0;
    mouse_mode = c.mode;
    app_state.sound_on = c.sound_on;
    for (int k = 0; k < c.picks; ++k) pick_node(3, 4);
    EXPECT_EQ(recorded_services.sounds, c.asked);
  }
  app_state.sound_on = 0;
}

TEST_F(MousePickTest, AMissClearsTheLineAndTheWatch) {
  mouse_mode = MOUSE_WATCH_ANY;
  pick_node(4, 6);
  EXPECT_EQ(point_list.count, 0);  // watch picks store no point
  // The watched node is a row-major index, here 6 * 21 + 4 = 130.
  EXPECT_EQ(work_grid.watched_node, 6 * 21 + 4);
  EXPECT_FLOAT_EQ(work_grid.watched_height, 10.0f);
  put_cursor(50, 50);
  view_pick_point_on_work(0);
  EXPECT_EQ(measure_state.picked_line, VIEW_NO_PICKED_LINE);
  // One more than the cell count stands for no watched node.
  EXPECT_EQ(work_grid.watched_node, work_grid.cell_count + 1);
  // No work: a click does nothing.
  work_grid.state = WORK_NONE;
  pick_node(4, 6);
  EXPECT_EQ(work_grid.watched_node, work_grid.cell_count + 1);
}

TEST_F(MousePickTest, AFullListStartsOver) {
  point_list.count = WORK_POINT_LIST_SIZE;
  pick_node(3, 3);
  // The pick that meets a full list empties it and is not stored itself, so the count is 0 and not
  // 1.
  EXPECT_EQ(point_list.count, 0);
  EXPECT_EQ(measure_state.picked_col, -1);
}

TEST_F(MousePickTest, NeighbourRadiiAlongBothAxes) {
  // A trough of radius 10 along X over columns 0..2, straight along Y.
  for (int r = 0; r < 21; ++r)
    for (int c = 0; c < 3; ++c)
      work_layers.z[r * 21 + c] = static_cast<float>(10 + 10 - std::sqrt(100.0 - (c - 1) * (c - 1)));
  // Columns 0 and 2 are about 10.05 high and column 1 is 10. Only the heights changed, so the
  // pixels projected in SetUp still serve for the pick.
  pick_node(0, 3);  // the first column uses columns 0, 1 and 2
  EXPECT_NEAR(measure_state.radius_x, 10.0, 0.051);
  EXPECT_DOUBLE_EQ(measure_state.radius_y, VIEW_PLANE_RADIUS);  // flat along Y
}

TEST(MeasureRadius, ThreePointCircleAndNeighbourRule) {
  // These points lie on a circle of radius 10 about the origin.
  const float a[3] = {10, 0, 0}, b[3] = {0, 10, 0};
  const double c[3] = {-10, 0, 0};
  EXPECT_NEAR(view_compute_radius_3pt(a, b, c), 10.0, 1e-9);
  const float d[3] = {0, 0, 5}, e[3] = {0, 5, 0};
  const double f[3] = {0, 0, -5};
  EXPECT_NEAR(view_compute_radius_3pt(d, e, f), 5.0, 1e-9);  // in the YZ plane
  const float g[3] = {0, 0, 0}, h[3] = {1, 1, 1};
  const double i[3] = {2, 2, 2};
  EXPECT_DOUBLE_EQ(view_compute_radius_3pt(g, h, i), VIEW_LINE_RADIUS);
  // One neighbour is as far above as the other is below, an even slope without curvature, so the
  // result is the plane value.
  EXPECT_DOUBLE_EQ(view_neighbour_radius(1, -1, 1), VIEW_PLANE_RADIUS);
  // A dome (both neighbours below) has a negative radius.
  EXPECT_LT(view_neighbour_radius(-0.5, -0.5, 1), 0);
  EXPECT_GT(view_neighbour_radius(0.5, 0.5, 1), 0);
}

}  // namespace
