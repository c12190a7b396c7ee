// Objects that this process publishes in shared memory do not outlive it: an
// object still open at exit has its name removed then.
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

// An object that another process has created under the name since stays.
TEST(ShmExit, ANameTakenOverByAnotherProcessStays) {
  const std::string name = "milvex-exit-other-" + std::to_string(getpid());
  int to_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlatShm a;
    if (!plat_shm_create(name, 4096, &a)) _exit(2);
    char go;
    if (read(to_child[0], &go, 1) != 1) _exit(4);  // the parent has replaced the object
    exit(0);
  }
  // Wait until the child's object is there, then replace it.
  for (int i = 0; i < 500 && !object_exists(name); ++i) usleep(2000);
  PlatShm mine;
  ASSERT_EQ(plat_shm_create(name, 2048, &mine), 1);
  ASSERT_EQ(write(to_child[1], "x", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(object_exists(name));
  plat_shm_close(&mine);
  EXPECT_FALSE(object_exists(name));
  close(to_child[0]);
  close(to_child[1]);
}

}  // namespace
