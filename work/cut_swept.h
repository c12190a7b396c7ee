// The swept kernel's working record: what one whole-move sweep needs about
// the grid, the tool and the modes, gathered once at the entry and shared by
// the straight, ball and arc cases.
#pragma once

#include <algorithm>
#include <cstdint>

#include "work/cut.h"
#include "work/cut_internal.h"

struct SweepContext {
  float* z = nullptr;
  uint8_t* attr = nullptr;
  int32_t* line = nullptr;
  const double* coord = nullptr;
  int32_t nx = 0, last_col = 0, last_row = 0;
  double pitch = 0;
  int update_mode = 0;
  // Tool tips at the start and the end, the arc centre (grid coordinates).
  double s[3] = {}, e[3] = {}, c[3] = {};
  double r = 0, r2 = 0;    // edge radius
  double q2 = 0;           // corner radius squared
  double h_off = 0;        // corner (ball) centre above the tip
  double reach = 0, reach2 = 0;
  // Modes of this move.
  int straight = 0;        // cases A to D: the rapid check may mark
  int rapid_mark = 0;
  int alarm_mark = 0;
  int reproject = 0;
  int arbor_mode = 0;
  int automatic = 0;
  uint8_t pen_bits = 0;
  int32_t line_value = 0;
  int64_t watched = -1;
  int watch_at_height = 0;
  float watched_height = 0;
  double neck_radius2 = 0, holder_radius2 = 0;
  // Where the rows being cut leave their flags, contacts, marks and redraw
  // rectangle (one result per range of rows, merged in row order).
  CutSliceResult* res = nullptr;
  // A band of grid rows band_lo .. band_hi: the sweep cuts only the nodes of
  // these rows, in one range on the calling thread, into res (a batch of
  // moves gives each thread a band). Outside batches the sweep takes every
  // row and splits it over the pool.
  bool band = false;
  int32_t band_lo = 0, band_hi = INT32_MAX;
  // The same, but this thread's band and result are in cut_sweep_this_band
  // (copied into the range's own context): a batch's move is shared by the
  // threads that sweep it, each in a band of its own.
  bool thread_band = false;
};

// The band of rows, and its result, that this thread sweeps a batch's move
// (one whose context has thread_band set) in.
struct SweepBand {
  int32_t lo = 0, hi = -1;
  CutSliceResult* res = nullptr;
};
extern thread_local SweepBand cut_sweep_this_band;

// A move made ready for the swept kernel: its context (taken from the
// current move, tool and modes when it was prepared) and the case with its
// arguments, so that it can be swept later, whole or by bands of rows.
struct SweptMove {
  SweepContext x;
  enum Kind { NONE, AXIS_LINE, OBLIQUE_LINE, BALL_AXIS, BALL_OBLIQUE, ARC_XY, BALL_ARC } kind = NONE;
  int motion = 0, normal = 2;
  double radius = 0, sweep = 0;
  double start_dir[3] = {};
  double box_min[3] = {}, box_max[3] = {}, shift[3] = {}, start_nc[3] = {}, end_nc[3] = {};
  // Grid nodes the sweep may write (columns c0 .. c1, rows r0 .. r1; none when r1 < r0).
  int32_t c0 = 0, c1 = -1, r0 = 0, r1 = -1;
};
// Fills m from the current move (cut_move_info) and the globals: 1 when it
// has a case to sweep, 0 when it cuts nothing. An arc's negative radius is
// made positive in cut_move_info.
int cut_sweep_prepare(SweptMove& m, float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                      int32_t last_row, double pitch, int32_t update_mode);
// 1 when the prepared move may raise an alarm or paint (a cut under the
// rapid check, a mark on an alarm, a neck or holder whose reach under the
// holder checks comes below the top of the work).
bool cut_sweep_may_alarm(const SweptMove& m);
// Sweeps a prepared move with its context m.x (whole, or the band it names):
// 0, or -1 for an arc it cannot sweep (nothing cut).
int cut_sweep_prepared(SweptMove& m);

// One range of rows a .. b of a sweep into res, with its own copies of the
// context and of the closure: what a closure captures by value then lives
// on this range's stack, where no store to the grid layers can alias it, and
// stays in registers through the loops. The only call of rows: it is
// compiled into this function.
template <class Rows>
void cut_sweep_one_range(const SweepContext& base, const Rows& rows, CutSliceResult* res, int32_t a, int32_t b,
                         const SweepBand* band = nullptr) {
  SweepContext local = base;
  local.res = res;
  if (band) local.band_lo = band->lo, local.band_hi = band->hi;
  Rows own = rows;
  own(local, a, b);
}

// Runs rows(x, a, b) over the rows (or columns across the move) v0 .. v1,
// split into ranges over the cutting workers when the move touches enough
// nodes, each range with its own copy of x whose res is the range's result;
// then merges the results into CutResult, the InterferenceRecord, DirtyRect,
// the paint marks and penki_state. rows may only write the nodes of its own
// rows; the result is the same for any number of workers.
// columns: v runs over columns (a move along Y): the ranges keep to whole
// cache lines of the grid rows.
// rows is called directly (inlined into cut_sweep_one_range, the one
// entry of both the pool's ranges and a band), so that the node update of
// its loops is compiled into them; it captures by value.
// With x.band set: only the band's rows, on this thread, into x.res; with
// x.thread_band the same for this thread's band (cut_sweep_this_band).
template <class Rows>
void cut_sweep_rows(SweepContext& x, int32_t v0, int32_t v1, int64_t nodes, bool columns, const Rows& rows) {
  if (v1 < v0) return;
  if (x.band || x.thread_band) {
    // One band of rows on this thread: rows are clipped here, ranges of
    // columns clip their own runs along the rows (cut_sweep_band_clip).
    const SweepBand band = x.thread_band ? cut_sweep_this_band : SweepBand{x.band_lo, x.band_hi, x.res};
    if (band.hi < band.lo) return;
    const int32_t a = columns ? v0 : std::max(v0, band.lo), b = columns ? v1 : std::min(v1, band.hi);
    if (a <= b) cut_sweep_one_range(x, rows, band.res, a, b, &band);
    return;
  }
  struct Job {
    SweepContext* base;
    const Rows* rows;
  } job{&x, &rows};
  auto range = [](void* ctx, CutWorkerSlot* slot) {
    const Job& j = *static_cast<const Job*>(ctx);
    cut_sweep_one_range(*j.base, *j.rows, &slot->result, slot->first_row, slot->last_row);
  };
  cut_run_row_job(v0, v1, nodes, x.nx, columns ? 64 : 1, range, &job);
}

// Clips a run of rows u0 .. u1 (a sweep whose ranges are columns) to the
// band of x: false when nothing is left.
inline bool cut_sweep_band_clip(const SweepContext& x, int32_t& u0, int32_t& u1) {
  u0 = std::max(u0, x.band_lo);
  u1 = std::min(u1, x.band_hi);
  return u0 <= u1;
}

// Lowers node (col, row) to zt when it lies above it. d2 is the squared
// contact distance from the axis (cases A, B, E; a negative value skips the
// check of the parts above the cutting edge). Returns 1 when the node was cut.
int cut_sweep_lower_node(SweepContext& x, int32_t col, int32_t row, int64_t idx, float old, float nz, double zt,
                         double d2);
inline int cut_sweep_node(SweepContext& x, int32_t col, int32_t row, double zt, double d2) {
  const int64_t idx = static_cast<int64_t>(row) * x.nx + col;
  const float old = x.z[idx];
  const float nz = static_cast<float>(zt);
  if (!(old > nz)) return 0;
  return cut_sweep_lower_node(x, col, row, idx, old, nz, zt, d2);
}

// The node update of one range of rows of a sweep. The plain cut (height,
// pen, line number; no re-projection, mark, watched node or part above the
// cutting edge) is done here with the grid pointers and the counts held in
// this local record: a store through the attribute layer could alias any
// field of a shared record, and the loops would reload them after every
// node. Every other node goes through cut_sweep_lower_node, which does
// exactly the same for a plain cut. flush() adds the counts to the range's
// result at the end of the range.
struct SweepNodes {
  float* z;
  uint8_t* attr;
  int32_t* line;
  const double* coord;
  int64_t nx;
  int64_t watched;
  double r2;
  int32_t line_value;
  uint8_t pen;
  bool plain;
  int64_t visited = 0;
  int32_t cut = 0;

  explicit SweepNodes(const SweepContext& x)
      : z(x.z), attr(x.attr), line(x.line), coord(x.coord), nx(x.nx), watched(x.automatic ? -1 : x.watched),
        r2(x.r2), line_value(x.line_value), pen(x.pen_bits),
        plain(!x.reproject && !x.alarm_mark && !(x.straight && x.rapid_mark)) {}
  // Lowers node idx (col, row), whose height is old, to zt when it lies above it.
  inline void lower(SweepContext& x, int32_t col, int32_t row, int64_t idx, float old, double zt, double d2) {
    const float nz = static_cast<float>(zt);
    if (!(old > nz)) return;
    if (!plain || idx == watched || d2 > r2) {
      cut_sweep_lower_node(x, col, row, idx, old, nz, zt, d2);
      return;
    }
    ++visited;
    cut = 1;
    z[idx] = nz;
    attr[idx] = pen;
    if (line) line[idx] = line_value;
  }
  inline void node(SweepContext& x, int32_t col, int32_t row, double zt, double d2) {
    const int64_t idx = static_cast<int64_t>(row) * nx + col;
    lower(x, col, row, idx, z[idx], zt, d2);
  }
  void flush(SweepContext& x) const {
    x.res->nodes_visited += visited;
    x.res->cut |= cut;
  }
};

// Case C sweeps the runs of plain cuts whose envelope heights are in order
// by whole sections (1, with AVX2 where the processor has it; 2, the same
// without AVX2), or walks every run node by node (0). 3 is 1 with every
// other column of each group swept side by side (along Y) handed back to
// the single-column code, as a column whose heights are out of order is.
// Every setting gives the same grid and counts; tests set it to compare them.
extern int cut_swept_vector;

// The cases; each returns 0, or -1 for an arc it cannot sweep.
int cut_sweep_axis_line(SweepContext& x);     // A
int cut_sweep_oblique_line(SweepContext& x);  // B
int cut_sweep_ball_axis(SweepContext& x);     // C
int cut_sweep_ball_oblique(SweepContext& x);  // D
int cut_sweep_arc_xy(SweepContext& x, int motion, const double* start_dir, double radius, double sweep,
                     const double* box_min, const double* box_max);  // E
// F: the box and the end points in NC coordinates, shift = NC to grid coordinates.
int cut_sweep_ball_arc(SweepContext& x, int motion, int normal_axis, double radius, double sweep,
                       const double* box_min, const double* box_max, const double* shift, const double* start_nc,
                       const double* end_nc);

// Index range ceil(lo / p) .. trunc(hi / p) clamped to 0 .. last; 0 when it misses.
int cut_sweep_range(double lo, double hi, double p, int32_t last, int32_t* first, int32_t* end);
