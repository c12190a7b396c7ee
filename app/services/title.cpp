/*
 * Builds the window title in two steps: app_title_facts copies the shared records into a
 * TitleFacts, and app_compose_title turns that into text without reading any record itself.
 * app_update_title joins the two and sets the result. The frame corrections at the end stand apart
 * from this.
 */
#include "app/services/title.h"

#include <cstring>

#include "config/state.h"
#include "app/services/shell.h"
#include "config/controller.h"
#include "config/display.h"
#include "config/machine.h"
#include "config/scan.h"
#include "nc/nc.h"
#include "view/view.h"
#include "work/work.h"
#include "platform/numbers.h"
#include "platform/window.h"

int app_title_sync_active = 0;

std::string app_compose_title(const TitleFacts& f) {
  auto pick = [&](const char* en, const char* ja) { return std::string(f.english ? en : ja); };
  std::string t = f.machine_name;
  bool wait_branch = f.paused && f.wait_pending;
  if (wait_branch) {
    // The M-code appears only while stop_blink is 1, so it blinks: machine "MC1" with code 100
    // alternates between "MC1 - M100" and "MC1". Files and colour mode are left out during the
    // wait.
    if (f.stop_blink == 1) t += plat_format(" - M%d", f.wait_mcode);
  } else {
    t += " - ";
    t += f.nc_selected > 0 ? app_get_file_name(f.nc_path, 1) : pick("Not Selected", "NCデータ未選択");
    if (!f.work_path.empty()) t += "/" + app_get_file_name(f.work_path, 1);
    t += "(" + app_get_file_name(f.ttl_path, 0) + "," + app_get_file_name(f.ctl_path, 0) + "," +
         app_get_file_name(f.mtl_path, 0) + ")";
    if (f.work_exists) {
      t += f.colour_by_pen ? pick(" Pen Color", " ペン色") : pick(" Cut Color", " 方向色");
      // Shows the nodes passed over, not the step: thinning 3 reads "/Skip:2", and 1 adds nothing.
      if (f.thinning > 1) t += pick("/Skip:", "/粗さ:") + plat_format("%d", f.thinning - 1);
      if (f.paused && f.stop_blink == 1) {
        t += " --- ";
        // One reason is shown, the first that holds: radius alarm, then interference, then a plain
        // stop.
        if (f.radius_alarm) {
          t += "OFFSET ALARM";
        } else if (f.interference_state != 0) {
          t += pick("INTERFERENCE", "干渉");
        } else {
          t += pick("STOP", "停止中");
        }
        t += "! (G or ESC)";
      }
    }
  }
  t += pick("Check-", " 干渉チェック-");
  static const char* rapid = "NYS";
  static const char* arbor = "NOCYS";
  static const char* length = "NOYS";
  static const char* tip = "NOYS";
  // The check value is the position in the letter set: arbor_check 2 picks 'C' from "NOCYS".
  // Values outside the set show '?' instead of reading past it, so a new mode needs its letter
  // added.
  auto letter = [](const char* set, int v) {
    int n = static_cast<int>(strlen(set));
    return (v >= 0 && v < n) ? set[v] : '?';
  };
  t += letter(rapid, f.rapid_check);
  t += letter(arbor, f.arbor_check);
  t += letter(length, f.length_check);
  t += letter(tip, f.tip_check);
  return t;
}

TitleFacts app_title_facts() {
  TitleFacts f;
  f.english = app_state.english_ui;
  f.nc_selected = app_state.nc_selected;
  f.nc_path = app_state.nc_path;
  f.work_path = app_state.work_path;
  f.ttl_path = definition_files.ttl.path;
  f.ctl_path = definition_files.ctl.path;
  f.mtl_path = definition_files.mtl.path;
  f.paused = run_state.paused;
  f.wait_pending = run_state.wait_pending;
  // Guards the array access; with an index out of range wait_mcode keeps its 0.
  if (run_state.wait_index >= 0 && run_state.wait_index < CTL_MAX_WAIT) {
    f.wait_mcode = controller_def.wait_mcode[run_state.wait_index];
  }
  f.stop_blink = run_state.stop_blink;
  f.interference_state = run_state.interference_state;
  f.rapid_check = run_state.rapid_check;
  f.arbor_check = run_state.arbor_check;
  f.length_check = run_state.length_check;
  f.tip_check = run_state.tip_check;
  f.machine_name = machine_def.name;
  f.work_exists = work_grid.state > WORK_NONE;
  f.colour_by_pen = color_set.colour_mode == 0;
  f.thinning = paint_order.display_step;
  f.radius_alarm = nc_alarm.radius_alarm_raised;
  return f;
}

void app_update_title(PlatWindow window) {
  // Both conditions are needed; the title already in the window then stays untouched.
  if (run_state.wait_pending && app_title_sync_active) return;
  plat_set_window_text(window, app_compose_title(app_title_facts()));
}

// The last two digits of a code under 300 choose the case. For 261 and b = 5 the result is dx =
// -2, dy = -6, while b up to 4 gives 0, 0. Bases 70 to 99 ignore b. Others, including codes from
// 300 up, use 4 - b, so b = 1 gives 3 and 9.
void app_get_frame_metrics(int os_code, int b, int* dx, int* dy) {
  int base = os_code % 100;
  bool modern = os_code < 300 && base >= 70 && base <= 99;
  bool eight = os_code < 300 && base >= 60 && base <= 69;
  if (modern) {
    *dx = 2, *dy = 7;
  } else if (eight) {
    if (b > 4) {
      *dx = 3 - b, *dy = 3 * (3 - b);
    } else {
      *dx = 0, *dy = 0;
    }
  } else {
    *dx = 4 - b, *dy = 3 * (4 - b);
  }
}
