// The block step: start code and end states, reference returns, sub-programs,
// the line of each move and a whole multi-tool program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/nc/step_test_util.h"

namespace {

using Moves = std::vector<std::string>;

const double kHigh[3] = {0, 0, 50};

TEST(NcStep, StartCodeFramesTheProgram) {
  struct Case {
    const char* name;
    const char* program;
    Moves want;
    int alarm;
  } cases[] = {
      {"lines before the start code are ignored, a second one ends the program",
       "G00 X5\n%\nG00 X10\n%\nG00 X20\n", {"G00 10 0 0"}, 0},
      {"a blank before the start code", "G00 X5\n %\nG00 X10\n", {"G00 10 0 0"}, 0},
      {"without the start code nothing executes and the run ends with alarm 103", "G00 X5\nG01 X10 F100\n", {},
       NC_ALARM_START_CODE_MISSING},
      {"a start code later in the line does not count", "G00 X5 %\nG00 X10\n", {}, NC_ALARM_START_CODE_MISSING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceResult r = step_run(c.program, "decimal_point 3\neor %\n");
    EXPECT_EQ(c.want, step_end_texts(r));
    EXPECT_EQ(c.alarm, r.alarm);
    EXPECT_EQ(2, r.end_state);
  }
  // With a blank start code every line executes from the first.
  TraceResult r = step_run("G00 X5\n%\nG00 X10\n", "decimal_point 3\n");
  EXPECT_EQ((Moves{"G00 5 0 0", "G00 10 0 0"}), step_end_texts(r));
}

TEST(NcStep, SecondStartCodeInsideASubProgramDoesNotEndTheProgram) {
  TraceResult r = step_run("%\nM198 P100\nG00 X30\n%\nG00 X40\n", "decimal_point 3\neor %\n", nullptr,
                           {{"O100", "G00 X5\n%\nG00 X6\nM99\n"}});
  EXPECT_EQ((Moves{"G00 5 0 0", "G00 6 0 0", "G00 30 0 0"}), step_end_texts(r));
  EXPECT_EQ(0, r.alarm);
}

TEST(NcStep, ProgramEndInACycleBlockFinishesTheCycle) {
  TraceResult r = step_run("G99 G81 X10 Y10 Z-5 R2 F100\nX20 M30\nX30\n", "decimal_point 3\nmemory 1\n", kHigh);
  EXPECT_EQ((Moves{"G00 10 10 50", "G00 10 10 2", "G01 10 10 -5", "G00 10 10 2", "G00 20 10 2", "G01 20 10 -5",
                   "G00 20 10 2"}),
            step_end_texts(r));
  EXPECT_EQ(2, r.end_state);
}

TEST(NcStep, ReferenceReturns) {
  struct Case {
    const char* name;
    std::string settings;
    const char* program;
    Moves want;
  } cases[] = {
      {"G28 without a reference point: the intermediate point, then the program start",
       "decimal_point 3\n", "G00 X10 Y10 Z20\nG28 Z0\n", {"G00 10 10 20", "G00 10 10 0", "G00 10 10 50"}},
      {"G28 incremental: the intermediate point is where the tool stands", "decimal_point 3\n",
       "G00 X10 Y10 Z20\nG91 G28 Z0\n", {"G00 10 10 20", "G00 10 10 50"}},
      {"G28 with a length offset reaches the program start's Z", "decimal_point 3\noffset_h 1 25\n",
       "G43 H1 Z20\nG28 Z0\n", {"G00 0 0 45", "G00 0 0 25", "G00 0 0 50"}},
      {"G28 with a reference point goes there on the named axes", "decimal_point 3\nref_point 1 -100 -200 100\n",
       "G00 X10 Y10 Z20\nG28 X5 Z30\nG00 Y0\n",
       {"G00 10 10 20", "G00 5 10 30", "G00 -100 10 100", "G00 -100 0 100"}},
      {"G30 P2 takes the second reference point", "decimal_point 3\nref_point 2 1 2 3\nref_point 1 7 7 7\n",
       "G30 P2 Z10\n", {"G00 0 0 10", "G00 0 0 3"}},
      {"G30 without P takes the second reference point", "decimal_point 3\nref_point 2 1 2 3\n", "G30 X1 Y1\n",
       {"G00 1 1 50", "G00 1 2 50"}},
      {"G29 returns to its own point", "decimal_point 3\n", "G28 Z0\nG29 X20 Z5\n",
       {"G00 0 0 0", "G00 0 0 50", "G00 20 0 5"}},
      {"G27 is a plain move", "decimal_point 3\n", "G27 X3 Y4\n", {"G00 3 4 50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceResult r = step_run(c.program, c.settings, kHigh);
    EXPECT_EQ(c.want, step_end_texts(r));
    EXPECT_EQ(0, r.alarm);
  }
}

TEST(NcStep, ReferencePointStageIsVisibleForOneStep) {
  TempDir dir;
  write_text(dir / "prog.nc", "G28 Z0\nG00 X1\n");
  nc_test_reset();
  trace_apply_settings("decimal_point 3\nref_point 1 0 0 100\n");
  nc_program.nc_path = dir / "prog.nc";
  nc_open_program();
  nc_reset_interpreter();
  nc_step_block();  // the intermediate point
  EXPECT_EQ(1, nc_move_queues.ref_stage);
  nc_step_block();  // the reference point
  EXPECT_EQ(2, nc_move_queues.ref_stage);
  EXPECT_EQ(100, nc_move.end_point[2]);
  EXPECT_EQ(100, nc_modal_state.prog_pos[2]);
  nc_step_block();  // the next block
  EXPECT_EQ(0, nc_move_queues.ref_stage);
  EXPECT_EQ(1, nc_move.end_point[0]);
  nc_close_program();
}

TEST(NcStep, SubProgramsCalledSeveralTimes) {
  const char* program =
      "%\n"
      "G00 X0 Y0 Z10\n"
      "M98 P100\n"
      "G00 X20\n"
      "M98 P100\n"
      "M30\n"
      "O100\n"
      "G91 G01 X5 F100\n"
      "G90\n"
      "M99\n"
      "%\n";
  TraceResult r = step_run(program, "decimal_point 3\neor %\nmemory 1\n");
  EXPECT_EQ((Moves{"G00 0 0 10", "G01 5 0 10", "G00 20 0 10", "G01 25 0 10"}), step_end_texts(r));
  ASSERT_EQ(4u, r.moves.size());
  EXPECT_EQ(2, r.moves[0].line);
  EXPECT_EQ(8, r.moves[1].line);  // the sub-program's own line
  EXPECT_EQ(4, r.moves[2].line);
  EXPECT_EQ(8, r.moves[3].line);
  EXPECT_EQ(0, r.alarm);

  // Files: M198 opens the sub-program file each time.
  r = step_run("G00 X0 Y0 Z10\nM198 P7\nG00 X20\nM198 P7\n", "decimal_point 3\n", nullptr,
               {{"O0007", "G91 G81 X1 Z-3 R-8 F50\nG80 G90\nM99\n"}});
  EXPECT_EQ((Moves{"G00 0 0 10", "G00 1 0 10", "G00 1 0 2", "G01 1 0 -1", "G00 1 0 10", "G00 20 0 10",
                   "G00 21 0 10", "G00 21 0 2", "G01 21 0 -1", "G00 21 0 10"}),
            step_end_texts(r));
}

// The L (or K) word of a call block is its call count: the sub-program runs
// that many times, each pass 5 mm on (incremental X); L0 runs it not at all.
TEST(NcStep, CallCountRepeatsTheSubProgram) {
  struct Case {
    const char* call;
    int passes;
  };
  const Case cases[] = {
      {"M98 P100", 1},      {"M98 P100 L3", 3},       {"M98 P100 K2", 2}, {"M98 L4 P100", 4},
      {"M98 P100 L0", 0},   {"M98 P100 (L9)", 1},     {"M98 P100 L", 1},  {"M98 P100 L-2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const std::string program = std::string("%\nG00 X0 Y0 Z10\n") + c.call +
                                "\nG00 Y20\nM30\nO100\nG91 G01 X5 F100\nG90\nM99\n%\n";
    TraceResult r = step_run(program, "decimal_point 3\neor %\nmemory 1\n");
    EXPECT_EQ(0, r.alarm);
    Moves want = {"G00 0 0 10"};
    for (int i = 1; i <= c.passes; ++i) want.push_back(plat_format("G01 %d 0 10", 5 * i));
    want.push_back(plat_format("G00 %d 20 10", 5 * c.passes));
    EXPECT_EQ(want, step_end_texts(r));
  }
  // A numbered sub-program file is read again from its start.
  TraceResult r = step_run("G00 X0 Y0 Z10\nM198 P7 L2\nG00 Y20\n", "decimal_point 3\n", nullptr,
                           {{"O0007", "G91 G01 X1 F50\nG90\nM99\n"}});
  EXPECT_EQ((Moves{"G00 0 0 10", "G01 1 0 10", "G01 2 0 10", "G00 2 20 10"}), step_end_texts(r));
}

TEST(NcStep, BlocksWithoutMotionExecuteNothing) {
  TraceResult r = step_run("M03 S1000\nG90\nT1 M06\nF100\nG01 X1\n", "decimal_point 3\n");
  EXPECT_EQ((Moves{"G01 1 0 0"}), step_end_texts(r));
  // G92 sets the position without a move.
  const double at[3] = {5, 5, 5};
  r = step_run("G92 X0 Y0 Z0\nG90 X0\nG01 X1 F10\n", "decimal_point 3\n", at);
  EXPECT_EQ((Moves{"G01 1 0 0"}), step_end_texts(r));
}

TEST(NcStep, ResetClearsTheQueuesAndTheNotes) {
  TraceResult r = step_run("G99 G83 X0 Y0 Z-8 R2 Q0.001 F100\n", "decimal_point 3\n", kHigh);
  ASSERT_EQ(1u, r.notes.size());
  nc_move_queues.cycle_count = 5;
  nc_move_queues.ref_stage = 1;
  nc_transform_state.mirror_active = 1;
  nc_reset_interpreter();
  EXPECT_EQ(0, nc_run_notes.count);
  EXPECT_EQ(0, nc_move_queues.cycle_count);
  EXPECT_EQ(0, nc_move_queues.ref_stage);
  EXPECT_EQ(0, nc_transform_state.mirror_active);
  EXPECT_EQ(NC_CYCLE_NONE, nc_cycle_state.cycle_code);
}

TEST(NcStep, RunNotesAreBounded) {
  nc_clear_run_notes();
  for (int i = 0; i < NC_RUN_NOTES_MAX + 5; ++i) nc_add_run_note("n");
  EXPECT_EQ(NC_RUN_NOTES_MAX, nc_run_notes.count);
  EXPECT_EQ(5, nc_run_notes.dropped);
  nc_clear_run_notes();
  EXPECT_EQ(0, nc_run_notes.count);
}

// A multi-tool program (tests/data/nc/multi_tool.nc): facing, a pocket with
// arcs and a sub-program, arcs in all three planes, centre drilling and peck
// drilling, reference returns.
TEST(NcStep, MultiToolProgramRunsFromFirstBlockToLast) {
  std::string path = std::string(MILVEX_SOURCE_DIR) + "/tests/data/nc/multi_tool.nc";
  nc_test_reset();
  trace_apply_settings("eor %\nmemory 1\n");
  nc_program.nc_path = path;
  TraceResult r = trace_run();
  EXPECT_EQ(0, r.alarm);
  EXPECT_EQ(1, r.started);
  EXPECT_EQ(2, r.end_state);
  EXPECT_TRUE(r.notes.empty());
  ASSERT_EQ(122u, r.moves.size());
  // First and last moves.
  EXPECT_EQ("G00 -15 5 0", step_end_text(r.moves.front()));
  EXPECT_EQ("G00 0 0 0", step_end_text(r.moves.back()));
  EXPECT_EQ(81, r.moves.back().line);
  int arcs = 0, feeds = 0, sub_moves = 0, g83_feeds = 0;
  for (const TracedMove& m : r.moves) {
    if (m.kind >= NC_ARC_CW) ++arcs;
    if (m.kind == NC_LINEAR) ++feeds;
    if (m.line >= 84) ++sub_moves;  // O1000's lines
    if (m.line >= 74 && m.line <= 77 && m.kind == NC_LINEAR) ++g83_feeds;
  }
  EXPECT_EQ(10, arcs);
  EXPECT_EQ(4, sub_moves);
  EXPECT_EQ(4 * 5, g83_feeds);  // from R2 to -12 in 3 mm pecks: -1, -4, -7, -10, -12
  EXPECT_EQ(22 + 3 + 20, feeds);  // main program, O1000, G83 holes
  // The sub-program's full circle and the planes of the finishing arcs.
  EXPECT_EQ("G03 60 40 -4 c 50 40 -4", step_end_text(r.moves[29]));
  EXPECT_EQ(18, r.moves[37].plane);
  EXPECT_EQ(19, r.moves[38].plane);
}

}  // namespace

// Reading blocks ahead for the compensation changes nothing for the blocks
// it does not offset: the whole multi-tool program (cycles, reference
// returns, the sub-program, a compensated pocket) and the FANUC sample give
// the same moves with and without.
TEST(NcStep, LookAheadGivesTheSampleProgramsMoves) {
  for (const char* program : {"/tests/data/nc/multi_tool.nc", "/samples/fanuc_sample.nc"}) {
    SCOPED_TRACE(program);
    std::string path = std::string(MILVEX_SOURCE_DIR) + program;
    std::string runs[2];
    for (int lookahead = 0; lookahead < 2; ++lookahead) {
      nc_test_reset();
      trace_apply_settings("eor %\nmemory 1\n");
      offset_memory.d_geometry[12] = 6;
      cutter_comp.lookahead_blocks = lookahead ? 3 : 0;
      nc_program.nc_path = path;
      TraceResult r = trace_run();
      EXPECT_EQ(0, r.alarm);
      EXPECT_EQ(2, r.end_state);
      runs[lookahead] = trace_format_all(r);
    }
    EXPECT_EQ(runs[0], runs[1]);
  }
}
