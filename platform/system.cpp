#include "platform/system.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/files.h"
#include "platform/numbers.h"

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
