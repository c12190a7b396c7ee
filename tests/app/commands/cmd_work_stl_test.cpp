// The work commands with STL and VRML: an STL file loaded as the work (plain
// and reversed), the work saved as text STL, binary STL and VRML through the
// save command, an STL reference shape, and a damaged STL file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "config/state.h"
#include "app/commands/cmd_work.h"
#include "app/dialogs/dlg_file.h"
#include "config/startup_options.h"
#include "config/settings.h"
#include "files/basic_model.h"
#include "files/stl.h"
#include "files/tilt.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_file_dialog.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "tests/app/app_fixture.h"
#include "tests/test_util.h"
#include "work/cut.h"
#include "work/work.h"

namespace {

// A wedge over 0..4 x 0..2: the top rises from Z 1 at X 0 to Z 3 at X 4, the
// bottom lies at Z 0. Over every node the top is z = 1 + x / 2.
const char* const kWedge =
    "solid wedge\n"
    "facet normal -0.4472 0 0.8944\n outer loop\n  vertex 0 0 1\n  vertex 4 0 3\n  vertex 4 2 3\n endloop\nendfacet\n"
    "facet normal -0.4472 0 0.8944\n outer loop\n  vertex 0 0 1\n  vertex 4 2 3\n  vertex 0 2 1\n endloop\nendfacet\n"
    "facet normal 0 0 -1\n outer loop\n  vertex 0 0 0\n  vertex 4 2 0\n  vertex 4 0 0\n endloop\nendfacet\n"
    "facet normal 0 0 -1\n outer loop\n  vertex 0 0 0\n  vertex 0 2 0\n  vertex 4 2 0\n endloop\nendfacet\n"
    "endsolid wedge\n";

class CmdWorkStlTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    reset();
  }
  void TearDown() override {
    work_free_model_grid();
    work_free_grids();
    reset();
    AppFixture::TearDown();
  }
  static void reset() {
    startup_options = StartupOptions{};
    tilt_load_options = TiltLoadOptions{};
    press_load_options = PressLoadOptions{};
    tilt_settings = TiltSettings{};
    basic_model = BasicModel{};
    difference_settings = DifferenceSettings{};
    work_grid = WorkGrid{};
    pitch_settings = PitchSettings{};
    pitch_settings.edit_pitch = 0.5;
    model_file_settings.dmf_dir.clear();
    model_file_settings.work_dir.clear();
    model_file_settings.reference_given = 0;
    model_file_settings.stl_filter = 0;
    model_file_settings.stl_check = 0;
    define_settings.new_control_point_d = CONTROL_BOX_TOP;
    last_save_format = 1;
    headless_file_dialog_reset();
    stl_wireframe_hooks = StlWireframeHooks{};
  }
  // Loads path as the work named on the command line.
  static intptr_t load(const std::string& path, int command = CMD_WORK_LOAD) {
    startup_options.work_given = 1;
    app_state.work_path = path;
    return app_load_work(0, command);
  }
  // The undo copy's heights: the buffer that is not the current one.
  static const float* undo_heights() {
    return work_layers.z == work_layers.z_main ? work_layers.z_backup : work_layers.z_main;
  }
  static float z_at(int col, int row) { return work_layers.z[static_cast<int64_t>(row) * work_grid.nx + col]; }
};

TEST_F(CmdWorkStlTest, AnStlFileBecomesTheWork) {
  TempDir dir;
  write_text(dir / "wedge.stl", kWedge);
  ASSERT_EQ(load(dir / "wedge.stl"), 0);
  const WorkGrid& g = work_grid;
  ASSERT_GT(g.pitch, 0);
  EXPECT_EQ(app_state.work_path, dir / "wedge.stl");
  EXPECT_DOUBLE_EQ(g.origin_x, 0);
  EXPECT_DOUBLE_EQ(g.origin_y, 0);
  EXPECT_DOUBLE_EQ(g.bottom_z, 0);
  EXPECT_DOUBLE_EQ(g.top_z, 3);
  EXPECT_NEAR(g.max_x, 4, g.pitch);
  EXPECT_NEAR(g.max_y, 2, g.pitch);
  EXPECT_EQ(g.cell_count, static_cast<int64_t>(g.nx) * g.ny);
  for (int row = 1; row < g.last_row; ++row)
    for (int col = 1; col < g.last_col; ++col) {
      const double x = g.origin_x + col * g.pitch;
      ASSERT_NEAR(z_at(col, row), 1 + x / 2, 1e-4) << col << "," << row;
    }
  // The common end: control point at the box top, the undo copy, no tilt left.
  EXPECT_DOUBLE_EQ(run_state.control_point[0], g.origin_x);
  EXPECT_DOUBLE_EQ(run_state.control_point[2], g.top_z);
  EXPECT_DOUBLE_EQ(cut_move_info.control_point[2], g.top_z);
  EXPECT_EQ(g.penki_state, 0);
  EXPECT_EQ(tilt_settings.active, 0);
  EXPECT_EQ(undo_heights()[g.cell_count / 2], work_layers.z[g.cell_count / 2]);
}

TEST_F(CmdWorkStlTest, TheSampleCubesLoadInBothForms) {
  const std::string stl = testdata_dir() + "/stl";
  if (!plat_file_exists(stl + "/cube_ascii.stl")) GTEST_SKIP() << "no STL samples";
  std::vector<float> first;
  for (const char* name : {"cube_ascii.stl", "cube_binary.stl"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(load(stl + "/" + name), 0);
    const WorkGrid& g = work_grid;
    EXPECT_DOUBLE_EQ(g.origin_x, 0);
    EXPECT_DOUBLE_EQ(g.origin_y, 0);
    EXPECT_DOUBLE_EQ(g.bottom_z, 0);
    EXPECT_DOUBLE_EQ(g.top_z, 10);
    EXPECT_NEAR(g.max_x, 10, g.pitch);
    EXPECT_NEAR(g.max_y, 10, g.pitch);
    EXPECT_FLOAT_EQ(z_at(g.nx / 2, g.ny / 2), 10.0f);
    std::vector<float> heights(work_layers.z, work_layers.z + g.cell_count);
    if (first.empty()) first = heights;
    else EXPECT_EQ(heights, first);  // the same cube in both forms
  }
}

TEST_F(CmdWorkStlTest, AReversedLoadTurnsTheWorkOver) {
  TempDir dir;
  write_text(dir / "wedge.stl", kWedge);
  ASSERT_EQ(load(dir / "wedge.stl"), 0);
  const std::vector<float> plain(work_layers.z, work_layers.z + work_grid.cell_count);
  press_load_options.direction = 1;  // mirrored in X
  ASSERT_EQ(load(dir / "wedge.stl", CMD_WORK_LOAD_REVERSED), 0);
  const WorkGrid& g = work_grid;
  EXPECT_EQ(press_load_options.active, 0);
  // Upside down about bottom + highest + 10 = 13, mirrored in X.
  for (int row = 1; row < g.last_row; ++row)
    for (int col = 1; col < g.last_col; ++col) {
      const float before = plain[static_cast<size_t>(row) * g.nx + (g.last_col - col)];
      ASSERT_NEAR(z_at(col, row), 13.0f - before, 1e-4) << col << "," << row;
    }
  EXPECT_GT(g.top_z, 11.9);
  // The undo copy holds the turned work.
  EXPECT_EQ(undo_heights()[g.nx + 1], work_layers.z[g.nx + 1]);
  const std::vector<float> turned(work_layers.z, work_layers.z + g.cell_count);

  // A model file is turned over the same way.
  ASSERT_EQ(load(dir / "wedge.stl"), 0);
  model_file_settings.dmf_dir = dir.path();
  startup_options.save_path = "wedge.dmf";
  ASSERT_EQ(app_save_work(0, WORK_SAVE_DMF), 1);
  ASSERT_EQ(load(dir / "wedge.dmf", CMD_WORK_LOAD_REVERSED), 0);
  ASSERT_EQ(work_grid.cell_count, static_cast<int64_t>(turned.size()));
  for (int row = 1; row < g.last_row; ++row)
    for (int col = 1; col < g.last_col; ++col)
      ASSERT_NEAR(z_at(col, row), turned[static_cast<size_t>(row) * g.nx + col], 1e-3) << col << "," << row;
}

TEST_F(CmdWorkStlTest, StlCheckDrawsTheFacetsOfAPlainLoadOnly) {
  TempDir dir;
  write_text(dir / "wedge.stl", kWedge);
  PlatWindowDesc d;
  d.proc = [](PlatWindow, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
  PlatWindow w = plat_create_window(d);
  static int facets;
  facets = 0;
  stl_wireframe_hooks.draw_facet = [](const double[4][3]) { ++facets; };
  model_file_settings.stl_check = 1;
  startup_options.work_given = 1;
  app_state.work_path = dir / "wedge.stl";
  ASSERT_EQ(app_load_work(w, CMD_WORK_LOAD), 0);
  EXPECT_EQ(facets, 4);
  facets = 0;
  app_state.work_path = dir / "wedge.stl";
  ASSERT_EQ(app_load_work(w, CMD_WORK_LOAD_REVERSED), 0);
  EXPECT_EQ(facets, 0);
  model_file_settings.stl_check = 0;
  app_state.work_path = dir / "wedge.stl";
  ASSERT_EQ(app_load_work(w, CMD_WORK_LOAD), 0);
  EXPECT_EQ(facets, 0);
}

TEST_F(CmdWorkStlTest, TheSaveCommandWritesStlAndVrml) {
  TempDir dir;
  write_text(dir / "wedge.stl", kWedge);
  ASSERT_EQ(load(dir / "wedge.stl"), 0);
  model_file_settings.dmf_dir = dir.path();
  struct Case {
    const char* name;
    int kind;
    std::string first_bytes;
  } cases[] = {{"text.stl", 2, "solid\n"},
               {"intel.STL", 3, std::string("intel.STL") + std::string(71, ' ')},
               {"motorola.stl", 4, std::string("motorola.stl") + std::string(68, ' ')},
               {"faces.wrl", 5, "#VRML V2.0 utf8\n"},
               {"grid.wrl", 6, "#VRML V2.0 utf8\n"},
               // The suffix rules: a model-file kind to an ".STL" path is text STL.
               {"bykind.stl", 1, "solid\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startup_options.save_path = c.name;
    int handled = 0;
    EXPECT_EQ(app_on_file_command(0, CMD_WORK_SAVE, c.kind, &handled), 1);
    EXPECT_EQ(handled, 1);
    const std::string text = read_text(dir / c.name);
    EXPECT_EQ(text.substr(0, c.first_bytes.size()), c.first_bytes);
  }
  // A binary STL holds its facet count at byte 80 and 50 bytes per facet.
  const std::string binary = read_text(dir / "intel.STL");
  ASSERT_GE(binary.size(), 84u);
  uint32_t count = 0;
  for (int i = 3; i >= 0; --i) count = count << 8 | static_cast<uint8_t>(binary[80 + i]);
  EXPECT_GT(count, 0u);
  EXPECT_EQ(binary.size(), 84u + 50u * count);
  // The elevation grid is not the face set.
  EXPECT_NE(read_text(dir / "grid.wrl"), read_text(dir / "faces.wrl"));
  // The saved text STL reads back as the same work.
  const std::vector<float> before(work_layers.z, work_layers.z + work_grid.cell_count);
  ASSERT_EQ(load(dir / "text.stl"), 0);
  for (int row = 1; row < work_grid.last_row; ++row)
    for (int col = 1; col < work_grid.last_col; ++col)
      ASSERT_NEAR(z_at(col, row), before[static_cast<size_t>(row) * work_grid.nx + col], 1e-3);
}

TEST_F(CmdWorkStlTest, TheDialogSaveTakesTheChosenFilter) {
  TempDir dir;
  write_text(dir / "wedge.stl", kWedge);
  ASSERT_EQ(load(dir / "wedge.stl"), 0);
  model_file_settings.work_dir = dir.path();
  // The third filter is the little-endian binary STL; the name gets ".STL".
  headless_file_dialogs.answers.push_back({true, "chosen", 3});
  EXPECT_EQ(app_save_work(0, 0), 1);
  const std::string binary = read_text(dir / "chosen.STL");
  ASSERT_GE(binary.size(), 84u);
  EXPECT_EQ(binary.substr(0, 10), "chosen.STL");
  // The sixth is the VRML elevation grid.
  headless_file_dialogs.answers.push_back({true, "grid", 6});
  EXPECT_EQ(app_save_work(0, 0), 1);
  EXPECT_NE(read_text(dir / "grid.WRL").find("ElevationGrid"), std::string::npos);
  // A cancelled dialog writes nothing.
  headless_file_dialogs.answers.push_back({false, "", -1});
  EXPECT_EQ(app_save_work(0, 0), 0);
  // A failed write into a missing folder says so, with the path; no file.
  startup_options.save_path = (dir / "no such folder") + "/x.stl";
  plat_set_unattended(false);
  EXPECT_EQ(app_save_work(0, 2), 0);
  ASSERT_FALSE(headless_record.message_boxes.empty());
  EXPECT_EQ(headless_record.message_boxes.back().text, "フォルダーが存在しません");
  EXPECT_EQ(headless_record.message_boxes.back().caption, startup_options.save_path);
  // A folder that may not be written: the write-protect message with the path.
  startup_options.save_path = dir / "x.stl";
  plat_fault_set(PLAT_FAULT_READ_ONLY, 1);
  EXPECT_EQ(app_save_work(0, 2), 0);
  plat_fault_clear_all();
  EXPECT_EQ(headless_record.message_boxes.back().text, "書き込み保護されています");
  EXPECT_EQ(headless_record.message_boxes.back().caption, dir / "x.stl");
}

TEST_F(CmdWorkStlTest, AnStlReferenceShapeIsLoadedAndCompared) {
  TempDir dir;
  write_text(dir / "wedge.stl", kWedge);
  ASSERT_EQ(load(dir / "wedge.stl"), 0);
  float* grid = nullptr;
  ASSERT_EQ(file_load_basic_model(0, dir / "wedge.stl", &grid), 1);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(basic_model.source_kind, MODEL_SOURCE_STL_TEXT);
  const WorkGrid& g = work_grid;
  const int64_t inner = static_cast<int64_t>(g.ny / 2) * g.nx + g.nx / 2;
  EXPECT_FLOAT_EQ(grid[inner], work_layers.z[inner]);

  // The work cut 1 mm below the shape at one node: only that node is marked.
  work_layers.z[inner] -= 1.0f;
  difference_settings.sign = -1;
  difference_settings.margin = 0.01;
  difference_settings.use_pen = 0;
  std::vector<int> mask(static_cast<size_t>(g.cell_count));
  file_paint_model_difference(mask.data());
  int marked = 0;
  for (int m : mask) marked += m;
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(mask[static_cast<size_t>(inner)], 1);

  // A missing, empty or unrecognised STL is no model: the load fails with
  // its message and leaves the reference empty and the source unknown.
  write_text(dir / "empty.stl", "");
  write_text(dir / "junk.stl", "not a model\n");
  for (const char* name : {"empty.stl", "junk.stl", "missing.stl"}) {
    SCOPED_TRACE(name);
    headless_reset();
    EXPECT_EQ(file_load_basic_model(0, dir / name, &grid), 0);
    EXPECT_EQ(basic_model.source_kind, MODEL_SOURCE_NONE);
    EXPECT_LE(grid[inner], FILE_MODEL_EMPTY);
    EXPECT_EQ(headless_record.message_boxes.size(), 1u);
  }
}

TEST_F(CmdWorkStlTest, ADamagedStlFileLeavesTheWorkWithTheMessage) {
  TempDir dir;
  write_text(dir / "wedge.stl", kWedge);
  ASSERT_EQ(load(dir / "wedge.stl"), 0);
  const int32_t nx = work_grid.nx;
  const float middle = work_layers.z[work_grid.cell_count / 2];
  std::string truncated(80, ' ');
  truncated += std::string("\x64\x00\x00\x00", 4);  // 100 facets announced, none there
  truncated += std::string(50, '\0');
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {{"garbage.stl", std::string("\x01\x02\x03garbage", 10)},
               {"nofacet.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0\nendsolid x\n"},
               {"short.stl", truncated},
               {"short.dme", truncated}};
  plat_set_unattended(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless_reset();
    write_text(dir / c.name, c.content);
    EXPECT_EQ(load(dir / c.name), 1);
    ASSERT_EQ(headless_record.message_boxes.size(), 1u);
    EXPECT_EQ(headless_record.message_boxes[0].text, "Data Destroyed!");
    EXPECT_EQ(headless_record.message_boxes[0].caption, "Data error");
    EXPECT_EQ(work_grid.nx, nx);
    EXPECT_EQ(work_layers.z[work_grid.cell_count / 2], middle);
    EXPECT_EQ(app_state.work_path, dir / c.name);  // the command line named it
  }
  // Chosen in the dialog, a damaged file leaves the work its own name.
  startup_options.work_given = 0;
  app_state.work_path = dir / "wedge.stl";
  headless_file_dialogs.answers.push_back({true, dir / "garbage.stl", -1});
  EXPECT_EQ(app_load_work(0, CMD_WORK_LOAD), 0);
  EXPECT_EQ(headless_record.message_boxes.back().text, "Data Destroyed!");
  EXPECT_EQ(app_state.work_path, dir / "wedge.stl");
  EXPECT_EQ(work_grid.nx, nx);
}

}  // namespace
