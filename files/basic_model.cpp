/*
 * Fills a height grid that matches the work's nodes from a model file, and then compares, paints,
 * measures or merges it node by node. A load clears the target grid, chooses a reader from the end
 * of the path or from a plug-in, and reads either straight into the target or through a temporary
 * grid and file_resample_height_grid(). The merging flag of basic_model selects work_layers.merge
 * or work_layers.model as the target, so it has to be set before the load, and the merge itself
 * needs the grid that such a load leaves behind. Painting writes a mask and attribute bits, from
 * which the spreading functions can grow the marked area. Grids are indexed as row * nx + col with
 * the work's nx, so a loaded model fits only the work grid it was loaded for.
 */
#include "files/basic_model.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "config/state.h"
#include "config/settings.h"
#include "files/dmf.h"
#include "files/stl.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/raster.h"
#include "platform/text.h"
#include "work/grid_edit.h"
#include "work/work.h"

BasicModel basic_model;
BasicModelPluginHooks basic_model_plugin_hooks;

namespace {

void show_memory_over(PlatWindow window, const char* title) {
  plat_message_box(window, "Memory over!", title, PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
}

// The suffix has to be three letters long, because exactly the last three characters of the path
// are compared. The length test comes first so that the subtraction cannot wrap on a shorter path.
bool has_suffix(const std::string& path, const char* suffix) {
  return path.size() >= 3 && plat_prefix_ieq(path.c_str() + path.size() - 3, suffix);
}

void fill_empty(float* grid, int64_t cells) {
  for (int64_t k = 0; k < cells; ++k) grid[k] = FILE_MODEL_EMPTY;
}

// Reads a model file into the target grid: straight when its grid is the
// work's, else through a grid of its own size and the resampling.
int load_dmf(PlatWindow window, const std::string& path, float* target) {
  // The comparison runs before the file is opened here, and its answer only proposes the direct
  // read; the header read below has to confirm the size.
  const bool same_grid = file_compare_dmf_with_work(path) == DMF_SAME_GRID;
  if (!file_open_dmf(path)) return 0;
  double origin[3] = {};
  int32_t nx = 0, ny = 0;
  if (!file_read_dmf_header(origin, &nx, &ny)) {
    file_close_dmf();
    plat_message_box(window, "Data Destroyed!", path, PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
    return 0;
  }
  const WorkGrid& g = work_grid;
  double pitch = 0;
  int ok = 0;
  // The target holds exactly g.nx * g.ny floats, so the file may be read straight into it only
  // when the header gives the same two counts. A failed direct read may leave the target partly
  // filled; file_load_basic_model() clears it or frees it afterwards.
  if (same_grid && nx == g.nx && ny == g.ny) {
    ok = file_read_dmf_heights(nx, ny, &pitch, target);
  } else {
    // Both factors are widened before the multiplication so that the product is not formed in 32
    // bits. The nothrow form gives null on failure, which keeps the open file under control: it is
    // closed before the message is shown.
    float* source = new (std::nothrow) float[static_cast<size_t>(nx) * static_cast<size_t>(ny)];
    if (!source) {
      file_close_dmf();
      show_memory_over(window, "Calculation for Basic Model");
      return 0;
    }
    // The pitch becomes known only with the heights, so the resampling has to follow this read.
    // When the read fails the target stays as empty as the caller made it.
    ok = file_read_dmf_heights(nx, ny, &pitch, source);
    if (ok) {
      const double src_origin[2] = {origin[0], origin[1]};
      const double dst_origin[2] = {g.origin_x, g.origin_y};
      file_resample_height_grid(nx, ny, src_origin, pitch, source, g.nx, g.ny, dst_origin, g.pitch, target);
    }
    delete[] source;
  }
  file_close_dmf();
  return ok;
}

// A work-load plug-in's model: straight into the target when its grid is the
// work's, else into a grid of its own and resampled.
int load_plugin_model(PlatWindow window, int slot, const std::string& path, float* target) {
  const BasicModelPluginHooks& h = basic_model_plugin_hooks;
  if (!h.work_size || !h.load) return 0;
  double max[3] = {}, min[3] = {}, pitch = 0;
  if (!h.work_size(slot, path, max, min, &pitch)) return 0;
  const WorkGrid& g = work_grid;
  // A pitch of 0 means that the module takes the work's pitch. It has to be replaced before the
  // node counts are computed, since they divide by it.
  if (pitch == 0) pitch = g.pitch;
  // The comparisons are written in negated form so that NaN is rejected too. An extent of zero
  // passes, because the node count below has a minimum of 2.
  if (!(pitch > 0) || !std::isfinite(pitch) || !std::isfinite(min[0]) || !std::isfinite(min[1]) ||
      !std::isfinite(max[0]) || !std::isfinite(max[1]) || !(max[0] >= min[0]) || !(max[1] >= min[1])) {
    plat_message_box(window, "Data Destroyed!", path, PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
    return 0;
  }
  // Nodes along one side: the number of intervals rounded to the nearest, plus one. An extent of
  // 10 at pitch 0.5 gives trunc(20 + 1.5) = 21 nodes, and an extent of 0 gives 1, which is raised
  // to 2 because the resampling needs a full cell. The cap of 2e9 keeps each count inside an int
  // and the product of two counts inside 64 bits.
  auto nodes = [&](double extent) {
    const double n = std::trunc(extent / pitch + 1.5);
    return n < 2 ? int64_t{2} : n > 2.0e9 ? int64_t{2000000000} : static_cast<int64_t>(n);
  };
  const int64_t nx = nodes(max[0] - min[0]), ny = nodes(max[1] - min[1]);
  // The comparison is exact, without a tolerance. A grid that differs by the slightest rounding
  // merely takes the longer way through the resampling.
  const bool same_grid = pitch == g.pitch && min[0] == g.origin_x && min[1] == g.origin_y && max[0] == g.max_x &&
                         max[1] == g.max_y && nx == g.nx && ny == g.ny;
  const int64_t cells = same_grid ? g.cell_count : nx * ny;
  // On the work's own grid source is an alias of target, so it must not be deleted in that case.
  // Otherwise it is a buffer owned by this function; a grid above DMF_MAX_CELLS is never
  // allocated, stays null and ends in the memory message.
  float* source = same_grid ? target : nullptr;
  if (!same_grid && cells <= DMF_MAX_CELLS) source = new (std::nothrow) float[static_cast<size_t>(cells)];
  // The module also writes attribute bytes and line numbers: buffers of its grid's size.
  std::vector<uint8_t> attr;
  std::vector<int> lines;
  bool ok = source != nullptr;
  if (ok) {
    // The vectors throw where the height buffer gives null. Catching it here brings both failures
    // to the same exit, which releases the height buffer if it is not the target.
    try {
      attr.assign(static_cast<size_t>(cells), 0);
      lines.assign(static_cast<size_t>(cells), 0);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (!ok) {
    if (source != target) delete[] source;
    show_memory_over(window, "Calculation for Basic Model");
    return 0;
  }
  // Each node starts at the model's lowest height, so a node that the module does not write counts
  // as floor and not as empty.
  for (int64_t k = 0; k < cells; ++k) source[k] = static_cast<float>(min[2]);
  // The call returns nothing, so from here on the load counts as successful. The attribute bytes
  // and line numbers are dropped when the function returns; only the heights are kept.
  h.load(slot, path, pitch, static_cast<int>(nx), static_cast<int>(ny), source, attr.data(), lines.data());
  if (!same_grid) {
    const double src_origin[2] = {min[0], min[1]};
    const double dst_origin[2] = {g.origin_x, g.origin_y};
    file_resample_height_grid(static_cast<int>(nx), static_cast<int>(ny), src_origin, pitch, source, g.nx, g.ny,
                              dst_origin, g.pitch, target);
    delete[] source;
  }
  return 1;
}

double node_x(int col) { return work_grid.origin_x + col * work_grid.pitch; }
double node_y(int row) { return work_grid.origin_y + row * work_grid.pitch; }

// Pen 99 sets the paint mark and leaves the pen number alone; any other value replaces the pen
// number and leaves the other bits alone. The number is stored one bit up, so pen 3 becomes 6
// before the mask is applied.
void set_pen(uint8_t* attr, int pen) {
  if (pen == 99) {
    *attr |= CELL_PENKI;
  } else {
    *attr = static_cast<uint8_t>((*attr & ~CELL_PEN) | ((pen * 2) & CELL_PEN));
  }
}

// Gives every node within the radius of a seed the pen (99: the paint mark).
void spread_from_seeds(const std::vector<int64_t>& seeds, int pen, double radius) {
  const WorkGrid& g = work_grid;
  float* z = work_layers.z;
  uint8_t* attr = work_layers.attr;
  if (!z || !attr || seeds.empty() || !(g.pitch > 0)) return;
  // Half-width of the square searched around a seed, in nodes: radius 1.3 at pitch 0.5 gives
  // floor(2.6) = 2. It is compared as a double with nx + ny before the cast, so a huge radius
  // cannot overflow the int. The minimum of 1 does not widen the result, since the distance test
  // below still decides.
  const double reach = std::floor(radius / g.pitch);
  const int n = reach >= 1 ? (reach < g.nx + g.ny ? static_cast<int>(reach) : g.nx + g.ny) : 1;
  const double r2 = radius * radius, p2 = g.pitch * g.pitch;
  for (int64_t seed : seeds) {
    const int sc = static_cast<int>(seed % g.nx), sr = static_cast<int>(seed / g.nx);
    const int c0 = sc - n < 0 ? 0 : sc - n, c1 = sc + n > g.last_col ? g.last_col : sc + n;
    const int r0 = sr - n < 0 ? 0 : sr - n, r1 = sr + n > g.last_row ? g.last_row : sr + n;
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) {
        const int64_t k = static_cast<int64_t>(r) * g.nx + c;
        // The height step counts as well, so a pen does not climb a steep wall as far as it runs
        // over a flat. At pitch 0.5 and radius 1 a direct neighbour 0.9 higher gives 0.25 + 0.81 =
        // 1.06, which is above 1, and stays unpainted.
        const double dx = c - sc, dy = r - sr, dz = z[k] - z[seed];
        if ((dx * dx + dy * dy) * p2 + dz * dz <= r2) set_pen(&attr[k], pen);
      }
    }
  }
  if (pen == 99) work_grid.penki_state = 2;
  work_grid.state = WORK_CHANGED;
}

}  // namespace

// The pointer is reset after the release, so a second call does nothing. The grid has to come from
// new[], as in file_load_basic_model().
void file_free_merge_grid() {
  delete[] work_layers.merge;
  work_layers.merge = nullptr;
}

namespace {

// A load that failed: no source, and no merge grid or an empty reference grid. 0.
int drop_failed_model(float* target, float** out_grid) {
  // The kind was set before the reader ran and is taken back here, so that a failed file does not
  // remain as the loaded source.
  basic_model.source_kind = MODEL_SOURCE_NONE;
  if (basic_model.merging) {
    // A merge grid has no use after a failed load, and the caller's pointer was already set to it;
    // both are cleared together so that no pointer to freed memory remains. The reference grid
    // stays allocated and is emptied instead.
    file_free_merge_grid();
    if (out_grid) *out_grid = nullptr;
  } else {
    fill_empty(target, work_grid.cell_count);
  }
  return 0;
}

}  // namespace

int file_load_basic_model(PlatWindow window, const std::string& path, float** out_grid) {
  const WorkGrid& g = work_grid;
  float* target = nullptr;
  // 1. The grid to fill.
  if (basic_model.merging) {
    // The previous merge grid goes first, so two of them never exist at once. With a cell count of
    // 0 nothing is allocated and the call ends as a memory failure.
    file_free_merge_grid();
    if (g.cell_count > 0) work_layers.merge = new (std::nothrow) float[static_cast<size_t>(g.cell_count)];
    if (!work_layers.merge) {
      show_memory_over(window, "Merge Model");
      return 0;
    }
    target = work_layers.merge;
  } else {
    if (!work_alloc_model_grid()) {
      show_memory_over(window, "Basic Model");
      return 0;
    }
    target = work_layers.model;
  }
  // Readers may leave nodes untouched, so the grid is emptied before any of them runs.
  fill_empty(target, g.cell_count);
  if (out_grid) *out_grid = target;
  // 2. The kind by the name's suffix.
  basic_model.source_kind = MODEL_SOURCE_NONE;
  if (has_suffix(path, "DMF")) {
    basic_model.source_kind = MODEL_SOURCE_DMF;
    if (load_dmf(window, path, target)) return 1;
    return drop_failed_model(target, out_grid);
  }
  if (has_suffix(path, "STL")) {
    // A missing, empty or unrecognised STL file is no model: a comparison
    // against its empty grid would mark the whole work.
    const int kind = file_detect_stl_kind(path);
    if (kind == MODEL_SOURCE_NONE) {
      // The same failed detection gets two messages: a file that cannot be read is reported as
      // missing, one that can be read but is not recognised as destroyed.
      if (!plat_can_read(path))
        plat_message_box(window, path, app_text("The Work data does not exist.", "被切削材データが存在しません"),
                         PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
      else
        plat_message_box(window, "Data Destroyed!", path, PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
      return drop_failed_model(target, out_grid);
    }
    basic_model.source_kind = kind;
    if (file_load_stl_into_model(window, target, kind, path)) return 1;
    // Read, but without a single usable facet: as little a model as an empty file.
    plat_message_box(window, "Data Destroyed!", path, PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
    return drop_failed_model(target, out_grid);
  }
  // Any other suffix: the first work-load plug-in that lists it.
  const int slot = basic_model_plugin_hooks.slot_for ? basic_model_plugin_hooks.slot_for(path) : -1;
  // The addition relies on the three plug-in kinds following each other in ModelSourceKind.
  // Without a slot_for hook the slot is -1 and the file falls through to the message.
  if (slot >= 0 && slot <= 2) {
    basic_model.source_kind = MODEL_SOURCE_PLUGIN_1 + slot;
    if (load_plugin_model(window, slot, path, target)) return 1;
  } else {
    // No reader for the file: that is a failed load, not an empty model.
    plat_message_box(window, "Data Destroyed!", path, PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
  }
  return drop_failed_model(target, out_grid);
}

void file_resample_height_grid(int src_nx, int src_ny, const double src_origin[2], double src_pitch,
                               const float* src, int dst_nx, int dst_ny, const double dst_origin[2],
                               double dst_pitch, float* dst) {
  const int64_t cells = static_cast<int64_t>(dst_nx) * dst_ny;
  fill_empty(dst, cells);
  // Interpolation needs at least one full cell. Anything less leaves the target completely empty,
  // as does a pitch that is zero, negative or NaN.
  if (src_nx < 2 || src_ny < 2 || !(src_pitch > 0) || !src) return;
  const double p = src_pitch;
  const double span_x = (src_nx - 1) * p, span_y = (src_ny - 1) * p;
  for (int row = 0; row < dst_ny; ++row) {
    const double oy = dst_origin[1] + row * dst_pitch - src_origin[1];
    // The outer edges belong to the source, so only nodes strictly outside are skipped.
    if (oy < 0 || oy > span_y) continue;
    int j = static_cast<int>(oy / p);
    // A node exactly on the far edge would start a cell beyond the grid. With 5 rows at pitch 1
    // and oy = 4, j goes from 4 to 3 and v becomes 1, the far side of the last cell.
    if (j > src_ny - 2) j = src_ny - 2;
    const double v = oy - j * p;
    for (int col = 0; col < dst_nx; ++col) {
      const double ox = dst_origin[0] + col * dst_pitch - src_origin[0];
      if (ox < 0 || ox > span_x) continue;
      int i = static_cast<int>(ox / p);
      if (i > src_nx - 2) i = src_nx - 2;
      const double u = ox - i * p;
      // The four corners of the cell, first digit along x and second along y. The cell is split
      // along the diagonal from z10 to z01, where u + v equals p.
      const int64_t k00 = static_cast<int64_t>(j) * src_nx + i;
      const float z00 = src[k00], z10 = src[k00 + 1], z01 = src[k00 + src_nx], z11 = src[k00 + src_nx + 1];
      double z;
      // A triangle with an empty corner has no surface: the node stays empty.
      if (u + v > p) {
        if (z10 <= FILE_MODEL_EMPTY || z01 <= FILE_MODEL_EMPTY || z11 <= FILE_MODEL_EMPTY) continue;
        // The plane is taken from z11 backwards. With p = 1, z10 = 1, z01 = 2, z11 = 5, u = 0.75
        // and v = 0.5 this gives 5 - 0.75 - 2 = 2.25. On the diagonal both formulas agree, so the
        // surface has no step there.
        z = z11 + (z11 - z01) * (u - p) / p + (z11 - z10) * (v - p) / p;
      } else {
        if (z00 <= FILE_MODEL_EMPTY || z10 <= FILE_MODEL_EMPTY || z01 <= FILE_MODEL_EMPTY) continue;
        z = z00 + (z10 - z00) * u / p + (z01 - z00) * v / p;
      }
      dst[static_cast<int64_t>(row) * dst_nx + col] = static_cast<float>(z);
    }
  }
}

void file_merge_model_into_work(int direction) {
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  // Without a loaded merge grid nothing happens. The grid is not released here;
  // file_free_merge_grid() does that.
  if (!l.merge || !l.z || g.cell_count <= 0) return;
  bool changed = false;
  double highest = g.top_z;
  for (int64_t k = 0; k < g.cell_count; ++k) {
    const float m = l.merge[k];
    if (m <= FILE_MODEL_EMPTY) continue;
    // Lowering ignores a model height under the work's bottom, so the work is never cut below
    // bottom_z. With bottom 0 and work at 10, a model at 7 lowers the node to 7, while a model at
    // -1 leaves it at 10. Raising has no such limit. Equal heights count as no change and keep
    // their attributes.
    const bool take = direction <= 0 ? (m >= g.bottom_z && l.z[k] > m) : l.z[k] < m;
    if (!take) continue;
    l.z[k] = m;
    // A node that takes the model's height loses its pen, its marks and its line number, because
    // they described the surface that was there before.
    if (l.attr) l.attr[k] = 0;
    if (l.line) l.line[k] = 0;
    if (direction > 0 && m > highest) highest = m;
    if (m < g.min_z) g.min_z = m;
    changed = true;
  }
  // Lowering may have removed the highest point, which only a full scan can find out. Raising can
  // only push the top up, so the running maximum from the loop is enough there.
  if (direction <= 0) {
    highest = -999999.0;
    for (int64_t k = 0; k < g.cell_count; ++k)
      if (l.z[k] > highest) highest = l.z[k];
  }
  g.top_z = highest;
  g.box_max[2] = highest;
  if (changed) g.state = WORK_CHANGED;
}

// With a pen, the old pen number is replaced and only the four named flags survive; without one,
// the paint mark is added and all other bits stay. The work-wide state is set here as well, so a
// caller need not do it.
void file_mark_difference_node(uint8_t* attr) {
  const DifferenceSettings& d = difference_settings;
  if (d.use_pen) {
    *attr = static_cast<uint8_t>((*attr & (CELL_SPARE_80 | CELL_DOWN_CUT | CELL_UP_CUT | CELL_PENKI)) |
                                 ((d.pen * 2) & CELL_PEN));
  } else {
    *attr |= CELL_PENKI;
  }
  work_grid.penki_state = 2;
  work_grid.state = WORK_CHANGED;
}

// With a pen, only a node that carries exactly the difference pen goes back to pen 0; nodes in
// other colours keep theirs.
void file_unmark_difference_node(uint8_t* attr) {
  const DifferenceSettings& d = difference_settings;
  if (d.use_pen) {
    if ((*attr & CELL_PEN) == ((d.pen * 2) & CELL_PEN)) *attr &= static_cast<uint8_t>(~CELL_PEN);
  } else {
    *attr &= static_cast<uint8_t>(~CELL_PENKI);
  }
}

int file_paint_model_difference(int* mask) {
  const WorkGrid& g = work_grid;
  const WorkLayers& l = work_layers;
  if (!mask || !l.model || !l.z || !l.attr || g.cell_count <= 0) return 0;
  const DifferenceSettings& d = difference_settings;
  // The mask is cleared before anything can fail in the offset step, so an early return there
  // leaves a mask without marks.
  std::memset(mask, 0, sizeof(int) * static_cast<size_t>(g.cell_count));
  // Along the normal the work is compared with the model grown (PLUS) or
  // shrunk (MINUS) by the margin through the grid offset engine; vertically
  // the margin is added to the model height.
  std::vector<float> offset_model;
  if (d.along_normal) {
    try {
      offset_model.assign(l.model, l.model + g.cell_count);
    } catch (const std::bad_alloc&) {
      // Nothing has been painted at this point, so giving up leaves the attributes untouched.
      return 0;
    }
    // Nodes without a model must not pull a shrunk model down at its edges.
    if (d.sign <= 0)
      for (float& v : offset_model)
        if (v <= FILE_MODEL_EMPTY) v = -FILE_MODEL_EMPTY;
    // The sign of the amount selects growing or shrinking. A margin of 0 needs no offset, so the
    // engine is not called and the copy is compared as it is.
    const float amount = static_cast<float>(d.sign > 0 ? d.margin : -d.margin);
    if (amount != 0 && !work_offset_buffer(offset_model.data(), amount)) return 0;
  }
  for (int64_t k = 0; k < g.cell_count; ++k) {
    const float m = l.model[k];
    if (m > FILE_MODEL_EMPTY) {
      bool marked;
      // The copy is used only for the comparison; whether a node has a model at all is decided by
      // the original grid, since the copy may hold raised empty nodes.
      if (d.along_normal) marked = d.sign > 0 ? offset_model[k] < l.z[k] : offset_model[k] > l.z[k];
      else marked = d.sign > 0 ? l.z[k] > m + d.margin : l.z[k] < m - d.margin;
      if (marked) {
        mask[k] = 1;
        file_mark_difference_node(&l.attr[k]);
        continue;
      }
    }
    // Reached by nodes inside the margin and by nodes without a model, so with recolour an earlier
    // difference mark disappears wherever it no longer applies.
    if (d.recolour) file_unmark_difference_node(&l.attr[k]);
  }
  return 0;
}

void file_spread_pen_by_radius(int pen, double radius) {
  const WorkGrid& g = work_grid;
  const uint8_t* attr = work_layers.attr;
  if (!attr) return;
  // The seeds are collected completely before any node is painted. Painting during the scan would
  // turn fresh nodes into seeds and let the pen run on beyond the radius.
  std::vector<int64_t> seeds;
  for (int64_t k = 0; k < g.cell_count; ++k) {
    const bool seed = pen == 99 ? (attr[k] & CELL_PENKI) != 0 : (attr[k] & CELL_PEN) == ((pen * 2) & CELL_PEN);
    if (seed) seeds.push_back(k);
  }
  spread_from_seeds(seeds, pen, radius);
}

// Unlike file_spread_pen_by_radius(), this starts only from the nodes of the mask, so other areas
// that already carry the same pen do not grow.
void file_spread_mask_by_radius(int pen, double radius, const int* mask) {
  if (!mask) return;
  std::vector<int64_t> seeds;
  for (int64_t k = 0; k < work_grid.cell_count; ++k)
    if (mask[k] != 0) seeds.push_back(k);
  spread_from_seeds(seeds, pen, radius);
}

namespace {

// The measure of file_measure_model_at_node against a model grid of the work's size.
int measure_against(const float* model, int col, int row, float* difference, float* distance, double model_point[3],
                    double nearest[3]) {
  const WorkGrid& g = work_grid;
  const WorkLayers& l = work_layers;
  if (col < 0 || row < 0 || col >= g.nx || row >= g.ny || !l.z) return MODEL_MEASURE_NO_NODE;
  const int64_t node = static_cast<int64_t>(row) * g.nx + col;
  if (!model || model[node] <= FILE_MODEL_EMPTY) return MODEL_MEASURE_NO_MODEL;
  const double w = l.z[node], m = model[node];
  // Positive where the work stands above the model, negative where it lies below.
  const double d = w - m;
  const double x = node_x(col), y = node_y(row);
  model_point[0] = nearest[0] = x;
  model_point[1] = nearest[1] = y;
  model_point[2] = nearest[2] = m;
  *difference = static_cast<float>(d);
  // For a work in this state the vertical difference is taken as the distance, and no neighbours
  // are searched.
  if (g.state == WORK_BLOCK) {
    *distance = static_cast<float>(d);
    return MODEL_MEASURED;
  }
  // Any other node is at least one pitch away sideways, so none can be nearer than a vertical
  // difference of up to one pitch, and the search is skipped. Differences below 1e-6 are reported
  // as exactly 0.
  if (std::fabs(d) <= g.pitch) {
    if (std::fabs(d) < 1e-6) *difference = *distance = 0;
    else *distance = static_cast<float>(d);
    return MODEL_MEASURED;
  }
  double best = std::fabs(d);
  // A node farther away sideways than the vertical difference cannot improve on it, which limits
  // the search. A difference of 1.2 at pitch 0.5 gives ceil(2.4) = 3 nodes to each side. The cap
  // at nx + ny keeps the cast in range.
  const double reach = std::ceil(std::fabs(d) / g.pitch);
  const int n = reach < g.nx + g.ny ? static_cast<int>(reach) : g.nx + g.ny;
  for (int r = row - n < 0 ? 0 : row - n; r <= row + n && r < g.ny; ++r) {
    for (int c = col - n < 0 ? 0 : col - n; c <= col + n && c < g.nx; ++c) {
      // The picked node itself is what is measured, not a neighbour at distance 0.
      if (r == row && c == col) continue;
      const float mq = model[static_cast<int64_t>(r) * g.nx + c];
      if (mq <= FILE_MODEL_EMPTY) continue;
      const double dx = node_x(c) - x, dy = node_y(r) - y, dz = mq - w;
      // Where the model rises above the picked work height the work meets it
      // sideways when it lies below the model; elsewhere the model point counts.
      const bool sideways = mq > w ? d < 0 : d >= 0;
      const double dist = sideways ? std::sqrt(dx * dx + dy * dy) : std::sqrt(dx * dx + dy * dy + dz * dz);
      if (dist < best) {
        best = dist;
        nearest[0] = node_x(c);
        nearest[1] = node_y(r);
        nearest[2] = sideways ? w : mq;
      }
    }
  }
  *distance = static_cast<float>(d < 0 ? -best : best);
  return MODEL_MEASURED;
}

}  // namespace

int file_measure_model_at_node(int col, int row, float* difference, float* distance, double model_point[3],
                               double nearest[3]) {
  return measure_against(work_layers.model, col, row, difference, distance, model_point, nearest);
}

// Reads the whole file again on each call and keeps nothing in memory afterwards, so
// work_layers.model is neither needed nor changed.
int file_measure_model_at_node_dmf(int col, int row, float* difference, float* distance, double model_point[3],
                                   double nearest[3]) {
  const WorkGrid& g = work_grid;
  if (col < 0 || row < 0 || col >= g.nx || row >= g.ny || !work_layers.z) return MODEL_MEASURE_NO_NODE;
  // Only a model file on the work's own grid can be measured without loading it.
  const int same = file_compare_dmf_with_work(app_state.reference_path);
  // The result of the grid check is handed on unchanged and so has to keep the numbering of
  // ModelMeasureResult.
  if (same != DMF_SAME_GRID) return same;
  if (!file_open_dmf(app_state.reference_path)) return MODEL_MEASURE_NO_NODE;
  double origin[3] = {};
  int32_t nx = 0, ny = 0;
  std::vector<float> model;
  // The header is checked against the work once more before the buffer is sized from it, because
  // measure_against() indexes the model with the work's nx and ny.
  int ok = file_read_dmf_header(origin, &nx, &ny) && nx == g.nx && ny == g.ny;
  if (ok) {
    try {
      model.resize(static_cast<size_t>(nx) * static_cast<size_t>(ny));
    } catch (const std::bad_alloc&) {
      ok = 0;
    }
  }
  double pitch = 0;
  if (ok) ok = file_read_dmf_heights(nx, ny, &pitch, model.data());
  // Closed on success and on failure alike, before the result is looked at, so no exit below
  // leaves the file open.
  file_close_dmf();
  if (!ok) return MODEL_MEASURE_NO_NODE;
  return measure_against(model.data(), col, row, difference, distance, model_point, nearest);
}
