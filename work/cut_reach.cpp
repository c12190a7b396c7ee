// The reach of the current tool around the work: the box of tool-tip
// positions (grid coordinates, as the kernels take them) outside of which a
// step touches no node, and the distance of a control point from it. The
// move stepping passes over the steps of a long move that stay far from it.
#include <algorithm>
#include <cmath>

#include "config/state.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {

// The tip depth below which the kernels take every tip as this deep.
constexpr double kDeepestTip = 1.0e9;  // mm

double widest_reach() {
  const ToolEnvelope& e = tool_envelope;
  const HolderSteps& h = holder_steps;
  double r = std::max({e.edge_radius, e.neck_radius, e.contact_radius, e.taper_radius, e.flat_radius,
                       h.holder_radius, h.box_outer_half, current_tool.tool.diameter / 2.0});
  for (double v : h.step_radius) r = std::max(r, v);
  for (double v : h.box_half) r = std::max(r, v);
  return r;
}

}  // namespace

int cut_reach_box(CutReachBox* box) {
  const WorkGrid& g = work_grid;
  box->valid = 0;
  const double reach = widest_reach();
  if (!(g.pitch > 0) || g.last_col < 0 || g.last_row < 0 || !std::isfinite(reach) || !std::isfinite(g.top_z))
    return 0;
  // Two pitches more for the rounding of the node ranges.
  const double w = reach + 2 * g.pitch;
  box->lo[0] = -w;
  box->lo[1] = -w;
  box->hi[0] = g.last_col * g.pitch + w;
  box->hi[1] = g.last_row * g.pitch + w;
  // A tip above the work cuts nothing; one deeper than the deepest tip
  // cuts as that tip. The scribing tool marks at any height.
  const bool any_height = current_tool.tool.kind == TOOL_KEGAKI;
  box->lo[2] = any_height ? -HUGE_VAL : -kDeepestTip - 2 * g.pitch;
  box->hi[2] = any_height ? HUGE_VAL : g.top_z + g.pitch;
  box->valid = 1;
  return 1;
}

double cut_reach_distance(const CutReachBox& box, const double control_point[3]) {
  if (!box.valid) return 0;
  const WorkGrid& g = work_grid;
  const double* off = work_placement.work_offset;
  const double tip[3] = {off[0] + control_point[0] - g.origin_x, off[1] + control_point[1] - g.origin_y,
                         off[2] + control_point[2] - current_tool.length_offset};
  double s = 0;
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(tip[k])) return 0;  // nothing is passed over on a guess
    const double d = tip[k] < box.lo[k] ? box.lo[k] - tip[k] : tip[k] > box.hi[k] ? tip[k] - box.hi[k] : 0;
    s += d * d;
  }
  return std::sqrt(s);
}

int cut_far_steps(const CutReachBox& box, const double control_point[3], double step_bound) {
  if (!box.valid || !(step_bound > 0) || !std::isfinite(step_bound)) return 0;
  const double d = cut_reach_distance(box, control_point);
  // The k steps after the point stay within k step bounds of it (both ends of
  // each); a little is kept back for the rounding of the step points.
  const double k = std::floor(d / (step_bound * (1 + 1e-9))) - 1;
  if (!(k >= 1)) return 0;
  return k >= 2147483647.0 ? 2147483647 : static_cast<int>(k);
}
