// The option, colour, settings, offset-table, coordinate-table and small work
// dialogs: their procedures, the values they leave for their commands, and
// the runner that opens them by dialog number behind app_modal_dialog_runner.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog.h"
#include "platform/handles.h"
#include "app/dialogs/dlg_fields.h"

// ---- values read by the commands --------------------------------------------------
extern int strip_pen_choice;          // 1..7 a pen, 8 all pens (clear paint)
extern int emphasis_code;             // 1..7 a pen, 99 the paint mark
extern double emphasis_width;         // emphasis range (mm)
// The point that the control point dialog (155) shows and fills on OK. Its
// opener copies a point in and takes it back: the control point command the
// tool's point, the define dialogs (148, 275) the specified point.
extern double control_point_edit[3];
extern PlatColor colour_custom[16];   // the colour chooser's custom colours
extern int auto_resize_work;          // a window resize also resizes the work view
extern int modify_ctl_file;           // table OKs also rewrite the controller file
extern int interactive_merge_direction;  // +1 higher, -1 lower

// ---- procedures --------------------------------------------------------------------
intptr_t dlg_block_skip_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_cutting_volume_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_clear_penki_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_emphasis_color_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_color_settings_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_discoloration_region_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_pitch_settings_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_optimize_nc_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_control_point_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_auto_resize_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_expand_rate_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_tool_parameter_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_initial_condition_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);

intptr_t dlg_origin_info_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_offset_table_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_work_coordinate_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_difference_paint_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_command_bar_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_version_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_merge_work_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_thin_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// The modeless origin note (225) and command bar (226); 0 on failure.
PlatWindow dlg_create_origin_info(PlatWindow owner);
PlatWindow dlg_create_command_bar(PlatWindow owner);

// ---- opening by number --------------------------------------------------------------
// Runs dialog `number` modally when it is one of these dialogs: 1 for OK, 0
// otherwise (also for a number that is not one of them).
int dlg_run_option_dialog(PlatWindow owner, int number);
// Registers these dialogs with the modal dialog table, and installs the
// table's runner behind app_modal_dialog_runner when no runner is there yet.
void dlg_register_option_dialogs();

// ---- shared by the dialog files ------------------------------------------------------
// Start of every modal dialog: records it as the dialog that opened last and
// applies the English title when English texts are on.
void dlg_begin(PlatWindow d, const char* english_title);
// English label of a control when English texts are on.
void dlg_label(PlatWindow d, int id, const char* english);
// A topmost warning owned by the dialog.
void dlg_warn(PlatWindow d, const char* text, const char* caption);
// Ends a modal dialog.
void dlg_finish(PlatWindow d, int result);
// dlg_check_numbers over the listed edits: 1 when OK may store them.
template <size_t N>
int dlg_numbers_ok(PlatWindow d, const int (&items)[N]) {
  return dlg_check_numbers(d, items, static_cast<int>(N));
}
int dlg_command_id(uintptr_t wparam);
int dlg_notification(uintptr_t wparam);
