// The tool figure: ring list built from the current tool's envelope and
// holder, projection at a tool position, wire drawing and the animation step.
#include "view/tool_figure.h"

#include <algorithm>
#include <cmath>

#include "config/state.h"
#include "config/machine.h"
#include "config/scan.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "view/gdi.h"
#include "view/tool_display.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

// Turns the current tool into a stack of rings and draws it as a wire figure over the work view.
// Selecting a tool runs the rebuild hook, which turns the envelope and holder steps into radius
// and height pairs and then into 36 offsets per ring around the axis. Projection adds a tool
// position to these offsets and fills the screen buffer, which drawing and bounds only read, so
// the order is allocate, build, project, draw. Drawing leaves its bounds in pending_blit_rect,
// from which the next animation step knows what to restore. All steps share tool_figure and do
// nothing in automatic mode or without buffers.
ToolFigure tool_figure;

namespace {

constexpr double kDegToRad = 0.0174532925199433;

// Guards the unchecked indexing elsewhere: the buffers are tested at their full fixed size, so a
// ring count up to the maximum fits whatever tool is built later.
bool buffers_ready() {
  const ToolFigure& f = tool_figure;
  return f.ring_radius.size() >= TOOL_FIGURE_MAX_RINGS && f.ring_height.size() >= TOOL_FIGURE_MAX_RINGS &&
         f.point_dx.size() >= TOOL_FIGURE_MAX_RINGS * TOOL_FIGURE_RING_POINTS &&
         f.point_dy.size() >= TOOL_FIGURE_MAX_RINGS * TOOL_FIGURE_RING_POINTS &&
         f.screen.size() >= 2 * TOOL_FIGURE_MAX_RINGS * TOOL_FIGURE_RING_POINTS;
}

// The ring list while it is built. A ring beyond the buffer is dropped (the
// tool table cannot describe so many, but a damaged record must not write
// past the buffer).
struct RingList {
  int count = 0;
  // Writes straight into tool_figure, so the buffers must exist before the first call. The count
  // stays local until the build publishes it as ring_count.
  void add(double r, double z) {
    if (count >= TOOL_FIGURE_MAX_RINGS) return;
    tool_figure.ring_radius[count] = r;
    tool_figure.ring_height[count] = z;
    ++count;
  }
  double last_radius() const { return count > 0 ? tool_figure.ring_radius[count - 1] : 0; }
  double last_height() const { return count > 0 ? tool_figure.ring_height[count - 1] : 0; }
};

// trunc(v) limited to lo .. hi, taken in double so that a zero pitch (an
// infinite quotient) or NaN never reaches an int conversion.
int sample_count(double v, int lo, int hi) {
  // The negated comparison also catches NaN, which fails every comparison, and returns lo. A
  // quotient of 7.9 with limits 5 and 10 gives 7, and infinity gives 10.
  if (!(v >= lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<int>(v);
}

// At the end of an arc, rounding can leave the radicand slightly below zero; clamping it keeps NaN
// out of the ring heights.
double root(double v) { return std::sqrt(std::max(0.0, v)); }

bool is_neck_kind(int kind) {
  return kind == TOOL_LENGTH2 || kind == TOOL_LENGTH3 || kind == TOOL_LENGTH2A || kind == TOOL_LENGTH3A;
}

// Height of the envelope's corner zone at radius x.
double corner_height(double x, double c) {
  const ToolEnvelope& e = tool_envelope;
  const double H = e.corner_centre_z;
  // With its centre on the axis the corner is a ball end: the height rises from H minus the radius
  // at x = 0 to H at the full radius and stays there.
  if (e.corner_centre_radius == 0) return x < e.corner_radius ? H - root(e.corner_radius2 - x * x) : H;
  if (c > 0) {
    const double o = x - e.corner_centre_radius;
    return o < e.corner_radius ? H - root(e.corner_radius2 - o * o) : H;
  }
  // The concave corner measures its offset from the outer end, so it climbs steeply first. With
  // centre radius 3, corner radius 2 and H = 2, x = 4 gives about 1.73 here, where the convex
  // branch gives about 0.27; both run from 0 at x = 3 to 2 at x = 5.
  const double o = e.corner_radius - x + e.corner_centre_radius;
  if (o >= e.corner_radius) return H - e.corner_radius;
  return H - e.corner_radius + root(e.corner_radius2 - o * o);
}

void add_radius_tip(RingList& rings, double D, double c, double e_val, double f) {
  const double H = tool_envelope.corner_centre_z;
  rings.add(e_val, f);
  // Lifts the tip ring, already in the list at height 0, to f, so the first segment is a flat disc
  // at that height. The caller must have added ring 0 before.
  tool_figure.ring_height[0] = f;
  if (c < f) rings.add(e_val, c);
  for (int i = 0; i <= 10; ++i) {
    // Samples the half round of width 2c that ends at D / 2. With D = 20 and c = 3, x runs from 4
    // to 10 and touches height 0 at x = 7 (i = 5).
    const double x = D / 2 - 2 * c + i * 0.2 * c;
    // Samples at or inside the radius e_val are dropped, so the profile does not run back towards
    // the axis.
    if (!(x > e_val)) continue;
    if (i == 0 || i == 10) {
      rings.add(x, H);
    } else {
      // (c - 0.2 i c)^2 / c^2 written without the division, so c = 0 stays finite.
      const double u = 1 - i * 0.2;
      rings.add(x, H * (1 - root(1 - u * u)));
    }
  }
}

void add_oval_tip(RingList& rings, double D, double c, double p) {
  const ToolEnvelope& e = tool_envelope;
  // Four to six rings, depending on the grid pitch. The last one takes tip_end itself instead of a
  // computed multiple, so the end carries no rounding error.
  const int n = sample_count(e.tip_end / p, 4, 6);
  for (int i = 1; i <= n; ++i) {
    const double x = i == n ? e.tip_end : i * e.tip_end / n;
    if (x >= e.oval_a) rings.add(x, e.oval_b);
    else rings.add(x, e.oval_b * (1 - root(1 - x * x / e.oval_a2)));
  }
  // Only an oval wider than the tool needs a corner arc to reach the side; it continues from
  // tip_end, which already has its ring, so i starts at 1.
  if (e.oval_a > D / 2) {
    const double H = e.corner_centre_z;
    const int m = sample_count((D / 2 - e.tip_end) / p, 2, 4);
    for (int i = 1; i <= m; ++i) {
      if (i == m) {
        rings.add(e.corner_end, H);
      } else {
        const double x = e.tip_end + i * (D / 2 - e.tip_end) / m;
        const double o = x - e.corner_centre_radius;
        rings.add(x, H - root(c * c - o * o));
      }
    }
  }
}

void add_general_tip(RingList& rings, double c, double p) {
  const ToolEnvelope& e = tool_envelope;
  if (e.tip_end > 0) {
    // Without a flat the cone starts at the tip ring. Otherwise a ring at height 0 closes the flat
    // and the cone rises from its edge.
    if (e.flat_radius <= 0) {
      rings.add(e.tip_end, e.cone_slope * e.tip_end);
    } else {
      rings.add(e.flat_radius, 0);
      rings.add(e.tip_end, (e.tip_end - e.flat_radius) * e.cone_slope);
    }
  }
  if (e.tip_end < e.corner_end) {
    const int n = sample_count((e.corner_end - e.tip_end) / p, 5, 10);
    // A negative c also samples i = 0: the concave corner's own height at tip_end can differ from
    // the height the cone reaches there, and the extra ring draws that step.
    for (int i = c < 0 ? 0 : 1; i <= n; ++i) {
      const double x = i == n ? e.corner_end : e.tip_end + i * (e.corner_end - e.tip_end) / n;
      rings.add(x, corner_height(x, c));
    }
  }
}

void add_neck_and_shank(RingList& rings, double L) {
  const ToolEnvelope& e = tool_envelope;
  const ToolLengthRecord& len = current_tool.length;
  const double hn = len.neck_length, ht = len.neck_length + len.taper_length, rs = len.shank_diameter / 2.0;
  // A plain tool whose edge is not narrower than its neck gets no rings here. The cutting-length
  // ring is then the last one before the top of the tool.
  if (!(e.edge_radius < e.neck_radius || len.kind > 1)) return;
  rings.add(e.edge_radius, hn);
  if (len.kind == TOOL_LENGTH3 || len.kind == TOOL_LENGTH3A) {
    rings.add(e.taper_radius, ht);
    rings.add(rs, ht + (rs - e.taper_radius) * e.neck_slope);
    if (len.kind == TOOL_LENGTH3A) {
      // For the A kinds the neck and shank count as cutting part, so top_rings, set by the caller
      // just before, is moved up here. It is set again after the optional ring at L to include
      // that ring too.
      tool_figure.top_rings = rings.count;
      if (hn + e.neck_base_z < L) {
        rings.add(rs, L);
        tool_figure.top_rings = rings.count;
      }
    }
  } else if (len.kind == TOOL_LENGTH2 || len.kind == TOOL_LENGTH2A) {
    rings.add(rs, ht);
    if (len.kind == TOOL_LENGTH2A) {
      tool_figure.top_rings = rings.count;
      if (ht < L) {
        rings.add(rs, L);
        tool_figure.top_rings = rings.count;
      }
    }
  }
}

void add_holder(RingList& rings, const ArborRecord& a) {
  const double* z = holder_steps.step_z;
  // The count comes from the table record and is limited before it indexes the arrays. A tapered
  // holder also reads diameter[n], one entry more than it has segments.
  const int n = std::clamp(a.count, 0, ARBOR_MAX_SEGMENTS);
  if (a.kind == ARBOR_KIND_TAPERED) {
    rings.add(a.diameter[0] / 2.0, z[0]);
    for (int k = 0; k < n; ++k) {
      // A zero taper makes the segment a cylinder followed by a step. With diameters 40 and 50
      // between heights 60 and 80 the rings are (20, 60), (20, 80), (25, 80); a non-zero taper
      // leaves out the middle one, which gives a cone.
      if (a.taper[k] == 0) rings.add(a.diameter[k] / 2.0, z[k + 1]);
      rings.add(a.diameter[k + 1] / 2.0, z[k + 1]);
    }
    return;
  }
  for (int k = 0; k < n; ++k) {
    if (!(a.diameter[k] > 0)) continue;
    // A plain holder gets a ring at both ends of each segment, hence cylinders with steps. Other
    // kinds get the upper ring only, so neighbouring segments join as cones.
    if (a.kind == ARBOR_KIND_PLAIN) rings.add(a.diameter[k] / 2.0, z[k]);
    rings.add(a.diameter[k] / 2.0, z[k + 1]);
  }
}

// The attachment box takes part when the machine defines attachments and the
// tool's attachment copy is a stack of squares.
bool box_projected() { return machine_def.attachment_count > 0 && current_tool.attachment.square; }
// box_levels comes from the last projection, so the box cannot be drawn or counted in the bounds
// before view_project_tool_figure has filled its corners.
bool box_drawn() { return current_tool.length.kind != TOOL_LENGTH_NONE && box_projected() && tool_figure.box_levels > 0; }

int screen_x(int point) { return tool_figure.screen[point]; }
// The Y half starts at point_total, which changes with the number of rings. After a rebuild the
// buffer must be projected again before it is read.
int screen_y(int point) { return tool_figure.screen[tool_figure.point_total + point]; }
PlatPoint screen_point(int ring, int k) {
  const int p = ring * TOOL_FIGURE_RING_POINTS + k;
  return PlatPoint{screen_x(p), screen_y(p)};
}

bool figure_drawable() {
  return !app_state.automatic_mode && current_tool.tool.defined && buffers_ready() && tool_figure.ring_count > 0;
}

void line(PlatDC dc, PlatPoint a, PlatPoint b) {
  const PlatPoint p[2] = {a, b};
  plat_polyline(dc, p, 2);
}

// The closed outline through the 36 points of a ring: from point 35 through 0 .. 35.
void ring_outline(PlatDC dc, int ring) {
  PlatPoint p[TOOL_FIGURE_RING_POINTS + 1];
  p[0] = screen_point(ring, TOOL_FIGURE_RING_POINTS - 1);
  for (int k = 0; k < TOOL_FIGURE_RING_POINTS; ++k) p[k + 1] = screen_point(ring, k);
  plat_polyline(dc, p, TOOL_FIGURE_RING_POINTS + 1);
}

// Used for the plan view only. The radius is scaled by the zoom alone, without perspective, and
// equal start and end points make the arc a full circle.
void circle(PlatDC dc, PlatPoint c, double radius) {
  const int r = view_screen_int(view_state.zoom * radius);
  plat_arc(dc, c.x - r, c.y - r, c.x + r, c.y + r, c.x + r, c.y, c.x + r, c.y);
}

// Segment s joins rings s and s + 1, hence the - 1. With top_rings 8 and tool_rings 10, segments 0
// to 6 use the tool-top pen, 7 and 8 the side pen, and 9 onwards the holder pen.
PlatPen segment_pen(int s) {
  const ToolFigure& f = tool_figure;
  const ToolRecord& t = current_tool.tool;
  // These are the disc at height f and, when c < f, the drop from f to c. The test must match the
  // one in add_radius_tip, or the pen lands on the wrong segment.
  if (t.kind == TOOL_RADIUS && (s == 0 || (s == 1 && t.corner_radius < t.corner_f))) return gdi_objects.tool_side_pen;
  if (s >= f.tool_rings - 1) return gdi_objects.arbor_pen;
  if (s >= f.top_rings - 1) return gdi_objects.tool_side_pen;
  return gdi_objects.tool_top_pen;
}

void draw_meridians(PlatDC dc) {
  const ToolFigure& f = tool_figure;
  // A vertical tool has an extra ring at the inner edge of its tip width; skipping segment 0
  // leaves the area inside that ring open.
  const int first = current_tool.tool.kind == TOOL_VERTICAL ? 1 : 0;
  for (int s = first; s <= f.ring_count - 2; ++s) {
    plat_select_pen(dc, segment_pen(s));
    for (int k = 0; k < TOOL_FIGURE_RING_POINTS; ++k) line(dc, screen_point(s, k), screen_point(s + 1, k));
  }
}

void draw_outlines(PlatDC dc) {
  const ToolFigure& f = tool_figure;
  const int top = std::clamp(f.top_rings - 1, 0, f.ring_count - 1);
  const bool holder = current_tool.arbor.defined != 0;
  plat_select_pen(dc, gdi_objects.tool_side_pen);
  // Seen from straight above, the rings are drawn as circles about the projected tip, so one point
  // and the radii are enough.
  if (view_state.elevation == 0) {
    const PlatPoint tip = screen_point(0, 0);
    circle(dc, tip, f.ring_radius[top]);
    if (holder) {
      plat_select_pen(dc, gdi_objects.arbor_pen);
      // Starts at the last tool ring, which is also the lower edge of the holder.
      for (int i = std::max(0, f.tool_rings - 1); i < f.ring_count; ++i) circle(dc, tip, f.ring_radius[i]);
    }
  } else {
    ring_outline(dc, top);
    if (holder) {
      plat_select_pen(dc, gdi_objects.arbor_pen);
      for (int i = std::max(0, f.tool_rings - 1); i < f.ring_count; ++i) ring_outline(dc, i);
    }
  }
}

void draw_box(PlatDC dc) {
  const ToolFigure& f = tool_figure;
  plat_select_pen(dc, gdi_objects.attachment_pen);
  for (int j = 0; j < f.box_levels; ++j) {
    PlatPoint c[8];
    for (int k = 0; k < 8; ++k) c[k] = PlatPoint{f.box_corners[j][k][0], f.box_corners[j][k][1]};
    // Each square is an open polyline through its four corners plus one line from the last corner
    // back to the first; the uprights join corner k to corner k + 4.
    line(dc, c[3], c[0]);
    plat_polyline(dc, c, 4);
    for (int k = 0; k < 4; ++k) line(dc, c[k], c[k + 4]);
    line(dc, c[7], c[4]);
    plat_polyline(dc, c + 4, 4);
  }
}

// Widens the rectangle to hold the point.
void take_point(PendingBlitRect& b, int x, int y) {
  b.min_x = std::min(b.min_x, x);
  b.max_x = std::max(b.max_x, x);
  b.min_y = std::min(b.min_y, y);
  b.max_y = std::max(b.max_y, y);
}

// Rebuilds the figure when a tool is selected with the tool display on; the
// tool-top pen follows the tool's pen colour first.
void rebuild_hook(int n) {
  if (app_state.automatic_mode || !display_options.tool_display) return;
  GdiObjects& o = gdi_objects;
  const PlatColor colour = view_tool_top_colour();
  if (plat_pen_def(o.tool_top_pen) && colour != o.tool_top_pen_colour) {
    plat_delete_pen(o.tool_top_pen);
    o.tool_top_pen = plat_create_pen(PLAT_PEN_SOLID, 1, colour);
    o.tool_top_pen_colour = colour;
  }
  // A number outside the table falls back to the current tool's own holder copy.
  const bool in_table = n >= 0 && n < static_cast<int>(tool_table.arbor.size());
  view_build_tool_figure(in_table ? tool_table.arbor[n] : current_tool.arbor);
}

}  // namespace

void view_alloc_tool_figure() {
  if (app_state.automatic_mode) return;
  ToolFigure& f = tool_figure;
  constexpr size_t points = TOOL_FIGURE_MAX_RINGS * TOOL_FIGURE_RING_POINTS;
  // A repeated call zeroes the contents as well, so the figure has to be built and projected again
  // before it is drawn.
  f.ring_radius.assign(TOOL_FIGURE_MAX_RINGS, 0.0);
  f.ring_height.assign(TOOL_FIGURE_MAX_RINGS, 0.0);
  f.point_dx.assign(points, 0.0);
  f.point_dy.assign(points, 0.0);
  f.screen.assign(2 * points, 0);
  cut_rebuild_tool_figure_hook = rebuild_hook;
}

void view_free_tool_figure() {
  if (app_state.automatic_mode) return;
  // Also sets the counts to zero; with empty buffers, build, projection and drawing return early
  // until the next allocation.
  tool_figure = ToolFigure{};
  // Removes the hook only if it is still this one, so a hook installed by other code stays.
  if (cut_rebuild_tool_figure_hook == rebuild_hook) cut_rebuild_tool_figure_hook = nullptr;
}

void view_build_tool_figure(ArborRecord arbor) {
  if (app_state.automatic_mode || !buffers_ready()) return;
  ToolFigure& f = tool_figure;
  const ToolRecord& t = current_tool.tool;
  const ToolEnvelope& e = tool_envelope;
  const ToolLengthRecord& len = current_tool.length;
  // The tool's dimensions as the 32-bit values the table holds.
  const float D = t.diameter, c = t.corner_radius, ev = t.corner_e, fv = t.corner_f, W = t.tip_width;
  const float L = t.effective_length;
  const double p = work_grid.pitch;

  RingList rings;
  rings.add(0, 0);  // 1. the tip
  // The inner edge of the tip width, still at height 0. It makes segment 0 the part that
  // draw_meridians leaves out.
  if (t.kind == TOOL_VERTICAL) rings.add(e.tip_end - W, 0);
  if (t.kind == TOOL_RADIUS) add_radius_tip(rings, D, c, ev, fv);
  else if (t.kind == TOOL_OVAL) add_oval_tip(rings, D, c, p);
  else add_general_tip(rings, c, p);
  // 6. Flank, then the cutting length.
  if (t.kind != TOOL_RADIUS && e.corner_end < e.edge_radius)
    rings.add(e.edge_radius, e.flank_slope * e.edge_radius + e.flank_offset);
  // Skipped when the tip profile already reaches L. For a tool with a neck the ring stops at the
  // neck: L = 30 with a neck length of 20 puts it at 20.
  if (L > rings.last_height())
    rings.add(e.edge_radius, is_neck_kind(len.kind) ? std::min<double>(len.neck_length, L) : L);
  // Must come before add_neck_and_shank, which raises it for some length kinds.
  f.top_rings = rings.count;
  add_neck_and_shank(rings, L);
  // 9. Top of the tool.
  const double r = rings.last_radius();
  // With a holder the tool ends where the first holder step begins. Without any length record it
  // is drawn three diameters high, so r = 5 gives 30; otherwise the stick-out counts if it lies
  // above the last ring.
  if (arbor.defined) rings.add(r, holder_steps.step_z[0]);
  else if (len.kind == TOOL_LENGTH_NONE) rings.add(r, 6 * r);
  else if (len.stick_out > rings.last_height()) rings.add(r, len.stick_out);
  f.tool_rings = rings.count;
  if (arbor.defined) add_holder(rings, arbor);

  f.ring_count = rings.count;
  f.ring_points = TOOL_FIGURE_RING_POINTS;
  f.point_total = f.ring_count * TOOL_FIGURE_RING_POINTS;
  f.top_rings = std::min(f.top_rings, f.ring_count);
  for (int k = 0; k < TOOL_FIGURE_RING_POINTS; ++k) {
    // The offsets are relative to the tool axis, so moving the tool needs no trigonometry, only an
    // addition per point.
    const double a = k * 10 * kDegToRad, ca = std::cos(a), sa = std::sin(a);
    for (int i = 0; i < f.ring_count; ++i) {
      f.point_dx[i * TOOL_FIGURE_RING_POINTS + k] = f.ring_radius[i] * ca;
      f.point_dy[i * TOOL_FIGURE_RING_POINTS + k] = f.ring_radius[i] * sa;
    }
  }
}

void view_project_tool_figure(const double pos[3]) {
  if (app_state.automatic_mode || !buffers_ready()) return;
  ToolFigure& f = tool_figure;
  const double* wo = work_placement.work_offset;
  // Converts the NC position to grid coordinates: the work offset is added and the grid origin
  // taken off. In Z the tool's length offset is taken off instead.
  const double ox = wo[0] + pos[0] - work_grid.origin_x;
  const double oy = wo[1] + pos[1] - work_grid.origin_y;
  const double oz = wo[2] + pos[2] - current_tool.length_offset;
  for (int i = 0; i < f.ring_count; ++i) {
    const double z = oz + f.ring_height[i];
    for (int k = 0; k < TOOL_FIGURE_RING_POINTS; ++k) {
      const int p = i * TOOL_FIGURE_RING_POINTS + k;
      int sx = 0, sy = 0;
      view_project_point(ox + f.point_dx[p], oy + f.point_dy[p], z, &sx, &sy);
      f.screen[p] = sx;
      f.screen[f.point_total + p] = sy;
    }
  }
  // Cleared first, so that a return below leaves no box from an earlier tool; the real count is
  // set only after all corners are written.
  f.box_levels = 0;
  if (!box_projected() || f.ring_count == 0) return;
  const AttachmentRecord& at = current_tool.attachment;
  const int levels = std::clamp(at.count, 0, TOOL_FIGURE_BOX_LEVELS);
  double z = oz + f.ring_height[f.ring_count - 1];
  static constexpr int kSign[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int j = 0; j < levels; ++j) {
    const double h = holder_steps.box_half_shown[j];
    for (int side = 0; side < 2; ++side) {
      // z carries over between levels, so each box stands on the one below. Heights 50 and 30
      // above a figure top at 100 give 100 to 150 and 150 to 180.
      if (side == 1) z += at.height[j];
      for (int k = 0; k < 4; ++k) {
        int* corner = f.box_corners[j][side * 4 + k];
        view_project_point_int(ox + kSign[k][0] * h, oy + kSign[k][1] * h, z, &corner[0], &corner[1]);
      }
    }
  }
  f.box_levels = levels;
}

void view_get_tool_figure_bounds() {
  if (app_state.automatic_mode || !buffers_ready() || tool_figure.ring_count == 0) return;
  const ToolFigure& f = tool_figure;
  PendingBlitRect b;
  if (view_state.elevation == 0) {
    const PlatPoint tip = screen_point(0, 0);
    int r = view_screen_int(view_state.zoom * f.ring_radius[f.ring_count - 1]);
    // The attachment box can be wider than the holder, so the larger of the two half widths
    // counts.
    if (box_drawn()) r = std::max(r, view_screen_int(view_state.zoom * holder_steps.box_outer_half + 1.0));
    b.min_x = tip.x - r, b.max_x = tip.x + r;
    b.min_y = tip.y - r, b.max_y = tip.y + r;
  } else {
    b.min_x = b.min_y = 9999;
    b.max_x = b.max_y = -9999;
    for (int p = 0; p < f.point_total; ++p) take_point(b, screen_x(p), screen_y(p));
    if (box_drawn())
      for (int j = 0; j < f.box_levels; ++j)
        for (int k = 0; k < 8; ++k) take_point(b, f.box_corners[j][k][0], f.box_corners[j][k][1]);
  }
  // Replaces the old rectangle rather than widening it. Deferred redraws may add their area
  // afterwards, and the next refresh then copies both together.
  pending_blit_rect = b;
}

void view_draw_tool_figure(PlatDC dc) {
  if (!figure_drawable() || !plat_dc_state(dc)) return;
  // The caller's clip is restored after drawing, because the figure must stay inside the view
  // while dc may be used for other areas.
  const PlatRect old_clip = plat_get_clip_rect(dc);
  plat_set_clip_rect(dc, &view_surface.view_clip);
  draw_meridians(dc);
  draw_outlines(dc);
  if (box_drawn()) draw_box(dc);
  plat_set_clip_rect(dc, &old_clip);
  // Deselects the figure's pens, so that rebuild_hook can delete and replace the tool-top pen
  // while no drawing context holds it.
  plat_select_pen(dc, gdi_objects.null_pen);
  view_get_tool_figure_bounds();
}

void view_refresh_tool_area(PlatDC window_dc, PlatDC memory_dc, const double pos[3]) {
  if (!figure_drawable()) return;
  // Projecting changes the screen points but not pending_blit_rect, which still describes the
  // previous figure. The copy below must therefore come before view_draw_tool_figure, which
  // overwrites the rectangle.
  view_project_tool_figure(pos);
  const PlatRect& v = view_surface.view_rect;
  const PendingBlitRect& b = pending_blit_rect;
  const int left = std::max(v.left, b.min_x), top = std::max(v.top, b.min_y);
  const int right = std::min(v.right, b.max_x), bottom = std::min(v.bottom, b.max_y + 2);
  // An empty pending rectangle has its minimum above its maximum and fails this test, so nothing
  // is copied. Both edges are included, hence the + 1: 200 to 260 copies 61 columns.
  if (left < right && top < bottom) plat_bit_blt(window_dc, left, top, right - left + 1, bottom - top + 1, memory_dc, left, top);
  view_draw_tool_figure(window_dc);
}

// In automatic mode the allocation does nothing, but the display scale is still reset.
void view_tool_table_read() {
  if (definition_files.ttl.state != DEF_LOADED) return;
  view_alloc_tool_figure();
  tool_display_state.scale_mode = 0;  // a new table is first shown whole
}
