// Alarm texts of a run or an NC check (message box, or the run log in batch
// runs), the interference reports "interference.txt" (one entry per block
// with logged contacts) and "interference2.txt" (one line per step, chosen by
// creating the empty file before a run), the radius-offset alarm file's end of
// run and the detail-display question.
#pragma once

#include <string>

#include "platform/handles.h"

// Why a run ended (RunState.interference_code), or the NC error of a check.
enum AlarmCode {
  ALARM_NONE = 0,
  ALARM_G00 = 1,          // rapid into material
  ALARM_ARBOR = 2,
  ALARM_LENGTH = 3,       // cut beyond the effective length
  ALARM_TIP = 4,          // cut with the invalid part of the bottom
  ALARM_TAPER = 5,
  ALARM_RAPID_FEED = 6,   // a feed at or above the rapid threshold cut
  ALARM_OVERLOAD = 7,
  ALARM_ATTACHMENT = 8,
  ALARM_SPINDLE = 9,      // cut with the spindle stopped
  ALARM_NC = 100,         // 100 + NcAlarm.code
  ALARM_NC_ARC = 101,
  ALARM_NC_ZERO_FEED = 102,
  ALARM_NC_START_CODE = 103,
  ALARM_NC_BAD_CHAR = 104,
  ALARM_NC_DOUBLE_POINT = 105,
  ALARM_NC_REVERSE_ARC = 106,
  ALARM_NC_OFFSET = 107,
  ALARM_NC_COORD_RANGE = 108,  // a coordinate with more integer digits than the controller takes
};

// The flags of InterferenceKinds (RunState.interference_kinds.kind[]), in order.
enum InterferenceKindIndex {
  IK_RAPID = 0,
  IK_ARBOR = 1,
  IK_OVER_LENGTH = 2,
  IK_OVER_CHIP = 3,
  IK_TAPER = 4,
  IK_TOO_FAST = 5,
  IK_SPINDLE_STOP = 6,
  IK_ATTACHMENT = 7,
  IK_COUNT = 8,
};

constexpr const char* APP_INTERFERENCE_REPORT = "interference.txt";
constexpr const char* APP_INTERFERENCE2_REPORT = "interference2.txt";

// ---- Alarm texts ----------------------------------------------------------------

// The text of an alarm code in one language (english 0: Japanese), in the
// message-box form (log_form 0) or the run-log form; "" for 0 and unknown
// codes. Reads the controller's G00 mode and start character, RunState.pure_z,
// the InterferenceRecord's cut kind, NcAlarm and NcBlockState.line_no.
std::string app_alarm_text(int code, int english, int log_form);

// The text of the code in the language of AppState.english_ui, shown through
// app_show_alarm_text. Codes without a text show nothing.
void app_report_alarm(PlatWindow window, int log_mode, const std::string& body, int code);

// log_mode 0: a topmost OK box owned by the window, caption the alarm text,
// text the body. Else the run log gets "(" line ") - " and the text, without a
// line end (the texts are written as they are, never used as formats).
void app_show_alarm_text(PlatWindow window, int log_mode, const std::string& body, const std::string& english,
                         const std::string& japanese);

// "(" NcBlockState.line_no ") - ": what stands between the program's path and
// the alarm text in a run-log line, so that the line names where it stopped.
std::string app_alarm_line_mark();

// Takes the radius-offset interference entries that the last step wrote.
// With log_mode each goes to the run log as a line of its own, the program's
// path, "(" its line ") - " and the entry's heading as alarm.txt has it, and
// to standard error; otherwise they are dropped (an attended run stops at them
// and its title says so).
void app_take_radius_alarms(int log_mode);

// ---- Interference reports --------------------------------------------------------

// What the checks at their pause-and-log level found in the last step.
struct AlarmStepChecks {
  int rapid_g00 = 0;    // rapid check 2, a G00 move
  int too_fast = 0;     // rapid check 2, a feed at or above the rapid threshold (not G00)
  int length = 0;       // length check 3, length hit
  int chip = 0;         // tip check 3, tip hit
  int taper = 0;        // arbor check 4, taper hit
  int arbor = 0;        // arbor check 4, arbor hit
  int attachment = 0;   // arbor check 4, attachment hit
  int spindle = 0;      // spindle check 2, spindle stopped and the step cut
  bool any() const { return rapid_g00 || too_fast || length || chip || taper || arbor || attachment || spindle; }
};
// Reads the check modes of RunState, CutResult, the block's motion, the feed,
// [Define] RAPID FEEDRATE and the spindle direction.
AlarmStepChecks app_step_checks();

// At a contact step: when a check at its pause-and-log level fired and no
// report is open yet, opens "interference2.txt" afresh when such a file exists
// in the current folder (report2_enabled 1, header written), else
// report2_enabled 0 and nothing is opened.
void app_open_interference2_log();
// The per-step form: the line header once per NC line, then the step's kinds
// joined by "+" and ":". Nothing without an open per-step report.
void app_write_interference2_line();
// The rest of a per-step line: "i/n:X..Y..Z..\n" with the control point.
void app_write_interference2_step(int step, int steps, const double point[3]);
// At the end of a block with interference_state set: the block form's entry
// (opening "interference.txt" on the first one) unless the per-step form is
// in use; then the kinds are cleared, move_state 0, the tool window repainted,
// the alarm sound played and interference_state 2. A block that collected no
// contact writes nothing and changes nothing.
void app_write_interference_entry();

// End or abort of a run: state and kinds cleared; the open report is closed
// and opened with the shell (not in automatic mode or with quiet logs).
void app_close_interference_report();

// ---- Detail question --------------------------------------------------------------

// 1 when the caller is to re-render in full detail first: [Define] DISPLAY
// GUIDANCE DETAIL always, YES after a yes to the question, NO never.
int app_ask_detail_display(PlatWindow window);
