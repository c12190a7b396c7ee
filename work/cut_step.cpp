// The per-step driver: sweep code, reach radius, the reachable rectangle of
// nodes, the half-rows, the step snapshot, and the helpers that the other
// kernels share (envelope evaluation, re-projection, contact record,
// neighbourhood mark, line value).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/state.h"
#include "config/settings.h"
#include "work/cut_internal.h"
#include "work/envelope_eval.h"
#include "work/work.h"

namespace {

// Lower bound put on the tip after the finiteness test, which still lets through doubles too large
// for a float height.
constexpr double CUT_DEEPEST_TIP = 1.0e9;  // mm

}  // namespace

// Finds how far from the axis nodes need a visit. The parts are tried from the outermost inward:
// box, arbor segments, neck, cutting edge. The first box level or segment whose underside lies
// below the work's top gives the radius, because a part wholly above the top touches nothing. With
// the arbor check off, only the cutting edge counts, or its contact radius in a contact test.
double cut_reach_radius(double tip, int contact_only) {
  const ToolEnvelope& e = tool_envelope;
  const HolderSteps& h = holder_steps;
  const int mode = run_state.arbor_check;
  const double top = work_grid.top_z;
  // In mode 1 the stick-out grows as the slices measure it, and the parts above the neck move up
  // by that growth. With a need of 60 against a tool record of 50 they are tested 10 higher,
  // matching the correction in process_node_full.
  const double shift = mode == 1 ? tool_need_stats.stick_out - current_tool.length.stick_out : 0;
  if (h.box_on && mode != 0) {
    // Level i has its underside at box_z[i] and its half-width at box_half[i + 1]. A half-width
    // serves as a radius here because the node range built from it is a square, so the box's
    // corners are covered too.
    for (int i = h.box_levels - 1; i >= 0; --i)
      if (tip + shift + h.box_z[i] < top) return h.box_half[i + 1];
  }
  const ArborRecord& a = current_tool.arbor;
  if (a.defined && mode != 0) {
    // The clamp bounds the indices into the step arrays; a count of zero skips the loop and falls
    // through to the neck.
    int n = std::clamp(a.count, 0, ARBOR_MAX_SEGMENTS);
    for (int u = n; u >= 1; --u) {
      if (tip + shift + h.step_z[u - 1] < top) {
        // The outer end of a tapered segment is the next radius in the table, so the range must
        // extend to that one.
        if (a.kind == ARBOR_KIND_TAPERED && a.taper[u - 1]) return h.step_radius[u + 1];
        return h.step_radius[u];
      }
    }
  }
  if (mode != 0) {
    // The contact radius can exceed the neck's, and a contact test has to see both zones.
    if (contact_only) return std::max(e.neck_radius, e.contact_radius);
    return e.neck_radius;
  }
  if (contact_only) return e.contact_radius;
  return e.edge_radius;
}

// Turns the disc around the tool into inclusive column and row ranges. With x = 10, radius 3 and
// pitch 2, the columns run from ceil(3.5) = 4 to trunc(6.5) = 6. Returns 0 and leaves the outputs
// untouched when the input is unusable or the range misses the grid.
int32_t cut_compute_disc_range(const double* pos, double radius, double pitch, int32_t nx, int32_t ny,
                               int32_t sweep, double back_x, double back_y, int32_t* col_lo, int32_t* col_hi,
                               int32_t* row_lo, int32_t* row_hi) {
  const double x = pos[0], y = pos[1];
  // Written as a negation so that a NaN pitch is refused as well.
  if (!(pitch > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) return 0;
  double clo = std::ceil((x - radius) / pitch), chi = std::trunc((x + radius) / pitch);
  double rlo = std::ceil((y - radius) / pitch), rhi = std::trunc((y + radius) / pitch);
  // On a straight sweep the trailing side stops at the tool's previous position instead of a full
  // radius back. With x = 10, a step of +2 and pitch 1, the columns start at 8. The step is
  // signed, so for a sweep toward minus X the same subtraction gives the upper end.
  if (sweep == SWEEP_PLUS_X) clo = std::ceil((x - back_x) / pitch);
  if (sweep == SWEEP_MINUS_X) chi = std::trunc((x - back_x) / pitch);
  if (sweep == SWEEP_PLUS_Y) rlo = std::ceil((y - back_y) / pitch);
  if (sweep == SWEEP_MINUS_Y) rhi = std::trunc((y - back_y) / pitch);
  // The tests run on doubles, before any conversion, so a huge quotient cannot overflow an
  // integer.
  if (!(clo < nx) || !(chi >= 0) || !(rlo < ny) || !(rhi >= 0)) return 0;
  // Within the grid bounds after the tests above, up to one node outside.
  *col_lo = cut_clamp_to_int(clo, -1, nx);
  *col_hi = cut_clamp_to_int(chi, -1, nx);
  *row_lo = cut_clamp_to_int(rlo, -1, ny);
  *row_hi = cut_clamp_to_int(rhi, -1, ny);
  // A disc lying between two nodes also returns 1, with the low index above the high one; the
  // half-row loops then run zero times.
  return 1;
}

// Splits the range at the tool's column into a left half walked downward and a right half walked
// upward. Distance from the axis then grows along each half, which the running-height skip and the
// early ends of the half-rows depend on.
bool cut_step_nodes(const double pos[3], double radius, double pitch, int32_t nx, int32_t ny, int32_t last_col,
                    int32_t last_row, int32_t sweep, double dx, double dy, CutStepNodes* nodes) {
  int32_t col_lo, col_hi, row_lo, row_hi;
  if (!cut_compute_disc_range(pos, radius, pitch, nx, ny, sweep, dx, dy, &col_lo, &col_hi, &row_lo, &row_hi))
    return false;
  CutStepNodes& n = *nodes;
  n.col_lo = std::max(col_lo, 0);
  n.row_lo = std::max(row_lo, 0);
  n.col_hi = std::min(col_hi, last_col);
  n.row_hi = std::min(row_hi, last_row);
  // At x / pitch = 4.7 the left half starts at column 4 and the right half at 5. The clamp leaves
  // room for a tool beside the grid: at -2 the left half is off and the right one starts at 0,
  // while at nx + 1 the right half is off and the left one starts at last_col.
  const int32_t c0 = cut_clamp_to_int(std::trunc(pos[0] / pitch), -2, nx + 1);
  n.left_start = std::min(last_col, c0);
  n.right_start = std::max(c0 + 1, 0);
  n.left_half = c0 >= 0;
  n.right_half = c0 + 1 <= last_col;
  return true;
}

// Converts a programmed position to the tool tip in grid coordinates. Rounding comes last, so that
// the residue of the offset sums is rounded away too.
void cut_step_tip(const double step_position[3], double pos[3]) {
  for (int i = 0; i < 3; ++i) pos[i] = work_placement.work_offset[i] + step_position[i];
  pos[2] -= current_tool.length_offset;
  for (int i = 0; i < 3; ++i) pos[i] = cut_round_position(pos[i]);
}

// Nonzero while output is optimised, whatever the motion, and otherwise on rapid moves of the
// normal engine when a clearance mode is set.
int cut_step_contact_only() {
  return run_state.optimise_output || (cut_move_info.motion == CUT_MOTION_RAPID && !run_state.fast_engine &&
                                       define_settings.tool_clearance_mode != 0);
}

// Picks the zone from the inside outward with inclusive limits, as process_node_full does, so a
// node exactly on the edge radius belongs to the edge. Squared distances are compared first, and
// the root is taken only beyond the edge. The holder's box is not considered.
double cut_eval_envelope_sq(double tip_z, double corner_centre_z, double r2) {
  const ToolEnvelope& e = tool_envelope;
  const bool concave = current_tool.tool.corner_radius <= 0;
  if (r2 <= e.edge_radius2) return cut_edge_height(e, tip_z, corner_centre_z, r2, concave);
  double r = std::sqrt(r2);
  if (r2 <= e.neck_radius2)
    return tip_z + cut_neck_height(e, current_tool.length, r, r2, current_tool.length.kind == TOOL_LENGTH3);
  if (current_tool.arbor.defined && r2 <= holder_steps.holder_radius2)
    return tip_z + cut_holder_height(holder_steps, current_tool.arbor, r, r2);
  // Beyond the neck with no arbor, or beyond the holder, the edge formula is applied to an r2
  // above edge_radius2.
  return cut_edge_height(e, tip_z, corner_centre_z, r2, concave);
}

// The distance r is ignored; r2 alone decides the result.
double cut_eval_envelope(double tip_z, double corner_centre_z, double r, double r2) {
  (void)r;
  return cut_eval_envelope_sq(tip_z, corner_centre_z, r2);
}

namespace {

void grow_dirty(DirtyRect& d, int x, int y) {
  d.min_x = std::min(d.min_x, x);
  d.max_x = std::max(d.max_x, x);
  d.min_y = std::min(d.min_y, y);
  d.max_y = std::max(d.max_y, y);
}

}  // namespace

void cut_reproject_node(int32_t col, int32_t row, int64_t index, float z) {
  cut_reproject_node_into(dirty_rect, col, row, index, z);
}

// Stores the node's new screen point and widens the caller's rectangle, which need not be the
// shared dirty_rect. Does nothing in automatic mode or without a view.
void cut_reproject_node_into(DirtyRect& dirty, int32_t col, int32_t row, int64_t index, float z) {
  const CutViewHooks& v = cut_view_hooks;
  if (app_state.automatic_mode || !v.project || !work_layers.screen_xy || !work_grid.coord) return;
  int sx, sy;
  v.project(work_grid.coord[col], work_grid.coord[row], z, &sx, &sy);
  int32_t* p = work_layers.screen_xy + 2 * index;
  auto grow = [&dirty](int x, int y) { grow_dirty(dirty, x, y); };
  const int step = std::max(1, v.display_step);
  bool display_row = row == 0 || row == work_grid.last_row || row % step == 0;
  // The old point must enter the rectangle before it is overwritten, or the place the node leaves
  // would not be redrawn. Nodes off the display grid were not drawn there, so theirs is left out.
  if (display_row && (col % step == 0 || col == work_grid.last_col)) grow(p[0], p[1]);
  p[0] = sx;
  p[1] = sy;
  grow(p[0], p[1]);
}

// Merges the step's rectangle of nodes into one bounding rectangle. Columns 2 to 5 followed by 10
// to 12 become 2 to 12; projecting the untouched nodes between them costs time but changes no
// height.
void cut_note_changed_nodes(const CutStepContext& c, int32_t row_lo, int32_t row_hi) {
  if (!c.defer_projection || row_hi < row_lo || c.right_end < c.left_end) return;
  ChangedNodes& n = cut_changed_nodes;
  n.min_col = std::min(n.min_col, c.left_end);
  n.max_col = std::max(n.max_col, c.right_end);
  n.min_row = std::min(n.min_row, row_lo);
  n.max_row = std::max(n.max_row, row_hi);
}

void cut_project_changed_nodes() {
  // The record is taken and cleared before the early returns, so nodes noted while no view can
  // project them are dropped instead of piling up.
  const ChangedNodes n = cut_changed_nodes;
  cut_changed_nodes = ChangedNodes{};
  const CutViewHooks& v = cut_view_hooks;
  const WorkGrid& g = work_grid;
  const float* z = work_layers.z;
  int32_t* xy = work_layers.screen_xy;
  if (app_state.automatic_mode || !v.project || !xy || !z || !g.coord) return;
  // The grid may have changed since the nodes were noted.
  const int32_t c0 = std::max(n.min_col, 0), c1 = std::min(n.max_col, g.last_col);
  const int32_t r0 = std::max(n.min_row, 0), r1 = std::min(n.max_row, g.last_row);
  if (c1 < c0 || r1 < r0) return;
  auto grow = [](int x, int y) { grow_dirty(dirty_rect, x, y); };
  // Only the nodes of the display grid are drawn (and projected by the
  // view): the others keep their points.
  const int step = std::max(1, v.display_step);
  auto project = [&](int32_t col, int32_t row) {
    // Widened before the multiplication, since row times nx can exceed 32 bits on a large grid.
    const int64_t index = static_cast<int64_t>(row) * g.nx + col;
    int32_t* p = xy + 2 * index;
    // The previous point goes in first, while the array still holds it.
    grow(p[0], p[1]);
    int sx, sy;
    v.project(g.coord[col], g.coord[row], z[index], &sx, &sy);
    p[0] = sx;
    p[1] = sy;
    grow(sx, sy);
  };
  // Rounds up to the next display column: with c0 = 5 and a step of 4, (5 + 3) / 4 * 4 = 8.
  const int32_t first_col = (c0 + step - 1) / step * step;
  for (int32_t row = r0; row <= r1; ++row) {
    if (row != 0 && row != g.last_row && row % step != 0) continue;
    for (int32_t col = first_col; col <= c1; col += step) project(col, row);
    // The last column is drawn even when it is off the step. With last_col = 10 and a step of 4
    // the loop covers up to 8 and this adds 10; the modulo test prevents a second projection when
    // the loop has reached it.
    if (c1 == g.last_col && g.last_col % step != 0) project(g.last_col, row);
  }
}

// Keeps the nearest and farthest contact of the step, with heights measured from the tip. It
// relies on the starting values set by cut_reset_step_results: the first contact normally sets
// both ends, but one exactly on the axis sets only the minimum, since the maximum starts at 0.
void cut_record_interference(double r2, double envelope_z, double tip_z) {
  InterferenceRecord& r = interference_record;
  r.tool = current_tool.number;
  double d = std::sqrt(r2);
  if (d < r.min_radius) {
    r.min_radius = d;
    r.min_height = envelope_z - tip_z;
  }
  if (d > r.max_radius) {
    r.max_radius = d;
    r.max_height = envelope_z - tip_z;
  }
  std::memcpy(r.position, cut_move_info.control_point, sizeof r.position);
}

// Flags the node and its neighbours, clipped at the grid's borders. The index must be that of the
// given column and row. Because it writes to adjacent rows, slices only collect indices in their
// marks.
void cut_mark_neighbourhood(int64_t index, int32_t col, int32_t row) {
  uint8_t* attr = work_layers.attr;
  const WorkGrid& g = work_grid;
  if (!attr || col < 0 || row < 0 || col > g.last_col || row > g.last_row) return;
  for (int dr = -1; dr <= 1; ++dr) {
    if (row + dr < 0 || row + dr > g.last_row) continue;
    for (int dc = -1; dc <= 1; ++dc) {
      if (col + dc < 0 || col + dc > g.last_col) continue;
      attr[index + static_cast<int64_t>(dr) * g.nx + dc] |= CELL_PENKI;
    }
  }
}

int32_t cut_get_line_value() {
  const CutMoveInfo& m = cut_move_info;
  int32_t v = m.sub_depth > 0 ? m.sub_line : m.line_no;
  return m.generated_move ? -v : v;
}

void cut_set_grid_params(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                         int32_t last_row, double cell_area) {
  CutParams& p = cut_params;
  p.z = z;
  p.attr = attr;
  p.line = line;
  p.nx = nx;
  p.ny = ny;
  p.last_col = last_col;
  p.last_row = last_row;
  p.cell_area = cell_area;
}

void cut_set_move_params(int32_t update_mode, int32_t left_half, int32_t right_half, int32_t left_end_col,
                         int32_t right_end_col, int32_t left_start_col, int32_t right_start_col,
                         int32_t contact_only, double* tool_pos, double corner_centre_z, int32_t sweep,
                         float height_limit_z) {
  CutParams& p = cut_params;
  p.update_mode = update_mode;
  p.left_half = left_half;
  p.right_half = right_half;
  p.left_end_col = left_end_col;
  p.right_end_col = right_end_col;
  p.left_start_col = left_start_col;
  p.right_start_col = right_start_col;
  p.contact_only = contact_only;
  // Only the pointer is kept, so the array has to outlive the call; cut_prepare_step passes a
  // static one for this reason.
  p.tool_pos = tool_pos;
  p.corner_centre_z = corner_centre_z;
  p.sweep = sweep;
  p.height_limit_z = height_limit_z;
}

// Yields a direction only for a straight move along one axis at constant Z; a diagonal step or an
// arc gets SWEEP_NONE and the full disc. The comparisons with zero are exact, so callers round the
// displacements first.
int32_t cut_step_sweep_code(double dx, double dy, double dz) {
  const CutMoveInfo& mv = cut_move_info;
  int32_t sweep = SWEEP_NONE;
  if ((mv.motion == CUT_MOTION_RAPID || mv.motion == CUT_MOTION_LINEAR) && mv.plane == 17 && dz == 0) {
    if (dx != 0 && dy == 0) sweep = dx > 0 ? SWEEP_PLUS_X : SWEEP_MINUS_X;
    else if (dy != 0 && dx == 0) sweep = dy > 0 ? SWEEP_PLUS_Y : SWEEP_MINUS_Y;
  }
  return sweep;
}

void cut_step_move(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                   int32_t last_row, double pitch, double cell_area, int32_t update_mode, int32_t step_index,
                   double dx, double dy, double dz) {
  const CutMoveInfo& mv = cut_move_info;
  dx = cut_round_position(dx);
  dy = cut_round_position(dy);
  dz = cut_round_position(dz);
  // 1. Sweep code.
  const int32_t sweep = cut_step_sweep_code(dx, dy, dz);
  // 2. Kernels of their own.
  const int kind = current_tool.tool.kind;
  if (kind == TOOL_KEGAKI) {
    if (mv.motion != CUT_MOTION_RAPID) cut_step_scriber(z, attr, line, update_mode, step_index);
    return;
  }
  if (kind == TOOL_RADIUS) {
    cut_step_radius_tool(z, attr, line, nx, ny, last_col, last_row, pitch, cell_area, update_mode, step_index, sweep,
                         dx, dy);
    return;
  }
  // The context persists between steps and cut_prepare_step does not write this flag, so a value
  // left by a RADIUS tool would select the wrong profile.
  cut_step_context.radius_tool = 0;
  int32_t row_lo, row_hi;
  if (!cut_prepare_step(z, attr, line, nx, ny, last_col, last_row, pitch, cell_area, update_mode, step_index, sweep,
                        dx, dy, &row_lo, &row_hi))
    return;
  cut_run_rows(row_lo, row_hi);
  // 11. The work has changed.
  if (cut_result.cut) work_grid.state = WORK_CHANGED;
}

// Prepares a step as cut_step_move does but leaves running the rows to the caller. On a zero
// return the row outputs are not to be used. Scribing tools have no branch here.
int cut_prepare_batch_step(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                           int32_t last_row, double pitch, double cell_area, int32_t update_mode, int32_t step_index,
                           double dx, double dy, double dz, int32_t* row_lo, int32_t* row_hi) {
  dx = cut_round_position(dx);
  dy = cut_round_position(dy);
  dz = cut_round_position(dz);
  const int32_t sweep = cut_step_sweep_code(dx, dy, dz);
  if (current_tool.tool.kind == TOOL_RADIUS)
    return cut_prepare_radius_step(z, attr, line, nx, ny, last_col, last_row, pitch, cell_area, update_mode,
                                   step_index, sweep, dx, dy, row_lo, row_hi);
  cut_step_context.radius_tool = 0;
  return cut_prepare_step(z, attr, line, nx, ny, last_col, last_row, pitch, cell_area, update_mode, step_index,
                          sweep, dx, dy, row_lo, row_hi);
}

// Runs before the early exits of cut_prepare_step, so a step that cuts nothing does not report the
// previous step's hits.
void cut_reset_step_results(int32_t update_mode, int32_t step_index) {
  CutResult& res = cut_result;
  res.cut = res.tip_hit = res.length_hit = res.taper_hit = res.arbor_hit = res.attachment_hit = 0;
  res.rapid_contact = 0;
  res.volume = res.volume_moment = 0;
  res.direction = CUT_DIR_NONE;
  interference_record.min_radius = 100000.0;
  interference_record.max_radius = 0;
  // Mode 1 starts a new rectangle on each step. Mode 2 does so only on step 1, so the rectangle
  // gathers all the steps that follow.
  if (update_mode == 1 || (update_mode == 2 && step_index == 1)) dirty_rect = DirtyRect{};
}

// Checks the step, finds its nodes and fills the context that the slices read. Returns 0 when
// there is nothing to process; the row range is valid only on 1.
int cut_prepare_step(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                     int32_t last_row, double pitch, double cell_area, int32_t update_mode, int32_t step_index,
                     int32_t sweep, double dx, double dy, int32_t* row_lo_out, int32_t* row_hi_out) {
  const CutMoveInfo& mv = cut_move_info;
  // 3. Reset the step's results.
  cut_reset_step_results(update_mode, step_index);
  // 4. Tool tip in grid coordinates.
  static double pos[3];
  cut_step_tip(run_state.step_position, pos);
  // This has to precede the height test below, because a NaN compares false and would pass as a
  // tip inside the work.
  if (!std::isfinite(pos[0]) || !std::isfinite(pos[1]) || !std::isfinite(pos[2]) || !(pitch > 0) || nx < 1 ||
      ny < 1 || !z || !attr)
    return 0;
  // 5. A tip above the work cuts nothing.
  if (pos[2] > work_grid.top_z) return 0;
  // A tip far below any work cuts to a finite depth: every height stays a
  // finite float.
  if (pos[2] < -CUT_DEEPEST_TIP) pos[2] = -CUT_DEEPEST_TIP;
  const int lmode = run_state.length_check;
  // Material above this height stands beyond the effective length. With the tip at -20 and a
  // length of 15 the limit is -5, so in modes 2 and 3 cutting a node that stood at 0 raises the
  // length flag.
  const float height_limit = lmode != 0 ? static_cast<float>(pos[2] + current_tool.tool.effective_length) : 0.0f;
  // 6. Contact test.
  const int contact_only = cut_step_contact_only();
  CutStepContext& c = cut_step_context;
  c.tip = pos[2];
  // 7, 8, 9. Reach radius, the rectangle of nodes it covers and the
  // half-rows on each side of the tool's column.
  const double radius = cut_reach_radius(c.tip, contact_only);
  CutStepNodes n;
  if (!cut_step_nodes(pos, radius, pitch, nx, ny, last_col, last_row, sweep, dx, dy, &n)) return 0;
  const double ccz = pos[2] + tool_envelope.corner_centre_z;
  // 10. Parameters and the snapshot for the slices.
  cut_set_grid_params(z, attr, line, nx, ny, last_col, last_row, cell_area);
  cut_set_move_params(update_mode, n.left_half, n.right_half, n.col_lo, n.col_hi, n.left_start, n.right_start,
                      contact_only, pos, ccz, sweep, height_limit);
  c.z = z;
  c.attr = attr;
  c.line = line;
  c.screen_xy = work_layers.screen_xy;
  c.coord = work_grid.coord;
  c.nx = nx;
  c.last_col = last_col;
  c.last_row = last_row;
  c.cell_area = cell_area;
  c.x = pos[0];
  c.y = pos[1];
  c.pitch = pitch;
  c.reach = radius;
  c.back_x = dx;
  c.back_y = dy;
  c.ccz = ccz;
  c.height_limit_z = height_limit;
  c.sweep = sweep;
  c.left_half = n.left_half;
  c.right_half = n.right_half;
  c.left_start = n.left_start;
  c.left_end = n.col_lo;
  c.right_start = n.right_start;
  c.right_end = n.col_hi;
  c.contact_only = contact_only;
  c.optimised = run_state.optimise_output;
  c.arbor_mode = run_state.arbor_check;
  c.length_mode = lmode;
  c.tip_mode = run_state.tip_check;
  // A cutting move at or above the rapid feedrate counts as a rapid too.
  c.rapid_hit = run_state.rapid_check != 0 &&
                (mv.motion == CUT_MOTION_RAPID || mv.feed >= define_settings.rapid_feedrate);
  c.fast_engine = run_state.fast_engine;
  c.automatic = app_state.automatic_mode;
  c.project = cut_view_hooks.project;
  c.display_step = std::max(1, cut_view_hooks.display_step);
  // Run mode 1 draws at the display's pace: its steps leave the projection
  // of the nodes they reach to the next frame, and cut like the unattended run.
  const bool projectable = !c.automatic && update_mode != 3 && c.project && c.screen_xy && c.coord;
  c.defer_projection = projectable && update_mode == 1;
  c.reproject = projectable && update_mode != 1;
  c.compute_volume = run_state.optimise_output || current_tool.limit_kind != 0;
  c.torque = optimize_settings.torque;
  // The direction comes from the whole move, not from this step. Its cross product with the node's
  // offset tells the cut kind: for a move along +X, a node 1 below the tool gives 1 * 1 - 0 > 0,
  // which is CUT_DIR_DOWN.
  const double mx = mv.control_point[0] - run_state.previous_point[0];
  const double my = mv.control_point[1] - run_state.previous_point[1];
  c.vertical_move = mx == 0 && my == 0;
  c.mx = mx;
  c.my = my;
  c.pen_bits = current_tool.pen_bits;
  c.line_value = cut_get_line_value();
  c.mark_on_radius_alarm = mv.paint_on_alarm && mv.radius_interference;
  const int lk = current_tool.length.kind;
  // Makes process_node_full visit neck nodes even below the running height, since they may still
  // raise the needed taper values.
  c.needs_neck = c.arbor_mode == 1 && (lk == TOOL_LENGTH2 || lk == TOOL_LENGTH3 || lk == TOOL_LENGTH2A ||
                                       lk == TOOL_LENGTH3A);
  c.plain3 = lk == TOOL_LENGTH3;
  c.concave = current_tool.tool.corner_radius <= 0;
  c.has_holder = current_tool.arbor.defined;
  c.box_on = holder_steps.box_on;
  c.tool_radius = current_tool.tool.diameter / 2.0;
  // A half-row ends beyond the holder; a contact test also reaches the clearance band.
  c.holder_limit2 = holder_steps.holder_radius2;
  // Without this, process_node_full would end the half-row too early: with holder_radius2 = 100
  // and a contact radius of 12, a node at r2 = 121 must still be tested.
  if (contact_only) c.holder_limit2 = std::max(c.holder_limit2, tool_envelope.contact_radius * tool_envelope.contact_radius);
  // No node has index -1, so the watch cannot fire in automatic mode.
  c.watched = c.automatic ? -1 : work_grid.watched_node;
  c.watch_at_height = work_grid.watch_at_height;
  c.watched_height = work_grid.watched_height;
  c.correction = volume_correction;
  // Selects the short path in process_node, which writes just colour, cut kind, line number and
  // height. Whatever else cut_node does for an edge node needs its condition here, or it is
  // silently skipped. The arbor check is absent because that path handles only the cutting edge.
  c.simple_cut = !c.rapid_hit && !(tool_envelope.vertical_r2 > 0 && c.tip_mode != 0) && lmode == 0 &&
                 !c.compute_volume && !c.reproject && !c.mark_on_radius_alarm && !c.fast_engine && !c.automatic;
  // Each slice starts from the needs gathered so far, so a stick-out already extended by earlier
  // steps is not measured again from the tool's record.
  c.needs_start = tool_need_stats;
  c.env = tool_envelope;
  c.holder = holder_steps;
  c.arbor = current_tool.arbor;
  c.length = current_tool.length;
  *row_lo_out = n.row_lo;
  *row_hi_out = n.row_hi;
  return 1;
}
