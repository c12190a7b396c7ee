// The tool figure: the current tool drawn as a wire figure over the work view
// at the control point. A stack of rings of 36 points (one ring for every
// corner of the tool's side profile) joined by 36 meridian lines, the outline
// of the top of the cutting part, the holder's ring outlines and the square
// attachment box. Built once per tool selection, projected whenever drawn and
// animated during a run by copying the old figure's area back from the
// off-screen image before drawing the new one.
#pragma once

#include <cstdint>
#include <vector>

#include "config/arbor.h"
#include "platform/raster.h"

constexpr int TOOL_FIGURE_MAX_RINGS = 47;   // the longest ring list a tool table entry can give stays below this
constexpr int TOOL_FIGURE_RING_POINTS = 36;  // one point every 10 degrees
constexpr int TOOL_FIGURE_BOX_LEVELS = 5;

struct ToolFigure {
  // The five buffers; empty until view_alloc_tool_figure.
  std::vector<double> ring_radius;  // [47] radius of ring i (mm)
  std::vector<double> ring_height;  // [47] height above the tip (mm); ring 0 is the tip
  std::vector<double> point_dx;     // [47 * 36] ring_radius[i] * cos(k * 10 deg) at i * 36 + k
  std::vector<double> point_dy;     // [47 * 36] ring_radius[i] * sin(k * 10 deg)
  // [2 * 47 * 36] projected points: X of all points first, then Y at
  // point_total + i * 36 + k. Kept as saturated ints so no zoom wraps them.
  std::vector<int32_t> screen;
  int32_t top_rings = 0;    // rings of the cutting part (tool-top pen)
  int32_t tool_rings = 0;   // rings of the tool without its holder
  int32_t ring_count = 0;   // all rings, at most 47
  int32_t ring_points = TOOL_FIGURE_RING_POINTS;
  int32_t point_total = 0;  // ring_count * 36
  // Per attachment level the screen points of its box: corners 0-3 at the
  // bottom, 4-7 at the top, each (-h, -h), (+h, -h), (+h, +h), (-h, +h).
  int32_t box_corners[TOOL_FIGURE_BOX_LEVELS][8][2] = {};
  int32_t box_levels = 0;   // levels projected by the last projection (0: no box)
};
extern ToolFigure tool_figure;

// Makes sure the figure's buffers exist (their size is fixed, so buffers of an
// earlier call serve again) and installs the rebuild on tool selection.
// Nothing in automatic mode.
void view_alloc_tool_figure();
// Releases the buffers. Nothing in automatic mode.
void view_free_tool_figure();
// After a tool-table read (cfg_read_ttl) of a loaded file: the figure's buffers
// and rebuild are ready before the tool is selected, and the tool display
// starts from its whole-holder scale.
void view_tool_table_read();
// Builds the ring list and point offsets of the current tool; arbor is the
// tool table's own holder entry of the selected tool (not the widened copy).
void view_build_tool_figure(ArborRecord arbor);
// Projects every ring point and the attachment box for the tool tip at the NC
// position pos.
void view_project_tool_figure(const double pos[3]);
// Sets pending_blit_rect to the screen bounds of the projected figure.
void view_get_tool_figure_bounds();
// Draws the projected figure into dc, then takes its bounds.
void view_draw_tool_figure(PlatDC dc);
// One animation step: project at pos, copy the previous figure's area (and
// any deferred changed area) from memory_dc to window_dc, draw the new figure.
void view_refresh_tool_area(PlatDC window_dc, PlatDC memory_dc, const double pos[3]);
