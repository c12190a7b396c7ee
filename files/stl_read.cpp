// STL import: kind detection, the facet reader for the three kinds, the
// extents pass that defines the work, the rasteriser that projects every facet
// onto the grid from above, the single-node hole filter and the wire-frame
// check.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "config/state.h"
#include "config/services.h"
#include "config/startup_options.h"
#include "config/settings.h"
#include "files/basic_model.h"
#include "files/stl.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "nc/nc.h"
#include "work/current_tool.h"
#include "work/cut.h"
#include "work/work.h"

StlWireframeHooks stl_wireframe_hooks;

// ---- Small geometry -------------------------------------------------------------

int file_is_degenerate_triangle_f(const float v[3][3]) {
  auto eq = [&](int a, int b) { return v[a][0] == v[b][0] && v[a][1] == v[b][1] && v[a][2] == v[b][2]; };
  return eq(0, 1) || eq(1, 2) || eq(0, 2) ? 1 : 0;
}

int file_is_degenerate_triangle_d(const double v[3][3]) {
  auto eq = [&](int a, int b) { return v[a][0] == v[b][0] && v[a][1] == v[b][1] && v[a][2] == v[b][2]; };
  return eq(0, 1) || eq(1, 2) || eq(0, 2) ? 1 : 0;
}

int file_point_in_triangle(const double t[3][3], const double p[3]) {
  double u[3][2];
  for (int i = 0; i < 3; ++i) {
    const double dx = t[i][0] - p[0], dy = t[i][1] - p[1];
    const double d2 = dx * dx + dy * dy;
    if (d2 <= 0.01 * 0.01) return 1;
    const double d = std::sqrt(d2);
    u[i][0] = dx / d;
    u[i][1] = dy / d;
  }
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    const double* a = u[i];
    const double* b = u[(i + 1) % 3];
    double cosine = a[0] * b[0] + a[1] * b[1];
    if (cosine >= 1.0) cosine = 1.0;
    if (cosine < -0.999999) return 2;  // the point lies on the edge between these two vertices
    const double angle = std::acos(cosine);
    sum += (a[0] * b[1] - a[1] * b[0]) < 0 ? -angle : angle;
  }
  return std::fabs(sum) > 6.0 ? 3 : 0;
}

void file_swap_words(void* words, size_t n) {
  unsigned char* b = static_cast<unsigned char*>(words);
  for (size_t i = 0; i < n; ++i, b += 4) {
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
  }
}

// ---- Kind detection ---------------------------------------------------------------

int file_detect_stl_kind(const std::string& path) {
  FILE* f = plat_open_read(path);
  if (!f) return MODEL_SOURCE_NONE;
  unsigned char head[256];
  const size_t got = std::fread(head, 1, sizeof head, f);
  uint64_t size = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long end = std::ftell(f);
    if (end > 0) size = static_cast<uint64_t>(end);
  }
  std::fclose(f);
  if (size == 0) return MODEL_SOURCE_NONE;
  // A binary file is an 84-byte header and 50 bytes per facet; a shorter file
  // has no count word, so it can only be text.
  const bool has_count = size >= 84 && got >= 84;
  const uint64_t n = (std::max<uint64_t>(size, 84) - 84) / 50;
  uint32_t c = 0;
  if (has_count) {
    c = static_cast<uint32_t>(head[80]) | static_cast<uint32_t>(head[81]) << 8 |
        static_cast<uint32_t>(head[82]) << 16 | static_cast<uint32_t>(head[83]) << 24;
    uint32_t reversed = c;
    file_swap_words(&reversed, 1);
    if (n == c) return MODEL_SOURCE_STL_BINARY_LE;
    if (n == reversed) return MODEL_SOURCE_STL_BINARY_BE;
  }
  const size_t last_start = std::min<size_t>(250, got);
  for (size_t i = 0; i < last_start && i + 5 <= got; ++i) {
    char word[6];
    std::memcpy(word, head + i, 5);
    word[5] = 0;
    if (plat_prefix_ieq(word, "facet")) return MODEL_SOURCE_STL_TEXT;
  }
  if (has_count && c != 0 && n != 0 && n >= c) return MODEL_SOURCE_STL_BINARY_LE;  // binary with trailing bytes
  return MODEL_SOURCE_NONE;
}

// ---- Facet reader ----------------------------------------------------------------

namespace {

constexpr int kTextLineSize = 256;      // text lines of at most 255 characters
constexpr size_t kBinaryBatch = 1024;   // facets read per fread
constexpr size_t kBinaryFacetBytes = 50;

struct Facet {
  double normal[3];
  double v[3][3];
};

// Reads the facets of one file, one at a time, in any of the three kinds.
struct FacetReader {
  FILE* f = nullptr;
  int binary = 0;
  int big_endian = 0;
  uint32_t announced = 0;  // binary: the facet count of the header
  uint32_t delivered = 0;
  int truncated = 0;       // binary: the file ended before the announced count
  uint64_t consumed = 0;   // bytes read since the caller last took them (progress)
  std::vector<unsigned char> batch;
  size_t batch_count = 0, batch_pos = 0;
  char line[kTextLineSize];
  int vertices = 0;        // text: vertices of the current loop
  Facet text_facet{};

  ~FacetReader() {
    if (f) std::fclose(f);
  }
  uint64_t take_consumed() {
    uint64_t n = consumed;
    consumed = 0;
    return n;
  }
};

int open_reader(FacetReader* r, int kind, const std::string& path) {
  if (kind == MODEL_SOURCE_DME) kind = MODEL_SOURCE_STL_BINARY_LE;
  if (kind != MODEL_SOURCE_STL_TEXT && kind != MODEL_SOURCE_STL_BINARY_LE && kind != MODEL_SOURCE_STL_BINARY_BE)
    return 0;
  r->f = plat_open_read(path);
  if (!r->f) return 0;
  r->binary = kind != MODEL_SOURCE_STL_TEXT;
  r->big_endian = kind == MODEL_SOURCE_STL_BINARY_BE;
  if (r->binary) {
    unsigned char head[84];
    size_t got = std::fread(head, 1, sizeof head, r->f);
    r->consumed += got;
    if (got < sizeof head) {
      r->truncated = 1;
      return 1;
    }
    // The count is stored little-endian (byte-reversed in the big-endian kind).
    const unsigned char* b = head + 80;
    uint32_t le = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
                  static_cast<uint32_t>(b[3]) << 24;
    if (r->big_endian) file_swap_words(&le, 1);
    r->announced = le;
    r->batch.resize(kBinaryFacetBytes * kBinaryBatch);
  }
  return 1;
}

double binary_float(const unsigned char* b, int big_endian) {
  uint32_t w = big_endian ? (static_cast<uint32_t>(b[3]) | static_cast<uint32_t>(b[2]) << 8 |
                             static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[0]) << 24)
                          : (static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  float v;
  std::memcpy(&v, &w, 4);
  return v;
}

int next_binary_facet(FacetReader* r, Facet* out) {
  if (r->truncated || r->delivered >= r->announced) return 0;
  if (r->batch_pos >= r->batch_count) {
    const size_t want = std::min<size_t>(kBinaryBatch, r->announced - r->delivered);
    r->batch_count = std::fread(r->batch.data(), kBinaryFacetBytes, want, r->f);
    r->batch_pos = 0;
    r->consumed += r->batch_count * kBinaryFacetBytes;
    if (r->batch_count == 0) {
      r->truncated = 1;
      return 0;
    }
  }
  const unsigned char* b = r->batch.data() + r->batch_pos * kBinaryFacetBytes;
  ++r->batch_pos;
  ++r->delivered;
  for (int i = 0; i < 3; ++i) out->normal[i] = binary_float(b + 4 * i, r->big_endian);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) out->v[k][i] = binary_float(b + 12 + 12 * k + 4 * i, r->big_endian);
  return 1;
}

// After the keyword: the first character of "1234567890-.\n" starts the first
// number; each next one starts at the first such character after the next
// blank or tab. What does not parse reads as 0.
void parse_three_numbers(const char* p, double out[3]) {
  static const char kStart[] = "1234567890-.\n";
  for (int i = 0; i < 3; ++i) {
    while (*p && !std::strchr(kStart, *p)) ++p;
    if (!*p || *p == '\n') {
      for (; i < 3; ++i) out[i] = 0;
      return;
    }
    out[i] = plat_parse_double(p, nullptr);
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
}

int next_text_facet(FacetReader* r, Facet* out) {
  while (plat_read_line(r->f, r->line, sizeof r->line)) {
    r->consumed += std::strlen(r->line);
    const char* p = r->line;
    while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
    if (plat_prefix_ieq(p, "endloop") || plat_prefix_ieq(p, "end loop")) {
      const int n = r->vertices;
      r->vertices = 0;
      if (n >= 3) {
        *out = r->text_facet;
        return 1;
      }
    } else if (plat_prefix_ieq(p, "endfacet") || plat_prefix_ieq(p, "end facet")) {
      // nothing to do: the facet was handed out at its endloop
    } else if (plat_prefix_ieq(p, "endsolid") || plat_prefix_ieq(p, "end solid")) {
      return 0;
    } else if (plat_prefix_ieq(p, "facet")) {
      parse_three_numbers(p + 5, r->text_facet.normal);
      r->vertices = 0;
    } else if (plat_prefix_ieq(p, "vertex")) {
      // Only the first three vertices of a loop make the facet.
      if (r->vertices < 3) parse_three_numbers(p + 6, r->text_facet.v[r->vertices]);
      if (r->vertices < 4) ++r->vertices;
    }
  }
  return 0;
}

int next_facet(FacetReader* r, Facet* out) { return r->binary ? next_binary_facet(r, out) : next_text_facet(r, out); }

bool vertices_finite(const Facet& f) {
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i)
      if (!std::isfinite(f.v[k][i])) return false;
  return true;
}

// ---- Progress and pump ---------------------------------------------------------------

void start_progress(PlatWindow owner, const std::string& path, const char* ja, const char* en) {
  if (app_state.progress_on) shell_services.start_progress(owner, 0, 0, path, ja, en);
}
void add_progress(FacetReader* r) {
  uint64_t n = r->take_consumed();
  if (!app_state.progress_on) return;
  shell_services.add_progress(static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFFFFFFu)));
  shell_services.update_progress();
}
void close_progress() {
  if (app_state.progress_on) shell_services.close_progress();
}
void pump() {
  if (app_state.pump_enabled) shell_services.pump_messages();
}

// ---- Rasterisation ----------------------------------------------------------------------

// The grid one projection writes into.
struct TargetGrid {
  float* z;
  int32_t nx, ny;
  double origin_x, origin_y, pitch, bottom_z;
};

void unit_cross_normal(const double v[3][3], double n[3]) {
  const double a[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
  const double b[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
  n[0] = a[1] * b[2] - a[2] * b[1];
  n[1] = a[2] * b[0] - a[0] * b[2];
  n[2] = a[0] * b[1] - a[1] * b[0];
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 0 && std::isfinite(len))
    for (int i = 0; i < 3; ++i) n[i] /= len;
  else
    n[0] = n[1] = n[2] = 0;
}

// The node index of a coordinate, rounded as the facet's node range wants it,
// kept inside [-1, limit + 1] so that no conversion can overflow.
int32_t node_index(double offset, double pitch, int32_t limit) {
  double i = std::trunc(offset / pitch + 0.1);
  if (!(i > -1)) return -1;  // also NaN
  if (i > limit + 1.0) return limit + 1;
  return static_cast<int32_t>(i);
}

// Whether a facet covers some area seen from above, as the projection needs:
// not vertical and not collinear in XY (relative to its size, so that the
// measure does not depend on the units).
bool covers_xy_area(const double v[3][3]) {
  const double ax = v[1][0] - v[0][0], ay = v[1][1] - v[0][1], az = v[1][2] - v[0][2];
  const double bx = v[2][0] - v[0][0], by = v[2][1] - v[0][1], bz = v[2][2] - v[0][2];
  const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  return std::fabs(cz) > 1e-8 * std::sqrt(cx * cx + cy * cy + cz * cz);
}

void project_facet(const TargetGrid& g, Facet& f) {
  double(&v)[3][3] = f.v;
  double* n = f.normal;
  if (file_is_degenerate_triangle_d(v)) return;
  if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2])) n[0] = n[1] = n[2] = 0;
  // A normal that claims a horizontal facet whose vertices are not level is wrong.
  if (n[0] == 0 && n[1] == 0 && !(v[0][2] == v[1][2] && v[1][2] == v[2][2])) unit_cross_normal(v, n);
  const bool tilt = tilt_settings.active == 1;
  if (tilt)
    for (auto& p : v) file_tilt_point_about_centre(p);
  if (v[0][0] == v[1][0] && v[1][0] == v[2][0]) return;
  if (v[0][1] == v[1][1] && v[1][1] == v[2][1]) return;
  if (n[0] == 0 && n[1] == 0 && n[2] == 0)
    unit_cross_normal(v, n);
  else if (tilt)
    file_rotate_point_tilt(n);
  if (std::fabs(n[2]) < 1e-8) return;  // vertical

  const double min_x = std::min({v[0][0], v[1][0], v[2][0]}), max_x = std::max({v[0][0], v[1][0], v[2][0]});
  const double min_y = std::min({v[0][1], v[1][1], v[2][1]}), max_y = std::max({v[0][1], v[1][1], v[2][1]});
  const double min_z = std::min({v[0][2], v[1][2], v[2][2]}), max_z = std::max({v[0][2], v[1][2], v[2][2]});
  const double k = n[0] * v[0][0] + n[1] * v[0][1] + n[2] * v[0][2];
  const int32_t last_col = g.nx - 1, last_row = g.ny - 1;
  const int32_t c0 = std::max(0, node_index(min_x - g.origin_x, g.pitch, last_col));
  const int32_t c1 = std::min(last_col, node_index(max_x - g.origin_x, g.pitch, last_col));
  const int32_t r0 = std::max(0, node_index(min_y - g.origin_y, g.pitch, last_row));
  const int32_t r1 = std::min(last_row, node_index(max_y - g.origin_y, g.pitch, last_row));
  if (c0 > c1 || r0 > r1) return;
  const bool pump_rows = static_cast<int64_t>(c1 - c0 + 1) * (r1 - r0 + 1) > 7999999;
  const double inv_nz = 1.0 / n[2];
  for (int32_t row = r0; row <= r1; ++row) {
    const double y = g.origin_y + row * g.pitch;
    float* z_row = g.z + static_cast<int64_t>(row) * g.nx;
    bool entered = false;
    for (int32_t col = c0; col <= c1; ++col) {
      const double point[3] = {g.origin_x + col * g.pitch, y, 0};
      const int where = file_point_in_triangle(v, point);
      if (where == 0) {
        if (entered) break;  // past the far edge: the rest of the row is outside too
        continue;
      }
      if (where == 3) entered = true;
      double z = (k - point[0] * n[0] - y * n[1]) * inv_nz;
      if (z > max_z + 5 || z < min_z - 5)
        z = g.bottom_z;
      else
        z = std::clamp(z, min_z, max_z);
      const float zf = static_cast<float>(z);
      if (zf > z_row[col]) z_row[col] = zf;
    }
    if (pump_rows) pump();
  }
}

// 1, or 0 when the file cannot be opened. *shape (when given) is 1 when the
// file held a usable facet and was read whole: a file that says "facet" and
// holds none, or a binary file shorter than its count, is no shape.
int project_into(PlatWindow, int kind, const std::string& path, const TargetGrid& g, float fill,
                 int* shape = nullptr) {
  if (shape) *shape = 0;
  if (g.z && g.nx > 0 && g.ny > 0) std::fill(g.z, g.z + static_cast<int64_t>(g.nx) * g.ny, fill);
  auto r = std::make_unique<FacetReader>();
  if (!g.z || !open_reader(r.get(), kind, path)) return 0;
  bool usable = false;
  Facet f;
  while (next_facet(r.get(), &f)) {
    if (vertices_finite(f)) {
      if (g.pitch > 0) project_facet(g, f);
      usable = usable || !file_is_degenerate_triangle_d(f.v);
    }
    add_progress(r.get());
    pump();
  }
  add_progress(r.get());
  if (shape) *shape = usable && !r->truncated;
  return 1;
}

TargetGrid work_target(float* grid) {
  const WorkGrid& w = work_grid;
  return TargetGrid{grid, w.nx, w.ny, w.origin_x, w.origin_y, w.pitch, w.bottom_z};
}

}  // namespace

// ---- Extents pass and the grid ----------------------------------------------------------

namespace {
// Why the last extents pass refused its pitch.
std::string pitch_refusal;
}  // namespace

void file_stl_load_message(int result, std::string* text, std::string* caption) {
  if (result == FILE_STL_PITCH) {
    *text = pitch_refusal;
    *caption = "Work Size";
  } else if (result == FILE_STL_MEMORY) {
    *text = "Memory over! Try again!";
    *caption = "Work Size";
  } else {
    *text = "Data Destroyed!";
    *caption = "Data error";
  }
}

int file_define_work_from_stl(PlatWindow owner, int kind, const std::string& path) {
  auto r = std::make_unique<FacetReader>();
  if (!open_reader(r.get(), kind, path)) return FILE_STL_DATA_ERROR;
  start_progress(owner, path, "最大最小チェック", "Checking Min-Max");
  double lo[3] = {9999999.0, 9999999.0, 9999999.0};
  double hi[3] = {-9999999.0, -9999999.0, -9999999.0};
  int64_t usable = 0;
  Facet f;
  while (next_facet(r.get(), &f)) {
    if (vertices_finite(f)) {
      if (tilt_settings.active == 1)
        for (auto& p : f.v) file_tilt_point_about_centre(p);
      for (const auto& p : f.v)
        for (int i = 0; i < 3; ++i) {
          lo[i] = std::min(lo[i], p[i]);
          hi[i] = std::max(hi[i], p[i]);
        }
      if (!file_is_degenerate_triangle_d(f.v) && covers_xy_area(f.v)) ++usable;
    }
    add_progress(r.get());
    pump();
  }
  add_progress(r.get());  // the lines after the last facet
  close_progress();
  const bool truncated = r->truncated != 0;
  r.reset();
  // A binary file shorter than its count, or a mesh without one usable facet
  // (one that covers some area seen from above: vertical and collinear facets
  // give no height to any node), is not a shape: the current work stays.
  if (truncated || usable == 0) return FILE_STL_DATA_ERROR;

  WorkGrid& g = work_grid;
  const WorkGrid saved_grid = g;
  const PitchSettings saved_pitch = pitch_settings;
  for (int i = 0; i < 3; ++i) {
    g.box_min[i] = lo[i];
    g.box_max[i] = hi[i];
  }
  work_choose_pitch();
  const double pitch = g.pitch;
  if (std::isfinite(pitch) && pitch > 0 && !work_pitch_leaves_two_cells(hi[0] - lo[0], hi[1] - lo[1], pitch, &pitch_refusal)) {
    g = saved_grid;
    pitch_settings = saved_pitch;
    return FILE_STL_PITCH;
  }
  const double nx_d = std::trunc((hi[0] - lo[0]) / pitch + 1.001);
  const double ny_d = std::trunc((hi[1] - lo[1]) / pitch + 1.001);
  // Node counts beyond what any grid can hold fail like a failed allocation,
  // before anything of the current work changed.
  constexpr double kMaxSide = 1.0e9;
  // A grid beyond the memory the work may take is refused the same way: a
  // small file with far-apart vertices must not claim gigabytes.
  if (!(pitch > 0) || !std::isfinite(pitch) || !(nx_d <= kMaxSide) || !(ny_d <= kMaxSide) ||
      !work_grid_fits_memory(std::max(2.0, nx_d), std::max(2.0, ny_d))) {
    g = saved_grid;
    pitch_settings = saved_pitch;
    return FILE_STL_MEMORY;
  }
  cut_select_tool(current_tool.number, 0, pitch);
  g.nx = std::max(2, static_cast<int32_t>(nx_d));
  g.ny = std::max(2, static_cast<int32_t>(ny_d));
  work_update_derived();
  g.origin_x = lo[0];
  g.origin_y = lo[1];
  g.bottom_z = lo[2];
  g.max_x = lo[0] + (g.nx - 1) * pitch;
  g.max_y = lo[1] + (g.ny - 1) * pitch;
  g.top_z = hi[2];
  g.box_min[0] = lo[0];
  g.box_min[1] = lo[1];
  g.box_min[2] = lo[2];
  g.box_max[0] = g.max_x;
  g.box_max[1] = g.max_y;
  g.box_max[2] = hi[2];
  return FILE_STL_OK;
}

// ---- Projections ----------------------------------------------------------------------

int file_project_stl(PlatWindow owner, int kind, const std::string& path, float* grid, float fill) {
  return project_into(owner, kind, path, work_target(grid), fill);
}

int file_load_stl_into_work(PlatWindow owner, int kind, const std::string& path) {
  WorkGrid& g = work_grid;
  start_progress(owner, path, "Z値算出", "Calculating Z-Value");
  int ok = file_project_stl(owner, kind, path, work_layers.z, static_cast<float>(g.bottom_z));
  close_progress();
  g.state = WORK_CHANGED;
  g.min_z = g.bottom_z;
  return ok;
}

int file_load_stl_into_model(PlatWindow owner, float* grid, int kind, const std::string& path) {
  float fill;
  if (basic_model.merging) {
    start_progress(owner, path, "マージZ値算出", "Calculating Merge Z-Value");
    fill = static_cast<float>(work_grid.bottom_z);
  } else {
    start_progress(owner, path, "基準Z値算出", "Calculating Basic Z-Value");
    fill = -100000.0f;
  }
  int shape = 0;
  const int ok = project_into(owner, kind, path, work_target(grid), fill, &shape);
  close_progress();
  return ok && shape;
}

int file_load_stl_work(PlatWindow owner, int source_kind, const std::string& path) {
  int kind = source_kind;
  if (source_kind == MODEL_SOURCE_DME)
    kind = MODEL_SOURCE_STL_BINARY_LE;
  else if (source_kind == MODEL_SOURCE_STL_TEXT)
    kind = file_detect_stl_kind(path);
  if (kind != MODEL_SOURCE_STL_TEXT && kind != MODEL_SOURCE_STL_BINARY_LE && kind != MODEL_SOURCE_STL_BINARY_BE)
    return FILE_STL_DATA_ERROR;
  int r = file_define_work_from_stl(owner, kind, path);
  if (r != FILE_STL_OK) return r;
  if (!work_alloc_grids(1)) return FILE_STL_MEMORY;
  work_layers.allocated = 1;
  work_grid.penki_state = 0;
  work_grid.state = WORK_NONE;
  file_load_stl_into_work(owner, kind, path);
  work_init_new_grid();
  work_clear_line_layer();
  work_clear_attr_layers();
  return FILE_STL_OK;
}

void file_finish_stl_work_load() {
  WorkGrid& g = work_grid;
  if (!startup_options.control_point_given) {
    double* cp = cut_move_info.control_point;
    switch (define_settings.new_control_point_d) {
      case CONTROL_CURRENT:
        if (cp[2] < g.top_z) cp[2] = g.top_z;
        break;
      case CONTROL_SPECIFY:
        for (int i = 0; i < 3; ++i) cp[i] = define_settings.specified_point_d[i];
        break;
      default:
        cp[0] = g.origin_x;
        cp[1] = g.origin_y;
        cp[2] = g.top_z;
        break;
    }
  }
  startup_options.control_point_given = 0;
  g.penki_state = 0;
  work_save_backup();
  if (model_file_settings.stl_filter) file_fill_single_node_holes();
  nc_reset_work_offset();
}

// ---- Hole filter ---------------------------------------------------------------------

namespace {

// One pass along a line of nodes (stride apart), in place from the first node.
void fill_line(float* z, int64_t count, int64_t stride, double bottom) {
  for (int64_t j = 0; j + 2 < count; ++j) {
    float* a = z + j * stride;
    float* m = a + stride;
    float* c = m + stride;
    if (*a > bottom + 0.1 && std::fabs(*m - bottom) <= 0.0001 && *c > bottom + 0.1)
      *m = static_cast<float>((static_cast<double>(*a) + *c) / 2);
  }
}

}  // namespace

void file_fill_single_node_holes() {
  const WorkGrid& g = work_grid;
  float* z = work_layers.z;
  if (!z) return;
  for (int32_t row = 0; row < g.ny; ++row) fill_line(z + static_cast<int64_t>(row) * g.nx, g.nx, 1, g.bottom_z);
  for (int32_t col = 0; col < g.nx; ++col) fill_line(z + col, g.ny, g.nx, g.bottom_z);
}

// ---- Wire-frame check ------------------------------------------------------------------

int file_draw_stl_wireframe(int kind, const std::string& path) {
  auto r = std::make_unique<FacetReader>();
  if (!open_reader(r.get(), kind, path)) return 0;
  if (!stl_wireframe_hooks.draw_facet) return 1;
  if (stl_wireframe_hooks.begin) stl_wireframe_hooks.begin();
  Facet f;
  while (next_facet(r.get(), &f)) {
    if (vertices_finite(f)) {
      if (tilt_settings.active == 1)
        for (auto& p : f.v) file_tilt_point_about_centre(p);
      double outline[4][3];
      for (int k = 0; k < 4; ++k) {
        const double* p = f.v[k % 3];
        outline[k][0] = p[0] - work_grid.origin_x;
        outline[k][1] = p[1] - work_grid.origin_y;
        outline[k][2] = p[2];
      }
      stl_wireframe_hooks.draw_facet(outline);
    }
    pump();
  }
  if (stl_wireframe_hooks.end) stl_wireframe_hooks.end();
  return 1;
}
