// Flows of the main window whose bodies belong to the view, mouse and engine
// code that has not landed yet: the window procedure already routes their
// messages here, and each does nothing until its flow arrives.
#include "app/window.h"

void app_on_move(PlatWindow, int, int) {}
void app_timer_settle_resize(PlatWindow) {}
