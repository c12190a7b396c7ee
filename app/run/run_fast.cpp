// The fast-engine run (commands 32881 and 32882): the block loop, pause,
// resume and abort of the normal run, with every move of a shape that the
// swept kernel knows cut whole in one call, and the others stepped through
// the per-step kernel on the UI thread (no worker pool, no result file, no
// optimised output, no limit log).
#include <cmath>
#include <cstring>

#include "config/state.h"
#include "app/services/progress.h"
#include "app/run/run.h"
#include "config/controller.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {

// The tool stays above the work all the way (the air-move test of the stepping).
bool air_move() {
  const NcMove& mv = nc_move;
  const double lift = work_placement.work_offset[2] - current_tool.length_offset;
  return mv.move_start[2] + lift > work_grid.top_z && mv.move_end[2] + lift > work_grid.top_z;
}

double move_length() {
  const NcMove& mv = nc_move;
  if (nc_block_state.motion == NC_ARC_CW || nc_block_state.motion == NC_ARC_CCW) return mv.arc_length;
  double s = 0;
  for (int k = 0; k < 3; ++k) s += mv.move_delta[k] * mv.move_delta[k];
  return std::sqrt(s);
}

}  // namespace

int app_begin_fast_run(PlatWindow window, int command) {
  RunState& r = run_state;
  if (app_state.progress_on) app_start_progress_for_source(window, app_state.nc_path, "加工状況", "Cutting");
  work_save_backup();
  r.run_mode = command - 32879;
  return 1;
}

int app_fast_run_mode(int command) {
  const int mode = command - 32879;
  return mode == RUN_SKIP || mode == RUN_SHOW_RESULT ? mode : RUN_SHOW_RESULT;
}

intptr_t app_run_fast_simulation(PlatWindow window, int command) {
  if (app_run_inside) return 0;
  if (command != CMD_FAST_RUN_SKIP && command != CMD_FAST_RUN_SHOW_RESULT) return 0;
  if (work_grid.state == WORK_NONE) return 0;
  RunState& r = run_state;
  // A paused normal run is not continued by a fast command.
  if (r.paused && r.run_mode > 0 && !r.fast_engine) return 0;
  if (!r.fast_engine) {
    r.fast_engine = 1;
    cut_compute_clearance_radii();  // no clearances for the fast engine
  }
  app_run_simulation(window, command);
  // Ended (or never begun): the normal clearances come back; a pause keeps the engine.
  if (!r.paused || r.run_mode == 0) app_end_fast_run();
  return 0;
}

void app_end_fast_run() {
  if (!run_state.fast_engine) return;
  run_state.fast_engine = 0;
  cut_compute_clearance_radii();
}

int app_run_fast_move(PlatWindow window) {
  RunState& r = run_state;
  NcMove& mv = nc_move;
  if (r.run_mode >= RUN_TOOL_TIP_PATH || !nc_move_sweepable()) return app_run_move_steps(window);
  if (define_settings.ignore_g00 && nc_block_state.motion == NC_RAPID) return RUN_GO_ON;
  if (air_move() && (nc_block_state.motion <= NC_LINEAR || nc_modal_state.plane_axes[2] == 2))
    return app_run_move_steps(window);  // the air state is kept there
  r.move_length = move_length();
  if (!(r.move_length >= controller_def.increment_tolerance) || !std::isfinite(r.move_length)) return RUN_GO_ON;
  std::memcpy(r.previous_point, mv.move_start, sizeof r.previous_point);
  app_set_control_point(mv.move_end);
  nc_fill_cut_move_info();
  if (app_state.pump_enabled) app_pump_messages();
  const WorkLayers& L = work_layers;
  const WorkGrid& g = work_grid;
  const int32_t swept = cut_sweep_move(L.z, L.attr, L.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch, r.run_mode);
  nc_take_swept_arc_sign();
  if (swept < 0) return app_run_move_steps(window);  // an arc over the extreme of its circle
  app_update_move_state();
  if (r.run_mode == RUN_SKIP) app_run_redraw_step(r.move_state == MOVE_ALARM);
  if (r.move_state == MOVE_ALARM && app_collect_interference_kinds()) return RUN_END;
  if (plat_key_down(r.abort_key) && sync_settings.mode == SYNC_NONE && window != 0 && plat_get_focus() == window) {
    app_abort_running_run();
    return RUN_END;
  }
  return RUN_GO_ON;
}
