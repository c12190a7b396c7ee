// Alarm texts and interference reports. Every text that comes from a file (the
// block text, sub-program names, the controller's start character) is written
// with fputs or appended to a string; only numbers go through a format.
#include "app/services/alarms.h"

#include <cstdio>
#include <cstring>

#include "config/state.h"
#include "app/services/shell.h"
#include "app/services/sounds.h"
#include "config/startup_options.h"
#include "config/controller.h"
#include "config/settings.h"
#include "nc/comp.h"
#include "nc/nc.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/system.h"
#include "platform/numbers.h"
#include "platform/window.h"
#include "work/cut.h"

// ---- Alarm texts ------------------------------------------------------------------

namespace {

std::string num(int v) { return plat_format("%d", v); }

std::string pick(int english, const char* en, const char* ja) { return english ? en : ja; }

// The start code as text: the controller's start character.
std::string start_code() { return std::string(1, controller_def.eor); }

std::string overload_text(int english) {
  switch (interference_record.cut_kind) {
    case 1:
      return pick(english, "Too heavy Cutting. Tool was dameged.(Vertical-Cut)", "工具が過負荷で破損しました(垂直加工部)");
    case 2:
      return pick(english, "Too heavy Cutting. Tool was dameged.(Up-Cut)", "工具が過負荷で破損しました(アップカット部)");
    case 3:
      return pick(english, "Too heavy Cutting. Tool was dameged.(Down-Cut)", "工具が過負荷で破損しました(ダウンカット部)");
    default:
      return pick(english, "Too heavy Cutting. Tool was dameged.(General-Cut)", "工具が過負荷で破損しました(全面加工部)");
  }
}

}  // namespace

std::string app_alarm_text(int code, int english, int log_form) {
  const int line = nc_block_state.line_no;
  switch (code) {
    case ALARM_G00:
      if (controller_def.g00_mode == G00_UNKNOWN && !run_state.pure_z)
        return pick(english, "G00 interference or it's possible", "G00干渉、もしくはその可能性があります");
      return pick(english, "The tool was dameged. (G00 interference)", "工具が破損しました(G00干渉)");
    case ALARM_ARBOR:
      return pick(english, "Arbor interfered.", "工具保持具が干渉しました");
    case ALARM_LENGTH:
      return pick(english, "Cut in an invalid part of tool length.", "有効刃長を越えて切削しました");
    case ALARM_TIP:
      return pick(english, "Cut in an invalid part of bottom.", "内径の無効部分で切削しました");
    case ALARM_TAPER:
      return pick(english, "Tool side (*tapa*) interfered.", "工具側テーパ部が干渉しました");
    case ALARM_RAPID_FEED:
      return pick(english, "RAPID Interference(Too fast Feedrate).", "早送り干渉(送り速度が速すぎます)");
    case ALARM_OVERLOAD:
      return overload_text(english);
    case ALARM_ATTACHMENT:
      return pick(english, "Attachment interfered", "アタッチメントが干渉しました");
    case ALARM_SPINDLE:
      return pick(english, "Spindle Stop", "主軸回転停止中に干渉しました");
    case ALARM_NC_ARC:
      return pick(english, "G02/G03 IJK Error - Invalid IJK Value.", "G02/G03 IJK Error - 始点の半径と終点の半径が大きく異なる");
    case ALARM_NC_ZERO_FEED:
      return pick(english, "Zero Feedrate!", "送り速度が0です!");
    case ALARM_NC_START_CODE:
      if (english) return "Start Code(" + start_code() + (log_form ? ") is Not Found !" : ") is not Fonud !");
      return "開始コード(" + start_code() + ")が見つかりません!";
    case ALARM_NC_BAD_CHAR: {
      std::string c = nc_alarm.bad_char ? std::string(1, nc_alarm.bad_char) : std::string();
      if (english) return num(nc_alarm.char_pos) + "\"" + c + "\" - Invalid Character!";
      return num(nc_alarm.char_pos) + "文字目\"" + c + "\" - 不正文字検出!";
    }
    case ALARM_NC_DOUBLE_POINT:
      return num(nc_alarm.char_pos) + pick(english, "th - Double decimal points!", "文字目 - 小数点重複!");
    case ALARM_NC_COORD_RANGE:
      return num(nc_alarm.char_pos) +
             pick(english, "th - Coordinate beyond the controller's digits!", "文字目 - 座標値が制御装置の桁数を超えています!");
    case ALARM_NC_REVERSE_ARC:
      if (log_form) return pick(english, "Over Offset - Reverse Arc!", "過剰オフセット - 円弧が反転!");
      return english ? "Over Offset - Reverse Arc!(" + num(line) + "Line)"
                     : "過剰オフセット - 円弧が反転!(" + num(line) + "行目)";
    case ALARM_NC_OFFSET:
      return english ? "Over Offset - Alarm(" + num(line) + "Line)" : "過剰オフセット - アラーム(" + num(line) + "行目)";
    default:
      return std::string();
  }
}

void app_report_alarm(PlatWindow window, int log_mode, const std::string& body, int code) {
  std::string en = app_alarm_text(code, 1, log_mode);
  if (en.empty()) return;
  app_show_alarm_text(window, log_mode, body, en, app_alarm_text(code, 0, log_mode));
}

void app_show_alarm_text(PlatWindow window, int log_mode, const std::string& body, const std::string& english,
                         const std::string& japanese) {
  const std::string& text = app_state.english_ui ? english : japanese;
  if (log_mode == 0) {
    // The alarm is the box's caption; on the screen it also heads the text,
    // since a caption can be cut short or, without a window manager, not
    // shown at all. An unattended box (logged) keeps the program's path alone.
    const std::string shown = plat_unattended() ? body : text + "\n" + body;
    plat_message_box(window, shown, text, PLAT_MB_OK | PLAT_MB_TOPMOST);
    return;
  }
  // The batch run holds its program's line open; the end of the batch ends
  // it. A line that something else ended meanwhile is begun again.
  const std::string prefix = app_alarm_line_mark();
  app_add_to_run_log_line(app_state.nc_path, prefix + text);
  // The alarm is the run's result (the exit code stays 0), and standard
  // error says it as it says every other failure of a batch.
  std::fprintf(stderr, "milvex: %s%s\n", app_state.nc_path.c_str(), (prefix + text).c_str());
}

std::string app_alarm_line_mark() { return "(" + num(nc_block_state.line_no) + ") - "; }

void app_take_radius_alarms(int log_mode) {
  int line = 0;
  double radius = 0;
  while (nc_take_interference_entry(&line, &radius)) {
    if (!log_mode) continue;
    // The run goes on after the entry: the line is ended, so that a later
    // alarm of the run begins a line of its own.
    const std::string text = "(" + num(line) + ") - " + plat_format("INTERFERENCE IN RADIUS(%.3f) OFFSET", radius);
    app_add_to_run_log_line(app_state.nc_path, text);
    if (app_run_log_line_open()) app_end_run_log_line();
    std::fprintf(stderr, "milvex: %s%s\n", app_state.nc_path.c_str(), text.c_str());
  }
}

// ---- Interference reports ----------------------------------------------------------

AlarmStepChecks app_step_checks() {
  const RunState& rs = run_state;
  const CutResult& cr = cut_result;
  AlarmStepChecks c;
  if (rs.rapid_check == RAPID_PAUSE_LOG) {
    if (nc_block_state.motion == NC_RAPID) {
      c.rapid_g00 = 1;
    } else if (nc_modal_state.feed >= define_settings.rapid_feedrate) {
      c.too_fast = 1;
    }
  }
  if (rs.arbor_check == ARBOR_PAUSE_LOG) {
    c.taper = cr.taper_hit != 0;
    c.arbor = cr.arbor_hit != 0;
    c.attachment = cr.attachment_hit != 0;
  }
  c.length = rs.length_check == LENGTH_PAUSE_LOG && cr.length_hit;
  c.chip = rs.tip_check == TIP_PAUSE_LOG && cr.tip_hit;
  c.spindle = rs.spindle_check == SPINDLE_PAUSE_LOG && nc_modal_state.spindle_dir == 0 && cr.cut;
  return c;
}

namespace {

// A fixed text field of a record as a string, never reading past its end.
std::string bounded(const char* text, size_t capacity) { return std::string(text, strnlen(text, capacity)); }

std::string block_text() { return bounded(nc_block_state.block_text, sizeof nc_block_state.block_text); }

// "<line>:<block>" at depth 0, "<name>:<level line>:<block>" in a sub-program.
std::string line_label() {
  const int depth = nc_program.depth;
  if (depth >= 1 && depth <= NC_MAX_DEPTH) {
    const int k = depth - 1;
    return bounded(nc_program.level_name[k], sizeof nc_program.level_name[k]) + ":" +
           num(nc_program.level_line[k]) + ":" + block_text();
  }
  return num(nc_block_state.line_no) + ":" + block_text();
}

int current_line_counter() {
  const int depth = nc_program.depth;
  if (depth >= 1 && depth <= NC_MAX_DEPTH) return nc_program.level_line[depth - 1];
  return nc_block_state.line_no;
}

// The name the open report was created under (interference2.txt may have been
// found under another case).
std::string report_path;

void clear_kinds() { run_state.interference_kinds = InterferenceKinds{}; }

void put(const std::string& s) {
  if (run_state.report_file) std::fputs(s.c_str(), run_state.report_file);
}

}  // namespace

void app_open_interference2_log() {
  RunState& rs = run_state;
  if (rs.report_file) return;  // this run already writes its report
  if (!app_step_checks().any()) return;
  std::string found = plat_find_file(APP_INTERFERENCE2_REPORT);
  if (found.empty()) {
    rs.report2_enabled = 0;
    return;
  }
  rs.report2_enabled = 1;
  report_path = found;
  rs.report_file = app_open_file(found, "w");
  if (!rs.report_file) return;
  put("<<< INTERFERENCE2 INFORMATION >>>\n--------------");
  rs.report2_last_line = 0;
}

void app_write_interference2_line() {
  RunState& rs = run_state;
  if (!rs.report_file || !rs.report2_enabled) return;
  // 1. The line header, once per NC line.
  const int counter = current_line_counter();
  if (counter != rs.report2_last_line) {
    std::string header = "\n";
    header += line_label();
    put(header);
    rs.report2_last_line = counter;
  }
  // 2. The kinds of the step, joined by "+"; 3. ":".
  AlarmStepChecks c = app_step_checks();
  std::string kinds;
  auto add = [&kinds](const char* k) {
    if (!kinds.empty()) kinds += "+";
    kinds += k;
  };
  if (c.rapid_g00) add("RAPID(G00)");
  if (c.too_fast) add("TOO FAST");
  if (c.length) add("LENGTH");
  if (c.chip) add("CHIP");
  if (c.taper) {
    add("TAPER");
  } else if (c.arbor) {
    add("ARBOR");
  }
  if (c.spindle) add("SPINDLE");
  put(kinds + ":");
}

void app_write_interference2_step(int step, int steps, const double point[3]) {
  if (!run_state.report_file || !run_state.report2_enabled) return;
  put(plat_format("%d/%d:X%fY%fZ%f\n", step, steps, point[0], point[1], point[2]));
}

void app_write_interference_entry() {
  RunState& rs = run_state;
  static const char* const names[IK_COUNT] = {"RAPID(G00)", "ARBOR",    "OVER LENGTH",  "OVER CHIP",
                                              "TAPER",      "TOO FAST", "SPINDLE STOP", "ATTATCHMENT"};
  std::string kinds;
  for (int i = 0; i < IK_COUNT; ++i) {
    if (!rs.interference_kinds.kind[i]) continue;
    if (!kinds.empty()) kinds += " + ";
    kinds += names[i];
  }
  // A block without a logged contact (a run that never pauses keeps the state
  // at 2 after its first entry) has nothing to report.
  if (kinds.empty()) return;

  // 1. The block form's entry.
  if (!rs.report2_enabled) {
    if (!rs.report_file) {
      report_path = APP_INTERFERENCE_REPORT;
      rs.report_file = app_open_file(report_path, "w");
      put("<<< INTERFERENCE INFORMATION >>>\n--------------");
    }
    put("\n" + kinds + "\n" + line_label());
  }
  // 2. Always.
  clear_kinds();
  rs.move_state = MOVE_IDLE;
  if (app_state.tool_window && app_state.tool_window_shown && !app_state.automatic_mode) {
    plat_invalidate(app_state.tool_window, nullptr);
    plat_update_window(app_state.tool_window);
  }
  if (app_state.sound_on) app_play_alarm_sound();
  rs.interference_state = 2;
}

void app_close_interference_report() {
  RunState& rs = run_state;
  rs.interference_state = 0;
  clear_kinds();
  if (!rs.report_file) return;
  std::fclose(rs.report_file);
  rs.report_file = nullptr;
  if (app_state.automatic_mode || startup_options.quiet_logs) return;
  app_shell_open(report_path);
}

// ---- Detail question -----------------------------------------------------------------

int app_ask_detail_display(PlatWindow window) {
  switch (define_settings.display_guidance) {
    case 2:
      return 1;
    case 1: {
      const bool en = app_state.english_ui != 0;
      int answer = plat_message_box(window, en ? "Detail Display?" : "精度を上げても良いですか？",
                                    en ? "Skip Displaying" : "現在表示が間引かれています",
                                    PLAT_MB_YESNO | PLAT_MB_ICONQUESTION | PLAT_MB_TOPMOST);
      return answer == PLAT_IDYES ? 1 : 0;
    }
    default:
      return 0;
  }
}
