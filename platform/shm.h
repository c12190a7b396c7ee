// Named shared memory between instances of the program: POSIX shared memory
// with a sanitised name and mode 0600.
#pragma once

#include <cstddef>
#include <string>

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
