/*
 * Registering the work dialogs does nothing here, so call order is irrelevant.
 */
#include "app/dlg_work.h"

void dlg_register_work_dialogs() {}
