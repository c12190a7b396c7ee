#include "app/services/definitions.h"

#include <string>
#include <vector>

#include "app/services/shell.h"
#include "config/state.h"
#include "config/machine.h"
#include "config/plugins.h"
#include "config/scan.h"
#include "nc/nc.h"
#include "platform/msgbox.h"
#include "view/view.h"
#include "config/tooltable.h"
#include "view/tool_figure.h"
#include "work/current_tool.h"

void app_read_tool_table() {
  cfg_read_ttl();
  view_tool_table_read();
  cut_apply_tool_table();
  // What the read could not take as written is said at once; an unattended
  // job fails on an arbor file it could not read (the start-up driver says
  // why), a window tells its user once (the watcher).
  for (const std::string& line : tool_table.read_problems) app_log_warning_line(line);
  if (!plat_unattended())
    for (const std::string& line : app_arbor_file_failures()) app_log_warning_line(line);
}

namespace {
// A note of the program at its line, on the run log and standard error. The
// check pass and the run of one job both find it: said once.
void log_program_note_once(const std::string& note, int line_no, std::string* said) {
  if (note.empty()) return;
  const std::string line = app_state.nc_path + "(" + std::to_string(line_no) + ") - " + note;
  if (line == *said) return;
  *said = line;
  app_log_warning_line(line);
}
}  // namespace

void app_log_undefined_tool() {
  static std::string said;
  log_program_note_once(nc_undefined_tool_note(), nc_undefined_tool.line, &said);
}

void app_log_missing_subprogram() {
  static std::string said;
  log_program_note_once(nc_missing_subprogram_note(), nc_missing_subprogram.line, &said);
}


std::vector<std::string> app_arbor_file_failures() {
  std::vector<std::string> lines;
  for (const std::string& line : tool_table.unread_arbor_files)
    lines.push_back(line + app_text(" - The definition file could not be read; the tools have no holder to check.",
                                    " - 定義ファイルを読み込めません。工具にホルダーがなく干渉を確認できません"));
  for (const std::string& line : tool_table.unusable_arbor_files)
    lines.push_back(line + app_text(" - The ATL-file defines no arbor; the tools have no holder to check.",
                                    " - アーバー定義ファイルにアーバーがありません。工具にホルダーがなく干渉を確認できません"));
  return lines;
}

void app_read_machine() {
  cfg_read_mtl();
  for (const std::string& line : machine_def.read_problems) app_log_warning_line(line);
  cut_apply_machine();
  app_update_sync_cells();
}

void app_update_sync_cells() {
  const PluginSync& y = plugin_registry.sync;
  const bool on = y.module && plugin_registry.sync_accepted == 1;
  panel_state.sync_get = on && y.get ? 1 : 0;
  panel_state.sync_put = on && y.put ? 1 : 0;
}

void app_report_controller_writeback(PlatWindow owner, int written) {
  if (written) return;
  std::string text = app_text("The controller file could not be written; the new values are kept until the program ends.",
                              "コントローラファイルに書き込めませんでした。新しい値はプログラム終了まで有効です。");
  plat_message_box(owner, text + "\n" + definition_files.ctl.path, app_text("Modify CTL-File", "CTLファイル修正"),
                   PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
}
