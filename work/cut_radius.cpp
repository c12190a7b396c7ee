// The two tools that do not cut with the general profile: the RADIUS tool,
// whose lowest points form a ring around a recessed centre disc (its rows
// split over the workers like the general kernel's), and the scribing tool,
// which lowers the nodes under it to a fixed depth below the surface of the
// undo copy.
#include <algorithm>
#include <cmath>

#include "config/state.h"
#include "config/settings.h"
#include "work/cut_internal.h"
#include "work/work.h"

double cut_radius_profile(const ToolEnvelope& e, double h0, double tip, double ccz, double r2) {
  if (r2 <= e.radius_value2) return tip + h0;
  const double o = e.corner_centre_radius - std::sqrt(r2);
  return ccz - std::sqrt(std::max(0.0, e.corner_radius2 - o * o));
}

double cut_radius_contact_height(const ToolEnvelope& e, double h0, double tip, double ccz, double r) {
  const double ring = e.corner_centre_radius, clear = e.tool_clearance;
  double d;
  if (r < ring) {
    if (!(std::sqrt(e.radius_value2) < r + clear)) return tip + h0;
    d = ring - (r + clear);
  } else {
    d = r - clear - ring;
  }
  if (d < 0) d = 0;
  return ccz - std::sqrt(std::max(0.0, e.corner_radius2 - d * d));
}

int cut_prepare_radius_step(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                            int32_t last_row, double pitch, double cell_area, int32_t update_mode, int32_t step_index,
                            int32_t sweep, double dx, double dy, int32_t* row_lo, int32_t* row_hi) {
  CutStepContext& c = cut_step_context;
  c.radius_tool = 1;
  c.radius_h0 = current_tool.tool.corner_f;
  // The profile rises from the ring to the centre disc, so the ring cuts
  // nodes behind the tool's centre that the disc of an earlier step left
  // standing: a step scans its whole disc, whatever the sweep. The sweep code
  // still selects the distances across the sweep in the trailing band.
  if (!cut_prepare_step(z, attr, line, nx, ny, last_col, last_row, pitch, cell_area, update_mode, step_index,
                        SWEEP_NONE, dx, dy, row_lo, row_hi))
    return 0;
  c.sweep = sweep;
  cut_params.sweep = sweep;
  return 1;
}

void cut_step_radius_tool(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                          int32_t last_row, double pitch, double cell_area, int32_t update_mode, int32_t step_index,
                          int32_t sweep, double dx, double dy) {
  int32_t row_lo, row_hi;
  if (cut_prepare_radius_step(z, attr, line, nx, ny, last_col, last_row, pitch, cell_area, update_mode, step_index,
                              sweep, dx, dy, &row_lo, &row_hi))
    cut_run_rows(row_lo, row_hi);
  cut_step_context.radius_tool = 0;
  if (cut_result.cut) work_grid.state = WORK_CHANGED;
}

void cut_step_scriber(float* z, uint8_t* attr, int32_t* line, int32_t update_mode, int32_t step_index) {
  const CutMoveInfo& mv = cut_move_info;
  if (mv.motion == CUT_MOTION_RAPID || !(mv.feed < define_settings.rapid_feedrate)) return;
  // The depth is measured from the undo copy: without it nothing changes.
  WorkLayers& L = work_layers;
  const float* backup = z == L.z_main ? L.z_backup : z == L.z_backup ? L.z_main : nullptr;
  if (!L.keep_backup || !backup || !z || !attr) return;
  // 1. Reset.
  CutResult& res = cut_result;
  res.cut = res.tip_hit = res.length_hit = res.taper_hit = res.arbor_hit = res.attachment_hit = 0;
  res.rapid_contact = 0;
  res.volume = res.volume_moment = 0;
  res.direction = CUT_DIR_NONE;
  if (update_mode == 1 || (update_mode == 2 && step_index == 1)) dirty_rect = DirtyRect{};
  // 2. Tool tip and the rectangle under the tool.
  const WorkGrid& g = work_grid;
  double pos[3];
  for (int i = 0; i < 3; ++i) pos[i] = work_placement.work_offset[i] + run_state.step_position[i];
  const double pitch = g.pitch;
  const double R = tool_envelope.edge_radius;
  if (!std::isfinite(pos[0]) || !std::isfinite(pos[1]) || !(pitch > 0) || !g.coord || !std::isfinite(R)) return;
  int32_t c0, c1, r0, r1;
  {
    const double a = std::ceil((pos[0] - R) / pitch), b = std::floor((pos[0] + R) / pitch);
    const double e = std::ceil((pos[1] - R) / pitch), f = std::floor((pos[1] + R) / pitch);
    if (!(a <= g.last_col) || !(b >= 0) || !(e <= g.last_row) || !(f >= 0) || a > b || e > f) return;
    c0 = a < 0 ? 0 : static_cast<int32_t>(a);
    c1 = b > g.last_col ? g.last_col : static_cast<int32_t>(b);
    r0 = e < 0 ? 0 : static_cast<int32_t>(e);
    r1 = f > g.last_row ? g.last_row : static_cast<int32_t>(f);
  }
  const double limit2 = current_tool.arbor.defined ? holder_steps.holder_radius2 : tool_envelope.edge_radius2;
  const double depth = current_tool.tool.effective_length;
  const bool paint_only = current_tool.pen == 0 && depth == 0;
  const uint8_t pen_bits = current_tool.pen_bits;
  const bool fast = run_state.fast_engine != 0, automatic = app_state.automatic_mode != 0;
  const int32_t value = cut_get_line_value();
  const bool keep_lines = L.keep_lines && line;
  // 3. Rows and columns under the tool.
  for (int32_t row = r0; row <= r1; ++row) {
    const double dy = pos[1] - g.coord[row];
    const double weight = (row == 0 || row == g.last_row) ? g.cell_area * 0.5 : g.cell_area;
    const int64_t base = static_cast<int64_t>(row) * g.nx;
    bool inside_before = false;
    for (int32_t col = c0; col <= c1; ++col) {
      const double dx = pos[0] - g.coord[col];
      if (dx * dx + dy * dy > limit2) {
        if (inside_before) break;
        continue;
      }
      inside_before = true;
      const int64_t idx = base + col;
      const float old = z[idx];
      const float target = static_cast<float>(backup[idx] - depth);
      if (!(target <= old)) continue;
      if (paint_only) attr[idx] |= CELL_PENKI;
      else attr[idx] = fast ? pen_bits : static_cast<uint8_t>((attr[idx] & 0xB0) | pen_bits);
      if (keep_lines) line[idx] = value;
      work_grid.state = WORK_CHANGED;
      double dv = (old - target) * weight;
      if (col == 0 || col == g.last_col) dv *= 0.5;
      res.volume += dv;
      if (!automatic) {
        if (idx == g.watched_node && (g.watch_at_height == 0 || old == g.watched_height)) res.watch_hit = 1;
        z[idx] = target;
        if (update_mode != 3) cut_reproject_node(col, row, idx, target);
      } else {
        z[idx] = target;
      }
    }
  }
}
