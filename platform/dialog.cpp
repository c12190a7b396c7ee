/*
 * Keeps the state of dialogs built from templates and runs them, while the backend is told of
 * changes to mirror. build makes the window and a record with one state per control. The program's
 * calls and the plat_dlg_user_* calls find that state by window and control id; the user calls
 * also send the dialog procedure a command or scroll message. A modeless dialog lives until its
 * window is destroyed. A modal one runs a message loop in plat_dialog_box until plat_end_dialog
 * marks its record ended.
 */
#include "platform/dialog.h"

#include <algorithm>
#include <map>

#include "platform/backend.h"
#include "platform/layer_internal.h"
#include "platform/numbers.h"
#include "platform/system.h"

namespace {

// The template is only pointed to, here and in each control state, so it must outlive the dialog.
struct DialogRecord {
  const PlatDialogTemplate* tmpl = nullptr;
  PlatDialogProc proc = nullptr;
  std::vector<PlatControlState> controls;
  bool modal = false;
  // Set for modal dialogs only; the loop in plat_dialog_box watches it and then returns result.
  bool ended = false;
  intptr_t result = 0;
};

// A map keeps a record in place when a dialog procedure opens further dialogs, so pointers to it
// hold until it is erased.
std::map<PlatWindow, DialogRecord> dialogs;
bool english_texts = false;  // controls start with their template's English text

DialogRecord* drec(PlatWindow d) {
  auto it = dialogs.find(d);
  return it == dialogs.end() ? nullptr : &it->second;
}

// Searches in template order, so of several controls with the same id only the first is reached.
// The pointer holds until the dialog's record goes.
PlatControlState* control(PlatWindow d, int id) {
  DialogRecord* r = drec(d);
  if (!r) return nullptr;
  for (PlatControlState& c : r->controls) {
    if (c.tmpl->id == id) return &c;
  }
  return nullptr;
}

void changed(PlatWindow d, int id) { plat_backend_dialog_changed(d, id); }

// The window procedure of every dialog: the dialog procedure first, then the
// default handling of dialogs.
intptr_t dialog_window_proc(PlatWindow w, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  DialogRecord* r = drec(w);
  // A nonzero answer means handled. The procedure may destroy the dialog, so r must not be used
  // after this call.
  if (r && r->proc && r->proc(w, message, wparam, lparam)) return 0;
  if (message == PLAT_WM_CLOSE) {
    // Closing only asks: it arrives as the Cancel command, and the dialog procedure decides
    // whether to end the dialog.
    plat_send_message(w, PLAT_WM_COMMAND, PLAT_IDCANCEL, 0);
    return 0;
  }
  if (message == PLAT_WM_CREATE) return 0;
  return plat_def_window_proc(w, message, wparam, lparam);
}

// Returns 0 without a template or when the window cannot be made. The record is added only after
// plat_create_window, so a message sent during creation finds none and does not reach the dialog
// procedure.
PlatWindow build(const PlatDialogTemplate* tmpl, PlatWindow owner, PlatDialogProc proc, bool modal) {
  if (!tmpl) return 0;
  PlatWindowDesc desc;
  desc.class_name = "#32770";
  desc.title = tmpl->caption ? tmpl->caption : "";
  desc.style = PLAT_WS_DIALOG;
  desc.parent = owner;
  // A template of 200 x 100 units gives 300 + 16 = 316 by 162 + 39 = 201 pixels.
  desc.width = plat_dialog_x_to_pixels(tmpl->width) + 16;
  desc.height = plat_dialog_y_to_pixels(tmpl->height) + 39;
  // The template's position counts from the owner's top-left corner, or from the screen origin
  // without an owner.
  int ox = 0, oy = 0;
  if (owner) {
    PlatRect r = plat_get_window_rect(owner);
    ox = r.left;
    oy = r.top;
  }
  desc.x = ox + plat_dialog_x_to_pixels(tmpl->x);
  desc.y = oy + plat_dialog_y_to_pixels(tmpl->y);
  desc.proc = dialog_window_proc;
  PlatWindow w = plat_create_window(desc);
  if (!w) return 0;
  // The face colour of dialogs: what the display shows where the dialog
  // itself draws nothing.
  if (PlatSurface* surface = plat_window_surface(w))
    plat_surface_fill(surface, PlatRect{0, 0, surface->width, surface->height}, PLAT_DIALOG_FACE);
  DialogRecord& r = dialogs[w];
  r.tmpl = tmpl;
  r.proc = proc;
  r.modal = modal;
  for (int i = 0; i < tmpl->control_count; ++i) {
    PlatControlState c;
    c.tmpl = &tmpl->controls[i];
    // The language is chosen once, here; a control without an English text keeps its normal one.
    const char* text = english_texts && c.tmpl->english ? c.tmpl->english : c.tmpl->text;
    c.text = text ? text : "";
    c.enabled = !(c.tmpl->style & PLAT_CS_DISABLED);
    c.shown = !(c.tmpl->style & PLAT_CS_HIDDEN);
    r.controls.push_back(c);
  }
  changed(w, 0);
  return w;
}

// The procedure fills the controls before the dialog is seen. It may also destroy the dialog while
// doing so, hence the window check before showing.
void init_and_show(PlatWindow w, intptr_t param, bool show) {
  plat_send_message(w, PLAT_WM_INITDIALOG, 0, param);
  if (show && plat_is_window(w)) plat_show_window(w, PLAT_SW_SHOW);
}

// The rectangle of a control as its template places it, in pixels.
PlatRect control_pixels(const PlatControlTemplate& c) {
  const int x = plat_dialog_x_to_pixels(c.x), y = plat_dialog_y_to_pixels(c.y);
  return PlatRect{x, y, x + plat_dialog_x_to_pixels(c.width), y + plat_dialog_y_to_pixels(c.height)};
}

}  // namespace

// Both conversions round down for positive units: 7 units give 42 / 4 = 10 pixels across and 91 /
// 8 = 11 down.
int plat_dialog_x_to_pixels(int units) { return units * 6 / 4; }
int plat_dialog_y_to_pixels(int units) { return units * 13 / 8; }

// Widens controls to the pixel widths asked for, never below their template width, then lets boxes
// grow around them and pushes neighbours right. Example: a box spans 10 to 110 and holds a control
// at 20 that needs 100. The control now ends at 120, the box at 126, and whatever stands beside
// the box moves 16 to the right. Controls beyond the end of widths keep their template width.
std::vector<PlatRect> plat_dialog_fit_layout(const PlatDialogTemplate& t, const std::vector<int>& widths) {
  constexpr int kFramePad = 6;  // between a box's frame and the right edge of what it holds
  const int n = t.control_count;
  std::vector<PlatRect> tmpl(n), out(n);
  for (int i = 0; i < n; ++i) {
    tmpl[i] = control_pixels(t.controls[i]);
    out[i] = tmpl[i];
    if (i < static_cast<int>(widths.size())) out[i].right = std::max(out[i].right, tmpl[i].left + widths[i]);
  }
  auto is_box = [&](int i) { return t.controls[i].kind == PLAT_CTL_GROUPBOX; };
  auto area = [&](int i) { return (tmpl[i].right - tmpl[i].left) * (tmpl[i].bottom - tmpl[i].top); };
  // Containment is judged on the template rectangles, edges included, so it does not shift while
  // out changes.
  auto holds = [&](int box, int i) {
    return box != i && tmpl[i].left >= tmpl[box].left && tmpl[i].right <= tmpl[box].right &&
           tmpl[i].top >= tmpl[box].top && tmpl[i].bottom <= tmpl[box].bottom;
  };
  // The box a control lies in: the smallest that holds it (-1: the dialog).
  std::vector<int> container(n, -1);
  for (int i = 0; i < n; ++i) {
    for (int b = 0; b < n; ++b) {
      if (is_box(b) && holds(b, i) && (container[i] < 0 || area(b) < area(container[i]))) container[i] = b;
    }
  }
  // Climbs from container to container, so controls of nested boxes count as well.
  auto within = [&](int i, int box) {
    for (int c = container[i]; c >= 0; c = container[c]) {
      if (c == box) return true;
    }
    return false;
  };
  // Inner boxes first: a box that grew inside another widens that one too.
  std::vector<int> boxes;
  for (int i = 0; i < n; ++i) {
    if (is_box(i)) boxes.push_back(i);
  }
  std::stable_sort(boxes.begin(), boxes.end(), [&](int a, int b) { return area(a) < area(b); });
  for (int b : boxes) {
    // Starts from the present edge, which an earlier box may already have pushed to the right.
    int need = out[b].right;
    for (int i = 0; i < n; ++i) {
      // Only what grew or moved past its template edge: the template's own
      // layout is left as it is.
      if (container[i] == b && out[i].right > tmpl[i].right) need = std::max(need, out[i].right + kFramePad);
    }
    const int grow = need - out[b].right;
    if (grow <= 0) continue;
    out[b].right += grow;
    for (int j = 0; j < n; ++j) {
      // A neighbour shares the box's container, starts at or right of its template edge and
      // overlaps it in height. Controls above or below the box stay where they are.
      const bool beside = container[j] == container[b] && j != b && tmpl[j].left >= tmpl[b].right &&
                          tmpl[j].top < tmpl[b].bottom && tmpl[j].bottom > tmpl[b].top;
      if (!beside) continue;
      for (int k = 0; k < n; ++k) {
        // A neighbouring box takes its whole contents along. The shift also puts it past its
        // template edge, which makes the enclosing box grow in its turn.
        if (k == j || within(k, j)) out[k].left += grow, out[k].right += grow;
      }
    }
  }
  return out;
}

// Returns without waiting. The result is 0 also when the procedure destroyed the dialog during
// PLAT_WM_INITDIALOG.
PlatWindow plat_create_dialog(const PlatDialogTemplate* tmpl, PlatWindow owner, PlatDialogProc proc,
                              intptr_t param) {
  PlatWindow w = build(tmpl, owner, proc, false);
  if (w) init_and_show(w, param, !tmpl->hidden);
  return plat_is_window(w) ? w : 0;
}

// Blocks until the dialog ends and returns the result given to plat_end_dialog, PLAT_IDCANCEL when
// it was cut short, or -1 when it could not be built.
intptr_t plat_dialog_box(const PlatDialogTemplate* tmpl, PlatWindow owner, PlatDialogProc proc,
                         intptr_t param) {
  // After a stop signal nobody is waited for: the dialog is cancelled unshown.
  if (plat_stop_signal()) return PLAT_IDCANCEL;
  PlatWindow w = build(tmpl, owner, proc, true);
  if (!w) return -1;
  // The owner takes no input while the dialog runs (its menu neither): a
  // second dialog, a run or the program's end cannot start behind this one.
  const bool owner_enabled = plat_is_window_enabled(owner);
  // An owner that was already disabled, as by an outer dialog, is left alone here and must not be
  // enabled at the end.
  if (owner_enabled) plat_enable_window(owner, false);
  init_and_show(w, param, true);
  bool quit = false;
  int quit_code = 0;
  for (;;) {
    // Looked up anew on each pass, because a dispatched message may have destroyed the dialog.
    DialogRecord* r = drec(w);
    if (!r || r->ended) break;
    // A stop signal closes the dialog as cancelled: the program ends as a
    // closed window does, not when somebody answers.
    if (plat_stop_signal()) {
      r->ended = true;
      r->result = PLAT_IDCANCEL;
      break;
    }
    PlatMessage msg;
    if (plat_peek_message(&msg, true)) {
      if (msg.message == PLAT_WM_QUIT) {
        // The quit message is consumed here, so it is remembered and posted again below; otherwise
        // the enclosing message loop would never see it.
        quit = true;
        quit_code = static_cast<int>(msg.wparam);
        r->ended = true;
        r->result = PLAT_IDCANCEL;
        break;
      }
      plat_translate_message(msg);
      plat_dispatch_message(msg);
      continue;
    }
    // A click that ends the dialog queues nothing: the wait returns on the
    // wake of plat_end_dialog and the loop sees the end at once.
    if (!plat_wait_message()) {
      // No input can arrive any more, so waiting on would hang; the program is asked to quit with
      // code 0.
      quit = true;
      if (DialogRecord* d = drec(w)) {
        d->ended = true;
        d->result = PLAT_IDCANCEL;
      }
      break;
    }
  }
  // The result is read before the window is destroyed. A dialog whose record has already gone
  // counts as cancelled.
  DialogRecord* r = drec(w);
  intptr_t result = r ? r->result : static_cast<intptr_t>(PLAT_IDCANCEL);
  // The owner first, so that the display gives it back the keyboard when
  // the dialog goes.
  if (owner_enabled) plat_enable_window(owner, true);
  plat_destroy_window(w);
  if (quit) plat_post_quit_message(quit_code);
  return result;
}

// A modeless dialog is destroyed at once and its result dropped. A modal one is only marked and
// hidden, since plat_dialog_box still needs the record and destroys the window itself.
void plat_end_dialog(PlatWindow dialog, intptr_t result) {
  DialogRecord* r = drec(dialog);
  if (!r) return;
  if (!r->modal) {
    plat_destroy_window(dialog);
    return;
  }
  r->ended = true;
  r->result = result;
  plat_show_window(dialog, PLAT_SW_HIDE);
  plat_backend_wake();
}

bool plat_is_dialog(PlatWindow dialog) { return drec(dialog) != nullptr; }

bool plat_is_modal_dialog(PlatWindow dialog) {
  DialogRecord* r = drec(dialog);
  return r && r->modal;
}

const PlatDialogTemplate* plat_dialog_template(PlatWindow dialog) {
  DialogRecord* r = drec(dialog);
  return r ? r->tmpl : nullptr;
}

const PlatControlState* plat_dlg_control(PlatWindow dialog, int id) { return control(dialog, id); }

// Position counts from 0 in template order, which also reaches controls that share an id.
const PlatControlState* plat_dlg_control_at(PlatWindow dialog, int position) {
  DialogRecord* r = drec(dialog);
  if (!r || position < 0 || static_cast<size_t>(position) >= r->controls.size()) return nullptr;
  return &r->controls[static_cast<size_t>(position)];
}

// Tells the backend but sends the procedure no PLAT_EN_CHANGE, so a procedure may set texts while
// handling a command without calling itself again.
void plat_set_dlg_item_text(PlatWindow dialog, int id, const std::string& text) {
  if (PlatControlState* c = control(dialog, id)) {
    c->text = text;
    changed(dialog, id);
  }
}

std::string plat_get_dlg_item_text(PlatWindow dialog, int id) {
  PlatControlState* c = control(dialog, id);
  return c ? c->text : std::string();
}

void plat_set_dlg_item_int(PlatWindow dialog, int id, int value) {
  plat_set_dlg_item_text(dialog, id, plat_format("%d", value));
}

// The whole text must be a number, with only blanks or tabs after it: "12 mm" gives 0 and *ok
// false. Since 0 is also a valid entry, only ok tells the two apart.
int plat_get_dlg_item_int(PlatWindow dialog, int id, bool* ok) {
  std::string t = plat_get_dlg_item_text(dialog, id);
  const char* end = nullptr;
  int v = 0;
  bool good = plat_parse_int(t.c_str(), &end, &v);
  if (good) {
    while (*end == ' ' || *end == '\t') ++end;
    good = *end == '\0';
  }
  if (ok) *ok = good;
  return good ? v : 0;
}

// Stores any nonzero check as 1 and leaves other radio buttons as they are;
// plat_check_radio_button clears those.
void plat_check_dlg_button(PlatWindow dialog, int id, int check) {
  if (PlatControlState* c = control(dialog, id)) {
    c->check = check ? 1 : 0;
    changed(dialog, id);
  }
}

int plat_is_dlg_button_checked(PlatWindow dialog, int id) {
  PlatControlState* c = control(dialog, id);
  return c ? c->check : 0;
}

// Goes by the range of ids, not by the GROUP style as a click does. An id outside first to last
// leaves the whole range unchecked.
void plat_check_radio_button(PlatWindow dialog, int first, int last, int id) {
  DialogRecord* r = drec(dialog);
  if (!r) return;
  for (PlatControlState& c : r->controls) {
    int cid = c.tmpl->id;
    if (cid >= first && cid <= last) {
      c.check = cid == id ? 1 : 0;
      changed(dialog, cid);
    }
  }
}

void plat_enable_dlg_item(PlatWindow dialog, int id, bool enabled) {
  if (PlatControlState* c = control(dialog, id)) {
    c->enabled = enabled;
    changed(dialog, id);
  }
}

bool plat_is_dlg_item_enabled(PlatWindow dialog, int id) {
  PlatControlState* c = control(dialog, id);
  return c && c->enabled;
}

void plat_show_dlg_item(PlatWindow dialog, int id, bool shown) {
  if (PlatControlState* c = control(dialog, id)) {
    c->shown = shown;
    changed(dialog, id);
  }
}

// Returns the new item's index, or -1 for an unknown control; the selection stays as it was.
int plat_dlg_add_item(PlatWindow dialog, int id, const std::string& text) {
  PlatControlState* c = control(dialog, id);
  if (!c) return -1;
  c->items.push_back(text);
  changed(dialog, id);
  return static_cast<int>(c->items.size()) - 1;
}

void plat_dlg_clear_items(PlatWindow dialog, int id) {
  if (PlatControlState* c = control(dialog, id)) {
    c->items.clear();
    // The old index would point into a list that is now empty.
    c->selection = -1;
    changed(dialog, id);
  }
}

int plat_dlg_item_count(PlatWindow dialog, int id) {
  PlatControlState* c = control(dialog, id);
  return c ? static_cast<int>(c->items.size()) : 0;
}

// An index outside the list clears the selection. A combo box takes over the chosen item's text,
// but clearing the selection leaves its text standing.
void plat_dlg_set_selection(PlatWindow dialog, int id, int index) {
  if (PlatControlState* c = control(dialog, id)) {
    c->selection = (index >= 0 && index < static_cast<int>(c->items.size())) ? index : -1;
    if (c->tmpl->kind == PLAT_CTL_COMBOBOX && c->selection >= 0) c->text = c->items[static_cast<size_t>(index)];
    changed(dialog, id);
  }
}

int plat_dlg_get_selection(PlatWindow dialog, int id) {
  PlatControlState* c = control(dialog, id);
  return c ? c->selection : -1;
}

void plat_dlg_set_range(PlatWindow dialog, int id, int lo, int hi) {
  if (PlatControlState* c = control(dialog, id)) {
    // The limits may come in either order, while std::clamp needs them sorted. With limits 10 and
    // 0 the range is 0 to 10, and a position of 15 drops to 10.
    c->range_min = std::min(lo, hi);
    c->range_max = std::max(lo, hi);
    c->position = std::clamp(c->position, c->range_min, c->range_max);
    changed(dialog, id);
  }
}

void plat_dlg_set_position(PlatWindow dialog, int id, int position) {
  if (PlatControlState* c = control(dialog, id)) {
    c->position = std::clamp(position, c->range_min, c->range_max);
    changed(dialog, id);
  }
}

int plat_dlg_get_position(PlatWindow dialog, int id) {
  PlatControlState* c = control(dialog, id);
  return c ? c->position : 0;
}

void plat_dlg_set_fill(PlatWindow dialog, int id, int32_t colour) {
  if (PlatControlState* c = control(dialog, id)) {
    // Negative colours are all stored as -1; others keep their low 24 bits.
    c->fill = colour < 0 ? -1 : (colour & 0xFFFFFF);
    changed(dialog, id);
  }
}

void plat_dlg_move_item(PlatWindow dialog, int id, const PlatRect& pixels) {
  PlatControlState* c = control(dialog, id);
  if (!c) return;
  // Placing a control where it already is sends the backend no change.
  if (c->placed && c->placed_rect == pixels) return;
  c->placed = true;
  c->placed_rect = pixels;
  changed(dialog, id);
}

// Gives the rectangle set by plat_dlg_move_item, else the template's, or an empty one for an
// unknown control.
PlatRect plat_dlg_item_rect(PlatWindow dialog, int id) {
  const PlatControlState* c = control(dialog, id);
  if (!c) return PlatRect{};
  return c->placed ? c->placed_rect : control_pixels(*c->tmpl);
}

// The check marks change before the command is sent, so the procedure already reads the new state.
// Disabled controls ignore the click.
void plat_dlg_user_click(PlatWindow dialog, int id) {
  PlatControlState* c = control(dialog, id);
  if (!c || !c->enabled) return;
  if (c->tmpl->kind == PLAT_CTL_CHECKBOX) {
    c->check = c->check ? 0 : 1;
    changed(dialog, id);
  } else if (c->tmpl->kind == PLAT_CTL_RADIO) {
    // The group runs from the nearest control with GROUP at or before this one
    // to the control before the next GROUP.
    DialogRecord* r = drec(dialog);
    // The position comes from the address because ids may repeat.
    size_t self = static_cast<size_t>(c - r->controls.data());
    size_t first = self;
    while (first > 0 && !(r->controls[first].tmpl->style & PLAT_CS_GROUP)) --first;
    // With GROUP on controls 3 and 6, a click on radio 5 walks back to 3 and sets 3 to 5, leaving
    // 6 alone. Without any GROUP the whole dialog is one group.
    for (size_t i = first; i < r->controls.size(); ++i) {
      if (i > first && (r->controls[i].tmpl->style & PLAT_CS_GROUP)) break;
      if (r->controls[i].tmpl->kind == PLAT_CTL_RADIO) r->controls[i].check = i == self ? 1 : 0;
    }
    // Several controls may have changed, so the whole dialog is reported.
    changed(dialog, 0);
  }
  // The control's id sits in the low 16 bits and the notification code above them.
  plat_send_message(dialog, PLAT_WM_COMMAND, static_cast<uintptr_t>(id) | (PLAT_BN_CLICKED << 16), 0);
}

void plat_dlg_user_edit(PlatWindow dialog, int id, const std::string& text) {
  PlatControlState* c = control(dialog, id);
  // Text equal to the stored one is not reported, so an echo of the program's own change does not
  // reach the procedure as an edit.
  if (!c || !c->enabled || c->text == text) return;
  c->text = text;
  plat_send_message(dialog, PLAT_WM_COMMAND, static_cast<uintptr_t>(id) | (PLAT_EN_CHANGE << 16), 0);
}

void plat_dlg_user_leave(PlatWindow dialog, int id) {
  if (!control(dialog, id)) return;
  plat_send_message(dialog, PLAT_WM_COMMAND, static_cast<uintptr_t>(id) | (PLAT_EN_KILLFOCUS << 16), 0);
}

// The command goes out even when the same item is chosen again.
void plat_dlg_user_select(PlatWindow dialog, int id, int index) {
  PlatControlState* c = control(dialog, id);
  if (!c || !c->enabled) return;
  plat_dlg_set_selection(dialog, id, index);
  plat_send_message(dialog, PLAT_WM_COMMAND, static_cast<uintptr_t>(id) | (PLAT_CBN_SELCHANGE << 16), 0);
}

// The position is not moved here; the procedure gets the scroll code with the control's id and has
// to call plat_dlg_set_position itself.
void plat_dlg_user_scroll(PlatWindow dialog, int id, int code) {
  PlatControlState* c = control(dialog, id);
  if (!c || !c->enabled || c->tmpl->kind != PLAT_CTL_SCROLLBAR) return;
  plat_send_message(dialog, PLAT_WM_VSCROLL, static_cast<uintptr_t>(code), id);
}

// Ends the validity of every control pointer handed out for this window; a window that is no
// dialog is ignored.
void plat_dialog_forget(PlatWindow window) { dialogs.erase(window); }
// Affects dialogs built from now on; open ones keep their texts.
void plat_dialog_use_english(bool on) { english_texts = on; }

// Drops the records only; no windows are destroyed here.
void plat_dialog_reset() {
  dialogs.clear();
  english_texts = false;
}
