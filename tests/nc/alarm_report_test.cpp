// The radius-offset alarm list at the end of a run or check pass: the raised
// alarm is cleared, the list closed, and the desktop asked to open it only in
// the list mode that shows it and never in automatic mode.
#include <gtest/gtest.h>

#include <cstdio>

#include "config/state.h"
#include "nc/nc.h"
#include "tests/recording_services.h"

namespace {

TEST(NcAlarmReport, ClosingTheListOpensItOnlyWhenItIsShown) {
  const struct {
    const char* what;
    int list, automatic;
    bool file_open, opened;
  } cases[] = {
      {"shown list", 2, 0, true, true},
      {"list kept without showing", 1, 0, true, false},
      {"automatic mode shows nothing", 2, 1, true, false},
      {"no list was written", 2, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingServices services;
    cutter_comp = CutterComp{};
    cutter_comp.alarm_list = c.list;
    app_state.automatic_mode = c.automatic;
    nc_alarm.radius_alarm_raised = 1;
    nc_alarm.alarm_file = c.file_open ? std::tmpfile() : nullptr;
    if (c.file_open) {
      ASSERT_NE(nc_alarm.alarm_file, nullptr);
    }
    nc_close_alarm_report();
    EXPECT_EQ(nc_alarm.radius_alarm_raised, 0);
    EXPECT_EQ(nc_alarm.alarm_file, nullptr);
    if (c.opened) {
      EXPECT_EQ(recorded_services.opened, std::vector<std::string>{"alarm.txt"});
    } else {
      EXPECT_TRUE(recorded_services.opened.empty());
    }
  }
  app_state.automatic_mode = 0;
  cutter_comp = CutterComp{};
}

}  // namespace
