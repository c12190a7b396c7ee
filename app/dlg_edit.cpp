/*
 * The edit dialogs' registration call has an empty body and changes no state.
 */
#include "app/dlg_edit.h"

void dlg_register_edit_dialogs() {}
