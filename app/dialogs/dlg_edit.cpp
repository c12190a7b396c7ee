// The work edit dialogs: each sets the parameters of an edit that its command
// then carries out. Radio buttons work on a copy that OK stores, unless a
// dialog's notes say otherwise.
#include "app/dialogs/dlg_edit.h"

#include <cmath>

#include "config/state.h"
#include "app/dialogs/dlg_fields.h"
#include "app/dialogs/dlg_file.h"
#include "config/startup_options.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/window.h"
#include "resources/dialogs_work.h"
#include "work/grid_edit.h"
#include "work/work.h"

// The offset dialog writes both switches as soon as their boxes are clicked, so a Cancel does not
// bring the earlier values back, unlike the kind and the amount.
int offset_painted_only = 0;
int offset_beyond_boundary = 0;

// The tens digit is the direction (0 normal, 1 Z, 2 horizontal) and the units digit the scope (1
// whole work, 2 painted only, 3 beyond the boundary). A horizontal offset with both switches on
// gives 10 * 2 + 3 = 23, while Z with both on gives 12. A kind outside the three gives 0.
int dlg_work_offset_mode() {
  int direction = 0;
  switch (offset_job.kind) {
    case OFFSET_KIND_NORMAL: direction = 0; break;
    case OFFSET_KIND_Z: direction = 1; break;
    case OFFSET_KIND_HORIZONTAL: direction = 2; break;
    default: return 0;
  }
  int scope = 1;
  if (offset_painted_only) scope = offset_beyond_boundary && offset_job.kind != OFFSET_KIND_Z ? 3 : 2;
  return 10 * direction + scope;
}

namespace {

// Works on a real array only; with a pointer the division would give a wrong count.
#define COUNT(a) static_cast<int>(sizeof(a) / sizeof((a)[0]))

// Last step of each dialog procedure here. Cancel ends the dialog with 0, which the registered
// runner passes on as "not OK"; any other id returns 0, so the message counts as not handled.
int end_on_cancel(PlatWindow d, int id) {
  if (id != PLAT_IDCANCEL) return 0;
  plat_end_dialog(d, 0);
  return 1;
}

// ---- 223 Rotation and Mirror ---------------------------------------------------------

const int rotate_items[5] = {1040, 1041, 1042, 1038, 1039};  // modes 1..5
int rotate_copy = ROTATE_90;

// ---- 224 Move ----------------------------------------------------------------------------

const int shift_items[3] = {1045, 1046, 1047};
// Listed in the order x, y, z, which is not the order of the ids: 1050 is y and 1049 is z. The
// loops pair these entries by index with the corner and position arrays, so sorting them would
// swap two coordinates.
const int position_items[3] = {1048, 1050, 1049};
int move_kind_before = 1;

// Reads the stored kind rather than a copy, so the kind must be set before the call. Kind 1 opens
// the shift fields, kind 2 the position fields.
void enable_move_fields(PlatWindow d) {
  for (int k = 0; k < 3; ++k) {
    plat_enable_dlg_item(d, shift_items[k], move_work_options.kind == 1);
    plat_enable_dlg_item(d, position_items[k], move_work_options.kind == 2);
  }
}

// ---- 235 Rotary Method -------------------------------------------------------------------

const int axis_items[3] = {1141, 1142, 1143};
// The index is the axis number as well as the coordinate, which enable_centre_fields relies on. Id
// 1148 is left out because it is the angle field.
const int centre_items[3] = {1146, 1147, 1149};
int axis_copy = 0;

// Load filters 2 to 5 offer the third axis, for example; 1 and 6 do not.
bool z_axis_offered() { return !(work_load_filter == 1 || work_load_filter > 5); }

// Greys the centre coordinate along the chosen axis, since a turn about an axis does not depend on
// it. The greyed field keeps its number, and OK still checks and stores it.
void enable_centre_fields(PlatWindow d) {
  for (int k = 0; k < 3; ++k) plat_enable_dlg_item(d, centre_items[k], k != axis_copy);
}

// ---- 159 Reverse Setting ------------------------------------------------------------------

int direction_copy = 1;
// Same order as keep_items: paint, pen, direction.
int keep_copy[3] = {};
const int keep_items[3] = {1330, 1331, 1332};

// ---- 201 Offset ----------------------------------------------------------------------------

int offset_kind_copy = OFFSET_KIND_Z;

// Combines the live painted switch with the copied kind, so it must be called after either
// changes. Choosing Z only greys the box and leaves its switch set; dlg_work_offset_mode ignores
// the switch for Z.
void enable_boundary(PlatWindow d) {
  plat_enable_dlg_item(d, 1265, offset_painted_only && offset_kind_copy != OFFSET_KIND_Z);
}

// ---- 216 XYZ-Cut -----------------------------------------------------------------------------

struct CutLimit {
  // Control ids of one limit: its check box, its number field and its scroll bar.
  int check, edit, scroll;
  // Pointers to members let the same functions serve all four limits of the settings record.
  double XyzCutSettings::*value;
  int32_t XyzCutSettings::*on;
  bool is_max;  // x_max / y_max
  bool is_x;
};
// snap_limits walks this order, so a maximum is tested against the stored minimum first, and the
// minimum is then tested against the maximum just snapped.
const CutLimit limits[4] = {
    {1255, 1016, 1253, &XyzCutSettings::x_max, &XyzCutSettings::x_max_on, true, true},
    {1256, 1018, 1254, &XyzCutSettings::y_max, &XyzCutSettings::y_max_on, true, false},
    {1257, 1015, 1251, &XyzCutSettings::x_min, &XyzCutSettings::x_min_on, false, true},
    {1258, 1017, 1252, &XyzCutSettings::y_min, &XyzCutSettings::y_min_on, false, false},
};

// The work's own bound of a limit: the last node for a maximum, the first for a minimum.
double work_bound(const CutLimit& l) {
  if (l.is_max) return l.is_x ? work_grid.max_x : work_grid.max_y;
  return l.is_x ? work_grid.origin_x : work_grid.origin_y;
}
// Snapping counts nodes from here for maxima too, so both limits of an axis fall on the same grid.
double first_node(const CutLimit& l) { return l.is_x ? work_grid.origin_x : work_grid.origin_y; }
// The opposite limit of the same axis.
double opposite(const CutLimit& l) {
  const XyzCutSettings& s = xyz_cut_settings;
  if (l.is_x) return l.is_max ? s.x_min : s.x_max;
  return l.is_max ? s.y_min : s.y_max;
}

// Keeps a limit inside the work, one pitch away from the opposite limit, on a node.
double snap_limit(const CutLimit& l, double v) {
  const double p = work_grid.pitch;
  const double x0 = first_node(l);
  // The clamps return at once, without rounding: a value past the work gives its bound exactly,
  // and one too near the opposite limit gives that limit plus or minus one pitch. With x_min 2 and
  // pitch 0.5, a typed x_max of 1 becomes 2.5.
  if (l.is_max) {
    if (v > work_bound(l)) return work_bound(l);
    if (v < opposite(l) + p) return opposite(l) + p;
  } else {
    if (v < work_bound(l)) return work_bound(l);
    if (v > opposite(l) - p) return opposite(l) - p;
  }
  // Without a positive pitch there are no nodes to round to, and the division below would fail;
  // the clamped range is all that applies then.
  if (!(p > 0)) return v;
  // The cast cuts off the fraction, so adding 0.5 rounds to the nearest node. With first node 0
  // and pitch 0.5, 3.3 gives 6.6 + 0.5 = 7.1, cut to 7, which is 3.5.
  return x0 + p * static_cast<int>((v - x0) / p + 0.5);
}

// Takes the typed limits into the settings. Limits that are switched off are passed over, since
// toggle_limit has already set them to the work's bound.
void snap_limits(PlatWindow d) {
  XyzCutSettings& s = xyz_cut_settings;
  for (const CutLimit& l : limits) {
    if (!(s.*l.on)) continue;
    // An empty field reads as 0 and is then clamped and snapped like a typed 0.
    const double typed = app_get_dialog_number(d, l.edit);
    const double v = snap_limit(l, typed);
    s.*l.value = v;
    // The text is rewritten only when snapping changed the number, so a value already on a node
    // keeps the form in which it was typed.
    if (v != typed) app_set_dialog_number(d, l.edit, "%9.3f", v);
  }
}

void show_limit(PlatWindow d, const CutLimit& l) {
  app_set_dialog_number(d, l.edit, "%12.5f", xyz_cut_settings.*l.value);
}

// Switching a limit off puts the work's own bound back in both record and field, so a limit that
// is off cuts nothing away on its side. Switching it on keeps the number already shown.
void toggle_limit(PlatWindow d, const CutLimit& l) {
  XyzCutSettings& s = xyz_cut_settings;
  s.*l.on = plat_is_dlg_button_checked(d, l.check) ? 1 : 0;
  if (!(s.*l.on)) {
    s.*l.value = work_bound(l);
    show_limit(d, l);
  }
  plat_enable_dlg_item(d, l.edit, s.*l.on != 0);
  plat_enable_dlg_item(d, l.scroll, s.*l.on != 0);
}

// One pitch up or down by the limit's scroll bar.
void scroll_limit(PlatWindow d, const CutLimit& l, int code) {
  XyzCutSettings& s = xyz_cut_settings;
  if (!(s.*l.on)) return;
  const double p = work_grid.pitch;
  // A reference into the settings, so a step takes effect at once and not only on OK.
  double& v = s.*l.value;
  const bool up = code == DLG_SB_LINEUP;
  if (up) {
    // A maximum may rise to the work's edge, a minimum only to one pitch below the maximum: with
    // x_max 10 and pitch 0.5, x_min stops at 9.5. The message appears only at the work's edge;
    // meeting the opposite limit just ends the step.
    const double top = l.is_max ? work_bound(l) : opposite(l) - p;
    if (v < top) {
      // Starting between two nodes, a step can pass the stop by less than a pitch; the next
      // snap_limits reads the field and clamps it.
      v += p;
    } else if (l.is_max) {
      app_show_cannot_enlarge(d);
      return;
    } else {
      return;
    }
  } else {
    // Mirror of the upward case: a maximum stops one pitch above the minimum, and a minimum stops
    // at the work's first node.
    const double bottom = l.is_max ? opposite(l) + p : work_bound(l);
    if (v > bottom) {
      v -= p;
    } else if (!l.is_max) {
      app_show_cannot_enlarge(d);
      return;
    } else {
      return;
    }
  }
  app_set_dialog_number(d, l.edit, "%9.3f", v);
}

}  // namespace

void app_show_cannot_enlarge(PlatWindow owner) {
  plat_message_box(owner, dlg_text("It cannot enlarge.", "大きくすることは出来ません"), "MILVEX2000",
                   PLAT_MB_OK | PLAT_MB_TOPMOST);
}

intptr_t dlg_rotate_mirror_proc(PlatWindow d, uint32_t message, uintptr_t wparam, intptr_t) {
  if (message == PLAT_WM_INITDIALOG) {
    dlg_opened(d);
    static const DlgLabel labels[] = {{2, "Cancel"}};
    dlg_apply_english(d, "Rotation and Mirror", labels, 1);
    // A stored mode outside the five choices opens as ROTATE_90, so one button is always checked.
    rotate_copy = rotate_mirror_mode >= ROTATE_90 && rotate_mirror_mode <= MIRROR_Y ? rotate_mirror_mode : ROTATE_90;
    // Mode k + 1 belongs to entry k, so mode 3 checks 1042. The ids do not follow the mode order,
    // hence the table.
    for (int k = 0; k < 5; ++k) plat_check_dlg_button(d, rotate_items[k], k + 1 == rotate_copy);
    return 1;
  }
  if (message != PLAT_WM_COMMAND) return 0;
  const int id = plat_loword(wparam);
  for (int k = 0; k < 5; ++k) {
    if (id == rotate_items[k]) {
      rotate_copy = k + 1;
      return 1;
    }
  }
  if (id == PLAT_IDOK) {
    rotate_mirror_mode = rotate_copy;
    plat_end_dialog(d, 1);
    return 1;
  }
  return end_on_cancel(d, id);
}

intptr_t dlg_move_work_proc(PlatWindow d, uint32_t message, uintptr_t wparam, intptr_t) {
  MoveWorkOptions& m = move_work_options;
  if (message == PLAT_WM_INITDIALOG) {
    dlg_opened(d);
    static const DlgLabel labels[] = {{2, "Cancel"}};
    dlg_apply_english(d, "Move", labels, 1);
    // Any value but 2 becomes 1, so the code below can rely on one of the two kinds.
    if (m.kind != 2) m.kind = 1;
    move_kind_before = m.kind;
    plat_check_radio_button(d, 1043, 1044, m.kind == 1 ? 1043 : 1044);
    // The position fields start from the work's present lowest corner, not from the position
    // stored by an earlier OK; the shift fields do show the stored shift.
    const double corner[3] = {work_grid.origin_x, work_grid.origin_y, work_grid.min_z};
    for (int k = 0; k < 3; ++k) {
      app_set_dialog_number(d, shift_items[k], "%8.3f", m.shift[k]);
      app_set_dialog_number(d, position_items[k], "%8.3f", corner[k]);
    }
    enable_move_fields(d);
    return 1;
  }
  if (message != PLAT_WM_COMMAND) return 0;
  const int id = plat_loword(wparam);
  if (id == 1043 || id == 1044) {  // the kind is set at once
    // This writes the option itself, so Cancel leaves the new kind in place while shift and
    // position stay as they were.
    m.kind = id == 1043 ? 1 : 2;
    enable_move_fields(d);
    return 1;
  }
  if (id == PLAT_IDOK) {
    // Only the fields of the chosen kind are checked and stored; a bad number in the greyed group
    // does not hold up the OK, and its stored values stay unchanged.
    const int* items = m.kind == 1 ? shift_items : position_items;
    // Returning 1 without ending the dialog keeps it open for a correction.
    if (!dlg_check_numbers(d, items, 3)) return 1;
    double* into = m.kind == 1 ? m.shift : m.position;
    for (int k = 0; k < 3; ++k) into[k] = app_get_dialog_number(d, items[k]);
    plat_end_dialog(d, 1);
    return 1;
  }
  return end_on_cancel(d, id);
}

intptr_t dlg_rotary_method_proc(PlatWindow d, uint32_t message, uintptr_t wparam, intptr_t) {
  TiltLoadOptions& t = tilt_load_options;
  if (message == PLAT_WM_INITDIALOG) {
    dlg_opened(d);
    static const DlgLabel labels[] = {{2, "Cancel"}};
    dlg_apply_english(d, "Rotary Method", labels, 1);
    axis_copy = t.axis >= 0 && t.axis <= 2 ? t.axis : 0;
    if (!z_axis_offered()) {
      plat_show_dlg_item(d, 1143, false);
      // A stored third axis cannot stay chosen while its button is hidden, so it falls back to the
      // first.
      if (axis_copy == 2) axis_copy = 0;
    }
    plat_check_radio_button(d, 1141, 1143, axis_items[axis_copy]);
    for (int k = 0; k < 3; ++k) app_set_dialog_number(d, centre_items[k], "%8.3f", t.centre[k]);
    app_set_dialog_number(d, 1148, "%8.3f", t.angle_deg);
    enable_centre_fields(d);
    return 1;
  }
  if (message != PLAT_WM_COMMAND) return 0;
  const int id = plat_loword(wparam);
  for (int k = 0; k < 3; ++k) {
    if (id == axis_items[k]) {
      axis_copy = k;
      enable_centre_fields(d);
      return 1;
    }
  }
  if (id == PLAT_IDOK) {
    const int items[4] = {1146, 1147, 1149, 1148};
    // All four numbers are checked before the first is stored, so a refused OK leaves the options
    // unchanged.
    if (!dlg_check_numbers(d, items, 4)) return 1;
    t.axis = axis_copy;
    for (int k = 0; k < 3; ++k) t.centre[k] = app_get_dialog_number(d, centre_items[k]);
    t.angle_deg = app_get_dialog_number(d, 1148);
    plat_end_dialog(d, 1);
    return 1;
  }
  return end_on_cancel(d, id);
}

intptr_t dlg_reverse_setting_proc(PlatWindow d, uint32_t message, uintptr_t wparam, intptr_t) {
  PressLoadOptions& p = press_load_options;
  if (message == PLAT_WM_INITDIALOG) {
    dlg_opened(d);
    static const DlgLabel labels[] = {{2, "Cancel"}};
    dlg_apply_english(d, "Reverse Setting", labels, 1);
    // Any stored value but 2 opens as direction 1.
    direction_copy = p.direction == 2 ? 2 : 1;
    keep_copy[0] = p.keep_paint, keep_copy[1] = p.keep_pen, keep_copy[2] = p.keep_direction;
    plat_check_radio_button(d, 161, 162, direction_copy == 1 ? 161 : 162);
    for (int k = 0; k < 3; ++k) {
      plat_check_dlg_button(d, keep_items[k], keep_copy[k]);
      // An STL surface has no paint, pens or cut directions to keep.
      plat_enable_dlg_item(d, keep_items[k], work_load_filter != 2);
    }
    return 1;
  }
  if (message != PLAT_WM_COMMAND) return 0;
  const int id = plat_loword(wparam);
  if (id == 161 || id == 162) {
    direction_copy = id == 161 ? 1 : 2;
    return 1;
  }
  for (int k = 0; k < 3; ++k) {
    if (id == keep_items[k]) {
      keep_copy[k] = plat_is_dlg_button_checked(d, id) ? 1 : 0;
      return 1;
    }
  }
  if (id == PLAT_IDOK) {
    p.direction = direction_copy;
    // For filter 2 the boxes are greyed but their copies still hold the loaded values, so OK
    // writes the old choices back unchanged.
    p.keep_paint = keep_copy[0], p.keep_pen = keep_copy[1], p.keep_direction = keep_copy[2];
    plat_end_dialog(d, 1);
    return 1;
  }
  return end_on_cancel(d, id);
}

intptr_t dlg_work_offset_proc(PlatWindow d, uint32_t message, uintptr_t wparam, intptr_t) {
  if (message == PLAT_WM_INITDIALOG) {
    dlg_opened(d);
    static const DlgLabel labels[] = {{204, "Normal(&N)"}, {205, "Z-Axis(&Z)"}, {207, "Horizon(&H)"},
                                      {1264, "Only Paint Part"}, {1265, "Obscure on Boundary"},
                                      {1, "GO(&G)"}, {2, "Cancel"}};
    dlg_apply_english(d, "Offset", labels, COUNT(labels));
    offset_kind_copy = OFFSET_KIND_Z;
    // The stored kind is shown only while the undo copy is kept and the kind is in range;
    // otherwise the dialog opens on Z, which also keeps the index into radio valid.
    if (work_layers.keep_backup && offset_job.kind >= OFFSET_KIND_NORMAL && offset_job.kind <= OFFSET_KIND_HORIZONTAL)
      offset_kind_copy = offset_job.kind;
    // The normal offset needs the undo copy.
    plat_enable_dlg_item(d, 204, work_layers.keep_backup != 0);
    // Indexed by the kind, in the order normal, Z, horizontal; the leading 0 only fills the slot
    // below the first kind.
    const int radio[4] = {0, 204, 205, 207};
    plat_check_radio_button(d, 204, 207, radio[offset_kind_copy]);
    app_set_dialog_number(d, 206, "%8.3f", offset_job.amount);
    plat_check_dlg_button(d, 1264, offset_painted_only);
    plat_check_dlg_button(d, 1265, offset_beyond_boundary);
    enable_boundary(d);
    return 1;
  }
  if (message != PLAT_WM_COMMAND) return 0;
  const int id = plat_loword(wparam);
  switch (id) {
    case 204: case 205: case 207:
      offset_kind_copy = id == 204 ? OFFSET_KIND_NORMAL : id == 205 ? OFFSET_KIND_Z : OFFSET_KIND_HORIZONTAL;
      enable_boundary(d);
      return 1;
    case 1264:  // the scope switches act at once
      offset_painted_only = plat_is_dlg_button_checked(d, 1264) ? 1 : 0;
      // Switching "painted only" off also clears the boundary switch and its box, so the boundary
      // choice does not come back when "painted only" is switched on again.
      if (!offset_painted_only) {
        offset_beyond_boundary = 0;
        plat_check_dlg_button(d, 1265, 0);
      }
      enable_boundary(d);
      return 1;
    case 1265:
      offset_beyond_boundary = plat_is_dlg_button_checked(d, 1265) ? 1 : 0;
      return 1;
    case PLAT_IDOK: {
      const int items[1] = {206};
      if (!dlg_check_numbers(d, items, 1)) return 1;
      const double v = app_get_dialog_number(d, 206);
      // The amount is stored as a float, whose largest value is about 3.4e38. A number such as
      // 1e39 passes dlg_check_numbers, which tests the range of a double, and is refused here
      // before the cast.
      if (std::fabs(v) > 3.0e38) {  // beyond a float
        dlg_report_out_of_range(d, 206);
        return 1;
      }
      // Reached only after both checks, so a refused OK leaves the earlier kind and amount in
      // place.
      offset_job.kind = offset_kind_copy;
      offset_job.amount = static_cast<float>(v);
      plat_end_dialog(d, 1);
      return 1;
    }
    default: return end_on_cancel(d, id);
  }
}

intptr_t dlg_xyz_cut_proc(PlatWindow d, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  XyzCutSettings& s = xyz_cut_settings;
  switch (message) {
    case PLAT_WM_INITDIALOG: {
      dlg_opened(d);
      static const DlgLabel labels[] = {{2, "Cancel"}};
      dlg_apply_english(d, "XYZ-Cut", labels, 1);
      // This dialog works directly on the shared settings. Each opening resets them and takes the
      // limits from the present work, so no earlier cut carries over; Cancel leaves the edited
      // values there, and only the dialog's result tells whether to use them.
      s = XyzCutSettings{};
      s.z_max = static_cast<float>(work_grid.top_z);
      s.z_min = static_cast<float>(work_grid.bottom_z);
      s.x_max = work_grid.max_x, s.y_max = work_grid.max_y;
      s.x_min = work_grid.origin_x, s.y_min = work_grid.origin_y;
      app_set_dialog_number(d, 1014, "%12.5f", s.z_max);
      app_set_dialog_number(d, 1019, "%12.5f", s.z_min);
      for (const CutLimit& l : limits) show_limit(d, l);
      return 1;
    }
    case PLAT_WM_MOUSEMOVE:
      // Moving the mouse asks for a repaint, and the repaint snaps the typed limits. They are thus
      // corrected after typing rather than at each keystroke, which would alter half-typed
      // numbers.
      plat_invalidate(d, nullptr);
      return 0;
    case PLAT_WM_PAINT:
      snap_limits(d);
      return 0;
    case PLAT_WM_VSCROLL:
      for (const CutLimit& l : limits) {
        if (l.scroll == static_cast<int>(lparam)) scroll_limit(d, l, plat_loword(wparam));
      }
      return 1;
    case PLAT_WM_COMMAND: break;
    default: return 0;
  }
  const int id = plat_loword(wparam);
  const int code = plat_hiword(wparam);
  // The Z fields are taken over at each change, even half typed: a lone "-" reads as 0. OK reads
  // them again after its range checks.
  if ((id == 1014 || id == 1019) && code == PLAT_EN_CHANGE) {
    (id == 1014 ? s.z_max : s.z_min) = plat_double_to_float(app_get_dialog_number(d, id));
    return 1;
  }
  if (id == 1181) {
    s.cut_part_to_bottom = plat_is_dlg_button_checked(d, id) ? 1 : 0;
    return 1;
  }
  if (id == 1182) {
    s.bottom_part_to_minimum = plat_is_dlg_button_checked(d, id) ? 1 : 0;
    return 1;
  }
  for (const CutLimit& l : limits) {
    if (id == l.check) {
      toggle_limit(d, l);
      return 1;
    }
  }
  if (id == PLAT_IDOK) {
    const int items[6] = {1014, 1019, 1016, 1018, 1015, 1017};
    // Fields of limits that are off are checked too; they show the work's bounds.
    if (!dlg_check_numbers(d, items, 6)) return 1;
    // Only the two Z values are stored as floats; the X and Y limits are doubles and need no
    // narrower range.
    for (int z : {1014, 1019}) {
      if (std::fabs(app_get_dialog_number(d, z)) > 3.0e38) {  // beyond a float
        dlg_report_out_of_range(d, z);
        return 1;
      }
    }
    // A limit may have been typed with no repaint since, so it is snapped once more before the
    // dialog closes.
    snap_limits(d);
    s.z_max = static_cast<float>(app_get_dialog_number(d, 1014));
    s.z_min = static_cast<float>(app_get_dialog_number(d, 1019));
    plat_end_dialog(d, 1);
    return 1;
  }
  return end_on_cancel(d, id);
}

// Fills the modal table, and must run before a command opens one of these dialogs by number. Each
// runner returns 1 only when its dialog ended with 1, so any other result counts as cancelled.
void dlg_register_edit_dialogs() {
  dlg_register_modal(223, [](PlatWindow o) { return plat_dialog_box(&res_rotate_mirror_dialog, o, dlg_rotate_mirror_proc) == 1 ? 1 : 0; });
  dlg_register_modal(224, [](PlatWindow o) { return plat_dialog_box(&res_move_work_dialog, o, dlg_move_work_proc) == 1 ? 1 : 0; });
  dlg_register_modal(235, [](PlatWindow o) { return plat_dialog_box(&res_rotary_method_dialog, o, dlg_rotary_method_proc) == 1 ? 1 : 0; });
  dlg_register_modal(159, [](PlatWindow o) { return plat_dialog_box(&res_reverse_setting_dialog, o, dlg_reverse_setting_proc) == 1 ? 1 : 0; });
  dlg_register_modal(201, [](PlatWindow o) { return plat_dialog_box(&res_work_offset_dialog, o, dlg_work_offset_proc) == 1 ? 1 : 0; });
  dlg_register_modal(216, [](PlatWindow o) { return plat_dialog_box(&res_xyz_cut_dialog, o, dlg_xyz_cut_proc) == 1 ? 1 : 0; });
}
