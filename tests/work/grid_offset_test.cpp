// The grid offset engine: ball and flat kernels against analytic shapes, the
// same result on any number of offset threads, Esc, the painted scopes, the Z
// shifts, the mode codes and degenerate input.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/work/grid_test_util.h"

namespace {

// Distance in XY from (x, y) to the rectangle [x0, x1] x [y0, y1].
double distance_to_rect(double x, double y, double x0, double x1, double y0, double y1) {
  // Each axis counts 0 while the point is between the two sides, so a node beside an edge gets the
  // plain axis distance. Off a corner both axes count: (7.5, 7.5) against [3.5, 6.5]^2 gives dx =
  // dy = 1, distance sqrt 2.
  double dx = x < x0 ? x0 - x : x > x1 ? x - x1 : 0;
  double dy = y < y0 ? y0 - y : y > y1 ? y - y1 : 0;
  return std::hypot(dx, dy);
}

// A rolling surface with no two rows alike, for the thread comparisons.
float rolling(int c, int r) {
  // The drift of 0.05 per column and -0.002 r^2 per row keeps the waves from repeating. In column
  // 0, where the sine is zero, the row term alone still tells the rows apart.
  return static_cast<float>(3 * std::sin(0.37 * c) * std::cos(0.23 * r) + 0.05 * c - 0.02 * r * r / 10.0);
}

// The offset straight from its definition: for every node holding material,
// the largest (growth) or smallest (erosion) source height + lift over all
// nodes within the reach; the lift is the ball's height over the distance, or 0
// for the flat kernel.
std::vector<float> reference_offset(const std::vector<float>& src, int nx, int ny, double p, float a, bool ball) {
  // Written to a separate array, since a node offset in place would feed its new height to its
  // neighbours.
  std::vector<float> out(src.size());
  // The squared reach in node units. Squared node distances are whole numbers, so dropping the
  // fraction loses no node: a = 1.7 at p = 0.4 gives 18.06, cut to 18. Squaring drops the sign, so
  // growth and erosion reach equally far.
  const double reach2 = std::trunc(static_cast<double>(a) * a / (p * p));
  for (int r = 0; r < ny; ++r)
    for (int c = 0; c < nx; ++c) {
      float s0 = src[r * nx + c];
      // An empty node is copied through, but it is not skipped as a source below, so in an erosion
      // it can still pull its neighbours down.
      if (!(s0 > WORK_EMPTY_HEIGHT)) {
        out[r * nx + c] = s0;
        continue;
      }
      // The lift at distance 0 is the whole amount for the ball and 0 for the flat kernel, so the
      // node itself is the first candidate.
      float best = ball ? s0 + a : s0;
      for (int rr = 0; rr < ny; ++rr)
        for (int cc = 0; cc < nx; ++cc) {
          double q = static_cast<double>(rr - r) * (rr - r) + static_cast<double>(cc - c) * (cc - c);
          if (q > reach2) continue;
          // The factor a carries its sign into the lift, which makes an erosion's ball hang
          // downward. With a = 2 and p = 1, a node one pitch away gets 2 * sqrt(0.75) = 1.732. The
          // max with 0 keeps rounding at the rim from giving the root a negative argument.
          float k = ball ? static_cast<float>(a * std::sqrt(std::max(0.0, 1.0 - q * p * p / (static_cast<double>(a) * a))))
                         : 0.0f;
          float v = src[rr * nx + cc] + k;
          best = a > 0 ? std::max(best, v) : std::min(best, v);
        }
      out[r * nx + c] = best;
    }
  return out;
}

}  // namespace

// ---- Shapes ------------------------------------------------------------------------------------

// A block 10 high over [3.5, 6.5]^2 on a floor at 0, pitch 0.25. Its edges lie
// on nodes, so the point of the block nearest to any node is itself a node and
// the sampled ball reaches the analytic offset exactly; the tolerance is left
// for float rounding only.
class BlockOffsetTest : public GridTest {
 protected:
  // A quarter is exact in binary, so c * kPitch has no rounding and a node meant to lie exactly on
  // the reach does so.
  static constexpr double kPitch = 0.25;
  void make_raised_block() {
    make_grid(41, 41, kPitch, 0, 0, [](int c, int r) {
      // Columns and rows 14 to 26 are 3.5 to 6.5 mm, both edges included; the 41 nodes span 0 to
      // 10 mm.
      bool in = c >= 14 && c <= 26 && r >= 14 && r <= 26;
      return in ? 10.0f : 0.0f;
    });
    work_save_backup();
  }
  // The distance from the node to the block in mm, 0 on the block itself; the tests derive their
  // expected heights from it.
  double d_of(int c, int r) const { return distance_to_rect(c * kPitch, r * kPitch, 3.5, 6.5, 3.5, 6.5); }
};

TEST_F(BlockOffsetTest, BallGrowthFollowsTheRoundedBlock) {
  make_raised_block();
  // Used as a double for the expected heights and cast to float only for the call; 2.0 is exact in
  // both.
  const double r = 2.0;
  offset_job.kind = OFFSET_KIND_NORMAL;
  ASSERT_EQ(work_offset_all(static_cast<float>(r)), 1);
  struct Node {
    int c, row;
    const char* what;
  };
  const Node nodes[] = {
      {20, 20, "top middle"},         {26, 20, "top edge"},          {30, 20, "1 mm beside the edge"},
      {32, 20, "1.5 mm beside"},      {34, 20, "exactly r beside"},  {35, 20, "just beyond r"},
      {30, 30, "diagonal at sqrt 2"}, {0, 0, "far floor"},           {40, 40, "far corner"},
      {20, 33, "1.75 mm beyond +Y"},
  };
  for (const Node& n : nodes) {
    SCOPED_TRACE(n.what);
    double d = d_of(n.c, n.row);
    // Within r the ball rolls over the block: 1.5 mm beside it, 10 + sqrt(4 - 2.25) = 11.323. At
    // exactly r the root is 0 and the height is 10; one node further, at 2.25 mm, only the floor's
    // own lift of 2 remains.
    double expect = d <= r ? std::max(r, 10 + std::sqrt(r * r - d * d)) : r;
    EXPECT_NEAR(z_at(n.c, n.row), expect, 1e-4);
  }
  // Every node, not only the chosen ones.
  for (int row = 0; row < 41; ++row)
    for (int c = 0; c < 41; ++c) {
      double d = d_of(c, row);
      double expect = d <= r ? std::max(r, 10 + std::sqrt(r * r - d * d)) : r;
      ASSERT_NEAR(z_at(c, row), expect, 1e-4) << c << "," << row;
    }
  // The top must follow the growth: block height 10 plus the full lift of 2.
  EXPECT_NEAR(work_grid.top_z, 12, 1e-5);
}

TEST_F(BlockOffsetTest, FlatGrowthRaisesTheDiscAroundTheBlock) {
  make_raised_block();
  offset_job.kind = OFFSET_KIND_HORIZONTAL;
  ASSERT_EQ(work_offset_all(1.0f), 1);
  // The flat kernel adds no lift, so a node takes either the block's 10 or the floor's 0, compared
  // exactly. The rim belongs to the disc, and the 1e-9 keeps rounding in the distance from
  // dropping a node exactly 1 mm away.
  for (int row = 0; row < 41; ++row)
    for (int c = 0; c < 41; ++c) ASSERT_EQ(z_at(c, row), d_of(c, row) <= 1.0 + 1e-9 ? 10.0f : 0.0f) << c << "," << row;
}

TEST_F(BlockOffsetTest, FlatErosionShrinksTheBlockByTheReach) {
  make_raised_block();
  offset_job.kind = OFFSET_KIND_HORIZONTAL;
  ASSERT_EQ(work_offset_all(-1.0f), 1);
  // A top node stays at 10 only when no floor node lies within 1 mm: at least
  // 1 mm + one pitch inside the edge.
  EXPECT_EQ(z_at(20, 20), 10.0f);
  // Column 22 is four nodes inside the edge at column 26, and the first floor column, 27, is 1.25
  // mm away, out of reach.
  EXPECT_EQ(z_at(22, 20), 10.0f);
  // One column further out, the floor at column 27 is exactly 1 mm away. The reach includes its
  // rim, so the node drops to 0.
  EXPECT_EQ(z_at(23, 20), 0.0f);
  EXPECT_EQ(z_at(26, 26), 0.0f);
}

TEST_F(GridTest, BallOnATiltedPlaneStaysWithinThePitchBound) {
  // z = 0.5 x offset by r along its normal is z = 0.5 x + r * sqrt(1.25). The
  // sampled ball touches at a node up to half a pitch from the true foot point
  // in each axis; the drop of the ball cap over that distance, p^2 / (8 r)
  // times the slope factor 1.25^1.5 < 1.4, bounds the error; below, never above.
  const double p = 0.2, r = 1.3;
  make_grid(60, 30, p, 0, 0, [&](int c, int) { return static_cast<float>(0.5 * c * p); });
  work_save_backup();
  offset_job.kind = OFFSET_KIND_NORMAL;
  ASSERT_EQ(work_offset_all(static_cast<float>(r)), 1);
  // With these numbers the bound is 1.4 * 0.04 / 10.4 = 0.0054 mm, plus 1e-4 for float rounding.
  const double tolerance = 1.4 * p * p / (8 * r) + 1e-4;
  // The rows need no margin: the plane has no slope in Y, so the ball touches in the node's own
  // row. In X the reach is 1.3 / 0.2 = 6.5 nodes, which the 10 columns left out on each side
  // cover.
  for (int row = 0; row < 30; ++row)
    for (int c = 10; c < 50; ++c) {  // away from the grid's X edges by more than the reach
      double exact = 0.5 * c * p + r * std::sqrt(1.25);
      // The source nodes lie on the plane, so a ball centred on one of them can't rise above the
      // exact offset; only rounding is allowed for here.
      ASSERT_LE(z_at(c, row), exact + 1e-4) << c << "," << row;
      ASSERT_GE(z_at(c, row), exact - tolerance) << c << "," << row;
    }
}

TEST_F(GridTest, OffsetAgreesWithTheDefinitionOnARollingSurface) {
  struct Case {
    // The kind also picks the reference kernel: the normal kind is compared with the ball, the
    // other with the flat disc.
    int kind;
    float amount;
  };
  // Reaches from below one pitch to past the grid's width, with empty nodes.
  const Case cases[] = {{OFFSET_KIND_NORMAL, 0.3f},  {OFFSET_KIND_NORMAL, 1.7f},   {OFFSET_KIND_NORMAL, -2.2f},
                        {OFFSET_KIND_NORMAL, 40.0f}, {OFFSET_KIND_HORIZONTAL, 0.8f}, {OFFSET_KIND_HORIZONTAL, 2.3f},
                        {OFFSET_KIND_HORIZONTAL, -3.1f}, {OFFSET_KIND_HORIZONTAL, 40.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " amount " << c.amount);
    // One empty node lies inside the grid and one is the last node of all, so the copy-through is
    // checked at the end of the array too.
    make_grid(23, 17, 0.4, 0, 0, [](int col, int row) {
      return (col == 5 && row == 4) || (col == 22 && row == 16) ? WORK_EMPTY_HEIGHT : rolling(col, row);
    });
    // The source is a copy of the layer, and the result goes to a second array because source and
    // destination may not overlap.
    std::vector<float> src(work_layers.z, work_layers.z + work_grid.cell_count), out(src.size());
    offset_job.kind = c.kind;
    offset_job.threads = 2;
    ASSERT_EQ(work_offset_grid(out.data(), src.data(), c.amount), 1);
    std::vector<float> want = reference_offset(src, 23, 17, 0.4, c.amount, c.kind == OFFSET_KIND_NORMAL);
    // Equal to within a few units in the last place, since the two sides may round the lift
    // differently.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], want[i]) << i;
  }
}

// ---- Small cases --------------------------------------------------------------------------------

TEST_F(GridTest, OffsetSmallCases) {
  // Both checked nodes lie in row 2, one pitch of 1 apart, so the side node shows what the centre
  // does to a neighbour at distance 1.
  struct Case {
    int kind;
    float amount;
    float centre;     // height of node (2, 2) before; the rest are 5
    float expect_centre, expect_side;  // after: node (2, 2) and node (3, 2)
    const char* what;
  };
  const Case cases[] = {
      {OFFSET_KIND_NORMAL, 0.4f, 5, 5.4f, 5.4f, "amount below the pitch: every node gains it"},
      {OFFSET_KIND_NORMAL, -0.4f, 5, 4.6f, 4.6f, "and loses it inward"},
      {OFFSET_KIND_NORMAL, 2.0f, 5, 7.0f, 7.0f, "flat plane: a uniform lift"},
      {OFFSET_KIND_NORMAL, -2.0f, 5, 3.0f, 3.0f, "flat plane: a uniform drop"},
      {OFFSET_KIND_NORMAL, 1.0f, WORK_EMPTY_HEIGHT, WORK_EMPTY_HEIGHT, 6.0f,
       "an empty node stays empty; growth never rises from it"},
      {OFFSET_KIND_NORMAL, -1.5f, WORK_EMPTY_HEIGHT, WORK_EMPTY_HEIGHT,
       WORK_EMPTY_HEIGHT - 1.5f * std::sqrt(1 - 1 / 2.25f), "erosion next to an empty node pulls the neighbour toward it"},
      {OFFSET_KIND_HORIZONTAL, -1.0f, WORK_EMPTY_HEIGHT, WORK_EMPTY_HEIGHT, WORK_EMPTY_HEIGHT,
       "flat erosion takes the empty neighbour's height"},
      {OFFSET_KIND_HORIZONTAL, 1.0f, 9, 9, 9, "flat growth spreads a peak"},
      {OFFSET_KIND_NORMAL, 0.0f, 9, 9, 5, "amount 0 leaves every height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // At amount 1 the neighbour is exactly on the rim: the flat peak of 9 reaches it, while the
    // ball's lift there is 0 and the node's own 5 + 1 wins. At -1.5 the lift one pitch away is
    // -1.5 * sqrt(1 - 1 / 2.25) = -1.118.
    make_grid(5, 5, 1.0, 0, 0, [&](int col, int row) { return col == 2 && row == 2 ? c.centre : 5.0f; });
    work_save_backup();
    offset_job.kind = c.kind;
    // Amount 0 also counts as done and returns 1.
    EXPECT_EQ(work_offset_all(c.amount), 1);
    EXPECT_FLOAT_EQ(z_at(2, 2), c.expect_centre);
    EXPECT_FLOAT_EQ(z_at(3, 2), c.expect_side);
  }
}

TEST_F(GridTest, OffsetClearsMarksAndLowersTheBottomInward) {
  // The heights climb from 2 in column 0 to 7 in column 5, and each node starts with the same mark
  // byte, so one left uncleared would show.
  make_grid(6, 4, 0.5, 0, 0, [](int c, int) { return 2.0f + c; }, [](int, int) { return uint8_t{0x97}; });
  work_grid.penki_state = 1;
  work_save_backup();
  offset_job.kind = OFFSET_KIND_NORMAL;
  ASSERT_EQ(work_offset_all(-3.0f), 1);
  for (int64_t i = 0; i < work_grid.cell_count; ++i) {
    EXPECT_EQ(work_layers.attr[i], 0);
    EXPECT_EQ(work_layers.line[i], 0);
  }
  EXPECT_EQ(work_grid.penki_state, 0);
  // Column 0 has no lower neighbour and ends at 2 - 3 = -1, below the old bottom of 0. Column 5 is
  // held down by column 0, 2.5 mm away: 2 - 1.658 = 0.342.
  float lowest = *std::min_element(work_layers.z, work_layers.z + work_grid.cell_count);
  float highest = *std::max_element(work_layers.z, work_layers.z + work_grid.cell_count);
  EXPECT_LT(lowest, 0.0f);
  // The limits are compared with a fresh scan of the layer, so a top or bottom left over from
  // before the offset would fail.
  EXPECT_DOUBLE_EQ(work_grid.bottom_z, lowest);
  EXPECT_DOUBLE_EQ(work_grid.min_z, lowest);
  EXPECT_DOUBLE_EQ(work_grid.top_z, highest);
}

TEST_F(GridTest, OffsetWithoutBackupPairUsesACopy) {
  // Cleared before make_grid, so that the grid is set up with the setting already in force.
  work_layers.keep_backup = 0;
  make_grid(9, 7, 0.5, 0, 0, rolling);
  // Taken before the offset, which overwrites the layer; it is the only record of the old heights
  // for the second run.
  std::vector<float> before(work_layers.z, work_layers.z + work_grid.cell_count);
  offset_job.kind = OFFSET_KIND_NORMAL;
  ASSERT_EQ(work_offset_all(1.2f), 1);
  std::vector<float> in_place(work_layers.z, work_layers.z + work_grid.cell_count);
  // The same offset from an explicit copy.
  std::vector<float> out(before.size());
  ASSERT_EQ(work_offset_grid(out.data(), before.data(), 1.2f), 1);
  // Compared exactly, not within a tolerance: both ways must do the same float arithmetic on the
  // same source.
  EXPECT_EQ(in_place, out);
}

TEST_F(GridTest, BufferOffsetIsAlongTheNormalWhateverTheJobKind) {
  make_grid(12, 9, 0.5, 0, 0, rolling);
  std::vector<float> a(work_layers.z, work_layers.z + work_grid.cell_count), b = a, src = a;
  // Set to the flat kind on purpose. Had the buffer offset followed it, the heights would differ
  // from the normal offset made below.
  offset_job.kind = OFFSET_KIND_HORIZONTAL;
  ASSERT_EQ(work_offset_buffer(a.data(), 1.1f), 1);
  offset_job.kind = OFFSET_KIND_NORMAL;
  ASSERT_EQ(work_offset_grid(b.data(), src.data(), 1.1f), 1);
  EXPECT_EQ(a, b);
}

// ---- Threads --------------------------------------------------------------------------------------

TEST_F(GridTest, EveryThreadCountGivesTheSameHeights) {
  // Growth and erosion for both kernels, since each pairing of largest or smallest with ball or
  // flat has to give the same heights however the rows are split.
  struct Case {
    int kind;
    float amount;
  };
  const Case cases[] = {{OFFSET_KIND_NORMAL, 1.1f}, {OFFSET_KIND_NORMAL, -0.9f}, {OFFSET_KIND_HORIZONTAL, 0.7f},
                        {OFFSET_KIND_HORIZONTAL, -1.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    make_grid(53, 47, 0.3, 0, 0, rolling);
    std::vector<float> src(work_layers.z, work_layers.z + work_grid.cell_count);
    offset_job.kind = c.kind;
    // With 0 threads the caller does all rows as a single band; this result is the yardstick for
    // the runs below.
    offset_job.threads = 0;
    std::vector<float> inline_result(src.size());
    ASSERT_EQ(work_offset_grid(inline_result.data(), src.data(), c.amount), 1);
    EXPECT_EQ(offset_job.band.size(), 1u);
    // 47 asks for one row per thread and 200 for more threads than there are rows.
    for (int threads : {1, 2, 4, 8, 47, 200}) {
      SCOPED_TRACE(threads);
      offset_job.threads = threads;
      // Filled with -1 first, so a row that no band wrote shows up in the comparison.
      std::vector<float> out(src.size(), -1);
      ASSERT_EQ(work_offset_grid(out.data(), src.data(), c.amount), 1);
      EXPECT_LE(offset_job.band.size(), 47u) << "never more bands than rows";
      // The bytes are compared, which is stricter than comparing floats: it tells 0 from -0.
      EXPECT_EQ(std::memcmp(out.data(), inline_result.data(), sizeof(float) * out.size()), 0);
    }
  }
}

TEST_F(GridTest, BandsSplitTheRowsEvenly) {
  make_grid(4, 10, 1.0, 0, 0, rolling);
  std::vector<float> src(work_layers.z, work_layers.z + 40), out(40);
  offset_job.threads = 4;
  offset_job.kind = OFFSET_KIND_NORMAL;
  ASSERT_EQ(work_offset_grid(out.data(), src.data(), 1.0f), 1);
  // The bounds follow i * 10 / 4 rounded down: 0, 2, 5, 7, 10. Each band ends where the next
  // begins, so no row is left out or done twice.
  const int32_t first[] = {0, 2, 5, 7}, end[] = {2, 5, 7, 10};
  ASSERT_EQ(offset_job.band.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(offset_job.band[i].first_row, first[i]);
    EXPECT_EQ(offset_job.band[i].end_row, end[i]);
    EXPECT_EQ(offset_job.band[i].rows_done, end[i] - first[i]);
    EXPECT_EQ(offset_job.band[i].is_thread, 1);
  }
  EXPECT_TRUE(offset_job.kernel.empty()) << "the tables live for one call";
}

TEST_F(GridTest, ABandWhoseThreadCannotStartRunsOnTheCaller) {
  make_grid(20, 16, 0.5, 0, 0, rolling);
  std::vector<float> src(work_layers.z, work_layers.z + work_grid.cell_count), a(src.size()), b(src.size());
  offset_job.kind = OFFSET_KIND_NORMAL;
  // The reference is made before the failure is set up, so that it can't be touched by it.
  ASSERT_EQ(work_offset_grid(a.data(), src.data(), 1.4f), 1);
  offset_job.threads = 4;
  // The 2 stands for the second thread start, which is band 1, as the check below shows. The
  // caller must then do that band's rows itself, with the same heights as a result.
  work_offset_fail_thread_start_after(2);
  ASSERT_EQ(work_offset_grid(b.data(), src.data(), 1.4f), 1);
  EXPECT_EQ(offset_job.band[1].is_thread, 0);
  EXPECT_EQ(a, b);
}

TEST_F(GridTest, ProgressCountsEveryNodeOnceInlineAndOnThreads) {
  // Set after SetUp, which turns progress off with the other edit records.
  app_state.progress_on = 1;
  make_grid(30, 21, 0.5, 0, 0, rolling);
  std::vector<float> src(work_layers.z, work_layers.z + work_grid.cell_count), out(src.size());
  for (int threads : {0, 3}) {
    // The count is cleared before each run, so a run has to reach 30 * 21 = 630 by itself.
    progress_state.done = 0;
    offset_job.threads = threads;
    ASSERT_EQ(work_offset_grid(out.data(), src.data(), 1.0f), 1);
    EXPECT_EQ(progress_state.done, 30u * 21u) << threads;
  }
}

// ---- Esc --------------------------------------------------------------------------------------------

namespace {

// Atomic because the bands raise it from their own threads.
std::atomic<int> hook_waits{0};
// Lets each band do its first row, then holds it until the poller has seen
// Esc and asked the bands to stop (at most 10 s, so that a fault cannot hang).
void hold_after_first_row(const OffsetBand* band, int32_t row) {
  // The hook is called before a row is worked on. The first row passes at once; the second waits
  // here, and the band then finds the stop request before it touches that row.
  if (row == band->first_row) return;
  ++hook_waits;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Another thread writes the cancel flag while the bands spin, and the field itself is a plain
  // int32_t, so it has to be read through an atomic_ref.
  while (!std::atomic_ref<int32_t>(offset_job.cancel).load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST_F(GridTest, EscStopsEveryBandAtItsNextRow) {
  make_grid(10, 12, 1.0, 0, 0, rolling, [](int, int) { return uint8_t{CELL_PENKI}; });
  work_save_backup();
  GridSnapshot before = take_snapshot();
  offset_job.kind = OFFSET_KIND_NORMAL;
  offset_job.threads = 3;  // bands of rows 0-3, 4-7, 8-11
  // The counter outlives a test, so it starts again from 0 here.
  hook_waits = 0;
  work_offset_row_hook = hold_after_first_row;
  plat_set_key_state(PLAT_VK_ESCAPE, true);
  EXPECT_EQ(work_offset_all(2.0f), 0);
  // The key is released before the reference run further down, which would otherwise stop after
  // its first row as well.
  plat_set_key_state(PLAT_VK_ESCAPE, false);
  // One wait for each of the three bands; a higher count would mean that a band went on to a third
  // row.
  EXPECT_EQ(hook_waits.load(), 3);
  // Rows 0, 4 and 8 are offset, the rest keep their heights and marks.
  std::vector<float> full(before.z.size());
  offset_job.threads = 0;
  // The hook comes off as well, or the inline run would sit at its second row until the time
  // limit.
  work_offset_row_hook = nullptr;
  ASSERT_EQ(work_offset_grid(full.data(), before.z.data(), 2.0f), 1);
  for (int row = 0; row < 12; ++row) {
    // With four rows to a band, the first rows of the bands are those divisible by 4.
    bool done = row % 4 == 0;
    for (int c = 0; c < 10; ++c) {
      int64_t k = row * 10 + c;
      EXPECT_EQ(work_layers.z[k], done ? full[k] : before.z[k]) << c << "," << row;
      // Marks are cleared together with the heights of a row, so a stopped offset leaves no row
      // offset but still marked.
      EXPECT_EQ(work_layers.attr[k], done ? 0 : CELL_PENKI);
    }
  }
  EXPECT_EQ(work_grid.penki_state, 2) << "the rows not reached keep their marks";
  // The swap must bring back heights, marks, limits and paint state, even though only part of the
  // rows was changed.
  work_swap_backup();
  expect_same_grid(take_snapshot(), before);
}

TEST_F(GridTest, EscStopsTheInlineOffsetAfterTheRowInHand) {
  make_grid(6, 5, 1.0, 0, 0, rolling);
  work_save_backup();
  GridSnapshot before = take_snapshot();
  offset_job.kind = OFFSET_KIND_NORMAL;
  plat_set_key_state(PLAT_VK_ESCAPE, true);
  EXPECT_EQ(work_offset_all(1.0f), 0);
  plat_set_key_state(PLAT_VK_ESCAPE, false);
  // The key is down from the start and one row is still done, so Esc is looked at after a row, not
  // before the first.
  EXPECT_EQ(offset_job.band[0].rows_done, 1);
  // Row 0 is left out because it has already been offset.
  for (int row = 1; row < 5; ++row)
    for (int c = 0; c < 6; ++c) EXPECT_EQ(z_at(c, row), before.z[row * 6 + c]);
}

TEST_F(GridTest, EscIsIgnoredInAutomaticMode) {
  make_grid(6, 5, 1.0, 0, 0, rolling);
  work_save_backup();
  app_state.automatic_mode = 1;
  // The key stays down for the whole test; TearDown releases it and switches automatic mode off
  // again.
  plat_set_key_state(PLAT_VK_ESCAPE, true);
  for (int threads : {0, 2}) {
    offset_job.threads = threads;
    EXPECT_EQ(work_offset_all(1.0f), 1) << threads;
  }
  offset_job.amount = 1;
  offset_job.kind = 1;
  EXPECT_EQ(work_offset_from_painted(), 1);
}

TEST_F(GridTest, EscStopsThePaintedOffsets) {
  make_grid(5, 5, 1.0, 0, 0, [](int, int) { return 0.0f; },
            [](int c, int r) { return static_cast<uint8_t>(c == 2 && r == 2 ? CELL_PENKI : 0); });
  work_save_backup();
  GridSnapshot before = take_snapshot();
  offset_job.kind = OFFSET_KIND_NORMAL;
  // Left to finish, the offset would raise the seed at (2, 2) to 2, so unchanged heights prove
  // that it stopped in time.
  offset_job.amount = 2;
  plat_set_key_state(PLAT_VK_ESCAPE, true);
  EXPECT_EQ(work_offset_from_painted(), 0);  // stopped after the first row, before the seed's row
  plat_set_key_state(PLAT_VK_ESCAPE, false);
  EXPECT_EQ(take_snapshot().z, before.z);
}

// ---- Painted scopes -----------------------------------------------------------------------------------

TEST_F(GridTest, PaintedOffsetTable) {
  // Row 3 has two painted nodes, (3, 3) and (4, 3). With the ball at amount 2, node (4, 4) gets
  // sqrt 3 from (4, 3), one pitch away, which beats 1.414 from (3, 3); node (3, 5) is on the rim
  // of (3, 3), where the lift is 0.
  struct Case {
    int kind;
    float amount;
    bool only_painted;
    float seed;   // height of the seed (3, 3); the floor is 0
    // Expected heights at (3, 3), (4, 3), (4, 4), (5, 3), (3, 5); (4, 3) is painted too.
    float z[5];
    // The ball offsets clear the marks of the painted nodes and leave state 0; the flat ones keep
    // them and leave 2.
    int penki_after;
    const char* what;
  };
  const float s3 = std::sqrt(3.0f);
  const Case cases[] = {
      {OFFSET_KIND_NORMAL, 2, false, 0, {2, 2, s3, s3, 0}, 0, "seeded ball: every node within reach"},
      {OFFSET_KIND_NORMAL, 2, true, 0, {2, 2, 0, 0, 0}, 0, "painted only: (4, 4) is not painted"},
      {OFFSET_KIND_NORMAL, -2, false, 0, {-2, -2, -s3, -s3, 0}, 0, "seeded erosion"},
      {OFFSET_KIND_NORMAL, 1.5f, false, 0, {1.5f, 1.5f, 1.5f * std::sqrt(1 - 1 / 2.25f), 1.5f * std::sqrt(1 - 1 / 2.25f), 0},
       0, "reach 1.5: one node a side, the diagonals included"},
      {OFFSET_KIND_HORIZONTAL, 2, false, 5, {5, 5, 5, 5, 5}, 2, "flat: the seed's height spreads over the disc"},
      {OFFSET_KIND_HORIZONTAL, 2, true, 5, {5, 5, 0, 0, 0}, 2, "flat, painted only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_grid(9, 9, 1.0, 0, 0, [&](int col, int row) { return col == 3 && row == 3 ? c.seed : 0.0f; },
              [](int col, int row) {
                // Each node carries 0x06 beside the paint mark, so the check at (8, 8) can tell
                // that a node out of reach keeps its other bits.
                return static_cast<uint8_t>((row == 3 && (col == 3 || col == 4)) ? CELL_PENKI | 0x06 : 0x06);
              });
    work_grid.penki_state = 2;
    work_save_backup();
    offset_job.kind = c.kind;
    offset_job.amount = c.amount;
    // Both calls use the kind and amount in offset_job; they differ in which nodes may change, the
    // painted ones alone or those around them too.
    ASSERT_EQ(c.only_painted ? work_offset_painted() : work_offset_from_painted(), 1);
    const int at[5][2] = {{3, 3}, {4, 3}, {4, 4}, {5, 3}, {3, 5}};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(z_at(at[i][0], at[i][1]), c.z[i], 1e-6) << i;
    EXPECT_EQ(z_at(8, 8), 0.0f) << "out of reach";
    EXPECT_EQ(attr_at(8, 8), 0x06);
    EXPECT_EQ(work_grid.penki_state, c.penki_after) << "the marks that remain decide";
  }
}

// ---- Z shifts -------------------------------------------------------------------------------------------

TEST_F(GridTest, ZShiftTable) {
  // Node 0 starts at 1 and node 1 at 5. Moving all by -3 gives -2 and 2, so the top falls to 2 and
  // the bottom to -2. Moving up leaves the bottom at 0, as the lowest height, 4, is above it.
  struct Case {
    float amount;
    bool painted;
    float z[3];  // nodes 0 (painted), 1, 2 (empty)
    double top, bottom;
    const char* what;
  };
  const Case cases[] = {
      {3, false, {4, 8, WORK_EMPTY_HEIGHT}, 8, 0, "up: top follows, the empty node stays"},
      {-3, false, {-2, 2, WORK_EMPTY_HEIGHT}, 2, -2, "down: top recomputed, bottom lowered"},
      {3, true, {4, 5, WORK_EMPTY_HEIGHT}, 5, 0, "painted only"},
      {-3, true, {-2, 5, WORK_EMPTY_HEIGHT}, 5, -2, "painted only, down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float h[3] = {1, 5, WORK_EMPTY_HEIGHT};
    make_grid(3, 1, 1.0, 0, 0, [&](int col, int) { return h[col]; },
              [](int col, int) { return static_cast<uint8_t>(col == 0 ? CELL_PENKI : 0x20); });
    work_grid.top_z = 5;
    work_save_backup();
    offset_job.amount = c.amount;
    if (c.painted) work_shift_painted_z();
    else work_shift_z();
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(work_layers.z[i], c.z[i]) << i;
    EXPECT_EQ(work_layers.attr[0], 0);
    // The painted shift leaves the unpainted node's byte alone; the shift of all nodes clears it.
    EXPECT_EQ(work_layers.attr[1], c.painted ? 0x20 : 0);
    EXPECT_DOUBLE_EQ(work_grid.top_z, c.top);
    EXPECT_DOUBLE_EQ(work_grid.bottom_z, c.bottom);
    EXPECT_EQ(work_grid.penki_state, 0);
  }
}

// ---- Mode codes ------------------------------------------------------------------------------------------

TEST_F(GridTest, OffsetModeCodesChooseKindAndScope) {
  // The one painted node is (6, 6), far beyond a reach of 1 from (0, 0), so the far node rises
  // only if the code covers all nodes and its kind adds height.
  struct Case {
    int code, kind;
    float z_unpainted_far;  // node (0, 0), painted nothing near, after +1
    const char* what;
  };
  const Case cases[] = {
      {OFFSET_N_ALL, OFFSET_KIND_NORMAL, 1, "1: all nodes along the normal"},
      {OFFSET_N_PAINTED, OFFSET_KIND_NORMAL, 0, "2: painted nodes"},
      {OFFSET_N_FROM_PAINTED, OFFSET_KIND_NORMAL, 0, "3: around the painted nodes"},
      {OFFSET_Z_ALL, OFFSET_KIND_Z, 1, "11: Z shift"},
      {OFFSET_Z_PAINTED, OFFSET_KIND_Z, 0, "12: painted Z shift"},
      {OFFSET_H_ALL, OFFSET_KIND_HORIZONTAL, 0, "21: flat over a flat floor changes nothing"},
      {OFFSET_H_PAINTED, OFFSET_KIND_HORIZONTAL, 0, "22"},
      {OFFSET_H_FROM_PAINTED, OFFSET_KIND_HORIZONTAL, 0, "23"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_grid(8, 8, 1.0, 0, 0, [](int, int) { return 0.0f; },
              [](int col, int row) { return static_cast<uint8_t>(col == 6 && row == 6 ? CELL_PENKI : 0); });
    work_save_backup();
    offset_job.amount = 1;
    EXPECT_EQ(work_offset_mode_kind(c.code), c.kind);
    ASSERT_EQ(work_offset_by_mode(c.code), 1);
    // The kind isn't set before the call: the mode code alone has to put it into offset_job.
    EXPECT_EQ(offset_job.kind, c.kind);
    EXPECT_FLOAT_EQ(z_at(0, 0), c.z_unpainted_far);
  }
  // Codes next to and between the three groups. 13 is among them because the Z shifts have no form
  // that works around the painted nodes.
  for (int code : {0, 4, 10, 13, 20, 24, 31, -1}) {
    EXPECT_EQ(work_offset_mode_kind(code), 0) << code;
    EXPECT_EQ(work_offset_by_mode(code), 0) << code;
  }
}

// ---- Degenerate input ---------------------------------------------------------------------------------------

TEST_F(GridTest, DegenerateOffsetsNeverFailBadly) {
  // 1e30 squared overflows a float and 1e-30 squared becomes 0 in one, so the reach has to survive
  // both ends; 1e6 covers the grid many times over.
  const float amounts[] = {0.0f, -1.0f, 1.0f, 1e6f, -1e6f, 1e30f, -1e30f, 1e-30f};
  // The braces turn the constants into plain int, so the list has one element type. Kind 0 must
  // get through as well.
  for (int kind : {int{OFFSET_KIND_NORMAL}, int{OFFSET_KIND_HORIZONTAL}, 0}) {
    for (float a : amounts) {
      // Too many threads and a negative count must both end with no more bands than the two rows.
      for (int threads : {0, 1, 8, 100000, -5}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " amount " << a << " threads " << threads);
        make_grid(2, 2, 0.5, 0, 0, [](int c, int r) { return static_cast<float>(c + 2 * r); });
        work_save_backup();
        offset_job.kind = kind;
        offset_job.threads = threads;
        ASSERT_EQ(work_offset_all(a), 1);
        EXPECT_LE(offset_job.band.size(), 2u);
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(std::isnan(work_layers.z[i])) << i;
        // These run on heights the first offset has already changed, and their results aren't
        // checked: they only have to return. The grid is made anew for the next combination.
        offset_job.amount = a;
        work_offset_from_painted();
        work_offset_painted();
        work_shift_z();
      }
    }
  }
}

TEST_F(GridTest, OffsetsThatCannotBeDoneLeaveTheWork) {
  make_grid(4, 3, 1.0, 0, 0, rolling);
  work_save_backup();
  GridSnapshot before = take_snapshot();
  offset_job.kind = OFFSET_KIND_NORMAL;
  // An amount that isn't finite is refused by the full offset with 0. The painted offset reports 1
  // here and the shift reports nothing, but neither may alter the grid.
  for (float a : {std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
    EXPECT_EQ(work_offset_all(a), 0);
    offset_job.amount = a;
    EXPECT_EQ(work_offset_from_painted(), 1);
    work_shift_z();
  }
  // The reach is measured in pitches, so a pitch of 0 would mean dividing by zero.
  work_grid.pitch = 0;
  EXPECT_EQ(work_offset_all(1.0f), 0);
  EXPECT_EQ(work_offset_buffer(work_layers.z, 1.0f), 0);
  // Put back so that the refusals below come from their own cause, and so that the grid is whole
  // for the comparison.
  work_grid.pitch = 1.0;
  // Source and destination may not overlap.
  EXPECT_EQ(work_offset_grid(work_layers.z, work_layers.z + 1, 1.0f), 0);
  EXPECT_EQ(work_offset_grid(nullptr, work_layers.z, 1.0f), 0);
  // Compared before the grids are freed, because the snapshot reads the layers.
  expect_same_grid(take_snapshot(), before);
  work_free_grids();
  EXPECT_EQ(work_offset_all(1.0f), 0);
  // With no grid at all the full offset returns 0 but the painted one returns 1, so a caller can't
  // take 1 as a sign that heights changed.
  EXPECT_EQ(work_offset_painted(), 1);
  work_shift_painted_z();
}
