// The tool table (.TTL): ToolTable with its per-tool records, allocation,
// release and the reader.
#pragma once

struct ToolTable {
  int count = 200;  // [Define] MAX MAGAZINE: pockets 1..count, 0 = the temporary tool
};
extern ToolTable tool_table;

// Allocates the per-tool arrays for count + 1 tools.
void cfg_alloc_tool_table();
// Releases every tool's texts and the arrays.
void cfg_free_tool_table();
// Reads DefinitionFiles.ttl.path into the table and makes the current tool.
void cfg_read_ttl();
