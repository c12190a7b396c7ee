// Reading the tool table and the machine file as the program does: the
// configuration reader, then what the read changes in the tool figure and the
// current tool, in that order (the figure's rebuild must be in place before
// the base point rule selects tools). The controller file's counterpart is
// nc_read_controller() (nc/controller_apply.h).
#pragma once

// cfg_read_ttl(), view_tool_table_read(), cut_apply_tool_table().
void app_read_tool_table();
// cfg_read_mtl(), cut_apply_machine().
void app_read_machine();
