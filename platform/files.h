// File services of the platform layer: paths, lookups, times, whole-file reads,
// line reading and safe writes. POSIX underneath; '/' is the folder separator.
//
// Contracts: every function that can fail returns a result code or a bool and
// leaves its outputs as stated on failure. Nothing here shows a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// ---- Paths ---------------------------------------------------------------

// A name read from a file may use '\' (written by Windows users): it becomes '/'.
// In a name that is not UTF-8 (Japanese code page) a 0x5C that is the second
// byte of a two-byte character stays as it is.
std::string plat_normalize_path(std::string path);

// Folder + name with one '/' between them; an empty folder gives the name alone.
std::string plat_join_path(const std::string& folder, const std::string& name);

// The current folder, always ending in '/'. "./" when it cannot be read.
std::string plat_current_dir();

// Absolute path of the running executable ("" when unknown).
std::string plat_program_path();

// True when the name holds a folder part (a '/' after normalisation).
bool plat_path_has_folder(const std::string& path);

// The name completed against the current folder (no check that it exists).
std::string plat_absolute_path(const std::string& path);

// Folder part including the final '/', or "" when the path has none.
std::string plat_dir_name(const std::string& path);
// The part after the last '/'.
std::string plat_base_name(const std::string& path);

// ---- Existence and lookup ------------------------------------------------

// True only for a regular file (a folder or a device is not "a file").
bool plat_file_exists(const std::string& path);
bool plat_dir_exists(const std::string& path);

// Finds a file by its exact name, then by a case-insensitive match of its last
// component in its folder. Returns the path found, or "" when neither exists.
std::string plat_find_file(const std::string& path);

// While one of these lives (on this thread), the case-insensitive search of
// plat_find_file reads each folder's names once and looks through that list
// for every later name of the same folder, instead of reading the folder
// again for each: a reader that looks up several names which are all missing
// pays one read of the folder. Whatever the file services themselves create,
// rename or remove drops the lists, so a file the program made is found by
// the next lookup; the name as it stands and every candidate are still
// stat-ed at each lookup. Meant for a stretch of lookups that writes nothing
// by other means (the settings reader's definition files); nested scopes
// share the outer one's lists.
class PlatFolderListScope {
 public:
  PlatFolderListScope();
  ~PlatFolderListScope();
  PlatFolderListScope(const PlatFolderListScope&) = delete;
  PlatFolderListScope& operator=(const PlatFolderListScope&) = delete;

 private:
  bool outer_;
};

// True when the file (found as plat_find_file finds it) opens for reading.
bool plat_can_read(const std::string& path);
// The same for a path plat_find_file has just given ("" never opens): no
// second lookup, and nothing but the opening itself.
bool plat_can_read_found(const std::string& found);

// True when the folder of path holds an entry whose name begins, in any case,
// with path's last component: only then can a name made longer at its end
// (more text behind it, or a '/' and further components) name a file.
bool plat_name_may_continue(const std::string& path);

// ---- Times ---------------------------------------------------------------

// Last-write time in nanoseconds since the epoch; 0 is "no time".
using PlatFileTime = int64_t;

// Stores the last-write time and returns true; false and *out unchanged when
// the file does not exist.
bool plat_file_time(const std::string& path, PlatFileTime* out);

// plat_find_file and plat_file_time of what it finds in one: the path found
// (with its time in *out), or "" (*out unchanged) when there is none. A name
// that names a file as it stands costs one stat.
std::string plat_find_file_time(const std::string& path, PlatFileTime* out);

// ---- Reading ---------------------------------------------------------------

// Opens a file for reading (found as plat_find_file finds it), close-on-exec.
// Returns nullptr when it cannot be opened.
FILE* plat_open_read(const std::string& path);
// plat_open_read of a path plat_find_file (or plat_find_file_time) has just
// given: no second lookup; "" opens nothing.
FILE* plat_open_found(const std::string& found);

// Reads one line the way a text-mode line reader does: at most size-1 bytes,
// including the '\n' when the line has one; a CR before LF is dropped, so CRLF
// and LF files read the same. A longer line comes out in pieces. Returns false
// at end of file with nothing read. buf is always terminated.
bool plat_read_line(FILE* f, char* buf, int size);

// Whole file into out. False (out cleared) when it cannot be read. With
// found, the path it was read from (as plat_find_file finds it) goes there.
bool plat_read_file(const std::string& path, std::string* out, std::string* found = nullptr);
// A file just opened by plat_open_read (nothing read from it yet) into out,
// and closes it. False (out cleared) on a read error.
bool plat_read_open_file(FILE* f, std::string* out);
// plat_read_file of a path plat_find_file has just given (no second lookup).
bool plat_read_found_file(const std::string& found, std::string* out);

// ---- Writing ---------------------------------------------------------------

enum PlatWriteResult {
  PLAT_WRITE_OK = 1,
  PLAT_WRITE_FAILED = 0,   // open, write, close or rename failed
  PLAT_WRITE_DISK_FULL = -1,
  PLAT_WRITE_READ_ONLY = -2,  // the file or its folder may not be written (permissions, read-only file system)
};

// Writes all bytes, retrying short writes and EINTR.
int plat_write_all(int fd, const void* data, size_t size);

// Every save that replaces a file works the same way:
//  - it replaces the file a symbolic link names, never the link itself
//    (plat_save_target);
//  - the new content goes to a temporary file beside it, which gets the mode
//    of the file it replaces, is synced to the disk and closed, and only then
//    takes the file's name in one rename (the folder is synced after it), so a
//    kill or a full disk at any point leaves the old file or the new one;
//  - temporaries of that naming ("NAME.tmp<pid>") that a killed save of
//    another process left behind are removed first.
// On failure the original file is untouched and no temporary file is left.
int plat_write_file_atomic(const std::string& path, const std::string& content);

// The same with a temporary of the caller's naming (new_path; "" for the
// usual one) and, when backup is not "", the file's present content kept
// under that name before the replacement: as a second hard link, or as a copy
// where the file system has no links, put in place by one rename, so that the
// file keeps its name throughout and the backup is the old one or the new one.
int plat_replace_file(const std::string& path, const std::string& content, const std::string& new_path,
                      const std::string& backup);

// The file that a save of path replaces: the end of a chain of symbolic links
// (relative links taken from the link's folder), else the path itself.
std::string plat_save_target(const std::string& path);

// plat_save_target's result with what the look that ended the chain saw
// there, which is all a save of it needs to know of the file it replaces
// (whether there is one, its mode): plat_replace_found_target then does what
// plat_replace_file does, without walking the chain or looking at the file a
// second time. A target with seen unset (a path only) is looked at when saved.
struct PlatSaveTarget {
  std::string path;
  bool seen = false;    // the chain ended at path (not at a link still unfollowed)
  bool exists = false;  // an entry other than a link is there
  unsigned mode = 0;    // its st_mode
};
PlatSaveTarget plat_find_save_target(const std::string& path);
int plat_replace_found_target(const PlatSaveTarget& target, const std::string& content, const std::string& new_path,
                              const std::string& backup);
// The temporary file name of a save of target by this process.
std::string plat_temporary_name(const std::string& target);
// Removes regular files "target.tmp<pid>" whose process no longer runs.
void plat_remove_stale_temporaries(const std::string& target);

// Writes the whole content to exactly this path (created or truncated),
// checking every write and the close. On failure the partial file is removed.
int plat_write_file(const std::string& path, const std::string& content);

// Streaming form of plat_write_file_atomic for outputs too large to build in
// memory first: bytes are buffered and go to a temporary file beside the path,
// which replaces the path only in plat_atomic_commit after every write and the
// close succeeded. The first failure is kept in `result`; later writes do
// nothing. A failed or abandoned file leaves the original untouched and no
// temporary file behind.
struct PlatAtomicFile {
  int fd = -1;
  int result = PLAT_WRITE_OK;  // PlatWriteResult of the first failure
  uint64_t size = 0;           // bytes written so far (buffered ones included)
  std::string path, tmp;
  std::string buffer;
};
// Creates the temporary file (a file still open in *f is given up first);
// returns its PlatWriteResult (the file is then abandoned already when it is
// not PLAT_WRITE_OK, and errno tells why the temporary could not be created).
// The first failed write removes the temporary file.
int plat_atomic_open(PlatAtomicFile* f, const std::string& path);
inline bool plat_atomic_is_open(const PlatAtomicFile& f) { return f.fd >= 0; }
void plat_atomic_write(PlatAtomicFile* f, const void* data, size_t size);
void plat_atomic_write(PlatAtomicFile* f, const std::string& text);
// Overwrites bytes already written at offset (a count in a header, say).
void plat_atomic_patch(PlatAtomicFile* f, uint64_t offset, const void* data, size_t size);
// Flushes, closes and renames over the path; the final PlatWriteResult.
int plat_atomic_commit(PlatAtomicFile* f);
// Closes and removes the temporary file; the original stays as it was.
void plat_atomic_abort(PlatAtomicFile* f);

bool plat_remove_file(const std::string& path);
bool plat_rename_file(const std::string& from, const std::string& to);

// ---- Fault injection (tests) ------------------------------------------------
// The Nth following call of a kind fails (1 = the next one); 0 switches it off.
// PLAT_FAULT_OPEN fails the creation of a file that is written,
// PLAT_FAULT_READ_OPEN the opening of one that is read.
// PLAT_FAULT_READ_ONLY fails the creation as a folder that may not be written does.
enum PlatFaultKind { PLAT_FAULT_OPEN, PLAT_FAULT_WRITE, PLAT_FAULT_DISK_FULL, PLAT_FAULT_CLOSE,
                     PLAT_FAULT_RENAME, PLAT_FAULT_READ_OPEN, PLAT_FAULT_READ_ONLY, PLAT_FAULT_KINDS };
void plat_fault_set(PlatFaultKind kind, int countdown);
void plat_fault_clear_all();

// ---- Syncing (fuzz harness and tests) ----------------------------------------
// Off: the safe saves do everything as before (temporary file, mode, backup
// link, rename) except the fsync of the file and of its folder, which is what
// makes a save cost milliseconds. The program itself never switches it off;
// the fuzz harness and the unit tests do, whose files are thrown away.
void plat_set_file_sync(bool on);

// ---- Line budget (fuzz harness) -----------------------------------------------
// After `lines` more lines plat_read_line reports end of file, on every file,
// until the budget is set again; negative (the default) is no limit. The
// program never sets one. The fuzz harness does, so that an NC program that
// expands past any bound inside one interpreter step (a sub-program file that
// calls itself at every nesting level, all read by one search under cutter
// compensation) ends as a short input instead of running for minutes.
void plat_set_line_budget(long lines);
