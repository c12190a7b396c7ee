// The ball's sweep along one axis with a change of height: the runs swept
// by whole sections (with AVX2 where the processor has it, and without) give
// the same grid, byte for byte in every layer, and the same counts as the
// node-by-node walk, for moves along +X, -X, +Y and -Y, descending and
// ascending, plunges, ends inside and outside the grid, over rough and
// smooth tops and over nodes that already lie on the envelope. Along Y the
// columns are swept side by side in groups; the setting that hands part of
// each group back to the single-column code shows that a lane left out of a
// group is left untouched by it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/work/work_test_util.h"
#include "work/cut_swept.h"

namespace {

struct AxisMove {
  double d;  // ball diameter
  double s[3], e[3];
};

struct Sweep {
  std::vector<float> z;
  std::vector<uint8_t> attr;
  std::vector<int32_t> line;
  int64_t visited = 0;
  int cut = 0, watch_hit = 0;
  bool operator==(const Sweep& o) const {
    return z == o.z && attr == o.attr && line == o.line && visited == o.visited && cut == o.cut &&
           watch_hit == o.watch_hit;
  }
};

// Restores the vector switch whatever a test leaves it at.
struct VectorSetting {
  int saved = cut_swept_vector;
  ~VectorSetting() { cut_swept_vector = saved; }
};

enum Top { ROUGH, SMOOTH, FLAT, DEEP };

class SweptBallAxisTest : public WorkTest {
 protected:
  // A fresh block with the given top (the same for the same seed).
  void setup(Top top, unsigned seed) {
    make_block(121, 101, 0.1, 10);
    work_layers.keep_lines = 1;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> depth(0.0f, 4.0f);
    for (int32_t row = 0; row < work_grid.ny; ++row)
      for (int32_t col = 0; col < work_grid.nx; ++col) {
        const int64_t i = static_cast<int64_t>(row) * work_grid.nx + col;
        const double X = col * 0.1, Y = row * 0.1;
        float z = 10;
        if (top == ROUGH) z = 10 - depth(rng);
        if (top == SMOOTH) z = static_cast<float>(8 + 1.5 * std::sin(X / 2.3) * std::cos(Y / 1.7));
        if (top == DEEP) z = 10 - 3 * depth(rng);  // many nodes below the envelope
        work_layers.z[i] = z;
      }
    work_grid.watched_node = work_grid.cell_count + 1;
  }
  // Sweeps m on this thread with the given setting of the vector switch:
  // whole, or (band > 0) by bands of that many rows, one after the other.
  Sweep sweep(const AxisMove& m, int setting, int band = 0) {
    cut_swept_vector = setting;
    put_tool(1, TOOL_BALL, m.d);
    select(1);
    CutMoveInfo& mv = cut_move_info;
    mv = CutMoveInfo{};
    const int axes[3] = {0, 1, 2};
    std::memcpy(mv.plane_axes, axes, sizeof mv.plane_axes);
    mv.plane = 17;
    mv.motion = CUT_MOTION_LINEAR;
    mv.line_no = 7;
    std::memcpy(mv.move_start, m.s, sizeof m.s);
    std::memcpy(mv.move_end, m.e, sizeof m.e);
    const WorkGrid& g = work_grid;
    SweptMove sm;
    Sweep out;
    if (cut_sweep_prepare(sm, work_layers.z, work_layers.attr, work_layers.line, g.nx, g.ny, g.last_col, g.last_row,
                          g.pitch, 3) == 1) {
      EXPECT_EQ(sm.kind, SweptMove::BALL_AXIS);
      CutSliceResult res;
      cut_reset_slice_from(&res, ToolNeedStats{});
      sm.x.band = true;
      sm.x.res = &res;
      if (band <= 0) {
        EXPECT_EQ(cut_sweep_prepared(sm), 0);
      } else {
        for (int32_t lo = 0; lo < g.ny; lo += band) {
          SweptMove part = sm;
          part.x.band_lo = lo;
          part.x.band_hi = std::min(lo + band - 1, g.ny - 1);
          EXPECT_EQ(cut_sweep_prepared(part), 0);
        }
      }
      out.visited = res.nodes_visited;
      out.cut = res.cut;
      out.watch_hit = res.watch_hit;
    }
    const size_t n = static_cast<size_t>(work_grid.cell_count);
    out.z.assign(work_layers.z, work_layers.z + n);
    out.attr.assign(work_layers.attr, work_layers.attr + n);
    out.line.assign(work_layers.line, work_layers.line + n);
    return out;
  }
  // The move swept twice in a row (the second time over nodes on its own
  // envelope) with each setting, on the same top: all the same.
  // watched: the index of the watched node (none when negative), at_height:
  // the watch fires only while the node keeps the height it has at the start.
  // Returns the walk's first sweep.
  Sweep compare(const AxisMove& m, Top top, unsigned seed, int band = 0, int64_t watched = -1,
                bool at_height = false) {
    Sweep first[4], second[4];
    for (int setting = 0; setting < 4; ++setting) {
      setup(top, seed);
      if (watched >= 0) {
        work_grid.watched_node = watched;
        work_grid.watch_at_height = at_height ? 1 : 0;
        work_grid.watched_height = work_layers.z[watched];
      }
      first[setting] = sweep(m, setting, band);
      second[setting] = sweep(m, setting, band);
    }
    for (int setting = 1; setting < 4; ++setting) {
      SCOPED_TRACE(setting);
      EXPECT_TRUE(first[setting] == first[0]);
      EXPECT_TRUE(second[setting] == second[0]);
    }
    EXPECT_EQ(second[0].visited, 0);
    return first[0];
  }
};

}  // namespace

TEST_F(SweptBallAxisTest, WholeSectionsGiveTheNodeWalk) {
  VectorSetting keep;
  const AxisMove moves[] = {
      {6, {2, 5, 9}, {10, 5, 6}},          // down along +X
      {6, {10, 5, 9}, {2, 5, 6}},          // down along -X
      {6, {2, 5, 6}, {10, 5, 9}},          // up along +X
      {6, {10, 5, 6}, {2, 5, 9}},          // up along -X
      {6, {6, 1, 9}, {6, 9, 6}},           // down along +Y
      {6, {6, 9, 9}, {6, 1, 6}},           // down along -Y
      {6, {6, 1, 6}, {6, 9, 9}},           // up along +Y
      {6, {6, 9, 6}, {6, 1, 9}},           // up along -Y
      {6, {6, 5, 9}, {6, 5, 6.5}},         // plunge
      {6, {6, 5, 6.5}, {6, 5, 9}},         // lift
      {4, {-3, 2, 9}, {15, 2, 7}},         // both ends outside the grid along X
      {4, {9, -4, 7}, {9, 14, 8.5}},       // both ends outside along Y
      {3, {11.5, 0.5, 8}, {20, 0.5, 6}},   // into the corner and out
      {10, {0, 9.8, 9.5}, {11.9, 9.8, 5}}, // a large ball along the last rows
      {2, {3, 4.05, 8.7}, {3.3, 4.05, 8.2}},    // steep and short
      {6, {1, 7.33, 8.01}, {11, 7.33, 8}},      // nearly level
      {6, {5.55, 2.2, 8.01}, {5.55, 8.8, 8}},   // nearly level along Y
      {0.8, {0.05, 3, 9.3}, {0.05, 7, 8.4}},    // a small ball on the first columns
  };
  const Top tops[] = {ROUGH, SMOOTH, FLAT, DEEP};
  for (const Top top : tops)
    for (size_t i = 0; i < sizeof moves / sizeof moves[0]; ++i) {
      SCOPED_TRACE("top " + std::to_string(top) + " move " + std::to_string(i));
      compare(moves[i], top, 11 + static_cast<unsigned>(i));
    }
}

TEST_F(SweptBallAxisTest, RandomMovesGiveTheNodeWalk) {
  VectorSetting keep;
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> pos(-2.0, 14.0), height(5.0, 10.5), diam(0.5, 9.0);
  std::uniform_int_distribution<int> pick(0, 3);
  for (int k = 0; k < 150; ++k) {
    AxisMove m{diam(rng), {pos(rng), pos(rng), height(rng)}, {0, 0, height(rng)}};
    // Along X or along Y; now and then a plunge, or from a grid node.
    if (k % 5 == 0) m.s[0] = std::round(m.s[0] * 10) / 10, m.s[1] = std::round(m.s[1] * 10) / 10;
    const int how = pick(rng);
    if (how == 0) m.e[0] = m.s[0], m.e[1] = pos(rng);
    else m.e[0] = pos(rng), m.e[1] = m.s[1];
    if (how == 3) m.e[0] = m.s[0], m.e[1] = m.s[1];
    if (m.e[2] == m.s[2]) m.e[2] -= 0.5;
    SCOPED_TRACE(k);
    compare(m, static_cast<Top>(k % 4), 100 + static_cast<unsigned>(k));
  }
}

// Along Y the columns are swept side by side: moves whose sections span
// fewer columns than one group and many, next to the first and the last
// columns, centred on a node and between nodes, and the same moves swept
// by bands of rows (runs clipped to a band, of one row too).
TEST_F(SweptBallAxisTest, ColumnsAlongYGiveTheNodeWalk) {
  VectorSetting keep;
  const AxisMove moves[] = {
      {6, {6, 1, 9}, {6, 9, 6}},             // down along +Y
      {6, {6.03, 9, 9}, {6.03, 1, 6}},       // down along -Y, between nodes
      {6, {6, 1, 6}, {6, 9, 9}},             // up along +Y
      {6, {5.97, 9, 6}, {5.97, 1, 9}},       // up along -Y
      {0.5, {4, 2, 9}, {4, 8, 7}},           // a section of a few columns
      {0.75, {4.01, 8, 9}, {4.01, 2, 6}},    // fewer than a group, between nodes
      {1.6, {7, 0, 9}, {7, 10, 7.5}},        // about one group of columns
      {5, {0.3, -1, 9.2}, {0.3, 11, 6.5}},   // over the first column
      {5, {11.8, 11, 9.2}, {11.8, -1, 7}},   // over the last column
      {9, {6, 3, 9.5}, {6, 7, 5}},           // steep, a large ball
      {7, {6.02, 0.5, 8.3}, {6.02, 9.5, 8.29}},  // nearly level
      {4, {3, 5, 6}, {3, 5.1, 9}},           // nearly a lift
  };
  const Top tops[] = {ROUGH, SMOOTH, FLAT, DEEP};
  for (const int band : {0, 1, 5, 13})
    for (const Top top : tops)
      for (size_t i = 0; i < sizeof moves / sizeof moves[0]; ++i) {
        SCOPED_TRACE("band " + std::to_string(band) + " top " + std::to_string(top) + " move " + std::to_string(i));
        compare(moves[i], top, 31 + static_cast<unsigned>(i), band);
      }
}

// A watched node under a move along Y (in the middle of the section, at its
// side, on the move's first or last rows): it is hit or not as in the walk.
TEST_F(SweptBallAxisTest, WatchedNodeAlongYGivesTheNodeWalk) {
  VectorSetting keep;
  const AxisMove moves[] = {
      {6, {6, 1, 9}, {6, 9, 6}},
      {6, {6, 9, 6}, {6, 1, 9}},
      {2, {3.02, 2, 8.5}, {3.02, 8, 7}},
  };
  const int nx = 121;
  const int64_t nodes[] = {50 * nx + 60, 50 * nx + 61, 50 * nx + 67, 20 * nx + 58, 88 * nx + 33, 50 * nx + 29,
                           10 * nx + 60, 95 * nx + 60};
  for (size_t i = 0; i < sizeof moves / sizeof moves[0]; ++i)
    for (const int64_t node : nodes)
      for (const bool at_height : {false, true}) {
        SCOPED_TRACE("move " + std::to_string(i) + " node " + std::to_string(node) + " at height " +
                     std::to_string(at_height));
        const Sweep rough = compare(moves[i], ROUGH, 77 + static_cast<unsigned>(i), 0, node, at_height);
        compare(moves[i], SMOOTH, 77 + static_cast<unsigned>(i), 7, node, at_height);
        // The node under the ball's path is cut, and so watched.
        if (i < 2 && node == nodes[0]) {
          EXPECT_EQ(rough.watch_hit, 1);
        }
      }
}

// The index range of a sweep's rows and columns: the same as from the
// library's ceil and floor, for bounds on and beside the nodes, negative,
// huge and not numbers.
TEST(SweptRange, RoundsLikeTheLibrary) {
  auto expected = [](double lo, double hi, double p, int32_t last, int32_t* first, int32_t* end) {
    const double a = std::ceil(lo / p), b = std::floor(hi / p);
    if (!(a <= last) || !(b >= 0) || !(a <= b)) return 0;
    *first = a < 0 ? 0 : static_cast<int32_t>(a);
    *end = b > last ? last : static_cast<int32_t>(b);
    return 1;
  };
  std::vector<double> values = {0.0, -0.0, 1e-300, -1e-300, 0.05, -0.05, 0.1, -0.1, 2.5, -2.5, 3.0, -3.0, 7.15,
                                1e15, -1e15, 4503599627370495.5, 4503599627370497.0, -4503599627370497.0, 1e300,
                                -1e300, HUGE_VAL, -HUGE_VAL, std::nan("")};
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> any(-30.0, 30.0);
  for (int i = 0; i < 400; ++i) {
    const double v = any(rng);
    values.push_back(v);
    values.push_back(std::round(v * 20) / 20);  // on a node of pitch 0.05
    values.push_back(std::nextafter(std::round(v * 20) / 20, 1e9));
    values.push_back(std::nextafter(std::round(v * 20) / 20, -1e9));
  }
  for (const double p : {0.05, 0.1, 0.02, 1.0})
    for (size_t i = 0; i < values.size(); ++i) {
      const double lo = values[i], hi = values[(i * 7 + 3) % values.size()];
      int32_t f = -7, e = -7, ef = -7, ee = -7;
      const int got = cut_sweep_range(lo, hi, p, 600, &f, &e), want = expected(lo, hi, p, 600, &ef, &ee);
      ASSERT_EQ(got, want) << lo << " " << hi << " " << p;
      if (want) {
        EXPECT_EQ(f, ef) << lo << " " << p;
        EXPECT_EQ(e, ee) << hi << " " << p;
      }
    }
}
