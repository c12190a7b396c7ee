// Operating-system services of the platform layer: local time, output
// streams, folders, processor and memory facts, the system's description and
// starting other programs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PlatLocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The local time now (or the fixed time a test set).
PlatLocalTime plat_local_time();
// Tests: nullptr returns to the real time.
void plat_set_fixed_time(const PlatLocalTime* t);

enum PlatOpenError { PLAT_OPEN_OK = 0, PLAT_OPEN_NO_FOLDER = 1, PLAT_OPEN_FAILED = 2 };
// Opens a C stream, close-on-exec. Modes "r", "rb" find the file as
// plat_find_file does; "w", "wb", "a", "ab" write exactly this path.
// *error (when given) tells a missing folder from other failures.
FILE* plat_open_stream(const std::string& path, const char* mode, int* error = nullptr);
// An output stream that replaces its file only once it is complete, by the
// rules of every save (plat_write_file_atomic): the stream writes the
// temporary "NAME.tmp<pid>" of a PlatAtomicFile beside the file a save of
// path replaces; with append set, the file's present content is copied into
// it first (a file that cannot be read is replaced without it). *tmp receives
// the temporary's name for the commit. nullptr when it cannot be created
// (*error as for plat_open_stream).
FILE* plat_open_replacing_stream(const std::string& path, bool append, std::string* tmp, int* error = nullptr);
// Flushes, syncs and closes the stream, each step checked, and renames the
// temporary over the file (as plat_atomic_commit does); true when the file
// holds the whole new content. On failure the temporary is removed and the
// file stays as it was.
bool plat_commit_replacing_stream(FILE* f, const std::string& tmp, const std::string& path);
// Closes the stream and removes its temporary; the file stays as it was.
void plat_discard_replacing_stream(FILE* f, const std::string& tmp);
// Creates one folder level (the parent must exist). True when it exists after.
bool plat_make_dir(const std::string& path);

// Processors the system reports (at least 1).
int plat_processor_count();
// Kilobytes (bytes / 1024, unrounded): total and available physical memory,
// total and available swap, total and available address space. False and
// zeros when the figures cannot be read.
bool plat_memory_status(double out[6]);
// The memory limit of the control group this process runs in, in bytes: the
// smallest limit on the way from its group up to the root of the hierarchy
// (cgroup v2 "memory.max", v1 "memory.limit_in_bytes"); 0 when none is set or
// none can be read. The texts are those of /proc/self/mountinfo and
// /proc/self/cgroup; the limit files are read under the mount points they name.
uint64_t plat_cgroup_memory_limit(const std::string& mountinfo, const std::string& cgroups);
// The memory this process may use: the machine's physical memory, or its
// control group's limit when that is smaller; 0 when neither is known.
uint64_t plat_usable_memory_bytes();
// Large zeroed buffers (the work grid's layers, tens of megabytes): from
// 1 MB on, whole pages straight from the system, aligned to 2 MB and offered
// to the kernel's transparent huge pages, so that filling a fresh layer takes
// one page fault per 2 MB rather than per 4 kB and releasing it is one unmap.
// Smaller requests (and all under AddressSanitizer, which then guards their
// ends) are a plain calloc. nullptr when the memory cannot be had
// (or bytes is 0). plat_free_large takes exactly what plat_alloc_large gave,
// or nullptr.
void* plat_alloc_large(size_t bytes);
void plat_free_large(void* p);
// memcpy(dst, src, n). Where dst is the start of a mapped buffer of
// plat_alloc_large, each whole 2 MB piece whose source reads all zero is handed back
// to the kernel (it reads zero at once) rather than written, so that copying
// an untouched layer onto another (the undo copy of a fresh block) touches
// the pages of neither.
void plat_copy_large(void* dst, const void* src, size_t n);
// Whether the mapped large buffers get huge pages here: the kernel's
// transparent huge pages are on ("always" or "madvise") and the buffers are
// mapped (not under AddressSanitizer). Read once.
bool plat_large_pages_huge();
// Parses the text of /sys/kernel/mm/transparent_hugepage/enabled
// ("always [madvise] never"): whether the chosen mode gives huge pages to a
// buffer that asks for them.
bool plat_huge_pages_enabled(const std::string& text);
// One line about the running system, e.g. "Debian GNU/Linux 12 (bookworm), Linux 6.1.0 x86_64".
std::string plat_os_description();
// Parses the PRETTY_NAME (else NAME) of an os-release text.
std::string plat_os_release_name(const std::string& os_release_text);

// Starts a program with an argument list (never through a shell) and does not
// wait for it. False when starting is switched off or fails.
bool plat_spawn(const std::vector<std::string>& argv);
// The same with the child's working folder (empty: this process's).
bool plat_spawn_in(const std::vector<std::string>& argv, const std::string& folder);
// Starting other programs is off in tests and in automatic mode.
void plat_set_spawn_allowed(bool allowed);
bool plat_spawn_allowed();

// ---- Stop signals -------------------------------------------------------------------
// SIGTERM, SIGINT and SIGHUP (what a time limit, Ctrl+C, a scheduler or a
// closed terminal send) ask the program to stop. The handler only records the
// signal: the run in progress sees it where it polls the abort key and ends
// through the abort, so its temporaries and shared objects go as after any
// other end. The same signal repeated at once (timeout(1) sends it to the
// program and to its process group) is the same request; one that comes two
// seconds or more after the first ends the process by the default action,
// for a program that is stuck where nothing polls.
void plat_install_stop_signals();
// The stop signal received (SIGTERM, SIGINT or SIGHUP), 0 while none was.
int plat_stop_signal();
// "SIGTERM", "SIGINT", "SIGHUP", or "signal n".
std::string plat_signal_name(int signal_number);
// Tests: forgets a received signal (and restores the handlers of the install).
void plat_clear_stop_signal();
