// Straight moves of the per-step engine cut whole. Along a straight move the
// tool tip moves by the same increment every step, so over a node the
// envelope at step k is z(k) + profile(|node - p(k)|): for a profile that is
// convex and rises away from the axis (ball, flat, bull nose, taper ball) a
// convex function of k. The steps one by one leave each node at the float of
// its lowest envelope value over the steps (or as it was), with the
// attribute byte of the last step that lowered it. So each node is looked
// at once per move: its lowest value is found by a walk from the continuous
// minimum of the path, every value evaluated with the per-step kernel's own
// arithmetic (the step's rounded position, its node rectangle, half-rows and
// trailing band), so that the heights are the per-step engine's to the bit;
// the last lowering step follows from the float rounding of that value (see
// last_cut below). The last step's own result (cut flag, cut kind) is that
// of the nodes whose last lowering step is the last step.
//
// A RADIUS tool's profile falls from its centre disc to the ring and rises
// beyond it: along a move at one height its value over a node within the
// ring's radius of the path falls, rises and falls again, with a lowest step
// on each side of the closest approach (where the ring crosses the node).
// Both are walked to, and the last lowering step follows from the two.
//
// Only moves whose steps can do no more than lower nodes with the cutting
// edge are cut this way: no contact test, no removed volume, no needed
// values, no check that flags a node, no re-projection, and, with the holder
// checked, every part above the cutting edge clear of the work's top over
// the whole move. Everything else is stepped.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "config/settings.h"
#include "config/state.h"
#include "work/cut_internal.h"
#include "work/envelope_eval.h"
#include "work/work.h"

int cut_lowest_enabled = 1;
int64_t cut_lowest_min_parallel_nodes = 8192;
int64_t cut_lowest_moves = 0;

namespace {

constexpr double INF = HUGE_VAL;
// Longer moves are stepped: the step table would outgrow its use.
constexpr int32_t MAX_STEPS = 1 << 18;
// Margin of the lower bounds that pass over nodes without an evaluation
// (mm): far above the rounding of the path's continuous form.
constexpr double BOUND_MARGIN = 1e-6;

// One step as cut_prepare_step sets it up: its node rectangle and
// half-rows, and the tool's position.
struct Step : CutStepNodes {
  bool active = false, vertical = false;
  double x = 0, y = 0, tip = 0, ccz = 0;
  double mx = 0, my = 0;  // XY motion of the control point into the step
};

struct Job {
  CutStepContext c;        // the constant part of every step's snapshot
  std::vector<Step> step;  // steps 1 .. n (0 unused)
  int32_t n = 0;
  int32_t update_mode = 3;
  int32_t sweep = SWEEP_NONE;
  double end2 = 0;    // squared edge radius: beyond it a node is not cut
  double c2_max = 0;  // squared cross distance beyond which no step reaches a node
  // The path in its continuous form (grid coordinates): step k at g0 + k u.
  double gx0 = 0, gy0 = 0, gz0 = 0, ux = 0, uy = 0, uz = 0, uu = 0, ulen = 0, inv_ux = 0, inv_ulen = 0;
  bool ball = false;        // a ball profile: the continuous minimum in closed form
  bool ball_bound = false;  // the whole cutting edge is the ball (no flank)
  double bound_slack = 0;   // added under the root of the ball's bound (the rounding of positions)
  double ball_r2 = 0, slope = 0, slope_norm = 1;
  // A RADIUS tool (moves in the plane only): its own profile and trailing
  // band, the ring's radius, and the step's increments.
  bool radius = false;
  double ring = 0, ring2 = 0, h0 = 0, sdx = 0, sdy = 0;
  int32_t row0 = 0, row1 = -1, col0 = 0, col1 = -1;
  // Per column (moves along Y): the cross distance's terms.
  std::vector<double> col_c2;
  std::vector<std::pair<int32_t, int32_t>> tile_cols;  // the columns of each slot's tile
  int64_t watched = -1;                                // the watched node when it lies in the rectangle
  // A -X sweep with a step whose centre lies between the left edge and one
  // pitch beyond it: such a step counts column 0 in its left half-row (the
  // centre column is truncated toward zero), so column 0 is cut with the
  // full distance after the tool has passed it, and in the trailing band
  // only by the first step a pitch or more beyond the edge (past_edge). Its
  // values along the move then have two minima: column 0 goes step by step.
  bool left_edge = false;
  int32_t past_edge = 0;
  std::atomic<int> any_cut{0};
};

inline double eval(const Job& J, int32_t k, int32_t col, int32_t row, double qx, double qy) {
  const Step& s = J.step[static_cast<size_t>(k)];
  if (!s.active || row < s.row_lo || row > s.row_hi) return INF;
  bool left;
  if (s.left_half && col <= s.left_start && col >= s.col_lo)
    left = true;
  else if (s.right_half && col >= s.right_start && col <= s.col_hi)
    left = false;
  else
    return INF;
  const double dx = s.x - qx, dy = s.y - qy, dy2 = dy * dy;
  const bool behind = left ? J.sweep == SWEEP_PLUS_X : J.sweep == SWEEP_MINUS_X;
  const bool x_only = (J.sweep == SWEEP_PLUS_Y && dy >= 0) || (J.sweep == SWEEP_MINUS_Y && dy <= 0);
  if (J.radius) {
    // The trailing band of a RADIUS tool: across the sweep only laterally
    // beyond the ring and within the step.
    const double adx = std::fabs(dx), ady = std::fabs(dy);
    double r2 = dx * dx + dy2;
    if (x_only && adx >= J.ring && ady < J.sdy) r2 = dx * dx;
    else if (behind && ady >= J.ring && adx < J.sdx) r2 = dy2;
    if (r2 > J.end2) return INF;
    return cut_radius_profile(J.c.env, J.h0, s.tip, s.ccz, r2);
  }
  const double r2 = behind ? dy2 : x_only ? dx * dx : dx * dx + dy2;
  if (r2 > J.end2) return INF;
  return cut_edge_height(J.c.env, s.tip, s.ccz, r2, J.c.concave);
}

// The last index from `from` in direction dir (not past bound) where pred
// holds, for a predicate that holds at from and, going on, holds and then
// fails for good.
template <class Pred>
int32_t last_true(int32_t from, int dir, int32_t bound, Pred pred, int64_t& evals) {
  const int64_t room = dir > 0 ? static_cast<int64_t>(bound) - from : static_cast<int64_t>(from) - bound;
  if (room <= 0) return from;
  int64_t good = 0, off = 1;
  while (off <= room) {
    ++evals;
    if (!pred(static_cast<int32_t>(from + dir * off))) break;
    good = off;
    off *= 2;
  }
  int64_t bad = std::min(off, room + 1);
  while (bad - good > 1) {
    const int64_t mid = (good + bad) / 2;
    ++evals;
    if (pred(static_cast<int32_t>(from + dir * mid)))
      good = mid;
    else
      bad = mid;
  }
  return static_cast<int32_t>(from + dir * good);
}

// Terms of a node's cross distance c2 from the path: the half length of its
// reach (in steps) and the profile's height at that distance.
inline void cross_terms(const Job& J, double c2, double* half, double* profile) {
  *half = J.uu > 0 ? std::sqrt(std::max(0.0, J.end2 - c2) / J.uu) : INF;
  const double shrunk = std::max(0.0, c2 - 1e-8 * (1 + c2));
  // A RADIUS tool is lowest on its ring, and rises away from it.
  if (J.radius)
    *profile = shrunk <= J.ring2 ? J.c.env.corner_centre_z - J.c.env.corner_radius
                                 : cut_radius_profile(J.c.env, J.h0, 0, J.c.env.corner_centre_z, shrunk);
  else
    *profile = cut_edge_height(J.c.env, 0, J.c.env.corner_centre_z, shrunk, J.c.concave);
}

// The nodes of rows r0 .. r1 (within the job's rectangle), columns col_lo ..
// col_hi, as the move's steps leave them; the last step's result into res.
void lowest_nodes(Job& J, int32_t r0, int32_t r1, int32_t col_lo, int32_t col_hi, CutSliceResult& res) {
  const CutStepContext& c = J.c;
  int64_t evals = 0;
  bool any = false;
  r0 = std::max(r0, J.row0);
  r1 = std::min(r1, J.row1);
  col_lo = std::max(col_lo, J.col0);
  col_hi = std::min(col_hi, J.col1);
  const bool along_x = J.uu > 0 && J.uy == 0, along_y = J.uu > 0 && J.ux == 0 && !along_x;
  // The node as the last lowering step leaves it, at the value el of that step.
  auto lower = [&](int64_t idx, double qx, double qy, int32_t last, double el) {
    const Step& s = J.step[static_cast<size_t>(last)];
    int node_dir;
    const uint8_t a = cut_edge_cut_attr(c.attr[idx], s.vertical, s.mx, s.my, s.x - qx, s.y - qy, c.pen_bits, node_dir);
    c.attr[idx] = c.fast_engine ? c.pen_bits : a;  // the fast engine's byte is the pen's alone
    if (c.line) c.line[idx] = c.line_value;
    c.z[idx] = static_cast<float>(el);
    any = true;
    if (idx == J.watched) res.watch_hit = 1;
    if (last == J.n) {
      res.cut = 1;
      res.direction = cut_mix_direction(res.direction, node_dir);
    }
  };
  for (int32_t row = r0; row <= r1; ++row) {
    const double qy = c.coord[row];
    const double dyq = qy - J.gy0;
    double row_c2 = 0, row_half = 0, row_profile = 0;
    // Along X the ball's bound below has the same cross distance over the
    // row: its root, and the height term at the unclamped lowest point.
    double row_rho = 0, row_sa = 0, row_root = 0;
    // Along X a node of the row whose height is at most floor_a + floor_b x
    // (x its coordinate) or floor_c is passed over at once: the first is
    // the ball's lowest over the whole line of the path, the second the
    // lowest tip of the move plus the profile at the row's cross distance;
    // both lie at or below the bounds below.
    double floor_a = -INF, floor_b = 0, floor_c = -INF;
    // Along X a ball's continuous minimum lies the same number of steps
    // before each node's closest approach.
    double row_walk = 0;
    if (along_x) {
      row_c2 = dyq * dyq;
      if (row_c2 > J.c2_max) continue;
      cross_terms(J, row_c2, &row_half, &row_profile);
      floor_c = std::min(J.gz0, J.gz0 + J.n * J.uz) + row_profile - BOUND_MARGIN;
      const double rho2 = J.ball_r2 - row_c2;
      if (J.ball_bound && rho2 > 0) {
        row_rho = std::sqrt(rho2);
        row_sa = -J.slope * row_rho / J.slope_norm;
        row_root = std::sqrt(std::max(0.0, rho2 - row_sa * row_sa) + J.bound_slack);
        floor_b = J.inv_ux * J.uz;
        floor_a = J.gz0 + (row_sa * J.inv_ulen - J.gx0 * J.inv_ux) * J.uz + J.c.env.corner_centre_z - row_root -
                  BOUND_MARGIN;
      }
      if (J.ball && rho2 > 0) row_walk = J.slope * std::sqrt(rho2) / J.slope_norm / J.ulen;
    }
    const int64_t base = static_cast<int64_t>(row) * c.nx;
    int32_t col_a = col_lo, col_b = col_hi;
    if (along_x) {
      // The columns whose steps of closest approach lie within reach of the
      // move's steps (with a margin of steps).
      const double xa = J.gx0 + (1 - row_half - 4) * J.ux, xb = J.gx0 + (J.n + row_half + 4) * J.ux;
      const double lo = std::floor(std::min(xa, xb) / c.pitch) - 1, hi = std::ceil(std::max(xa, xb) / c.pitch) + 1;
      if (lo > col_a) col_a = lo > col_b ? col_b + 1 : static_cast<int32_t>(lo);
      if (hi < col_b) col_b = hi < col_a ? col_a - 1 : static_cast<int32_t>(hi);
    }
    for (int32_t col = col_a; col <= col_b; ++col) {
      if (along_x) {
        // The nodes below both floors, in a loop of their own.
        const float* zr = c.z + base;
        const double* cx = c.coord;
        while (col <= col_b && static_cast<double>(zr[col]) <= std::max(floor_a + floor_b * cx[col], floor_c)) ++col;
        if (col > col_b) break;
      }
      const int64_t idx = base + col;
      const float z0 = c.z[idx];
      const double qx = c.coord[col];
      const double dxq = qx - J.gx0;
      double tc, c2, half, profile;
      if (along_x) {
        tc = dxq * J.inv_ux;
        c2 = row_c2;
        half = row_half;
        profile = row_profile;
      } else {
        if (along_y) {
          tc = dyq / J.uy;
          c2 = J.col_c2[static_cast<size_t>(col - J.col0)];
        } else if (J.uu > 0) {
          tc = (dxq * J.ux + dyq * J.uy) / J.uu;
          const double cross = dxq * J.uy - dyq * J.ux;
          c2 = cross * cross / J.uu;
        } else {
          tc = 0;
          c2 = dxq * dxq + dyq * dyq;
        }
        if (c2 > J.c2_max) continue;
        cross_terms(J, c2, &half, &profile);
      }
      // The steps that may reach the node.
      int32_t ka = 1, kb = J.n;
      if (J.uu > 0) {
        // Two steps beyond the reach on each side (a truncation of a
        // positive value is its floor; past the move's ends the ends count).
        const double a = tc - half - 2, b = tc + half + 3;
        if (!(b >= 1) || !(a <= J.n)) continue;
        if (a > 1) ka = static_cast<int32_t>(a);
        if (b < J.n) kb = static_cast<int32_t>(b);
      }
      if (J.left_edge && col == 0) kb = std::max(kb, J.past_edge);
      // No step's envelope comes below the lowest tip of those steps plus the
      // profile at the cross distance.
      const double zlo = std::min(J.gz0 + ka * J.uz, J.gz0 + kb * J.uz);
      if (z0 <= zlo + profile - BOUND_MARGIN) continue;
      // A ball's lowest value along the path between those steps, in closed
      // form (the steps are points of that path, and a sweep's trailing band
      // cuts with the distance across the path).
      if (J.ball_bound) {
        const double rho2 = J.ball_r2 - c2;
        if (rho2 > 0) {
          const double rho = along_x ? row_rho : std::sqrt(rho2);
          // The trailing band of a sweep's step reaches back to the step before.
          const double s_lo = std::max((ka - 1 - tc) * J.ulen, -rho), s_hi = std::min((kb - tc) * J.ulen, rho);
          const double sa0 = along_x ? row_sa : -J.slope * rho / J.slope_norm;
          const double sa = std::clamp(sa0, s_lo, std::max(s_lo, s_hi));
          const double root =
              along_x && sa == sa0 ? row_root : std::sqrt(std::max(0.0, rho2 - sa * sa) + J.bound_slack);
          const double lowest = J.gz0 + (tc + sa * J.inv_ulen) * J.uz + J.c.env.corner_centre_z - root;
          if (z0 <= lowest - BOUND_MARGIN) continue;
        }
      }
      if (J.left_edge && col == 0) {
        // The steps one by one.
        float zs = z0;
        int32_t last = 0;
        double el = 0;
        for (int32_t j = ka; j <= kb; ++j) {
          ++evals;
          const double v = eval(J, j, col, row, qx, qy);
          if (v < static_cast<double>(zs)) {
            zs = static_cast<float>(v);
            last = j;
            el = v;
          }
        }
        if (last) lower(idx, qx, qy, last, el);
        continue;
      }
      // The walk downhill from g (steps) to a step of locally lowest value:
      // k and its value e; false when no step from ka to kb reaches the node.
      auto walk_from = [&](double g, int32_t& k, double& e) {
        k = ka;
        if (g >= kb)
          k = kb;
        else if (g > ka)
          k = static_cast<int32_t>(g + 0.5);  // g > ka >= 1: to the nearest step
        ++evals;
        e = eval(J, k, col, row, qx, qy);
        if (e == INF) {
          bool found = false;
          for (int32_t d = 1; !found && (k - d >= ka || k + d <= kb); ++d) {
            for (int32_t j : {k + d, k - d}) {
              if (j < ka || j > kb) continue;
              ++evals;
              const double v = eval(J, j, col, row, qx, qy);
              if (v != INF) {
                k = j;
                e = v;
                found = true;
                break;
              }
            }
          }
          if (!found) return false;
        }
        bool up = false;
        while (k < kb) {
          ++evals;
          const double v = eval(J, k + 1, col, row, qx, qy);
          if (!(v < e)) break;
          ++k;
          e = v;
          up = true;
        }
        if (!up) {
          while (k > ka) {
            ++evals;
            const double v = eval(J, k - 1, col, row, qx, qy);
            if (!(v < e)) break;
            --k;
            e = v;
          }
        }
        return true;
      };
      // The continuous minimum, then the walk downhill to the lowest step.
      // A RADIUS tool's ring passes over a node within its radius twice: a
      // lowest step before the closest approach (k, e) and one after it
      // (k2, e2), each found from the ring's crossing.
      int32_t k = 0, k2 = 0;
      double e = INF, e2 = INF;
      bool two = false;
      if (J.radius && c2 < J.ring2) {
        const double w = std::sqrt(J.ring2 - c2) / J.ulen;
        const bool a = walk_from(tc - w, k, e), b = walk_from(tc + w, k2, e2);
        if (!a && !b) continue;
        if (!a || (b && k2 == k)) {
          k = k2;
          e = e2;
        } else if (b) {
          two = true;
          if (k2 < k) {
            std::swap(k, k2);
            std::swap(e, e2);
          }
        }
      } else {
        double g;
        if (!(J.uu > 0)) {
          g = J.uz < 0 ? kb : ka;
        } else if (J.ball) {
          const double rho2 = J.ball_r2 - c2;
          g = tc - (along_x ? row_walk : rho2 > 0 ? J.slope * std::sqrt(rho2) / J.slope_norm / J.ulen : 0);
        } else if (J.uz < 0) {
          g = tc + half;
        } else if (J.uz > 0) {
          g = tc - half;
        } else {
          g = tc;
        }
        if (!walk_from(g, k, e)) continue;
      }
      const double m = two ? std::min(e, e2) : e;
      if (!(m < z0)) continue;
      // The last step that lowers the node (last_cut). A step lowers it when
      // its value is below the node's float height. With fm the float of
      // the lowest value m: when fm equals the node's height, every step
      // below that height lowers it (to the same float); otherwise the first
      // step whose value rounds to fm lowers it to fm, and after it only the
      // steps below fm (there are some only when fm rounded m upward). With
      // two lowest steps, the later one's stretch of such steps comes last
      // when it has any, and the first step rounding to fm lies in the
      // earlier one's stretch when its value rounds to fm.
      const float fm = static_cast<float>(m);
      auto value = [&](int32_t j) { return eval(J, j, col, row, qx, qy); };
      auto below = [&](double limit) {
        const int32_t from = two && e2 < limit ? k2 : k;
        return last_true(
            from, 1, kb, [&](int32_t j) { return value(j) < limit; }, evals);
      };
      int32_t last;
      if (fm == z0) {
        last = below(static_cast<double>(z0));
      } else {
        const int32_t from = !two || static_cast<float>(e) <= fm ? k : k2;
        last = last_true(
            from, -1, ka, [&](int32_t j) { return static_cast<float>(value(j)) <= fm; }, evals);
        if (static_cast<double>(fm) > m && (e < static_cast<double>(fm) || (two && e2 < static_cast<double>(fm))))
          last = std::max(last, below(static_cast<double>(fm)));
      }
      double el = m;
      if (last != (two && e2 < e ? k2 : k) || (two && e2 == e)) {
        ++evals;
        el = value(last);
      }
      lower(idx, qx, qy, last, el);
    }
  }
  res.nodes_visited += evals;
  if (any) J.any_cut.store(1, std::memory_order_relaxed);
}

// One range of the pool's split of a single move (ctx: its job): its rows,
// and its tile's columns.
void lowest_rows(void* ctx, CutWorkerSlot* slot) {
  Job& J = *static_cast<Job*>(ctx);
  int32_t col_lo = J.col0, col_hi = J.col1;
  const ptrdiff_t tile = slot - cut_pool.slot;
  if (slot != &cut_pool.inline_slot && tile >= 0 && tile < static_cast<ptrdiff_t>(J.tile_cols.size())) {
    col_lo = J.tile_cols[static_cast<size_t>(tile)].first;
    col_hi = J.tile_cols[static_cast<size_t>(tile)].second;
  }
  lowest_nodes(J, slot->first_row, slot->last_row, col_lo, col_hi, slot->result);
}

// The lowest height above the tip of the parts above the cutting edge
// (neck, holder, attachment box); -INF when it cannot be bounded.
double lowest_part_above_edge(const CutStepContext& c) {
  const ToolEnvelope& v = c.env;
  if (v.neck_slope < 0 || v.taper_slope < 0 || !std::isfinite(v.neck_slope) || !std::isfinite(v.taper_slope))
    return -INF;
  double h = INF;
  // A neck no wider than the cutting edge has no zone of its own.
  if (v.neck_radius2 > v.edge_radius2) {
    h = c.length.neck_length;
    if (c.plain3) h = std::min(h, static_cast<double>(c.length.neck_length + c.length.taper_length));
  }
  if (c.has_holder) {
    // The holder's heights are those of its step corners (or lie between
    // them): step_z[0 .. n] for the kinds that join corners, step_z[0 .. n-1]
    // for plain steps.
    const int n = c.arbor.count;
    const int top = std::clamp(c.arbor.kind == 1 || c.arbor.kind == 2 ? n : n - 1, 0, HOLDER_STEP_ENTRIES - 1);
    for (int i = 0; i <= top; ++i) h = std::min(h, c.holder.step_z[i]);
  }
  if (c.box_on) {
    const int levels = std::clamp(c.holder.box_levels, 0, BOX_LEVEL_ENTRIES);
    for (int i = 0; i < levels; ++i) h = std::min(h, c.holder.box_z[i]);
  }
  return std::isnan(h) || h == -INF ? -INF : h;
}

// Whether the snapshot's step, of a move that cut_lowest_possible allows,
// does no more than lower nodes with the cutting edge.
bool plain_edge_cut(const CutStepContext& c, int32_t update_mode) {
  return update_mode == 3 && !c.rapid_hit && !c.reproject && !c.defer_projection && !c.mark_on_radius_alarm &&
         !c.keep_undo;
}

}  // namespace

int cut_lowest_possible() {
  if (!cut_lowest_enabled) return 0;
  const CutMoveInfo& mv = cut_move_info;
  if (mv.motion != CUT_MOTION_RAPID && mv.motion != CUT_MOTION_LINEAR) return 0;
  if (cut_step_contact_only()) return 0;
  // A tool of convex profile. A corner radius of 0 (a flat end) leaves the
  // corner zone empty; a hollow corner arc is not convex.
  const int kind = current_tool.tool.kind;
  const ToolEnvelope& v = tool_envelope;
  const RunState& r = run_state;
  if (kind == TOOL_RADIUS) {
    // A RADIUS tool's ring and arc (moves in the plane only, see
    // cut_lowest_move), with no check of its centre disc.
    if (!(v.corner_radius > 0) || !(v.corner_centre_radius > 0) || !(v.edge_radius > 0) || r.tip_check != 0)
      return 0;
  } else {
    if (kind != TOOL_BALL && kind != TOOL_FLAT && kind != TOOL_BULL && kind != TOOL_TAPERBALL) return 0;
    const bool concave = current_tool.tool.corner_radius <= 0;
    if ((concave && v.corner_end2 > v.tip_end2) || v.cone_slope != 0 || v.vertical_r2 > 0 || !(v.edge_radius > 0))
      return 0;
  }
  // No removed volume, no needed values, no length check. The fast engine
  // steps a RADIUS tool: its moves are cut whole here too.
  return !r.optimise_output && (!r.fast_engine || kind == TOOL_RADIUS) && current_tool.limit_kind == 0 &&
         r.length_check == 0 && r.arbor_check != 1 && r.tip_check != 1;
}

namespace {

// Sets up job J for move m: 0 when the move must be stepped, else 1 (the
// nodes to walk are J.row0 .. J.row1 by J.col0 .. J.col1, none when empty).
int prepare_job(Job& J, float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                int32_t last_row, double pitch, double cell_area, int32_t update_mode, const CutStraightMove& m) {
  if (m.steps < 2 || m.steps > MAX_STEPS || !z || !attr || nx < 1 || ny < 1 || !(pitch > 0) || !work_grid.coord ||
      !cut_lowest_possible())
    return 0;
  const int kind = current_tool.tool.kind;
  const int32_t n = m.steps;
  const double dx = cut_round_position(m.plane_inc[0]), dy = cut_round_position(m.plane_inc[1]),
               dz = cut_round_position(m.plane_inc[2]);
  const int32_t sweep = cut_step_sweep_code(dx, dy, dz);
  // A RADIUS tool's steps scan their whole disc, whatever the sweep. Its ring
  // passes over a node twice along a straight move: at one height, a lowest
  // value on each side of the closest approach.
  const bool radius_tool = kind == TOOL_RADIUS;
  if (radius_tool && (m.inc[2] != 0 || dz != 0 || (m.inc[0] == 0 && m.inc[1] == 0))) return 0;
  const int32_t rect_sweep = radius_tool ? SWEEP_NONE : sweep;
  // The steps: positions, node rectangles and half-rows as each step sets them
  // up.
  const double* off = work_placement.work_offset;
  const double top = work_grid.top_z;
  J.step.resize(static_cast<size_t>(n) + 1);
  int32_t first_active = 0;
  double lowest_tip = INF;
  double reach_tip = NAN, radius = 0;
  double x_min = INF, x_max = -INF, y_min = INF, y_max = -INF;  // of the steps that reach nodes
  bool left_edge = false;
  int32_t past_edge = 0;
  double prev[3];
  std::memcpy(prev, m.start, sizeof prev);
  for (int32_t k = 1; k <= n; ++k) {
    double p[3];
    for (int a = 0; a < 3; ++a) p[a] = k == n ? m.end[a] : m.start[a] + k * m.inc[a];
    Step& s = J.step[static_cast<size_t>(k)];
    s = Step{};
    s.mx = p[0] - prev[0];
    s.my = p[1] - prev[1];
    s.vertical = s.mx == 0 && s.my == 0;
    std::memcpy(prev, p, sizeof prev);
    const double step_position[3] = {p[0] - work_grid.origin_x, p[1] - work_grid.origin_y, p[2]};
    double pos[3];
    cut_step_tip(step_position, pos);
    if (!std::isfinite(pos[0]) || !std::isfinite(pos[1]) || !std::isfinite(pos[2])) return 0;
    if (pos[2] > top) continue;
    if (pos[2] < -1.0e9) return 0;  // the per-step driver clamps such a tip
    s.x = pos[0];
    s.y = pos[1];
    s.tip = pos[2];
    s.ccz = pos[2] + tool_envelope.corner_centre_z;
    // The reach changes with the tip's height only.
    if (!(s.tip == reach_tip)) {
      reach_tip = s.tip;
      radius = cut_reach_radius(s.tip, 0);
    }
    if (!cut_step_nodes(pos, radius, pitch, nx, ny, last_col, last_row, rect_sweep, dx, dy, &s)) continue;
    s.active = true;
    if (sweep == SWEEP_MINUS_X && s.x < 0) {
      if (std::trunc(s.x / pitch) == 0)
        left_edge = true;
      else if (!past_edge)
        past_edge = k;
    }
    if (!first_active) first_active = k;
    lowest_tip = std::min(lowest_tip, s.tip);
    x_min = std::min(x_min, s.x);
    x_max = std::max(x_max, s.x);
    y_min = std::min(y_min, s.y);
    y_max = std::max(y_max, s.y);
  }
  // The constant part of the steps' snapshots, from the first step that
  // reaches nodes (with the run's step as it would be at that step).
  cut_reset_step_results(update_mode, n);
  J.n = n;
  J.update_mode = update_mode;
  J.any_cut.store(0, std::memory_order_relaxed);
  if (!first_active) {
    J.row0 = J.col0 = 0;
    J.row1 = J.col1 = -1;
    return 1;  // no step reaches a node
  }
  {
    RunState& r = run_state;
    double saved_position[3], saved_previous[3], saved_control[3];
    std::memcpy(saved_position, r.step_position, sizeof saved_position);
    std::memcpy(saved_previous, r.previous_point, sizeof saved_previous);
    std::memcpy(saved_control, cut_move_info.control_point, sizeof saved_control);
    double before[3], p[3];
    for (int a = 0; a < 3; ++a) {
      before[a] = m.start[a] + (first_active - 1) * m.inc[a];
      p[a] = first_active == n ? m.end[a] : m.start[a] + first_active * m.inc[a];
    }
    std::memcpy(r.previous_point, before, sizeof before);
    std::memcpy(cut_move_info.control_point, p, sizeof p);
    r.step_position[0] = p[0] - work_grid.origin_x;
    r.step_position[1] = p[1] - work_grid.origin_y;
    r.step_position[2] = p[2];
    int32_t rl, rh;
    cut_step_context.radius_tool = 0;
    const int ready = radius_tool ? cut_prepare_radius_step(z, attr, line, nx, ny, last_col, last_row, pitch,
                                                            cell_area, update_mode, first_active, sweep, dx, dy, &rl,
                                                            &rh)
                                  : cut_prepare_step(z, attr, line, nx, ny, last_col, last_row, pitch, cell_area,
                                                     update_mode, first_active, sweep, dx, dy, &rl, &rh);
    std::memcpy(r.step_position, saved_position, sizeof saved_position);
    std::memcpy(r.previous_point, saved_previous, sizeof saved_previous);
    std::memcpy(cut_move_info.control_point, saved_control, sizeof saved_control);
    const Step& s = J.step[static_cast<size_t>(first_active)];
    const CutStepContext& c = cut_step_context;
    cut_step_context.radius_tool = 0;
    if (!ready || c.x != s.x || c.y != s.y || c.tip != s.tip || c.sweep != sweep) return 0;
    if (!plain_edge_cut(c, update_mode)) return 0;
    // The parts above the cutting edge stay above the work's top: they
    // neither cut nor flag anything on any step.
    if (c.arbor_mode != 0) {
      const double ceiling = std::max(top, static_cast<double>(static_cast<float>(top))) + 1e-6 * (1 + std::fabs(top));
      if (!(lowest_tip + lowest_part_above_edge(c) > ceiling)) return 0;
    }
    J.c = c;
  }
  J.n = n;
  J.sweep = sweep;
  J.left_edge = left_edge;
  J.past_edge = past_edge ? past_edge : n;
  J.end2 = J.c.env.edge_radius2;
  J.c2_max = J.end2 * (1 + 1e-9) + 1e-12;
  J.gx0 = off[0] + (m.start[0] - work_grid.origin_x);
  J.gy0 = off[1] + (m.start[1] - work_grid.origin_y);
  J.gz0 = off[2] + m.start[2] - current_tool.length_offset;
  J.ux = m.inc[0];
  J.uy = m.inc[1];
  J.uz = m.inc[2];
  J.uu = J.ux * J.ux + J.uy * J.uy;
  J.inv_ux = J.ux != 0 ? 1 / J.ux : 0;
  J.ulen = std::sqrt(J.uu);
  J.inv_ulen = J.ulen > 0 ? 1 / J.ulen : 0;
  const ToolEnvelope& v = J.c.env;
  J.ball = (kind == TOOL_BALL || kind == TOOL_TAPERBALL) && v.corner_centre_radius == 0 && v.corner_radius > 0;
  J.ball_r2 = v.corner_radius2;
  J.ball_bound = kind == TOOL_BALL && J.ball && J.uu > 0 && v.tip_end2 == 0 && v.corner_end2 >= v.edge_radius2;
  J.bound_slack = 1e-7 * (1 + v.corner_radius2);
  J.slope = J.ulen > 0 ? J.uz / J.ulen : 0;
  J.radius = radius_tool;
  J.ring = v.corner_centre_radius;
  J.ring2 = J.ring * J.ring;
  J.h0 = current_tool.tool.corner_f;
  J.sdx = std::fabs(dx);
  J.sdy = std::fabs(dy);
  J.slope_norm = std::sqrt(1 + J.slope * J.slope);
  // The rectangle of nodes that any step's cutting edge reaches (a step's
  // rectangle also holds the reach of the holder, which cuts nothing here),
  // within the union of the steps' rectangles. A sweep's trailing band
  // reaches back by the step's increment.
  J.row0 = INT32_MAX;
  J.row1 = -1;
  J.col0 = INT32_MAX;
  J.col1 = -1;
  for (int32_t k = 1; k <= n; ++k) {
    const Step& s = J.step[static_cast<size_t>(k)];
    if (!s.active || s.row_hi < s.row_lo) continue;
    J.row0 = std::min(J.row0, s.row_lo);
    J.row1 = std::max(J.row1, s.row_hi);
    J.col0 = std::min(J.col0, s.col_lo);
    J.col1 = std::max(J.col1, s.col_hi);
  }
  const double edge_x = v.edge_radius + std::fabs(dx), edge_y = v.edge_radius + std::fabs(dy);
  J.col0 = std::max(J.col0, cut_clamp_to_int(std::ceil((x_min - edge_x) / pitch) - 1, -1, nx));
  J.col1 = std::min(J.col1, cut_clamp_to_int(std::trunc((x_max + edge_x) / pitch) + 1, -1, nx));
  J.row0 = std::max(J.row0, cut_clamp_to_int(std::ceil((y_min - edge_y) / pitch) - 1, -1, ny));
  J.row1 = std::min(J.row1, cut_clamp_to_int(std::trunc((y_max + edge_y) / pitch) + 1, -1, ny));
  // The watched node: a cut of it is seen as the steps see it, unless the
  // watch asks for its height before each step's cut.
  J.watched = -1;
  const int64_t watched = J.c.watched;
  if (watched >= 0 && watched < static_cast<int64_t>(nx) * ny && J.row1 >= J.row0) {
    const int32_t wr = static_cast<int32_t>(watched / nx), wc = static_cast<int32_t>(watched % nx);
    if (wr >= J.row0 && wr <= J.row1 && wc >= J.col0 && wc <= J.col1) {
      if (J.c.watch_at_height) return 0;
      J.watched = watched;
    }
  }
  if (J.row1 < J.row0 || J.col1 < J.col0) {
    J.row0 = J.col0 = 0;
    J.row1 = J.col1 = -1;
    return 1;
  }
  if (J.uu > 0 && J.ux == 0 && J.uy != 0) {
    J.col_c2.resize(static_cast<size_t>(J.col1 - J.col0 + 1));
    for (int32_t col = J.col0; col <= J.col1; ++col) {
      const double d = work_grid.coord[col] - J.gx0;
      J.col_c2[static_cast<size_t>(col - J.col0)] = d * d;
    }
  }
  return 1;
}

// The job of a move cut on its own, and those of the batches of whole moves
// (slot numbers from 0, see cut_lowest_prepare).
Job single_job;
std::vector<std::unique_ptr<Job>> batch_jobs;

Job& batch_job(int slot) {
  if (slot >= static_cast<int>(batch_jobs.size())) batch_jobs.resize(static_cast<size_t>(slot) + 1);
  std::unique_ptr<Job>& j = batch_jobs[static_cast<size_t>(slot)];
  if (!j) j = std::make_unique<Job>();
  return *j;
}

}  // namespace

int cut_lowest_move(float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col, int32_t last_row,
                    double pitch, double cell_area, int32_t update_mode, const CutStraightMove& m) {
  Job& J = single_job;
  if (!prepare_job(J, z, attr, line, nx, ny, last_col, last_row, pitch, cell_area, update_mode, m)) return 0;
  ++cut_lowest_moves;
  if (J.row1 < J.row0 || J.col1 < J.col0) return 1;
  // The rows over the workers, or on the calling thread.
  CutPool& pool = cut_pool;
  const int64_t rows = static_cast<int64_t>(J.row1) - J.row0 + 1, cols = static_cast<int64_t>(J.col1) - J.col0 + 1;
  const bool split = pool.running && pool.workers > 0 && pool.slot && rows * cols >= cut_lowest_min_parallel_nodes;
  const int most = split ? cut_pool_range_count() : 1;
  // Tiles of rows and of columns: the nodes a move lowers lie in a band
  // along its path (the side it moves into new material), so a long move's
  // rows alone would leave most of the work to a few ranges. Column blocks
  // start at multiples of 64, so that two tiles never share a cache line of
  // a grid row's attribute bytes.
  const int col_blocks = cols >= 256 ? static_cast<int>(std::min<int64_t>(most, cols / 128)) : 1;
  const int row_blocks = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(rows, most / col_blocks)));
  const int ranges = most <= 1 ? 1 : row_blocks * col_blocks;
  if (ranges <= 1) {
    CutWorkerSlot* s = cut_pool_inline_slot(J.row0, J.row1);
    lowest_rows(&J, s);
    const CutSliceResult* r = &s->result;
    cut_pool_merge(1, &r, nx, false);
  } else {
    static std::vector<const CutSliceResult*> results;
    results.resize(static_cast<size_t>(ranges));
    J.tile_cols.resize(static_cast<size_t>(ranges));
    auto col_start = [&](int b) {
      if (b == 0) return J.col0;
      if (b == col_blocks) return J.col1 + 1;
      const int64_t c = J.col0 + cols * b / col_blocks;
      return static_cast<int32_t>(std::max<int64_t>(J.col0, c / 64 * 64));
    };
    for (int i = 0; i < ranges; ++i) {
      CutWorkerSlot& s = pool.slot[i];
      const int rb = i / col_blocks, cb = i % col_blocks;
      s.first_row = static_cast<int32_t>(J.row0 + rows * rb / row_blocks);
      s.last_row = static_cast<int32_t>(J.row0 + rows * (rb + 1) / row_blocks - 1);
      J.tile_cols[static_cast<size_t>(i)] = {col_start(cb), col_start(cb + 1) - 1};
      cut_reset_slice(&s.result);
      results[static_cast<size_t>(i)] = &s.result;
    }
    cut_pool_join_ranges(cut_pool_start_ranges(ranges, lowest_rows, &J));
    cut_pool_merge(ranges, results.data(), nx, false);
  }
  if (J.any_cut.load(std::memory_order_relaxed)) work_grid.state = WORK_CHANGED;
  return 1;
}

int cut_lowest_prepare(int slot, float* z, uint8_t* attr, int32_t* line, int32_t nx, int32_t ny, int32_t last_col,
                       int32_t last_row, double pitch, double cell_area, int32_t update_mode,
                       const CutStraightMove& m, int32_t* c0, int32_t* c1, int32_t* r0, int32_t* r1) {
  Job& J = batch_job(slot);
  if (!prepare_job(J, z, attr, line, nx, ny, last_col, last_row, pitch, cell_area, update_mode, m)) return 0;
  *c0 = J.col0;
  *c1 = J.col1;
  *r0 = J.row0;
  *r1 = J.row1;
  return 1;
}

void cut_lowest_band(int slot, int32_t first, int32_t last, CutSliceResult* res) {
  Job& J = *batch_jobs[static_cast<size_t>(slot)];
  if (J.row1 < J.row0 || J.col1 < J.col0) return;
  lowest_nodes(J, first, last, J.col0, J.col1, *res);
}

void cut_lowest_take(int slot, int count, const CutSliceResult* const* parts, int32_t nx) {
  Job& J = *batch_jobs[static_cast<size_t>(slot)];
  cut_reset_step_results(J.update_mode, J.n);
  ++cut_lowest_moves;
  cut_pool_merge(count, parts, nx, false);
  if (J.any_cut.load(std::memory_order_relaxed)) work_grid.state = WORK_CHANGED;
}
