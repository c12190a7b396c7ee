// The current tool: the one tool that cutting, checking and drawing work with,
// copied out of the tool table, with its radial envelope (ToolEnvelope) and
// its holder and attachment outline (HolderSteps), and the selection that
// makes a tool current.
#pragma once

#include <cstdint>
#include <string>

#include "config/machine.h"
#include "config/tooltable.h"

struct CurrentTool {
  int number = 1;        // tool table index; 0 = the temporary tool. Set by the caller of cut_select_tool
  int shown_pocket = 1;  // the tool the tool display shows and a waiting tool change preselects
  ToolRecord tool;       // copy of the tool table entry (owns its name)
  ToolLengthRecord length;
  ArborRecord arbor;
  ToolFeedTable feed;
  AttachmentRecord attachment;  // copy of the machine's mounted attachment
  int limit_kind = 0;    // load-limit kind of the tool (ToolLimitKind): the kernels sum the volume when set
  int pen = 0;           // pen 0..7 (cut colour)
  uint8_t pen_bits = 0;  // pen * 2
  float length_offset = 0;  // SHIFT of this tool, subtracted from the tip Z by the kernels
  int temporary = 0;     // 1 while entry 0 holds a tool supplied by a plug-in
  int plugin_tool = 0;   // marker of a tool supplied by a plug-in
  float base_feed = 50.0f;  // optimiser base feed
  float top_feed = 0;       // optimiser top feed
};
extern CurrentTool current_tool;

// Radial profile of the current tool: heights above the tip (mm); each radius
// has its square beside it.
struct ToolEnvelope {
  double tip_end = 0, tip_end2 = 0;
  double corner_radius = 0, corner_radius2 = 0;
  double corner_centre_radius = 0;
  double corner_centre_z = 0;
  double corner_end = 0, corner_end2 = 0;
  double edge_radius = 0, edge_radius2 = 0;
  double cone_slope = 0;       // T(A); -1.0 marks OVAL
  double cone_offset = 0;
  double flat_radius = 0, flat_radius2 = 0;
  double oval_a = 0, oval_a2 = 0, oval_b = 0;
  double tip_end_z = 0;
  double flank_slope = 0, flank_offset = 0;
  double neck_radius = 0, neck_radius2 = 0, neck_slope = 0;
  double taper_radius = 0, taper_radius2 = 0, taper_slope = 0;
  double neck_base_z = 0;
  double radius_value2 = 0;
  double vertical_r2 = 0;
  double tool_clearance = 0, shank_clearance = 0;
  double contact_radius = 0;
  double edge_check_radius = 0, edge_check_radius2 = 0, edge_widening = 0;
  double taper_check_radius = 0, taper_check_radius2 = 0, taper_widening = 0;
  double neck_check_radius = 0, neck_check_radius2 = 0;
};
extern ToolEnvelope tool_envelope;

constexpr int HOLDER_STEP_ENTRIES = 12;
constexpr int BOX_LEVEL_ENTRIES = 6;

struct HolderSteps {
  double step_z[HOLDER_STEP_ENTRIES] = {};
  double step_radius[HOLDER_STEP_ENTRIES] = {};
  double step_radius2[HOLDER_STEP_ENTRIES] = {};
  double holder_top = 0;  // height above the tip of the holder's top (stick-out without a holder)
  double holder_radius = 0, holder_radius2 = 0;
  int32_t box_on = 0;
  double box_half[BOX_LEVEL_ENTRIES] = {};
  double box_z[BOX_LEVEL_ENTRIES] = {};
  double box_outer_half = 0;
  double box_half_shown[BOX_LEVEL_ENTRIES - 1] = {};
  int32_t box_levels = 0;  // attachment levels in the box (m)
};
extern HolderSteps holder_steps;

// Makes tool n current (the caller has stored n in current_tool.number). With
// rebuild_figure the tool figure is rebuilt; widen > 0 applies the holder
// clearance widening for that grid pitch. An undefined pocket changes nothing;
// a number outside the table is ignored.
void cut_select_tool(int n, int rebuild_figure, double widen);
// Clearance and check radii for the current grid pitch (also at every run start).
void cut_compute_clearance_radii();
// Width used for the ARBOR CLEARANCE check.
double cut_compute_effective_width(float diameter);
// Radius where an OVAL profile meets its corner arc; 0 when none.
double cut_solve_oval_profile(double a_o, double b_o, double corner, double diameter);
// First defined tool 1..count whose name has exactly that length and equals
// the text ignoring case; 0 when none.
int cut_find_tool_by_name(const char* text, int length);
// Height above the tip of the envelope at radial distance r (the zone table;
// beyond the holder the flank line's extension).
double cut_envelope_height(double r);

// The tool pen and tool figure rebuild of the view (null until the view installs it).
extern void (*cut_rebuild_tool_figure_hook)(int n);
// "Tangent in degrees" with T(45) exactly 1.
double cut_tan_deg(double degrees);

// After a tool-table read (cfg_read_ttl): the file's initial tool becomes
// current; with a loaded file the base point rule adjusts every length offset,
// the command line's tool wins over the file's and the current tool is
// selected (figure rebuilt, then widened by the grid pitch).
void cut_apply_tool_table();
// After a machine read (cfg_read_mtl): a loaded file drops the current tool's
// attachment until the next selection copies the mounted one.
void cut_apply_machine();
