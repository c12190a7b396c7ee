// Windows, messages, timers, the clock, the keyboard state, mouse capture and
// accelerator tables of the platform layer. No display code lives here: a
// backend (platform/backend.h) turns the display's events into input messages
// and mirrors windows, titles and surfaces.
//
// Message model
// - A window is an integer handle with a window procedure. plat_send_message
//   calls the procedure directly (nested, synchronous); plat_post_message puts
//   a message into the posted queue.
// - plat_get_message / plat_peek_message take, in this order: the oldest
//   posted message, else the oldest input message (keys, mouse, size, close
//   from the display), else a WM_PAINT for a window with an invalid region,
//   else a WM_TIMER for a due timer. Timer messages coalesce: a timer that
//   fell due several times while nobody looked gives one message.
// - Timers are keyed by (window, id). Setting an id that exists replaces it;
//   periods below 10 ms run at 10 ms. The period restarts when the timer
//   message is taken from the queue.
// - The clock is the processor clock in milliseconds. It is real time unless a
//   test (or the headless backend) switches it to the virtual clock, which only
//   moves through plat_clock_advance and plat_sleep_ms.
// - Input messages update the key-state table as they arrive (before they are
//   taken), so a loop that never returns to the message loop can poll keys
//   with plat_key_down, as a run polls its abort and stop keys.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"
#include "platform/surface.h"

// ---- Message numbers (the values of the Windows messages they stand for) ------

enum PlatMessageId : uint32_t {
  PLAT_WM_NULL = 0x0000,
  PLAT_WM_CREATE = 0x0001,
  PLAT_WM_DESTROY = 0x0002,
  PLAT_WM_MOVE = 0x0003,
  PLAT_WM_SIZE = 0x0005,
  PLAT_WM_ACTIVATE = 0x0006,
  PLAT_WM_PAINT = 0x000F,
  PLAT_WM_CLOSE = 0x0010,
  PLAT_WM_QUIT = 0x0012,
  PLAT_WM_WINDOWPOSCHANGED = 0x0047,
  PLAT_WM_KEYDOWN = 0x0100,
  PLAT_WM_KEYUP = 0x0101,
  PLAT_WM_CHAR = 0x0102,
  PLAT_WM_SYSKEYDOWN = 0x0104,
  PLAT_WM_SYSKEYUP = 0x0105,
  PLAT_WM_INITDIALOG = 0x0110,
  PLAT_WM_COMMAND = 0x0111,
  PLAT_WM_SYSCOMMAND = 0x0112,
  PLAT_WM_TIMER = 0x0113,
  PLAT_WM_VSCROLL = 0x0115,
  PLAT_WM_MENUSELECT = 0x011F,
  PLAT_WM_MOUSEMOVE = 0x0200,
  PLAT_WM_LBUTTONDOWN = 0x0201,
  PLAT_WM_LBUTTONUP = 0x0202,
  PLAT_WM_RBUTTONDOWN = 0x0204,
  PLAT_WM_RBUTTONUP = 0x0205,
  PLAT_WM_MOUSEWHEEL = 0x020A,
  PLAT_WM_DROPFILES = 0x0233,
  PLAT_WM_USER = 0x0400,
};

// WM_ACTIVATE states (low word of wparam).
enum { PLAT_WA_INACTIVE = 0, PLAT_WA_ACTIVE = 1, PLAT_WA_CLICKACTIVE = 2 };

// WM_SYSCOMMAND commands (wparam): the window's own minimise, asked for from
// its frame or the desktop. The default handling minimises the window.
enum { PLAT_SC_MINIMIZE = 0xF020 };

// WM_SIZE kinds (wparam).
enum { PLAT_SIZE_RESTORED = 0, PLAT_SIZE_MINIMIZED = 1, PLAT_SIZE_MAXIMIZED = 2 };

// Modifier and button bits of PlatMessage.modifiers (and of mouse wparam).
enum : uint32_t {
  PLAT_MK_LBUTTON = 0x0001,
  PLAT_MK_RBUTTON = 0x0002,
  PLAT_MK_SHIFT = 0x0004,
  PLAT_MK_CONTROL = 0x0008,
  PLAT_MK_MBUTTON = 0x0010,
  PLAT_MK_ALT = 0x0100,  // not a Windows mouse bit; the Alt key for accelerators
};

// Virtual-key codes used by the system (Windows values).
enum PlatVirtualKey : int {
  PLAT_VK_LBUTTON = 0x01, PLAT_VK_RBUTTON = 0x02, PLAT_VK_BACK = 0x08, PLAT_VK_TAB = 0x09,
  PLAT_VK_RETURN = 0x0D, PLAT_VK_SHIFT = 0x10, PLAT_VK_CONTROL = 0x11, PLAT_VK_MENU = 0x12,
  PLAT_VK_PAUSE = 0x13, PLAT_VK_ESCAPE = 0x1B, PLAT_VK_SPACE = 0x20, PLAT_VK_PRIOR = 0x21,
  PLAT_VK_NEXT = 0x22, PLAT_VK_END = 0x23, PLAT_VK_HOME = 0x24, PLAT_VK_LEFT = 0x25,
  PLAT_VK_UP = 0x26, PLAT_VK_RIGHT = 0x27, PLAT_VK_DOWN = 0x28, PLAT_VK_INSERT = 0x2D,
  PLAT_VK_DELETE = 0x2E, PLAT_VK_NUMPAD0 = 0x60, PLAT_VK_MULTIPLY = 0x6A, PLAT_VK_ADD = 0x6B,
  PLAT_VK_SUBTRACT = 0x6D, PLAT_VK_DECIMAL = 0x6E, PLAT_VK_DIVIDE = 0x6F, PLAT_VK_F1 = 0x70,
  PLAT_VK_F12 = 0x7B,
};
constexpr int PLAT_KEY_COUNT = 256;

// ---- Messages and windows --------------------------------------------------------

struct PlatMessage {
  PlatWindow window = 0;
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
  int64_t time = 0;        // clock (ms) when the message was queued
  int x = 0, y = 0;        // cursor position (screen) when queued
  uint32_t modifiers = 0;  // PLAT_MK_* bits of Shift, Ctrl, Alt and the buttons
  uint32_t character = 0;  // key messages: the Unicode character the key produces (0: none)
};

// Packing of the two halves of a parameter, as the Windows messages do.
constexpr intptr_t plat_make_lparam(int low, int high) {
  return static_cast<intptr_t>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr int plat_loword(uintptr_t v) { return static_cast<int>(v & 0xFFFF); }
constexpr int plat_hiword(uintptr_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }
// Signed halves (mouse coordinates, wheel deltas).
constexpr int plat_get_x(intptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
constexpr int plat_get_y(intptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }

using PlatWindowProc = intptr_t (*)(PlatWindow window, uint32_t message, uintptr_t wparam,
                                    intptr_t lparam);

// Window styles (PlatWindowDesc.style).
enum : uint32_t {
  PLAT_WS_CHILD = 0x0001,       // lives inside its parent (no display window of its own)
  PLAT_WS_DIALOG = 0x0002,      // a dialog: the layer's control model applies (platform/dialog.h)
  PLAT_WS_TOPMOST = 0x0004,
  PLAT_WS_ACCEPT_FILES = 0x0008,
};

// Show commands.
enum { PLAT_SW_HIDE = 0, PLAT_SW_SHOWNORMAL = 1, PLAT_SW_SHOWMINIMIZED = 2, PLAT_SW_SHOWMAXIMIZED = 3, PLAT_SW_SHOW = 5 };

constexpr int PLAT_USE_DEFAULT = INT32_MIN;  // default placement chosen by the layer

struct PlatWindowDesc {
  std::string class_name;
  std::string title;
  uint32_t style = 0;
  int x = PLAT_USE_DEFAULT, y = PLAT_USE_DEFAULT;
  int width = PLAT_USE_DEFAULT, height = PLAT_USE_DEFAULT;  // outer size
  PlatWindow parent = 0;  // owner (top-level) or parent (child)
  PlatMenu menu = 0;      // menu bar
  PlatWindowProc proc = nullptr;
  intptr_t create_param = 0;  // lparam of WM_CREATE
};

// Creates the window and sends WM_CREATE before returning. A procedure that
// answers WM_CREATE with -1 refuses: the window is destroyed and 0 returned.
// The window starts hidden; plat_show_window shows it.
PlatWindow plat_create_window(const PlatWindowDesc& desc);
// Sends WM_DESTROY to the window, then destroys its child and owned windows,
// then releases the window, its timers and its queued messages. Destroying a window that is already being
// destroyed or gone does nothing, so close and destroy paths may meet.
void plat_destroy_window(PlatWindow window);
bool plat_is_window(PlatWindow window);
// The default handling: WM_CLOSE destroys the window; everything else gives 0.
intptr_t plat_def_window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Direct nested call of the window's procedure (0 for no window).
intptr_t plat_send_message(PlatWindow window, uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
// Queues the message (window 0: a thread message). False when the window is gone.
bool plat_post_message(PlatWindow window, uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
// Queues WM_QUIT with the exit code; the message loop ends when it is taken.
void plat_post_quit_message(int code);

// Waits for the next message as described above. Returns false for WM_QUIT
// (its code in msg->wparam).
bool plat_get_message(PlatMessage* msg);
// Waits once: until input or a posted message arrives, the next timer falls
// due, or the backend is woken (plat_backend_wake). False when nothing can
// ever arrive. A loop that ends on a condition of its own (a modal dialog)
// waits with this and looks at its condition after every return.
bool plat_wait_message();
// Takes (remove) or looks at the next message without waiting; false when none.
bool plat_peek_message(PlatMessage* msg, bool remove);
// Calls the procedure of the message's window (nothing for thread messages).
intptr_t plat_dispatch_message(const PlatMessage& msg);
// Nothing to translate: key messages already carry their character.
void plat_translate_message(const PlatMessage& msg);
// Number of messages waiting in the posted and input queues.
int plat_queued_message_count();

// ---- Input from the display (backends, tests) -------------------------------------

// Queues an input message: key messages update the key-state table and mouse
// messages the cursor position at once; mouse messages go to the capturing
// window when there is one. Size messages resize the window's client surface
// and invalidate it.
void plat_input_message(const PlatMessage& msg);

// Polled key state: true while the key is down (as the last input said). Lets
// the backend deliver pending display events first.
bool plat_key_down(int virtual_key);
// Sets the state directly (tests and the backends' focus-loss handling).
void plat_set_key_state(int virtual_key, bool down);

// Where the display put a top-level window: its outer rectangle and its client
// area, both in screen pixels. The window's frame sizes become the reported
// ones. For a moment after the program showed, placed or restored the window
// its outer rectangle stays: the client area takes what the frame leaves
// (WM_SIZE), and sizes and places that the display gives on the way are
// overruled (the display is asked again). Later the display's word stands.
// A changed client position queues WM_MOVE with the client area's screen
// position in lparam.
void plat_input_placement(PlatWindow window, const PlatRect& outer, const PlatRect& client);

// Cursor position in screen coordinates (last mouse input).
void plat_cursor_pos(int* x, int* y);

PlatWindow plat_set_capture(PlatWindow window);  // returns the previous capture
void plat_release_capture();
PlatWindow plat_get_capture();

PlatWindow plat_set_focus(PlatWindow window);  // returns the previous focus
PlatWindow plat_get_focus();

// ---- Window properties -------------------------------------------------------------

void plat_set_window_text(PlatWindow window, const std::string& text);
std::string plat_get_window_text(PlatWindow window);
// Shows, hides or minimises; a change of the shown state sends WM_SIZE at once
// (PLAT_SIZE_MINIMIZED with 0 x 0, else the client size).
void plat_show_window(PlatWindow window, int show_command);
bool plat_is_window_visible(PlatWindow window);
bool plat_is_iconic(PlatWindow window);  // minimised
PlatWindow plat_get_parent(PlatWindow window);
// A disabled window (the owner of a running modal dialog) takes no input:
// its mouse, key and close input is dropped, and commands posted to it wait
// in the queue until it is enabled again.
void plat_enable_window(PlatWindow window, bool enabled);
bool plat_is_window_enabled(PlatWindow window);
// Outer rectangle in screen coordinates, and client rectangle (0, 0, w, h).
PlatRect plat_get_window_rect(PlatWindow window);
PlatRect plat_get_client_rect(PlatWindow window);
// Moves and sizes the outer rectangle; the client size follows with the frame
// sizes. A changed client size sends WM_SIZE at once (as the display would).
// Sizes that the display changes (a person resizing) arrive as WM_SIZE input.
void plat_move_window(PlatWindow window, int x, int y, int width, int height);
// The smallest client size the window takes (0 for no limit): the program's
// moves keep at least this size, and the display is told so that a person
// (or a window manager) cannot make the window smaller. A window smaller now
// grows to it.
void plat_set_min_client_size(PlatWindow window, int width, int height);
void plat_min_client_size(PlatWindow window, int* width, int* height);
// The window's show state (PLAT_SW_SHOWNORMAL, PLAT_SW_SHOWMINIMIZED or
// PLAT_SW_SHOWMAXIMIZED) and, when normal is given, its normal (restored)
// outer rectangle: a maximised window keeps the rectangle it had before
// (WM_SIZE with PLAT_SIZE_MAXIMIZED marks it maximised, PLAT_SIZE_RESTORED
// normal again). show == PLAT_SW_SHOWMAXIMIZED maximises the window first;
// any other value only asks. 0 for an unknown window.
int plat_window_placement(PlatWindow window, int show, PlatRect* normal);
// The frame sizes (left+right, top+bottom with a menu bar; 20 less without)
// that the layer assumes around the client area of windows created from now
// on, until the display reports a window's real frame.
void plat_set_frame_size(int horizontal, int vertical);
// Client point <-> screen point, with the window's frame as last reported.
void plat_client_to_screen(PlatWindow window, int* x, int* y);
void plat_screen_to_client(PlatWindow window, int* x, int* y);
// Size of the desktop's work area.
PlatRect plat_get_desktop_rect();
void plat_set_desktop_rect(const PlatRect& r);
// Number of top-level windows (visible or not).
int plat_top_level_window_count();

// Each window has a 32-bit surface of its client size; its widget shows it.
PlatSurface* plat_window_surface(PlatWindow window);

// ---- Painting -------------------------------------------------------------------

// Adds the rectangle (nullptr: the whole client area) to the invalid region.
void plat_invalidate(PlatWindow window, const PlatRect* rect);
// WM_PAINT handlers call begin and end: begin returns the invalid region and
// validates it; end shows that region of the surface on the display.
PlatRect plat_begin_paint(PlatWindow window);
void plat_end_paint(PlatWindow window, const PlatRect& painted);
// Sends WM_PAINT now when the window has an invalid region.
void plat_update_window(PlatWindow window);
// Shows this rectangle of the window's surface at once, even inside a loop
// that never returns to the message loop.
void plat_flush_window(PlatWindow window, const PlatRect& rect);

// ---- Timers and the clock ----------------------------------------------------------

constexpr int PLAT_TIMER_MIN_MS = 10;
// Starts or replaces timer (window, id). Returns id (non-zero) or 0 when the
// window is gone or id is 0.
uintptr_t plat_set_timer(PlatWindow window, uintptr_t id, int period_ms);
bool plat_kill_timer(PlatWindow window, uintptr_t id);
bool plat_timer_exists(PlatWindow window, uintptr_t id);

// Processor clock in milliseconds.
int64_t plat_clock_ms();
// Switches to the virtual clock at the given time, or back to real time.
void plat_clock_use_virtual(int64_t start_ms);
void plat_clock_use_real();
bool plat_clock_is_virtual();
void plat_clock_advance(int64_t ms);  // virtual clock only
// Sleeps (real clock) or advances the virtual clock.
void plat_sleep_ms(int ms);

// ---- Accelerator tables --------------------------------------------------------------

enum : uint8_t {
  PLAT_FVIRTKEY = 0x01,  // key is a virtual-key code; else a character
  PLAT_FSHIFT = 0x04,
  PLAT_FCONTROL = 0x08,
  PLAT_FALT = 0x10,
};

struct PlatAccelerator {
  uint8_t flags = 0;
  uint32_t key = 0;  // virtual-key code or character
  uint16_t command = 0;
};

// A table for plat_translate_accelerator; tables live until reset.
int plat_create_accelerator_table(const PlatAccelerator* entries, int count);
// A key-down message that matches an entry (modifier keys exactly as the
// entry asks) is sent as WM_COMMAND (command | 1 << 16) to the window; true
// then, and the message must not be dispatched.
bool plat_translate_accelerator(PlatWindow window, int table, const PlatMessage& msg);

// ---- Reset (tests) -------------------------------------------------------------------

// Forgets every window, message, timer, menu, dialog, accelerator table and key
// state (no messages are sent) and returns to the real clock.
void plat_reset();
