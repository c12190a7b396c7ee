/*
 * Runs the window layer against the headless display and checks which messages reach a window
 * procedure, in which order and with what effect. The fixture puts the layer on a virtual clock,
 * so timers fall due when a test advances the time and no test has to sleep. Tests put in posts,
 * key and mouse input, timers, paints and placements, then call drain() to take and dispatch what
 * is ready. The recording procedure notes its calls in a shared list, which tests clear just
 * before the step they want to examine. Messages that are sent, not queued, reach that list
 * without a drain.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drop.h"
#include "platform/headless/headless.h"

namespace {

// Copied out of the message, so the names can be compared after the handler has returned. SetUp
// does not clear this list; a test that reads it clears it first.
std::vector<std::string> dropped;

// One call of recording_proc. The lparam is not kept, so a test that needs it has to read its
// effect elsewhere.
struct Seen {
  PlatWindow window;
  uint32_t message;
  uintptr_t wparam;
};
// In the order the calls began: an entry is added before its message is handled, so an outer
// message stands before the ones its handler sends.
std::vector<Seen> seen;
// Raised just while the PLAT_WM_USER + 1 handler is sending, and back at its earlier value
// afterwards, so it needs no reset between tests.
int nested_depth = 0;

// The results 11 and 22 differ so that a test can tell whose return value came back from a nested
// send. What is not answered here goes on to the default procedure, which the tests of closing
// rely on.
intptr_t recording_proc(PlatWindow w, uint32_t m, uintptr_t wp, intptr_t lp) {
  seen.push_back({w, m, wp});
  if (m == PLAT_WM_PAINT) {
    // The begin and end pair validates the window. Without it the paint would stay due and drain()
    // would keep being offered another one.
    PlatRect r = plat_begin_paint(w);
    plat_end_paint(w, r);
  }
  if (m == PLAT_WM_USER + 1) {
    // A handler that sends another message: the inner call runs before it returns.
    ++nested_depth;
    // The depth travels as the wparam, so the inner record shows 1 if it ran inside the outer
    // handler.
    plat_send_message(w, PLAT_WM_USER + 2, static_cast<uintptr_t>(nested_depth), 0);
    --nested_depth;
    return 11;
  }
  if (m == PLAT_WM_USER + 2) return 22;
  if (m == PLAT_WM_DROPFILES) dropped = reinterpret_cast<const PlatDropFiles*>(wp)->names;
  return plat_def_window_proc(w, m, wp, lp);
}

class WindowTest : public ::testing::Test {
 protected:
  // The order matters: the resets come before the virtual clock and the window, so that both
  // belong to the fresh state. The window is created but not shown; tests that need painting or a
  // surface show it themselves. The second clear drops the messages of the creation, so each test
  // body starts with an empty list.
  void SetUp() override {
    plat_reset();
    headless_reset();
    plat_clock_use_virtual(100000);
    seen.clear();
    PlatWindowDesc d;
    d.proc = recording_proc;
    window = plat_create_window(d);
    seen.clear();
  }
  void TearDown() override { plat_reset(); }

  // Takes every message that is ready now and dispatches it; returns their ids.
  std::vector<uint32_t> drain() {
    // Handlers run inside the loop, so messages they queue are taken in the same drain if they are
    // ready. The result holds just the ids taken from the queue; messages sent directly appear in
    // the seen list alone.
    std::vector<uint32_t> ids;
    PlatMessage m;
    while (plat_peek_message(&m, true)) {
      ids.push_back(m.message);
      plat_dispatch_message(m);
    }
    return ids;
  }
  // Enters the key as input from the display would, not as a post: that is what updates the polled
  // key state and gives the message its place behind posted ones.
  void key(uint32_t message, int vk, uint32_t modifiers = 0, uint32_t ch = 0) {
    PlatMessage m;
    m.window = window;
    m.message = message;
    m.wparam = static_cast<uintptr_t>(vk);
    m.modifiers = modifiers;
    m.character = ch;
    plat_input_message(m);
  }

  PlatWindow window = 0;
};

TEST_F(WindowTest, CreateSendsCreateAndRefusalDestroys) {
  // Removes the window that SetUp made, so the single recorded message can only come from the
  // creation below.
  plat_reset();
  seen.clear();
  PlatWindowDesc d;
  d.proc = recording_proc;
  PlatWindow w = plat_create_window(d);
  ASSERT_NE(w, 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, PLAT_WM_CREATE);

  // A procedure that answers the create message with -1 refuses the window, and the caller gets 0
  // in place of a handle.
  d.proc = [](PlatWindow, uint32_t m, uintptr_t, intptr_t) -> intptr_t { return m == PLAT_WM_CREATE ? -1 : 0; };
  EXPECT_EQ(plat_create_window(d), 0);
}

TEST_F(WindowTest, SendIsADirectNestedCall) {
  // The caller gets the outer handler's 11, not the inner 22, and nothing passes through the
  // queue.
  EXPECT_EQ(plat_send_message(window, PLAT_WM_USER + 1), 11);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, PLAT_WM_USER + 1u);
  EXPECT_EQ(seen[1].message, PLAT_WM_USER + 2u);
  EXPECT_EQ(seen[1].wparam, 1u);  // ran while the outer handler was active
  EXPECT_EQ(plat_queued_message_count(), 0);
  EXPECT_EQ(plat_send_message(999, PLAT_WM_USER + 1), 0);  // no such window
}

TEST_F(WindowTest, QueueOrderIsPostedInputPaintTimer) {
  plat_show_window(window, PLAT_SW_SHOWNORMAL);  // shown: sends WM_SIZE at once
  drain();  // the display's word on the frame of the shown window
  seen.clear();
  // The sources are set up roughly in the reverse of the order expected: timer, paint, key, posts.
  // The result therefore shows the rank of each kind, not the time it arrived; within a kind the
  // order of arrival holds, as wparams 1 and 2 and the key down before its key up show.
  plat_set_timer(window, 3, 10);
  plat_clock_advance(50);
  plat_invalidate(window, nullptr);
  key(PLAT_WM_KEYDOWN, 'A');
  plat_post_message(window, PLAT_WM_USER, 1);
  plat_post_message(window, PLAT_WM_USER, 2);
  key(PLAT_WM_KEYUP, 'A');
  std::vector<uint32_t> want = {PLAT_WM_USER, PLAT_WM_USER, PLAT_WM_KEYDOWN, PLAT_WM_KEYUP, PLAT_WM_PAINT,
                                PLAT_WM_TIMER};
  EXPECT_EQ(drain(), want);
  EXPECT_EQ(seen[0].wparam, 1u);
  EXPECT_EQ(seen[1].wparam, 2u);
  // The paint handler validated the window: no second paint.
  EXPECT_TRUE(drain().empty());
}

TEST_F(WindowTest, HiddenWindowsGetNoPaint) {
  // SetUp leaves the window hidden, so the invalidation alone brings no paint message.
  plat_invalidate(window, nullptr);
  EXPECT_TRUE(drain().empty());
}

TEST_F(WindowTest, TimersCoalesceAndKeepTheirPeriod) {
  plat_set_timer(window, 1, 100);
  plat_clock_advance(99);
  EXPECT_TRUE(drain().empty());
  plat_clock_advance(1);
  EXPECT_EQ(drain(), std::vector<uint32_t>{PLAT_WM_TIMER});
  // Due five times over while nobody looked: one message.
  plat_clock_advance(500);
  EXPECT_EQ(drain(), std::vector<uint32_t>{PLAT_WM_TIMER});
  // The period restarts when the message is taken.
  plat_clock_advance(99);
  EXPECT_TRUE(drain().empty());
  plat_clock_advance(1);
  EXPECT_EQ(drain(), std::vector<uint32_t>{PLAT_WM_TIMER});
}

TEST_F(WindowTest, TimersAreKeyedByWindowAndIdAndReplaced) {
  PlatWindowDesc d;
  d.proc = recording_proc;
  PlatWindow other = plat_create_window(d);
  EXPECT_EQ(plat_set_timer(window, 5, 100), 5u);
  EXPECT_EQ(plat_set_timer(other, 5, 300), 5u);
  // Setting id 5 again replaces the first timer's period and restarts it.
  plat_clock_advance(50);
  // Counted from the start, the first timer was due at 100 and is now due at 50 + 200 = 250; the
  // other window's is due at 300. So nothing comes at 200, this window's timer comes at 250, and
  // at 350 only the other's, since this one is next due at 450.
  plat_set_timer(window, 5, 200);
  plat_clock_advance(150);
  EXPECT_TRUE(drain().empty());
  seen.clear();
  plat_clock_advance(50);
  drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].window, window);
  seen.clear();
  plat_clock_advance(100);
  drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].window, other);

  EXPECT_TRUE(plat_kill_timer(window, 5));
  EXPECT_FALSE(plat_kill_timer(window, 5));
  EXPECT_TRUE(plat_timer_exists(other, 5));
  // A return of 0 means that no timer was set: id 0 and an unknown window are both refused.
  EXPECT_EQ(plat_set_timer(window, 0, 100), 0u);
  EXPECT_EQ(plat_set_timer(12345, 1, 100), 0u);
}

TEST_F(WindowTest, ShortPeriodsRunAtTenMilliseconds) {
  // Periods below 10, zero and negative ones included, count as 10, while 11 stays 11. Each case
  // checks one millisecond before the due time and then the due time itself.
  struct Case {
    int period;
    int first_due;
  } cases[] = {{0, 10}, {1, 10}, {9, 10}, {10, 10}, {11, 11}, {-5, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    plat_set_timer(window, 9, c.period);
    plat_clock_advance(c.first_due - 1);
    EXPECT_TRUE(drain().empty());
    plat_clock_advance(1);
    EXPECT_EQ(drain(), std::vector<uint32_t>{PLAT_WM_TIMER});
    plat_kill_timer(window, 9);
  }
}

TEST_F(WindowTest, GetMessageWaitsForTheNextTimerOnTheVirtualClock) {
  plat_set_timer(window, 7, 100);
  int64_t start = plat_clock_ms();
  PlatMessage m;
  // Nobody advances the clock here: the wait itself moves it to the due time, exactly 100 ms on.
  ASSERT_TRUE(plat_get_message(&m));
  EXPECT_EQ(m.message, PLAT_WM_TIMER);
  EXPECT_EQ(plat_clock_ms() - start, 100);
  // Nothing left and nothing can come: the loop ends as on a quit.
  plat_kill_timer(window, 7);
  EXPECT_FALSE(plat_get_message(&m));
  plat_post_quit_message(3);
  EXPECT_FALSE(plat_get_message(&m));
  // The false return is the same for a quit and for an empty wait; the exit code arrives in the
  // wparam.
  EXPECT_EQ(m.wparam, 3u);
}

TEST_F(WindowTest, DestroyIsIdempotentAndDropsTheWindowsMessages) {
  plat_set_timer(window, 1, 10);
  plat_post_message(window, PLAT_WM_USER);
  plat_destroy_window(window);
  // The second call finds the window gone and must not send another destroy message. The pending
  // timer and the posted message go with the window.
  plat_destroy_window(window);
  int destroys = 0;
  for (const Seen& s : seen) destroys += s.message == PLAT_WM_DESTROY;
  EXPECT_EQ(destroys, 1);
  EXPECT_FALSE(plat_is_window(window));
  plat_clock_advance(100);
  EXPECT_TRUE(drain().empty());
  EXPECT_FALSE(plat_post_message(window, PLAT_WM_USER));
}

TEST_F(WindowTest, CloseByDefaultDestroys) {
  plat_send_message(window, PLAT_WM_CLOSE);
  EXPECT_FALSE(plat_is_window(window));
}

TEST_F(WindowTest, KeyStateIsPolledWithoutTakingMessages) {
  EXPECT_FALSE(plat_key_down(PLAT_VK_ESCAPE));
  key(PLAT_WM_KEYDOWN, PLAT_VK_ESCAPE);
  // A loop that never returns to the message loop still sees the key.
  EXPECT_TRUE(plat_key_down(PLAT_VK_ESCAPE));
  key(PLAT_WM_KEYUP, PLAT_VK_ESCAPE);
  EXPECT_FALSE(plat_key_down(PLAT_VK_ESCAPE));
  // Polling took nothing: the key down and the key up are both still queued.
  EXPECT_EQ(plat_queued_message_count(), 2);
  // Key codes outside the table are folded, never out of bounds.
  EXPECT_FALSE(plat_key_down(0x1FF));
}

TEST_F(WindowTest, MouseCaptureRoutesMouseInput) {
  PlatWindowDesc d;
  d.proc = recording_proc;
  PlatWindow other = plat_create_window(d);
  PlatMessage m;
  m.window = other;
  m.message = PLAT_WM_MOUSEMOVE;
  m.x = 40;
  m.y = 50;
  // Returns the window that held the capture before, here none.
  EXPECT_EQ(plat_set_capture(window), 0);
  // The message names the other window, but the capture sends it to this one. The cursor position
  // is taken from the same input.
  plat_input_message(m);
  seen.clear();
  drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].window, window);
  int x = 0, y = 0;
  plat_cursor_pos(&x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);
  plat_release_capture();
  EXPECT_EQ(plat_get_capture(), 0);
  plat_input_message(m);
  seen.clear();
  drain();
  EXPECT_EQ(seen[0].window, other);
  // A destroyed capture window captures nothing.
  plat_set_capture(other);
  plat_destroy_window(other);
  EXPECT_EQ(plat_get_capture(), 0);
}

// A character entry is matched by the character typed, so the Shift needed for '?' does not spoil
// it. A virtual key entry needs exactly its modifiers: Control+F1 gives 200, Control+Shift+F1
// nothing. Key releases never match.
TEST_F(WindowTest, AcceleratorsMatchKeysAndModifiersExactly) {
  PlatAccelerator table[] = {
      {PLAT_FALT, '?', 104},
      {PLAT_FVIRTKEY | PLAT_FCONTROL, PLAT_VK_F1, 200},
  };
  int t = plat_create_accelerator_table(table, 2);
  struct Case {
    uint32_t message;
    int vk;
    uint32_t mods;
    uint32_t ch;
    int command;  // 0: not an accelerator
  } cases[] = {
      {PLAT_WM_SYSKEYDOWN, 0xBF, PLAT_MK_ALT | PLAT_MK_SHIFT, '?', 104},
      {PLAT_WM_KEYDOWN, 0xBF, PLAT_MK_SHIFT, '?', 0},  // without Alt
      {PLAT_WM_KEYDOWN, PLAT_VK_F1, PLAT_MK_CONTROL, 0, 200},
      {PLAT_WM_KEYDOWN, PLAT_VK_F1, 0, 0, 0},
      {PLAT_WM_KEYDOWN, PLAT_VK_F1, PLAT_MK_CONTROL | PLAT_MK_SHIFT, 0, 0},
      {PLAT_WM_KEYUP, PLAT_VK_F1, PLAT_MK_CONTROL, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    seen.clear();
    PlatMessage m;
    m.window = window;
    m.message = c.message;
    m.wparam = static_cast<uintptr_t>(c.vk);
    m.modifiers = c.mods;
    m.character = c.ch;
    bool taken = plat_translate_accelerator(window, t, m);
    EXPECT_EQ(taken, c.command != 0);
    if (c.command) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].message, PLAT_WM_COMMAND);
      EXPECT_EQ(plat_loword(seen[0].wparam), c.command);
      // The high word 1 marks a command that came from an accelerator; the low word is the command
      // id.
      EXPECT_EQ(plat_hiword(seen[0].wparam), 1);
    } else {
      EXPECT_TRUE(seen.empty());
    }
  }
  PlatMessage m;
  m.message = PLAT_WM_KEYDOWN;
  // A table handle that names no table takes no key.
  EXPECT_FALSE(plat_translate_accelerator(window, 99, m));
}

TEST_F(WindowTest, ShowAndMoveSendSizeAndResizeTheSurface) {
  plat_show_window(window, PLAT_SW_SHOWMINIMIZED);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, PLAT_WM_SIZE);
  EXPECT_EQ(seen[0].wparam, static_cast<uintptr_t>(PLAT_SIZE_MINIMIZED));
  EXPECT_TRUE(plat_is_iconic(window));
  seen.clear();
  // The layer's own frame, on a display that reports none.
  headless_record.frame_given = false;
  plat_show_window(window, PLAT_SW_SHOWNORMAL);
  plat_set_frame_size(16, 59);
  // The frame takes 16 of the width, 416 - 16 = 400. Without a menu bar its height is 59 - 20 =
  // 39, so 359 - 39 = 320 rows remain. At four bytes a pixel a row is 400 * 4 = 1600 bytes.
  plat_move_window(window, 10, 20, 416, 359);
  PlatSurface* s = plat_window_surface(window);
  EXPECT_EQ(s->width, 400);
  EXPECT_EQ(s->height, 320);  // no menu bar: 20 px less frame
  EXPECT_EQ(s->stride, 1600);
  EXPECT_EQ(seen.back().message, PLAT_WM_SIZE);
}

TEST_F(WindowTest, FlushShowsOnlyTheSurfacePart) {
  plat_show_window(window, PLAT_SW_SHOWNORMAL);
  // Forget what showing the window flushed, so that the count below is of these two calls alone.
  headless_record.flushes.clear();
  PlatRect client = plat_get_client_rect(window);
  // Clipped to the surface, this runs from 0 to 5. The next rectangle starts at client.right,
  // which is already outside because right edges are exclusive, so it reaches the display not at
  // all.
  plat_flush_window(window, PlatRect{-10, -10, 5, 5});
  plat_flush_window(window, PlatRect{client.right, 0, client.right + 10, 10});  // entirely outside
  ASSERT_EQ(headless_record.flushes.size(), 1u);
  EXPECT_EQ(headless_record.flushes[0].rect.left, 0);
  EXPECT_EQ(headless_record.flushes[0].rect.right, 5);
}

TEST(Surface, FillIsClippedAndStoresBgrx) {
  PlatSurface s;
  plat_surface_resize(&s, 4, 3);
  // On a surface of 4 by 3 this is cut to columns 0 and 1 and rows 1 and 2. Column 2 stays 0
  // because the right edge is exclusive.
  plat_surface_fill(&s, PlatRect{-2, 1, 2, 99}, plat_rgb(10, 20, 30));
  EXPECT_EQ(plat_surface_get(s, 0, 1), plat_rgb(10, 20, 30));
  EXPECT_EQ(plat_surface_get(s, 2, 1), 0u);
  EXPECT_EQ(plat_surface_get(s, 0, 0), 0u);
  // The first pixel of row 1, read as raw bytes to pin the order in memory and not just what the
  // getter returns.
  const uint8_t* p = s.pixels.data() + s.stride;
  EXPECT_EQ(p[0], 30);  // B
  EXPECT_EQ(p[1], 20);  // G
  EXPECT_EQ(p[2], 10);  // R
  EXPECT_EQ(p[3], 0);   // X
  EXPECT_EQ(plat_surface_get(s, 9, 9), 0u);
}

TEST_F(WindowTest, DroppedFilesAreSentInTheirOrder) {
  dropped.clear();
  plat_drop_files(window, {"/a/b.nc", "/a/c.dmf"});
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().message, PLAT_WM_DROPFILES);
  EXPECT_EQ(dropped, (std::vector<std::string>{"/a/b.nc", "/a/c.dmf"}));
  seen.clear();
  // An empty list and an unknown window send no message at all.
  plat_drop_files(window, {});
  plat_drop_files(999, {"/x"});
  EXPECT_TRUE(seen.empty());
}

}  // namespace

// The display's frame, not the layer's guess, places the client area: the
// outer size the program gave stays, the client area takes what the frame
// leaves, and a move by the display is reported with the client's position.
TEST_F(WindowTest, TheDisplaysFrameDecidesWhereTheClientAreaLies) {
  plat_set_frame_size(20, 70);  // the layer's guess: not the display's
  headless_record.frame_given = true;
  // Used as four margins, not as a rectangle: 3 left, 41 above, 5 right and 7 below. The client
  // area is then 400 - 3 - 5 = 392 by 300 - 41 - 7 = 252, and its corner lies at 100 + 3 = 103 and
  // 50 + 41 = 91 on the screen.
  headless_record.frame = PlatRect{3, 41, 5, 7};
  PlatWindowDesc d;
  d.proc = recording_proc;
  d.x = 100, d.y = 50, d.width = 400, d.height = 300;
  PlatWindow w = plat_create_window(d);
  plat_show_window(w, PLAT_SW_SHOWNORMAL);
  drain();
  const PlatRect outer = plat_get_window_rect(w);
  EXPECT_EQ(outer.left, 100);
  EXPECT_EQ(outer.top, 50);
  EXPECT_EQ(outer.right, 500);
  EXPECT_EQ(outer.bottom, 350);
  EXPECT_EQ(plat_get_client_rect(w).right, 392);
  EXPECT_EQ(plat_get_client_rect(w).bottom, 252);
  int x = 0, y = 0;
  plat_client_to_screen(w, &x, &y);
  EXPECT_EQ(x, 103);
  EXPECT_EQ(y, 91);
  x = 203, y = 191;
  plat_screen_to_client(w, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 100);

  // Moved by the display (a person, a while after the window showed).
  plat_clock_advance(2000);
  seen.clear();
  // The outer rectangle and then the client area, both in screen coordinates and with the same
  // margins: 300 + 3, 200 + 41, 700 - 5 and 500 - 7.
  plat_input_placement(w, PlatRect{300, 200, 700, 500}, PlatRect{303, 241, 695, 493});
  drain();
  bool moved = false;
  for (const Seen& s : seen) moved = moved || (s.window == w && s.message == PLAT_WM_MOVE);
  EXPECT_TRUE(moved);
  x = 0, y = 0;
  plat_client_to_screen(w, &x, &y);
  EXPECT_EQ(x, 303);
  EXPECT_EQ(y, 241);
  PlatRect normal;
  // A command of -1 changes nothing and just reports the show state and the normal rectangle.
  EXPECT_EQ(plat_window_placement(w, -1, &normal), PLAT_SW_SHOWNORMAL);
  EXPECT_EQ(normal.left, 300);
  EXPECT_EQ(normal.top, 200);
  EXPECT_EQ(normal.right, 700);
  EXPECT_EQ(normal.bottom, 500);
  // The same place again is no move.
  seen.clear();
  plat_input_placement(w, PlatRect{300, 200, 700, 500}, PlatRect{303, 241, 695, 493});
  drain();
  for (const Seen& s : seen) EXPECT_NE(s.message, PLAT_WM_MOVE);
}

// A maximised window keeps the rectangle it returns to, whether the program
// or the display maximised it, and a display that moves and sizes the
// window before it says "maximised" does not spoil it; the restore gives it
// back.
TEST_F(WindowTest, MaximiseKeepsAndRestoreGivesTheNormalRectangle) {
  plat_set_desktop_rect(PlatRect{0, 0, 1600, 1000});
  for (const bool by_program : {true, false}) {
    SCOPED_TRACE(by_program ? "by the program" : "by the display");
    PlatWindowDesc d;
    d.proc = recording_proc;
    d.x = 100, d.y = 50, d.width = 400, d.height = 300;
    PlatWindow w = plat_create_window(d);
    plat_show_window(w, PLAT_SW_SHOWNORMAL);
    plat_clock_advance(2000);
    if (by_program) {
      EXPECT_EQ(plat_window_placement(w, PLAT_SW_SHOWMAXIMIZED, nullptr), PLAT_SW_SHOWMAXIMIZED);
    } else {
      const PlatRect f = plat_get_window_rect(w);
      int cx = 0, cy = 0;
      plat_client_to_screen(w, &cx, &cy);
      // The frame's left and top widths, measured from the window itself so that the placement
      // below agrees with the frame in use.
      const int fl = cx - f.left, ft = cy - f.top;
      // The display first moves the window to the corner, then gives it the large size still
      // marked as restored, and says "maximised" only 30 ms later. Neither the position 0, 0 nor
      // the size 1584 by 941 may be kept as the normal rectangle.
      plat_input_placement(w, PlatRect{0, 0, 400, 300}, PlatRect{fl, ft, fl + 384, ft + 241});
      PlatMessage size;
      size.window = w;
      size.message = PLAT_WM_SIZE;
      size.wparam = PLAT_SIZE_RESTORED;
      size.lparam = plat_make_lparam(1584, 941);
      plat_input_message(size);
      plat_clock_advance(30);
      size.wparam = PLAT_SIZE_MAXIMIZED;
      plat_input_message(size);
    }
    drain();
    PlatRect normal;
    EXPECT_EQ(plat_window_placement(w, -1, &normal), PLAT_SW_SHOWMAXIMIZED);
    EXPECT_EQ(normal.left, 100);
    EXPECT_EQ(normal.top, 50);
    EXPECT_EQ(normal.right, 500);
    EXPECT_EQ(normal.bottom, 350);
    EXPECT_GT(plat_get_client_rect(w).right, 1000);
    // Restored by the display, which first gives a size of its own.
    PlatMessage size;
    size.window = w;
    size.message = PLAT_WM_SIZE;
    size.wparam = PLAT_SIZE_RESTORED;
    size.lparam = plat_make_lparam(1500, 900);
    // The 1500 by 900 of this message must not win: the window returns to its outer width of 400,
    // so the client area ends up narrower than that.
    plat_input_message(size);
    // Cleared after the input but before the drain, so the size message found below is one that
    // the drain delivered.
    seen.clear();
    drain();
    EXPECT_EQ(plat_window_placement(w, -1, &normal), PLAT_SW_SHOWNORMAL);
    EXPECT_EQ(normal.left, 100);
    EXPECT_EQ(normal.right, 500);
    EXPECT_EQ(normal.bottom, 350);
    const PlatRect client = plat_get_client_rect(w);
    EXPECT_LT(client.right, 400);
    bool sized = false;
    for (const Seen& s : seen) sized = sized || (s.window == w && s.message == PLAT_WM_SIZE);
    EXPECT_TRUE(sized);
    plat_destroy_window(w);
  }
}
