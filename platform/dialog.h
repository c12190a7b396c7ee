// Dialogs from templates. A template lists the controls with their ids, kinds,
// positions in dialog units and initial texts. The state of every control
// (text, check, enabled, shown, list items and selection, range and position)
// lives here, so dialog procedures run and are tested without a display; the
// Qt backend builds widgets from the template and mirrors this state, and
// reports what a person does through the plat_dlg_user_* functions, which
// change the state and send the notifications a dialog procedure expects.
//
// Messages to a dialog procedure: WM_INITDIALOG (lparam = the create
// parameter) after the controls exist; WM_COMMAND with wparam = id |
// notification << 16 (BN_CLICKED for buttons, EN_CHANGE / EN_KILLFOCUS for
// edits, CBN_SELCHANGE / LBN_SELCHANGE for lists); WM_TIMER; WM_CLOSE (when
// the procedure leaves it, it becomes WM_COMMAND IDCANCEL). The procedure
// returns non-zero when it handled the message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

enum PlatControlKind {
  PLAT_CTL_STATIC,
  PLAT_CTL_BUTTON,
  PLAT_CTL_DEFAULT_BUTTON,
  PLAT_CTL_CHECKBOX,  // toggles itself when clicked
  PLAT_CTL_RADIO,     // checks itself and clears the radios of its group when clicked
  PLAT_CTL_EDIT,
  PLAT_CTL_LISTBOX,
  PLAT_CTL_COMBOBOX,
  PLAT_CTL_GROUPBOX,
  PLAT_CTL_PROGRESS,
  PLAT_CTL_SCROLLBAR,  // line up / down arrive as WM_VSCROLL
  PLAT_CTL_TAB,
  PLAT_CTL_PICTURE,
};

// Notification codes (the high word of WM_COMMAND's wparam).
enum : uint32_t {
  PLAT_BN_CLICKED = 0,
  PLAT_LBN_SELCHANGE = 1,
  PLAT_CBN_SELCHANGE = 1,
  PLAT_EN_KILLFOCUS = 0x0200,
  PLAT_EN_CHANGE = 0x0300,
};
enum { PLAT_IDOK = 1, PLAT_IDCANCEL = 2, PLAT_IDABORT = 3, PLAT_IDRETRY = 4, PLAT_IDIGNORE = 5,
       PLAT_IDYES = 6, PLAT_IDNO = 7 };

// Control styles.
enum : uint32_t {
  PLAT_CS_HIDDEN = 0x0001,
  PLAT_CS_DISABLED = 0x0002,
  PLAT_CS_GROUP = 0x0004,     // starts a radio group
  PLAT_CS_READONLY = 0x0008,
  PLAT_CS_MULTILINE = 0x0010,
};

struct PlatControlTemplate {
  int id;
  PlatControlKind kind;
  int x, y, width, height;  // dialog units
  const char* text;
  uint32_t style;
  const char* english = nullptr;  // the text in the English interface; null: the same, or set by the dialog
};

struct PlatDialogTemplate {
  int id;               // resource number
  const char* caption;  // "" for none
  int x, y, width, height;  // dialog units
  const PlatControlTemplate* controls;
  int control_count;
  bool hidden;          // modeless dialogs that start hidden
};

using PlatDialogProc = intptr_t (*)(PlatWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// State of one control as the mirror reads it.
struct PlatControlState {
  const PlatControlTemplate* tmpl = nullptr;
  std::string text;
  int check = 0;  // 0 unchecked, 1 checked
  bool enabled = true;
  bool shown = true;
  std::vector<std::string> items;  // list and combo boxes, tabs
  int selection = -1;
  int range_min = 0, range_max = 100, position = 0;  // progress, scroll bar
  int32_t fill = -1;  // a static painted as a colour swatch: its COLORREF; -1 none
  // A place that the dialog procedure gave the control (plat_dlg_move_item),
  // in client pixels; unset, the template's place.
  bool placed = false;
  PlatRect placed_rect;
};

// The face colour a dialog's surface starts with (COLORREF).
constexpr uint32_t PLAT_DIALOG_FACE = 0xF0F0F0;

// Pixels of dialog units (the 8-point dialog font: 4 x 8 units per 6 x 13 px).
int plat_dialog_x_to_pixels(int units);
int plat_dialog_y_to_pixels(int units);

// Pixel rectangles of a template's controls when the display's font makes
// texts wider than the template's units allow. `widths[i]` is the width that
// control i needs (its template width or less: none). Such a control grows
// to the right; a group box grows so that its frame still encloses the
// controls inside it, and what lies beside a grown box on its right (in the
// same box, or the dialog) moves right by as much, boxes with their contents.
std::vector<PlatRect> plat_dialog_fit_layout(const PlatDialogTemplate& t, const std::vector<int>& widths);

// Modeless dialog, shown unless the template says hidden. 0 on failure.
PlatWindow plat_create_dialog(const PlatDialogTemplate* tmpl, PlatWindow owner, PlatDialogProc proc,
                              intptr_t param = 0);
// Modal dialog: runs a nested message loop (our queue) until plat_end_dialog
// and returns its result; -1 when the dialog cannot be created. A WM_QUIT met
// in the loop ends the dialog with IDCANCEL and is queued again. A stop
// signal (plat_stop_signal) ends it with IDCANCEL too, and a dialog asked
// for after one returns IDCANCEL without showing.
intptr_t plat_dialog_box(const PlatDialogTemplate* tmpl, PlatWindow owner, PlatDialogProc proc,
                         intptr_t param = 0);
// Ends a modal dialog with the result (a modeless one is destroyed).
void plat_end_dialog(PlatWindow dialog, intptr_t result);
bool plat_is_dialog(PlatWindow dialog);
// A dialog of plat_dialog_box (the display gives it the keyboard when shown).
bool plat_is_modal_dialog(PlatWindow dialog);
const PlatDialogTemplate* plat_dialog_template(PlatWindow dialog);
// Control state by id (nullptr when the dialog has no such control).
const PlatControlState* plat_dlg_control(PlatWindow dialog, int id);
// Control state by position in the template (statics share id -1, so the
// mirror reads them this way); nullptr past the end.
const PlatControlState* plat_dlg_control_at(PlatWindow dialog, int position);
// The interface language of the dialogs opened from now on: with English on,
// a control whose template has an English text starts with that text (the
// dialog procedure may still set another); off (the default), with the
// template's own text.
void plat_dialog_use_english(bool on);

void plat_set_dlg_item_text(PlatWindow dialog, int id, const std::string& text);
std::string plat_get_dlg_item_text(PlatWindow dialog, int id);
void plat_set_dlg_item_int(PlatWindow dialog, int id, int value);
// The text read as a decimal integer; *ok false when it is none (or overflows).
int plat_get_dlg_item_int(PlatWindow dialog, int id, bool* ok);
void plat_check_dlg_button(PlatWindow dialog, int id, int check);
int plat_is_dlg_button_checked(PlatWindow dialog, int id);
// Checks `id` and clears the other controls with ids first..last.
void plat_check_radio_button(PlatWindow dialog, int first, int last, int id);
void plat_enable_dlg_item(PlatWindow dialog, int id, bool enabled);
bool plat_is_dlg_item_enabled(PlatWindow dialog, int id);
void plat_show_dlg_item(PlatWindow dialog, int id, bool shown);
int plat_dlg_add_item(PlatWindow dialog, int id, const std::string& text);  // index, -1 on failure
void plat_dlg_clear_items(PlatWindow dialog, int id);
int plat_dlg_item_count(PlatWindow dialog, int id);
void plat_dlg_set_selection(PlatWindow dialog, int id, int index);  // -1 none; out of range: none
int plat_dlg_get_selection(PlatWindow dialog, int id);
void plat_dlg_set_range(PlatWindow dialog, int id, int lo, int hi);
void plat_dlg_set_position(PlatWindow dialog, int id, int position);  // clamped to the range
int plat_dlg_get_position(PlatWindow dialog, int id);
// Paints the static as a swatch of the COLORREF colour (-1: plain again).
void plat_dlg_set_fill(PlatWindow dialog, int id, int32_t colour);
// Puts the control at a place of its own (client pixels), as a dialog that
// lays itself out again at a new size does.
void plat_dlg_move_item(PlatWindow dialog, int id, const PlatRect& pixels);
// The control's place in client pixels: the one given, else the template's
// (an empty rectangle when the dialog has no such control).
PlatRect plat_dlg_item_rect(PlatWindow dialog, int id);

// What a person does (the Qt mirror; tests).
void plat_dlg_user_click(PlatWindow dialog, int id);
void plat_dlg_user_edit(PlatWindow dialog, int id, const std::string& text);
void plat_dlg_user_leave(PlatWindow dialog, int id);  // the edit loses the focus
void plat_dlg_user_select(PlatWindow dialog, int id, int index);
// A click on a scroll bar's arrow: WM_VSCROLL with wparam = code (0 line up,
// 1 line down) and lparam = the control id.
void plat_dlg_user_scroll(PlatWindow dialog, int id, int code);
