// Objects that this process publishes in shared memory do not outlive it: an
// object still open at exit has its name removed then; one that a killed
// owner left is removed by the next start; a live owner's name is not taken.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
