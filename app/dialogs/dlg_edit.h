// The work edit dialogs: rotation and mirror (223), move (224), the tilted
// load (235), the reversed load (159), the offset (201) and the XYZ cut (216).
#pragma once

#include <cstdint>

#include "platform/handles.h"

intptr_t dlg_rotate_mirror_proc(PlatWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_move_work_proc(PlatWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_rotary_method_proc(PlatWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_reverse_setting_proc(PlatWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_work_offset_proc(PlatWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_xyz_cut_proc(PlatWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// "It cannot enlarge." (topmost), from the XYZ-cut dialog.
void app_show_cannot_enlarge(PlatWindow owner);

// Registers 223, 224, 235, 159, 201 and 216 with the modal dialog table.
void dlg_register_edit_dialogs();

// The scope switches of the offset dialog, read by the offset command:
// only the painted nodes, and (with it) beyond the painted boundary.
extern int offset_painted_only;
extern int offset_beyond_boundary;
// The OffsetMode code of what the offset dialog holds: its direction
// (OffsetJob.kind) with its scope switches. The boundary switch counts only
// beside "painted only" and never for the Z direction, as the dialog offers it.
int dlg_work_offset_mode();

// Wparam of WM_VSCROLL from a dialog's scroll bar (lparam: the control id).
enum { DLG_SB_LINEUP = 0, DLG_SB_LINEDOWN = 1 };
