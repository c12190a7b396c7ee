// The cutting path of a whole run: an NC program stepped as the NC targets
// step it (under the sample controller in one dialect, FUZZ_DIALECT), with the
// sample tool table and machine, and every executed move cut by both engines
// into a small block work of 64 x 64 nodes at a coarse pitch:
//  - the per-step engine on the main height and attribute buffers: the move
//    in steps of the move step, each through cut_step_move;
//  - the fast engine on the second pair: a move of a shape the swept kernel
//    knows whole through cut_sweep_move, any other (and an arc the kernel
//    hands back) stepped as above, with the fast engine's flag set.
// The tool follows the program's tool changes. An input takes at most
// FUZZ_CUT_BLOCKS block steps and FUZZ_CUT_STEPS kernel calls per engine, at a
// move step of a few nodes; a move of more steps than are left is cut end to
// end in fewer, longer steps, so a huge move costs no more than a short one. A
// point-list curve is walked at the move step, each step cut by the per-step
// kernel into both pairs. The programs are kept to FUZZ_MAX_LEN bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/machine.h"
#include "config/settings.h"
#include "config/state.h"
#include "config/tooltable.h"
#include "fuzz/fuzz_nc_util.h"
#include "tests/nc/step_trace.h"
#include "work/current_tool.h"
#include "work/cut.h"

namespace {

// An input's work: the engines' kernel calls, then the interpreter's blocks,
// take most of an execution; these bounds keep one under half a millisecond.
// A longer program mostly takes the kernel paths of its first moves again: a
// two-minute run from the seeds reached as many edges with 30 kernel calls an
// engine as with 50, at half as many executions again a second.
constexpr long FUZZ_CUT_BLOCKS = 250;
constexpr int FUZZ_CUT_STEPS = 30;  // per engine
constexpr int kNodes = 64;
constexpr double kPitch = 1.6;
constexpr double kMin[3] = {-10, -10, -30};  // the block: 100.8 x 100.8 x 30 mm, top at Z0
// Moves with a point farther out than this are not cut (the interpreter
// still runs them): a bound far beyond any real machine, so that moves to
// huge coordinates and depths reach the kernels and their clamps.
constexpr double kReach = 1e300;

struct CutBudget {
  int steps_left[2] = {FUZZ_CUT_STEPS, FUZZ_CUT_STEPS};  // per-step engine, fast engine
  int tool = -1;                                        // the pocket made current
};

// Makes the tool current that the program changed to, when it is defined.
void follow_tool_change(CutBudget& b) {
  const int t = nc_block_state.tool_no;
  if (t <= 0 || t == b.tool || t >= static_cast<int>(tool_table.tool.size()) || tool_table.tool[t].defined != 1) return;
  b.tool = t;
  current_tool.number = t;
  cut_select_tool(t, 0, work_grid.pitch);
}

bool move_is_arc() { return nc_block_state.motion == NC_ARC_CW || nc_block_state.motion == NC_ARC_CCW; }

// Length of the move as the engines measure it.
double move_length() {
  const NcMove& mv = nc_move;
  if (move_is_arc()) {
    const double d = nc_transform_state.rotation_state == 2 ? mv.helix_lift : mv.move_delta[nc_modal_state.plane_axes[2]];
    return std::sqrt(d * d + mv.arc_length * mv.arc_length);
  }
  return std::sqrt(mv.move_delta[0] * mv.move_delta[0] + mv.move_delta[1] * mv.move_delta[1] +
                   mv.move_delta[2] * mv.move_delta[2]);
}

// The control point after step i of n: along the line, or round the arc in
// its plane (a tilted arc along its chord).
void step_point(int i, int n, double p[3]) {
  const NcMove& mv = nc_move;
  const double t = static_cast<double>(i) / n;
  for (int k = 0; k < 3; ++k) p[k] = i == n ? mv.move_end[k] : mv.move_start[k] + t * mv.move_delta[k];
  if (i == n || !move_is_arc() || nc_transform_state.rotation_state == 2) return;
  const int a = nc_modal_state.plane_axes[0], b = nc_modal_state.plane_axes[1];
  const double angle = (nc_block_state.motion == NC_ARC_CW ? -t : t) * mv.arc_sweep;
  const double radius = (1 - t) * mv.arc_start_radius + t * mv.arc_end_radius;
  const double* d = mv.arc_start_dir;
  p[a] = mv.move_centre[a] + radius * (std::cos(angle) * d[a] - std::sin(angle) * d[b]);
  p[b] = mv.move_centre[b] + radius * (std::cos(angle) * d[b] + std::sin(angle) * d[a]);
}

void set_control_point(const double p[3]) {
  for (int k = 0; k < 3; ++k) run_state.control_point[k] = cut_move_info.control_point[k] = p[k];
}

// Cuts the current move in steps into the buffer pair (z, attr): one per
// move step, at most the steps left.
void step_move(int& steps_left, float* z, uint8_t* attr) {
  const double length = move_length();
  if (!(length >= controller_def.increment_tolerance) || !std::isfinite(length) || steps_left <= 0) return;
  const double per_step = std::ceil(length / pitch_settings.move_step);
  const int n = per_step >= steps_left ? steps_left : std::max(1, static_cast<int>(per_step));
  steps_left -= n;
  const int* ax = nc_modal_state.plane_axes;
  double inc[3];
  for (int k = 0; k < 3; ++k) inc[k] = nc_move.move_delta[k] / n;
  const WorkGrid& g = work_grid;
  for (int i = 1; i <= n; ++i) {
    double p[3];
    step_point(i, n, p);
    set_control_point(p);
    run_state.step_position[0] = p[0] - g.origin_x;
    run_state.step_position[1] = p[1] - g.origin_y;
    run_state.step_position[2] = p[2];
    cut_step_move(z, attr, work_layers.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch, g.cell_area,
                  RUN_SHOW_RESULT, 0, inc[ax[0]], inc[ax[1]], inc[ax[2]]);
  }
}

void sweep_move(int& steps_left, float* z, uint8_t* attr) {
  const WorkGrid& g = work_grid;
  const double length = move_length();
  if (!(length >= controller_def.increment_tolerance) || !std::isfinite(length)) return;
  int32_t swept = -1;
  if (nc_move_sweepable() && steps_left > 0) {
    --steps_left;
    set_control_point(nc_move.move_end);
    swept = cut_sweep_move(z, attr, work_layers.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch, RUN_SHOW_RESULT);
    nc_take_swept_arc_sign();
  }
  if (swept < 0) step_move(steps_left, z, attr);
}

bool within_reach() {
  const NcMove& mv = nc_move;
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(mv.move_start[k]) <= kReach && std::fabs(mv.move_end[k]) <= kReach &&
          (!move_is_arc() || std::fabs(mv.move_centre[k]) <= kReach)))
      return false;
  return true;
}

// Each executed move, cut by both engines; false once the kernel calls are spent.
bool cut_move(void* context) {
  CutBudget& b = *static_cast<CutBudget*>(context);
  follow_tool_change(b);
  if (nc_block_state.motion > NC_ARC_CCW || !within_reach()) return true;
  const NcMove& mv = nc_move;
  run_state.pure_z = !move_is_arc() && mv.move_delta[0] == 0 && mv.move_delta[1] == 0;
  std::memcpy(run_state.previous_point, mv.move_start, sizeof run_state.previous_point);
  nc_fill_cut_move_info();
  WorkLayers& L = work_layers;
  step_move(b.steps_left[0], L.z_main, L.attr_main);
  run_state.fast_engine = 1;
  sweep_move(b.steps_left[1], L.z_backup, L.attr_backup);
  run_state.fast_engine = 0;
  return b.steps_left[0] > 0 || b.steps_left[1] > 0;
}

// One step of a point-list curve (nc_move from move_start to move_end), cut
// as the run cuts it: by the per-step kernel, into both buffer pairs while
// the fast engine's calls last.
void cut_curve_step(void* context) {
  CutBudget& b = *static_cast<CutBudget*>(context);
  const NcMove& mv = nc_move;
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(mv.move_start[k]) <= kReach && std::fabs(mv.move_end[k]) <= kReach)) return;
  const WorkGrid& g = work_grid;
  WorkLayers& L = work_layers;
  std::memcpy(run_state.previous_point, mv.move_start, sizeof run_state.previous_point);
  set_control_point(mv.move_end);
  double d[3];
  for (int k = 0; k < 3; ++k) d[k] = mv.move_end[k] - mv.move_start[k];
  run_state.step_position[0] = mv.move_end[0] - g.origin_x;
  run_state.step_position[1] = mv.move_end[1] - g.origin_y;
  run_state.step_position[2] = mv.move_end[2];
  const int* ax = nc_modal_state.plane_axes;
  cut_step_move(L.z_main, L.attr_main, L.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch, g.cell_area,
                RUN_SHOW_RESULT, 0, d[ax[0]], d[ax[1]], d[ax[2]]);
  if (b.steps_left[1] <= 0) return;
  --b.steps_left[1];
  run_state.fast_engine = 1;
  cut_step_move(L.z_backup, L.attr_backup, L.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch, g.cell_area,
                RUN_SHOW_RESULT, 0, d[ax[0]], d[ax[1]], d[ax[2]]);
  run_state.fast_engine = 0;
}

// A point-list block: its curve walked at the move step, each step cut; the
// per-step engine's calls bound the walk.
bool cut_point_list(void* context) {
  CutBudget& b = *static_cast<CutBudget*>(context);
  follow_tool_change(b);
  nc_fill_cut_move_info();
  fuzz_walk_point_list(pitch_settings.move_step, &b.steps_left[0], cut_curve_step, &b);
  return b.steps_left[0] > 0 || b.steps_left[1] > 0;
}

// The block work, allocated once: both buffer pairs and the line layer.
void define_block() {
  WorkGrid& g = work_grid;
  work_layers.keep_backup = 1;
  work_layers.keep_lines = 1;
  g.pitch = kPitch;
  g.nx = g.ny = kNodes;
  g.origin_x = kMin[0];
  g.origin_y = kMin[1];
  g.max_x = kMin[0] + (kNodes - 1) * kPitch;
  g.max_y = kMin[1] + (kNodes - 1) * kPitch;
  for (int k = 0; k < 3; ++k) g.box_min[k] = kMin[k];
  g.box_max[0] = g.max_x;
  g.box_max[1] = g.max_y;
  g.box_max[2] = 0;
  g.top_z = 0;
  g.bottom_z = kMin[2];
  g.state = WORK_NONE;
  if (!work_alloc_grids(1) || !work_layers.z_backup || !work_layers.line) abort();
  work_layers.allocated = 1;
  work_update_derived();
  pitch_settings.move_step = 3 * kPitch;
}

// The heights of the uncut block, made once: each input copies them (a copy
// is one call, where a fill is a loop that the coverage instrumentation of
// this file would count node by node).
std::vector<float> uncut_heights;

// A fresh block for each input.
void renew_block() {
  const WorkGrid& g = work_grid;
  WorkLayers& L = work_layers;
  if (uncut_heights.empty()) uncut_heights.assign(static_cast<size_t>(g.cell_count), static_cast<float>(g.top_z));
  const size_t bytes = uncut_heights.size() * sizeof(float);
  std::memcpy(L.z_main, uncut_heights.data(), bytes);
  std::memcpy(L.z_backup, uncut_heights.data(), bytes);
  L.z = L.z_main;
  L.attr = L.attr_main;
  work_clear_attr_layers();
  work_clear_line_layer();
  work_grid.state = WORK_BLOCK;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_default_dict(argc, argv, FUZZ_DIALECT_DICT);
  fuzz_default_max_len(argc, argv, FUZZ_MAX_LEN);
  fuzz_init(argc, argv, 200);
  definition_files.ttl.path = fuzz_source_path("samples/atc.ttl");
  cfg_read_ttl();
  cut_apply_tool_table();
  definition_files.mtl.path = fuzz_source_path("samples/brask.mtl");
  cfg_read_mtl();
  cut_apply_machine();
  fuzz_load_controller();
  define_block();
  cut_alloc_worker_tables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_next_input();
  fuzz_restore_controller();
  renew_block();
  run_state = RunState{};
  run_state.run_mode = RUN_SHOW_RESULT;
  CutBudget budget;
  current_tool.number = 1;
  cut_select_tool(1, 0, work_grid.pitch);
  budget.tool = 1;
  cut_compute_clearance_radii();
  fuzz_write_program(data, size);
  const TraceResult& r = fuzz_trace_run(FUZZ_CUT_BLOCKS, cut_move, &budget, cut_point_list);
  // MILVEX_FUZZ_CUT_REPORT=1: what each input cut (replay a corpus with
  // -runs=0 to see that the engines are reached).
  static const bool report = getenv("MILVEX_FUZZ_CUT_REPORT") != nullptr;
  if (report) {
    const WorkLayers& L = work_layers;
    int64_t stepped = 0, swept = 0;
    for (int64_t i = 0; i < work_grid.cell_count; ++i) {
      stepped += L.z_main[i] < work_grid.top_z;
      swept += L.z_backup[i] < work_grid.top_z;
    }
    fprintf(stderr, "CUT size %zu moves %zu kernel calls %d, %d nodes cut: per-step %lld, fast %lld\n", size,
            r.moves.size(), FUZZ_CUT_STEPS - budget.steps_left[0], FUZZ_CUT_STEPS - budget.steps_left[1],
            static_cast<long long>(stepped), static_cast<long long>(swept));
  }
  return 0;
}
