// The work definition dialogs: by two corner points (148) and by the position
// relative to the work-coordinate origin (275).
#pragma once

#include <cstdint>

#include "platform/handles.h"

intptr_t dlg_define_work_two_points_proc(PlatWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_define_work_origin_proc(PlatWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Registers 148 and 275 with the modal dialog table.
void dlg_register_work_dialogs();
