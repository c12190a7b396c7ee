// The per-step snapshot that the row processor reads: everything a slice needs,
// gathered by the driver while no worker runs and read-only while slices run.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "work/current_tool.h"
#include "work/cut.h"
#include "work/work.h"

struct CutStepContext {
  // Grid.
  float* z = nullptr;
  uint8_t* attr = nullptr;
  int32_t* line = nullptr;
  int32_t* screen_xy = nullptr;
  const double* coord = nullptr;
  int32_t nx = 0, last_col = 0, last_row = 0;
  double cell_area = 0;
  // Tool position (grid coordinates) and the derived heights.
  double x = 0, y = 0, tip = 0, ccz = 0;
  double pitch = 0;
  double reach = 0;          // reach radius of the step
  double back_x = 0;         // the step's X increment (the trailing band of an X sweep)
  double back_y = 0;         // the step's Y increment
  int radius_tool = 0;       // a RADIUS tool: its own profile, sweep distances, skip and tip check
  double radius_h0 = 0;      // its centre disc's height above the tip
  float height_limit_z = 0;
  int32_t sweep = SWEEP_NONE;
  int32_t left_half = 0, right_half = 0;
  int32_t left_start = 0, left_end = 0, right_start = 0, right_end = 0;
  // Modes of this step.
  int contact_only = 0;
  int optimised = 0;
  int arbor_mode = 0, length_mode = 0, tip_mode = 0;
  int rapid_hit = 0;         // a cut by the edge counts as a rapid-feed collision
  int fast_engine = 0;
  int automatic = 0;
  int reproject = 0;         // nodes are re-projected for the redraw
  int defer_projection = 0;  // run mode 1: the step's nodes are projected at the next frame
  int compute_volume = 0;
  int torque = 0;
  int vertical_move = 0;     // no XY motion since the previous step
  double mx = 0, my = 0;     // XY motion of the control point
  uint8_t pen_bits = 0;
  int32_t line_value = 0;
  int mark_on_radius_alarm = 0;
  int needs_neck = 0;        // arbor mode 1 with a LENGTH2 or LENGTH3 kind
  int plain3 = 0;            // the plain LENGTH3 kind (its taper zone)
  int concave = 0;           // the record's corner radius is not positive
  int has_holder = 0;
  int box_on = 0;
  int simple_cut = 0;        // a cut by the edge needs only colour, kind, line and height
  double tool_radius = 0;    // R of the tool
  double holder_limit2 = 0;  // r^2 beyond which a half-row ends (without box)
  // Watch.
  int64_t watched = -1;
  int watch_at_height = 0;
  float watched_height = 0;
  VolumeCorrection correction;
  int display_step = 1;
  void (*project)(double, double, double, int*, int*) = nullptr;
  int keep_undo = 0;          // cut nodes are logged in the result's undo list (a step of a batch)
  ToolNeedStats needs_start;  // the needs when the step began
  // Records read by the slices (copies of the current tool's).
  ToolEnvelope env;
  HolderSteps holder;
  ArborRecord arbor;
  ToolLengthRecord length;
};
extern CutStepContext cut_step_context;

// A double to int conversion that cannot overflow: values are clamped into
// [lo, hi] first (NaN gives lo).
inline int32_t cut_clamp_to_int(double v, int32_t lo, int32_t hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return static_cast<int32_t>(v);
}
// Step 1 of a step: the sweep code of a step with the (rounded) increments
// of the current move (cut_move_info).
int32_t cut_step_sweep_code(double dx, double dy, double dz);
// Step 6 of a step: whether it only tests for contact (the optimised output,
// or a rapid move of the per-step engine with the tool clearance on).
int cut_step_contact_only();
// Step 4 of a step: the tool tip in grid coordinates (rounded) for the
// control point at step_position (relative to the grid origin).
void cut_step_tip(const double step_position[3], double pos[3]);
// Steps 8 and 9 of a step with the tip at pos and the reach radius: the
// rectangle of nodes it covers, within the grid, and the half-rows on each
// side of the tool's column. false (nothing written) when it misses the grid.
struct CutStepNodes {
  int32_t col_lo = 0, col_hi = -1, row_lo = 0, row_hi = -1;
  int32_t left_start = 0, right_start = 0;
  bool left_half = false, right_half = false;
};
bool cut_step_nodes(const double pos[3], double radius, double pitch, int32_t nx, int32_t ny, int32_t last_col,
                    int32_t last_row, int32_t sweep, double dx, double dy, CutStepNodes* nodes);
// The attribute byte of a node that the cutting edge lowers (old: its byte
// before; the mark bit is kept), and in node_dir the kind of cut it counts
// as: vertical when the control point did not move in XY, else down or up
// by the side of the XY motion (mx, my) the node lies on (dx, dy: the tool
// minus the node).
[[gnu::always_inline]] inline uint8_t cut_edge_cut_attr(uint8_t old, bool vertical, double mx, double my, double dx,
                                                       double dy, uint8_t pen_bits, int& node_dir) {
  uint8_t a = old & 0x80;
  if (vertical) {
    a |= CELL_VERTICAL_CUT;
    node_dir = CUT_DIR_VERTICAL;
  } else {
    const double s = mx * dy - my * dx;
    node_dir = s > 0 ? CUT_DIR_DOWN : s < 0 ? CUT_DIR_UP : CUT_DIR_MIXED;
    a |= s > 0 ? CELL_DOWN_CUT : s < 0 ? CELL_UP_CUT : 0;
  }
  return static_cast<uint8_t>(a | pen_bits);
}
// The grid layers a cut writes: heights and attribute bytes, and the line
// numbers and screen points where the cut writes them (null otherwise).
struct CutNodeLayers {
  float* z = nullptr;
  uint8_t* attr = nullptr;
  int32_t* line = nullptr;
  int32_t* screen = nullptr;
};
// A copy of nodes of a cut's layers, to put back should the cut be undone.
struct CutNodeCopy {
  std::vector<float> z;
  std::vector<uint8_t> attr;
  std::vector<int32_t> line, screen;
  // Room for n nodes of the layers of g (the copy only grows).
  void hold(size_t n, const CutNodeLayers& g) {
    if (z.size() < n) z.resize(n);
    if (attr.size() < n) attr.resize(n);
    if (g.line && line.size() < n) line.resize(n);
    if (g.screen && screen.size() < 2 * n) screen.resize(2 * n);
  }
  // Copies w nodes of g from node idx into the copy from node at (back:
  // the copy back into g).
  void copy_nodes(const CutNodeLayers& g, int64_t idx, size_t at, size_t w, bool back) {
    auto copy = [back](void* node, void* kept, size_t bytes) {
      if (back) std::memcpy(node, kept, bytes);
      else std::memcpy(kept, node, bytes);
    };
    copy(g.z + idx, &z[at], w * sizeof(float));
    copy(g.attr + idx, &attr[at], w);
    if (g.line) copy(g.line + idx, &line[at], w * sizeof(int32_t));
    if (g.screen) copy(g.screen + 2 * idx, &screen[2 * at], 2 * w * sizeof(int32_t));
  }
};
// Steps 3 to 10 of a step (reset, tip, reach radius, node rectangle, half-rows
// and the snapshot in cut_step_context): 1 with the row range to process, 0
// when the step cuts nothing.
int cut_prepare_step(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                     int32_t last_row, double pitch, double cell_area, int32_t update_mode, int32_t step_index,
                     int32_t sweep, double dx, double dy, int32_t* row_lo, int32_t* row_hi);
// The same for a RADIUS tool's step: its whole disc, the sweep code kept for
// the distances in the trailing band.
int cut_prepare_radius_step(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                            int32_t last_row, double pitch, double cell_area, int32_t update_mode, int32_t step_index,
                            int32_t sweep, double dx, double dy, int32_t* row_lo, int32_t* row_hi);
// Step 7 of a step: the reach radius for a tool tip at tip (grid Z).
double cut_reach_radius(double tip, int contact_only);
// Step 3 of a step: its results reset.
void cut_reset_step_results(int32_t update_mode, int32_t step_index);
// Steps 1 to 10 of a step of a batch (a tool of the common kinds): 1 with the
// step's snapshot in cut_step_context and its row range, 0 when it cuts nothing.
int cut_prepare_batch_step(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                           int32_t last_row, double pitch, double cell_area, int32_t update_mode, int32_t step_index,
                           double dx, double dy, double dz, int32_t* row_lo, int32_t* row_hi);
// Height of a RADIUS tool's profile inside its cutting edge (absolute Z).
// h0 is the centre disc's height above the tip, ccz the corner centres' absolute Z.
double cut_radius_profile(const ToolEnvelope& e, double h0, double tip, double ccz, double r2);
// Height of a RADIUS tool at radial distance r for the contact test with clearance.
double cut_radius_contact_height(const ToolEnvelope& e, double h0, double tip, double ccz, double r);
// Processes rows first_row .. last_row for a RADIUS tool (one slice, calling thread).
void cut_process_radius_slice(CutWorkerSlot* slot);
// The rows first_row .. last_row of a RADIUS tool's step with context c.
void cut_process_radius_rows_of(const CutStepContext& c, int32_t first_row, int32_t last_row, CutSliceResult* res);
// Processes rows first_row .. last_row of the slot into its result.
void cut_process_slice(CutWorkerSlot* slot);
// The same for the rows of a step given by its snapshot.
void cut_process_rows_of(const CutStepContext& c, int32_t first_row, int32_t last_row, CutSliceResult* res);
// Resets a slice result for a new step (the needs when the step began).
void cut_reset_slice(CutSliceResult* r);
void cut_reset_slice_from(CutSliceResult* r, const ToolNeedStats& needs);
// Splits rows row_lo .. row_hi over n slots in equal shares of expected nodes.
void cut_split_rows(int32_t row_lo, int32_t row_hi, CutWorkerSlot* slots, int n);
// Records a contact at squared distance r2 and envelope height e into a
// slice's nearest and farthest contact (a CutSliceResult or a CutContactSpan).
template <class Span>
inline void cut_record_contact(Span* res, double r2, double e, double tip) {
  const double d = std::sqrt(r2);
  if (!res->contact) {
    res->contact = 1;
    res->min_radius = res->max_radius = d;
    res->min_height = res->max_height = e - tip;
    return;
  }
  if (d < res->min_radius) {
    res->min_radius = d;
    res->min_height = e - tip;
  }
  if (d > res->max_radius) {
    res->max_radius = d;
    res->max_height = e - tip;
  }
}
// Re-projects one node like cut_reproject_node, growing the given rectangle.
void cut_reproject_node_into(DirtyRect& dirty, int32_t col, int32_t row, int64_t index, float z);
// Runs fn over rows lo .. hi: split into ranges over the running pool when
// the job touches at least min_parallel_nodes nodes, else in one range on the
// calling thread. Each range gets a slot with its rows and a fresh result;
// the results are merged in row order into the step's records (without
// needed values). fn may only write the nodes of its own rows.
// align > 1: the ranges start at multiples of align (ranges of columns).
void cut_run_row_job(int32_t lo, int32_t hi, int64_t nodes, int32_t nx, int32_t align,
                     void (*fn)(void*, CutWorkerSlot*), void* ctx);
// Adds the node rectangle of a step (rows row_lo .. row_hi) to
// cut_changed_nodes when its projection waits for the next frame.
void cut_note_changed_nodes(const CutStepContext& c, int32_t row_lo, int32_t row_hi);
// Runs the rows of a step: inline or split over the pool; merges the results.
void cut_run_rows(int32_t row_lo, int32_t row_hi);
// The pool's parts that the batches of whole moves share with the batches
// of steps: the number of ranges a job is split into; a split of rows
// row_lo .. row_hi into n ranges first[i] .. last[i] of equal weight; the
// hand-out of slot[0 .. n-1] to fn on the workers (the calling thread goes
// on with other work: nothing that uses the pool), and the join that cuts
// what is left on the calling thread and waits; the merge of results into
// the step's records (without needed values), in order, with their paint
// marks when marks is set.
int cut_pool_range_count();
// The pool's slot for rows lo .. hi cut in one range on the calling thread,
// with a fresh result.
CutWorkerSlot* cut_pool_inline_slot(int32_t lo, int32_t hi);
void cut_pool_split_rows_by_weight(const std::vector<double>& weight, double total, int32_t row_lo, int32_t row_hi,
                                   int n, int32_t* first, int32_t* last);
uint32_t cut_pool_start_ranges(int n, void (*fn)(void*, CutWorkerSlot*), void* ctx);
void cut_pool_join_ranges(uint32_t job);
// A pause in a polling loop (the core runs the other thread, or saves power).
inline void cut_cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}
// Closes the queue of batches of moves (work/cut_pool_moves.cpp) when it is
// open: the workers cut what is queued and return to the pool. Whatever
// else hands work to the pool, or stops it, closes it first.
void cut_moves_close_stream();
void cut_pool_merge(int count, const CutSliceResult* const* results, int32_t nx, bool marks);
// Whole moves of the per-step engine in batches of moves (the job of each
// move in a slot of its own, from 0): cut_lowest_prepare sets up the job
// as cut_lowest_move would (0 when the move must be stepped; else 1 and
// the rectangle of nodes it may write, empty when c1 < c0 or r1 < r0);
// cut_lowest_band cuts its rows first .. last into res (reset); and
// cut_lowest_take merges the parts into the records as cut_lowest_move
// leaves them.
int cut_lowest_prepare(int slot, float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                       int32_t last_row, double pitch, double cell_area, int32_t update_mode,
                       const CutStraightMove& m, int32_t* c0, int32_t* c1, int32_t* r0, int32_t* r1);
void cut_lowest_band(int slot, int32_t first, int32_t last, CutSliceResult* res);
void cut_lowest_take(int slot, int count, const CutSliceResult* const* parts, int32_t nx);
