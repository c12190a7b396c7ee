// STL throughput: a 200,000-facet relief (a wavy height field of 317 x 317
// vertices over 100 x 100 mm) loaded as a work at two pitches, reporting
// facets per second; and the mesh writer on a 501 x 501 cut grid, reporting
// grid cells per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/tooltable.h"
#include "files/stl.h"
#include "work/work.h"

namespace {

constexpr int kSide = 317;  // 2 * 316 * 316 = 199,712 facets

// The waves stay within 5 either way and the tilt adds 0.02 per mm of x, so over 100 mm the height
// lies between -5 and 7.
double relief(double x, double y) { return 5 * std::sin(x * 0.21) * std::cos(y * 0.17) + 0.02 * x; }

// Appends the float's four bytes in the machine's own order. Binary STL is little-endian, so the
// file is valid only when written on a little-endian host.
void put_f32(std::string* s, float v) {
  char b[4];
  std::memcpy(b, &v, 4);
  s->append(b, 4);
}

// The first call builds and writes the file. Later calls return the stored path without touching
// the disk, so both pitches load the same facets.
const std::string& relief_path() {
  static std::string path;
  if (!path.empty()) return path;
  path = (std::filesystem::temp_directory_path() / "milvex-bench-relief.stl").string();
  const double step = 100.0 / (kSide - 1);
  std::string s(80, ' ');
  const uint32_t count = 2u * (kSide - 1) * (kSide - 1);
  s.append(reinterpret_cast<const char*>(&count), 4);
  auto vertex = [&](int i, int j) {
    put_f32(&s, static_cast<float>(i * step));
    put_f32(&s, static_cast<float>(j * step));
    put_f32(&s, static_cast<float>(relief(i * step, j * step)));
  };
  for (int j = 0; j + 1 < kSide; ++j)
    for (int i = 0; i + 1 < kSide; ++i) {
      for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 3; ++k) put_f32(&s, 0.0f);  // zero normal: computed from the vertices
        // Both triangles run counter-clockwise seen from above and share the diagonal from (i + 1,
        // j) to (i, j + 1), so normals computed from the vertices point up.
        if (t == 0) {
          vertex(i, j), vertex(i + 1, j), vertex(i, j + 1);
        } else {
          vertex(i + 1, j + 1), vertex(i, j + 1), vertex(i + 1, j);
        }
        // The attribute count closes the record: 12 bytes of normal, 36 of vertices and 2 here
        // make 50 per facet.
        s.append(2, '\0');
      }
    }
  // The temporary stream is closed at the end of this statement, so the data is flushed before a
  // caller opens the path.
  std::ofstream(path, std::ios::binary) << s;
  return path;
}

void BM_LoadRelief(benchmark::State& state) {
  const std::string& path = relief_path();
  tool_table.count = 1;
  cfg_alloc_tool_table();
  pitch_settings.auto_pitch = 0;
  // The argument is the number of intervals across 100 mm: 500 gives a pitch of 0.2, 1000 gives
  // 0.1.
  pitch_settings.edit_pitch = 100.0 / static_cast<double>(state.range(0));
  for (auto _ : state) {
    int r = file_load_stl_work(0, MODEL_SOURCE_STL_TEXT, path);
    if (r != FILE_STL_OK) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(work_layers.z[0]);
  }
  state.counters["facets/s"] =
      benchmark::Counter(2.0 * (kSide - 1) * (kSide - 1) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["nodes"] = static_cast<double>(work_grid.cell_count);
  work_free_grids();
  cfg_free_tool_table();
}
BENCHMARK(BM_LoadRelief)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ExportMesh(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  WorkGrid& g = work_grid;
  g.nx = g.ny = 501;
  g.pitch = 0.2;
  g.origin_x = g.origin_y = 0;
  g.max_x = g.max_y = 100;
  g.bottom_z = -10;
  if (!work_alloc_grids(1)) {
    state.SkipWithError("no memory");
    return;
  }
  // A flat block with a grid of pockets, the kind of surface a run leaves.
  for (int r = 0; r < g.ny; ++r)
    for (int c = 0; c < g.nx; ++c) {
      // Columns and rows 50-99, 150-199 and so on up to 450-499 are odd bands, giving 25 pockets.
      // Index 500 falls in even band 10, so the outer edge stays flat.
      const bool pocket = (c / 50) % 2 == 1 && (r / 50) % 2 == 1;
      work_layers.z[static_cast<int64_t>(r) * g.nx + c] =
          pocket ? static_cast<float>(relief(c * 0.2, r * 0.2) - 5) : 0.0f;
    }
  g.state = WORK_CHANGED;
  const std::string path = (std::filesystem::temp_directory_path() / "milvex-bench-out.stl").string();
  for (auto _ : state) {
    if (file_export_work_mesh(kind, path) != 1) state.SkipWithError("write failed");
  }
  // 501 nodes a side enclose 500 cells. The total covers all iterations because kIsRate divides by
  // the whole run's time.
  state.counters["cells/s"] = benchmark::Counter(500.0 * 500 * state.iterations(), benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
  work_free_grids();
}
BENCHMARK(BM_ExportMesh)
    ->Arg(WORK_SAVE_STL_BINARY_LE)
    ->Arg(WORK_SAVE_STL_TEXT)
    ->Arg(WORK_SAVE_VRML_FACES)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
