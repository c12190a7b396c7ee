// The view's drawing objects: cursors, pens, the eleven shade ramps of 50
// brushes, the background brush and the panel font; made once from the
// display colours, remade only where a colour changed. Also the pair of
// helpers that frame drawing into the main window outside its paint handler.
#pragma once

#include "platform/cursor.h"
#include "platform/handles.h"
#include "platform/raster.h"
#include "view/view.h"

// Brush number = ramp base + shade (0..49); lower shades are the darker faces.
enum RampBase {
  RAMP_WORK = 0,     // pen_colour[0]
  RAMP_WORK2 = 50,   // work2 (discoloration band)
  RAMP_PEN1 = 100,   // pen_colour[1], or up_cut in cut-direction mode
  RAMP_PEN2 = 150,   // pen_colour[2], or down_cut
  RAMP_PEN3 = 200,   // pen_colour[3], or vertical_cut
  RAMP_PEN4 = 250,
  RAMP_PEN5 = 300,
  RAMP_PEN6 = 350,
  RAMP_PEN7 = 400,
  RAMP_PENKI = 450,  // paint mark
  RAMP_ALERT = 500,  // pure red, fixed
};
constexpr int VIEW_SHADES = 50;
constexpr int VIEW_SHADE_BRUSHES = 550;
constexpr int VIEW_READER_SLOTS = 3;
constexpr int VIEW_READER_COLOURS = 10;

// Three pens of one colour, width 1: cutting feed, rapid traverse, feed at or
// above the rapid threshold.
struct PathPens {
  PlatPen solid = 0;
  PlatPen dot = 0;
  PlatPen dash_dot = 0;
};

struct GdiObjects {
  // Cursors
  PlatCursor cursor_arrow = 0, cursor_wait = 0;
  PlatCursor cursor_rotate = 0, cursor_zoom = 0, cursor_pan = 0, cursor_light = 0, cursor_pick = 0;
  PlatCursor cursor_welding = 0, cursor_grinder = 0, cursor_grinding = 0, cursor_paper = 0;
  PlatCursor cursor_probe = 0, cursor_brush = 0, cursor_hera = 0;
  PlatCursor cursor_watch_at_height = 0, cursor_watch_any = 0, cursor_zoom_rect = 0;
  PlatCursor cursor_corner_top_left = 0, cursor_corner_bottom_right = 0;
  PlatCursor cursor_corner_top_right = 0, cursor_corner_bottom_left = 0;
  PlatCursor cursor_view_spin = 0, cursor_light_spin = 0;
  // Pens
  PlatPen null_pen = 0, red_pen = 0, red_dot_pen = 0, red_dot2_pen = 0, green_pen = 0, grey_pen = 0;
  PlatPen work_pen = 0, tool_top_pen = 0, tool_side_pen = 0, arbor_pen = 0, attachment_pen = 0;
  PathPens top_path_pens, control_path_pens, cut_path_pens;
  PlatPen construction_pen = 0, plus_pen = 0, minus_pen = 0;
  PathPens reader_path_pens[VIEW_READER_SLOTS][VIEW_READER_COLOURS];
  PlatColor tool_top_pen_colour = 0;  // colour tool_top_pen was last made in
  // Brushes and font
  PlatBrush shade_brush[VIEW_SHADE_BRUSHES] = {};
  PlatColor shade_colour[VIEW_SHADE_BRUSHES] = {};  // the brushes' colours, for direct polygon fills
  PlatBrush background_brush = 0;
  PlatFont panel_font = 0;
  int objects_made = 0;  // pens and brushes made so far (a colour change remakes only what changed)
};
extern GdiObjects gdi_objects;

// Colour of shade i (0..49) of the ramp of a colour.
PlatColor view_shade_colour(PlatColor colour, int shade);
// Makes the 50 brushes base .. base + 49 (the caller deleted the old ones).
void view_create_shade_ramp(int base, PlatColor colour);
// Deletes the 50 brushes of a ramp.
void view_delete_shade_ramp(int base);
// The colour of the tool-top pen: tool_top when tool_top_specified, else the
// current tool's pen colour.
PlatColor view_tool_top_colour();

// Makes every cursor, pen, ramp and the background brush from color_set, and
// installs the view's hooks into the work and cutting code.
void view_create_gdi_resources();
// Deletes everything above, the panel font and the off-screen image.
void view_delete_gdi_resources();
// Makes edited_colours live, remaking only the objects of changed colours.
void view_apply_colour_changes();

// Takes the window's drawing context into view_surface.paint and prepares it
// (background colour, opaque mode, panel font, null pen). Pairs do not nest.
void view_begin_window_dc(PlatWindow window);
// Releases the context and shows the window's surface at once.
void view_end_window_dc(PlatWindow window);

// Shows a cursor; returns the one shown before.
PlatCursor view_set_cursor(PlatCursor cursor);
// The arrow, or the spin cursor while the view or the light spins.
void view_update_cursor();
// The zoom-rectangle cursor for a moving corner relative to the anchor.
PlatCursor view_zoom_corner_cursor(int anchor_x, int anchor_y, int x, int y);
