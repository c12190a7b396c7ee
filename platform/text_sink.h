// Text on device contexts. The backend linked into the program supplies the
// plat_text_* calls: the Qt backend paints with the UI font on the context's
// surface; the headless backend records every call (platform/headless/
// text_recorder.h) and measures with a fixed cell font. Text is UTF-8 and
// single-line; the context gives font, text colour, background mode and colour
// (opaque: the text's box is filled first) and the clip rectangle.
#pragma once

#include <string>

#include "platform/raster.h"

struct PlatSize {
  int cx = 0, cy = 0;
};

struct PlatTextMetrics {
  int height = 0;   // ascent + descent: one line
  int ascent = 0;   // base line below the top of the line
  int descent = 0;
  int average_char_width = 0;  // of a one-column (ASCII) character
};

// Format bits of plat_draw_text: one horizontal alignment, optionally centred
// vertically (else the line's top is the rectangle's top).
enum : unsigned {
  PLAT_DT_LEFT = 0,
  PLAT_DT_CENTRE = 1,
  PLAT_DT_RIGHT = 2,
  PLAT_DT_VCENTRE = 4,
  PLAT_DT_NOCLIP = 8,  // may draw outside the rectangle (still inside the context's clip)
};

// ---- Supplied by the backend -----------------------------------------------------

// The line with its top-left corner at (x, y).
void plat_text_out(PlatDC dc, int x, int y, const std::string& text);
// The line placed inside the rectangle by the format, cut to the rectangle
// unless PLAT_DT_NOCLIP.
void plat_draw_text(PlatDC dc, const std::string& text, const PlatRect& rect, unsigned format);
// Width and height of the line in the context's font.
PlatSize plat_get_text_extent(PlatDC dc, const std::string& text);
PlatTextMetrics plat_get_text_metrics(PlatDC dc);

// ---- Built on them (platform/status_cell.cpp) --------------------------------------

// Styles of a status cell.
enum : unsigned {
  PLAT_SBT_SUNKEN = 0,          // a value: a sunken frame
  PLAT_SBT_NOBORDERS = 0x0100,  // no frame
  PLAT_SBT_POPOUT = 0x0200,     // a button or caption: a raised frame
  PLAT_SBT_RTLREADING = 0x0400, // no visible effect on these texts
};

// Colours of the cell face, its text and the frame.
constexpr PlatColor kPlatFaceColour = plat_rgb(240, 240, 240);
constexpr PlatColor kPlatFaceText = plat_rgb(0, 0, 0);
constexpr PlatColor kPlatFrameLight = plat_rgb(255, 255, 255);
constexpr PlatColor kPlatFrameShadow = plat_rgb(160, 160, 160);

// A status cell: the face filled, the frame in the style, then the text. The
// text is cut at tab characters: what stands before the first tab is drawn
// left-aligned, the part after it centred, the part after a second tab
// right-aligned, each vertically centred with a transparent background. The
// context's text colour and background mode are restored afterwards.
void plat_draw_status_cell(PlatDC dc, const PlatRect& rect, const std::string& text, unsigned style);
