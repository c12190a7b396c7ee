// Grid edits of the work commands: the XYZ cut, the crop to an XY rectangle,
// rotation and mirror about the coordinate origin, the move, and the
// turn-over of a reversed load; and the choice of an operation's source.
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "work/grid_edit.h"
#include "work/work.h"

int32_t rotate_mirror_mode = ROTATE_NONE;
XyzCutSettings xyz_cut_settings;

namespace {

bool grid_ready() {
  const WorkGrid& g = work_grid;
  return work_layers.z && work_layers.attr && g.nx > 0 && g.ny > 0 && g.cell_count > 0;
}

bool holds_material(float z) { return z > WORK_EMPTY_HEIGHT; }

// Highest height of the nodes that hold material; false when none does.
bool highest_height(const float* z, int64_t n, float* hi) {
  bool any = false;
  for (int64_t i = 0; i < n; ++i) {
    if (!holds_material(z[i])) continue;
    *hi = any ? std::max(*hi, z[i]) : z[i];
    any = true;
  }
  return any;
}

// The grid's extent after nx, ny or the origin changed.
void set_extent_from_origin() {
  WorkGrid& g = work_grid;
  g.max_x = g.origin_x + g.last_col * g.pitch;
  g.max_y = g.origin_y + g.last_row * g.pitch;
  g.box_min[0] = g.origin_x;
  g.box_min[1] = g.origin_y;
  g.box_max[0] = g.max_x;
  g.box_max[1] = g.max_y;
}

// Node index of a model coordinate for the crop, limited to 0 .. last.
int32_t crop_index(double v, double origin, double pitch, int32_t last) {
  double i = std::trunc((v - origin) / pitch + 0.1);
  if (!(i > 0)) return 0;  // also NaN
  return i >= last ? last : static_cast<int32_t>(i);
}

// Widens lo .. hi to at least two nodes when the side has them.
void at_least_two(int32_t* lo, int32_t* hi, int32_t last) {
  if (*lo > *hi) std::swap(*lo, *hi);
  if (*hi > *lo || last < 1) return;
  if (*hi < last) ++*hi;
  else --*lo;
}

}  // namespace

// ---- Source of an operation ----------------------------------------------------------

bool work_has_backup_pair() {
  const WorkLayers& l = work_layers;
  return l.keep_backup && l.z_backup && l.attr_backup && l.z_main && l.attr_main;
}

float* work_undo_heights() {
  const WorkLayers& l = work_layers;
  if (!work_has_backup_pair()) return nullptr;
  return l.z == l.z_main ? l.z_backup : l.z_main;
}

uint8_t* work_undo_attr() {
  const WorkLayers& l = work_layers;
  if (!work_has_backup_pair()) return nullptr;
  return l.attr == l.attr_main ? l.attr_backup : l.attr_main;
}

int work_edit_source(WorkEditSource* src, int with_attr) {
  if (work_has_backup_pair()) {
    src->z = work_undo_heights();
    src->attr = work_undo_attr();
    return 1;
  }
  const int64_t n = std::max<int64_t>(work_grid.cell_count, 0);
  try {
    src->z_copy.assign(work_layers.z, work_layers.z + n);
    if (with_attr) src->attr_copy.assign(work_layers.attr, work_layers.attr + n);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  src->z = src->z_copy.data();
  src->attr = with_attr ? src->attr_copy.data() : nullptr;
  return 1;
}

// ---- XYZ cut and crop ---------------------------------------------------------------------

void work_clip_heights() {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  const XyzCutSettings& s = xyz_cut_settings;
  if (!grid_ready()) return;
  const float z_max = s.z_max, z_min = s.z_min;
  const float bottom = static_cast<float>(g.bottom_z);
  bool any_unchanged = false;
  for (int64_t i = 0; i < g.cell_count; ++i) {
    const float z = l.z[i];
    float to = z;
    if (s.cut_part_to_bottom ? z >= z_max : z > z_max) to = s.cut_part_to_bottom ? bottom : z_max;
    else if (z < z_min || (s.bottom_part_to_minimum && z == bottom)) to = z_min;
    if (to == z) {
      any_unchanged = true;
      continue;
    }
    l.z[i] = to;
    l.attr[i] = 0;
    if (l.line) l.line[i] = 0;
    if (g.penki_state == 1) g.penki_state = 2;
  }
  if (!any_unchanged) g.penki_state = 0;
  g.top_z = z_max;
  g.min_z = g.bottom_z = z_min;
}

void work_crop(double x_min, double y_min, double x_max, double y_max) {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  if (!grid_ready() || !(g.pitch > 0)) return;
  int32_t c0 = crop_index(std::min(x_min, x_max), g.origin_x, g.pitch, g.last_col);
  int32_t c1 = crop_index(std::max(x_min, x_max), g.origin_x, g.pitch, g.last_col);
  int32_t r0 = crop_index(std::min(y_min, y_max), g.origin_y, g.pitch, g.last_row);
  int32_t r1 = crop_index(std::max(y_min, y_max), g.origin_y, g.pitch, g.last_row);
  at_least_two(&c0, &c1, g.last_col);
  at_least_two(&r0, &r1, g.last_row);
  // Heights and marks from the undo copy, or in place; line numbers in place.
  // Every target index is at or before its source, so front to back is safe.
  const float* src_z = work_has_backup_pair() ? work_undo_heights() : l.z;
  const uint8_t* src_attr = work_has_backup_pair() ? work_undo_attr() : l.attr;
  const int64_t old_nx = g.nx;
  const int32_t nx = c1 - c0 + 1, ny = r1 - r0 + 1;
  for (int64_t i = 0; i < ny; ++i) {
    for (int64_t j = 0; j < nx; ++j) {
      const int64_t to = i * nx + j, from = (r0 + i) * old_nx + c0 + j;
      l.z[to] = src_z[from];
      l.attr[to] = src_attr[from];
      if (l.line) l.line[to] = l.line[from];
    }
  }
  const bool resized = nx != g.nx || ny != g.ny;
  // The origin moves to the first kept node (the rectangle's corner when it
  // lies on the nodes, as the dialog snaps it).
  const double shift_x = c0 * g.pitch, shift_y = r0 * g.pitch;
  g.origin_x += shift_x;
  g.origin_y += shift_y;
  g.nx = nx;
  g.ny = ny;
  work_update_derived();
  set_extent_from_origin();
  g.watched_node = g.cell_count + 1;  // the picked node's index no longer names it
  float hi;
  if (highest_height(l.z, g.cell_count, &hi)) g.top_z = hi;
  if ((resized || shift_x != 0 || shift_y != 0) && work_view_hooks.grid_size_changed)
    work_view_hooks.grid_size_changed(shift_x, shift_y);
  const XyzCutSettings& s = xyz_cut_settings;
  bool nothing_to_cut = g.top_z <= s.z_max && (!s.cut_part_to_bottom || g.top_z != s.z_max) &&
                        static_cast<double>(s.z_min) == g.min_z;
  if (!nothing_to_cut) work_clip_heights();
}

// ---- Rotation and mirror -----------------------------------------------------------------

int work_rotate_mirror() {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  const int32_t mode = rotate_mirror_mode;
  if (mode < ROTATE_90 || mode > MIRROR_Y || !grid_ready()) return 0;
  WorkEditSource src;
  if (!work_edit_source(&src, 1)) return 0;
  const int64_t nx = g.nx, ny = g.ny, last_col = g.last_col, last_row = g.last_row;
  const bool turns = mode == ROTATE_90 || mode == ROTATE_270;
  const int64_t row_length = turns ? ny : nx;
  for (int64_t i = 0; i < ny; ++i) {
    for (int64_t j = 0; j < nx; ++j) {
      int64_t col = j, row = i;
      switch (mode) {
        case ROTATE_90: col = last_row - i; row = j; break;
        case ROTATE_180: col = last_col - j; row = last_row - i; break;
        case ROTATE_270: col = i; row = last_col - j; break;
        case MIRROR_X: col = last_col - j; break;
        default: row = last_row - i; break;
      }
      const int64_t from = i * nx + j, to = row * row_length + col;
      l.z[to] = src.z[from];
      l.attr[to] = src.attr[from];
    }
  }
  const double ox = g.origin_x, oy = g.origin_y;
  switch (mode) {
    case ROTATE_90: g.origin_x = -g.max_y; g.origin_y = ox; break;
    case ROTATE_180: g.origin_x = -g.max_x; g.origin_y = -g.max_y; break;
    case ROTATE_270: g.origin_x = oy; g.origin_y = -g.max_x; break;
    case MIRROR_X: g.origin_x = -g.max_x; break;
    default: g.origin_y = -g.max_y; break;
  }
  if (turns) {
    std::swap(g.nx, g.ny);
    work_update_derived();
  }
  set_extent_from_origin();
  work_clear_line_layer();
  g.watched_node = g.cell_count + 1;
  // The per-column and per-row tables must fit the new shape; the node
  // buffers keep their size (the node count is the same).
  if (turns && l.allocated && (l.capacity_nx < g.nx || l.capacity_ny < g.ny)) return work_alloc_grids(0);
  return 1;
}

// ---- Move -------------------------------------------------------------------------------

void work_translate() {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  const MoveWorkOptions& o = move_work_options;
  if (!grid_ready()) return;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(o.shift[i]) || !std::isfinite(o.position[i])) return;
  const float* src = work_has_backup_pair() ? work_undo_heights() : l.z;
  double lift;  // added to every height
  if (o.kind == 1) {
    lift = o.shift[2];
    g.origin_x += o.shift[0];
    g.origin_y += o.shift[1];
    g.bottom_z += lift;
    g.box_min[2] += lift;
    g.top_z += lift;
    g.box_max[2] += lift;
    g.min_z += lift;
  } else {
    const double corner_z = o.position[2];
    lift = corner_z - g.min_z;
    g.origin_x = o.position[0];
    g.origin_y = o.position[1];
    g.bottom_z = g.box_min[2] = corner_z;
    g.top_z = g.box_max[2] = corner_z - g.min_z + g.top_z;
    g.min_z = corner_z;
  }
  for (int64_t i = 0; i < g.cell_count; ++i)
    l.z[i] = holds_material(src[i]) ? static_cast<float>(src[i] + lift) : src[i];
  set_extent_from_origin();
}

// ---- Turn-over --------------------------------------------------------------------------

int work_turn_over(int32_t direction) {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  if (direction < 1 || direction > 3 || !grid_ready()) return 0;
  float highest;
  if (!highest_height(l.z, g.cell_count, &highest)) return 1;
  const float d = static_cast<float>(g.bottom_z + std::max(highest, -999999.0f) + 10);
  const PressLoadOptions& p = press_load_options;
  const uint8_t keep = static_cast<uint8_t>((p.keep_paint ? CELL_PENKI : 0) | (p.keep_pen ? CELL_PEN : 0) |
                                            (p.keep_direction ? 0xF0 : 0));
  const int64_t nx = g.nx;
  auto partner = [&](int64_t k) {
    int64_t i = k / nx, j = k % nx;
    if (direction & 1) j = g.last_col - j;
    if (direction & 2) i = g.last_row - i;
    return i * nx + j;
  };
  auto turn = [&](int64_t k) {
    if (holds_material(l.z[k])) l.z[k] = d - l.z[k];
    l.attr[k] &= keep;
    if (l.line) l.line[k] = 0;
  };
  // Each mirror pairs the nodes off: exchange every pair once, in place, so
  // that the undo copy is left as it was.
  for (int64_t k = 0; k < g.cell_count; ++k) {
    const int64_t q = partner(k);
    if (q < k) continue;
    if (q != k) {
      std::swap(l.z[k], l.z[q]);
      std::swap(l.attr[k], l.attr[q]);
      turn(q);
    }
    turn(k);
  }
  float top;
  if (highest_height(l.z, g.cell_count, &top)) g.top_z = std::max(g.top_z, static_cast<double>(top));
  return 1;
}
