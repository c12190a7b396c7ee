// The work model file: writer, checked readers, the tilted load and the grid
// check. Index:
//   [BYTES]    little-endian words in and out of byte buffers
//   [WRITE]    file_save_dmf
//   [CHECK]    the open file and its whole-file check
//   [READ]     file_read_dmf_into_work, file_read_dmf_heights
//   [TILT]     file_read_dmf_tilted_box, file_resample_tilted_dmf
//   [COMPARE]  file_compare_dmf_with_work
//   [LOAD]     file_load_dmf_work and the messages
#include "files/dmf.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "config/state.h"
#include "config/settings.h"
#include "files/tilt.h"
#include "platform/files.h"
#include "platform/shm.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {

// ---- [BYTES] ------------------------------------------------------------------------

template <typename T>
T get_le(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    auto* b = reinterpret_cast<uint8_t*>(&v);
    std::reverse(b, b + sizeof v);
  }
  return v;
}

template <typename T>
void put_le(char* p, T v) {
  if constexpr (std::endian::native == std::endian::big) {
    auto* b = reinterpret_cast<uint8_t*>(&v);
    std::reverse(b, b + sizeof v);
  }
  std::memcpy(p, &v, sizeof v);
}

constexpr bool little_endian_host = std::endian::native == std::endian::little;

// Extra bytes per node for a layer count: readers take any value >= 2 as 5.
int attr_bytes(int32_t layer_count) { return layer_count > 0 ? 1 : 0; }
int line_bytes(int32_t layer_count) { return layer_count > 1 ? 4 : 0; }

bool placement_is_identity(const double w[12]) {
  static const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) {
    if (w[i] != identity[i]) return false;
  }
  return true;
}

void placement_origin(const double w[12], double origin[3]) {
  if (placement_is_identity(w)) {
    origin[0] = w[9];
    origin[1] = w[10];
  } else {
    origin[0] = w[3];
    origin[1] = w[7];
  }
  origin[2] = w[11];
}

// A height of the file in mm, in single precision as the work holds it.
float height_from_file(const uint8_t* p, double unit) {
  if (unit != 0.0) return static_cast<float>(get_le<int32_t>(p)) * static_cast<float>(unit);
  return get_le<float>(p);
}

}  // namespace

// ---- [WRITE] ------------------------------------------------------------------------------

int32_t file_dmf_int_height(double z, double unit) {
  if (unit == 0.0 || std::isnan(z)) return 0;
  double q = z / unit;
  q = q > 0 ? q + 0.5 : q - 0.5;  // half away from zero, then truncated
  if (!(q < 2147483647.0)) return INT32_MAX;
  if (!(q > -2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(q);
}

int file_save_dmf(const std::string& path) {
  const WorkGrid& g = work_grid;
  const WorkLayers& l = work_layers;
  if (g.state == WORK_NONE || !l.z || !l.attr || g.nx < 1 || g.ny < 1) return DMF_WRITE_FAILED;
  const ModelFileSettings& ms = model_file_settings;

  int32_t layer_count = DMF_LAYERS_HEIGHTS;
  if (ms.save_level == 2) layer_count = DMF_LAYERS_ATTR;
  if (ms.save_level >= 3) layer_count = (l.keep_lines && l.line) ? DMF_LAYERS_LINES : DMF_LAYERS_ATTR;
  const int32_t kind = g.state == WORK_BLOCK ? DMF_KIND_BLOCK : DMF_KIND_GRID;
  const double unit = ms.integer_values ? static_cast<double>(DMF_DEFAULT_UNIT) : 0.0;

  const uint64_t nodes = kind == DMF_KIND_BLOCK ? 1 : static_cast<uint64_t>(g.nx) * static_cast<uint64_t>(g.ny);

  // Streamed under a temporary name (synced, then renamed over the path when
  // complete): the layers go out in pieces, never as a second copy of the
  // work in memory.
  PlatAtomicFile f;
  if (const int opened = plat_atomic_open(&f, path); opened != PLAT_WRITE_OK)
    return opened == PLAT_WRITE_READ_ONLY ? DMF_READ_ONLY : DMF_WRITE_FAILED;

  // 1. Name, placement in the identity form, grid words, pitch twice, unit.
  // 2. Layer count and kind.
  char head[DMF_HEADER_BYTES];
  std::memcpy(head, DMF_NAME, DMF_NAME_SIZE);
  double w[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, g.origin_x, g.origin_y, 0.0};
  for (int i = 0; i < 12; ++i) put_le(head + 16 + 8 * i, w[i]);
  put_le<int32_t>(head + 112, g.nx);
  put_le<int32_t>(head + 116, g.ny);
  put_le<int32_t>(head + 120, 2);
  put_le(head + 124, g.pitch);
  put_le(head + 132, g.pitch);
  put_le(head + 140, unit);
  put_le(head + 148, layer_count);
  put_le(head + 152, kind);
  plat_atomic_write(&f, head, sizeof head);

  // 3. The body: heights, then the layers the count asks for, each value
  // converted into a bounded chunk where the file's form differs from memory.
  constexpr uint64_t kChunk = 16384;
  std::vector<char> chunk(static_cast<size_t>(kChunk * 4));
  auto write_converted = [&](auto value_at) {
    for (uint64_t at = 0; at < nodes && f.result == PLAT_WRITE_OK; at += kChunk) {
      const uint64_t n = std::min(kChunk, nodes - at);
      for (uint64_t i = 0; i < n; ++i) put_le(chunk.data() + 4 * i, value_at(at + i));
      plat_atomic_write(&f, chunk.data(), static_cast<size_t>(n * 4));
    }
  };
  if (unit != 0.0) {
    write_converted([&](uint64_t i) { return file_dmf_int_height(l.z[i], unit); });
  } else if (little_endian_host) {
    plat_atomic_write(&f, l.z, static_cast<size_t>(nodes * 4));
  } else {
    write_converted([&](uint64_t i) { return l.z[i]; });
  }
  if (attr_bytes(layer_count)) plat_atomic_write(&f, l.attr, static_cast<size_t>(nodes));
  if (line_bytes(layer_count)) {
    if (little_endian_host) plat_atomic_write(&f, l.line, static_cast<size_t>(nodes * 4));
    else write_converted([&](uint64_t i) { return l.line[i]; });
  }

  // 4. Trailer: 0, 1 and the bottom Z.
  char tail[DMF_TRAILER_BYTES];
  put_le<int32_t>(tail, 0);
  put_le<int32_t>(tail + 4, 1);
  if (unit != 0.0) {
    put_le(tail + 8, file_dmf_int_height(g.bottom_z, unit));
  } else {
    put_le(tail + 8, static_cast<float>(g.bottom_z));
  }
  plat_atomic_write(&f, tail, sizeof tail);
  return plat_atomic_commit(&f) == PLAT_WRITE_OK ? DMF_SAVED : DMF_WRITE_FAILED;
}

// ---- [CHECK] --------------------------------------------------------------------------------

namespace {

// The current model file of one operation.
struct DmfReader {
  FILE* file = nullptr;
  int checked = 0;                // the whole file passed the check; rest holds it
  DmfHeader header;
  double origin[3] = {};          // by the placement rule; [2] = w11
  int64_t nodes = 0;              // stored heights: nx * ny, or 1 for a block
  std::vector<uint8_t> rest;      // everything after the header: body and trailer
  float bottom_z = 0;             // from the trailer
  // Tilted load: the box of the tilted source.
  int tilted_box_read = 0;
  double box_min[3] = {}, box_max[3] = {};
};
DmfReader reader;

size_t heights_offset() { return 0; }
size_t attr_offset() { return static_cast<size_t>(reader.nodes) * 4; }
size_t line_offset() { return attr_offset() + static_cast<size_t>(reader.nodes) * attr_bytes(reader.header.layer_count); }
size_t trailer_offset() {
  return line_offset() + static_cast<size_t>(reader.nodes) * line_bytes(reader.header.layer_count);
}

// Height i of the stored values (a block stores one).
float stored_height(int64_t i) {
  return height_from_file(reader.rest.data() + heights_offset() + static_cast<size_t>(i) * 4, reader.header.unit);
}

// The source height of node (col, row).
float source_height(int64_t col, int64_t row) {
  if (reader.header.kind == DMF_KIND_BLOCK) return stored_height(0);
  return stored_height(row * reader.header.nx + col);
}

bool finite_all(const double* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

// Parses the fixed header from 156 bytes.
void parse_header(const uint8_t* b, DmfHeader* h) {
  for (int i = 0; i < 12; ++i) h->placement[i] = get_le<double>(b + 16 + 8 * i);
  h->nx = get_le<int32_t>(b + 112);
  h->ny = get_le<int32_t>(b + 116);
  h->reserved = get_le<int32_t>(b + 120);
  h->pitch = get_le<double>(b + 124);
  h->pitch2 = get_le<double>(b + 132);
  h->unit = get_le<double>(b + 140);
  h->layer_count = get_le<int32_t>(b + 148);
  h->kind = get_le<int32_t>(b + 152);
}

// The header's own sanity: what must hold before the body is even looked at.
bool header_is_sound(const DmfHeader& h, double origin[3]) {
  if (h.nx < 2 || h.ny < 2) return false;
  if (static_cast<int64_t>(h.nx) * h.ny > DMF_MAX_CELLS) return false;
  if (!std::isfinite(h.pitch2) || !(h.pitch2 > 0)) return false;
  if (!std::isfinite(h.unit) || h.unit < 0) return false;
  if (h.unit != 0 && !(static_cast<float>(h.unit) > 0 && std::isfinite(static_cast<float>(h.unit)))) return false;
  if (h.kind != DMF_KIND_GRID && h.kind != DMF_KIND_BLOCK) return false;
  if (h.layer_count < 0) return false;
  if (!finite_all(h.placement, 12)) return false;
  placement_origin(h.placement, origin);
  // Both corners must lie within the coordinate range (which a NaN or an
  // infinite far corner does not).
  const double far_x = origin[0] + (h.nx - 1) * h.pitch2, far_y = origin[1] + (h.ny - 1) * h.pitch2;
  const double corner[4] = {origin[0], origin[1], far_x, far_y};
  for (double v : corner) {
    if (!(std::fabs(v) <= DMF_MAX_COORD)) return false;
  }
  return true;
}

// Reads and checks the whole open file into the reader. 1 sound, 0 damaged,
// -2 when the file is sound but cannot be held in memory.
int check_open_file() {
  DmfReader& r = reader;
  r.checked = 0;
  r.tilted_box_read = 0;
  r.rest.clear();
  if (!r.file) return 0;
  uint8_t head[DMF_HEADER_BYTES];
  if (std::fseek(r.file, 0, SEEK_END) != 0) return 0;
  long file_size = std::ftell(r.file);
  if (file_size < 0 || std::fseek(r.file, 0, SEEK_SET) != 0) return 0;
  if (file_size < DMF_HEADER_BYTES + DMF_TRAILER_BYTES) return 0;
  if (std::fread(head, 1, sizeof head, r.file) != sizeof head) return 0;
  DmfHeader h;
  parse_header(head, &h);
  double origin[3];
  if (!header_is_sound(h, origin)) return 0;

  // The body must be as long as the header promises. Other writers may pad
  // the file: bytes after the trailer are not read, provided the trailer's
  // 0, 1 words stand where the header puts them (a wrong layer count would
  // otherwise pass for padding).
  const int64_t nodes = h.kind == DMF_KIND_BLOCK ? 1 : static_cast<int64_t>(h.nx) * h.ny;
  const int64_t per_node = 4 + attr_bytes(h.layer_count) + line_bytes(h.layer_count);
  const int64_t rest_size = nodes * per_node + DMF_TRAILER_BYTES;
  if (static_cast<int64_t>(file_size) < DMF_HEADER_BYTES + rest_size) return 0;
  const bool padded = static_cast<int64_t>(file_size) > DMF_HEADER_BYTES + rest_size;
  // A grid the work may not hold is refused from its header, before the body
  // is read into memory or any grid is touched.
  if (!work_grid_fits_memory(h.nx, h.ny)) return -2;

  try {
    r.rest.resize(static_cast<size_t>(rest_size));
  } catch (const std::bad_alloc&) {
    return -2;
  }
  if (std::fread(r.rest.data(), 1, r.rest.size(), r.file) != r.rest.size()) {
    r.rest.clear();
    return 0;
  }
  if (padded) {
    const uint8_t* tail = r.rest.data() + rest_size - DMF_TRAILER_BYTES;
    if (get_le<int32_t>(tail) != 0 || get_le<int32_t>(tail + 4) != 1) {
      r.rest.clear();
      return 0;
    }
  }
  r.header = h;
  std::memcpy(r.origin, origin, sizeof origin);
  r.nodes = nodes;

  // Every height and the bottom must be numbers.
  for (int64_t i = 0; i < nodes; ++i) {
    if (!std::isfinite(stored_height(i))) {
      r.rest.clear();
      return 0;
    }
  }
  r.bottom_z = height_from_file(r.rest.data() + trailer_offset() + 8, h.unit);
  if (!std::isfinite(r.bottom_z)) {
    r.rest.clear();
    return 0;
  }
  r.checked = 1;
  return 1;
}

void fill_coords(double pitch) {
  WorkGrid& g = work_grid;
  if (!g.coord) return;
  int32_t m = std::max(g.nx, g.ny);
  for (int32_t i = 0; i < m; ++i) g.coord[i] = i * pitch;
}

// Pitch, cell area and the current tool for the file's pitch.
void take_pitch() {
  WorkGrid& g = work_grid;
  g.pitch = reader.header.pitch2;
  g.cell_area = g.pitch * g.pitch;
  cut_select_tool(current_tool.number, 0, g.pitch);
}

}  // namespace

int file_open_dmf(const std::string& path) {
  file_close_dmf();
  reader.file = plat_open_read(path);
  return reader.file ? 1 : 0;
}

void file_close_dmf() {
  if (reader.file) std::fclose(reader.file);
  reader = DmfReader{};
}

int file_read_dmf_header(double origin[3], int32_t* nx, int32_t* ny) {
  int r = check_open_file();
  if (r != 1) return r;
  std::memcpy(origin, reader.origin, sizeof reader.origin);
  *nx = reader.header.nx;
  *ny = reader.header.ny;
  return 1;
}

// ---- [READ] -----------------------------------------------------------------------------------

int file_read_dmf_into_work() {
  DmfReader& r = reader;
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  if (!r.checked || g.nx != r.header.nx || g.ny != r.header.ny || !l.z_main || !l.attr_main) return 0;
  const DmfHeader& h = r.header;
  const int64_t cells = static_cast<int64_t>(g.nx) * g.ny;

  // 1. The main pair becomes current.
  l.z = l.z_main;
  l.attr = l.attr_main;
  // 2. Pitch, coordinates, cell area, tool.
  work_update_derived();
  take_pitch();
  fill_coords(g.pitch);
  // 3. State and the far node.
  g.state = l.shared ? WORK_CHANGED : 2 - h.kind;
  g.max_x = (g.nx - 1) * g.pitch + g.origin_x;
  g.max_y = (g.ny - 1) * g.pitch + g.origin_y;
  double top = -99999.0;
  const uint8_t* attr_src = r.rest.data() + attr_offset();
  const uint8_t* line_src = r.rest.data() + line_offset();

  if (h.kind == DMF_KIND_BLOCK) {
    // 4. One value for every node.
    float z = stored_height(0);
    std::fill(l.z, l.z + cells, z);
    uint8_t a = attr_bytes(h.layer_count) ? attr_src[0] : 0;
    std::fill(l.attr, l.attr + cells, a);
    if (l.keep_lines && l.line) {
      int32_t line = line_bytes(h.layer_count) ? get_le<int32_t>(line_src) : 0;
      std::fill(l.line, l.line + cells, line);
    }
    top = z;
  } else {
    // 5. The full grid; the top is the highest height.
    if (h.unit == 0.0 && little_endian_host) {
      std::memcpy(l.z, r.rest.data(), static_cast<size_t>(cells) * 4);
    } else {
      for (int64_t i = 0; i < cells; ++i) l.z[i] = stored_height(i);
    }
    for (int64_t i = 0; i < cells; ++i) top = std::max(top, static_cast<double>(l.z[i]));
    if (attr_bytes(h.layer_count)) {
      std::memcpy(l.attr, attr_src, static_cast<size_t>(cells));
    } else {
      std::memset(l.attr, 0, static_cast<size_t>(cells));
    }
    if (l.keep_lines && l.line) {
      if (!line_bytes(h.layer_count)) {
        std::memset(l.line, 0, static_cast<size_t>(cells) * 4);
      } else if (little_endian_host) {
        std::memcpy(l.line, line_src, static_cast<size_t>(cells) * 4);
      } else {
        for (int64_t i = 0; i < cells; ++i) l.line[i] = get_le<int32_t>(line_src + i * 4);
      }
    }
  }
  g.top_z = top;

  // 6. The trailer's bottom; the definition box.
  g.bottom_z = r.bottom_z;
  g.min_z = g.bottom_z;
  g.box_min[0] = g.origin_x;
  g.box_min[1] = g.origin_y;
  g.box_min[2] = g.bottom_z;
  g.box_max[0] = g.max_x;
  g.box_max[1] = g.max_y;
  g.box_max[2] = top;
  return 1;
}

int file_read_dmf_heights(int32_t nx, int32_t ny, double* pitch, float* grid) {
  DmfReader& r = reader;
  if (!r.checked || nx != r.header.nx || ny != r.header.ny || !grid) return 0;
  *pitch = r.header.pitch2;
  const int64_t cells = static_cast<int64_t>(nx) * ny;
  if (r.header.kind == DMF_KIND_BLOCK) {
    std::fill(grid, grid + cells, stored_height(0));
  } else {
    for (int64_t i = 0; i < cells; ++i) grid[i] = stored_height(i);
  }
  return 1;
}

// ---- [TILT] -----------------------------------------------------------------------------------

namespace {

void widen_box(double mn[3], double mx[3], const double p[3]) {
  for (int i = 0; i < 3; ++i) {
    mn[i] = std::min(mn[i], p[i]);
    mx[i] = std::max(mx[i], p[i]);
  }
}

// Adds the four corners of the source block at height z, tilted.
void widen_by_corners(double mn[3], double mx[3], double z) {
  const DmfHeader& h = reader.header;
  const double x0 = reader.origin[0], y0 = reader.origin[1];
  const double x1 = x0 + (h.nx - 1) * h.pitch2, y1 = y0 + (h.ny - 1) * h.pitch2;
  const double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  for (const auto& c : corners) {
    double p[3] = {c[0], c[1], z};
    file_tilt_point_about_centre(p);
    widen_box(mn, mx, p);
  }
}

// Nodes along one side of the tilted box, at least 2; -1 beyond the cell limit.
int64_t tilted_nodes(double extent, double pitch) {
  double n = std::trunc(extent / pitch + 1.5);
  if (!(n < static_cast<double>(DMF_MAX_CELLS))) return -1;
  return std::max<int64_t>(2, static_cast<int64_t>(n));
}

}  // namespace

int file_read_dmf_tilted_box() {
  int checked = check_open_file();
  if (checked != 1) return checked;
  DmfReader& r = reader;
  const DmfHeader& h = r.header;

  // The box of the tilted source: top surface (every node, or the block's
  // four top corners) and the four bottom corners.
  double mn[3] = {9999999.0, 9999999.0, 9999999.0};
  double mx[3] = {-9999999.0, -9999999.0, -9999999.0};
  if (h.kind == DMF_KIND_BLOCK) {
    widen_by_corners(mn, mx, stored_height(0));
  } else {
    for (int64_t row = 0; row < h.ny; ++row) {
      for (int64_t col = 0; col < h.nx; ++col) {
        double p[3] = {col * h.pitch2 + r.origin[0], row * h.pitch2 + r.origin[1],
                       static_cast<double>(source_height(col, row))};
        file_tilt_point_about_centre(p);
        widen_box(mn, mx, p);
      }
    }
  }
  widen_by_corners(mn, mx, r.bottom_z);
  if (!finite_all(mn, 3) || !finite_all(mx, 3)) return 0;

  const int64_t nx = tilted_nodes(mx[0] - mn[0], h.pitch2);
  const int64_t ny = tilted_nodes(mx[1] - mn[1], h.pitch2);
  if (nx < 0 || ny < 0 || nx * ny > DMF_MAX_CELLS || !work_grid_fits_memory(nx, ny)) return -2;

  // The new work: its grid over the tilted box.
  WorkGrid& g = work_grid;
  take_pitch();
  g.state = WORK_CHANGED;
  g.nx = static_cast<int32_t>(nx);
  g.ny = static_cast<int32_t>(ny);
  work_update_derived();
  g.origin_x = mn[0];
  g.origin_y = mn[1];
  g.max_x = mn[0] + (nx - 1) * g.pitch;
  g.max_y = mn[1] + (ny - 1) * g.pitch;
  g.bottom_z = g.min_z = mn[2];
  g.top_z = mx[2];
  g.box_min[0] = mn[0];
  g.box_min[1] = mn[1];
  g.box_min[2] = mn[2];
  g.box_max[0] = g.max_x;
  g.box_max[1] = g.max_y;
  g.box_max[2] = mx[2];
  std::memcpy(r.box_min, mn, sizeof mn);
  std::memcpy(r.box_max, mx, sizeof mx);
  r.tilted_box_read = 1;
  return 1;
}

namespace {

// One closed profile of source points (u along the profile's axis, z), tilted
// and laid onto one line of the new grid from above. `along_x` profiles run
// in X (source rows, tilt about Y); else in Y (source columns).
void lay_profile(const std::vector<double>& pts, bool along_x, float* line_of_nodes, int64_t count, int64_t stride) {
  const WorkGrid& g = work_grid;
  const double pitch = g.pitch;
  const double base = along_x ? reader.box_min[0] : reader.box_min[1];
  const size_t n = pts.size() / 3;
  std::vector<double> u(n), z(n);
  for (size_t k = 0; k < n; ++k) {
    double p[3] = {pts[3 * k], pts[3 * k + 1], pts[3 * k + 2]};
    file_tilt_point_about_centre(p);
    u[k] = (along_x ? p[0] : p[1]) - base;
    z[k] = p[2];
  }
  for (size_t k = 0; k + 1 < n; ++k) {
    const double ua = u[k], ub = u[k + 1];
    if (!(ub > ua)) continue;  // only segments whose tilted position increases
    int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(ua / pitch)));
    int64_t last = std::min<int64_t>(count - 1, static_cast<int64_t>(std::floor(ub / pitch)));
    for (int64_t c = first; c <= last; ++c) {
      const double at = c * pitch;
      if (at < ua || at > ub) continue;
      const float v = static_cast<float>(z[k] + (z[k + 1] - z[k]) * (at - ua) / (ub - ua));
      float& node = line_of_nodes[c * stride];
      if (v > node) node = v;
    }
  }
}

}  // namespace

int file_resample_tilted_dmf() {
  DmfReader& r = reader;
  WorkGrid& g = work_grid;
  WorkLayers& l = work_layers;
  if (!r.checked || !r.tilted_box_read || !l.z_main || !l.attr_main) return 0;
  const DmfHeader& h = r.header;
  l.z = l.z_main;
  l.attr = l.attr_main;
  const int64_t cells = static_cast<int64_t>(g.nx) * g.ny;
  std::fill(l.z, l.z + cells, static_cast<float>(g.min_z));
  fill_coords(g.pitch);
  g.state = WORK_CHANGED;
  const double bottom = r.bottom_z;
  std::vector<double> pts;

  if (tilt_settings.axis == 1) {
    // Source rows: (first X, bottom), every node of the row, (last X, bottom), back to the start.
    for (int64_t row = 0; row < h.ny && row < g.ny; ++row) {
      const double y = r.origin[1] + row * h.pitch2;
      const double x0 = r.origin[0], x1 = r.origin[0] + (h.nx - 1) * h.pitch2;
      pts.clear();
      pts.insert(pts.end(), {x0, y, bottom});
      for (int64_t col = 0; col < h.nx; ++col)
        pts.insert(pts.end(), {x0 + col * h.pitch2, y, static_cast<double>(source_height(col, row))});
      pts.insert(pts.end(), {x1, y, bottom, x0, y, bottom});
      lay_profile(pts, true, l.z + row * g.nx, g.nx, 1);
    }
  } else {
    // Source columns, with X and Y exchanged.
    for (int64_t col = 0; col < h.nx && col < g.nx; ++col) {
      const double x = r.origin[0] + col * h.pitch2;
      const double y0 = r.origin[1], y1 = r.origin[1] + (h.ny - 1) * h.pitch2;
      pts.clear();
      pts.insert(pts.end(), {x, y0, bottom});
      for (int64_t row = 0; row < h.ny; ++row)
        pts.insert(pts.end(), {x, y0 + row * h.pitch2, static_cast<double>(source_height(col, row))});
      pts.insert(pts.end(), {x, y1, bottom, x, y0, bottom});
      lay_profile(pts, false, l.z + col, g.ny, g.nx);
    }
  }
  return 1;
}

// ---- [COMPARE] --------------------------------------------------------------------------------

int file_compare_dmf_with_work(const std::string& path) {
  FILE* f = plat_open_read(path);
  if (!f) return DMF_CANNOT_OPEN;
  uint8_t head[DMF_HEADER_BYTES];
  size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (got != sizeof head) return DMF_CANNOT_OPEN;
  DmfHeader h;
  parse_header(head, &h);
  double origin[3];
  placement_origin(h.placement, origin);
  const WorkGrid& g = work_grid;
  // Written as "not within", so that a NaN origin differs too.
  if (!(std::fabs(origin[0] - g.origin_x) <= 0.001) || !(std::fabs(origin[1] - g.origin_y) <= 0.001))
    return DMF_ORIGIN_DIFFERS;
  if (h.nx != g.nx || h.ny != g.ny) return DMF_SIZE_DIFFERS;
  if (h.pitch2 != g.pitch) return DMF_PITCH_DIFFERS;
  return DMF_SAME_GRID;
}

// ---- [LOAD] -----------------------------------------------------------------------------------

namespace {
int load_failed(int code) {
  file_close_dmf();
  return code;
}
int load_code(int check) { return check == -2 ? DMF_LOAD_MEMORY : DMF_LOAD_DESTROYED; }
}  // namespace

int file_load_dmf_work(const std::string& path, int tilted) {
  if (!file_open_dmf(path)) return DMF_LOAD_CANNOT_OPEN;
  WorkGrid& g = work_grid;
  if (!tilted) {
    double origin[3];
    int32_t nx = 0, ny = 0;
    int r = file_read_dmf_header(origin, &nx, &ny);
    if (r != 1) return load_failed(load_code(r));
    // From here on the file is known to be sound and to fit memory.
    g.origin_x = origin[0];
    g.origin_y = origin[1];
    g.bottom_z = origin[2];
    g.nx = nx;
    g.ny = ny;
    work_update_derived();
    g.box_min[0] = g.origin_x;
    g.box_min[1] = g.origin_y;
    g.box_min[2] = g.bottom_z;
    if (!work_alloc_grids(0)) return load_failed(DMF_LOAD_MEMORY);
    work_layers.allocated = 1;
    file_read_dmf_into_work();
    file_close_dmf();
    work_init_new_grid();
  } else {
    int r = file_read_dmf_tilted_box();
    if (r != 1) return load_failed(load_code(r));
    if (!work_alloc_grids(0)) return load_failed(DMF_LOAD_MEMORY);
    work_layers.allocated = 1;
    file_resample_tilted_dmf();
    file_close_dmf();
    work_init_new_grid();
    work_clear_line_layer();
    work_clear_attr_layers();
  }
  pitch_settings.edit_pitch = g.pitch;
  if (pitch_settings.auto_move_step) pitch_settings.move_step = g.pitch * pitch_settings.move_step_factor;
  return DMF_LOADED;
}

void file_dmf_load_message(int result, std::string* text, std::string* caption) {
  text->clear();
  caption->clear();
  if (result == DMF_LOAD_DESTROYED) {
    *text = "Data Destroyed!";
    *caption = "Data error";
  } else if (result == DMF_LOAD_MEMORY) {
    *text = "Memory over! Try again!";
    *caption = "Work Size";
  }
}

void file_dmf_save_message(int result, std::string* text, std::string* caption) {
  text->clear();
  caption->clear();
  if (result == DMF_NO_RESOURCES) {
    *text = "Please close some applications and try again!";
    *caption = "Resource Over!";
  } else if (result == DMF_READ_ONLY) {
    *text = app_text("Write protect", "書き込み保護されています");
  } else if (result == DMF_WRITE_FAILED) {
    *text = "Write Error";
    *caption = "Disk Over?";
  }
}
