/*
 * Tests the platform layer's dialogs and message boxes on the headless backend, which records
 * boxes instead of showing them. Dialogs are built from static templates, and their procedures
 * write the messages they get into global lists that the tests compare. A person's input is
 * imitated by the plat_dlg_user_* calls. Since plat_dialog_box blocks until the dialog ends, modal
 * tests queue a message or set a timer first and act from the owner window's procedure. The layout
 * test at the end needs no windows: it computes rectangles from a template and text widths.
 */
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/msgbox.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

const PlatControlTemplate controls[] = {
    {1, PLAT_CTL_DEFAULT_BUTTON, 10, 80, 40, 14, "OK", 0},
    {2, PLAT_CTL_BUTTON, 60, 80, 40, 14, "Cancel", 0},
    {100, PLAT_CTL_EDIT, 10, 10, 60, 12, "12", 0},
    {101, PLAT_CTL_CHECKBOX, 10, 30, 60, 10, "Sound", 0},
    {110, PLAT_CTL_RADIO, 10, 45, 40, 10, "A", PLAT_CS_GROUP},
    {111, PLAT_CTL_RADIO, 50, 45, 40, 10, "B", 0},
    {112, PLAT_CTL_RADIO, 90, 45, 40, 10, "C", 0},
    {120, PLAT_CTL_COMBOBOX, 10, 60, 60, 40, "", PLAT_CS_GROUP},
    {130, PLAT_CTL_PROGRESS, 10, 70, 60, 8, "", PLAT_CS_DISABLED},
};
// The 9 is the number of entries in the controls array and has to follow when one is added or
// removed.
const PlatDialogTemplate tmpl = {300, "Options", 0, 0, 150, 100, controls, 9, false};

std::vector<std::string> notes;

// Records creation and commands in notes. On OK it ends the dialog with the number in field 100;
// on Cancel, or when the field does not hold a number, with the negated button id. The sign thus
// tells an end chosen here from one the modal loop makes itself, which returns a positive
// PLAT_IDCANCEL.
intptr_t options_proc(PlatWindow d, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == PLAT_WM_INITDIALOG) {
    notes.push_back("init " + std::to_string(lp));
    plat_check_dlg_button(d, 101, 1);
    // Checks 111 within the group 110 to 112, so exactly one of the three is set when a test
    // starts.
    plat_check_radio_button(d, 110, 112, 111);
    plat_dlg_add_item(d, 120, "one");
    plat_dlg_add_item(d, 120, "two");
    // Positions in the list start at 0, so this picks "two".
    plat_dlg_set_selection(d, 120, 1);
    return 1;
  }
  if (m == PLAT_WM_COMMAND) {
    // The low word carries the control's id and the high word the notification code; notes keeps
    // them as "id/code".
    int id = plat_loword(wp), code = plat_hiword(wp);
    notes.push_back("command " + std::to_string(id) + "/" + std::to_string(code));
    if (id == PLAT_IDOK || id == PLAT_IDCANCEL) {
      bool ok = false;
      int v = plat_get_dlg_item_int(d, 100, &ok);
      plat_end_dialog(d, id == PLAT_IDOK && ok ? v : -id);
    }
    return 1;
  }
  return 0;
}

// Each test starts from an empty platform layer, a fresh headless record and a virtual clock at 0,
// so the timer test need not depend on real time. The lists are globals and outlive a test, hence
// the clearing of notes.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat_reset();
    headless_reset();
    plat_clock_use_virtual(0);
    notes.clear();
  }
  void TearDown() override { plat_reset(); }
};

TEST_F(DialogTest, ControlStateLivesInTheLayer) {
  PlatWindow d = plat_create_dialog(&tmpl, 0, options_proc, 42);
  ASSERT_NE(d, 0);
  // The last argument of plat_create_dialog arrives as the lparam of the init message, before the
  // call returns.
  EXPECT_EQ(notes.front(), "init 42");
  EXPECT_TRUE(plat_is_window_visible(d));
  EXPECT_EQ(plat_get_window_text(d), "Options");
  EXPECT_EQ(plat_get_dlg_item_text(d, 100), "12");
  EXPECT_EQ(plat_is_dlg_button_checked(d, 101), 1);
  EXPECT_EQ(plat_is_dlg_button_checked(d, 110), 0);
  EXPECT_EQ(plat_is_dlg_button_checked(d, 111), 1);
  EXPECT_EQ(plat_dlg_get_selection(d, 120), 1);
  EXPECT_EQ(plat_get_dlg_item_text(d, 120), "two");
  EXPECT_FALSE(plat_is_dlg_item_enabled(d, 130));
  plat_enable_dlg_item(d, 130, true);
  EXPECT_TRUE(plat_is_dlg_item_enabled(d, 130));
  plat_dlg_set_range(d, 130, 0, 1000);
  plat_dlg_set_position(d, 130, 1500);
  // A position past the range is held at its end: 1500 becomes 1000.
  EXPECT_EQ(plat_dlg_get_position(d, 130), 1000);
  plat_dlg_set_selection(d, 120, 7);
  // The list has two items, so position 7 clears the selection rather than keeping the old one.
  EXPECT_EQ(plat_dlg_get_selection(d, 120), -1);
  // An unknown id gives a null control and an empty text, so callers of the text function need no
  // check first.
  EXPECT_EQ(plat_dlg_control(d, 999), nullptr);
  EXPECT_EQ(plat_get_dlg_item_text(d, 999), "");
  EXPECT_GT(headless_record.dialog_changes, 0);
}

TEST_F(DialogTest, UserActionsChangeStateAndNotify) {
  PlatWindow d = plat_create_dialog(&tmpl, 0, options_proc);
  // Drops the note of the dialog's creation, so the list below holds just what the user actions
  // cause.
  notes.clear();
  plat_dlg_user_click(d, 101);
  // The init message checked the box, so the first click clears it.
  EXPECT_EQ(plat_is_dlg_button_checked(d, 101), 0);
  plat_dlg_user_click(d, 112);
  // Clicking one radio button clears its neighbour in the group without a command for it: the list
  // below has an entry for 112 and none for 111.
  EXPECT_EQ(plat_is_dlg_button_checked(d, 111), 0);
  EXPECT_EQ(plat_is_dlg_button_checked(d, 112), 1);
  plat_dlg_user_edit(d, 100, "35");
  plat_dlg_user_leave(d, 100);
  plat_dlg_user_select(d, 120, 0);
  // In call order: the two clicks send code 0, the edit 768, leaving the field 512 and the new
  // list selection 1.
  std::vector<std::string> want = {"command 101/0", "command 112/0", "command 100/768", "command 100/512",
                                   "command 120/1"};
  EXPECT_EQ(notes, want);
  // A disabled control does nothing.
  plat_enable_dlg_item(d, 101, false);
  notes.clear();
  plat_dlg_user_click(d, 101);
  EXPECT_TRUE(notes.empty());
}

TEST_F(DialogTest, IntegerFieldsRejectGarbageAndOverflow) {
  PlatWindow d = plat_create_dialog(&tmpl, 0, options_proc);
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"12", true, 12}, {" -7 ", true, -7}, {"1x", false, 0}, {"", false, 0},
               {"99999999999", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    plat_set_dlg_item_text(d, 100, c.text);
    // Starts as the opposite of the expected answer, so the check fails if the call leaves the
    // flag untouched.
    bool ok = !c.ok;
    // Spaces around the number are accepted, trailing characters are not. Garbage, empty text and
    // a value too large for an int give 0 with the flag false, so a real 0 can be told apart only
    // by the flag.
    EXPECT_EQ(plat_get_dlg_item_int(d, 100, &ok), c.value);
    EXPECT_EQ(ok, c.ok);
  }
}

TEST_F(DialogTest, ModalDialogRunsOurQueueUntilEnded) {
  // A person's click arrives as a posted task while the modal loop runs.
  static PlatWindow owner_seen = 0;
  PlatWindowDesc desc;
  desc.proc = [](PlatWindow w, uint32_t m, uintptr_t, intptr_t) -> intptr_t {
    if (m == PLAT_WM_USER) {
      // The dialog is the newest window: the one after the owner.
      owner_seen = w;
      // Handles are given out in sequence, so the dialog created right after the owner is w + 1.
      // This holds as long as no other window is created between the two.
      plat_dlg_user_edit(w + 1, 100, "77");
      plat_dlg_user_click(w + 1, PLAT_IDOK);
    }
    return 0;
  };
  PlatWindow owner = plat_create_window(desc);
  // Posted before the dialog exists: the message stays in the queue until the modal loop takes it
  // out, and by then the dialog can be clicked.
  plat_post_message(owner, PLAT_WM_USER);
  intptr_t r = plat_dialog_box(&tmpl, owner, options_proc);
  EXPECT_EQ(owner_seen, owner);
  EXPECT_EQ(r, 77);
  // A quit met inside the modal loop cancels the dialog and is kept for the outer loop.
  plat_post_quit_message(5);
  // The positive value shows that the loop ended the dialog itself; a Cancel command through
  // options_proc would have returned it negated.
  EXPECT_EQ(plat_dialog_box(&tmpl, owner, options_proc), PLAT_IDCANCEL);
  PlatMessage m;
  // plat_get_message returns false for a quit message, and the exit code 5 has survived the modal
  // loop. Without this an application told to quit while a dialog is open would keep running.
  EXPECT_FALSE(plat_get_message(&m));
  EXPECT_EQ(m.wparam, 5u);
  // A dialog that cannot be created returns -1, distinct from the ids of its buttons.
  EXPECT_EQ(plat_dialog_box(nullptr, owner, options_proc), -1);
}

TEST_F(DialogTest, MessageBoxDefaults) {
  struct Case {
    uint32_t flags;
    int answer;
  } cases[] = {
      {PLAT_MB_OK, PLAT_IDOK},
      {PLAT_MB_OKCANCEL, PLAT_IDOK},
      {PLAT_MB_OKCANCEL | PLAT_MB_DEFBUTTON2, PLAT_IDCANCEL},
      {PLAT_MB_YESNO, PLAT_IDYES},
      {PLAT_MB_YESNO | PLAT_MB_DEFBUTTON2, PLAT_IDNO},
      {PLAT_MB_YESNOCANCEL | PLAT_MB_DEFBUTTON3, PLAT_IDCANCEL},
      {PLAT_MB_RETRYCANCEL, PLAT_IDRETRY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(plat_message_box_default(c.flags), c.answer);
  }
}

std::vector<std::string> logged;
void sink(const std::string& line) { logged.push_back(line); }

TEST_F(DialogTest, UnattendedMessageBoxesLogAndTakeTheDefault) {
  logged.clear();
  plat_set_unattended(true);
  plat_set_unattended_sink(sink);
  testing::internal::CaptureStderr();
  int answer = plat_message_box(0, "line one\nline two", "Caption", PLAT_MB_YESNO | PLAT_MB_DEFBUTTON2);
  std::string err = testing::internal::GetCapturedStderr();
  // Switched back before the checks, since a failing ASSERT leaves the test at once and would
  // carry the unattended mode and the sink into the next one.
  plat_set_unattended(false);
  plat_set_unattended_sink(nullptr);
  EXPECT_EQ(answer, PLAT_IDNO);
  ASSERT_EQ(logged.size(), 1u);
  // The line break in the text becomes a space, so one box makes one line in the log.
  EXPECT_EQ(logged[0], "Caption: line one line two");
  EXPECT_EQ(err, "");  // the sink puts the line on standard error in its own form
  EXPECT_TRUE(headless_record.message_boxes.empty());  // nothing was shown
  // Without a sink the line goes to standard error as it is.
  plat_set_unattended(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(plat_message_box(0, "text", "Caption", PLAT_MB_OK), PLAT_IDOK);
  err = testing::internal::GetCapturedStderr();
  plat_set_unattended(false);
  EXPECT_EQ(err, "Caption: text\n");
  EXPECT_TRUE(headless_record.message_boxes.empty());

  // Interactive: the backend shows it topmost.
  headless_record.next_answer = PLAT_IDCANCEL;
  // Cancel is not the default of this box, so the answer must have come from the backend's
  // next_answer.
  EXPECT_EQ(plat_message_box(0, "t", "c", PLAT_MB_OKCANCEL), PLAT_IDCANCEL);
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  // The caller did not pass this flag; plat_message_box adds it.
  EXPECT_TRUE(headless_record.message_boxes[0].flags & PLAT_MB_TOPMOST);
}

// A stop signal ends the program as a closed window does: a modal dialog
// that runs is cancelled, one asked for later is cancelled unshown, and no
// message box waits for a person: each is logged as unattended and answered
// as a closed box.
TEST_F(DialogTest, AStopSignalCancelsDialogsAndAnswersBoxesAsClosed) {
  plat_install_stop_signals();
  // The received signal is remembered until it is cleared, so one left from earlier would cancel
  // the first dialog before it has run.
  plat_clear_stop_signal();
  // The signal comes while the dialog waits (a posted task stands for it).
  PlatWindowDesc desc;
  desc.proc = [](PlatWindow, uint32_t m, uintptr_t, intptr_t) -> intptr_t {
    // raise() returns after the handler has run, so the signal is known to the layer when this
    // procedure goes back to the modal loop.
    if (m == PLAT_WM_USER) raise(SIGTERM);
    return 0;
  };
  PlatWindow owner = plat_create_window(desc);
  plat_post_message(owner, PLAT_WM_USER);
  EXPECT_EQ(plat_dialog_box(&tmpl, owner, options_proc), PLAT_IDCANCEL);
  // The owner is disabled while the dialog runs, and a cancelled dialog has to release it just as
  // an answered one does.
  EXPECT_TRUE(plat_is_window_enabled(owner));
  EXPECT_EQ(plat_stop_signal(), SIGTERM);
  PlatMessage left;
  // Peeks without removing. An empty queue shows that the signal itself ended the dialog, with no
  // quit message standing in for it.
  EXPECT_FALSE(plat_peek_message(&left, false)) << "the dialog ended on something else (message " << left.message << ")";
  notes.clear();
  EXPECT_EQ(plat_dialog_box(&tmpl, owner, options_proc), PLAT_IDCANCEL);
  // A dialog that was built would have left its "init" note.
  EXPECT_TRUE(notes.empty()) << "a dialog after the signal was built";

  struct Case {
    uint32_t flags;
    int answer;
  } cases[] = {
      {PLAT_MB_OK, PLAT_IDOK},
      {PLAT_MB_OKCANCEL, PLAT_IDCANCEL},
      {PLAT_MB_ABORTRETRYIGNORE | PLAT_MB_DEFBUTTON2, PLAT_IDABORT},
      {PLAT_MB_YESNOCANCEL, PLAT_IDCANCEL},
      {PLAT_MB_YESNO, PLAT_IDNO},
      {PLAT_MB_RETRYCANCEL, PLAT_IDCANCEL},
  };
  logged.clear();
  plat_set_unattended_sink(sink);
  // No case expects Yes, so a box that reached the backend would give itself away by its answer.
  headless_record.next_answer = PLAT_IDYES;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat_message_box(owner, "text", "Caption", c.flags), c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the sink's to say
  }
  plat_set_unattended_sink(nullptr);
  EXPECT_EQ(logged.size(), std::size(cases));
  for (const std::string& line : logged) EXPECT_EQ(line, "Caption: text");
  EXPECT_TRUE(headless_record.message_boxes.empty());  // none was shown
  // The remembered signal would cancel the dialogs of later tests, and the handlers would keep an
  // interrupt from ending the test program, so both are undone.
  plat_clear_stop_signal();
  for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
}

// Statics share id -1; each keeps its own text, read by position.
const PlatControlTemplate panel_controls[] = {
    {-1, PLAT_CTL_STATIC, 4, 4, 40, 9, "First", 0},
    {-1, PLAT_CTL_GROUPBOX, 2, 2, 100, 60, "Group", 0},
    {1349, PLAT_CTL_SCROLLBAR, 60, 6, 10, 16, "", 0},
    {1030, PLAT_CTL_STATIC, 74, 8, 20, 14, "", 0},
    {1350, PLAT_CTL_SCROLLBAR, 80, 6, 10, 16, "", PLAT_CS_DISABLED},
};
const PlatDialogTemplate panel_tmpl = {301, "Panel", 0, 0, 120, 80, panel_controls, 5, false};

std::vector<std::string> scrolls;
// Keeps each scroll message as "control id:arrow" and leaves the rest to the default handling by
// returning 0.
intptr_t panel_proc(PlatWindow, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m != PLAT_WM_VSCROLL) return 0;
  scrolls.push_back(std::to_string(lp) + ":" + std::to_string(wp));
  return 1;
}

TEST_F(DialogTest, StaticsByPositionScrollArrowsAndSwatches) {
  PlatWindow d = plat_create_dialog(&panel_tmpl, 0, panel_proc);
  ASSERT_NE(d, 0);
  ASSERT_NE(plat_dlg_control_at(d, 1), nullptr);
  // Two controls share the id -1, so a search by id could not tell them apart; the position is
  // their index in the template. Positions below 0 or past the last of the five give null.
  EXPECT_EQ(plat_dlg_control_at(d, 0)->text, "First");
  EXPECT_EQ(plat_dlg_control_at(d, 1)->text, "Group");
  EXPECT_EQ(plat_dlg_control_at(d, 5), nullptr);
  EXPECT_EQ(plat_dlg_control_at(d, -1), nullptr);
  scrolls.clear();
  plat_dlg_user_scroll(d, 1349, 0);
  plat_dlg_user_scroll(d, 1349, 1);
  plat_dlg_user_scroll(d, 1350, 0);  // disabled
  plat_dlg_user_scroll(d, 1030, 0);  // no scroll bar
  // The disabled bar and the static text send nothing, so two of the four calls arrive.
  EXPECT_EQ(scrolls, (std::vector<std::string>{"1349:0", "1349:1"}));
  EXPECT_EQ(plat_dlg_control(d, 1030)->fill, -1);
  plat_dlg_set_fill(d, 1030, 0x01FF8040);  // only the colour bytes are kept
  EXPECT_EQ(plat_dlg_control(d, 1030)->fill, 0xFF8040);
  plat_dlg_set_fill(d, 1030, -1);
  // -1 stands for no fill and has to be told from a colour before the value is cut to its low
  // three bytes, or it would turn into white, 0xFFFFFF.
  EXPECT_EQ(plat_dlg_control(d, 1030)->fill, -1);
  // The surface under the controls starts in the dialog face colour.
  const PlatSurface* surface = plat_window_surface(d);
  ASSERT_TRUE(surface && surface->width > 0 && surface->height > 0);
  EXPECT_EQ(plat_surface_get(*surface, surface->width / 2, surface->height / 2), PLAT_DIALOG_FACE);
}

// Only the OK notices that nobody read are counted, not the questions that
// took their default, nor the boxes a person saw.
TEST_F(DialogTest, UnattendedNoticesAreCounted) {
  // The counter may already hold notices from other tests, so the checks compare with its value at
  // the start.
  const int before = plat_unattended_notice_count();
  plat_set_unattended(true);
  testing::internal::CaptureStderr();
  plat_message_box(0, "Memory over! Try again!", "Work Size", PLAT_MB_OK | PLAT_MB_TOPMOST);
  plat_message_box(0, "p.nc", "Question", PLAT_MB_YESNO | PLAT_MB_ICONQUESTION);
  // The captured lines are thrown away; capturing just keeps them out of the test output.
  testing::internal::GetCapturedStderr();
  plat_set_unattended(false);
  EXPECT_EQ(plat_unattended_notice_count(), before + 1);
  plat_message_box(0, "t", "c", PLAT_MB_OK);
  EXPECT_EQ(plat_unattended_notice_count(), before + 1);
}

}  // namespace

// While a modal dialog runs its owner takes no input: keys and clicks for it
// are lost, and a command posted to it (a menu entry) waits until the
// dialog has ended.
TEST_F(DialogTest, AModalDialogBlocksItsOwner) {
  static std::vector<std::string> owner_notes;
  owner_notes.clear();
  PlatWindowDesc desc;
  desc.proc = [](PlatWindow w, uint32_t m, uintptr_t wp, intptr_t) -> intptr_t {
    if (m == PLAT_WM_USER) {
      // Proves that the owner is already disabled when the modal loop delivers its first message.
      owner_notes.push_back(plat_is_window_enabled(w) ? "enabled" : "disabled");
      // Posted ahead of the message that answers the dialog, yet it must not be delivered before
      // that one: the loop holds commands for the owner back and lets its other posted messages
      // through.
      plat_post_message(w, PLAT_WM_COMMAND, 777);
      for (uint32_t input : {PLAT_WM_KEYDOWN, PLAT_WM_LBUTTONDOWN, PLAT_WM_CLOSE}) {
        PlatMessage msg;
        msg.window = w;
        msg.message = input;
        msg.wparam = 'G';
        // Goes in as a person's input would, unlike plat_post_message. Input for a disabled window
        // is dropped and not kept for later, so no "input" note may appear even after the dialog.
        plat_input_message(msg);
      }
      // The person answers the dialog after these.
      plat_post_message(w, PLAT_WM_USER + 1);
    } else if (m == PLAT_WM_USER + 1) {
      plat_dlg_user_click(w + 1, PLAT_IDOK);
    } else if (m == PLAT_WM_COMMAND) {
      owner_notes.push_back("command " + std::to_string(plat_loword(wp)));
    } else if (m == PLAT_WM_KEYDOWN || m == PLAT_WM_LBUTTONDOWN || m == PLAT_WM_CLOSE) {
      owner_notes.push_back("input " + std::to_string(m));
    }
    return 0;
  };
  PlatWindow owner = plat_create_window(desc);
  plat_post_message(owner, PLAT_WM_USER);
  // Field 100 still holds the template's "12", which OK returns.
  EXPECT_EQ(plat_dialog_box(&tmpl, owner, options_proc), 12);
  EXPECT_EQ(owner_notes, (std::vector<std::string>{"disabled"}));
  EXPECT_TRUE(plat_is_window_enabled(owner));
  PlatMessage m;
  // The command is still in the queue after the dialog and reaches the owner when it is dispatched
  // by hand.
  ASSERT_TRUE(plat_peek_message(&m, true));
  plat_dispatch_message(m);
  EXPECT_EQ(owner_notes, (std::vector<std::string>{"disabled", "command 777"}));
}

// A click that ends the dialog takes effect at once: the loop returns
// without waiting for another message (here none will ever come).
TEST_F(DialogTest, AClickThatEndsTheDialogNeedsNoFurtherMessage) {
  PlatWindowDesc desc;
  desc.proc = [](PlatWindow w, uint32_t m, uintptr_t, intptr_t) -> intptr_t {
    if (m == PLAT_WM_TIMER) {
      // A timer that went on firing would wake the loop again and hide a loop that waits for one
      // more message after the click.
      plat_kill_timer(w, 1);
      plat_dlg_user_click(w + 1, PLAT_IDOK);
    }
    return 0;
  };
  PlatWindow owner = plat_create_window(desc);
  // With nothing posted, this timer is the sole event that can wake the modal loop; the click
  // comes from inside its message.
  plat_set_timer(owner, 1, 50);
  EXPECT_EQ(plat_dialog_box(&tmpl, owner, options_proc), 12);
  PlatMessage m;
  EXPECT_FALSE(plat_peek_message(&m, false));  // no quit was met on the way
}

namespace {

// The rectangles as "left,top-right,bottom" in template order.
std::string rect_list(const std::vector<PlatRect>& rects) {
  std::string s;
  for (const PlatRect& r : rects) {
    s += (s.empty() ? "" : " ") + std::to_string(r.left) + "," + std::to_string(r.top) + "-" +
         std::to_string(r.right) + "," + std::to_string(r.bottom);
  }
  return s;
}

// Two boxes side by side with a check box each, and a button below them.
const PlatControlTemplate side_by_side[] = {
    {1000, PLAT_CTL_GROUPBOX, 6, 4, 80, 60, "Window", 0},     // 9,6-129,103
    {209, PLAT_CTL_CHECKBOX, 12, 16, 70, 10, "Place", 0},     // 18,26-123,42
    {1001, PLAT_CTL_GROUPBOX, 92, 4, 82, 74, "Colours", 0},   // 138,6-261,126
    {211, PLAT_CTL_CHECKBOX, 98, 16, 70, 10, "Work", 0},      // 147,26-252,42
    {1, PLAT_CTL_DEFAULT_BUTTON, 10, 86, 50, 14, "OK", 0},    // 15,139-90,161
};
// The rectangles noted beside the controls are in pixels: template units times 1.5 across and
// 1.625 down, rounded down. Position and size are converted separately, so the first box ends at 6
// + 97 = 103, although 64 * 1.625 is 104.
const PlatDialogTemplate side_by_side_tmpl = {302, "Start", 0, 0, 180, 110, side_by_side, 5, false};

// Boxes in a box, with a text beside the outer one.
const PlatControlTemplate nested[] = {
    {1000, PLAT_CTL_GROUPBOX, 4, 4, 120, 60, "Outer", 0},    // 6,6-186,103
    {1001, PLAT_CTL_GROUPBOX, 8, 14, 50, 40, "Inner", 0},    // 12,22-87,87
    {10, PLAT_CTL_RADIO, 12, 24, 40, 10, "A", PLAT_CS_GROUP},  // 18,39-78,55
    {1002, PLAT_CTL_GROUPBOX, 64, 14, 50, 40, "Next", 0},    // 96,22-171,87
    {11, PLAT_CTL_RADIO, 68, 24, 40, 10, "B", PLAT_CS_GROUP},  // 102,39-162,55
    {-1, PLAT_CTL_STATIC, 130, 10, 40, 9, "Beside", 0},      // 195,16-255,30
};
// Inner and Next stand side by side within Outer, and Beside follows Outer, so one wide text can
// push on two levels.
const PlatDialogTemplate nested_tmpl = {303, "Nested", 0, 0, 180, 80, nested, 6, false};

}  // namespace

// The widths are text widths in pixels in template order, where 0 or a missing entry changes
// nothing. A text of 130 from 18 ends at 148; the frame keeps 6 pixels clear and grows from 129 to
// 154, and the box beside it moves by the same 25. In the nested case Inner grows by 17 and moves
// Next by 17, to end at 188. Outer then needs 194, 8 more than before, so Beside moves by 8 and
// not by 17 + 8.
TEST(DialogLayout, GroupBoxesGrowToTheTextsInsideThem) {
  struct Case {
    const char* what;
    const PlatDialogTemplate* tmpl;
    std::vector<int> widths;
    const char* rects;
  } cases[] = {
      {"no text wider than its template", &side_by_side_tmpl, {0, 100, 0, 90, 0},
       "9,6-129,103 18,26-123,42 138,6-261,126 147,26-252,42 15,139-90,161"},
      {"a check box past its box: the box grows, the box beside it moves with its contents, the button "
       "below stays",
       &side_by_side_tmpl, {0, 130, 0, 0, 0},
       "9,6-154,103 18,26-148,42 163,6-286,126 172,26-277,42 15,139-90,161"},
      {"a check box that grew keeps clear of the frame", &side_by_side_tmpl, {0, 108, 0, 0, 0},
       "9,6-132,103 18,26-126,42 141,6-264,126 150,26-255,42 15,139-90,161"},
      {"the right box grows, nothing beside it", &side_by_side_tmpl, {0, 0, 0, 120, 0},
       "9,6-129,103 18,26-123,42 138,6-273,126 147,26-267,42 15,139-90,161"},
      {"fewer widths than controls", &side_by_side_tmpl, {0, 130},
       "9,6-154,103 18,26-148,42 163,6-286,126 172,26-277,42 15,139-90,161"},
      {"an inner box grows its neighbour and its outer box, whose neighbour moves once", &nested_tmpl,
       {0, 0, 80, 0, 0, 0},
       "6,6-194,103 12,22-104,87 18,39-98,55 113,22-188,87 119,39-179,55 203,16-263,30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rect_list(plat_dialog_fit_layout(*c.tmpl, c.widths)), c.rects);
  }
}
