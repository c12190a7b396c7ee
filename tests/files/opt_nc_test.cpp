// The optimised NC program: words and rounding, file names, feeds per cut
// class, how moves gather into runs, escapes, and the files themselves.

#include <cmath>
#include <filesystem>

#include "platform/numbers.h"
#include "tests/files/opt_nc_test_util.h"
#include "tests/nc/step_test_util.h"

namespace {

using OptNc = OptOutputTest;

// The optimised text of the moves handed over after a fresh reset (no file):
// what went to the file and what the writer holds of the current block.
std::string optnc_text() { return opt_writer.optnc_file.buffer + out_held_optnc_text(); }
void clear_text() {
  opt_writer.optnc_file.buffer.clear();
  opt_writer.block_text.clear();
}

// Opens the outputs in the test folder; the text stays in the file's buffer
// until the close (far below the size at which it is handed to the file).
void open_outputs() { ASSERT_EQ(1, out_open_optimizer_files()); }

// A feed table row: base feed and (threshold, feed) pairs.
void set_feed_row(int k, float base, std::initializer_list<std::pair<float, float>> pairs) {
  ToolFeedTable& t = current_tool.feed;
  t.present[k] = 1;
  t.feed[k][0] = base;
  int j = 0;
  for (auto& p : pairs) {
    t.threshold[k][j] = p.first;
    t.feed[k][j + 1] = p.second;
    ++j;
  }
  t.count[k] = j;
}

TEST_F(OptNc, AddressWordsTakeTheFewestDecimals) {
  struct Case {
    int unit, style;
    int64_t value;
    const char* word;
  } cases[] = {
      {1000, 3, 12300, "X12.3"},   {1000, 3, 12340, "X12.34"},  {1000, 3, 12345, "X12.345"},
      {1000, 3, 0, "X0.0"},        {1000, 3, 12000, "X12.0"},   {1000, 3, -500, "X-0.5"},
      {1000, 3, -12345, "X-12.345"}, {1000, 1, 12340, "X12.34"}, {1000, 0, 12300, "X12300"},
      {1000, 0, 0, "X0"},          {1000, 2, -7, "X-7"},         {100, 3, 1230, "X12.3"},
      {100, 3, 1234, "X12.34"},    {100, 3, 1200, "X12.0"},      {10000, 3, 123456, "X12.3456"},
      {10000, 3, 123450, "X12.345"}, {10000, 3, 123400, "X12.34"}, {10000, 3, 123000, "X12.3"},
      {10000, 3, 120000, "X12.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat_format("unit %d style %d value %lld", c.unit, c.style, static_cast<long long>(c.value)));
    controller_def.unit = c.unit;
    controller_def.decimal_point = c.style;
    EXPECT_EQ(c.word, out_format_address_word('X', c.value));
  }
}

TEST_F(OptNc, ChangedWordsRoundHalfAwayFromZero) {
  controller_def.decimal_point = 0;
  struct Case {
    double mm;
    const char* word;
  } cases[] = {
      {0.0005, "Z1"},  {-0.0005, "Z-1"}, {0.00049, ""},    {-0.00049, ""},     {12.3445, "Z12345"},
      {-12.3445, "Z-12345"}, {2.0015, "Z2002"}, {-2.0015, "Z-2002"}, {0.0014999, "Z1"},
  };
  open_outputs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mm);
    opt_writer.last_z = 0;
    opt_writer.run_end[2] = c.mm;
    clear_text();
    EXPECT_EQ(c.word[0] != 0, out_write_changed_xyz(0, 0, 1) == 1);
    EXPECT_EQ(c.word, optnc_text());
  }
}

TEST_F(OptNc, LatheDoublesEveryXWord) {
  output_settings.machine_type = 2;
  open_outputs();
  clear_text();
  const double p[3] = {10.25, 5, 50};
  out_write_g92_preset(p);
  EXPECT_EQ("G92X20.5Y5.0Z50.0\n", optnc_text());
  // The words compare the programmed value: X 10.25 is not written again.
  clear_text();
  opt_writer.run_end[0] = 10.25;
  opt_writer.run_end[1] = 6;
  opt_writer.run_end[2] = 50;
  out_write_changed_xyz(1, 1, 1);
  EXPECT_EQ("Y6.0", optnc_text());
  clear_text();
  opt_writer.run_end[0] = -3.0005;
  out_write_changed_xyz(1, 1, 1);
  EXPECT_EQ("X-6.002", optnc_text());
  // Values beyond the range saturate instead of overflowing; NaN counts as 0.
  controller_def.decimal_point = 0;
  clear_text();
  opt_writer.run_end[0] = 1e300;
  opt_writer.run_end[1] = std::nan("");
  out_write_changed_xyz(1, 1, 1);
  EXPECT_EQ("X9223372036854775807Y0", optnc_text());
  controller_def.decimal_point = 3;
  // A machining centre writes X as programmed.
  output_settings.machine_type = 1;
  clear_text();
  out_write_g92_preset(p);
  EXPECT_EQ("G92X10.25Y5.0Z50.0\n", optnc_text());
}

TEST_F(OptNc, FileNames) {
  struct Case {
    const char* nc_path;
    int auto_name;
    int cut_data;
    const char* own_dir;
    const char* nc_dir;
    const char* optnc;
    const char* cutdata;
  } cases[] = {
      {"/w/prog.nc", 0, 1, "", "", "OPTNC.NC", "CUTDATA.TXT"},
      {"/w/prog.nc", 0, 3, "", "", "OPTNC.NC", "CUTDATA.BIN"},
      {"/w/prog.nc", 1, 1, "", "", "prog.ONC", "prog.TXT"},
      {"/w/prog.nc", 1, 4, "", "", "prog.ONC", "prog.BIN"},
      {"/w/a.b.c", 1, 1, "", "", "a.ONC", "a.TXT"},
      {"/w/noext", 1, 1, "", "", "noext.ONC", "noext.TXT"},
      {"C:\\nc\\part.NC", 1, 1, "", "", "part.ONC", "part.TXT"},
      {"/w/prog.nc", 1, 1, "/out", "/nc", "/out/prog.ONC", "/out/prog.TXT"},
      {"/w/prog.nc", 0, 1, "", "/nc/", "/nc/OPTNC.NC", "/nc/CUTDATA.TXT"},
      {"", 1, 1, "", "", "OPTNC.NC", "CUTDATA.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.nc_path) + " auto " + std::to_string(c.auto_name));
    nc_program.nc_path = c.nc_path;
    optimize_settings.opt_nc_auto_name = optimize_settings.cut_data_auto_name = c.auto_name;
    optimize_settings.cut_data = c.cut_data;
    optimize_settings.opt_nc_dir = optimize_settings.cut_data_dir = c.own_dir;
    output_settings.nc_dir = c.nc_dir;
    EXPECT_EQ(c.optnc, out_make_optnc_name());
    EXPECT_EQ(c.cutdata, out_make_cutdata_name());
  }
}

TEST_F(OptNc, AutomaticNamesKeepSixtyFourColumnsOfTheTitle) {
  std::string title(70, 'a');
  EXPECT_EQ(std::string(64, 'a') + ".ONC", out_name_from_nc_path("/w/" + title + ".nc", "ONC"));
  // Japanese characters count two columns and are never split.
  std::string jp;
  for (int i = 0; i < 33; ++i) jp += "加";
  EXPECT_EQ(std::string(jp, 0, 32 * 3) + ".ONC", out_name_from_nc_path("/w/" + jp + ".nc", "ONC"));
}

// Design note: a feed-table row reads "base feed, then each threshold with the
// feed that holds from that load on", which is how the tool-table reader
// stores it (feed[0] the base, feed[j] after threshold j) and how the rows of
// the sample tool table are written. The class feed is therefore the feed
// after the last threshold the measured load has reached: the lookup takes
// feed[i] at the first threshold i that the load is still below. The other
// conceivable reading, feed[i] at the first threshold below the load, would
// give the heaviest loads the base feed and is deliberately not followed.
TEST_F(OptNc, ClassFeedFollowsTheFeedTableRow) {
  // Row of direction 0: base 1000, from load 5 on 800, from load 10 on 600.
  // Down-cut row: base 500 without thresholds. Up-cut row present but
  // vertical row absent (it falls back to row 0).
  set_feed_row(FEED_DIR_ANY, 1000, {{5, 800}, {10, 600}});
  set_feed_row(FEED_DIR_DOWN, 500, {});
  set_feed_row(FEED_DIR_UP, 700, {{4, 650}});
  nc_modal_state.feed = 321.9;
  struct Case {
    int direction;
    double load;
    int feed;
  } cases[] = {
      {CUT_DIR_MIXED, 0, 1000},   {CUT_DIR_MIXED, 4.99, 1000}, {CUT_DIR_MIXED, 5, 800},
      {CUT_DIR_MIXED, 7, 800},    {CUT_DIR_MIXED, 10, 600},    {CUT_DIR_MIXED, 50, 600},
      {CUT_DIR_DOWN, 0, 500},     {CUT_DIR_DOWN, 99, 500},     {CUT_DIR_UP, 3, 700},
      {CUT_DIR_UP, 4, 650},       {CUT_DIR_VERTICAL, 7, 800},  {CUT_DIR_NONE, 12, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat_format("direction %d load %g", c.direction, c.load));
    cut_result.direction = c.direction;
    opt_writer.measured_value = c.load;
    EXPECT_EQ(c.feed, out_lookup_class_feed());
  }
  // Without row 0 an absent class takes the programmed feed, truncated.
  current_tool.feed.present[FEED_DIR_ANY] = 0;
  cut_result.direction = CUT_DIR_VERTICAL;
  EXPECT_EQ(321, out_lookup_class_feed());
  cut_result.direction = CUT_DIR_DOWN;
  EXPECT_EQ(500, out_lookup_class_feed());
}

TEST_F(OptNc, OutputFeedByMoveKindAndSettings) {
  set_feed_row(FEED_DIR_ANY, 1000, {{5, 800}});
  current_tool.base_feed = 1000;
  current_tool.top_feed = 800;
  machine_def.max_feedrate[0] = 4000;
  machine_def.max_feedrate[1] = 6000;
  machine_def.max_feedrate[2] = 3000;
  nc_modal_state.feed = 250;
  opt_writer.measured_value = 7;  // class feed 800
  cut_result.direction = CUT_DIR_MIXED;
  struct Case {
    const char* what;
    int motion, keep, opt_cut, opt_aircut, pending_keep, row0;
    int feed;
  } cases[] = {
      {"rapid escaped", NC_RAPID, 0, 1, 1, 1, 1, 250},
      {"rapid kept, OPT-CUT NO", NC_RAPID, 1, 0, 1, 1, 1, 1000},
      {"rapid kept, no run", NC_RAPID, 1, 1, 1, -1, 1, 1000},
      {"rapid kept after an escape", NC_RAPID, 1, 1, 1, 0, 1, 1000},
      {"rapid kept in a kept run", NC_RAPID, 1, 1, 1, 1, 1, 800},
      {"feed escaped, MAXOPTF", NC_LINEAR, 0, 2, 2, 1, 1, 800},
      {"feed escaped, MAXOPTF without row 0", NC_LINEAR, 0, 2, 2, 1, 0, 6000},
      {"feed escaped, machine maximum", NC_LINEAR, 0, 2, 3, 1, 1, 6000},
      {"feed escaped, ESCAPE", NC_LINEAR, 0, 1, 1, 1, 1, 250},
      {"feed kept, OPTIMIZE", NC_LINEAR, 1, 1, 0, 1, 1, 800},
      {"feed kept, OPTIMIZE after an escape", NC_LINEAR, 1, 1, 0, 0, 1, 1000},
      {"feed kept, OPTIMIZE, no run", NC_LINEAR, 1, 1, 0, -1, 1, 800},
      {"feed kept, OPT-CUT NO", NC_ARC_CW, 1, 0, 0, 1, 1, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nc_block_state.motion = c.motion;
    optimize_settings.opt_cut = c.opt_cut;
    optimize_settings.opt_aircut = c.opt_aircut;
    opt_writer.pending_keep = c.pending_keep;
    current_tool.feed.present[0] = c.row0;
    EXPECT_EQ(c.feed, out_select_output_feed(c.keep));
  }
}

// Runs the small program through the interpreter and hands its moves to the
// writer with hand-made cut results: which moves cut, in which direction and
// at which load. Air moves escape (OPT-AIRCUT ESCAPE), cuts take the feed of
// their class (OPT-CUT OPTIMIZE). The expected file shows, line by line:
//   %                  the controller's start character
//   G92X0.0Y0.0Z50.0   the start point preset
//   G00 / Z10.0        the air rapid to X0 Y0 Z10 escaped: the tool is above
//                      the work, so no rise; nothing to cross (the G00 stands
//                      alone on its line), then down to Z10
//   G01Z-1.0F1000      the plunge: the first cut after an escape takes the
//                      tool's default cutting feed
//   X20.0F500          both steps of X20 as one block: down-cut row, 500
//   G02X30.0Y10.0J10.0F650  the arc: up-cut row, load 7 is past threshold 4;
//                      I is 0 and left out
//   G00Z3.0 / X50.0 / Z-1.0  the air moves of lines 7 to 9 as one escape:
//                      rise to 3 mm (escape height) above the highest
//                      contact (0), across, down to where the next cut begins
//   G01Y20.0F1000      the last cut, again the default feed after the escape
//   G00Z10.0 / (empty) the last air move, flushed at the end: up first, then
//                      across (nothing to cross: an empty line)
//   %                  the end character
TEST_F(OptNc, SmallProgramWithHandMadeCutResults) {
  std::string program;
  ASSERT_TRUE(plat_read_file(optnc_fixture("small_program.nc"), &program));
  const double start[3] = {0, 0, 50};
  TraceResult traced = step_run(program, "decimal_point 3\neor %\n", start);
  ASSERT_EQ(0, traced.alarm);
  ASSERT_EQ(9u, traced.moves.size());
  // step_run reset the controller record; the writer needs the same one.
  controller_def.decimal_point = 3;
  controller_def.eor = '%';
  set_feed_row(FEED_DIR_ANY, 1000, {{5, 800}, {10, 600}});
  set_feed_row(FEED_DIR_DOWN, 500, {});
  set_feed_row(FEED_DIR_UP, 700, {{4, 650}});
  optimize_settings.opt_cut = 1;
  optimize_settings.opt_aircut = 1;
  out_max_contact_height_hook = [](const double*, const double*) { return 0.0; };
  for (int i = 0; i < 3; ++i) nc_move.program_start[i] = start[i];
  run_state = RunState();
  open_outputs();
  out_write_g92_preset(start);

  struct Result {
    int kind, direction;
    double load;
    int steps;
  } results[9] = {
      {OPT_MOVE_AIR, CUT_DIR_NONE, 0, 1},     // G00 X0 Y0 Z10
      {OPT_MOVE_CUT, CUT_DIR_VERTICAL, 6, 1}, // G01 Z-1
      {OPT_MOVE_CUT, CUT_DIR_DOWN, 2, 2},     // X20 in two steps
      {OPT_MOVE_CUT, CUT_DIR_UP, 7, 1},       // G02
      {OPT_MOVE_AIR, CUT_DIR_NONE, 0, 1},     // G00 Z10
      {OPT_MOVE_AIR, CUT_DIR_NONE, 0, 1},     // X50
      {OPT_MOVE_AIR, CUT_DIR_NONE, 0, 1},     // G01 Z-1 (nothing there)
      {OPT_MOVE_CUT, CUT_DIR_MIXED, 12, 1},   // Y20
      {OPT_MOVE_AIR, CUT_DIR_NONE, 0, 1},     // G00 Z10
  };
  for (size_t i = 0; i < traced.moves.size(); ++i) {
    const TracedMove& t = traced.moves[i];
    const Result& r = results[i];
    for (int s = 1; s <= r.steps; ++s) {
      OptMove m;
      m.motion = t.kind;
      m.line = t.line;
      m.plane = t.plane;
      m.feed = t.feed;
      m.kind = r.kind;
      m.direction = r.direction;
      m.load = r.load;
      m.index = s;
      for (int a = 0; a < 3; ++a) {
        m.end[a] = t.start[a] + (t.end[a] - t.start[a]) * s / r.steps;
        m.centre[a] = t.centre[a];
      }
      opt_feed_move(m);
    }
  }
  ASSERT_EQ(1, out_close_optimizer_files());
  std::string expected;
  ASSERT_TRUE(plat_read_file(optnc_fixture("small_program.onc"), &expected));
  EXPECT_EQ(expected, read_text("OPTNC.NC"));
}

TEST_F(OptNc, StepsOfOneBlockWithEqualFeedGiveOneBlock) {
  controller_def.eor = ' ';
  open_outputs();
  OptMove m;
  m.line = 5;
  m.end[0] = 5;
  opt_feed_move(m);  // index 1: the run starts
  m.index = 2;
  m.end[0] = 10;
  opt_feed_move(m);  // same block, same feed: joins
  m.index = 1;
  m.line = 6;
  m.end[0] = 15;
  opt_feed_move(m);  // the next block starts a new run
  out_flush_optimizer_run(1);
  EXPECT_EQ("G01X10.0F300\nX15.0\n", optnc_text());
}

// With moves that cut nothing written as programmed (OPT-AIRCUT NO), a rapid
// through the air stays a rapid without a feed word; a rapid whose steps meet
// the material is a feed move (here at the programmed feed, the tool having
// no feed table), and the feed block after the rapids has its G01 again; the
// rapids leave the feed in effect alone.
TEST_F(OptNc, KeptRapidsStayRapidsUntilTheyMeetTheMaterial) {
  controller_def.eor = ' ';
  optimize_settings.opt_cut = 1;
  optimize_settings.opt_aircut = 0;
  open_outputs();
  OptMove m;
  m.end[2] = -1;
  opt_feed_move(m);  // G01 Z-1 F300, a cut
  m.line = 2;
  m.motion = NC_RAPID;
  m.kind = OPT_MOVE_AIR;
  m.direction = CUT_DIR_NONE;
  m.end[2] = 5;
  opt_feed_move(m);  // up through the air
  m.line = 3;
  m.end[0] = 10;
  opt_feed_move(m);  // across, first step in the air
  m.index = 2;
  m.kind = OPT_MOVE_CUT;
  m.end[0] = 20;
  opt_feed_move(m);  // then skimming the work
  m.index = 3;
  m.kind = OPT_MOVE_AIR;
  m.end[0] = 30;
  opt_feed_move(m);  // and clear again
  m.line = 4;
  m.index = 1;
  m.motion = NC_LINEAR;
  m.direction = CUT_DIR_MIXED;
  m.end[2] = -1;
  opt_feed_move(m);
  out_flush_optimizer_run(1);
  EXPECT_EQ("G01Z-1.0F300\nG00Z5.0\nX10.0\nG01X20.0\nG00X30.0\nG01Z-1.0\n", optnc_text());
}

TEST_F(OptNc, AFeedChangeInsideABlockStartsANewBlock) {
  controller_def.eor = ' ';
  set_feed_row(FEED_DIR_ANY, 1000, {{5, 800}});
  open_outputs();
  OptMove m;
  m.end[0] = 5;
  m.load = 1;
  opt_feed_move(m);
  m.index = 2;
  m.end[0] = 10;
  m.load = 6;
  opt_feed_move(m);
  out_flush_optimizer_run(1);
  EXPECT_EQ("G01X5.0F1000\nX10.0F800\n", optnc_text());
}

// The current tool (number 3) with a removal-rate limit per cut direction
// (mixed, vertical, up, down), mm^3/s; the table is emptied again at the end.
struct ScopedRemovalLimit {
  explicit ScopedRemovalLimit(int kind, std::initializer_list<float> values) {
    current_tool.number = 3;
    tool_table.limit.assign(4, ToolLimitRecord());
    tool_table.limit[3].kind = kind;
    int i = 0;
    for (float v : values) tool_table.limit[3].value[i++] = v;
  }
  ~ScopedRemovalLimit() { tool_table = ToolTable(); }
};

TEST_F(OptNc, TheAllowedFeedKeepsTheRemovalRateWithinTheLimit) {
  ScopedRemovalLimit limit(TOOL_LIMITS, {400, 300, 0, 500});
  struct Case {
    double load;
    int direction;
    int feed;
  } cases[] = {
      {10, CUT_DIR_DOWN, 3000},  {25, CUT_DIR_DOWN, 1200}, {7, CUT_DIR_MIXED, 3428},
      {0, CUT_DIR_DOWN, -1},     {-1, CUT_DIR_DOWN, -1},   {10, CUT_DIR_UP, -1},  // no value for up-cuts
      {10, CUT_DIR_NONE, -1},    {1e9, CUT_DIR_DOWN, 1},   // never a feed of 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat_format("load %g direction %d", c.load, c.direction));
    EXPECT_EQ(c.feed, out_limit_allowed_feed(c.load, c.direction));
  }
  // The verifier's own comparison holds at the allowed feed for any load.
  for (double load = 0.37; load < 400; load *= 1.37) {
    const int f = out_limit_allowed_feed(load, CUT_DIR_VERTICAL);
    EXPECT_FALSE(300.0f < f * load / 60.0) << load;
    EXPECT_TRUE(300.0f < (f + 1) * load / 60.0) << load;
  }
  // An area limit does not depend on the feed; the P kind logs the same rate.
  tool_table.limit[3].kind = TOOL_LIMIT;
  EXPECT_EQ(-1, out_limit_allowed_feed(10, CUT_DIR_DOWN));
  tool_table.limit[3].kind = TOOL_LIMITS_P;
  EXPECT_EQ(3000, out_limit_allowed_feed(10, CUT_DIR_DOWN));
}

TEST_F(OptNc, AWrittenFeedStaysWithinTheLimitForTheBlocksLargestLoad) {
  controller_def.eor = ' ';
  ScopedRemovalLimit limit(TOOL_LIMITS, {400, 300, 300, 500});
  // One feed whatever the load: every step of a block joins one run.
  set_feed_row(FEED_DIR_ANY, 1500, {});
  open_outputs();
  OptMove m;
  m.direction = CUT_DIR_DOWN;
  m.line = 5;
  m.end[0] = 5;
  m.load = 10;  // 1500 x 10 / 60 = 250: within 500
  opt_feed_move(m);
  m.index = 2;
  m.end[0] = 10;
  m.load = 25;  // a corner: 1500 x 25 / 60 = 625
  opt_feed_move(m);
  m.end[0] = 15;
  m.load = 2;
  opt_feed_move(m);
  // The next block: light, but one step of it an up-cut with the lower limit.
  m.line = 6;
  m.index = 1;
  m.end[0] = 20;
  m.load = 8;
  opt_feed_move(m);
  m.index = 2;
  m.end[0] = 25;
  m.direction = CUT_DIR_UP;
  m.load = 4;
  opt_feed_move(m);
  // A light block keeps the table's feed.
  m.line = 7;
  m.index = 1;
  m.end[0] = 30;
  m.load = 1;
  opt_feed_move(m);
  out_flush_optimizer_run(1);
  // 60 x 500 / 25 = 1200; 60 x 300 / 8 = 2250 does not bound 1500.
  EXPECT_EQ("G01X15.0F1200\nX25.0F1500\nX30.0\n", optnc_text());
  // The same with a heavier second block: the largest load with the smallest limit.
  opt_writer = OptWriter();
  open_outputs();
  m = OptMove();
  m.direction = CUT_DIR_DOWN;
  m.end[0] = 5;
  m.load = 20;  // alone: 60 x 500 / 20 = 1500
  opt_feed_move(m);
  m.index = 2;
  m.direction = CUT_DIR_UP;
  m.end[0] = 10;
  m.load = 1;
  opt_feed_move(m);
  out_flush_optimizer_run(1);
  EXPECT_EQ("G01X10.0F900\n", optnc_text());  // 60 x 300 / 20
}

// The feed table splits a block into runs by the load of each step; a light
// step at a corner reads low and gets a high feed that the verification,
// stepping that short run anew, finds too high. Every run of the block stays
// within the limit for the block's largest load, also a run before it; the
// next block's feed is written again where the limit lowered the one in
// effect.
TEST_F(OptNc, TheLimitHoldsForEveryRunOfTheBlock) {
  controller_def.eor = ' ';
  ScopedRemovalLimit limit(TOOL_LIMITS, {0, 0, 0, 500});
  set_feed_row(FEED_DIR_DOWN, 1500, {{20, 1000}});  // from load 20 on F1000
  open_outputs();
  OptMove m;
  m.direction = CUT_DIR_DOWN;
  m.line = 5;
  m.end[0] = 1;
  m.load = 2;  // the corner: F1500, a run of its own
  opt_feed_move(m);
  m.index = 2;
  m.end[0] = 5;
  m.load = 40;  // F1000 x 40 / 60 = 667: the limit allows 750
  opt_feed_move(m);
  m.end[0] = 6;
  m.load = 2;
  opt_feed_move(m);
  EXPECT_EQ("", opt_writer.optnc_file.buffer);  // held until the block ends
  // The next block at the table's feed: the held limit no longer applies.
  m.line = 6;
  m.index = 1;
  m.end[0] = 10;
  m.load = 2;
  opt_feed_move(m);
  // One more block as light as the last, then a heavy one.
  m.line = 7;
  m.end[0] = 12;
  opt_feed_move(m);
  m.line = 8;
  m.end[0] = 14;
  m.load = 60;  // 60 x 500 / 60 = 500
  opt_feed_move(m);
  out_flush_optimizer_run(1);
  EXPECT_EQ("G01X1.0F750\nX5.0\nX6.0\nX10.0F1500\nX12.0\nX14.0F500\n", optnc_text());
}

TEST_F(OptNc, AShortAirMoveInsideTheWrittenBlockMakesNoEscape) {
  // Escape tolerance 3 pitches = 3 mm: a 2 mm air step inside line 5 joins
  // the cut that follows it; the last air step of 4 mm on line 6 escapes.
  controller_def.eor = ' ';
  open_outputs();
  OptMove m;
  m.line = 5;
  m.end[0] = 10;
  opt_feed_move(m);
  m.index = 2;
  m.kind = OPT_MOVE_AIR;
  m.end[0] = 12;
  opt_feed_move(m);
  m.index = 3;
  m.kind = OPT_MOVE_CUT;
  m.end[0] = 20;
  opt_feed_move(m);
  EXPECT_EQ("G01X10.0F300\n", optnc_text());
  m.line = 6;
  m.index = 1;
  m.kind = OPT_MOVE_AIR;
  m.end[0] = 24;
  opt_feed_move(m);
  m.line = 7;
  m.kind = OPT_MOVE_CUT;
  m.end[0] = 30;
  opt_feed_move(m);
  out_flush_optimizer_run(1);
  // The kept run from X10 to X20 (across the short air step; after an escape
  // run the default feed), then the escape to X24: the tool is at Z0, not
  // above the work, so it rises first; the cut after it needs G01 again.
  EXPECT_EQ("G01X10.0F300\nX20.0F1000\nG00Z3.0\nX24.0\nZ0.0\nG01X30.0\n", optnc_text());
}

TEST_F(OptNc, AirCutsBecomeRapidEscapes) {
  // Cut, air move to another place, cut: with OPT-AIRCUT ESCAPE the air move
  // becomes rise, rapid across, rapid down, and the cut after it gets its
  // motion word and feed again.
  controller_def.eor = ' ';
  optimize_settings.escape_height = 5;
  out_max_contact_height_hook = [](const double*, const double*) { return 1.5; };
  open_outputs();
  OptMove m;
  m.line = 1;
  m.end[0] = 10;
  m.end[2] = -1;
  opt_feed_move(m);
  m.line = 2;
  m.kind = OPT_MOVE_AIR;
  m.end[0] = 40;
  m.end[1] = 20;
  opt_feed_move(m);
  m.line = 3;
  m.kind = OPT_MOVE_CUT;
  m.end[1] = 30;
  opt_feed_move(m);
  ASSERT_EQ(1, out_close_optimizer_files());
  EXPECT_EQ(
      "G01X10.0Z-1.0F300\n"
      "G00Z6.5\n"           // escape height 5 + contact 1.5
      "X40.0Y20.0\n"
      "Z-1.0\n"
      "G01Y30.0F1000\n"
      "",
      read_text("OPTNC.NC"));
}

TEST_F(OptNc, AKeptRunAfterARapidReapproachesItsStart) {
  // The last words stand at X0 Y0 Z10 after a G00; the cut run starts at
  // X5 Y5 Z-1: across at rapid, down at rapid to 2 mm above the start, then
  // at feed to the start, and the run itself.
  controller_def.eor = ' ';
  open_outputs();
  OptWriter& w = opt_writer;
  w.last_motion = NC_RAPID;
  w.last_kind = w.last_keep = 0;
  w.last_x = w.last_y = 0;
  w.last_z = 10000;
  w.last_f = 300;
  w.pending_keep = 1;
  w.pending_kind = OPT_MOVE_CUT;
  w.pending_motion = NC_LINEAR;
  w.pending_f = 800;
  const double start[3] = {5, 5, -1}, end[3] = {15, 5, -1};
  for (int i = 0; i < 3; ++i) {
    w.run_start[i] = start[i];
    w.run_end[i] = end[i];
  }
  out_flush_optimizer_run(0);
  EXPECT_EQ("X5.0Y5.0\nZ1.0\nG01Z-1.0F800\nX15.0\n", optnc_text());
  EXPECT_EQ(1, w.last_motion);
}

TEST_F(OptNc, AnApproachDistanceEndsTheEscapeAtFeed) {
  controller_def.eor = ' ';
  optimize_settings.v_approach = 2;
  work_grid.top_z = 5;
  open_outputs();
  OptMove m;
  m.end[0] = 10;
  opt_feed_move(m);
  m.line = 2;
  m.kind = OPT_MOVE_AIR;
  m.end[0] = 30;
  m.end[2] = -3;
  opt_feed_move(m);
  m.line = 3;
  m.kind = OPT_MOVE_CUT;
  m.end[0] = 40;
  opt_feed_move(m);
  // Rise over the top (5 + 3), across, rapid to 2 mm above the end, then the
  // optimised top feed (2000) down to it; the cut after it keeps G01.
  out_flush_optimizer_run(1);
  EXPECT_EQ("G01X10.0F300\nG00Z8.0\nX30.0\nZ-1.0\nG01Z-3.0F2000\nX40.0F1000\n", optnc_text());
}

TEST_F(OptNc, TheRiseTakesTheWorkOffsetAndToolLengthOffset) {
  // Contact at model height 2; work offset Z 10 and length offset 1: program
  // Z = 2 + 3 (escape height) + 1 - 10 = -4.
  controller_def.eor = ' ';
  work_placement.work_offset[2] = 10;
  current_tool.length_offset = 1;
  work_grid.top_z = 100;  // the tool is below the top: it must rise
  out_max_contact_height_hook = [](const double*, const double*) { return 2.0; };
  open_outputs();
  OptMove m;
  m.end[0] = 10;
  m.end[2] = -20;
  opt_feed_move(m);
  m.line = 2;
  m.kind = OPT_MOVE_AIR;
  m.end[0] = 30;
  opt_feed_move(m);
  m.line = 3;
  m.kind = OPT_MOVE_CUT;
  m.end[0] = 40;
  opt_feed_move(m);
  EXPECT_EQ("G01X10.0Z-20.0F300\nG00Z-4.0\nX30.0\nZ-20.0\n", optnc_text());
}

TEST_F(OptNc, ArcsWritePlaneWordsAndCentreOffsets) {
  // A G17 arc and a G18 arc at the same feed: the second needs G18 even
  // though motion and feed did not change.
  controller_def.eor = ' ';
  open_outputs();
  OptMove a;
  a.motion = NC_ARC_CW;
  a.end[0] = 20;
  a.centre[0] = 10;
  opt_feed_move(a);
  OptMove b;
  b.motion = NC_ARC_CW;
  b.line = 2;
  b.plane = 18;
  b.end[0] = 20;
  b.end[2] = -10;
  b.centre[0] = 20;
  b.centre[2] = -5;
  opt_feed_move(b);
  out_flush_optimizer_run(1);
  EXPECT_EQ("G02X20.0I10.0F300\nG18Z-10.0K-5.0\n", optnc_text());
}

TEST_F(OptNc, AnEscapeFlushedAtTheEndCrossesBeforeItGoesDown) {
  controller_def.eor = ' ';
  open_outputs();
  OptMove m;
  m.end[2] = 20;
  m.kind = OPT_MOVE_CUT;
  opt_feed_move(m);
  m.line = 2;
  m.kind = OPT_MOVE_AIR;
  m.end[0] = 50;
  m.end[2] = 5;
  opt_feed_move(m);
  out_flush_and_reset_optimizer();
  EXPECT_EQ("G01Z20.0F300\nG00X50.0\nZ5.0\n", optnc_text());
  EXPECT_EQ(-1, opt_writer.last_motion);
  EXPECT_EQ(-1, opt_writer.pending_keep);
}

TEST_F(OptNc, AG92FlushesTheRunGatheredBeforeIt) {
  controller_def.eor = ' ';
  open_outputs();
  OptMove m;
  m.end[0] = 10;
  opt_feed_move(m);
  const double p[3] = {0, 0, 0};
  out_write_g92_preset(p);
  EXPECT_EQ("G01X10.0F300\nG92X0.0Y0.0Z0.0\n", optnc_text());
}

TEST_F(OptNc, ToolChangeLinesGoBetweenTheRuns) {
  open_outputs();
  OptMove m;
  m.end[0] = 10;
  opt_feed_move(m);
  out_flush_and_reset_optimizer();
  out_write_optnc_text("T02M06\n");
  m.line = 2;
  m.end[0] = 20;
  opt_feed_move(m);
  ASSERT_EQ(1, out_close_optimizer_files());
  EXPECT_EQ("%\nG01X10.0F300\nT02M06\nG01X20.0F300\n%\n", read_text("OPTNC.NC"));
}

TEST_F(OptNc, AFolderThatCannotBeWrittenLeavesNoFileAndReportsFailure) {
  optimize_settings.opt_nc_dir = dir_ / "missing";
  EXPECT_EQ(0, out_open_optimizer_files());
  OptMove m;
  m.end[0] = 10;
  opt_feed_move(m);
  EXPECT_EQ(0, out_close_optimizer_files());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST_F(OptNc, AFailedOutputLeavesNoHalfWrittenFileAndKeepsTheEarlierOne) {
  struct Case {
    const char* what;
    PlatFaultKind kind;
    int open_result;
  } cases[] = {
      {"open", PLAT_FAULT_OPEN, 0},      {"write", PLAT_FAULT_WRITE, 1}, {"disk full", PLAT_FAULT_DISK_FULL, 1},
      {"close", PLAT_FAULT_CLOSE, 1},    {"rename", PLAT_FAULT_RENAME, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_text("OPTNC.NC", "earlier\n");
    if (c.kind == PLAT_FAULT_OPEN) plat_fault_set(c.kind, 1);
    EXPECT_EQ(c.open_result, out_open_optimizer_files());
    OptMove m;
    m.end[0] = 10;
    opt_feed_move(m);
    plat_fault_set(c.kind, 1);
    EXPECT_EQ(0, out_close_optimizer_files());
    plat_fault_clear_all();
    EXPECT_EQ("earlier\n", read_text("OPTNC.NC"));
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_.path())) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(1, files);  // no temporary file left
  }
}

TEST_F(OptNc, ALongRunFailingMidwayStopsWritingAndReports) {
  open_outputs();
  plat_fault_set(PLAT_FAULT_WRITE, 1);
  OptMove m;
  for (int i = 1; i <= 20000; ++i) {
    m.line = i;
    m.end[0] = i;
    opt_feed_move(m);
  }
  EXPECT_FALSE(plat_atomic_is_open(opt_writer.optnc_file));
  EXPECT_EQ(0, out_close_optimizer_files());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(OptNc, TheOutputNeverReplacesTheProgramItReads) {
  write_text("prog.ONC", "G01X1.\n");
  nc_program.nc_path = dir_ / "prog.ONC";
  optimize_settings.opt_nc_auto_name = 1;
  EXPECT_EQ(0, out_open_optimizer_files());
  EXPECT_EQ(0, out_close_optimizer_files());
  EXPECT_EQ("G01X1.\n", read_text("prog.ONC"));
}

}  // namespace
