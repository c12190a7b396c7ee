// The start-up driver's command sequence for the command-line forms, recorded
// by a window procedure that stands in for the main window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/state.h"
#include "app/start/cmdline.h"
#include "app/start/startup.h"
#include "config/startup_options.h"
#include "config/settings.h"
#include "nc/nc.h"
#include "resources/commands.h"
#include "tests/app/app_fixture.h"
#include "tests/test_util.h"
#include "work/work.h"

namespace {

std::vector<std::string> sent;
int load_result = 0;
int alarm_on_select = 0;
int fit_on_select = 1;
int save_result = 1;
int report_result = 0;

intptr_t recording_proc(PlatWindow, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == PLAT_WM_DESTROY) sent.push_back("end");
  if (message == PLAT_WM_PAINT) sent.push_back("paint");
  if (message != PLAT_WM_COMMAND) return 0;
  const int id = plat_loword(wparam);
  sent.push_back(std::to_string(id) + (lparam ? ":" + std::to_string(lparam) : ""));
  // A load that answers 0 and a selection that fits leave a work.
  if (id == CMD_WORK_LOAD) {
    if (load_result == 0) work_grid.state = WORK_BLOCK;
    return load_result;
  }
  if (id == CMD_NC_SELECT && alarm_on_select) nc_alarm.code = alarm_on_select;
  else if (id == CMD_NC_SELECT && fit_on_select) work_grid.state = WORK_BLOCK;
  if (id == CMD_WORK_SAVE) return save_result;
  if (id == CMD_REPORT) return report_result;
  return 0;
}

class StartupDriverTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    startup_options = StartupOptions{};
    work_grid = WorkGrid{};
    nc_alarm = NcAlarm{};
    sent.clear();
    load_result = 0;
    alarm_on_select = 0;
    fit_on_select = 1;
    save_result = 1;
    report_result = 0;
    PlatWindowDesc d;
    d.proc = recording_proc;
    app_state.main_window = plat_create_window(d);
  }
  void TearDown() override {
    startup_options = StartupOptions{};
    nc_alarm = NcAlarm{};
    AppFixture::TearDown();
  }
  std::string drive(const std::string& text) {
    app_parse_command_line(text);
    app_run_startup_commands();
    std::string all;
    for (const std::string& s : sent) all += (all.empty() ? "" : " ") + s;
    return all;
  }
};

TEST_F(StartupDriverTest, CommandSequences) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "p.nc", "G0X0\n");
  write_text(dir / "m.DMF", "");
  struct Case {
    const char* text;
    int load_result;
    int alarm;       // the NC selection's alarm
    int fits;        // the selection fits a work
    int saves;       // the save answers 1 (written)
    int report;      // the report answers (1: not written)
    const char* want;
    int failed;      // the job could not be done as asked
  } cases[] = {
      {"p.nc", 0, 0, 1, 1, 0, "32771", 0},
      {"-X1 -D w p.nc", 0, 0, 1, 1, 0, "32784 32771", 0},
      {"-X2 p.nc -O r", 0, 0, 1, 1, 0, "32771 32774 32786:1", 0},
      {"-X3f p.nc", 0, 0, 1, 1, 0, "32771 32881", 0},
      {"-X4s2 p.nc", 0, 0, 1, 1, 0, "32771", 1},  // no simulation plug-in in slot 2
      {"-X4 p.nc -O r.stl,b2", 0, 0, 1, 1, 0, "32771 32776 32786:4", 0},
      {"-X5 -V p.nc", 0, 0, 1, 1, 0, "32771 32773:1 32776 end", 0},
      {"-X5 -V p.nc", 0, 0, 1, 1, 1, "32771 32773:1 32776 end", 1},  // the report was not written
      {"-X5f -VA p.nc", 0, 0, 1, 1, 0, "32771 32882 32773:1 end", 0},
      {"-X6 -D w p.nc -O r", 0, 0, 1, 1, 0, "32784 32771 32776 32786:1 end", 0},
      {"-X6 -D w p.nc -O r", 0, 0, 1, 0, 0, "32784 32771 32776 32786:1 end", 1},  // the save failed
      {"-X6 -D w p.nc -O r", 1, 0, 1, 1, 0, "32784 end", 1},  // the work did not load
      {"-X6 p.nc", 0, 101, 1, 1, 0, "32771 end", 0},     // the selection's alarm ends the batch
      {"-X5 p.nc", 0, 102, 1, 1, 0, "32771 end", 0},
      {"-X6 p.nc -O r", 0, 0, 0, 1, 0, "32771 end", 1},  // no work could be fitted
      {"-X6s3 p.nc -O r", 0, 0, 1, 1, 0, "32771 end", 1},  // no plug-in: the uncut work is not saved
      {"-X7 p.nc", 0, 0, 1, 1, 0, "32771 32831 end", 0},
      {"-V5 p.nc", 0, 0, 1, 1, 0, "32771 32773:1 end", 0},
      {"-V p.nc", 0, 0, 1, 1, 0, "32771 32773", 0},
      {"-VA p.nc", 0, 0, 1, 1, 0, "32771 32773", 0},  // no run to wait for
      {"-X1 -VA p.nc", 0, 0, 1, 1, 0, "32771 32773", 0},
      {"-XR2 -D w -O r", 0, 0, 1, 1, 0, "32784 paint 32826:2 32786:1 end", 0},
      {"-XR2 -D w -O r", 1, 0, 1, 1, 0, "32784 end", 1},
      {"-XR2 -D w -O r", 0, 0, 1, 0, 0, "32784 paint 32826:2 32786:1 end", 1},
      {"-XOZ2-1 -D w -O r.stl", 0, 0, 1, 1, 0, "32784 paint 32788:12 32786:2 end", 0},
      {"-XAL m -D w -O r", 0, 0, 1, 1, 0, "32784 paint 32895:-1 32786:1 end", 0},
      {"-XAH missing -D w -O r", 0, 0, 1, 1, 0, "32784 paint end", 1},  // nothing to merge: nothing saved
      {"-XPAC -D w -O r", 0, 0, 1, 1, 0, "32784 paint 32820:8 32786:1 end", 0},
      {"-XPC -D w -O r", 0, 0, 1, 1, 0, "32784 paint 32790 32786:1 end", 0},
      // Refused on the command line: nothing is carried out.
      {"-D w -XR1", 0, 0, 1, 1, 0, "end", 1},
      {"-X6q p.nc", 0, 0, 1, 1, 0, "end", 1},
      {"-X6", 0, 0, 1, 1, 0, "end", 1},
      {"-V6", 0, 0, 1, 1, 0, "end", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    startup_options = StartupOptions{};
    nc_alarm = NcAlarm{};
    work_grid = WorkGrid{};
    app_state.automatic_mode = 0;
    sent.clear();
    load_result = c.load_result;
    alarm_on_select = c.alarm;
    fit_on_select = c.fits;
    save_result = c.saves;
    report_result = c.report;
    EXPECT_EQ(drive(c.text), c.want);
    EXPECT_EQ(startup_options.job_failed, c.failed);
  }
}

// A failed job says why in the run log.
TEST_F(StartupDriverTest, AFailedJobSaysWhyInTheRunLog) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "p.nc", "G0X0\n");
  app_state.english_ui = 1;
  drive("-X6s3 p.nc");
  EXPECT_NE(read_text(dir / "milvex.log").find("No simulation plug-in is loaded in slot 3."), std::string::npos);
  sent.clear();
  startup_options = StartupOptions{};
  drive("-XR1 -D w.dmf");
  EXPECT_NE(read_text(dir / "milvex.log").find("the work operation has no output file (-O)"), std::string::npos);
}

TEST_F(StartupDriverTest, TheBatchEndWritesAnEmptyLogLine) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "p.nc", "G0X0\n");
  drive("-X5 p.nc");
  EXPECT_EQ(read_text(dir / "milvex.log"), "\n");
  EXPECT_EQ(startup_options.work_given + startup_options.nc_given + startup_options.save_format, 0);
}

}  // namespace
