// Optimised runs: the program is simulated and written again with the feeds
// of the tool's feed table, air moves turned into escapes; the cutting data
// and the limit log follow the same run.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include "app/services/alarms.h"
#include "app/commands/options_cmd.h"
#include "files/opt_nc.h"
#include "platform/system.h"
#include "tests/app/run/run_test_util.h"
#include "work/height_query.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The expected lines appear in this order (others may stand between them).
void expect_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& e : expected) {
    while (at < lines.size() && lines[at] != e) ++at;
    EXPECT_LT(at, lines.size()) << "missing or out of order: " << e;
    if (at == lines.size()) return;
    ++at;
  }
}

bool has_temporary_file(const std::string& folder) {
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
  return false;
}

// Tool 1 (R5 ball, OPT-F 1200, 20, 900, 40, 600): a shallow pass, an air
// move at feed across to the next row, a deep pass, and up again.
constexpr const char* kTwoPasses =
    "G90 G54\n"
    "T1 M06\n"
    "G00 X-10. Y40. Z5. S3000 M03\n"
    "G01 Z-0.5 F300.\n"
    "X110.\n"
    "Z5.\n"
    "X-10. Y20.\n"
    "Z-8.\n"
    "X110.\n"
    "G00 Z50.\n"
    "M30\n";

class OptimiseRunTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // Another suite may have replaced the height query with a stand-in.
    out_max_contact_height_hook = out_max_contact_height_in_program;
    plat_fault_clear_all();
    spawn_was_allowed_ = plat_spawn_allowed();
    plat_set_spawn_allowed(false);  // logs are never opened with the desktop here
    // The optimisation dialog that an interactive run asks first: answered
    // with the answer set here, its number noted.
    runner_was_ = app_modal_dialog_runner;
    dialogs_shown().clear();
    dialog_answer() = 1;
    app_modal_dialog_runner = [](PlatWindow, int number) {
      dialogs_shown().push_back(number);
      return dialog_answer();
    };
  }
  void TearDown() override {
    app_modal_dialog_runner = runner_was_;
    plat_fault_clear_all();
    plat_set_spawn_allowed(spawn_was_allowed_);
    RunTest::TearDown();
  }
  // Replaces one record of the sample tool table and reads the definitions again.
  void edit_tool_table(const std::string& from, const std::string& to) {
    std::string ttl = read_text("atc.ttl");
    const size_t at = ttl.find(from);
    ASSERT_NE(at, std::string::npos);
    ttl.replace(at, from.size(), to);
    write_text("atc.ttl", ttl);
    ASSERT_EQ(run_driver_load_definitions(), 1);
  }
  void expect_run_ended() {
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_EQ(run_state.paused, 0);
    EXPECT_EQ(nc_alarm.code, 0);
    EXPECT_FALSE(app_run_active());
  }
  static std::vector<int>& dialogs_shown() {
    static std::vector<int> shown;
    return shown;
  }
  static int& dialog_answer() {
    static int answer = 1;
    return answer;
  }
  bool spawn_was_allowed_ = true;
  AppModalDialogRunner runner_was_ = nullptr;
};

// An interactive optimise run asks with dialog 227 first: a cancel leaves
// everything as it was, OK runs; automatic mode never asks.
TEST_F(OptimiseRunTest, TheDialogAsksFirstInInteractiveRuns) {
  edit_tool_table(" LIMIT 60%", "");  // the deep pass would stop the run before its end
  dialog_answer() = 0;
  run_program(kTwoPasses, 6);
  EXPECT_EQ(dialogs_shown(), std::vector<int>{227});
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(run_driver_removed_volume(), 0);
  EXPECT_FALSE(std::filesystem::exists(path("t.ONC")));

  dialog_answer() = 1;
  dialogs_shown().clear();
  run_program(kTwoPasses, 6);
  EXPECT_EQ(dialogs_shown(), std::vector<int>{227});
  expect_run_ended();
  EXPECT_TRUE(std::filesystem::exists(path("t.ONC")));
}

TEST_F(OptimiseRunTest, WritesTheProgramWithTableFeedsAndEscapes) {
  // The deep pass is beyond the ball's area limit (which stops an optimised
  // run too, below); without the limit the whole program is written.
  edit_tool_table(" LIMIT 60%", "");
  run_program(kTwoPasses, 6);
  expect_run_ended();
  EXPECT_GT(run_driver_removed_volume(), 0);  // the run cut the work as well
  // The sample settings name the output after the program with the suffix ONC.
  ASSERT_EQ(opt_writer.optnc_path, "t.ONC");
  ASSERT_TRUE(std::filesystem::exists(path("t.ONC")));
  const std::vector<std::string> out = lines_of(read_text("t.ONC"));
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out.front(), "%");
  EXPECT_EQ(out.back(), "%");
  expect_in_order(out, {
                           "T01M06", "M03S3000",
                           // The air moves up to the first contact become an
                           // escape 3 mm over the work's top, down at the cut's start.
                           "G00Z3.0", "X-3.0Y40.0", "Z-0.5",
                           // A light cut: the table's first feed.
                           "G01X100.5F1200",
                           // Up, across at rapid (the programmed G01 X-10 Y20), down.
                           "G00Z3.0", "X-6.0Y20.0", "Z-8.0",
                           // The deep pass: the feed steps down as the load grows.
                           "X-3.5F900", "X96.0F600", "X97.0F900", "X100.5F1200",
                           // The last escape ends at the last position.
                           "G00Z50.0", "X110.0", "M30",
                       });
  // The programmed feeds never reach the output: every F word is from the table.
  for (const std::string& l : out) {
    const size_t f = l.find('F');
    if (f == std::string::npos) continue;
    const std::string feed = l.substr(f + 1);
    EXPECT_TRUE(feed == "1200" || feed == "900" || feed == "600") << l;
  }
}

// A cross-section beyond the tool's area limit breaks it at any feed: the
// optimised run stops there with the overload, as the verification of its
// output would. A limit with P only logs, and the run goes to its end.
TEST_F(OptimiseRunTest, AnAreaLimitStopsTheOptimisedRun) {
  run_program(kTwoPasses, 6);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(run_state.interference_code, ALARM_OVERLOAD);
  EXPECT_FALSE(std::filesystem::exists(path("t.ONC")));
  edit_tool_table(" LIMIT 60%", " LIMITP 60%");
  run_program(kTwoPasses, 6);
  EXPECT_EQ(run_state.interference_code, 0);
  expect_in_order(lines_of(read_text("t.ONC")), {"X96.0F600", "G00Z50.0", "X110.0", "M30"});
}

// Every way an optimised run ends before the end of its program: no
// optimised program (the earlier one stays), no work saved, the cutting data
// with the records up to the stop, a run-log line naming the line, and in a
// job that nobody attends a failed job (the abort key keeps its -1).
struct EarlyEndCase {
  const char* name;
  const char* program;
  bool limit;      // the sample's LIMIT 60% on tool 1 stays
  bool abort_key;  // the abort key is held down from the start
  int stop_line;    // the line the run-log line names (0: not looked at)
  int last_record;  // the line of the last cutting-data record
};
[[maybe_unused]] void PrintTo(const EarlyEndCase& c, std::ostream* os) { *os << c.name; }
class EarlyEndRunTest : public OptimiseRunTest, public testing::WithParamInterface<EarlyEndCase> {};

INSTANTIATE_TEST_SUITE_P(
    Ends, EarlyEndRunTest,
    testing::Values(EarlyEndCase{"Overload", kTwoPasses, true, false, 10, 10},
                    // CHECK F0 = YES in the sample controller: an NC alarm at line 6.
                    EarlyEndCase{"NcAlarm", "G90 G54\nT1 M06\nG00 X-10. Y40. Z5. S3000 M03\nG01 Z-0.5 F300.\nX50. F0\nM30\n",
                                 false, false, 6, 5},
                    EarlyEndCase{"AbortKey", kTwoPasses, false, true, 0, 0}),
    [](const testing::TestParamInfo<EarlyEndCase>& i) { return std::string(i.param.name); });

TEST_P(EarlyEndRunTest, LeavesNoOptimisedProgramAndNoWork) {
  const EarlyEndCase& c = GetParam();
  app_state.english_ui = 1;
  if (!c.limit) edit_tool_table(" LIMIT 60%", "");
  optimize_settings.cut_data = 1;
  startup_options.unattended = 1;
  startup_options.save_format = 1;  // -O asked for the work
  write_text("t.ONC", "earlier output\n");
  if (c.abort_key) plat_set_key_state(PLAT_VK_ESCAPE, true);
  run_program(c.program, 6);
  plat_set_key_state(PLAT_VK_ESCAPE, false);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(read_text("t.ONC"), "earlier output\n");
  EXPECT_FALSE(has_temporary_file(dir.path()));
  EXPECT_EQ(startup_options.save_format, 0);
  EXPECT_EQ(startup_options.job_failed, 1);
  EXPECT_EQ(app_state.exit_code, c.abort_key ? -1 : 0);
  // The cutting data is complete up to the stop: no record of a later line.
  const std::vector<std::string> data = lines_of(read_text("t.TXT"));
  ASSERT_GE(data.size(), 2u);
  EXPECT_EQ(data.front(), "%");
  EXPECT_EQ(data.back(), "%");
  int last_line = 0;
  for (const std::string& l : data)
    if (l[0] == 'N') last_line = std::atoi(l.c_str() + 1);
  EXPECT_EQ(last_line, c.last_record);
  const std::string log = read_text(APP_RUN_LOG_NAME);
  const std::string line = c.stop_line > 0 ? std::to_string(c.stop_line) : "";
  EXPECT_NE(log.find("The optimised run stopped at line " + line), std::string::npos) << log;
  EXPECT_NE(log.find("the cutting data t.TXT holds the moves up to there."), std::string::npos) << log;
}

TEST_F(OptimiseRunTest, FixedNamesAndTextCuttingData) {
  edit_tool_table(" LIMIT 60%", "");  // the deep pass would stop the run before its end
  optimize_settings.opt_nc_auto_name = 0;
  optimize_settings.cut_data = 1;
  optimize_settings.cut_data_auto_name = 0;
  run_program(kTwoPasses, 6);
  expect_run_ended();
  ASSERT_TRUE(std::filesystem::exists(path("OPTNC.NC")));
  ASSERT_TRUE(std::filesystem::exists(path("CUTDATA.TXT")));
  EXPECT_FALSE(std::filesystem::exists(path("t.ONC")));
  const std::vector<std::string> data = lines_of(read_text("CUTDATA.TXT"));
  ASSERT_GE(data.size(), 3u);
  EXPECT_EQ(data.front(), "%");
  EXPECT_EQ(data.back(), "%");
  expect_in_order(data, {
                            "T01",
                            // Line 4, the G00 above the work: an air move, no class.
                            "N4(0001)G00X-10.000000Y40.000000Z5.000000(N)",
                            // Steps of line 6 in the air, then the first contact.
                            "N6(0015)G01X-2.500000Y40.000000Z-0.500000(N)",
                            "N6(0016)G01X-2.000000Y40.000000Z-0.500000F300(A0.048252F1200)",
                        });
}

// Tool 3's removal-rate limit lowers the feeds of a heavy block below its
// feed table's: each cutting-data record says the feed that the optimised
// program writes for its move, in text and in binary cutting data.
TEST_F(OptimiseRunTest, TheCuttingDataHasTheFeedsOfTheOptimisedProgram) {
  edit_tool_table(" LIMITS 400%, 300%, 300%, 500%", " LIMITS 50");
  const char* program = "G90 G54\nT3 M06\nG00 X-10. Y40. Z5. S3000 M03\nG01 Z-3. F300.\nX50.\nY60. F2000.\nG00 Z50.\nM30\n";
  auto feeds_of = [](const std::vector<std::string>& lines, bool records) {
    std::set<int> feeds;
    for (const std::string& l : lines) {
      if (records && (l[0] != 'N' || l.find("(N)") != std::string::npos)) continue;
      const size_t f = l.rfind('F');
      if (f != std::string::npos) feeds.insert(std::atoi(l.c_str() + f + 1));
    }
    return feeds;
  };
  optimize_settings.cut_data = 1;
  run_program(program, 6);
  expect_run_ended();
  const std::set<int> written = feeds_of(lines_of(read_text("t.ONC")), false);
  const std::set<int> recorded = feeds_of(lines_of(read_text("t.TXT")), true);
  ASSERT_FALSE(recorded.empty());
  // The limit is what set them: none is the table's.
  for (int f : recorded) {
    EXPECT_TRUE(written.count(f)) << "a record's feed F" << f << " is not in the optimised program";
    EXPECT_LT(f, 700);
  }
  // The binary records carry the same output feeds, in the same order.
  std::vector<int> text_feeds;
  for (const std::string& l : lines_of(read_text("t.TXT")))
    if (l[0] == 'N') text_feeds.push_back(l.find("(N)") == std::string::npos ? std::atoi(l.c_str() + l.rfind('F') + 1) : -1);
  optimize_settings.cut_data = 3;
  box(0.5);  // the uncut work again
  run_program(program, 6);
  expect_run_ended();
  const std::string bin = read_text("t.BIN");
  ASSERT_GE(bin.size(), 12u);
  // Change-coded: two flag bytes, then the changed fields (widths 2 4 1 4 4 4 4 1 4 4).
  static const int widths[10] = {2, 4, 1, 4, 4, 4, 4, 1, 4, 4};
  size_t at = 12;
  int out_f = 0, cut_class = CUTDATA_NO_CLASS;
  std::vector<int> binary_feeds;
  while (at + 2 <= bin.size()) {
    const unsigned flags = static_cast<unsigned char>(bin[at]) | static_cast<unsigned char>(bin[at + 1]) << 8;
    at += 2;
    for (int k = 0; k < 10; ++k) {
      if (!(flags & (1u << k))) continue;
      ASSERT_LE(at + static_cast<size_t>(widths[k]), bin.size());
      if (k == 7) cut_class = static_cast<unsigned char>(bin[at]);
      if (k == 9) std::memcpy(&out_f, bin.data() + at, 4);
      at += static_cast<size_t>(widths[k]);
    }
    binary_feeds.push_back(cut_class == CUTDATA_NO_CLASS ? -1 : out_f);
  }
  EXPECT_EQ(binary_feeds, text_feeds);
}

// A rapid that skims the work before the program's first F word stays a feed
// move of the output; tool 4 has no feed table, so its feed falls back on the
// programmed feed, 0: the default cutting feed (50) is written instead, and
// the written program runs without the F0 alarm of the controller's check.
TEST_F(OptimiseRunTest, ARapidThroughTheWorkBeforeAnyFeedGetsTheDefaultFeed) {
  run_program("G90 G54\nT4 M06\nG00 X-15. Y40. Z-0.5\nX20.\nG01 X50. F300.\nG00 Z50.\nM30\n", 6);
  expect_run_ended();
  const std::vector<std::string> out = lines_of(read_text("t.ONC"));
  int feeds = 0;
  for (const std::string& l : out) {
    const size_t f = l.find('F');
    if (f == std::string::npos) continue;
    ++feeds;
    EXPECT_GT(std::atoi(l.c_str() + f + 1), 0) << l;
  }
  EXPECT_GT(feeds, 0);
  expect_in_order(out, {"T04M06", "G00Z3.0", "X-11.0Y40.0", "Z-0.5", "G01X20.0F50", "X50.0F300"});
  // The output read back as a program: no alarm.
  box(0.5);
  std::filesystem::copy_file(path("t.ONC"), path("again.nc"));
  run_driver_start("again.nc", RUN_SHOW_RESULT);
  run_driver_pump();
  expect_run_ended();
}

TEST_F(OptimiseRunTest, APresetBlockIsWrittenAndMovesNothing) {
  run_program("G90 G54\nG92 X0. Y0. Z100.\nT1 M06\nG00 X-10. Y40. Z5.\nG01 Z-0.5 F300.\nX110.\nM30\n", 6);
  expect_run_ended();
  expect_in_order(lines_of(read_text("t.ONC")), {"%", "G92X0.0Y0.0Z100.0", "T01M06", "G01X100.5F1200", "M30"});
}

TEST_F(OptimiseRunTest, AToolChangeWritesItsLines) {
  // Tool 3 logs its LIMITS overloads instead of stopping.
  edit_tool_table(" LIMITS 400%", " LIMITSP 400%");
  ASSERT_EQ(tool_table.limit[3].kind, TOOL_LIMITS_P);
  optimize_settings.cut_data = 1;
  run_program(
      "G90 G54\nT1 M06\nG00 X-10. Y40. Z5.\nG01 Z-0.5 F300.\nX110.\nG00 Z50.\n"
      "T3 M06\nG00 X-10. Y60.\nG01 Z-1. F500.\nX50.\nG00 Z50.\nM30\n",
      6);
  expect_run_ended();
  EXPECT_EQ(current_tool.number, 3);
  // The first tool's last escape goes out before the change's own line.
  expect_in_order(lines_of(read_text("t.ONC")), {"T01M06", "G01X100.5F1200", "G00Z50.0", "X110.0", "T03M06",
                                                 "G00X-7.0Y60.0", "Z-1.0", "M30"});
  // The cutting data names each new tool before its first record.
  const std::vector<std::string> data = lines_of(read_text("t.TXT"));
  expect_in_order(data, {"T01", "N4(0001)G00X-10.000000Y40.000000Z5.000000(N)", "T03",
                         "N9(0001)G00X-10.000000Y60.000000Z50.000000(N)"});
  // The limit log is opened at the change to tool 3; an optimised run tests no limits.
  EXPECT_EQ(read_text(LIMIT_LOG_SP_NAME), "T03\n");
  EXPECT_FALSE(std::filesystem::exists(path(LIMIT_LOG_P_NAME)));
  EXPECT_EQ(limit_log.mode, 2);
  EXPECT_EQ(limit_log.lines[1], 0);
  EXPECT_FALSE(out_limit_log_open());
}

// A heavy cut against a limit with P logs every step and goes on; without P
// the first heavy step stops the run.
struct LimitCase {
  const char* name;
  const char* limit;
  const char* log;      // nullptr: no log file
  double compared_min;  // every logged value lies above the limit
};
[[maybe_unused]] void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
class LimitLogRunTest : public OptimiseRunTest, public testing::WithParamInterface<LimitCase> {};

INSTANTIATE_TEST_SUITE_P(Limits, LimitLogRunTest,
                         testing::Values(LimitCase{"LimitP", " LIMITP 5", LIMIT_LOG_P_NAME, 5},
                                         // LIMITS compares the removal rate: F300 x area / 60.
                                         LimitCase{"LimitsP", " LIMITSP 50", LIMIT_LOG_SP_NAME, 50},
                                         LimitCase{"LimitStops", " LIMIT 5", nullptr, 0}),
                         [](const testing::TestParamInfo<LimitCase>& i) { return std::string(i.param.name); });

TEST_P(LimitLogRunTest, LogsTheOverloadsOfAPLimit) {
  const LimitCase& c = GetParam();
  edit_tool_table(" LIMIT 60%", c.limit);
  run_program("G90 G54\nT1 M06\nG00 X-10. Y40. Z5.\nG01 Z-3. F300.\nX50.\nM30\n", RUN_SHOW_RESULT);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_FALSE(out_limit_log_open());
  if (!c.log) {
    EXPECT_EQ(run_state.interference_code, ALARM_OVERLOAD);
    EXPECT_FALSE(std::filesystem::exists(path(LIMIT_LOG_P_NAME)));
    EXPECT_FALSE(std::filesystem::exists(path(LIMIT_LOG_SP_NAME)));
    return;
  }
  EXPECT_EQ(run_state.interference_code, 0);
  EXPECT_EQ(run_state.overload, 0);
  EXPECT_NEAR(run_driver_height_at(49, 40), -3.0, 0.01);  // cut to the end
  const std::vector<std::string> log = lines_of(read_text(c.log));
  ASSERT_GE(log.size(), 10u);
  EXPECT_EQ(log[0], "T01");
  EXPECT_EQ(static_cast<int>(log.size()) - 1, limit_log.lines[limit_log.mode - 1]);
  for (size_t i = 1; i < log.size(); ++i) {
    SCOPED_TRACE(log[i]);
    // Line 6 of the file (the X move), the step's point, its value and the cut kind.
    ASSERT_EQ(log[i].rfind("6:X", 0), 0u);
    EXPECT_NE(log[i].find("Y40.000000Z-3.000000:"), std::string::npos);
    EXPECT_GT(std::stod(log[i].substr(log[i].rfind(':') + 1)), c.compared_min);
    EXPECT_EQ(log[i].substr(log[i].size() - 3), "(A)");
  }
}

// Tool 4 with LIMIT P and tool 5 with LIMITS P in one run, tool 4 again at
// the end: each kind's lines go to its own log, the first log keeps its
// lines over the second tool's change.
TEST_F(OptimiseRunTest, EachLimitKindLogsToItsOwnFile) {
  std::string ttl = read_text("atc.ttl");
  ttl += "MAGAZINE 14 FLAT 20, 35 \"D20 FLAT\" LENGTH 55 PEN 2\n LIMITP 5%\n"
         "MAGAZINE 15 BULL 16, 2, 40 \"D16 R2 BULL NOSE\" LENGTH 60 PEN 3\n LIMITSP 2%\n";
  write_text("atc.ttl", ttl);
  ASSERT_EQ(run_driver_load_definitions(), 1);
  ASSERT_EQ(tool_table.limit[14].kind, TOOL_LIMIT_P);
  ASSERT_EQ(tool_table.limit[15].kind, TOOL_LIMITS_P);
  run_program(
      "G90 G54\nT14 M06\nG00 X-15. Y40. Z5.\nG01 Z-3. F300.\nX30.\nG00 Z5.\n"          // lines 3-8
      "T15 M06\nG00 X-15. Y60.\nG01 Z-3. F300.\nX30.\nG00 Z5.\n"                      // lines 9-13
      "T14 M06\nG00 X-15. Y20.\nG01 Z-3. F300.\nX30.\nG00 Z50.\nM30\n",              // lines 14-19
      RUN_SHOW_RESULT);
  expect_run_ended();
  auto check = [](const std::vector<std::string>& log, const std::vector<std::string>& tools,
                  const std::vector<std::string>& cut_lines) {
    std::vector<std::string> seen_tools;
    for (const std::string& l : log) {
      SCOPED_TRACE(l);
      if (l[0] == 'T') {
        seen_tools.push_back(l);
        continue;
      }
      const std::string line = l.substr(0, l.find(':'));
      EXPECT_NE(std::find(cut_lines.begin(), cut_lines.end(), line), cut_lines.end());
    }
    EXPECT_EQ(seen_tools, tools);
  };
  const std::vector<std::string> p = lines_of(read_text(LIMIT_LOG_P_NAME));
  const std::vector<std::string> sp = lines_of(read_text(LIMIT_LOG_SP_NAME));
  EXPECT_GT(p.size(), 4u);
  EXPECT_GT(sp.size(), 2u);
  check(p, {"T14", "T14"}, {"6", "7", "16", "17"});
  check(sp, {"T15"}, {"11", "12"});
  EXPECT_EQ(static_cast<int>(p.size()) - 2, limit_log.lines[0]);
  EXPECT_EQ(static_cast<int>(sp.size()) - 1, limit_log.lines[1]);
}

// A paused run that is aborted keeps the lines its limit log got so far.
TEST_F(OptimiseRunTest, AnAbortedRunCompletesItsLimitLog) {
  edit_tool_table(" LIMIT 60%", " LIMITP 5");
  run_state.stop_mode = STOP_SINGLE_BLOCK;
  run_program("G90 G54\nT1 M06\nG00 X-10. Y40. Z5.\nG01 Z-3. F300.\nX50.\nX60.\nM30\n", RUN_SHOW_RESULT);
  for (int pauses = 0; run_state.paused && limit_log.lines[0] == 0 && pauses < 50; ++pauses) {
    app_resume_run(run_driver_window());
    run_driver_pump();
  }
  ASSERT_EQ(run_state.paused, 1);
  ASSERT_GT(limit_log.lines[0], 0);
  app_abort_run(run_driver_window(), 0);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_FALSE(out_limit_log_open());
  const std::vector<std::string> log = lines_of(read_text(LIMIT_LOG_P_NAME));
  ASSERT_EQ(static_cast<int>(log.size()), limit_log.lines[0] + 1);
  EXPECT_EQ(log[0], "T01");
  EXPECT_FALSE(has_temporary_file(dir.path()));
}

// Every way the optimised output can fail on its way to the disk.
struct FaultCase {
  const char* name;
  PlatFaultKind kind;
};
// Test names show the case's name, not its bytes.
[[maybe_unused]] void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
class FailedOutputRunTest : public OptimiseRunTest, public testing::WithParamInterface<FaultCase> {};

INSTANTIATE_TEST_SUITE_P(Faults, FailedOutputRunTest,
                         testing::Values(FaultCase{"Create", PLAT_FAULT_OPEN}, FaultCase{"DiskFull", PLAT_FAULT_DISK_FULL},
                                         FaultCase{"Close", PLAT_FAULT_CLOSE}, FaultCase{"Rename", PLAT_FAULT_RENAME}),
                         [](const testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST_P(FailedOutputRunTest, LeavesNoFileAndTheRunEnds) {
  app_state.english_ui = 1;
  edit_tool_table(" LIMIT 60%", "");  // the deep pass would stop the run before its end
  write_text("t.ONC", "earlier output\n");
  plat_fault_set(GetParam().kind, 1);
  run_program(kTwoPasses, 6);
  plat_fault_clear_all();
  expect_run_ended();
  EXPECT_GT(run_driver_removed_volume(), 0);  // the simulation itself went through
  // The earlier file stays as it was and nothing half-written is left.
  EXPECT_EQ(read_text("t.ONC"), "earlier output\n");
  EXPECT_FALSE(has_temporary_file(dir.path()));
  ASSERT_FALSE(headless_record.message_boxes.empty());
  EXPECT_NE(headless_record.message_boxes.back().text.find("t.ONC"), std::string::npos);
  EXPECT_NE(read_text(APP_RUN_LOG_NAME).find("t.ONC"), std::string::npos);
  // The next run writes its output again.
  run_program(kTwoPasses, 6);
  expect_run_ended();
  const std::vector<std::string> out = lines_of(read_text("t.ONC"));
  ASSERT_FALSE(out.empty());
  expect_in_order(out, {"%", "T01M06", "M30", "%"});
}

// The escape's height query takes program coordinates: the work offset moves
// them onto the work, the tool's length offset lifts the tip.
TEST_F(OptimiseRunTest, ContactHeightFollowsTheWorkOffset) {
  current_tool.number = 1;
  cut_select_tool(1, 1, 0.0);
  cut_select_tool(1, 0, work_grid.pitch);
  struct Case {
    const char* name;
    double offset[3];
    double length_offset;
    double p1[3], p2[3];
    double expected;
  } const cases[] = {
      {"across the work's top", {0, 0, 0}, 0, {-10, 40, 5}, {110, 40, 5}, 0.0},
      {"diagonally across it", {0, 0, 0}, 0, {-10, -10, 5}, {110, 90, 5}, 0.0},
      // No part of the tool, holder included, comes near the work.
      {"beside the work: the higher end", {0, 0, 0}, 0, {-60, -300, 5}, {-40, -300, 8}, 8.0},
      {"the offset brings it onto the work", {150, 0, 0}, 0, {-160, 40, 5}, {-40, 40, 5}, 0.0},
      {"the offset takes it off the work", {-300, 0, -20}, 10, {10, 40, 5}, {90, 40, 5}, 5 - 20 - 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < 3; ++k) work_placement.work_offset[k] = c.offset[k];
    current_tool.length_offset = c.length_offset;
    EXPECT_NEAR(out_max_contact_height_in_program(c.p1, c.p2), c.expected, 1e-6);
  }
}

}  // namespace
