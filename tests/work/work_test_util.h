// Shared set-up of the work and cutting tests: a fresh tool table, a block of
// nodes over a box, tools placed straight into the table, and a step helper
// that moves the tool tip to a grid position the way the run controller does.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "config/state.h"
#include "config/machine.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "work/current_tool.h"
#include "work/cut.h"
#include "work/work.h"

inline void reset_work_records() {
  work_free_grids();
  work_free_model_grid();
  work_fail_allocation_after(0);
  WorkLayers fresh;
  work_layers = fresh;
  work_grid = WorkGrid{};
  work_backup = WorkBackup{};
  pitch_settings = PitchSettings{};
  cut_move_info = CutMoveInfo{};
  define_settings = DefineSettings{};
  optimize_settings = OptimizeSettings{};
  cut_view_hooks = CutViewHooks{};
  cut_result = CutResult{};
  dirty_rect = DirtyRect{};
  interference_record = InterferenceRecord{};
  tool_need_stats = ToolNeedStats{};
  volume_correction = VolumeCorrection{};
  run_state = RunState{};
  app_state.automatic_mode = 0;
  work_placement = WorkPlacementState{};
  machine_def = MachineDef{};
  current_tool = CurrentTool{};
  tool_envelope = ToolEnvelope{};
  holder_steps = HolderSteps{};
}

class WorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_work_records();
    tool_table.count = 20;
    cfg_alloc_tool_table();
  }
  void TearDown() override {
    cut_free_worker_tables();
    cut_pool.slices = cut_pool.workers = 0;
    reset_work_records();
    cfg_free_tool_table();
  }

  // A block of nx by ny nodes at the given pitch, top at top_z, bottom at 0.
  void make_block(int nx, int ny, double pitch, double top_z) {
    WorkGrid& g = work_grid;
    g.nx = nx;
    g.ny = ny;
    g.pitch = pitch;
    g.top_z = top_z;
    g.bottom_z = 0;
    g.max_x = (nx - 1) * pitch;
    g.max_y = (ny - 1) * pitch;
    ASSERT_EQ(work_alloc_grids(1), 1);
    work_layers.allocated = 1;
    g.state = WORK_NONE;
    work_init_new_grid();
    work_clear_line_layer();
    work_clear_attr_layers();
  }

  // Puts a tool record into pocket n (defined) and makes it current.
  ToolRecord& put_tool(int n, int kind, double d, double c = 0) {
    ToolRecord& t = tool_table.tool[n];
    t = ToolRecord{};
    t.defined = 1;
    t.kind = kind;
    t.diameter = static_cast<float>(d);
    t.corner_radius = static_cast<float>(c);
    t.effective_length = 50;
    if (kind == TOOL_BULL) {
      t.corner_e = static_cast<float>(d / 2 - c);
      t.corner_f = static_cast<float>(c);
    }
    if (kind == TOOL_BALL) {
      t.corner_radius = static_cast<float>(d / 2);
      t.corner_f = static_cast<float>(d / 2);
    }
    return t;
  }
  void select(int n) {
    current_tool.number = n;
    cut_select_tool(n, 1, 0);
    cut_select_tool(n, 0, work_grid.pitch);
  }

  // Moves the tip to grid position (x, y, z) as one step of a move.
  void step_to(double x, double y, double z, int step_index = 2) {
    double prev[3];
    std::memcpy(prev, run_state.step_position, sizeof prev);
    std::memcpy(run_state.previous_point, cut_move_info.control_point, sizeof prev);
    run_state.step_position[0] = x;
    run_state.step_position[1] = y;
    run_state.step_position[2] = z;
    cut_move_info.control_point[0] = x;
    cut_move_info.control_point[1] = y;
    cut_move_info.control_point[2] = z;
    const WorkGrid& g = work_grid;
    cut_step_move(work_layers.z, work_layers.attr, work_layers.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch,
                  g.cell_area, 3, step_index, x - prev[0], y - prev[1], z - prev[2]);
  }
  // Places the tool without cutting history (the first point of a path).
  void place(double x, double y, double z) {
    run_state.step_position[0] = cut_move_info.control_point[0] = x;
    run_state.step_position[1] = cut_move_info.control_point[1] = y;
    run_state.step_position[2] = cut_move_info.control_point[2] = z;
  }
  // Straight path in n equal steps from the current position.
  void line_to(double x, double y, double z, int n) {
    double s[3];
    std::memcpy(s, run_state.step_position, sizeof s);
    for (int i = 1; i <= n; ++i) {
      double t = static_cast<double>(i) / n;
      step_to(s[0] + (x - s[0]) * t, s[1] + (y - s[1]) * t, s[2] + (z - s[2]) * t, i);
    }
  }

  // A 41 x 41 block at pitch 0.25 with its top at 10, a flat tool of
  // diameter 2 selected, a tool clearance of 0.5 mm and a rapid move.
  void flat_rapid_with_clearance() {
    make_block(41, 41, 0.25, 10);
    put_tool(1, TOOL_FLAT, 2);
    define_settings.tool_clearance_mode = 2;
    define_settings.tool_clearance = 0.5;
    select(1);
    cut_move_info.motion = CUT_MOTION_RAPID;
  }
  float height(int col, int row) const { return work_layers.z[static_cast<int64_t>(row) * work_grid.nx + col]; }
  uint8_t attr(int col, int row) const { return work_layers.attr[static_cast<int64_t>(row) * work_grid.nx + col]; }
  int32_t line(int col, int row) const { return work_layers.line[static_cast<int64_t>(row) * work_grid.nx + col]; }
};
