// The memory limit of the process's control group, from the mount table and
// the group list as the kernel writes them, with the limit files in a folder
// that stands in for /sys/fs/cgroup: v2 and v1 hierarchies, limits set on a
// parent, "max", a group path outside the mount's root (a container), and
// nothing mounted. The usable memory is the smaller of it and the physical
// memory. Large buffers come zeroed and aligned for huge pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/shm.h"
#include "platform/system.h"
#include "tests/test_util.h"

namespace {

// Writes `value` into <root>/<group>/<file>, making the folders.
void put_limit(const TempDir& dir, const std::string& group, const char* file, const std::string& value) {
  const std::string folder = dir / group;
  std::filesystem::create_directories(folder);
  write_text(folder + "/" + file, value);
}

}  // namespace

TEST(CgroupMemoryLimit, TheSmallestLimitOnTheWayToTheRoot) {
  TempDir sys;
  const std::string v2 = sys / "unified", v1 = sys / "memory";
  std::filesystem::create_directories(v2);
  std::filesystem::create_directories(v1);
  // v2: the job's group has none, its parent 2 GiB, the root "max".
  put_limit(sys, "unified", "memory.max", "max\n");
  put_limit(sys, "unified/batch", "memory.max", "2147483648\n");
  put_limit(sys, "unified/batch/job1", "memory.max", "max\n");
  // v1: the group's own limit of 1.5 GiB; no limit shows as a huge number.
  put_limit(sys, "memory", "memory.limit_in_bytes", "9223372036854771712\n");
  put_limit(sys, "memory/docker/abc", "memory.limit_in_bytes", "1610612736\n");
  const std::string mount_v2 = "30 25 0:26 / " + v2 + " rw,nosuid shared:9 - cgroup2 cgroup2 rw\n";
  const std::string mount_v1 = "31 25 0:27 / " + v1 + " rw,relatime - cgroup cgroup rw,memory\n";
  const std::string mount_v1_in_container =
      "31 25 0:27 /docker/abc " + v1 + "/docker/abc rw,relatime - cgroup cgroup rw,memory\n";
  const std::string other = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
  struct Case {
    const char* what;
    std::string mountinfo, cgroups;
    uint64_t want;
  } const cases[] = {
      {"v2, the parent's limit", other + mount_v2, "0::/batch/job1\n", 2147483648u},
      {"v2, a group without a limit anywhere", other + mount_v2, "0::/\n", 0},
      {"v1, the group's own limit", other + mount_v1, "4:memory:/docker/abc\n0::/\n", 1610612736u},
      {"v1 in a container: the group is the mount's root", other + mount_v1_in_container,
       "4:memory:/docker/abc\n", 1610612736u},
      {"both hierarchies: the smaller", other + mount_v2 + mount_v1, "4:memory:/docker/abc\n0::/batch/job1\n",
       1610612736u},
      {"v1 without a limit: the huge number", other + mount_v1, "4:memory:/\n", 9223372036854771712u},
      {"a hierarchy without the memory controller", other + "31 25 0:27 / " + v1 + " rw - cgroup cgroup rw,cpu\n",
       "4:cpu:/docker/abc\n", 0},
      {"no control groups mounted", other, "0::/batch/job1\n", 0},
      {"empty texts", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat_cgroup_memory_limit(c.mountinfo, c.cgroups), c.want);
  }
}

TEST(CgroupMemoryLimit, UsableMemoryIsAtMostThePhysicalMemory) {
  const uint64_t physical = plat_physical_memory_bytes();
  const uint64_t usable = plat_usable_memory_bytes();
  if (physical == 0) GTEST_SKIP() << "the physical memory is not known here";
  EXPECT_GT(usable, 0u);
  EXPECT_LE(usable, physical);
}

// Large buffers: zeroed, writable to their last byte; those from 1 MB on start
// on a 2 MB boundary (huge pages) except under AddressSanitizer, which keeps
// them on its heap; small ones and nullptr go back as well.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLargeOnHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLargeOnHeap = true;
#else
constexpr bool kLargeOnHeap = false;
#endif
#else
constexpr bool kLargeOnHeap = false;
#endif

TEST(LargeBuffers, ZeroedAlignedAndReleased) {
  const size_t sizes[] = {1, 4096, (size_t(1) << 20) - 1, size_t(1) << 20, (size_t(5) << 20) + 3, size_t(40) << 20};
  for (size_t n : sizes) {
    SCOPED_TRACE(n);
    auto* p = static_cast<unsigned char*>(plat_alloc_large(n));
    ASSERT_NE(p, nullptr);
    if (n >= (size_t(1) << 20) && !kLargeOnHeap) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (size_t(2) << 20), 0u);
    }
    for (size_t i = 0; i < n; i += 4093) ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(p[n - 1], 0);
    p[0] = 1;
    p[n - 1] = 2;
    plat_free_large(p);
  }
  EXPECT_EQ(plat_alloc_large(0), nullptr);
  EXPECT_EQ(plat_alloc_large(SIZE_MAX), nullptr);
  plat_free_large(nullptr);
}

TEST(LargeBuffers, HugePageModes) {
  struct Case {
    const char* text;
    bool huge;
  } cases[] = {{"always [madvise] never\n", true}, {"[always] madvise never\n", true},
               {"always madvise [never]\n", false}, {"", false}, {"madvise", false}};
  for (const Case& c : cases) EXPECT_EQ(plat_huge_pages_enabled(c.text), c.huge) << c.text;
  if (kLargeOnHeap) {
    EXPECT_FALSE(plat_large_pages_huge());
  }
}

// The large copy leaves exactly what memcpy leaves, also where it hands zero
// pieces back instead of writing them: sources that are all zero, zero but
// for one byte at the start or end of a 2 MB piece or at the very end, or
// full of data; onto a destination that held other bytes, which past n stay
// as they were; a destination that is mapped (on the heap under
// AddressSanitizer) or not the start of a buffer.
TEST(LargeBuffers, CopyEqualsMemcpy) {
  const size_t mb = size_t(1) << 20;
  enum Source { ZERO, LAST_OF_SECOND_PIECE, FIRST_BYTE, LAST_BYTE, DATA };
  struct Case {
    size_t n;
    Source source;
    int dst_offset;  // bytes into the destination buffer
  } cases[] = {{5 * mb + 3, ZERO, 0},       {4 * mb, ZERO, 0},      {mb + mb / 2, ZERO, 0},
               {5 * mb + 3, LAST_OF_SECOND_PIECE, 0}, {6 * mb, FIRST_BYTE, 0}, {6 * mb, DATA, 0},
               {5 * mb + 3, ZERO, 1},       {5 * mb + 3, LAST_BYTE, 0}, {4 * mb + 8192, LAST_BYTE, 0},
               {4 * mb + 8192, ZERO, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " source " << c.source << " offset " << c.dst_offset);
    const size_t capacity = c.n + 3 * mb;
    auto* src = static_cast<unsigned char*>(plat_alloc_large(c.n));
    auto* dst = static_cast<unsigned char*>(plat_alloc_large(capacity));
    ASSERT_TRUE(src && dst);
    if (c.source == LAST_OF_SECOND_PIECE) src[4 * mb - 1] = 7;
    if (c.source == FIRST_BYTE) src[0] = 9;
    if (c.source == LAST_BYTE) src[c.n - 1] = 5;
    if (c.source == DATA)
      for (size_t i = 0; i < c.n; ++i) src[i] = static_cast<unsigned char>(i * 31 + 1);
    std::memset(dst, 0xAB, capacity);
    plat_copy_large(dst + c.dst_offset, src, c.n);
    for (int k = 0; k < c.dst_offset; ++k) ASSERT_EQ(dst[k], 0xAB);
    ASSERT_EQ(std::memcmp(dst + c.dst_offset, src, c.n), 0);
    for (size_t i = c.dst_offset + c.n; i < capacity; ++i) ASSERT_EQ(dst[i], 0xAB) << i;
    plat_free_large(src);
    plat_free_large(dst);
  }
}
