// A compensated contour followed by a block that changes the frame (G68,
// G69, G51.1, G50.1, G92) before the next plane move: the pending offset
// element runs in the frame it was computed in, before the block takes
// effect, and the block itself does what it does without compensation. The
// cutting data of an optimised run and the check pass's feed length are the
// same with PRE READ and without it.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "app/dialogs/dlg_fields.h"
#include "files/opt_nc.h"
#include "platform/system.h"
#include "tests/app/run/run_test_util.h"

namespace {

struct Point {
  int line;  // the program line of the record (line 1 is the start code)
  double x, y, z;
};

struct FrameCase {
  const char* name;
  const char* program;  // after "G90 G17 G00 X0. Y0. Z0." (line 2); D1 = 5
  std::vector<Point> moves;  // the end of each move of the cutting data after line 2
  double feed_length;        // of the check pass (in the machine's frame)
};

const double kStartUp = std::sqrt(125.0);  // (0, 0) to (10, 5) and the like

const FrameCase kCases[] = {
    {"G69 after a rotated contour: the last element ends rotated, the retract stays there",
     "G68 X0. Y0. R30.\nG41 D1 G01 X10. F100\nX20.\nG00 Z50.\nG40\nG69\nG00 X0. Y0.\n",
     {{4, 6.160254, 9.330127, 0}, {5, 14.820508, 14.330127, 0}, {6, 14.820508, 14.330127, 50}, {9, 0, 0, 50}},
     kStartUp + 10},
    {"G50.1 after a mirrored contour: the last element ends mirrored",
     "G51.1 X0.\nG41 D1 G01 X10. F100\nX20.\nG00 Z50.\nG40\nG50.1 X0.\nG00 X0. Y0.\n",
     {{4, -10, 5, 0}, {5, -20, 5, 0}, {6, -20, 5, 50}, {9, 0, 0, 50}},
     kStartUp + 10},
    {"G92 between the cancel and its plane move: the element before it is cut",
     "G41 D1 G01 X10. F100\nX20.\nG40\nG92 Z0.\nX30.\n",
     {{3, 10, 5, 0}, {4, 20, 5, 0}, {7, 30, 0, 0}},
     kStartUp + 10 + kStartUp},
    {"G68 between the cancel and its plane move: the element is cut unrotated, the cancel rotated",
     "G41 D1 G01 X10. F100\nX20.\nG40\nG68 X0. Y0. R90.\nX30.\nG69\n",
     {{3, 10, 5, 0}, {4, 20, 5, 0}, {7, 0, 30, 0}},
     kStartUp + 10 + std::sqrt(1025.0)},
    {"G40 and G92 in one block: the element runs in the old coordinates, the cancel in the new",
     "G41 D1 G01 X10. F100\nX20.\nG40 G92 X0. Y0.\nX10.\n",
     {{3, 10, 5, 0}, {4, 20, 5, 0}, {6, 10, 0, 0}},
     kStartUp + 10 + kStartUp},
    {"after G69 an axis the cancel does not name is the programmed point's, not the offset one's",
     "G68 X0. Y0. R30.\nG41 D1 G01 X10. F100\nX20.\nG40\nG69\nX30.\n",
     {{4, 6.160254, 9.330127, 0}, {5, 14.820508, 14.330127, 0}, {8, 30, 10, 0}},
     kStartUp + 10 + std::hypot(30 - 14.820508, 10 - 14.330127)},
    {"a cancel of zero plane length is absorbed into the next plane move",
     "G41 D1 G01 X10. F100\nX20.\nG40 X20.\nX30.\n",
     {{3, 10, 5, 0}, {4, 20, 5, 0}, {6, 30, 0, 0}},
     kStartUp + 10 + kStartUp},
    {"G68 while compensating: the element before it is cut, the offset starts again rotated",
     "G41 D1 G01 X10. F100\nX20.\nG68 X0. Y0. R90.\nX30.\nY10.\nG40 X40.\nG69\n",
     {{3, 10, 5, 0}, {4, 20, 5, 0}, {6, 0, 25, 0}, {7, -10, 25, 0}, {8, -10, 40, 0}},
     kStartUp + 10 + std::hypot(20, 20) + 10 + 15},
};

// The records of the cutting data after line 2: line and end point, the
// last record of each line's run (a move may be written in several steps),
// moves that go nowhere left out.
std::vector<Point> cutting_records(const std::string& text) {
  std::vector<Point> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    Point p;
    int step = 0, motion = 0;
    if (std::sscanf(l.c_str(), "N%d(%d)G%dX%lfY%lfZ%lf", &p.line, &step, &motion, &p.x, &p.y, &p.z) != 6) continue;
    if (p.line <= 2) continue;
    if (!out.empty() && out.back().line == p.line) out.pop_back();
    const Point* last = out.empty() ? nullptr : &out.back();
    if (last && std::fabs(last->x - p.x) < 1e-6 && std::fabs(last->y - p.y) < 1e-6 && std::fabs(last->z - p.z) < 1e-6)
      continue;
    out.push_back(p);
  }
  return out;
}

// Optimised runs (they write the cutting data) without asking or opening anything.
class CompFramesRunTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    out_max_contact_height_hook = out_max_contact_height_in_program;
    spawn_was_allowed_ = plat_spawn_allowed();
    plat_set_spawn_allowed(false);
    runner_was_ = app_modal_dialog_runner;
    app_modal_dialog_runner = [](PlatWindow, int) { return 1; };
  }
  void TearDown() override {
    app_modal_dialog_runner = runner_was_;
    plat_set_spawn_allowed(spawn_was_allowed_);
    RunTest::TearDown();
  }
  // Runs the program optimised (writing the cutting data t.TXT) on a work
  // 120 x 120 about the origin from bottom to top, with D1 = 5 and the
  // given PRE READ, to its end without an alarm.
  void run_optimised(double bottom, double top, int pre_read, const std::string& program) {
    const double lo[3] = {-60, -60, bottom}, hi[3] = {60, 60, top};
    ASSERT_EQ(run_driver_define_box(lo, hi, 1.0, 1.0), 1);
    cutter_comp.lookahead_blocks = pre_read;
    offset_memory.d_geometry[1] = 5;
    offset_memory.d_wear[1] = 0;
    optimize_settings.cut_data = 1;
    std::remove("t.TXT");
    run_program(program, 6);
    run_driver_pump();
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_EQ(nc_alarm.code, 0);
  }
  bool spawn_was_allowed_ = true;
  AppModalDialogRunner runner_was_ = nullptr;
};

TEST_F(CompFramesRunTest, ThePendingElementRunsInItsOwnFrameWithAndWithoutPreRead) {
  for (const FrameCase& c : kCases) {
    for (int pre_read : {0, 3}) {
      SCOPED_TRACE(testing::Message() << c.name << ", PRE READ " << pre_read);
      // The work lies well below the moves: every move is one record in the air.
      run_optimised(-80, -50, pre_read, std::string("G90 G17 G00 X0. Y0. Z0.\n") + c.program + "M30\n");
      const std::vector<Point> got = cutting_records(read_text("t.TXT"));
      ASSERT_EQ(got.size(), c.moves.size()) << read_text("t.TXT");
      for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].line, c.moves[i].line);
        EXPECT_NEAR(got[i].x, c.moves[i].x, 1e-5);
        EXPECT_NEAR(got[i].y, c.moves[i].y, 1e-5);
        EXPECT_NEAR(got[i].z, c.moves[i].z, 1e-5);
      }

      // The check pass walks the same path.
      machining_totals = MachiningTotals{};
      for (double& v : run_state.control_point) v = 0;
      nc_check_mode = NC_CHECK_DATA;
      nc_program.nc_path = "t.nc";
      const int checked = nc_check_program(0);
      nc_check_mode = NC_CHECK_NONE;
      ASSERT_EQ(checked, 1);
      EXPECT_NEAR(machining_totals.length_feed, c.feed_length, 1e-4);
    }
  }
}

// A preset (G92) or the end of a rotation (G69) while a mirror image or a
// rotation is on names the tool's position anew in programmed coordinates:
// the tool stays where it stands on the machine, and the moves after it go
// on from there in the mirrored or rotated frame. Each program plunges the
// R5 ball 4 mm into the work at one machine point: the run's deepest node
// lies there, and the cutting data, read with its G92 lines as the tool
// staying put, puts the plunge there too; with PRE READ and without,
// compensated or not.
TEST_F(CompFramesRunTest, APresetOrRotationEndUnderAMirrorKeepsTheToolWhereItStands) {
  struct PlungeCase {
    const char* name;
    const char* program;  // after "G90 G17 G00 X0. Y0. Z50." (line 2); D1 = 5
    int line;             // the plunge's line
    double x, y;          // where it plunges on the machine
  } const cases[] = {
      {"G92 without a transform", "G00 X20. Y10.\nG92 X0.\nG01 X5. Z-5. F100\n", 5, 25, 10},
      {"G92 under a mirror", "G51.1 X0.\nG00 X20. Y10.\nG92 X0.\nZ70.\nG01 Z-5. F100\n", 7, -20, 10},
      {"G92 under a mirror, then a move", "G51.1 X0.\nG00 X20. Y10.\nG92 X0.\nG01 X5. Z-5. F100\n", 6, -25, 10},
      {"G92 under a rotation", "G68 X0. Y0. R90.\nG00 X20. Y10.\nG92 X0. Y0.\nG01 Z-5. F100\n", 6, -10, 20},
      {"G69 under a mirror", "G51.1 X0.\nG68 X0. Y0. R90.\nG00 X20. Y10.\nG69\nG01 Z-5. F100\n", 7, 10, 20},
      {"G69 under a mirror, then a move", "G51.1 X0.\nG68 X0. Y0. R90.\nG00 X20. Y10.\nG69\nG01 X-15. Z-5. F100\n",
       7, 15, 20},
      {"G92 under a mirror after a compensated contour",
       "G51.1 X0.\nG41 D1 G01 X10. Y10. F100\nX20.\nG40 G01 X30. Y0.\nG92 X0.\nG01 Z-5.\n", 8, -30, 0},
      {"G92 under a mirror inside a compensated contour",
       "G51.1 X0.\nG41 D1 G01 X10. Y0. F100\nX20.\nG92 X0.\nX10.\nG40 G01 X10. Y-10.\nG01 Z-5.\n", 9, -30, -10},
  };
  for (const PlungeCase& c : cases) {
    for (int pre_read : {0, 3}) {
      SCOPED_TRACE(testing::Message() << c.name << ", PRE READ " << pre_read);
      for (ToolLimitRecord& l : tool_table.limit) l = ToolLimitRecord{};  // no overload stop
      run_optimised(-20, -1, pre_read, std::string("G90 G17 G00 X0. Y0. Z50.\n") + c.program + "G00 Z50.\nM30\n");

      // The deepest node of the run.
      size_t deepest = 0;
      for (size_t i = 0; i < static_cast<size_t>(work_grid.cell_count); ++i)
        if (work_layers.z[i] < work_layers.z[deepest]) deepest = i;
      EXPECT_NEAR(work_layers.z[deepest], -5, 0.01);
      EXPECT_NEAR(work_grid.origin_x + work_grid.coord[deepest % work_grid.nx], c.x, 1e-6);
      EXPECT_NEAR(work_grid.origin_y + work_grid.coord[deepest / work_grid.nx], c.y, 1e-6);

      // The cutting data: a G92 line names where the tool stands.
      const std::string text = read_text("t.TXT");
      std::istringstream in(text);
      double shift[2] = {}, last[2] = {}, plunge[2] = {1e9, 1e9};
      for (std::string l; std::getline(in, l);) {
        double x = 0, y = 0, z = 0;
        int line = 0, step = 0, motion = 0;
        if (std::sscanf(l.c_str(), "G92X%lfY%lfZ%lf", &x, &y, &z) == 3) {
          shift[0] = last[0] - x;
          shift[1] = last[1] - y;
        } else if (std::sscanf(l.c_str(), "N%d(%d)G%dX%lfY%lfZ%lf", &line, &step, &motion, &x, &y, &z) == 6) {
          last[0] = x + shift[0];
          last[1] = y + shift[1];
          if (line == c.line) std::copy(last, last + 2, plunge);
        }
      }
      EXPECT_NEAR(plunge[0], c.x, 1e-5) << text;
      EXPECT_NEAR(plunge[1], c.y, 1e-5) << text;
    }
  }
}

}  // namespace
