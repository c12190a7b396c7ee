// Dialog templates of the shell's own small windows.
#include "platform/dialog.h"
#include "resources/resources.h"

namespace {
const PlatControlTemplate progress_controls[] = {
    {1037, PLAT_CTL_PROGRESS, 4, 4, 112, 9, "", 0},
    {1053, PLAT_CTL_STATIC, 120, 4, 30, 9, "", 0},
};
}  // namespace

const PlatDialogTemplate res_progress_dialog = {
    RES_PROGRESS_DIALOG, "", 0, 0, 154, 17, progress_controls, 2, false,
};
