#include "app/services/definitions.h"

#include <string>

#include "config/state.h"
#include "config/machine.h"
#include "config/plugins.h"
#include "config/scan.h"
#include "platform/msgbox.h"
#include "view/view.h"
#include "config/tooltable.h"
#include "view/tool_figure.h"
#include "work/current_tool.h"

void app_read_tool_table() {
  cfg_read_ttl();
  view_tool_table_read();
  cut_apply_tool_table();
}

void app_read_machine() {
  cfg_read_mtl();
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
