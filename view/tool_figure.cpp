#include "view/tool_figure.h"

// The buffers come with the figure builder; nothing to allocate yet.
void view_alloc_tool_figure() {}
