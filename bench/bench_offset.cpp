// Throughput of the grid offset engine: offset nodes per second for the ball
// (along the normal) and flat (horizontal) kernels, inline and on 1, 2, 4 and
// 8 offset threads, on a rolling 601 x 601 surface at pitch 0.1 mm with
// reaches of 0.5, 1.5 (outward and inward) and 3 mm (5, 15 and 30 nodes; the
// flat kernel's widest rows switch to running window maxima from 20 nodes).
// Each iteration offsets the whole grid from the same source.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "work/grid_edit.h"
#include "work/work.h"

namespace {

constexpr int kSide = 601;
constexpr double kPitch = 0.1;

std::vector<float>& source_heights() {
  static std::vector<float> z;
  if (z.empty()) {
    z.resize(static_cast<size_t>(kSide) * kSide);
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c)
        z[static_cast<size_t>(r) * kSide + c] =
            static_cast<float>(20 + 4 * std::sin(0.031 * c) * std::cos(0.017 * r) + 0.002 * c);
  }
  return z;
}

void set_grid() {
  WorkGrid& g = work_grid;
  g.nx = g.ny = kSide;
  g.pitch = kPitch;
  work_update_derived();
}

// range(0): kind; range(1): threads; range(2): amount in hundredths of a mm (negative inward)
void BM_Offset(benchmark::State& state) {
  set_grid();
  const std::vector<float>& src = source_heights();
  std::vector<float> dst(src.size());
  offset_job.kind = static_cast<int>(state.range(0));
  offset_job.threads = static_cast<int>(state.range(1));
  const float amount = static_cast<float>(state.range(2)) / 100.0f;
  for (auto _ : state) {
    work_offset_grid(dst.data(), src.data(), amount);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(work_grid.cell_count) * state.iterations(), benchmark::Counter::kIsRate);
  state.SetLabel(std::string(offset_job.kind == OFFSET_KIND_NORMAL ? "ball" : "flat") + " threads " +
                 std::to_string(offset_job.threads));
}

void offset_args(benchmark::internal::Benchmark* b) {
  for (int kind : {int{OFFSET_KIND_NORMAL}, int{OFFSET_KIND_HORIZONTAL}})
    for (int amount : {50, 150, -150, 300})
      for (int threads : {0, 1, 2, 4, 8}) b->Args({kind, threads, amount});
}

}  // namespace

BENCHMARK(BM_Offset)->Apply(offset_args)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
