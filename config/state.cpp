#include "config/state.h"

AppState app_state;
AppSystemInfo app_system_info;
RunState run_state;
