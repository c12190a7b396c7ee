#include "platform/files.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// ---- Fault injection -------------------------------------------------------

static std::atomic<int> fault_countdown[PLAT_FAULT_KINDS];

void plat_fault_set(PlatFaultKind kind, int countdown) { fault_countdown[kind] = countdown; }

void plat_fault_clear_all() {
  for (auto& f : fault_countdown) f = 0;
}

// Whether saves reach the disk before they count as done (plat_set_file_sync).
static std::atomic<bool> file_sync_on{true};

void plat_set_file_sync(bool on) { file_sync_on = on; }

// Lines plat_read_line may still deliver (plat_set_line_budget); < 0 no limit.
static std::atomic<long> line_budget{-1};

void plat_set_line_budget(long lines) { line_budget.store(lines, std::memory_order_relaxed); }

// True when the armed fault of this kind fires now.
static bool fault_fires(PlatFaultKind kind) {
  int n = fault_countdown[kind].load();
  if (n <= 0) return false;
  fault_countdown[kind] = n - 1;
  return n == 1;
}

// ---- Paths -----------------------------------------------------------------

namespace {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values beyond U+10FFFF).
bool is_utf8(const std::string& s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    unsigned lo = 0x80, hi = 0xBF;
    if (c < 0x80) len = 1;
    else if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) return false;
    }
    i += len;
  }
  return true;
}

// A lead byte of a two-byte character in the Japanese code page.
bool is_cp932_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

std::string plat_normalize_path(std::string path) {
  if (path.find('\\') == std::string::npos) return path;
  // A name that is not UTF-8 comes in the Japanese code page, where 0x5C is
  // also the second byte of many characters (ソ is 0x83 0x5C): only a '\\'
  // that begins a character is a folder separator.
  const bool cp932 = !is_utf8(path);
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (cp932 && is_cp932_lead(c) && i + 1 < path.size()) {
      ++i;  // the trail byte belongs to the character
    } else if (c == '\\') {
      path[i] = '/';
    }
  }
  return path;
}

std::string plat_join_path(const std::string& folder_in, const std::string& name) {
  if (folder_in.empty()) return name;
  std::string r = plat_normalize_path(folder_in);
  if (r.back() != '/') r += '/';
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
  return plat_normalize_path(path).find('/') != std::string::npos;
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

// ---- Folder lists of a PlatFolderListScope ----------------------------------------

namespace {

struct FolderList {
  std::string dir;                 // as plat_find_file names it ("" is the current folder)
  std::vector<std::string> names;  // in the order the folder gives them (none when it did not open)
};

struct FolderLists {
  bool active = false;
  std::vector<FolderList> lists;
};

thread_local FolderLists folder_lists;

// The scope's list of dir, read when it has none yet.
const FolderList& folder_list(const std::string& dir) {
  for (const FolderList& l : folder_lists.lists)
    if (l.dir == dir) return l;
  FolderList& l = folder_lists.lists.emplace_back();
  l.dir = dir;
  if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
    while (dirent* e = readdir(d)) l.names.emplace_back(e->d_name);
    closedir(d);
  }
  return l;
}

}  // namespace

// Every change to a folder made here drops the lists.
static void folders_changed() {
  if (folder_lists.active) folder_lists.lists.clear();
}

PlatFolderListScope::PlatFolderListScope() : outer_(!folder_lists.active) { folder_lists.active = true; }

PlatFolderListScope::~PlatFolderListScope() {
  if (!outer_) return;
  folder_lists.active = false;
  folder_lists.lists.clear();
}

std::string plat_find_file(const std::string& path_in) {
  if (path_in.empty()) return "";
  std::string path = plat_normalize_path(path_in);
  if (plat_file_exists(path)) return path;
  std::string dir = plat_dir_name(path);
  std::string base = plat_base_name(path);
  if (base.empty()) return "";
  if (!folder_lists.active) {
    // One pass over the folder, stopping at the first match that is a file.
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
  for (const std::string& name : folder_list(dir).names) {
    if (strcasecmp(name.c_str(), base.c_str()) != 0) continue;
    std::string cand = dir + name;
    if (plat_file_exists(cand)) return cand;
  }
  return "";
}

bool plat_name_may_continue(const std::string& path_in) {
  const std::string path = plat_normalize_path(path_in);
  const std::string dir = plat_dir_name(path);
  const std::string base = plat_base_name(path);
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (strncasecmp(e->d_name, base.c_str(), base.size()) == 0) {
      found = true;
      break;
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

bool plat_can_read_found(const std::string& found) {
  if (fault_fires(PLAT_FAULT_READ_OPEN)) return false;
  if (found.empty()) return false;
  const int fd = open(found.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// ---- Times -------------------------------------------------------------------

std::string plat_find_file_time(const std::string& path, PlatFileTime* out) {
  // The name as it stands first: where it names a file, that one stat is all.
  std::string p = plat_normalize_path(path);
  struct stat st;
  if (p.empty()) return "";
  if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    p = plat_find_file(p);
    if (p.empty() || stat(p.c_str(), &st) != 0) return "";
  }
  *out = static_cast<PlatFileTime>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return p;
}

bool plat_file_time(const std::string& path, PlatFileTime* out) { return !plat_find_file_time(path, out).empty(); }

// ---- Reading -------------------------------------------------------------------

FILE* plat_open_read(const std::string& path) {
  if (fault_fires(PLAT_FAULT_READ_OPEN)) return nullptr;
  std::string p = plat_find_file(path);
  if (p.empty()) return nullptr;
  return fopen(p.c_str(), "rbe");
}

FILE* plat_open_found(const std::string& found) {
  if (fault_fires(PLAT_FAULT_READ_OPEN)) return nullptr;
  if (found.empty()) return nullptr;
  return fopen(found.c_str(), "rbe");
}

// fgets copies the line out of the stream's buffer in one pass (a read
// of each character through getc was a good part of the run's block loop).
// A line may hold NUL bytes, so its length comes from filler: the buffer is
// filled with LF first, and the first LF after the copy is either the line's
// own last byte (followed by the terminator fgets writes) or filler (just
// after that terminator); no LF at all is a full buffer.
bool plat_read_line(FILE* f, char* buf, int size) {
  if (size <= 0) return false;
  const long left = line_budget.load(std::memory_order_relaxed);
  if (left == 0 || size == 1) {
    buf[0] = '\0';
    return false;
  }
  std::memset(buf, '\n', static_cast<size_t>(size));
  if (!fgets(buf, size, f)) {
    buf[0] = '\0';
    return false;
  }
  const char* lf = static_cast<const char*>(std::memchr(buf, '\n', static_cast<size_t>(size)));
  int n = size - 1;
  if (lf) {
    const int at = static_cast<int>(lf - buf);
    n = at + 1 < size && buf[at + 1] == '\0' ? at + 1 : at - 1;
  }
  // CR LF ends a line as LF does; a lone CR stays a byte of the line. A CR
  // that filled the buffer is followed up in the stream.
  if (n >= 2 && buf[n - 1] == '\n' && buf[n - 2] == '\r') {
    buf[n - 2] = '\n';
    buf[--n] = '\0';
  } else if (n == size - 1 && buf[n - 1] == '\r') {
    const int d = getc(f);
    if (d == '\n') buf[n - 1] = '\n';
    else if (d != EOF) ungetc(d, f);
  }
  if (left > 0) line_budget.store(left - 1, std::memory_order_relaxed);
  return true;
}

// The rest of descriptor fd into out (nothing read from it yet); does not
// close it. False (out cleared) on a read error. Read into room for the whole
// file and a byte more: a regular file that comes back short of the room has
// ended, with no further read to find that out (a stream read would make
// one). A file that does not know its size (or grew) is read on until a read
// gives 0.
static bool read_descriptor(int fd, std::string* out) {
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  size_t room = regular && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 65536;
  size_t have = 0;
  bool ok = true;
  for (;;) {
    out->resize(have + room);
    const ssize_t n = read(fd, out->data() + have, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    have += static_cast<size_t>(n);
    if (n == 0 || (regular && static_cast<size_t>(n) < room)) break;
    room = have < 65536 ? 65536 : have;
  }
  if (ok) out->resize(have);
  else out->clear();
  return ok;
}

// The file at p (a path as found; "" is none) into out.
static bool read_path(const std::string& p, std::string* out) {
  if (p.empty()) return false;
  const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = read_descriptor(fd, out);
  close(fd);
  return ok;
}

bool plat_read_file(const std::string& path, std::string* out, std::string* found) {
  out->clear();
  if (fault_fires(PLAT_FAULT_READ_OPEN)) return false;
  std::string p = plat_find_file(path);
  if (!read_path(p, out)) return false;
  if (found) *found = std::move(p);
  return true;
}

bool plat_read_found_file(const std::string& found, std::string* out) {
  out->clear();
  if (fault_fires(PLAT_FAULT_READ_OPEN)) return false;
  return read_path(found, out);
}

bool plat_read_open_file(FILE* f, std::string* out) {
  out->clear();
  // Nothing has gone through the stream's buffer yet: its descriptor holds
  // the whole file.
  const bool ok = read_descriptor(fileno(f), out);
  fclose(f);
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

// The mode a save gives its new file: that of the file it replaces, else the
// usual one for a new file (0666 less the umask).
struct SaveMode {
  mode_t mode = 0666;
  bool exact = false;  // set it with fchmod, past the umask
};

// From a stat of the file replaced (nullptr: there is none).
static SaveMode save_mode_from(const struct stat* st) {
  SaveMode m;
  if (st && S_ISREG(st->st_mode)) {
    m.mode = st->st_mode & 07777;
    m.exact = true;
  }
  return m;
}

static int open_error() {
  if (errno == ENOSPC || errno == EDQUOT) return PLAT_WRITE_DISK_FULL;
  if (errno == EROFS || errno == EACCES || errno == EPERM) return PLAT_WRITE_READ_ONLY;
  return PLAT_WRITE_FAILED;
}

// Creates a temporary file afresh (a left-over of that name is removed
// first, and O_EXCL makes sure no link planted there is followed), or with
// in_place the file itself, created or truncated.
static int create_new_file(const std::string& path, SaveMode mode, bool in_place = false) {
  folders_changed();
  if (fault_fires(PLAT_FAULT_OPEN)) {
    errno = EIO;
    return -1;
  }
  if (fault_fires(PLAT_FAULT_READ_ONLY)) {
    errno = EACCES;
    return -1;
  }
  const int flags = O_WRONLY | O_CREAT | (in_place ? O_TRUNC : O_EXCL) | O_CLOEXEC;
  int fd = open(path.c_str(), flags, mode.mode);
  if (fd < 0 && !in_place && errno == EEXIST) {  // a left-over: removed, then created afresh
    unlink(path.c_str());
    fd = open(path.c_str(), flags, mode.mode);
  }
  if (fd >= 0 && mode.exact) fchmod(fd, mode.mode);
  return fd;
}

// Syncs (when asked) and closes; false when either fails.
static bool finish_file(int fd, bool sync) {
  bool ok = !fault_fires(PLAT_FAULT_CLOSE);
  if (sync && file_sync_on && fsync(fd) != 0 && errno != EINVAL) ok = false;
  if (close(fd) != 0) ok = false;
  return ok;
}

// Writes content to a new file; removes it on failure. With sync the data
// is on the disk before the file is closed.
static int write_new_file(const std::string& path, const std::string& content, SaveMode mode, bool sync,
                          bool in_place = false) {
  folders_changed();
  int fd = create_new_file(path, mode, in_place);
  if (fd < 0) return open_error();
  int r = plat_write_all(fd, content.data(), content.size());
  bool closed = finish_file(fd, sync && r == PLAT_WRITE_OK);
  if (r == PLAT_WRITE_OK && !closed) r = PLAT_WRITE_FAILED;
  if (r != PLAT_WRITE_OK) unlink(path.c_str());
  return r;
}

// After a rename the folder entry itself must reach the disk.
static void sync_folder_of(const std::string& path) {
  if (!file_sync_on) return;
  std::string dir = plat_dir_name(path);
  int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// plat_save_target with what the lstat that ends the chain of links saw: for
// anything but a link that is the stat of the file it names, so that the
// save (its new file's mode, its backup) need not ask for it twice.
PlatSaveTarget plat_find_save_target(const std::string& path_in) {
  PlatSaveTarget t;
  t.path = plat_normalize_path(path_in);
  // Follows a chain of links to the file they name (bounded, as the system is).
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    const bool there = lstat(t.path.c_str(), &st) == 0;
    if (!there || !S_ISLNK(st.st_mode)) {
      t.seen = true;  // no entry there: stat would find none either
      t.exists = there;
      t.mode = there ? static_cast<unsigned>(st.st_mode) : 0;
      return t;
    }
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    ssize_t n = readlink(t.path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) break;
    link.resize(static_cast<size_t>(n));
    t.path = link[0] == '/' ? link : plat_dir_name(t.path) + link;
  }
  return t;  // still a link: the system follows what is left when it is written
}

// The stat a save needs of its target: the one plat_find_save_target saw, or
// (for a chain it did not follow to its end) a look now. False: no file there.
static bool target_stat(const PlatSaveTarget& t, struct stat* st) {
  if (!t.seen) return stat(t.path.c_str(), st) == 0;
  if (!t.exists) return false;
  *st = {};
  st->st_mode = static_cast<mode_t>(t.mode);
  return true;
}

std::string plat_save_target(const std::string& path_in) { return plat_find_save_target(path_in).path; }

std::string plat_temporary_name(const std::string& target) { return target + ".tmp" + std::to_string(getpid()); }

// The stale temporaries of each of the names (base names, all in folder dir),
// in one scan of the folder.
static void remove_stale_temporaries_of(const std::string& dir, const std::vector<std::string>& names) {
  folders_changed();
  std::vector<std::string> prefixes;
  for (const std::string& n : names) prefixes.push_back(n + ".tmp");
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const long own = static_cast<long>(getpid());
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    for (const std::string& prefix : prefixes) {
      if (strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
      const char* digits = name + prefix.size();
      if (!*digits || strlen(digits) > 9 || strspn(digits, "0123456789") != strlen(digits)) continue;
      long pid = strtol(digits, nullptr, 10);
      // A temporary of a save still running in another process stays.
      if (pid == own || pid <= 0 || (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
      std::string full = dir + name;
      struct stat st;
      if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(full.c_str());
      break;
    }
  }
  closedir(d);
}

void plat_remove_stale_temporaries(const std::string& target) {
  remove_stale_temporaries_of(plat_dir_name(target), {plat_base_name(target)});
}

int plat_write_file(const std::string& path, const std::string& content) {
  return write_new_file(plat_normalize_path(path), content, SaveMode{}, false, true);
}

int plat_write_file_atomic(const std::string& path, const std::string& content) {
  return plat_replace_file(path, content, "", "");
}

// Keeps the file's present content under backup: a second hard link where the
// file system has them, else a copy; either replaces an older backup in one
// rename, so that a kill leaves the old or the new backup, never none. The
// caller stat-ed the target already (target_st, nullptr when it did not
// exist): the link needs no second look; only when it cannot be made is the
// target looked at again, and a target gone by then has nothing to keep.
static bool make_backup(const std::string& target, const struct stat* target_st, const std::string& backup,
                        bool stale_removed) {
  folders_changed();
  if (!target_st) return true;  // nothing to keep
  if (!stale_removed) plat_remove_stale_temporaries(backup);
  std::string tmp = plat_temporary_name(backup);
  bool linked = link(target.c_str(), tmp.c_str()) == 0;
  if (!linked && errno == EEXIST) {  // a left-over of this process's name
    unlink(tmp.c_str());
    linked = link(target.c_str(), tmp.c_str()) == 0;
  }
  if (!linked) {
    struct stat st;
    if (stat(target.c_str(), &st) != 0) return true;  // gone meanwhile: nothing to keep
    std::string old;
    if (!plat_read_file(target, &old)) return false;
    SaveMode mode{static_cast<mode_t>(st.st_mode & 07777), true};
    if (write_new_file(tmp, old, mode, true) != PLAT_WRITE_OK) return false;
  }
  const bool renamed = plat_rename_file(tmp, backup);
  // A backup that is already a link to the file (an earlier replacement that
  // failed at its last step) makes the rename a no-op that keeps both names.
  unlink(tmp.c_str());
  return renamed;
}

int plat_replace_file(const std::string& path, const std::string& content, const std::string& new_path_in,
                      const std::string& backup_in) {
  return plat_replace_found_target(plat_find_save_target(path), content, new_path_in, backup_in);
}

int plat_replace_found_target(const PlatSaveTarget& found, const std::string& content, const std::string& new_path_in,
                              const std::string& backup_in) {
  folders_changed();
  const std::string& target = found.path;
  const std::string backup = backup_in.empty() ? std::string() : plat_normalize_path(backup_in);
  // A backup beside the file (the usual case) has its stale temporaries
  // removed in the same scan of the folder as the file's.
  const std::string dir = plat_dir_name(target);
  const bool backup_beside = !backup.empty() && plat_dir_name(backup) == dir;
  if (backup_beside) remove_stale_temporaries_of(dir, {plat_base_name(target), plat_base_name(backup)});
  else plat_remove_stale_temporaries(target);
  const std::string tmp = new_path_in.empty() ? plat_temporary_name(target) : plat_normalize_path(new_path_in);
  // One look at the target serves the new file's mode and the backup.
  struct stat st;
  const struct stat* target_st = target_stat(found, &st) ? &st : nullptr;
  int r = write_new_file(tmp, content, save_mode_from(target_st), true);
  if (r != PLAT_WRITE_OK) return r;
  if (!backup.empty() && !make_backup(target, target_st, backup, backup_beside)) {
    unlink(tmp.c_str());
    return PLAT_WRITE_FAILED;
  }
  if (!plat_rename_file(tmp, target)) {
    unlink(tmp.c_str());
    return PLAT_WRITE_FAILED;
  }
  sync_folder_of(target);
  return PLAT_WRITE_OK;
}

// ---- Streaming safe writes ---------------------------------------------------

static constexpr size_t kAtomicBufferSize = 1 << 16;

int plat_atomic_open(PlatAtomicFile* f, const std::string& path_in) {
  if (f->fd >= 0) plat_atomic_abort(f);  // a file still open is given up first
  *f = PlatAtomicFile{};
  const PlatSaveTarget target = plat_find_save_target(path_in);
  struct stat st;
  const SaveMode mode = save_mode_from(target_stat(target, &st) ? &st : nullptr);
  f->path = target.path;
  plat_remove_stale_temporaries(f->path);
  f->tmp = plat_temporary_name(f->path);
  f->fd = create_new_file(f->tmp, mode);
  if (f->fd < 0) f->result = open_error();  // errno stays as the creation left it
  else f->buffer.reserve(kAtomicBufferSize);
  return f->result;
}

// At the first failure the temporary file goes at once: a long run that keeps
// writing after a full disk leaves nothing half-written behind.
static void atomic_failed(PlatAtomicFile* f) {
  folders_changed();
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
  folders_changed();
  if (f->fd >= 0) {
    close(f->fd);
    unlink(f->tmp.c_str());
  }
  f->fd = -1;
  f->buffer.clear();
  if (f->result == PLAT_WRITE_OK) f->result = PLAT_WRITE_FAILED;
}

int plat_atomic_commit(PlatAtomicFile* f) {
  folders_changed();
  if (f->fd < 0) return f->result == PLAT_WRITE_OK ? PLAT_WRITE_FAILED : f->result;
  atomic_flush(f);
  if (f->fd < 0) return f->result;  // the flush failed and gave the file up
  bool closed = finish_file(f->fd, f->result == PLAT_WRITE_OK);
  f->fd = -1;
  if (f->result == PLAT_WRITE_OK && !closed) f->result = PLAT_WRITE_FAILED;
  if (f->result == PLAT_WRITE_OK && !plat_rename_file(f->tmp, f->path)) f->result = PLAT_WRITE_FAILED;
  if (f->result != PLAT_WRITE_OK) unlink(f->tmp.c_str());
  else sync_folder_of(f->path);
  return f->result;
}

bool plat_remove_file(const std::string& path) {
  folders_changed();
  return unlink(plat_normalize_path(path).c_str()) == 0;
}

bool plat_rename_file(const std::string& from, const std::string& to) {
  folders_changed();
  if (fault_fires(PLAT_FAULT_RENAME)) return false;
  return rename(plat_normalize_path(from).c_str(), plat_normalize_path(to).c_str()) == 0;
}
