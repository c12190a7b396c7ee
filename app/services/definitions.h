// Reading the tool table and the machine file as the program does: the
// configuration reader, then what the read changes in the tool figure and the
// current tool, in that order (the figure's rebuild must be in place before
// the base point rule selects tools). The controller file's counterpart is
// nc_read_controller() (nc/controller_apply.h).
#pragma once

#include <string>
#include <vector>

#include "platform/handles.h"

// cfg_read_ttl(), view_tool_table_read(), cut_apply_tool_table(); then the
// lines of the table that were not taken as written go to the run log and
// standard error (and, outside an unattended job, its arbor files that could
// not be read or define no holder).
void app_read_tool_table();
// The first tool word of the last check pass or run that named no tool of
// the table, as a warning line "<program>(<line>) - T2 is not defined ...";
// the same line is said once.
void app_log_undefined_tool();
// The first sub-program call since the reset that found nothing to enter, at
// its line, once per job (nothing when there was none).
void app_log_missing_subprogram();
// The arbor files that the last tool-table read could not read or found to
// define no holder, as lines "atc.ttl(4) ATL nosuch.atl - ..." that say why
// and why it matters (those that could not be read first).
std::vector<std::string> app_arbor_file_failures();
// cfg_read_mtl(), cut_apply_machine().
void app_read_machine();

// The side panel's GET and PUT cells: shown (and clickable) while the
// synchronisation module is loaded with that entry and accepted the machine's
// name. Set after every machine-file read and after the modules' INIT.
void app_update_sync_cells();

// A failed controller-file write-back (written 0) leaves the new offsets in
// memory only: the user is told with the file's path (unattended: the run log).
void app_report_controller_writeback(PlatWindow owner, int written);
