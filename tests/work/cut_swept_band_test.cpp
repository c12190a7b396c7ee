// The swept kernel by bands of rows: every case swept whole and swept as
// the union of bands (random splits of the rows, each band on its own) gives
// the same grid, byte for byte in every layer, and the same results; a band
// writes only the nodes of its own rows, and no node outside the move's box
// is written.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/work/work_test_util.h"
#include "work/cut_swept.h"

namespace {

// Sweeps a set of straight and arc tool moves over a seeded rough block, first whole and then in
// bands of rows, and compares the outcomes exactly. The fixture rebuilds the same block, tool and
// move before each pass, because a sweep changes the shared work layers in place. A pass then
// prepares the move once, sweeps it or its bands, and merges what the bands report. Snapshots
// taken around the sweeps show which nodes changed.
struct BandMove {
  const char* name;
  int kind;         // tool kind
  double d;         // tool diameter
  int motion;       // CUT_MOTION_*
  int plane;        // 17, 18 or 19
  double s[3], e[3];
  // Left at zero for straight moves. The sweep is a positive angle in radians for both senses of
  // rotation; the motion gives the sense.
  double centre[3], radius, sweep;
  bool holder;      // a holder that dips into the work (contacts and marks)
};

struct Grid {
  std::vector<float> z;
  std::vector<uint8_t> attr;
  std::vector<int32_t> line;
  // There is no tolerance: a single differing node in one layer makes two grids unequal.
  bool operator==(const Grid& o) const { return z == o.z && attr == o.attr && line == o.line; }
};

class SweptBandTest : public WorkTest {
 protected:
  void setup(const BandMove& m) {
    make_block(121, 101, 0.2, 10);
    work_layers.keep_lines = 1;
    // A rough top: every case meets nodes above and below its envelope.
    std::mt19937 rng(7);
    // The fixed seed gives the same surface on each call, with heights between 7 and 10. Whole and
    // banded passes can be compared only because they start from it.
    std::uniform_real_distribution<float> depth(0.0f, 3.0f);
    for (int64_t i = 0; i < work_grid.cell_count; ++i) work_layers.z[i] = 10 - depth(rng);
    ToolRecord& t = put_tool(1, m.kind, m.d);
    // The holder cases run with the tip at Z1, so a stick-out of 7 puts the holder's bottom at Z8,
    // within the surface's 7 to 10. Its radius of 6 reaches well past the tool's radius of 2.
    if (m.holder) {
      t.effective_length = 6;
      tool_table.length[1] = ToolLengthRecord{};
      tool_table.length[1].stick_out = 7;
      ArborRecord& a = tool_table.arbor[1];
      a = ArborRecord{};
      a.defined = 1, a.count = 1, a.diameter[0] = 12, a.length[0] = 20;
    }
    select(1);
    run_state.arbor_check = m.holder ? 3 : 0;
    // Rows are picked by plane number less 17, so plane 18 takes {2, 0, 1}: Z first, X second and
    // Y as the normal.
    const int axes[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    CutMoveInfo& mv = cut_move_info;
    // Clears the previous case first, since a straight move does not fill the arc fields below.
    mv = CutMoveInfo{};
    std::memcpy(mv.plane_axes, axes[m.plane - 17], sizeof mv.plane_axes);
    mv.plane = m.plane;
    mv.motion = m.motion;
    mv.line_no = 5;
    std::memcpy(mv.move_start, m.s, sizeof m.s);
    std::memcpy(mv.move_end, m.e, sizeof m.e);
    if (m.motion != CUT_MOTION_LINEAR) {
      std::memcpy(mv.move_centre, m.centre, sizeof m.centre);
      mv.arc_start_radius = mv.arc_end_radius = m.radius;
      mv.arc_sweep = m.sweep;
      for (int i = 0; i < 3; ++i) {
        // Dividing by the radius gives unit vectors and needs a radius other than zero, which the
        // arc cases have. The XY arc from X17 around X12 with radius 5 starts at (1, 0, 0).
        mv.arc_start_dir[i] = (m.s[i] - m.centre[i]) / m.radius;
        mv.arc_end_dir[i] = (m.e[i] - m.centre[i]) / m.radius;
      }
    }
  }
  // Copies the layers, so a snapshot keeps its values while later sweeps write the work grid.
  Grid grid() const {
    const size_t n = static_cast<size_t>(work_grid.cell_count);
    return {std::vector<float>(work_layers.z, work_layers.z + n),
            std::vector<uint8_t>(work_layers.attr, work_layers.attr + n),
            std::vector<int32_t>(work_layers.line, work_layers.line + n)};
  }
  int prepare(SweptMove& sm) {
    const WorkGrid& g = work_grid;
    return cut_sweep_prepare(sm, work_layers.z, work_layers.attr, work_layers.line, g.nx, g.ny, g.last_col,
                             g.last_row, g.pitch, 3);
  }
};

// What a sweep's results say, merged over its bands.
struct Merged {
  int cut = 0, taper = 0, arbor = 0;
  int64_t visited = 0;
  std::vector<int64_t> marks;
  // These starting values stay when no band has a contact, so two sweeps without contact compare
  // equal.
  double min_radius = 1e9, max_radius = -1;
  // The order of marks counts here, so both sides must be sorted first. The summed visits also
  // catch a node that two bands visit or that none does.
  bool operator==(const Merged& o) const {
    return cut == o.cut && taper == o.taper && arbor == o.arbor && visited == o.visited && marks == o.marks &&
           min_radius == o.min_radius && max_radius == o.max_radius;
  }
  void add(const CutSliceResult& r) {
    cut |= r.cut, taper |= r.taper_hit, arbor |= r.arbor_hit;
    visited += r.nodes_visited;
    marks.insert(marks.end(), r.marks.begin(), r.marks.end());
    // Radii are merged only from a slice with a contact. Minimum and maximum do not depend on the
    // order of the bands, so exact equality holds for them.
    if (r.contact) min_radius = std::min(min_radius, r.min_radius), max_radius = std::max(max_radius, r.max_radius);
  }
};

}  // namespace

TEST_F(SweptBandTest, BandsOfRowsGiveTheWholeSweep) {
  const double pi = 3.141592653589793;
  const BandMove moves[] = {
      {"flat along +X", TOOL_FLAT, 4, CUT_MOTION_LINEAR, 17, {3, 10, 8}, {20, 10, 8}, {}, 0, 0, false},
      {"flat along -Y", TOOL_FLAT, 4, CUT_MOTION_LINEAR, 17, {12, 18, 8}, {12, 2, 8}, {}, 0, 0, false},
      {"flat along +Y in a holder", TOOL_FLAT, 4, CUT_MOTION_LINEAR, 17, {12, 2, 1}, {12, 18, 1}, {}, 0, 0, true},
      {"flat oblique in a holder", TOOL_FLAT, 4, CUT_MOTION_LINEAR, 17, {3, 4, 1}, {20, 16, 1}, {}, 0, 0, true},
      {"ball down along +X", TOOL_BALL, 6, CUT_MOTION_LINEAR, 17, {3, 10, 9}, {20, 10, 6}, {}, 0, 0, false},
      {"ball up along -X", TOOL_BALL, 6, CUT_MOTION_LINEAR, 17, {20, 10, 6}, {3, 10, 9}, {}, 0, 0, false},
      {"ball down along +Y", TOOL_BALL, 6, CUT_MOTION_LINEAR, 17, {12, 2, 9}, {12, 18, 6}, {}, 0, 0, false},
      {"ball down along -Y", TOOL_BALL, 6, CUT_MOTION_LINEAR, 17, {12, 18, 9}, {12, 2, 6}, {}, 0, 0, false},
      {"ball up along +Y", TOOL_BALL, 6, CUT_MOTION_LINEAR, 17, {12, 2, 6}, {12, 18, 9}, {}, 0, 0, false},
      {"ball up along -Y", TOOL_BALL, 6, CUT_MOTION_LINEAR, 17, {12, 18, 6}, {12, 2, 9}, {}, 0, 0, false},
      {"ball plunge", TOOL_BALL, 6, CUT_MOTION_LINEAR, 17, {12, 10, 9}, {12, 10, 6}, {}, 0, 0, false},
      {"ball oblique down", TOOL_BALL, 6, CUT_MOTION_LINEAR, 17, {3, 4, 9}, {20, 16, 6}, {}, 0, 0, false},
      {"ball oblique up", TOOL_BALL, 6, CUT_MOTION_LINEAR, 17, {20, 4, 6}, {4, 16, 9}, {}, 0, 0, false},
      {"flat XY arc in a holder", TOOL_FLAT, 4, CUT_MOTION_ARC_CCW, 17, {17, 10, 1},
       {12 + 5 * std::cos(3.0), 10 + 5 * std::sin(3.0), 1}, {12, 10, 1}, 5, 3, true},
      {"ball ZX upper arc", TOOL_BALL, 6, CUT_MOTION_ARC_CW, 18, {12 + 6 * std::sin(0.8), 10, 2 + 6 * std::cos(0.8)},
       {12 - 6 * std::sin(0.8), 10, 2 + 6 * std::cos(0.8)}, {12, 10, 2}, 6, 1.6, false},
      {"ball ZX lower arc", TOOL_BALL, 6, CUT_MOTION_ARC_CCW, 18,
       {12 + 6 * std::sin(pi - 0.7), 10, 14 + 6 * std::cos(pi - 0.7)},
       {12 + 6 * std::sin(pi + 0.7), 10, 14 + 6 * std::cos(pi + 0.7)}, {12, 10, 14}, 6, 1.4, false},
      {"ball ZX arc inside the ball", TOOL_BALL, 10, CUT_MOTION_ARC_CCW, 18, {10, 10, 8}, {14, 10, 8}, {12, 10, 8}, 2,
       pi, false},
      {"ball YZ upper arc", TOOL_BALL, 6, CUT_MOTION_ARC_CCW, 19, {12, 10 + 6 * std::sin(0.8), 2 + 6 * std::cos(0.8)},
       {12, 10 - 6 * std::sin(0.8), 2 + 6 * std::cos(0.8)}, {12, 10, 2}, 6, 1.6, false},
      {"ball YZ lower arc", TOOL_BALL, 6, CUT_MOTION_ARC_CW, 19,
       {12, 10 + 6 * std::sin(pi - 0.7), 14 + 6 * std::cos(pi - 0.7)},
       {12, 10 + 6 * std::sin(pi + 0.7), 14 + 6 * std::cos(pi + 0.7)}, {12, 10, 14}, 6, 1.4, false},
  };
  // Seeded once outside the loop, so the random splits go on varying from move to move.
  std::mt19937 rng(29);
  for (const BandMove& m : moves) {
    SCOPED_TRACE(m.name);
    // Whole, on this thread.
    setup(m);
    const Grid before = grid();
    SweptMove whole;
    ASSERT_EQ(prepare(whole), 1);
    CutSliceResult all;
    cut_reset_slice_from(&all, ToolNeedStats{});
    // The whole sweep also runs in band mode, reporting into its own result, but keeps the row
    // limits that the preparation left.
    whole.x.band = true;
    whole.x.res = &all;
    ASSERT_EQ(cut_sweep_prepared(whole), 0);
    EXPECT_EQ(all.cut, 1);
    const Grid swept = grid();
    Merged expected;
    expected.add(all);
    std::sort(expected.marks.begin(), expected.marks.end());
    // Only nodes of the move's box were written.
    int changed = 0;
    for (int32_t row = 0; row < work_grid.ny; ++row)
      for (int32_t col = 0; col < work_grid.nx; ++col) {
        const size_t i = static_cast<size_t>(row) * work_grid.nx + col;
        if (swept.z[i] == before.z[i] && swept.attr[i] == before.attr[i] && swept.line[i] == before.line[i]) continue;
        ++changed;
        EXPECT_TRUE(col >= whole.c0 && col <= whole.c1 && row >= whole.r0 && row <= whole.r1) << col << "," << row;
      }
    // Without this, a sweep that cut nothing would pass the box check and match its equally idle
    // bands.
    EXPECT_GT(changed, 50);
    if (m.holder) {
      EXPECT_FALSE(expected.marks.empty());
    }
    // The same move by bands: random splits, the bands swept last to first.
    for (int split = 0; split < 6; ++split) {
      SCOPED_TRACE(split);
      // Restores the uncut surface, which the whole sweep or the previous split has changed.
      setup(m);
      SweptMove sm;
      ASSERT_EQ(prepare(sm), 1);
      // Each entry is the first row of a band; the final one, the row count, only closes the last
      // band.
      std::vector<int32_t> cuts = {0, work_grid.ny};
      const int n = 1 + split * 3;
      std::uniform_int_distribution<int32_t> at(1, work_grid.ny - 1);
      // The last split adds rows 40 to 55, giving bands 0..39, fifteen single rows 40 to 54, and
      // 55..100.
      for (int k = 0; k < n; ++k) cuts.push_back(split == 5 ? k + 40 : at(rng));  // the last: bands of one row
      std::sort(cuts.begin(), cuts.end());
      // Random rows can repeat, and a repeat would make a band whose last row lies before its
      // first. Only neighbours are removed, hence the sort before.
      cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
      Merged got;
      // The test comes before the decrement, so b runs from the last band down to 0 and the
      // unsigned index never wraps inside the body.
      for (size_t b = cuts.size() - 1; b-- > 0;) {
        CutSliceResult res;
        cut_reset_slice_from(&res, ToolNeedStats{});
        SweptMove band = sm;
        band.x.band = true;
        band.x.band_lo = cuts[b];
        // The upper limit is inclusive: cuts 0 and 40 give rows 0..39.
        band.x.band_hi = cuts[b + 1] - 1;
        band.x.res = &res;
        // Taken anew for each band, because the bands before it have already changed the grid.
        const Grid ahead = grid();
        ASSERT_EQ(cut_sweep_prepared(band), 0);
        got.add(res);
        // A band writes the nodes of its own rows only.
        const Grid after = grid();
        // Node indices run row by row, half open: with 121 columns, row 40 alone is 4840 up to but
        // not including 4961.
        const size_t lo = static_cast<size_t>(cuts[b]) * work_grid.nx, hi = static_cast<size_t>(cuts[b + 1]) * work_grid.nx;
        for (size_t i = 0; i < after.z.size(); ++i) {
          if (i >= lo && i < hi) continue;
          if (after.z[i] != ahead.z[i] || after.attr[i] != ahead.attr[i] || after.line[i] != ahead.line[i]) {
            ADD_FAILURE() << "band " << cuts[b] << ".." << cuts[b + 1] - 1 << " wrote row " << i / work_grid.nx;
            // One failure per band is enough; the rest of its stray nodes are not listed.
            break;
          }
        }
      }
      std::sort(got.marks.begin(), got.marks.end());
      EXPECT_TRUE(grid() == swept);
      EXPECT_EQ(got, expected);
    }
  }
}
