// The start-up driver: timer 7 replays what the command line asked for as
// menu commands sent to the main window (each finished, or paused, before the
// next), and ends the program in the unattended forms.
#include <cstdio>

#include "app/app.h"
#include "app/shell.h"
#include "app/startup.h"
#include "app/startup_options.h"
#include "nc/nc.h"
#include "platform/window.h"
#include "resources/commands.h"

namespace {

intptr_t send_command(int command, intptr_t lparam = 0) {
  return plat_send_message(app_state.main_window, PLAT_WM_COMMAND, static_cast<uintptr_t>(command), lparam);
}

void end_program() { plat_send_message(app_state.main_window, PLAT_WM_DESTROY); }

// The work load; 1 when it failed (the load command answers 1 for a work file
// of the command line that could not be loaded).
int load_failed() { return send_command(CMD_WORK_LOAD) != 0 ? 1 : 0; }

void save_work() {
  StartupOptions& o = startup_options;
  if (o.save_format <= 0) return;
  const int kind = o.save_format;
  o.save_format = 0;
  send_command(CMD_WORK_SAVE, kind);
}

// The run command of batch kinds 4 to 6.
int show_result_command() {
  StartupOptions& o = startup_options;
  if (o.fast_variant) {
    o.fast_variant = 0;
    return CMD_FAST_RUN_SHOW_RESULT;
  }
  if (o.sim_plugin > 0) {
    const int slot = o.sim_plugin;
    o.sim_plugin = 0;
    return CMD_SIM_PLUGIN_1 - 1 + slot;
  }
  return CMD_RUN_SHOW_RESULT;
}

// The first work operation that is set, with its command and parameter; 0 when none.
int take_work_operation(intptr_t* lparam) {
  StartupOptions& o = startup_options;
  int command = 0;
  *lparam = 0;
  if (o.offset_mode > 0) {
    command = CMD_WORK_OFFSET, *lparam = o.offset_mode, o.offset_mode = 0;
  } else if (o.merge_direction != 0) {
    command = CMD_WORK_MERGE, *lparam = o.merge_direction, o.merge_direction = 0;
  } else if (o.move_kind > 0) {
    command = CMD_WORK_MOVE, *lparam = o.move_kind, o.move_kind = 0;
  } else if (o.rotate_mode > 0) {
    command = CMD_WORK_ROTATE_MIRROR, *lparam = o.rotate_mode, o.rotate_mode = 0;
  } else if (o.paint_mode > 0) {
    command = o.paint_mode == 1 ? CMD_WORK_PAINT_ALL : CMD_WORK_STRIP_PAINT, o.paint_mode = 0;
  } else if (o.strip_pen > 0) {
    command = CMD_WORK_STRIP_PEN, *lparam = o.strip_pen, o.strip_pen = 0;
  } else if (o.mod_plugin_slot > 0) {
    command = CMD_WORK_MOD_PLUGIN_1 - 1 + o.mod_plugin_slot, o.mod_plugin_slot = 0;
  } else if (o.difference > 0) {
    command = CMD_WORK_DIFFERENCE_PAINT, o.difference = 0;
  }
  return command;
}

}  // namespace

void app_request_report(int kind) {
  StartupOptions& o = startup_options;
  if (nc_alarm.code == 0) send_command(CMD_REPORT, kind < 5 && !o.quiet_results ? 0 : 1);
  o.report_after_run = 0;
  o.report_mode = 0;
}

void app_run_startup_commands() {
  StartupOptions& o = startup_options;
  if (!app_state.main_window) return;

  // 1. One work operation: load, draw, operate, save, end.
  intptr_t lparam = 0;
  if (const int operation = take_work_operation(&lparam)) {
    if (load_failed()) {
      end_program();
      return;
    }
    plat_send_message(app_state.main_window, PLAT_WM_PAINT);
    o.work_given = 0;
    send_command(operation, lparam);
    save_work();
    end_program();
    return;
  }

  // 2. The work.
  if (o.work_given && load_failed() && o.batch_run_state > 4) {
    end_program();
    return;
  }
  // 3. The NC program; in the unattended forms an alarm of the selection stops here
  // (a missing program has ended the program already).
  if (o.nc_given) {
    send_command(CMD_NC_SELECT);
    if ((o.batch_run_state > 4 || o.report_mode > 4) && nc_alarm.code != 0) return;
  }
  // 4.
  o.work_given = 0;
  o.nc_given = 0;
  // 5. The report before the run.
  if (o.report_mode > 0 && o.report_after_run == 0) {
    if (nc_alarm.code == 0)
      send_command(CMD_REPORT, o.batch_run_state >= 5 || o.report_mode >= 5 || o.quiet_results ? 1 : 0);
    if (o.batch_run_state == 0 && o.report_mode > 4) {
      end_program();
      return;
    }
    if (o.batch_run_state > 4 && nc_alarm.code != 0) {
      end_program();
      return;
    }
    o.report_mode = 0;
  }
  // 6. The batch run.
  const int kind = o.batch_run_state;
  switch (kind) {
    case 2:
      send_command(CMD_RUN_REAL);
      if (o.report_after_run && o.report_mode > 0) app_request_report(2);
      save_work();
      o.quiet_results = 0;
      return;
    case 3:
      if (o.fast_variant) {
        o.fast_variant = 0;
        send_command(CMD_FAST_RUN_SKIP);
      } else {
        send_command(CMD_RUN_SKIP);
      }
      if (o.report_after_run && o.report_mode > 0) app_request_report(3);
      save_work();
      return;
    case 4:
      send_command(show_result_command());
      if (o.report_after_run && o.report_mode > 0) app_request_report(4);
      save_work();
      o.quiet_results = 0;
      return;
    case 5:
    case 6:
    case 7:
      send_command(kind == 7 ? CMD_RUN_OPTIMISE : show_result_command());
      if (o.report_after_run && o.report_mode > 0) app_request_report(5);
      save_work();
      if (app_open_run_log()) {
        std::fputs("\n", app_state.run_log);
        app_close_run_log();
      }
      end_program();
      return;
    default: o.quiet_results = 0; return;
  }
}
