// The swept kernel against the per-step kernel on the same whole moves: a
// 10 mm ball at pitch 0.05 on a 30 x 30 mm block, 2.5 mm deep, along +X, +Y,
// a diagonal, a descending diagonal ramp, a half-circle arc and a descending
// ramp along +X and one along +Y (the ball's axis case of finishing passes). Each
// iteration cuts the whole move on a fresh block (restored outside the
// timing): the swept kernel in one call, the per-step kernel in steps of one
// pitch (inline, no worker pool, as fast runs do). "nodes/s" counts the grid
// nodes of the move's footprint (band plus end disc), the same figure for
// both kernels, so that their rates compare directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "config/state.h"
#include "config/tooltable.h"
#include "work/current_tool.h"
#include "work/cut.h"
#include "work/work.h"

namespace {

enum Path { PLUS_X, PLUS_Y, DIAGONAL, RAMP, ARC, RAMP_X, RAMP_Y };

constexpr double kSide = 30, kPitch = 0.05, kDiameter = 10, kTop = 50, kDepth = 2.5;

void make_block() {
  work_free_grids();
  work_layers.keep_backup = 0;
  work_layers.keep_lines = 1;
  WorkGrid& g = work_grid;
  g.nx = g.ny = static_cast<int32_t>(std::lround(kSide / kPitch)) + 1;
  g.pitch = kPitch;
  g.top_z = kTop;
  g.bottom_z = 0;
  g.max_x = g.max_y = (g.nx - 1) * kPitch;
  if (!work_alloc_grids(1)) return;
  work_layers.allocated = 1;
  g.state = WORK_NONE;
  work_init_new_grid();
  work_clear_attr_layers();
  work_clear_line_layer();
}

void make_ball() {
  if (tool_table.tool.empty()) {
    tool_table.count = 4;
    cfg_alloc_tool_table();
  }
  ToolRecord& t = tool_table.tool[1];
  t = ToolRecord{};
  t.defined = 1;
  t.kind = TOOL_BALL;
  t.diameter = static_cast<float>(kDiameter);
  t.corner_radius = t.corner_f = static_cast<float>(kDiameter / 2);
  t.effective_length = static_cast<float>(3 * kDiameter);
  current_tool.number = 1;
  cut_select_tool(1, 0, 0);
  cut_select_tool(1, 0, kPitch);
}

struct Move {
  int motion = CUT_MOTION_LINEAR;
  double s[3], e[3], c[3] = {};
  double radius = 0, a0 = 0, sweep = 0;
  double length = 0;
};

Move make_move(Path path) {
  const double lo = 7, hi = 23, z = kTop - kDepth;
  Move m;
  auto set = [&](double sx, double sy, double sz, double ex, double ey, double ez) {
    m.s[0] = sx, m.s[1] = sy, m.s[2] = sz, m.e[0] = ex, m.e[1] = ey, m.e[2] = ez;
  };
  switch (path) {
    case PLUS_X: set(lo, 15, z, hi, 15, z); break;
    case PLUS_Y: set(15, lo, z, 15, hi, z); break;
    case DIAGONAL: set(lo, lo, z, hi, hi, z); break;
    case RAMP: set(lo, lo, kTop - 0.5, hi, hi, z); break;
    case RAMP_X: set(lo, 15, kTop - 0.5, hi, 15, z); break;
    case RAMP_Y: set(15, lo, kTop - 0.5, 15, hi, z); break;
    case ARC:
      m.motion = CUT_MOTION_ARC_CCW;
      m.c[0] = m.c[1] = 15, m.c[2] = z;
      m.radius = 8, m.a0 = -M_PI / 2, m.sweep = M_PI;
      set(15, 7, z, 15, 23, z);
      break;
  }
  if (m.motion == CUT_MOTION_LINEAR) {
    double l2 = 0;
    for (int i = 0; i < 3; ++i) l2 += (m.e[i] - m.s[i]) * (m.e[i] - m.s[i]);
    m.length = std::sqrt(l2);
  } else {
    m.length = m.radius * m.sweep;
  }
  return m;
}

void point_at(const Move& m, double t, double* p) {
  if (m.motion == CUT_MOTION_LINEAR) {
    for (int i = 0; i < 3; ++i) p[i] = m.s[i] + (m.e[i] - m.s[i]) * t;
    return;
  }
  const double a = m.a0 + m.sweep * t;
  p[0] = m.c[0] + m.radius * std::cos(a);
  p[1] = m.c[1] + m.radius * std::sin(a);
  p[2] = m.c[2];
}

void prepare(const Move& m) {
  app_state.automatic_mode = 0;
  run_state = RunState{};
  cut_pool.slices = 0;
  work_placement = WorkPlacementState{};
  CutMoveInfo& mv = cut_move_info;
  mv = CutMoveInfo{};
  mv.motion = m.motion;
  std::memcpy(mv.move_start, m.s, sizeof m.s);
  std::memcpy(mv.move_end, m.e, sizeof m.e);
  std::memcpy(mv.move_centre, m.c, sizeof m.c);
  mv.arc_start_radius = mv.arc_end_radius = m.radius;
  mv.arc_sweep = m.sweep;
  if (m.radius > 0)
    for (int i = 0; i < 2; ++i) mv.arc_start_dir[i] = (m.s[i] - m.c[i]) / m.radius;
}

// Nodes of the footprint: the band swept by the tool plus its end disc.
double footprint_nodes(const Move& m) {
  const double r = kDiameter / 2;
  return (2 * r * m.length + M_PI * r * r / 2) / (kPitch * kPitch);
}

// Seconds per move of the swept kernel on the UI thread alone, per path, for
// the speed-up of the worker runs in the same sitting.
double inline_seconds[RAMP_Y + 1] = {};

void bm_whole_move(benchmark::State& state, Path path, bool swept, int workers = 0) {
  make_block();
  if (!work_layers.z) {
    state.SkipWithError("grid allocation failed");
    return;
  }
  make_ball();
  const Move m = make_move(path);
  prepare(m);
  const WorkGrid& g = work_grid;
  const int steps = std::max(1, static_cast<int>(std::ceil(m.length / kPitch)));
  if (workers > 0) {
    cut_pool.slices = workers;
    cut_pool.workers = workers - 1;
    cut_alloc_worker_tables();
    cut_start_workers();
  }
  const auto t0 = std::chrono::steady_clock::now();
  double paused = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto p0 = std::chrono::steady_clock::now();
    std::fill(work_layers.z, work_layers.z + g.cell_count, static_cast<float>(kTop));
    paused += std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count();
    state.ResumeTiming();
    if (swept) {
      benchmark::DoNotOptimize(cut_sweep_move(work_layers.z, work_layers.attr, work_layers.line, g.nx, g.ny,
                                              g.last_col, g.last_row, g.pitch, 3));
    } else {
      double prev[3];
      std::memcpy(prev, m.s, sizeof prev);
      for (int i = 1; i <= steps; ++i) {
        double p[3];
        point_at(m, static_cast<double>(i) / steps, p);
        std::memcpy(run_state.previous_point, prev, sizeof prev);
        std::memcpy(run_state.step_position, p, sizeof p);
        std::memcpy(cut_move_info.control_point, p, sizeof p);
        cut_step_move(work_layers.z, work_layers.attr, work_layers.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch,
                      g.cell_area, 3, i, p[0] - prev[0], p[1] - prev[1], p[2] - prev[2]);
        std::memcpy(prev, p, sizeof prev);
      }
    }
    benchmark::ClobberMemory();
  }
  const double per_move =
      (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() - paused) /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  if (workers > 0) {
    cut_stop_workers();
    cut_free_worker_tables();
    cut_pool.slices = cut_pool.workers = 0;
    if (inline_seconds[path] > 0) state.counters["x_vs_inline"] = inline_seconds[path] / per_move;
  } else if (swept) {
    inline_seconds[path] = per_move;
  }
  state.counters["nodes/s"] =
      benchmark::Counter(footprint_nodes(m) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["moves/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

const char* path_names[] = {"+X", "+Y", "diagonal", "ramp", "arc", "ramp+X", "ramp+Y"};

int register_all() {
  for (int p = PLUS_X; p <= RAMP_Y; ++p) {
    for (int swept = 1; swept >= 0; --swept) {
      std::string name = std::string(swept ? "swept/" : "per_step/") + "ball10/pitch0.05/" + path_names[p];
      benchmark::RegisterBenchmark(name.c_str(), [p, swept](benchmark::State& s) {
        bm_whole_move(s, static_cast<Path>(p), swept != 0);
      })->Unit(benchmark::kMillisecond);
    }
    // The swept kernel with its rows split over 8 cutting workers.
    std::string name = std::string("swept/ball10/pitch0.05/") + path_names[p] + "/workers:8";
    benchmark::RegisterBenchmark(name.c_str(), [p](benchmark::State& s) {
      bm_whole_move(s, static_cast<Path>(p), true, 8);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  return 0;
}
const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
