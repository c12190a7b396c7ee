// The interference reports byte for byte (fixtures in tests/data/alarms, see
// its README), the choice between the two forms, blocks without contacts, a
// report that cannot be created, and the end-of-run closes.
#include <filesystem>

#include "tests/app/services/alarm_test_util.h"

namespace {

std::string fixture(const char* name) { return read_text(std::string(MILVEX_SOURCE_DIR) + "/tests/data/alarms/" + name); }

class AlarmReportTest : public AlarmTest {
 protected:
  void SetUp() override {
    AlarmTest::SetUp();
    cwd_ = std::make_unique<ScopedCwd>(dir_.path());
  }
  void TearDown() override {
    AlarmTest::TearDown();
    cwd_.reset();
  }

  // The collector's result for a block: these kinds set, an entry due.
  void collected(std::initializer_list<int> kinds) {
    for (int k : kinds) run_state.interference_kinds.kind[k] = 1;
    run_state.interference_state = 1;
  }
  void checks_at_log_level() {
    run_state.rapid_check = RAPID_PAUSE_LOG;
    run_state.arbor_check = ARBOR_PAUSE_LOG;
    run_state.length_check = LENGTH_PAUSE_LOG;
    run_state.tip_check = TIP_PAUSE_LOG;
    run_state.spindle_check = SPINDLE_PAUSE_LOG;
  }
  // One contact step as the stepping loop reports it.
  void contact_step(int i, int n, double x, double y, double z) {
    app_open_interference2_log();
    const double p[3] = {x, y, z};
    if (run_state.report2_enabled && run_state.report_file) {
      app_write_interference2_line();
      app_write_interference2_step(i, n, p);
    }
  }

  std::unique_ptr<ScopedCwd> cwd_;
};

TEST_F(AlarmReportTest, BlockEntriesOnlyForBlocksWithContacts) {
  block(12, "G00X0Y0Z-5.\n");
  collected({IK_RAPID, IK_TAPER});
  run_state.move_state = MOVE_ALARM;
  app_write_interference_entry();
  EXPECT_EQ(run_state.interference_state, 2);
  EXPECT_EQ(run_state.move_state, MOVE_IDLE);
  for (uint8_t k : run_state.interference_kinds.kind) EXPECT_EQ(k, 0);

  // A run that never pauses keeps the state at 2: a later block that
  // collected nothing writes nothing and leaves the move state alone.
  block(13, "G01X5.\n");
  run_state.move_state = MOVE_CUTTING;
  app_write_interference_entry();
  EXPECT_EQ(run_state.move_state, MOVE_CUTTING);

  sub_block("O1000", 3, "G01X10.F100\n");
  collected({IK_ARBOR, IK_OVER_LENGTH, IK_ATTACHMENT});
  app_write_interference_entry();
  block(40, "G01Z-20.%s%n\n");  // block texts are never formats
  collected({IK_SPINDLE_STOP, IK_OVER_CHIP, IK_TOO_FAST});
  app_write_interference_entry();

  app_close_interference_report();
  EXPECT_EQ(run_state.report_file, nullptr);
  EXPECT_EQ(run_state.interference_state, 0);
  EXPECT_EQ(read_text(dir_ / "interference.txt"), fixture("interference.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "interference2.txt"));
}

TEST_F(AlarmReportTest, AnEmptyInterference2FileSelectsThePerStepForm) {
  write_text(dir_ / "interference2.txt", "");
  checks_at_log_level();
  define_settings.rapid_feedrate = 3000;
  nc_modal_state.spindle_dir = 1;

  block(12, "G00X0Y0Z-5.\n");
  nc_block_state.motion = NC_RAPID;
  cut_result.cut = 1;
  cut_result.taper_hit = cut_result.arbor_hit = 1;
  contact_step(1, 2, 1, 2, -5);
  EXPECT_EQ(run_state.report2_enabled, 1);
  cut_result = CutResult{};
  cut_result.cut = cut_result.length_hit = 1;
  contact_step(2, 2, 1.5, 2, -5);
  collected({IK_RAPID, IK_TAPER, IK_OVER_LENGTH});
  app_write_interference_entry();  // the block form is not written beside it
  EXPECT_EQ(run_state.interference_state, 2);

  sub_block("O1000", 3, "G01X10.F100\n");
  nc_block_state.motion = NC_LINEAR;
  nc_modal_state.feed = 100;
  nc_modal_state.spindle_dir = 0;
  cut_result = CutResult{};
  cut_result.cut = cut_result.tip_hit = cut_result.arbor_hit = 1;
  contact_step(1, 1, 10, 0, 0.5);

  block(40, "G01X20.F5000\n");
  nc_modal_state.feed = 5000;
  nc_modal_state.spindle_dir = 1;
  cut_result = CutResult{};
  cut_result.cut = cut_result.attachment_hit = 1;
  contact_step(1, 1, 20, 0, 0.5);

  app_close_interference_report();
  EXPECT_EQ(read_text(dir_ / "interference2.txt"), fixture("interference2.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "interference.txt"));
}

TEST_F(AlarmReportTest, ThePerStepFormNeedsAFiredCheckAndTheFile) {
  checks_at_log_level();
  cut_result.cut = 1;
  nc_modal_state.spindle_dir = 1;
  nc_block_state.motion = NC_LINEAR;

  // Nothing fired: nothing is decided.
  run_state.report2_enabled = 1;
  app_open_interference2_log();
  EXPECT_EQ(run_state.report2_enabled, 1);
  EXPECT_EQ(run_state.report_file, nullptr);

  // Fired, but no file: the block form is used.
  cut_result.tip_hit = 1;
  app_open_interference2_log();
  EXPECT_EQ(run_state.report2_enabled, 0);
  EXPECT_EQ(run_state.report_file, nullptr);

  // A check below its log level does not count.
  write_text(dir_ / "interference2.txt", "");
  run_state.tip_check = TIP_STOP;
  app_open_interference2_log();
  EXPECT_EQ(run_state.report_file, nullptr);

  // The file is found under another case too, and emptied.
  std::filesystem::remove(dir_ / "interference2.txt");
  write_text(dir_ / "Interference2.TXT", "left over");
  run_state.tip_check = TIP_PAUSE_LOG;
  app_open_interference2_log();
  ASSERT_NE(run_state.report_file, nullptr);
  EXPECT_EQ(run_state.report2_enabled, 1);
  app_close_interference_report();
  EXPECT_EQ(read_text(dir_ / "Interference2.TXT"), "<<< INTERFERENCE2 INFORMATION >>>\n--------------");
}

TEST_F(AlarmReportTest, AReportThatCannotBeCreatedWritesNothing) {
  std::filesystem::create_directory(dir_ / "interference.txt");
  block(5, "G00Z-1.\n");
  collected({IK_RAPID});
  app_write_interference_entry();
  EXPECT_EQ(run_state.report_file, nullptr);
  EXPECT_EQ(run_state.interference_state, 2);
  for (uint8_t k : run_state.interference_kinds.kind) EXPECT_EQ(k, 0);
  app_close_interference_report();
  EXPECT_EQ(run_state.interference_state, 0);
}

TEST_F(AlarmReportTest, ClosingTheRadiusAlarmFile) {
  nc_alarm.radius_alarm_raised = 1;
  nc_close_alarm_report();
  EXPECT_EQ(nc_alarm.radius_alarm_raised, 0);
  nc_alarm.alarm_file = std::fopen((dir_ / "alarm.txt").c_str(), "w");
  ASSERT_NE(nc_alarm.alarm_file, nullptr);
  cutter_comp.alarm_list = 2;
  nc_close_alarm_report();
  EXPECT_EQ(nc_alarm.alarm_file, nullptr);
}

}  // namespace
