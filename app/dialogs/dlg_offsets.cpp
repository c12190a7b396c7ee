// The D and H offset tables, the workpiece coordinate table and the origin
// note. The tables edit working copies made at opening; OK takes them into
// the live records and, with "Modify CTL-File" on and a value changed,
// rewrites the controller file's MEMORY lines.
#include <cmath>
#include <memory>

#include "config/state.h"
#include "app/services/definitions.h"
#include "app/dialogs/dlg_options.h"
#include "app/dialogs/dlg_fields.h"
#include "app/services/shell.h"
#include "config/controller.h"
#include "config/scan.h"
#include "nc/nc.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "resources/dialogs_options.h"
#include "work/work.h"

namespace {

// ---- offset table (234) -------------------------------------------------------------------
constexpr int OFFSET_ROWS = 20;
// 50 tabs of 20 rows cover numbers 1 to 1000; rows past CTL_OFFSET_TABLE are blanked by
// offset_fill and skipped by offset_read_page.
constexpr int OFFSET_TABS = 50;

// Working copy of one table, D or H, indexed by offset number. Entry 0 is copied along but has no
// row in the dialog. `tab` is the zero-based page whose rows the fields show at present.
struct OffsetCopy {
  float geometry[CTL_OFFSET_TABLE];
  float wear[CTL_OFFSET_TABLE];
  int tab = 0;
};
// Holds a copy just while the dialog is open. The dialog procedure ignores commands when it is
// null, so the helpers below may dereference it unchecked.
std::unique_ptr<OffsetCopy> offset_copy;

// Decides whether the wear column is shown, read, compared and stored. The four must agree, or
// hidden fields would reach the live table.
bool wear_used() { return controller_def.offset_memory_type > 1; }

// Points into the live record and looks at app_offset_table_kind on each call, so the kind must
// not change while the dialog is open.
float* live_geometry() { return app_offset_table_kind ? offset_memory.h_geometry : offset_memory.d_geometry; }
float* live_wear() { return app_offset_table_kind ? offset_memory.h_wear : offset_memory.d_wear; }

// A value read from a number field: anything that is not a finite float reads 0.
float field_float(double v) {
  const float f = plat_double_to_float(v);
  return std::isfinite(f) ? f : 0.0f;
}

void offset_fill(PlatWindow d) {
  const OffsetCopy& c = *offset_copy;
  const char letter = app_offset_table_kind ? 'H' : 'D';
  for (int row = 1; row <= OFFSET_ROWS; ++row) {
    // Tab 2, row 5 gives 20 * 2 + 5 = 45: label "D45" or "H45", with its controls at 1075, 1095
    // and 1115.
    const int n = OFFSET_ROWS * c.tab + row;
    const bool exists = n < CTL_OFFSET_TABLE;
    plat_set_dlg_item_text(d, 1070 + row, exists ? plat_format("%c%02d", letter, n) : "");
    plat_enable_dlg_item(d, 1070 + row, exists);
    plat_set_dlg_item_text(d, 1090 + row, exists ? plat_format("%9.3f", c.geometry[n]) : "");
    plat_enable_dlg_item(d, 1090 + row, exists);
    const bool wear = exists && wear_used();
    plat_set_dlg_item_text(d, 1110 + row, wear ? plat_format("%9.3f", c.wear[n]) : "");
    plat_enable_dlg_item(d, 1110 + row, wear);
    // Without wear memory the column is hidden altogether, not just disabled.
    plat_show_dlg_item(d, 1110 + row, wear_used());
  }
}

// Must run before `tab` changes, because it uses the tab to work out which entries the fields
// belong to. Values pass through their three-decimal text: 0.12345 is shown as 0.123 and comes
// back as that.
void offset_read_page(PlatWindow d) {
  OffsetCopy& c = *offset_copy;
  for (int row = 1; row <= OFFSET_ROWS; ++row) {
    const int n = OFFSET_ROWS * c.tab + row;
    if (n >= CTL_OFFSET_TABLE) continue;
    c.geometry[n] = field_float(app_get_dialog_number(d, 1090 + row));
    // Unused wear fields are blank; reading them would replace the copied values.
    if (wear_used()) c.wear[n] = field_float(app_get_dialog_number(d, 1110 + row));
  }
}

void offset_ok(PlatWindow d) {
  const OffsetCopy& c = *offset_copy;
  float* geometry = live_geometry();
  float* wear = live_wear();
  bool differs = false;
  // The comparison has to precede the copying below, after which both sides would be equal. With
  // the option off, `differs` stays false and the new values live in memory alone.
  if (modify_ctl_file) {
    for (int n = 1; n < CTL_OFFSET_TABLE && !differs; ++n)
      differs = c.geometry[n] != geometry[n] || (wear_used() && c.wear[n] != wear[n]);
  }
  for (int n = 0; n < CTL_OFFSET_TABLE; ++n) geometry[n] = c.geometry[n];
  if (wear_used())
    for (int n = 0; n < CTL_OFFSET_TABLE; ++n) wear[n] = c.wear[n];
  // Follows the update of the live table, since the call passes just the kind, 1 for H and 0 for
  // D, and no values.
  if (differs) app_report_controller_writeback(d, cfg_writeback_offset_memory(app_offset_table_kind ? 1 : 0));
}

// ---- workpiece coordinates (263) ----------------------------------------------------------
constexpr int COORD_ROWS = 10;
// 20 tabs of 10 rows reach number 200. The coordinate helpers index without a range test, so they
// rely on CTL_WORK_OFFSETS being greater than 200.
constexpr int COORD_TABS = 20;

// Indexed by coordinate number, then axis 0 to 2. As with the offsets, entry 0 has no row and
// `tab` is the page on show.
struct CoordCopy {
  double offset[CTL_WORK_OFFSETS][3];
  int tab = 0;
};
std::unique_ptr<CoordCopy> coord_copy;

// Control ids run along a row first: row 2, axis 1 is 1290 + 3 + 1 = 1294. The dialog procedure
// reverses this with / 3 and % 3, so both places must change together.
int coord_edit(int row, int axis) { return 1290 + 3 * (row - 1) + axis; }

void coord_show(PlatWindow d, int row, int axis) {
  const int n = COORD_ROWS * coord_copy->tab + row;
  std::string text = plat_format("%10.3f", coord_copy->offset[n][axis]);
  if (text.size() > 25) text.resize(25);
  plat_set_dlg_item_text(d, coord_edit(row, axis), text);
}

void coord_fill(PlatWindow d) {
  const int tab = coord_copy->tab;
  for (int row = 1; row <= COORD_ROWS; ++row) {
    const int n = COORD_ROWS * tab + row;
    std::string label;
    // FANUC numbers 1 to 6 are G54 to G59: number 1 gives "1(G54)". Later ones are the extended P
    // offsets counted from 7, so 7 gives "7(P1)". Other dialects show the bare number.
    if (controller_def.dialect == DIALECT_FANUC)
      label = tab == 0 && row <= 6 ? plat_format("%d(G5%d)", n, n + 3) : plat_format("%d(P%d)", n, n - 6);
    else
      label = plat_format("%d", n);
    plat_set_dlg_item_text(d, 1279 + row, label);
    for (int a = 0; a < 3; ++a) coord_show(d, row, a);
  }
}

double coord_value(double v) { return std::isfinite(v) ? v : 0.0; }

// Evaluates one edit as an expression into the copy and shows the result.
void coord_take(PlatWindow d, int row, int axis) {
  const int n = COORD_ROWS * coord_copy->tab + row;
  // The copy is set before the field is redrawn, so the user sees the value that was stored. A
  // result that is not finite becomes 0.
  coord_copy->offset[n][axis] = coord_value(app_get_dialog_expression(d, coord_edit(row, axis)));
  coord_show(d, row, axis);
}

// Takes in the page on show, the others having been taken when they were left. Then, as in
// offset_ok, it compares, copies and writes back in that order.
void coord_ok(PlatWindow d) {
  CoordCopy& c = *coord_copy;
  for (int row = 1; row <= COORD_ROWS; ++row)
    for (int a = 0; a < 3; ++a)
      c.offset[COORD_ROWS * c.tab + row][a] = coord_value(app_get_dialog_number(d, coord_edit(row, a)));
  bool differs = false;
  if (modify_ctl_file) {
    for (int n = 1; n < CTL_WORK_OFFSETS && !differs; ++n)
      for (int a = 0; a < 3; ++a) differs = differs || c.offset[n][a] != controller_def.work_offset[n][a];
  }
  for (int n = 0; n < CTL_WORK_OFFSETS; ++n)
    for (int a = 0; a < 3; ++a) controller_def.work_offset[n][a] = c.offset[n][a];
  if (differs) app_report_controller_writeback(d, cfg_writeback_work_offsets());
}

}  // namespace

intptr_t dlg_offset_table_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    const bool h = app_offset_table_kind != 0;
    dlg_begin(d, h ? "Setting of H-CODE" : "Setting of D-CODE");
    if (!app_state.english_ui) plat_set_window_text(d, h ? "工具長補正値(H-CODE)設定" : "工具径補正値(D-CODE)設定");
    app_apply_dialog_theme(d);
    dlg_label(d, 1194, "Offset");
    dlg_label(d, 1195, "Wear");
    dlg_label(d, 1196, "Offset");
    dlg_label(d, 1197, "Wear");
    dlg_label(d, 1131, "Modify CTL-File");
    offset_copy = std::make_unique<OffsetCopy>();
    for (int n = 0; n < CTL_OFFSET_TABLE; ++n) {
      // Both columns are copied even if wear is unused; the wear copy is then simply not written
      // back.
      offset_copy->geometry[n] = live_geometry()[n];
      offset_copy->wear[n] = live_wear()[n];
    }
    plat_dlg_clear_items(d, 1070);
    for (int t = 0; t < OFFSET_TABS; ++t) {
      const int first = OFFSET_ROWS * t + 1;
      plat_dlg_add_item(d, 1070, plat_format(first <= 100 ? "%02d" : "%d", first));
    }
    // Agrees with the initial tab of 0 in the new copy, so the first fill and the list match.
    plat_dlg_set_selection(d, 1070, 0);
    plat_check_dlg_button(d, 1131, modify_ctl_file ? 1 : 0);
    offset_fill(d);
    return 1;
  }
  // Commands that arrive before the copy exists or after it has been released are left unhandled.
  if (msg != PLAT_WM_COMMAND || !offset_copy) return 0;
  switch (dlg_command_id(wparam)) {
    case 1070: {
      // The rows of the page shown so far go into the copies before the page changes.
      offset_read_page(d);
      const int tab = plat_dlg_get_selection(d, 1070);
      // A missing selection or the page already shown needs no redraw; the page has been read into
      // the copy in either case.
      if (tab >= 0 && tab < OFFSET_TABS && tab != offset_copy->tab) {
        offset_copy->tab = tab;
        offset_fill(d);
      }
      break;
    }
    // Takes effect at once and is not undone by Cancel. The coordinate dialog uses the same
    // setting.
    case 1131: modify_ctl_file = plat_is_dlg_button_checked(d, 1131) ? 1 : 0; break;
    case PLAT_IDOK:
      // The page on show has not been read yet, so without this its last edits would be lost.
      offset_read_page(d);
      offset_ok(d);
      offset_copy.reset();
      dlg_finish(d, 1);
      break;
    case PLAT_IDCANCEL:
      offset_copy.reset();
      dlg_finish(d, 0);
      break;
    default: break;
  }
  return 1;
}

intptr_t dlg_work_coordinate_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Setting of Workpiece Coordinate");
    app_apply_dialog_theme(d);
    for (int a = 0; a < 3; ++a)
      plat_set_dlg_item_text(d, 1189 + a, std::string(1, controller_def.axis_letter[a]) + " ");
    dlg_label(d, 1320, "Workpiece Coordinate");
    dlg_label(d, 1321, "No");
    dlg_label(d, 1131, "Modify CTL-File");
    coord_copy = std::make_unique<CoordCopy>();
    for (int n = 0; n < CTL_WORK_OFFSETS; ++n)
      for (int a = 0; a < 3; ++a) coord_copy->offset[n][a] = controller_def.work_offset[n][a];
    plat_dlg_clear_items(d, 1070);
    // Each tab is labelled with its first number: 1, 11, 21 and so on up to 191.
    for (int t = 0; t < COORD_TABS; ++t) plat_dlg_add_item(d, 1070, plat_format("%d", COORD_ROWS * t + 1));
    plat_dlg_set_selection(d, 1070, 0);
    plat_check_dlg_button(d, 1131, modify_ctl_file ? 1 : 0);
    coord_fill(d);
    return 1;
  }
  if (msg != PLAT_WM_COMMAND || !coord_copy) return 0;
  const int id = dlg_command_id(wparam);
  // Ids 1290 to 1319 are the 30 edits. An expression is evaluated when its field loses the focus,
  // not during typing, where half an expression would be replaced.
  if (id >= 1290 && id < 1290 + 3 * COORD_ROWS) {
    if (dlg_notification(wparam) == PLAT_EN_KILLFOCUS) coord_take(d, (id - 1290) / 3 + 1, (id - 1290) % 3);
    return 1;
  }
  switch (id) {
    case 1070: {
      // Evaluates all 30 fields while copy->tab still names the old page; afterwards the same
      // fields stand for other entries.
      for (int row = 1; row <= COORD_ROWS; ++row)
        for (int a = 0; a < 3; ++a) coord_take(d, row, a);
      const int tab = plat_dlg_get_selection(d, 1070);
      if (tab >= 0 && tab < COORD_TABS && tab != coord_copy->tab) {
        coord_copy->tab = tab;
        coord_fill(d);
      }
      break;
    }
    case 1131: modify_ctl_file = plat_is_dlg_button_checked(d, 1131) ? 1 : 0; break;
    case PLAT_IDOK:
      coord_ok(d);
      coord_copy.reset();
      dlg_finish(d, 1);
      break;
    case PLAT_IDCANCEL:
      coord_copy.reset();
      dlg_finish(d, 0);
      break;
    default: break;
  }
  return 1;
}

// ---- origin note (225) ------------------------------------------------------------------------

intptr_t dlg_origin_info_proc(PlatWindow d, uint32_t msg, uintptr_t, intptr_t) {
  switch (msg) {
    case PLAT_WM_INITDIALOG: {
      static const struct {
        int id;
        const char* english;
      } labels[] = {{1192, "Control Basis Point is"}, {1049, "same as Machine Basis Point."}, {1189, "X :"},
                    {1190, "Y :"}, {1191, "Z :"}, {1193, "in Machine Coordinate."}};
      for (const auto& l : labels) dlg_label(d, l.id, l.english);
      const double* w = work_placement.work_offset;
      for (int a = 0; a < 3; ++a) plat_set_dlg_item_text(d, 1050 + a, plat_format("%9.3f", w[a]));
      // An exact test on the stored values: an offset of 0.0001 counts as different although it is
      // shown as 0.000.
      if (w[0] != 0 || w[1] != 0 || w[2] != 0)
        plat_set_dlg_item_text(d, 1049, app_state.english_ui ? "different from Machine One." : "下記のようにズレがあります");
      return 1;
    }
    // Clicking the note dismisses it. It is created modeless, so it is destroyed directly and
    // returns no result.
    case PLAT_WM_LBUTTONDOWN:
    case PLAT_WM_LBUTTONUP:
    case PLAT_WM_RBUTTONDOWN:
    case PLAT_WM_RBUTTONUP:
    case PLAT_WM_COMMAND: plat_destroy_window(d); return 1;
    default: return 0;
  }
}

PlatWindow dlg_create_origin_info(PlatWindow owner) {
  return plat_create_dialog(res_option_dialog(225), owner, dlg_origin_info_proc);
}
