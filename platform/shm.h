// Named shared memory between instances of the program: POSIX shared memory
// with a sanitised name and mode 0600.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Two uses: the live work layers that this instance publishes for other
// processes (created afresh, removed when closed), and the block that several
// instances share for lock-step runs (attached or created, left for the peers).

// One mapped shared object. fd < 0 and base == nullptr when closed.
struct PlatShm {
  int fd = -1;
  void* base = nullptr;
  size_t size = 0;
  std::string system_name;  // the sanitised name given to the system ("/...")
  int owner = 0;            // 1: created by plat_shm_create, its name goes at close
};

// Turns a configured object name into a safe system name: a leading '/', then
// only [A-Za-z0-9._-] (any other byte becomes '_'), at most 200 characters.
std::string plat_shm_system_name(const std::string& name);

// Creates the object afresh, exclusively and with mode 0600, sets and verifies
// its size and maps it whole read-write. Returns 1 and fills *shm, or 0
// (nothing left behind). An object of that name left by an owner that is gone
// is removed first; one that is in use (plat_shm_in_use) is left alone and
// the create fails, with *in_use (when given) set, which no other end sets.
// The creator holds the object locked while it lives, which is how a later
// start tells a live owner from a dead one. An object created
// here that is still open when the process exits has its name removed then,
// so that nothing stays in the system's shared memory after the end.
int plat_shm_create(const std::string& name, size_t size, PlatShm* shm, bool* in_use = nullptr);

// 1 when an object of that name exists and is not this user's to replace: a
// live owner holds it, it belongs to another user, or it cannot be opened.
int plat_shm_in_use(const std::string& name);
// Removes an object of that name that this user's owner left behind when it
// ended without removing it (killed, crashed); 1 when one was removed.
int plat_shm_remove_stale(const std::string& name);

// Attaches to the object of that name, creating it (mode 0600) when no peer
// has, and grows it to at least `size` bytes. Returns 1 and fills *shm, or 0.
int plat_shm_open(const std::string& name, size_t size, PlatShm* shm);

// Unmaps and closes the object; an owner's name is removed too (unless another
// create has replaced it since). Safe on a closed one.
void plat_shm_close(PlatShm* shm);

// Removes the name (tests, the last instance).
void plat_shm_unlink(const std::string& name);

// Tests: while set, every create and open fails.
void plat_shm_set_failing(bool failing);

// Physical memory of the machine in bytes (0 when unknown).
uint64_t plat_physical_memory_bytes();
