// Work grid storage: allocation, growth and release of every per-node and
// per-row buffer, the shared-memory placement of the live layers and the
// memory estimate.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "work/work.h"
#include "config/services.h"
#include "config/state.h"
#include "platform/system.h"

namespace {

int fail_countdown = 0;  // test hook: the n-th request from now fails
bool share_name_taken = false;  // a shared layer's name was found in another's hands

// Every buffer request goes through here so that a test can make any one fail.
void* request(uint64_t bytes) {
  if (fail_countdown > 0 && --fail_countdown == 0) return nullptr;
  if (bytes == 0 || bytes > std::numeric_limits<size_t>::max()) return nullptr;
  return plat_alloc_large(static_cast<size_t>(bytes));  // zeroed: no buffer is ever read unset
}

void* request_shared(const char* suffix, uint64_t bytes, PlatShm* shm) {
  if (fail_countdown > 0 && --fail_countdown == 0) return nullptr;
  if (bytes == 0 || bytes > std::numeric_limits<size_t>::max()) return nullptr;
  bool in_use = false;
  if (plat_shm_create(work_share_object_name(suffix), static_cast<size_t>(bytes), shm, &in_use)) return shm->base;
  // A name that came into use since the start (another instance, another
  // user) leaves the layers private rather than failing the work.
  if (in_use) share_name_taken = true;
  return in_use ? plat_alloc_large(static_cast<size_t>(bytes)) : nullptr;
}

template <typename T>
void release(T*& p) {
  plat_free_large(p);
  p = nullptr;
}

// Releases a buffer that may be a shared object.
template <typename T>
void release_maybe_shared(T*& p, PlatShm* shm) {
  if (p && shm->base == static_cast<void*>(p)) {
    plat_shm_close(shm);
    p = nullptr;
  } else {
    release(p);
  }
}

void release_node_buffers() {
  WorkLayers& l = work_layers;
  release(l.screen_xy);
  release_maybe_shared(l.z_main, &l.mapping_z);
  release_maybe_shared(l.attr_main, &l.mapping_attr);
  release_maybe_shared(l.line, &l.mapping_line);
  release(l.z_backup);
  release(l.attr_backup);
  l.z = nullptr;
  l.attr = nullptr;
}

// The main pair, the backup pair and the line layer for n nodes; false when
// one could not be had.
bool alloc_node_buffers(uint64_t n) {
  WorkLayers& l = work_layers;
  l.screen_xy = static_cast<int32_t*>(request(8 * n));
  bool ok = l.screen_xy != nullptr;
  if (ok) {
    l.z_main = static_cast<float*>(l.shared ? request_shared("_TOP", 4 * n, &l.mapping_z) : request(4 * n));
    ok = l.z_main != nullptr;
  }
  if (ok) {
    l.attr_main = static_cast<uint8_t*>(l.shared ? request_shared("_TOPC", n, &l.mapping_attr) : request(n));
    ok = l.attr_main != nullptr;
  }
  if (ok && l.keep_backup) {
    l.z_backup = static_cast<float*>(request(4 * n));
    l.attr_backup = ok && l.z_backup ? static_cast<uint8_t*>(request(n)) : nullptr;
    ok = l.z_backup && l.attr_backup;
  }
  if (ok && l.keep_lines) {
    l.line = static_cast<int32_t*>(l.shared ? request_shared("_TOPN", 4 * n, &l.mapping_line) : request(4 * n));
    ok = l.line != nullptr;
  }
  l.z = l.z_main;
  l.attr = l.attr_main;
  // Shared objects may be ones another instance already filled.
  l.node_buffers_zeroed = ok && !l.shared;
  return ok;
}

int64_t max_side(int64_t a, int64_t b) { return a > b ? a : b; }

}  // namespace

void work_fail_allocation_after(int countdown) { fail_countdown = countdown; }

std::string work_share_name_in_use_text() {
  return work_layers.share_name +
         app_text(" - shared work name in use; not shared", " - 共有名が使用中のため共有しません");
}

std::string work_share_object_name(const char* suffix) {
  std::string base = work_layers.share_name.substr(0, WORK_SHARE_NAME_SIZE - 1);
  return base + suffix;
}

uint64_t work_grid_bytes(int64_t nx, int64_t ny) {
  if (nx <= 0 || ny <= 0 || nx > std::numeric_limits<int32_t>::max() || ny > std::numeric_limits<int32_t>::max())
    return 0;
  uint64_t cells = static_cast<uint64_t>(nx) * static_cast<uint64_t>(ny);
  uint64_t per_node = 4 + 4 + 1;  // screen point, height, attribute byte
  if (work_layers.keep_backup) per_node += 5;
  if (work_layers.keep_lines) per_node += 4;
  if (cells > std::numeric_limits<uint64_t>::max() / 32) return 0;
  uint64_t m = static_cast<uint64_t>(max_side(nx, ny));
  return cells * per_node + 8 * m + sizeof(WorkPoint) * (std::max<uint64_t>(m, 300) + 3 + nx + 2 + ny + 2) +
         4 * static_cast<uint64_t>(nx);
}

namespace {
uint64_t grid_memory_limit_override = 0;
}

uint64_t work_grid_memory_limit() {
  if (grid_memory_limit_override) return grid_memory_limit_override;
  // In a container the control group's limit is what the kernel enforces.
  uint64_t usable = plat_usable_memory_bytes();
  return usable ? usable / 2 : std::numeric_limits<uint64_t>::max();
}

void work_set_grid_memory_limit(uint64_t bytes) { grid_memory_limit_override = bytes; }

bool work_grid_fits_memory(int64_t nx, int64_t ny) {
  uint64_t bytes = work_grid_bytes(nx, ny);
  return bytes != 0 && bytes <= work_grid_memory_limit();
}

void work_free_undersized_grids() {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  int64_t cap_max = max_side(l.capacity_nx, l.capacity_ny);
  int64_t need_max = max_side(g.nx, g.ny);
  if (l.capacity_ny < g.ny) release(l.row_wall);
  if (l.capacity_nx < g.nx) {
    release(l.col_wall);
    release(l.row_buffer);
  }
  if (l.capacity_cells < static_cast<int64_t>(g.nx) * g.ny) release_node_buffers();
  if (cap_max < need_max) release(g.coord);
  if (cap_max < need_max && need_max > 300) {
    release(l.points);
    l.point_capacity = 0;
  }
}

int work_alloc_grids(int fill_coords) {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  if (!work_grid_fits_memory(g.nx, g.ny)) {
    // A size over what memory allows fails here rather than with a short or
    // overcommitted allocation that dies when touched.
    work_free_grids();
    return 0;
  }
  const bool grow_all = !l.allocated;
  l.node_buffers_zeroed = 0;
  if (l.allocated) work_free_undersized_grids();
  const int64_t cells = static_cast<int64_t>(g.nx) * g.ny;
  const int64_t need_max = max_side(g.nx, g.ny);
  const int64_t cap_max = max_side(l.capacity_nx, l.capacity_ny);
  bool ok = true;

  // Point buffer: never reallocated for grids up to 300 nodes a side.
  if (grow_all || !(cap_max >= need_max || need_max <= 300) || !l.points) {
    if (!l.points || need_max + 3 > l.point_capacity) {
      release(l.points);
      int64_t n = std::max<int64_t>(300, need_max) + 3;
      l.points = static_cast<WorkPoint*>(request(sizeof(WorkPoint) * static_cast<uint64_t>(n)));
      l.point_capacity = l.points ? static_cast<int32_t>(n) : 0;
      ok = ok && l.points;
    }
  }
  // Coordinate table.
  if (ok && (grow_all || cap_max < need_max || !g.coord)) {
    release(g.coord);
    g.coord = static_cast<double*>(request(sizeof(double) * static_cast<uint64_t>(need_max)));
    ok = g.coord != nullptr;
  }
  // Node buffers.
  if (ok && (grow_all || l.capacity_cells < cells || !l.z_main)) {
    release_node_buffers();
    const uint64_t n = static_cast<uint64_t>(cells);
    ok = alloc_node_buffers(n);
    if (share_name_taken) {
      // Another instance took a name since the start (one started at the
      // same moment): the whole work stays private, as for a name found in
      // use at the start, so that no peer sees this instance's heights
      // beside another's attribute bytes.
      release_node_buffers();
      l.shared = 0;
      share_name_taken = false;
      shell_services.log_line(work_share_name_in_use_text());
      ok = alloc_node_buffers(n);
    }
  }
  // Per-column buffers.
  if (ok && (grow_all || l.capacity_nx < g.nx || !l.row_buffer || !l.col_wall)) {
    release(l.row_buffer);
    release(l.col_wall);
    l.row_buffer = static_cast<int32_t*>(request(4 * static_cast<uint64_t>(g.nx)));
    l.col_wall = l.row_buffer ? static_cast<WorkPoint*>(request(sizeof(WorkPoint) * (static_cast<uint64_t>(g.nx) + 2)))
                              : nullptr;
    ok = l.row_buffer && l.col_wall;
  }
  // Per-row buffer.
  if (ok && (grow_all || l.capacity_ny < g.ny || !l.row_wall)) {
    release(l.row_wall);
    l.row_wall = static_cast<WorkPoint*>(request(sizeof(WorkPoint) * (static_cast<uint64_t>(g.ny) + 2)));
    ok = l.row_wall != nullptr;
  }
  if (!ok) {
    work_free_grids();
    return 0;
  }
  // Capacities only grow: a smaller grid keeps the larger buffers.
  if (grow_all) {
    l.capacity_nx = g.nx;
    l.capacity_ny = g.ny;
    l.capacity_cells = cells;
  } else {
    l.capacity_nx = std::max(l.capacity_nx, g.nx);
    l.capacity_ny = std::max(l.capacity_ny, g.ny);
    l.capacity_cells = std::max(l.capacity_cells, cells);
  }
  if (fill_coords)
    for (int64_t i = 0; i < need_max; ++i) g.coord[i] = static_cast<double>(i) * g.pitch;
  work_update_derived();
  return 1;
}

void work_free_grids() {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  release_node_buffers();
  release(g.coord);
  release(l.points);
  release(l.col_wall);
  release(l.row_wall);
  release(l.row_buffer);
  l.point_capacity = 0;
  l.capacity_nx = l.capacity_ny = 0;
  l.capacity_cells = 0;
  l.allocated = 0;
  l.node_buffers_zeroed = 0;
  g.state = WORK_NONE;
}

int work_alloc_model_grid() {
  WorkLayers& l = work_layers;
  int64_t cells = work_grid.cell_count;
  if (cells <= 0) return 0;
  if (l.model && l.model_cells == cells) return 1;
  work_free_model_grid();
  uint64_t usable = plat_usable_memory_bytes();
  if (usable != 0 && 4 * static_cast<uint64_t>(cells) > usable) return 0;
  l.model = static_cast<float*>(request(4 * static_cast<uint64_t>(cells)));
  if (!l.model) return 0;
  l.model_cells = cells;
  return 1;
}

void work_free_model_grid() {
  release(work_layers.model);
  work_layers.model_cells = 0;
}

uint64_t work_estimate_memory() {
  const WorkGrid& g = work_grid;
  const WorkLayers& l = work_layers;
  if (g.state == WORK_NONE) return 0;
  uint64_t cells = static_cast<uint64_t>(g.cell_count);
  uint64_t m = static_cast<uint64_t>(max_side(g.nx, g.ny));
  uint64_t bytes = 9 * cells + 12 * static_cast<uint64_t>(g.nx) + 8 * static_cast<uint64_t>(g.ny) + 8 * m + 32 +
                   8 * std::max<uint64_t>(m, 300) + 24;
  if (l.keep_backup) bytes += 5 * cells;
  if (l.keep_lines) bytes += 4 * cells;
  if (l.model) bytes += 4 * cells;
  return bytes;
}
