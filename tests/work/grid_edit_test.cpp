// Grid edits: XYZ cut, crop, rotation and mirror, move, turn-over, and the
// undo of each.
#include <cmath>
#include <vector>

#include "tests/work/grid_test_util.h"

namespace {

// Heights 10 * row + col, marks the same number: every node tells where it came from.
float tag_height(int c, int r) { return static_cast<float>(10 * r + c); }
// The largest grid filled with these marks is 5 x 4, whose last tag is 34, so the cast to a byte
// loses nothing.
uint8_t tag_attr(int c, int r) { return static_cast<uint8_t>(10 * r + c); }

// A copy of the whole height layer, row by row, which can be compared with a literal list and does
// not change with later edits.
std::vector<float> heights() { return std::vector<float>(work_layers.z, work_layers.z + work_grid.cell_count); }

}  // namespace

// ---- Rotation and mirror -----------------------------------------------------------------

struct RotateCase {
  int mode;
  const char* what;
  // The size and first node expected after the turn; quarter turns swap the two counts.
  int nx, ny;
  double origin_x, origin_y;
  std::vector<float> z;  // row-major, as the old tags
};

// The parameter is the value for keep_backup, so the same table runs with and without the backup
// pair.
class RotateTest : public GridTest, public ::testing::WithParamInterface<int> {};

TEST_P(RotateTest, EachModeMovesEveryNodeAndTheOrigin) {
  // Without a backup pair the source is a private copy; the result is the same.
  work_layers.keep_backup = GetParam();
  // A 3 x 2 grid, pitch 1, first node at (1, 2): max (3, 3).
  const RotateCase cases[] = {
      {ROTATE_90, "90: (x, y) -> (-y, x)", 2, 3, -3, 1, {10, 0, 11, 1, 12, 2}},
      {ROTATE_180, "180", 3, 2, -3, -3, {12, 11, 10, 2, 1, 0}},
      {ROTATE_270, "270: (x, y) -> (y, -x)", 2, 3, 2, -3, {2, 12, 1, 11, 0, 10}},
      {MIRROR_X, "mirror X", 3, 2, -3, 2, {2, 1, 0, 12, 11, 10}},
      {MIRROR_Y, "mirror Y", 3, 2, 1, -3, {10, 11, 12, 0, 1, 2}},
  };
  for (const RotateCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The turn changes the grid itself, so each mode starts from a fresh one. For the 90 degree
    // turn, x 1..3 and y 2..3 become x -3..-2 and y 1..3: the first node is then (-3, 1), which
    // came from (1, 3), the node tagged 10.
    make_grid(3, 2, 1.0, 1, 2, tag_height, tag_attr);
    work_save_backup();
    rotate_mirror_mode = c.mode;
    ASSERT_EQ(work_rotate_mirror(), 1);
    const WorkGrid& g = work_grid;
    EXPECT_EQ(g.nx, c.nx);
    EXPECT_EQ(g.ny, c.ny);
    EXPECT_EQ(g.last_col, c.nx - 1);
    EXPECT_EQ(g.last_row, c.ny - 1);
    EXPECT_DOUBLE_EQ(g.origin_x, c.origin_x);
    EXPECT_DOUBLE_EQ(g.origin_y, c.origin_y);
    // With a pitch of 1 the far edge lies one less than the node count beyond the origin.
    EXPECT_DOUBLE_EQ(g.max_x, c.origin_x + c.nx - 1);
    EXPECT_DOUBLE_EQ(g.max_y, c.origin_y + c.ny - 1);
    EXPECT_DOUBLE_EQ(g.box_min[0], g.origin_x);
    EXPECT_DOUBLE_EQ(g.box_max[1], g.max_y);
    EXPECT_EQ(heights(), c.z);
    for (int64_t k = 0; k < g.cell_count; ++k) {
      EXPECT_EQ(work_layers.attr[k], static_cast<uint8_t>(c.z[k])) << "marks travel with their heights";
      EXPECT_EQ(work_layers.line[k], 0) << "line numbers are cleared";
    }
  }
}
INSTANTIATE_TEST_SUITE_P(WithAndWithoutBackupPair, RotateTest, ::testing::Values(1, 0));

// The loop relies on the mode constants being consecutive from ROTATE_90 to MIRROR_Y. Unequal
// sides, a pitch other than 1 and an origin off the axes make a swapped side or a forgotten pitch
// visible.
TEST_F(GridTest, RotatedNodeLandsWhereTheTurnSendsItsModelPoint) {
  // Check against the geometry rather than a table: every old node's model
  // point, turned by the mode, is the model point of its new node.
  for (int mode = ROTATE_90; mode <= MIRROR_Y; ++mode) {
    SCOPED_TRACE(mode);
    make_grid(5, 3, 0.5, -1.5, 4, tag_height);
    struct P { double x, y; float z; };
    std::vector<P> turned;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 5; ++c) {
        double x = -1.5 + 0.5 * c, y = 4 + 0.5 * r;
        // Both turned coordinates start as the old ones, so a mirror needs to change just one of
        // them. The quarter turns read x and y, not tx and ty, and so never use a value already
        // overwritten.
        double tx = x, ty = y;
        if (mode == ROTATE_90) tx = -y, ty = x;
        if (mode == ROTATE_180) tx = -x, ty = -y;
        if (mode == ROTATE_270) tx = y, ty = -x;
        if (mode == MIRROR_X) tx = -x;
        if (mode == MIRROR_Y) ty = -y;
        turned.push_back({tx, ty, tag_height(c, r)});
      }
    work_save_backup();
    rotate_mirror_mode = mode;
    ASSERT_EQ(work_rotate_mirror(), 1);
    for (const P& p : turned) {
      // Rounding to the nearest node absorbs the small error of the division; truncating could
      // land one node short.
      int c = static_cast<int>(std::lround((p.x - work_grid.origin_x) / 0.5));
      int r = static_cast<int>(std::lround((p.y - work_grid.origin_y) / 0.5));
      // Stops the test before z_at reads outside the grid if a point was sent to the wrong place.
      ASSERT_TRUE(c >= 0 && c < work_grid.nx && r >= 0 && r < work_grid.ny);
      EXPECT_EQ(z_at(c, r), p.z);
    }
  }
}

// The turn makes 201 rows out of 101, so tables sized for the old row count would be too short.
// Since (x, y) goes to (y, -x), the new first node has the smallest -x and so comes from column
// 200 of row 0.
TEST_F(GridTest, QuarterTurnOfAWideGridGrowsTheRowTables) {
  make_grid(201, 101, 1.0, 0, 0, tag_height);
  work_save_backup();
  rotate_mirror_mode = ROTATE_270;
  ASSERT_EQ(work_rotate_mirror(), 1);
  EXPECT_EQ(work_grid.nx, 101);
  EXPECT_EQ(work_grid.ny, 201);
  EXPECT_DOUBLE_EQ(work_grid.max_x, work_grid.origin_x + 100);
  EXPECT_DOUBLE_EQ(work_grid.max_y, work_grid.origin_y + 200);
  EXPECT_GE(work_layers.capacity_ny, 201);
  EXPECT_EQ(z_at(0, 0), tag_height(200, 0));
  // One past the cell count, so the value matches no node of the turned grid.
  EXPECT_EQ(work_grid.watched_node, work_grid.cell_count + 1);
}

TEST_F(GridTest, UnknownRotateModesChangeNothing) {
  make_grid(3, 2, 1.0, 0, 0, tag_height);
  GridSnapshot before = take_snapshot();
  // One comparison after the loop covers all four modes, since a change made by any of them would
  // still be there.
  for (int mode : {0, 6, -1, 99}) {
    rotate_mirror_mode = mode;
    EXPECT_EQ(work_rotate_mirror(), 0);
  }
  expect_same_grid(take_snapshot(), before);
}

// ---- Turn-over -----------------------------------------------------------------------------

TEST_F(GridTest, TurnOverMirrorsAndInvertsHeightsKeepingTheChosenMarks) {
  // Bit 0 of the direction mirrors the columns and bit 1 the rows, so 3 does both. attr is the
  // mark byte expected at each node after the turn.
  struct Case {
    int direction;
    int keep_paint, keep_pen, keep_direction;
    uint8_t attr;
    const char* what;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0x00, "mirrored in X, no mark kept"},
      {2, 1, 0, 0, 0x01, "mirrored in Y, paint kept"},
      {3, 0, 1, 0, 0x06, "both, pen kept"},
      {3, 0, 0, 1, 0x90, "both, cut direction and the upper bits kept"},
      {1, 1, 1, 1, 0x97, "everything kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 3 x 3 nodes: the middle column, row and node are their own partners.
    make_grid(3, 3, 1.0, 0, 0, [](int col, int row) { return static_cast<float>(10 * row + col + 1); },
              [](int, int) { return static_cast<uint8_t>(CELL_PENKI | 0x06 | CELL_UP_CUT | CELL_SPARE_80); });
    // A bottom other than 0 shows that it enters the new heights. The highest node is 10 * 2 + 2 +
    // 1 = 23, so each height is subtracted from 2 + 23 + 10 = 35.
    work_grid.bottom_z = 2;
    work_save_backup();
    GridSnapshot before = take_snapshot();
    press_load_options.keep_paint = c.keep_paint;
    press_load_options.keep_pen = c.keep_pen;
    press_load_options.keep_direction = c.keep_direction;
    ASSERT_EQ(work_turn_over(c.direction), 1);
    const float d = 2 + 23 + 10;  // bottom + highest + 10
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) {
        // The partner's column and row in the old grid. With direction 1, node (0, 0) takes its
        // height from (2, 0), which was 3, and becomes 35 - 3 = 32.
        int oc = (c.direction & 1) ? 2 - col : col;
        int orow = (c.direction & 2) ? 2 - r : r;
        EXPECT_FLOAT_EQ(z_at(col, r), d - (10 * orow + oc + 1)) << col << "," << r;
        EXPECT_EQ(attr_at(col, r), c.attr);
        EXPECT_EQ(work_layers.line[r * 3 + col], 0);
      }
    // The lowest node, 1, becomes the highest, 34.
    EXPECT_DOUBLE_EQ(work_grid.top_z, d - 1);
    // The turn is done in place: the undo copy still holds the work before it.
    EXPECT_EQ(std::vector<float>(work_undo_heights(), work_undo_heights() + 9), before.z);
    work_swap_backup();
    expect_same_grid(take_snapshot(), before);
  }
}

TEST_F(GridTest, TurnOverLeavesEmptyNodesEmptyAndRefusesOtherDirections) {
  make_grid(2, 2, 1.0, 0, 0, [](int c, int r) { return c + r == 0 ? WORK_EMPTY_HEIGHT : 5.0f; });
  GridSnapshot before = take_snapshot();
  // The whole number is checked, not just its two low bits: -3 has bit 0 set and would otherwise
  // pass as a mirror in X.
  for (int d : {0, 4, -3}) EXPECT_EQ(work_turn_over(d), 0);
  expect_same_grid(take_snapshot(), before);
  ASSERT_EQ(work_turn_over(3), 1);
  EXPECT_EQ(z_at(1, 1), WORK_EMPTY_HEIGHT) << "an empty node is not turned into a spike";
  EXPECT_FLOAT_EQ(z_at(0, 0), 0 + 5 + 10 - 5);
}

// ---- XYZ cut -------------------------------------------------------------------------------

TEST_F(GridTest, XyzCutTable) {
  // z is the row expected after the cut, and penki_after the paint state: the input's 1 if nothing
  // changed, 2 if some marks went, 0 if none is left.
  struct Case {
    float z_max, z_min;
    int to_bottom, bottom_to_min;
    std::vector<float> z;
    int penki_after;
    const char* what;
  };
  const Case cases[] = {
      {10, 0, 0, 0, {0, 2, 5, 8, 10, 10}, 2, "above the cut level falls to it"},
      {10, 3, 0, 0, {3, 3, 5, 8, 10, 10}, 2, "below the minimum rises to it"},
      {10, 0, 1, 0, {0, 2, 5, 8, 0, 0}, 2, "cut part to the bottom: a node exactly at z_max drops too"},
      {20, -1, 0, 1, {-1, 2, 5, 8, 10, 12}, 2, "the bottom follows to the minimum"},
      {20, 0, 0, 0, {0, 2, 5, 8, 10, 12}, 1, "a window around everything changes nothing"},
      {-5, -5, 0, 0, {-5, -5, -5, -5, -5, -5}, 0, "every node changed: no mark remains"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float row[] = {0, 2, 5, 8, 10, 12};
    // All six nodes start painted and numbered, so a lost mark or line number points to a node the
    // cut has changed.
    make_grid(6, 1, 1.0, 0, 0, [&](int col, int) { return row[col]; }, [](int, int) { return uint8_t{CELL_PENKI}; });
    work_grid.penki_state = 1;
    // Clears the two flags left by the previous case.
    xyz_cut_settings = XyzCutSettings{};
    xyz_cut_settings.z_max = c.z_max;
    xyz_cut_settings.z_min = c.z_min;
    xyz_cut_settings.cut_part_to_bottom = c.to_bottom;
    xyz_cut_settings.bottom_part_to_minimum = c.bottom_to_min;
    work_clip_heights();
    EXPECT_EQ(heights(), c.z);
    for (int i = 0; i < 6; ++i) {
      // A node counts as changed if its height differs, not if it touches a limit: at z_max 10 the
      // node at 10 keeps its mark and its line number, while the one at 12 loses both.
      bool changed = c.z[i] != row[i];
      EXPECT_EQ(work_layers.attr[i], changed ? 0 : CELL_PENKI) << i;
      EXPECT_EQ(work_layers.line[i], changed ? 0 : i + 1) << i;
    }
    EXPECT_EQ(work_grid.penki_state, c.penki_after);
    // The limits become the grid's levels as given, not as found in the nodes: with z_max 20 the
    // top is 20 although the highest node is at 12.
    EXPECT_DOUBLE_EQ(work_grid.top_z, c.z_max);
    EXPECT_DOUBLE_EQ(work_grid.min_z, c.z_min);
    EXPECT_DOUBLE_EQ(work_grid.bottom_z, c.z_min);
  }
}

// ---- Crop ------------------------------------------------------------------------------------

TEST_F(GridTest, CropTable) {
  // x0 to y1 are the rectangle's corners in model units; c0 and r0 are the first old column and
  // row that remain, and nx and ny how many remain.
  struct Case {
    double x0, y0, x1, y1;
    int c0, r0, nx, ny;
    const char* what;
  };
  // 5 x 4 nodes, pitch 0.5, first node at (10, 20).
  const Case cases[] = {
      {10.5, 20.5, 11.5, 21.5, 1, 1, 3, 3, "an inner rectangle on the nodes"},
      {0, 0, 100, 100, 0, 0, 5, 4, "a rectangle beyond the grid is limited to it"},
      {11.5, 21.5, 10.5, 20.5, 1, 1, 3, 3, "corners given the wrong way round"},
      {11, 21, 11, 21, 2, 2, 2, 2, "a single node widens to two a side"},
      {12, 21.5, 12, 21.5, 3, 2, 2, 2, "a single node at the far edge widens inward"},
      {10.26, 20.0, 11.24, 20.4, 0, 0, 3, 2, "corners off the nodes snap within a tenth of the pitch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_grid(5, 4, 0.5, 10, 20, tag_height, tag_attr);
    work_save_backup();
    // The tags run from 0 to 34, so this window leaves the heights alone and the case tests the
    // rectangle by itself.
    xyz_cut_settings.z_max = 100;  // no Z change
    xyz_cut_settings.z_min = 0;
    double shifted[2] = {0, 0};
    // The hook's lambda captures nothing and can still use a static, so this pointer leads it to
    // the current pass's array. It must be set again in each pass, because the array is a new one
    // each time.
    static double* sink;
    sink = shifted;
    work_view_hooks.grid_size_changed = [](double dx, double dy) {
      sink[0] = dx;
      sink[1] = dy;
    };
    work_crop(c.x0, c.y0, c.x1, c.y1);
    const WorkGrid& g = work_grid;
    ASSERT_EQ(g.nx, c.nx);
    ASSERT_EQ(g.ny, c.ny);
    EXPECT_EQ(g.cell_count, c.nx * c.ny);
    // The last case traced: 10.26 lies 0.52 pitches from the first node and falls back to column
    // 0, and 11.24 lies 2.48 pitches out and falls back to column 2, so three columns remain. Both
    // y corners fall to row 0, which is widened to two rows.
    EXPECT_DOUBLE_EQ(g.origin_x, 10 + 0.5 * c.c0);
    EXPECT_DOUBLE_EQ(g.origin_y, 20 + 0.5 * c.r0);
    EXPECT_DOUBLE_EQ(g.max_x, g.origin_x + 0.5 * (c.nx - 1));
    EXPECT_DOUBLE_EQ(g.box_max[1], g.origin_y + 0.5 * (c.ny - 1));
    EXPECT_DOUBLE_EQ(shifted[0], 0.5 * c.c0) << "the view's centre moves with the origin";
    EXPECT_DOUBLE_EQ(shifted[1], 0.5 * c.r0);
    for (int r = 0; r < c.ny; ++r)
      for (int col = 0; col < c.nx; ++col) {
        EXPECT_EQ(z_at(col, r), tag_height(c.c0 + col, c.r0 + r));
        EXPECT_EQ(attr_at(col, r), tag_attr(c.c0 + col, c.r0 + r));
        // Line numbers keep the values from the old grid, counted from 1 with 5 nodes a row: old
        // column 1 of row 1 keeps 1 * 5 + 1 + 1 = 7.
        EXPECT_EQ(work_layers.line[r * c.nx + col], (c.r0 + r) * 5 + c.c0 + col + 1);
      }
    // Tags grow with both column and row, so the last remaining node is the highest; the first
    // case gives 33.
    EXPECT_DOUBLE_EQ(g.top_z, tag_height(c.c0 + c.nx - 1, c.r0 + c.ny - 1));
  }
}

TEST_F(GridTest, CropAppliesTheZWindowOnlyWhenItChangesSomething) {
  make_grid(4, 4, 1.0, 0, 0, tag_height);
  work_save_backup();
  xyz_cut_settings.z_max = 25;
  xyz_cut_settings.z_min = 0;
  work_crop(1, 1, 3, 3);  // heights 11 .. 33
  EXPECT_EQ(z_at(2, 2), 25.0f) << "33 is cut to the level";
  EXPECT_EQ(z_at(0, 0), 11.0f);
  EXPECT_DOUBLE_EQ(work_grid.top_z, 25);

  make_grid(4, 4, 1.0, 0, 0, tag_height, [](int, int) { return uint8_t{CELL_PENKI}; });
  work_save_backup();
  // The level equals the highest remaining height, so nothing lies above it. The painted marks
  // would show a cut that ran all the same.
  xyz_cut_settings.z_max = 33;
  xyz_cut_settings.z_min = 0;
  work_crop(1, 1, 3, 3);
  EXPECT_EQ(attr_at(2, 2), CELL_PENKI) << "no cut: the marks stay";
  EXPECT_DOUBLE_EQ(work_grid.top_z, 33);
}

// ---- Move --------------------------------------------------------------------------------------

TEST_F(GridTest, MoveTable) {
  // lift is the amount added to each height. In the second case the lowest height 4 goes to -1, so
  // the lift is -5 and the top goes from 9 to 4, while the bottom is set to the target -1 rather
  // than lowered to -5.
  struct Case {
    int kind;
    double v[3];
    double origin_x, origin_y, bottom, top, min_z, lift;
    const char* what;
  };
  // 3 x 2 grid at (1, 2), heights 4 .. 9, bottom 0, min_z 4, top 9.
  const Case cases[] = {
      {1, {1, -2, 3}, 2, 0, 3, 12, 7, 3, "shift by a vector"},
      {2, {5, 6, -1}, 5, 6, -1, 4, -1, -5, "minimum corner to a position"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_grid(3, 2, 1.0, 1, 2, [](int col, int r) { return static_cast<float>(4 + col + 3 * r); });
    work_grid.min_z = 4;
    work_save_backup();
    move_work_options.kind = c.kind;
    // Each kind reads its own array: kind 1 the shift, kind 2 the position.
    for (int i = 0; i < 3; ++i) (c.kind == 1 ? move_work_options.shift : move_work_options.position)[i] = c.v[i];
    work_translate();
    const WorkGrid& g = work_grid;
    EXPECT_DOUBLE_EQ(g.origin_x, c.origin_x);
    EXPECT_DOUBLE_EQ(g.origin_y, c.origin_y);
    EXPECT_DOUBLE_EQ(g.box_min[0], c.origin_x);
    EXPECT_DOUBLE_EQ(g.box_min[1], c.origin_y);
    EXPECT_DOUBLE_EQ(g.max_x, c.origin_x + 2);
    EXPECT_DOUBLE_EQ(g.box_max[1], c.origin_y + 1);
    EXPECT_DOUBLE_EQ(g.bottom_z, c.bottom);
    EXPECT_DOUBLE_EQ(g.box_min[2], c.bottom);
    EXPECT_DOUBLE_EQ(g.top_z, c.top);
    EXPECT_DOUBLE_EQ(g.box_max[2], c.top);
    EXPECT_DOUBLE_EQ(g.min_z, c.min_z);
    for (int r = 0; r < 2; ++r)
      for (int col = 0; col < 3; ++col) EXPECT_FLOAT_EQ(z_at(col, r), 4 + col + 3 * r + c.lift);
  }
}

TEST_F(GridTest, MoveIgnoresNumbersThatAreNotFinite) {
  make_grid(2, 2, 1.0, 0, 0, tag_height);
  GridSnapshot before = take_snapshot();
  move_work_options.shift[2] = std::nan("");
  work_translate();
  // Clears the NaN first, so the second call is refused for its infinite position alone.
  move_work_options = MoveWorkOptions{};
  move_work_options.kind = 2;
  move_work_options.position[0] = HUGE_VAL;
  work_translate();
  expect_same_grid(take_snapshot(), before);
}

// ---- Undo after each edit ---------------------------------------------------------------------

TEST_F(GridTest, UndoAfterEachEditRestoresTheGrid) {
  // run sets what its edit reads and then calls it, so the loop can treat all edits alike.
  struct Edit {
    const char* what;
    std::function<void()> run;
  };
  const Edit edits[] = {
      {"XYZ cut", [] { xyz_cut_settings.z_max = 20; xyz_cut_settings.z_min = 5; work_clip_heights(); }},
      {"crop", [] { work_crop(1, 1, 3, 2); }},
      {"rotate 90", [] { rotate_mirror_mode = ROTATE_90; work_rotate_mirror(); }},
      {"rotate 180", [] { rotate_mirror_mode = ROTATE_180; work_rotate_mirror(); }},
      {"rotate 270", [] { rotate_mirror_mode = ROTATE_270; work_rotate_mirror(); }},
      {"mirror X", [] { rotate_mirror_mode = MIRROR_X; work_rotate_mirror(); }},
      {"mirror Y", [] { rotate_mirror_mode = MIRROR_Y; work_rotate_mirror(); }},
      {"move", [] { move_work_options.shift[0] = 3; move_work_options.shift[2] = -2; work_translate(); }},
      {"move to", [] { move_work_options.kind = 2; move_work_options.position[2] = 7; work_translate(); }},
      {"turn over", [] { work_turn_over(3); }},
      {"offset", [] { offset_job.kind = OFFSET_KIND_NORMAL; work_offset_all(1.5f); }},
      {"offset inward on threads", [] { offset_job.kind = OFFSET_KIND_NORMAL; offset_job.threads = 3; work_offset_all(-1.5f); }},
      {"horizontal offset", [] { offset_job.kind = OFFSET_KIND_HORIZONTAL; work_offset_all(2.0f); }},
      {"Z shift", [] { offset_job.amount = -4; work_shift_z(); }},
      {"painted Z shift", [] { offset_job.amount = 4; work_shift_painted_z(); }},
      {"painted offset", [] { offset_job.kind = 1; offset_job.amount = 2; work_offset_painted(); }},
      {"offset from paint", [] { offset_job.kind = 1; offset_job.amount = -2; work_offset_from_painted(); }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    // The settings are globals; without the reset, an amount, kind or thread count from one edit
    // would reach the next.
    reset_grid_edit_records();
    // A checkerboard of painted nodes gives the paint edits both nodes to work from and nodes to
    // leave out.
    make_grid(5, 4, 1.0, 0, 0, tag_height, [](int c, int r) { return static_cast<uint8_t>((c + r) % 2); });
    work_grid.penki_state = 2;
    // The backup must be taken before the edit, since the swap can only bring back what was saved.
    work_save_backup();
    GridSnapshot before = take_snapshot();
    e.run();
    // Without this check an edit that did nothing would pass, as its undo would trivially match.
    EXPECT_NE(take_snapshot().z, before.z) << "the edit changed the heights";
    work_swap_backup();
    expect_same_grid(take_snapshot(), before);
  }
}

// ---- Degenerate input -------------------------------------------------------------------------

TEST_F(GridTest, EditsOnATwoByTwoGridOrNoGridNeverFail) {
  make_grid(2, 2, 1.0, 0, 0, tag_height);
  work_save_backup();
  // A rectangle of one node widens to two a side, which is the whole of this grid, so its size
  // stays the same.
  work_crop(0, 0, 0, 0);
  EXPECT_EQ(work_grid.nx, 2);
  EXPECT_EQ(work_grid.ny, 2);
  // The turns build on one another; a square grid keeps its 2 x 2 size through all of them.
  for (int mode = ROTATE_90; mode <= MIRROR_Y; ++mode) {
    work_save_backup();
    rotate_mirror_mode = mode;
    EXPECT_EQ(work_rotate_mirror(), 1);
  }
  for (int d = 1; d <= 3; ++d) EXPECT_EQ(work_turn_over(d), 1);
  xyz_cut_settings.z_max = -1e30f;
  work_clip_heights();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(work_layers.z[i], -1e30f);

  work_free_grids();
  // The counts are zeroed by hand as well, so the calls below meet a grid with neither layers nor
  // nodes. Those that return a value must report 0, and the others must simply return.
  work_grid.nx = work_grid.ny = 0;
  work_grid.cell_count = 0;
  work_clip_heights();
  work_crop(0, 0, 1, 1);
  rotate_mirror_mode = ROTATE_90;
  EXPECT_EQ(work_rotate_mirror(), 0);
  work_translate();
  EXPECT_EQ(work_turn_over(1), 0);
}

TEST_F(GridTest, CropWithoutPitchOrWithNanCornersStaysInside) {
  make_grid(3, 3, 1.0, 0, 0, tag_height);
  work_crop(std::nan(""), std::nan(""), std::nan(""), std::nan(""));
  EXPECT_EQ(work_grid.nx, 2) << "NaN corners snap to the first node, widened to two";
  make_grid(3, 3, 1.0, 0, 0, tag_height);
  // A pitch of 0 would make the step from model units to nodes a division by zero, so the crop has
  // to give up before it and leave all three columns.
  work_grid.pitch = 0;
  work_crop(0, 0, 1, 1);
  EXPECT_EQ(work_grid.nx, 3) << "no pitch: nothing to snap to";
}
