// The shell's part of the plug-in tool data: a new NC selection drops the
// temporary tool of the previous program and asks the NC-communication
// module for the tools of the new one; the menu command switches that
// exchange; the tool window and the tool figure show the result.
#include "config/state.h"
#include "app/services/definitions.h"
#include "app/plugins/plugin.h"
#include "app/services/title.h"
#include "config/tooltable.h"
#include "nc/plugin_tool.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "work/current_tool.h"
#include "view/gdi.h"
#include "view/tool_figure.h"
#include "view/view.h"
#include "work/work.h"

namespace {

void repaint_tool_window() {
  if (app_state.tool_window && plat_is_window(app_state.tool_window)) plat_invalidate(app_state.tool_window, nullptr);
}

// The tool figure at the control point, when a work is shown with the tool display on.
void refresh_tool_area() {
  const PlatWindow main = app_state.main_window;
  if (!main || !plat_is_window(main) || work_grid.state == WORK_NONE || !display_options.tool_display ||
      app_state.automatic_mode)
    return;
  view_begin_window_dc(main);
  view_refresh_tool_area(view_surface.paint, view_surface.memory_dc, run_state.control_point);
  view_end_window_dc(main);
}

}  // namespace

void app_plugin_nc_selected() {
  // A tool that a reader or the NC-communication module supplied for the
  // previous program belongs to that program.
  if (current_tool.temporary) {
    app_read_tool_table();
    repaint_tool_window();
  }
  cut_reset_plugin_tool_state();
  const PluginNccom& n = plugin_registry.nccom;
  if (n.module && plugin_registry.nccom_enabled) {
    cut_exchange_plugin_tool_f();
    refresh_tool_area();
  }
}

void app_toggle_nccom_plugin(PlatWindow window) {
  if (!plugin_registry.nccom.module) return;
  plugin_registry.nccom_enabled = plugin_registry.nccom_enabled ? 0 : 1;
  // A check mark means the exchange is off.
  if (app_state.main_menu)
    plat_check_menu_item(app_state.main_menu, CMD_TOGGLE_NCCOM_PLUGIN,
                         PLAT_MF_BYCOMMAND | (plugin_registry.nccom_enabled ? PLAT_MF_UNCHECKED : PLAT_MF_CHECKED));
  if (plugin_registry.nccom_enabled) {
    cut_exchange_plugin_tool_f();
  } else {
    app_read_tool_table();
    app_state.file_preselected = 0;
    if (window) app_update_title(window);
  }
  repaint_tool_window();
  refresh_tool_area();
}
