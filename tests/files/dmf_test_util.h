// Shared set-up of the model-file tests: the work records of the work tests,
// a temporary folder, and a builder that lays out a model file byte by byte
// independently of the writer.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "files/dmf.h"
#include "files/tilt.h"
#include "platform/files.h"
#include "tests/test_util.h"
#include "tests/work/work_test_util.h"

// A model file's fields, written in the file's order by dmf_image().
struct DmfSpec {
  double placement[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  int32_t nx = 3, ny = 2, reserved = 2;
  double pitch = 1.0, pitch2 = 1.0, unit = 0.0;
  int32_t layer_count = 0, kind = 0;
  std::vector<float> heights;     // REAL heights (unit 0)
  std::vector<int32_t> iheights;  // INT heights (unit != 0)
  std::vector<uint8_t> attrs;
  std::vector<int32_t> lines;
  int32_t trailer0 = 0, trailer1 = 1;
  float bottom = 0;
  int32_t ibottom = 0;
};

template <typename T>
inline void append_le(std::string* s, T v) {
  char b[sizeof v];
  std::memcpy(b, &v, sizeof v);  // the test machines are little-endian
  s->append(b, sizeof v);
}

inline std::string dmf_image(const DmfSpec& d) {
  std::string s = "MILVEX          ";
  for (double w : d.placement) append_le(&s, w);
  append_le(&s, d.nx);
  append_le(&s, d.ny);
  append_le(&s, d.reserved);
  append_le(&s, d.pitch);
  append_le(&s, d.pitch2);
  append_le(&s, d.unit);
  append_le(&s, d.layer_count);
  append_le(&s, d.kind);
  if (d.unit != 0) {
    for (int32_t v : d.iheights) append_le(&s, v);
  } else {
    for (float v : d.heights) append_le(&s, v);
  }
  for (uint8_t a : d.attrs) append_le(&s, a);
  for (int32_t v : d.lines) append_le(&s, v);
  append_le(&s, d.trailer0);
  append_le(&s, d.trailer1);
  if (d.unit != 0) {
    append_le(&s, d.ibottom);
  } else {
    append_le(&s, d.bottom);
  }
  return s;
}

// Reads a little-endian word of a file image.
template <typename T>
inline T word_at(const std::string& s, size_t at) {
  T v{};
  if (at + sizeof v <= s.size()) std::memcpy(&v, s.data() + at, sizeof v);
  return v;
}

class DmfTest : public WorkTest {
 protected:
  void SetUp() override {
    WorkTest::SetUp();
    model_file_settings = ModelFileSettings{};
    tilt_settings = TiltSettings{};
    plat_fault_clear_all();
  }
  void TearDown() override {
    file_close_dmf();
    plat_fault_clear_all();
    WorkTest::TearDown();
  }

  // A 4 x 3 work at pitch 0.5 from (10, 20), bottom -2, with distinct heights,
  // attribute bytes and lines in every node, state CHANGED.
  void make_varied_work() {
    make_block(4, 3, 0.5, 6.0);
    WorkGrid& g = work_grid;
    g.origin_x = 10;
    g.origin_y = 20;
    g.max_x = g.origin_x + 1.5;
    g.max_y = g.origin_y + 1.0;
    g.bottom_z = -2;
    for (int64_t i = 0; i < g.cell_count; ++i) {
      work_layers.z[i] = static_cast<float>(1.25 * static_cast<double>(i) - 3.5);
      work_layers.attr[i] = static_cast<uint8_t>(0x10 + 3 * i);
      if (work_layers.line) work_layers.line[i] = static_cast<int32_t>(100 + i);
    }
    g.state = WORK_CHANGED;
  }

  std::vector<float> heights() const { return {work_layers.z, work_layers.z + work_grid.cell_count}; }
  std::vector<uint8_t> attrs() const { return {work_layers.attr, work_layers.attr + work_grid.cell_count}; }
  std::vector<int32_t> lines() const { return {work_layers.line, work_layers.line + work_grid.cell_count}; }

  TempDir dir_;
};
