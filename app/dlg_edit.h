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
