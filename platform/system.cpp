#include "platform/system.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <thread>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/shm.h"

extern char** environ;

namespace {
bool fixed_time_set = false;
PlatLocalTime fixed_time;
bool spawn_allowed = true;
}  // namespace

PlatLocalTime plat_local_time() {
  if (fixed_time_set) return fixed_time;
  time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  PlatLocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}

void plat_set_fixed_time(const PlatLocalTime* t) {
  fixed_time_set = t != nullptr;
  if (t) fixed_time = *t;
}

FILE* plat_open_stream(const std::string& path_in, const char* mode, int* error) {
  if (error) *error = PLAT_OPEN_FAILED;
  if (!mode || path_in.empty()) return nullptr;
  std::string path = plat_normalize_path(path_in);
  if (mode[0] == 'r') {
    FILE* f = plat_open_read(path);
    if (f && error) *error = PLAT_OPEN_OK;
    return f;
  }
  if (mode[0] != 'w' && mode[0] != 'a') return nullptr;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) {
    if (error) *error = errno == ENOENT ? PLAT_OPEN_NO_FOLDER : PLAT_OPEN_FAILED;
    return nullptr;
  }
  FILE* f = fdopen(fd, mode[0] == 'a' ? "a" : "w");
  if (!f) {
    close(fd);
    return nullptr;
  }
  if (error) *error = PLAT_OPEN_OK;
  return f;
}

// The stream is a PlatAtomicFile's descriptor, so that it is saved by the
// same rules as every other file (temporary, mode, syncing, faults).
FILE* plat_open_replacing_stream(const std::string& path, bool append, std::string* tmp, int* error) {
  tmp->clear();
  if (error) *error = PLAT_OPEN_FAILED;
  if (path.empty()) return nullptr;
  PlatAtomicFile file;
  if (plat_atomic_open(&file, path) != PLAT_WRITE_OK) {
    if (error && errno == ENOENT) *error = PLAT_OPEN_NO_FOLDER;
    return nullptr;
  }
  // A present file that cannot be read is replaced without its old content.
  std::string old;
  if (append && plat_file_exists(file.path) && plat_read_found_file(file.path, &old) && !old.empty() &&
      plat_write_all(file.fd, old.data(), old.size()) != PLAT_WRITE_OK) {
    plat_atomic_abort(&file);
    return nullptr;
  }
  FILE* f = fdopen(file.fd, "w");
  if (!f) {
    plat_atomic_abort(&file);
    return nullptr;
  }
  *tmp = file.tmp;
  if (error) *error = PLAT_OPEN_OK;
  return f;
}

bool plat_commit_replacing_stream(FILE* f, const std::string& tmp, const std::string& path) {
  if (!f) return false;
  // The stream's descriptor goes on (as a duplicate) to the commit of the
  // temporary, which syncs and closes it and renames the temporary.
  PlatAtomicFile file;
  file.tmp = tmp;
  file.path = plat_save_target(plat_normalize_path(path));
  const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
  file.fd = flushed ? dup(fileno(f)) : -1;
  if (std::fclose(f) != 0 || file.fd < 0) {
    if (file.fd >= 0) close(file.fd);
    unlink(tmp.c_str());
    return false;
  }
  return plat_atomic_commit(&file) == PLAT_WRITE_OK;
}

void plat_discard_replacing_stream(FILE* f, const std::string& tmp) {
  if (f) std::fclose(f);
  if (!tmp.empty()) unlink(tmp.c_str());
}

bool plat_make_dir(const std::string& path_in) {
  std::string path = plat_normalize_path(path_in);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return false;
  if (mkdir(path.c_str(), 0777) == 0) return true;
  return errno == EEXIST && plat_dir_exists(path);
}

int plat_processor_count() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

bool plat_memory_status(double out[6]) {
  for (int i = 0; i < 6; ++i) out[i] = 0;
  std::string text;
  if (!plat_read_file("/proc/meminfo", &text)) return false;
  auto field = [&](const char* key) -> double {
    size_t p = text.find(key);
    if (p == std::string::npos) return 0;
    return plat_parse_double(text.c_str() + p + strlen(key), nullptr);  // already in kB
  };
  out[0] = field("MemTotal:");
  out[1] = field("MemAvailable:");
  out[2] = field("SwapTotal:");
  out[3] = field("SwapFree:");
  // The address space of a 64-bit process: 128 TiB of user space.
  out[4] = 128.0 * 1024 * 1024 * 1024;
  out[5] = out[4];
  return out[0] > 0;
}

// ---- Memory limit of the control group ------------------------------------------

namespace {

// A small file of /proc or /sys read whole, past the lookup and the fault
// injection of plat_read_file (its faults belong to the files a test names).
bool read_system_file(const std::string& path, std::string* out) {
  out->clear();
  FILE* f = fopen(path.c_str(), "re");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0 && out->size() < (1u << 20)) out->append(buf, n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p <= text.size()) {
    size_t e = text.find(by, p);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

// Mount points write a blank, a tab, a newline and a backslash as octal escapes.
std::string unescape_mount_path(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
      out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// A limit file's value: a byte count, or "max" (none).
uint64_t limit_value(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == '\n' || text[e - 1] == ' ' || text[e - 1] == '\r')) --e;
  uint64_t v = 0;
  const char* first = text.data() + b;
  const char* last = text.data() + e;
  auto [end, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || end != last || first == last) return 0;
  return v;
}

// The smallest limit in `file` from the group at `path` (relative to the
// hierarchy's root `root`) up to the mount point.
uint64_t smallest_limit(const std::string& mount_point, const std::string& root, const std::string& path,
                        const char* file) {
  std::string relative;
  if (root == "/") relative = path;
  else if (path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/'))
    relative = path.substr(root.size());
  while (!relative.empty() && relative.back() == '/') relative.pop_back();
  uint64_t best = 0;
  for (int depth = 0; depth < 64; ++depth) {
    std::string text;
    if (read_system_file(mount_point + relative + "/" + file, &text)) {
      uint64_t v = limit_value(text);
      if (v != 0 && (best == 0 || v < best)) best = v;
    }
    if (relative.empty()) break;
    size_t slash = relative.rfind('/');
    relative = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  }
  return best;
}

}  // namespace

uint64_t plat_cgroup_memory_limit(const std::string& mountinfo, const std::string& cgroups) {
  // The group of each hierarchy: "0::/path" for v2, "n:...,memory,...:/path" for v1.
  std::string v2_path, v1_path;
  bool v2 = false, v1 = false;
  for (const std::string& line : split(cgroups, '\n')) {
    size_t a = line.find(':');
    size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string id = line.substr(0, a), controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (id == "0" && controllers.empty()) {
      v2 = true;
      v2_path = path;
    }
    for (const std::string& c : split(controllers, ','))
      if (c == "memory") {
        v1 = true;
        v1_path = path;
      }
  }
  uint64_t best = 0;
  auto take = [&best](uint64_t v) {
    if (v != 0 && (best == 0 || v < best)) best = v;
  };
  // mountinfo: id parent major:minor root mount-point options [optional...] - type source super-options
  for (const std::string& line : split(mountinfo, '\n')) {
    const std::vector<std::string> f = split(line, ' ');
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (dash + 1 >= f.size()) continue;  // no file system type
    const std::string& type = f[dash + 1];
    const std::string root = unescape_mount_path(f[3]), mount_point = unescape_mount_path(f[4]);
    if (type == "cgroup2" && v2) take(smallest_limit(mount_point, root, v2_path, "memory.max"));
    if (type == "cgroup" && v1 && dash + 3 < f.size()) {
      bool memory = false;
      for (const std::string& o : split(f[dash + 3], ',')) memory = memory || o == "memory";
      if (memory) take(smallest_limit(mount_point, root, v1_path, "memory.limit_in_bytes"));
    }
  }
  return best;
}

uint64_t plat_usable_memory_bytes() {
  const uint64_t physical = plat_physical_memory_bytes();
  std::string mountinfo, cgroups;
  uint64_t limit = 0;
  if (read_system_file("/proc/self/mountinfo", &mountinfo) && read_system_file("/proc/self/cgroup", &cgroups))
    limit = plat_cgroup_memory_limit(mountinfo, cgroups);
  if (limit != 0 && (physical == 0 || limit < physical)) return limit;
  return physical;
}

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Under AddressSanitizer every buffer stays on the heap, where a step past
// its end is caught rather than landing in the rest of a mapped huge page.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMappedFrom = SIZE_MAX;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kMappedFrom = SIZE_MAX;
#else
constexpr size_t kMappedFrom = size_t(1) << 20;
#endif
#else
constexpr size_t kMappedFrom = size_t(1) << 20;
#endif

// The mapped buffers and their lengths (what munmap needs back).
std::mutex large_mutex;
std::unordered_map<const void*, size_t>& large_buffers() {
  static auto* buffers = new std::unordered_map<const void*, size_t>;
  return *buffers;
}

}  // namespace

void* plat_alloc_large(size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
  if (bytes < kMappedFrom) return std::calloc(1, bytes);
  const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  // One huge page more than needed, so that an aligned start lies inside;
  // the parts before and after it go back at once.
  void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t(kHugePage) - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (aligned - start < kHugePage)
    munmap(reinterpret_cast<void*>(aligned + length), kHugePage - (aligned - start));
  void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(p, length, MADV_HUGEPAGE);  // a hint: without huge pages the buffer is the same
#endif
  std::lock_guard<std::mutex> lock(large_mutex);
  large_buffers()[p] = length;
  return p;
}

void plat_free_large(void* p) {
  if (!p) return;
  size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(large_mutex);
    auto it = large_buffers().find(p);
    if (it != large_buffers().end()) {
      length = it->second;
      large_buffers().erase(it);
    }
  }
  if (length) munmap(p, length);
  else std::free(p);
}

namespace {

bool reads_zero(const unsigned char* p, size_t n) {
  for (size_t at = 0; at < n; at += 4096) {
    const size_t len = std::min<size_t>(4096, n - at);
    uint64_t bits = 0;
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
      uint64_t v;
      std::memcpy(&v, p + at + i, 8);
      bits |= v;
    }
    for (; i < len; ++i) bits |= p[at + i];
    if (bits) return false;
  }
  return true;
}

}  // namespace

void plat_copy_large(void* dst, const void* src, size_t n) {
  size_t length = 0;
  if (n >= kHugePage) {
    std::lock_guard<std::mutex> lock(large_mutex);
    auto it = large_buffers().find(dst);
    if (it != large_buffers().end()) length = it->second;
  }
  auto* d = static_cast<unsigned char*>(dst);
  const auto* s = static_cast<const unsigned char*>(src);
  size_t at = 0;
  if (n <= length) {
    // The buffer starts on a 2 MB boundary: each whole piece is whole pages.
    for (; at + kHugePage <= n; at += kHugePage) {
      if (reads_zero(s + at, kHugePage) && madvise(d + at, kHugePage, MADV_DONTNEED) == 0) continue;
      std::memcpy(d + at, s + at, kHugePage);
    }
    // A zero end short of a piece: its whole pages are dropped as well, and
    // the last part of a page is written only where it differs (a write to an
    // untouched huge page would fill all of it).
    const size_t pages = (n - at) & ~size_t(4095);
    if (at < n && reads_zero(s + at, n - at)) {
      if (pages && madvise(d + at, pages, MADV_DONTNEED) == 0) at += pages;
      if (std::memcmp(d + at, s + at, n - at) == 0) return;
    }
  }
  if (at < n) std::memcpy(d + at, s + at, n - at);
}

bool plat_huge_pages_enabled(const std::string& text) {
  return text.find("[always]") != std::string::npos || text.find("[madvise]") != std::string::npos;
}

bool plat_large_pages_huge() {
  static const bool huge = [] {
    if (kMappedFrom == SIZE_MAX) return false;
    std::string text;
    return read_system_file("/sys/kernel/mm/transparent_hugepage/enabled", &text) && plat_huge_pages_enabled(text);
  }();
  return huge;
}

std::string plat_os_release_name(const std::string& text) {
  auto value = [&](const std::string& key) -> std::string {
    size_t p = 0;
    while (p < text.size()) {
      size_t e = text.find('\n', p);
      if (e == std::string::npos) e = text.size();
      std::string line = text.substr(p, e - p);
      if (line.compare(0, key.size() + 1, key + "=") == 0) {
        std::string v = line.substr(key.size() + 1);
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
        return v;
      }
      p = e + 1;
    }
    return "";
  };
  std::string v = value("PRETTY_NAME");
  return v.empty() ? value("NAME") : v;
}

std::string plat_os_description() {
  std::string text, name;
  if (plat_read_file("/etc/os-release", &text) || plat_read_file("/usr/lib/os-release", &text)) {
    name = plat_os_release_name(text);
  }
  struct utsname u {};
  std::string kernel;
  if (uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
  if (name.empty()) return kernel;
  if (kernel.empty()) return name;
  return name + ", " + kernel;
}

bool plat_spawn(const std::vector<std::string>& argv) { return plat_spawn_in(argv, std::string()); }

bool plat_spawn_in(const std::vector<std::string>& argv, const std::string& folder) {
  if (!spawn_allowed || argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  // The child runs on its own; a helper thread reaps it when it ends.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

void plat_set_spawn_allowed(bool allowed) { spawn_allowed = allowed; }
bool plat_spawn_allowed() { return spawn_allowed; }

// ---- Stop signals ----------------------------------------------------------------------

namespace {
volatile std::sig_atomic_t stop_signal = 0;
volatile std::sig_atomic_t stop_signal_second = 0;  // monotonic second of the first signal
bool stop_signals_installed = false;

// A signal that follows the first one within this many seconds is the same
// request (timeout(1) sends its signal to the program and to its process
// group, so the program gets it twice); a later one ends the process.
constexpr long kRepeatSeconds = 2;

// Async-signal-safe: stores, clock_gettime, signal and raise only.
void on_stop_signal(int signal_number) {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (stop_signal == 0) {
    stop_signal_second = static_cast<std::sig_atomic_t>(now.tv_sec);
    stop_signal = signal_number;
    return;
  }
  if (now.tv_sec - stop_signal_second < kRepeatSeconds) return;
  // Asked again: a program stuck where nothing polls ends by the default action.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void install_stop_handler(int signal_number) {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  // Interrupted system calls resume: the run goes on to its next poll.
  sa.sa_flags = SA_RESTART;
  sigaction(signal_number, &sa, nullptr);
}
}  // namespace

void plat_install_stop_signals() {
  stop_signals_installed = true;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    // A signal that the starter set to be ignored (nohup's SIGHUP) stays ignored.
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    install_stop_handler(s);
  }
}

int plat_stop_signal() { return static_cast<int>(stop_signal); }

std::string plat_signal_name(int signal_number) {
  switch (signal_number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal_number);
  }
}

void plat_clear_stop_signal() {
  stop_signal = 0;
  if (stop_signals_installed) plat_install_stop_signals();
}
