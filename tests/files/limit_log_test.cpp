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
    EXPECT_FALSE(out_limit_log_open());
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
    out_write_limit_line(3, line, p, 12.75, c.direction);
    expected += plat_format("%d:X1.500000Y-2.000000Z0.250000:12.750000%s\n", line, c.tail);
    ++line;
  }
  EXPECT_EQ(5, limit_log.lines[0]);
  EXPECT_EQ(1, out_close_limit_log());
  EXPECT_EQ(expected, read_text(LIMIT_LOG_P_NAME));
  // The mode stays for the run end's decision which log to show.
  EXPECT_EQ(1, limit_log.mode);
  EXPECT_EQ(5, limit_log.lines[0]);
  EXPECT_FALSE(out_limit_log_open());
}

// A LIMIT P tool and a LIMITS P tool in one run: each kind's lines go to its
// own log, and a log opened again in the run keeps what it has.
TEST_F(LimitLogTest, EachKindWritesItsOwnLog) {
  const double p[3] = {1, 2, 3};
  ASSERT_EQ(1, out_open_limit_log(3));
  out_write_limit_tool(3);
  out_write_limit_line(3, 10, p, 6, 1);
  ASSERT_EQ(1, out_open_limit_log(4));
  EXPECT_EQ(2, limit_log.mode);
  out_write_limit_tool(4);
  out_write_limit_line(4, 20, p, 3, 2);
  out_write_limit_line(4, 21, p, 3, 2);
  ASSERT_EQ(1, out_open_limit_log(3));
  out_write_limit_tool(3);
  out_write_limit_line(3, 30, p, 7, 3);
  out_write_limit_line(1, 40, p, 9, 0);  // a tool without a P limit has no log
  EXPECT_EQ(2, limit_log.lines[0]);
  EXPECT_EQ(2, limit_log.lines[1]);
  EXPECT_EQ(1, out_close_limit_log());
  EXPECT_EQ(
      "T03\n10:X1.000000Y2.000000Z3.000000:6.000000(V)\nT03\n30:X1.000000Y2.000000Z3.000000:7.000000(D)\n",
      read_text(LIMIT_LOG_P_NAME));
  EXPECT_EQ(
      "T04\n20:X1.000000Y2.000000Z3.000000:3.000000(U)\n21:X1.000000Y2.000000Z3.000000:3.000000(U)\n",
      read_text(LIMIT_LOG_SP_NAME));
}

TEST_F(LimitLogTest, ALogThatCannotBeWrittenIsReportedAndLeavesNoFile) {
  write_text(LIMIT_LOG_SP_NAME, "an earlier run\n");
  ASSERT_EQ(1, out_open_limit_log(4));
  plat_fault_set(PLAT_FAULT_DISK_FULL, 1);
  const double p[3] = {0, 0, 0};
  out_write_limit_line(4, 1, p, 1, 1);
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
  out_write_limit_line(3, 1, p, 1, 1);  // dropped, no crash
  EXPECT_EQ(0, out_close_limit_log());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
