// Set-up shared by the grid offset and grid edit tests: a small changed work
// with chosen heights and marks, a snapshot of what the undo copy restores,
// and a reset of the edit parameter records.
#pragma once

#include <functional>
#include <vector>

#include "app/services/progress.h"
#include "platform/window.h"
#include "tests/work/work_test_util.h"
#include "work/grid_edit.h"

inline void reset_grid_edit_records() {
  offset_job = OffsetJob{};
  xyz_cut_settings = XyzCutSettings{};
  move_work_options = MoveWorkOptions{};
  press_load_options = PressLoadOptions{};
  rotate_mirror_mode = ROTATE_NONE;
  work_offset_row_hook = nullptr;
  work_offset_fail_thread_start_after(0);
  work_view_hooks = WorkViewHooks{};
  app_state.progress_on = 0;
  app_state.pump_enabled = 0;
  app_state.automatic_mode = 0;
  progress_state = ProgressState{};
  plat_set_key_state(PLAT_VK_ESCAPE, false);
}

// What an undo must bring back.
struct GridSnapshot {
  int32_t nx = 0, ny = 0;
  double origin_x = 0, origin_y = 0, max_x = 0, max_y = 0, top_z = 0, bottom_z = 0;
  int32_t penki_state = 0;
  std::vector<float> z;
  std::vector<uint8_t> attr;
};

inline GridSnapshot take_snapshot() {
  const WorkGrid& g = work_grid;
  GridSnapshot s;
  s.nx = g.nx;
  s.ny = g.ny;
  s.origin_x = g.origin_x;
  s.origin_y = g.origin_y;
  s.max_x = g.max_x;
  s.max_y = g.max_y;
  s.top_z = g.top_z;
  s.bottom_z = g.bottom_z;
  s.penki_state = g.penki_state;
  s.z.assign(work_layers.z, work_layers.z + g.cell_count);
  s.attr.assign(work_layers.attr, work_layers.attr + g.cell_count);
  return s;
}

inline void expect_same_grid(const GridSnapshot& a, const GridSnapshot& b) {
  EXPECT_EQ(a.nx, b.nx);
  EXPECT_EQ(a.ny, b.ny);
  EXPECT_DOUBLE_EQ(a.origin_x, b.origin_x);
  EXPECT_DOUBLE_EQ(a.origin_y, b.origin_y);
  EXPECT_DOUBLE_EQ(a.max_x, b.max_x);
  EXPECT_DOUBLE_EQ(a.max_y, b.max_y);
  EXPECT_DOUBLE_EQ(a.top_z, b.top_z);
  EXPECT_DOUBLE_EQ(a.bottom_z, b.bottom_z);
  EXPECT_EQ(a.penki_state, b.penki_state);
  EXPECT_EQ(a.z, b.z);
  EXPECT_EQ(a.attr, b.attr);
}

class GridTest : public WorkTest {
 protected:
  void SetUp() override {
    WorkTest::SetUp();
    reset_grid_edit_records();
  }
  void TearDown() override {
    reset_grid_edit_records();
    WorkTest::TearDown();
  }

  // A changed work of nx by ny nodes at the pitch with its first node at the
  // origin; heights from f(col, row), attribute bytes from a(col, row); top_z
  // the highest height, bottom_z 0 (min_z too), line numbers 1 + index.
  void make_grid(int nx, int ny, double pitch, double ox, double oy, const std::function<float(int, int)>& f,
                 const std::function<uint8_t(int, int)>& a = nullptr) {
    make_block(nx, ny, pitch, 0);
    WorkGrid& g = work_grid;
    g.origin_x = ox;
    g.origin_y = oy;
    g.max_x = ox + (nx - 1) * pitch;
    g.max_y = oy + (ny - 1) * pitch;
    g.box_min[0] = ox;
    g.box_min[1] = oy;
    g.box_max[0] = g.max_x;
    g.box_max[1] = g.max_y;
    double top = -1e300;
    for (int r = 0; r < ny; ++r)
      for (int c = 0; c < nx; ++c) {
        int64_t k = static_cast<int64_t>(r) * nx + c;
        work_layers.z[k] = f(c, r);
        work_layers.attr[k] = a ? a(c, r) : 0;
        if (work_layers.line) work_layers.line[k] = static_cast<int32_t>(k + 1);
        if (work_layers.z[k] > top) top = work_layers.z[k];
      }
    g.top_z = top;
    g.bottom_z = g.min_z = 0;
    g.box_min[2] = 0;
    g.box_max[2] = top;
    g.state = WORK_CHANGED;
  }

  float& z_at(int col, int row) { return work_layers.z[static_cast<int64_t>(row) * work_grid.nx + col]; }
  uint8_t& attr_at(int col, int row) { return work_layers.attr[static_cast<int64_t>(row) * work_grid.nx + col]; }
};
