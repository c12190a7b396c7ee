// Drawing of the tool display window: the current tool's side view with its
// holder, its dimensions in a side panel and the window caption, and the
// strip of 11 magazine pockets around the pocket looked at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/tooltable.h"
#include "platform/raster.h"

constexpr int TOOL_DISPLAY_POCKETS = 11;  // pocket 5 is the centre
constexpr int TOOL_DISPLAY_LABELS = 19;

struct ToolDisplayState {
  PlatRect main_rect;                             // the large picture; the dimension panel lies to its right
  PlatRect pocket_rect[TOOL_DISPLAY_POCKETS];     // the strip, laid out by the dialog
  int32_t scale_mode = 0;    // 0 whole holder, 1 tool up to its stick-out, 2 square around the tip
  int32_t ready_pocket = -1; // the pocket last shown as Ready
  int32_t number_width = 21, number_height = 11;  // pocket-number box in a pocket's bottom-right corner
};
extern ToolDisplayState tool_display_state;

// The four-byte dimension labels (two double-byte or four ASCII characters),
// drawn as the shell's services give them for the interface language.
extern const char* const view_tool_value_labels[TOOL_DISPLAY_LABELS];

// Moves the line down 15 pixels, then draws label + "=%6.2f" as a status cell.
void view_draw_tool_value_line(PlatDC dc, int label_index, PlatRect* line, double value);
// Where the dimension panel right of the area lies (its lines and the
// cleared cell behind them): the window's layout keeps the strip clear of it.
PlatRect view_tool_data_panel_rect(const PlatRect& area);
// The bottom of the panel's lowest line (the holder's eighth, or the tool's
// stick-out after seven lines), whatever the area's height: the window keeps
// its drawing at least this high.
int view_tool_data_lines_bottom();
// The dimension panel right of the area and the window caption.
void view_draw_tool_data(PlatDC dc, const PlatRect* area, int number, ToolRecord tool, ToolLengthRecord length,
                         ArborRecord arbor);

// Point runs of the silhouette's curved parts: pixel offsets from the tip, y up.
void view_make_lower_arc_points(double scale, std::vector<PlatPoint>* out);
void view_make_tip_arc_points(double scale, std::vector<PlatPoint>* out);
// oval 1: the oval's corner arc; else a RADIUS tool's full circle (full 1) or
// the convex corner arc from the bottom angle to 90 degrees minus the side angle.
void view_make_profile_arc_points(double scale, int oval, int full, std::vector<PlatPoint>* out);
// A run as a polyline at (x0 + x, y0 - y), or mirrored at (x0 - x, y0 - y) in reverse order.
void view_draw_point_run(PlatDC dc, int x0, int y0, int n, const PlatPoint* points);
void view_draw_point_run_mirrored(PlatDC dc, int x0, int y0, int n, const PlatPoint* points);

// One tool's side view into the area; the tool must be current (the outline
// reads the envelope). shift places the length-offset mark, pen its colour.
void view_draw_tool_silhouette(PlatDC dc, const PlatRect* area, int number, ToolRecord tool, ToolLengthRecord length,
                               ArborRecord arbor, float shift, int pen);
// Paints the tool display window: what 1 or 3 the large picture, the panel,
// the caption and the strip; 2 only the strip.
void view_paint_tool_display(int what);
