// Templates of the option, colour, settings, table and small work dialogs.
#pragma once

#include "platform/dialog.h"

// The template of dialog `number`, or nullptr when it is not one of these
// (103, 127, 137, 139, 155, 162, 207, 217, 218, 219, 220, 225, 226, 227, 234,
// 236, 263, 271, 272, 273, 274).
const PlatDialogTemplate* res_option_dialog(int number);
