// Inline zone evaluation of the current tool's envelope, shared by the per-step
// kernel, the envelope helpers and the tool figure. Heights are absolute: tip
// is the tool tip Z, ccz the absolute height of the corner-arc centre.
#pragma once

#include <cfloat>
#include <cmath>

#include "work/current_tool.h"

// Heights far above any work; steep slopes (a zero neck angle) saturate here
// instead of overflowing to infinity.
constexpr double CUT_HEIGHT_CAP = 1.0e30;

inline double cut_slope_height(double distance, double slope) {
  double h = distance * slope;
  if (!(h < CUT_HEIGHT_CAP)) return CUT_HEIGHT_CAP;  // also NaN
  if (h < -CUT_HEIGHT_CAP) return -CUT_HEIGHT_CAP;
  return h;
}

// Tip, corner and flank zones (r2 <= edge_radius2, or the flank's extension beyond).
inline double cut_edge_height(const ToolEnvelope& e, double tip, double ccz, double r2, bool concave) {
  if (r2 <= e.tip_end2) {
    if (e.cone_slope == 0) return tip;
    if (e.cone_slope == -1.0) {  // OVAL bottom
      if (r2 >= e.oval_a2) return tip + e.oval_b;
      return tip + e.oval_b * (1.0 - std::sqrt(1.0 - r2 / e.oval_a2));
    }
    double r = std::sqrt(r2);
    if (e.flat_radius == 0) return tip + r * e.cone_slope;
    if (r <= e.flat_radius) return tip;
    return tip + (r - e.flat_radius) * e.cone_slope;
  }
  if (r2 <= e.corner_end2) {
    if (e.corner_centre_radius == 0) {
      if (r2 >= e.corner_radius2) return ccz;
      return ccz - std::sqrt(e.corner_radius2 - r2);
    }
    double r = std::sqrt(r2);
    if (concave) {
      double o = e.corner_radius - r + e.corner_centre_radius;
      if (o >= e.corner_radius) return ccz - e.corner_radius;
      return ccz - e.corner_radius + std::sqrt(e.corner_radius2 - o * o);
    }
    double o = r - e.corner_centre_radius;
    if (o >= e.corner_radius) return ccz;
    return ccz - std::sqrt(e.corner_radius2 - o * o);
  }
  return tip + std::sqrt(r2) * e.flank_slope + e.flank_offset;
}

// Neck zone height above the tip (edge_radius < r <= neck_radius). plain3: the
// plain LENGTH3 kind with its taper.
inline double cut_neck_height(const ToolEnvelope& e, const ToolLengthRecord& len, double r, double r2,
                              bool plain3) {
  if (plain3) {
    if (r2 <= e.taper_radius2) return len.neck_length + cut_slope_height(r - e.edge_radius, e.taper_slope);
    return len.neck_length + len.taper_length + cut_slope_height(r - e.taper_radius, e.neck_slope);
  }
  return len.neck_length + cut_slope_height(r - e.edge_radius, e.neck_slope);
}

// Holder zone height above the tip (neck_radius < r <= holder_radius, with a holder).
inline double cut_holder_height(const HolderSteps& h, const ArborRecord& arbor, double r, double r2) {
  int n = arbor.count;
  int kmax = arbor.kind == 2 ? n + 1 : n;
  if (kmax > HOLDER_STEP_ENTRIES - 1) kmax = HOLDER_STEP_ENTRIES - 1;
  int k = 1;
  while (k < kmax && r2 > h.step_radius2[k]) ++k;
  auto lerp = [&](double r0, double z0, double r1, double z1) {
    if (r1 <= r0) return z1;
    return z0 + (r - r0) * (z1 - z0) / (r1 - r0);
  };
  switch (arbor.kind) {
    case 1:  // ARBOR2: linear between the step corners
      if (r2 <= h.step_radius2[0]) return h.step_z[0];
      return lerp(h.step_radius[k - 1], h.step_z[k - 1], h.step_radius[k], h.step_z[k]);
    case 2:  // ARBOR3: tapered segments
      if (k == 1) return h.step_z[0];
      if (arbor.taper[k - 2]) return lerp(h.step_radius[k - 1], h.step_z[k - 2], h.step_radius[k], h.step_z[k - 1]);
      return h.step_z[k - 1];
    default:
      return h.step_z[k - 1];
  }
}
