// Named shared memory: the block shared between instances of the program, the
// live work layers that other processes may map, and the memory facts the work
// storage checks before a large allocation. POSIX shared memory with a
// sanitised name and mode 0600.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Memory shared between instances (opened, kept by name) ----

struct PlatSharedMemory {
  void* data = nullptr;
  size_t size = 0;
  int fd = -1;
  std::string name;  // the sanitised name ("/milvex-...")
};

// The object name for a configured name: "/milvex-" and the name with every
// character outside [A-Za-z0-9_.-] replaced by '_', at most 200 characters.
std::string plat_shm_name(const std::string& name);
// Opens (creating when needed) and maps `size` bytes. False, and *out empty,
// when it cannot be created or mapped.
bool plat_shm_open(const std::string& name, size_t size, PlatSharedMemory* out);
// Unmaps and closes (the object stays for other instances).
void plat_shm_close(PlatSharedMemory* shm);
// Removes the name (tests, the last instance).
void plat_shm_unlink(const std::string& name);
// Tests: the next opens fail.
void plat_shm_set_failing(bool failing);

// ---- Objects created afresh and owned by this process ----

// One mapped shared object. fd < 0 and base == nullptr when closed.
struct PlatShm {
  int fd = -1;
  void* base = nullptr;
  size_t size = 0;
  std::string system_name;  // the sanitised name given to the system ("/...")
};

// Turns a configured object name into a safe system name: a leading '/', then
// only [A-Za-z0-9._-] (any other byte becomes '_'), at most 200 characters.
std::string plat_shm_system_name(const std::string& name);

// Creates the object afresh (an existing one of that name is removed first),
// exclusively and with mode 0600, sets and verifies its size and maps it whole
// read-write. Returns 1 and fills *shm, or 0 (nothing left behind).
int plat_shm_create(const std::string& name, size_t size, PlatShm* shm);

// Unmaps and closes the object and removes its name. Safe on a closed one.
void plat_shm_close(PlatShm* shm);

// Physical memory of the machine in bytes (0 when unknown).
uint64_t plat_physical_memory_bytes();
