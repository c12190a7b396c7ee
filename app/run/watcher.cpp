#include "app/run/watcher.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/state.h"
#include "nc/controller_apply.h"
#include "app/services/definitions.h"
#include "app/plugins/plugin.h"
#include "app/run/run.h"
#include "app/services/sounds.h"
#include "app/services/title.h"
#include "config/controller.h"
#include "config/machine.h"
#include "config/scan.h"
#include "config/tooltable.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/window.h"
#include "view/gdi.h"
#include "view/tool_figure.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {

const char* const kCaption = "MILVEX2000";

void tell(PlatWindow window, const char* english, const char* japanese) {
  plat_message_box(window, app_state.english_ui ? english : japanese, kCaption,
                   PLAT_MB_OK | PLAT_MB_ICONINFORMATION | PLAT_MB_TOPMOST);
}

// True when the loaded file's time on disk differs from the one its reader took.
// A file that cannot be reached now is left to its reader: it is read again
// only when its time changes, and the next read finds it missing.
bool changed(const DefinitionFile& f) {
  if (f.state != DEF_LOADED) return false;
  PlatFileTime now = 0;
  return plat_file_time(f.path, &now) && now != f.file_time;
}

// A reader that found its file missing is reported once; the file is then not
// watched until a reader succeeds again.
bool report_missing(DefinitionFile* f) {
  if (f->state != DEF_MISSING) return false;
  f->state = DEF_NONE;
  return true;
}

void repaint_tool_window() {
  if (app_state.tool_window) plat_invalidate(app_state.tool_window, nullptr);
}

// The tool at the control point and the axis indicator, drawn into the main
// window when a work is shown with the tool display on.
void draw_tool_marks(PlatWindow window) {
  if (work_grid.state <= WORK_NONE || !display_options.tool_display || app_state.automatic_mode) return;
  if (!plat_is_window(window)) return;
  view_begin_window_dc(window);
  view_project_tool_figure(run_state.control_point);
  view_draw_tool_figure(view_surface.paint);
  view_draw_axis_indicator(view_surface.paint);
  view_end_window_dc(window);
}

// The side panel (the machine's name and the synchronisation cells).
void repaint_side_panel(PlatWindow window) {
  if (app_state.automatic_mode || !plat_is_window(window)) return;
  view_begin_window_dc(window);
  view_paint_side_panel();
  view_end_window_dc(window);
}

void play(const SoundBlock& s) {
  if (app_state.sound_on) app_play_sound(s);
}

}  // namespace

void app_reload_changed_definitions(PlatWindow window) {
  if (app_state.watch_definition_files != 1) return;
  // An unattended job keeps the definitions it started with; nobody is there
  // to edit them or to read the messages.
  if (app_state.automatic_mode) return;
  // A running or paused run keeps the definitions it started with: a reload
  // would replace the tool, the controller's tables and the program text
  // under it. The run's end makes the pass it missed.
  if (app_run_holds_definitions()) return;
  // The readers look files up relative to the start folder: while a dialog
  // has moved the current folder nothing is compared.
  // The whole folder name is compared, however long it is.
  if (!plat_ieq(app_state.start_dir, plat_current_dir())) return;
  app_state.watch_definition_files = 2;
  DefinitionFiles& d = definition_files;

  if (changed(d.ttl)) {
    tell(window, "Because the TTL-file has been update, it reads.",
         "工具設定ファイルが更新されているので読み込みます。");
    app_read_tool_table();
    app_update_title(window);
    play(sound_bank.toolchg);
    repaint_tool_window();
    draw_tool_marks(window);
  } else if (report_missing(&d.ttl)) {
    tell(window, "The TTL-file is not found.", "工具設定ファイルが見つかりません。");
  }

  if (changed(d.atl)) {
    tell(window, "Because the ATL-file has been update, it reads.",
         "アーバー定義ファイルが更新されているので読み込みます。");
    app_read_tool_table();  // the arbor file is read with its tool table
    app_update_title(window);
    play(sound_bank.toolchg);
    repaint_tool_window();
  }

  // Arbor files that the tool table names and that could not be read or
  // define no holder (the global one or a tool's own): their tools have no
  // holder to check, which the user is told in one notice per read, with the
  // lines that name them.
  ToolTable& t = tool_table;
  if ((!t.unread_arbor_files.empty() || !t.unusable_arbor_files.empty()) && !t.unread_arbors_told) {
    t.unread_arbors_told = 1;
    std::string text;
    auto list = [&text](const char* heading, const std::vector<std::string>& lines) {
      if (lines.empty()) return;
      if (!text.empty()) text += "\n";
      text += heading;
      const size_t shown = std::min<size_t>(lines.size(), 5);
      for (size_t i = 0; i < shown; ++i) text += "\n" + lines[i];
      if (shown < lines.size()) text += "\n...";
    };
    list(app_text("The ATL-file is not found.", "アーバー定義ファイルが見つかりません。"), t.unread_arbor_files);
    list(app_text("The ATL-file defines no arbor.", "アーバー定義ファイルにアーバーがありません。"),
         t.unusable_arbor_files);
    plat_message_box(window, text, kCaption, PLAT_MB_OK | PLAT_MB_ICONINFORMATION | PLAT_MB_TOPMOST);
  }

  if (changed(d.ctl)) {
    tell(window, "Because the CTL-file has been update, it reads.",
         "コントローラー定義ファイルが更新されているので読み込みます。");
    nc_read_controller();
    play(sound_bank.workset);
    plat_invalidate(window, nullptr);
    plat_update_window(window);
  } else if (report_missing(&d.ctl)) {
    tell(window, "The CTL-file is not found.", "コントローラー定義ファイルが見つかりません。");
  }

  if (changed(d.mtl)) {
    tell(window, "Because the MTL-file has been update, it reads.",
         "機械定義ファイルが更新されているので読み込みます。");
    app_read_machine();
    cut_select_tool(current_tool.number, 1, 0);
    cut_select_tool(current_tool.number, 0, work_grid.pitch);
    if (plugin_registry.sync.module) repaint_side_panel(window);
    app_update_title(window);
    play(sound_bank.workset);
    repaint_tool_window();
    draw_tool_marks(window);
  } else if (report_missing(&d.mtl)) {
    tell(window, "The MTL-file is not found.", "機械定義ファイルが見つかりません。");
  }

  app_state.watch_definition_files = 1;
}

void app_watch_on_activate(PlatWindow window) {
  if (app_state.watch_definition_files == 1 && !app_state.file_preselected) app_reload_changed_definitions(window);
}
