/*
 * Defines the program-wide state objects that the other files share.
 */
#include "app/app.h"

AppState app_state;
AppSystemInfo app_system_info;
RunState run_state;
