// Cancelling cutter radius compensation: G40 with and without plane motion,
// moves along the tool axis before the cancel, the start code and the end of
// the program while a cancel waits; the step with PRE READ against the step
// without it, in a table worked by hand and on random contours.
#include <gtest/gtest.h>

#include <random>

#include "config/scan.h"
#include "nc/controller_apply.h"
#include "platform/numbers.h"
#include "tests/nc/comp_test_util.h"

namespace {

// Fresh interpreter from a controller file as a user writes it: PRE READ and
// ONLY G40 as given, values in millimetres, "%" the start code, D1 = radius.
void reset_from_controller(const std::string& keywords, const TempDir& dir, float radius) {
  nc_test_reset();
  nc_close_alarm_list();
  std::string path = dir / "comp.ctl";
  write_text(path, "DECIMAL POINT = NORMAL\nEOR = %\n" + keywords);
  definition_files.ctl.path = path;
  nc_read_controller();
  controller_def.r_tolerance = 0.001f;
  nc_reset_comp();
  comp_set_d(1, radius);
}

// The controller files compared: PRE READ off (no line, and 0), a number and NEW.
const char* const kPreRead[] = {"", "PRE READ = 0\n", "PRE READ = 3\n", "PRE READ = NEW\n"};

struct End {
  int motion;  // NC_RAPID or NC_LINEAR
  double x, y, z;
};
constexpr int R = NC_RAPID, L = NC_LINEAR;

struct CancelCase {
  const char* name;
  const char* program;  // after the start code, from X0 Y0 Z0
  std::vector<End> offset;  // ONLY G40 = OFFSET (the default)
  std::vector<End> reset;   // ONLY G40 = RESET; empty: the same as with OFFSET
};

// D1 = 5 throughout; G41 offsets a move along +X to Y+5.
const CancelCase kCancelCases[] = {
    {"G40 alone, then plane moves: the next one is the cancel move",
     "G90 G41 D1 G01 X10. F100\nX20.\nG40\nX30.\nX40. Y10.\n",
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {L, 30, 0, 0}, {L, 40, 10, 0}},
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {L, 20, 0, 0}, {L, 30, 0, 0}, {L, 40, 10, 0}}},
    {"G40 on the point already reached counts as G40 alone",
     "G90 G41 D1 G01 X10. F100\nX20.\nG40 G01 X20.\nX30.\nX40. Y10.\n",
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {L, 30, 0, 0}, {L, 40, 10, 0}},
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {L, 20, 0, 0}, {L, 30, 0, 0}, {L, 40, 10, 0}}},
    {"G40 with a plane move",
     "G90 G41 D1 G01 X10. F100\nX20.\nG40 X30.\nX40. Y10.\n",
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {L, 30, 0, 0}, {L, 40, 10, 0}},
     {}},
    // A block on the point already reached does not move in the plane: the
    // cancel waits for the next block that does.
    {"G40 G00 Z.., a block of zero plane length, then plane moves",
     "G90 G41 D1 G01 X10. F100\nX20.\nY20.\nG40 G00 Z50.\nX20. Y20.\nX30.\nX40. Y10.\n",
     {{L, 10, 5, 0}, {L, 15, 5, 0}, {L, 15, 20, 0}, {R, 15, 20, 50}, {R, 30, 20, 50}, {R, 40, 10, 50}},
     {{L, 10, 5, 0}, {L, 15, 5, 0}, {L, 15, 20, 0}, {R, 20, 20, 50}, {R, 30, 20, 50}, {R, 40, 10, 50}}},
    {"a retract before the cancel block runs before it",
     "G90 G41 D1 G01 X10. F100\nX20.\nG00 Z50.\nG40 X0. Y0.\nX10.\n",
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {R, 20, 5, 50}, {R, 0, 0, 50}, {R, 10, 0, 50}},
     {}},
    {"a lift and plunge before the cancel block happen where programmed",
     "G90 G42 D1 G01 X10. Y0. F100\nX30.\nY-10.\nG00 Z50.\nG01 Z0.\nG40 X40.\nX50.\n",
     {{L, 10, -5, 0}, {L, 25, -5, 0}, {L, 25, -10, 0}, {R, 25, -10, 50}, {L, 25, -10, 0}, {L, 40, -10, 0},
      {L, 50, -10, 0}},
     {}},
    {"G40 alone right after the start-up block",
     "G90 G41 D1 G01 X10. F100\nG40\nX30.\nX40. Y10.\n",
     {{L, 10, 5, 0}, {L, 30, 0, 0}, {L, 40, 10, 0}},
     {{L, 10, 5, 0}, {L, 10, 0, 0}, {L, 30, 0, 0}, {L, 40, 10, 0}}},
    {"a retract between the start-up block and the cancel block",
     "G90 G41 D1 G01 X10. F100\nG00 Z50.\nG40 X0 Y0\nX10.\n",
     {{L, 10, 5, 0}, {R, 10, 5, 50}, {R, 0, 0, 50}, {R, 10, 0, 50}},
     {}},
    {"G40 alone, a retract, then the cancel move",
     "G90 G41 D1 G01 X10. F100\nX20.\nG40\nG00 Z50.\nX0 Y0\n",
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {R, 20, 5, 50}, {R, 0, 0, 50}},
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {L, 20, 0, 0}, {R, 20, 0, 50}, {R, 0, 0, 50}}},
    {"the program ends while the cancel waits: no cancel move was programmed",
     "G90 G41 D1 G01 X10. F100\nX20.\nG40\n",
     {{L, 10, 5, 0}, {L, 20, 5, 0}},
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {L, 20, 0, 0}}},
    {"a start code ends the wait with the cancel move to the last point",
     "G90 G41 D1 G01 X10. F100\nX20.\nG40\n%\nX99.\n",
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {L, 20, 0, 0}},
     {}},
    {"a start code after G40 G00 Z..",
     "G90 G41 D1 G01 X10. F100\nX20.\nG40 G00 Z10.\n%\n",
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {R, 20, 5, 10}, {R, 20, 0, 10}},
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {R, 20, 0, 10}}},
};

TEST(CompCancel, EachWayOfCancellingGivesTheHandWorkedPathWithAndWithoutPreRead) {
  for (const CancelCase& c : kCancelCases) {
    for (const char* only_g40 : {"", "ONLY G40 = RESET\n"}) {
      const std::vector<End>& want = only_g40[0] && !c.reset.empty() ? c.reset : c.offset;
      for (const char* pre_read : kPreRead) {
        SCOPED_TRACE(std::string(c.name) + " / " + only_g40 + pre_read);
        TempDir dir;
        reset_from_controller(std::string(pre_read) + only_g40, dir, 5);
        auto moves = comp_run(std::string("%\n") + c.program, dir);
        ASSERT_EQ(want.size(), moves.size());
        for (size_t i = 0; i < want.size(); ++i) {
          SCOPED_TRACE(i);
          EXPECT_EQ(want[i].motion, moves[i].motion);
          EXPECT_NEAR(want[i].x, moves[i].end[0], 1e-4);
          EXPECT_NEAR(want[i].y, moves[i].end[1], 1e-4);
          EXPECT_NEAR(want[i].z, moves[i].end[2], 1e-4);
        }
        EXPECT_EQ(COMP_OFF, cutter_comp.state);
        EXPECT_EQ(2, nc_step_flags.end_state);
      }
    }
  }
}

// ---- Random contours: PRE READ against the plain step ---------------------------

std::string number(double v) { return plat_format("%.1f", v); }

// A G41/G42 line contour on a coarse grid, with moves along the tool axis and
// blocks on the point already reached in between, ending in one of the ways
// a program cancels compensation.
std::string random_contour(std::mt19937& rng, int ending) {
  std::uniform_int_distribution<int> grid(-6, 6), count(2, 7), kind(0, 9);
  auto coord = [&] { return number(grid(rng) * 5.0); };
  std::string p = "%\nG90 G00 X0 Y0 Z10.\nG01 Z0 F100\n";
  p += std::string(kind(rng) < 5 ? "G41" : "G42") + " D1 G01 X" + coord() + " Y" + coord() + "\n";
  std::string last_x = "", last_y = "";
  for (int i = count(rng); i > 0; --i) {
    int k = kind(rng);
    if (k == 0) {
      p += "Z-" + number(grid(rng) + 6.0) + "\n";  // along the tool axis only
    } else if (k == 1) {
      p += "G00 Z20.\nG01 Z0\n";  // lift and plunge
    } else if (k == 2 && !last_x.empty()) {
      p += "X" + last_x + " Y" + last_y + "\n";  // the point already reached
    } else {
      last_x = coord();
      last_y = coord();
      p += (k == 3 ? "X" + last_x : k == 4 ? "Y" + last_y : "X" + last_x + " Y" + last_y) + "\n";
      if (k == 3 || k == 4) last_x.clear();  // one axis only: the point is not known here
    }
  }
  std::string x = coord(), y = coord();
  switch (ending) {
    case 0: p += "G40 X" + x + " Y" + y + "\n"; break;
    case 1: p += "G40\nX" + x + " Y" + y + "\nX" + coord() + "\n"; break;
    case 2: p += "G00 Z50.\nG40 X" + x + " Y" + y + "\n"; break;
    case 3: p += "G40 G00 Z50.\nX" + x + " Y" + y + "\n"; break;
    case 4: p += "G00 Z50.\nG01 Z0.\nG40 X" + x + " Y" + y + "\nX" + coord() + "\n"; break;
    case 5: p += "G40\n"; break;
    case 6: p += "G40\n%\n"; break;
    default: p += "G40 G00 Z50.\nG00 Z60.\nX" + x + " Y" + y + "\nY" + coord() + "\n"; break;
  }
  return p;
}

TEST(CompCancel, RandomContoursGiveTheSameMovesWithAndWithoutPreRead) {
  std::mt19937 rng(20261225);
  std::uniform_int_distribution<int> radius(1, 6);
  for (int round = 0; round < 60; ++round) {
    for (int ending = 0; ending < 8; ++ending) {
      std::string program = random_contour(rng, ending);
      float r = static_cast<float>(radius(rng));
      SCOPED_TRACE(program);
      for (const char* only_g40 : {"", "ONLY G40 = RESET\n"}) {
        SCOPED_TRACE(only_g40);
        TempDir dir;
        reset_from_controller(only_g40, dir, r);
        auto plain = comp_run(program, dir);
        ASSERT_EQ(COMP_OFF, cutter_comp.state);
        for (const char* pre_read : {"PRE READ = 3\n", "PRE READ = NEW\n"}) {
          SCOPED_TRACE(pre_read);
          reset_from_controller(std::string(pre_read) + only_g40, dir, r);
          auto ahead = comp_run(program, dir);
          ASSERT_EQ(plain.size(), ahead.size());
          for (size_t i = 0; i < plain.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(plain[i].motion, ahead[i].motion);
            // A line runs from where the tool stands: the ends give the path.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(plain[i].end[k], ahead[i].end[k], 1e-9);
          }
          EXPECT_EQ(COMP_OFF, cutter_comp.state);
        }
      }
    }
  }
}

}  // namespace

namespace {

// The random contours of above with a block that changes the frame between
// the cancel and the moves after it: a rotation, its cancel, a mirror line or
// a preset, right after the G40 block or a line later.
std::string with_frame_block(std::mt19937& rng, const std::string& program) {
  static const char* const kFrame[] = {"G68 X0. Y0. R30.\n", "G69\n",         "G51.1 X5.\n",
                                       "G50.1 X5.\n",        "G92 X0. Y0.\n", "G92 Z0.\n"};
  std::uniform_int_distribution<int> pick(0, 5), chance(0, 3);
  std::string out;
  size_t at = 0;
  int after_g40 = -1;  // lines since the G40 block
  while (at < program.size()) {
    size_t end = program.find('\n', at);
    if (end == std::string::npos) end = program.size() - 1;
    const std::string line = program.substr(at, end - at + 1);
    at = end + 1;
    out += line;
    if (line.find("G40") != std::string::npos) after_g40 = 0;
    else if (after_g40 >= 0) ++after_g40;
    if (after_g40 >= 0 && after_g40 <= 1 && at < program.size() && chance(rng) < 2) {
      out += kFrame[pick(rng)];
      after_g40 = 2;
    }
  }
  return out;
}

// Steps a program as the run does (the step, its deferred and skipped moves,
// the executable move) and gives the machine position after each move that
// goes somewhere.
std::vector<CompMove> machine_moves(const std::string& program, const TempDir& dir) {
  std::vector<CompMove> moves;
  if (!comp_open(program, dir)) return moves;
  double last[3] = {};
  for (long guard = 0; nc_step_flags.end_state < 2 && guard < 100000; ++guard) {
    nc_step_block();
    if (!nc_step_flags.program_started || nc_step_flags.no_move) continue;
    if (cutter_comp.lookahead_blocks && nc_is_move_deferred()) continue;
    if (nc_step_is_g92_block() || nc_step_is_g68_block()) continue;
    nc_transform_block();
    CompMove m;
    m.motion = nc_block_state.motion;
    m.line = nc_block_state.move_line_no;
    for (int k = 0; k < 3; ++k) m.end[k] = nc_move.move_end[k] + work_placement.work_offset[k];
    if (std::fabs(m.end[0] - last[0]) + std::fabs(m.end[1] - last[1]) + std::fabs(m.end[2] - last[2]) < 1e-9) continue;
    std::memcpy(last, m.end, sizeof last);
    moves.push_back(m);
  }
  nc_close_program();
  return moves;
}

// The machine moves of a program without PRE READ and with it, radius r.
void expect_same_machine_moves(const std::string& program, float r) {
  SCOPED_TRACE(program);
  TempDir dir;
  reset_from_controller("", dir, r);
  const auto plain = machine_moves(program, dir);
  ASSERT_EQ(COMP_OFF, cutter_comp.state);
  reset_from_controller("PRE READ = 3\n", dir, r);
  const auto ahead = machine_moves(program, dir);
  ASSERT_EQ(plain.size(), ahead.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plain[i].motion, ahead[i].motion);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(plain[i].end[k], ahead[i].end[k], 1e-6);
  }
  EXPECT_EQ(COMP_OFF, cutter_comp.state);
}

TEST(CompCancel, RandomContoursWithAFrameChangeAfterTheCancelGiveTheSameMovesWithAndWithoutPreRead) {
  std::mt19937 rng(20261226);
  std::uniform_int_distribution<int> radius(1, 6);
  for (int round = 0; round < 40; ++round) {
    for (int ending = 0; ending < 8; ++ending) {
      const std::string program = with_frame_block(rng, random_contour(rng, ending));
      expect_same_machine_moves(program, static_cast<float>(radius(rng)));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace

namespace {

// One block that changes the frame: a rotation with a random angle, its
// cancel (also with a move along the tool axis), a mirror line and its
// cancel, a preset with and without axes. While a mirror line is on, only
// rotations and the mirror's cancel follow: a preset or a G69 in a mirrored
// frame does not yet keep the programmed point where the tool stands (the
// two steps part at a start code after it), which is not what is compared
// here.
std::string frame_block(std::mt19937& rng, bool* mirrored) {
  static const int kWhileMirrored[] = {0, 1, 5};
  std::uniform_int_distribution<int> pick(0, 8), mirrored_pick(0, 2), angle(-6, 6);
  switch (*mirrored ? kWhileMirrored[mirrored_pick(rng)] : pick(rng)) {
    case 0: return "G68 X0. Y0. R" + number(angle(rng) * 15.0) + "\n";
    case 1: return "G68 X5. Y-5. R" + number(angle(rng) * 15.0) + "\n";
    case 2: return "G69\n";
    case 3: return "G69 Z" + number(30.0 + angle(rng)) + "\n";
    case 4: *mirrored = true; return "G51.1 X5.\n";
    case 5: *mirrored = false; return "G50.1 X5.\n";
    case 6: return "G92 X0. Y0.\n";
    case 7: return "G92 Z0.\n";
    default: return "G92\n";
  }
}

// The random contours with up to three frame blocks right before or after
// the cancel block, with or without moves along the tool axis between them.
std::string with_frame_blocks(std::mt19937& rng, const std::string& program, int blocks, bool held,
                              bool before) {
  std::uniform_int_distribution<int> z(40, 70);
  std::string group;
  bool mirrored = false;
  for (int i = 0; i < blocks; ++i) {
    group += frame_block(rng, &mirrored);
    if (held) group += "Z" + number(z(rng)) + "\n";
  }
  const size_t g40 = program.find("G40");
  if (g40 == std::string::npos) return program;
  const size_t line_start = program.rfind('\n', g40) + 1;
  const size_t line_end = program.find('\n', g40) + 1;
  if (before) return program.substr(0, line_start) + group + program.substr(line_start);
  return program.substr(0, line_end) + group + program.substr(line_end);
}

TEST(CompCancel, RandomContoursWithSeveralFrameChangesAroundTheCancelGiveTheSameMovesWithAndWithoutPreRead) {
  std::mt19937 rng(20261227);
  std::uniform_int_distribution<int> radius(1, 6);
  for (int round = 0; round < 20; ++round) {
    for (int blocks = 0; blocks <= 3; ++blocks) {
      for (int held = 0; held < 2; ++held) {
        for (int before = 0; before < 2; ++before) {
          for (int ending = 0; ending < 8; ++ending) {
            const std::string program =
                with_frame_blocks(rng, random_contour(rng, ending), blocks, held != 0, before != 0);
            expect_same_machine_moves(program, static_cast<float>(radius(rng)));
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

}  // namespace

namespace {

struct FramesCase {
  const char* name;
  const char* program;   // after the start code, from X0 Y0 Z0; D1 = 5
  std::vector<End> moves;  // machine positions
};

// Two frame blocks between the cancel and its plane move, with moves along
// the tool axis between them: the tool stays over the element that ran, as
// each frame sees it, until the cancel move.
const FramesCase kFramesCases[] = {
    {"a preset, a move up, a mirror cancel, then the cancel move",
     "G90 G41 D1 G01 X10. F100\nX20.\nG40 G00 Z50.\nG92 X0. Y0.\nZ60.\nG50.1 X0.\nX10.\n",
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {R, 20, 5, 50}, {R, 20, 5, 60}, {R, 30, 0, 60}}},
    {"a rotation, a move up, a preset along the tool axis",
     "G90 G41 D1 G01 X10. F100\nX20.\nG40 G00 Z50.\nG68 X0. Y0. R90.\nZ60.\nG92 Z0.\nX10.\nG69\n",
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {R, 20, 5, 50}, {R, -5, 20, 60}, {R, 0, 10, 60}}},
    {"a preset along the tool axis, a move up, a rotation, a move up",
     "G90 G41 D1 G01 X10. F100\nX20.\nG40 G00 Z50.\nG92 Z0.\nZ60.\nG68 X0. Y0. R90.\nZ70.\nX10.\nG69\n",
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {R, 20, 5, 50}, {R, 20, 5, 110}, {R, -5, 20, 120}, {R, 0, 10, 120}}},
    {"moves up on both sides of a mirror cancel",
     "G90 G41 D1 G01 X10. F100\nX20.\nG40 G00 Z50.\nG92 X0.\nZ70.\nG50.1 X0.\nZ60.\nX10.\n",
     {{L, 10, 5, 0}, {L, 20, 5, 0}, {R, 20, 5, 50}, {R, 20, 5, 70}, {R, 20, 5, 60}, {R, 30, 0, 60}}},
    {"G69 with a move along the tool axis goes to the programmed point, as without compensation",
     "G90 G68 X0. Y0. R90.\nG41 D1 G01 X10. F100\nX20.\nG40\nG69 Z10.\nX30.\n",
     {{L, -5, 10, 0}, {L, -5, 20, 0}, {L, 0, 20, 10}, {L, 30, 20, 10}}},
};

TEST(CompCancel, TwoFrameBlocksBeforeTheCancelMoveGiveTheHandWorkedMachineMovesWithAndWithoutPreRead) {
  for (const FramesCase& c : kFramesCases) {
    for (const char* pre_read : kPreRead) {
      SCOPED_TRACE(std::string(c.name) + " / " + pre_read);
      TempDir dir;
      reset_from_controller(pre_read, dir, 5);
      const auto moves = machine_moves(std::string("%\nG90 G00 X0 Y0 Z0\n") + c.program, dir);
      ASSERT_EQ(c.moves.size(), moves.size());
      for (size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.moves[i].motion, moves[i].motion);
        EXPECT_NEAR(c.moves[i].x, moves[i].end[0], 1e-4);
        EXPECT_NEAR(c.moves[i].y, moves[i].end[1], 1e-4);
        EXPECT_NEAR(c.moves[i].z, moves[i].end[2], 1e-4);
      }
      EXPECT_EQ(COMP_OFF, cutter_comp.state);
    }
  }
}

}  // namespace
