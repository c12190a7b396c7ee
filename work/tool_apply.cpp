// What a definition-file read changes in the current tool: the tool table's
// initial tool, base point and selection, and the machine's attachment.
#include "config/scan.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "platform/numbers.h"
#include "work/current_tool.h"
#include "work/cut.h"
#include "work/work.h"

namespace {

// The base point rule: the length offset of each tool refers to its bottom.
// Measuring a tool selects it; the current tool stays current.
void apply_base_point() {
  ToolTable& t = tool_table;
  if (define_settings.tool_base_point == BASE_BOTTOM) return;
  const int keep = current_tool.number;
  for (int i = 0; i < static_cast<int>(t.tool.size()); ++i) {
    // A tool that no line defined has no shape to measure.
    if (!t.tool[i].defined) continue;
    switch (define_settings.tool_base_point) {
      case BASE_BALL_CENTER:
        if (t.tool[i].kind == TOOL_BALL || t.tool[i].kind == TOOL_TAPERBALL) t.shift[i] += t.tool[i].corner_radius;
        break;
      case BASE_F_CENTER:
        current_tool.number = i;
        cut_select_tool(i, 1, 0);
        t.shift[i] = plat_double_to_float(t.shift[i] + tool_envelope.corner_centre_z);
        break;
      case BASE_LENGTH_TOP:
        t.shift[i] += t.length[i].stick_out;
        break;
      case BASE_ARBOR_TOP:
        current_tool.number = i;
        cut_select_tool(i, 1, 0);
        t.shift[i] = plat_double_to_float(t.shift[i] + holder_steps.holder_top);
        break;
      default:
        break;
    }
  }
  current_tool.number = current_tool.shown_pocket = keep;
}

}  // namespace

void cut_apply_tool_table() {
  ToolTable& t = tool_table;
  interference_record.tool = -1;  // no contact of a tool that may have changed
  current_tool.number = current_tool.shown_pocket = t.file_initial_tool;
  if (definition_files.ttl.state != DEF_LOADED) return;

  apply_base_point();

  if (t.initial_tool > 0 && t.initial_tool <= t.count)
    current_tool.number = current_tool.shown_pocket = t.initial_tool;
  cut_select_tool(current_tool.number, 1, 0);
  // The second selection widens the clearance radii by the grid pitch.
  cut_select_tool(current_tool.number, 0, work_grid.pitch);
  current_tool.temporary = 0;
}

void cut_apply_machine() {
  if (definition_files.mtl.state == DEF_LOADED) current_tool.attachment.square = 0;
}
