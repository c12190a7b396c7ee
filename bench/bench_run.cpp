// Whole runs through the real run controller, with the sample definitions
// (a copy of samples/ in a temporary folder): the jobs are
//   dome    a 3-D finish of z = -5 + 3 sin(x/10) cos(y/12) over 100 x 100 mm,
//           6 mm ball, passes along X every 0.2 mm in Y, a point every 0.5 mm
//           (from G01 Z-2 at the origin), about 100,700 blocks;
//   raster  100 x 100 mm at Z-1, 6 mm ball, 0.5 mm step-over (405 blocks);
//   raster10 the same with the 10 mm ball, fast engine at pitch 0.02 only;
//   radius  the same with the D20 RADIUS mill (corner 4) at a 2 mm step-over;
//   the sample programs (samples/*.nc) on a box that holds their paths;
// each at pitch (and move step) 0.2, 0.1 and 0.05 mm, with the per-step
// engine ("step") and the fast engine ("fast"), both in the run mode that shows
// only the result (nothing is drawn during the run), on 1 and on 8
// cutting workers. Reported per run: wall time, node updates per second
// (nodes whose envelope height was evaluated), the speed-up of 8 workers
// against 1 in the same sitting, peak memory against the grid layers, and the
// removed volume beside its analytic value (the raster's exact scallop
// profile; for the dome the volume above its surface, which the ball's
// slopes cut into, so the two differ by the gouge of a tip-following path).
//
// With --full also: the raster at pitch 0.05 in run mode 1 drawing through
// the headless layer's real paint path (interactive/...), against the same
// run unattended; and whole processes of the program (process/...): an empty
// unattended job and the raster with the fast engine, at pitch 0.05, and the
// dome and the ball 10 raster with the fast engine at pitch 0.02. The runs
// in the process include the dome with the per-step engine at pitch 0.02,
// and the RADIUS raster at 0.02 (8 workers) with both engines.
//
// A brief run (scripts/test: --benchmark_min_time=0.01) only runs the cases
// at pitch 0.2 with the samples; the whole set runs with --full, and
// --benchmark_filter picks cases as usual. At the end the goals on 8 workers
// are printed, each beside the 1-worker figure of the same sitting: a
// speed-up of 5 on the dome (both engines, pitch 0.05 and 0.02) and on the
// raster (per-step engine); the dome fast at 0.02 within 1.5 s, the dome
// per-step at 0.05 within 5 s and at 0.02 within 6 s (a speed-up of 4), the
// RADIUS raster at 0.02 within 15 s in each engine (run on 8 workers only),
// the raster per-step at 0.05 within 0.8 s, the
// raster fast within 0.15 s for the whole process; the interactive raster
// within 1.3 times its unattended time; an empty job within 0.1 s.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "config/state.h"
#include "app/run/run.h"
#include "config/settings.h"
#include "config/startup_options.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "platform/headless/headless.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "tests/app/run/run_driver.h"
#include "view/view.h"
#include "work/cut.h"
#include "work/work.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double dome_z(double x, double y) { return -5 + 3 * std::sin(x / 10) * std::cos(y / 12); }

// Writes the dome program: tool 2 (the R3 ball of the sample tool table).
void write_dome(const std::string& path) {
  std::ofstream f(path);
  f << "%\nT2 M06\nG90 G54 G00 X0. Y0. S8000 M03\nG43 Z5. H2\nG01 Z-2. F2000.\n";
  char buf[96];
  for (int j = 0; j <= 500; ++j) {
    const double y = 0.2 * j;
    for (int k = 0; k <= 200; ++k) {
      const int i = j % 2 == 0 ? k : 200 - k;
      const double x = 0.5 * i;
      std::snprintf(buf, sizeof buf, "X%.3f Y%.3f Z%.4f\n", x, y, dome_z(x, y));
      f << buf;
    }
  }
  f << "G00 Z5.\nM30\n%\n";
}

void write_raster(const std::string& path, int passes = 201, int tool = 2, double step_over = 0.5);

// The dome's first passes only (its strip for the threshold cases).
void write_dome_strip(const std::string& path, int passes) {
  std::ofstream f(path);
  f << "%\nT2 M06\nG90 G54 G00 X0. Y0. S8000 M03\nG43 Z5. H2\nG01 Z-2. F2000.\n";
  char buf[96];
  for (int j = 0; j < passes; ++j)
    for (int k = 0; k <= 200; ++k) {
      const double x = 0.5 * (j % 2 == 0 ? k : 200 - k), y = 0.2 * j;
      std::snprintf(buf, sizeof buf, "X%.3f Y%.3f Z%.4f\n", x, y, dome_z(x, y));
      f << buf;
    }
  f << "G00 Z5.\nM30\n%\n";
}

// tool: the tool number; step_over in mm.
void write_raster(const std::string& path, int passes, int tool, double step_over) {
  std::ofstream f(path);
  f << "%\nT" << tool << " M06\nG90 G54 G00 X0. Y0. S8000 M03\nG43 Z5. H" << tool << "\nG01 Z-1. F2000.\n";
  char buf[64];
  for (int j = 0; j < passes; ++j) {
    std::snprintf(buf, sizeof buf, "X%d.\n", j % 2 == 0 ? 100 : 0);
    f << buf;
    if (j + 1 < passes) {
      std::snprintf(buf, sizeof buf, "Y%.1f\n", step_over * (j + 1));
      f << buf;
    }
  }
  f << "G00 Z5.\nM30\n%\n";
}

// Removed volume of the raster inside the 100 x 100 box: a ball of radius 3
// 1 mm deep on passes every 0.5 mm, the same section along the whole X range.
double raster_volume() {
  const double R = 3, depth = 1, step = 0.5;
  const int n = 2000000;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double y = (i + 0.5) * 100.0 / n;
    const double dy = std::fabs(y - step * std::round(y / step));
    const double cut = depth - (R - std::sqrt(R * R - dy * dy));
    if (cut > 0) sum += cut;
  }
  return sum * 100.0 / n * 100.0;
}

// Volume between the top (Z0) and the dome surface over the box.
double dome_volume() {
  return 5.0 * 100 * 100 - 3 * (10 * (1 - std::cos(10.0))) * (12 * std::sin(100.0 / 12));
}

struct Job {
  std::string name, program;
  double lo[3], hi[3];
  double analytic = 0;  // 0: none
};

struct Folder {
  fs::path path;
  bool ready = false;
  std::vector<Job> jobs;
};

Folder& folder() {
  static Folder f;
  if (f.ready) return f;
  f.ready = true;
  f.path = fs::temp_directory_path() / ("milvex_bench_run_" + std::to_string(::getpid()));
  fs::create_directories(f.path);
  for (const auto& e : fs::directory_iterator(fs::path(MILVEX_SOURCE_DIR) / "samples"))
    fs::copy_file(e.path(), f.path / e.path().filename(), fs::copy_options::overwrite_existing);
  fs::current_path(f.path);
  write_dome("dome.nc");
  write_raster("raster.nc");
  write_raster("strip.nc", 10);
  write_raster("raster10.nc", 201, 1);
  write_dome_strip("dome_strip.nc", 25);
  write_raster("radius.nc", 51, 12, 2.0);
  f.jobs.push_back({"dome", "dome.nc", {0, 0, -30}, {100, 100, 0}, dome_volume()});
  f.jobs.push_back({"raster", "raster.nc", {0, 0, -30}, {100, 100, 0}, raster_volume()});
  f.jobs.push_back({"strip", "strip.nc", {0, 0, -30}, {100, 10, 0}, 0});
  f.jobs.push_back({"raster10", "raster10.nc", {0, 0, -30}, {100, 100, 0}, 0});
  f.jobs.push_back({"dome_strip", "dome_strip.nc", {0, 0, -30}, {100, 10, 0}, 0});
  f.jobs.push_back({"radius", "radius.nc", {0, 0, -30}, {100, 100, 0}, 0});
  std::vector<std::string> samples;
  for (const auto& e : fs::directory_iterator(fs::path(MILVEX_SOURCE_DIR) / "samples"))
    if (e.path().extension() == ".nc") samples.push_back(e.path().filename().string());
  std::sort(samples.begin(), samples.end());
  for (const std::string& s : samples)
    f.jobs.push_back({s.substr(0, s.size() - 3), s, {-25, -25, -30}, {125, 105, 0}, 0});
  plat_clock_use_virtual(100000);
  if (!run_driver_load_definitions()) std::fprintf(stderr, "bench_run: a definition file is missing\n");
  // The load limits of the sample tool table would stop the per-step runs.
  for (ToolLimitRecord& l : tool_table.limit) l = ToolLimitRecord{};
  return f;
}

// Runs the job to its end, unattended as the command line runs it (going on
// after every pause of the checks, should there be one).
void run_job(const Job& job, bool fast) {
  startup_options.unattended = 1;
  app_state.nc_path = job.program;
  app_state.nc_selected = 1;
  if (fast) {
    app_run_fast_simulation(run_driver_window(), CMD_FAST_RUN_SHOW_RESULT);
  } else {
    run_driver_start(job.program, RUN_SHOW_RESULT);
  }
  for (int pauses = 0; pauses < 1000; ++pauses) {
    run_driver_pump();
    if (!run_state.paused || run_state.run_mode == RUN_IDLE) break;
    app_resume_run(run_driver_window());
  }
  startup_options.unattended = 0;
}

// Removed volume with the trapezoid weights of the grid (half a cell on the
// edges, a quarter in the corners), so that it compares with the box's.
double removed_volume() {
  const WorkGrid& g = work_grid;
  double sum = 0;
  for (int r = 0; r < g.ny; ++r) {
    const double wr = (r == 0 || r == g.ny - 1) ? 0.5 : 1.0;
    for (int c = 0; c < g.nx; ++c) {
      const double wc = (c == 0 || c == g.nx - 1) ? 0.5 : 1.0;
      sum += wr * wc * (g.top_z - work_layers.z[static_cast<int64_t>(r) * g.nx + c]);
    }
  }
  return sum * g.cell_area;
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Seconds of the interactive raster by workers, and of whole processes.
std::map<int, double>& interactive_times() {
  static std::map<int, double> t;
  return t;
}
std::map<std::string, double>& process_times() {
  static std::map<std::string, double> t;
  return t;
}

// Seconds of the single-worker run of each case, for the speed-up of 8.
std::map<std::string, double>& single_times() {
  static std::map<std::string, double> t;
  return t;
}

// The same for 8 workers.
std::map<std::string, double>& eight_times() {
  static std::map<std::string, double> t;
  return t;
}

void BM_Run(benchmark::State& state, const Job* job_ptr, double pitch, bool fast, int workers) {
  Folder& f = folder();
  (void)f;
  const Job& job = *job_ptr;
  double seconds = 0, volume = 0;
  int64_t nodes = 0, batches = 0, ahead = 0, move_batches = 0, moves_batched = 0, whole = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!run_driver_define_box(job.lo, job.hi, pitch, pitch)) {
      state.SkipWithError("the work could not be defined");
      return;
    }
    cut_pool.slices = workers;
    cut_pool.workers = workers - 1;
    const int64_t before = cut_nodes_visited, batches_before = cut_pool.batches_cut,
                  ahead_before = app_run_moves_read_ahead, move_batches_before = cut_pool.move_batches_cut,
                  moves_batched_before = cut_pool.moves_batched, whole_before = cut_lowest_moves;
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    run_job(job, fast);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    nodes = cut_nodes_visited - before;
    batches = cut_pool.batches_cut - batches_before;
    ahead = app_run_moves_read_ahead - ahead_before;
    move_batches = cut_pool.move_batches_cut - move_batches_before;
    moves_batched = cut_pool.moves_batched - moves_batched_before;
    whole = cut_lowest_moves - whole_before;
    volume = removed_volume();
    state.ResumeTiming();
  }
  const std::string key = job.name + (fast ? "/fast/" : "/step/") + std::to_string(pitch);
  if (workers == 1) single_times()[key] = seconds;
  if (workers == 8) eight_times()[key] = seconds;
  const WorkGrid& g = work_grid;
  state.counters["s"] = seconds;
  state.counters["nodes/s"] = seconds > 0 ? nodes / seconds : 0;
  state.counters["grid_MB"] = static_cast<double>(g.cell_count) * 13 / 1e6;  // heights, attributes, lines, screen points
  state.counters["peak_MB"] = peak_rss_kb() / 1024.0;
  state.counters["mm3"] = volume;
  // Batches of steps cut on the workers, and the moves read ahead into them.
  if (batches > 0) {
    state.counters["batches"] = static_cast<double>(batches);
    state.counters["ahead/batch"] = static_cast<double>(ahead) / static_cast<double>(batches);
  }
  // Batches of whole moves (the fast engine) and the moves they held.
  if (move_batches > 0) {
    state.counters["move_batches"] = static_cast<double>(move_batches);
    state.counters["moves/batch"] = static_cast<double>(moves_batched) / static_cast<double>(move_batches);
  }
  // Straight moves of the per-step engine cut whole.
  if (whole > 0) state.counters["whole_moves"] = static_cast<double>(whole);
  if (job.analytic > 0) state.counters["mm3_analytic"] = job.analytic;
  auto it = single_times().find(key);
  if (workers > 1 && it != single_times().end() && seconds > 0) state.counters["x_vs_1"] = it->second / seconds;
}

bool full_run = false;

// The raster's run in run mode 1, drawn on the headless window through the
// real paint path (view, positions, status line) on the real clock.
void BM_Interactive(benchmark::State& state, const Job* job, int workers) {
  Folder& f = folder();
  (void)f;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!run_driver_define_box(job->lo, job->hi, 0.05, 0.05)) {
      state.SkipWithError("the work could not be defined");
      return;
    }
    cut_pool.slices = workers;
    cut_pool.workers = workers - 1;
    const PlatWindow w = run_driver_window();
    view_centre_on_work_middle();
    view_fit_to_window();
    view_project_work_grid();
    redraw_flags.full_render = 1;
    plat_invalidate(w, nullptr);
    plat_update_window(w);
    plat_clock_use_real();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    run_driver_start(job->program, RUN_REAL);
    for (int pauses = 0; pauses < 1000 && run_state.paused && run_state.run_mode != RUN_IDLE; ++pauses) {
      app_resume_run(w);
      run_driver_pump();
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    plat_clock_use_virtual(100000);
    state.ResumeTiming();
  }
  state.counters["s"] = seconds;
  interactive_times()[workers] = seconds;
  const std::string key = job->name + "/step/" + std::to_string(0.05);
  const auto& t = workers == 1 ? single_times() : eight_times();
  auto it = t.find(key);
  if (it != t.end() && it->second > 0) state.counters["x_unattended"] = seconds / it->second;
}

// Whole processes of the program (built beside the benchmark): an unattended
// job (-X6, with f the fast engine) on a 100 x 100 box at the pitch in a
// folder of its own with the sample definitions and threadnc workers. A short
// job runs several times and reports the median (s) beside the fastest and
// slowest run: one process of 0.1 s on a busy machine says little.
void BM_Process(benchmark::State& state, const char* program, bool fast, int workers, const char* pitch) {
  Folder& f = folder();
  const fs::path dir = f.path / ("process_" + std::to_string(workers) + "_" + pitch);
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(fs::path(MILVEX_SOURCE_DIR) / "samples"))
    fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
  {
    std::ifstream in(dir / "milvex.ini");
    std::string ini, line;
    while (std::getline(in, line)) {
      if (line.rfind("PITCH(WORK)=", 0) == 0) line = std::string("PITCH(WORK)=") + pitch;
      else if (line.rfind("PITCH(MOVE)=", 0) == 0) line = std::string("PITCH(MOVE)=") + pitch;
      else if (line.rfind("threadnc=", 0) == 0) line = "threadnc=" + std::to_string(workers);
      ini += line + "\n";
    }
    std::ofstream(dir / "milvex.ini") << ini;
  }
  if (std::string(program) == "empty.nc") std::ofstream(dir / "empty.nc") << "%\nG0X0Y0Z10\nM30\n%\n";
  else fs::copy_file(f.path / program, dir / program, fs::copy_options::overwrite_existing);
  const std::string exe = MILVEX_PROGRAM, batch = fast ? "-X6f" : "-X6", box = "-D(100,100,0,0,0,-30)";
  std::vector<double> runs;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> env_s;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "DISPLAY=", 8) && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) && std::strncmp(*e, "QT_QPA_PLATFORM=", 16))
        env_s.push_back(*e);
    env_s.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> env;
    for (std::string& s : env_s) env.push_back(s.data());
    env.push_back(nullptr);
    std::string a0 = exe, a1 = batch, a2 = box, a3 = program;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    fs::current_path(dir, ec);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = -1;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, env.data());
    if (rc == 0) waitpid(pid, &status, 0);
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.PauseTiming();
    fs::current_path(here, ec);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the program failed");
    state.ResumeTiming();
  }
  std::sort(runs.begin(), runs.end());
  const double seconds = runs.empty() ? 0 : runs[runs.size() / 2];
  state.counters["s"] = seconds;
  if (runs.size() > 1) {
    state.counters["s_min"] = runs.front();
    state.counters["s_max"] = runs.back();
  }
  process_times()[std::string(program) + (fast ? "/fast/" : "/step/") + pitch + "/" + std::to_string(workers)] = seconds;
}

// The per-step engine on 8 workers with steps split from min_nodes nodes on:
// the first ten passes of the raster at pitch 0.05 (steps of about 7,000
// nodes), against the same run on 1 worker. The smallest threshold that
// still gains is the pool's default (CutPool.min_parallel_nodes).
void BM_Threshold(benchmark::State& state, const Job* job, int64_t min_nodes) {
  const int64_t saved = cut_pool.min_parallel_nodes;
  cut_pool.min_parallel_nodes = min_nodes;
  BM_Run(state, job, 0.05, false, min_nodes < 0 ? 1 : 8);
  cut_pool.min_parallel_nodes = saved;
}

// The fast engine likewise on the dome's first 25 passes at pitch 0.05
// (moves of 0.5 mm: boxes of about 16,000 nodes, most of them cut before),
// for CutPool.min_parallel_sweep_nodes.
void BM_SweepThreshold(benchmark::State& state, const Job* job, int64_t min_nodes) {
  const int64_t saved = cut_pool.min_parallel_sweep_nodes;
  cut_pool.min_parallel_sweep_nodes = min_nodes;
  BM_Run(state, job, 0.05, true, min_nodes < 0 ? 1 : 8);
  cut_pool.min_parallel_sweep_nodes = saved;
}

// Batches of steps of about batch_nodes nodes (CutPool.batch_nodes) on 8
// workers: the per-step engine on the raster's first ten passes and on the
// dome's first 25 passes at pitch 0.05 (0: single steps split over the pool).
void BM_Batch(benchmark::State& state, const Job* job, int64_t batch_nodes) {
  const int64_t saved = cut_pool.batch_nodes;
  cut_pool.batch_nodes = batch_nodes;
  BM_Run(state, job, 0.05, false, batch_nodes < 0 ? 1 : 8);
  cut_pool.batch_nodes = saved;
}

// Batches of whole moves of about sweep_nodes box nodes
// (CutPool.batch_sweep_nodes) on 8 workers: the fast engine on the dome's
// first 25 passes (0: each move split over the pool on its own).
void BM_MoveBatch(benchmark::State& state, const Job* job, double pitch, int64_t sweep_nodes) {
  const int64_t saved = cut_pool.batch_sweep_nodes;
  cut_pool.batch_sweep_nodes = sweep_nodes < 0 ? saved : sweep_nodes;
  BM_Run(state, job, pitch, true, sweep_nodes < 0 ? 1 : 8);
  cut_pool.batch_sweep_nodes = saved;
}

void register_all() {
  Folder& f = folder();
  const std::vector<double> pitches = full_run ? std::vector<double>{0.2, 0.1, 0.05} : std::vector<double>{0.2};
  for (const Job& job : f.jobs) {
    if (full_run && (job.name == "dome_strip" || job.name == "strip")) {
      for (int64_t n : {int64_t(-1), int64_t(0), int64_t(65536), int64_t(262144), int64_t(1) << 20,
                        int64_t(1) << 22}) {
        const std::string name = n < 0 ? "batch/" + job.name + "/step/0.05/workers:1"
                                       : "batch/" + job.name + "/step/0.05/nodes:" + std::to_string(n) + "/workers:8";
        benchmark::RegisterBenchmark(name.c_str(), BM_Batch, &job, n)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
    if (job.name == "dome_strip") {
      if (!full_run) continue;
      for (double p : {0.05, 0.02})
        for (int64_t n : {int64_t(-1), int64_t(0), int64_t(1) << 20, int64_t(1) << 22, int64_t(1) << 23,
                          int64_t(1) << 24, int64_t(1) << 26}) {
          char name[128];
          if (n < 0) std::snprintf(name, sizeof name, "movebatch/dome_strip/fast/%g/workers:1", p);
          else std::snprintf(name, sizeof name, "movebatch/dome_strip/fast/%g/nodes:%lld/workers:8", p, static_cast<long long>(n));
          benchmark::RegisterBenchmark(name, BM_MoveBatch, &job, p, n)
              ->Iterations(1)
              ->Unit(benchmark::kMillisecond)
              ->UseRealTime();
        }
      for (int64_t n : {int64_t(-1), int64_t(1) << 40, int64_t(262144), int64_t(65536), int64_t(16384),
                        int64_t(4096)}) {
        const std::string name = n < 0 ? "threshold/dome_strip/fast/0.05/workers:1"
                                       : "threshold/dome_strip/fast/0.05/from:" + std::to_string(n) + "/workers:8";
        benchmark::RegisterBenchmark(name.c_str(), BM_SweepThreshold, &job, n)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
      continue;
    }
    if (job.name == "strip") {
      if (!full_run) continue;
      for (int64_t n : {int64_t(-1), int64_t(1) << 40, int64_t(16384), int64_t(8192), int64_t(4096), int64_t(2048),
                        int64_t(1024), int64_t(256)}) {
        const std::string name = n < 0 ? "threshold/strip/step/0.05/workers:1"
                                       : "threshold/strip/step/0.05/from:" + std::to_string(n) + "/workers:8";
        benchmark::RegisterBenchmark(name.c_str(), BM_Threshold, &job, n)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
      continue;
    }
    if (job.name == "raster10") {
      // The ball 10 raster at pitch 0.02: long moves of 2.5 million box nodes each.
      if (!full_run) continue;
      for (int w : {1, 4, 8}) {
        const std::string name = "run/raster10/fast/0.02/workers:" + std::to_string(w);
        benchmark::RegisterBenchmark(name.c_str(), BM_Run, &job, 0.02, true, w)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
      continue;
    }
    // The brief run keeps to the sample programs and the raster.
    if (!full_run && job.name == "dome") continue;
    std::vector<double> ps = pitches;
    if (full_run && (job.name == "dome" || job.name == "radius")) ps.push_back(0.02);
    for (double p : ps) {
      for (bool fast : {false, true}) {
        // The dome on the fast engine also on 4 workers, for machines with fewer cores.
        for (int w : {1, 4, 8}) {
          if (w == 4 && !(fast && job.name == "dome")) continue;
          // The RADIUS raster at 0.02 on 8 workers only (some minutes on one).
          if (w == 1 && p < 0.05 && job.name == "radius") continue;
          char name[128];
          std::snprintf(name, sizeof name, "run/%s/%s/%g/workers:%d", job.name.c_str(), fast ? "fast" : "step", p, w);
          benchmark::RegisterBenchmark(name, BM_Run, &job, p, fast, w)
              ->Iterations(1)
              ->Unit(benchmark::kMillisecond)
              ->UseRealTime();
        }
      }
    }
    if (full_run && job.name == "raster") {
      for (int w : {1, 8}) {
        const std::string name = "interactive/raster/step/0.05/workers:" + std::to_string(w);
        benchmark::RegisterBenchmark(name.c_str(), BM_Interactive, &job, w)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
  if (!full_run) return;
  struct ProcessCase {
    const char* name;
    const char* program;
    bool fast;
    int runs;
    const char* pitch;
  };
  // The fast engine's goals seen from outside: the dome and the ball 10
  // raster at pitch 0.02 as whole processes.
  for (const ProcessCase& c :
       {ProcessCase{"empty", "empty.nc", false, 9, "0.05"}, ProcessCase{"raster/fast", "raster.nc", true, 9, "0.05"},
        ProcessCase{"raster/step", "raster.nc", false, 1, "0.05"}, ProcessCase{"dome/fast", "dome.nc", true, 3, "0.02"},
        ProcessCase{"raster10/fast", "raster10.nc", true, 5, "0.02"}}) {
    for (int w : {1, 8}) {
      const std::string name = std::string("process/") + c.name + "/" + c.pitch + "/workers:" + std::to_string(w);
      benchmark::RegisterBenchmark(name.c_str(), BM_Process, c.program, c.fast, w, c.pitch)
          ->Iterations(c.runs)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
}

// The goals on 8 workers beside the 1-worker figures of this sitting (on
// stderr, so that a machine-readable report on stdout stays whole).
void print_goals() {
  auto p = [](const std::string& k, const std::map<std::string, double>& t) {
    auto it = t.find(k);
    return it == t.end() ? -1.0 : it->second;
  };
  std::fprintf(stderr, "\ngoals (8 workers; the 1-worker figure of this sitting beside it; - not run)\n");
  struct Goal {
    const char* job;
    double max_s, min_speedup;
  };
  const Goal goals[] = {{"dome/fast/0.050000", 0, 5},   {"dome/fast/0.020000", 1.5, 5}, {"dome/step/0.050000", 5, 5},
                        {"raster/step/0.050000", 0.8, 5}, {"raster/fast/0.050000", 0, 0},
                        {"raster10/fast/0.020000", 0, 4},
                        {"radius/step/0.050000", 0, 0},   {"radius/fast/0.050000", 0, 0},
                        {"dome/step/0.020000", 6, 4},     {"radius/step/0.020000", 15, 0},
                        {"radius/fast/0.020000", 15, 0}};
  for (const Goal& g : goals) {
    const double s1 = p(g.job, single_times()), s8 = p(g.job, eight_times());
    if (s1 < 0 && s8 < 0) continue;
    std::fprintf(stderr, "  %-22s 8 workers %8.3f s", g.job, s8);
    if (g.max_s > 0) std::fprintf(stderr, " (goal <= %.2f s: %s)", g.max_s, s8 >= 0 && s8 <= g.max_s ? "met" : "not met");
    if (s1 >= 0) std::fprintf(stderr, "   1 worker %8.3f s", s1);
    else std::fprintf(stderr, "   1 worker        - (not run)");
    if (s1 > 0 && s8 > 0) {
      std::fprintf(stderr, "   speed-up %5.2f", s1 / s8);
      if (g.min_speedup > 0) std::fprintf(stderr, " (goal >= %.0f: %s)", g.min_speedup, s1 / s8 >= g.min_speedup ? "met" : "not met");
    }
    std::fprintf(stderr, "\n");
  }
  const std::string raster = "raster/step/0.050000";
  for (int w : {8, 1}) {
    auto it = interactive_times().find(w);
    const double u = p(raster, w == 8 ? eight_times() : single_times());
    if (it == interactive_times().end() || u <= 0) continue;
    std::fprintf(stderr, "  interactive raster, run mode 1, %d worker%s: %.3f s, %.2f x its unattended %.3f s (goal <= 1.3: %s)\n", w,
                w == 1 ? "" : "s", it->second, it->second / u, u, it->second / u <= 1.3 ? "met" : "not met");
  }
  // The whole process: the fast engine on 8 workers at least 4 times as fast
  // as on 1 where a speed-up is asked for.
  const Goal process_goals[] = {{"empty.nc/step/0.05/", 0.1, 0},  {"raster.nc/fast/0.05/", 0.15, 0},
                                {"raster.nc/step/0.05/", 0, 0},   {"dome.nc/fast/0.02/", 1.5, 4},
                                {"raster10.nc/fast/0.02/", 0, 4}};
  for (const Goal& g : process_goals) {
    const std::string k = g.job;
    const double s8 = p(k + "8", process_times()), s1 = p(k + "1", process_times());
    if (s8 < 0) continue;
    std::fprintf(stderr, "  whole process %-22s 8 workers %6.3f s", g.job, s8);
    if (g.max_s > 0) std::fprintf(stderr, " (goal <= %.2f s: %s)", g.max_s, s8 <= g.max_s ? "met" : "not met");
    std::fprintf(stderr, "   1 worker %6.3f s", s1);
    if (s1 > 0 && s8 > 0 && g.min_speedup > 0)
      std::fprintf(stderr, "   speed-up %5.2f (goal >= %.0f: %s)", s1 / s8, g.min_speedup, s1 / s8 >= g.min_speedup ? "met" : "not met");
    std::fprintf(stderr, "\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--full") == 0) {
      full_run = true;
      continue;
    }
    args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  headless_reset();
  register_all();
  benchmark::RunSpecifiedBenchmarks();
  if (full_run) print_goals();
  benchmark::Shutdown();
  run_driver_release();
  std::error_code ec;
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(folder().path, ec);
  return 0;
}
