// Shared pieces of the reader fuzz targets: every reader takes a path, so each
// input goes to a file of its own in a private folder first. The program runs
// headless and unattended (message boxes are logged, never waited for) and
// starts nothing.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/services/definitions.h"
#include "config/scan.h"
#include "config/tooltable.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "work/work.h"

// The source folder (for the sample definition files some readers need).
#ifndef MILVEX_SOURCE_DIR
#define MILVEX_SOURCE_DIR "."
#endif

// Where the inputs go: TMPDIR when it is on a memory file system, else the
// first of /dev/shm and /run/user/<uid> that is, else TMPDIR or /tmp. Every
// execution writes (and some readers save) files, which on a disk costs far
// more than the reader itself.
inline bool fuzz_on_memory_fs(const std::string& dir) {
  struct statfs fs;
  return !dir.empty() && statfs(dir.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC &&
         access(dir.c_str(), W_OK | X_OK) == 0;
}
inline std::string fuzz_base_dir() {
  const char* env = getenv("TMPDIR");
  const std::string tmpdir = env && *env ? env : "";
  const std::string candidates[] = {tmpdir, "/dev/shm", "/run/user/" + std::to_string(getuid())};
  for (const std::string& c : candidates)
    if (fuzz_on_memory_fs(c)) return c;
  return tmpdir.empty() ? "/tmp" : tmpdir;
}

// Removes the folder of the inputs and whatever the readers left in it.
inline int fuzz_remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}
inline void fuzz_remove_dir(const std::string& dir) { nftw(dir.c_str(), fuzz_remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

// A folder of this process for the inputs, made once (fuzz_quiet_platform
// removes it at exit; a crash leaves it).
inline const std::string& fuzz_dir() {
  static std::string dir = [] {
    std::string templ = fuzz_base_dir() + "/milvex_fuzz_XXXXXX";
    char* made = mkdtemp(templ.data());
    if (!made) abort();
    return std::string(made) + "/";
  }();
  return dir;
}

// Writes the input to `name` in fuzz_dir(), the current folder (the program
// never changes it), and returns the name as it stands: the readers and the
// saves then look up one name on each call to the file system rather than
// every folder of a long path (a controller execution makes three dozen such
// calls; they were a fifth of its time).
inline std::string fuzz_write_input(const char* name, const uint8_t* data, size_t size) {
  std::string path = name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) abort();
  if (size > 0 && plat_write_all(fd, data, size) != PLAT_WRITE_OK) abort();
  close(fd);
  return path;
}

// Nothing is started, saves are not synced to the disk, and the run works in
// its own folder (readers write files such as alarm.txt into the current
// one); message boxes go to the headless record, which each input clears (fuzz_next_input) so that a long
// run keeps its memory flat.
// Makes argc and argv those of texts (pointers, like texts, kept by the caller).
inline void fuzz_point_arguments(std::vector<std::string>& texts, std::vector<char*>& pointers, int* argc,
                                 char*** argv) {
  pointers.clear();
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(texts.size());
  *argv = pointers.data();
}

// libFuzzer reads its arguments after LLVMFuzzerInitialize: the relative
// paths among them (inputs, corpus folders, the artifact prefix, the
// dictionary) are made absolute first, so that they still name the same
// files once the run has moved into its own folder.
inline void fuzz_absolute_arguments(int* argc, char*** argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  const std::string cwd = plat_current_dir();
  static const char* const kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                           "-merge_control_file=", "-features_dir="};
  texts.assign(*argv, *argv + *argc);
  for (size_t i = 1; i < texts.size(); ++i) {
    std::string& a = texts[i];
    if (a.empty()) continue;
    if (a[0] != '-') {
      if (a[0] != '/') a = cwd + a;
      continue;
    }
    for (const char* flag : kPathFlags) {
      const size_t n = strlen(flag);
      if (a.compare(0, n, flag) == 0 && a.size() > n && a[n] != '/') a = a.substr(0, n) + cwd + a.substr(n);
    }
  }
  fuzz_point_arguments(texts, pointers, argc, argv);
}

// Puts "<flag><value>" on the command line unless it already says <flag>
// (flag with its '=', as "-max_len=").
inline void fuzz_default_flag(int* argc, char*** argv, const char* flag, const std::string& value) {
  static std::vector<std::string> texts[4];  // one per flag set (the pointers must outlive the run)
  static std::vector<char*> pointers[4];
  static int used = 0;
  const size_t n = strlen(flag);
  for (int i = 1; i < *argc; ++i)
    if (strncmp((*argv)[i], flag, n) == 0) return;
  if (used == 4) abort();
  std::vector<std::string>& t = texts[used];
  t.assign(*argv, *argv + *argc);
  t.insert(t.begin() + (t.empty() ? 0 : 1), flag + value);
  fuzz_point_arguments(t, pointers[used++], argc, argv);
}

// The inputs of a target whose cost grows with the input (the NC programs,
// STL files) are kept to `bytes` unless the command line says -max_len: a
// mutation of a 200 kB seed would otherwise cost its whole length every time
// (longer seeds are cut there when they are read). Called before fuzz_init.
inline void fuzz_default_max_len(int* argc, char*** argv, size_t bytes) {
  fuzz_default_flag(argc, argv, "-max_len=", std::to_string(bytes));
}

// The target's dictionary of the words its reader knows (fuzz/dict/<name>.dict
// in the source folder), unless the command line names one with -dict.
inline void fuzz_default_dict(int* argc, char*** argv, const char* name) {
  const std::string path = std::string(MILVEX_SOURCE_DIR) + "/fuzz/dict/" + name + ".dict";
  if (access(path.c_str(), R_OK) == 0) fuzz_default_flag(argc, argv, "-dict=", path);
}

inline void fuzz_quiet_platform(int* argc, char*** argv) {
  plat_set_spawn_allowed(false);
  plat_set_file_sync(false);  // the harness throws its files away
  if (argc && argv) {
    // One process owns its corpus folder, so libFuzzer's rereading of it
    // (every second by default: a listing and a stat of each of thousands of
    // files, for inputs other processes might have added) finds nothing new
    // and costs several per cent of a run. -reload=1 restores it for runs
    // that share a folder.
    fuzz_default_flag(argc, argv, "-reload=", "0");
    fuzz_absolute_arguments(argc, argv);
  }
  if (chdir(fuzz_dir().c_str()) != 0) abort();
  // Registered after the folder's name was made, so that it runs before the
  // name is destroyed at exit.
  atexit([] { fuzz_remove_dir(fuzz_dir()); });
}
inline void fuzz_next_input() { headless_reset(); }

inline std::string fuzz_source_path(const char* relative) { return std::string(MILVEX_SOURCE_DIR) + "/" + relative; }

// A tool table of count pockets (filled from file when given) and the pitch
// the tools are made current for.
inline void fuzz_tool_table(int count, const char* file = nullptr) {
  tool_table.count = count;
  cfg_alloc_tool_table();
  if (file) {
    definition_files.ttl.path = fuzz_source_path(file);
    app_read_tool_table();
  }
  work_grid.pitch = 0.5;
}

// The model readers: the grids may take at most this much here, so that a
// file whose extents ask for more is refused the way the program refuses it
// where memory is short. 64 kB (a few thousand nodes) keep the passes over
// the nodes (the tilted resample, the STL projection and hole filter) well
// under a millisecond: at 256 kB an STL input still took one. The full
// variants allow what fits the fuzzer's memory limit.
#ifdef FUZZ_FULL_LIMITS
constexpr uint64_t FUZZ_GRID_LIMIT = 256ull << 20;
#else
constexpr uint64_t FUZZ_GRID_LIMIT = 64ull << 10;
#endif

// Every model input starts without a work, and leaves none: an input that
// keeps memory allocated looks like a leak to libFuzzer, which then runs it
// again under the leak checker.
inline void fuzz_no_work() {
  work_free_grids();
  work_grid = WorkGrid{};
}

// The input length the cost-bound targets keep to (fuzz_default_max_len); the
// full variants take what their seeds give.
constexpr size_t FUZZ_MAX_LEN = 16384;

// The usual start of a target: quiet platform, a tool table of `pockets`
// (read from `table` when given) and, for the model readers, the grid limit.
inline void fuzz_init(int* argc, char*** argv, int pockets, const char* table = nullptr, bool limit_grids = false) {
  fuzz_quiet_platform(argc, argv);
  if (pockets > 0) fuzz_tool_table(pockets, table);
  if (limit_grids) work_set_grid_memory_limit(FUZZ_GRID_LIMIT);
}
