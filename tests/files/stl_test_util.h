// Shared set-up of the STL and VRML tests: meshes built in memory and written
// as text or binary STL of either byte order, a fresh work record set, and a
// small work grid filled with given heights.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "config/display.h"
#include "config/state.h"
#include "config/startup_options.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "files/basic_model.h"
#include "files/stl.h"
#include "platform/files.h"
#include "tests/test_util.h"
#include "nc/nc.h"
#include "work/current_tool.h"
#include "work/cut.h"
#include "work/work.h"

struct TestFacet {
  float n[3];
  float v[3][3];
};

// A facet with the normal of its vertex order (A, B, C counter-clockwise from outside).
inline TestFacet facet(const float a[3], const float b[3], const float c[3]) {
  TestFacet f{};
  std::memcpy(f.v[0], a, sizeof f.v[0]);
  std::memcpy(f.v[1], b, sizeof f.v[1]);
  std::memcpy(f.v[2], c, sizeof f.v[2]);
  double u[3], w[3];
  for (int i = 0; i < 3; ++i) {
    u[i] = double{b[i]} - a[i];
    w[i] = double{c[i]} - a[i];
  }
  double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int i = 0; i < 3; ++i) f.n[i] = len > 0 ? static_cast<float>(n[i] / len) : 0.0f;
  return f;
}

// The two facets of a quad a, b, c, d given counter-clockwise from outside.
inline void add_quad(std::vector<TestFacet>* m, const float a[3], const float b[3], const float c[3],
                     const float d[3]) {
  m->push_back(facet(a, b, c));
  m->push_back(facet(a, c, d));
}

// A closed box with outward facets.
inline std::vector<TestFacet> box_mesh(float x0, float y0, float z0, float x1, float y1, float z1) {
  const float p[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                         {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  std::vector<TestFacet> m;
  add_quad(&m, p[4], p[5], p[6], p[7]);  // top
  add_quad(&m, p[0], p[3], p[2], p[1]);  // bottom
  add_quad(&m, p[0], p[1], p[5], p[4]);  // front (-Y)
  add_quad(&m, p[1], p[2], p[6], p[5]);  // +X
  add_quad(&m, p[2], p[3], p[7], p[6]);  // +Y
  add_quad(&m, p[3], p[0], p[4], p[7]);  // -X
  return m;
}

inline void put_u32(std::string* s, uint32_t w, bool big_endian) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(big_endian ? w >> (24 - 8 * i) : w >> (8 * i)));
}
inline void put_f32(std::string* s, float v, bool big_endian) {
  uint32_t w;
  std::memcpy(&w, &v, 4);
  put_u32(s, w, big_endian);
}

// Binary STL bytes; count_override replaces the facet count of the header.
inline std::string binary_stl(const std::vector<TestFacet>& m, bool big_endian = false, const std::string& title = "",
                              long long count_override = -1) {
  std::string s = title;
  s.resize(80, '\0');
  put_u32(&s, count_override >= 0 ? static_cast<uint32_t>(count_override) : static_cast<uint32_t>(m.size()),
          big_endian);
  for (const TestFacet& f : m) {
    for (float c : f.n) put_f32(&s, c, big_endian);
    for (const auto& v : f.v)
      for (float c : v) put_f32(&s, c, big_endian);
    s.append(2, '\0');
  }
  return s;
}

// Text STL bytes in the common layout ("%g" numbers).
inline std::string text_stl(const std::vector<TestFacet>& m, const char* eol = "\n") {
  auto num = [](float v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return std::string(b);
  };
  std::string s = std::string("solid test") + eol;
  for (const TestFacet& f : m) {
    s += "  facet normal " + num(f.n[0]) + " " + num(f.n[1]) + " " + num(f.n[2]) + eol;
    s += std::string("    outer loop") + eol;
    for (const auto& v : f.v) s += "      vertex " + num(v[0]) + " " + num(v[1]) + " " + num(v[2]) + eol;
    s += std::string("    endloop") + eol + "  endfacet" + eol;
  }
  return s + "endsolid test" + eol;
}

inline void reset_stl_records() {
  work_free_grids();
  work_free_model_grid();
  work_fail_allocation_after(0);
  work_layers = WorkLayers{};
  work_grid = WorkGrid{};
  work_backup = WorkBackup{};
  pitch_settings = PitchSettings{};
  tilt_settings = TiltSettings{};
  basic_model = BasicModel{};
  stl_wireframe_hooks = StlWireframeHooks{};
  current_tool = CurrentTool{};
  color_set = ColorSet{};
  model_file_settings = ModelFileSettings{};
  define_settings = DefineSettings{};
  startup_options = StartupOptions{};
  cut_move_info = CutMoveInfo{};
  nc_modal_state = NcModalState{};
  work_placement = WorkPlacementState{};
  app_state.automatic_mode = 0;
  app_state.progress_on = 0;
  app_state.pump_enabled = 0;
  plat_fault_clear_all();
}

class StlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_stl_records();
    tool_table.count = 20;
    cfg_alloc_tool_table();
    pitch_settings.edit_pitch = 1.0;
  }
  void TearDown() override {
    reset_stl_records();
    cfg_free_tool_table();
  }

  // A work of nx by ny nodes at the given pitch and origin, heights from f(col, row).
  template <class F>
  void make_work(int nx, int ny, double pitch, double ox, double oy, double bottom, F f) {
    WorkGrid& g = work_grid;
    g.nx = nx;
    g.ny = ny;
    g.pitch = pitch;
    g.origin_x = ox;
    g.origin_y = oy;
    g.max_x = ox + (nx - 1) * pitch;
    g.max_y = oy + (ny - 1) * pitch;
    g.bottom_z = bottom;
    ASSERT_EQ(work_alloc_grids(1), 1);
    work_layers.allocated = 1;
    double top = bottom;
    for (int r = 0; r < ny; ++r)
      for (int c = 0; c < nx; ++c) {
        float z = static_cast<float>(f(c, r));
        work_layers.z[static_cast<int64_t>(r) * nx + c] = z;
        top = std::max(top, double{z});
      }
    g.top_z = top;
    g.min_z = bottom;
    g.state = WORK_CHANGED;
  }

  float height(int col, int row) const { return work_layers.z[static_cast<int64_t>(row) * work_grid.nx + col]; }
  std::vector<float> heights() const {
    return std::vector<float>(work_layers.z, work_layers.z + work_grid.cell_count);
  }

  TempDir dir;
};
