// The cutting worker pool: the row split, identical results for any number
// of slices, parking and exit, and the inline fallback when a thread cannot
// start.
#include <cmath>

#include "config/settings.h"
#include "tests/work/work_test_util.h"

namespace {

struct RunOutcome {
  std::vector<float> z;
  std::vector<uint8_t> attr;
  std::vector<int32_t> line;
  std::vector<int> flags;  // per step: cut, taper, arbor, direction, penki_state
  double volume = 0;
  double min_radius = 0, max_radius = 0;
  ToolNeedStats needs;
};

}  // namespace

class CutPoolTest : public WorkTest {
 protected:
  void start_pool(int slices) {
    cut_pool.slices = slices;
    cut_pool.workers = slices > 0 ? slices - 1 : 0;
    cut_pool.min_parallel_nodes = 0;  // split every step, however small
    cut_alloc_worker_tables();
    cut_start_workers();
  }
  void stop_pool() {
    cut_stop_workers();
    cut_free_worker_tables();
    cut_pool.slices = cut_pool.workers = 0;
  }

  // A path with a plunge, a diagonal, an arc and straight Y steps of a ball
  // with a neck and a holder that dip into the work (arbor check mode 3).
  // radius: a RADIUS tool D6 with a corner of 1.5 and its centre disc 0.5
  // above the tip, with the tip check at tip_mode (its own kernel).
  RunOutcome run_path(int slices, int arbor_mode, bool radius = false, int tip_mode = 0) {
    reset_work_records();
    make_block(101, 81, 0.1, 20);
    ToolRecord& t = radius ? put_tool(1, TOOL_RADIUS, 6, 1.5) : put_tool(1, TOOL_BALL, 3);
    if (radius) {
      t.corner_f = 0.5;
      t.corner_e = static_cast<float>(cfg_radius_tool_offset(6, 1.5, 0.5));
    }
    run_state.tip_check = tip_mode;
    t.effective_length = 4;
    ToolLengthRecord& l = tool_table.length[1];
    l = ToolLengthRecord{};
    l.kind = TOOL_LENGTH2, l.stick_out = 6, l.neck_length = 4, l.taper_length = 1, l.shank_diameter = 4;
    ArborRecord& a = tool_table.arbor[1];
    a = ArborRecord{};
    a.defined = 1, a.count = 1, a.diameter[0] = 8, a.length[0] = 10;
    tool_table.limit[1].kind = 1;
    tool_table.pen[1] = 2;
    run_state.arbor_check = arbor_mode;
    run_state.length_check = 1;
    select(1);
    start_pool(slices);
    RunOutcome out;
    auto record_step = [&] {
      out.flags.push_back(cut_result.cut);
      out.flags.push_back(cut_result.taper_hit);
      out.flags.push_back(cut_result.arbor_hit);
      out.flags.push_back(cut_result.direction);
      out.flags.push_back(work_grid.penki_state);
      out.volume += cut_result.volume;
    };
    cut_move_info.line_no = 1;
    place(2, 2, 25);
    step_to(2, 2, 17, 1);
    record_step();
    cut_move_info.line_no = 2;
    for (int i = 1; i <= 40; ++i) {
      step_to(2 + 0.15 * i, 2 + 0.1 * i, 17 - 0.05 * i, i);
      record_step();
    }
    cut_move_info.line_no = 3;
    cut_move_info.motion = CUT_MOTION_ARC_CCW;
    const double cx = 5, cy = 4, r = 2.5;
    double a0 = std::atan2(6 - cy, 8 - cx);
    for (int i = 1; i <= 60; ++i) {
      double ang = a0 + i * 0.05;
      step_to(cx + r * std::cos(ang), cy + r * std::sin(ang), 14, i);
      record_step();
    }
    cut_move_info.line_no = 4;
    cut_move_info.motion = CUT_MOTION_LINEAR;
    double x = run_state.step_position[0];
    for (int i = 1; i <= 30; ++i) {
      step_to(x, run_state.step_position[1] - 0.1, 12.5, i);  // deep: the neck and the holder dip in
      record_step();
    }
    stop_pool();
    size_t n = static_cast<size_t>(work_grid.cell_count);
    out.z.assign(work_layers.z, work_layers.z + n);
    out.attr.assign(work_layers.attr, work_layers.attr + n);
    out.line.assign(work_layers.line, work_layers.line + n);
    out.min_radius = interference_record.min_radius;
    out.max_radius = interference_record.max_radius;
    out.needs = tool_need_stats;
    return out;
  }
};

TEST_F(CutPoolTest, IdenticalResultsForAnyNumberOfSlices) {
  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    RunOutcome base = run_path(0, mode);
    ASSERT_GT(base.volume, 1.0);
    // The path really reaches the neck and the holder.
    int hits = 0;
    for (size_t i = 0; i < base.flags.size(); i += 5) hits += base.flags[i + 1] + base.flags[i + 2];
    if (mode == 3) {
      EXPECT_GT(hits, 0);
    } else {
      EXPECT_GT(base.needs.lu, 0);
      EXPECT_GT(base.needs.stick_out, 0);
    }
    for (int slices : {1, 2, 4, 8}) {
      SCOPED_TRACE(slices);
      RunOutcome o = run_path(slices, mode);
      EXPECT_TRUE(o.z == base.z);
      EXPECT_TRUE(o.attr == base.attr);
      EXPECT_TRUE(o.line == base.line);
      EXPECT_TRUE(o.flags == base.flags);
      EXPECT_EQ(o.volume, base.volume);
      EXPECT_EQ(o.min_radius, base.min_radius);
      EXPECT_EQ(o.max_radius, base.max_radius);
      EXPECT_EQ(o.needs.lu, base.needs.lu);
      EXPECT_EQ(o.needs.lt, base.needs.lt);
      EXPECT_EQ(o.needs.height, base.needs.height);
      EXPECT_EQ(o.needs.stick_out, base.needs.stick_out);
    }
  }
}

// A RADIUS tool's rows go over the workers too, with the same results for
// any number of slices: heights, paint, lines, flags, volume, contacts and
// the needed centre height.
TEST_F(CutPoolTest, RadiusToolIdenticalResultsForAnyNumberOfSlices) {
  for (int tip_mode : {1, 3}) {
    SCOPED_TRACE(tip_mode);
    RunOutcome base = run_path(0, 3, true, tip_mode);
    ASSERT_GT(base.volume, 1.0);
    if (tip_mode == 1) {
      EXPECT_GT(base.needs.centre_height, 0);
    }
    for (int slices : {1, 2, 4, 8, 15}) {
      SCOPED_TRACE(slices);
      const int64_t visited = cut_nodes_visited;
      RunOutcome o = run_path(slices, 3, true, tip_mode);
      EXPECT_GT(cut_nodes_visited, visited);
      EXPECT_TRUE(o.z == base.z);
      EXPECT_TRUE(o.attr == base.attr);
      EXPECT_TRUE(o.line == base.line);
      EXPECT_TRUE(o.flags == base.flags);
      EXPECT_EQ(o.volume, base.volume);
      EXPECT_EQ(o.min_radius, base.min_radius);
      EXPECT_EQ(o.max_radius, base.max_radius);
      EXPECT_EQ(o.needs.centre_height, base.needs.centre_height);
    }
  }
}

TEST_F(CutPoolTest, RowsAreSplitIntoBalancedRanges) {
  make_block(41, 41, 0.25, 10);
  put_tool(1, TOOL_FLAT, 2.5);
  select(1);
  start_pool(4);
  EXPECT_EQ(cut_pool.running, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cut_pool.slot[i].is_thread, 1);
  EXPECT_EQ(cut_pool.slot[3].is_thread, 0);
  place(5, 3.75, 12);
  step_to(5, 3.75, 9, 1);  // rows 10 .. 20
  // The ranges cover the rows in order, without gaps or overlaps.
  ASSERT_GT(cut_pool.chunks, 4);
  int32_t next = 10;
  for (int i = 0; i < cut_pool.chunks; ++i) {
    SCOPED_TRACE(i);
    const CutWorkerSlot& s = cut_pool.slot[i];
    EXPECT_EQ(s.first_row, next);
    EXPECT_GE(s.last_row, s.first_row - 1);  // a range may be empty
    next = s.last_row + 1;
  }
  EXPECT_EQ(next, 21);
  EXPECT_EQ(height(20, 15), 9.0f);
  stop_pool();
  EXPECT_EQ(cut_pool.running, 0);
}

TEST_F(CutPoolTest, RangesCarryEqualShares) {
  // A disc of radius 10 over rows -10 .. 10 around its centre: the middle rows
  // are longer, so they get fewer rows per range.
  make_block(101, 101, 0.5, 10);
  put_tool(1, TOOL_FLAT, 20);
  select(1);
  start_pool(4);
  place(25, 25, 12);
  step_to(25, 25, 9, 1);
  double share[16] = {};
  double total = 0;
  for (int i = 0; i < cut_pool.chunks; ++i) {
    for (int row = cut_pool.slot[i].first_row; row <= cut_pool.slot[i].last_row; ++row) {
      double dy = 25 - row * 0.5;
      double w = 2 * std::sqrt(std::max(0.0, 100 - dy * dy)) / 0.5 + 1;
      share[i] += w;
      total += w;
    }
  }
  const double longest_row = 41;
  for (int i = 0; i < cut_pool.chunks; ++i) EXPECT_NEAR(share[i], total / cut_pool.chunks, longest_row) << i;
  stop_pool();
}

TEST_F(CutPoolTest, NoThreadsConfigured) {
  make_block(21, 21, 0.5, 10);
  put_tool(1, TOOL_FLAT, 2);
  select(1);
  start_pool(0);
  EXPECT_EQ(cut_pool.running, 0);
  place(5, 5, 12);
  step_to(5, 5, 9, 1);
  EXPECT_EQ(height(10, 10), 9.0f);
  stop_pool();
  start_pool(1);  // one slice, no worker: the caller cuts the only slot
  EXPECT_EQ(cut_pool.slot[0].is_thread, 0);
  step_to(5, 5, 8, 1);
  EXPECT_EQ(height(10, 10), 8.0f);
  stop_pool();
}

TEST_F(CutPoolTest, AThreadThatCannotStartIsCutInline) {
  make_block(41, 41, 0.25, 10);
  put_tool(1, TOOL_FLAT, 4);
  select(1);
  cut_fail_thread_start_after(2);
  start_pool(4);
  cut_fail_thread_start_after(0);
  EXPECT_EQ(cut_pool.slot[0].is_thread, 1);
  EXPECT_EQ(cut_pool.slot[1].is_thread, 0);
  EXPECT_EQ(cut_pool.slot[2].is_thread, 1);
  place(5, 5, 12);
  step_to(5, 5, 9, 1);
  for (int row = 12; row <= 28; ++row) EXPECT_EQ(height(20, row), 9.0f) << row;
  stop_pool();
}

TEST_F(CutPoolTest, FastEngineCutsInline) {
  make_block(41, 41, 0.25, 10);
  put_tool(1, TOOL_FLAT, 2.5);
  select(1);
  start_pool(4);
  run_state.fast_engine = 1;
  place(5, 3.75, 12);
  step_to(5, 3.75, 9, 1);
  EXPECT_EQ(cut_pool.inline_slot.first_row, 10);
  EXPECT_EQ(cut_pool.inline_slot.last_row, 20);
  EXPECT_EQ(cut_pool.slot[0].last_row, -1) << "no slice was handed out";
  EXPECT_EQ(attr(20, 15), 0) << "the fast engine writes only the pen";
  stop_pool();
}

// Once a rapid step's contact test has seen a contact, every further node it
// tests is recorded as well, also in the slices above the one that found it:
// one standing node at (5, 4.75) in an otherwise cleared grid, the tool over
// (5, 5) with a clearance of 0.5 mm. The nodes tested after it reach the axis
// itself and the edge of the clearance band; the ones tested before it (the
// lower rows) are not recorded.
TEST_F(CutPoolTest, RapidContactRecordsEveryFurtherNodeForAnySlices) {
  for (int slices : {0, 1, 2, 4, 8}) {
    SCOPED_TRACE(slices);
    reset_work_records();
    flat_rapid_with_clearance();
    for (int64_t i = 0; i < work_grid.cell_count; ++i) work_layers.z[i] = 0;
    work_layers.z[19 * 41 + 20] = 10;
    start_pool(slices);
    place(5, 5, 12);
    step_to(5, 5, 9.9, 1);
    stop_pool();
    EXPECT_EQ(cut_result.rapid_contact, 1);
    EXPECT_EQ(interference_record.tool, 1);
    EXPECT_EQ(interference_record.min_radius, 0.0);  // the node under the axis, tested after the contact
    EXPECT_DOUBLE_EQ(interference_record.max_radius, 1.5);  // the edge of the band: r - 0.5 = R
    EXPECT_EQ(height(20, 19), 9.9f);  // the standing node is still cut
  }
}
