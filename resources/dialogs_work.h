// Templates of the tool display window and of the work definition and work
// edit dialogs (Japanese texts; English mode replaces them when the dialog opens).
#pragma once

#include "platform/dialog.h"

extern const PlatDialogTemplate res_tool_display_dialog;    // 214
extern const PlatDialogTemplate res_define_two_points_dialog;  // 148
extern const PlatDialogTemplate res_define_origin_dialog;   // 275
extern const PlatDialogTemplate res_rotate_mirror_dialog;   // 223
extern const PlatDialogTemplate res_move_work_dialog;       // 224
extern const PlatDialogTemplate res_rotary_method_dialog;   // 235
extern const PlatDialogTemplate res_reverse_setting_dialog; // 159
extern const PlatDialogTemplate res_work_offset_dialog;     // 201
extern const PlatDialogTemplate res_xyz_cut_dialog;         // 216
