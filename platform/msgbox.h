// Message boxes. Always topmost. In unattended mode (automatic mode and
// unattended command-line runs) nobody is there to answer: the caption and
// text go to the unattended sink (the application's run log and standard
// error; standard error alone without a sink), and the default answer is
// returned at once. After a stop signal
// (plat_stop_signal) no box waits either: one that shows is closed, a later
// one is logged so, and both answer as closed (plat_message_box_closed).
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"

// Buttons, icons and default button (the Windows values).
enum : uint32_t {
  PLAT_MB_OK = 0x0000,
  PLAT_MB_OKCANCEL = 0x0001,
  PLAT_MB_ABORTRETRYIGNORE = 0x0002,
  PLAT_MB_YESNOCANCEL = 0x0003,
  PLAT_MB_YESNO = 0x0004,
  PLAT_MB_RETRYCANCEL = 0x0005,
  PLAT_MB_ICONERROR = 0x0010,
  PLAT_MB_ICONQUESTION = 0x0020,
  PLAT_MB_ICONWARNING = 0x0030,
  PLAT_MB_ICONINFORMATION = 0x0040,
  PLAT_MB_DEFBUTTON2 = 0x0100,
  PLAT_MB_DEFBUTTON3 = 0x0200,
  PLAT_MB_TOPMOST = 0x40000,
};

// The answer a person gets by pressing Enter: the button that the DEFBUTTON
// bits choose among the buttons of the kind.
int plat_message_box_default(uint32_t flags);
// The answer of a box closed without a choice (a stop signal closes every
// box so): Cancel where the box has it, else No, else Abort, else OK.
int plat_message_box_closed(uint32_t flags);

// Shows the box (or, unattended, logs it) and returns the answer (PLAT_IDOK...).
int plat_message_box(PlatWindow owner, const std::string& text, const std::string& caption, uint32_t flags);

// Unattended mode on or off, and where its lines go: the sink gets one line of
// text without a line end, e.g. "caption: text", and puts it on standard
// error itself; without a sink the line goes to standard error as it is.
void plat_set_unattended(bool on);
bool plat_unattended();
using PlatUnattendedSink = void (*)(const std::string& line);
void plat_set_unattended_sink(PlatUnattendedSink sink);
// How many boxes with only an OK button were logged unattended so far (the
// notices nobody read; questions are not counted). Callers compare two counts.
int plat_unattended_notice_count();
