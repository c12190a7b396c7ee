// The dialogs that pick or edit colours: the colour scheme (on the snapshot
// of the live colours), the pen to strip, the emphasis colour and the
// discoloration band.
#include <cmath>

#include "config/state.h"
#include "app/dialogs/dlg_options.h"
#include "platform/colour_dialog.h"
#include "platform/numbers.h"
#include "platform/raster.h"
#include "view/gdi.h"
#include "view/view.h"

namespace {

// Buttons and swatches of pens 1 to 7, in pen order.
const int pen_buttons[7] = {1020, 1021, 1022, 1047, 1044, 1045, 1046};
// Paired with pen_buttons by index: index 3 joins button 1047 and swatch 1040 as pen 4. The ids do
// not follow pen order throughout, so pen_of searches the lists instead of calculating.
const int pen_swatches[7] = {1030, 1031, 1032, 1040, 1041, 1042, 1043};

// One colour of the scheme. Its button and its swatch both open the chooser for the same slot, and
// the english text becomes the button's label.
struct ColourRow {
  int button, swatch, colour;  // colour: ColourIndex
  const char* english;
};
// Labelling, painting and click handling all run over this table. The length is written out, so a
// new row needs the count raised too, while a count larger than the list would leave zero-filled
// rows with a null label.
const ColourRow colour_rows[24] = {
    {1023, 1027, COLOUR_PEN0, "<- Work(&W)"},
    {1020, 1030, COLOUR_PEN0 + 1, "<- Pen1(&1)"},
    {1021, 1031, COLOUR_PEN0 + 2, "<- Pen2(&2)"},
    {1022, 1032, COLOUR_PEN0 + 3, "<- Pen3(&3)"},
    {1047, 1040, COLOUR_PEN0 + 4, "<- Pen4(&4)"},
    {1044, 1041, COLOUR_PEN0 + 5, "<- Pen5(&5)"},
    {1045, 1042, COLOUR_PEN0 + 6, "<- Pen6(&6)"},
    {1046, 1043, COLOUR_PEN0 + 7, "<- Pen7(&7)"},
    {1038, 1035, COLOUR_UP_CUT, "<- Up-Cut(&U)"},
    {1039, 1036, COLOUR_DOWN_CUT, "<- Down-Cut(&D)"},
    {1037, 1034, COLOUR_VERTICAL_CUT, "<- Vertical-Cut(&V)"},
    {1025, 1029, COLOUR_PENKI, "<- Penki(&P)"},
    {1049, 1048, COLOUR_TOOL_TOP, "<- Tool-Top(&T)"},
    {1053, 1052, COLOUR_TOOL_SIDE, "<- Tool-Side(&S)"},
    {1051, 1050, COLOUR_ARBOR, "<- Arbor(&H)"},
    {1055, 1054, COLOUR_ATTACHMENT, "<- Attachment(&A)"},
    {1061, 1059, COLOUR_TOP_PATH, "<- Top Path(&I)"},
    {1063, 1062, COLOUR_CONTROL_PATH, "<- Control Path(&J)"},
    {1065, 1064, COLOUR_CUT_PATH, "<- Cut Path(&K)"},
    {1067, 1066, COLOUR_CONSTRUCTION, "<- Construction(&C)"},
    {1058, 1056, COLOUR_PLUS, "<- PLUS(&+)"},
    {1060, 1057, COLOUR_MINUS, "<- MINUS(&-)"},
    {1026, 1033, COLOUR_BACKGROUND, "<- Background(&B)"},
    {1024, 1028, COLOUR_WORK2, "<- Changing(&C)"},
};

int tool_top_mode_copy = 1;  // tool_top_specified while the colour dialog is open

// The pen (1..7) of a button or swatch id of the pen rows, else 0.
int pen_of(int id) {
  // Id 1045 is found at index 5 and gives pen 6. No pen has the number 0, so callers can test the
  // result directly.
  for (int i = 0; i < 7; ++i)
    if (pen_buttons[i] == id || pen_swatches[i] == id) return i + 1;
  return 0;
}

// The swatches show their colours: the rows of the colour dialog from the
// working copy, the pen rows from the live pen colours (and 1029 the paint).
void paint_colour_swatches(PlatWindow d) {
  for (const ColourRow& row : colour_rows)
    plat_dlg_set_fill(d, row.swatch, static_cast<int32_t>(*cfg_colour_slot(&edited_colours, row.colour)));
}
void paint_pen_swatches(PlatWindow d) {
  // The swatch list starts at index 0 for pen 1, while pen_colour is indexed by the pen number
  // itself, hence i + 1.
  for (int i = 0; i < 7; ++i) plat_dlg_set_fill(d, pen_swatches[i], static_cast<int32_t>(color_set.pen_colour[i + 1]));
  plat_dlg_set_fill(d, 1029, static_cast<int32_t>(color_set.penki));
}

void pen_labels(PlatWindow d) {
  static const char* const english[7] = {"Pen1(&1)", "Pen2(&2)", "Pen3(&3)", "Pen4(&4)",
                                         "Pen5(&5)", "Pen6(&6)", "Pen7(&7)"};
  for (int i = 0; i < 7; ++i) dlg_label(d, pen_buttons[i], english[i]);
}

// The emphasis buttons: exactly one is ticked.
void emphasis_show(PlatWindow d, int code) {
  // Each call sets all the buttons, which clears the tick of the former choice. Code 99 equals
  // none of 1 to 7, so the pens stay clear and 1025 is ticked.
  for (int i = 0; i < 7; ++i) plat_check_dlg_button(d, pen_buttons[i], code == i + 1);
  plat_check_dlg_button(d, 1025, code == 99);
}

// The choice while the emphasis dialog is open; emphasis_code takes it on OK, so Cancel leaves the
// live code alone.
int emphasis_selected_code = 1;

// Just the on flag needs a working copy, because the two levels stay in their edit fields until OK
// reads them.
struct DiscolorationCopy {
  int on = 0;
} discolour_copy;

void discolour_enable(PlatWindow d) {
  // The level fields and the buttons that fill them follow the mode flag. Check box 1017 is left
  // out, or the mode could not be switched on again.
  for (int id : {1018, 1019, 1170, 1169}) plat_enable_dlg_item(d, id, discolour_copy.on != 0);
}

}  // namespace

// Hands the choice back in strip_pen_choice, 1 to 7 for a pen or 8 for all, together with the
// dialog result 1. Cancel ends with 0 and leaves the former choice standing.
intptr_t dlg_clear_penki_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Clear Penki");
    pen_labels(d);
    dlg_label(d, 1024, "Clear All(&A)");
    dlg_label(d, PLAT_IDCANCEL, "Cancel");
    paint_pen_swatches(d);
    return 1;
  }
  if (msg != PLAT_WM_COMMAND) return 0;
  const int id = dlg_command_id(wparam);
  // A click on a pen's button or swatch is the whole answer: the choice is stored before the
  // dialog closes, with no OK step.
  if (const int pen = pen_of(id)) {
    strip_pen_choice = pen;
    dlg_finish(d, 1);
  } else if (id == 1024) {
    strip_pen_choice = 8;
    dlg_finish(d, 1);
  } else if (id == PLAT_IDCANCEL) {
    dlg_finish(d, 0);
  }
  return 1;
}

intptr_t dlg_emphasis_color_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Emphasis Pen or Penki Color");
    pen_labels(d);
    dlg_label(d, 1025, "Penki(&P)");
    dlg_label(d, 1340, "Width : ");
    // A code other than 1 to 7 or 99 opens as pen 1, so that one button is ticked. A stored 0
    // would thus become 1 if the user just pressed OK.
    emphasis_selected_code = (emphasis_code >= 1 && emphasis_code <= 7) || emphasis_code == 99 ? emphasis_code : 1;
    emphasis_show(d, emphasis_selected_code);
    paint_pen_swatches(d);
    app_set_dialog_number(d, 1341, "%8.3f", emphasis_width);
    return 1;
  }
  if (msg != PLAT_WM_COMMAND) return 0;
  const int id = dlg_command_id(wparam);
  if (const int pen = pen_of(id)) {
    emphasis_selected_code = pen;
    emphasis_show(d, pen);
  } else if (id == 1025 || id == 1029) {
    emphasis_selected_code = 99;
    emphasis_show(d, 99);
  } else if (id == PLAT_IDOK) {
    // A refused number returns before either live value is written and keeps the dialog open, so
    // code and width change together or not at all.
    if (!dlg_numbers_ok(d, {1341})) return 1;
    emphasis_code = emphasis_selected_code;
    emphasis_width = app_get_dialog_number(d, 1341);
    dlg_finish(d, 1);
  } else if (id == PLAT_IDCANCEL) {
    dlg_finish(d, 0);
  }
  return 1;
}

intptr_t dlg_color_settings_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Setting of Color");
    // The snapshot has to come before the swatches are painted, since they read edited_colours.
    cfg_snapshot_colours();
    for (const ColourRow& row : colour_rows) dlg_label(d, row.button, row.english);
    dlg_label(d, 1351, "Tool-Top is painted in Pen-color");
    dlg_label(d, PLAT_IDCANCEL, "Cancel");
    tool_top_mode_copy = color_set.tool_top_specified ? 1 : 0;
    // The box states the opposite of the flag: ticked means the pen colour, which is
    // tool_top_specified 0. The same inversion is applied when the box is clicked.
    plat_check_dlg_button(d, 1351, tool_top_mode_copy ? 0 : 1);
    plat_enable_dlg_item(d, 1049, tool_top_mode_copy != 0);
    paint_colour_swatches(d);
    return 1;
  }
  if (msg != PLAT_WM_COMMAND) return 0;
  const int id = dlg_command_id(wparam);
  for (const ColourRow& row : colour_rows) {
    if (row.button != id && row.swatch != id) continue;
    // Disabling button 1049 does not disable swatch 1048, whose id reaches the same row, so the
    // click has to be refused here as well.
    if (row.colour == COLOUR_TOOL_TOP && !tool_top_mode_copy) return 1;
    PlatColor* slot = cfg_colour_slot(&edited_colours, row.colour);
    // The chooser works on a local copy, and the slot is written when it reports a choice;
    // cancelling it keeps the earlier colour.
    PlatColor c = *slot;
    if (plat_choose_colour(d, &c, colour_custom)) {
      *slot = c;
      plat_dlg_set_fill(d, row.swatch, static_cast<int32_t>(c));
      plat_invalidate(d, nullptr);
    }
    return 1;
  }
  if (id == 1351) {
    tool_top_mode_copy = plat_is_dlg_button_checked(d, 1351) ? 0 : 1;
    plat_enable_dlg_item(d, 1049, tool_top_mode_copy != 0);
  } else if (id == PLAT_IDOK) {
    // Any non-zero flag counts as set, so it is reduced to 0 or 1 before the comparison; a stored
    // 2 against a copy of 1 is no change.
    const bool mode_changed = tool_top_mode_copy != (color_set.tool_top_specified ? 1 : 0);
    // The edited colours go live before the tool-top colour is asked for below, so the new pen is
    // made from the new scheme.
    view_apply_colour_changes();
    if (mode_changed) {
      color_set.tool_top_specified = tool_top_mode_copy;
      // The tool-top pen in the tool-top colour, or in the current tool's pen colour.
      gdi_objects.tool_top_pen_colour = view_tool_top_colour();
      // The old pen is deleted while its handle is still held; overwriting the handle first would
      // leak the pen.
      plat_delete_pen(gdi_objects.tool_top_pen);
      gdi_objects.tool_top_pen = plat_create_pen(PLAT_PEN_SOLID, 1, gdi_objects.tool_top_pen_colour);
    }
    dlg_finish(d, 1);
  } else if (id == PLAT_IDCANCEL) {
    dlg_finish(d, 0);  // the snapshot is simply not applied
  }
  return 1;
}

intptr_t dlg_discoloration_region_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Discoloration Region in Work");
    dlg_label(d, 1017, "Discoloration Mode");
    dlg_label(d, 1003, "Upper Level");
    dlg_label(d, 1004, "Lower Level");
    dlg_label(d, 1170, "from Measured Data");
    dlg_label(d, 1169, "from Measured Data");
    discolour_copy.on = color_set.discoloration_on ? 1 : 0;
    plat_check_dlg_button(d, 1017, discolour_copy.on);
    // Both levels are filled in even when the mode is off, so the disabled fields still show the
    // stored band.
    app_set_dialog_number(d, 1018, "%9.3f", color_set.discoloration_upper);
    app_set_dialog_number(d, 1019, "%9.3f", color_set.discoloration_lower);
    discolour_enable(d);
    return 1;
  }
  if (msg != PLAT_WM_COMMAND) return 0;
  switch (dlg_command_id(wparam)) {
    case 1017:
      discolour_copy.on = plat_is_dlg_button_checked(d, 1017) ? 1 : 0;
      discolour_enable(d);
      break;
    // Puts the third coordinate of the picked point into the upper level field; 1169 does the same
    // for the lower one. The live band stays unchanged until OK.
    case 1170: app_set_dialog_number(d, 1018, "%9.3f", measure_state.picked_point[2]); break;
    case 1169: app_set_dialog_number(d, 1019, "%9.3f", measure_state.picked_point[2]); break;
    case PLAT_IDOK: {
      // Both numbers are checked before the first write, so a refused entry leaves the flag and
      // the band as they were and the dialog open.
      if (!dlg_numbers_ok(d, {1018, 1019})) break;
      color_set.discoloration_on = discolour_copy.on;
      color_set.discoloration_upper = plat_double_to_float(app_get_dialog_number(d, 1018));
      color_set.discoloration_lower = plat_double_to_float(app_get_dialog_number(d, 1019));
      dlg_finish(d, 1);
      break;
    }
    case PLAT_IDCANCEL: dlg_finish(d, 0); break;
    default: break;
  }
  return 1;
}
