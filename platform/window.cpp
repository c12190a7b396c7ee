/*
 * Keeps the program's windows, message queues, timers, keyboard and mouse state and clock in
 * memory, and passes changes to a backend that talks to the display. Events enter through
 * plat_input_message and plat_input_placement, which first correct the layer's own state and then
 * queue messages. plat_get_message takes the next one through next_message, and
 * plat_dispatch_message hands it to the window's procedure. Paint and timer messages are not
 * stored: they are made at reading time from invalid regions and due times. A handler can destroy
 * windows, so code that needs a record after running one looks it up again by handle.
 */
#include "platform/window.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/drop.h"
#include "platform/layer_internal.h"

namespace {

// One window. A destroyed window keeps its record with alive cleared, so its handle is not given
// to another window before plat_reset.
struct WindowRecord {
  bool alive = false;
  // Set on entry to plat_destroy_window, so that a second call from the window's own
  // PLAT_WM_DESTROY handler returns at once instead of recursing.
  bool destroying = false;
  PlatWindowProc proc = nullptr;
  std::string class_name;
  std::string title;
  uint32_t style = 0;
  PlatWindow parent = 0;
  PlatMenu menu = 0;
  PlatRect rect;  // outer, screen coordinates
  // The frame around the client area: left, top (caption and menu bar),
  // right and bottom. The layer's default until the display reports the
  // window's real frame (plat_input_placement).
  PlatRect frame;
  // Until this time (a while after the program showed, moved or restored
  // the window) the rectangle is the program's: a frame that the display
  // reports keeps it, and the display's own sizes and places on the way
  // give way to it (the backend is asked again).
  int64_t hold_until = 0;
  // Until this time (after a restore) its place is the program's too: a
  // display may restore a place of its own first.
  int64_t hold_place_until = 0;
  bool visible = false;
  bool minimised = false;
  bool maximised = false;
  bool enabled = true;
  // The outer rectangle the window has when neither maximised nor minimised,
  // with the value it had before the latest burst of changes (see note_normal).
  PlatRect normal, settled;
  // Clock time of the latest change of normal. The start value lies far in the past, so the first
  // change counts as a new burst, and half of INT64_MIN keeps now - normal_time from overflowing.
  int64_t normal_time = INT64_MIN / 2;
  // The part of the client area waiting to be painted, in client coordinates. While it is not
  // empty and the window is visible, next_message can produce a paint message.
  PlatRect invalid;
  PlatSurface surface;  // client size
  int min_width = 0, min_height = 0;  // the smallest client size (plat_set_min_client_size)
};

// A timer is identified by window and id together, so two windows may use the same id. due is a
// time of plat_clock_ms.
struct TimerRecord {
  PlatWindow window = 0;
  uintptr_t id = 0;
  int period = 0;
  int64_t due = 0;
};

struct Layer {
  // The records are held by pointer so that their addresses stay the same when a handler creates a
  // window and the vector grows under a caller that holds a WindowRecord.
  std::vector<std::unique_ptr<WindowRecord>> windows;  // handle = index + 1
  // Messages from plat_post_message. next_message searches these before input, so a posted message
  // overtakes input that arrived earlier.
  std::deque<PlatMessage> posted;
  std::deque<PlatMessage> input;
  std::vector<TimerRecord> timers;
  std::vector<std::vector<PlatAccelerator>> accelerators;
  // Indexed by virtual key. The mouse buttons are entered here too, which lets stamp derive the
  // key and button modifiers from one table.
  bool key_down[PLAT_KEY_COUNT] = {};
  int cursor_x = 0, cursor_y = 0;
  PlatWindow capture = 0;
  PlatWindow focus = 0;
  int frame_h = 16, frame_v = 59;  // two 8-px borders; caption 31 and a menu bar 20 high
  PlatRect desktop{0, 0, 1920, 1080};
  int next_default = 0;  // cascade of default placements
};

Layer layer;

// While this is set, time moves only through plat_clock_advance and plat_sleep_ms, so holds,
// bursts and timers follow the virtual time as well.
bool clock_virtual = false;
int64_t clock_virtual_now = 0;

// Turns a handle into its record: handle 3 is windows[2]. Zero, negative, too large and destroyed
// handles give nullptr, which is how the public calls tolerate a stale handle.
WindowRecord* rec(PlatWindow w) {
  if (w <= 0 || static_cast<size_t>(w) > layer.windows.size()) return nullptr;
  WindowRecord* r = layer.windows[static_cast<size_t>(w) - 1].get();
  return r->alive ? r : nullptr;
}

// The layer's frame for a new window: the borders split evenly, the rest of
// the vertical frame above the client area; no menu bar, 20 px less.
PlatRect default_frame(uint32_t style, PlatMenu menu) {
  if (style & PLAT_WS_CHILD) return PlatRect{};
  const int left = layer.frame_h / 2, bottom = layer.frame_h / 2;
  // With the defaults 16 and 59 the bottom is 8, and the top is 59 - 8 = 51 with a menu or 59 - 20
  // - 8 = 31 without one.
  const int top = std::max(0, layer.frame_v - (menu ? 0 : 20) - bottom);
  // The right side takes what the halving left over: a horizontal frame of 17 gives 8 on the left
  // and 9 on the right.
  return PlatRect{left, top, layer.frame_h - left, bottom};
}

// Zero when the frame is wider than the window. An outer width of 1024 with borders of 8 and 8
// leaves 1008.
int client_width(const WindowRecord& r) {
  return std::max(0, r.rect.right - r.rect.left - r.frame.left - r.frame.right);
}
int client_height(const WindowRecord& r) {
  return std::max(0, r.rect.bottom - r.rect.top - r.frame.top - r.frame.bottom);
}

// Follows the normal rectangle of a window that is neither maximised nor
// minimised. A display may move and size a window for a maximise before it
// says that the window is maximised: the changes of the last half second
// before that word are then undone (settled keeps the value before them).
constexpr int64_t kNormalBurstMs = 500;
// How long the program's rectangle prevails over the display's reports after a show, a move or a
// restore.
constexpr int64_t kHoldMs = 1500;

// A maximised window is not held, because its size is the display's to choose.
bool held(const WindowRecord* r) { return !r->maximised && plat_clock_ms() < r->hold_until; }
void note_normal(WindowRecord* r) {
  if (r->maximised || r->minimised || r->normal == r->rect) return;
  const int64_t now = plat_clock_ms();
  // Only the first change after a quiet half second saves the old value. Going from A to B at 0 ms
  // and to C at 200 ms leaves settled at A and normal at C; a maximise reported at 300 ms then
  // returns normal to A, while one reported at 800 ms keeps C.
  if (now - r->normal_time > kNormalBurstMs) r->settled = r->normal;
  r->normal = r->rect;
  r->normal_time = now;
}

// The window became maximised: its normal rectangle is the one it had before.
void enter_maximised(WindowRecord* r) {
  // plat_window_placement sets the flag and the normal rectangle before the display answers.
  // Without this return, the display's later report could replace that rectangle with settled.
  if (r->maximised) return;
  if (plat_clock_ms() - r->normal_time <= kNormalBurstMs) r->normal = r->settled;
  r->maximised = true;
}

// Brings the surface to the client size; true when the size changed.
bool fit_surface(WindowRecord* r) {
  int w = client_width(*r), h = client_height(*r);
  // An unchanged size keeps the surface's content and the invalid region as they are.
  if (w == r->surface.width && h == r->surface.height) return false;
  plat_surface_resize(&r->surface, w, h);
  // A dialog shows its face colour where it draws nothing itself.
  if (r->style & PLAT_WS_DIALOG) plat_surface_fill(&r->surface, PlatRect{0, 0, w, h}, PLAT_DIALOG_FACE);
  // After a change of size the whole client area needs painting, so this replaces whatever partial
  // region was waiting.
  r->invalid = PlatRect{0, 0, w, h};
  return true;
}

// Builds a message with the time, cursor and modifiers of this moment. A posted message therefore
// carries the keys held when it was posted, not those held when it is handled.
PlatMessage stamp(PlatWindow w, uint32_t m, uintptr_t wp, intptr_t lp) {
  PlatMessage msg;
  msg.window = w;
  msg.message = m;
  msg.wparam = wp;
  msg.lparam = lp;
  msg.time = plat_clock_ms();
  msg.x = layer.cursor_x;
  msg.y = layer.cursor_y;
  if (layer.key_down[PLAT_VK_SHIFT]) msg.modifiers |= PLAT_MK_SHIFT;
  if (layer.key_down[PLAT_VK_CONTROL]) msg.modifiers |= PLAT_MK_CONTROL;
  if (layer.key_down[PLAT_VK_MENU]) msg.modifiers |= PLAT_MK_ALT;
  if (layer.key_down[PLAT_VK_LBUTTON]) msg.modifiers |= PLAT_MK_LBUTTON;
  if (layer.key_down[PLAT_VK_RBUTTON]) msg.modifiers |= PLAT_MK_RBUTTON;
  return msg;
}

// A range test: it relies on the mouse messages being numbered without foreign messages between
// PLAT_WM_MOUSEMOVE and PLAT_WM_MOUSEWHEEL.
bool is_mouse_message(uint32_t m) { return m >= PLAT_WM_MOUSEMOVE && m <= PLAT_WM_MOUSEWHEEL; }
bool is_key_message(uint32_t m) {
  return m == PLAT_WM_KEYDOWN || m == PLAT_WM_KEYUP || m == PLAT_WM_SYSKEYDOWN || m == PLAT_WM_SYSKEYUP;
}

// Calls the window's procedure directly, so the handler has seen the new size before this returns.
// The size comes from the surface, which must already be fitted.
void send_size(PlatWindow w) {
  WindowRecord* r = rec(w);
  if (!r) return;
  if (r->minimised) {
    plat_send_message(w, PLAT_WM_SIZE, PLAT_SIZE_MINIMIZED, 0);
  } else {
    plat_send_message(w, PLAT_WM_SIZE, PLAT_SIZE_RESTORED,
                      plat_make_lparam(r->surface.width, r->surface.height));
  }
}

// A handle without a live window counts as not disabled, so window 0 messages such as quit pass
// through.
bool disabled(PlatWindow w) {
  WindowRecord* r = rec(w);
  return r && !r->enabled;
}

// The message that the queue hands out next, in the order posted, input,
// paint, timer. With remove, it leaves the queue (paint: not validated, the
// handler does that; timer: the period restarts). Input for a disabled
// window (the owner of a modal dialog) is lost, as the display would not
// deliver it; a command posted to it waits in the queue until the window
// takes input again.
bool next_message(PlatMessage* out, bool remove) {
  for (auto it = layer.posted.begin(); it != layer.posted.end(); ++it) {
    // The command keeps its place but is stepped over, so later messages can be delivered before
    // it.
    if (it->message == PLAT_WM_COMMAND && disabled(it->window)) continue;
    *out = *it;
    if (remove) layer.posted.erase(it);
    return true;
  }
  while (!layer.input.empty()) {
    const PlatMessage& m = layer.input.front();
    // Lost input is removed even when the caller only peeks. Other messages, such as size and
    // move, still reach a disabled window.
    if (disabled(m.window) && (is_mouse_message(m.message) || is_key_message(m.message) ||
                               m.message == PLAT_WM_CHAR || m.message == PLAT_WM_CLOSE)) {
      layer.input.pop_front();
      continue;
    }
    *out = m;
    if (remove) layer.input.pop_front();
    return true;
  }
  // The lowest handle goes first. Because timers come after this loop, a window that never
  // validates its region would hold them back for good.
  for (size_t i = 0; i < layer.windows.size(); ++i) {
    WindowRecord* r = layer.windows[i].get();
    if (r->alive && r->visible && !plat_rect_empty(r->invalid)) {
      *out = stamp(static_cast<PlatWindow>(i + 1), PLAT_WM_PAINT, 0, 0);
      return true;
    }
  }
  int64_t now = plat_clock_ms();
  TimerRecord* best = nullptr;
  for (TimerRecord& t : layer.timers) {
    // The timer that has been due longest wins; with equal times the strict comparison keeps the
    // one earlier in the list.
    if (t.due <= now && (!best || t.due < best->due)) best = &t;
  }
  if (best) {
    *out = stamp(best->window, PLAT_WM_TIMER, best->id, 0);
    // Counted from now and not from the old due time, so missed periods collapse into one message.
    // A 100 ms timer due at 1000 and taken at 1350 is next due at 1450.
    if (remove) best->due = now + best->period;
    return true;
  }
  return false;
}

}  // namespace

// ---- Windows ---------------------------------------------------------------------

PlatWindow plat_create_window(const PlatWindowDesc& desc) {
  auto r = std::make_unique<WindowRecord>();
  r->alive = true;
  r->proc = desc.proc;
  r->class_name = desc.class_name;
  r->title = desc.title;
  r->style = desc.style;
  // A parent that is not a live window is stored as 0, meaning none.
  r->parent = rec(desc.parent) ? desc.parent : 0;
  r->menu = desc.menu;
  int w = desc.width == PLAT_USE_DEFAULT ? 1024 : std::max(0, desc.width);
  int h = desc.height == PLAT_USE_DEFAULT ? 768 : std::max(0, desc.height);
  int x = desc.x, y = desc.y;
  // One default coordinate is enough to replace both. The cascade moves by 26 pixels and wraps
  // after eight windows: the third goes to 92, 92 and the ninth is back at 40, 40.
  if (x == PLAT_USE_DEFAULT || y == PLAT_USE_DEFAULT) {
    x = 40 + 26 * (layer.next_default % 8);
    y = 40 + 26 * (layer.next_default % 8);
    ++layer.next_default;
  }
  r->rect = PlatRect{x, y, x + w, y + h};
  r->frame = default_frame(r->style, r->menu);
  r->normal = r->settled = r->rect;
  plat_surface_resize(&r->surface, client_width(*r), client_height(*r));
  r->invalid = PlatRect{0, 0, r->surface.width, r->surface.height};
  // The record must be in the list before the backend and PLAT_WM_CREATE get the handle, since
  // calls made with it from there look it up.
  layer.windows.push_back(std::move(r));
  PlatWindow handle = static_cast<PlatWindow>(layer.windows.size());
  plat_backend_window_created(handle);
  // A create handler refuses the window by returning -1; the caller then gets 0 and the half-made
  // window goes through the normal destruction.
  if (desc.proc && plat_send_message(handle, PLAT_WM_CREATE, 0, desc.create_param) == -1) {
    plat_destroy_window(handle);
    return 0;
  }
  // The handler may have destroyed the window itself without returning -1.
  return rec(handle) ? handle : 0;
}

// Hides the window, tells its procedure, destroys the children and then clears what still refers
// to it. The parent's handler thus runs while its children still exist.
void plat_destroy_window(PlatWindow window) {
  WindowRecord* r = rec(window);
  if (!r || r->destroying) return;
  r->destroying = true;
  if (r->visible) {
    r->visible = false;
    plat_backend_window_changed(window);
  }
  plat_send_message(window, PLAT_WM_DESTROY, 0, 0);
  // Goes by index and reads the size afresh each time, because the children's handlers may add
  // windows during the loop.
  for (size_t i = 0; i < layer.windows.size(); ++i) {
    WindowRecord* c = layer.windows[i].get();
    if (c->alive && c->parent == window) plat_destroy_window(static_cast<PlatWindow>(i + 1));
  }
  r = rec(window);
  if (!r) return;
  // Timers and both queues are purged so that nothing addressed to the dead window is handed out
  // later.
  layer.timers.erase(std::remove_if(layer.timers.begin(), layer.timers.end(),
                                    [&](const TimerRecord& t) { return t.window == window; }),
                     layer.timers.end());
  auto drop = [&](std::deque<PlatMessage>& q) {
    q.erase(std::remove_if(q.begin(), q.end(), [&](const PlatMessage& m) { return m.window == window; }),
            q.end());
  };
  drop(layer.posted);
  drop(layer.input);
  if (layer.capture == window) layer.capture = 0;
  if (layer.focus == window) layer.focus = 0;
  plat_dialog_forget(window);
  plat_backend_window_destroyed(window);
  // Cleared after the backend has been told, so that the handle still resolves during that call.
  r->alive = false;
  r->surface = PlatSurface{};
}

bool plat_is_window(PlatWindow window) { return rec(window) != nullptr; }

// Handles what a window's procedure leaves to the layer: close destroys, the minimise command
// minimises, and paint validates the region. The low four bits of the system command are masked
// off because they are not part of the command.
intptr_t plat_def_window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t) {
  if (message == PLAT_WM_CLOSE) plat_destroy_window(window);
  if (message == PLAT_WM_SYSCOMMAND && (wparam & 0xFFF0) == PLAT_SC_MINIMIZE) plat_show_window(window, PLAT_SW_SHOWMINIMIZED);
  // A window that does not paint itself (a dialog whose controls the display
  // draws) still has its region validated, or the paint message comes back forever.
  if (message == PLAT_WM_PAINT) plat_end_paint(window, plat_begin_paint(window));
  return 0;
}

// Runs the procedure at once, past the queue. A dead handle yields 0, which a caller cannot tell
// from a handler's own 0. The record is not touched after the call, as the handler may destroy the
// window.
intptr_t plat_send_message(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  WindowRecord* r = rec(window);
  if (!r) return 0;
  if (!r->proc) return plat_def_window_proc(window, message, wparam, lparam);
  return r->proc(window, message, wparam, lparam);
}

// Window 0 is accepted for messages meant for the loop itself, such as quit; a dead handle is
// refused.
bool plat_post_message(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (window != 0 && !rec(window)) return false;
  layer.posted.push_back(stamp(window, message, wparam, lparam));
  plat_backend_wake();
  return true;
}

// Quit is an ordinary posted message: messages posted before it normally come out first, while
// waiting input does not.
void plat_post_quit_message(int code) {
  plat_post_message(0, PLAT_WM_QUIT, static_cast<uintptr_t>(code), 0);
}

bool plat_peek_message(PlatMessage* msg, bool remove) { return next_message(msg, remove); }

bool plat_wait_message() {
  // -1 stands for no timer to wait for. Otherwise the wait ends at the earliest due time, and an
  // overdue timer gives 0. The upper clamp keeps the value within an int.
  int timeout = -1;
  if (!layer.timers.empty()) {
    int64_t now = plat_clock_ms();
    int64_t due = layer.timers.front().due;
    for (const TimerRecord& t : layer.timers) due = std::min(due, t.due);
    timeout = static_cast<int>(std::clamp<int64_t>(due - now, 0, 1000000));
  }
  return plat_backend_wait(timeout);
}

bool plat_get_message(PlatMessage* msg) {
  for (;;) {
    // On quit the message is still filled in, so the caller can read the exit code from wparam.
    if (next_message(msg, true)) return msg->message != PLAT_WM_QUIT;
    if (!plat_wait_message()) {
      // Nothing can ever arrive: end the loop as a quit would.
      *msg = stamp(0, PLAT_WM_QUIT, 0, 0);
      return false;
    }
  }
}

intptr_t plat_dispatch_message(const PlatMessage& msg) {
  if (msg.window == 0) return 0;
  return plat_send_message(msg.window, msg.message, msg.wparam, msg.lparam);
}

// Does nothing: no character message is derived from a key message here.
void plat_translate_message(const PlatMessage&) {}

// Pending paints and due timers are not counted, since they are not stored in a queue.
int plat_queued_message_count() { return static_cast<int>(layer.posted.size() + layer.input.size()); }

// ---- Input -------------------------------------------------------------------------

void plat_input_message(const PlatMessage& in) {
  // Key, button, cursor and size state change on arrival, before the message is queued, so state
  // queries can run ahead of the messages a handler has seen.
  PlatMessage msg = in;
  if (is_key_message(msg.message)) {
    bool down = msg.message == PLAT_WM_KEYDOWN || msg.message == PLAT_WM_SYSKEYDOWN;
    layer.key_down[msg.wparam & 0xFF] = down;
  } else if (is_mouse_message(msg.message)) {
    layer.cursor_x = msg.x;
    layer.cursor_y = msg.y;
    if (msg.message == PLAT_WM_LBUTTONDOWN) layer.key_down[PLAT_VK_LBUTTON] = true;
    if (msg.message == PLAT_WM_LBUTTONUP) layer.key_down[PLAT_VK_LBUTTON] = false;
    if (msg.message == PLAT_WM_RBUTTONDOWN) layer.key_down[PLAT_VK_RBUTTON] = true;
    if (msg.message == PLAT_WM_RBUTTONUP) layer.key_down[PLAT_VK_RBUTTON] = false;
    // The capturing window receives the mouse message whatever window it was addressed to.
    if (layer.capture && rec(layer.capture)) msg.window = layer.capture;
  } else if (msg.message == PLAT_WM_SIZE) {
    if (WindowRecord* r = rec(msg.window)) {
      r->minimised = msg.wparam == PLAT_SIZE_MINIMIZED;
      if (msg.wparam == PLAT_SIZE_MAXIMIZED) enter_maximised(r);
      if (msg.wparam == PLAT_SIZE_RESTORED && r->maximised) {
        // Restored from maximised: back to the normal rectangle, whatever
        // size the display gives on the way (the backend follows the layer).
        r->maximised = false;
        r->rect = r->normal;
        // Both holds are set, so for a while neither a size nor a place from the display displaces
        // the restored rectangle.
        r->hold_until = r->hold_place_until = plat_clock_ms() + kHoldMs;
        fit_surface(r);
        // The handler is told the size the layer chose, not the one the display sent. The held
        // case below does the same.
        msg.lparam = plat_make_lparam(r->surface.width, r->surface.height);
      } else if (msg.wparam == PLAT_SIZE_RESTORED && held(r)) {
        msg.lparam = plat_make_lparam(r->surface.width, r->surface.height);
      } else if (!r->minimised) {
        int w = plat_loword(static_cast<uintptr_t>(msg.lparam));
        int h = plat_hiword(static_cast<uintptr_t>(msg.lparam));
        // The display gives a client size, so the outer rectangle is rebuilt around it with the
        // left top corner fixed. A client of 800 by 600 in a frame of 8, 51, 8 and 8 makes 816 by
        // 659.
        r->rect.right = r->rect.left + r->frame.left + w + r->frame.right;
        r->rect.bottom = r->rect.top + r->frame.top + h + r->frame.bottom;
        fit_surface(r);
        note_normal(r);
      }
    }
  }
  // Input for a dead window is dropped only here, after the key and cursor state was recorded, so
  // a key release is not missed.
  if (msg.window != 0 && !rec(msg.window)) return;
  if (msg.time == 0) msg.time = plat_clock_ms();
  layer.input.push_back(msg);
  plat_backend_wake();
}

// Polls the backend before reading, which lets a long run that does not read the queue notice a
// key.
bool plat_key_down(int virtual_key) {
  plat_backend_poll();
  return layer.key_down[virtual_key & 0xFF];
}

void plat_set_key_state(int virtual_key, bool down) { layer.key_down[virtual_key & 0xFF] = down; }

void plat_cursor_pos(int* x, int* y) {
  *x = layer.cursor_x;
  *y = layer.cursor_y;
}

PlatWindow plat_set_capture(PlatWindow window) {
  PlatWindow old = layer.capture;
  // An invalid handle clears the capture. plat_set_focus differs: there an invalid handle leaves
  // the focus where it was.
  layer.capture = rec(window) ? window : 0;
  return old;
}
void plat_release_capture() { layer.capture = 0; }
PlatWindow plat_get_capture() { return rec(layer.capture) ? layer.capture : 0; }

PlatWindow plat_set_focus(PlatWindow window) {
  PlatWindow old = layer.focus;
  if (rec(window)) layer.focus = window;
  return old;
}
PlatWindow plat_get_focus() { return rec(layer.focus) ? layer.focus : 0; }

// ---- Properties --------------------------------------------------------------------

void plat_set_window_text(PlatWindow window, const std::string& text) {
  WindowRecord* r = rec(window);
  // An unchanged title does not reach the backend, so callers may set it repeatedly.
  if (!r || r->title == text) return;
  r->title = text;
  plat_backend_window_changed(window);
}

std::string plat_get_window_text(PlatWindow window) {
  WindowRecord* r = rec(window);
  return r ? r->title : std::string();
}

void plat_show_window(PlatWindow window, int show_command) {
  WindowRecord* r = rec(window);
  if (!r) return;
  bool visible = show_command != PLAT_SW_HIDE;
  // PLAT_SW_SHOW keeps a minimised window minimised; the other commands except
  // PLAT_SW_SHOWMINIMIZED clear the state, hiding included. Maximising is done by
  // plat_window_placement.
  bool minimised = show_command == PLAT_SW_SHOWMINIMIZED || (show_command == PLAT_SW_SHOW && r->minimised);
  if (show_command == PLAT_SW_SHOWNORMAL) minimised = false;
  bool changed = visible != r->visible || minimised != r->minimised;
  // The hold starts only when a hidden window appears, not when a visible one is shown again.
  if (visible && !r->visible) r->hold_until = plat_clock_ms() + kHoldMs;
  r->visible = visible;
  r->minimised = minimised;
  if (!changed) return;
  plat_backend_window_changed(window);
  if (visible) send_size(window);
}

bool plat_is_window_visible(PlatWindow window) {
  WindowRecord* r = rec(window);
  return r && r->visible;
}

bool plat_is_iconic(PlatWindow window) {
  WindowRecord* r = rec(window);
  return r && r->minimised;
}

PlatWindow plat_get_parent(PlatWindow window) {
  WindowRecord* r = rec(window);
  return r ? r->parent : 0;
}

PlatRect plat_get_window_rect(PlatWindow window) {
  WindowRecord* r = rec(window);
  return r ? r->rect : PlatRect{};
}

PlatRect plat_get_client_rect(PlatWindow window) {
  WindowRecord* r = rec(window);
  if (!r) return {};
  return PlatRect{0, 0, r->surface.width, r->surface.height};
}

void plat_move_window(PlatWindow window, int x, int y, int width, int height) {
  WindowRecord* r = rec(window);
  if (!r) return;
  // The sizes passed in are outer sizes and the minimum is a client size, so the frame is added. A
  // minimum of 400 with borders of 8 and 8 raises a smaller width to 416. Zero means no minimum.
  width = std::max(width, r->min_width ? r->min_width + r->frame.left + r->frame.right : 0);
  height = std::max(height, r->min_height ? r->min_height + r->frame.top + r->frame.bottom : 0);
  r->rect = PlatRect{x, y, x + std::max(0, width), y + std::max(0, height)};
  r->hold_until = plat_clock_ms() + kHoldMs;
  bool resized = fit_surface(r);
  note_normal(r);
  plat_backend_window_changed(window);
  // A hidden or minimised window is not told now; plat_show_window sends the size when the window
  // appears.
  if (resized && r->visible && !r->minimised) send_size(window);
}

void plat_set_min_client_size(PlatWindow window, int width, int height) {
  WindowRecord* r = rec(window);
  if (!r) return;
  r->min_width = std::max(0, width);
  r->min_height = std::max(0, height);
  if (client_width(*r) >= r->min_width && client_height(*r) >= r->min_height) {
    plat_backend_window_changed(window);
    return;
  }
  // Moves the window to its own rectangle, which lets the minimum in plat_move_window enlarge it
  // and sends the size message.
  plat_move_window(window, r->rect.left, r->rect.top, r->rect.right - r->rect.left, r->rect.bottom - r->rect.top);
}

void plat_min_client_size(PlatWindow window, int* width, int* height) {
  const WindowRecord* r = rec(window);
  if (width) *width = r ? r->min_width : 0;
  if (height) *height = r ? r->min_height : 0;
}

// Reports the state and the normal rectangle. PLAT_SW_SHOWMAXIMIZED also maximises the window
// first; other values of show change nothing. The result is 0 for a dead window.
int plat_window_placement(PlatWindow window, int show, PlatRect* normal) {
  WindowRecord* r = rec(window);
  if (!r) return 0;
  if (show == PLAT_SW_SHOWMAXIMIZED && !r->maximised) {
    // Asked by the program: the rectangle it has now is the normal one.
    r->normal = r->rect;
    r->maximised = true;
    plat_backend_maximise(window);
    // The backend call may lead to handlers that destroy the window, so the record is looked up
    // again.
    r = rec(window);
    if (!r) return 0;
  }
  if (normal) *normal = r->maximised ? r->normal : r->rect;
  // Minimised is reported ahead of maximised, although a window can be both.
  if (r->minimised) return PLAT_SW_SHOWMINIMIZED;
  return r->maximised ? PLAT_SW_SHOWMAXIMIZED : PLAT_SW_SHOWNORMAL;
}

void plat_input_placement(PlatWindow window, const PlatRect& outer, const PlatRect& client) {
  WindowRecord* r = rec(window);
  if (!r || (r->style & PLAT_WS_CHILD) || r->minimised) return;
  // The frame is the distance between the two rectangles on each side. Outer 100, 100, 916, 759
  // with client 108, 151, 908, 751 gives 8, 51, 8 and 8.
  const PlatRect frame{std::max(0, client.left - outer.left), std::max(0, client.top - outer.top),
                       std::max(0, outer.right - client.right), std::max(0, outer.bottom - client.bottom)};
  const PlatRect old = r->rect;
  const int old_x = old.left + r->frame.left, old_y = old.top + r->frame.top;
  bool resized = false;
  if (held(r)) {
    // The program's size stays; with another frame the client area takes
    // what the frame leaves. A move without a new frame is the display's
    // (a person's) unless the window was just restored. The display is
    // asked to follow.
    const bool new_frame = frame != r->frame;
    // The place is taken from the display while the size stays the program's. A report with a new
    // frame does not move the window, nor does one soon after a restore.
    if (!new_frame && plat_clock_ms() >= r->hold_place_until) {
      r->rect = PlatRect{outer.left, outer.top, outer.left + (old.right - old.left), outer.top + (old.bottom - old.top)};
    }
    r->frame = frame;
    resized = fit_surface(r);
    // Where the display's rectangle still differs from the layer's, the backend is asked again to
    // apply the layer's.
    if (resized || outer != r->rect) plat_backend_window_changed(window);
  } else {
    r->frame = frame;
    // Only place and frame are taken from the report; the size comes from the surface, because
    // size changes arrive separately as PLAT_WM_SIZE.
    r->rect = PlatRect{outer.left, outer.top, outer.left + frame.left + r->surface.width + frame.right,
                       outer.top + frame.top + r->surface.height + frame.bottom};
  }
  const int new_x = r->rect.left + r->frame.left, new_y = r->rect.top + r->frame.top;
  note_normal(r);
  if (!r->visible) return;
  if (resized) {
    PlatMessage size = stamp(window, PLAT_WM_SIZE, r->maximised ? PLAT_SIZE_MAXIMIZED : PLAT_SIZE_RESTORED,
                             plat_make_lparam(r->surface.width, r->surface.height));
    layer.input.push_back(size);
  }
  // Compares client origins, not outer corners: a new frame can shift the client area while the
  // outer corner stays put.
  if (new_x != old_x || new_y != old_y) {
    layer.input.push_back(stamp(window, PLAT_WM_MOVE, 0, plat_make_lparam(new_x, new_y)));
  }
  plat_backend_wake();
}

void plat_enable_window(PlatWindow window, bool enabled) {
  WindowRecord* r = rec(window);
  if (!r || r->enabled == enabled) return;
  r->enabled = enabled;
  plat_backend_window_changed(window);
}

bool plat_is_window_enabled(PlatWindow window) {
  WindowRecord* r = rec(window);
  return r && r->enabled;
}

// Used by default_frame for windows created afterwards; existing windows keep their frame.
void plat_set_frame_size(int horizontal, int vertical) {
  layer.frame_h = std::max(0, horizontal);
  layer.frame_v = std::max(0, vertical);
}

void plat_client_to_screen(PlatWindow window, int* x, int* y) {
  WindowRecord* r = rec(window);
  if (!r) return;
  *x += r->rect.left + r->frame.left;
  *y += r->rect.top + r->frame.top;
  // A child's rectangle is relative to its parent's client area, so the parents' origins are added
  // up to the first window that is not a child. A dead handle adds nothing.
  if (r->style & PLAT_WS_CHILD) plat_client_to_screen(r->parent, x, y);
}

void plat_screen_to_client(PlatWindow window, int* x, int* y) {
  // Converting 0, 0 gives the client origin on the screen, which is then subtracted. With an
  // origin of 108, 151 the screen point 118, 171 becomes 10, 20.
  int ox = 0, oy = 0;
  plat_client_to_screen(window, &ox, &oy);
  if (!rec(window)) return;
  *x -= ox;
  *y -= oy;
}

PlatRect plat_get_desktop_rect() { return layer.desktop; }
void plat_set_desktop_rect(const PlatRect& r) { layer.desktop = r; }

int plat_top_level_window_count() {
  int n = 0;
  for (auto& r : layer.windows) {
    if (r->alive && !(r->style & PLAT_WS_CHILD)) ++n;
  }
  return n;
}

// The pointer leads into the window's record. It stays usable when other windows are created, but
// not past plat_reset, which frees the records.
PlatSurface* plat_window_surface(PlatWindow window) {
  WindowRecord* r = rec(window);
  return r ? &r->surface : nullptr;
}

PlatMenu plat_window_menu(PlatWindow window) {
  WindowRecord* r = rec(window);
  return r ? r->menu : 0;
}

// ---- Painting ------------------------------------------------------------------------

void plat_invalidate(PlatWindow window, const PlatRect* rect) {
  WindowRecord* r = rec(window);
  if (!r) return;
  PlatRect all{0, 0, r->surface.width, r->surface.height};
  // A null rectangle means the whole client area. Parts outside it are cut off, so the region
  // stays within the surface.
  PlatRect add = rect ? plat_rect_intersect(*rect, all) : all;
  r->invalid = plat_rect_union(r->invalid, add);
  plat_backend_wake();
}

PlatRect plat_begin_paint(PlatWindow window) {
  WindowRecord* r = rec(window);
  if (!r) return {};
  PlatRect region = r->invalid;
  // Cleared before the painting starts: an area invalidated while the handler paints then causes
  // another paint message instead of being lost.
  r->invalid = PlatRect{};
  return region;
}

void plat_end_paint(PlatWindow window, const PlatRect& painted) {
  if (!plat_rect_empty(painted)) plat_flush_window(window, painted);
}

// Paints at once, without waiting for the queue to reach the paint message, and does nothing when
// no area is invalid.
void plat_update_window(PlatWindow window) {
  WindowRecord* r = rec(window);
  if (r && r->visible && !plat_rect_empty(r->invalid)) plat_send_message(window, PLAT_WM_PAINT, 0, 0);
}

void plat_flush_window(PlatWindow window, const PlatRect& rect) {
  WindowRecord* r = rec(window);
  if (!r) return;
  // The backend receives a part that lies inside the surface, and is not called when nothing is
  // left.
  PlatRect clip = plat_rect_intersect(rect, PlatRect{0, 0, r->surface.width, r->surface.height});
  if (!plat_rect_empty(clip)) plat_backend_flush(window, clip);
}

// ---- Timers and clock -------------------------------------------------------------------

uintptr_t plat_set_timer(PlatWindow window, uintptr_t id, int period_ms) {
  // 0 is the failure result, so it cannot serve as an id.
  if (id == 0 || !rec(window)) return 0;
  int period = std::max(PLAT_TIMER_MIN_MS, period_ms);
  int64_t due = plat_clock_ms() + period;
  // Setting an existing timer again restarts it with the new period; a pair of window and id is
  // not entered twice.
  for (TimerRecord& t : layer.timers) {
    if (t.window == window && t.id == id) {
      t.period = period;
      t.due = due;
      return id;
    }
  }
  layer.timers.push_back(TimerRecord{window, id, period, due});
  plat_backend_wake();
  return id;
}

// Timer messages are not queued ahead of time, so once the record is gone no further one is
// produced, even if it was already due.
bool plat_kill_timer(PlatWindow window, uintptr_t id) {
  for (size_t i = 0; i < layer.timers.size(); ++i) {
    if (layer.timers[i].window == window && layer.timers[i].id == id) {
      layer.timers.erase(layer.timers.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

bool plat_timer_exists(PlatWindow window, uintptr_t id) {
  for (const TimerRecord& t : layer.timers) {
    if (t.window == window && t.id == id) return true;
  }
  return false;
}

int64_t plat_clock_ms() {
  if (clock_virtual) return clock_virtual_now;
  using namespace std::chrono;
  // The steady clock does not jump when the system time is changed. Its zero point is arbitrary,
  // so only differences have a meaning.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void plat_clock_use_virtual(int64_t start_ms) {
  clock_virtual = true;
  clock_virtual_now = start_ms;
}
void plat_clock_use_real() { clock_virtual = false; }
bool plat_clock_is_virtual() { return clock_virtual; }
void plat_clock_advance(int64_t ms) {
  // Virtual time does not run backwards, and advancing has no effect on the real clock.
  if (clock_virtual && ms > 0) clock_virtual_now += ms;
}

void plat_sleep_ms(int ms) {
  if (ms <= 0) return;
  // Under the virtual clock a sleep returns immediately with the time moved on, so timers can be
  // due right after it.
  if (clock_virtual) {
    clock_virtual_now += ms;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- Accelerators --------------------------------------------------------------------------

int plat_create_accelerator_table(const PlatAccelerator* entries, int count) {
  // Tables get the handles 1, 2 and so on, like windows. A negative count makes an empty table.
  layer.accelerators.emplace_back(entries, entries + std::max(0, count));
  return static_cast<int>(layer.accelerators.size());
}

bool plat_translate_accelerator(PlatWindow window, int table, const PlatMessage& msg) {
  if (table <= 0 || static_cast<size_t>(table) > layer.accelerators.size()) return false;
  if (msg.message != PLAT_WM_KEYDOWN && msg.message != PLAT_WM_SYSKEYDOWN) return false;
  if (!rec(window)) return false;
  // The modifiers come from the message, so a key still matches as it was pressed even if Ctrl was
  // released before the message was read.
  bool shift = msg.modifiers & PLAT_MK_SHIFT, ctrl = msg.modifiers & PLAT_MK_CONTROL,
       alt = msg.modifiers & PLAT_MK_ALT;
  for (const PlatAccelerator& a : layer.accelerators[static_cast<size_t>(table) - 1]) {
    bool match;
    if (a.flags & PLAT_FVIRTKEY) {
      // Shift has to agree in both directions: an entry without PLAT_FSHIFT does not fire while
      // Shift is held.
      match = a.key == (msg.wparam & 0xFF) && shift == bool(a.flags & PLAT_FSHIFT);
    } else {
      // A character entry: the character already shows the Shift state.
      match = msg.character != 0 && a.key == msg.character;
    }
    // Ctrl and Alt must agree exactly too, so an entry for Ctrl+S does not fire on Ctrl+Alt+S.
    match = match && ctrl == bool(a.flags & PLAT_FCONTROL) && alt == bool(a.flags & PLAT_FALT);
    if (match) {
      // The 1 in the high word marks the command as coming from an accelerator; command 40 arrives
      // as 65576. Handlers take the low word to get the command.
      plat_send_message(window, PLAT_WM_COMMAND, static_cast<uintptr_t>(a.command) | (1u << 16), 0);
      return true;
    }
  }
  return false;
}

// ---- Reset ------------------------------------------------------------------------------------

void plat_reset() {
  // Frees the window records without sending PLAT_WM_DESTROY, and handles start at 1 again. No
  // handler or holder of a surface pointer may still be using them. Menus and dialogs keep state
  // of their own and are reset separately.
  layer = Layer{};
  clock_virtual = false;
  clock_virtual_now = 0;
  plat_menu_reset();
  plat_dialog_reset();
}

void plat_drop_files(PlatWindow window, const std::vector<std::string>& names) {
  if (!plat_is_window(window) || names.empty()) return;
  PlatDropFiles drop;
  drop.names = names;
  // wparam is the address of a local object, so the message must be sent and not posted. A handler
  // has to copy the names it wants to keep before it returns.
  plat_send_message(window, PLAT_WM_DROPFILES, reinterpret_cast<uintptr_t>(&drop), 0);
}
