// Height queries: material above a rapid's height, the contact height of the
// tool at a point and along a straight move. Nothing here writes to the work.
#include "work/height_query.h"

#include <algorithm>
#include <cmath>

#include "config/state.h"
#include "config/controller.h"
#include "work/envelope_eval.h"
#include "work/work.h"

namespace {

// Most samples a move along one axis takes: a huge move with a tiny move step
// stays a bounded loop (the samples are then still far closer than the grid).
constexpr double kMaxSamples = 1.0e6;

// Position slot of the work's first axis (0), second axis (1) and tool axis (2).
int axis_slot(int k) {
  int s = controller_def.work_axes[k];
  return s >= 0 && s <= 2 ? s : k;
}

bool grid_ready() {
  const WorkGrid& g = work_grid;
  return g.state != WORK_NONE && work_layers.z && g.nx >= 1 && g.ny >= 1 && g.pitch > 0 && std::isfinite(g.pitch);
}

double node_coord(int32_t i) { return work_grid.coord ? work_grid.coord[i] : i * work_grid.pitch; }

float node_height(int32_t col, int32_t row) {
  return work_layers.z[static_cast<int64_t>(row) * work_grid.nx + col];
}

// A grid index from a value already in pitch units, clamped into [lo, hi]
// before the conversion (NaN gives lo).
int32_t to_index(double v, int32_t lo, int32_t hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return static_cast<int32_t>(v);
}

// The node rectangle covering [x_lo, x_hi] x [y_lo, y_hi] (grid coordinates):
// low edges rounded up, high edges truncated. 0 when it lies wholly off the
// grid; otherwise the indices are clamped to the grid (the range may be empty).
int node_rectangle(double x_lo, double x_hi, double y_lo, double y_hi, int32_t* col_lo, int32_t* col_hi,
                   int32_t* row_lo, int32_t* row_hi) {
  const WorkGrid& g = work_grid;
  const double p = g.pitch;
  double clo = std::ceil(x_lo / p), chi = std::trunc(x_hi / p);
  double rlo = std::ceil(y_lo / p), rhi = std::trunc(y_hi / p);
  if (!(clo < g.nx) || !(chi >= 0) || !(rlo < g.ny) || !(rhi >= 0)) return 0;
  *col_lo = to_index(clo, 0, g.nx - 1);
  *col_hi = to_index(chi, 0, g.nx - 1);
  *row_lo = to_index(rlo, 0, g.ny - 1);
  *row_hi = to_index(rhi, 0, g.ny - 1);
  return 1;
}

// How far from the tool axis material can touch the tool in a contact query.
// Without the arbor check the cutting edge with its clearance band (or the
// neck); with it the attachment box, the holder or the neck. The clearance
// band always counts, so that a holder no wider than the edge does not hide it.
double reach_radius() {
  const ToolEnvelope& e = tool_envelope;
  const HolderSteps& h = holder_steps;
  const double plain = std::max(e.contact_radius, e.neck_radius);
  if (run_state.arbor_check == 0) return plain;
  if (h.box_on) return std::max(h.box_outer_half, e.contact_radius);
  const ArborRecord& a = current_tool.arbor;
  if (a.defined) {
    int n = std::clamp(a.count, 0, ARBOR_MAX_SEGMENTS);
    double r = h.step_radius[n];
    if (a.kind == ARBOR_KIND_TAPERED && n >= 1 && a.taper[n - 1]) r = h.step_radius[n + 1];
    return std::max(r, e.contact_radius);
  }
  return plain;
}

// Neck zone height above the tip for a contact query: the neck cone starts at
// the widened check radii, so that the grid pitch cannot let the neck slip past
// a node.
double neck_height_at_check_radii(double r, double r2) {
  const ToolEnvelope& e = tool_envelope;
  const ToolLengthRecord& len = current_tool.length;
  if (len.kind == TOOL_LENGTH3) {
    if (r2 <= e.taper_radius2) {
      double h = len.neck_length;
      if (r2 > e.edge_check_radius2) h += cut_slope_height(r - e.edge_check_radius, e.taper_slope);
      return h;
    }
    double h = len.neck_length + len.taper_length;
    if (r2 > e.taper_check_radius2) h += cut_slope_height(r - e.taper_check_radius, e.neck_slope);
    return h;
  }
  double h = len.neck_length;
  if (r2 > e.edge_check_radius2) h += cut_slope_height(r - e.edge_check_radius, e.neck_slope);
  return h;
}

enum NodeVerdict { NODE_HEIGHT, NODE_FREE, NODE_END_HALF_ROW };

// The tool's height above its tip over a node at reduced radius r (dx, dy:
// node minus tool axis). NODE_FREE: no part of the tool passes over the node;
// NODE_END_HALF_ROW: nothing further out along the half-row can touch.
NodeVerdict tool_height_over_node(double r, double dx, double dy, double* height) {
  const ToolEnvelope& e = tool_envelope;
  const HolderSteps& h = holder_steps;
  const double r2 = r * r;
  const bool concave = current_tool.tool.corner_radius <= 0;
  if (run_state.arbor_check == 0) {
    if (r2 > e.edge_radius2) return NODE_END_HALF_ROW;
    *height = cut_edge_height(e, 0.0, e.corner_centre_z, r2, concave);
    return NODE_HEIGHT;
  }
  if (!h.box_on && r2 > h.holder_radius2) return NODE_END_HALF_ROW;
  if (r2 <= e.edge_radius2) {
    *height = cut_edge_height(e, 0.0, e.corner_centre_z, r2, concave);
    return NODE_HEIGHT;
  }
  if (r2 <= e.neck_radius2) {
    *height = neck_height_at_check_radii(r, r2);
    return NODE_HEIGHT;
  }
  if (current_tool.arbor.defined && r2 <= h.holder_radius2) {
    *height = cut_holder_height(h, current_tool.arbor, r, r2);
    return NODE_HEIGHT;
  }
  if (h.box_on) {
    const int m = std::clamp(h.box_levels, 0, BOX_LEVEL_ENTRIES - 1);
    const double ax = std::fabs(dx), ay = std::fabs(dy);
    for (int i = 1; i <= m; ++i) {
      if (ax <= h.box_half[i] && ay <= h.box_half[i]) {
        *height = h.box_z[i - 1];
        return NODE_HEIGHT;
      }
    }
  }
  return NODE_FREE;
}

// One half-row of a contact query: columns from `from` towards `to` (step +1
// or -1); raises *tip until the tool clears every node of it.
void contact_half_row(int32_t row, double x, double dy, int32_t from, int32_t to, int32_t step, double* tip) {
  const double clearance = tool_envelope.tool_clearance;
  double running = *tip;
  for (int32_t col = from; step > 0 ? col <= to : col >= to; col += step) {
    const double zn = node_height(col, row);
    if (!(zn > running)) continue;
    const double dx = node_coord(col) - x;
    double r = std::sqrt(dx * dx + dy * dy) - clearance;
    if (r < 0) r = 0;
    double e = 0;
    NodeVerdict v = tool_height_over_node(r, dx, dy, &e);
    if (v == NODE_END_HALF_ROW) return;
    if (v == NODE_FREE) continue;
    running = *tip + e;
    if (running < zn) *tip += zn - running;
  }
}

}  // namespace

int32_t cut_find_cell_above(const double p1[2], const double p2[2], double z, double out[2]) {
  if (!grid_ready() || run_state.run_mode > RUN_SHOW_RESULT) return 0;
  const WorkGrid& g = work_grid;
  const double* off = work_placement.work_offset;
  const int a = axis_slot(0), b = axis_slot(1), t = axis_slot(2);
  const double zg = z + off[t] - current_tool.length_offset;
  if (!std::isfinite(zg) || !std::isfinite(p1[0]) || !std::isfinite(p1[1]) || !std::isfinite(p2[0]) ||
      !std::isfinite(p2[1]))
    return 0;
  // No height stands above the block's top (the cutting kernel relies on it too).
  if (zg >= g.top_z) return 0;
  const double x1 = off[a] + p1[0] - g.origin_x, x2 = off[a] + p2[0] - g.origin_x;
  const double y1 = off[b] + p1[1] - g.origin_y, y2 = off[b] + p2[1] - g.origin_y;
  int32_t col_lo, col_hi, row_lo, row_hi;
  if (!node_rectangle(std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2), &col_lo, &col_hi,
                      &row_lo, &row_hi))
    return 0;
  for (int32_t row = row_lo; row <= row_hi; ++row) {
    const float* line = work_layers.z + static_cast<int64_t>(row) * g.nx;
    for (int32_t col = col_lo; col <= col_hi; ++col) {
      if (line[col] > zg) {
        out[0] = g.origin_x + node_coord(col) - off[a];
        out[1] = g.origin_y + node_coord(row) - off[b];
        return 1;
      }
    }
  }
  return 0;
}

double cut_find_contact_height(const double pos[3]) {
  double tip = pos[2];
  if (!grid_ready() || !std::isfinite(pos[0]) || !std::isfinite(pos[1]) || !std::isfinite(tip)) return tip;
  const WorkGrid& g = work_grid;
  const double x = pos[0], y = pos[1];
  int32_t col_lo, col_hi, row_lo, row_hi;
  if (!cut_compute_disc_range(pos, reach_radius(), g.pitch, g.nx, g.ny, SWEEP_NONE, 0, 0, &col_lo, &col_hi, &row_lo,
                              &row_hi))
    return tip;
  const int32_t last_col = g.nx - 1, last_row = g.ny - 1;
  col_lo = std::max(col_lo, 0);
  row_lo = std::max(row_lo, 0);
  col_hi = std::min(col_hi, last_col);
  row_hi = std::min(row_hi, last_row);
  // Half-rows run outward from the tool's column, so the tool's height over
  // the nodes only grows along each of them.
  const int32_t c0 = to_index(std::trunc(x / g.pitch), -2, g.nx + 1);
  const int32_t left_start = std::min(last_col, c0), right_start = std::max(c0 + 1, 0);
  for (int32_t row = row_lo; row <= row_hi; ++row) {
    const double dy = node_coord(row) - y;
    if (c0 >= 0) contact_half_row(row, x, dy, left_start, col_lo, -1, &tip);
    if (c0 + 1 <= last_col) contact_half_row(row, x, dy, right_start, col_hi, +1, &tip);
  }
  return tip;
}

double cut_find_max_contact_height(const double p1[3], const double p2[3]) {
  const double dx = p2[0] - p1[0], dy = p2[1] - p1[1];
  if (dx != 0 && dy != 0) {
    // A diagonal move: the highest node that the tool can reach anywhere
    // along it.
    const double ends = std::max(p1[2], p2[2]);
    if (!grid_ready()) return ends;
    const double r = reach_radius();
    int32_t col_lo, col_hi, row_lo, row_hi;
    if (!node_rectangle(std::min(p1[0], p2[0]) - r, std::max(p1[0], p2[0]) + r, std::min(p1[1], p2[1]) - r,
                        std::max(p1[1], p2[1]) + r, &col_lo, &col_hi, &row_lo, &row_hi))
      return ends;
    double highest = CUT_NO_CONTACT_HEIGHT;
    for (int32_t row = row_lo; row <= row_hi; ++row)
      for (int32_t col = col_lo; col <= col_hi; ++col) highest = std::max(highest, double(node_height(col, row)));
    return highest;
  }
  // Along one axis (or no XY motion): the contact height at every move step.
  const double length = std::sqrt(dx * dx + dy * dy);
  const double step = pitch_settings.move_step;
  double n = 1;
  if (step > 0 && std::isfinite(length)) n = std::clamp(std::ceil(length / step), 1.0, kMaxSamples);
  const int64_t count = static_cast<int64_t>(n);
  double highest = CUT_NO_CONTACT_HEIGHT;
  for (int64_t i = 0; i <= count; ++i) {
    double q[3];
    for (int k = 0; k < 3; ++k) q[k] = i == count ? p2[k] : p1[k] + double(i) * (p2[k] - p1[k]) / n;
    q[2] = highest;
    highest = std::max(highest, cut_find_contact_height(q));
  }
  return highest;
}
