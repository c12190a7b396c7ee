// Shaded frames of a 1,001 x 1,001 work with a wavy machined top, rendered
// into a 1,280 x 960 view, in full detail and thinned to about 3 pixels a
// cell; and the incremental redraw of a small changed area. Reports frames
// (or redraws) per second and cells drawn per second.

#include <benchmark/benchmark.h>

#include <cmath>

#include "config/plugins.h"
#include "view/gdi.h"
#include "view/render_pool.h"
#include "view/view.h"
#include "work/cut.h"
#include "work/work.h"

namespace {

void make_scene() {
  WorkGrid& g = work_grid;
  if (g.nx == 1001) return;
  work_free_grids();
  g.nx = g.ny = 1001;
  g.pitch = 0.1;
  g.top_z = 10;
  g.bottom_z = 0;
  g.max_x = g.max_y = 100;
  if (!work_alloc_grids(1)) return;
  work_layers.allocated = 1;
  g.state = WORK_NONE;
  work_init_new_grid();
  for (int row = 0; row < 1001; ++row) {
    for (int col = 0; col < 1001; ++col) {
      const int64_t i = static_cast<int64_t>(row) * 1001 + col;
      work_layers.z[i] = static_cast<float>(7 + 2 * std::sin(col * 0.02) * std::cos(row * 0.015));
      work_layers.attr[i] = static_cast<uint8_t>(((col / 100 + row / 100) % 4) << 1);
    }
  }
  g.min_z = 0;
  g.state = WORK_CHANGED;
  view_create_gdi_resources();
  ViewSurface& v = view_surface;
  plat_surface_resize(&v.view_bitmap, 1420, 975);
  v.memory_dc = plat_create_dc(&v.view_bitmap);
  v.client_rect = PlatRect{0, 0, 1420, 975};
  v.view_rect = v.view_clip = PlatRect{140, 15, 1420, 975};
  v.view_width = 1280;
  v.view_height = 960;
  view_state.screen_centre[0] = 780.5;
  view_state.screen_centre[1] = 495.5;
  view_state.perspective = 0;
  view_centre_on_work_middle();
  view_update_angles();
  view_fit_to_window();
  const float up[3] = {0, 0, 1};
  view_compute_shade_index(up, &view_light.flat_shade);
}

// The scene at full detail or thinned to about 3 pixels a cell, projected.
void prepare_view(bool thinned) {
  make_scene();
  display_options.optimize_drawing = thinned;
  display_options.optimize_dots = 3.0f;
  view_compute_display_step(thinned ? 1 : 0);
  view_project_work_grid();
}

void BM_ShadedFrame(benchmark::State& state) {
  view_set_render_threads(static_cast<int>(state.range(1)));
  prepare_view(state.range(0) != 0);
  int64_t cells = 0;
  for (auto _ : state) {
    view_draw_work_solid();
    benchmark::DoNotOptimize(view_surface.view_bitmap.pixels.data());
    cells += static_cast<int64_t>(paint_order.col_nodes - 1) * (paint_order.row_nodes - 1);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
}
// Arguments: thinned, render threads (1 is the inline path the others are
// measured against).
BENCHMARK(BM_ShadedFrame)->UseRealTime()
    ->ArgNames({"thinned", "threads"})
    ->Args({0, 1})
    ->Args({0, 8})
    ->Args({1, 1})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond);

// A view change: the projection of every displayed node and the full render.
void BM_ProjectedFrame(benchmark::State& state) {
  make_scene();
  view_set_render_threads(static_cast<int>(state.range(0)));
  display_options.optimize_drawing = 0;
  view_compute_display_step(0);
  for (auto _ : state) {
    view_project_work_grid();
    view_draw_work_solid();
    benchmark::DoNotOptimize(view_surface.view_bitmap.pixels.data());
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProjectedFrame)->UseRealTime()->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_DirtyRegionRedraw(benchmark::State& state) {
  make_scene();
  display_options.optimize_drawing = 0;
  view_compute_display_step(0);
  view_project_work_grid();
  for (auto _ : state) {
    dirty_rect = DirtyRect{760, 800, 480, 510};  // about a tool's footprint
    view_redraw_dirty_region(view_surface.memory_dc, 1);
    benchmark::DoNotOptimize(view_surface.view_bitmap.pixels.data());
  }
  state.counters["redraws/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirtyRegionRedraw)->Unit(benchmark::kMillisecond);

// One step of a run at full detail (Arg 0) or thinned (Arg 1): a 3 mm ball
// footprint (31 x 31 nodes) is lowered a little further along a path, the
// kernel's re-projection grows the dirty rectangle, and the changed region
// is redrawn as the run does after a step. Goal: 1 ms or less a step at full
// detail.
void BM_RunStepRedraw(benchmark::State& state) {
  prepare_view(state.range(0) != 0);
  int step = 0;
  for (auto _ : state) {
    dirty_rect = DirtyRect{};
    const int c0 = 100 + (step * 3) % 800, r0 = 300 + (step / 266) % 400;
    for (int row = r0; row < r0 + 31; ++row) {
      for (int col = c0; col < c0 + 31; ++col) {
        const int64_t i = static_cast<int64_t>(row) * 1001 + col;
        const float z = work_layers.z[i] - 0.01f;
        work_layers.z[i] = z;
        cut_reproject_node(col, row, i, z);
      }
    }
    view_redraw_dirty_region(view_surface.memory_dc, 1);
    benchmark::DoNotOptimize(view_surface.view_bitmap.pixels.data());
    ++step;
  }
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunStepRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
