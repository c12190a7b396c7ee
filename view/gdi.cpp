#include "view/gdi.h"

// Placeholders until the view's drawing objects land.
void view_create_gdi_resources() {}
void view_delete_gdi_resources() {}
