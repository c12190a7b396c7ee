// The mesh writer: the work as a closed surface in STL (text or binary, both
// byte orders) or as a VRML indexed face set. The top surface is not two
// triangles per cell: flat areas and ruled strips become larger quads; the
// four side walls merge runs of equal edge heights; the bottom is one quad.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "files/mesh_out.h"
#include "files/stl.h"
#include "platform/text.h"

namespace {

bool is_stl(int kind) {
  return kind == WORK_SAVE_STL_TEXT || kind == WORK_SAVE_STL_BINARY_LE || kind == WORK_SAVE_STL_BINARY_BE;
}

void put_word(unsigned char* b, uint32_t w, bool big_endian) {
  if (big_endian) {
    b[0] = static_cast<unsigned char>(w >> 24);
    b[1] = static_cast<unsigned char>(w >> 16);
    b[2] = static_cast<unsigned char>(w >> 8);
    b[3] = static_cast<unsigned char>(w);
  } else {
    b[0] = static_cast<unsigned char>(w);
    b[1] = static_cast<unsigned char>(w >> 8);
    b[2] = static_cast<unsigned char>(w >> 16);
    b[3] = static_cast<unsigned char>(w >> 24);
  }
}

void put_float(unsigned char* b, float v, bool big_endian) {
  uint32_t w;
  std::memcpy(&w, &v, 4);
  put_word(b, w, big_endian);
}

// One facet (three vertices of three floats) with the normal (b - a) x (c - a).
void write_facet(int kind, PlatAtomicFile* f, const float* a, const float* b, const float* c, uint32_t* count) {
  const double u[3] = {double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
  const double w[3] = {double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
  double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(len > 0)) return;
  float nf[3];
  // + 0.0f: a zero component is written as 0, never as -0.
  for (int i = 0; i < 3; ++i) nf[i] = static_cast<float>(n[i] / len) + 0.0f;
  if (kind == WORK_SAVE_STL_TEXT) {
    file_out_xyz(f, "  facet normal ", nf[0], nf[1], nf[2], "\n    outer loop\n");
    file_out_xyz(f, "      vertex ", a[0], a[1], a[2], "\n");
    file_out_xyz(f, "      vertex ", b[0], b[1], b[2], "\n");
    file_out_xyz(f, "      vertex ", c[0], c[1], c[2], "\n    endloop\n  endfacet\n");
    return;
  }
  const float* v[3] = {a, b, c};
  const bool be = kind == WORK_SAVE_STL_BINARY_BE;
  unsigned char rec[50] = {};
  for (int i = 0; i < 3; ++i) put_float(rec + 4 * i, nf[i], be);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) put_float(rec + 12 + 12 * k + 4 * i, v[k][i], be);
  plat_atomic_write(f, rec, sizeof rec);
  ++*count;
}

// One node as an STL vertex.
void node_vertex(float* out, int32_t col, int32_t row, float z) {
  out[0] = static_cast<float>(file_node_x(col));
  out[1] = static_cast<float>(file_node_y(row));
  out[2] = z;
}

struct MeshWriter {
  int kind;
  PlatAtomicFile* f;
  uint32_t facets = 0;

  // The quad with corners (j, r0), (k, r0), (j, r1), (k, r1) of the top surface.
  void top_quad(int32_t j, int32_t r0, int32_t k, int32_t r1) {
    if (!is_stl(kind)) {
      file_write_vrml_quad(f, j, r0, k, r1);
      return;
    }
    float q[12];
    node_vertex(q, j, r0, file_node_z(j, r0));
    node_vertex(q + 3, k, r0, file_node_z(k, r0));
    node_vertex(q + 6, j, r1, file_node_z(j, r1));
    node_vertex(q + 9, k, r1, file_node_z(k, r1));
    file_write_stl_quad(kind, f, q, &facets);
  }

  // One side wall along count nodes (col0 + i * dcol, row0 + i * drow). A wall
  // quad runs from the start of a run to node i when the height changes there,
  // at the last node, or before a change; flip turns the quad to face outward
  // on the +Y and -X sides.
  void stl_wall(int32_t col0, int32_t row0, int32_t dcol, int32_t drow, int32_t count, bool flip) {
    const float bottom = static_cast<float>(work_grid.bottom_z);
    auto height = [&](int32_t i) { return file_node_z(col0 + i * dcol, row0 + i * drow); };
    int32_t start = 0;
    for (int32_t i = 1; i < count; ++i) {
      const float h = height(i);
      if (!(h != height(start) || i == count - 1 || h != height(i + 1))) continue;
      float bs[3], bi[3], ts[3], ti[3];
      const int32_t cs = col0 + start * dcol, rs = row0 + start * drow;
      const int32_t ci = col0 + i * dcol, ri = row0 + i * drow;
      node_vertex(bs, cs, rs, bottom);
      node_vertex(bi, ci, ri, bottom);
      node_vertex(ts, cs, rs, height(start));
      node_vertex(ti, ci, ri, h);
      float q[12];
      const float* order[4] = {bs, bi, ts, ti};
      if (flip) {
        order[0] = bi;
        order[1] = bs;
        order[2] = ti;
        order[3] = ts;
      }
      for (int k = 0; k < 4; ++k) std::memcpy(q + 3 * k, order[k], sizeof(float) * 3);
      file_write_stl_quad(kind, f, q, &facets);
      start = i;
    }
  }

  void stl_walls_and_bottom() {
    const WorkGrid& g = work_grid;
    stl_wall(0, 0, 1, 0, g.nx, false);                // front, row 0, facing -Y
    stl_wall(g.last_col, 0, 0, 1, g.ny, false);       // last column, facing +X
    stl_wall(0, g.last_row, 1, 0, g.nx, true);        // last row, facing +Y
    stl_wall(0, 0, 0, 1, g.ny, true);                 // column 0, facing -X
    const float b = static_cast<float>(g.bottom_z);
    float q[12];
    node_vertex(q, 0, 0, b);
    node_vertex(q + 3, 0, g.last_row, b);
    node_vertex(q + 6, g.last_col, 0, b);
    node_vertex(q + 9, g.last_col, g.last_row, b);
    file_write_stl_quad(kind, f, q, &facets);      // facing -Z
  }
};

// Merges the top surface into quads; each node is the top-left corner of at
// most one quad (the covered flags).
void write_top_surface(MeshWriter* m, uint8_t* covered) {
  const WorkGrid& g = work_grid;
  const int64_t nx = g.nx;
  auto z = [](int32_t col, int32_t row) { return file_node_z(col, row); };
  auto is_covered = [&](int32_t col, int32_t row) { return covered[row * nx + col] != 0; };
  for (int32_t r0 = 0; r0 + 1 < g.ny; ++r0) {
    for (int32_t j = 0; j + 1 < g.nx; ++j) {
      if (is_covered(j, r0)) continue;
      const float z00 = z(j, r0), z10 = z(j + 1, r0), z01 = z(j, r0 + 1), z11 = z(j + 1, r0 + 1);
      int32_t k = j + 1, r1 = r0 + 1;
      if (z00 == z10 && z00 == z01 && z00 == z11) {
        // Flat: as wide as the first two rows stay at this height, then as deep as whole rows do.
        while (k + 1 < g.nx && !is_covered(k, r0) && z(k + 1, r0) == z00 && z(k + 1, r1) == z00) ++k;
        while (r1 != g.last_row) {
          bool level = true;
          for (int32_t c = j; c <= k && level; ++c) level = z(c, r1 + 1) == z00;
          if (!level) break;
          ++r1;
        }
      } else if (z00 == z10 && z01 == z11) {
        // Constant along X: a strip that slopes in Y.
        while (k + 1 < g.nx && !is_covered(k, r0) && z(k + 1, r0) == z00 && z(k + 1, r1) == z01) ++k;
      } else if (z00 == z01 && z10 == z11) {
        // Constant along Y: a strip that slopes in X.
        while (r1 != g.last_row && z(j, r1 + 1) == z00 && z(j + 1, r1 + 1) == z10) ++r1;
      }
      for (int32_t row = r0; row < r1; ++row)
        std::memset(covered + row * nx + j, 1, static_cast<size_t>(k - j));
      m->top_quad(j, r0, k, r1);
    }
  }
}

}  // namespace

void file_write_stl_quad(int kind, PlatAtomicFile* file, const float v[12], uint32_t* facet_count) {
  write_facet(kind, file, v, v + 3, v + 6, facet_count);
  write_facet(kind, file, v + 9, v + 6, v + 3, facet_count);
}

int file_export_work_mesh(int kind, const std::string& path) {
  if (kind < WORK_SAVE_STL_TEXT || kind > WORK_SAVE_VRML_FACES || !file_work_exportable()) return PLAT_WRITE_FAILED;
  const WorkGrid& g = work_grid;
  std::unique_ptr<uint8_t[]> covered(new (std::nothrow) uint8_t[static_cast<size_t>(g.cell_count)]());
  if (!covered) return PLAT_WRITE_FAILED;
  PlatAtomicFile f;
  if (plat_atomic_open(&f, path) != PLAT_WRITE_OK) return f.result;
  MeshWriter m{kind, &f};
  if (kind == WORK_SAVE_STL_TEXT) {
    plat_atomic_write(&f, "solid\n");
  } else if (is_stl(kind)) {
    // An 80-byte title (the file's name, then blanks) and a count patched at the end.
    std::string title = plat_base_name(plat_normalize_path(path));
    plat_cut_utf8(&title, 80);
    title.resize(80, ' ');
    plat_atomic_write(&f, title);
    const unsigned char zero[4] = {};
    plat_atomic_write(&f, zero, 4);
  } else {
    file_write_vrml_face_header(&f);
  }
  write_top_surface(&m, covered.get());
  if (is_stl(kind))
    m.stl_walls_and_bottom();
  else
    file_write_vrml_walls_and_end(&f);
  if (kind == WORK_SAVE_STL_TEXT) {
    plat_atomic_write(&f, "endsolid\n");
  } else if (is_stl(kind)) {
    unsigned char count[4];
    put_word(count, m.facets, kind == WORK_SAVE_STL_BINARY_BE);
    plat_atomic_patch(&f, 80, count, 4);
  }
  return plat_atomic_commit(&f);
}
