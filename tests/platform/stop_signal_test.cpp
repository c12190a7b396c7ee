// The stop signals only record the request; the same signal repeated at once
// (timeout(1) sends it to the program and to its process group) is the same
// request and does not end the process. The replacing output stream leaves
// the file as it was until its commit, and removes its temporary on failure.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/system.h"

namespace {

void restore_default_handlers() {
  for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
}

TEST(StopSignal, EachSignalIsRecordedAndARepeatAtOnceIsTheSameRequest) {
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(plat_signal_name(s));
    plat_install_stop_signals();
    plat_clear_stop_signal();
    EXPECT_EQ(plat_stop_signal(), 0);
    ASSERT_EQ(raise(s), 0);
    EXPECT_EQ(plat_stop_signal(), s);
    ASSERT_EQ(raise(s), 0);  // still here: the process was not ended
    EXPECT_EQ(plat_stop_signal(), s);
  }
  plat_clear_stop_signal();
  restore_default_handlers();
  EXPECT_EQ(plat_signal_name(SIGTERM), "SIGTERM");
  EXPECT_EQ(plat_signal_name(SIGUSR1), "signal " + std::to_string(SIGUSR1));
}

TEST(StopSignal, AnIgnoredHangupStaysIgnored) {
  signal(SIGHUP, SIG_IGN);
  plat_install_stop_signals();
  plat_clear_stop_signal();
  ASSERT_EQ(raise(SIGHUP), 0);
  EXPECT_EQ(plat_stop_signal(), 0);
  plat_clear_stop_signal();
  restore_default_handlers();
}

class ReplacingStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("milvex-replacing-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    path = (dir / "out.txt").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string read(const std::string& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int entries() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++n;
    return n;
  }
  std::filesystem::path dir;
  std::string path;
};

TEST_F(ReplacingStreamTest, TheFileIsReplacedOnlyAtTheCommit) {
  std::ofstream(path) << "old\n";
  struct Case {
    bool append;
    const char* want;
  } cases[] = {{false, "new\n"}, {true, "old\nnew\n"}};
  for (const Case& c : cases) {
    std::ofstream(path) << "old\n";
    std::string tmp;
    FILE* f = plat_open_replacing_stream(path, c.append, &tmp);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(tmp, path);
    std::fputs("new\n", f);
    std::fflush(f);
    EXPECT_EQ(read(path), "old\n");  // nothing of the new content yet
    ASSERT_TRUE(plat_commit_replacing_stream(f, tmp, path));
    EXPECT_EQ(read(path), c.want);
    EXPECT_EQ(entries(), 1);  // no temporary left
  }
}

TEST_F(ReplacingStreamTest, ADiscardedOrFailedStreamLeavesTheFileAsItWas) {
  std::ofstream(path) << "old\n";
  std::string tmp;
  FILE* f = plat_open_replacing_stream(path, false, &tmp);
  ASSERT_NE(f, nullptr);
  std::fputs("partial", f);
  plat_discard_replacing_stream(f, tmp);
  EXPECT_EQ(read(path), "old\n");
  EXPECT_EQ(entries(), 1);
  // A rename that cannot be made (a folder holds the name) fails the commit.
  const std::string folder = (dir / "sub").string();
  std::filesystem::create_directories(dir / "sub" / "inside");
  f = plat_open_replacing_stream(folder, false, &tmp);
  ASSERT_NE(f, nullptr);
  std::fputs("text", f);
  EXPECT_FALSE(plat_commit_replacing_stream(f, tmp, folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(entries(), 2);  // out.txt and the folder, no temporary
}

// The stream is saved as every file is: the new file keeps the mode of the
// one it replaces, a missing folder is told from other failures, and a
// failure on the way (here the close) leaves the file as it was.
TEST_F(ReplacingStreamTest, TheStreamIsSavedAsEveryFileIs) {
  std::ofstream(path) << "old\n";
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  std::string tmp;
  FILE* f = plat_open_replacing_stream(path, true, &tmp);
  ASSERT_NE(f, nullptr);
  std::fputs("new\n", f);
  ASSERT_TRUE(plat_commit_replacing_stream(f, tmp, path));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(read(path), "old\nnew\n");

  int error = PLAT_OPEN_OK;
  EXPECT_EQ(plat_open_replacing_stream((dir / "none" / "out.txt").string(), false, &tmp, &error), nullptr);
  EXPECT_EQ(error, PLAT_OPEN_NO_FOLDER);
  EXPECT_TRUE(tmp.empty());

  f = plat_open_replacing_stream(path, false, &tmp, &error);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(error, PLAT_OPEN_OK);
  std::fputs("lost\n", f);
  plat_fault_set(PLAT_FAULT_CLOSE, 1);
  EXPECT_FALSE(plat_commit_replacing_stream(f, tmp, path));
  plat_fault_clear_all();
  EXPECT_EQ(read(path), "old\nnew\n");
  EXPECT_EQ(entries(), 1);
}

}  // namespace
