// The current tool: the one tool that cutting, checking and drawing work with,
// copied out of the tool table, and the selection that makes a tool current.
//
// For now only the records that the definition readers touch are here; the
// envelope and holder outline are derived once the cutting engine lands.
#pragma once

#include "config/machine.h"
#include "config/tooltable.h"

struct CurrentTool {
  int number = 1;        // tool table index; 0 = the temporary tool. Set by the caller of cut_select_tool
  int shown_pocket = 1;  // the tool the tool display shows and a waiting tool change preselects
  ToolRecord tool;       // copy of the tool table entry
  AttachmentRecord attachment;  // copy of the machine's mounted attachment
  int temporary = 0;     // 1 while entry 0 holds a tool supplied by a plug-in
};
extern CurrentTool current_tool;

// Radial profile of the current tool (heights above the tip, mm).
struct ToolEnvelope {
  double corner_centre_z = 0;  // height of the centre of the corner arc
};
extern ToolEnvelope tool_envelope;

// Holder and attachment outline of the current tool.
struct HolderSteps {
  double holder_top = 0;  // height above the tip of the holder's top (stick-out without a holder)
};
extern HolderSteps holder_steps;

// Makes tool n current (the caller has stored n in current_tool.number). With
// rebuild_figure the tool figure is rebuilt; widen > 0 applies the holder
// clearance widening for that grid pitch.
void cut_select_tool(int n, int rebuild_figure, double widen);
