/*
 * Drives whole NC runs through the application's own window procedure and reads the result back
 * from the shared work grid. The definitions are loaded first, then the box is defined, which
 * sizes and clears the grid. A run then starts as a window command, and pumping the queue carries
 * on whatever the run has posted. State lives in the application's globals, so each step sees what
 * the earlier ones left; only the window handle belongs to the driver.
 */
#include "tests/app/run/run_driver.h"

#include <algorithm>
#include <cmath>

#include "app/start/read_settings.h"
#include "app/run/run.h"
#include "app/start/services.h"
#include "app/window/window.h"
#include "config/state.h"
#include "nc/controller_apply.h"
#include "app/services/definitions.h"
#include "config/controller.h"
#include "config/machine.h"
#include "config/scan.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {
PlatWindow driver_window = 0;
// Gives the row-major index of the nearest node, or -1 while there is no pitch or height layer.
int64_t node_index_at(double x, double y) {
  const WorkGrid& g = work_grid;
  if (g.pitch <= 0 || !work_layers.z) return -1;
  // Clamping maps a point outside the grid to its edge node. With origin 0 and pitch 0.25, X 50.1
  // gives 200.4 and so column 200, while X -3 gives column 0.
  const int col = std::clamp(static_cast<int>(std::lround((x - g.origin_x) / g.pitch)), 0, g.last_col);
  const int row = std::clamp(static_cast<int>(std::lround((y - g.origin_y) / g.pitch)), 0, g.last_row);
  return static_cast<int64_t>(row) * g.nx + col;
}
}  // namespace

int run_driver_load_definitions() {
  app_install_shell_services();
  // Settings come first because they name the definition files read next.
  app_read_settings();
  app_read_tool_table();
  nc_read_controller();
  app_read_machine();
  cut_alloc_worker_tables();
  return definition_files.ttl.state == DEF_LOADED && definition_files.ctl.state == DEF_LOADED &&
         definition_files.mtl.state == DEF_LOADED;
}

int run_driver_define_box(const double min[3], const double max[3], double pitch, double move_step) {
  WorkGrid& g = work_grid;
  for (int k = 0; k < 3; ++k) {
    g.box_min[k] = min[k];
    g.box_max[k] = max[k];
  }
  if (pitch > 0) {
    pitch_settings.edit_pitch = pitch;
    // Automatic choice is switched off just for this call so that the requested pitch counts, then
    // restored; edit_pitch keeps the new value.
    const int saved = pitch_settings.auto_pitch;
    pitch_settings.auto_pitch = 0;
    work_choose_pitch();
    pitch_settings.auto_pitch = saved;
  } else {
    work_choose_pitch();
  }
  if (move_step > 0) pitch_settings.move_step = move_step;
  if (!(g.pitch > 0)) return 0;
  // Nodes sit on both ends, hence the + 1: 0 to 100 at 0.25 gives 401. A length that is no
  // multiple is rounded, so 0 to 10.1 gives 41 nodes and max_x 10.
  g.nx = static_cast<int32_t>(std::lround((max[0] - min[0]) / g.pitch)) + 1;
  g.ny = static_cast<int32_t>(std::lround((max[1] - min[1]) / g.pitch)) + 1;
  g.origin_x = min[0];
  g.origin_y = min[1];
  g.max_x = min[0] + (g.nx - 1) * g.pitch;
  g.max_y = min[1] + (g.ny - 1) * g.pitch;
  g.top_z = max[2];
  g.bottom_z = min[2];
  g.state = WORK_NONE;
  if (!work_alloc_grids(1)) return 0;
  work_layers.allocated = 1;
  work_update_derived();
  work_init_new_grid();
  work_clear_line_layer();
  work_clear_attr_layers();
  cut_compute_clearance_radii();
  return 1;
}

PlatWindow run_driver_window() {
  if (driver_window && plat_is_window(driver_window)) return driver_window;
  view_create_gdi_resources();
  PlatWindowDesc d;
  d.class_name = "MILVEX";
  d.proc = app_main_window_proc;
  driver_window = plat_create_window(d);
  app_state.main_window = driver_window;
  plat_show_window(driver_window, PLAT_SW_SHOWNORMAL);
  // What the display says once the window shows (its frame: size and place).
  PlatMessage msg;
  while (plat_peek_message(&msg, true)) plat_dispatch_message(msg);
  plat_update_window(driver_window);
  plat_set_focus(driver_window);
  return driver_window;
}

void run_driver_start(const std::string& nc_path, int run_mode) {
  PlatWindow w = run_driver_window();
  app_state.nc_path = nc_path;
  app_state.nc_selected = 1;
  // Mode 6 has its own command and bypasses the mode lookup.
  const int command = run_mode == 6 ? CMD_RUN_OPTIMISE : cmd_run_for_mode(run_mode);
  plat_send_message(w, PLAT_WM_COMMAND, static_cast<uintptr_t>(command));
}

int run_driver_pump(int max_messages) {
  int n = 0;
  PlatMessage msg;
  while (n < max_messages) {
    if (plat_peek_message(&msg, true)) {
      plat_dispatch_message(msg);
      ++n;
      continue;
    }
    // Nothing queued: a paused run waiting for its wait file lets timer 5 probe.
    if (!run_state.paused || !run_state.wait_pending || !plat_clock_is_virtual()) break;
    // Clock advances count towards max_messages too, so a wait file that never appears cannot loop
    // forever.
    plat_clock_advance(100);
    ++n;
  }
  return n;
}

void run_driver_release() {
  if (driver_window && plat_is_window(driver_window)) plat_destroy_window(driver_window);
  // Clearing the handle makes the next run_driver_window call create a new window.
  driver_window = 0;
  app_state.main_window = 0;
  nc_close_program();
  work_free_grids();
  cut_free_worker_tables();
  view_delete_gdi_resources();
}

double run_driver_removed_volume() {
  const WorkGrid& g = work_grid;
  if (!work_layers.z) return 0;
  double sum = 0;
  // Edge nodes weigh a full cell like inner ones.
  for (int64_t i = 0; i < g.cell_count; ++i) sum += g.top_z - work_layers.z[i];
  return sum * g.cell_area;
}

float run_driver_height_at(double x, double y) {
  const int64_t i = node_index_at(x, y);
  // Without a grid the result is 0, which is also the uncut height when the top is Z0.
  return i < 0 ? 0.0f : work_layers.z[i];
}

unsigned char run_driver_attr_at(double x, double y) {
  const int64_t i = node_index_at(x, y);
  return i < 0 || !work_layers.attr ? 0 : work_layers.attr[i];
}

int run_driver_line_at(double x, double y) {
  const int64_t i = node_index_at(x, y);
  return i < 0 || !work_layers.line ? 0 : work_layers.line[i];
}
