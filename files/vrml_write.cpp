// VRML 2.0 output: the header with the work colour, the indexed face set of
// the mesh writer (points, top faces, side walls, bottom) and the elevation
// grid. Every line ends with a single line feed.
#include <cstdarg>

#include "files/mesh_out.h"
#include "files/stl.h"
#include "platform/numbers.h"
#include "config/display.h"

void file_out_format(PlatAtomicFile* f, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = plat_vformat(fmt, ap);
  va_end(ap);
  plat_atomic_write(f, s);
}

void file_out_xyz(PlatAtomicFile* f, const char* prefix, double x, double y, double z, const char* suffix) {
  std::string line = prefix;
  plat_append_fixed(&line, x, 6);
  line += ' ';
  plat_append_fixed(&line, y, 6);
  line += ' ';
  plat_append_fixed(&line, z, 6);
  line += suffix;
  plat_atomic_write(f, line);
}

void file_out_fixed(PlatAtomicFile* f, const char* prefix, double v, const char* suffix) {
  std::string line = prefix;
  plat_append_fixed(&line, v, 6);
  line += suffix;
  plat_atomic_write(f, line);
}

bool file_work_exportable() {
  const WorkGrid& g = work_grid;
  return work_layers.z && g.state != WORK_NONE && g.nx >= 2 && g.ny >= 2 && g.cell_count == int64_t{g.nx} * g.ny;
}

void file_write_vrml_appearance(PlatAtomicFile* f) {
  // The work colour (pen 0), each channel as a fraction of 255, red from the low byte.
  const PlatColor c = color_set.pen_colour[0];
  plat_atomic_write(f, "#VRML V2.0 utf8\n");
  plat_atomic_write(f, "Shape {\n");
  plat_atomic_write(f, " appearance Appearance {\n");
  plat_atomic_write(f, "  material Material {\n");
  file_out_format(f, "   diffuseColor %f %f %f\n", (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                  ((c >> 16) & 0xFF) / 255.0);
  plat_atomic_write(f, "  }\n");
  plat_atomic_write(f, " }\n");
}

// Index of the first of the four bottom corners in the point list.
static int64_t corner_base() { return work_grid.cell_count; }

void file_write_vrml_face_header(PlatAtomicFile* f) {
  const WorkGrid& g = work_grid;
  file_write_vrml_appearance(f);
  plat_atomic_write(f, "  geometry IndexedFaceSet {\n");
  plat_atomic_write(f, "    coord Coordinate {\n");
  plat_atomic_write(f, "      point [\n");
  for (int32_t row = 0; row < g.ny; ++row)
    for (int32_t col = 0; col < g.nx; ++col)
      file_out_xyz(f, "        ", file_node_x(col), file_node_y(row), file_node_z(col, row), ",\n");
  const double x0 = file_node_x(0), x1 = file_node_x(g.last_col);
  const double y0 = file_node_y(0), y1 = file_node_y(g.last_row);
  const double b = g.bottom_z;
  file_out_xyz(f, "        ", x0, y0, b, ",\n");
  file_out_xyz(f, "        ", x1, y0, b, ",\n");
  file_out_xyz(f, "        ", x0, y1, b, ",\n");
  file_out_xyz(f, "        ", x1, y1, b, "\n");
  plat_atomic_write(f, "      ]\n");
  plat_atomic_write(f, "    }\n");
  plat_atomic_write(f, "    coordIndex [\n");
}

void file_write_vrml_quad(PlatAtomicFile* f, int32_t j, int32_t r0, int32_t k, int32_t r1) {
  const int64_t nx = work_grid.nx;
  const int64_t a = r0 * nx + j, b = r0 * nx + k, c = r1 * nx + j, d = r1 * nx + k;
  const float za = file_node_z(j, r0), zb = file_node_z(k, r0), zc = file_node_z(j, r1), zd = file_node_z(k, r1);
  if ((za == zb && zc == zd) || (za == zc && zb == zd)) {
    file_out_format(f, "  %lld %lld %lld %lld -1,\n", static_cast<long long>(a), static_cast<long long>(b),
                    static_cast<long long>(d), static_cast<long long>(c));
  } else {
    file_out_format(f, "  %lld %lld %lld -1,\n", static_cast<long long>(a), static_cast<long long>(b),
                    static_cast<long long>(c));
    file_out_format(f, "  %lld %lld %lld -1,\n", static_cast<long long>(d), static_cast<long long>(c),
                    static_cast<long long>(b));
  }
}

static void index_line(PlatAtomicFile* f, int64_t i) { file_out_format(f, "%lld,\n", static_cast<long long>(i)); }

static void wall_end(PlatAtomicFile* f, int a, int b) {
  file_out_format(f, "%lld %lld -1,\n", static_cast<long long>(corner_base() + a),
                  static_cast<long long>(corner_base() + b));
}

void file_write_vrml_walls_and_end(PlatAtomicFile* f) {
  const WorkGrid& g = work_grid;
  const int64_t nx = g.nx;
  // Front wall (row 0), from the last column down to column 0, then corners 0 and 1.
  for (int64_t col = g.last_col; col >= 0; --col) index_line(f, col);
  wall_end(f, 0, 1);
  // +X wall (last column), from the last row down to row 0, then corners 1 and 3.
  for (int64_t row = g.last_row; row >= 0; --row) index_line(f, row * nx + g.last_col);
  wall_end(f, 1, 3);
  // +Y wall (last row), from column 0 up, then corners 3 and 2.
  for (int64_t col = 0; col <= g.last_col; ++col) index_line(f, int64_t{g.last_row} * nx + col);
  wall_end(f, 3, 2);
  // -X wall (column 0), from row 0 up, then corners 2 and 0.
  for (int64_t row = 0; row <= g.last_row; ++row) index_line(f, row * nx);
  wall_end(f, 2, 0);
  const long long base = static_cast<long long>(corner_base());
  file_out_format(f, "%lld %lld %lld %lld -1\n", base, base + 2, base + 3, base + 1);
  plat_atomic_write(f, "    ]\n");
  plat_atomic_write(f, "  }\n");
  plat_atomic_write(f, "}\n");
}

int file_export_work_elevation_grid(const std::string& path) {
  if (!file_work_exportable()) return PLAT_WRITE_FAILED;
  const WorkGrid& g = work_grid;
  PlatAtomicFile f;
  if (plat_atomic_open(&f, path) != PLAT_WRITE_OK) return f.result;
  file_write_vrml_appearance(&f);
  plat_atomic_write(&f, " geometry ElevationGrid {\n");
  file_out_format(&f, "  xDimension %d\n  zDimension %d\n", g.nx, g.ny);
  file_out_format(&f, "  xSpacing %f\n  zSpacing %f\n", g.pitch, g.pitch);
  plat_atomic_write(&f, "  height[\n");
  for (int32_t row = g.last_row; row >= 0; --row)
    for (int32_t col = 0; col < g.nx; ++col) {
      const bool very_last = row == 0 && col == g.last_col;
      file_out_fixed(&f, "  ", file_node_z(col, row), very_last ? "\n" : ",\n");
    }
  plat_atomic_write(&f, "  ]\n");
  plat_atomic_write(&f, " }\n");
  plat_atomic_write(&f, "}\n");
  return plat_atomic_commit(&f);
}
