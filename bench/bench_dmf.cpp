// Throughput of the work model file: nodes saved and loaded per second for a
// machined (full-grid) work of 1000 x 1000 and 2000 x 2000 nodes, REAL and
// INT heights, with all layers (save level 3). The file goes to the system's
// temporary folder and is removed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "config/settings.h"
#include "files/dmf.h"
#include "work/work.h"

namespace {

std::string bench_path() { return (std::filesystem::temp_directory_path() / "milvex-bench.dmf").string(); }

void make_machined_work(int n) {
  work_free_grids();
  work_layers.keep_backup = 0;
  work_layers.keep_lines = 1;
  WorkGrid& g = work_grid;
  g.nx = g.ny = n;
  g.pitch = 0.1;
  g.top_z = 50;
  g.bottom_z = 0;
  g.max_x = g.max_y = (n - 1) * g.pitch;
  work_update_derived();
  if (!work_alloc_grids(1)) return;
  work_layers.allocated = 1;
  for (int64_t i = 0; i < g.cell_count; ++i) {
    work_layers.z[i] = static_cast<float>((i * 7919) % 50000) * 0.001f;
    work_layers.attr[i] = static_cast<uint8_t>(i & 0x3E);
    work_layers.line[i] = static_cast<int32_t>(i / 1000);
  }
  g.state = WORK_CHANGED;
}

void BM_SaveDmf(benchmark::State& state) {
  make_machined_work(static_cast<int>(state.range(0)));
  model_file_settings.save_level = 3;
  model_file_settings.integer_values = static_cast<int>(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(file_save_dmf(bench_path()));
  state.SetItemsProcessed(state.iterations() * work_grid.cell_count);
  std::remove(bench_path().c_str());
}

void BM_LoadDmf(benchmark::State& state) {
  make_machined_work(static_cast<int>(state.range(0)));
  model_file_settings.save_level = 3;
  model_file_settings.integer_values = static_cast<int>(state.range(1));
  file_save_dmf(bench_path());
  const int64_t cells = work_grid.cell_count;
  for (auto _ : state) benchmark::DoNotOptimize(file_load_dmf_work(bench_path(), 0));
  state.SetItemsProcessed(state.iterations() * cells);
  std::remove(bench_path().c_str());
}

BENCHMARK(BM_SaveDmf)->ArgNames({"nodes_per_side", "int"})->ArgsProduct({{1000, 2000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDmf)->ArgNames({"nodes_per_side", "int"})->ArgsProduct({{1000, 2000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
