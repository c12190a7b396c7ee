// The cutting worker pool: long-lived threads, one per worker slot, started
// at the beginning of a run and told to exit at its end. Between steps they
// sleep on the pool's step counter (a futex wait after a short poll). For
// each step the calling thread splits the rows into ranges of equal expected
// work, publishes the step, cuts ranges itself alongside the workers and
// waits until every range is done; then it merges the ranges' results in row
// order. The per-step engine hands out batches of steps instead (bands of
// rows cut through several steps, of one move or of many; see the end of the
// file).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>
#include <new>
#include <system_error>
#include <utility>

#include "config/state.h"
#include "work/cut_internal.h"
#include "work/work.h"

namespace {

int thread_fail_countdown = 0;

constexpr int CHUNKS_PER_SLICE = 4;  // row ranges per slice (the slot table holds 10 per slice)

enum SlotState { SLOT_PARKED = 0, SLOT_WORK = 1, SLOT_DONE = 2, SLOT_EXIT = -1 };

void set_state(CutWorkerSlot* s, int32_t v) {
  s->state.store(v, std::memory_order_release);
  s->state.notify_all();
}

// How long a waiter polls the state word before it goes to sleep on it:
// steps follow each other within microseconds during a run, and a short poll
// saves the sleep and wake-up of both sides. After this the thread sleeps in
// the kernel (futex) until the word changes; a parked pool costs nothing.
constexpr auto SPIN_TIME = std::chrono::microseconds(50);

void worker_main(CutWorkerSlot* slot) { cut_process_rows(slot); }

int range_count(const CutPool& p);
void step_range(void*, CutWorkerSlot* slot);
CutWorkerSlot* inline_slot(CutPool& p, int32_t lo, int32_t hi);
void run_ranges(CutPool& p, void (*fn)(void*, CutWorkerSlot*), void* ctx);

// Claims and cuts row ranges of step g until none is left. Each range has
// its own result, so the merge does not depend on which thread cut it.
void take_ranges(uint32_t g) {
  CutPool& p = cut_pool;
  std::atomic_ref<uint64_t> claim(p.claim);
  std::atomic_ref<int32_t> done(p.done);
  uint64_t w = claim.load(std::memory_order_acquire);
  for (;;) {
    if (static_cast<uint32_t>(w >> 32) != g) return;
    const uint32_t ranges = (w >> 16) & 0xFFFF, next = w & 0xFFFF;
    if (next >= ranges) return;
    if (!claim.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    p.range_fn(p.range_ctx, &p.slot[next]);
    if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == static_cast<int32_t>(ranges)) done.notify_all();
    w = claim.load(std::memory_order_acquire);
  }
}

// Waits until the word differs from old: a short poll, then a futex sleep.
template <typename T>
T wait_for_change(T* word, T old) {
  std::atomic_ref<T> a(*word);
  T v = a.load(std::memory_order_acquire);
  if (v == old) {
    const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
    for (int i = 1; v == old; ++i) {
      cut_cpu_relax();
      v = a.load(std::memory_order_acquire);
      if ((i & 63) == 0 && std::chrono::steady_clock::now() >= until) break;
    }
  }
  while (v == old) {
    a.wait(old, std::memory_order_acquire);
    v = a.load(std::memory_order_acquire);
  }
  return v;
}

void merge_needs(ToolNeedStats& into, const ToolNeedStats& n) {
  into.stick_out = std::max(into.stick_out, n.stick_out);
  into.lu = std::max(into.lu, n.lu);
  into.lt = (into.lt == -1 || n.lt == -1) ? -1 : std::max(into.lt, n.lt);
  into.lt_slope = std::max(into.lt_slope, n.lt_slope);
  into.height = std::max(into.height, n.height);
  into.tip_width = std::max(into.tip_width, n.tip_width);
  into.centre_height = std::max(into.centre_height, n.centre_height);
}

// Takes a slice's nearest and farthest contact into the step's record.
template <class Span>
void merge_span(InterferenceRecord& ir, const Span& s) {
  if (s.min_radius < ir.min_radius) {
    ir.min_radius = s.min_radius;
    ir.min_height = s.min_height;
  }
  if (s.max_radius > ir.max_radius) {
    ir.max_radius = s.max_radius;
    ir.max_height = s.max_height;
  }
}

// Folds the slices' results (result(i) for i = 0 .. count-1) into the step's
// records, in slice (row) order so that ties of the contact distances keep
// the lower rows; the paint marks are left for apply_marks.
// with_needs: the slices computed needed values (the per-step kernel).
template <class Result>
void merge_results(int count, const Result& result, bool with_needs) {
  CutResult& r = cut_result;
  InterferenceRecord& ir = interference_record;
  ToolNeedStats needs = cut_step_context.needs_start;
  bool contact = false;
  bool painted = false;
  int64_t volume_units = 0, moment_units = 0;
  for (int i = 0; i < count; ++i) {
    const CutSliceResult& s = result(i);
    r.cut |= s.cut;
    r.tip_hit |= s.tip_hit;
    r.length_hit |= s.length_hit;
    r.taper_hit |= s.taper_hit;
    r.arbor_hit |= s.arbor_hit;
    r.attachment_hit |= s.attachment_hit;
    // The nodes this slice tested before its own first contact are recorded
    // when a lower slice already saw one.
    if (r.rapid_contact != 0 && s.pending.contact) {
      contact = true;
      merge_span(ir, s.pending);
    }
    if (s.rapid_contact == 1 || r.rapid_contact == 1) r.rapid_contact = 1;
    else r.rapid_contact = std::max(r.rapid_contact, s.rapid_contact);
    volume_units = cut_add_units(volume_units, s.volume_units);
    moment_units = cut_add_units(moment_units, s.moment_units);
    if (s.direction != CUT_DIR_NONE) r.direction = cut_mix_direction(r.direction, s.direction);
    r.watch_hit |= s.watch_hit;
    cut_nodes_visited += s.nodes_visited;
    painted = painted || s.penki == 2;
    if (s.contact) {
      contact = true;
      merge_span(ir, s);
    }
    if (with_needs) merge_needs(needs, s.needs);
    dirty_rect.min_x = std::min(dirty_rect.min_x, s.dirty.min_x);
    dirty_rect.max_x = std::max(dirty_rect.max_x, s.dirty.max_x);
    dirty_rect.min_y = std::min(dirty_rect.min_y, s.dirty.min_y);
    dirty_rect.max_y = std::max(dirty_rect.max_y, s.dirty.max_y);
  }
  r.volume += static_cast<double>(volume_units) * CUT_VOLUME_UNIT;
  r.volume_moment += static_cast<double>(moment_units) * CUT_MOMENT_UNIT;
  if (contact) {
    ir.tool = current_tool.number;
    std::memcpy(ir.position, cut_move_info.control_point, sizeof ir.position);
  }
  if (with_needs) tool_need_stats = needs;
  if (painted) work_grid.penki_state = 2;
}

// Neighbourhood marks after every slice has finished: a mark may fall on a
// row of another slice, and it must not be undone by a later cut of the step.
// nx: the row length of the grid the marks fall on.
template <class Result>
void apply_marks(int count, const Result& result, int32_t nx) {
  for (int i = 0; i < count; ++i)
    for (int64_t idx : result(i).marks) {
      int32_t row = static_cast<int32_t>(idx / nx), col = static_cast<int32_t>(idx % nx);
      cut_mark_neighbourhood(idx, col, row);
    }
}

void merge_slices(CutWorkerSlot* slots, int count, int32_t nx, bool with_needs) {
  auto result = [slots](int i) -> const CutSliceResult& { return slots[i].result; };
  merge_results(count, result, with_needs);
  apply_marks(count, result, nx);
}

}  // namespace

void cut_fail_thread_start_after(int countdown) { thread_fail_countdown = countdown; }

int32_t cut_process_rows(CutWorkerSlot* slot) {
  if (!slot->is_thread) {
    cut_process_slice(slot);
    return 1;
  }
  CutPool& p = cut_pool;
  uint32_t seen = std::atomic_ref<uint32_t>(p.step).load(std::memory_order_acquire);
  set_state(slot, SLOT_DONE);  // reported in
  for (;;) {
    // Parked between steps: asleep on the step counter.
    seen = wait_for_change(&p.step, seen);
    if (std::atomic_ref<int32_t>(p.stop).load(std::memory_order_acquire)) return 0;
    slot->state.store(SLOT_WORK, std::memory_order_relaxed);
    take_ranges(seen);
    slot->state.store(SLOT_DONE, std::memory_order_relaxed);
  }
}

void cut_alloc_worker_tables() {
  cut_free_worker_tables();
  CutPool& p = cut_pool;
  int threads = std::max(p.slices, offset_job.threads);
  if (threads > 0) {
    p.handle_capacity = 10 * threads;
    p.handle = new (std::nothrow) std::thread[p.handle_capacity];
    p.exit_code = new (std::nothrow) uint32_t[p.handle_capacity]();
    if (!p.handle || !p.exit_code) p.handle_capacity = 0;
  }
  if (p.slices > 0) {
    p.slot_capacity = 10 * p.slices;
    p.slot = new (std::nothrow) CutWorkerSlot[p.slot_capacity];
    if (!p.slot) p.slot_capacity = 0;
  }
  if (offset_job.threads > 0) p.offset_block = new (std::nothrow) uint8_t[120 * offset_job.threads]();
}

void cut_free_worker_tables() {
  CutPool& p = cut_pool;
  if (p.running) cut_stop_workers();
  delete[] p.handle;
  delete[] p.exit_code;
  delete[] p.slot;
  delete[] p.offset_block;
  p.handle = nullptr;
  p.exit_code = nullptr;
  p.slot = nullptr;
  p.offset_block = nullptr;
  p.handle_capacity = p.slot_capacity = 0;
}

void cut_start_workers() {
  CutPool& p = cut_pool;
  if (p.slices < 1 || p.running) return;
  if (!p.slot || p.slot_capacity < p.slices || p.handle_capacity < p.workers) cut_alloc_worker_tables();
  if (!p.slot || p.slot_capacity < p.slices) return;
  p.workers = std::clamp(p.workers, 0, p.slices - 1);
  std::atomic_ref<int32_t>(p.stop).store(0, std::memory_order_release);
  for (int i = 0; i < p.slices; ++i) {
    CutWorkerSlot* s = &p.slot[i];
    s->first_row = 0;
    s->last_row = -1;
    s->is_thread = 0;
    s->state.store(SLOT_PARKED);
    if (i >= p.workers || i >= p.handle_capacity) continue;
    s->is_thread = 1;
    s->state.store(SLOT_WORK);
    bool started = false;
    if (!(thread_fail_countdown > 0 && --thread_fail_countdown == 0)) {
      try {
        p.handle[i] = std::thread(worker_main, s);
        started = true;
      } catch (const std::system_error&) {
      }
    }
    if (!started) {
      // The slot is cut by the calling thread instead; nobody waits for it.
      s->is_thread = 0;
      s->state.store(SLOT_PARKED);
    }
  }
  // Each new thread reports in (state 2) before the first step.
  for (int i = 0; i < p.workers; ++i) {
    CutWorkerSlot* s = &p.slot[i];
    while (s->is_thread && s->state.load(std::memory_order_acquire) == SLOT_WORK)
      s->state.wait(SLOT_WORK, std::memory_order_acquire);
  }
  p.running = 1;
}

void cut_stop_workers() {
  CutPool& p = cut_pool;
  if (!p.slot) return;
  cut_moves_close_stream();
  std::atomic_ref<int32_t>(p.stop).store(1, std::memory_order_release);
  std::atomic_ref<uint32_t> step(p.step);
  step.fetch_add(1, std::memory_order_acq_rel);
  step.notify_all();
  for (int i = 0; i < p.slot_capacity && i < p.handle_capacity; ++i) {
    CutWorkerSlot* s = &p.slot[i];
    if (!s->is_thread) continue;
    s->state.store(SLOT_EXIT);
    if (p.handle[i].joinable()) p.handle[i].join();
    if (p.exit_code) p.exit_code[i] = 0;
    s->is_thread = 0;
    s->state.store(SLOT_PARKED);
  }
  p.running = 0;
}

// Nodes a row of the step is expected to visit: the chord of the reach disc,
// plus the trailing band of a sweep.
static double row_weight(const CutStepContext& c, int32_t row) {
  const double p = c.pitch;
  const double dy = c.y - c.coord[row];
  const double reach2 = c.reach * c.reach;
  if ((c.sweep == SWEEP_PLUS_Y && dy >= 0) || (c.sweep == SWEEP_MINUS_Y && dy <= 0)) return 2 * c.reach / p + 1;
  double w = dy * dy < reach2 ? 2 * std::sqrt(reach2 - dy * dy) / p + 1 : 1;
  if (c.sweep == SWEEP_PLUS_X || c.sweep == SWEEP_MINUS_X) w += std::fabs(c.back_x) / p;
  return w;
}

// Splits rows row_lo .. row_hi into n ranges (first[i] .. last[i]) in equal
// shares of the rows' weights (weight[row - row_lo], summing to total).
static void split_rows_by_weight(const std::vector<double>& weight, double total, int32_t row_lo, int32_t row_hi,
                                 int n, int32_t* first, int32_t* last) {
  int32_t row = row_lo;
  double acc = 0;
  for (int i = 0; i < n; ++i) {
    first[i] = row;
    if (i == n - 1) {
      last[i] = row_hi;
      continue;
    }
    const double target = total * (i + 1) / n;
    while (row <= row_hi && acc + weight[row - row_lo] / 2 < target) acc += weight[row++ - row_lo];
    last[i] = row - 1;
  }
}

// The same into slots[0 .. n-1].
static void split_by_weight(const std::vector<double>& weight, double total, int32_t row_lo, int32_t row_hi,
                            CutWorkerSlot* slots, int n) {
  static thread_local std::vector<int32_t> first, last;
  first.resize(static_cast<size_t>(n));
  last.resize(static_cast<size_t>(n));
  split_rows_by_weight(weight, total, row_lo, row_hi, n, first.data(), last.data());
  for (int i = 0; i < n; ++i) {
    slots[i].first_row = first[i];
    slots[i].last_row = last[i];
  }
}

void cut_split_rows(int32_t row_lo, int32_t row_hi, CutWorkerSlot* slots, int n) {
  // Rows of a disc differ in length: the slices get equal shares of the
  // expected nodes rather than equal numbers of rows, so that no slice keeps
  // the others waiting.
  if (n == 1) {
    slots[0].first_row = row_lo;
    slots[0].last_row = row_hi;
    return;
  }
  const CutStepContext& c = cut_step_context;
  static thread_local std::vector<double> weight;
  weight.resize(static_cast<size_t>(std::max(0, row_hi - row_lo + 1)));
  double total = 0;
  for (int32_t row = row_lo; row <= row_hi; ++row) total += weight[row - row_lo] = row_weight(c, row);
  split_by_weight(weight, total, row_lo, row_hi, slots, n);
}

void cut_run_rows(int32_t row_lo, int32_t row_hi) {
  CutPool& p = cut_pool;
  const CutStepContext& c = cut_step_context;
  const int64_t rows = static_cast<int64_t>(row_hi) - row_lo + 1;
  const int64_t cols = static_cast<int64_t>(c.right_end) - c.left_end + 1;
  // The fast engine's steps run inline, except a RADIUS tool's (the fast
  // engine steps that tool, and its steps are far larger).
  const bool split = p.slices > 0 && (!run_state.fast_engine || c.radius_tool) && p.slot && p.slot_capacity >= p.slices &&
                     (p.workers == 0 || rows * cols >= p.min_parallel_nodes || !p.running);
  if (!split) {
    CutWorkerSlot* s = inline_slot(p, row_lo, row_hi);
    step_range(nullptr, s);
    merge_slices(s, 1, c.nx, true);
    if (cut_result.cut) cut_note_changed_nodes(c, row_lo, row_hi);
    return;
  }
  p.chunks = range_count(p);
  cut_split_rows(row_lo, row_hi, p.slot, p.chunks);
  for (int i = 0; i < p.chunks; ++i) cut_reset_slice(&p.slot[i].result);
  run_ranges(p, step_range, nullptr);
  merge_slices(p.slot, p.chunks, c.nx, true);
  if (cut_result.cut) cut_note_changed_nodes(c, row_lo, row_hi);
}

void cut_run_row_job(int32_t lo, int32_t hi, int64_t nodes, int32_t nx, int32_t align,
                     void (*fn)(void*, CutWorkerSlot*), void* ctx) {
  CutPool& p = cut_pool;
  const bool split = p.running && p.workers > 0 && p.slot && p.slot_capacity >= p.slices && hi > lo &&
                     nodes >= p.min_parallel_sweep_nodes;
  if (!split) {
    CutWorkerSlot* s = inline_slot(p, lo, hi);
    fn(ctx, s);
    merge_slices(s, 1, nx, false);
    return;
  }
  // Equal numbers of rows: the rows of a whole move differ little in length.
  // Ranges of columns start at multiples of align, so that two ranges never
  // share a cache line of a grid row.
  align = std::max(align, 1);
  const int64_t first_block = lo / align, blocks = hi / align - first_block + 1;
  p.chunks = static_cast<int>(std::min<int64_t>(range_count(p), blocks));
  if (p.chunks < 2) {
    fn(ctx, inline_slot(p, lo, hi));
    merge_slices(&p.inline_slot, 1, nx, false);
    return;
  }
  for (int i = 0; i < p.chunks; ++i) {
    CutWorkerSlot* s = &p.slot[i];
    const int64_t b0 = first_block + blocks * i / p.chunks, b1 = first_block + blocks * (i + 1) / p.chunks;
    s->first_row = i == 0 ? lo : static_cast<int32_t>(b0 * align);
    s->last_row = i == p.chunks - 1 ? hi : static_cast<int32_t>(b1 * align - 1);
    cut_reset_slice(&s->result);
  }
  run_ranges(p, fn, ctx);
  merge_slices(p.slot, p.chunks, nx, false);
}

namespace {

// More ranges than threads: a thread that finishes early (or one that the
// system runs late) does not hold up the others.
int range_count(const CutPool& p) {
  const int n = p.slices;
  return std::min({p.slot_capacity, n == 1 ? 1 : CHUNKS_PER_SLICE * n, 0xFFFF});
}

// A RADIUS tool's rows have their own profile, sweep and skip rules; like
// the general kernel's, each row writes only its own nodes.
void step_range(void*, CutWorkerSlot* slot) {
  if (cut_step_context.radius_tool) cut_process_radius_slice(slot);
  else cut_process_slice(slot);
}

// The slot of rows lo .. hi cut in one range on the calling thread.
CutWorkerSlot* inline_slot(CutPool& p, int32_t lo, int32_t hi) {
  CutWorkerSlot* s = &p.inline_slot;
  s->first_row = lo;
  s->last_row = hi;
  s->is_thread = 0;
  cut_reset_slice(&s->result);
  return s;
}

// Publishes slot[0 .. chunks-1] to the workers, takes ranges on the calling
// thread as well and waits until every range is done. The join waits for the
// ranges, not for the threads: a worker that the system runs late finds
// nothing left and goes back to sleep.
// Publishes slot[0 .. chunks-1] to the workers: the step they cut.
uint32_t publish_ranges(CutPool& p, void (*fn)(void*, CutWorkerSlot*), void* ctx) {
  // The workers leave the queue of batches of moves first (it holds them
  // until it is closed).
  const int chunks = p.chunks;
  cut_moves_close_stream();
  p.chunks = chunks;
  p.range_fn = fn;
  p.range_ctx = ctx;
  std::atomic_ref<int32_t>(p.done).store(0, std::memory_order_relaxed);
  std::atomic_ref<uint32_t> step(p.step);
  const uint32_t g = step.load(std::memory_order_relaxed) + 1;
  std::atomic_ref<uint64_t>(p.claim).store((static_cast<uint64_t>(g) << 32) | (static_cast<uint64_t>(p.chunks) << 16),
                                           std::memory_order_release);
  step.store(g, std::memory_order_release);
  if (p.running && p.workers > 0) step.notify_all();
  return g;
}

// Takes the ranges of step g that are left on the calling thread and waits
// until every range is done.
void join_ranges(CutPool& p, uint32_t g) {
  take_ranges(g);
  std::atomic_ref<int32_t> done(p.done);
  for (int32_t v = done.load(std::memory_order_acquire); v != p.chunks; v = done.load(std::memory_order_acquire))
    wait_for_change(&p.done, v);
}

void run_ranges(CutPool& p, void (*fn)(void*, CutWorkerSlot*), void* ctx) { join_ranges(p, publish_ranges(p, fn, ctx)); }

}  // namespace

// ---- Batches of steps ----------------------------------------------------------------------
//
// The steps of a move follow each other within microseconds, too fast for a
// hand-out and a join per step. A batch prepares the snapshots of several
// consecutive steps on the calling thread, splits the rows that they touch
// into bands of equal expected work and lets every band be cut through all
// the steps in order by one thread: a band's nodes then see the steps in
// program order, as on one thread, with one join for the whole batch. Each
// step keeps its own result per band; the run controller takes the steps'
// results one by one in program order (cut_batch_take_step), merged in row
// order like the slices of a single step, so that it sees what one worker
// gives. Each band first copies the nodes of its rows that the batch can
// reach: when the run stops at a step, or a step leaves paint marks (which a
// later cut of the node must clear), the bands are put back and cut again up
// to that step, and the batch ends after it, or (paint marks) the later
// steps are cut again after the marks. A node is lowered by many steps of a
// batch, so the copy is far smaller than a log of every cut. In unattended
// runs the run
// controller reads blocks ahead of the cut, so that a batch holds the steps
// of many short moves (app/run/run_step.cpp).

namespace {

struct BatchStep {
  CutStepContext ctx;
  int32_t row_lo = 0, row_hi = -1;
  int32_t step_index = 0;
  int32_t update_mode = 0;
  bool active = false;  // the step reaches nodes
};

// What a band's rows held, over the columns that the steps of a cut can
// reach in each row, before the cut.
struct BandCopy {
  int32_t row0 = 0, row1 = -1;
  CutNodeCopy nodes;
};

struct Batch {
  std::vector<BatchStep> steps;
  int count = 0;
  int bands = 0;
  std::vector<CutSliceResult> results;  // results[band * count + step]
  int dropped_after = -1;               // the nodes of the steps after this one are back (-1 none)
  int from = 0, until = 0;              // the steps that the bands cut: from .. until-1
  int32_t nx = 0;
  // The rows of each band, and the nodes that the bands' cut of steps
  // from .. count-1 may change (rows lo .. hi, in each the columns
  // span[row - lo]): each band keeps a copy of its part before it cuts
  // (copy_before), so that the batch can be put back and cut again up to
  // any step. Spans per row keep the copy near the nodes that the steps
  // reach, also for a batch along a diagonal.
  std::vector<std::pair<int32_t, int32_t>> band_rows;
  std::vector<BandCopy> copies;
  int32_t lo = 0, hi = -1;
  std::vector<std::pair<int32_t, int32_t>> span;
  bool copy_before = false;
  bool copied = false;  // the copies hold what the nodes held before the current cut
  CutNodeLayers layers;  // the layers the steps write
};
Batch batch;

constexpr int MAX_BATCH_STEPS = 1024;

CutSliceResult& batch_result(int band, int k) { return batch.results[static_cast<size_t>(band) * batch.count + k]; }

// Copies the band's part of the nodes that the cut may change (back: puts
// the copy back).
void copy_band(int band, bool back) {
  BandCopy& c = batch.copies[static_cast<size_t>(band)];
  size_t at = 0;
  for (int32_t row = c.row0; row <= c.row1; ++row) {
    const std::pair<int32_t, int32_t>& sp = batch.span[static_cast<size_t>(row - batch.lo)];
    if (sp.second < sp.first) continue;
    const size_t w = static_cast<size_t>(sp.second - sp.first + 1);
    const int64_t idx = static_cast<int64_t>(row) * batch.nx + sp.first;
    if (!back) c.nodes.hold(at + w, batch.layers);
    c.nodes.copy_nodes(batch.layers, idx, at, w, back);
    at += w;
  }
}

void save_band(int band, const CutWorkerSlot* slot) {
  BandCopy& c = batch.copies[static_cast<size_t>(band)];
  c.row0 = std::max(slot->first_row, batch.lo);
  c.row1 = std::min(slot->last_row, batch.hi);
  copy_band(band, false);
}

// A band's rows cut through the steps from .. until-1 of the batch, in order.
void batch_band(void*, CutWorkerSlot* slot) {
  const int band = static_cast<int>(slot - cut_pool.slot);
  if (batch.copy_before) save_band(band, slot);
  for (int k = batch.from; k < batch.until; ++k) {
    const BatchStep& s = batch.steps[k];
    if (!s.active) continue;
    // Each band clears its own results (on its thread, alongside the others).
    CutSliceResult& res = batch_result(band, k);
    cut_reset_slice_from(&res, s.ctx.needs_start);
    const int32_t first = std::max(slot->first_row, s.row_lo), last = std::min(slot->last_row, s.row_hi);
    if (first > last) continue;
    if (s.ctx.radius_tool) cut_process_radius_rows_of(s.ctx, first, last, &res);
    else cut_process_rows_of(s.ctx, first, last, &res);
  }
}

}  // namespace

int cut_batch_possible(int32_t update_mode) {
  const CutPool& p = cut_pool;
  const RunState& r = run_state;
  const int kind = current_tool.tool.kind;
  // Modes whose steps carry values from one step into the next (the needed
  // values of the check modes that only measure) or write more than the
  // nodes of their own rows (the optimised output) keep to single steps.
  return update_mode >= 1 && update_mode <= 3 && p.running && p.workers > 0 && p.slot && p.slot_capacity >= p.slices && p.batch_nodes > 0 &&
         !r.fast_engine && !r.optimise_output && r.arbor_check != 1 && r.length_check != 1 && r.tip_check != 1 &&
         kind != TOOL_KEGAKI;
}

int cut_batch_steps(int remaining, double pitch) {
  // Steps of about the nodes of the reach disc's square each: as many as make
  // up the batch's share of work (CutPool.batch_nodes).
  const double side = 2 * std::max(tool_envelope.neck_radius, tool_envelope.edge_radius) / pitch + 1;
  const double per_step = std::max(1.0, side * side);
  const double n = std::ceil(static_cast<double>(cut_pool.batch_nodes) / per_step);
  const int steps = n >= MAX_BATCH_STEPS ? MAX_BATCH_STEPS : std::max(2, static_cast<int>(n));
  return std::min(steps, remaining);
}

void cut_batch_begin() {
  batch.count = 0;
  batch.bands = 0;
  batch.dropped_after = -1;
  if (batch.steps.size() < MAX_BATCH_STEPS) batch.steps.resize(MAX_BATCH_STEPS);
}

void cut_batch_add_step(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                        int32_t last_row, double pitch, double cell_area, int32_t update_mode, int32_t step_index,
                        double dx, double dy, double dz) {
  if (batch.count >= MAX_BATCH_STEPS) return;
  BatchStep& s = batch.steps[batch.count++];
  s.step_index = step_index;
  s.update_mode = update_mode;
  s.active = cut_prepare_batch_step(z, attr, line, nx, ny, last_col, last_row, pitch, cell_area, update_mode,
                                    step_index, dx, dy, dz, &s.row_lo, &s.row_hi) != 0;
  if (!s.active) return;
  s.ctx = cut_step_context;
  batch.nx = nx;
}

namespace {

// Cuts steps from .. count-1 of the batch.
void cut_batch_from(int from) {
  CutPool& p = cut_pool;
  batch.copied = false;
  int32_t lo = INT32_MAX, hi = -1;
  bool with_screen = false;
  for (int k = from; k < batch.count; ++k) {
    const BatchStep& s = batch.steps[k];
    if (!s.active || s.row_hi < s.row_lo) continue;
    lo = std::min(lo, s.row_lo);
    hi = std::max(hi, s.row_hi);
    with_screen = with_screen || (s.ctx.reproject && s.ctx.screen_xy);
    // Also the steps that the batch may drop: their nodes are put back.
    cut_note_changed_nodes(s.ctx, s.row_lo, s.row_hi);
  }
  if (hi < lo) return;
  batch.lo = lo;
  batch.hi = hi;
  // The columns each row's nodes may change in: those of the steps that reach it.
  batch.span.assign(static_cast<size_t>(hi - lo + 1), {INT32_MAX, -1});
  for (int k = from; k < batch.count; ++k) {
    const BatchStep& s = batch.steps[k];
    if (!s.active || s.row_hi < s.row_lo) continue;
    const int32_t c0 = std::max(s.ctx.left_end, 0), c1 = s.ctx.right_end;
    for (int32_t row = s.row_lo; row <= s.row_hi; ++row) {
      std::pair<int32_t, int32_t>& sp = batch.span[static_cast<size_t>(row - lo)];
      sp.first = std::min(sp.first, c0);
      sp.second = std::max(sp.second, c1);
    }
  }
  const WorkLayers& L = work_layers;
  batch.layers = CutNodeLayers{L.z, L.attr, L.line, with_screen ? L.screen_xy : nullptr};
  // Bands of equal expected work over all the steps.
  static thread_local std::vector<double> weight;
  weight.assign(static_cast<size_t>(hi - lo + 1), 0.0);
  double total = 0;
  // Consecutive steps along X on one row of the grid weigh their rows
  // alike: the weights of the step before are used again.
  static thread_local std::vector<double> step_weight;
  const BatchStep* previous = nullptr;
  double step_total = 0;
  for (int k = from; k < batch.count; ++k) {
    const BatchStep& s = batch.steps[k];
    if (!s.active) continue;
    const CutStepContext& c = s.ctx;
    const bool same = previous && previous->row_lo == s.row_lo && previous->row_hi == s.row_hi &&
                      previous->ctx.y == c.y && previous->ctx.reach == c.reach && previous->ctx.sweep == c.sweep &&
                      previous->ctx.back_x == c.back_x && previous->ctx.pitch == c.pitch &&
                      previous->ctx.coord == c.coord;
    if (!same) {
      step_weight.resize(static_cast<size_t>(s.row_hi - s.row_lo + 1));
      step_total = 0;
      for (int32_t row = s.row_lo; row <= s.row_hi; ++row)
        step_total += step_weight[row - s.row_lo] = row_weight(c, row);
    }
    for (int32_t row = s.row_lo; row <= s.row_hi; ++row) weight[row - lo] += step_weight[row - s.row_lo];
    total += step_total;
    previous = &s;
  }
  const int n = static_cast<int>(std::min<int64_t>(range_count(p), static_cast<int64_t>(hi) - lo + 1));
  split_by_weight(weight, total, lo, hi, p.slot, n);
  batch.bands = n;
  batch.results.resize(static_cast<size_t>(n) * batch.count);
  batch.band_rows.resize(static_cast<size_t>(n));
  for (int b = 0; b < n; ++b) batch.band_rows[static_cast<size_t>(b)] = {p.slot[b].first_row, p.slot[b].last_row};
  if (batch.copies.size() < static_cast<size_t>(n)) batch.copies.resize(static_cast<size_t>(n));
  p.chunks = n;
  ++p.batches_cut;
  batch.from = from;
  batch.until = batch.count;
  batch.copy_before = true;
  run_ranges(p, batch_band, nullptr);
  batch.copied = true;
}

}  // namespace

void cut_batch_cut() { cut_batch_from(0); }

void cut_batch_recut_after(int k) {
  batch.dropped_after = -1;
  if (k + 1 < batch.count) cut_batch_from(k + 1);
}

int cut_batch_room() { return MAX_BATCH_STEPS - batch.count; }

int cut_batch_take_step(int k) {
  if (k < 0 || k >= batch.count) return 0;
  const BatchStep& s = batch.steps[k];
  cut_reset_step_results(s.update_mode, s.step_index);
  if (!s.active || batch.bands == 0) return 0;
  cut_step_context = s.ctx;
  cut_step_context.keep_undo = 0;
  auto result = [k](int b) -> const CutSliceResult& { return batch_result(b, k); };
  merge_results(batch.bands, result, true);
  if (cut_result.cut) work_grid.state = WORK_CHANGED;
  bool marked = false;
  for (int b = 0; b < batch.bands && !marked; ++b) marked = !batch_result(b, k).marks.empty();
  if (!marked) return 0;
  // The later steps' cuts go first: a mark must be cleared only by a cut
  // that comes after it.
  cut_batch_drop_after(k);
  apply_marks(batch.bands, result, batch.nx);
  return 1;
}

void cut_batch_drop_after(int k) {
  if (batch.dropped_after >= 0 && batch.dropped_after <= k) return;
  batch.dropped_after = k;
  if (!batch.copied || k + 1 >= batch.until) return;
  // The nodes as they were before the cut, and the steps up to k cut again
  // (each band's nodes see the same steps in the same order: the same
  // heights, and the same results for those steps).
  batch.copied = false;
  for (int b = 0; b < batch.bands; ++b) copy_band(b, true);
  if (k < batch.from) return;
  CutPool& p = cut_pool;
  for (int b = 0; b < batch.bands; ++b) {
    p.slot[b].first_row = batch.band_rows[static_cast<size_t>(b)].first;
    p.slot[b].last_row = batch.band_rows[static_cast<size_t>(b)].second;
  }
  p.chunks = batch.bands;
  batch.until = k + 1;
  batch.copy_before = false;
  run_ranges(p, batch_band, nullptr);
}

// ---- What the batches of whole moves use (work/cut_pool_moves.cpp) ---------------------------

int cut_pool_range_count() { return range_count(cut_pool); }

CutWorkerSlot* cut_pool_inline_slot(int32_t lo, int32_t hi) { return inline_slot(cut_pool, lo, hi); }

void cut_pool_split_rows_by_weight(const std::vector<double>& weight, double total, int32_t row_lo, int32_t row_hi,
                                   int n, int32_t* first, int32_t* last) {
  split_rows_by_weight(weight, total, row_lo, row_hi, n, first, last);
}

uint32_t cut_pool_start_ranges(int n, void (*fn)(void*, CutWorkerSlot*), void* ctx) {
  CutPool& p = cut_pool;
  p.chunks = n;
  return publish_ranges(p, fn, ctx);
}

void cut_pool_join_ranges(uint32_t job) { join_ranges(cut_pool, job); }

void cut_pool_merge(int count, const CutSliceResult* const* results, int32_t nx, bool marks) {
  auto result = [results](int i) -> const CutSliceResult& { return *results[i]; };
  merge_results(count, result, false);
  if (marks) apply_marks(count, result, nx);
}
