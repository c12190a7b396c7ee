// The modeless tool display window (dialog 214): the user browses the magazine
// pockets of the tool table and makes one of them the current tool. The
// drawing itself is view_paint_tool_display; this procedure lays out the
// rectangles, handles the clicks, the wheel and the timers, and paints.
#pragma once

#include <cstdint>

#include "platform/surface.h"
#include "platform/window.h"

struct ToolDialogState {
  int repaint_request = 0;  // 0 full paint with the arrow cells, 1 the picture and the strip, 2 the strip
  int arrow_state = 0;      // 0 none, 1 ">>" held, -1 "<<" held
  int repeat_count = 0;     // ticks of the repeat timer since the press
  int step_target = 0;      // direction of the pending timed steps: 1 forward, -1 backward, 0 none
  int step_count = 0;       // timed steps still to make
  PlatRect back_rect;       // "<<"
  PlatRect forward_rect;    // ">>"
};
extern ToolDialogState tool_dialog_state;

// Timer ids of the window.
constexpr uintptr_t TOOL_DIALOG_REPEAT_TIMER = 1;  // a held arrow
constexpr uintptr_t TOOL_DIALOG_STEP_TIMER = 2;    // the steps of a pocket click or of "1-st"

intptr_t dlg_tool_display_proc(PlatWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Creates and shows the window owned by owner (the main window) into
// app_state.tool_window; nothing in automatic mode. 0 when none was made.
PlatWindow dlg_create_tool_display(PlatWindow owner);
// Command 32816: destroys the window when the menu item carries its check
// mark, else creates it; app_state.tool_window_shown follows. Nothing happens
// in automatic mode.
void dlg_toggle_tool_display(PlatWindow owner);
// One pocket step forward (+1) or backward (-1), wrapping at MAX MAGAZINE;
// the T word follows and the strip is repainted.
void dlg_tool_step(PlatWindow dialog, int direction);
