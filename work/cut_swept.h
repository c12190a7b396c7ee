// The swept kernel's working record: what one whole-move sweep needs about
// the grid, the tool and the modes, gathered once at the entry and shared by
// the straight, ball and arc cases.
#pragma once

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
};

// Runs rows(x, a, b) over the rows (or columns across the move) v0 .. v1,
// split into ranges over the cutting workers when the move touches enough
// nodes, each range with its own copy of x whose res is the range's result;
// then merges the results into CutResult, the InterferenceRecord, DirtyRect,
// the paint marks and penki_state. rows may only write the nodes of its own
// rows; the result is the same for any number of workers.
// columns: v runs over columns (a move along Y): the ranges keep to whole
// cache lines of the grid rows.
// rows is called directly (inlined into the range's entry), so that the
// node update of its loops is compiled into them; it captures by value.
template <class Rows>
void cut_sweep_rows(SweepContext& x, int32_t v0, int32_t v1, int64_t nodes, bool columns, const Rows& rows) {
  if (v1 < v0) return;
  struct Job {
    SweepContext* base;
    const Rows* rows;
  } job{&x, &rows};
  auto range = [](void* ctx, CutWorkerSlot* slot) {
    const Job& j = *static_cast<const Job*>(ctx);
    SweepContext local = *j.base;
    local.res = &slot->result;
    // The range's own copy of the closure: what a closure captures by value
    // then lives on this range's stack, where no store to the grid layers
    // can alias it, and stays in registers through the loops.
    Rows own = *j.rows;
    own(local, slot->first_row, slot->last_row);
  };
  cut_run_row_job(v0, v1, nodes, x.nx, columns ? 64 : 1, range, &job);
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
