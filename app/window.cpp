/*
 * Turns the main window's messages into calls to the run, NC, work, report and plug-in code, and
 * carries the window from creation to quit. Creation sets up the menu and plug-ins; the first
 * paint or size message then arms one timer, whose tick calls app_startup_driver. Commands are
 * first checked against an active run, then dispatched, and the handler's answer returns to the
 * sender. app_state.startup_pending and app_destroy_done keep start-up and teardown to one pass
 * each, while automatic_mode selects the steps that are left out.
 */
#include "app/window.h"

#include "app/app.h"
#include "app/cmd_nc.h"
#include "app/cmd_work.h"
#include "app/menus.h"
#include "app/ui_text.h"
#include "app/plugin_host.h"
#include "app/progress.h"
#include "app/run.h"
#include "app/startup.h"
#include "app/title.h"
#include "config/settings.h"
#include "platform/menu.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/view.h"

uintptr_t app_startup_timer = 0;
void (*app_startup_driver)() = nullptr;
int app_destroy_done = 0;
PlatMenu app_mouse_popup_menu = 0;

namespace {

// Items of the mouse-mode popup: command and bitmap; 261 starts a new column.
struct PopupItem {
  int command;
  int bitmap;
};
const PopupItem mouse_popup_items[] = {
    {CMD_MOUSE_ROTATE, 228}, {CMD_MOUSE_MEASURE, 154}, {CMD_MOUSE_WATCH_AT_HEIGHT, 264},
    {CMD_MOUSE_WELD, 155},   {CMD_MOUSE_GRIND, 150},   {CMD_MOUSE_LIGHT, 260},
    {CMD_MOUSE_PROBE, 149},  {CMD_MOUSE_WATCH_ANY, 270}, {CMD_MOUSE_PAINT, 151},
    {CMD_MOUSE_SCRAPE, 152}, {CMD_MOUSE_SAND, 153},
};

// Separators go between items, except before the first and before CMD_MOUSE_LIGHT, where the
// column break takes their place. The 11 items thus give columns of 5 and 6 with 9 separators.
PlatMenu build_mouse_popup() {
  PlatMenu m = plat_create_popup_menu();
  bool first = true;
  for (const PopupItem& it : mouse_popup_items) {
    uint32_t flags = PLAT_MF_BITMAP;
    if (it.command == CMD_MOUSE_LIGHT) {
      flags |= PLAT_MF_MENUBREAK;
    } else if (!first) {
      plat_append_menu(m, PLAT_MF_SEPARATOR, 0, "");
    }
    plat_append_menu(m, flags, static_cast<uintptr_t>(it.command), "", it.bitmap);
    first = false;
  }
  return m;
}

// Clears startup_pending before setting the timer, so later paint or size messages, including the
// paint the driver itself sends, cannot arm it again.
void arm_startup_timer(PlatWindow window, int period) {
  if (!app_state.startup_pending) return;
  app_state.startup_pending = 0;
  app_startup_timer = plat_set_timer(window, APP_STARTUP_TIMER, period);
}

}  // namespace

intptr_t app_on_create(PlatWindow window) {
  app_state.main_menu = plat_get_menu(window);
  // The UI text file comes before the plug-ins add their items, so it never covers them.
  app_load_ui_text_file(app_state.main_menu);
  plugin_init_all(window, app_state.main_menu, app_state.english_ui);
  app_update_menu_checks(app_state.main_menu);
  plat_draw_menu_bar(window);
  PlatRect client = plat_get_client_rect(window);
  if (PlatSurface* s = plat_window_surface(window)) plat_surface_fill(s, client, APP_VIEW_BACKGROUND);
  app_state.stroke_export_path = "milvex";
  for (PlatColor& c : app_state.custom_colours) c = plat_rgb(255, 255, 255);
  if (!app_state.automatic_mode) {
    app_state.pump_enabled = app_system_info.os_code >= 24 ? 1 : 0;
    app_mouse_popup_menu = build_mouse_popup();
    PlatRect w = plat_get_window_rect(window);
    // Half the width that the client area leaves over, for one side: a window 816 wide with a
    // client area of 800 gives 8.
    app_state.border_width = ((w.right - w.left) - (client.right - client.left)) / 2;
    if (app_system_info.dwm_composition) {
      app_get_frame_metrics(app_system_info.os_code, app_state.border_width, &app_state.frame_dx,
                            &app_state.frame_dy);
    }
    // The command bar (dialog 226) and the tool window (dialog 214) are created
    // here once their dialogs exist.
  }
  app_state.watch_definition_files = 1;
  return 0;
}

intptr_t app_on_destroy(PlatWindow window) {
  if (app_destroy_done) return 0;
  // Set before the teardown starts, so a destroy message arriving during the calls below returns
  // at once.
  app_destroy_done = 1;
  // No worker stays parked behind a paused run.
  app_finish_paused_run(window);
  // Automatic mode leaves the settings file untouched. Otherwise it is written while the plug-ins
  // are still loaded.
  if (!app_state.automatic_mode) {
    app_trace("cfg_write_settings");
    cfg_write_settings(window);
  }
  app_trace("plugin_free_all");
  plugin_free_all();
  if (app_mouse_popup_menu) {
    plat_destroy_menu(app_mouse_popup_menu);
    app_mouse_popup_menu = 0;
  }
  plat_post_quit_message(0);
  return 0;
}

void app_on_paint(PlatWindow window) {
  if (plat_is_iconic(window)) {
    plat_begin_paint(window);  // only validated
    plat_end_paint(window, PlatRect{});
  } else {
    view_paint_main_window(window);
    app_update_title(window);
  }
  // Outside automatic mode the driver waits for the first paint, even one handled while minimised;
  // in automatic mode app_on_size arms the timer instead, so start-up does not depend on a paint.
  if (!app_state.automatic_mode) arm_startup_timer(window, 10);
}

void app_on_size(PlatWindow window, uintptr_t, int, int) {
  if (app_state.automatic_mode) arm_startup_timer(window, 100);
  if (!app_state.automatic_mode) {
    view_resize_view_surface(window);
    app_place_progress_window(window);
  }
}

// The timer is killed and its id zeroed before the driver runs, because the driver sends whole
// commands from inside this call; a further tick meanwhile finds 0 and returns.
void app_timer_start_commands(PlatWindow window) {
  if (app_startup_timer == 0) return;
  plat_kill_timer(window, app_startup_timer);
  app_startup_timer = 0;
  if (app_startup_driver) app_startup_driver();
}

intptr_t app_main_window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case PLAT_WM_CREATE: return app_on_create(window);
    case PLAT_WM_DESTROY: return app_on_destroy(window);
    case PLAT_WM_CLOSE:
      // A running run finishes its handler first; a paused one is ended.
      if (app_run_defer_close(window)) return 0;
      plat_destroy_window(window);
      return 0;
    case PLAT_WM_PAINT: app_on_paint(window); return 0;
    case PLAT_WM_SIZE:
      app_on_size(window, wparam, plat_loword(static_cast<uintptr_t>(lparam)),
                  plat_hiword(static_cast<uintptr_t>(lparam)));
      return 0;
    case PLAT_WM_TIMER:
      if (wparam == APP_STARTUP_TIMER) app_timer_start_commands(window);
      if (wparam == APP_PAUSE_TIMER) app_timer_paused_run(window);
      return 0;
    case PLAT_WM_KEYDOWN:
      // The abort key ends a paused run; G continues it.
      if (static_cast<int>(wparam) == run_state.abort_key && run_state.paused) {
        app_abort_run(window, 1);
        return 0;
      }
      if (wparam == 'G') {
        app_resume_run(window);
        return 0;
      }
      break;
    case PLAT_WM_DROPFILES:
      if (app_run_active()) {
        // Called for its handling of a blocked load; the result is ignored because the drop is
        // swallowed either way while a run is active.
        app_run_blocks_command(window, CMD_WORK_LOAD);
        return 0;
      }
      break;
    case PLAT_WM_COMMAND: {
      const int id = plat_loword(wparam);
      // Comes before every command, CMD_EXIT included, so a blocked id reaches no handler and the
      // sender gets 0.
      if (app_run_blocks_command(window, id)) return 0;
      if (id == CMD_EXIT) {
        if (app_run_defer_close(window)) return 0;
        plat_destroy_window(window);
        return 0;
      }
      switch (id) {
        case CMD_NC_SELECT: return app_select_nc_program(window, 0);
        case CMD_NC_SELECT_FIT_WORK: return app_select_nc_program(window, 1);
        case CMD_REPORT: return app_output_report(window, static_cast<int>(lparam));
        case CMD_SELECT_TTL: case CMD_SELECT_CTL: case CMD_SELECT_MTL: return app_select_definition_file(window, id);
        // The result matters to the start-up driver, which takes any nonzero answer to
        // CMD_WORK_LOAD as a failed load.
        case CMD_WORK_LOAD: case CMD_WORK_LOAD_REVERSED: case CMD_WORK_LOAD_TILTED: return app_load_work(window, id);
        case CMD_WORK_SAVE: return app_save_work(window, static_cast<int>(lparam));
        default: break;
      }
      // Every id between these two bounds is taken as a run command, so an unrelated command must
      // not be numbered inside the range.
      if ((id >= CMD_RUN_REAL && id <= CMD_RUN_PROGRAMMED_PATH) || id == CMD_RUN_OPTIMISE) {
        return app_run_simulation(window, id);
      }
      break;
    }
    default: break;
  }
  return plat_def_window_proc(window, message, wparam, lparam);
}
