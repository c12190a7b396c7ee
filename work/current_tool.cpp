#include "work/current_tool.h"

CurrentTool current_tool;
ToolEnvelope tool_envelope;
HolderSteps holder_steps;

void cut_select_tool(int n, int rebuild_figure, double widen) {
  (void)rebuild_figure;
  (void)widen;
  // Only the copy of the tool record so far; the envelope, holder steps and
  // attachment box follow with the cutting engine.
  if (n < 0 || n >= static_cast<int>(tool_table.tool.size())) return;
  current_tool.tool = tool_table.tool[n];
}
