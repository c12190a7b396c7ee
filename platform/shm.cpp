#include "platform/shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool failing = false;
}

std::string plat_shm_name(const std::string& name) {
  std::string out = "/milvex-";
  for (char c : name) {
    if (out.size() >= 200) break;
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-' || c == '.';
    out += ok ? c : '_';
  }
  return out;
}

bool plat_shm_open(const std::string& name, size_t size, PlatSharedMemory* out) {
  *out = PlatSharedMemory{};
  if (failing || size == 0) return false;
  std::string n = plat_shm_name(name);
  int fd = shm_open(n.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || (static_cast<size_t>(st.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0)) {
    close(fd);
    return false;
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    close(fd);
    return false;
  }
  out->data = p;
  out->size = size;
  out->fd = fd;
  out->name = n;
  return true;
}

void plat_shm_close(PlatSharedMemory* shm) {
  if (shm->data) munmap(shm->data, shm->size);
  if (shm->fd >= 0) close(shm->fd);
  *shm = PlatSharedMemory{};
}

void plat_shm_unlink(const std::string& name) { shm_unlink(plat_shm_name(name).c_str()); }

void plat_shm_set_failing(bool f) { failing = f; }
