// The display's switches and colours as the settings file and the colour
// dialogs set them: what is drawn (DisplayOptions), the 24 display colours
// (ColorSet) with their working copy (EditedColours), and what the settings
// say about the camera and the light (ViewSettings, taken into the view by
// view_apply_settings).
#pragma once

#include "platform/handles.h"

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
  int difference_display = 0;    // 1: the paint handler draws difference strokes
  int difference_side = 1;       // 1 both sides, 2 only where the work is above, 3 only where below
};
extern DisplayOptions display_options;

// ---- ViewSettings ---------------------------------------------------------------------

// What [Define] says about the camera and the light.
struct ViewSettings {
  float azimuth_deg = 315.0f;   // ANGLE-A
  float elevation_deg = 45.0f;  // ANGLE-B
  double expand_rate = 5.0;     // EXPAND RATE
  int perspective = 1;          // 0 when PERSPECTIVE is OFF
  double light_vector[3] = {0.0, 0.0, 1.0};  // LIGHT VECTOR as a unit vector
  double light_azimuth = 0;     // its angles (degrees)
  double light_polar = 0;
};
extern ViewSettings view_settings;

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
PlatColor* cfg_colour_slot(Set* s, int index) {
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
void cfg_snapshot_colours();
// Copies the 24 edited colours into the live set without touching any object.
void cfg_restore_colours();
