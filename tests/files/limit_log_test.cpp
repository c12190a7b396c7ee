// The limit log: which tools open which log, the line format, and a log that
// cannot be written.

#include <filesystem>

#include "platform/numbers.h"
#include "tests/files/opt_nc_test_util.h"

namespace {

class LimitLogTest : public OptOutputTest {
 protected:
  void SetUp() override {
    OptOutputTest::SetUp();
    tool_table.count = 20;
    cfg_alloc_tool_table();
    tool_table.limit[1].kind = TOOL_LIMIT;
    tool_table.limit[2].kind = TOOL_LIMITS;
    tool_table.limit[3].kind = TOOL_LIMIT_P;
    tool_table.limit[4].kind = TOOL_LIMITS_P;
  }
  void TearDown() override {
    OptOutputTest::TearDown();
    cfg_free_tool_table();
  }
};

TEST_F(LimitLogTest, OnlyLimitsWithPOpenALog) {
  struct Case {
    int tool;
    int opened, mode;
    const char* file;
  } cases[] = {
      {0, 0, 0, nullptr},          {1, 0, 0, nullptr},       {2, 0, 0, nullptr},
      {3, 1, 1, LIMIT_LOG_P_NAME}, {4, 1, 2, LIMIT_LOG_SP_NAME}, {-1, 0, 0, nullptr},
      {99999, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    limit_log = LimitLog();
    EXPECT_EQ(c.opened, out_open_limit_log(c.tool));
    EXPECT_EQ(c.mode, limit_log.mode);
    EXPECT_EQ(c.opened == 1 ? 1 : -1, out_close_limit_log());
    if (c.file) {
      EXPECT_TRUE(std::filesystem::exists(c.file));
      std::filesystem::remove(c.file);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  }
}

TEST_F(LimitLogTest, LinesOfARun) {
  write_text(LIMIT_LOG_P_NAME, "an earlier run\n");
  ASSERT_EQ(1, out_open_limit_log(3));
  struct Case {
    int direction;
    const char* tail;
  } cases[] = {{1, "(V)"}, {2, "(U)"}, {3, "(D)"}, {0, "(A)"}, {-1, "(A)"}};
  std::string expected = "T03\n";
  out_write_limit_tool(3);
  int line = 20;
  for (const Case& c : cases) {
    const double p[3] = {1.5, -2, 0.25};
    out_write_limit_line(line, p, 12.75, c.direction);
    expected += plat_format("%d:X1.500000Y-2.000000Z0.250000:12.750000%s\n", line, c.tail);
    ++line;
  }
  EXPECT_EQ(5, limit_log.lines);
  EXPECT_EQ(1, out_close_limit_log());
  EXPECT_EQ(expected, read_text(LIMIT_LOG_P_NAME));
  // The mode stays for the run end's decision which log to show.
  EXPECT_EQ(1, limit_log.mode);
  EXPECT_EQ(5, limit_log.lines);
  EXPECT_FALSE(out_limit_log_open());
}

TEST_F(LimitLogTest, ALogThatCannotBeWrittenIsReportedAndLeavesNoFile) {
  write_text(LIMIT_LOG_SP_NAME, "an earlier run\n");
  ASSERT_EQ(1, out_open_limit_log(4));
  plat_fault_set(PLAT_FAULT_DISK_FULL, 1);
  const double p[3] = {0, 0, 0};
  out_write_limit_line(1, p, 1, 1);
  EXPECT_EQ(0, out_close_limit_log());
  EXPECT_EQ("an earlier run\n", read_text(LIMIT_LOG_SP_NAME));
  // Nothing was written through the failed log; no temporary file stays.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(1, files);
}

TEST_F(LimitLogTest, AnOpenThatFailsLeavesTheLogClosed) {
  plat_fault_set(PLAT_FAULT_OPEN, 1);
  EXPECT_EQ(0, out_open_limit_log(3));
  EXPECT_FALSE(out_limit_log_open());
  const double p[3] = {0, 0, 0};
  out_write_limit_line(1, p, 1, 1);  // dropped, no crash
  EXPECT_EQ(0, out_close_limit_log());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
