/*
 * Copies values from controller_def into the interpreter's own global records, which do not follow
 * later changes to it, so the apply step has to run after each read.
 */
#include "nc/controller_apply.h"

#include <cstring>

#include "config/controller.h"
#include "config/scan.h"
#include "nc/nc.h"
#include "work/work.h"

void nc_apply_controller() {
  const ControllerDef& cd = controller_def;
  CutterComp& c = cutter_comp;
  c.lookahead_blocks = cd.comp_lookahead_blocks;
  c.only_g40 = cd.comp_only_g40;
  c.check_enabled = cd.comp_check_enabled;
  c.stop_on_alarm = cd.comp_stop_on_alarm;
  c.alarm_list = cd.comp_alarm_list;
  c.paint_on_alarm = cd.comp_paint_on_alarm;
  c.pending_radius_alarm = 0;
  nc_modal_state.plane = cd.initial_plane;  // the modal plane starts at the initial plane
  nc_modal_state.work_offset_index = cd.initial_work_offset_index;
  memset(nc_transform_state.g52_offset, 0, sizeof nc_transform_state.g52_offset);
  memset(nc_transform_state.scale_centre, 0, sizeof nc_transform_state.scale_centre);
  nc_program.sub_in_memory = cd.sub_in_memory;
  // The text and its index were read under the previous controller's rules.
  nc_free_program_text();
  // Without a loaded file the plane axes and the current work offset keep their earlier values.
  if (definition_files.ctl.state != DEF_LOADED) return;

  // Works from nc_modal_state.plane, so the plane has to be assigned before this call.
  nc_select_plane_axes();
  int k = nc_modal_state.work_offset_index;
  if (k < 0 || k >= CTL_WORK_OFFSETS) k = 0;
  // With 10 in row 0 and 5 in row 1, k = 1 gives 15 for DIALECT_FANUC and 5 otherwise.
  for (int i = 0; i < 3; ++i)
    work_placement.work_offset[i] =
        cd.dialect == DIALECT_FANUC ? cd.work_offset[0][i] + cd.work_offset[k][i] : cd.work_offset[k][i];
}

void nc_read_controller() {
  cfg_read_ctl();
  nc_apply_controller();
}
