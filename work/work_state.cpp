// Grid state around edits and runs: automatic pitch choice, new-block
// initialisation, layer clears, the one-level undo copy, thinning and the
// clamp to the work bottom.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "config/settings.h"
#include "config/state.h"
#include "platform/numbers.h"
#include "platform/system.h"
#include "work/cut.h"
#include "work/work.h"

void work_update_derived() {
  WorkGrid& g = work_grid;
  g.last_col = g.nx - 1;
  g.last_row = g.ny - 1;
  g.cell_count = static_cast<int64_t>(g.nx) * g.ny;
  g.cell_area = g.pitch * g.pitch;
}

// Node count along one side of the box for pitch p, at least 2. Computed in
// double and capped so that a tiny pitch on a large box cannot wrap.
static int64_t nodes_along(double extent, double p) {
  double n = std::trunc(extent / p + 1.5);
  if (!(n >= 2)) return 2;  // also catches NaN
  if (n > 3.0e9) return static_cast<int64_t>(3.0e9);  // the product of two stays within 64 bits
  return static_cast<int64_t>(n);
}

bool work_pitch_leaves_two_cells(double width_x, double width_y, double pitch, std::string* refusal) {
  const double shorter = width_x > 0 && width_y > 0 ? std::min(width_x, width_y) : std::max(width_x, width_y);
  if (!(shorter > 0) || shorter / pitch >= 2) return true;
  *refusal = plat_format(app_text("The pitch (%g mm) leaves fewer than two cells along the work's shorter side (%g mm).",
                                  "精度(%g mm)では被切削材の短い辺(%g mm)に2セル以上取れません。"),
                         pitch, shorter);
  return false;
}

void work_choose_pitch() {
  PitchSettings& s = pitch_settings;
  const WorkGrid& g = work_grid;
  if (s.auto_pitch == 1) {
    int count = std::clamp(s.candidate_count, 0, WORK_PITCH_CANDIDATES);
    for (int i = 0; i < count; ++i) {
      double p = s.candidates[i];
      if (!(p > 0)) continue;
      int64_t nx = nodes_along(g.box_max[0] - g.box_min[0], p);
      int64_t ny = nodes_along(g.box_max[1] - g.box_min[1], p);
      if (nx * ny <= static_cast<int64_t>(s.cell_limit)) {
        s.edit_pitch = p;
        break;
      }
    }
    if (s.minimum_pitch > 0 && s.edit_pitch <= s.minimum_pitch) s.edit_pitch = s.minimum_pitch;
  }
  work_grid.pitch = s.edit_pitch;
  if (s.auto_move_step == 1) s.move_step = s.move_step_factor * s.edit_pitch;
}

void work_init_new_grid() {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  if (g.state == WORK_NONE) {
    float top = static_cast<float>(g.top_z);
    if (l.z) std::fill(l.z, l.z + g.cell_count, top);
    g.min_z = g.bottom_z;
    g.state = l.shared ? WORK_CHANGED : WORK_BLOCK;
  }
  l.node_buffers_zeroed = 0;
  g.watched_node = g.cell_count + 1;
  // The view: centre on the middle of the work, eye far enough to see it whole.
  double cx = (g.max_x - g.origin_x) / 2, cy = (g.max_y - g.origin_y) / 2;
  double eye = std::max({20 * cx, 20 * cy, 300.0, 10 * (g.top_z - g.min_z)});
  if (work_view_hooks.centre_on_work) work_view_hooks.centre_on_work(eye);
  if (work_view_hooks.set_discoloration)
    work_view_hooks.set_discoloration(g.bottom_z, g.bottom_z + (g.top_z - g.bottom_z) * 2 / 3);
}

void work_clear_line_layer() {
  if (work_layers.line && work_grid.cell_count > 0)
    std::memset(work_layers.line, 0, sizeof(int32_t) * static_cast<size_t>(work_grid.cell_count));
}

void work_clear_attr_layers() {
  size_t n = work_grid.cell_count > 0 ? static_cast<size_t>(work_grid.cell_count) : 0;
  if (work_layers.attr_main) std::memset(work_layers.attr_main, 0, n);
  if (work_layers.keep_backup && work_layers.attr_backup) std::memset(work_layers.attr_backup, 0, n);
}

// The buffer pair that is not current.
static void other_pair(float** z, uint8_t** attr) {
  WorkLayers& l = work_layers;
  bool main_current = l.z == l.z_main;
  *z = main_current ? l.z_backup : l.z_main;
  *attr = main_current ? l.attr_backup : l.attr_main;
}

// The undo copy's record of the grid (everything but the two layers).
static void save_backup_record() {
  const WorkGrid& g = work_grid;
  WorkBackup& b = work_backup;
  b.penki_state = g.penki_state;
  b.max_x = g.max_x;
  b.max_y = g.max_y;
  b.top_z = g.top_z;
  std::memcpy(b.control_point, cut_move_info.control_point, sizeof b.control_point);
  b.origin_x = g.origin_x;
  b.origin_y = g.origin_y;
  b.bottom_z = g.bottom_z;
  b.state = g.state;
  b.nx = g.nx;
  std::memcpy(b.work_offset, work_placement.work_offset, sizeof b.work_offset);
  b.ny = g.ny;
  b.pitch = g.pitch;
}

void work_save_backup() {
  WorkLayers& l = work_layers;
  const WorkGrid& g = work_grid;
  if (!l.keep_backup || !l.z_backup || !l.attr_backup || !l.z) return;
  save_backup_record();
  float* z;
  uint8_t* attr;
  other_pair(&z, &attr);
  size_t n = static_cast<size_t>(std::max<int64_t>(g.cell_count, 0));
  plat_copy_large(z, l.z, sizeof(float) * n);
  plat_copy_large(attr, l.attr, n);
}

void work_init_new_block() {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  const float top = static_cast<float>(g.top_z);
  uint32_t top_bits = 0;
  std::memcpy(&top_bits, &top, sizeof top);
  // Fresh buffers already hold the block when its top is +0.0 (all zero bits).
  const bool zeroed = l.node_buffers_zeroed && plat_large_pages_huge() && g.state == WORK_NONE && l.z == l.z_main;
  if (zeroed && top_bits == 0) {
    g.min_z = g.bottom_z;
    g.state = WORK_BLOCK;
    work_init_new_grid();
    // The undo pair is as fresh as the current one: the same bytes.
    if (l.keep_backup && l.z_backup && l.attr_backup) save_backup_record();
    return;
  }
  work_init_new_grid();
  if (!zeroed) {
    work_clear_line_layer();
    work_clear_attr_layers();
  }
  work_save_backup();
}

void work_swap_backup() {
  WorkLayers& l = work_layers;
  WorkGrid& g = work_grid;
  if (!l.keep_backup || !l.z_backup || !l.attr_backup || !l.z) return;
  WorkBackup& b = work_backup;
  int32_t old_nx = g.nx, old_ny = g.ny;
  double old_ox = g.origin_x, old_oy = g.origin_y;
  std::swap(b.penki_state, g.penki_state);
  std::swap(b.max_x, g.max_x);
  std::swap(b.max_y, g.max_y);
  std::swap(b.top_z, g.top_z);
  for (int i = 0; i < 3; ++i) std::swap(b.control_point[i], cut_move_info.control_point[i]);
  std::swap(b.origin_x, g.origin_x);
  std::swap(b.origin_y, g.origin_y);
  std::swap(b.bottom_z, g.bottom_z);
  std::swap(b.state, g.state);
  std::swap(b.nx, g.nx);
  for (int i = 0; i < 3; ++i) std::swap(b.work_offset[i], work_placement.work_offset[i]);
  std::swap(b.ny, g.ny);
  std::swap(b.pitch, g.pitch);
  g.min_z = g.bottom_z;
  work_update_derived();
  // The coordinate table follows the restored pitch (sized for the capacity).
  if (g.coord) {
    int32_t m = std::max(g.nx, g.ny);
    for (int32_t i = 0; i < m; ++i) g.coord[i] = i * g.pitch;
  }
  if ((g.nx != old_nx || g.ny != old_ny) && work_view_hooks.grid_size_changed)
    work_view_hooks.grid_size_changed(g.origin_x - old_ox, g.origin_y - old_oy);
  float* z;
  uint8_t* attr;
  other_pair(&z, &attr);
  l.z = z;
  l.attr = attr;
  work_clear_line_layer();
}

void work_thin_grid_by(int a, int add_last_col, int add_last_row) {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  if (a < 1 || !l.z || g.nx < 1 || g.ny < 1) return;
  g.pitch = a * g.pitch;
  int32_t nx2 = g.last_col / a + 1;
  if (g.last_col % a != 0 && add_last_col) ++nx2;
  int32_t ny2 = g.last_row / a + 1;
  if (g.last_row % a != 0 && add_last_row) ++ny2;
  // Front to back: every target index is at or before its source, so the
  // compaction is safe in place.
  for (int32_t i = 0; i < ny2; ++i) {
    int64_t src_row = std::min<int64_t>(static_cast<int64_t>(a) * i, g.last_row);
    for (int32_t j = 0; j < nx2; ++j) {
      int64_t src_col = std::min<int64_t>(static_cast<int64_t>(a) * j, g.last_col);
      int64_t src = src_row * g.nx + src_col;
      int64_t dst = static_cast<int64_t>(i) * nx2 + j;
      l.z[dst] = l.z[src];
      l.attr[dst] = l.attr[src];
      if (l.line) l.line[dst] = l.line[src];
    }
  }
  g.nx = nx2;
  g.ny = ny2;
  g.max_x = g.origin_x + (g.nx - 1) * g.pitch;
  g.max_y = g.origin_y + (g.ny - 1) * g.pitch;
}

void work_thin_grid() {
  const DefineSettings& d = define_settings;
  work_thin_grid_by(d.thin_count, d.thin_add_edge[0], d.thin_add_edge[1]);
}

void work_clamp_to_bottom() {
  WorkGrid& g = work_grid;
  float* z = work_layers.z;
  if (!z) return;
  float bottom = static_cast<float>(g.bottom_z);
  for (int64_t i = 0; i < g.cell_count; ++i) z[i] = std::max(z[i], bottom);
}
