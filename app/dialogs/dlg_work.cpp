// The work definition dialogs. Both show the definition pitch with its
// "Detail" button and the control point that a new work starts with.
#include "app/dialogs/dlg_work.h"

#include "config/state.h"
#include "app/dialogs/dlg_fields.h"
#include "app/dialogs/dlg_options.h"
#include "config/settings.h"
#include "platform/dialog.h"
#include "platform/ini.h"
#include "platform/numbers.h"
#include "platform/window.h"
#include "resources/dialogs_work.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {

// Lets the user define the work in two ways, by its two box corners or by a side and three values
// for each axis. Both dialogs share the pitch edit, the "Detail" button and the control point
// controls, which reach the live settings through a ControlPointRefs. Box corners, sides, axis
// values and the typed pitch are stored only at OK, after the number check. A control point
// choice, a point set through dialog 155 and changes made in dialog 139 take effect at once and
// stay after Cancel. Those two dialogs are opened by number from inside these.
enum {
  ID_PITCH = 140,
  ID_DETAIL = 1350,
  ID_CP_BOX_TOP = 1242,
  ID_CP_CURRENT = 1243,
  ID_CP_SPECIFY = 1244,
  ID_CP_SET = 1245,
  ID_CP_TEXT = 1246,
};

// Where a dialog keeps its control-point choice: both define dialogs edit the
// define pair ([Define] NEW CONTROL POINT, SPECIFIED POINT); the loads have
// their own pair.
struct ControlPointRefs {
  // Holds the offset of the chosen radio button from ID_CP_BOX_TOP, 0 to 2.
  int* mode;
  // Points to three coordinates, not to a single value.
  double* point;
  const char* key;  // [Define] key of the point
};

// The pointers lead into define_settings, so writes through them change the live settings without
// waiting for OK.
ControlPointRefs two_points_refs() {
  return {&define_settings.new_control_point, define_settings.specified_point, "SPECIFIED POINT"};
}
ControlPointRefs origin_refs() {
  return {&define_settings.new_control_point, define_settings.specified_point, "SPECIFIED POINT"};
}

const DlgLabel control_point_labels[] = {{ID_DETAIL, "Detail"}, {ID_CP_SET, "Control Point"}, {2, "Cancel"}};

void show_pitch(PlatWindow d) {
  app_set_dialog_number(d, ID_PITCH, "%5.3f", pitch_settings.edit_pitch);
  // With automatic pitch on, the value is shown but cannot be typed over.
  plat_enable_dlg_item(d, ID_PITCH, pitch_settings.auto_pitch == 0);
}

void show_point(PlatWindow d, const double* p) {
  plat_set_dlg_item_text(d, ID_CP_TEXT, plat_format("( %.3f, %.3f, %.3f )", p[0], p[1], p[2]));
}

void init_control_point(PlatWindow d, const ControlPointRefs& refs) {
  show_pitch(d);
  int mode = *refs.mode;
  // A stored mode out of range is shown as box top, but the setting itself changes only when a
  // button is clicked. Mode 1 checks button 1243.
  if (mode < CONTROL_BOX_TOP || mode > CONTROL_SPECIFY) mode = CONTROL_BOX_TOP;
  plat_check_radio_button(d, ID_CP_BOX_TOP, ID_CP_SPECIFY, ID_CP_BOX_TOP + mode);
  show_point(d, refs.point);
}

// The main window's pitch cell shows the work pitch.
void repaint_pitch_cell() {
  // The flag is set before the window is invalidated, so the paint that follows finds it. The null
  // rectangle covers the whole window.
  redraw_flags.panel_dirty = 1;
  if (app_state.main_window) plat_invalidate(app_state.main_window, nullptr);
}

void on_detail(PlatWindow d) {
  // Dialog 139 stores its values in pitch_settings itself; the result only says whether OK was
  // pressed.
  if (app_run_modal_dialog(d, 139)) {
    const double pitch = pitch_settings.edit_pitch;
    // A work that exists keeps its pitch until it is defined again.
    if (work_grid.state == WORK_NONE && pitch > 0) {
      // cell_area is derived from the pitch and must change with it: 0.5 gives 0.25. The current
      // tool is then selected again under its own number, because cut_select_tool takes the pitch
      // as well.
      work_grid.pitch = pitch;
      work_grid.cell_area = pitch * pitch;
      cut_select_tool(current_tool.number, 0, pitch);
    }
    // Replaces a pitch typed here but not yet confirmed, and greys or opens the edit to suit
    // auto_pitch.
    show_pitch(d);
  }
  // Runs after Cancel too, since dialog 139 may already have switched automatic pitch.
  repaint_pitch_cell();
}

void on_set_point(PlatWindow d, const ControlPointRefs& refs) {
  // control_point_edit carries the point to dialog 155 and back. After Cancel the function returns
  // before the copy back, so the old point stays.
  for (int k = 0; k < 3; ++k) control_point_edit[k] = refs.point[k];
  if (!app_run_modal_dialog(d, 155)) return;
  for (int k = 0; k < 3; ++k) refs.point[k] = control_point_edit[k];
  const std::string text = plat_format("(%.3f,%.3f,%.3f)", refs.point[0], refs.point[1], refs.point[2]);
  plat_set_dlg_item_text(d, ID_CP_TEXT, text);
  // Saved at once, so cancelling the define dialog later does not take the point back. The text
  // has three decimals while the point in memory keeps its full value: 1.2346 is written as 1.235.
  // Without an INI path the point lasts only in memory.
  if (!app_state.ini_path.empty()) plat_ini_set_string(app_state.ini_path, "Define", refs.key, text);
}

// The commands shared by both dialogs; 1 when handled.
int control_point_command(PlatWindow d, int id, const ControlPointRefs& refs) {
  switch (id) {
    case ID_DETAIL: on_detail(d); return 1;
    case ID_CP_SET: on_set_point(d, refs); return 1;
    // The offset from the first button is the mode, so 1244 stores 2.
    case ID_CP_BOX_TOP: case ID_CP_CURRENT: case ID_CP_SPECIFY:
      *refs.mode = id - ID_CP_BOX_TOP;
      return 1;
    default: return 0;
  }
}

// ---- 148 ----------------------------------------------------------------------------

const int box_items[6] = {142, 143, 144, 145, 146, 147};

// ---- 275 ----------------------------------------------------------------------------

const int side_first[3] = {1354, 1364, 1374};  // the -1 button of each axis
// Indexed by axis, then by value, in the same layout as place.value.
const int value_items[3][3] = {{1358, 1360, 1362}, {1368, 1370, 1372}, {1378, 1380, 1382}};
// Holds -1, 0 or 1 per axis until OK. It has to outlive a call, because each click arrives as a
// separate message.
int side_copy[3] = {};

}  // namespace

intptr_t dlg_define_work_two_points_proc(PlatWindow d, uint32_t message, uintptr_t wparam, intptr_t) {
  const ControlPointRefs refs = two_points_refs();
  if (message == PLAT_WM_INITDIALOG) {
    dlg_opened(d);
    dlg_apply_english(d, "Define Work by 2-Points", control_point_labels, 3);
    for (int k = 0; k < 3; ++k) {
      // The first three edits hold the minimum corner and the next three the maximum, so axis k
      // uses items k and k + 3.
      app_set_dialog_number(d, box_items[k], "%8.3f", work_grid.box_min[k]);
      app_set_dialog_number(d, box_items[k + 3], "%8.3f", work_grid.box_max[k]);
    }
    init_control_point(d, refs);
    return 1;
  }
  if (message != PLAT_WM_COMMAND) return 0;
  const int id = plat_loword(wparam);
  if (id == PLAT_IDOK) {
    const int items[7] = {142, 143, 144, 145, 146, 147, ID_PITCH};
    // A failed check keeps the dialog open with no corner stored. The pitch is checked and stored
    // even while its edit is greyed.
    if (!dlg_check_numbers(d, items, 7)) return 1;
    for (int k = 0; k < 3; ++k) {
      work_grid.box_min[k] = app_get_dialog_number(d, box_items[k]);
      work_grid.box_max[k] = app_get_dialog_number(d, box_items[k + 3]);
    }
    pitch_settings.edit_pitch = app_get_dialog_number(d, ID_PITCH);
    plat_end_dialog(d, 1);
    return 1;
  }
  if (id == PLAT_IDCANCEL) {
    plat_end_dialog(d, 0);
    return 1;
  }
  return control_point_command(d, id, refs);
}

intptr_t dlg_define_work_origin_proc(PlatWindow d, uint32_t message, uintptr_t wparam, intptr_t) {
  const ControlPointRefs refs = origin_refs();
  WorkPlacement& place = model_file_settings.placement;
  if (message == PLAT_WM_INITDIALOG) {
    dlg_opened(d);
    static const DlgLabel labels[] = {
        {1354, "Left"},  {1355, "Center"}, {1356, "Right"}, {1364, "Front"},  {1365, "Center"}, {1366, "Back"},
        {1374, "Bottom"}, {1375, "Center"}, {1376, "Top"}, {ID_DETAIL, "Detail"}, {ID_CP_SET, "Control Point"},
        {2, "Cancel"}};
    dlg_apply_english(d, "Define Work by Origin Point", labels, static_cast<int>(sizeof labels / sizeof labels[0]));
    for (int a = 0; a < 3; ++a) {
      // A side outside -1 to 1 would check a button of no axis or of the wrong one, so it falls
      // back to -1.
      side_copy[a] = place.side[a] < -1 || place.side[a] > 1 ? -1 : place.side[a];
      // Side 0 on the second axis checks 1364 + 0 + 1 = 1365, its "Center" button.
      plat_check_radio_button(d, side_first[a], side_first[a] + 2, side_first[a] + side_copy[a] + 1);
      for (int v = 0; v < 3; ++v) app_set_dialog_number(d, value_items[a][v], "%8.3f", place.value[a][v]);
    }
    init_control_point(d, refs);
    return 1;
  }
  if (message != PLAT_WM_COMMAND) return 0;
  const int id = plat_loword(wparam);
  for (int a = 0; a < 3; ++a) {
    // The reverse of the opening step: 1366 gives 1366 - 1364 - 1 = 1, "Back".
    if (id >= side_first[a] && id <= side_first[a] + 2) {
      side_copy[a] = id - side_first[a] - 1;
      return 1;
    }
  }
  if (id == PLAT_IDOK) {
    int items[10];
    for (int a = 0; a < 3; ++a)
      for (int v = 0; v < 3; ++v) items[a * 3 + v] = value_items[a][v];
    // Follows the nine axis values, which fill places 0 to 8 as a * 3 + v; axis 2, value 1 is
    // place 7.
    items[9] = ID_PITCH;
    if (!dlg_check_numbers(d, items, 10)) return 1;
    for (int a = 0; a < 3; ++a) {
      // Sides reach the placement only here, together with the values, so Cancel drops both.
      place.side[a] = side_copy[a];
      for (int v = 0; v < 3; ++v) place.value[a][v] = app_get_dialog_number(d, value_items[a][v]);
    }
    pitch_settings.edit_pitch = app_get_dialog_number(d, ID_PITCH);
    plat_end_dialog(d, 1);
    return 1;
  }
  if (id == PLAT_IDCANCEL) {
    plat_end_dialog(d, 0);
    return 1;
  }
  return control_point_command(d, id, refs);
}

void dlg_register_work_dialogs() {
  // As with the option dialogs, any result but 1 counts as not confirmed.
  dlg_register_modal(148, [](PlatWindow owner) {
    return plat_dialog_box(&res_define_two_points_dialog, owner, dlg_define_work_two_points_proc) == 1 ? 1 : 0;
  });
  dlg_register_modal(275, [](PlatWindow owner) {
    return plat_dialog_box(&res_define_origin_dialog, owner, dlg_define_work_origin_proc) == 1 ? 1 : 0;
  });
}
