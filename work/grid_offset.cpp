// The grid offset engine: the surface of the work grown or eroded along its
// normal by a ball, or horizontally by a flat disc, over all nodes (optionally
// on offset threads, one band of rows each) or around the painted nodes; and
// the straight Z shifts of the offset command.
//
// A node's offset height is the largest (growth) or smallest (erosion) of
// source height + kernel over every node within reach, so each node depends
// on the source alone: the result is the same for any split of the rows.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "config/services.h"
#include "config/state.h"
#include "platform/window.h"
#include "work/grid_edit.h"
#include "work/work.h"

void (*work_offset_row_hook)(const OffsetBand* band, int32_t row) = nullptr;

namespace {

constexpr int kMaxOffsetThreads = 256;  // more would only be bands of a row or less

int thread_fail_countdown = 0;

// The offset threads report their end here; the polling thread waits on it.
std::mutex band_mutex;
std::condition_variable band_done;

int32_t load(const int32_t& v) { return std::atomic_ref<int32_t>(const_cast<int32_t&>(v)).load(); }
void store(int32_t& v, int32_t x) { std::atomic_ref<int32_t>(v).store(x); }

bool escape_pressed() { return !app_state.automatic_mode && plat_key_down(PLAT_VK_ESCAPE); }

// Builds cells, half_width and kernel for amount on the current grid. The
// reach is capped by the grid's extent (a larger reach finds no more nodes),
// so a huge amount costs no more table than the grid itself. kind other than
// NORMAL gets the flat kernel (0 everywhere within reach).
bool build_tables(float amount, int kind) {
  OffsetJob& j = offset_job;
  const WorkGrid& g = work_grid;
  double a = std::fabs(static_cast<double>(amount));
  double p = g.pitch;
  double area = p * p;
  int32_t reach_limit = std::max({g.last_col, g.last_row, 0});
  double cells = std::trunc(a / p);
  j.cells = static_cast<int32_t>(std::min(cells, static_cast<double>(reach_limit)));
  int32_t rows = std::min(j.cells, std::max(g.last_row, 0)) + 1;
  int32_t cols = std::min(j.cells, std::max(g.last_col, 0)) + 1;
  j.kernel_cols = cols;
  try {
    j.half_width.assign(static_cast<size_t>(rows), 0);
    j.kernel.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0.0f);
  } catch (const std::bad_alloc&) {
    j.half_width.clear();
    j.kernel.clear();
    return false;
  }
  double reach2 = std::trunc(a * a / area);  // squared reach in cells
  for (int32_t m = 0; m < rows; ++m) {
    double w = std::trunc(std::sqrt(std::max(0.0, reach2 - static_cast<double>(m) * m)));
    j.half_width[m] = static_cast<int32_t>(std::min(w, static_cast<double>(cols - 1)));
    if (kind != OFFSET_KIND_NORMAL || a == 0) continue;
    float* k = &j.kernel[static_cast<size_t>(m) * cols];
    for (int32_t n = 0; n < cols; ++n) {
      double r2 = (static_cast<double>(m) * m + static_cast<double>(n) * n) * area;
      if (r2 > a * a) continue;
      k[n] = static_cast<float>(amount * std::sqrt(std::max(0.0, 1.0 - r2 / (a * a))));
    }
  }
  return true;
}

void release_tables() {
  OffsetJob& j = offset_job;
  std::vector<int32_t>().swap(j.half_width);
  std::vector<float>().swap(j.kernel);
}

// max or min of d[c] and s[c + n] + k over the columns c whose neighbour
// c + n lies in the row. Kept small and branch-free so that it vectorises.
void grow_row(float* __restrict d, const float* __restrict s, int32_t lo, int32_t hi, int32_t n, float k) {
  for (int32_t c = lo; c <= hi; ++c) {
    float v = s[c + n] + k;
    d[c] = d[c] < v ? v : d[c];
  }
}
void erode_row(float* __restrict d, const float* __restrict s, int32_t lo, int32_t hi, int32_t n, float k) {
  for (int32_t c = lo; c <= hi; ++c) {
    float v = s[c + n] + k;
    d[c] = v < d[c] ? v : d[c];
  }
}

// Flat kernel over a wide reach: the largest (or smallest) source height of
// row s within columns c - w .. c + w, for every c, in a few passes whatever
// w is (van Herk / Gil-Werman: maxima running forward and backward within
// blocks of 2w + 1, so that any window of that length is two lookups). Exact,
// as it only compares heights. false when the scratch rows are not to be had.
constexpr int32_t kWindowFrom = 20;  // narrower reaches are cheaper done directly (vectorised)

bool window_row(float* d, const float* s, int32_t nx, int32_t w, bool grow) {
  thread_local std::vector<float> scratch;
  const int64_t len = static_cast<int64_t>(nx) + 2 * static_cast<int64_t>(w);
  try {
    if (static_cast<int64_t>(scratch.size()) < 3 * len) scratch.resize(static_cast<size_t>(3 * len));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const float pad = grow ? -HUGE_VALF : HUGE_VALF;
  float* x = scratch.data();  // the row between w pads on each side
  float* fwd = x + len;
  float* bwd = fwd + len;
  std::fill(x, x + w, pad);
  std::copy(s, s + nx, x + w);
  std::fill(x + w + nx, x + len, pad);
  const int64_t block = 2 * static_cast<int64_t>(w) + 1;
  auto pick = [grow](float a, float b) { return grow ? (a < b ? b : a) : (b < a ? b : a); };
  for (int64_t b0 = 0; b0 < len; b0 += block) {
    const int64_t b1 = std::min(len, b0 + block);  // block b0 .. b1 - 1
    fwd[b0] = x[b0];
    for (int64_t i = b0 + 1; i < b1; ++i) fwd[i] = pick(fwd[i - 1], x[i]);
    bwd[b1 - 1] = x[b1 - 1];
    for (int64_t i = b1 - 2; i >= b0; --i) bwd[i] = pick(bwd[i + 1], x[i]);
  }
  // Window of column c: padded positions c .. c + 2w.
  for (int32_t c = 0; c < nx; ++c) d[c] = pick(d[c], pick(bwd[c], fwd[c + block - 1]));
  return true;
}

// Offsets row a of the destination from the source.
void offset_row(int32_t a) {
  const OffsetJob& j = offset_job;
  const WorkGrid& g = work_grid;
  const int64_t nx = g.nx;
  const float* s0 = j.source + a * nx;
  float* d = j.destination + a * nx;
  const bool normal = j.run_kind == OFFSET_KIND_NORMAL;
  const bool grow = j.run_amount > 0;
  const float lift = normal ? j.run_amount : 0.0f;
  for (int64_t c = 0; c < nx; ++c) d[c] = s0[c] + lift;
  const int32_t first = std::max(0, a - j.cells), last = std::min(g.last_row, a + j.cells);
  for (int32_t row = first; row <= last; ++row) {
    const int32_t m = std::abs(row - a);
    const float* s = j.source + row * nx;
    const float* k = &j.kernel[static_cast<size_t>(m) * j.kernel_cols];
    const int32_t w = j.half_width[m];
    if (!normal && w >= kWindowFrom && window_row(d, s, g.nx, w, grow)) continue;
    for (int32_t n = -w; n <= w; ++n) {
      const int32_t lo = std::max(0, -n), hi = std::min(g.last_col, g.last_col - n);
      if (grow) grow_row(d, s, lo, hi, n, k[std::abs(n)]);
      else erode_row(d, s, lo, hi, n, k[std::abs(n)]);
    }
  }
  // Empty nodes keep their height.
  for (int64_t c = 0; c < nx; ++c)
    if (!(s0[c] > WORK_EMPTY_HEIGHT)) d[c] = s0[c];
}

// Progress, pump and Esc of a loop on the UI thread after one unit of work.
// Returns true when Esc asks to stop.
bool inline_poll(uint32_t units) {
  if (app_state.progress_on) {
    shell_services.add_progress(units);
    shell_services.update_progress();
  }
  if (app_state.pump_enabled) shell_services.pump_messages();
  return escape_pressed();
}

// -1 when nothing could be done, 0 cancelled, 1 every row done.
int offset_grid(float* dst, const float* src, float amount, int kind) {
  OffsetJob& j = offset_job;
  const WorkGrid& g = work_grid;
  j.band.clear();
  if (!dst || !src || g.nx < 1 || g.ny < 1 || !(g.pitch > 0) || !std::isfinite(amount)) return -1;
  const int64_t cells = static_cast<int64_t>(g.nx) * g.ny;
  if (dst < src + cells && src < dst + cells) return -1;  // the source must stay unwritten
  if (!build_tables(amount, kind)) return -1;
  j.source = src;
  j.destination = dst;
  j.run_kind = kind;
  j.run_amount = amount;
  store(j.cancel, 0);
  const int threads = std::clamp(j.threads, 0, std::min(g.ny, kMaxOffsetThreads));

  if (threads == 0) {
    j.band.assign(1, OffsetBand{});
    j.band[0].end_row = g.ny;
    work_offset_rows(&j.band[0]);
  } else {
    j.band.assign(static_cast<size_t>(threads), OffsetBand{});
    for (int i = 0; i < threads; ++i) {
      j.band[i].first_row = static_cast<int32_t>(static_cast<int64_t>(i) * g.ny / threads);
      j.band[i].end_row = static_cast<int32_t>(static_cast<int64_t>(i + 1) * g.ny / threads);
    }
    std::vector<std::thread> handle(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i) {
      OffsetBand* b = &j.band[i];
      b->is_thread = 1;
      bool fail = thread_fail_countdown > 0 && --thread_fail_countdown == 0;
      try {
        if (fail) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        handle[i] = std::thread(work_offset_rows, b);
      } catch (const std::system_error&) {
        b->is_thread = 0;  // this band runs on the calling thread below
      }
    }
    for (int i = 0; i < threads; ++i)
      if (!j.band[i].is_thread) work_offset_rows(&j.band[i]);
    // Poll: every 100 ms (or as soon as every band has ended) the progress,
    // the pump and the Esc key; Esc asks the bands to stop at their next row.
    int64_t reported = 0;
    auto all_ended = [&] {
      for (const OffsetBand& b : j.band)
        if (!load(b.finished)) return false;
      return true;
    };
    auto report = [&] {
      int64_t done = 0;
      for (const OffsetBand& b : j.band)
        if (b.is_thread) done += std::atomic_ref<int64_t>(const_cast<int64_t&>(b.nodes_done)).load();
      if (app_state.progress_on && done > reported) {
        shell_services.add_progress(static_cast<uint32_t>(std::min<int64_t>(done - reported, 0xFFFFFFFFLL)));
        shell_services.update_progress();
      }
      reported = done;
    };
    std::unique_lock<std::mutex> lock(band_mutex);
    while (!all_ended()) {
      band_done.wait_for(lock, std::chrono::milliseconds(100), all_ended);
      lock.unlock();
      report();
      if (app_state.pump_enabled) shell_services.pump_messages();
      if (!load(j.cancel) && escape_pressed()) store(j.cancel, 1);
      lock.lock();
    }
    lock.unlock();
    for (std::thread& t : handle)
      if (t.joinable()) t.join();
    report();
  }
  release_tables();
  for (const OffsetBand& b : j.band)
    if (b.rows_done < b.end_row - b.first_row) return 0;
  return 1;
}

// Highest and lowest height of the nodes that hold material; false when none does.
bool height_range(const float* z, int64_t n, float* lo, float* hi) {
  bool any = false;
  float a = 0, b = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (!(z[i] > WORK_EMPTY_HEIGHT)) continue;
    if (!any) a = b = z[i];
    a = std::min(a, z[i]);
    b = std::max(b, z[i]);
    any = true;
  }
  *lo = a;
  *hi = b;
  return any;
}

// 2 when any current node carries the paint mark, else 0.
int32_t rescan_paint() {
  const uint8_t* attr = work_layers.attr;
  for (int64_t i = 0; attr && i < work_grid.cell_count; ++i)
    if (attr[i] & CELL_PENKI) return 2;
  return 0;
}

void lower_bottom_to(float lowest) {
  WorkGrid& g = work_grid;
  g.min_z = std::min(g.min_z, static_cast<double>(lowest));
  g.bottom_z = std::min(g.bottom_z, static_cast<double>(lowest));
}

bool grid_ready() {
  const WorkGrid& g = work_grid;
  return work_layers.z && work_layers.attr && g.nx > 0 && g.ny > 0;
}

// Scopes 2 and 3: every painted node of the source is a seed; its kernel
// raises (A > 0) or lowers the current heights of the nodes within abs(A),
// only the painted ones when only_painted.
int offset_around_paint(bool only_painted) {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  OffsetJob& j = offset_job;
  const float amount = j.amount;
  if (!grid_ready() || !(g.pitch > 0) || !std::isfinite(amount) || amount == 0) return 1;
  WorkEditSource src;
  if (!work_edit_source(&src, 1)) return 1;
  if (!build_tables(amount, j.kind)) return 1;
  const int64_t nx = g.nx;
  float* z = l.z;
  uint8_t* attr = l.attr;
  int32_t* line = l.line;
  const int32_t reach = j.cells, cols = j.kernel_cols;
  int result = 1;
  for (int32_t row = 0; row < g.ny && result; ++row) {
    for (int32_t col = 0; col < g.nx; ++col) {
      const int64_t seed = row * nx + col;
      if (!(src.attr[seed] & CELL_PENKI)) continue;
      const float q = src.z[seed];
      const float h = amount + q;
      for (int32_t tr = std::max(0, row - reach); tr <= std::min(g.last_row, row + reach); ++tr) {
        const int32_t m = std::abs(tr - row);
        const int32_t w = j.half_width[m];
        const float* k = &j.kernel[static_cast<size_t>(m) * cols];
        for (int32_t tc = std::max(0, col - w); tc <= std::min(g.last_col, col + w); ++tc) {
          const int64_t t = tr * nx + tc;
          if (only_painted && !(src.attr[t] & CELL_PENKI)) continue;
          const float zt = z[t];
          if (!(zt > WORK_EMPTY_HEIGHT)) continue;
          const float b = q + k[std::abs(tc - col)];
          bool lower = amount > 0 ? (zt <= h && zt < b) : (zt >= h && zt > b);
          if (!lower) continue;
          z[t] = b;
          attr[t] = 0;
          if (line) line[t] = 0;
          if (amount > 0 && b > g.top_z) g.top_z = b;
        }
      }
    }
    if (inline_poll(static_cast<uint32_t>(g.nx))) result = 0;
  }
  release_tables();
  // The seeds that no kernel reached keep their mark.
  g.penki_state = rescan_paint();
  return result;
}

void shift_z(bool only_painted) {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  const float amount = offset_job.amount;
  if (!grid_ready() || !std::isfinite(amount)) return;
  const float* src = work_has_backup_pair() ? work_undo_heights() : l.z;
  for (int64_t i = 0; i < g.cell_count; ++i) {
    if (only_painted && !(l.attr[i] & CELL_PENKI)) continue;
    const float s = src[i];
    if (!(s > WORK_EMPTY_HEIGHT)) {
      l.z[i] = s;
      continue;
    }
    l.z[i] = s + amount;
    l.attr[i] = 0;
    if (l.line) l.line[i] = 0;
    g.top_z = std::max(g.top_z, static_cast<double>(l.z[i]));
  }
  g.penki_state = only_painted ? rescan_paint() : 0;
  float lo, hi;
  if (amount < 0 && height_range(l.z, g.cell_count, &lo, &hi)) {
    g.top_z = hi;
    lower_bottom_to(lo);
  }
}

}  // namespace

void work_offset_fail_thread_start_after(int countdown) { thread_fail_countdown = countdown; }

void work_offset_rows(OffsetBand* band) {
  OffsetJob& j = offset_job;
  const int32_t nx = work_grid.nx;
  for (int32_t row = band->first_row; row < band->end_row; ++row) {
    if (work_offset_row_hook) work_offset_row_hook(band, row);
    if (load(j.cancel)) break;
    offset_row(row);
    ++band->rows_done;
    std::atomic_ref<int64_t>(band->nodes_done).fetch_add(nx);
    if (!band->is_thread && inline_poll(static_cast<uint32_t>(nx))) store(j.cancel, 1);
  }
  if (band->is_thread) {
    std::lock_guard<std::mutex> lock(band_mutex);
    store(band->finished, 1);
    band_done.notify_all();
  } else {
    store(band->finished, 1);
  }
}

int work_offset_grid(float* destination, const float* source, float amount) {
  return offset_grid(destination, source, amount, offset_job.kind) == 1;
}

int work_offset_buffer(float* buffer, float amount) {
  const int64_t n = work_grid.cell_count;
  if (!buffer || n <= 0) return 0;
  std::vector<float> copy;
  try {
    copy.assign(buffer, buffer + n);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return offset_grid(buffer, copy.data(), amount, OFFSET_KIND_NORMAL) == 1;
}

int work_offset_all(float amount) {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  if (!grid_ready()) return 0;
  WorkEditSource src;
  if (!work_edit_source(&src, 0)) return 0;
  int r = offset_grid(l.z, src.z, amount, offset_job.kind);
  if (r < 0) return 0;
  // The offset rows lose their marks and line numbers; after Esc the rows not
  // reached keep theirs.
  const int64_t nx = g.nx;
  for (const OffsetBand& b : offset_job.band) {
    if (b.rows_done <= 0) continue;
    const int64_t from = b.first_row * nx, count = b.rows_done * nx;
    std::fill(l.attr + from, l.attr + from + count, uint8_t{0});
    if (l.line) std::fill(l.line + from, l.line + from + count, 0);
  }
  g.penki_state = r == 1 ? 0 : rescan_paint();
  float lo, hi;
  if (height_range(l.z, g.cell_count, &lo, &hi)) {
    g.top_z = hi;
    if (amount < 0) lower_bottom_to(lo);
  }
  return r;
}

int work_offset_painted() { return offset_around_paint(true); }
int work_offset_from_painted() { return offset_around_paint(false); }
void work_shift_z() { shift_z(false); }
void work_shift_painted_z() { shift_z(true); }

int work_offset_mode_kind(int32_t code) {
  switch (code) {
    case OFFSET_N_ALL: case OFFSET_N_PAINTED: case OFFSET_N_FROM_PAINTED: return OFFSET_KIND_NORMAL;
    case OFFSET_Z_ALL: case OFFSET_Z_PAINTED: return OFFSET_KIND_Z;
    case OFFSET_H_ALL: case OFFSET_H_PAINTED: case OFFSET_H_FROM_PAINTED: return OFFSET_KIND_HORIZONTAL;
    default: return 0;
  }
}

int work_offset_by_mode(int32_t code) {
  int kind = work_offset_mode_kind(code);
  if (!kind) return 0;
  offset_job.kind = kind;
  switch (code % 10) {
    case 1:
      if (kind == OFFSET_KIND_Z) work_shift_z();
      else work_offset_all(offset_job.amount);
      break;
    case 2:
      if (kind == OFFSET_KIND_Z) work_shift_painted_z();
      else work_offset_painted();
      break;
    default:
      work_offset_from_painted();
      break;
  }
  return 1;
}
