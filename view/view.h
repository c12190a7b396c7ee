// The work view's records: camera and light, display switches, the fixed cell
// layout of the side panel and status line, and the display colours.
// (Only what the settings reader fills exists so far; the view adds the rest.)
#pragma once

#include "platform/handles.h"

// ---- ViewState and ViewLight ------------------------------------------------------

struct ViewState {
  float azimuth_deg = 315.0f;        // ANGLE-A
  float elevation_deg = 45.0f;       // ANGLE-B
  float home_azimuth_deg = 315.0f;   // as read, for the home view
  float home_elevation_deg = 45.0f;
  double expand_rate = 5.0;          // zoom step of the keyboard zoom (EXPAND RATE)
  int perspective = 1;               // 0 when PERSPECTIVE is OFF
};
extern ViewState view_state;

struct ViewLight {
  double light_azimuth = 0;                 // degrees [0, 360)
  double light_polar = 0;                   // degrees from +Z
  double light_vector[3] = {0.0, 0.0, 1.0}; // unit vector towards the light
};
extern ViewLight view_light;

// ---- DisplayOptions ---------------------------------------------------------------------

struct DisplayOptions {
  int boundary_box = 1;          // drags preview the work box outline
  int basic_axis = 1;            // draw the origin marks
  int tool_display = 1;          // draw the tool figure at the control point
  int mesh_mode = 0;             // wire-frame instead of shaded
  int optimize_drawing = 1;      // thin the displayed grid by optimize_dots
  float optimize_dots = 3.0f;    // target size of a displayed cell (px), at least 1
  int path_while_cutting = 0;
  int path_in_result = 1;
  int construction_points = 0;
  int target_area = 0;           // fit and centre on target_box instead of the work
  double target_box[6] = {};     // min X, Y, Z, max X, Y, Z (mm)
  int position_mode = 0;         // 1: control point in program coordinates
  int point_mode = 0;            // non-zero: picked point in work coordinates
};
extern DisplayOptions display_options;

// ---- PanelLayout and the status line -------------------------------------------------

struct PanelRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // client pixels
};

// Fixed cells of the side panel (140 px wide) and the status line (15 px high).
// Edges that follow the client area (panel bottom, status text right) are 0
// until the first size message sets them.
struct PanelLayout {
  PanelRect panel, caption, control_point;
  PanelRect plus[3], minus[3], position_label[3], position_value[3];
  PanelRect d_code, h_code, workpiece, get, put;
  PanelRect m01, single, define, none, go, esc;
  PanelRect measured_title;
  PanelRect measure_label[12], measure_value[12];  // rows 1..11
  PanelRect work, pitch;
  PanelRect extent_label[6], extent_value[6];
  PanelRect status_label, status_text;
};
extern PanelLayout panel_layout;

enum StatusLineMode {
  STATUS_NO_PROGRAM = 0,
  STATUS_PROGRAM_NAME = 1,
  STATUS_CURRENT_BLOCK = 2,
  STATUS_NOT_CUT = 3,
  STATUS_MESSAGE = 4,
  STATUS_EMPTY = 5,
  STATUS_PICKED_POINT = 6,
};
extern int status_line_mode;  // StatusLineMode

// Sets every fixed cell rectangle of the panel and the status line.
void view_init_panel_layout();

// ---- Colours -----------------------------------------------------------------------------

// The 24 display colours, in the order that both colour sets keep them.
enum ColourIndex {
  COLOUR_PEN0 = 0,  // pen_colour[0..7]: the uncut work, then pens 1 to 7
  COLOUR_UP_CUT = 8,
  COLOUR_DOWN_CUT,
  COLOUR_VERTICAL_CUT,
  COLOUR_PENKI,
  COLOUR_WORK2,
  COLOUR_TOOL_TOP,
  COLOUR_TOOL_SIDE,
  COLOUR_ARBOR,
  COLOUR_ATTACHMENT,
  COLOUR_TOP_PATH,
  COLOUR_CONTROL_PATH,
  COLOUR_CUT_PATH,
  COLOUR_CONSTRUCTION,
  COLOUR_PLUS,
  COLOUR_MINUS,
  COLOUR_BACKGROUND,
  COLOUR_COUNT  // 24
};

struct ColorSet {
  PlatColor pen_colour[8] = {plat_rgb(127, 127, 255), plat_rgb(0, 255, 0),   plat_rgb(255, 255, 0),
                             plat_rgb(192, 192, 192), plat_rgb(191, 191, 0), plat_rgb(191, 0, 191),
                             plat_rgb(0, 191, 191),   plat_rgb(255, 0, 127)};
  PlatColor up_cut = plat_rgb(106, 181, 181);
  PlatColor down_cut = plat_rgb(0, 127, 255);
  PlatColor vertical_cut = plat_rgb(127, 0, 255);
  PlatColor penki = plat_rgb(255, 127, 0);
  PlatColor work2 = plat_rgb(255, 128, 255);
  PlatColor tool_top = plat_rgb(255, 0, 128);
  PlatColor tool_side = plat_rgb(128, 128, 192);
  PlatColor arbor = plat_rgb(0, 128, 0);
  PlatColor attachment = plat_rgb(0, 128, 128);
  PlatColor top_path = plat_rgb(255, 0, 0);
  PlatColor control_path = plat_rgb(255, 128, 0);
  PlatColor cut_path = plat_rgb(255, 0, 255);
  PlatColor construction = plat_rgb(255, 255, 0);
  PlatColor plus = plat_rgb(255, 255, 0);
  PlatColor minus = plat_rgb(255, 0, 0);
  PlatColor background = plat_rgb(255, 255, 255);
  int colour_mode = 0;          // 0 pen colours, 1 cut-direction colours
  int tool_top_specified = 1;   // 1: tool top in tool_top, 0: in the current tool's pen colour
  int discoloration_on = 0;     // the WORK2 band is shown
  float discoloration_upper = 0, discoloration_lower = 0;  // mm
};
extern ColorSet color_set;

// The working copy of the 24 colours (colour dialog, colour-scheme files).
struct EditedColours {
  PlatColor pen_colour[8] = {};
  PlatColor up_cut = 0, down_cut = 0, vertical_cut = 0, penki = 0, work2 = 0;
  PlatColor tool_top = 0, tool_side = 0, arbor = 0, attachment = 0;
  PlatColor top_path = 0, control_path = 0, cut_path = 0, construction = 0;
  PlatColor plus = 0, minus = 0, background = 0;
};
extern EditedColours edited_colours;

// The colour of one ColourIndex in either set (both keep the same field names).
template <class Set>
PlatColor* view_colour_slot(Set* s, int index) {
  if (index >= COLOUR_PEN0 && index < COLOUR_UP_CUT) return &s->pen_colour[index];
  switch (index) {
    case COLOUR_UP_CUT: return &s->up_cut;
    case COLOUR_DOWN_CUT: return &s->down_cut;
    case COLOUR_VERTICAL_CUT: return &s->vertical_cut;
    case COLOUR_PENKI: return &s->penki;
    case COLOUR_WORK2: return &s->work2;
    case COLOUR_TOOL_TOP: return &s->tool_top;
    case COLOUR_TOOL_SIDE: return &s->tool_side;
    case COLOUR_ARBOR: return &s->arbor;
    case COLOUR_ATTACHMENT: return &s->attachment;
    case COLOUR_TOP_PATH: return &s->top_path;
    case COLOUR_CONTROL_PATH: return &s->control_path;
    case COLOUR_CUT_PATH: return &s->cut_path;
    case COLOUR_CONSTRUCTION: return &s->construction;
    case COLOUR_PLUS: return &s->plus;
    case COLOUR_MINUS: return &s->minus;
    default: return &s->background;
  }
}

// Copies the 24 live colours into edited_colours.
void app_snapshot_colors();
// Copies the 24 edited colours into the live set without touching any object.
void app_restore_colors();
