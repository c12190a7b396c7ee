// Objects that this process publishes in shared memory do not outlive it: an
// object still open at exit has its name removed then; one that a killed
// owner left is removed by the next start; a live owner's name is not taken.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shm.h"

namespace {

bool object_exists(const std::string& name) {
  int fd = shm_open(plat_shm_system_name(name).c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(ShmExit, ObjectsStillOpenAtExitAreRemoved) {
  const std::string name = "milvex-exit-test-" + std::to_string(getpid());
  struct Case {
    const char* what;
    bool close_first;
  } cases[] = {{"left open", false}, {"closed before", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PlatShm a, b;
      if (!plat_shm_create(name + "_TOP", 4096, &a) || !plat_shm_create(name + "_TOPC", 1024, &b)) _exit(2);
      if (c.close_first) plat_shm_close(&a);
      exit(object_exists(name + "_TOPC") ? 0 : 3);  // exit, not _exit: the process ends normally
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(object_exists(name + "_TOP"));
    EXPECT_FALSE(object_exists(name + "_TOPC"));
  }
  plat_shm_unlink(name + "_TOP");
  plat_shm_unlink(name + "_TOPC");
}

// A name that a live process holds is not taken over: another create of it
// fails (the caller keeps its layers private) and the holder's object stays
// until the holder ends; the holder's end removes it.
TEST(ShmExit, ANameThatALiveProcessHoldsIsNotTakenOver) {
  const std::string name = "milvex-exit-other-" + std::to_string(getpid());
  int to_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(to_child[1]);
    PlatShm a;
    if (!plat_shm_create(name, 4096, &a)) _exit(2);
    char go;
    if (read(to_child[0], &go, 1) != 1) _exit(4);  // the parent has tried the name
    exit(0);
  }
  close(to_child[0]);
  for (int i = 0; i < 500 && !object_exists(name); ++i) usleep(2000);
  ASSERT_TRUE(object_exists(name));
  PlatShm mine;
  EXPECT_EQ(plat_shm_in_use(name), 1);
  EXPECT_EQ(plat_shm_remove_stale(name), 0);
  EXPECT_EQ(plat_shm_create(name, 2048, &mine), 0);
  EXPECT_TRUE(object_exists(name));
  EXPECT_EQ(write(to_child[1], "x", 1), 1);
  close(to_child[1]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(object_exists(name));
  EXPECT_EQ(plat_shm_in_use(name), 0);
}

// An object that its owner left behind (killed: no exit handler ran) is
// stale: nobody holds it, so a start removes it and a create replaces it.
TEST(ShmExit, AnObjectLeftByAKilledOwnerIsRemoved) {
  const std::string name = "milvex-exit-killed-" + std::to_string(getpid());
  fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlatShm a;
    if (!plat_shm_create(name, 4096, &a)) _exit(2);
    _exit(0);  // no exit handlers: the object stays, unlocked
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(object_exists(name));
  EXPECT_EQ(plat_shm_in_use(name), 0);
  EXPECT_EQ(plat_shm_remove_stale(name), 1);
  EXPECT_FALSE(object_exists(name));
  // Left again, then replaced by a create.
  child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlatShm a;
    _exit(plat_shm_create(name, 4096, &a) ? 0 : 2);
  }
  waitpid(child, &status, 0);
  ASSERT_TRUE(object_exists(name));
  PlatShm mine;
  ASSERT_EQ(plat_shm_create(name, 2048, &mine), 1);
  EXPECT_EQ(mine.size, 2048u);
  plat_shm_close(&mine);
  EXPECT_FALSE(object_exists(name));
}

// Starts at the same moment race for a name, each looking for a dead
// owner's object first as the program's start does: one gets the name, every
// other is told that it is in use (its layers stay private), none fails as
// if memory were short, and no start's look removes the winner's object.
TEST(ShmExit, StartsAtTheSameMomentGetTheNameOnceAndTheOthersFindItInUse) {
  const std::string name = "milvex-exit-race-" + std::to_string(getpid());
  constexpr int kStarts = 6;
  constexpr int kRounds = 100;
  struct Report {
    pid_t pid;
    char kind;  // 'C' created, 'U' told in use, 'F' failed otherwise
  };
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int go[2], results[2], hold[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(hold), 0);
    fflush(nullptr);
    std::vector<pid_t> children;
    for (int i = 0; i < kStarts; ++i) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(go[1]);
        close(results[0]);
        close(hold[1]);
        char c;
        if (read(go[0], &c, 1) != 0) _exit(4);  // all go when the parent closes its end
        plat_shm_remove_stale(name);
        PlatShm shm;
        bool in_use = false;
        Report r{getpid(), 'F'};
        if (plat_shm_create(name, 4096, &shm, &in_use)) {
          r.kind = 'C';
          std::memcpy(shm.base, &r.pid, sizeof r.pid);
        } else if (in_use) {
          r.kind = 'U';
        }
        if (write(results[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(5);
        if (read(hold[0], &c, 1) != 0) _exit(6);  // alive until the parent has looked
        exit(0);
      }
      children.push_back(child);
    }
    close(go[0]);
    close(results[1]);
    close(hold[0]);
    close(go[1]);
    int created = 0, told = 0, failed = 0;
    pid_t winner = 0;
    for (int i = 0; i < kStarts; ++i) {
      Report r{};
      ASSERT_EQ(read(results[0], &r, sizeof r), static_cast<ssize_t>(sizeof r));
      if (r.kind == 'C') ++created, winner = r.pid;
      if (r.kind == 'U') ++told;
      if (r.kind == 'F') ++failed;
    }
    // The object under the name is the winner's.
    pid_t in_object = 0;
    const int fd = shm_open(plat_shm_system_name(name).c_str(), O_RDONLY, 0);
    if (fd >= 0) {
      void* base = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
      if (base != MAP_FAILED) std::memcpy(&in_object, base, sizeof in_object), munmap(base, 4096);
      close(fd);
    }
    close(hold[1]);
    close(results[0]);
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(told, kStarts - 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(in_object, winner);
    EXPECT_FALSE(object_exists(name));
    if (HasFailure()) break;
  }
  plat_shm_unlink(name);
}

// An object of another user is never this user's to remove or replace, even
// for a user who could (root).
TEST(ShmExit, AnotherUsersObjectIsInUse) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make an object of another user";
  const std::string name = "milvex-exit-user-" + std::to_string(getpid());
  const std::string sys = plat_shm_system_name(name);
  const int fd = shm_open(sys.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchown(fd, 65534, 65534), 0);
  close(fd);
  PlatShm mine;
  EXPECT_EQ(plat_shm_in_use(name), 1);
  EXPECT_EQ(plat_shm_remove_stale(name), 0);
  EXPECT_EQ(plat_shm_create(name, 2048, &mine), 0);
  EXPECT_TRUE(object_exists(name));
  shm_unlink(sys.c_str());
}

}  // namespace
