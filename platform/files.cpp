#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

// ---- Fault injection -------------------------------------------------------

static std::atomic<int> fault_countdown[PLAT_FAULT_KINDS];

void plat_fault_set(PlatFaultKind kind, int countdown) { fault_countdown[kind] = countdown; }

void plat_fault_clear_all() {
  for (auto& f : fault_countdown) f = 0;
}

// True when the armed fault of this kind fires now.
static bool fault_fires(PlatFaultKind kind) {
  int n = fault_countdown[kind].load();
  if (n <= 0) return false;
  fault_countdown[kind] = n - 1;
  return n == 1;
}

// ---- Paths -----------------------------------------------------------------

std::string plat_normalize_path(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string plat_join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  std::string r = folder;
  if (r.back() != '/' && r.back() != '\\') r += '/';
  return r + name;
}

std::string plat_current_dir() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return "./";
  std::string r = buf;
  if (r.empty() || r.back() != '/') r += '/';
  return r;
}

std::string plat_program_path() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return std::string(buf, static_cast<size_t>(n));
}

bool plat_path_has_folder(const std::string& path) {
  return path.find('/') != std::string::npos || path.find('\\') != std::string::npos;
}

std::string plat_absolute_path(const std::string& path) {
  std::string p = plat_normalize_path(path);
  if (!p.empty() && p[0] == '/') return p;
  return plat_current_dir() + p;
}

std::string plat_dir_name(const std::string& path) {
  std::string p = plat_normalize_path(path);
  size_t k = p.rfind('/');
  return k == std::string::npos ? std::string() : p.substr(0, k + 1);
}

std::string plat_base_name(const std::string& path) {
  std::string p = plat_normalize_path(path);
  size_t k = p.rfind('/');
  return k == std::string::npos ? p : p.substr(k + 1);
}

// ---- Existence and lookup ----------------------------------------------------

bool plat_file_exists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool plat_dir_exists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string plat_find_file(const std::string& path_in) {
  if (path_in.empty()) return "";
  std::string path = plat_normalize_path(path_in);
  if (plat_file_exists(path)) return path;
  std::string dir = plat_dir_name(path);
  std::string base = plat_base_name(path);
  if (base.empty()) return "";
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return "";
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, base.c_str()) == 0) {
      std::string cand = dir + e->d_name;
      if (plat_file_exists(cand)) {
        found = cand;
        break;
      }
    }
  }
  closedir(d);
  return found;
}

bool plat_can_read(const std::string& path) {
  FILE* f = plat_open_read(path);
  if (!f) return false;
  fclose(f);
  return true;
}

// ---- Times -------------------------------------------------------------------

bool plat_file_time(const std::string& path, PlatFileTime* out) {
  std::string p = plat_find_file(path);
  struct stat st;
  if (p.empty() || stat(p.c_str(), &st) != 0) return false;
  *out = static_cast<PlatFileTime>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return true;
}

// ---- Reading -------------------------------------------------------------------

FILE* plat_open_read(const std::string& path) {
  if (fault_fires(PLAT_FAULT_READ_OPEN)) return nullptr;
  std::string p = plat_find_file(path);
  if (p.empty()) return nullptr;
  return fopen(p.c_str(), "rbe");
}

bool plat_read_line(FILE* f, char* buf, int size) {
  if (size <= 0) return false;
  int n = 0;
  bool any = false;
  while (n < size - 1) {
    int c = getc(f);
    if (c == EOF) break;
    any = true;
    if (c == '\r') {
      int d = getc(f);
      if (d == '\n') c = '\n';
      else if (d != EOF) ungetc(d, f);
    }
    buf[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buf[n] = '\0';
  return any;
}

bool plat_read_file(const std::string& path, std::string* out) {
  out->clear();
  FILE* f = plat_open_read(path);
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  bool ok = !ferror(f);
  fclose(f);
  if (!ok) out->clear();
  return ok;
}

// ---- Writing -------------------------------------------------------------------

int plat_write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    if (fault_fires(PLAT_FAULT_DISK_FULL)) return PLAT_WRITE_DISK_FULL;
    if (fault_fires(PLAT_FAULT_WRITE)) return PLAT_WRITE_FAILED;
    ssize_t w = write(fd, p, size);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno == ENOSPC || errno == EDQUOT ? PLAT_WRITE_DISK_FULL : PLAT_WRITE_FAILED;
    }
    if (w == 0) return PLAT_WRITE_FAILED;
    p += w;
    size -= static_cast<size_t>(w);
  }
  return PLAT_WRITE_OK;
}

// Writes content to a file opened with the given flags; removes it on failure.
static int write_new_file(const std::string& path, const std::string& content, mode_t mode) {
  if (fault_fires(PLAT_FAULT_OPEN)) return PLAT_WRITE_FAILED;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return errno == ENOSPC ? PLAT_WRITE_DISK_FULL : PLAT_WRITE_FAILED;
  int r = plat_write_all(fd, content.data(), content.size());
  bool close_failed = fault_fires(PLAT_FAULT_CLOSE);
  if (close(fd) != 0) close_failed = true;
  if (r == PLAT_WRITE_OK && close_failed) r = PLAT_WRITE_FAILED;
  if (r != PLAT_WRITE_OK) unlink(path.c_str());
  return r;
}

int plat_write_file(const std::string& path, const std::string& content) {
  return write_new_file(plat_normalize_path(path), content, 0666);
}

int plat_write_file_atomic(const std::string& path_in, const std::string& content) {
  std::string path = plat_normalize_path(path_in);
  // Keep the permissions of the file being replaced.
  mode_t mode = 0666;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  int r = write_new_file(tmp, content, mode);
  if (r != PLAT_WRITE_OK) return r;
  if (!plat_rename_file(tmp, path)) {
    unlink(tmp.c_str());
    return PLAT_WRITE_FAILED;
  }
  return PLAT_WRITE_OK;
}

// ---- Streaming safe writes ---------------------------------------------------

static constexpr size_t kAtomicBufferSize = 1 << 16;

int plat_atomic_open(PlatAtomicFile* f, const std::string& path_in) {
  if (f->fd >= 0) plat_atomic_abort(f);  // a file still open is given up first
  *f = PlatAtomicFile{};
  f->path = plat_normalize_path(path_in);
  mode_t mode = 0666;
  struct stat st;
  if (stat(f->path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  f->tmp = f->path + ".tmp" + std::to_string(getpid());
  if (fault_fires(PLAT_FAULT_OPEN)) {
    f->result = PLAT_WRITE_FAILED;
    return f->result;
  }
  f->fd = open(f->tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (f->fd < 0) f->result = errno == ENOSPC ? PLAT_WRITE_DISK_FULL : PLAT_WRITE_FAILED;
  f->buffer.reserve(kAtomicBufferSize);
  return f->result;
}

// At the first failure the temporary file goes at once: a long run that keeps
// writing after a full disk leaves nothing half-written behind.
static void atomic_failed(PlatAtomicFile* f) {
  if (f->fd >= 0) {
    close(f->fd);
    unlink(f->tmp.c_str());
  }
  f->fd = -1;
  f->buffer.clear();
}

static void atomic_flush(PlatAtomicFile* f) {
  if (f->result == PLAT_WRITE_OK && !f->buffer.empty())
    f->result = plat_write_all(f->fd, f->buffer.data(), f->buffer.size());
  f->buffer.clear();
  if (f->result != PLAT_WRITE_OK) atomic_failed(f);
}

void plat_atomic_write(PlatAtomicFile* f, const void* data, size_t size) {
  if (f->result != PLAT_WRITE_OK) return;
  f->size += size;
  if (f->buffer.size() + size > kAtomicBufferSize) {
    atomic_flush(f);
    if (size >= kAtomicBufferSize) {
      if (f->result == PLAT_WRITE_OK) f->result = plat_write_all(f->fd, data, size);
      if (f->result != PLAT_WRITE_OK) atomic_failed(f);
      return;
    }
  }
  f->buffer.append(static_cast<const char*>(data), size);
}

void plat_atomic_write(PlatAtomicFile* f, const std::string& text) { plat_atomic_write(f, text.data(), text.size()); }

void plat_atomic_patch(PlatAtomicFile* f, uint64_t offset, const void* data, size_t size) {
  if (f->result != PLAT_WRITE_OK) return;
  if (offset + size > f->size) {
    f->result = PLAT_WRITE_FAILED;
    return;
  }
  atomic_flush(f);
  if (f->result != PLAT_WRITE_OK) return;
  if (lseek(f->fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    f->result = PLAT_WRITE_FAILED;
    return;
  }
  f->result = plat_write_all(f->fd, data, size);
  if (f->result == PLAT_WRITE_OK && lseek(f->fd, 0, SEEK_END) < 0) f->result = PLAT_WRITE_FAILED;
  if (f->result != PLAT_WRITE_OK) atomic_failed(f);
}

void plat_atomic_abort(PlatAtomicFile* f) {
  if (f->fd >= 0) {
    close(f->fd);
    unlink(f->tmp.c_str());
  }
  f->fd = -1;
  f->buffer.clear();
  if (f->result == PLAT_WRITE_OK) f->result = PLAT_WRITE_FAILED;
}

int plat_atomic_commit(PlatAtomicFile* f) {
  if (f->fd < 0) return f->result == PLAT_WRITE_OK ? PLAT_WRITE_FAILED : f->result;
  atomic_flush(f);
  bool close_failed = fault_fires(PLAT_FAULT_CLOSE);
  if (close(f->fd) != 0) close_failed = true;
  f->fd = -1;
  if (f->result == PLAT_WRITE_OK && close_failed) f->result = PLAT_WRITE_FAILED;
  if (f->result == PLAT_WRITE_OK && !plat_rename_file(f->tmp, f->path)) f->result = PLAT_WRITE_FAILED;
  if (f->result != PLAT_WRITE_OK) unlink(f->tmp.c_str());
  return f->result;
}

bool plat_remove_file(const std::string& path) {
  return unlink(plat_normalize_path(path).c_str()) == 0;
}

bool plat_rename_file(const std::string& from, const std::string& to) {
  if (fault_fires(PLAT_FAULT_RENAME)) return false;
  return rename(plat_normalize_path(from).c_str(), plat_normalize_path(to).c_str()) == 0;
}
