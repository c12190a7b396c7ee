// The start-up driver's command sequence for the command-line forms, recorded
// by a window procedure that stands in for the main window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/cmdline.h"
#include "app/startup.h"
#include "app/startup_options.h"
#include "config/settings.h"
#include "nc/nc.h"
#include "resources/commands.h"
#include "tests/app/app_fixture.h"
#include "tests/test_util.h"
#include "work/work.h"

namespace {

// Filled by recording_proc and joined by drive, which does not clear it; a test that drives more
// than once clears it between runs.
std::vector<std::string> sent;
// What the recorder answers to the work-load command; the driver takes nonzero as a failed load.
int load_result = 0;
int alarm_on_select = 0;

// Notes a command as its number, followed by a colon and lparam when that is not zero, so 32786
// with lparam 1 becomes "32786:1". Destruction is noted as "end"; other messages leave no trace.
intptr_t recording_proc(PlatWindow, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == PLAT_WM_DESTROY) sent.push_back("end");
  if (message == PLAT_WM_PAINT) sent.push_back("paint");
  if (message != PLAT_WM_COMMAND) return 0;
  const int id = plat_loword(wparam);
  sent.push_back(std::to_string(id) + (lparam ? ":" + std::to_string(lparam) : ""));
  if (id == CMD_WORK_LOAD) return load_result;
  // The alarm appears while the selection is being handled, so the driver has to look at it after
  // the command returns.
  if (id == CMD_NC_SELECT && alarm_on_select) nc_alarm.code = 101;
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
    PlatWindowDesc d;
    d.proc = recording_proc;
    // The driver sends its commands to app_state.main_window, which is how they reach the
    // recorder.
    app_state.main_window = plat_create_window(d);
  }
  void TearDown() override {
    startup_options = StartupOptions{};
    nc_alarm = NcAlarm{};
    AppFixture::TearDown();
  }
  // Parses the text into startup_options, runs the driver on them and returns the recorded entries
  // separated by spaces.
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
  // In "-X6 -D w p.nc -O r" the work loads (32784), the program is selected (32771), it runs
  // (32776), the result is saved (32786:1) and the window ends. With load_result 1 the same text
  // stops after 32784 and goes straight to the end.
  struct Case {
    const char* text;
    int load_result;
    int alarm;
    const char* want;
  } cases[] = {
      {"p.nc", 0, 0, "32771"},
      {"-X1 -D w p.nc", 0, 0, "32784 32771"},
      {"-X2 p.nc -O r", 0, 0, "32771 32774 32786:1"},
      {"-X3f p.nc", 0, 0, "32771 32881"},
      {"-X4s2 p.nc", 0, 0, "32771 32942"},
      {"-X4 p.nc -O r.stl,b2", 0, 0, "32771 32776 32786:4"},
      {"-X5 -V p.nc", 0, 0, "32771 32773:1 32776 end"},
      {"-X5f -VA p.nc", 0, 0, "32771 32882 32773:1 end"},
      {"-X6 -D w p.nc -O r", 0, 0, "32784 32771 32776 32786:1 end"},
      {"-X6 -D w p.nc -O r", 1, 0, "32784 end"},  // the work did not load
      {"-X6 p.nc", 0, 1, "32771"},              // the selection's alarm stops the batch
      {"-X7 p.nc", 0, 0, "32771 32831 end"},
      {"-V5 p.nc", 0, 0, "32771 32773:1 end"},
      {"-V p.nc", 0, 0, "32771 32773"},
      {"-XR2 -D w -O r", 0, 0, "32784 paint 32826:2 32786:1 end"},
      {"-XR2 -D w -O r", 1, 0, "32784 end"},
      {"-XOZ2-1 -D w -O r.stl", 0, 0, "32784 paint 32788:12 32786:2 end"},
      {"-XAL m -D w -O r", 0, 0, "32784 paint 32895:-1 32786:1 end"},
      {"-XPAC -D w -O r", 0, 0, "32784 paint 32820:8 32786:1 end"},
      {"-XPC -D w -O r", 0, 0, "32784 paint 32790 32786:1 end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    startup_options = StartupOptions{};
    nc_alarm = NcAlarm{};
    // An earlier automatic case would otherwise carry its mode into the next one.
    app_state.automatic_mode = 0;
    sent.clear();
    load_result = c.load_result;
    alarm_on_select = c.alarm;
    EXPECT_EQ(drive(c.text), c.want);
  }
}

TEST_F(StartupDriverTest, TheBatchEndWritesAnEmptyLogLine) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "p.nc", "G0X0\n");
  drive("-X5 p.nc");
  // The recorder runs no program, so no dated line comes before the line end that the batch
  // writes.
  EXPECT_EQ(read_text(dir / "milvex.log"), "\n");
  // One sum checks that all three requests are back to zero after the batch.
  EXPECT_EQ(startup_options.work_given + startup_options.nc_given + startup_options.save_format, 0);
}

}  // namespace
