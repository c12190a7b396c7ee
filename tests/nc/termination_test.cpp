// Every run of the interpreter ends: programs that end while cutter radius
// compensation still holds moves execute those moves and finish, with and
// without look-ahead, and thousands of generated and garbled programs (G41,
// G42, G40, moves along the tool axis, arcs, program ends, sub-programs) all
// reach the end state or an alarm within a generous step limit. The limit only
// keeps a failing test from hanging; the interpreter itself has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/scan.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "tests/nc/step_test_util.h"
#include "work/current_tool.h"
#include "work/work.h"
#include "nc/controller_apply.h"

namespace {

using Moves = std::vector<std::string>;

// The sample controller's interpreter settings: look-ahead, the percent sign as
// start code, sub-programs in memory, radius D1 = 5 mm.
std::string sample_settings(int pre_read) {
  return plat_format("decimal_point 1\neor %%\nmemory 1\noffset_d 1 5.0\npre_read %d\n", pre_read);
}

std::string program_text(const TraceResult& r) {
  std::string s;
  for (const TracedMove& m : r.moves) s += trace_format_move(m) + "\n";
  return s;
}

TEST(NcTermination, ProgramEndWhileCompensatingExecutesWhatIsHeld) {
  struct Case {
    const char* name;
    const char* program;
    Moves want;
    std::vector<int> lines;  // the line of each move (look-ahead runs)
  } cases[] = {
      {"a last move along the tool axis after the offset line",
       "%\nG00 X0. Y0. Z0.\nG41 D1 G01 X10. F100\nX20.\nG00 Z30.\nM30\n",
       {"G01 10 5 0", "G01 20 5 0", "G00 20 5 30"},
       {3, 4, 5}},
      // Z10 without a decimal point is 10 increments.
      {"G41 without a plane move, then only a tool-axis move", "%\nG41\nG0Z10\nM30\n", {"G00 0 0 0.01"}, {3}},
      // The start-up element ends where the next offset element starts.
      {"M02 after an inner corner: the last element is executed", "%\nG41 D1 G01 X10. F100\nY10.\nM02\n",
       {"G01 5 0 0", "G01 5 10 0"},
       {2, 3}},
      {"the start code ends the program while compensating",
       "%\nG42 D1 G01 X10. F100\nX20.\nG00 Z5.\n%\nG00 X99.\n",
       {"G01 10 -5 0", "G01 20 -5 0", "G00 20 -5 5"},
       {2, 3, 4}},
      {"the input ends while compensating, held moves last",
       "%\nG41 D1 G01 X10. F100\nX20.\nZ-1.\nZ2.\n",
       {"G01 10 5 0", "G01 20 5 0", "G01 20 5 -1", "G01 20 5 2"},
       {2, 3, 4, 5}},
      {"compensation switched on in a sub-program, M30 in the main program",
       "%\nM98 P10\nM30\nO10\nG41 D1 G01 X10. F100\nX20.\nG00 Z5.\nM99\n",
       {"G01 10 5 0", "G01 20 5 0", "G00 20 5 5"},
       {}},
  };
  for (int pre_read : {3, 1, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(plat_format("PRE READ %d: %s", pre_read, c.name));
      TraceResult r = step_run(c.program, sample_settings(pre_read));
      EXPECT_EQ(0, r.capped);
      EXPECT_EQ(2, r.end_state);
      EXPECT_EQ(0, r.alarm);
      EXPECT_EQ(c.want, step_end_texts(r)) << program_text(r);
      if (pre_read != 0) {
        EXPECT_EQ(COMP_OFF, cutter_comp.state);
      }
      if (r.moves.size() != c.lines.size()) continue;
      for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(c.lines[i], r.moves[i].line) << i;
    }
  }
  nc_test_reset();
}

// A point-list block spans several lines. Read while the look-ahead holds
// lines (G40 in the same block, or a curve right after the offset lines), the
// block takes its further lines from the program, not the held line again:
// each run ends with the curve's four points and eight knots read, and the
// move after it executed. Before, the G40 case read its own first line for ever.
TEST(NcTermination, PointListBlockUnderLookAheadReadsItsLines) {
  const char* kCurve =
      "G06.2 P4 K0. X20. Y0. R1.\nK0. X30. Y10. R1.\nK0. X40. Y10. R1.\nK0. X50. Y0. R1.\nK1.\nK1.\nK1.\nK1.\n";
  struct Case {
    const char* name;
    std::string program;
    const char* last_move;
  } cases[] = {
      {"G40 in the point-list block", std::string("G90 G00 X0. Y0. Z0.\nG41 D1 G01 X10. F100\nX20.\nG40 ") + kCurve +
                                          "G00 Z30.\nM30\n", "G00 50 0 30"},
      {"a curve while compensating", std::string("G90 G00 X0. Y0. Z0.\nG41 D1 G01 X10. F100\nX20.\n") + kCurve +
                                         "G40 G00 X60.\nG00 Z30.\nM30\n", "G00 60 0 30"},
      {"a curve right after the offset block",
       std::string("G90 G00 X0. Y0. Z0.\nG41 D1 G01 X10. F100\n") + kCurve + "G40 G00 X60.\nG00 Z30.\nM30\n",
       "G00 60 0 30"},
      {"a G40 line, then the curve",
       std::string("G90 G00 X0. Y0. Z0.\nG41 D1 G01 X10. F100\nX20.\nG40\n") + kCurve + "G00 Z30.\nM30\n",
       "G00 50 0 30"},
  };
  for (int pre_read : {3, 1, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(plat_format("PRE READ %d: %s", pre_read, c.name));
      TraceResult r;
      run_within_seconds(30, c.name, [&] {
        r = step_run(c.program, plat_format("decimal_point 1\noffset_d 1 5.0\npre_read %d\n", pre_read));
      });
      EXPECT_EQ(0, r.capped);
      EXPECT_EQ(2, r.end_state);
      EXPECT_EQ(0, r.alarm);
      EXPECT_EQ(4, nc_point_list.count);
      EXPECT_EQ(8, nc_point_list.knot_count);
      EXPECT_DOUBLE_EQ(1.0, nc_point_list.knot[7]);
      ASSERT_FALSE(r.moves.empty());
      EXPECT_EQ(c.last_move, step_end_text(r.moves.back())) << program_text(r);
    }
  }
  nc_test_reset();
}

// ---- Generated programs ------------------------------------------------------------------------

// Builds random programs from the words that drive the compensation and the
// line source, and garbles some of them byte by byte.
class ProgramMaker {
 public:
  explicit ProgramMaker(unsigned seed) : rng_(seed) {}

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string number() {
    static const char* kValues[] = {"0.", "5.", "-5.", "10.", "20.", "2.5", "-12.", "30.", "0.001", "100"};
    return kValues[pick(10)];
  }

  std::string block() {
    switch (pick(24)) {
      case 0: return "G41 D" + std::to_string(pick(3));
      case 1: return "G42 D" + std::to_string(pick(3));
      case 2: return "G40";
      case 3: return "G41 D1 G01 X" + number() + " Y" + number() + " F100";
      case 4: return "G40 G00 X" + number() + " Y" + number();
      case 5: return "G00 Z" + number();
      case 6: return "G01 Z" + number() + " F50";
      case 7: return "Z" + number();
      case 8: return "X" + number();
      case 9: return "Y" + number();
      case 10: return "G01 X" + number() + " Y" + number() + " F200";
      case 11: return "G00 X" + number() + " Y" + number() + " Z" + number();
      case 12: return "G02 X" + number() + " Y" + number() + " R" + number();
      case 13: return "G03 X" + number() + " Y" + number() + " I" + number() + " J" + number();
      case 14: return "G03 I" + number();
      case 15: return "G02 X" + number() + " Z" + number() + " R5.";
      case 16: return pick(2) ? "M30" : "M02";
      case 17: return "%";
      case 18: return "M98 P" + std::to_string(10 + pick(3));
      case 19: return "M99";
      case 20: return "G39";
      case 21: return "G81 X" + number() + " Z-3. R2.";
      case 22: return "G80";
      default: return "M08";
    }
  }

  // A main program, sometimes followed by sub-programs O10..O12, some of which call each other.
  std::string program() {
    std::string text = pick(8) ? "%\n" : "";
    int blocks = 2 + pick(14);
    for (int i = 0; i < blocks; ++i) text += block() + "\n";
    if (pick(3) == 0) text += pick(2) ? "M30\n" : "%\n";
    if (pick(2)) {
      for (int o = 10; o < 13; ++o) {
        if (pick(2)) continue;
        text += "O" + std::to_string(o) + "\n";
        int body = 1 + pick(6);
        for (int i = 0; i < body; ++i) text += block() + "\n";
        if (pick(5)) text += "M99\n";
      }
    }
    return text;
  }

  // A byte here and there replaced, dropped or doubled.
  std::string garble(std::string text) {
    static const char kBytes[] = "GXYZIJRDMPFO%.-0123456789 \n(;";
    int changes = 1 + pick(6);
    for (int k = 0; k < changes && !text.empty(); ++k) {
      size_t at = static_cast<size_t>(pick(static_cast<int>(text.size())));
      switch (pick(3)) {
        case 0: text[at] = kBytes[pick(static_cast<int>(sizeof kBytes) - 1)]; break;
        case 1: text.erase(at, 1); break;
        default: text.insert(at, 1, text[at]); break;
      }
    }
    return text;
  }

 private:
  std::mt19937 rng_;
};

struct RunSettings {
  int pre_read;
  int memory;
  int only_g40;
};

std::string run_settings_text(const RunSettings& s) {
  return plat_format("decimal_point 1\neor %%\nmemory %d\noffset_d 1 5.0\noffset_d 2 2.0\npre_read %d\nonly_g40 %d\n",
                     s.memory, s.pre_read, s.only_g40);
}

constexpr long kStepLimit = 100000;  // far above what a program of these sizes needs

TEST(NcTermination, EveryGeneratedProgramEnds) {
  const RunSettings kSettings[] = {{0, 1, 1}, {1, 1, 1}, {3, 1, 1}, {3, 0, 1}, {2, 1, 2}, {0, 0, 2}};
  ProgramMaker maker(20261219);
  int runs = 0;
  for (int k = 0; k < 600; ++k) {
    std::string text = maker.program();
    if (k % 3 == 2) text = maker.garble(text);
    for (const RunSettings& s : kSettings) {
      nc_test_reset();
      trace_apply_settings(run_settings_text(s));
      TempDir dir;
      write_text(dir / "prog.nc", text);
      // Sub-program files for the runs that read them from the folder.
      for (int o = 10; o < 13; ++o) write_text(dir / ("O" + std::to_string(o)), "G41 D1 G01 X5. F100\nZ-1.\nM99\n");
      nc_program.nc_path = dir / "prog.nc";
      TraceResult r = trace_run(kStepLimit);
      ++runs;
      ASSERT_EQ(0, r.capped) << "PRE READ " << s.pre_read << ", memory " << s.memory << ", ONLY G40 " << s.only_g40
                             << ": the program did not end:\n"
                             << text;
      ASSERT_TRUE(r.end_state == 2 || r.alarm != 0) << text;
      // Nothing is left for a later step to execute.
      if (r.alarm == 0) {
        if (s.pre_read != 0) {
          EXPECT_EQ(0, nc_lookahead_holds_moves()) << "PRE READ " << s.pre_read << "\n" << text;
        }
        EXPECT_EQ(nc_move_queues.held_pos, nc_move_queues.held_count) << "PRE READ " << s.pre_read << "\n" << text;
      }
    }
  }
  EXPECT_EQ(600 * 6, runs);
  nc_test_reset();
}

// Every third-party program ends under the sample controller (look-ahead
// compensation), read as written and with bare numbers in millimetres, and
// without the start code (the programs have none). A program that switches
// G41 on and ends with a move along the tool axis after its last arc ran
// without end before.
TEST(NcTermination, ThirdPartyProgramsEndUnderTheSampleController) {
  std::string dir = testdata_dir();
  if (dir.empty()) GTEST_SKIP() << "third-party test data not present";
  int programs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "nc")) {
    std::string ext = entry.path().extension().string();
    if (ext != ".nc" && ext != ".ngc" && ext != ".gcode") continue;
    ++programs;
    for (int decimal_point : {-1, 3}) {
      SCOPED_TRACE(entry.path().filename().string() + plat_format(" decimal point %d", decimal_point));
      nc_test_reset();
      definition_files.ctl.path = std::string(MILVEX_SOURCE_DIR) + "/samples/hanuc.ctl";
      nc_read_controller();
      ASSERT_NE(0, cutter_comp.lookahead_blocks);
      controller_def.eor = ' ';
      if (decimal_point >= 0) controller_def.decimal_point = decimal_point;
      nc_program.nc_path = entry.path().string();
      TraceResult r = trace_run(2000000);
      EXPECT_EQ(0, r.capped);
      EXPECT_TRUE(r.end_state == 2 || r.alarm != 0);
      if (r.alarm == 0) {
        EXPECT_EQ(0, nc_lookahead_holds_moves());
      }
    }
  }
  EXPECT_GT(programs, 0);
  nc_test_reset();
}

// The check pass steps the same interpreter: the ends above also end the pass.
TEST(NcTermination, CheckPassEndsOnGeneratedPrograms) {
  nc_test_reset();
  tool_table.count = 4;
  cfg_alloc_tool_table();
  current_tool = CurrentTool{};
  define_settings = DefineSettings{};
  app_state.progress_on = 0;
  app_state.pump_enabled = 0;
  nc_check_mode = NC_CHECK_DATA;
  // The program that ends with compensation on and a last move along the
  // tool axis: the pass ends and has executed that move (Z30 in the extents).
  for (int pre_read : {3, 0}) {
    SCOPED_TRACE(pre_read);
    nc_test_reset();
    trace_apply_settings(sample_settings(pre_read));
    TempDir dir;
    write_text(dir / "prog.nc", "%\nG00 X0. Y0. Z0.\nG41 D1 G01 X10. F100\nX20.\nG00 Z30.\nM30\n");
    nc_program.nc_path = dir / "prog.nc";
    EXPECT_EQ(1, nc_check_program(0));
    EXPECT_EQ(2, nc_step_flags.end_state);
    EXPECT_DOUBLE_EQ(30, check_statistics.max_all[2]);
    EXPECT_DOUBLE_EQ(20, check_statistics.max_cut[0]);
    EXPECT_DOUBLE_EQ(5, check_statistics.min_cut[1]);
    EXPECT_DOUBLE_EQ(5, check_statistics.max_cut[1]);
  }
  ProgramMaker maker(7);
  for (int k = 0; k < 200; ++k) {
    std::string text = maker.program();
    if (k % 2) text = maker.garble(text);
    for (int pre_read : {0, 3}) {
      nc_test_reset();
      trace_apply_settings(run_settings_text({pre_read, 1, 1}));
      TempDir dir;
      write_text(dir / "prog.nc", text);
      nc_program.nc_path = dir / "prog.nc";
      nc_check_program(0);
      EXPECT_TRUE(nc_step_flags.end_state == 2 || nc_alarm.code != 0) << text;
    }
  }
  nc_check_mode = NC_CHECK_NONE;
  nc_test_reset();
  cfg_free_tool_table();
}

}  // namespace
