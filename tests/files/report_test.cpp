// The cutting report from a template, its naming and file modes, the fixed
// summary without a template, and the per-tool lines of the compute-needed
// result files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "config/state.h"
#include "config/controller.h"
#include "config/machine.h"
#include "config/scan.h"
#include "config/services.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "files/report.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "tests/test_util.h"
#include "work/current_tool.h"
#include "work/cut.h"
#include "work/work.h"

namespace {

// Ends in a slash because file names are appended to it directly.
const std::string kData = std::string(MILVEX_SOURCE_DIR) + "/tests/data/report/";

// Saves every record the report reads and puts it back afterwards, so the
// figures set here never leak into other tests.
class ReportTest : public ::testing::Test {
 protected:
  // Takes the copies first, then resets the totals, the statistics and the controller, which could
  // otherwise hold figures of an earlier test. The other records keep what they held, so a test
  // must set the fields it depends on. shell_services is not among the copies: a test that
  // replaces it has to put it back itself.
  void SetUp() override {
    saved_app_ = app_state;
    saved_totals_ = machining_totals;
    saved_stats_ = check_statistics;
    saved_ctl_ = new ControllerDef(controller_def);
    saved_mtl_ = machine_def;
    saved_settings_ = settings;
    saved_defs_ = definition_files;
    saved_used_ = tool_table.used;
    saved_count_ = tool_table.count;
    saved_run_ = run_state;
    saved_tool_ = current_tool;
    saved_needs_ = tool_need_stats;
    saved_plane_ = nc_modal_state;
    saved_placement_ = work_placement;
    machining_totals = MachiningTotals{};
    check_statistics = CheckStatistics{};
    controller_def = ControllerDef{};
    app_state.english_ui = 1;
  }
  // GoogleTest also calls this after a failed ASSERT, so a test that returns early still gets its
  // records restored. Of tool_table just the used flags and the count come back; a test that
  // alters other parts of it would have to save them too.
  void TearDown() override {
    app_state = saved_app_;
    machining_totals = saved_totals_;
    check_statistics = saved_stats_;
    controller_def = *saved_ctl_;
    delete saved_ctl_;
    machine_def = saved_mtl_;
    settings = saved_settings_;
    definition_files = saved_defs_;
    tool_table.used = saved_used_;
    tool_table.count = saved_count_;
    run_state = saved_run_;
    current_tool = saved_tool_;
    tool_need_stats = saved_needs_;
    nc_modal_state = saved_plane_;
    work_placement = saved_placement_;
  }

  // The figures of a small program: two tools, a few codes and offsets.
  void set_small_program() {
    app_state.nc_path = "part.nc";
    definition_files.ttl.path = "tools.ttl";
    definition_files.ctl.path = "ctl.ctl";
    definition_files.mtl.path = "mc.mtl";
    CheckStatistics& s = check_statistics;
    s.d_used[3] = s.d_used[12] = 1;
    // 54 and 56 are work offset codes, which $GCODEW lists apart from 0, 1 and 90 while the
    // controller has its default dialect.
    for (int g : {0, 1, 54, 56, 90}) s.g_used[g] = 1;
    s.m_used[3] = s.m_used[30] = 1;
    tool_table.count = 20;
    // Tool numbers index the flags directly, so a table of 20 tools needs 21 entries.
    tool_table.used.assign(21, 0);
    tool_table.used[1] = tool_table.used[5] = 1;
    MachiningTotals& t = machining_totals;
    t.length_rapid = 100.4;
    t.length_feed = 250.5;
    // The fixed summary draws on the _moves and _runs figures: 80.6 is printed as 81, 270.2 as
    // 270, and 10.5 + 3605.2 = 3615.7 seconds as 3616. The plain rapid and feed figures differ
    // from them, so a mix-up shows in the text.
    t.length_rapid_moves = 80.6;
    t.length_runs = 270.2;
    t.time_rapid = 12.4;
    t.time_feed = 3600.5;
    t.time_rapid_moves = 10.5;
    t.time_runs = 3605.2;
    t.tool_count = 2;
    t.tool_sequence[0] = 3;
    t.tool_length[0] = 300.4;
    t.tool_feed_length[0] = 250.2;
    t.tool_time[0] = 100.2;
    // This tool number lies above the table's count of 20, and its time below, 7200 seconds, is
    // exactly two hours.
    t.tool_sequence[1] = 105;
    t.tool_length[1] = 50;
    t.tool_feed_length[1] = 20;
    t.tool_time[1] = 7200;
    t.last_line = 42;
    const double max_all[3] = {100, 50, 30}, max_cut[3] = {90, 40, 5};
    const double min_all[3] = {-10, -20, -5}, min_cut[3] = {0, -15, -4};
    for (int i = 0; i < 3; ++i) {
      s.max_all[i] = max_all[i];
      s.max_cut[i] = max_cut[i];
      s.min_all[i] = min_all[i];
      s.min_cut[i] = min_cut[i];
      controller_def.work_offset[0][i] = i + 1;   // external offset 1, 2, 3
      controller_def.work_offset[1][i] = 10.0 * (i + 1);
      // G54 to G59 take entries 1 to 6, so this is G59 with -1, -2, -3. In the FANUC family WK n
      // follows at entry n + 6, which puts WK7 at 13.
      controller_def.work_offset[6][i] = -(i + 1.0);
      controller_def.work_offset[13][i] = 7;  // WK7 of the FANUC family (G54.1 P7)
    }
    s.max_spindle = 12000.7;
    s.max_cut_feed = 800.9;
    s.max_feed = 5000;
    s.min_feed = 100;
    define_settings.rapid_feedrate = 999999999.0;
    machine_def.rapid[0] = machine_def.rapid[1] = 20000;
    machine_def.rapid[2] = 10000;
  }

  // The report of a one-line (or few-line) template.
  std::string fill(const std::string& dir, const std::string& text) {
    // The name is joined without a separator, so dir has to bring its own trailing slash;
    // otherwise the template would land beside the folder. A second call with the same dir
    // overwrites the first template.
    const std::string path = dir + "form.def";
    write_text(path, text);
    FILE* f = plat_open_read(path);
    // ASSERT_NE needs a function returning void, so the failure is recorded here and the next line
    // leaves by hand before a null file is read or closed.
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    std::string out = out_build_report(f);
    std::fclose(f);
    return out;
  }

  AppState saved_app_;
  MachiningTotals saved_totals_;
  CheckStatistics saved_stats_;
  // Owned by the fixture: allocated in SetUp and deleted in TearDown once its contents are copied
  // back.
  ControllerDef* saved_ctl_ = nullptr;
  MachineDef saved_mtl_;
  Settings saved_settings_;
  DefinitionFiles saved_defs_;
  std::vector<uint8_t> saved_used_;
  int saved_count_ = 0;
  RunState saved_run_;
  CurrentTool saved_tool_;
  ToolNeedStats saved_needs_;
  NcModalState saved_plane_;
  WorkPlacementState saved_placement_;
};

// Every keyword group of the sample-sized template, compared byte for byte.
TEST_F(ReportTest, TemplateWithEveryKeywordGroupGivesTheExpectedReport) {
  TempDir dir;
  // Declared after dir and so destroyed before it, while the folder still exists. The NC path of
  // the small program is the bare name part.nc, which is looked up in this folder.
  ScopedCwd cwd(dir.path());
  write_text(dir / "part.nc", "%\nG0X1\nM30\n%\n");  // 13 bytes
  set_small_program();
  FILE* f = plat_open_read(kData + "form.def");
  ASSERT_NE(f, nullptr);
  const std::string out = out_build_report(f);
  std::fclose(f);
  EXPECT_EQ(out, read_text(kData + "form_expected.txt"));
}

TEST_F(ReportTest, SingleLineTemplates) {
  TempDir dir;
  set_small_program();
  // The cases share one set of figures, so they differ by template text alone. Counts are padded
  // to 8 characters and coordinates to 9. $WK194 is the last FANUC entry, 194 + 6 = 200, and
  // prints zeros because it was never set, while $WK195 prints nothing. A keyword that ends the
  // file adds a line end; plain text that ends the file does not.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Lines: $LINES\n", "Lines:       42\n"},
      {"Cost $5 total\n", "Cost  total\n"},                    // "$" and the "5" are dropped
      {"Ends in $", "Ends in \n"},                              // a lone "$" at the end of the file
      {"Ends in $\n", "Ends in \n"},                            // the dropped character is the line end
      {"$exofs,x\n", "(    1.000,    2.000,    3.000),x\n"},  // any case; the comma stays
      {"$G54 x\n", "(   10.000,   20.000,   30.000) x\n"},    // the blank after the number stays
      {"[$G53][$G510]\n", "[][]\n"},                            // numbers outside G54..G59
      {"[$WK0][$WK194][$WK195][$WK99999999999]\n",
       "[(    1.000,    2.000,    3.000)][(    0.000,    0.000,    0.000)][][]\n"},
      {"$GCODEW / $GCODE\n", "54,56 / 00,01,90\n"},             // G54..G59 only under $GCODEW
      {"$HCODE\n", "None\n"},
      {"$LINES", "      42\n"},                                   // a keyword at the end of the file ends the line
      {"%s%n%d $NC %x\n", "%s%n%d part.nc %x\n"},               // template text is never a format
      {"$\xE3\x81\x82x\n", "x\n"},                              // an unknown "$" takes a whole UTF-8 character
      {"no keywords at all", "no keywords at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fill(dir.path(), c.text), c.expected);
  }
}

// $WK n names the entry that the controller file's MEMORY WK n fills, in
// every dialect: in the FANUC family WK n is G54.1 P n (after G54..G59), in
// OSP and HEIDENHAIN work coordinate system n. The FANUC family's WK195 to
// WK200 lie beyond the table: the reading says so in the run log, and $WK
// of them writes nothing.
std::vector<std::string> report_log_lines;
// Stands in for the log service. The lines pile up in a vector outside the fixture, so whoever
// uses it has to empty it between runs.
void record_report_log_line(const std::string& text) { report_log_lines.push_back(text); }

TEST_F(ReportTest, WkNamesTheEntryOfTheControllerFilesWkLineInEveryDialect) {
  TempDir dir;
  set_small_program();
  // The fixture does not save the services, so this test keeps its own copy and restores it at the
  // end.
  const ShellServices saved_services = shell_services;
  shell_services.log_line = record_report_log_line;
  const std::string ctl = dir.path() + "wk.ctl";
  definition_files.ctl = DefinitionFile{};
  definition_files.ctl.path = ctl;
  // The dialects share these lines, with just the PRODUCT line in front changing. G54 gets 5s and
  // WK1 gets 11s, so a $WK1 that wrongly read the G54 entry would print 5.000.
  const std::string lines =
      "MEMORY = EXOFS(0.5,0.5,0.5)\n"
      "MEMORY = G54(5,5,5)\n"
      "MEMORY = WK1(11,11,11)\n"
      "MEMORY = WK7(1,2,3)\n"
      "MEMORY = WK194(4,5,6)\n"
      "MEMORY = WK195(7,8,9)\n"
      "MEMORY = WK200(2,0,0)\n";
  // $WK13 must print zeros: WK7 of the FANUC family sits at table entry 13, so taking the number
  // as a plain index would show 1, 2, 3 here. $WK201 lies beyond the table in the four dialects
  // and prints nothing.
  const char* form = "[$WK0][$WK1][$WK7][$WK13][$WK194][$WK195][$WK200][$WK201]\n";
  struct Dialect {
    const char* product;
    const char* expected;
    const char* logged;  // "" nothing
  } const dialects[] = {
      {"",
       "[(    0.500,    0.500,    0.500)][(   11.000,   11.000,   11.000)][(    1.000,    2.000,    3.000)]"
       "[(    0.000,    0.000,    0.000)][(    4.000,    5.000,    6.000)][][][]\n",
       " - MEMORY WK195 lies beyond the work offsets WK1 to WK194 of this controller and is not used.|"
       " - MEMORY WK200 lies beyond the work offsets WK1 to WK194 of this controller and is not used.|"},
      {"PRODUCT = MAZAK\n",
       "[(    0.500,    0.500,    0.500)][(   11.000,   11.000,   11.000)][(    1.000,    2.000,    3.000)]"
       "[(    0.000,    0.000,    0.000)][(    4.000,    5.000,    6.000)][][][]\n",
       " - MEMORY WK195 lies beyond the work offsets WK1 to WK194 of this controller and is not used.|"
       " - MEMORY WK200 lies beyond the work offsets WK1 to WK194 of this controller and is not used.|"},
      {"PRODUCT = OSP\n",
       "[(    0.500,    0.500,    0.500)][(   11.000,   11.000,   11.000)][(    1.000,    2.000,    3.000)]"
       "[(    0.000,    0.000,    0.000)][(    4.000,    5.000,    6.000)][(    7.000,    8.000,    9.000)]"
       "[(    2.000,    0.000,    0.000)][]\n",
       ""},
      {"PRODUCT = HEIDENHAIN\n",
       "[(    0.500,    0.500,    0.500)][(   11.000,   11.000,   11.000)][(    1.000,    2.000,    3.000)]"
       "[(    0.000,    0.000,    0.000)][(    4.000,    5.000,    6.000)][(    7.000,    8.000,    9.000)]"
       "[(    2.000,    0.000,    0.000)][]\n",
       ""},
  };
  for (const Dialect& d : dialects) {
    SCOPED_TRACE(d.product);
    write_text(ctl, std::string(d.product) + lines);
    // set_small_program put offsets into the table, 7s at entry 13 among them, and each pass adds
    // its own. Starting from defaults makes the printed values come from the file just written.
    controller_def = ControllerDef{};
    report_log_lines.clear();
    cfg_read_ctl();
    ASSERT_EQ(definition_files.ctl.state, DEF_LOADED);
    EXPECT_EQ(fill(dir.path(), form), d.expected);
    std::string logged;
    // The log lines begin with the path of the controller file, which changes with the temporary
    // folder, so that many characters are cut off. A line shorter than the path would make substr
    // throw. The bar ends each line, so two messages read as one string with two bars.
    for (const std::string& l : report_log_lines) logged += l.substr(ctl.size()) + "|";
    EXPECT_EQ(logged, d.logged);
  }
  shell_services = saved_services;
}

TEST_F(ReportTest, GcodewIsPlainGcodeWithAnotherControllerType) {
  TempDir dir;
  set_small_program();
  controller_def.dialect = DIALECT_OSP;
  // Here the keyword is read as $GCODE and the W stays behind as template text, which is why it
  // follows the full list, 54 and 56 included.
  EXPECT_EQ(fill(dir.path(), "$GCODEW\n"), "00,01,54,56,90W\n");
}

TEST_F(ReportTest, KeywordValuesWithUnusualText) {
  TempDir dir;
  set_small_program();
  // Paths holding format directives and non-ASCII text are copied as they are.
  app_state.nc_path = "%s%n%99999d/部品.nc";
  definition_files.ttl.path = "100%.ttl";
  EXPECT_EQ(fill(dir.path(), "[$NC][$TTL]\n"), "[%s%n%99999d/部品.nc][100%.ttl]\n");
  // Absurd figures are written as numbers, never wrapped or undefined.
  machining_totals.length_rapid = 1e300;
  // 1e300 is held at 9223372036854775807, the largest 64-bit signed value, and is printed in full
  // although wider than its column. A negative time becomes 00:00:00 as a clock reading, and a
  // feed that is not a number becomes 0.
  machining_totals.time_runs = -1e300;
  check_statistics.max_feed = std::nan("");
  EXPECT_EQ(fill(dir.path(), "$LENR|$MAXF|$TIM2\n"), "9223372036854775807|      0| 00:00:00\n");
  // Sums of such figures stay at the end of the range too.
  machining_totals.length_runs = 1e300;
  // Holding 1e300 at the largest value and then adding 2814 as an integer would overflow, so this
  // catches a sum that is limited too early. The 5 seconds below do the same for $TIME.
  machining_totals.length_rapid_moves = 2814;
  machining_totals.time_runs = 1e300;
  machining_totals.time_rapid_moves = 5;
  EXPECT_EQ(fill(dir.path(), "$LEN|$TIME\n"), "9223372036854775807|9223372036854775807\n");
  // The lower end of the range is checked in the same way. Unlike the clock form, $TIME prints a
  // negative total as it is.
  machining_totals.time_runs = -1e300;
  machining_totals.time_rapid_moves = -5;
  EXPECT_EQ(fill(dir.path(), "$TIME\n"), "-9223372036854775808\n");
}

TEST_F(ReportTest, TimesAndUsedCodes) {
  // Seconds are rounded before they are split: 59.5 becomes 60 and carries into the minutes, while
  // 3599.4 stays at 59:59. 3723 is 3600 + 2 * 60 + 3. From 360000 seconds on the hours take a
  // third digit instead of wrapping, and the leading blank stays.
  struct Case {
    double seconds;
    const char* expected;
  } cases[] = {{0, " 00:00:00"}, {59.5, " 00:01:00"}, {3599.4, " 00:59:59"},
               {359999, " 99:59:59"}, {360000, " 100:00:00"}, {3723.0, " 01:02:03"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    std::string out;
    out_write_hms(&out, c.seconds);
    EXPECT_EQ(out, c.expected);
  }
  // Flags 0, 2 and 9 are set. The range 1 to 9 includes both ends, so 0 is left out and 9 is
  // listed; the range 3 to 8 holds no set flag and gives None.
  uint8_t flags[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  std::string out;
  out_write_used_codes(&out, 1, 9, flags);
  EXPECT_EQ(out, "02,09");
  out.clear();
  out_write_used_codes(&out, 3, 8, flags);
  EXPECT_EQ(out, "None");
}

TEST_F(ReportTest, FixedSummaryWithoutTemplate) {
  set_small_program();
  // The summary picks its extremes through this order: X shows axis 2, so its maximum is 30, Y
  // shows axis 0 with 100, and Z shows axis 1 with 50. The minimums follow the same order, and
  // both come from the _all figures, not the _cut ones.
  nc_modal_state.plane_axes[0] = 2;  // G18-like order: Z, X, Y
  nc_modal_state.plane_axes[1] = 0;
  nc_modal_state.plane_axes[2] = 1;
  EXPECT_EQ(out_build_report(nullptr),
            "<<< \"part.nc\" Cutting Information >>>\n"
            "※:\"verify_form.def\" is not found.\n"
            "\n"
            "Length of Rapid Path:     81\n"
            "Length of Feed Path:    270\n"
            "Time:   3616\n"
            "Maximum X:   30.000 ,Y:  100.000 ,Z:   50.000\n"
            "Minimum X:   -5.000 ,Y:  -10.000 ,Z:  -20.000\n");
  app_state.english_ui = 0;
  const std::string jp = out_build_report(nullptr);
  // rfind with start position 0 can match at the beginning alone, so this tests how the text
  // starts and leaves the lines after the rapid length unchecked.
  EXPECT_EQ(jp.rfind("<<< \"part.nc\" の加工情報出力 >>>\n"
                     "※:\"verify_form.def\"が見つかりません。一部適当に出力しておきます。\n\n早送り長さ:     81\n",
                     0),
            0u);
}

TEST_F(ReportTest, ReportNames) {
  // Fixed naming joins verify and the suffix to the folder, or gives a bare name when the folder
  // is empty. Automatic naming ignores the folder and stays beside the NC file. It drops the text
  // from the last dot of the file name: part.x.nc keeps part.x, and the dot in the folder b.d does
  // not count.
  struct Case {
    int naming;
    const char* nc;
    const char* dir;
    const char* suffix;
    const char* expected;
  } cases[] = {
      {NAMING_FIXED, "/a/b/part.nc", "/out", "txt", "/out/verify.txt"},
      {NAMING_FIXED, "/a/b/part.nc", "", "log", "verify.log"},
      {NAMING_AUTO, "/a/b/part.nc", "/out", "txt", "/a/b/part_verify.txt"},
      {NAMING_AUTO, "/a/b.d/part", "/out", "txt", "/a/b.d/part_verify.txt"},  // no dot in the file name
      {NAMING_AUTO, "/a/part.x.nc", "", "csv", "/a/part.x_verify.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    output_settings.verify_naming = c.naming;
    output_settings.verify_dir = c.dir;
    output_settings.verify_suffix = c.suffix;
    app_state.nc_path = c.nc;
    EXPECT_EQ(out_report_path(), c.expected);
  }
}

TEST_F(ReportTest, WritesNewOrAppendsAndFindsTheTemplate) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  set_small_program();
  app_state.automatic_mode = 1;  // the desktop is never asked to open anything in tests
  output_settings.verify_naming = NAMING_FIXED;
  output_settings.verify_dir = dir / "reports";  // created on first use
  output_settings.verify_suffix = "txt";
  output_settings.verify_append = 0;
  // The folder does not exist yet, so the first report finds no template in either place and falls
  // back to the fixed summary.
  app_state.program_dir = dir / "prog";
  // No template anywhere: the fixed summary.
  ASSERT_EQ(out_write_cutting_report(0, 1), 1);
  const std::string report = dir / "reports/verify.txt";
  EXPECT_NE(read_text(report).find("is not found"), std::string::npos);
  // A template in the program folder.
  std::filesystem::create_directory(dir / "prog");
  write_text(dir / "prog/verify_form.def", "prog $LINES\n");
  ASSERT_EQ(out_write_cutting_report(0, 1), 1);
  EXPECT_EQ(read_text(report), "prog       42\n");
  // One in the current folder comes first; appending keeps what was there.
  write_text(dir / "VERIFY_FORM.DEF", "cwd $LINES\n");  // found whatever its case
  // The program folder's template is still there, so the cwd text in the result shows which folder
  // is searched first. With append off again, the next report replaces both lines.
  output_settings.verify_append = 1;
  ASSERT_EQ(out_write_cutting_report(0, 1), 1);
  EXPECT_EQ(read_text(report), "prog       42\ncwd       42\n");
  output_settings.verify_append = 0;
  ASSERT_EQ(out_write_cutting_report(0, 1), 1);
  EXPECT_EQ(read_text(report), "cwd       42\n");
  // A report that cannot be opened writes nothing and says so.
  output_settings.verify_dir = dir / "no/such/folder";
  EXPECT_EQ(out_write_cutting_report(0, 1), 0);
}

// A report that fails half-way (a full disk, a failed close or rename) leaves
// the earlier report as it was, in both forms, and says so; no temporary
// file is left beside it.
TEST_F(ReportTest, AFailedReportKeepsTheEarlierOne) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  set_small_program();
  app_state.automatic_mode = 1;
  output_settings.verify_naming = NAMING_FIXED;
  output_settings.verify_dir = dir.path();
  output_settings.verify_suffix = "txt";
  app_state.program_dir = dir / "prog";
  write_text(dir / "verify_form.def", "$LINES\n");
  const std::string report = dir / "verify.txt";
  // The faults hit successive stages of a write: opening, filling, closing, and renaming over the
  // old report.
  const PlatFaultKind faults[] = {PLAT_FAULT_OPEN, PLAT_FAULT_DISK_FULL, PLAT_FAULT_CLOSE, PLAT_FAULT_RENAME};
  for (int append = 0; append <= 1; ++append) {
    for (PlatFaultKind fault : faults) {
      SCOPED_TRACE(testing::Message() << "append " << append << " fault " << fault);
      // Written before the fault is armed, so the fault strikes the report and not this set-up. It
      // is cleared again before the file is read back, and a fault that did not fire cannot reach
      // the next pass.
      write_text(report, "earlier report\n");
      output_settings.verify_append = append;
      plat_fault_set(fault, 1);
      EXPECT_EQ(out_write_cutting_report(0, 1), 0);
      plat_fault_clear_all();
      EXPECT_EQ(read_text(report), "earlier report\n");
      int entries = 0;
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file() ? 1 : 0;
      EXPECT_EQ(entries, 2);  // the report and the template
    }
  }
  // With the faults gone an append succeeds, and the result holds the old line and one new one,
  // with no remains of the failed attempts.
  output_settings.verify_append = 1;
  ASSERT_EQ(out_write_cutting_report(0, 1), 1);
  EXPECT_EQ(read_text(report), "earlier report\n      42\n");
}

// ---- Per-tool lines ----------------------------------------------------------

TEST_F(ReportTest, ToolNeedLines) {
  tool_table.count = 20;
  ToolRecord ball;
  ball.defined = 1;
  ball.kind = TOOL_BALL;
  // Needed lengths and heights are printed with 1 added: 12.25 gives 13.250 and 30 gives 31.000.
  // Tip width and centre height are printed as they are. A negative lt gives NG, tool number 0
  // gives TMP, and a tip run with neither tip figure gives NOT VERTICAL. The last two inputs
  // choose the warning: alarm 7 is an overload, 103 an NC error and 3 falls under interference.
  struct Case {
    const char* name;
    int arbor, length, tip;     // the three compute modes
    int tool_kind, length_kind, arbor_defined, number;
    double stick_out, lu, lt, height, tip_width, centre_height;
    int stop_operation, alarm;
    const char* expected;
  } cases[] = {
      {"height only", 0, LENGTH_NEEDED, 0, TOOL_BALL, 1, 0, 3, 0, 0, 0, 12.25, 0, 0, 0, 0,
       "T03:Ball End mill:Height=  13.250\n"},
      {"length with arbor", ARBOR_NEEDED, 0, 0, TOOL_FLAT, 1, 1, 12, 30, 0, 0, 0, 0, 0, 0, 0,
       "T12:Flat End mill:Length=  31.000\n"},
      {"length without arbor, LENGTH2", ARBOR_NEEDED, 0, 0, TOOL_FLAT, TOOL_LENGTH2, 0, 4, 30, 5, -1, 0, 0, 0, 0, 0,
       "T04:Flat End mill:ARBOR not defined :Lu=  6.000 or Lt= NG\n"},
      {"LENGTH2 raised by Lu + taper", ARBOR_NEEDED, 0, 0, TOOL_BALL, TOOL_LENGTH2, 1, 4, 10, 8, 2, 0, 0, 0, 0, 0,
       "T04:Ball End mill:Length=  15.000:Lu=  9.000 or Lt=  3.000\n"},
      {"vertical tip", 0, 0, TIP_NEEDED, TOOL_VERTICAL, 1, 0, 7, 0, 0, 0, 0, 2.5, 0, 1, 0,
       "T07:Vertical Mill:TipW=   2.500 *Warning*STOP(Operation)\n"},
      {"radius centre", 0, 0, TIP_NEEDED, TOOL_RADIUS, 1, 0, 7, 0, 0, 0, 0, 0, 4.5, 0, 7,
       "T07:Radius Mill:CenterH=   4.500 *Warning*STOP(Over Load)\n"},
      {"not vertical", 0, 0, TIP_NEEDED, TOOL_BALL, 1, 0, 100, 0, 0, 0, 0, 0, 0, 0, 3,
       "T100:Ball End mill:NOT VERTICAL  *Warning*STOP(Interference etc)\n"},
      {"temporary tool, NC error", 0, LENGTH_NEEDED, 0, TOOL_BULL, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 103,
       "TMP:Bull End mill:Height=   2.000 *Warning*STOP(NC Error)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_state.run_mode = RUN_SKIP;
    run_state.arbor_check = c.arbor;
    // A zero in the table becomes LENGTH_FORCE, a mode that asks for no height, so the arbor and
    // tip cases are not mistaken for height runs.
    run_state.length_check = c.length ? LENGTH_NEEDED : LENGTH_FORCE;
    run_state.tip_check = c.tip;
    current_tool = CurrentTool{};
    current_tool.number = c.number;
    current_tool.tool.defined = 1;
    current_tool.tool.kind = c.tool_kind;
    current_tool.length.kind = c.length_kind;
    // Taken up by the LENGTH2 case with an arbor: Lu 8 plus taper 6 is 14, more than the stick-out
    // of 10, so the length is printed as 14 + 1 = 15.
    current_tool.length.taper_length = 6;
    current_tool.arbor.defined = c.arbor_defined;
    define_settings.length_type = 1;
    tool_need_stats = ToolNeedStats{};
    tool_need_stats.stick_out = c.stick_out;
    tool_need_stats.lu = c.lu;
    tool_need_stats.lt = c.lt;
    tool_need_stats.height = c.height;
    tool_need_stats.tip_width = c.tip_width;
    tool_need_stats.centre_height = c.centre_height;
    tool_need_stats.pending = 1;
    EXPECT_EQ(out_format_tool_need_line(c.stop_operation, c.alarm), c.expected);
  }
}

TEST_F(ReportTest, ToolNeedLineGoesToTheResultFileOnceAndResets) {
  TempDir dir;
  const std::string path = dir / "height.txt";
  // The test owns this handle: the writer adds lines to it, and the test closes it before reading
  // so that buffered text reaches the disk.
  run_state.result_file = std::fopen(path.c_str(), "w");
  ASSERT_NE(run_state.result_file, nullptr);
  run_state.run_mode = RUN_REAL;
  run_state.arbor_check = 0;
  run_state.length_check = LENGTH_NEEDED;
  run_state.tip_check = 0;
  app_state.english_ui = 0;
  current_tool = CurrentTool{};
  current_tool.number = 2;
  current_tool.tool.defined = 1;
  current_tool.tool.kind = TOOL_FLAT;
  // A named tool is shown by its name instead of its kind, and the %s must come through as plain
  // text.
  current_tool.tool.name = "Rough %s";
  tool_need_stats = ToolNeedStats{};
  tool_need_stats.height = 9;
  tool_need_stats.pending = 1;
  out_write_tool_need_line(0, 0);
  out_write_tool_need_line(0, 0);  // nothing pending any more: no second line
  // The next tool starts from nothing, its height too.
  EXPECT_EQ(tool_need_stats.height, 0);
  EXPECT_EQ(tool_need_stats.pending, 0);
  // Nothing is written without a compute mode, or in the path modes.
  tool_need_stats.pending = 1;
  // With figures pending again, a path mode blocks the line first. Then a normal run does so too,
  // since LENGTH_FORCE with the arbor and tip checks at 0 leaves nothing to compute.
  run_state.run_mode = RUN_TOOL_TIP_PATH;
  out_write_tool_need_line(0, 0);
  run_state.run_mode = RUN_REAL;
  run_state.length_check = LENGTH_FORCE;
  out_write_tool_need_line(0, 0);
  std::fclose(run_state.result_file);
  run_state.result_file = nullptr;
  // The single line shows that the later calls wrote nothing. Its value is the height 9 plus 1, in
  // the Japanese wording chosen above.
  EXPECT_EQ(read_text(path), "T02:Rough %s:刃長=  10.000以上\n");
}

TEST_F(ReportTest, ToolDisplayNames) {
  // An undefined tool is No Tool whatever its kind. For the oval kind the corner value decides: 5
  // is half the diameter of 10 and keeps the plain name, while 5.5 exceeds it and gives Oval-R.
  struct Case {
    int defined, kind;
    float d, e;
    const char* en;
    const char* jp;
  } cases[] = {
      {0, TOOL_BALL, 10, 0, "No Tool", "工具無し"},
      {1, TOOL_TAPERBALL, 10, 0, "Taper Ball End mill", "テーパーボールエンドミル"},
      {1, TOOL_OVAL, 10, 5, "Oval Mill", "オーバルミル"},
      {1, TOOL_OVAL, 10, 5.5f, "Oval-R Mill", "複合楕円ミル"},
      {1, TOOL_KEGAKI, 1, 0, "Kegaki Tool", "ケガキ工具"},
      {1, TOOL_GENERAL, 1, 0, "Other Tool", "その他の工具"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.en);
    ToolRecord t;
    t.defined = c.defined;
    t.kind = c.kind;
    t.diameter = c.d;
    t.corner_e = c.e;
    // The string is used for both languages without being emptied, so the second call must replace
    // the first name, not add to it.
    std::string name;
    app_state.english_ui = 1;
    cfg_format_tool_name(t, &name);
    EXPECT_EQ(name, c.en);
    app_state.english_ui = 0;
    cfg_format_tool_name(t, &name);
    EXPECT_EQ(name, c.jp);
  }
}

}  // namespace
