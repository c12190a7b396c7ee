// Alarms, stop modes, pause, resume, abort, exit codes and the commands a run
// refuses, on small programs over the sample definitions.
#include <cstdio>

#include "app/commands/cmd_nc.h"
#include "app/services/alarms.h"
#include "config/display.h"
#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"

namespace {
const char* kFace = "G90 G54\nT4 M06\nG00 X50. Y40. Z5.\n";
}

TEST_F(RunTest, RapidIntoMaterialStopsWithItsAlarmAndLine) {
  app_state.english_ui = 1;
  run_state.rapid_check = RAPID_STOP;
  run_program(std::string(kFace) + "G00 Z-3.\nG01 X80. F500.\nM30\n");
  EXPECT_EQ(run_state.interference_code, ALARM_G00);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  // The block after the alarm never cut.
  EXPECT_NEAR(run_driver_height_at(80, 40), 0.0, 1e-6);
  ASSERT_FALSE(headless_record.message_boxes.empty());
  EXPECT_EQ(headless_record.message_boxes.back().caption, "The tool was dameged. (G00 interference)");
  EXPECT_EQ(headless_record.message_boxes.back().text, "The tool was dameged. (G00 interference)\nt.nc");
}

TEST_F(RunTest, BatchRunLogsTheAlarmWithItsLine) {
  app_state.english_ui = 1;
  run_state.rapid_check = RAPID_STOP;
  startup_options.batch_run_state = 5;
  startup_options.unattended = 1;
  run_program(std::string(kFace) + "G00 Z-3.\nM30\n");
  EXPECT_EQ(run_state.interference_code, ALARM_G00);
  EXPECT_TRUE(headless_record.message_boxes.empty());
  app_close_run_log();
  const std::string log = read_text(path("milvex.log"));
  EXPECT_NE(log.find("t.nc"), std::string::npos);
  EXPECT_NE(log.find("(5) - The tool was dameged. (G00 interference)"), std::string::npos) << log;
  EXPECT_EQ(app_state.exit_code, 0);  // alarms give 0
}

TEST_F(RunTest, RapidWithoutTheCheckJustCuts) {
  run_state.rapid_check = RAPID_FORCE;
  run_program(std::string(kFace) + "G00 Z-3.\nM30\n");
  EXPECT_EQ(run_state.interference_code, 0);
  EXPECT_NEAR(run_driver_height_at(50, 40), -3.0, 1e-4);
}

TEST_F(RunTest, HolderContactStopsTheRun) {
  box(1.0, -100);
  run_state.arbor_check = ARBOR_STOP;
  run_state.length_check = LENGTH_FORCE;
  run_program(std::string(kFace) + "G01 Z-70. F100.\nM30\n");
  const int code = run_state.interference_code;
  EXPECT_TRUE(code == ALARM_ARBOR || code == ALARM_TAPER) << code;
  // The run stopped at the first contact, well above the programmed end.
  EXPECT_GT(run_driver_height_at(50, 40), -70.0f);
}

TEST_F(RunTest, OverloadStopsWithTheCutKind) {
  app_state.english_ui = 1;
  // Tool 1 carries LIMIT 60%: a full slot 8 deep is too heavy.
  run_program("G90 G54\nT1 M06\nG00 X-10. Y40. Z5.\nG01 Z-8. F300.\nX110. F600.\nM30\n");
  EXPECT_EQ(run_state.interference_code, ALARM_OVERLOAD);
  EXPECT_EQ(run_state.overload, 1);
  ASSERT_FALSE(headless_record.message_boxes.empty());
  EXPECT_EQ(headless_record.message_boxes.back().caption.rfind("Too heavy Cutting. Tool was dameged.", 0), 0u);
  EXPECT_NEAR(run_driver_height_at(100, 40), 0.0, 1e-6);  // stopped before the end of the slot
}

class StopModeTest : public RunTest, public testing::WithParamInterface<std::pair<int, const char*>> {};

TEST_P(StopModeTest, PausesAndAPostedResumeRunsTheHeldLine) {
  run_state.stop_mode = GetParam().first;
  // The held line is the last cut: its line number stays on the nodes it cut.
  run_program(std::string(kFace) + "G01 Z-1. F300.\n" + GetParam().second + "M30\n");
  ASSERT_EQ(run_state.paused, 1);
  EXPECT_EQ(run_state.run_mode, RUN_SHOW_RESULT);
  EXPECT_NE(run_state.pause_timer, 0u);
  // The held line has not been executed yet.
  EXPECT_NEAR(run_driver_height_at(65, 40), 0.0, 1e-6);
  plat_send_message(run_driver_window(), PLAT_WM_KEYDOWN, 'G');
  run_driver_pump();
  EXPECT_EQ(run_state.paused, 0);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(run_driver_line_at(65, 40), 6);  // cut by the held line after the resume
  EXPECT_NEAR(run_driver_height_at(65, 40), -1.0, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(M00AndM01, StopModeTest,
                         testing::Values(std::make_pair(int(STOP_M00), "G01 X60. M00\n"),
                                         std::make_pair(int(STOP_M00_M01), "G01 X60. M01\n")));

TEST_F(RunTest, SingleBlockPausesBeforeEveryBlock) {
  run_state.stop_mode = STOP_SINGLE_BLOCK;
  run_program(std::string(kFace) + "G01 Z-1. F300.\nX60.\nM30\n");
  int pauses = 0;
  while (run_state.paused && pauses < 50) {
    ++pauses;
    app_resume_run(run_driver_window());
    run_driver_pump();
  }
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_GE(pauses, 6);
  EXPECT_NEAR(run_driver_height_at(58, 40), -1.0, 1e-4);
}

TEST_F(RunTest, UnattendedRunsNeverPause) {
  startup_options.batch_run_state = 5;
  startup_options.unattended = 1;
  run_state.stop_mode = STOP_SINGLE_BLOCK;
  run_program(std::string(kFace) + "G01 Z-1. F300.\nX60. M00\nM100\nM30\n");
  EXPECT_EQ(run_state.paused, 0);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_FALSE(std::filesystem::exists(path("probe.end")));  // no wait file either
  EXPECT_NEAR(run_driver_height_at(58, 40), -1.0, 1e-4);
}

// The report of a program that an NC alarm stops (CHECK F0 = YES) holds what
// the check pass gathered up to the alarm: the window shows the alarm and the
// report replaces the earlier one.
TEST_F(RunTest, TheReportOfAnAlarmedProgramEndsAtTheAlarm) {
  write_text("t.nc", "%\nG90 G00 X0. Y0. Z5.\nG01 X10. F0\nM30\n%\n");
  write_text("t_verify.txt", "earlier report\n");
  app_state.nc_path = "t.nc";
  app_state.nc_selected = 1;
  headless_record.message_boxes.clear();
  EXPECT_EQ(app_output_report(run_driver_window(), 1), 0);
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(nc_alarm.code, NC_ALARM_ZERO_FEED);
  const std::string report = read_text("t_verify.txt");
  EXPECT_EQ(report.find("earlier report"), std::string::npos);
  EXPECT_NE(report.find("3 lines"), std::string::npos) << report;
}

TEST_F(RunTest, AbortKeyEndsARunningRun) {
  startup_options.unattended = 1;
  startup_options.save_format = 1;  // -O asked for the work
  plat_set_key_state(PLAT_VK_ESCAPE, true);
  run_program(std::string(kFace) + "G01 Z-1. F300.\nX60.\nM30\n");
  plat_set_key_state(PLAT_VK_ESCAPE, false);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(app_state.exit_code, -1);
  EXPECT_EQ(startup_options.save_format, 0);  // the partly cut work is not saved
  EXPECT_EQ(run_driver_removed_volume(), 0.0);
  EXPECT_EQ(run_state.interference_code, 0);  // an abort is no alarm
}

TEST_F(RunTest, AbortKeyEndsAPausedRun) {
  cut_pool.slices = 2;
  cut_pool.workers = 1;
  run_state.stop_mode = STOP_M00;
  run_program(std::string(kFace) + "M00\nG01 Z-1. F300.\nM30\n");
  ASSERT_EQ(run_state.paused, 1);
  EXPECT_EQ(cut_pool.running, 1);  // the workers wait parked
  startup_options.unattended = 1;
  startup_options.save_format = 1;
  plat_send_message(run_driver_window(), PLAT_WM_KEYDOWN, PLAT_VK_ESCAPE);
  EXPECT_EQ(run_state.paused, 0);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(run_state.pause_timer, 0u);
  EXPECT_EQ(cut_pool.running, 0);
  EXPECT_EQ(app_state.exit_code, -1);
  EXPECT_EQ(startup_options.save_format, 0);
  // A later G does nothing.
  plat_send_message(run_driver_window(), PLAT_WM_KEYDOWN, 'G');
  EXPECT_EQ(run_driver_pump(), 0);
}

TEST_F(RunTest, ExitCodeStaysZeroWithoutUnattendedAbort) {
  run_state.stop_mode = STOP_M00;
  run_program(std::string(kFace) + "M00\nM30\n");
  ASSERT_EQ(run_state.paused, 1);
  plat_send_message(run_driver_window(), PLAT_WM_KEYDOWN, PLAT_VK_ESCAPE);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(app_state.exit_code, 0);
}

TEST_F(RunTest, ThePausedRunsTitleNamesTheMachineColourAndBlinksTheStopReason) {
  app_state.english_ui = 1;
  run_state.stop_mode = STOP_M00;
  run_program(std::string(kFace) + "M00\nM30\n");
  ASSERT_EQ(run_state.paused, 1);
  // The sample settings thin the display (step 4) and check rapids and arbors.
  const std::string plain = "BRASK VMC-650 - t.nc(atc,hanuc,brask) Pen Color/Skip:3";
  const std::string checks = "Check-YYNN";
  int shown_on = 0, shown_off = 0;
  for (int tick = 0; tick < 4; ++tick) {
    SCOPED_TRACE(tick);
    const int blink = run_state.stop_blink;
    plat_clock_advance(500);
    run_driver_pump(50);
    ASSERT_NE(run_state.stop_blink, blink);  // every tick of the pause timer turns it
    const bool on = run_state.stop_blink == 1;
    (on ? shown_on : shown_off)++;
    EXPECT_EQ(plat_get_window_text(run_driver_window()), plain + (on ? " --- STOP! (G or ESC)" : "") + checks);
  }
  EXPECT_EQ(shown_on, 2);
  EXPECT_EQ(shown_off, 2);
  // An interference, an offset alarm and the cut-direction colours show in their place.
  struct Reason {
    int interference, radius_alarm, colour_mode;
    const char* want;
  } reasons[] = {
      {1, 0, 0, " Pen Color/Skip:3 --- INTERFERENCE! (G or ESC)"},
      {1, 1, 1, " Cut Color/Skip:3 --- OFFSET ALARM! (G or ESC)"},
  };
  for (const Reason& r : reasons) {
    SCOPED_TRACE(r.want);
    run_state.interference_state = r.interference;
    nc_alarm.radius_alarm_raised = r.radius_alarm;
    color_set.colour_mode = r.colour_mode;
    run_state.stop_blink = 0;
    plat_clock_advance(500);
    run_driver_pump(50);
    EXPECT_EQ(plat_get_window_text(run_driver_window()),
              "BRASK VMC-650 - t.nc(atc,hanuc,brask)" + std::string(r.want) + checks);
  }
  color_set.colour_mode = 0;
  plat_send_message(run_driver_window(), PLAT_WM_KEYDOWN, PLAT_VK_ESCAPE);
}

TEST_F(RunTest, WaitFileHoldsTheRunUntilItIsDeleted) {
  run_program(std::string(kFace) + "M100\nG01 Z-1. F300.\nM30\n");
  ASSERT_EQ(run_state.paused, 1);
  EXPECT_EQ(run_state.wait_pending, 1);
  ASSERT_TRUE(std::filesystem::exists(path("probe.end")));
  // G does nothing while the wait is pending.
  app_resume_run(run_driver_window());
  run_driver_pump(20);
  EXPECT_EQ(run_state.paused, 1);
  std::filesystem::remove(path("probe.end"));
  run_driver_pump();
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_NEAR(run_driver_height_at(50, 40), -1.0, 1e-4);
}

TEST_F(RunTest, WaitFileNamesMustBePlain) {
  std::snprintf(controller_def.wait_file[0], CTL_WAIT_FILE_SIZE, "%s", "../probe.end");
  run_program(std::string(kFace) + "M100\nM30\n");
  EXPECT_EQ(run_state.paused, 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()).parent_path().parent_path() / "probe.end"));
}

TEST_F(RunTest, MissingStartCodeEndsWithAlarm103) {
  write_text("t.nc", "G90 G54\nG01 X10. F100.\nM30\n");
  run_driver_start("t.nc", RUN_SHOW_RESULT);
  EXPECT_EQ(run_state.interference_code, ALARM_NC_START_CODE);
  EXPECT_EQ(run_driver_removed_volume(), 0.0);
}

TEST_F(RunTest, NoWorkNoRun) {
  work_free_grids();
  work_grid.state = WORK_NONE;
  run_program(std::string(kFace) + "M30\n");
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(nc_step_flags.end_state, 0);
}

TEST_F(RunTest, CommandsThatChangeTheRunAreRefusedWhileActive) {
  run_state.stop_mode = STOP_M00;
  run_program(std::string(kFace) + "M00\nM30\n");
  ASSERT_EQ(run_state.paused, 1);
  PlatWindow w = run_driver_window();
  for (int c : {CMD_WORK_LOAD, CMD_NC_SELECT, CMD_SELECT_TTL, CMD_WORK_OFFSET, CMD_REPORT}) {
    SCOPED_TRACE(c);
    headless_record.message_boxes.clear();
    EXPECT_EQ(app_run_blocks_command(w, c), 1);
    EXPECT_EQ(headless_record.message_boxes.size(), 1u);
  }
  EXPECT_EQ(app_run_blocks_command(w, CMD_WORK_SAVE), 0);
  // The run command continues the paused run; another engine waits.
  EXPECT_EQ(app_run_blocks_command(w, CMD_RUN_SHOW_RESULT), 0);
  EXPECT_EQ(app_run_blocks_command(w, CMD_FAST_RUN_SHOW_RESULT), 1);
  // Inside a running handler every run command is ignored, silently.
  app_run_inside = 1;
  headless_record.message_boxes.clear();
  EXPECT_EQ(app_run_blocks_command(w, CMD_RUN_REAL), 1);
  EXPECT_TRUE(headless_record.message_boxes.empty());
  EXPECT_EQ(app_run_defer_close(w), 1);  // the close waits for the handler
  app_run_inside = 0;
  // Closing the window ends the paused run (no worker stays parked).
  plat_send_message(w, PLAT_WM_CLOSE);
  EXPECT_EQ(run_state.paused, 0);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
}

TEST_F(RunTest, MoveStepsNeverDivideByZero) {
  struct Case {
    double length, step;
    int scribing;
    double diameter;
    int steps;
  } const cases[] = {
      {1.0, 0.3, 0, 10, 4},  {1.0, 0.0, 0, 10, 1},  {1.0, -1.0, 0, 10, 1}, {1.0, 0.5, 1, 0.0, 2},
      {1.0, 0.5, 1, 0.1, 20}, {0.0, 0.1, 0, 10, 1}, {1e300, 1e-300, 0, 1, 1 << 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " / " << c.step);
    EXPECT_EQ(app_move_step_count(c.length, c.step, c.scribing, c.diameter), c.steps);
  }
}

TEST_F(RunTest, AStraightMoveOf1mmAtStep03HasFourEqualSteps) {
  pitch_settings.move_step = 0.3;
  run_program(std::string(kFace) + "G01 Z-1. F300.\nX51.\nM30\n");
  EXPECT_NEAR(run_state.step_length, 0.25, 1e-12);
  EXPECT_DOUBLE_EQ(run_state.control_point[0], 51.0);
}

TEST_F(RunTest, ARunWithoutAMoveStepStillEnds) {
  pitch_settings.move_step = 0;
  run_program(std::string(kFace) + "G01 Z-1. F300.\nX60.\nM30\n");
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_NEAR(run_driver_height_at(60, 40), -1.0, 1e-4);
}

// A peck cycle too long for the move queue is finished in one feed, and the
// run log says where the path was shortened.
TEST_F(RunTest, ShortenedCyclesAreNotedInTheRunLog) {
  // Pecks are drawn one by one only in real machining (the other modes feed once).
  run_program(std::string(kFace) + "G99 G83 X50. Y40. Z-20. R2. Q0.01 F100.\nG80\nM30\n", RUN_REAL);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_NEAR(run_driver_height_at(50, 40), -20.0, 0.2);  // the hole still reaches its bottom
  app_close_run_log();
  const std::string log = read_text(path("milvex.log"));
  EXPECT_NE(log.find("5行目: 固定サイクルG83は"), std::string::npos) << log;  // Japanese interface
  EXPECT_EQ(nc_run_notes.count, 0);
}
