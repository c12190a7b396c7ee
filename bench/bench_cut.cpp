// Throughput of the per-step cutting kernel: cut nodes per second (nodes whose
// distance to the tool was computed), steps per second, and the speed-up of
// the worker pool against the inline kernel for the same case.
//
// Cases: BALL, FLAT and bull-nose tools of 2, 10 and 20 mm at pitches 0.5,
// 0.1, 0.05 and 0.01, moving along +X, +Y, a diagonal and an arc in steps of
// one pitch, 1/4 of the diameter (at most 2 mm) deep, inline and with 2, 4
// and 8 slices. Each benchmark iteration is one step; the block is restored
// (outside the timing) when the path has crossed it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "config/state.h"
#include "config/tooltable.h"
#include "work/current_tool.h"
#include "work/cut.h"
#include "work/work.h"

namespace {

enum Shape { BALL, FLAT, BULL, RADIUS };
enum Path { PLUS_X, PLUS_Y, DIAGONAL, ARC };
const char* shape_names[] = {"ball", "flat", "bull", "radius"};
const char* path_names[] = {"+X", "+Y", "diagonal", "arc"};

void make_block(double side, double pitch) {
  work_free_grids();
  work_layers.keep_backup = 0;
  work_layers.keep_lines = 1;
  WorkGrid& g = work_grid;
  g.nx = g.ny = static_cast<int32_t>(std::lround(side / pitch)) + 1;
  g.pitch = pitch;
  g.top_z = 50;
  g.bottom_z = 0;
  g.max_x = g.max_y = (g.nx - 1) * pitch;
  if (!work_alloc_grids(1)) return;
  work_layers.allocated = 1;
  g.state = WORK_NONE;
  work_init_new_grid();
  work_clear_attr_layers();
  work_clear_line_layer();
}

void refill_block() {
  std::fill(work_layers.z, work_layers.z + work_grid.cell_count, static_cast<float>(work_grid.top_z));
}

void make_tool(Shape shape, double d) {
  if (tool_table.tool.empty()) {
    tool_table.count = 4;
    cfg_alloc_tool_table();
  }
  ToolRecord& t = tool_table.tool[1];
  t = ToolRecord{};
  t.defined = 1;
  t.diameter = static_cast<float>(d);
  t.effective_length = static_cast<float>(3 * d);
  if (shape == BALL) t.kind = TOOL_BALL, t.corner_radius = t.corner_f = static_cast<float>(d / 2);
  if (shape == FLAT) t.kind = TOOL_FLAT;
  if (shape == BULL) {
    t.kind = TOOL_BULL;
    t.corner_radius = t.corner_f = static_cast<float>(d / 5);
    t.corner_e = static_cast<float>(d / 2 - d / 5);
  }
  if (shape == RADIUS) {
    // A ring of corner radius d / 5 round a centre disc d / 10 above the tip.
    t.kind = TOOL_RADIUS;
    t.corner_radius = static_cast<float>(d / 5);
    t.corner_f = static_cast<float>(d / 10);
    t.corner_e = static_cast<float>(cfg_radius_tool_offset(d, d / 5, d / 10));
  }
  current_tool.number = 1;
  cut_select_tool(1, 0, 0);
  cut_select_tool(1, 0, work_grid.pitch);
}

void start_pool(int slices) {
  cut_stop_workers();
  cut_free_worker_tables();
  cut_pool.slices = slices;
  cut_pool.workers = slices > 0 ? slices - 1 : 0;
  if (slices > 0) {
    cut_alloc_worker_tables();
    cut_start_workers();
  }
}

// Point k of the path on a block of the given side.
void path_point(Path path, double side, double r, double pitch, int64_t k, double* x, double* y, int64_t* count) {
  const double mid = side / 2;
  const double usable = side - 2 * r - 2 * pitch;
  switch (path) {
    case PLUS_X:
      *count = static_cast<int64_t>(usable / pitch);
      *x = r + pitch + k * pitch, *y = mid;
      break;
    case PLUS_Y:
      *count = static_cast<int64_t>(usable / pitch);
      *x = mid, *y = r + pitch + k * pitch;
      break;
    case DIAGONAL:
      *count = static_cast<int64_t>(usable / pitch);
      *x = *y = r + pitch + k * pitch / std::sqrt(2.0);
      break;
    case ARC: {
      double radius = std::max(pitch, mid - r - 2 * pitch);
      double da = pitch / radius;
      *count = static_cast<int64_t>(2 * M_PI / da);
      *x = mid + radius * std::cos(k * da), *y = mid + radius * std::sin(k * da);
      break;
    }
  }
}

void bm_cut_step(benchmark::State& state, Shape shape, int diameter, int pitch_um, Path path, int slices) {
  const double d = diameter;
  const double pitch = pitch_um / 1000.0;
  const double side = 2 * d + 2;
  make_block(side, pitch);
  if (!work_layers.z) {
    state.SkipWithError("grid allocation failed");
    return;
  }
  make_tool(shape, d);
  start_pool(slices);
  app_state.automatic_mode = 0;
  run_state = RunState{};
  cut_move_info = CutMoveInfo{};
  cut_move_info.motion = path == ARC ? CUT_MOTION_ARC_CCW : CUT_MOTION_LINEAR;
  const double tip = 50 - std::min(d / 4, 2.0);
  const WorkGrid& g = work_grid;
  int64_t k = 0, count = 0;
  double x, y;
  path_point(path, side, d / 2, pitch, 0, &x, &y, &count);
  run_state.step_position[0] = x, run_state.step_position[1] = y, run_state.step_position[2] = tip;
  const int64_t nodes_before = cut_nodes_visited;
  int64_t steps = 0;
  for (auto _ : state) {
    if (++k > count) {
      state.PauseTiming();
      refill_block();
      k = 1;
      path_point(path, side, d / 2, pitch, 0, &x, &y, &count);
      run_state.step_position[0] = x, run_state.step_position[1] = y;
      state.ResumeTiming();
    }
    double px = run_state.step_position[0], py = run_state.step_position[1];
    path_point(path, side, d / 2, pitch, k, &x, &y, &count);
    run_state.previous_point[0] = px, run_state.previous_point[1] = py;
    run_state.step_position[0] = cut_move_info.control_point[0] = x;
    run_state.step_position[1] = cut_move_info.control_point[1] = y;
    cut_step_move(work_layers.z, work_layers.attr, work_layers.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch,
                  g.cell_area, 3, 2, x - px, y - py, 0);
    ++steps;
  }
  const double nodes = static_cast<double>(cut_nodes_visited - nodes_before);
  state.counters["nodes/s"] = benchmark::Counter(nodes, benchmark::Counter::kIsRate);
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["nodes/step"] = steps ? nodes / steps : 0;
  start_pool(0);
  work_free_grids();
}

// Adds the speed-up column: steps per second of a run over those of its inline run.
class SpeedupReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> copy = runs;
    for (Run& r : copy) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      std::string name = r.benchmark_name();
      const std::string suffix = "/real_time";
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
      auto slash = name.rfind('/');
      std::string key = name.substr(0, slash);
      int slices = std::stoi(name.substr(slash + 1));
      double rate = 1.0 / r.GetAdjustedRealTime();  // steps per time unit
      if (slices == 0) inline_rate_[key] = rate;
      auto it = inline_rate_.find(key);
      if (it != inline_rate_.end() && it->second > 0) r.counters["speedup"] = rate / it->second;
    }
    ConsoleReporter::ReportRuns(copy);
  }

 private:
  std::map<std::string, double> inline_rate_;
};

void register_cases() {
  for (int shape : {BALL, FLAT, BULL})
    for (int d : {2, 10, 20})
      for (int pitch_um : {500, 100, 50, 10})
        for (int path : {PLUS_X, PLUS_Y, DIAGONAL, ARC})
          for (int slices : {0, 2, 4, 8}) {
            char name[96];
            std::snprintf(name, sizeof name, "cut/%s%d/p%dum/%s/%d", shape_names[shape], d, pitch_um,
                          path_names[path], slices);
            benchmark::RegisterBenchmark(name, bm_cut_step, static_cast<Shape>(shape), d, pitch_um,
                                         static_cast<Path>(path), slices)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
          }
  // A RADIUS step scans its whole disc on the calling thread.
  for (int d : {10, 20})
    for (int pitch_um : {100, 50})
      for (int path : {PLUS_X, PLUS_Y, DIAGONAL, ARC}) {
        char name[96];
        std::snprintf(name, sizeof name, "cut/%s%d/p%dum/%s/0", shape_names[RADIUS], d, pitch_um, path_names[path]);
        benchmark::RegisterBenchmark(name, bm_cut_step, RADIUS, d, pitch_um, static_cast<Path>(path), 0)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
      }
}

}  // namespace

int main(int argc, char** argv) {
  register_cases();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SpeedupReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  cfg_free_tool_table();
  return 0;
}
