// The controller file keeps its name through a write-back: a kill at any
// moment leaves the old or the new file under it (never only ".bak" and
// ".new"), the next write-back leaves just the file and its backup, the file
// keeps its mode, and a controller file that is a symbolic link stays one
// while the file it names gets the new lines.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "tests/config/controller_test_util.h"

namespace {

namespace fs = std::filesystem;

class ControllerWritebackSafety : public ControllerFileTest {
 protected:
  // Many lines, so that a write takes long enough to be killed inside.
  static std::string big_file() {
    std::string text = "PRODUCT = FANUC\nTOOL OFFSET MEMORY = C\n";
    for (int i = 1; i < 999; ++i) text += "; comment line " + std::to_string(i) + " of the controller file\n";
    for (int n = 1; n < 999; ++n) text += "MEMORY H" + std::to_string(n) + "= 100.000000,0.000000\n";
    return text;
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ControllerWritebackSafety, AKilledWriteBackLeavesAControllerFile) {
  read_ctl(big_file());
  // The first write-back brings every line into the system's own form; the
  // later ones only change digits, so every whole version has this size.
  ASSERT_EQ(cfg_writeback_offset_memory(1), 1);
  const std::string original = read_text(path_);
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) {
        for (int n = 1; n < 999; ++n) offset_memory.h_geometry[n] = static_cast<float>(100 + i % 7);
        cfg_writeback_offset_memory(1);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(rng)));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // The file is there and whole: it reads back with every H entry set.
    ASSERT_TRUE(fs::is_regular_file(path_)) << "round " << round;
    std::string text = read_text(path_);
    ASSERT_EQ(text.size(), original.size()) << "round " << round;
    cfg_read_ctl();
    ASSERT_EQ(definition_files.ctl.state, DEF_LOADED);
    for (int n = 1; n < 999; ++n) ASSERT_GE(offset_memory.h_geometry[n], 100.0f) << "H" << n;
  }
  offset_memory.h_geometry[5] = 42;
  ASSERT_EQ(cfg_writeback_offset_memory(1), 1);
  EXPECT_EQ(files(), (std::vector<std::string>{"test.ctl", "test.ctl.bak"}));
}

// Two instances on one controller file write back at the same time: each
// writes its own temporary, so every write-back of both succeeds, and the
// file is always one of the whole versions.
TEST_F(ControllerWritebackSafety, TwoInstancesWritingBackAtOnceBothSucceed) {
  read_ctl(big_file());
  ASSERT_EQ(cfg_writeback_offset_memory(1), 1);
  const size_t size = read_text(path_).size();
  constexpr int kRounds = 60;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int failed = 0;
    for (int i = 0; i < kRounds; ++i) {
      offset_memory.h_geometry[1] = static_cast<float>(101 + i % 7);
      failed += cfg_writeback_offset_memory(1) == 1 ? 0 : 1;
    }
    _exit(failed == 0 ? 0 : 1);
  }
  int failed = 0;
  for (int i = 0; i < kRounds; ++i) {
    offset_memory.h_geometry[2] = static_cast<float>(101 + i % 7);
    failed += cfg_writeback_offset_memory(1) == 1 ? 0 : 1;
    EXPECT_EQ(read_text(path_).size(), size);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other instance failed a write-back";
  EXPECT_EQ(files(), (std::vector<std::string>{"test.ctl", "test.ctl.bak"}));
}

TEST_F(ControllerWritebackSafety, TheFileKeepsItsMode) {
  read_ctl("MEMORY D01= 1.000000,0.000000\n");
  ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
  offset_memory.d_geometry[1] = 2;
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat((path_ + ".bak").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(ControllerWritebackSafety, ALinkStaysALinkAndItsFileIsWritten) {
  fs::create_directory(dir_ / "shared");
  const std::string real = dir_ / "shared/machine1.ctl";
  write_text(real, "MEMORY D01= 1.000000,0.000000\n");
  fs::create_symlink("shared/machine1.ctl", path_);
  cfg_read_ctl();
  ASSERT_EQ(definition_files.ctl.state, DEF_LOADED);
  offset_memory.d_geometry[1] = 3;
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(read_text(real), "MEMORY D01= 3.000000,0.000000\n");
  EXPECT_EQ(read_text(real + ".bak"), "MEMORY D01= 1.000000,0.000000\n");
  // The watcher sees no change of its own write.
  PlatFileTime t = 0;
  ASSERT_TRUE(plat_file_time(path_, &t));
  EXPECT_EQ(definition_files.ctl.file_time, t);
}

}  // namespace
