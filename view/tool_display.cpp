// The tool display window's drawing: tool names, the dimension panel and
// caption, the side view of a tool with its holder, and the pocket strip.
#include "view/tool_display.h"

#include <algorithm>
#include <cmath>

#include "config/plugins.h"
#include "config/state.h"
#include "config/scan.h"
#include "config/services.h"
#include "platform/numbers.h"
#include "platform/text_sink.h"
#include "platform/window.h"
#include "view/gdi.h"
#include "work/current_tool.h"
#include "work/cut.h"
#include "work/work.h"

// Draws the tool window from the shared tool_envelope, holder_steps and current_tool, which
// cut_select_tool must have loaded for the tool being drawn. The paint routine selects a tool, has
// its outline drawn, moves on to the next pocket and at the end selects the current tool again. An
// outline is built once as the right half in pixel offsets from the tip, then placed and mirrored,
// so both sides match. The value panel and the window caption are written beside the large picture
// from the same records.
ToolDisplayState tool_display_state;

// Value lines are named by their index in this table, such as 0 for the diameter, 6 for the
// effective length and 18 for the upper diameter. Reordering the entries would change the label of
// every line drawn by number.
const char* const view_tool_value_labels[TOOL_DISPLAY_LABELS] = {
    "直径", "角Ｒ", "Ｅ幅", "Ｆ高", "底角", "側角", "有効", "突出", "TopR", "Cp-w",
    "首下", "Tp-L", "Ｓ径", "ARad", "BRad", "Aang", "Bang", "内高", "上径",
};

namespace {

constexpr double kDegToRad = 0.0174532925199433;
constexpr PlatColor kCyan = plat_rgb(0, 255, 255);
constexpr PlatColor kYellow = plat_rgb(255, 255, 0);
constexpr PlatColor kMagenta = plat_rgb(255, 0, 255);
constexpr PlatColor kRed = plat_rgb(255, 0, 0);
constexpr PlatColor kBlack = plat_rgb(0, 0, 0);
constexpr PlatColor kWhite = plat_rgb(255, 255, 255);
constexpr PlatColor kStockGrey = plat_rgb(128, 128, 128);  // the stock grey brush


// The stock objects of the window: white and black pens, black and grey brushes.
struct StockObjects {
  PlatPen white_pen = 0, black_pen = 0;
  PlatBrush black_brush = 0, grey_brush = 0;
};
StockObjects stock;

// Creates a pen or brush only where the handle has no definition, so both drawing entry points can
// call it on every paint without piling up objects.
void make_stock_objects() {
  if (!plat_pen_def(stock.white_pen)) stock.white_pen = plat_create_pen(PLAT_PEN_SOLID, 1, kWhite);
  if (!plat_pen_def(stock.black_pen)) stock.black_pen = plat_create_pen(PLAT_PEN_SOLID, 1, kBlack);
  if (!plat_brush_def(stock.black_brush)) stock.black_brush = plat_create_solid_brush(kBlack);
  if (!plat_brush_def(stock.grey_brush)) stock.grey_brush = plat_create_solid_brush(kStockGrey);
}

// The silhouette treats the two kinds of each pair alike.
bool is_length3(int kind) { return kind == TOOL_LENGTH3 || kind == TOOL_LENGTH3A; }
bool is_length2(int kind) { return kind == TOOL_LENGTH2 || kind == TOOL_LENGTH2A; }

// Pixels of a length at the silhouette's scale, saturated.
int px(double v, double s) { return view_screen_int(v * s + 0.5); }

PlatPoint offset(double r, double z, double s) { return PlatPoint{px(r, s), px(z, s)}; }

// Appends p unless it equals the last point in pixels.
void push(std::vector<PlatPoint>* run, PlatPoint p) {
  // Only a repeat of the point just before is dropped; a run may come back to an earlier pixel, as
  // the full circle of a TOOL_RADIUS corner does.
  if (run->empty() || run->back().x != p.x || run->back().y != p.y) run->push_back(p);
}

// Rounding can push 1 - a * a slightly below zero; the clamp then gives 0 where the square root
// would give NaN.
double root(double v) { return std::sqrt(std::max(0.0, v)); }

// Absolute screen points of a run of offsets (mirrored: x negated).
std::vector<PlatPoint> place(int x0, int y0, const std::vector<PlatPoint>& run, bool mirrored) {
  // Offsets count upward and screen rows downward, so y is subtracted. With the tip at (100, 200)
  // the offset (7, 20) lands on (107, 180), or on (93, 180) when mirrored.
  std::vector<PlatPoint> out;
  out.reserve(run.size());
  for (const PlatPoint& p : run) out.push_back(PlatPoint{mirrored ? x0 - p.x : x0 + p.x, y0 - p.y});
  return out;
}

void polyline(PlatDC dc, const std::vector<PlatPoint>& pts) {
  if (pts.size() >= 2) plat_polyline(dc, pts.data(), static_cast<int>(pts.size()));
}

std::string value_text(int label, double value) {
  // The index is not checked here: view_draw_tool_value_line tests it first, and the lines drawn
  // in place pass constants.
  const char* builtin = view_tool_value_labels[label];
  return shell_services.tool_label_text(builtin) + plat_format("=%6.2f", value);
}

void draw_text_in(PlatDC dc, const std::string& text, const PlatRect& r, unsigned format, PlatColor colour) {
  // The previous colour is put back, so a coloured text does not affect what is drawn after it on
  // the same context.
  const PlatColor old = plat_set_text_colour(dc, colour);
  plat_draw_text(dc, text, r, format);
  plat_set_text_colour(dc, old);
}

// The right half of the outline from the tip up to the top of the flank, as
// offsets from the tip (y up), with repeated pixels dropped.
std::vector<PlatPoint> right_profile(const ToolRecord& t, double s) {
  // The arc helpers read current_tool and tool_envelope rather than t, so t must be the tool now
  // selected. At least one point is always pushed, which lets the silhouette take back() of the
  // result unchecked.
  const ToolEnvelope& e = tool_envelope;
  std::vector<PlatPoint> run;
  const double c = t.corner_radius;
  if (t.kind == TOOL_RADIUS) push(&run, offset(0, t.corner_f, s));
  else if (t.kind == TOOL_VERTICAL) push(&run, offset(e.tip_end - t.tip_width, 0, s));
  else push(&run, offset(0, 0, s));
  bool corner_part = false;
  if (t.kind == TOOL_RADIUS) {
    push(&run, offset(t.corner_e, t.corner_f, s));
    corner_part = true;
  } else if (t.kind == TOOL_OVAL) {
    // The oval builds its whole curve here and leaves corner_part false, so the common corner step
    // below does not add a second one. If corner_e exceeds half the diameter, the ellipse stops at
    // tip_end and a corner arc carries on from there; otherwise the ellipse alone reaches the
    // side.
    std::vector<PlatPoint> arc;
    view_make_tip_arc_points(s, &arc);
    for (const PlatPoint& p : arc) push(&run, p);
    if (t.corner_e > t.diameter / 2 && e.corner_radius != 0) {
      view_make_profile_arc_points(s, 1, 0, &arc);
      for (const PlatPoint& p : arc) push(&run, p);
      push(&run, offset(e.corner_end, e.corner_centre_z, s));
    } else {
      push(&run, offset(e.tip_end, e.tip_end_z, s));
    }
  } else {
    if (e.tip_end > 0) {
      // A flat centre is drawn level before the cone starts to rise. With flat_radius 2, tip_end 5
      // and cone_slope 0.1 the cone ends at height (5 - 2) * 0.1 = 0.3.
      if (e.flat_radius > 0) {
        push(&run, offset(e.flat_radius, 0, s));
        push(&run, offset(e.tip_end, (e.tip_end - e.flat_radius) * e.cone_slope, s));
      } else {
        push(&run, offset(e.tip_end, e.tip_end * e.cone_slope, s));
      }
    }
    corner_part = true;
  }
  if (corner_part && e.corner_end > 0 && e.corner_end > e.tip_end) {
    std::vector<PlatPoint> arc;
    const double cr = e.corner_radius;
    // A corner radius of zero or less takes the lower arc, which curves into the tool. The sizes
    // themselves come from the envelope's corner_radius.
    const bool concave = c <= 0;
    if (concave) {
      // Finds the height where the tip meets the corner circle. Without a radius the ratio is set
      // to 1, which avoids the division and puts the point at corner_centre_z.
      const double at = cr > 0 ? std::clamp((e.tip_end - e.corner_centre_radius) / cr, 0.0, 1.0) : 1.0;
      push(&run, offset(e.tip_end, e.corner_centre_z - root(1 - at * at) * cr, s));
      view_make_lower_arc_points(s, &arc);
    } else {
      view_make_profile_arc_points(s, 0, t.kind == TOOL_RADIUS, &arc);
    }
    for (const PlatPoint& p : arc) push(&run, p);
    if (t.kind == TOOL_RADIUS) {
      push(&run, offset(e.corner_end, e.corner_centre_z, s));
    } else {
      // Closes the arc exactly at corner_end, also when the arc helper returned no points. With a
      // radius of 5 and corner_end 4 beyond the centre, a is 0.8, root gives 0.6 and the point
      // lies 3 below the centre.
      double a = cr > 0 ? (e.corner_end - e.corner_centre_radius) / cr : 1.0;
      a = std::min(a, 1.0);
      if (!concave) a = std::max(a, 0.0);
      push(&run, offset(e.corner_end, e.corner_centre_z - root(1 - a * a) * cr, s));
    }
  }
  // The flank is a straight line, so its top end is enough. A tool whose edge is no wider than its
  // corner has no flank, and the profile ends at the corner.
  if (e.edge_radius > e.corner_end)
    push(&run, offset(e.edge_radius, e.edge_radius * e.flank_slope + e.flank_offset, s));
  return run;
}

// Point in mm, left of the axis for negative r.
struct MmPoint {
  double r, z;
};

void draw_holder(PlatDC dc, int x0, int y0, double s, const ToolLengthRecord& len, const ArborRecord& a) {
  const double* z = holder_steps.step_z;
  // The count is clamped because it drives the indexing of the diameter and step arrays, which are
  // also read one entry beyond the last segment drawn.
  const int n = std::clamp(a.count, 0, ARBOR_MAX_SEGMENTS);
  // Half a diameter rounded to pixels: at scale 1 a diameter of 25 gives 13 and one of 24 gives
  // 12. Both sides use the same number, so the holder stays symmetric about the axis.
  auto half = [&](double d) { return view_screen_int(std::trunc((d * s + 1) / 2)); };
  // The grey pen is still selected on return; the silhouette puts its caller's pen back at its
  // end.
  plat_select_pen(dc, gdi_objects.grey_pen);
  const PlatBrush old_brush = plat_select_brush(dc, stock.grey_brush);
  for (int k = 0; k < n; ++k) {
    int bottom = half(a.diameter[k]), top = bottom;
    // In this kind each segment starts at the width of the one below it and ends at its own. The
    // first has none below, so it starts from the tool's edge for TOOL_LENGTH1 and from the shank
    // for the other kinds.
    if (a.kind == ARBOR_KIND_GAPS) {
      if (k > 0) bottom = half(a.diameter[k - 1]);
      else if (len.kind == TOOL_LENGTH1) bottom = view_screen_int(std::trunc(tool_envelope.edge_radius * s + 0.5));
      else bottom = half(len.shank_diameter);
    } else if (a.kind == ARBOR_KIND_TAPERED && a.taper[k] && a.diameter[k + 1] > 0) {
      top = half(a.diameter[k + 1]);
    }
    const int yb = y0 - px(z[k], s), yt = y0 - px(z[k + 1], s);
    const PlatPoint quad[4] = {{x0 - bottom, yb}, {x0 + bottom, yb}, {x0 + top, yt}, {x0 - top, yt}};
    plat_polygon(dc, quad, 4);
  }
  // A last segment without taper can still have a further diameter recorded. It has no height to
  // fill, so it is shown as a ledge on each side at the top of the holder.
  if (a.kind == ARBOR_KIND_TAPERED && n > 0 && !a.taper[n - 1] && a.diameter[n] > 0) {
    const int yt = y0 - px(z[n], s), last = half(a.diameter[n - 1]), wide = half(a.diameter[n]);
    const PlatPoint right[2] = {{x0 + last, yt}, {x0 + wide, yt}};
    const PlatPoint left[2] = {{x0 - last, yt}, {x0 - wide, yt}};
    plat_polyline(dc, right, 2);
    plat_polyline(dc, left, 2);
  }
  plat_select_brush(dc, old_brush);
}

void draw_plus(PlatDC dc, int x, int y, PlatColor colour) {
  for (int d = -2; d <= 2; ++d) {
    plat_set_pixel(dc, x + d, y, colour);
    if (d != 0) plat_set_pixel(dc, x, y + d, colour);
  }
}

}  // namespace

void view_draw_tool_value_line(PlatDC dc, int label_index, PlatRect* line, double value) {
  if (!line || label_index < 0 || label_index >= TOOL_DISPLAY_LABELS) return;
  // The rectangle moves down before the drawing, so on return it still describes the line just
  // drawn and the next call continues from there. The first line of a panel must therefore be
  // drawn without this function.
  line->top += 15;
  line->bottom += 15;
  plat_draw_status_cell(dc, *line, value_text(label_index, value), PLAT_SBT_SUNKEN);
}

PlatRect view_tool_data_panel_rect(const PlatRect& area) {
  // Wide enough for both columns, which run from 5 to 85 and from 85 to 155 pixels right of the
  // area, with a pixel to spare on each side.
  return PlatRect{area.right + 4, area.top - 1, area.right + 156, area.bottom + 2};
}

// Lower edge of the eighth line: the first starts at 5 and each is 15 high, which gives 125.
int view_tool_data_lines_bottom() { return 5 + 8 * 15; }

void view_draw_tool_data(PlatDC dc, const PlatRect* area, int number, ToolRecord tool, ToolLengthRecord length,
                         ArborRecord arbor) {
  (void)number;
  if (app_state.automatic_mode || !area) return;
  const int R = area->right;
  // 1. Clear the panel.
  plat_draw_status_cell(dc, view_tool_data_panel_rect(*area), "", PLAT_SBT_NOBORDERS);
  // 2, 3. The tool's lines; the first is drawn in place.
  PlatRect line{R + 5, 5, R + 85, 20};
  auto in_place = [&](int label, double v) {
    plat_draw_status_cell(dc, line, value_text(label, v), PLAT_SBT_SUNKEN);
  };
  auto next = [&](int label, double v) { view_draw_tool_value_line(dc, label, &line, v); };
  // For an undefined tool the first slot stays blank, since the length lines below step down
  // before they draw.
  if (tool.defined) {
    if (tool.kind != TOOL_TAPERBALL) in_place(0, tool.diameter);
    switch (tool.kind) {
      case TOOL_TAPERBALL:
        in_place(8, tool.corner_radius);
        next(5, tool.side_angle);
        if (tool.upper_diameter != 0) next(18, tool.upper_diameter);
        next(6, tool.effective_length);
        break;
      case TOOL_VERTICAL:
        next(9, tool.tip_width);
        next(6, tool.effective_length);
        break;
      case TOOL_OVAL:
        next(13, tool.corner_f);
        next(14, tool.corner_e);
        if (tool.corner_e > tool.diameter / 2) next(1, tool.corner_radius);
        next(6, tool.effective_length);
        break;
      case TOOL_BULL:
        next(1, tool.corner_radius);
        next(6, tool.effective_length);
        break;
      case TOOL_RADIUS:
        next(1, tool.corner_radius);
        next(17, tool.corner_f);
        break;
      case TOOL_BALL:
      case TOOL_FLAT:
      case TOOL_KEGAKI: next(6, tool.effective_length); break;
      default:
        if (tool.corner_radius != 0) next(1, tool.corner_radius);
        if (tool.corner_radius < 0 && tool.corner_f > 0) next(3, tool.corner_f);
        if (tool.bottom_angle > 0) next(4, tool.bottom_angle);
        if (tool.side_angle > 0) {
          next(5, tool.side_angle);
          if (tool.upper_diameter != 0) next(18, tool.upper_diameter);
        }
        next(6, tool.effective_length);
        break;
    }
  }
  // 4. Length lines that still fit the panel, judged by the top before them.
  const int t = line.top;
  if (length.kind != TOOL_LENGTH_NONE) {
    if (length.kind > 1) {
      if (t <= 80) next(10, length.neck_length);
      if (t <= 65) next(11, length.taper_length);
      if (length.kind == TOOL_LENGTH3) {
        if (t <= 35) next(15, length.a_angle);
        if (t <= 20) next(16, length.b_angle);
      }
      if (t <= 50) next(12, length.shank_diameter);
    }
    if (t <= 95) next(7, length.stick_out);
  }
  // 5. The holder's column.
  if (arbor.defined) {
    PlatRect col{R + 85, 5, R + 155, 20};
    bool first = true;
    auto pair = [&](int k) {
      const std::string d = plat_format("D%d=%6.2f", k + 1, arbor.diameter[k]);
      const std::string h = plat_format("H%d=%6.2f", k + 1, arbor.length[k]);
      for (const std::string* text : {&d, &h}) {
        if (!first) col.top += 15, col.bottom += 15;
        first = false;
        plat_draw_status_cell(dc, col, *text, PLAT_SBT_SUNKEN);
      }
    };
    // The first pair is drawn even with a zero diameter, later ones only when theirs is positive.
    // Four pairs make eight cells, which end at 125 like the tool's lines.
    pair(0);
    for (int k = 1; k <= 3; ++k)
      if (arbor.diameter[k] > 0) pair(k);
  }
  // 6. Caption.
  std::string caption;
  cfg_format_tool_name(tool, &caption);
  caption += arbor.defined ? app_text("(Arbor Exists)", "(保持具定義有り)") : app_text("(None Arbor)", "(保持具定義無し)");
  if (!current_tool.temporary) caption += " in " + definition_files.ttl.path;
  caption += plat_format(app_state.english_ui ? " Move Pitch=%2.2f" : " 移動ピッチ=%2.2f", pitch_settings.move_step);
  if (plugin_registry.nccom.module) caption += " *";
  if (plat_is_window(app_state.tool_window)) plat_set_window_text(app_state.tool_window, caption);
}

void view_make_lower_arc_points(double scale, std::vector<PlatPoint>* out) {
  const ToolEnvelope& e = tool_envelope;
  const double c = e.corner_radius;
  out->clear();
  // Runs from the same start to the same end as the convex corner arc, but bends the other way.
  // For c = 2 the middle step, 45 degrees, lies 0.59 out from the start, where the convex arc is
  // already 1.41 out.
  for (int i = 0; i <= 10; ++i) {
    const double th = i * 9 * kDegToRad;
    push(out, offset(e.corner_centre_radius + c - c * std::cos(th), e.corner_centre_z - c + c * std::sin(th), scale));
  }
}

void view_make_tip_arc_points(double scale, std::vector<PlatPoint>* out) {
  const ToolRecord& t = current_tool.tool;
  const double ce = t.corner_e, cf = t.corner_f;
  double phi = 90 * kDegToRad;
  // The ellipse is cut where it reaches tip_end. With corner_e 10 and tip_end 5 the sweep is 30
  // degrees, in ten steps of 3. The clamp keeps asin defined when the ratio exceeds 1.
  if (ce > t.diameter / 2) phi = std::asin(std::clamp(tool_envelope.tip_end / ce, -1.0, 1.0));
  out->clear();
  for (int i = 0; i <= 10; ++i) {
    const double th = i * 0.1 * phi;
    push(out, offset(ce * std::sin(th), cf - cf * std::cos(th), scale));
  }
}

void view_make_profile_arc_points(double scale, int oval, int full, std::vector<PlatPoint>* out) {
  const ToolEnvelope& e = tool_envelope;
  const ToolRecord& t = current_tool.tool;
  const double cr = e.corner_radius;
  out->clear();
  double from = 0, to = 0;
  int steps = 10;
  if (oval) {
    if (cr == 0) return;
    from = std::asin(std::clamp((e.tip_end - e.corner_centre_radius) / cr, -1.0, 1.0));
    to = 90 * kDegToRad;
  } else if (full) {
    // Forty steps keep 9 degrees per step, as ten do over a quarter circle.
    to = 2 * M_PI;
    steps = 40;
  } else {
    from = t.bottom_angle * kDegToRad;
    to = (90 - t.side_angle) * kDegToRad;
    // The bottom and side angles can use up the whole quarter. The list is then left empty, not
    // stale, and the caller joins the neighbouring points with a straight line. Written this way
    // the test also catches NaN.
    if (!(to > from)) return;
  }
  for (int i = 0; i <= steps; ++i) {
    const double th = from + i * (to - from) / steps;
    push(out, offset(e.corner_centre_radius + cr * std::sin(th), e.corner_centre_z - cr * std::cos(th), scale));
  }
}

void view_draw_point_run(PlatDC dc, int x0, int y0, int n, const PlatPoint* points) {
  if (n < 2 || !points) return;
  polyline(dc, place(x0, y0, std::vector<PlatPoint>(points, points + n), false));
}

void view_draw_point_run_mirrored(PlatDC dc, int x0, int y0, int n, const PlatPoint* points) {
  if (n < 2 || !points) return;
  std::vector<PlatPoint> run(points, points + n);
  // Reversed so that the mirrored half runs from the last point back to the first, continuing the
  // direction of the right half around the tool.
  std::reverse(run.begin(), run.end());
  polyline(dc, place(x0, y0, run, true));
}

void view_draw_tool_silhouette(PlatDC dc, const PlatRect* area, int number, ToolRecord tool, ToolLengthRecord length,
                               ArborRecord arbor, float shift, int pen) {
  // No font is selected here, so the texts use whatever the caller has chosen on the context.
  if (app_state.automatic_mode || !area || !tool.defined || !plat_dc_state(dc)) return;
  make_stock_objects();
  const ToolEnvelope& e = tool_envelope;
  const HolderSteps& h = holder_steps;
  const int n = std::clamp(arbor.count, 0, ARBOR_MAX_SEGMENTS);
  // 1. Width and height of what is to fit.
  double wd = 2 * std::max(e.edge_radius, e.neck_radius), ht = 0;
  const bool has_length = length.kind != TOOL_LENGTH_NONE;
  // Mode 2 fits only a square as high as the tool is wide, which enlarges the tip; what rises
  // above it is cut off by the clip. Mode 1 fits the tool without its holder.
  if (tool_display_state.scale_mode == 2) {
    ht = wd;
  } else if (!has_length) {
    ht = 3 * wd;
  } else if (tool_display_state.scale_mode == 1 || !arbor.defined) {
    ht = std::max<double>(length.stick_out, wd);
  } else {
    ht = h.step_z[n];
    if (arbor.kind == ARBOR_KIND_TAPERED && n > 0 && arbor.taper[n - 1] && arbor.diameter[n] > 0)
      wd = std::max<double>(wd, arbor.diameter[n]);
    else if (n > 0)
      wd = std::max<double>(wd, arbor.diameter[n - 1]);
  }
  // 2. Scale and placement. A tool of no size, or of no finite size, has no
  // scale: then only the texts are drawn.
  const PlatRect& a = *area;
  // Leaves 5 pixels on every side and lets the tighter direction decide. An area 160 wide and 210
  // high with wd 20 and ht 100 gives min(200 / 100, 150 / 20) = 2 pixels per mm.
  double s = std::min((a.bottom - a.top - 10) / ht, (a.right - a.left - 10) / wd);
  if (!std::isfinite(s) || !(s > 0)) s = 0;
  const int x0 = (a.left + a.right) / 2, y0 = a.bottom - 5;
  // 3.
  const PlatRect old_clip = plat_get_clip_rect(dc);
  plat_set_clip_rect(dc, area);
  const PlatPen old_pen = plat_select_pen(dc, stock.white_pen);
  if (s > 0) {
    // 4, 5. The right half up to the top of the flank.
    const std::vector<PlatPoint> profile = right_profile(tool, s);
    const PlatPoint last = profile.back();
    // Without a flank the profile ends at the corner, so its last pixel is turned back into mm to
    // let the shaft start right above it.
    const double x = e.edge_radius > e.corner_end ? e.edge_radius : (last.x / s);
    const double y = last.y / s;
    // 6. The length part: up the right side (rise), across the top when it
    // is drawn, and down the left side (fall) to the mirror of the flank top.
    std::vector<MmPoint> rise, fall;
    bool across = true;
    const double er = e.edge_radius, hs = length.stick_out, hn = length.neck_length;
    const double htp = length.neck_length + length.taper_length, rs = length.shank_diameter / 2.0;
    // With no length record the shaft is drawn to six edge radii and left open at the top. That
    // equals the fitted height of 3 * wd when the edge is the widest part.
    if (!has_length) {
      rise = {{x, 6 * er}};
      fall = {{-er, 6 * er}};
      across = false;
    } else if (length.kind == TOOL_LENGTH1) {
      // A flank that already reaches the stick-out gets no shaft; across then keeps its initial
      // true and the two flank tops are joined directly.
      if (y < hs) {
        rise = {{x, hs}};
        fall = {{-er, hs}};
        across = arbor.defined != 0;
      }
    } else if (is_length2(length.kind)) {
      // With a neck of 30, a taper of 10 and a stick-out of 60, the side is straight to 30, widens
      // to the shank radius at 40 and is straight again to 60.
      rise = {{x, hn}, {rs, htp}, {rs, hs}};
      fall = {{-rs, hs}, {-rs, htp}, {-er, hn}};
      across = arbor.defined != 0;
    } else if (is_length3(length.kind)) {
      // A shank wider than the edge is drawn at the envelope's neck radius, and a second slope
      // leads from the taper radius up to hk.
      const double rk = rs > er ? e.neck_radius : rs;
      const double hk = htp + (e.neck_radius - e.taper_radius) * e.neck_slope;
      rise = {{x, hn}, {e.taper_radius, htp}, {rk, hk}, {rk, hs}};
      fall = {{-rk, hs}, {-rk, hk}, {-e.taper_radius, htp}, {-er, hn}};
      across = arbor.defined != 0;
    }
    auto to_screen = [&](const MmPoint& p) {
      // The distance is rounded without its sign and then applied to either side. Rounding the
      // signed value would shift one side: 10.5 gives 11, but -10.5 gives -10.
      const int dx = px(std::fabs(p.r), s);
      return PlatPoint{p.r < 0 ? x0 - dx : x0 + dx, y0 - px(p.z, s)};
    };
    std::vector<PlatPoint> right = place(x0, y0, profile, false);
    for (const MmPoint& p : rise) push(&right, to_screen(p));
    std::vector<PlatPoint> left;
    for (const MmPoint& p : fall) push(&left, to_screen(p));
    // 7. The left half back down to the tip.
    std::vector<PlatPoint> mirrored(profile.rbegin(), profile.rend());
    for (const PlatPoint& p : place(x0, y0, mirrored, true)) push(&left, p);
    // One continuous line closes the top; two separate lines leave it open.
    if (across) {
      for (const PlatPoint& p : left) push(&right, p);
      polyline(dc, right);
    } else {
      polyline(dc, right);
      polyline(dc, left);
    }
    // 8. Holder.
    if (arbor.defined) draw_holder(dc, x0, y0, s, length, arbor);
  }
  // 9. Length-offset mark.
  const PlatColor mark = color_set.pen_colour[std::clamp(pen, 0, 7)];
  // The mark sits shift mm above the tip. It is drawn even at scale 0, then at the tip's own row.
  const int my = y0 - view_screen_int(std::trunc(shift * s));
  plat_set_pixel(dc, x0, my, mark);
  for (int d : {1, 2})
    for (int sx : {-d, d})
      for (int sy : {-d, d}) plat_set_pixel(dc, x0 + sx, my + sy, mark);
  // 10. Texts.
  const int old_mode = plat_set_bk_mode(dc, PLAT_TRANSPARENT);
  const double shown = tool.kind == TOOL_TAPERBALL ? tool.corner_radius : tool.diameter;
  draw_text_in(dc, plat_format("%5.2f", shown), a, PLAT_DT_CENTRE, kYellow);
  draw_text_in(dc, plat_format("%5.2f", h.holder_top), PlatRect{a.left - 10, a.top + 11, a.right + 10, a.bottom + 11},
               PLAT_DT_CENTRE, kMagenta);
  if (!current_tool.temporary) {
    const ToolDisplayState& d = tool_display_state;
    const PlatRect box{a.right - d.number_width, a.bottom - d.number_height, a.right, a.bottom};
    draw_text_in(dc, plat_format("%02d", number), box, PLAT_DT_RIGHT, kCyan);
  }
  plat_set_bk_mode(dc, old_mode);
  // 11. Contact marks of the last interference.
  if (number == interference_record.tool && s > 0) {
    const InterferenceRecord& ir = interference_record;
    draw_plus(dc, view_screen_int(std::trunc(x0 + ir.min_radius * s)), view_screen_int(std::trunc(y0 - ir.min_height * s)),
              kRed);
    draw_plus(dc, view_screen_int(std::trunc(x0 + ir.max_radius * s)), view_screen_int(std::trunc(y0 - ir.max_height * s)),
              kRed);
  }
  // 12.
  plat_select_pen(dc, old_pen ? old_pen : gdi_objects.null_pen);
  plat_set_clip_rect(dc, &old_clip);
}

void view_paint_tool_display(int what) {
  if (app_state.automatic_mode) return;
  const PlatWindow window = app_state.tool_window;
  PlatSurface* surface = plat_is_window(window) ? plat_window_surface(window) : nullptr;
  if (!surface) return;
  make_stock_objects();
  ToolDisplayState& d = tool_display_state;
  const ToolTable& tt = tool_table;
  // Read before anything is drawn, because the strip loads other tools into current_tool and this
  // number is needed to return.
  const int current = current_tool.number;
  // 1.
  const PlatDC dc = plat_create_dc(surface);
  plat_set_bk_mode(dc, PLAT_TRANSPARENT);
  plat_set_text_colour(dc, kCyan);
  plat_select_font(dc, gdi_objects.panel_font);
  // Clamps the index to the table's ends; the table must hold at least one entry.
  auto at = [&](const auto& v, int n) { return v[std::clamp(n, 0, static_cast<int>(v.size()) - 1)]; };
  auto silhouette = [&](const PlatRect& r, int n) {
    view_draw_tool_silhouette(dc, &r, n, current_tool.tool, current_tool.length, at(tt.arbor, n),
                              at(tt.shift, n), current_tool.pen);
  };
  const bool table = !tt.tool.empty();
  // 2. The large picture with its panel and the caption.
  if ((what == 1 || what == 3) && table) {
    plat_fill_rect(dc, d.main_rect, stock.black_brush);
    cut_select_tool(current, 0, 0);
    silhouette(d.main_rect, current);
    view_draw_tool_data(dc, &d.main_rect, current, current_tool.tool, current_tool.length, at(tt.arbor, current));
  }
  auto centred_red = [&](const std::string& text, const PlatRect& pocket, int down) {
    const PlatRect r{pocket.left, pocket.top + 15 + down, pocket.right, pocket.bottom - 15 + down};
    draw_text_in(dc, text, r, PLAT_DT_CENTRE | PLAT_DT_VCENTRE, kRed);
  };
  auto number_box = [&](const PlatRect& pocket, int m) {
    const PlatRect box{pocket.right - d.number_width, pocket.bottom - d.number_height, pocket.right, pocket.bottom};
    draw_text_in(dc, plat_format("%02d", m), box, PLAT_DT_RIGHT, kCyan);
  };
  if (current_tool.temporary) {
    // 3. The temporary tool has no pockets.
    for (const PlatRect& r : d.pocket_rect) plat_fill_rect(dc, r, stock.grey_brush);
    if (table) cut_select_tool(0, 0, 0);
    centred_red("TMP", d.pocket_rect[5], 0);
  } else if (table) {
    // 4. The strip around the pocket looked at.
    const int highest = std::max(1, tt.highest);
    for (int i = 0; i < TOOL_DISPLAY_POCKETS; ++i) {
      const PlatRect& r = d.pocket_rect[i];
      plat_fill_rect(dc, r, stock.black_brush);
      // The pocket looked at sits at index 5 and the strip wraps round. With 12 pockets and pocket
      // 2 shown, index 0 gives -3, which becomes 9.
      int m = current_tool.shown_pocket + i - 5;
      if (m < 1) m += highest;
      else if (m > highest) m -= highest;
      // The wrap is applied once, so in a small table m can still be below zero; the bounds must
      // be tested before the table is read.
      const bool defined = m >= 0 && m < static_cast<int>(tt.tool.size()) && tt.tool[m].defined;
      if (!defined) {
        number_box(r, m);
        continue;
      }
      // Loads the record and envelope of pocket m, which the silhouette then reads.
      cut_select_tool(m, 0, 0);
      if (m == current) {
        plat_fill_rect(dc, r, stock.grey_brush);
        number_box(r, m);
        centred_red(app_text("Used", "使用中"), r, 0);
      } else {
        silhouette(r, m);
        if (i == 5) {
          centred_red(app_text("Ready", "待機中"), r, 10);
          // Set only when the centre pocket holds a defined tool other than the current one;
          // otherwise the earlier value stays.
          d.ready_pocket = m;
        }
      }
    }
  }
  // 5. The current tool again, with the figure and the clearance widening.
  if (table) {
    // Undoes the selections made for the strip, so that current_tool and its envelope belong to
    // the current tool again.
    cut_select_tool(current, 1, 0);
    cut_select_tool(current, 0, work_grid.pitch);
  }
  // 6. Decorations about the centre pocket.
  const PlatRect& p5 = d.pocket_rect[5];
  const int cx = (p5.left + p5.right) / 2, x4 = d.pocket_rect[4].left;
  plat_select_pen(dc, stock.black_pen);
  // Two radii 8 pixels apart, about the left edge of pocket 4. With that edge at 90 and the centre
  // pocket's middle at 50 they are 44 and 36, so the arcs meet the columns 46 and 54. The absolute
  // value allows either order of the pockets.
  for (int r : {std::abs(x4 - (cx - 4)), std::abs(x4 - (cx + 4))}) {
    plat_set_arc_direction(dc, PLAT_ARC_COUNTERCLOCKWISE);
    plat_arc(dc, x4 - r, p5.top - r, x4 + r, p5.top + r, x4, p5.top - r, x4 - r, p5.top);
    plat_arc(dc, x4 - r, p5.bottom - r, x4 + r, p5.bottom + r, x4 - r, p5.bottom, x4, p5.bottom + r);
  }
  // 7.
  plat_delete_dc(dc);
  // Everything above went to the window's surface; this passes the whole client area on to the
  // window once the drawing is complete.
  plat_flush_window(window, plat_get_client_rect(window));
}
