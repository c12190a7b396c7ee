/*
 * Defines the shared state; following needs an editor window that can jump.
 */
#include "config/state.h"

#include "config/editor_state.h"

AppState app_state;
AppSystemInfo app_system_info;
RunState run_state;

EditorState editor_state;

int editor_following() { return editor_state.window_found && editor_state.can_jump ? 1 : 0; }
