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
// swept again as a batch of their own. A move after which the run stops is
// stepped instead: the moves before it are swept again the same way, and
// should the stepping go on after all, the later moves are swept as a batch
// of their own over what it left. A batch whose moves can neither stop
// the run nor paint keeps no copy: the copy costs about as much memory
// traffic as the sweeps themselves.
//
// The bands reach the workers through a queue of batches that stays open
// while batches follow each other: a batch that cannot end the run lets the
// next one be queued behind it while it is cut, and a worker that is done
// with its band of one batch takes a band of the next at once. A band of the
// next batch starts only when every band of the batch before that shares
// rows with it is done, so that each node still sees the moves in program
// order. A worker sleeps (on a futex) only when no band is left to take.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "config/state.h"
#include "work/cut_internal.h"
#include "work/cut_swept.h"
#include "work/work.h"

namespace {

// Moves one batch holds at most.
constexpr int MAX_BATCH_MOVES = 512;
// Box nodes of a move that is swept on its own, split over the workers.
constexpr int64_t MAX_KEPT_NODES = int64_t{1} << 22;
// Grid nodes the rectangle of a batch's moves may cover: the nodes whose
// copy the batch keeps when it keeps one (all layers: some 9 bytes each;
// never more than the grid's own layers). A long move along a raster pass
// covers millions of nodes at a fine pitch: batches of several passes keep
// the workers on independent bands instead of waiting on each other from
// one pass to the next.
constexpr int64_t MAX_RECTANGLE_NODES = int64_t{1} << 24;
// Bands one batch is split into at most.
constexpr int MAX_BANDS = 256;
// How long an idle worker, or the run controller waiting for a batch, polls
// before it sleeps in the kernel: batches follow each other within a
// millisecond, but a longer poll costs CPU that other work on a loaded
// machine needs.
constexpr auto SPIN_TIME = std::chrono::microseconds(60);

struct MoveBatch {
  std::vector<SweptMove> moves;
  // Whole moves of the per-step engine (cut_lowest_prepare): move k is the
  // job of slot whole_slot(batch, k), and of each move only its box is set.
  bool whole = false;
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
  CutNodeCopy nodes;
  CutNodeLayers grid;  // the layers the moves write (no screen points: nothing is drawn)
  int32_t nx = 0;
  // The queue's hand-out, accessed atomically: claim packs (seq << 32) |
  // (bands << 16) | next band, so that a band is only ever claimed for the
  // cut it belongs to; seq numbers the cuts handed to the queue.
  alignas(64) uint64_t claim = 0;
  alignas(64) int32_t done_count = 0;  // bands of the current cut finished
  uint32_t seq = 0;
  bool waited = true;  // the run controller saw every band of the current cut finished
  // The batch queued before this one and not finished when this one was
  // (its cut seq dep_seq), and for each band of this one the bands of that
  // one that share rows with it: dep_lo[b] .. dep_hi[b].
  const MoveBatch* dep = nullptr;
  uint32_t dep_seq = 0;
  int32_t dep_lo[MAX_BANDS] = {}, dep_hi[MAX_BANDS] = {};
  // The seq of the last cut whose band b is finished (accessed atomically;
  // it only grows, so that a band queued behind may test it at any time).
  uint32_t band_done[MAX_BANDS] = {};
};
// Two batches: one that the workers cut (or whose results the run
// controller takes), and the next, whose moves the run controller adds
// meanwhile.
MoveBatch batches[2];
MoveBatch* filling = &batches[0];  // the batch moves are added to
MoveBatch* cutting = &batches[1];  // the batch started last
MoveBatch* taken = &batches[1];    // the batch finished last: its results are taken
MoveBatch* older = nullptr;        // a batch started before `cutting`, not finished yet

// The queue of batches: every worker runs queue_loop while it is open.
struct Queue {
  bool open = false;  // the pool's job (job, of `ranges` ranges) runs the workers' loops
  uint32_t job = 0;
  int ranges = 0;
  uint32_t next_seq = 0;
  alignas(64) uint32_t published = 0;  // counts hand-outs and the close: idle workers sleep on it
  alignas(64) int32_t sleepers = 0;    // workers asleep (or about to be) on published
  int32_t closing = 0;
};
Queue queue;

// The job slot of move k of a batch of whole moves.
int whole_slot(const MoveBatch& mb, int k) { return static_cast<int>(&mb - batches) * MAX_BATCH_MOVES + k; }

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
    mb.nodes.copy_nodes(mb.grid, g, static_cast<size_t>(k), static_cast<size_t>(w), back);
  }
}

// Whether move m has rows in band b of mb.
bool band_meets(const MoveBatch& mb, int b, const SweptMove& m) {
  return m.r1 >= mb.band_first[b] && m.r0 <= mb.band_last[b];
}

// Sweeps move k of mb (its context has thread_band set) clipped to rows
// first .. last into res: 0, or -1 for an arc it cannot sweep. A whole move
// of the per-step engine is cut by its steps' lowest values instead.
int sweep_band(MoveBatch& mb, int k, int32_t first, int32_t last, CutSliceResult* res) {
  // (The needed values are not kept: the run controller sets up the next
  // batch's steps meanwhile.)
  cut_reset_slice_from(res, ToolNeedStats{});
  if (mb.whole) {
    cut_lowest_band(whole_slot(mb, k), first, last, res);
    return 0;
  }
  cut_sweep_this_band = SweepBand{first, last, res};
  return cut_sweep_prepared(mb.moves[k]);
}

// Band `band` of the `bands` of cut seq of batch mb: once the bands of the
// batch before that share its rows are done, its rows kept, then swept
// through every move of the batch in order. Once the count of finished
// bands is up, the run controller may reuse the batch.
void run_band(MoveBatch& mb, int band, int bands, uint32_t seq) {
  if (mb.dep) {
    for (int i = mb.dep_lo[band]; i <= mb.dep_hi[band]; ++i) {
      std::atomic_ref<const uint32_t> d(mb.dep->band_done[i]);
      for (int spins = 1; d.load(std::memory_order_acquire) < mb.dep_seq; ++spins) {
        cut_cpu_relax();
        if ((spins & 1023) == 0) std::this_thread::yield();  // its thread may not be running
      }
    }
  }
  const int32_t first = mb.band_first[band], last = mb.band_last[band];
  if (mb.kept) copy_rows(mb, first, last, false);
  for (int k = mb.from; k < mb.count; ++k) {
    if (!band_meets(mb, band, mb.moves[k])) continue;
    sweep_band(mb, k, first, last, &band_result(mb, band, k));
  }
  std::atomic_ref<uint32_t>(mb.band_done[band]).store(seq, std::memory_order_release);
  std::atomic_ref<int32_t> done(mb.done_count);
  if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) done.notify_all();
}

// Claims and runs one band of mb: false when none is left to claim.
bool claim_band(MoveBatch& mb) {
  std::atomic_ref<uint64_t> claim(mb.claim);
  uint64_t w = claim.load(std::memory_order_acquire);
  for (;;) {
    const uint32_t bands = (w >> 16) & 0xFFFF, next = w & 0xFFFF;
    if (next >= bands) return false;
    if (claim.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
      run_band(mb, static_cast<int>(next), static_cast<int>(bands), static_cast<uint32_t>(w >> 32));
      return true;
    }
  }
}

// Runs one band of the queued batches, the older batch first: false when
// none is left to claim. A band is claimed from the newer batch only once
// every band of the older one is claimed, so that the bands a band waits
// for are all being cut.
bool claim_any() {
  MoveBatch* a = &batches[0];
  MoveBatch* b = &batches[1];
  const uint64_t wa = std::atomic_ref<uint64_t>(a->claim).load(std::memory_order_acquire);
  const uint64_t wb = std::atomic_ref<uint64_t>(b->claim).load(std::memory_order_acquire);
  if ((wb >> 32) < (wa >> 32)) std::swap(a, b);
  return claim_band(*a) || claim_band(*b);
}

// What every worker runs while the queue is open.
void queue_loop(void*, CutWorkerSlot*) {
  std::atomic_ref<uint32_t> published(queue.published);
  std::atomic_ref<int32_t> sleepers(queue.sleepers);
  std::atomic_ref<int32_t> closing(queue.closing);
  for (;;) {
    const uint32_t seen = published.load(std::memory_order_acquire);
    if (claim_any()) continue;
    if (closing.load(std::memory_order_acquire)) {
      if (claim_any()) continue;
      return;
    }
    // Idle: a short poll, then asleep until the next hand-out.
    const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
    bool changed = false;
    for (int i = 1; !changed; ++i) {
      cut_cpu_relax();
      changed = published.load(std::memory_order_acquire) != seen;
      if ((i & 63) == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    if (changed) continue;
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (published.load(std::memory_order_seq_cst) == seen) published.wait(seen, std::memory_order_acquire);
    sleepers.fetch_sub(1, std::memory_order_seq_cst);
  }
}

// Tells the idle workers that the queue changed.
void wake_workers() {
  std::atomic_ref<uint32_t> published(queue.published);
  published.fetch_add(1, std::memory_order_seq_cst);
  if (std::atomic_ref<int32_t>(queue.sleepers).load(std::memory_order_seq_cst) > 0) published.notify_all();
}

// Hands the current cut of mb (its bands set) to the queue, behind the
// batch not yet finished, if any.
void hand_out(MoveBatch& mb) {
  MoveBatch& other = &mb == &batches[0] ? batches[1] : batches[0];
  mb.dep = nullptr;
  if (!other.waited && other.bands > 0) {
    // The bands of the other batch that share rows with each band of this
    // one (the bands of a batch are contiguous runs of rows, in order).
    mb.dep = &other;
    mb.dep_seq = other.seq;
    int i = 0;
    for (int b = 0; b < mb.bands; ++b) {
      while (i < other.bands - 1 && other.band_last[i] < mb.band_first[b]) ++i;
      mb.dep_lo[b] = i;
      int j = i;
      while (j < other.bands - 1 && other.band_first[j + 1] <= mb.band_last[b]) ++j;
      mb.dep_hi[b] = j;  // (band i alone when none shares rows: waiting for it costs little)
    }
  }
  if (!queue.open) {
    // Every worker enters the queue's loop; the calling thread does not.
    queue.ranges = cut_pool.workers;
    queue.job = cut_pool_start_ranges(queue.ranges, queue_loop, nullptr);
    queue.open = true;
  }
  mb.seq = ++queue.next_seq;
  mb.waited = false;
  std::atomic_ref<int32_t>(mb.done_count).store(0, std::memory_order_relaxed);
  std::atomic_ref<uint64_t>(mb.claim)
      .store((static_cast<uint64_t>(mb.seq) << 32) | (static_cast<uint64_t>(mb.bands) << 16), std::memory_order_release);
  wake_workers();
}

// Waits until every band of mb's current cut is finished, cutting bands of
// it meanwhile.
void finish_batch(MoveBatch& mb) {
  if (mb.waited) return;
  while (claim_band(mb)) {
  }
  std::atomic_ref<int32_t> done(mb.done_count);
  int32_t v = done.load(std::memory_order_acquire);
  if (v != mb.bands) {
    const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
    for (int i = 1; v != mb.bands; ++i) {
      cut_cpu_relax();
      v = done.load(std::memory_order_acquire);
      if ((i & 63) == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    while (v != mb.bands) {
      done.wait(v, std::memory_order_acquire);
      v = done.load(std::memory_order_acquire);
    }
  }
  mb.waited = true;
}

void finish_all() {
  if (older) finish_batch(*older);
  older = nullptr;
  finish_batch(*cutting);
}

// Sweeps moves from .. count-1 in bands; wait: until they are cut, else
// the workers cut them while the calling thread goes on.
void cut_from(MoveBatch& mb, int from, bool wait) {
  mb.from = from;
  mb.bands = 0;
  mb.kept = false;
  batch_rectangle(mb, from, mb.c0, mb.c1, mb.r0, mb.r1);
  if (mb.r1 < mb.r0) {
    mb.waited = true;
    return;
  }
  if (mb.keep) {
    mb.nodes.hold((static_cast<size_t>(mb.r1) - mb.r0 + 1) * (static_cast<size_t>(mb.c1) - mb.c0 + 1), mb.grid);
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
  // meets, and the run controller merges each move's bands. Whole moves of
  // the per-step engine lower few of their box's nodes, in rows that change
  // from move to move, at little cost for the others: bands of two rows and
  // more, eight a thread, so that the threads share the rows where the work
  // is.
  const int64_t rows = static_cast<int64_t>(mb.r1) - mb.r0 + 1;
  const int64_t slices = std::max(1, cut_pool.slices);
  const int n = static_cast<int>(
      mb.whole ? std::min<int64_t>({rows, std::clamp<int64_t>(rows / 2, slices, 8 * slices), MAX_BANDS})
               : std::min<int64_t>(
                     {cut_pool_range_count(), rows, std::clamp<int64_t>(rows / 8, slices, 2 * slices), MAX_BANDS}));
  mb.band_first.resize(n);
  mb.band_last.resize(n);
  cut_pool_split_rows_by_weight(weight, total, mb.r0, mb.r1, n, mb.band_first.data(), mb.band_last.data());
  mb.bands = n;
  if (mb.results.size() < static_cast<size_t>(n) * MAX_BATCH_MOVES) mb.results.resize(static_cast<size_t>(n) * MAX_BATCH_MOVES);
  ++cut_pool.move_batches_cut;
  cut_pool.moves_batched += mb.count - from;
  hand_out(mb);
  if (wait) finish_batch(mb);
}

// The next batch, when it was started early (it follows only batches that
// keep no copy, which cannot end the run), goes with the rest.
void drop_queued() {
  if (cutting == taken) return;
  finish_batch(*cutting);
  if (cutting->kept && cutting->bands > 0) copy_rows(*cutting, cutting->r0, cutting->r1, true);
  cutting->bands = 0;
  cutting = taken;
}

// The move taken last whose paint marks are still to be set (-1 none).
int marks_pending = -1;

// Puts the rectangle back and sweeps moves from .. k again on this thread.
void back_and_sweep_to(MoveBatch& mb, int k) {
  if (mb.bands == 0 || !mb.kept) return;
  copy_rows(mb, mb.r0, mb.r1, true);
  static CutSliceResult scratch;
  for (int j = mb.from; j <= k; ++j) sweep_band(mb, j, 0, INT32_MAX, &scratch);
  mb.bands = 0;
}

// The nodes as the moves up to k leave them, and nothing of the later
// moves: the rectangle as the bands found it when k comes before the moves
// they swept, else put back and swept again up to k.
void back_to_after(MoveBatch& mb, int k) {
  if (k < mb.from) {
    if (mb.bands > 0 && mb.kept) copy_rows(mb, mb.r0, mb.r1, true);
    mb.bands = 0;
  } else {
    back_and_sweep_to(mb, k);
  }
}

}  // namespace

namespace {

// Whether batches of moves can be cut on the workers in this run mode.
bool batches_possible(int32_t update_mode) {
  const CutPool& p = cut_pool;
  // The drawing run modes re-project nodes and redraw every move; the
  // optimised output writes beyond a move's own rows.
  return update_mode == 3 && p.running && p.workers > 0 && p.slot && p.slot_capacity >= p.slices &&
         p.batch_sweep_nodes > 0 && !run_state.optimise_output;
}

void begin_batch(bool whole) {
  filling = cutting == &batches[0] ? &batches[1] : &batches[0];
  MoveBatch& mb = *filling;
  mb.whole = whole;
  mb.count = 0;
  mb.from = 0;
  mb.bands = 0;
  mb.work = 0;
  mb.keep = false;
  if (mb.moves.size() < static_cast<size_t>(MAX_BATCH_MOVES)) mb.moves.resize(MAX_BATCH_MOVES);
}

// Admits prepared move m (the next of mb, its box set) when the batch has
// room for its work and the nodes it may write: 1, else 0.
int admit_move(MoveBatch& mb, const SweptMove& m, float* z, uint8_t* attr, int32_t* line, int32_t nx) {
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
    if (mb.count > 0 && (static_cast<int64_t>(r1) - r0 + 1) * (static_cast<int64_t>(c1) - c0 + 1) > MAX_RECTANGLE_NODES)
      return 0;
    mb.all_c0 = c0, mb.all_c1 = c1, mb.all_r0 = r0, mb.all_r1 = r1;
  }
  mb.work += nodes;
  mb.grid = CutNodeLayers{z, attr, line, nullptr};
  mb.nx = nx;
  return 1;
}

}  // namespace

int cut_moves_possible(int32_t update_mode) { return batches_possible(update_mode) && run_state.fast_engine; }

int cut_moves_possible_whole(int32_t update_mode) {
  return batches_possible(update_mode) && !run_state.fast_engine;
}

void cut_moves_close_stream() {
  if (!queue.open) return;
  // The workers cut what is queued, then leave the loop.
  std::atomic_ref<int32_t>(queue.closing).store(1, std::memory_order_release);
  wake_workers();
  queue.open = false;
  cut_pool.chunks = queue.ranges;
  cut_pool_join_ranges(queue.job);
  std::atomic_ref<int32_t>(queue.closing).store(0, std::memory_order_relaxed);
  for (MoveBatch& mb : batches) mb.waited = true;
}

void cut_moves_begin() { begin_batch(false); }

void cut_moves_begin_whole() { begin_batch(true); }

int cut_moves_add(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                  int32_t last_row, double pitch, int32_t update_mode) {
  MoveBatch& mb = *filling;
  if (mb.count >= MAX_BATCH_MOVES) return 0;
  SweptMove& m = mb.moves[mb.count];
  if (!cut_sweep_prepare(m, z, attr, line, nx, ny, last_col, last_row, pitch, update_mode)) {
    m.kind = SweptMove::NONE;
    m.r0 = 0, m.r1 = -1;
  }
  // The bands' threads share the move: each sweeps it in its own band.
  m.x.thread_band = true;
  if (m.kind == SweptMove::BALL_ARC) {
    // The arcs that the swept kernel steps instead are found by a sweep of no rows.
    CutSliceResult none;
    if (sweep_band(mb, mb.count, 0, -1, &none) < 0) return -1;
  }
  if (!admit_move(mb, m, z, attr, m.x.line, nx)) return 0;
  // A cut under the rapid check, a mark on an alarm, a holder that dips
  // into the work: the move may raise an alarm or paint.
  if (cut_sweep_may_alarm(m)) mb.keep = true;
  ++mb.count;
  return 1;
}

int cut_moves_add_whole(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                        int32_t last_row, double pitch, double cell_area, int32_t update_mode,
                        const CutStraightMove& move) {
  MoveBatch& mb = *filling;
  if (mb.count >= MAX_BATCH_MOVES) return 0;
  SweptMove& m = mb.moves[mb.count];
  m.kind = SweptMove::NONE;
  if (!cut_lowest_prepare(whole_slot(mb, mb.count), z, attr, line, nx, ny, last_col, last_row, pitch, cell_area,
                          update_mode, move, &m.c0, &m.c1, &m.r0, &m.r1))
    return -1;
  // Its steps do no more than lower nodes with the cutting edge: it can
  // neither raise an alarm nor paint.
  if (!admit_move(mb, m, z, attr, line, nx)) return 0;
  ++mb.count;
  return 1;
}

int cut_moves_count() { return filling->count; }

int cut_moves_room() { return MAX_BATCH_MOVES - filling->count; }

void cut_moves_start(int keep) {
  finish_all();
  cutting = filling;
  if (keep) cutting->keep = true;
  cut_from(*cutting, 0, false);
}

int cut_moves_can_queue() { return !cutting->waited && !cutting->keep && older == nullptr; }

void cut_moves_queue(int keep) {
  if (!cut_moves_can_queue()) {
    cut_moves_start(keep);
    return;
  }
  older = cutting;
  cutting = filling;
  if (keep) cutting->keep = true;
  cut_from(*cutting, 0, false);
}

void cut_moves_finish() {
  if (older) {
    finish_batch(*older);
    taken = older;
    older = nullptr;
    return;
  }
  finish_batch(*cutting);
  taken = cutting;
}

void cut_moves_cut(int keep) {
  cut_moves_start(keep);
  cut_moves_finish();
}

int cut_moves_undoable() { return taken->keep; }

void cut_moves_take(int k) {
  marks_pending = -1;
  MoveBatch& mb = *taken;
  if (k < 0 || k >= mb.count) return;
  CutResult& res = cut_result;
  res.cut = res.tip_hit = res.length_hit = res.taper_hit = res.arbor_hit = res.attachment_hit = 0;
  res.volume = res.volume_moment = 0;
  const SweptMove& m = mb.moves[k];
  static std::vector<const CutSliceResult*> parts;
  parts.clear();
  const bool cut = k >= mb.from && mb.bands > 0 && m.r0 <= m.r1;
  if (mb.whole) {
    if (cut)
      for (int b = 0; b < mb.bands; ++b)
        if (band_meets(mb, b, m)) parts.push_back(&band_result(mb, b, k));
    cut_lowest_take(whole_slot(mb, k), static_cast<int>(parts.size()), parts.data(), mb.nx);
    return;
  }
  if (!cut) return;
  bool marked = false;
  for (int b = 0; b < mb.bands; ++b) {
    if (!band_meets(mb, b, m)) continue;
    parts.push_back(&band_result(mb, b, k));
    marked = marked || !parts.back()->marks.empty();
  }
  const int n = static_cast<int>(parts.size());
  cut_pool_merge(n, parts.data(), mb.nx, false);
  if (res.cut) work_grid.state = WORK_CHANGED;
  if (marked) marks_pending = k;
}

void cut_moves_place_marks(int k) {
  if (marks_pending != k) return;
  marks_pending = -1;
  MoveBatch& mb = *taken;
  // The marks go after this move and before the next: the later moves' cuts
  // are undone, the marks set, and the later moves swept again.
  std::vector<int64_t> marks;
  const SweptMove& m = mb.moves[k];
  for (int b = 0; b < mb.bands; ++b) {
    if (!band_meets(mb, b, m)) continue;
    const CutSliceResult& part = band_result(mb, b, k);
    marks.insert(marks.end(), part.marks.begin(), part.marks.end());
  }
  back_and_sweep_to(mb, k);
  for (int64_t idx : marks)
    cut_mark_neighbourhood(idx, static_cast<int32_t>(idx % mb.nx), static_cast<int32_t>(idx / mb.nx));
  cut_moves_sweep_after(k);
}

void cut_moves_step_instead(int k) {
  marks_pending = -1;
  drop_queued();
  back_to_after(*taken, k - 1);
}

void cut_moves_sweep_after(int k) {
  MoveBatch& mb = *taken;
  if (k + 1 < mb.count) cut_from(mb, k + 1, true);
}

void cut_moves_end_after(int k) {
  marks_pending = -1;
  drop_queued();
  MoveBatch& mb = *taken;
  if (k + 1 >= mb.count) return;
  back_to_after(mb, k);
  mb.count = k + 1;
}
