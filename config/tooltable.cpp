#include "config/tooltable.h"

ToolTable tool_table;

// Placeholders until the tool-table reader lands.
void cfg_alloc_tool_table() {}
void cfg_free_tool_table() {}
void cfg_read_ttl() {}
