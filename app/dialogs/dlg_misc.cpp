// Small dialogs around the work: removed volume, difference paint, merge
// direction, thinning with its size preview, the version and environment
// window and the floating command bar.
#include <cmath>
#include <cstdint>

#include "config/state.h"
#include "app/dialogs/dlg_options.h"
#include "app/services/osinfo.h"
#include "app/services/ui_text.h"
#include "config/settings.h"
#include "platform/numbers.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "resources/dialogs_options.h"
#include "view/view.h"
#include "work/work.h"

namespace {

// The cast matches %lld on platforms where int64_t is not long long. The separators are inserted
// into the string in place.
std::string grouped(int64_t value) {
  std::string text = plat_format("%lld", static_cast<long long>(value));
  app_insert_thousands_separators(&text);
  return text;
}

// ---- difference paint (271) -----------------------------------------------------------
DifferenceSettings diff_copy;

// Redraws the three radio pairs from diff_copy, so the copy and not the controls holds the state.
// A sign of 0 shows as plus. The pen number can be edited only while the pen is chosen.
void diff_refresh(PlatWindow d) {
  plat_check_radio_button(d, 1322, 1323, diff_copy.sign < 0 ? 1323 : 1322);
  plat_check_radio_button(d, 1325, 1326, diff_copy.along_normal ? 1326 : 1325);
  plat_check_radio_button(d, 1336, 1337, diff_copy.use_pen ? 1337 : 1336);
  plat_enable_dlg_item(d, 1338, diff_copy.use_pen != 0);
}

// ---- thin (274) --------------------------------------------------------------------------
int thin_count_copy = 5;

// Unreadable text gives 0, which callers treat like any other count too small to use.
int thin_field(PlatWindow d) {
  bool ok = false;
  const int n = plat_get_dlg_item_int(d, 1000, &ok);
  return ok ? n : 0;
}

// Recomputes both size estimates from what the dialog shows now, without touching the settings. A
// count below 2 or an unreadable one is previewed as 1, that is, without thinning.
void thin_preview(PlatWindow d) {
  int n = thin_field(d);
  if (n < 2) n = 1;
  const WorkGrid& g = work_grid;
  // A grid with no columns or rows may have a negative last index; it counts as 0 here.
  const int64_t last_col = g.last_col < 0 ? 0 : g.last_col, last_row = g.last_row < 0 ? 0 : g.last_row;
  // Counts the grid lines left along one axis when each n-th is kept from 0 to last. For last =
  // 100 and n = 7, 100 / 7 + 1 gives 15 lines ending at 98; "Add" keeps the end line too, making
  // 16, while "Cut" stays at 15. If the division comes out even, the end is already included and
  // nothing is added. The result is at least 2.
  auto count = [n](int64_t last, bool add) {
    int64_t c = last / n + 1;
    if (add && (c - 1) * n < last) ++c;
    return c < 2 ? int64_t{2} : c;
  };
  const int64_t nx = count(last_col, plat_is_dlg_button_checked(d, 1004) != 0);
  const int64_t ny = count(last_row, plat_is_dlg_button_checked(d, 1006) != 0);
  const int level = model_file_settings.save_level;
  // The save level sets the size per grid point. With nx = 16, ny = 11 and level 1 the figure is
  // 16 * 11 * 4 + 168 = 872.
  const int64_t k = level == 1 ? 4 : level == 2 ? 5 : 9;
  plat_set_dlg_item_text(d, 1008, grouped(nx * ny * k + 168));
  // The height is divided by the same n as the grid. Converting a NaN, infinite or huge double to
  // an integer is undefined, so the value is brought into 0 to 1e9 before the cast.
  double layers = std::ceil((g.top_z - g.bottom_z) / n);
  if (!std::isfinite(layers) || layers < 0) layers = 0;
  if (layers > 1e9) layers = 1e9;
  int64_t r = static_cast<int64_t>(layers) + 1;
  if (r < 2) r = 2;
  // With nx = 16, ny = 11, a height of 50 and n = 7, layers is 8 and r is 9, so (27 * 9 + 176) *
  // 30 + 152 = 12722.
  plat_set_dlg_item_text(d, 1009, grouped(((nx + ny) * r + nx * ny) * 30 + 152));
}

// ---- version (103) ---------------------------------------------------------------------------
void version_refresh(PlatWindow d, bool all) {
  // Zeroed first, so an entry the query does not fill shows as 0.
  double m[6] = {};
  app_get_memory_status(m);
  // Values that are not finite or not positive show as 0; the test also keeps NaN and infinity
  // away from the integer cast.
  auto kb = [](double v) { return grouped(std::isfinite(v) && v > 0 ? static_cast<int64_t>(v) : 0); };
  // These two figures are written once at opening, while the timer refreshes the others with `all`
  // false.
  if (all) {
    plat_set_dlg_item_text(d, 1274, kb(m[0]));
    plat_set_dlg_item_text(d, 1276, kb(m[2]));
  }
  plat_set_dlg_item_text(d, 1275, kb(m[1]));
  plat_set_dlg_item_text(d, 1277, kb(m[3]));
  plat_set_dlg_item_text(d, 1278, plat_format("%d", app_list_other_windows(d)));
}

// ---- command bar (226) ------------------------------------------------------------------------
struct BarButton {
  int id;
  // Sent to the main window as the wparam of a key-down message. Capital letters and digits equal
  // their virtual key codes, so the character needs no translation.
  char key;
};
// The order must match app_command_bar_captions, since captions are assigned by position. A button
// moved here without its caption would show the wrong text but still send its own key.
const BarButton bar_buttons[APP_COMMAND_BAR_BUTTONS] = {{165, 'R'}, {184, 'F'}, {223, 'Z'}, {218, 'W'}, {222, 'S'}, {175, '1'}, {176, '2'},
                                   {177, '3'}, {178, '4'}, {217, '5'}, {214, '6'}, {215, '7'}, {216, '8'}, {219, '9'},
                                   {224, '0'}, {182, 'U'}, {183, 'D'}, {185, 'P'}, {221, 'C'}, {220, 'B'}};

}  // namespace

// Display only: nothing is edited, so OK and Cancel both end the dialog with 1.
intptr_t dlg_cutting_volume_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Cutting Volume");
    dlg_label(d, 1001, "Volume:");
    dlg_label(d, 1002, "+ :Increase");
    dlg_label(d, 1003, "- :Decrease");
    const bool en = app_state.english_ui != 0;
    // Held in cubic mm. One cubic metre is 1e9 of them, so 2500000 shows as 0.002500 in the cubic
    // metre form.
    const double v = work_grid.volume_change;
    // A volume that is no number is not one to show.
    plat_set_dlg_item_text(d, 1036, !std::isfinite(v)             ? std::string("-")
                                    : define_settings.volume_in_m3 ? plat_format(en ? "%f (Cubic m)" : "%f (立方m)", v * 1e-9)
                                                                  : plat_format(en ? "%.3f (Cubic mm)" : "%.3f (立法mm)", v));
    return 1;
  }
  if (msg == PLAT_WM_COMMAND && (dlg_command_id(wparam) == PLAT_IDOK || dlg_command_id(wparam) == PLAT_IDCANCEL)) {
    dlg_finish(d, 1);
    return 1;
  }
  return 0;
}

// Button clicks change diff_copy alone; margin, offset and pen number stay in their fields until
// OK. difference_settings is written once all checks have passed, so Cancel or a refused OK leaves
// it as it was.
intptr_t dlg_difference_paint_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Penki of Difference");
    static const struct {
      int id;
      const char* english;
    } labels[] = {{1327, "Area"},   {1322, "Plus"},   {1323, "Minus"},  {1328, "Difference Margin"},
                  {1329, "Check Direction"}, {1325, "Height"}, {1326, "Normal"}, {1330, "Color"},
                  {1336, "Penki"},  {1337, "Pen"},    {1340, "Width : "}, {1352, "Keep Original Color"}};
    for (const auto& l : labels) dlg_label(d, l.id, l.english);
    diff_copy = difference_settings;
    app_set_dialog_number(d, 1324, "%8.3f", diff_copy.margin);
    plat_set_dlg_item_text(d, 1338, plat_format("%d", diff_copy.pen));
    app_set_dialog_number(d, 1341, "%8.3f", diff_copy.offset);
    // The box says "Keep Original Color", the opposite of recolour, hence the swapped values.
    plat_check_dlg_button(d, 1352, diff_copy.recolour ? 0 : 1);
    diff_refresh(d);
    return 1;
  }
  if (msg != PLAT_WM_COMMAND) return 0;
  switch (dlg_command_id(wparam)) {
    case 1322: diff_copy.sign = 1; break;
    case 1323: diff_copy.sign = -1; break;
    case 1325: diff_copy.along_normal = 0; break;
    case 1326: diff_copy.along_normal = 1; break;
    case 1336: diff_copy.use_pen = 0; break;
    case 1337: diff_copy.use_pen = 1; break;
    // Flips the copy on each command instead of reading the box, so it relies on the starting
    // state set at opening.
    case 1352: diff_copy.recolour = diff_copy.recolour ? 0 : 1; break;
    case PLAT_IDOK: {
      std::string text = plat_get_dlg_item_text(d, 1338);
      if (text.size() > 25) text.resize(25);
      bool ok_int = false;
      const int pen = plat_get_dlg_item_int(d, 1338, &ok_int);
      // The range matters just when the pen is used; with the paint mark a bad number is let
      // through. Returning 1 without dlg_finish keeps the dialog open for a correction.
      if (diff_copy.use_pen && (!ok_int || pen < 1 || pen > 7)) {
        dlg_warn(d, "Pen No = 1-7", "Warning");
        return 1;
      }
      // Must come before the first write to the settings, or a bad margin would leave them half
      // changed.
      if (!dlg_numbers_ok(d, {1324, 1341})) return 1;
      const double margin = app_get_dialog_number(d, 1324), offset = app_get_dialog_number(d, 1341);
      DifferenceSettings& s = difference_settings;
      // With the paint mark chosen a pen number that is no number keeps the old one.
      if (ok_int && pen >= 1 && pen <= 7) s.pen = pen;
      s.sign = diff_copy.sign;
      s.use_pen = diff_copy.use_pen;
      s.along_normal = diff_copy.along_normal;
      s.recolour = diff_copy.recolour;
      s.margin = margin;
      s.offset = offset;
      dlg_finish(d, 1);
      return 1;
    }
    case PLAT_IDCANCEL: dlg_finish(d, 0); return 1;
    default: break;
  }
  // Reached by edit-field notifications as well. diff_refresh sets no text, so it does not disturb
  // typing.
  diff_refresh(d);
  return 1;
}

intptr_t dlg_merge_work_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Merge Work");
    dlg_label(d, 1342, "Higher");
    dlg_label(d, 1343, "Lower");
    plat_check_radio_button(d, 1342, 1343, interactive_merge_direction < 0 ? 1343 : 1342);
    return 1;
  }
  if (msg != PLAT_WM_COMMAND) return 0;
  const int id = dlg_command_id(wparam);
  if (id == PLAT_IDOK) {
    // Stored as -1 or 1. At opening a negative value selects "Lower" and anything else, 0
    // included, selects "Higher".
    interactive_merge_direction = plat_is_dlg_button_checked(d, 1343) ? -1 : 1;
    dlg_finish(d, 1);
  } else if (id == PLAT_IDCANCEL) {
    dlg_finish(d, 0);
  }
  return 1;
}

// The count lives in both the edit field and thin_count_copy: typing updates the copy, the scroll
// arrows update the copy and then the field. OK reads the field and stores it in define_settings.
intptr_t dlg_thin_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  switch (msg) {
    case PLAT_WM_INITDIALOG: {
      dlg_begin(d, "Thin");
      static const struct {
        int id;
        const char* english;
      } labels[] = {{1343, "Thin Count : "}, {1344, "End Condition"}, {1347, "X-End"}, {1348, "Y-End"},
                    {1004, "Add"},           {1006, "Add"},           {1005, "Cut"},   {1007, "Cut"},
                    {1345, "DMF Size ="},    {1346, "DME Size >"}};
      for (const auto& l : labels) dlg_label(d, l.id, l.english);
      thin_count_copy = define_settings.thin_count;
      plat_set_dlg_item_text(d, 1000, plat_format("%d", thin_count_copy));
      plat_check_radio_button(d, 1004, 1005, define_settings.thin_add_edge[0] ? 1004 : 1005);
      plat_check_radio_button(d, 1006, 1007, define_settings.thin_add_edge[1] ? 1006 : 1007);
      // Polling ten times a second lets the preview follow typing, scrolling and the four
      // end-condition buttons without a handler for each.
      plat_set_timer(d, 1, 100);
      // Fills the sizes at once instead of leaving them blank until the first tick.
      thin_preview(d);
      return 1;
    }
    case PLAT_WM_TIMER: thin_preview(d); return 1;
    case PLAT_WM_VSCROLL: {
      const int code = plat_loword(wparam);
      // Code 0 is the up arrow and raises the count, 1 is the down arrow and lowers it. The limits
      // prevent signed overflow at the top and stop the arrow at 2 at the bottom.
      if (code == 0) {
        if (thin_count_copy < INT32_MAX) ++thin_count_copy;
      } else if (code == 1 && thin_count_copy > 2) {
        --thin_count_copy;
      }
      plat_set_dlg_item_text(d, 1000, plat_format("%d", thin_count_copy));
      return 1;
    }
    case PLAT_WM_COMMAND: break;
    default: return 0;
  }
  const int id = dlg_command_id(wparam);
  if (id == 1000 && dlg_notification(wparam) == PLAT_EN_CHANGE) {
    // The next arrow step then starts from the typed number. A field that is empty for a moment
    // while typing reads 0 and does not disturb the copy.
    const int n = thin_field(d);
    if (n > 0) thin_count_copy = n;
  } else if (id == PLAT_IDOK) {
    const int n = thin_field(d);
    // Thinning by less than 2 would drop nothing, so the count is replaced by 2 and the dialog
    // stays open. This catches unreadable text too, which thin_field returns as 0.
    if (n < 2) {
      dlg_warn(d, "2以上の値を設定して下さい。", "間引き数エラー");
      thin_count_copy = 2;
      plat_set_dlg_item_text(d, 1000, "2");
      return 1;
    }
    define_settings.thin_count = n;
    define_settings.thin_add_edge[0] = plat_is_dlg_button_checked(d, 1004) ? 1 : 0;
    define_settings.thin_add_edge[1] = plat_is_dlg_button_checked(d, 1006) ? 1 : 0;
    // Stopped before the dialog ends, so that no further tick asks for a preview from closed
    // controls.
    plat_kill_timer(d, 1);
    dlg_finish(d, 1);
  } else if (id == PLAT_IDCANCEL) {
    plat_kill_timer(d, 1);
    dlg_finish(d, 0);
  }
  return 1;
}

intptr_t dlg_version_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  switch (msg) {
    case PLAT_WM_INITDIALOG: {
      dlg_begin(d, "Version/Environment");
      plat_set_dlg_item_text(d, 1088, "MILVEX2000");
      // For other wheel kinds the text from the dialog template stays.
      if (app_system_info.wheel_kind == 1) plat_set_dlg_item_text(d, 1087, "(Wheel Type/98)");
      if (app_system_info.wheel_kind == 2) plat_set_dlg_item_text(d, 1087, "(Wheel Type/NT)");
      // Shown in KB: 5242880 bytes shifted right by 10 gives 5120. An estimate of 0 means there is
      // no figure to show.
      const uint64_t bytes = work_estimate_memory();
      plat_set_dlg_item_text(d, 1279, bytes == 0 ? std::string("undefined ")
                                                 : grouped(static_cast<int64_t>(bytes >> 10)));
      plat_set_dlg_item_text(d, 1089, std::string("OS: ") + app_system_info.os_text);
      version_refresh(d, true);
      // One refresh a second for the changing memory figures and the count of other windows.
      plat_set_timer(d, 1, 1000);
      return 1;
    }
    case PLAT_WM_TIMER: version_refresh(d, false); return 1;
    case PLAT_WM_COMMAND: {
      const int id = dlg_command_id(wparam);
      if (id == PLAT_IDOK || id == PLAT_IDCANCEL) {
        plat_kill_timer(d, 1);
        dlg_finish(d, id == PLAT_IDOK ? 1 : 0);
      }
      return 1;
    }
    default: return 0;
  }
}

// Turns button clicks into key presses for the main window, so a command has one handler whether
// it comes from the keyboard or the bar. The bar keeps no state of its own, and each use of the
// main window is guarded because its handle may still be null.
intptr_t dlg_command_bar_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  PlatWindow main = app_state.main_window;
  switch (msg) {
    case PLAT_WM_INITDIALOG:
      // The title and the captions as the UI text file left them (built-in without it).
      plat_set_window_text(d, app_command_bar_title);
      for (int i = 0; i < APP_COMMAND_BAR_BUTTONS; ++i)
        plat_set_dlg_item_text(d, bar_buttons[i].id, app_command_bar_captions[i]);
      return 1;
    case PLAT_WM_MOVE:
    case PLAT_WM_MOUSEMOVE:
      // Moving the bar or passing the pointer over it returns the focus, so keyboard commands go
      // on reaching the main window. The 0 leaves the message to the default handling.
      if (main) plat_set_focus(main);
      return 0;
    // Windows uses the low four bits of this message's wparam internally, so they are masked off
    // before the comparison.
    case PLAT_WM_SYSCOMMAND:
      // Minimised from its frame: the bar goes as the Display menu's entry
      // takes it away (its check mark follows), and that entry brings it back.
      if ((wparam & 0xFFF0) != PLAT_SC_MINIMIZE || !main) return 0;
      plat_send_message(main, PLAT_WM_COMMAND, CMD_TOGGLE_COMMAND_BAR, 0);
      return 1;
    case PLAT_WM_COMMAND: break;
    default: return 0;
  }
  const int id = dlg_command_id(wparam);
  // An id that is not in the table sends no key; the focus still goes back below.
  for (const BarButton& b : bar_buttons) {
    if (b.id != id) continue;
    // All but "restore" and "save" keep the key's view change from picking the cell under the pointer.
    if (b.key != 'C' && b.key != 'B') drag_state.skip_cursor_pick = 1;
    // The send is synchronous: the key is handled before the loop ends, with skip_cursor_pick
    // already set.
    if (main) plat_send_message(main, PLAT_WM_KEYDOWN, static_cast<uintptr_t>(b.key), 0);
    break;
  }
  // The click gave the bar the focus; without this the next real key press would go to the bar.
  if (main) plat_set_focus(main);
  return 1;
}

PlatWindow dlg_create_command_bar(PlatWindow owner) {
  // A modeless dialog: the handle returns at once and messages arrive later through the owner's
  // message loop.
  const PlatWindow bar = plat_create_dialog(res_option_dialog(226), owner, dlg_command_bar_proc);
  // Its size places it (and the tool window beside it) at the main window's corner.
  if (bar && app_state.command_bar_size[0] == 0) {
    // Measured once, while the stored width is still 0. Creating the bar again keeps the first
    // size.
    const PlatRect r = plat_get_window_rect(bar);
    app_state.command_bar_size[0] = r.right - r.left;
    app_state.command_bar_size[1] = r.bottom - r.top;
  }
  return bar;
}
