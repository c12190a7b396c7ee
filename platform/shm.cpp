#include "platform/shm.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool failing = false;

// The objects this process created and still has open. They are published
// for others only while the process runs: whatever is left open at exit,
// after a normal end or a start that failed on the way, goes with it.
struct OwnedObject {
  std::string system_name;
  int fd;
};
std::mutex owned_mutex;
std::vector<OwnedObject>* owned = nullptr;  // never destroyed: exit handlers still read it

bool name_is_ours(const std::string& sys, int fd);

void remove_owned_at_exit() {
  std::lock_guard<std::mutex> lock(owned_mutex);
  if (!owned) return;
  for (const OwnedObject& o : *owned)
    if (name_is_ours(o.system_name, o.fd)) shm_unlink(o.system_name.c_str());
  owned->clear();
}

void remember_owned(const std::string& sys, int fd) {
  std::lock_guard<std::mutex> lock(owned_mutex);
  if (!owned) {
    owned = new std::vector<OwnedObject>;
    atexit(remove_owned_at_exit);
  }
  owned->push_back(OwnedObject{sys, fd});
}

void forget_owned(int fd) {
  std::lock_guard<std::mutex> lock(owned_mutex);
  if (!owned) return;
  for (size_t i = 0; i < owned->size(); ++i)
    if ((*owned)[i].fd == fd) {
      owned->erase(owned->begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}
}  // namespace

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

namespace {

enum NameState { NAME_FREE, NAME_STALE, NAME_IN_USE };

// This process's own object of that name, still open here: it is replaced
// as before (its lock is held by this process and would look like a live
// owner's).
bool name_is_own_open(const std::string& sys) {
  std::lock_guard<std::mutex> lock(owned_mutex);
  if (owned)
    for (const OwnedObject& o : *owned)
      if (o.system_name == sys && name_is_ours(o.system_name, o.fd)) return true;
  return false;
}

// Who holds the object of a system name. The creator keeps an exclusive
// lock on its descriptor while it lives (the system drops it when the
// process ends, however it ends): an object of this user that nobody holds
// locked was left by an owner that is gone. One of another user, or one
// that cannot be opened, is never ours to remove. With remove, a stale
// object goes while its lock is held here: a creator that made it a moment
// ago and has not locked it yet waits for the lock and then finds the name
// no longer its own (plat_shm_create starts again), and nobody else can
// remove or replace the object meanwhile, so the name removed is the one
// looked at.
NameState name_state(const std::string& sys, bool remove) {
  if (name_is_own_open(sys)) {
    if (remove) shm_unlink(sys.c_str());
    return NAME_STALE;
  }
  const int fd = shm_open(sys.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return errno == ENOENT ? NAME_FREE : NAME_IN_USE;
  struct stat st {};
  NameState state = NAME_IN_USE;
  if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Replaced since it was opened here: whoever holds the name now decides.
    if (!name_is_ours(sys, fd)) state = NAME_FREE;
    else state = NAME_STALE;
    if (state == NAME_STALE && remove) shm_unlink(sys.c_str());
    flock(fd, LOCK_UN);
  }
  close(fd);
  return state;
}

// Maps the object open on fd whole, read-write, into *shm; 0 when it cannot
// be mapped (*shm untouched, fd still open).
int map_whole(int fd, size_t size, const std::string& sys, PlatShm* shm) {
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) return 0;
  shm->fd = fd;
  shm->base = base;
  shm->size = size;
  shm->system_name = sys;
  return 1;
}

}  // namespace

int plat_shm_in_use(const std::string& name) {
  return name_state(plat_shm_system_name(name), false) == NAME_IN_USE ? 1 : 0;
}

int plat_shm_remove_stale(const std::string& name) {
  return name_state(plat_shm_system_name(name), true) == NAME_STALE ? 1 : 0;
}

int plat_shm_create(const std::string& name, size_t size, PlatShm* shm, bool* in_use) {
  *shm = PlatShm{};
  if (in_use) *in_use = false;
  if (size == 0) return 0;
  std::string sys = plat_shm_system_name(name);
  // Starts at the same moment race for the name: each look and create is
  // taken again while another start made or removed the object in between,
  // and a start that never gets the name of its own has lost it to another.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // A left-over object of an owner that is gone must not be reused; one
    // that a live owner (or another user) holds is left alone.
    if (name_state(sys, true) == NAME_IN_USE) break;
    if (failing) return 0;
    int fd = shm_open(sys.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;  // another start created it since the look
    if (fd < 0) return 0;
    // Held while this process lives: the mark of a live owner (name_state).
    // A start that looked before the lock may have removed the fresh object
    // as a dead owner's: the lock waits for its look, then the name must
    // still be this object's.
    if (flock(fd, LOCK_EX) != 0 || !name_is_ours(sys, fd)) {
      close(fd);
      continue;
    }
    struct stat st {};
    if (ftruncate(fd, static_cast<off_t>(size)) != 0 || fstat(fd, &st) != 0 ||
        static_cast<uint64_t>(st.st_size) != size) {
      shm_unlink(sys.c_str());
      close(fd);
      return 0;
    }
    if (!map_whole(fd, size, sys, shm)) {
      shm_unlink(sys.c_str());
      close(fd);
      return 0;
    }
    shm->owner = 1;
    remember_owned(sys, fd);
    return 1;
  }
  if (in_use) *in_use = true;
  return 0;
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
  if (!map_whole(fd, size, sys, shm)) {
    close(fd);
    return 0;
  }
  return 1;
}

void plat_shm_unlink(const std::string& name) { shm_unlink(plat_shm_system_name(name).c_str()); }

void plat_shm_set_failing(bool f) { failing = f; }

namespace {
// True when the name still refers to the object open on fd (another create may
// have replaced it since).
bool name_is_ours(const std::string& sys, int fd) {
  struct stat mine {}, named {};
  if (fstat(fd, &mine) != 0) return false;
  int other = shm_open(sys.c_str(), O_RDONLY, 0);
  if (other < 0) return false;
  bool same = fstat(other, &named) == 0 && named.st_ino == mine.st_ino && named.st_dev == mine.st_dev;
  close(other);
  return same;
}
}  // namespace

void plat_shm_close(PlatShm* shm) {
  if (shm->base) munmap(shm->base, shm->size);
  if (shm->fd >= 0) {
    if (shm->owner) {
      if (name_is_ours(shm->system_name, shm->fd)) shm_unlink(shm->system_name.c_str());
      forget_owned(shm->fd);
    }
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
