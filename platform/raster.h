// Software drawing on 32-bit surfaces: device contexts, pens, brushes and fonts
// by integer handle, lines, polylines, arcs, polygons, rectangles, pixels and
// copies. Everything runs on the UI thread.
//
// Rules the drawing code relies on:
// - Coordinates are surface pixels, x to the right, y down; a pixel (x, y)
//   covers the square [x, x+1) x [y, y+1) and its centre is (x + 0.5, y + 0.5).
// - Polygons fill the pixels whose centres lie inside, even-odd (alternate);
//   a centre exactly on an edge belongs to the polygon when the edge is a left
//   (or top) edge and not when it is a right (or bottom) edge. So polygons that
//   share an edge never paint a pixel twice and leave no gap between them.
// - Lines step pixel by pixel along their major axis and leave out their last
//   pixel, so the segments of a polyline meet without overlap. A styled pen's
//   pattern runs on from segment to segment (and from one line-to to the next
//   until the current position is moved); in opaque background mode the gaps
//   of the pattern take the background colour, in transparent mode they are
//   left alone.
// - Every call is clipped to the context's clip rectangle, which always lies
//   inside its surface; any int coordinates are accepted (huge ones are
//   clipped exactly, never stepped through pixel by pixel).
// - Selecting a handle returns the previously selected one; an invalid or null
//   handle selects nothing and returns 0. Deleting a selected object is safe:
//   the context keeps drawing with what was selected.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"
#include "platform/surface.h"

struct PlatPoint {
  int x = 0, y = 0;
};

using PlatDC = int32_t;     // 0 = no context
using PlatPen = int32_t;    // 0 = no pen
using PlatBrush = int32_t;  // 0 = no brush
using PlatFont = int32_t;   // 0 = no font

enum PlatPenStyle {
  PLAT_PEN_SOLID = 0,
  PLAT_PEN_DOT = 1,       // 3 on, 3 off (times the width)
  PLAT_PEN_DASH_DOT = 2,  // 9 on, 6 off, 3 on, 6 off (times the width)
  PLAT_PEN_NULL = 3,      // draws nothing
};

enum PlatBkMode { PLAT_TRANSPARENT = 1, PLAT_OPAQUE = 2 };

// Direction of arcs as seen on the screen.
enum PlatArcDirection { PLAT_ARC_COUNTERCLOCKWISE = 1, PLAT_ARC_CLOCKWISE = 2 };

struct PlatPenDef {
  int style = PLAT_PEN_SOLID;
  int width = 1;  // 1 .. 16 pixels
  PlatColor colour = 0;
};

struct PlatBrushDef {
  bool null_brush = false;  // fills nothing
  PlatColor colour = 0;
};

struct PlatFontDef {
  std::string face;  // family name (UTF-8); empty: the backend's UI font
  int height = 12;   // character cell height in pixels
  int weight = 400;  // 400 normal, 700 bold
  bool italic = false;
};

// The state of one device context. The text backends read it to draw on the
// same surface; the system's code changes it only through the calls below.
struct PlatDCState {
  PlatSurface* surface = nullptr;
  PlatRect clip;       // in effect: user_clip (or the whole surface) cut to the surface
  bool clip_set = false;  // false: the clip follows the whole surface
  PlatRect user_clip;  // as last set
  PlatPen pen = 0;
  PlatPenDef pen_def;  // copy of the selected pen
  PlatBrush brush = 0;
  PlatBrushDef brush_def;
  PlatFont font = 0;
  int bk_mode = PLAT_OPAQUE;
  PlatColor bk_colour = plat_rgb(255, 255, 255);
  PlatColor text_colour = plat_rgb(0, 0, 0);
  PlatPoint position;  // current position (move-to, line-to)
  int arc_direction = PLAT_ARC_COUNTERCLOCKWISE;
  int style_pos = 0;  // pixels into the pen's pattern, carried across line-tos
};

// ---- Objects ---------------------------------------------------------------------

// A pen; width below 1 counts as 1, above 16 as 16. An unknown style gives 0.
PlatPen plat_create_pen(int style, int width, PlatColor colour);
PlatBrush plat_create_solid_brush(PlatColor colour);
PlatBrush plat_create_null_brush();
PlatFont plat_create_font(const std::string& face, int height, int weight, bool italic);
// Deleting 0 or an unknown handle does nothing and returns false.
bool plat_delete_pen(PlatPen pen);
bool plat_delete_brush(PlatBrush brush);
bool plat_delete_font(PlatFont font);
// Definitions of live objects (nullptr for an unknown handle).
const PlatPenDef* plat_pen_def(PlatPen pen);
const PlatBrushDef* plat_brush_def(PlatBrush brush);
const PlatFontDef* plat_font_def(PlatFont font);

// ---- Device contexts ---------------------------------------------------------------

// A context drawing on the surface (which must outlive it, or be replaced by
// plat_dc_set_surface first). It starts with a black solid pen of width 1, a
// white brush, no font, opaque background white, black text, the whole surface
// as clip, position (0, 0) and counterclockwise arcs.
PlatDC plat_create_dc(PlatSurface* surface);
bool plat_delete_dc(PlatDC dc);
// Points the context at another surface (or the same one after a resize); a clip
// rectangle set earlier is cut to the new surface.
void plat_dc_set_surface(PlatDC dc, PlatSurface* surface);
// The context's record, nullptr for an unknown handle.
const PlatDCState* plat_dc_state(PlatDC dc);

PlatPen plat_select_pen(PlatDC dc, PlatPen pen);
PlatBrush plat_select_brush(PlatDC dc, PlatBrush brush);
PlatFont plat_select_font(PlatDC dc, PlatFont font);
// Clip to the part of the rectangle on the surface; nullptr: the whole surface.
void plat_set_clip_rect(PlatDC dc, const PlatRect* rect);
PlatRect plat_get_clip_rect(PlatDC dc);
int plat_set_bk_mode(PlatDC dc, int mode);  // returns the old mode; unknown modes are ignored
PlatColor plat_set_bk_colour(PlatDC dc, PlatColor colour);
PlatColor plat_set_text_colour(PlatDC dc, PlatColor colour);
int plat_set_arc_direction(PlatDC dc, int direction);

// ---- Drawing -----------------------------------------------------------------------

// Sets the current position (and restarts the pen's pattern); the old one goes
// to *old when given.
void plat_move_to(PlatDC dc, int x, int y, PlatPoint* old = nullptr);
// Line from the current position to (x, y) without its last pixel; (x, y)
// becomes the current position.
void plat_line_to(PlatDC dc, int x, int y);
// Lines through the points, each without its last pixel, the pattern running
// on; the current position is neither used nor changed.
void plat_polyline(PlatDC dc, const PlatPoint* points, int count);
// Each run of counts[i] points is its own polyline.
void plat_poly_polyline(PlatDC dc, const PlatPoint* points, const int* counts, int runs);
// Filled with the brush (even-odd), then outlined with the pen as a closed
// figure. Fewer than 2 points draw nothing; 2 points only an outline.
void plat_polygon(PlatDC dc, const PlatPoint* points, int count);
// Each run of counts[i] points is its own polygon (filled and outlined apart).
void plat_poly_polygon(PlatDC dc, const PlatPoint* points, const int* counts, int polygons);
// The rectangle [left, right) x [top, bottom) (corners in any order) filled
// with the brush, then its border pixels outlined with the pen.
void plat_rectangle(PlatDC dc, int left, int top, int right, int bottom);
// The rectangle's pixels (right and bottom exclusive) in the brush; an empty
// or inverted rectangle fills nothing. The brush need not be selected.
void plat_fill_rect(PlatDC dc, const PlatRect& rect, PlatBrush brush);
// The same with a plain colour.
void plat_fill_rect_colour(PlatDC dc, const PlatRect& rect, PlatColor colour);
void plat_set_pixel(PlatDC dc, int x, int y, PlatColor colour);
// Colour of a pixel of the context's surface (0 outside it).
PlatColor plat_get_pixel(PlatDC dc, int x, int y);
// An arc of the ellipse inscribed in [left, right) x [top, bottom), from where
// the ray from its centre through (xs, ys) meets it to where the ray through
// (xe, ye) does, in the context's arc direction; equal rays give the whole
// ellipse. Both end pixels are drawn. The pattern starts afresh.
void plat_arc(PlatDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
// Copies the w x h block at (sx, sy) of the source context's surface to (x, y)
// of the destination's, clipped to both surfaces and the destination's clip.
void plat_bit_blt(PlatDC dst, int x, int y, int w, int h, PlatDC src, int sx, int sy);

// ---- Plain surface filling without a context (hot paths, tests) -------------------

// Fills one polygon (even-odd, rules above) into the surface inside clip, which
// must lie inside the surface.
void plat_fill_polygon(PlatSurface* s, const PlatRect& clip, const PlatPoint* points, int count,
                       PlatColor colour);
