#include "app/services/shell.h"

#include <cstdlib>
#include <filesystem>

#include "app/plugins/editor.h"
#include "config/settings.h"
#include "config/startup_options.h"

#include "platform/headless/headless.h"
#include "tests/app/app_fixture.h"
#include "tests/test_util.h"

namespace {

using ShellTest = AppFixture;

TEST_F(ShellTest, RunLogLinePrefix) {
  struct Case {
    int y, mo, d, h, mi, s;
    const char* want;
  } cases[] = {
      {2024, 5, 1, 9, 3, 7, "2024/05/01 09:03:07："},
      {999, 12, 31, 23, 59, 59, "0999/12/31 23:59:59："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(app_run_log_prefix(c.y, c.mo, c.d, c.h, c.mi, c.s), c.want);
  }
}

TEST_F(ShellTest, RunLogIsAppendedInItsFolder) {
  TempDir dir;
  output_settings.log_dir = dir / "logs";  // created (one level) on first use
  PlatLocalTime t{2024, 5, 1, 9, 3, 7};
  plat_set_fixed_time(&t);
  ASSERT_NE(app_open_run_log(), nullptr);
  app_write_run_log("part.nc");
  app_add_to_run_log_line("", " - The NC data does not exist.");
  app_close_run_log();  // ends the line
  EXPECT_EQ(app_state.run_log, nullptr);
  app_log_line("second");
  EXPECT_EQ(read_text(dir / "logs/milvex.log"),
            "2024/05/01 09:03:07：part.nc - The NC data does not exist.\n2024/05/01 09:03:07：second\n");
  // Writing while closed does nothing.
  app_write_run_log("lost");
  EXPECT_EQ(read_text(dir / "logs/milvex.log").find("lost"), std::string::npos);
}

// A batch run keeps its program's line open for the alarm that may follow;
// a message written meanwhile gets a line of its own, and the alarm goes on
// a new dated line of the program.
TEST_F(ShellTest, AnOpenLineIsEndedBeforeTheNextMessage) {
  TempDir dir;
  output_settings.log_dir = dir.path();
  PlatLocalTime t{2026, 12, 24, 15, 33, 40};
  plat_set_fixed_time(&t);
  ASSERT_NE(app_open_run_log(), nullptr);
  app_write_run_log("box_sample.nc");
  app_log_line("Disk Over?: Write Error");
  app_add_to_run_log_line("box_sample.nc", "(4) - alarm");
  app_end_run_log_line();
  app_end_run_log_line();  // with no line open: an empty line
  app_close_run_log();
  plat_set_fixed_time(nullptr);
  EXPECT_EQ(read_text(dir / APP_RUN_LOG_NAME),
            "2026/12/24 15:33:40：box_sample.nc\n"
            "2026/12/24 15:33:40：Disk Over?: Write Error\n"
            "2026/12/24 15:33:40：box_sample.nc(4) - alarm\n"
            "\n");
}

// A failed job says on standard error what its step wrote to the run log
// since the driver's last mark, then its own reason; nothing twice.
TEST_F(ShellTest, AFailedJobEchoesItsLinesToStandardError) {
  TempDir dir;
  output_settings.log_dir = dir.path();
  app_log_line("before the mark");
  app_mark_run_log();
  app_log_line("w.DMF - The Work data does not exist.");
  app_log_notice_line("Disk Over?: Write Error");  // a notice is on standard error already
  testing::internal::CaptureStderr();
  app_fail_job("");
  app_fail_job("the reason");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "milvex: w.DMF - The Work data does not exist.\nmilvex: the reason\n");
  EXPECT_EQ(startup_options.job_failed, 1);
  startup_options.job_failed = 0;
}

// A warning is a run-log line and standard error at once, each time it is
// written (an alarm that comes twice is said twice), and no failed job later
// says it again.
TEST_F(ShellTest, AWarningGoesToTheRunLogAndStandardErrorEachTime) {
  TempDir dir;
  output_settings.log_dir = dir.path();
  PlatLocalTime t{2026, 12, 24, 15, 33, 40};
  plat_set_fixed_time(&t);
  app_mark_run_log();
  testing::internal::CaptureStderr();
  app_log_warning_line("part.nc - alarm");
  app_log_warning_line("part.nc - alarm");
  app_fail_job("");
  const std::string err = testing::internal::GetCapturedStderr();
  plat_set_fixed_time(nullptr);
  EXPECT_EQ(err, "milvex: part.nc - alarm\nmilvex: part.nc - alarm\n");
  EXPECT_EQ(read_text(dir / APP_RUN_LOG_NAME),
            "2026/12/24 15:33:40：part.nc - alarm\n2026/12/24 15:33:40：part.nc - alarm\n");
  startup_options.job_failed = 0;
}

TEST_F(ShellTest, OutputFileCreatesOneFolderLevelOnly) {
  TempDir dir;
  FILE* f = app_open_output_file(0, dir / "new/out.txt", dir / "new", 1);
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_TRUE(headless_record.message_boxes.empty());
  // Two missing levels: not created, and the message names the path and
  // says that the folder is missing.
  EXPECT_EQ(app_open_output_file(0, dir / "a/b/out.txt", dir / "a/b", 1), nullptr);
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].text, "フォルダーが存在しません");
  EXPECT_EQ(headless_record.message_boxes[0].caption, dir / "a/b/out.txt");
  // Without the flag: no message.
  EXPECT_EQ(app_open_output_file(1, dir / "a/b/out.txt", "", 0), nullptr);
  EXPECT_EQ(headless_record.message_boxes.size(), 1u);
}

TEST_F(ShellTest, OutputFileAppendOrTruncate) {
  TempDir dir;
  write_text(dir / "o.txt", "old\n");
  FILE* f = app_open_output_file(1, dir / "o.txt", "", 0);
  fputs("more\n", f);
  fclose(f);
  EXPECT_EQ(read_text(dir / "o.txt"), "old\nmore\n");
  f = app_open_output_file(0, dir / "o.txt", "", 0);
  fclose(f);
  EXPECT_EQ(read_text(dir / "o.txt"), "");
}

TEST_F(ShellTest, PathSplitting) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* name_ext;
  } cases[] = {
      {"C:\\a\\b.nc", "C:/a/", "b", "b.nc"},
      {"/x/y/part.tar.nc", "/x/y/", "part.tar", "part.tar.nc"},
      {"bare", "", "bare", "bare"},
      {"/x/", "/x/", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(app_get_directory(c.path), c.dir);
    EXPECT_EQ(app_get_file_name(c.path, 0), c.name);
    EXPECT_EQ(app_get_file_name(c.path, 1), c.name_ext);
  }
}

TEST_F(ShellTest, LastCharSkipsDoubleByteTrailBytes) {
  // CP932 "表" is 0x95 0x5C: its trail byte is a backslash.
  std::string sjis = "C:\\\x95\x5C.nc";
  EXPECT_EQ(app_find_last_char(sjis, '\\'), 2);
  EXPECT_EQ(app_find_last_char("a/b/c", '/'), 3);
  EXPECT_EQ(app_find_last_char("表/x", '/'), 3);  // UTF-8
  EXPECT_EQ(app_find_last_char("none", '/'), -1);
}

TEST_F(ShellTest, FormatStringIsBounded) {
  char buf[8];
  EXPECT_EQ(app_format_string(buf, sizeof(buf), "%5.1f%c", 12.25, '%'), 6);
  EXPECT_STREQ(buf, " 12.2%");
  EXPECT_EQ(app_format_string(buf, sizeof(buf), "%s", "日本語"), 6);  // never half a character
  EXPECT_STREQ(buf, "日本");
}

TEST_F(ShellTest, MouseInRectIncludesLeftAndTopEdgesOnly) {
  auto at = [](int x, int y) {
    PlatMessage m;
    m.message = PLAT_WM_MOUSEMOVE;
    m.x = x;
    m.y = y;
    plat_input_message(m);
  };
  struct Case {
    int x, y, in;
  } cases[] = {{10, 20, 1}, {29, 39, 1}, {30, 25, 0}, {15, 40, 0}, {9, 25, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 100 + c.y);
    at(c.x, c.y);
    EXPECT_EQ(app_is_mouse_in_rect(10, 20, 30, 40), c.in);
  }
}

TEST_F(ShellTest, LongPathAndShortcutsLeaveNamesUnchanged) {
  TempDir dir;
  write_text(dir / "x.nc", "");
  ScopedCwd cwd(dir.path());
  std::string out;
  EXPECT_EQ(app_resolve_long_path("x.nc", &out, 256), 1);
  EXPECT_EQ(out, "x.nc");
  EXPECT_EQ(app_resolve_long_path("missing.nc", &out, 256), 0);
  EXPECT_EQ(app_resolve_long_path("x.nc", &out, 4), 0);  // does not fit
  std::string link = "a.lnk";
  int len = 0;
  app_resolve_shell_link(&link, &len);
  EXPECT_EQ(link, "a.lnk");
  EXPECT_EQ(len, 5);
}

TEST_F(ShellTest, NoProgramIsStartedInAutomaticMode) {
  app_state.automatic_mode = 1;
  EXPECT_FALSE(app_shell_open("/tmp/x.txt"));
  app_state.automatic_mode = 0;
  plat_set_spawn_allowed(false);
  EXPECT_FALSE(app_shell_open("/tmp/x.txt"));
}

// A viewer or editor that cannot be started: one box names the program and
// the file, in the interface's language; automatic mode and a started
// program show none.
TEST_F(ShellTest, AProgramThatCannotBeStartedIsSaidSo) {
  TempDir bin;
  write_text(bin / "xdg-open", "#!/bin/sh\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const char* old = getenv("PATH");
  const std::string saved = old ? old : "";
  struct Case {
    std::string path;
    int english, automatic;
    bool started;
    const char* box;  // "" none
  } cases[] = {
      {bin / "none", 1, 0, false, "could not start xdg-open for /tmp/x.txt"},
      {bin / "none", 0, 0, false, "xdg-open を起動できませんでした: /tmp/x.txt"},
      {bin / "none", 1, 1, false, ""},
      {bin.path(), 1, 0, true, ""},
  };
  plat_set_spawn_allowed(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.english ? " en" : " ja") + (c.automatic ? " automatic" : ""));
    headless_record.message_boxes.clear();
    app_state.english_ui = c.english;
    app_state.automatic_mode = c.automatic;
    setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(app_shell_open("/tmp/x.txt"), c.started);
    if (*c.box) {
      ASSERT_EQ(headless_record.message_boxes.size(), 1u);
      EXPECT_EQ(headless_record.message_boxes[0].text, c.box);
    } else {
      EXPECT_TRUE(headless_record.message_boxes.empty());
    }
  }
  // An editor the same way, named as the settings name it.
  headless_record.message_boxes.clear();
  setenv("PATH", (bin / "none").c_str(), 1);
  EXPECT_EQ(editor_open_file(0, "no-editor", "/tmp/milvex.ini"), 0);
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].text, "could not start no-editor for /tmp/milvex.ini");
  // A burst (the files a run shows at its end) says its failures in one box
  // when it ends, a line per program with its files, each file once; a burst
  // with one failure reads as a single start does.
  headless_record.message_boxes.clear();
  app_begin_start_burst();
  app_begin_start_burst();  // nested: only the outermost end shows the box
  EXPECT_FALSE(app_shell_open("/tmp/a.txt"));
  EXPECT_EQ(editor_open_file(0, "no-editor", "/tmp/milvex.ini"), 0);
  EXPECT_FALSE(app_shell_open("/tmp/b.txt"));
  EXPECT_FALSE(app_shell_open("/tmp/a.txt"));
  app_end_start_burst();
  EXPECT_TRUE(headless_record.message_boxes.empty());
  app_end_start_burst();
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].text,
            "could not start xdg-open for /tmp/a.txt, /tmp/b.txt\ncould not start no-editor for /tmp/milvex.ini");
  headless_record.message_boxes.clear();
  app_begin_start_burst();
  EXPECT_FALSE(app_shell_open("/tmp/x.txt"));
  app_end_start_burst();
  app_end_start_burst();  // an end without a burst shows nothing
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].text, "could not start xdg-open for /tmp/x.txt");
  setenv("PATH", saved.c_str(), 1);
  plat_set_spawn_allowed(false);
  app_state.automatic_mode = 0;
}

TEST_F(ShellTest, CompositionOnlyForModernCodes) {
  struct Case {
    int code, has;
  } cases[] = {{25, 0}, {40, 1}, {75, 1}, {175, 1}, {275, 1}, {124, 0}, {30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    app_system_info.os_code = c.code;
    int has = -1, on = -1;
    app_query_dwm_composition(&has, &on);
    EXPECT_EQ(has, c.has);
    EXPECT_EQ(on, c.has);
  }
}

}  // namespace
