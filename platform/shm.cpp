#include "platform/shm.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool failing = false;
}

std::string plat_shm_system_name(const std::string& name) {
  std::string out = "/";
  for (unsigned char c : name) {
    if (out.size() > 200) break;
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-';
    out += ok ? static_cast<char>(c) : '_';
  }
  // "/." and "/.." are not valid object names.
  if (out == "/" || out == "/." || out == "/..") out += "_";
  return out;
}

int plat_shm_create(const std::string& name, size_t size, PlatShm* shm) {
  *shm = PlatShm{};
  if (failing || size == 0) return 0;
  std::string sys = plat_shm_system_name(name);
  shm_unlink(sys.c_str());  // a left-over object of an earlier run must not be reused
  int fd = shm_open(sys.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  struct stat st {};
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 || fstat(fd, &st) != 0 ||
      static_cast<uint64_t>(st.st_size) != size) {
    close(fd);
    shm_unlink(sys.c_str());
    return 0;
  }
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    close(fd);
    shm_unlink(sys.c_str());
    return 0;
  }
  shm->fd = fd;
  shm->base = base;
  shm->size = size;
  shm->system_name = sys;
  shm->owner = 1;
  return 1;
}

int plat_shm_open(const std::string& name, size_t size, PlatShm* shm) {
  *shm = PlatShm{};
  if (failing || size == 0) return 0;
  std::string sys = plat_shm_system_name(name);
  int fd = shm_open(sys.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  struct stat st {};
  if (fstat(fd, &st) != 0 ||
      (static_cast<uint64_t>(st.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0)) {
    close(fd);
    return 0;
  }
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    close(fd);
    return 0;
  }
  shm->fd = fd;
  shm->base = base;
  shm->size = size;
  shm->system_name = sys;
  return 1;
}

void plat_shm_unlink(const std::string& name) { shm_unlink(plat_shm_system_name(name).c_str()); }

void plat_shm_set_failing(bool f) { failing = f; }

// True when the name still refers to the object open on fd (another create may
// have replaced it since).
static bool name_is_ours(const std::string& sys, int fd) {
  struct stat mine {}, named {};
  if (fstat(fd, &mine) != 0) return false;
  int other = shm_open(sys.c_str(), O_RDONLY, 0);
  if (other < 0) return false;
  bool same = fstat(other, &named) == 0 && named.st_ino == mine.st_ino && named.st_dev == mine.st_dev;
  close(other);
  return same;
}

void plat_shm_close(PlatShm* shm) {
  if (shm->base) munmap(shm->base, shm->size);
  if (shm->fd >= 0) {
    if (shm->owner && name_is_ours(shm->system_name, shm->fd)) shm_unlink(shm->system_name.c_str());
    close(shm->fd);
  }
  *shm = PlatShm{};
}

uint64_t plat_physical_memory_bytes() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
}
