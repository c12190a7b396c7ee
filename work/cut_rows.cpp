// The row processor of the per-step kernel: lowers every reachable node of a
// slice of rows to the current tool's envelope, with cut colours, line
// numbers, removed volume, contact checks, needed values and re-projection.
// A slice writes only the nodes of its own rows; everything else it finds
// goes to its own result, merged by the driver after the join.
#include <algorithm>
#include <cmath>

#include "work/cut_internal.h"
#include "work/envelope_eval.h"
#include "work/work.h"

namespace {

enum Zone { ZONE_EDGE, ZONE_NECK, ZONE_HOLDER, ZONE_BOX, ZONE_NONE };

struct RowState {
  const CutStepContext* c;
  CutSliceResult* res;
  int32_t row;
  int64_t row_index;  // index of column 0 of the row
  double dy;          // tool Y minus node Y
  double weight;      // cell area, halved on the first and the last row
  bool display_row;   // the row belongs to the display grid
};

inline void grow(DirtyRect& d, int x, int y) {
  d.min_x = std::min(d.min_x, x);
  d.max_x = std::max(d.max_x, x);
  d.min_y = std::min(d.min_y, y);
  d.max_y = std::max(d.max_y, y);
}


// Needs of arbor check mode 1 in the neck zone; returns the running height.
double neck_needs(const CutStepContext& c, ToolNeedStats& n, double r, double r2, double e, double zn) {
  const ToolEnvelope& v = c.env;
  const ToolLengthRecord& len = c.length;
  const double T = c.tip;
  const double h = e + n.lu - len.neck_length;
  if (c.plain3) {
    double d;
    if (r2 <= v.taper_radius2) {
      d = r2 > v.edge_check_radius2 ? cut_slope_height(r - v.edge_radius - v.edge_widening, v.taper_slope) + n.lu
                                    : n.lu;
    } else {
      d = (r2 > v.taper_check_radius2
               ? cut_slope_height(r - v.taper_radius - v.taper_widening, v.neck_slope) + len.taper_length
               : len.taper_length) +
          n.lu;
    }
    if (d + T < zn) n.lu += zn - (d + T);
    if (n.lt >= 0 && cut_slope_height(r - v.edge_radius, v.neck_slope) + len.neck_length + T < zn) {
      double t;
      if (len.a_angle <= 0) {
        t = cut_slope_height(v.edge_radius - r, v.neck_slope) + zn - T - len.neck_length;
      } else if (cut_slope_height(r - v.edge_radius, v.taper_slope) + len.neck_length + T < zn) {
        n.lt = -1;
        return h;
      } else {
        double num = cut_slope_height(v.neck_radius - r, v.neck_slope) + zn - T - len.neck_length -
                     cut_slope_height(v.neck_radius - v.edge_radius, v.neck_slope);
        double den = v.taper_slope - v.neck_slope;
        t = den != 0 ? cut_slope_height(num / den, v.taper_slope) : 0;
      }
      n.lt = std::max(n.lt, t);
    }
  } else {
    double d = r2 > v.edge_check_radius2 ? cut_slope_height(r - v.edge_radius - v.edge_widening, v.neck_slope) + n.lu
                                         : n.lu;
    if (d + T < zn) n.lu += zn - (d + T);
    if (n.lt >= 0) {
      double f = n.lt_slope * (r - v.edge_radius) + len.neck_length + T;
      if (f < zn) {
        if (r == v.edge_radius) {
          n.lt = -1;
        } else {
          n.lt_slope += (zn - f) / (r - v.edge_radius);
          n.lt = (v.neck_radius - v.edge_radius) * n.lt_slope;
        }
      }
    }
  }
  return h;
}

void cut_node(const RowState& rs, int32_t col, double dx, double r2, double e, float old, Zone zone);

// Processes one node at column col with squared distance r2 (already reduced
// for the trailing band of a sweep), in any zone and with the contact test.
// h is the half-row's running height. Returns false when the half-row ends here.
[[gnu::noinline]] bool process_node_full(const RowState& rs, int32_t col, double dx, double r2, double& h) {
  const CutStepContext& c = *rs.c;
  CutSliceResult& res = *rs.res;
  const ToolEnvelope& v = c.env;
  const int64_t idx = rs.row_index + col;
  if (!c.box_on && r2 > c.holder_limit2) return false;
  ++res.nodes_visited;
  const float old = c.z[idx];

  // Contact test with clearance: every node in reach is tested before the skip.
  if (c.contact_only) {
    double rp = std::sqrt(r2) - v.tool_clearance;
    if (rp < 0) rp = 0;
    if (rp <= v.edge_radius) {
      double e = c.radius_tool ? cut_radius_contact_height(v, c.radius_h0, c.tip, c.ccz, std::sqrt(r2))
                               : cut_edge_height(v, c.tip, c.ccz, rp * rp, c.concave);
      if (e < old) {
        res.rapid_contact = 1;
        cut_record_contact(&res, r2, e, c.tip);
      } else if (c.optimised && old >= e - 0.1) {
        if (res.rapid_contact == 0) res.rapid_contact = 2;
        cut_record_contact(&res, r2, e, c.tip);
      } else if (res.rapid_contact != 0) {
        cut_record_contact(&res, r2, e, c.tip);  // every further node of the zone, once contact is seen
      } else {
        cut_record_contact(&res.pending, r2, e, c.tip);
      }
    }
  }

  // Zone of the node.
  Zone zone;
  if (r2 <= v.edge_radius2) zone = ZONE_EDGE;
  else if (r2 <= v.neck_radius2) zone = ZONE_NECK;
  else if (c.has_holder && r2 <= c.holder.holder_radius2) zone = ZONE_HOLDER;
  else zone = c.box_on ? ZONE_BOX : ZONE_NONE;
  if (zone == ZONE_NONE) return true;  // the clearance band of a contact test: tested only

  // Running-height skip: the envelope rises away from the axis, so a node at or
  // below the last evaluated height cannot be cut.
  if (old <= h && !(zone == ZONE_NECK && c.needs_neck && res.needs.lt != -1)) return true;

  double e;
  double r = 0;
  switch (zone) {
    case ZONE_EDGE:
      e = c.radius_tool ? cut_radius_profile(v, c.radius_h0, c.tip, c.ccz, r2)
                        : cut_edge_height(v, c.tip, c.ccz, r2, c.concave);
      break;
    case ZONE_NECK:
      r = std::sqrt(r2);
      e = c.tip + cut_neck_height(v, c.length, r, r2, c.plain3);
      break;
    case ZONE_HOLDER:
      r = std::sqrt(r2);
      e = c.tip + cut_holder_height(c.holder, c.arbor, r, r2);
      break;
    default: {
      const double ax = std::fabs(dx), ay = std::fabs(rs.dy);
      if (ax > c.holder.box_outer_half || ay > c.holder.box_outer_half) return true;
      int i = 1;
      while (i < c.holder.box_levels && (ax > c.holder.box_half[i] || ay > c.holder.box_half[i])) ++i;
      e = c.tip + c.holder.box_z[i - 1];
      break;
    }
  }

  if (zone != ZONE_EDGE) {
    if (c.arbor_mode == 0) {
      h = e;
      return true;
    }
    if (c.arbor_mode == 1) {
      ToolNeedStats& n = res.needs;
      if (zone == ZONE_NECK) {
        h = neck_needs(c, n, r, r2, e, old);
      } else {
        double ep = e + n.stick_out - c.length.stick_out;
        h = ep;
        if (ep < old) n.stick_out += old - ep;
      }
      return true;
    }
  }
  h = e;
  if (e < old) cut_node(rs, col, dx, r2, e, old, zone);
  return true;
}

// Lowers a node to the envelope height e: attribute byte, cut kind, line
// number, contact flags and needs, volume, watch and re-projection.
[[gnu::noinline]] void cut_node(const RowState& rs, int32_t col, double dx, double r2, double e, float old,
                                Zone zone) {
  const CutStepContext& c = *rs.c;
  CutSliceResult& res = *rs.res;
  const ToolEnvelope& v = c.env;
  const int64_t idx = rs.row_index + col;
  const double dyn = rs.dy;
  if (c.keep_undo) {
    const int32_t* sp = c.reproject ? c.screen_xy + 2 * idx : nullptr;
    res.undo.push_back(CutUndo{idx, old, c.attr[idx], c.line ? c.line[idx] : 0, {sp ? sp[0] : 0, sp ? sp[1] : 0}});
  }
  uint8_t a = c.attr[idx];
  int node_dir;
  if (!c.fast_engine) {
    a = cut_edge_cut_attr(a, c.vertical_move, c.mx, c.my, dx, dyn, c.pen_bits, node_dir);
  } else {
    a = c.pen_bits;
    node_dir = c.vertical_move ? CUT_DIR_VERTICAL : CUT_DIR_MIXED;
    if (!c.vertical_move) {
      double s = c.mx * dyn - c.my * dx;
      node_dir = s > 0 ? CUT_DIR_DOWN : s < 0 ? CUT_DIR_UP : CUT_DIR_MIXED;
    }
  }
  res.direction = cut_mix_direction(res.direction, node_dir);
  if (c.line) c.line[idx] = c.line_value;
  res.cut = 1;
  if (c.mark_on_radius_alarm) {
    res.marks.push_back(idx);
    res.penki = 2;
  }
  if (zone != ZONE_EDGE) {
    // A part of the tool that must not cut (modes 2, 3, 4).
    if (c.arbor_mode == 2) {
      a |= CELL_PENKI;
      res.penki = 2;
    } else if (c.arbor_mode >= 3) {
      res.marks.push_back(idx);
      if (zone == ZONE_BOX) res.attachment_hit = 1;
      else if (zone == ZONE_HOLDER) res.arbor_hit = 1;
      else res.taper_hit = 1;
      res.penki = 2;
      cut_record_contact(&res, r2, e, c.tip);
    }
  } else if (c.rapid_hit) {
    res.penki = 2;
    res.marks.push_back(idx);
    cut_record_contact(&res, r2, e, c.tip);
  } else if (c.radius_tool) {
    // The recessed centre disc of a RADIUS tool does not cut.
    if (r2 < v.radius_value2 && c.tip_mode == 1) {
      res.needs.centre_height = std::max(res.needs.centre_height, static_cast<double>(old) - e);
      c.attr[idx] = a;
      return;  // the node keeps its height
    }
    if (r2 < v.radius_value2 && (c.tip_mode == 2 || c.tip_mode == 3)) {
      res.marks.push_back(idx);
      res.tip_hit = 1;
      res.penki = 2;
      cut_record_contact(&res, r2, e, c.tip);
    }
  } else {
    if (v.vertical_r2 > 0) {
      if (c.tip_mode == 1) {
        res.needs.tip_width = std::max(res.needs.tip_width, c.tool_radius - std::sqrt(r2));
      } else if ((c.tip_mode == 2 || c.tip_mode == 3) && r2 < v.vertical_r2) {
        res.marks.push_back(idx);
        res.tip_hit = 1;
        res.penki = 2;
        cut_record_contact(&res, r2, e, c.tip);
      }
    }
    if (c.length_mode == 1) {
      res.needs.height = std::max(res.needs.height, static_cast<double>(old) - c.tip);
    } else if ((c.length_mode == 2 || c.length_mode == 3) && old > c.height_limit_z) {
      res.marks.push_back(idx);
      res.length_hit = 1;
      res.penki = 2;
      cut_record_contact(&res, r2, e, c.tip);
    }
  }
  c.attr[idx] = a;

  if (c.compute_volume) {
    // No node loses more than the work's height, however deep the tip.
    const double depth = std::min(old - e, work_grid.top_z - work_grid.bottom_z);
    double dv = depth * rs.weight;
    if (col == 0 || col == c.last_col) dv *= 0.5;
    if (c.correction.enabled && old - e > c.correction.min_depth &&
        v.edge_radius - std::sqrt(r2) < c.correction.max_edge_distance)
      dv *= c.correction.factor;
    res.volume_units = cut_add_units(res.volume_units, static_cast<float>(dv) / CUT_VOLUME_UNIT);
    if (c.torque)
      res.moment_units = cut_add_units(res.moment_units, static_cast<float>(std::sqrt(r2) * dv) / CUT_MOMENT_UNIT);
  }

  const float ez = static_cast<float>(e);
  if (!c.automatic) {
    if (idx == c.watched && (c.watch_at_height == 0 || old == c.watched_height)) res.watch_hit = 1;
    c.z[idx] = ez;
    if (c.reproject) {
      int sx, sy;
      c.project(c.coord[col], c.coord[rs.row], ez, &sx, &sy);
      int32_t* p = c.screen_xy + 2 * idx;
      if (rs.display_row && (col % c.display_step == 0 || col == c.last_col)) grow(res.dirty, p[0], p[1]);
      p[0] = sx;
      p[1] = sy;
      grow(res.dirty, p[0], p[1]);
    }
  } else {
    c.z[idx] = ez;
  }
}

// The common case inline: a node under the cutting edge, no contact test.
// visited counts the nodes it passes over or cuts here (the full test counts
// its own in the result).
[[gnu::always_inline]] inline bool process_node(const RowState& rs, int32_t col, double dx, double r2, double& h,
                                                int64_t& visited) {
  const CutStepContext& c = *rs.c;
  if (c.contact_only || r2 > c.env.edge_radius2) {
    // Beyond the cutting edge without a contact test and without the needed
    // values of arbor check mode 1, a node at or below the running height
    // is passed over whatever its zone.
    if (!c.contact_only && c.arbor_mode != 1) {
      if (!c.box_on && r2 > c.holder_limit2) return false;
      if (c.z[rs.row_index + col] <= h) {
        ++visited;
        return true;
      }
    }
    return process_node_full(rs, col, dx, r2, h);
  }
  ++visited;
  const int64_t idx = rs.row_index + col;
  const float old = c.z[idx];
  if (old <= h) return true;  // running-height skip
  const double e = cut_edge_height(c.env, c.tip, c.ccz, r2, c.concave);
  h = e;
  if (!(e < old)) return true;
  if (!c.simple_cut) {
    cut_node(rs, col, dx, r2, e, old, ZONE_EDGE);
    return true;
  }
  // A plain cut: colour, cut kind, line number and the new height.
  CutSliceResult& res = *rs.res;
  if (c.keep_undo) res.undo.push_back(CutUndo{idx, old, c.attr[idx], c.line ? c.line[idx] : 0, {0, 0}});
  int node_dir;
  c.attr[idx] = cut_edge_cut_attr(c.attr[idx], c.vertical_move, c.mx, c.my, dx, rs.dy, c.pen_bits, node_dir);
  res.direction = cut_mix_direction(res.direction, node_dir);
  if (c.line) c.line[idx] = c.line_value;
  res.cut = 1;
  if (idx == c.watched && (c.watch_at_height == 0 || old == c.watched_height)) res.watch_hit = 1;
  c.z[idx] = static_cast<float>(e);
  return true;
}

}  // namespace

void cut_reset_slice(CutSliceResult* r) { cut_reset_slice_from(r, cut_step_context.needs_start); }

void cut_reset_slice_from(CutSliceResult* r, const ToolNeedStats& needs) {
  r->cut = r->tip_hit = r->length_hit = r->taper_hit = r->arbor_hit = r->attachment_hit = 0;
  r->rapid_contact = 0;
  r->direction = CUT_DIR_NONE;
  r->watch_hit = 0;
  r->penki = 0;
  r->volume_units = r->moment_units = 0;
  r->contact = 0;
  r->min_radius = 100000.0;
  r->max_radius = 0;
  r->min_height = r->max_height = 0;
  r->pending = CutContactSpan{};
  r->needs = needs;
  r->dirty = DirtyRect{};
  r->marks.clear();
  r->undo.clear();
  r->nodes_visited = 0;
}

void cut_process_slice(CutWorkerSlot* slot) {
  cut_process_rows_of(cut_step_context, slot->first_row, slot->last_row, &slot->result);
}

void cut_process_rows_of(const CutStepContext& c, int32_t first_row, int32_t last_row, CutSliceResult* res) {
  // Distances only grow along a half-row. Without a contact test and with
  // the arbor check off, a node beyond the cutting edge can neither be cut
  // nor flag anything (the neck, holder and box zones then only raise the
  // running height): the half-row ends at the edge.
  const double end2 = !c.contact_only && c.arbor_mode == 0 ? c.env.edge_radius2 : HUGE_VAL;
  // No node stands above the work's top. Once the running height of a
  // half-row reaches it, every further node is skipped: the half-row ends
  // there too, unless each node must be tested (a contact test) or measured
  // (the needed values of arbor check mode 1).
  const double top = work_grid.top_z;
  const double ceiling = !c.contact_only && c.arbor_mode != 1 && std::isfinite(top)
                             ? std::max(top, static_cast<double>(static_cast<float>(top))) + 1e-6 * (1 + std::fabs(top))
                             : HUGE_VAL;
  for (int32_t row = first_row; row <= last_row; ++row) {
    RowState rs;
    rs.c = &c;
    rs.res = res;
    rs.row = row;
    rs.row_index = static_cast<int64_t>(row) * c.nx;
    rs.dy = c.y - c.coord[row];
    const bool edge_row = row == 0 || row == c.last_row;
    rs.weight = edge_row ? c.cell_area * 0.5 : c.cell_area;
    rs.display_row = edge_row || c.display_step <= 1 || row % c.display_step == 0;
    const double dy2 = rs.dy * rs.dy;
    // Rows behind a Y sweep use the distance along X alone.
    const bool x_only = (c.sweep == SWEEP_PLUS_Y && rs.dy >= 0) || (c.sweep == SWEEP_MINUS_Y && rs.dy <= 0);
    int64_t visited = 0;
    if (c.left_half) {
      double h = c.tip;
      const bool behind = c.sweep == SWEEP_PLUS_X;
      for (int32_t col = c.left_start; col >= c.left_end; --col) {
        double dx = c.x - c.coord[col];
        double r2 = behind ? dy2 : x_only ? dx * dx : dx * dx + dy2;
        if (r2 > end2 || !process_node(rs, col, dx, r2, h, visited) || h >= ceiling) break;
      }
    }
    if (c.right_half) {
      double h = c.tip;
      const bool behind = c.sweep == SWEEP_MINUS_X;
      for (int32_t col = c.right_start; col <= c.right_end; ++col) {
        double dx = c.x - c.coord[col];
        double r2 = behind ? dy2 : x_only ? dx * dx : dx * dx + dy2;
        if (r2 > end2 || !process_node(rs, col, dx, r2, h, visited) || h >= ceiling) break;
      }
    }
    res->nodes_visited += visited;
  }
}

void cut_process_radius_slice(CutWorkerSlot* slot) {
  cut_process_radius_rows_of(cut_step_context, slot->first_row, slot->last_row, &slot->result);
}

void cut_process_radius_rows_of(const CutStepContext& c, int32_t first_row, int32_t last_row, CutSliceResult* res) {
  const double ring = c.env.corner_centre_radius;
  const double sdx = std::fabs(c.back_x), sdy = std::fabs(c.back_y);
  for (int32_t row = first_row; row <= last_row; ++row) {
    RowState rs;
    rs.c = &c;
    rs.res = res;
    rs.row = row;
    rs.row_index = static_cast<int64_t>(row) * c.nx;
    rs.dy = c.y - c.coord[row];
    const bool edge_row = row == 0 || row == c.last_row;
    rs.weight = edge_row ? c.cell_area * 0.5 : c.cell_area;
    rs.display_row = edge_row || c.display_step <= 1 || row % c.display_step == 0;
    const double dy2 = rs.dy * rs.dy, ady = std::fabs(rs.dy);
    const bool y_behind = (c.sweep == SWEEP_PLUS_Y && rs.dy >= 0) || (c.sweep == SWEEP_MINUS_Y && rs.dy <= 0);
    for (int side = 0; side < 2; ++side) {
      if (side == 0 ? !c.left_half : !c.right_half) continue;
      const bool x_behind = side == 0 ? c.sweep == SWEEP_PLUS_X : c.sweep == SWEEP_MINUS_X;
      // The profile falls toward the ring: the running height skips only
      // after the half-row has reached the ring. In the trailing band of a Y
      // sweep the distance across the sweep takes over at the ring's width,
      // where it can fall below the full distance of the node before: the
      // skip waits for it there.
      const bool band = y_behind && ady < sdy;
      bool armed = false;
      double h = c.tip;
      const int32_t step = side == 0 ? -1 : 1;
      const int32_t from = side == 0 ? c.left_start : c.right_start, to = side == 0 ? c.left_end : c.right_end;
      for (int32_t col = from; side == 0 ? col >= to : col <= to; col += step) {
        const double dx = c.x - c.coord[col], adx = std::fabs(dx);
        double r2 = dx * dx + dy2;
        if (y_behind && adx >= ring && ady < sdy) r2 = dx * dx;
        else if (x_behind && ady >= ring && adx < sdx) r2 = dy2;
        double hh = armed ? h : -HUGE_VAL;
        if (!process_node_full(rs, col, dx, r2, hh)) break;
        if (armed || (r2 >= c.env.tip_end2 && (!band || adx >= ring))) {
          armed = true;
          h = hh;
        }
      }
    }
  }
}
