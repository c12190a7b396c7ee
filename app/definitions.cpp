/*
 * Reads the tool table or machine file, then updates the state that depends on it.
 */
#include "app/definitions.h"

#include "config/machine.h"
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
}
