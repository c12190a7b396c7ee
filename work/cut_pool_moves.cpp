// Batches of whole moves for the swept kernel (the fast engine on the
// workers). A single short move is too little work to split over the
// workers, so consecutive moves are swept together: the rows that they touch
// are split into bands of equal expected work, and each thread sweeps every
// move of the batch clipped to its band, in program order. A node then sees
// the moves in program order, as on one worker, with one hand-out and one
// join for the whole batch. Each move keeps its result per band; the run
// controller takes the moves' results one by one (cut_moves_take), merged
// in band order like the ranges of a single move.
//
// When a move of the batch may end the run (its cut may raise an alarm) or
// leave paint marks (which only a later cut may clear), each band first
// copies the nodes of its rows that the batch may write (the rectangle of
// the moves' boxes). When the run then ends at a move of the batch, or a
// move leaves marks, the rectangle is put back and the moves up to that one
// are swept again one after the other on the calling thread: the nodes are
// then those of one worker by construction. After marks the later moves are
// swept again as a batch of their own. A batch whose moves can neither stop
// the run nor paint keeps no copy: the copy costs about as much memory
// traffic as the sweeps themselves.
#include <algorithm>
#include <cstring>
#include <vector>

#include "config/state.h"
#include "work/cut_internal.h"
#include "work/cut_swept.h"
#include "work/work.h"

namespace {

// Moves one batch holds at most.
constexpr int MAX_BATCH_MOVES = 512;
// Grid nodes whose copy a batch may keep (all layers: some 9 bytes each).
constexpr int64_t MAX_KEPT_NODES = int64_t{1} << 22;

struct MoveBatch {
  std::vector<SweptMove> moves;
  int count = 0;
  int from = 0;   // the first move the bands sweep (moves before it are taken and final)
  int bands = 0;
  std::vector<CutSliceResult> results;  // results[band * MAX_BATCH_MOVES + move]
  std::vector<int32_t> band_first, band_last;
  int64_t work = 0;  // box nodes of the moves
  int32_t all_c0 = 0, all_c1 = -1, all_r0 = 0, all_r1 = -1;  // the rectangle of all the moves
  bool keep = false;  // a move may stop the run or paint: the bands keep the rectangle
  bool kept = false;  // the bands kept it for the moves from `from` on
  // The rectangle the moves from `from` on may write, and its nodes as they
  // were before the bands swept them.
  int32_t c0 = 0, c1 = -1, r0 = 0, r1 = -1;
  std::vector<float> z;
  std::vector<uint8_t> attr;
  std::vector<int32_t> line;
  float* grid_z = nullptr;
  uint8_t* grid_attr = nullptr;
  int32_t* grid_line = nullptr;
  int32_t nx = 0;
};
// Two batches: one that the workers cut (or whose results the run
// controller takes), and the next, whose moves the run controller adds
// meanwhile.
MoveBatch batches[2];
MoveBatch* filling = &batches[0];  // the batch moves are added to
MoveBatch* cutting = &batches[1];  // the batch started last
MoveBatch* taken = &batches[1];    // the batch finished last: its results are taken
uint32_t flight_job = 0;           // the pool's job of the batch being cut
bool in_flight = false;            // the workers may still be cutting it

CutSliceResult& band_result(MoveBatch& mb, int band, int k) { return mb.results[static_cast<size_t>(band) * MAX_BATCH_MOVES + k]; }

int64_t box_nodes(const SweptMove& m) {
  if (m.r1 < m.r0 || m.c1 < m.c0) return 0;
  return (static_cast<int64_t>(m.r1) - m.r0 + 1) * (static_cast<int64_t>(m.c1) - m.c0 + 1);
}

// The rectangle of moves from .. count-1.
void batch_rectangle(const MoveBatch& mb, int from, int32_t& c0, int32_t& c1, int32_t& r0, int32_t& r1) {
  c0 = r0 = INT32_MAX;
  c1 = r1 = -1;
  for (int k = from; k < mb.count; ++k) {
    const SweptMove& m = mb.moves[k];
    if (m.r1 < m.r0 || m.c1 < m.c0) continue;
    c0 = std::min(c0, m.c0), c1 = std::max(c1, m.c1);
    r0 = std::min(r0, m.r0), r1 = std::max(r1, m.r1);
  }
}

// Copies (back: puts back) the rectangle's nodes of rows first .. last.
void copy_rows(MoveBatch& mb, int32_t first, int32_t last, bool back) {
  first = std::max(first, mb.r0);
  last = std::min(last, mb.r1);
  const int64_t w = static_cast<int64_t>(mb.c1) - mb.c0 + 1;
  for (int32_t row = first; row <= last; ++row) {
    const int64_t g = static_cast<int64_t>(row) * mb.nx + mb.c0, k = (row - mb.r0) * w;
    if (back) {
      std::memcpy(mb.grid_z + g, &mb.z[k], w * sizeof(float));
      std::memcpy(mb.grid_attr + g, &mb.attr[k], w);
      if (mb.grid_line) std::memcpy(mb.grid_line + g, &mb.line[k], w * sizeof(int32_t));
    } else {
      std::memcpy(&mb.z[k], mb.grid_z + g, w * sizeof(float));
      std::memcpy(&mb.attr[k], mb.grid_attr + g, w);
      if (mb.grid_line) std::memcpy(&mb.line[k], mb.grid_line + g, w * sizeof(int32_t));
    }
  }
}

// Sweeps move m clipped to rows first .. last into res.
void sweep_band(const SweptMove& m, int32_t first, int32_t last, CutSliceResult* res) {
  cut_reset_slice_from(res, ToolNeedStats{});
  SweptMove local = m;
  local.x.band = true;
  local.x.band_lo = first;
  local.x.band_hi = last;
  local.x.res = res;
  cut_sweep_prepared(local);
}

// A band's rows: kept, then swept through every move of the batch in order.
void moves_band(void* ctx, CutWorkerSlot* slot) {
  MoveBatch& mb = *static_cast<MoveBatch*>(ctx);
  const int band = static_cast<int>(slot - cut_pool.slot);
  if (mb.kept) copy_rows(mb, slot->first_row, slot->last_row, false);
  for (int k = mb.from; k < mb.count; ++k) {
    const SweptMove& m = mb.moves[k];
    if (m.r1 < slot->first_row || m.r0 > slot->last_row) continue;
    sweep_band(m, slot->first_row, slot->last_row, &band_result(mb, band, k));
  }
}

// Sweeps moves from .. count-1 in bands; wait: until they are cut, else
// the workers cut them while the calling thread goes on (in_flight).
void cut_from(MoveBatch& mb, int from, bool wait) {
  mb.from = from;
  mb.bands = 0;
  mb.kept = false;
  batch_rectangle(mb, from, mb.c0, mb.c1, mb.r0, mb.r1);
  if (mb.r1 < mb.r0) return;
  if (mb.keep) {
    const size_t kept = (static_cast<size_t>(mb.r1) - mb.r0 + 1) * (static_cast<size_t>(mb.c1) - mb.c0 + 1);
    if (mb.z.size() < kept) {
      mb.z.resize(kept);
      mb.attr.resize(kept);
    }
    if (mb.grid_line && mb.line.size() < kept) mb.line.resize(kept);
    mb.kept = true;
  }
  // Bands of equal expected work: each row weighs the box widths of the
  // moves over it.
  static std::vector<double> weight;
  weight.assign(static_cast<size_t>(mb.r1 - mb.r0 + 2), 0.0);
  double total = 0;
  for (int k = from; k < mb.count; ++k) {
    const SweptMove& m = mb.moves[k];
    if (m.r1 < m.r0) continue;
    const double w = static_cast<double>(m.c1) - m.c0 + 1;
    weight[m.r0 - mb.r0] += w;
    weight[m.r1 - mb.r0 + 1] -= w;
    total += w * (m.r1 - m.r0 + 1);
  }
  for (size_t i = 1; i < weight.size(); ++i) weight[i] += weight[i - 1];
  weight.pop_back();
  // Two bands a thread (one that the system runs late then holds up less),
  // fewer where the bands would be thin: every band pays for each move it
  // meets, and the run controller merges each move's bands.
  const int64_t rows = static_cast<int64_t>(mb.r1) - mb.r0 + 1;
  const int64_t slices = std::max(1, cut_pool.slices);
  const int n = static_cast<int>(
      std::min<int64_t>({cut_pool_range_count(), rows, std::clamp<int64_t>(rows / 8, slices, 2 * slices)}));
  cut_pool_split_by_weight(weight, total, mb.r0, mb.r1, n);
  mb.bands = n;
  if (mb.results.size() < static_cast<size_t>(n) * MAX_BATCH_MOVES) mb.results.resize(static_cast<size_t>(n) * MAX_BATCH_MOVES);
  mb.band_first.resize(n);
  mb.band_last.resize(n);
  for (int b = 0; b < n; ++b) {
    mb.band_first[b] = cut_pool.slot[b].first_row;
    mb.band_last[b] = cut_pool.slot[b].last_row;
  }
  ++cut_pool.move_batches_cut;
  cut_pool.moves_batched += mb.count - from;
  if (wait) {
    cut_pool_run_ranges(n, moves_band, &mb);
  } else {
    flight_job = cut_pool_start_ranges(n, moves_band, &mb);
    in_flight = true;
  }
}

void finish_flight() {
  if (in_flight) cut_pool_join_ranges(flight_job);
  in_flight = false;
}

// Puts the rectangle back and sweeps moves from .. k again on this thread.
void back_and_sweep_to(MoveBatch& mb, int k) {
  if (mb.bands == 0 || !mb.kept) return;
  copy_rows(mb, mb.r0, mb.r1, true);
  static CutSliceResult scratch;
  for (int j = mb.from; j <= k; ++j) sweep_band(mb.moves[j], 0, INT32_MAX, &scratch);
  mb.bands = 0;
}

}  // namespace

int cut_moves_possible(int32_t update_mode) {
  const CutPool& p = cut_pool;
  const RunState& r = run_state;
  // The drawing run modes re-project nodes and redraw every move; the
  // optimised output writes beyond a move's own rows.
  return update_mode == 3 && p.running && p.workers > 0 && p.slot && p.slot_capacity >= p.slices &&
         p.batch_sweep_nodes > 0 && r.fast_engine && !r.optimise_output;
}

void cut_moves_begin() {
  filling = cutting == &batches[0] ? &batches[1] : &batches[0];
  MoveBatch& mb = *filling;
  mb.count = 0;
  mb.from = 0;
  mb.bands = 0;
  mb.work = 0;
  mb.keep = false;
  if (mb.moves.size() < static_cast<size_t>(MAX_BATCH_MOVES)) mb.moves.resize(MAX_BATCH_MOVES);
}

int cut_moves_add(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                  int32_t last_row, double pitch, int32_t update_mode) {
  MoveBatch& mb = *filling;
  if (mb.count >= MAX_BATCH_MOVES) return 0;
  SweptMove& m = mb.moves[mb.count];
  if (!cut_sweep_prepare(m, z, attr, line, nx, ny, last_col, last_row, pitch, update_mode)) {
    m.kind = SweptMove::NONE;
    m.r0 = 0, m.r1 = -1;
  }
  if (m.kind == SweptMove::BALL_ARC) {
    // The arcs that the swept kernel steps instead are found by a sweep of no rows.
    SweptMove probe = m;
    CutSliceResult none;
    probe.x.band = true;
    probe.x.band_lo = 0;
    probe.x.band_hi = -1;
    probe.x.res = &none;
    if (cut_sweep_prepared(probe) < 0) return -1;
  }
  const int64_t nodes = box_nodes(m);
  if (mb.count == 0) {
    if (nodes > MAX_KEPT_NODES) return 0;  // a move this large splits over the workers on its own
    mb.all_c0 = mb.all_r0 = INT32_MAX;
    mb.all_c1 = mb.all_r1 = -1;
  } else if (mb.work + nodes > cut_pool.batch_sweep_nodes) {
    return 0;
  }
  if (m.r0 <= m.r1 && m.c0 <= m.c1) {
    const int32_t c0 = std::min(mb.all_c0, m.c0), c1 = std::max(mb.all_c1, m.c1);
    const int32_t r0 = std::min(mb.all_r0, m.r0), r1 = std::max(mb.all_r1, m.r1);
    if (mb.count > 0 && (static_cast<int64_t>(r1) - r0 + 1) * (static_cast<int64_t>(c1) - c0 + 1) > MAX_KEPT_NODES)
      return 0;
    mb.all_c0 = c0, mb.all_c1 = c1, mb.all_r0 = r0, mb.all_r1 = r1;
  }
  mb.work += nodes;
  // A cut under the rapid check, a mark on an alarm, a holder that dips
  // into the work: the move may raise an alarm or paint.
  const SweepContext& x = m.x;
  if (m.kind != SweptMove::NONE && (x.rapid_mark || x.alarm_mark || (x.arbor_mode >= 3 && x.reach > x.r)))
    mb.keep = true;
  mb.grid_z = z;
  mb.grid_attr = attr;
  mb.grid_line = m.x.line;
  mb.nx = nx;
  ++mb.count;
  return 1;
}

int cut_moves_count() { return filling->count; }

void cut_moves_start(int keep) {
  finish_flight();
  cutting = filling;
  if (keep) cutting->keep = true;
  cut_from(*cutting, 0, false);
}

void cut_moves_finish() {
  finish_flight();
  taken = cutting;
}

void cut_moves_cut(int keep) {
  cut_moves_start(keep);
  cut_moves_finish();
}

int cut_moves_undoable() { return taken->keep; }

void cut_moves_take(int k) {
  MoveBatch& mb = *taken;
  if (k < 0 || k >= mb.count) return;
  CutResult& res = cut_result;
  res.cut = res.tip_hit = res.length_hit = res.taper_hit = res.arbor_hit = res.attachment_hit = 0;
  res.volume = res.volume_moment = 0;
  const SweptMove& m = mb.moves[k];
  if (k < mb.from || mb.bands == 0 || m.r1 < m.r0) return;
  static std::vector<const CutSliceResult*> parts;
  parts.clear();
  bool marked = false;
  for (int b = 0; b < mb.bands; ++b) {
    if (m.r1 < mb.band_first[b] || m.r0 > mb.band_last[b]) continue;
    parts.push_back(&band_result(mb, b, k));
    marked = marked || !parts.back()->marks.empty();
  }
  const int n = static_cast<int>(parts.size());
  cut_pool_merge(n, parts.data(), mb.nx, false);
  if (res.cut) work_grid.state = WORK_CHANGED;
  if (!marked) return;
  // The marks go after this move and before the next: the later moves' cuts
  // are undone, the marks set, and the later moves swept again.
  std::vector<int64_t> marks;
  for (const CutSliceResult* part : parts) marks.insert(marks.end(), part->marks.begin(), part->marks.end());
  back_and_sweep_to(mb, k);
  for (int64_t idx : marks)
    cut_mark_neighbourhood(idx, static_cast<int32_t>(idx % mb.nx), static_cast<int32_t>(idx / mb.nx));
  if (k + 1 < mb.count) cut_from(mb, k + 1, true);
}

void cut_moves_end_after(int k) {
  if (cutting != taken) {
    // The next batch was started early (it follows only batches that keep
    // no copy, which cannot end the run): it goes with the rest.
    finish_flight();
    if (cutting->kept && cutting->bands > 0) copy_rows(*cutting, cutting->r0, cutting->r1, true);
    cutting->bands = 0;
    cutting = taken;
  }
  MoveBatch& mb = *taken;
  if (k + 1 >= mb.count) return;
  if (k < mb.from) {
    // Nothing of the later moves stays: the rectangle as the bands found it.
    if (mb.bands > 0 && mb.kept) copy_rows(mb, mb.r0, mb.r1, true);
    mb.bands = 0;
  } else {
    back_and_sweep_to(mb, k);
  }
  mb.count = k + 1;
}
