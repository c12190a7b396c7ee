#include "app/window/window.h"
#include "app/panes/dlg_tool.h"
#include "app/dialogs/dlg_options.h"
#include "app/panes/mouse.h"

#include "config/state.h"
#include "app/commands/cmd_work.h"
#include "app/run/menus.h"
#include "app/run/watcher.h"
#include "platform/drop.h"
#include "app/services/ui_text.h"
#include "view/tool_figure.h"
#include "app/plugins/editor.h"
#include "config/settings.h"
#include "app/plugins/plugin_host.h"
#include "app/services/progress.h"
#include "app/run/run.h"
#include "app/services/shell.h"
#include "app/services/title.h"
#include "config/settings.h"
#include "config/startup_options.h"
#include "platform/menu.h"
#include "platform/surface.h"
#include "platform/text_sink.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/work.h"

uintptr_t app_startup_timer = 0;
void (*app_startup_driver)() = nullptr;
int app_destroy_done = 0;

void app_create_ui_font(PlatWindow window) {
  if (app_state.automatic_mode) return;
  const int given = startup_options.font_height;
  PlatFont font = plat_create_font("", given > 0 ? given : 13, 400, false);
  if (given <= 0 && plat_is_window(window)) {
    // A face whose lines come out taller than asked has an internal
    // leading: the font is made again half that larger.
    view_begin_window_dc(window);
    plat_select_font(view_surface.paint, font);
    const int leading = plat_get_text_metrics(view_surface.paint).height - 13;
    view_end_window_dc(window);
    if (leading > 0) {
      plat_delete_font(font);
      font = plat_create_font("", 13 + leading / 2, 400, false);
    }
  }
  if (plat_font_def(gdi_objects.panel_font)) plat_delete_font(gdi_objects.panel_font);
  gdi_objects.panel_font = font;
}

namespace {

// Items of the mouse-mode popup: command and bitmap; 261 starts a new column.
// The caption names the picture for displays that show no bitmaps in menus.
struct PopupItem {
  int command;
  int bitmap;
  const char* caption;
};
const PopupItem mouse_popup_items[] = {
    {CMD_MOUSE_ROTATE, 228, "ROTATE"},   {CMD_MOUSE_MEASURE, 154, "PICK"},
    {CMD_MOUSE_WATCH_AT_HEIGHT, 264, "WATCH HEIGHT"}, {CMD_MOUSE_WELD, 155, "WELDING"},
    {CMD_MOUSE_GRIND, 150, "GRINDER"},   {CMD_MOUSE_LIGHT, 260, "LIGHT"},
    {CMD_MOUSE_PROBE, 149, "PROBE"},     {CMD_MOUSE_WATCH_ANY, 270, "WATCH ANY"},
    {CMD_MOUSE_PAINT, 151, "BRUSH"},     {CMD_MOUSE_SCRAPE, 152, "SCRAPER"},
    {CMD_MOUSE_SAND, 153, "PAPER"},
};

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
    plat_append_menu(m, flags, static_cast<uintptr_t>(it.command), it.caption, it.bitmap);
    first = false;
  }
  return m;
}

// Until this time the work that the start-up commands fitted keeps being
// fitted while the display settles the window's size (a window manager's
// frame and placement arrive in any order); a person's input ends it.
int64_t startup_fit_until = 0;
constexpr int64_t kStartupFitMs = 3000;

bool is_user_input(uint32_t message) {
  return message == PLAT_WM_KEYDOWN || message == PLAT_WM_LBUTTONDOWN || message == PLAT_WM_RBUTTONDOWN ||
         message == PLAT_WM_MOUSEWHEEL || message == PLAT_WM_COMMAND || message == PLAT_WM_DROPFILES;
}

void arm_startup_timer(PlatWindow window, int period) {
  if (!app_state.startup_pending) return;
  app_state.startup_pending = 0;
  if (app_state.automatic_mode) {
    // Nobody watches an unattended start: its tick is posted due at once, so
    // that the job starts from the message loop without an idle wait.
    if (plat_post_message(window, PLAT_WM_TIMER, APP_STARTUP_TIMER)) {
      app_startup_timer = APP_STARTUP_TIMER;
      return;
    }
  }
  app_startup_timer = plat_set_timer(window, APP_STARTUP_TIMER, period);
}

}  // namespace

void app_open_mode_popup(PlatWindow window, PlatMenu menu, int, int) {
  // At the cursor as the display last reported it: the right click's own
  // screen point (the layer's frame metrics only approximate the display's).
  int sx = 0, sy = 0;
  plat_cursor_pos(&sx, &sy);
  plat_track_popup_menu(menu, sx, sy, window);
}

intptr_t app_on_create(PlatWindow window) {
  app_state.main_menu = plat_get_menu(window);
  // The UI text file comes before the plug-ins add their items, so it never covers them.
  app_load_ui_text_file(app_state.main_menu);
  plugin_init_all(window, app_state.main_menu, app_state.english_ui);
  app_update_menu_checks(app_state.main_menu);
  plat_draw_menu_bar(window);
  app_create_ui_font(window);
  PlatRect client = plat_get_client_rect(window);
  if (PlatSurface* s = plat_window_surface(window)) plat_surface_fill(s, client, APP_VIEW_BACKGROUND);
  app_state.stroke_export_path = "milvex";
  for (PlatColor& c : app_state.custom_colours) c = plat_rgb(255, 255, 255);
  if (!app_state.automatic_mode) {
    app_state.pump_enabled = app_system_info.os_code >= 24 ? 1 : 0;
    app_mouse_popup_menu = build_mouse_popup();
    app_mode_popup_opener = app_open_mode_popup;
    PlatRect w = plat_get_window_rect(window);
    app_state.border_width = ((w.right - w.left) - (client.right - client.left)) / 2;
    if (app_system_info.dwm_composition) {
      app_get_frame_metrics(app_system_info.os_code, app_state.border_width, &app_state.frame_dx,
                            &app_state.frame_dy);
    }
    // The command bar (dialog 226), shown when configured, and the tool window
    // (dialog 214) when configured.
    app_state.command_bar = dlg_create_command_bar(window);
    if (app_state.command_bar && app_state.command_bar_shown)
      plat_show_window(app_state.command_bar, PLAT_SW_SHOW);
    if (app_state.tool_window_shown) dlg_create_tool_display(window);
  }
  app_state.watch_definition_files = 1;
  return 0;
}

intptr_t app_on_destroy(PlatWindow window) {
  if (app_destroy_done) return 0;
  app_destroy_done = 1;
  // No worker stays parked behind a paused run.
  app_finish_paused_run(window);
  if (!app_state.automatic_mode) {
    // The attached windows go with the main window, before a box about the
    // settings could show over what is left of it.
    app_show_attached_windows(0);
    app_trace("cfg_write_settings");
    cfg_write_settings(window, work_grid.box_min, work_grid.box_max);
  }
  view_free_tool_figure();
  // The editor that shows the NC program closes with the program when asked to.
  if (editor_settings.close_end && editor_state.window_found) editor_close(editor_state.kind);
  app_trace("plugin_free_all");
  plugin_free_all();
  if (app_mouse_popup_menu) {
    plat_destroy_menu(app_mouse_popup_menu);
    app_mouse_popup_menu = 0;
    app_mode_popup_opener = nullptr;
  }
  plat_post_quit_message(0);
  return 0;
}

void app_on_activate(PlatWindow window) { app_watch_on_activate(window); }

void app_on_paint(PlatWindow window) {
  if (plat_is_iconic(window)) {
    plat_begin_paint(window);  // only validated
    plat_end_paint(window, PlatRect{});
  } else {
    view_paint_main_window(window);
    app_update_title(window);
  }
  if (app_state.watch_definition_files == 1) app_reload_changed_definitions(window);
  if (!app_state.automatic_mode) arm_startup_timer(window, 10);
}

void app_on_size(PlatWindow window, uintptr_t, int, int) {
  if (app_state.automatic_mode) arm_startup_timer(window, 100);
  if (!app_state.automatic_mode) {
    // A new view size fits the work again when asked to (dialog 127); the
    // settled re-render follows 350 ms after the last size message (timer 6).
    const bool refit = auto_resize_work || plat_clock_ms() < startup_fit_until;
    if (view_resize_view_surface(window) && refit && work_grid.state != WORK_NONE) {
      view_fit_to_window();
      mouse_state.resize_tick = plat_clock_ms();
      if (!mouse_state.resize_pending) {
        mouse_state.resize_pending = 1;
        plat_set_timer(window, 6, 50);
      }
    }
    if (!plat_is_iconic(window)) app_place_attached_windows(window);
    app_place_progress_window(window);
  }
}

void app_timer_start_commands(PlatWindow window) {
  if (app_startup_timer == 0) return;
  plat_kill_timer(window, app_startup_timer);
  app_startup_timer = 0;
  if (app_startup_driver) app_startup_driver();
  if (!app_state.automatic_mode && work_grid.state != WORK_NONE) startup_fit_until = plat_clock_ms() + kStartupFitMs;
}

namespace {

intptr_t dispatch(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const int x = plat_get_x(lparam), y = plat_get_y(lparam);
  switch (message) {
    case PLAT_WM_CREATE: return app_on_create(window);
    case PLAT_WM_DESTROY: return app_on_destroy(window);
    case PLAT_WM_CLOSE:
      // A running run finishes its handler first; a paused one is ended.
      if (app_run_defer_close(window)) return 0;
      plat_destroy_window(window);
      return 0;
    case PLAT_WM_MOVE: app_on_move(window, x, y); return 0;
    case PLAT_WM_SIZE:
      app_on_size(window, wparam, plat_loword(static_cast<uintptr_t>(lparam)),
                  plat_hiword(static_cast<uintptr_t>(lparam)));
      return 0;
    case PLAT_WM_ACTIVATE:
      if (plat_loword(wparam) != 0) app_on_activate(window);  // active or click-active
      return 0;
    case PLAT_WM_WINDOWPOSCHANGED:
      app_on_activate(window);
      return plat_def_window_proc(window, message, wparam, lparam);
    case PLAT_WM_PAINT: app_on_paint(window); return 0;
    case PLAT_WM_COMMAND: {
      // The NC-program, definition-file and work-file commands answer their
      // sender (the start-up driver reads whether a load failed).
      int handled = 0;
      const intptr_t answer = app_on_file_command(window, plat_loword(wparam), lparam, &handled);
      if (handled) return answer;
      if (app_on_command(window, plat_loword(wparam), lparam)) return 0;
      break;
    }
    case PLAT_WM_KEYDOWN: app_on_key_down(window, static_cast<int>(wparam)); return 0;
    case PLAT_WM_KEYUP: app_on_key_up(window, static_cast<int>(wparam)); return 0;
    case PLAT_WM_TIMER:
      switch (wparam) {
        case 1: app_timer_repeat_control_point(window); break;
        case 2: app_timer_spin_view(window); break;
        case 3: app_timer_spin_light(window); break;
        case 4: app_timer_settle_wheel(window); break;
        case APP_PAUSE_TIMER: app_timer_paused_run(window); break;
        case 6: app_timer_settle_resize(window); break;
        case APP_STARTUP_TIMER: app_timer_start_commands(window); break;
        default: break;
      }
      return 0;
    case PLAT_WM_MENUSELECT: app_on_menu_select(window); return 0;
    case PLAT_WM_MOUSEMOVE: app_on_mouse_move(window, x, y, static_cast<uint32_t>(wparam)); return 0;
    case PLAT_WM_LBUTTONDOWN:
      app_on_lbutton_down(window, x, y, static_cast<uint32_t>(wparam));
      return 0;
    case PLAT_WM_LBUTTONUP: app_on_lbutton_up(window, x, y); return 0;
    case PLAT_WM_RBUTTONDOWN: app_on_rbutton_down(window, x, y); return 0;
    case PLAT_WM_RBUTTONUP: app_on_rbutton_up(window); return 0;
    case PLAT_WM_MOUSEWHEEL: app_on_mouse_wheel(window, wparam); return 0;
    case PLAT_WM_DROPFILES:
      if (app_run_active()) {
        app_run_blocks_command(window, CMD_WORK_LOAD);
        return 0;
      }
      app_on_drop_files(window, reinterpret_cast<const PlatDropFiles*>(wparam));
      return 0;
    default:
      if (app_system_info.wheel_kind == 1 && app_system_info.wheel_message != 0 &&
          message == app_system_info.wheel_message) {
        app_on_wheel_message(window, wparam, lparam);
        return 0;
      }
      break;
  }
  return plat_def_window_proc(window, message, wparam, lparam);
}

}  // namespace

intptr_t app_main_window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (is_user_input(message)) startup_fit_until = 0;
  const intptr_t result = dispatch(window, message, wparam, lparam);
  // A pause returns here from the run command, a resume or an abort ends
  // the pause: the greyed entries follow.
  if (message != PLAT_WM_DESTROY && plat_is_window(window)) app_sync_run_menus(window, app_state.main_menu);
  return result;
}
