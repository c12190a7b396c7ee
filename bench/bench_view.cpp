// Grid projection rate: every node of a 1,001 x 1,001 work projected for a
// turning camera, in full detail and thinned. Reports nodes per second.

#include <benchmark/benchmark.h>

#include <cmath>

#include "work/work.h"
#include "view/view.h"

namespace {

// Builds the work once per size: a later call with the same n returns at once and keeps the
// heights and view already set up.
void make_work(int n) {
  WorkGrid& g = work_grid;
  if (g.nx == n) return;
  work_free_grids();
  g.nx = g.ny = n;
  g.pitch = 0.1;
  g.top_z = 10;
  g.bottom_z = 0;
  // n nodes span n - 1 pitches: 1001 nodes at 0.1 give a side of 100.
  g.max_x = g.max_y = (n - 1) * g.pitch;
  if (!work_alloc_grids(1)) return;
  work_layers.allocated = 1;
  g.state = WORK_NONE;
  work_init_new_grid();
  // The sine keeps heights within 2..8, inside the 0..10 block.
  for (int64_t i = 0; i < g.cell_count; ++i) work_layers.z[i] = static_cast<float>(5 + 3 * std::sin(i * 0.001));
  g.state = WORK_CHANGED;
  view_surface.view_rect = PlatRect{140, 15, 1420, 975};
  view_surface.view_width = 1280;
  view_surface.view_height = 960;
  view_state.screen_centre[0] = 780.5;
  view_state.screen_centre[1] = 495.5;
  view_centre_on_work_middle();
  view_update_angles();
  view_fit_to_window();
}

void BM_ProjectGrid(benchmark::State& state) {
  make_work(1001);
  const bool thinned = state.range(0) != 0;
  display_options.optimize_drawing = thinned;
  display_options.optimize_dots = 3.0f;
  double az = 0;
  int64_t nodes = 0;
  for (auto _ : state) {
    view_state.azimuth_deg = static_cast<float>(az);
    // Wraps below 360: the step after 357.7 gives 5.0, so the next turn meets other angles.
    az = std::fmod(az + 7.3, 360.0);
    view_update_angles();
    view_compute_display_step(thinned ? 1 : 0);
    view_project_work_grid();
    benchmark::DoNotOptimize(work_layers.screen_xy);
    // Counts from paint_order, not the grid size; the cast makes the product 64-bit.
    nodes += static_cast<int64_t>(paint_order.col_nodes) * paint_order.row_nodes;
  }
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
// Arg 0 runs full detail, 1 thinned.
BENCHMARK(BM_ProjectGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
