// Helpers shared by the unit tests: a fresh temporary folder per test, file
// writing/reading in one call, a bound on a call that might never return.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "milvex-test-XXXXXX").string();
    char* p = mkdtemp(tmpl.data());
    path_ = p ? p : "";
    path_ += "/";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

inline std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Runs the current test's body from another folder and returns on destruction.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCwd() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// Path of the third-party test data, or "" when the folder is absent.
inline std::string testdata_dir() {
#ifdef MILVEX_TESTDATA_DIR
  if (std::filesystem::is_directory(MILVEX_TESTDATA_DIR)) return std::string(MILVEX_TESTDATA_DIR) + "/";
#endif
  return "";
}

// How much slower the code runs under the address or thread checker: a run
// bounded at a minute in the plain build may take three or four there (a
// point list through huge points: 15 s plain, 55 s with the address checker).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSanitizerSlowdown = 4;
#else
constexpr int kSanitizerSlowdown = 1;
#endif

// Runs `body` on a thread and waits at most `seconds` for it (times
// kSanitizerSlowdown). A body that has not returned by then is a hang inside
// one call, which no step limit can catch: the test program reports the test
// by name and ends at once, so the hang fails the test instead of holding up
// the whole run.
template <typename Body>
void run_within_seconds(int seconds, const char* what, Body body) {
  seconds *= kSanitizerSlowdown;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread worker([&] {
    body();
    std::lock_guard<std::mutex> lock(m);
    done = true;
    cv.notify_one();
  });
  std::unique_lock<std::mutex> lock(m);
  if (!cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; })) {
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "HANG: %s.%s: %s did not end within %d s\n", t ? t->test_suite_name() : "?",
                 t ? t->name() : "?", what, seconds);
    std::fflush(stderr);
    std::_Exit(3);
  }
  lock.unlock();
  worker.join();
}
