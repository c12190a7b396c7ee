// Headless backend: no display. Time is the virtual clock, which jumps to the
// next timer whenever the program waits; what would be shown is recorded.
#include <chrono>
#include <thread>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/window.h"

// Answers the platform layer's calls without a screen. Window, menu, dialog and flush notices land
// in one global record, while popups and message boxes also take their results from fields of that
// record. A test therefore sets the answers before the call and reads the lists after it; a reset
// drops both together.
HeadlessRecord headless_record;

void headless_reset() { headless_record = HeadlessRecord{}; }

const char* plat_backend_name() { return "headless"; }
const char* plat_backend_display() { return ""; }

bool plat_backend_init(int*, char**, const PlatBackendOptions&) {
  plat_clock_use_virtual(100000);
  plat_set_spawn_allowed(false);
  return true;
}

void plat_backend_shutdown() {}
void plat_backend_set_language(const std::string&) {}

bool plat_backend_wait(int timeout_ms) {
  if (timeout_ms < 0) return false;  // no display: nothing else will ever arrive
  if (plat_clock_is_virtual()) {
    // The whole timeout passes at once on the virtual clock, so a wait costs no real time; only a
    // real clock makes the thread sleep.
    plat_clock_advance(timeout_ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  }
  return true;
}

void plat_backend_wake() {}
void plat_backend_poll() {}

void plat_backend_window_created(PlatWindow) {}
void plat_backend_window_destroyed(PlatWindow) {}

void plat_backend_window_changed(PlatWindow window) {
  std::string t = plat_get_window_text(window);
  // Only a change from the last title is added: A, A, B, A is kept as A, B, A.
  if (headless_record.titles.empty() || headless_record.titles.back() != t) headless_record.titles.push_back(t);
  // A display with a frame of its own reports it once the window shows.
  static bool reporting = false;
  // The flag stops a change notice raised during the placement report below from reporting again
  // and recursing without end.
  if (!headless_record.frame_given || reporting || !plat_is_window_visible(window)) return;
  const PlatRect o = plat_get_window_rect(window), f = headless_record.frame;
  reporting = true;
  // The frame holds thicknesses, not coordinates, so right and bottom are subtracted: with 3, 47,
  // 5, 9 a window at 0, 0, 200, 100 gets the inner rectangle 3, 47, 195, 91.
  plat_input_placement(window, o, PlatRect{o.left + f.left, o.top + f.top, o.right - f.right, o.bottom - f.bottom});
  reporting = false;
}

void plat_backend_menu_changed(PlatWindow) { ++headless_record.menu_bar_changes; }
void plat_backend_dialog_changed(PlatWindow, int) { ++headless_record.dialog_changes; }

void plat_backend_maximise(PlatWindow window) {
  const PlatRect d = plat_get_desktop_rect();
  plat_move_window(window, d.left, d.top, d.right - d.left, d.bottom - d.top);
}

void plat_backend_flush(PlatWindow window, const PlatRect& rect) {
  headless_record.flushes.push_back(HeadlessFlush{window, rect});
}

int plat_backend_track_popup(PlatMenu menu, int screen_x, int screen_y, PlatWindow window) {
  headless_record.popups.push_back(HeadlessPopup{menu, screen_x, screen_y, window});
  return headless_record.popup_answer;
}

int plat_backend_message_box(PlatWindow owner, const std::string& text, const std::string& caption,
                             uint32_t flags, int default_answer) {
  // A scripted answer is not used up here: it serves every later box until the field is changed.
  int answer = headless_record.next_answer ? headless_record.next_answer : default_answer;
  headless_record.message_boxes.push_back(HeadlessMessageBox{owner, text, caption, flags, answer});
  return answer;
}
