#include "app/start/startup.h"
#include "app/dialogs/dlg_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/state.h"
#include "nc/controller_apply.h"
#include "app/services/definitions.h"
#include "app/start/cmdline.h"
#include "app/dialogs/dlg_fields.h"
#include "app/services/osinfo.h"
#include "app/plugins/plugin_host.h"
#include "app/start/read_settings.h"
#include "app/start/services.h"
#include "app/run/run.h"
#include "app/run/sync.h"
#include "app/services/shell.h"
#include "app/services/ui_text.h"
#include "app/services/sounds.h"
#include "config/startup_options.h"
#include "app/window/window.h"
#include "config/controller.h"
#include "config/machine.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "platform/backend.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/text_sink.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "resources/resources.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/work.h"
#include "work/worker_tables.h"


void app_create_sync_mapping() {
  sync_report_refused_settings();
  if (sync_settings.mode != 1 && sync_settings.mode != 2) return;
  size_t size = sync_settings.mode == 1 ? 9 : 120;
  if (!plat_shm_open(sync_settings.share_name, size, &app_sync_memory)) {
    app_log_line(sync_settings.share_name + app_text(" - The synchronisation memory cannot be created; running without it.",
                                                     " - 同期用の共有メモリを作成できないため、同期せずに実行します"));
    sync_settings.mode = 0;
    return;
  }
  if (sync_settings.mode == 1) memset(app_sync_memory.base, 0, size);
}

void app_check_shared_work_name() {
  WorkLayers& l = work_layers;
  if (!l.shared) return;
  bool in_use = false;
  for (const char* suffix : {"_TOP", "_TOPC", "_TOPN"}) {
    // The line layer is shared only when it is kept.
    if (!l.keep_lines && suffix[4] == 'N') continue;
    const std::string name = work_share_object_name(suffix);
    plat_shm_remove_stale(name);
    in_use = in_use || plat_shm_in_use(name);
  }
  if (!in_use) return;
  l.shared = 0;
  app_log_line(work_share_name_in_use_text());
}

void app_free_sync_mapping() {
  if (app_sync_memory.base) plat_shm_close(&app_sync_memory);
}

AppWindowPlacement app_main_window_placement() {
  AppWindowPlacement p;
  const StartupOptions& o = startup_options;
  const WindowSettings& w = window_settings;
  if (o.rect_given) {
    p.rect_given = 1;
    p.x = o.rect_x, p.y = o.rect_y, p.width = o.rect_width, p.height = o.rect_height;
  } else if (w.display == 1 && w.x != -1 && w.y != -1 && w.wide > 0 && w.height > 0) {
    // A placement that was never stored (the keys at -1) leaves the default one.
    p.rect_given = 1;
    p.x = w.x, p.y = w.y, p.width = w.wide, p.height = w.height;
  }
  if (app_state.automatic_mode) {
    p.show = PLAT_SW_SHOWMINIMIZED;
  } else if (w.display == 1 && !o.rect_given) {
    // The stored show state: maximised or minimised as it was; any other
    // value (a hidden window could never be reached) shows it normally.
    if (w.show == PLAT_SW_SHOWMAXIMIZED) p.show = PLAT_SW_SHOWMAXIMIZED;
    else if (w.show == PLAT_SW_SHOWMINIMIZED || w.show == 6 || w.show == 7) p.show = PLAT_SW_SHOWMINIMIZED;
  }
  return p;
}

namespace {

bool windowless_build = false;

// The interface is English when the UI text file is there (the window loads
// it later): the lines logged before the window are in its language too, and
// so are the toolkit's own file and print dialogs.
void take_interface_language() {
  if (!app_ui_text_file_path().empty()) app_set_english_ui();
  plat_backend_set_language(app_state.english_ui ? "en" : "ja");
}

// The main window's timer that looks for a stop signal while nothing else wakes the loop.
constexpr uintptr_t APP_STOP_SIGNAL_TIMER = 8;

// A box nobody answers: its line goes to the run log and, like every line
// of the program's standard error, with the program's prefix to stderr.
void unattended_sink(const std::string& line) {
  app_log_notice_line(line);
  std::fprintf(stderr, "milvex: %s\n", line.c_str());
}

PlatWindow create_main_window() {
  app_install_dialogs();
  PlatWindowDesc d;
  d.class_name = app_state.class_name;
  d.style = PLAT_WS_ACCEPT_FILES;
  d.menu = plat_load_menu_template(res_main_menu, res_main_menu_count);
  d.proc = app_main_window_proc;
  const AppWindowPlacement place = app_main_window_placement();
  if (place.rect_given) {
    d.x = place.x, d.y = place.y;
    d.width = place.width, d.height = place.height;
  }
  PlatWindow w = plat_create_window(d);
  if (!w) {
    plat_destroy_menu(d.menu);
    return 0;
  }
  app_state.main_window = w;
  plat_draw_menu_bar(w);
  if (place.show == PLAT_SW_SHOWMAXIMIZED) {
    plat_show_window(w, PLAT_SW_SHOWNORMAL);
    plat_window_placement(w, PLAT_SW_SHOWMAXIMIZED, nullptr);
  } else {
    plat_show_window(w, place.show);
  }
  plat_update_window(w);
  return w;
}

// A start that nobody attends: it ends by itself and never waits for a person.
bool starts_unattended() {
  return app_state.automatic_mode || startup_options.unattended || startup_options.report_mode >= 5;
}

void refuse_windowless_start() {
  StartupOptions& o = startup_options;
  o.refused = "built without window support; only the unattended forms of the command line run (-X5, -X6, -X7, "
              "-V5, -V6 and the work operations with -O)";
  o.refused_ja = "ウィンドウなしで作成されたプログラムです。無人実行の形式（-X5、-X6、-X7、-V5、-V6、-O 付きの被切削材の操作）"
                 "だけを実行できます";
}

// A start that needs the window and has no display to show it on (a job
// that needs the window only to show its progress can run without it).
void refuse_start_without_display() {
  StartupOptions& o = startup_options;
  const std::string display = plat_backend_display();
  o.refused = display.empty() ? "cannot open a display: none is named"
                              : "cannot open the display " + display;
  o.refused_ja = display.empty() ? "ディスプレイが指定されていないため開けません"
                                 : "ディスプレイ " + display + " を開けません";
  if (o.batch_run_state == 5) {
    o.refused += "; -X6 runs the same job without a window";
    o.refused_ja += "。-X6 はウィンドウなしで同じ処理を実行します";
  } else if (o.report_mode == 5) {
    o.refused += "; -V6 writes the same report without a window";
    o.refused_ja += "。-V6 はウィンドウなしで同じレポートを書きます";
  }
}

// The end of a start refused as it stands: the settings are read for the run
// log's folder (and not written); the interface language is the one the
// window would have; the reason goes to the run log and standard error.
int end_refused_start() {
  app_trace("cfg_read_ini");
  app_read_settings();
  take_interface_language();
  app_fail_refused_job();
  app_close_run_log();
  app_trace("plugin_unload_all");
  plugin_unload_all();
  app_trace("exit");
  return APP_EXIT_JOB_FAILED;
}

}  // namespace

void app_set_windowless_build() { windowless_build = true; }

int app_main(int argc, char** argv) {
  app_install_shell_services();  // first: everything below may show progress or log
  plat_install_stop_signals();
  app_startup_trace.clear();
  app_destroy_done = 0;
  app_trace("app_describe_os");
  app_system_info.program_bits = app_get_program_bits();
  app_describe_os(&app_system_info.os_code, &app_system_info.os_build, app_system_info.os_text);
  app_trace("plugin_load_all");
  plugin_load_all();
  nc_program.text_time = 0;  // the first in-memory run loads the text
  // Wheel: the desktop delivers native wheel messages.
  app_system_info.wheel_kind = 2;
  app_system_info.wheel_scroll_lines = 3;
  app_state.reference_path.clear();
  app_state.work_path.clear();
  app_trace("app_parse_command_line");
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--version") == 0) {
      printf("MILVEX2000\n");
      return 0;
    }
  }
  startup_options = StartupOptions{};
  app_parse_command_line(app_join_arguments(argc, argv));
  // A refused job says why in one line of its own.
  if (startup_options.refused.empty())
    for (const std::string& line : startup_options.rejected) fprintf(stderr, "milvex: ignored %s\n", line.c_str());
  // A command line refused as it stands says why at once, before any window
  // system is asked for: a start without a display gets the reason, not the
  // display's failure. The settings are read for the run log's folder (and
  // not written); the interface language is the one the window would have.
  if (!startup_options.refused.empty()) return end_refused_start();
  app_trace("app_get_processor_count");
  app_system_info.processor_count = app_get_processor_count();
  app_set_ui_ideal_processor(startup_options.ideal_processor);

  PlatBackendOptions options;
  options.automatic = app_state.automatic_mode != 0;
  options.quiet = starts_unattended();
  app_trace(std::string("plat_backend_init ") + plat_backend_name());
  // A start for the window (bare, or naming files for it to open, or a batch
  // that stays open) and no window to show: say so rather than use and
  // rewrite the settings and end as if something was done.
  if (windowless_build && !starts_unattended()) {
    refuse_windowless_start();
    return end_refused_start();
  }
  if (!plat_backend_init(&argc, argv, options)) {
    refuse_start_without_display();
    return end_refused_start();
  }
  bool unattended = app_state.automatic_mode || startup_options.unattended;
  plat_set_unattended(unattended);
  plat_set_unattended_sink(unattended_sink);
  if (app_state.automatic_mode) plat_set_spawn_allowed(false);
  plat_sound_set_enabled(!app_state.automatic_mode && strcmp(plat_backend_name(), "headless") != 0);

  app_trace("cfg_read_ini");
  app_read_settings();
  take_interface_language();
  app_check_shared_work_name();
  app_trace("cfg_read_ttl");
  app_read_tool_table();
  app_trace("cfg_read_ctl");
  nc_read_controller();
  app_trace("cfg_read_mtl");
  app_read_machine();
  app_trace("app_load_sounds");
  app_load_sounds();
  app_trace("view_create_gdi_resources");
  view_create_gdi_resources();
  dlg_register_option_dialogs();
  app_trace("app_query_dwm_composition");
  app_query_dwm_composition(&app_system_info.has_dwm, &app_system_info.dwm_composition);
  app_trace("cut_alloc_worker_tables");
  cut_alloc_worker_tables();
  // The point list for picks and strokes is a fixed record of the view (10,000 points).
  point_list.count = 0;
  app_trace("app_create_sync_mapping");
  app_create_sync_mapping();

  plat_copy_bounded(app_state.class_name, sizeof(app_state.class_name), res_class_name);
  app_startup_driver = app_run_startup_commands;
  app_trace("app_create_main_window");
  if (!create_main_window()) {
    plat_backend_shutdown();
    return APP_EXIT_JOB_FAILED;
  }

  app_trace("message_loop");
  int accelerators = plat_create_accelerator_table(res_main_accelerators, res_main_accelerator_count);
  // A window that waits for its user wakes now and then to see whether a
  // stop signal came (a display's wait does not end for one). The headless
  // backend never waits: its loop passes here whenever a message comes; nor
  // does an unattended job, which runs from the start-up timer to its end
  // (a run that it pauses looks for the signal in the pause timer).
  if (strcmp(plat_backend_name(), "headless") != 0 && !unattended)
    plat_set_timer(app_state.main_window, APP_STOP_SIGNAL_TIMER, 250);
  PlatMessage msg;
  while (plat_get_message(&msg)) {
    if (!plat_translate_accelerator(msg.window, accelerators, msg)) {
      plat_translate_message(msg);
      plat_dispatch_message(msg);
    }
    if (app_stop_signalled() && plat_is_window(app_state.main_window)) {
      // A run paused for somebody is ended, then the program ends as a
      // closed window does.
      app_finish_paused_run(app_state.main_window);
      app_note_stop_signal();
      plat_send_message(app_state.main_window, PLAT_WM_DESTROY);
    }
  }
  int quit_code = static_cast<int>(msg.wparam);
  // A loop that ended without the destroy message (no display left) still
  // writes the settings and frees the plug-ins.
  if (plat_is_window(app_state.main_window)) plat_destroy_window(app_state.main_window);
  app_state.main_window = 0;

  app_trace("app_free_sync_mapping");
  app_free_sync_mapping();
  app_trace("cut_free_worker_tables");
  cut_free_worker_tables();
  app_trace("cfg_free_replace_pairs");
  cfg_free_replace_pairs();
  app_trace("view_delete_gdi_resources");
  view_delete_gdi_resources();
  app_trace("cfg_free_tool_table");
  cfg_free_tool_table();
  app_trace("work_free_grids");
  work_free_grids();
  app_trace("work_free_model_grid");
  work_free_model_grid();
  app_trace("app_free_theme_library");
  app_free_theme_library();
  app_trace("app_free_sounds");
  app_free_sounds();
  // The controller's sub-program tables are the program text's index: the
  // first release frees both, the second finds nothing left.
  app_trace("cfg_free_ctl_tables");
  nc_free_program_text();
  app_trace("nc_free_program_text");
  nc_free_program_text();
  app_trace("plugin_unload_all");
  plugin_unload_all();
  app_close_run_log();
  plat_backend_shutdown();
  app_trace("exit");
  // Ended by a stop signal: the shell's convention, 128 + the signal.
  if (app_stop_signalled()) return 128 + plat_stop_signal();
  if (app_state.exit_code == -1) return -1;
  return startup_options.job_failed ? APP_EXIT_JOB_FAILED : quit_code;
}
