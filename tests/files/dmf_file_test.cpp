// Model files written and read back: the layers at each save level, integer
// heights, block works, the placement rule, the grid check and failed saves.
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "tests/files/dmf_test_util.h"

namespace {

// Replaces the current work by another one, so that a load must bring every
// value back from the file.
void clobber_work() {
  // These values differ from those of the works saved in this file's tests, so a field the load
  // failed to set would show up. The new size, 7 x 5, also means the load has to replace layers of
  // another size.
  work_grid.nx = 7;
  work_grid.ny = 5;
  work_grid.pitch = 2.0;
  work_grid.origin_x = work_grid.origin_y = -50;
  work_grid.bottom_z = 99;
  work_update_derived();
  // A failed fatal assertion here returns from this helper alone; the calling test would carry on.
  ASSERT_EQ(work_alloc_grids(1), 1);
  work_grid.state = WORK_CHANGED;
  std::fill(work_layers.z, work_layers.z + work_grid.cell_count, 77.0f);
  std::fill(work_layers.attr, work_layers.attr + work_grid.cell_count, uint8_t{0xEE});
  // With keep_lines 0 there may be no line layer, so the pointer is tested before the fill.
  if (work_layers.line) std::fill(work_layers.line, work_layers.line + work_grid.cell_count, 555);
}

TEST_F(DmfTest, ReloadGivesTheLayersOfEachSaveLevel) {
  struct Case {
    int save_level;
    int keep_lines;
    int32_t layer_count;  // written
    bool attrs_back, lines_back;
  } cases[] = {
      {1, 1, 0, false, false},
      {2, 1, 1, true, false},
      {3, 1, 5, true, true},
      {3, 0, 1, true, false},  // level 3 without a line layer writes attribute bytes only
  };
  // keep_lines is set after the reset and before the work is built, so that the work is made under
  // this case's setting and the reset cannot undo it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "save level " << c.save_level << ", keep_lines " << c.keep_lines);
    reset_work_records();
    work_layers.keep_lines = c.keep_lines;
    make_varied_work();
    model_file_settings.save_level = c.save_level;
    const std::vector<float> z = heights();
    const std::vector<uint8_t> a = attrs();
    const std::string path = dir_ / "work.dmf";
    ASSERT_EQ(file_save_dmf(path), DMF_SAVED);

    const std::string bytes = read_text(path);
    // A node takes 4 bytes of height, 1 of attribute and 4 of line. The fixed part is a 156-byte
    // header and a 12-byte trailer, so the four cases give 216, 228, 276 and 228 bytes for 12
    // nodes.
    const int per_node = 4 + (c.layer_count > 0 ? 1 : 0) + (c.layer_count > 1 ? 4 : 0);
    EXPECT_EQ(bytes.size(), 168u + 12u * per_node);
    EXPECT_EQ(bytes.substr(0, 16), "MILVEX          ");
    EXPECT_EQ(word_at<int32_t>(bytes, 148), c.layer_count);
    EXPECT_EQ(word_at<int32_t>(bytes, 152), DMF_KIND_GRID);

    clobber_work();
    ASSERT_EQ(file_load_dmf_work(path, 0), DMF_LOADED);
    const WorkGrid& g = work_grid;
    EXPECT_EQ(g.nx, 4);
    EXPECT_EQ(g.ny, 3);
    EXPECT_EQ(g.cell_count, 12);
    EXPECT_EQ(g.pitch, 0.5);
    EXPECT_EQ(g.origin_x, 10);
    EXPECT_EQ(g.origin_y, 20);
    // The far edge lies nx - 1 pitches from the origin, not nx: 10 + 3 * 0.5 = 11.5, and in Y 20 +
    // 2 * 0.5 = 21.
    EXPECT_EQ(g.max_x, 11.5);
    EXPECT_EQ(g.max_y, 21.0);
    EXPECT_EQ(g.bottom_z, -2);
    // The minimum is the bottom, although node 0 lies lower at -3.5. The top is the last node,
    // since the heights rise with the index: 1.25 * 11 - 3.5 = 10.25.
    EXPECT_EQ(g.min_z, -2);
    EXPECT_EQ(g.top_z, z.back());
    EXPECT_EQ(g.state, WORK_CHANGED);
    EXPECT_EQ(g.box_min[2], -2);
    EXPECT_EQ(g.box_max[2], z.back());
    EXPECT_EQ(g.coord[3], 1.5);
    EXPECT_EQ(heights(), z);
    // A layer the file does not hold must come back as zeros, not keep the 0xEE bytes left in
    // memory.
    EXPECT_EQ(attrs(), c.attrs_back ? a : std::vector<uint8_t>(12, 0));
    // lines() builds its vector from the layer pointer, so it is called only when the layer is
    // kept.
    if (c.keep_lines) {
      std::vector<int32_t> expect(12, 0);
      for (int i = 0; i < 12; ++i) expect[i] = c.lines_back ? 100 + i : 0;
      EXPECT_EQ(lines(), expect);
    }
    EXPECT_EQ(pitch_settings.edit_pitch, 0.5);
  }
}

TEST_F(DmfTest, ABlockIsOneValueAndReloadsAsABlock) {
  make_block(5, 4, 1.0, 12.5);
  work_grid.bottom_z = 1.0;
  // Node 0 alone gets this attribute and the line below. After the reload all 20 nodes carry them,
  // which shows that a block is saved from its first node and spread over the grid on loading.
  work_layers.attr[0] = 0x04;
  work_layers.line[0] = 42;
  model_file_settings.save_level = 3;
  const std::string path = dir_ / "block.dmf";
  ASSERT_EQ(file_save_dmf(path), DMF_SAVED);
  const std::string bytes = read_text(path);
  ASSERT_EQ(bytes.size(), 177u);  // 156 + height + attribute + line + trailer
  EXPECT_EQ(word_at<int32_t>(bytes, 152), DMF_KIND_BLOCK);
  EXPECT_EQ(word_at<float>(bytes, 156), 12.5f);
  EXPECT_EQ(static_cast<uint8_t>(bytes[160]), 0x04);
  // The one-byte attribute leaves the line at the odd offset 161; word_at() copies the bytes, so
  // alignment does not matter.
  EXPECT_EQ(word_at<int32_t>(bytes, 161), 42);
  EXPECT_EQ(word_at<int32_t>(bytes, 165), 0);
  EXPECT_EQ(word_at<int32_t>(bytes, 169), 1);
  EXPECT_EQ(word_at<float>(bytes, 173), 1.0f);

  clobber_work();
  ASSERT_EQ(file_load_dmf_work(path, 0), DMF_LOADED);
  EXPECT_EQ(work_grid.state, WORK_BLOCK);
  EXPECT_EQ(work_grid.nx, 5);
  EXPECT_EQ(work_grid.top_z, 12.5);
  EXPECT_EQ(heights(), std::vector<float>(20, 12.5f));
  EXPECT_EQ(attrs(), std::vector<uint8_t>(20, 0x04));
  EXPECT_EQ(lines(), std::vector<int32_t>(20, 42));
}

TEST_F(DmfTest, SharedLayersMakeALoadedBlockChanged) {
  DmfSpec d;
  d.kind = DMF_KIND_BLOCK;
  d.heights = {3.0f};
  const std::string path = dir_ / "b.dmf";
  write_text(path, dmf_image(d));
  make_block(3, 2, 1.0, 1.0);
  // The file says block, but with shared layers the load must report WORK_CHANGED. The flag is put
  // back to 0 before the tear-down runs.
  work_layers.shared = 1;  // only the state rule is under test; the buffers stay private
  ASSERT_EQ(file_load_dmf_work(path, 0), DMF_LOADED);
  EXPECT_EQ(work_grid.state, WORK_CHANGED);
  work_layers.shared = 0;
}

TEST_F(DmfTest, IntegerHeightsRoundHalfAwayFromZero) {
  // The unit is the float 0.001f widened, not the double 0.001. 0.0005f is exactly half of it, so
  // the rows with that height are true ties and must go to 1 and -1.
  const double unit = static_cast<double>(0.001f);
  struct Case {
    float z;
    int32_t stored;
  } cases[] = {
      {-0.0005f, -1}, {0.0004f, 0}, {0.0005f, 1}, {-0.0004f, 0}, {0.0f, 0},
      {2.5f, 2500},   {-2.5f, -2500}, {1e12f, INT32_MAX}, {-1e12f, INT32_MIN},
  };
  // A height of 1e12 would be about 1e15 units, far beyond an int32, so it is held at the limit of
  // its sign instead of wrapping.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    EXPECT_EQ(file_dmf_int_height(c.z, unit), c.stored);
  }
  EXPECT_EQ(file_dmf_int_height(std::nan(""), unit), 0);

  // Through a file: the stored integers and what a reload makes of them.
  make_block(3, 2, 1.0, 0.0);
  const float zs[6] = {-0.0005f, 0.0004f, 0.0005f, 2.5f, -2.5f, 7.0f};
  std::copy(zs, zs + 6, work_layers.z);
  // As a block the work would be stored as a single value; the changed state makes the save write
  // all six nodes.
  work_grid.state = WORK_CHANGED;
  work_grid.bottom_z = -3.0;
  model_file_settings.integer_values = 1;
  const std::string path = dir_ / "int.dmf";
  ASSERT_EQ(file_save_dmf(path), DMF_SAVED);
  const std::string bytes = read_text(path);
  EXPECT_EQ(word_at<double>(bytes, 140), unit);  // the single-precision unit, widened
  const int32_t stored[6] = {-1, 0, 1, 2500, -2500, 7000};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(word_at<int32_t>(bytes, 156 + 4 * i), stored[i]) << i;
  // The bottom is the last word of the file and follows the same integer form as the heights: -3.0
  // becomes -3000.
  EXPECT_EQ(word_at<int32_t>(bytes, bytes.size() - 4), -3000);

  clobber_work();
  ASSERT_EQ(file_load_dmf_work(path, 0), DMF_LOADED);
  // value x unit in single precision
  for (int i = 0; i < 6; ++i) EXPECT_EQ(work_layers.z[i], static_cast<float>(stored[i]) * 0.001f) << i;
  EXPECT_EQ(work_grid.bottom_z, -3000.0f * 0.001f);
}

TEST_F(DmfTest, PlacementRuleAndOriginZ) {
  struct Case {
    const char* what;
    double placement[12];
    double x, y, z;
  } cases[] = {
      {"identity: origin from w9, w10", {1, 0, 0, 0, 1, 0, 0, 0, 1, 5.5, -7.25, 3}, 5.5, -7.25, 3},
      {"a matrix: origin from w3, w7", {1, 0, 0, 11, 0, 1, 0, 22, 0, 0, 1, 4}, 11, 22, 4},
      {"nearly identity is a matrix", {1, 0, 0, 8, 0, 1, 0, 9, 1.0000001, 5, 6, 0}, 8, 9, 0},
  };
  // If the first nine words are the identity, X and Y come from w9 and w10. Otherwise they come
  // from w3 and w7, and a last diagonal word of 1.0000001 is enough for that. Z is w11 in all
  // three cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DmfSpec d;
    std::memcpy(d.placement, c.placement, sizeof d.placement);
    d.heights.assign(6, 1.0f);
    const std::string path = dir_ / "p.dmf";
    write_text(path, dmf_image(d));
    ASSERT_EQ(file_open_dmf(path), 1);
    double origin[3];
    int32_t nx = 0, ny = 0;
    ASSERT_EQ(file_read_dmf_header(origin, &nx, &ny), 1);
    EXPECT_EQ(origin[0], c.x);
    EXPECT_EQ(origin[1], c.y);
    EXPECT_EQ(origin[2], c.z);
    EXPECT_EQ(nx, 3);
    EXPECT_EQ(ny, 2);
    // The header is read from the file opened last, with no path passed, so each case closes its
    // file before the next one opens.
    file_close_dmf();
  }
}

TEST_F(DmfTest, LinesInTheFileAreSkippedWithoutALineLayer) {
  DmfSpec d;
  d.layer_count = 5;
  d.heights = {1, 2, 3, 4, 5, 6};
  d.attrs = {1, 2, 3, 4, 5, 6};
  d.lines = {7, 8, 9, 10, 11, 12};
  d.bottom = -4.5f;
  const std::string path = dir_ / "l.dmf";
  write_text(path, dmf_image(d));
  reset_work_records();
  // Without a line layer the reader still has to step over 6 * 4 = 24 bytes of lines. If it did
  // not, the bottom would be taken from line values instead of -4.5.
  work_layers.keep_lines = 0;
  make_block(2, 2, 1.0, 0.0);
  ASSERT_EQ(file_load_dmf_work(path, 0), DMF_LOADED);
  EXPECT_EQ(heights(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(attrs(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(work_grid.bottom_z, -4.5);  // the trailer after the skipped lines
}

TEST_F(DmfTest, LayerCountsAboveOneReadAsFive) {
  DmfSpec d;
  // The count 3 comes with one attribute byte and one line per node, the same layout as count 5.
  d.layer_count = 3;
  d.heights.assign(6, 2.0f);
  d.attrs.assign(6, 9);
  d.lines.assign(6, 31);
  const std::string path = dir_ / "l3.dmf";
  write_text(path, dmf_image(d));
  make_block(2, 2, 1.0, 0.0);
  ASSERT_EQ(file_load_dmf_work(path, 0), DMF_LOADED);
  EXPECT_EQ(lines(), std::vector<int32_t>(6, 31));
}

TEST_F(DmfTest, HeightsIntoACallersGrid) {
  DmfSpec d;
  d.unit = static_cast<double>(0.001f);
  // pitch stays 1.0 while pitch2 is 0.25, so the check below shows which of the two is handed
  // back. A unit other than 0 makes dmf_image() write iheights in place of heights.
  d.pitch2 = 0.25;
  d.iheights = {1000, -2000, 3, 0, 5, 6};
  const std::string path = dir_ / "h.dmf";
  write_text(path, dmf_image(d));
  ASSERT_EQ(file_open_dmf(path), 1);
  double origin[3];
  int32_t nx, ny;
  ASSERT_EQ(file_read_dmf_header(origin, &nx, &ny), 1);
  std::vector<float> grid(6, -1);
  double pitch = 0;
  // 2 x 3 has the same six nodes as 3 x 2 and is still refused, so the sides are compared and not
  // the product. The refusal leaves the open file usable for the next call.
  EXPECT_EQ(file_read_dmf_heights(2, 3, &pitch, grid.data()), 0);  // not the file's size
  ASSERT_EQ(file_read_dmf_heights(3, 2, &pitch, grid.data()), 1);
  EXPECT_EQ(pitch, 0.25);
  EXPECT_EQ(grid[0], 1000 * 0.001f);
  EXPECT_EQ(grid[1], -2000 * 0.001f);
  EXPECT_EQ(grid[2], 3 * 0.001f);
}

TEST_F(DmfTest, GridCheckAgainstTheWork) {
  make_block(3, 2, 1.0, 5.0);
  work_grid.origin_x = 1.0;
  work_grid.origin_y = 2.0;
  struct Case {
    const char* what;
    double ox, oy;
    int32_t nx, ny;
    double pitch2;
    int expected;
  } cases[] = {
      {"the same grid", 1.0, 2.0, 3, 2, 1.0, DMF_SAME_GRID},
      {"origin within 0.001", 1.0009, 1.9991, 3, 2, 1.0, DMF_SAME_GRID},
      {"origin X off", 1.0011, 2.0, 3, 2, 1.0, DMF_ORIGIN_DIFFERS},
      {"origin Y off", 1.0, 2.5, 3, 2, 1.0, DMF_ORIGIN_DIFFERS},
      {"origin NaN", std::nan(""), 2.0, 3, 2, 1.0, DMF_ORIGIN_DIFFERS},
      {"nx", 1.0, 2.0, 4, 2, 1.0, DMF_SIZE_DIFFERS},
      {"ny", 1.0, 2.0, 3, 3, 1.0, DMF_SIZE_DIFFERS},
      {"pitch compared exactly", 1.0, 2.0, 3, 2, 1.0000000001, DMF_PITCH_DIFFERS},
  };
  // The origin has a tolerance of 0.001, while size and pitch must match exactly. A NaN origin
  // must count as different, so the comparison has to fail when the distance is not a number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DmfSpec d;
    d.placement[9] = c.ox;
    d.placement[10] = c.oy;
    d.nx = c.nx;
    d.ny = c.ny;
    // The pitch compared is pitch2; the other pitch field stays 1.0 in every case.
    d.pitch2 = c.pitch2;
    d.heights.assign(static_cast<size_t>(c.nx * c.ny), 0.0f);
    write_text(dir_ / "c.dmf", dmf_image(d));
    EXPECT_EQ(file_compare_dmf_with_work(dir_ / "c.dmf"), c.expected);
  }
  EXPECT_EQ(file_compare_dmf_with_work(dir_ / "missing.dmf"), DMF_CANNOT_OPEN);
  // 100 bytes cannot hold the 156-byte header. The comparison reports such a file in the same way
  // as a missing one.
  write_text(dir_ / "short.dmf", std::string(100, 'x'));
  EXPECT_EQ(file_compare_dmf_with_work(dir_ / "short.dmf"), DMF_CANNOT_OPEN);
}

TEST_F(DmfTest, AFailedSaveKeepsTheEarlierFile) {
  make_varied_work();
  const std::string path = dir_ / "keep.dmf";
  write_text(path, "the earlier file");
  struct Case {
    const char* what;
    PlatFaultKind fault;
  } cases[] = {
      {"cannot create", PLAT_FAULT_OPEN},
      {"a write fails", PLAT_FAULT_WRITE},
      {"the disk is full", PLAT_FAULT_DISK_FULL},
      {"the close fails", PLAT_FAULT_CLOSE},
      {"the rename fails", PLAT_FAULT_RENAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat_fault_set(c.fault, 1);
    EXPECT_EQ(file_save_dmf(path), DMF_WRITE_FAILED);
    plat_fault_clear_all();
    EXPECT_EQ(read_text(path), "the earlier file");
    // The earlier file must be the sole entry in the folder; a temporary file left there would
    // make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1) << "a temporary file was left";
  }
  // A folder that may not be written is no full disk.
  plat_fault_set(PLAT_FAULT_READ_ONLY, 1);
  EXPECT_EQ(file_save_dmf(path), DMF_READ_ONLY);
  plat_fault_clear_all();
  EXPECT_EQ(read_text(path), "the earlier file");
  std::string text, caption;
  app_state.english_ui = 1;
  file_dmf_save_message(DMF_READ_ONLY, &text, &caption);
  EXPECT_EQ(text, "Write protect");
  app_state.english_ui = 0;
  file_dmf_save_message(DMF_WRITE_FAILED, &text, &caption);
  EXPECT_EQ(text, "Write Error");
  EXPECT_EQ(caption, "Disk Over?");
  file_dmf_save_message(DMF_NO_RESOURCES, &text, &caption);
  EXPECT_EQ(text, "Please close some applications and try again!");
  EXPECT_EQ(caption, "Resource Over!");

  // Without a work nothing is written.
  work_grid.state = WORK_NONE;
  EXPECT_EQ(file_save_dmf(path), DMF_WRITE_FAILED);
  EXPECT_EQ(read_text(path), "the earlier file");
}

TEST_F(DmfTest, ASaveIntoAReadOnlyFolderFails) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
  make_varied_work();
  const std::string folder = dir_ / "ro";
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/w.dmf";
  write_text(path, "old");
  // Read and execute rights still let the folder be entered and the old file read, but no entry
  // can be created or renamed in it. This case gives DMF_WRITE_FAILED, unlike the read-only fault
  // of the test above.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(file_save_dmf(path), DMF_WRITE_FAILED);
  // The rights are restored before the last check so that the temporary folder can be removed
  // afterwards. The check before this uses EXPECT, so a failure there cannot skip the restoring.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  EXPECT_EQ(read_text(path), "old");
}

TEST_F(DmfTest, ASaveReplacesTheEarlierFileWhole) {
  make_varied_work();
  const std::string path = dir_ / "w.dmf";
  // The earlier file is far longer than the new one, so a save that overwrote it in place without
  // cutting it would leave a tail. The expected 216 bytes also show that the default settings
  // write heights alone.
  write_text(path, std::string(100000, 'z'));
  ASSERT_EQ(file_save_dmf(path), DMF_SAVED);
  EXPECT_EQ(read_text(path).size(), 168u + 12 * 4);
}

}  // namespace
