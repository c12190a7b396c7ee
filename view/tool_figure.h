// The tool figure: the current tool drawn as a wire figure over the work view.
#pragma once

// Makes sure the figure's buffers exist (their size is fixed, so buffers of an
// earlier call serve again). Nothing in automatic mode.
void view_alloc_tool_figure();
