// Making a tool current: copying its records out of the tool table and the
// machine, the clearance widening, and the derivation of the radial envelope,
// the neck and taper zones, the holder steps and the attachment box.
#include "work/current_tool.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <iterator>

#include "config/state.h"
#include "config/settings.h"
#include "work/cut.h"
#include "work/envelope_eval.h"
#include "work/work.h"

// These three records belong together: cut_select_tool fills them in one go, and the clearance and
// height functions read them. Changing the tool record alone leaves the envelope and the holder
// steps describing the old tool.
CurrentTool current_tool;
ToolEnvelope tool_envelope;
HolderSteps holder_steps;
void (*cut_rebuild_tool_figure_hook)(int n) = nullptr;

namespace {

constexpr double DEG = 0.0174532925199433;
constexpr float NO_SHIFT_MARKER = -0.0123f;  // SHIFT of a temporary tool without a length offset

double sq(double v) { return v * v; }

// 1 / T(x), with a vertical (zero-angle) wall as the largest finite slope.
double inverse_tan_deg(double degrees) {
  double t = cut_tan_deg(degrees);
  // The second test catches a tangent so small that its reciprocal overflows to infinity.
  if (t == 0 || !std::isfinite(1.0 / t)) return DBL_MAX;
  return 1.0 / t;
}

bool is_length2(int kind) { return kind == TOOL_LENGTH2 || kind == TOOL_LENGTH2A; }
bool is_length3(int kind) { return kind == TOOL_LENGTH3 || kind == TOOL_LENGTH3A; }

// The attachment mounted on the machine, or an empty record.
AttachmentRecord mounted_attachment() {
  const MachineDef& m = machine_def;
  int pos = m.initial_attachment;
  if (pos >= 1 && pos <= m.attachment_count && pos <= MTL_MAX_ATTACHMENTS) {
    int number = m.attachment_number[pos];
    if (number >= 0 && number <= MTL_MAX_ATTACHMENTS) return m.attachment[number];
  }
  return AttachmentRecord{};
}

// Builds the profile from the axis outwards, each step using the radii found before it. It reads
// the effective length as stored, so it must run before derive_neck, which may lengthen it.
void derive_tip(const ToolRecord& t, ToolEnvelope& e) {
  const double R = t.diameter / 2.0;
  const double A = t.bottom_angle, S = t.side_angle;
  const double c = t.corner_radius;
  const bool oval = t.kind == TOOL_OVAL;
  // Only the size is kept here. The sign still matters: a negative value takes the corner centre
  // height from corner_f, and cut_envelope_height reads it as concave.
  e.corner_radius = std::fabs(c);
  // 7. Tip flat and oval axes.
  e.flat_radius = (t.kind == TOOL_GENERAL && A > 0 && t.tip_flat_diameter > 0) ? t.tip_flat_diameter / 2.0 : 0;
  e.oval_a = e.oval_a2 = e.oval_b = e.tip_end_z = 0;
  if (oval) {
    e.oval_b = t.corner_f;
    e.oval_a = t.corner_e;
    e.oval_a2 = sq(e.oval_a);
    if (R == e.oval_a) e.corner_radius = 0;
  }
  // 8. Class of a tool without bottom and side angle.
  int cls = 0;
  if (A == 0 && S == 0) {
    // A corner that reaches the axis within 0.001, such as diameter 10 with corner 5, later gets
    // its centre and tip end set to exactly 0, which drops the rounding remainder.
    if (std::fabs(R - e.corner_radius) < 0.001) cls = 1;
    else if (e.corner_radius == 0) cls = 2;
  }
  // 9, 10. Cone and flank.
  e.cone_slope = oval ? -1.0 : cut_tan_deg(A);
  // Makes the cone line slope * r + offset pass through height 0 at the edge of the flat: with
  // flat radius 2 and 45 degrees, the slope is 1 and the offset -2.
  e.cone_offset = oval ? 0 : -e.cone_slope * e.flat_radius;
  e.flank_slope = e.flank_offset = 0;
  if (S > 0 && !oval) {
    e.flank_slope = 1.0 / cut_tan_deg(S);
    // Chosen so that the flank line and the cone line have the same height at r = R. With R 5, A
    // 0, S 45 and no flat, slope 1 and offset -5 give height 0 at radius 5 and 1 at radius 6.
    e.flank_offset = R * (cut_tan_deg(A) - e.flank_slope) + e.cone_offset;
  }
  // 11. Where the tip zone ends.
  const double h = (A + S) / 2.0 + 45.0;
  if (t.kind == TOOL_BALL || t.kind == TOOL_TAPERBALL) {
    e.tip_end = 0;
  } else if (oval) {
    e.tip_end = e.corner_radius > 0 ? cut_solve_oval_profile(e.oval_a, e.oval_b, e.corner_radius, t.diameter) : R;
  } else if (A != 0 || S != 0) {
    e.tip_end = R - std::cos(A * DEG) * e.corner_radius / cut_tan_deg(h);
  } else {
    e.tip_end = R - e.corner_radius;
  }
  if (!oval) {
    // 12. Corner arc and flank of the other kinds.
    e.corner_centre_radius = e.tip_end - std::sin(A * DEG) * e.corner_radius;
    if (cls == 1) e.corner_centre_radius = e.tip_end = 0;
    e.corner_centre_z = c >= 0 ? std::cos(A * DEG) * e.corner_radius + (e.tip_end - e.flat_radius) * e.cone_slope
                               : t.corner_f;
    if (S != 0) {
      e.corner_end = R + e.corner_radius * std::sin(S * DEG) / cut_tan_deg(h);
      // A given upper diameter wins. Otherwise the flank widens over the length left above the
      // cone: R 5, A 0, S 45 and length 20 give an edge radius of 25.
      e.edge_radius = t.upper_diameter > 0 ? t.upper_diameter / 2.0
                                           : R + cut_tan_deg(S) * (t.effective_length - cut_tan_deg(A) * R);
    } else {
      e.corner_end = e.edge_radius = R;
      e.flank_slope = 0;
      e.flank_offset = e.corner_centre_z;
    }
  } else {
    // 13. Oval bottom with its corner.
    if (R < e.oval_a) {
      e.corner_centre_radius = R - e.corner_radius;
      // X is the ellipse's half height at the tip end, so its surface there lies at oval_b - X.
      // The corner centre is then placed so that the arc meets the ellipse at that height. Both
      // roots are clamped at 0 because rounding, or a solver result of 0, can make the radicand
      // negative.
      double X = e.oval_a2 > 0 ? e.oval_b * std::sqrt(std::max(0.0, 1.0 - sq(e.tip_end) / e.oval_a2)) : 0;
      double rest = sq(e.corner_radius) - sq(e.tip_end - e.corner_centre_radius);
      e.corner_centre_z = e.oval_b - (X - std::sqrt(std::max(0.0, rest)));
      e.tip_end_z = e.oval_b - X;
    } else {
      e.corner_centre_radius = R;
      e.corner_centre_z = e.tip_end_z = e.oval_b;
    }
    e.corner_end = e.edge_radius = R;
    e.flank_slope = 0;
    e.flank_offset = e.corner_centre_z;
  }
  // 14. Squares and the kind-specific radii.
  e.flat_radius2 = sq(e.flat_radius);
  e.tip_end2 = sq(e.tip_end);
  e.corner_end2 = sq(e.corner_end);
  e.edge_radius2 = sq(e.edge_radius);
  e.corner_radius2 = sq(e.corner_radius);
  // Neck and taper start out equal to the edge, so their zones are empty until derive_neck widens
  // them.
  e.neck_radius = e.edge_radius;
  e.neck_slope = 0;
  e.taper_radius = e.edge_radius;
  e.taper_slope = 0;
  e.neck_base_z = 0;
  e.radius_value2 = t.kind == TOOL_RADIUS ? sq(t.corner_e) : 0;
  e.vertical_r2 = t.kind == TOOL_VERTICAL ? sq(R - t.tip_width) : 0;
}

// Widens the envelope above the cutting edge, but only where the shank is wider than the edge.
// Slopes are height per unit of radius: edge radius 5, shank diameter 20 and taper length 20 give
// 20 / (10 - 5) = 4.
void derive_neck(CurrentTool& ct, ToolEnvelope& e) {
  ToolLengthRecord& len = ct.length;
  const double X = len.shank_diameter / 2.0;
  if (is_length2(len.kind)) {
    if (X > e.edge_radius) {
      e.neck_radius = X;
      e.neck_slope = len.taper_length / (X - e.edge_radius);
    }
    if (len.kind == TOOL_LENGTH2A)
      ct.tool.effective_length = std::max(ct.tool.effective_length, len.neck_length + len.taper_length);
  } else if (is_length3(len.kind)) {
    if (X > e.edge_radius) {
      e.neck_radius = X;
      e.neck_slope = inverse_tan_deg(len.b_angle);
      if (len.a_angle != 0) {
        e.taper_slope = inverse_tan_deg(len.a_angle);
        // Dividing by the slope multiplies by the tangent of a_angle: edge radius 5, taper length
        // 10 and 45 degrees give 15. A zero angle keeps the taper a cylinder at the edge radius.
        e.taper_radius = e.edge_radius + len.taper_length / e.taper_slope;
      } else {
        e.taper_slope = DBL_MAX;
        e.taper_radius = e.edge_radius;
      }
    }
    e.neck_base_z = cut_slope_height(e.neck_radius - e.taper_radius, e.neck_slope) + len.taper_length;
    // The cap comes before the cast because neck_slope can be DBL_MAX, and converting a double
    // beyond float's range is undefined.
    if (len.kind == TOOL_LENGTH3A)
      ct.tool.effective_length =
          std::max(ct.tool.effective_length, static_cast<float>(std::min(len.neck_length + e.neck_base_z, 1.0e30)));
  }
  e.neck_radius2 = sq(e.neck_radius);
  e.taper_radius2 = sq(e.taper_radius);
}

// Stacks the arbor segments on the stick-out height, starting from the neck radius, so derive_neck
// must have run. Without an arbor the holder is just the neck radius at the stick-out.
void derive_holder(const CurrentTool& ct, const ToolEnvelope& e, HolderSteps& h) {
  h = HolderSteps{};
  h.step_z[0] = h.holder_top = ct.length.stick_out;
  h.holder_radius = e.neck_radius;
  const ArborRecord& a = ct.arbor;
  if (a.defined) {
    int n = std::clamp(a.count, 0, ARBOR_MAX_SEGMENTS);
    h.step_radius[0] = e.neck_radius;
    for (int k = 0; k < n; ++k) {
      h.step_z[k + 1] = h.step_z[k] + a.length[k];
      // Radii never decrease going up, so a narrow segment above a wider one takes the wider
      // radius: neck radius 10 with diameters 40, 30, 50 gives 20, 20, 25.
      h.step_radius[k + 1] = std::max(a.diameter[k] / 2.0, h.step_radius[k]);
    }
    h.holder_top = h.step_z[n];
    if (a.kind == ARBOR_KIND_TAPERED) {
      // A tapered arbor has one diameter more than it has segments; this closing one becomes the
      // holder radius.
      h.step_radius[n + 1] = std::max(a.diameter[n] / 2.0, h.step_radius[n]);
      h.holder_radius = h.step_radius[n + 1];
    } else {
      h.holder_radius = h.step_radius[n];
    }
    for (int k = 0; k < HOLDER_STEP_ENTRIES; ++k) h.step_radius2[k] = sq(h.step_radius[k]);
  }
  h.holder_radius2 = sq(h.holder_radius);
}

void derive_box(const CurrentTool& ct, HolderSteps& h) {
  const AttachmentRecord& at = ct.attachment;
  int m = std::clamp(at.count, 0, MTL_ATTACHMENT_LEVELS);
  // The arbor check setting only switches box_on; the levels below are filled in regardless of it.
  h.box_on = run_state.arbor_check != 0 && machine_def.attachment_count > 0 && at.square;
  h.box_levels = 0;
  if (machine_def.attachment_count > 0 && at.square) {
    // Level 0 is the top of the holder, so derive_holder must run first. With no levels the outer
    // half is the holder radius itself.
    h.box_half[0] = h.holder_radius;
    h.box_z[0] = h.holder_top;
    for (int i = 0; i < m; ++i) {
      h.box_half[i + 1] = at.size[i] / 2.0;
      h.box_z[i + 1] = h.box_z[i] + at.height[i];
    }
    h.box_outer_half = h.box_half[m];
    h.box_levels = m;
  }
}

}  // namespace

double cut_tan_deg(double degrees) {
  // DEG is rounded, so std::tan need not give exactly 1 here. The exact value keeps a right-angled
  // corner at R minus the corner radius.
  if (degrees == 45.0) return 1.0;
  return std::tan(degrees * DEG);
}

double cut_compute_effective_width(float diameter) {
  const double p = work_grid.pitch;
  if (define_settings.arbor_clearance_mode == 2) return diameter + 2 * define_settings.arbor_clearance;
  // Twice the distance to a point one pitch outside the radius and half a pitch to the side: pitch
  // 2 and diameter 10 give 2 * sqrt(1 + 49), about 14.14.
  if (define_settings.arbor_clearance_mode == 1) return 2 * std::sqrt(sq(p / 2) + sq(p + diameter / 2.0));
  return diameter;
}

// Works from the unwidened edge, taper and neck radii and overwrites its results, so repeated
// calls do not add up. It needs the radii from derive_tip and derive_neck.
void cut_compute_clearance_radii() {
  ToolEnvelope& e = tool_envelope;
  HolderSteps& h = holder_steps;
  const int lk = current_tool.length.kind;
  const double p = work_grid.pitch, q = p * p / 4;
  e.tool_clearance = e.shank_clearance = 0;
  if (run_state.fast_engine) {
    // no clearance in the fast engine
  } else if (run_state.optimise_output || define_settings.tool_clearance_mode == 1) {
    // The clearance is the widened radius less the true one: pitch 1 and edge radius 5 give
    // sqrt(36 + 0.25) - 5, about 1.02.
    e.tool_clearance = std::sqrt(sq(p + e.edge_radius) + q) - e.edge_radius;
    if (lk == TOOL_LENGTH2A || lk == TOOL_LENGTH3A)
      e.shank_clearance = std::sqrt(q + sq(p + e.neck_radius)) - e.neck_radius;
  } else if (define_settings.tool_clearance_mode == 2) {
    e.tool_clearance = e.shank_clearance = define_settings.tool_clearance;
  }
  e.contact_radius = e.edge_radius + e.tool_clearance;
  if (lk == TOOL_LENGTH_NONE) return;
  // Length types 3 and 4 check against the true radii; the others add the pitch margin.
  const bool exact = define_settings.length_type == 3 || define_settings.length_type == 4;
  e.edge_check_radius = exact ? e.edge_radius : std::sqrt(sq(p + e.edge_radius) + q);
  e.edge_widening = e.edge_check_radius - e.edge_radius;
  if (lk == TOOL_LENGTH1) {
    e.taper_check_radius = e.neck_check_radius = e.edge_check_radius;
    e.taper_widening = e.edge_widening;
  } else if (is_length2(lk)) {
    e.taper_check_radius = e.edge_check_radius;
    e.taper_widening = e.edge_widening;
    e.neck_check_radius = exact ? e.neck_radius : std::sqrt(q + sq(e.neck_radius + p));
  } else if (is_length3(lk)) {
    e.taper_check_radius = exact ? e.taper_radius : std::sqrt(q + sq(e.taper_radius + p));
    e.taper_widening = e.taper_check_radius - e.taper_radius;
    e.neck_check_radius = exact ? e.neck_radius : std::sqrt(q + sq(e.neck_radius + p));
  }
  e.edge_check_radius2 = sq(e.edge_check_radius);
  e.taper_check_radius2 = sq(e.taper_check_radius);
  e.neck_check_radius2 = sq(e.neck_check_radius);
  if (current_tool.arbor.defined) {
    // Replaces the plain neck radius that derive_holder stored, so this must come after it.
    h.step_radius[0] = e.neck_check_radius;
    h.step_radius2[0] = e.neck_check_radius2;
  }
}

// Copies pocket n into the current tool and derives everything from the copy, so widening never
// alters the table. An index out of range or an undefined pocket returns silently with the
// previous tool still current.
void cut_select_tool(int n, int rebuild_figure, double widen) {
  const ToolTable& tt = tool_table;
  if (n < 0 || n >= static_cast<int>(tt.tool.size())) return;
  // 1. An undefined pocket is rejected before anything is copied.
  if (!tt.tool[n].defined) return;
  CurrentTool& ct = current_tool;
  ct.tool = tt.tool[n];  // a value copy: the name is owned, nothing points into the table
  // 2. Lengths, holder, feeds.
  if (n < static_cast<int>(tt.length.size())) ct.length = tt.length[n];
  if (n < static_cast<int>(tt.arbor.size())) ct.arbor = tt.arbor[n];
  if (n < static_cast<int>(tt.feed.size())) ct.feed = tt.feed[n];
  ct.limit_kind = n < static_cast<int>(tt.limit.size()) ? tt.limit[n].kind : 0;
  // 3. Length offset and pen.
  float shift = n < static_cast<int>(tt.shift.size()) ? tt.shift[n] : 0.0f;
  ct.length_offset = (n == 0 && shift == NO_SHIFT_MARKER) ? 0.0f : shift;
  int pen = n < static_cast<int>(tt.pen.size()) ? tt.pen[n] : 0;
  // A negative pen in pocket 0 keeps the pen already set; in other pockets it becomes 0.
  if (n > 0 || pen >= 0) ct.pen = std::clamp(pen, 0, 7);
  ct.pen_bits = static_cast<uint8_t>(ct.pen * 2);
  // 4. The mounted attachment; without a length record it takes no part.
  HolderSteps& h = holder_steps;
  if (machine_def.attachment_count > 0) {
    ct.attachment = mounted_attachment();
    // Clearing square makes derive_box leave the box off with no levels.
    if (ct.length.kind == TOOL_LENGTH_NONE) ct.attachment.square = 0;
  }
  // Taken before the widening below, so these halves keep the attachment's unwidened size.
  for (int i = 0; i < MTL_ATTACHMENT_LEVELS; ++i) h.box_half_shown[i] = ct.attachment.size[i] / 2.0;
  // 6. Clearance widening of shank, holder and attachment.
  if (widen > 0 && define_settings.arbor_clearance_mode != 0) {
    // The A kinds are left out; cut_compute_clearance_radii can give them a shank clearance
    // instead. The widening must precede derive_neck, which reads the shank diameter.
    if (ct.length.kind == TOOL_LENGTH2 || ct.length.kind == TOOL_LENGTH3)
      ct.length.shank_diameter = static_cast<float>(cut_compute_effective_width(ct.length.shank_diameter));
    // A tapered arbor's closing diameter is widened too. A count of 0 on other arbors gives -1 and
    // an empty loop.
    int last = std::clamp(ct.arbor.kind == ARBOR_KIND_TAPERED ? ct.arbor.count : ct.arbor.count - 1, -1,
                          ARBOR_MAX_SEGMENTS);
    for (int k = 0; k <= last; ++k)
      ct.arbor.diameter[k] = static_cast<float>(cut_compute_effective_width(ct.arbor.diameter[k]));
    // Sizes are full widths, so the clearance counts twice: 0.5 adds 1.
    double grow = define_settings.arbor_clearance_mode == 2 ? 2 * define_settings.arbor_clearance : 2 * widen;
    for (int i = 0; i < std::clamp(ct.attachment.count, 0, MTL_ATTACHMENT_LEVELS); ++i)
      ct.attachment.size[i] = static_cast<float>(ct.attachment.size[i] + grow);
  }
  // 7-14. Tip, corner and flank.
  ToolEnvelope& e = tool_envelope;
  derive_tip(ct.tool, e);
  // 15. Neck and taper.
  derive_neck(ct, e);
  // 16, 17. Holder steps and attachment box (box_on: step 5).
  // The shown halves survive the holder reset. Whole-array bounds only: a
  // pointer formed past one-beyond-the-end is undefined even when unused.
  double shown[std::size(h.box_half_shown)];
  std::copy(std::begin(h.box_half_shown), std::end(h.box_half_shown), shown);
  derive_holder(ct, e, h);
  std::copy(std::begin(shown), std::end(shown), h.box_half_shown);
  derive_box(ct, h);
  // 18. Optimiser feeds.
  if (ct.feed.present[0]) {
    // With feed data, the base is the first step and the top is the entry at the clamped count.
    // Otherwise the top is the largest of the three axis limits.
    ct.base_feed = ct.feed.feed[0][0];
    ct.top_feed = ct.feed.feed[0][std::clamp(ct.feed.count[0], 0, TTL_FEED_STEPS)];
  } else {
    ct.base_feed = 50.0f;
    ct.top_feed = std::max({machine_def.max_feedrate[0], machine_def.max_feedrate[1], machine_def.max_feedrate[2]});
  }
  // 19. Clearance and check radii of this tool.
  cut_compute_clearance_radii();
  // 20. Tool figure.
  if (rebuild_figure && cut_rebuild_tool_figure_hook) cut_rebuild_tool_figure_hook(n);
  if (n > 0) ct.temporary = 0;
}

// Tests the zones from the axis outwards on squared radii, and the first that contains r decides:
// edge, neck, then holder if an arbor is defined. A corner radius of 0 counts as concave.
double cut_envelope_height(double r) {
  const ToolEnvelope& e = tool_envelope;
  const double r2 = r * r;
  const bool concave = current_tool.tool.corner_radius <= 0;
  if (r2 <= e.edge_radius2) return cut_edge_height(e, 0, e.corner_centre_z, r2, concave);
  if (r2 <= e.neck_radius2) return cut_neck_height(e, current_tool.length, r, r2, current_tool.length.kind == TOOL_LENGTH3);
  if (current_tool.arbor.defined && r2 <= holder_steps.holder_radius2)
    return cut_holder_height(holder_steps, current_tool.arbor, r, r2);
  return cut_edge_height(e, 0, e.corner_centre_z, r2, concave);
}

// Returns the lowest matching pocket, or 0 for none; pocket 0 itself is not searched. Lengths must
// be equal and only the letters a to z are folded, so other bytes must match exactly. An empty
// text matches a defined tool with an empty name.
int cut_find_tool_by_name(const char* text, int length) {
  if (!text || length < 0) return 0;
  const ToolTable& tt = tool_table;
  int last = std::min(tt.count, static_cast<int>(tt.tool.size()) - 1);
  for (int i = 1; i <= last; ++i) {
    const ToolRecord& t = tt.tool[i];
    if (!t.defined || !t.name || static_cast<int>(t.name->size()) != length) continue;
    bool same = true;
    for (int k = 0; k < length && same; ++k) {
      unsigned char a = static_cast<unsigned char>((*t.name)[k]), b = static_cast<unsigned char>(text[k]);
      if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
      if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
      same = a == b;
    }
    if (same) return i;
  }
  return 0;
}

// ---- Oval profile solver -------------------------------------------------------------------

namespace {

using cplx = std::complex<double>;

// Principal square root; the imaginary part is negative when the imaginary
// input is not positive.
cplx principal_sqrt(cplx v) {
  cplx s = std::sqrt(v);
  // The sign choice fixes the order of the quartic's roots: -4 gives -2i, while 4 gives exactly 2
  // with no imaginary part.
  if (v.imag() <= 0 && s.imag() > 0) s = -s;
  if (v.imag() == 0 && v.real() >= 0) s = cplx(std::sqrt(v.real()), 0);
  return s;
}

// std::pow returns NaN for a negative base with a fractional exponent, so the sign is handled
// apart.
double signed_cbrt(double v) { return v < 0 ? -std::pow(-v, 1.0 / 3.0) : std::pow(v, 1.0 / 3.0); }

// First root of z^3 + a2 z^2 + a1 z + a0 by Cardano or the trigonometric form.
double first_cubic_root(double a2, double a1, double a0) {
  // Substituting z = t - a2 / 3 removes the square term and leaves t^3 + p t + q; the shift is
  // undone on return.
  double p = a1 - a2 * a2 / 3;
  double q = 2 * a2 * a2 * a2 / 27 - a2 * a1 / 3 + a0;
  double disc = q * q / 4 + p * p * p / 27;
  double t;
  if (std::fabs(disc) <= 2.22e-16) {
    t = 2 * signed_cbrt(-q / 2);
  } else if (disc > 0) {
    double s = std::sqrt(disc);
    t = signed_cbrt(-q / 2 + s) + signed_cbrt(-q / 2 - s);
  } else {
    // A negative discriminant implies p < 0, so both square roots are real. The clamp keeps
    // rounding from pushing acos out of its domain. The result is the largest of three real roots:
    // z^3 - 7z + 6 gives 2.
    double arg = std::clamp(3 * q / (2 * p) * std::sqrt(-3 / p), -1.0, 1.0);
    t = 2 * std::sqrt(-p / 3) * std::cos(std::acos(arg) / 3);
  }
  return t - a2 / 3;
}

// The four roots of x^4 + b x^3 + c x^2 + d x + e (Ferrari), in the solver's order.
void quartic_roots(double b, double c, double d, double e, cplx out[4]) {
  // With x = y - b / 4 the cubic term vanishes, leaving y^4 + P y^2 + Q y + S. A root z of the
  // resolvent cubic splits this into y^2 - u y + (z + v) and y^2 + u y + (z - v), whose roots are
  // shifted back at the end.
  double P = c - 3 * b * b / 8;
  double Q = d - b * c / 2 + b * b * b / 8;
  double S = e - b * d / 4 + b * b * c / 16 - 3 * b * b * b * b / 256;
  double z = first_cubic_root(-P / 2, -S, (4 * S * P - Q * Q) / 8);
  cplx u = principal_sqrt(cplx(2 * z - P, 0));
  // When u is nearly 0 the division would blow up, so v comes from v^2 = z^2 - S instead.
  cplx v = std::abs(u) > 1e-12 ? cplx(Q, 0) / (2.0 * u) : principal_sqrt(cplx(z * z - S, 0));
  cplx d1 = principal_sqrt(u * u - 4.0 * (z + v));
  cplx d2 = principal_sqrt(u * u - 4.0 * (z - v));
  double shift = -b / 4;
  out[0] = (u + d1) / 2.0 + shift;
  out[1] = (u - d1) / 2.0 + shift;
  out[2] = (-u + d2) / 2.0 + shift;
  out[3] = (-u - d2) / 2.0 + shift;
}

}  // namespace

// Finds the radius where a corner arc of radius c, centred at radius f, touches the ellipse with
// half axes a_o and b_o. The ellipse's normal there must pass through the arc's centre. Squaring
// that condition gives a quartic and also admits false roots, hence the range test at the end.
// Returns 0 if no root fits.
double cut_solve_oval_profile(double a_o, double b_o, double c, double diameter) {
  const double f = diameter / 2 - c;
  const double hi = diameter / 2;
  cplx roots[4];
  int count = 0;
  if (a_o != b_o) {
    double e = a_o * a_o - b_o * b_o;
    double a4 = a_o * a_o * a_o * a_o;
    quartic_roots(-2 * f, f * f - a4 / e + c * c * b_o * b_o / e, 2 * f * a4 / e, -f * f * a4 / e, roots);
    count = 4;
  } else {
    if (a_o == 0) return 0;
    // For a circle e would be 0 and the quartic reduces to a quadratic. Half axes 10, c 2 and
    // diameter 12 give f = 4 and roots 3.33 and 5; only 5 lies between 4 and 6.
    double A = sq(b_o / a_o) * sq(c / a_o) - 1, B = 2 * f, C = -f * f;
    if (A == 0) {
      roots[0] = cplx(B != 0 ? -C / B : 0, 0);
      count = 1;
    } else {
      cplx s = principal_sqrt(cplx(B * B - 4 * A * C, 0));
      roots[0] = (-B + s) / (2 * A);
      roots[1] = (-B - s) / (2 * A);
      count = 2;
    }
  }
  // A real root in range first: the tangent point is a real solution; a complex
  // one's real part is only the fallback.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < count; ++i) {
      double x = roots[i].real();
      bool real = std::fabs(roots[i].imag()) <= 1e-9 * (1 + std::fabs(x));
      if ((pass == 1 || real) && std::isfinite(x) && x > f && x < hi) return x;
    }
  return 0;
}
