// Work grid storage, shared layers, pitch choice, undo and thinning.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/services.h"
#include "platform/shm.h"
#include "tests/work/work_test_util.h"

namespace {

bool all_buffers_released() {
  const WorkLayers& l = work_layers;
  return !l.z && !l.z_main && !l.z_backup && !l.attr && !l.attr_main && !l.attr_backup && !l.line &&
         !l.screen_xy && !l.col_wall && !l.row_wall && !l.points && !l.row_buffer && !work_grid.coord &&
         l.allocated == 0 && work_grid.state == WORK_NONE && l.capacity_cells == 0;
}

}  // namespace

TEST_F(WorkTest, NewBlockHasTopHeightsAndDerivedValues) {
  make_block(11, 6, 0.5, 20.0);
  const WorkGrid& g = work_grid;
  EXPECT_EQ(g.last_col, 10);
  EXPECT_EQ(g.last_row, 5);
  EXPECT_EQ(g.cell_count, 66);
  EXPECT_DOUBLE_EQ(g.cell_area, 0.25);
  EXPECT_DOUBLE_EQ(g.coord[10], 5.0);
  EXPECT_EQ(g.state, WORK_BLOCK);
  EXPECT_EQ(g.watched_node, 67);
  EXPECT_DOUBLE_EQ(g.min_z, g.bottom_z);
  for (int64_t i = 0; i < g.cell_count; ++i) ASSERT_EQ(work_layers.z[i], 20.0f);
}

TEST_F(WorkTest, SmallerDefineKeepsBuffersLargerGrowsOnlyWhatIsShort) {
  make_block(100, 100, 1.0, 10);
  float* z = work_layers.z_main;
  WorkPoint* points = work_layers.points;
  double* coord = work_grid.coord;
  // Smaller: everything stays.
  work_grid.nx = 50;
  work_grid.ny = 80;
  ASSERT_EQ(work_alloc_grids(1), 1);
  EXPECT_EQ(work_layers.z_main, z);
  EXPECT_EQ(work_grid.coord, coord);
  EXPECT_EQ(work_layers.points, points);
  EXPECT_EQ(work_layers.capacity_cells, 10000);
  // Taller but not more nodes: the node buffers stay, the row table grows.
  work_grid.nx = 40;
  work_grid.ny = 250;
  ASSERT_EQ(work_alloc_grids(1), 1);
  EXPECT_EQ(work_layers.z_main, z);
  EXPECT_EQ(work_layers.points, points) << "grids up to 300 a side keep the point buffer";
  EXPECT_EQ(work_layers.capacity_ny, 250);
  EXPECT_DOUBLE_EQ(work_grid.coord[249], 249.0);
  // More nodes than ever: the node buffers are new and large enough.
  work_grid.nx = 120;
  work_grid.ny = 120;
  ASSERT_EQ(work_alloc_grids(1), 1);
  EXPECT_EQ(work_layers.capacity_cells, 14400);
  work_layers.z[14399] = 1.0f;  // the last node is inside the buffer (asan checks)
  work_layers.line[14399] = 1;
  work_layers.z_backup[14399] = 1.0f;
}

TEST_F(WorkTest, EveryFailedAllocationReleasesEverything) {
  work_layers.keep_backup = work_layers.keep_lines = 1;
  for (int k = 1;; ++k) {
    SCOPED_TRACE(k);
    work_grid.nx = 30;
    work_grid.ny = 20;
    work_grid.pitch = 1;
    work_fail_allocation_after(k);
    int ok = work_alloc_grids(1);
    work_fail_allocation_after(0);
    if (ok) break;
    EXPECT_TRUE(all_buffers_released());
    ASSERT_LT(k, 50);
  }
  // A grown allocation that fails part-way also leaves nothing behind.
  work_layers.allocated = 1;
  work_grid.nx = 300;
  work_grid.ny = 300;
  work_fail_allocation_after(3);
  EXPECT_EQ(work_alloc_grids(1), 0);
  work_fail_allocation_after(0);
  EXPECT_TRUE(all_buffers_released());
}

TEST_F(WorkTest, OversizeGridFailsWithoutAllocating) {
  struct Case {
    int nx, ny;
  } cases[] = {{INT_MAX, INT_MAX}, {2000000, 2000000}, {0, 10}, {-5, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nx);
    work_grid.nx = c.nx;
    work_grid.ny = c.ny;
    work_grid.pitch = 0.001;
    EXPECT_EQ(work_alloc_grids(1), 0);
    EXPECT_TRUE(all_buffers_released());
  }
  // 64-bit sizes: 100000 x 100000 nodes is 10^10 nodes, never wrapped to a small count.
  EXPECT_GT(work_grid_bytes(100000, 100000), 90000000000ull);
}

// A new block (work_init_new_block) leaves the same layers and undo copy
// whether its buffers are new (then only bytes that are not zero are
// written) or were used before and hold an earlier work; with and without
// the undo pair and the line layer, small buffers and ones of several MB.
TEST_F(WorkTest, NewBlockOverNewOrUsedBuffers) {
  struct Case {
    int n;            // nodes a side
    double top;       // top of the block
    bool used;        // the buffers held a cut work before
    int backup, lines;
  } cases[] = {
      {40, 0.0, false, 1, 1},  {40, 0.0, true, 1, 1},   {40, 12.5, false, 1, 1}, {40, 12.5, true, 1, 1},
      {40, -0.0, false, 1, 1}, {700, 0.0, false, 1, 1}, {700, 0.0, true, 1, 1},  {700, -3.0, false, 1, 1},
      {700, -3.0, true, 1, 1}, {700, 0.0, true, 0, 1},  {700, 0.0, false, 1, 0}, {700, 4.0, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " top " << c.top << (c.used ? " used" : " new") << " backup "
                                    << c.backup << " lines " << c.lines);
    work_free_grids();
    work_layers.keep_backup = c.backup;
    work_layers.keep_lines = c.lines;
    WorkGrid& g = work_grid;
    g.nx = g.ny = c.n;
    g.pitch = 0.5;
    g.top_z = c.top;
    g.bottom_z = -10;
    if (c.used) {
      ASSERT_EQ(work_alloc_grids(1), 1);
      work_layers.allocated = 1;
      const size_t cells = static_cast<size_t>(c.n) * c.n;
      std::fill(work_layers.z_main, work_layers.z_main + cells, 7.0f);
      std::fill(work_layers.attr_main, work_layers.attr_main + cells, uint8_t{3});
      if (c.lines) std::fill(work_layers.line, work_layers.line + cells, 5);
      if (c.backup) {
        std::fill(work_layers.z_backup, work_layers.z_backup + cells, 9.0f);
        std::fill(work_layers.attr_backup, work_layers.attr_backup + cells, uint8_t{4});
      }
      g.state = WORK_CHANGED;
    }
    ASSERT_EQ(work_alloc_grids(1), 1);
    work_layers.allocated = 1;
    g.state = WORK_NONE;
    work_init_new_block();
    EXPECT_EQ(g.state, WORK_BLOCK);
    EXPECT_DOUBLE_EQ(g.min_z, -10.0);
    EXPECT_EQ(g.watched_node, g.cell_count + 1);
    const float top = static_cast<float>(c.top);
    for (int64_t i = 0; i < g.cell_count; ++i) {
      ASSERT_EQ(std::memcmp(&work_layers.z[i], &top, sizeof top), 0) << i;
      ASSERT_EQ(work_layers.attr[i], 0) << i;
      if (c.lines) {
        ASSERT_EQ(work_layers.line[i], 0) << i;
      }
      if (c.backup) {
        ASSERT_EQ(std::memcmp(&work_layers.z_backup[i], &top, sizeof top), 0) << i;
        ASSERT_EQ(work_layers.attr_backup[i], 0) << i;
      }
    }
    if (c.backup) {
      EXPECT_EQ(work_backup.state, WORK_BLOCK);
      EXPECT_DOUBLE_EQ(work_backup.top_z, c.top);
      EXPECT_EQ(work_backup.nx, c.n);
      EXPECT_DOUBLE_EQ(work_backup.pitch, 0.5);
    }
  }
  work_layers.keep_backup = work_layers.keep_lines = 1;
}

TEST_F(WorkTest, MemoryEstimate) {
  EXPECT_EQ(work_estimate_memory(), 0u);
  work_layers.keep_backup = 0;
  work_layers.keep_lines = 0;
  make_block(10, 20, 1, 5);
  // 9 per node plus the tables.
  EXPECT_EQ(work_estimate_memory(), 9u * 200 + 12 * 10 + 8 * 20 + 8 * 20 + 32 + 8 * 300 + 24);
  work_layers.keep_backup = work_layers.keep_lines = 1;
  EXPECT_EQ(work_estimate_memory(), 18u * 200 + 12 * 10 + 8 * 20 + 8 * 20 + 32 + 8 * 300 + 24);
  ASSERT_EQ(work_alloc_model_grid(), 1);
  EXPECT_EQ(work_estimate_memory(), 22u * 200 + 12 * 10 + 8 * 20 + 8 * 20 + 32 + 8 * 300 + 24);
}

TEST_F(WorkTest, PitchChoice) {
  PitchSettings& s = pitch_settings;
  s.auto_pitch = 1;
  s.auto_move_step = 1;
  s.move_step_factor = 0.5;
  work_grid.box_max[0] = work_grid.box_max[1] = 100;
  work_choose_pitch();
  EXPECT_DOUBLE_EQ(s.edit_pitch, 1.0);  // 101 x 101 = 10201; 0.5 would give 40401
  EXPECT_DOUBLE_EQ(work_grid.pitch, 1.0);
  EXPECT_DOUBLE_EQ(s.move_step, 0.5);
  // Minimum pitch.
  s.minimum_pitch = 2.0;
  work_choose_pitch();
  EXPECT_DOUBLE_EQ(s.edit_pitch, 2.0);
  s.minimum_pitch = 0;
  // Nothing fits: the previous choice stays.
  work_grid.box_max[0] = work_grid.box_max[1] = 1.0e7;
  s.edit_pitch = 3.0;
  work_choose_pitch();
  EXPECT_DOUBLE_EQ(s.edit_pitch, 3.0);
  // Node counts in 64 bits: with the largest limit a 100 km box must not take a
  // pitch whose node count wraps around.
  s.cell_limit = INT_MAX;
  work_grid.box_max[0] = work_grid.box_max[1] = 100000;
  work_choose_pitch();
  EXPECT_DOUBLE_EQ(s.edit_pitch, 2.5);  // 40001^2 = 1.6e9; 2.0 gives 50001^2 = 2.5e9
}

TEST_F(WorkTest, UndoSwapsAndRedoes) {
  make_block(20, 20, 1, 10);
  work_placement.work_offset[0] = 1.5;
  cut_move_info.control_point[2] = 50;
  work_save_backup();
  work_layers.z[5] = 3.0f;
  work_layers.attr[5] = 0x06;
  work_grid.state = WORK_CHANGED;
  work_layers.line[5] = 77;
  work_placement.work_offset[0] = 9;
  cut_move_info.control_point[2] = 1;
  work_swap_backup();
  EXPECT_EQ(work_layers.z[5], 10.0f);
  EXPECT_EQ(work_layers.attr[5], 0);
  EXPECT_EQ(work_grid.state, WORK_BLOCK);
  EXPECT_EQ(work_placement.work_offset[0], 1.5);
  EXPECT_EQ(cut_move_info.control_point[2], 50);
  EXPECT_EQ(work_layers.line[5], 0) << "line numbers are not part of the undo copy";
  work_swap_backup();
  EXPECT_EQ(work_layers.z[5], 3.0f);
  EXPECT_EQ(work_layers.attr[5], 0x06);
  EXPECT_EQ(work_grid.state, WORK_CHANGED);
  EXPECT_EQ(work_placement.work_offset[0], 9);
}

TEST_F(WorkTest, UndoRestoresAnotherSizeAndShiftsTheView) {
  static double shift[2];
  work_view_hooks.grid_size_changed = [](double x, double y) {
    shift[0] = x;
    shift[1] = y;
  };
  make_block(30, 30, 1, 10);
  work_save_backup();
  work_grid.nx = work_grid.ny = 10;
  work_grid.pitch = 0.5;
  work_grid.origin_x = 4;
  ASSERT_EQ(work_alloc_grids(1), 1);
  work_update_derived();
  work_swap_backup();
  EXPECT_EQ(work_grid.nx, 30);
  EXPECT_EQ(work_grid.cell_count, 900);
  EXPECT_DOUBLE_EQ(work_grid.pitch, 1.0);
  EXPECT_DOUBLE_EQ(work_grid.coord[29], 29.0);
  EXPECT_DOUBLE_EQ(shift[0], -4.0);
  work_view_hooks = WorkViewHooks{};
}

TEST_F(WorkTest, NoBackupPairMeansNoUndo) {
  work_layers.keep_backup = 0;
  make_block(5, 5, 1, 10);
  EXPECT_EQ(work_layers.z_backup, nullptr);
  work_save_backup();
  work_layers.z[0] = 1;
  work_swap_backup();
  EXPECT_EQ(work_layers.z[0], 1.0f);
}

TEST_F(WorkTest, ThinningKeepsEveryAthNode) {
  struct Case {
    int add_last;
    int expect_nx;
    int last_source;
  } cases[] = {{0, 4, 9}, {1, 5, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.add_last);
    make_block(11, 4, 1, 10);
    for (int col = 0; col < 11; ++col)
      for (int row = 0; row < 4; ++row) work_layers.z[row * 11 + col] = static_cast<float>(col + 100 * row);
    work_thin_grid_by(3, c.add_last, 0);
    EXPECT_EQ(work_grid.nx, c.expect_nx);
    EXPECT_EQ(work_grid.ny, 2);  // rows 0 and 3
    EXPECT_DOUBLE_EQ(work_grid.pitch, 3.0);
    EXPECT_EQ(work_layers.z[c.expect_nx - 1], static_cast<float>(c.last_source));
    EXPECT_EQ(work_layers.z[c.expect_nx + 1], 303.0f);
    work_free_grids();
  }
}

TEST_F(WorkTest, ClampToBottom) {
  make_block(4, 4, 1, 10);
  work_grid.bottom_z = 2;
  work_layers.z[3] = -5;
  work_layers.z[4] = 2.5f;
  work_clamp_to_bottom();
  EXPECT_EQ(work_layers.z[3], 2.0f);
  EXPECT_EQ(work_layers.z[4], 2.5f);
}

// ---- Shared layers -------------------------------------------------------------------

TEST(SharedMemory, NamesAreSanitised) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"MILVEXDMF_TOP", "/MILVEXDMF_TOP"},
               {"../etc/x", "/.._etc_x"},
               {"a b\\c/d", "/a_b_c_d"},
               {"", "/_"},
               {".", "/._"},
               {"ワーク", "/_________"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(plat_shm_system_name(c.in), c.out);
  }
  EXPECT_LE(plat_shm_system_name(std::string(5000, 'a')).size(), 202u);
}

TEST(SharedMemory, CreatedExclusivelyWithOwnerOnlyAccess) {
  std::string name = "milvex_test_" + std::to_string(getpid());
  PlatShm old;
  ASSERT_EQ(plat_shm_create(name, 64, &old), 1);
  static_cast<char*>(old.base)[0] = 'x';
  // A second create replaces the object: fresh, zeroed, of the new size.
  PlatShm shm;
  ASSERT_EQ(plat_shm_create(name, 4096, &shm), 1);
  EXPECT_EQ(static_cast<char*>(shm.base)[0], 0);
  struct stat st {};
  ASSERT_EQ(fstat(shm.fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 4096);
  plat_shm_close(&old);  // the old mapping is private to us now; closing must not remove the new name
  EXPECT_TRUE(std::filesystem::exists("/dev/shm/" + name) || !std::filesystem::exists("/dev/shm"));
  plat_shm_close(&shm);
  EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + name));
}

TEST_F(WorkTest, SharedLayersHoldTheMainPair) {
  work_layers.shared = 1;
  work_layers.share_name = "milvex_t" + std::to_string(getpid()) + "/x";
  make_block(8, 8, 1, 10);
  EXPECT_EQ(work_grid.state, WORK_CHANGED) << "a new block in shared mode is CHANGED";
  ASSERT_NE(work_layers.mapping_z.base, nullptr);
  EXPECT_EQ(work_layers.mapping_z.base, work_layers.z_main);
  EXPECT_EQ(work_layers.mapping_attr.size, 64u);
  EXPECT_EQ(work_layers.mapping_line.size, 256u);
  const std::string sys = work_layers.mapping_z.system_name;
  EXPECT_EQ(sys, "/milvex_t" + std::to_string(getpid()) + "_x_TOP");
  // After one undo the shared heights hold the undo copy and the current ones are private.
  work_save_backup();
  work_layers.z[0] = 1.0f;
  work_swap_backup();
  EXPECT_NE(work_layers.z, work_layers.z_main);
  EXPECT_EQ(work_layers.z_main[0], 1.0f);
  work_free_grids();
  EXPECT_EQ(work_layers.mapping_z.base, nullptr);
  EXPECT_FALSE(std::filesystem::exists("/dev/shm" + sys));
}

namespace {
std::vector<std::string> logged_lines;
void record_log_line(const std::string& text) { logged_lines.push_back(text); }
}  // namespace

// Another instance that took one of the names since the start (one started
// at the same moment wins the attribute layer): the whole work stays
// private, none of this instance's objects is left published beside the
// other's, and the run log says that the name is in use.
TEST_F(WorkTest, ANameTakenByAnotherInstanceLeavesTheWholeWorkPrivate) {
  const std::string base = "milvex_taken" + std::to_string(getpid());
  int hold[2], ready[2];
  ASSERT_EQ(pipe(hold), 0);
  ASSERT_EQ(pipe(ready), 0);
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(hold[1]);
    close(ready[0]);
    PlatShm other;
    if (!plat_shm_create(base + "_TOPC", 64, &other)) _exit(2);
    if (write(ready[1], "r", 1) != 1) _exit(3);
    char c;
    if (read(hold[0], &c, 1) != 0) _exit(4);
    exit(0);
  }
  close(hold[0]);
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  const ShellServices saved = shell_services;
  shell_services.log_line = record_log_line;
  logged_lines.clear();
  work_layers.shared = 1;
  work_layers.share_name = base;
  make_block(8, 8, 1, 10);
  shell_services = saved;
  EXPECT_EQ(work_layers.shared, 0);
  EXPECT_EQ(work_layers.mapping_z.base, nullptr);
  EXPECT_EQ(work_layers.mapping_attr.base, nullptr);
  EXPECT_EQ(work_layers.mapping_line.base, nullptr);
  ASSERT_NE(work_layers.z_main, nullptr);
  EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + base + "_TOP"));
  EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + base + "_TOPN"));
  EXPECT_EQ(logged_lines, std::vector<std::string>{work_share_name_in_use_text()});
  work_free_grids();
  close(hold[1]);
  close(ready[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
