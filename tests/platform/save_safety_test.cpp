// What every save promises: a kill at any moment leaves the earlier file or
// the new one, never a half-written or missing file, and the next save leaves
// nothing behind; the file keeps its mode; a symbolic link stays a link and
// its target gets the new content; temporaries of a killed save are removed.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/test_util.h"

namespace {

namespace fs = std::filesystem;

// The names in the folder other than the given ones.
std::vector<std::string> other_files(const TempDir& dir, std::initializer_list<std::string> expected) {
  std::vector<std::string> extra;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    std::string name = e.path().filename().string();
    bool known = false;
    for (const std::string& x : expected) known = known || x == name;
    if (!known) extra.push_back(name);
  }
  return extra;
}

// A pid that no process has: a child that has ended and been reaped.
pid_t dead_pid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// One version of a large file: every byte the same, so that any mix of two
// versions or a short file shows.
std::string version(char c, size_t size) { return std::string(size, c); }

bool is_whole_version(const std::string& text, size_t size) {
  if (text.size() != size) return false;
  return text.find_first_not_of(text[0]) == std::string::npos && (text[0] == 'A' || text[0] == 'B');
}

// How a save is made: the one-call form or the streaming form.
using SaveFn = int (*)(const std::string& path, const std::string& content);

int save_in_one_call(const std::string& path, const std::string& content) {
  return plat_write_file_atomic(path, content);
}

int save_streaming(const std::string& path, const std::string& content) {
  PlatAtomicFile f;
  plat_atomic_open(&f, path);
  for (size_t at = 0; at < content.size(); at += 4096)
    plat_atomic_write(&f, content.data() + at, std::min<size_t>(4096, content.size() - at));
  return plat_atomic_commit(&f);
}

struct SaveKind {
  const char* what;
  SaveFn save;
};
const SaveKind kSaveKinds[] = {{"one call", save_in_one_call}, {"streaming", save_streaming}};

// A child saves the file over and over (alternating two versions) until it
// is killed at a random moment; the file must then hold one whole version,
// and the next save in this process must leave only the file behind.
TEST(SaveSafety, AKilledSaveLeavesTheEarlierFileAndTheNextSaveLeavesNothing) {
  constexpr size_t kSize = 3 << 20;
  std::mt19937 rng(20261219);
  for (const SaveKind& kind : kSaveKinds) {
    SCOPED_TRACE(kind.what);
    TempDir dir;
    const std::string path = dir / "work.dat";
    ASSERT_EQ(kind.save(path, version('A', kSize)), PLAT_WRITE_OK);
    for (int round = 0; round < 12; ++round) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        for (int i = 0;; ++i) kind.save(path, version(i % 2 ? 'A' : 'B', kSize));
      }
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(rng)));
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status));
      ASSERT_TRUE(is_whole_version(read_text(path), kSize)) << "round " << round;
    }
    ASSERT_EQ(kind.save(path, version('B', kSize)), PLAT_WRITE_OK);
    EXPECT_EQ(read_text(path), version('B', kSize));
    EXPECT_EQ(other_files(dir, {"work.dat"}), std::vector<std::string>{});
  }
}

// Only temporaries of this naming whose process has ended are removed; one
// of a save still running elsewhere and other files that look alike stay.
TEST(SaveSafety, StaleTemporariesGoAtTheNextSaveOfThatFile) {
  for (const SaveKind& kind : kSaveKinds) {
    SCOPED_TRACE(kind.what);
    TempDir dir;
    const std::string path = dir / "a.ini";
    write_text(path, "old\n");
    const std::string stale = path + ".tmp" + std::to_string(dead_pid());
    const std::string running = path + ".tmp" + std::to_string(getppid());
    write_text(stale, "half");
    write_text(running, "half");
    write_text(path + ".tmpx1", "not ours");
    write_text(dir / "b.ini.tmp" + std::to_string(dead_pid()), "another file's");
    ASSERT_EQ(kind.save(path, "new\n"), PLAT_WRITE_OK);
    EXPECT_EQ(read_text(path), "new\n");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(path + ".tmpx1"));
    EXPECT_EQ(other_files(dir, {"a.ini", fs::path(running).filename().string(), "a.ini.tmpx1"}).size(), 1u);
  }
}

// The mode of the file replaced stays exactly, past the umask; a new file
// gets the usual one.
TEST(SaveSafety, TheReplacedFileKeepsItsMode) {
  const mode_t old_umask = umask(077);
  for (const SaveKind& kind : kSaveKinds) {
    SCOPED_TRACE(kind.what);
    TempDir dir;
    for (mode_t m : {mode_t(0600), mode_t(0644), mode_t(0664), mode_t(0640)}) {
      const std::string path = dir / "f.txt";
      write_text(path, "x");
      ASSERT_EQ(chmod(path.c_str(), m), 0);
      ASSERT_EQ(kind.save(path, "y"), PLAT_WRITE_OK);
      EXPECT_EQ(mode_of(path), m);
    }
    ASSERT_EQ(kind.save(dir / "new.txt", "z"), PLAT_WRITE_OK);
    EXPECT_EQ(mode_of(dir / "new.txt"), 0600u);  // 0666 less the umask 077
  }
  umask(old_umask);
}

// Through a symbolic link the mode kept is that of the file at its end, not
// the link's; a link to no file yet makes that file with the usual mode.
TEST(SaveSafety, ASaveThroughALinkKeepsTheModeOfItsTarget) {
  const mode_t old_umask = umask(077);
  for (const SaveKind& kind : kSaveKinds) {
    SCOPED_TRACE(kind.what);
    TempDir dir;
    const std::string target = dir / "real.ini";
    write_text(target, "old\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    fs::create_symlink("real.ini", dir / "link.ini");
    ASSERT_EQ(kind.save(dir / "link.ini", "new\n"), PLAT_WRITE_OK);
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    fs::create_symlink("later.ini", dir / "dangling.ini");
    ASSERT_EQ(kind.save(dir / "dangling.ini", "first\n"), PLAT_WRITE_OK);
    EXPECT_EQ(read_text(dir / "later.ini"), "first\n");
    EXPECT_EQ(mode_of(dir / "later.ini"), 0600u);  // 0666 less the umask 077
  }
  umask(old_umask);
}

// A save through a symbolic link (relative, and a chain of two) writes the
// file at its end; the links stay links.
TEST(SaveSafety, ASaveThroughALinkWritesItsTarget) {
  for (const SaveKind& kind : kSaveKinds) {
    SCOPED_TRACE(kind.what);
    TempDir dir;
    fs::create_directory(dir / "real");
    const std::string target = dir / "real/settings.ini";
    write_text(target, "old\n");
    fs::create_symlink("real/settings.ini", dir / "link.ini");
    fs::create_symlink("link.ini", dir / "link2.ini");
    ASSERT_EQ(kind.save(dir / "link2.ini", "new\n"), PLAT_WRITE_OK);
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_TRUE(fs::is_symlink(dir / "link2.ini"));
    EXPECT_EQ(read_text(target), "new\n");
    EXPECT_EQ(other_files(dir, {"real", "link.ini", "link2.ini"}), std::vector<std::string>{});
    EXPECT_EQ(plat_save_target(dir / "link2.ini"), target);
  }
}

// The backup of a replacement: the earlier content under its own name, made
// before the file is replaced, and replacing an older backup.
TEST(SaveSafety, AReplacementWithBackupKeepsTheEarlierContent) {
  TempDir dir;
  const std::string path = dir / "c.ctl";
  write_text(path, "one\n");
  write_text(path + ".bak", "older\n");
  ASSERT_EQ(plat_replace_file(path, "two\n", path + ".new", path + ".bak"), PLAT_WRITE_OK);
  EXPECT_EQ(read_text(path), "two\n");
  EXPECT_EQ(read_text(path + ".bak"), "one\n");
  EXPECT_EQ(other_files(dir, {"c.ctl", "c.ctl.bak"}), std::vector<std::string>{});
  // Writing the new file over the backup later leaves the backup alone.
  write_text(path, "three\n");
  EXPECT_EQ(read_text(path + ".bak"), "one\n");
  // A replacement that failed at its last step left the backup as a second
  // name of the file; the next one still leaves nothing behind.
  plat_fault_set(PLAT_FAULT_RENAME, 2);
  EXPECT_EQ(plat_replace_file(path, "four\n", path + ".new", path + ".bak"), PLAT_WRITE_FAILED);
  plat_fault_clear_all();
  EXPECT_EQ(read_text(path), "three\n");
  EXPECT_EQ(read_text(path + ".bak"), "three\n");
  ASSERT_EQ(plat_replace_file(path, "five\n", path + ".new", path + ".bak"), PLAT_WRITE_OK);
  EXPECT_EQ(read_text(path), "five\n");
  EXPECT_EQ(read_text(path + ".bak"), "three\n");
  EXPECT_EQ(other_files(dir, {"c.ctl", "c.ctl.bak"}), std::vector<std::string>{});
}

// A replacement with a backup beside the file: the stale temporaries of the
// file and of its backup go (those of running saves and other names stay),
// and left-overs under the names this process writes (the new file, its own
// backup temporary, even a link planted there) are replaced, never followed.
TEST(SaveSafety, AReplacementWithBackupClearsWhatEarlierSavesLeft) {
  TempDir dir;
  const std::string path = dir / "d.ctl";
  const std::string victim = dir / "victim";
  write_text(path, "one\n");
  write_text(victim, "keep\n");
  const std::string stale_file = path + ".tmp" + std::to_string(dead_pid());
  const std::string stale_backup = path + ".bak.tmp" + std::to_string(dead_pid());
  const std::string running_backup = path + ".bak.tmp" + std::to_string(getppid());
  const std::string own_backup = path + ".bak.tmp" + std::to_string(getpid());
  write_text(stale_file, "half");
  write_text(stale_backup, "half");
  write_text(running_backup, "half");
  write_text(own_backup, "left by an earlier save of this process");
  fs::create_symlink(victim, path + ".new");
  ASSERT_EQ(plat_replace_file(path, "two\n", path + ".new", path + ".bak"), PLAT_WRITE_OK);
  EXPECT_EQ(read_text(path), "two\n");
  EXPECT_EQ(read_text(path + ".bak"), "one\n");
  EXPECT_EQ(read_text(victim), "keep\n");
  EXPECT_EQ(other_files(dir, {"d.ctl", "d.ctl.bak", "victim", fs::path(running_backup).filename().string()}),
            std::vector<std::string>{});
}

// A replacement with a backup of a file that does not exist yet creates it
// and keeps no backup; one whose backup cannot be made (its folder is
// missing) fails and leaves the file as it was.
TEST(SaveSafety, AReplacementKeepsABackupOnlyOfAFileThatExists) {
  TempDir dir;
  const std::string path = dir / "e.ctl";
  ASSERT_EQ(plat_replace_file(path, "one\n", path + ".new", path + ".bak"), PLAT_WRITE_OK);
  EXPECT_EQ(read_text(path), "one\n");
  EXPECT_EQ(other_files(dir, {"e.ctl"}), std::vector<std::string>{});
  EXPECT_EQ(plat_replace_file(path, "two\n", path + ".new", dir / "missing/e.ctl.bak"), PLAT_WRITE_FAILED);
  EXPECT_EQ(read_text(path), "one\n");
  EXPECT_EQ(other_files(dir, {"e.ctl"}), std::vector<std::string>{});
}

// A save of plat_save_target's result (the path alone, looked at when saved)
// does what plat_replace_file does on the link: the file at the end is replaced and backed up, the link
// stays, the mode stays.
// real.ctl holding "one\n" with the mode, and link.ctl naming it.
std::string linked_real_file(const TempDir& dir, mode_t mode) {
  const std::string real = dir / "real.ctl";
  write_text(real, "one\n");
  EXPECT_EQ(chmod(real.c_str(), mode), 0);
  fs::create_symlink("real.ctl", dir / "link.ctl");
  return real;
}

TEST(SaveSafety, AReplacementOfTheTargetFoundFirstActsAsThroughTheLink) {
  TempDir dir;
  const std::string real = linked_real_file(dir, 0640);
  const std::string target = plat_save_target(dir / "link.ctl");
  ASSERT_EQ(target, real);
  ASSERT_EQ(plat_replace_found_target(PlatSaveTarget{target}, "two\n", target + ".new", target + ".bak"),
            PLAT_WRITE_OK);
  EXPECT_TRUE(fs::is_symlink(dir / "link.ctl"));
  EXPECT_EQ(read_text(dir / "link.ctl"), "two\n");
  EXPECT_EQ(read_text(real + ".bak"), "one\n");
  EXPECT_EQ(mode_of(real), 0640u);
  EXPECT_EQ(mode_of(real + ".bak"), 0640u);
  EXPECT_EQ(other_files(dir, {"real.ctl", "real.ctl.bak", "link.ctl"}), std::vector<std::string>{});
}

// The target found with its look (plat_find_save_target) saves as
// plat_replace_file does: through a link onto the file it names, keeping its
// mode; where nothing is yet (a new file, no backup); and on a loop of links,
// which the look cannot follow to an end.
TEST(SaveSafety, AReplacementOfTheTargetFoundWithItsLookActsAsTheFileSave) {
  TempDir dir;
  const std::string real = linked_real_file(dir, 0604);
  PlatSaveTarget t = plat_find_save_target(dir / "link.ctl");
  EXPECT_EQ(t.path, real);
  EXPECT_TRUE(t.seen);
  EXPECT_TRUE(t.exists);
  ASSERT_EQ(plat_replace_found_target(t, "two\n", t.path + ".new", t.path + ".bak"), PLAT_WRITE_OK);
  EXPECT_TRUE(fs::is_symlink(dir / "link.ctl"));
  EXPECT_EQ(read_text(real), "two\n");
  EXPECT_EQ(read_text(real + ".bak"), "one\n");
  EXPECT_EQ(mode_of(real), 0604u);
  EXPECT_EQ(mode_of(real + ".bak"), 0604u);

  t = plat_find_save_target(dir / "fresh.ctl");
  EXPECT_TRUE(t.seen);
  EXPECT_FALSE(t.exists);
  ASSERT_EQ(plat_replace_found_target(t, "new\n", t.path + ".new", t.path + ".bak"), PLAT_WRITE_OK);
  EXPECT_EQ(read_text(dir / "fresh.ctl"), "new\n");
  EXPECT_FALSE(fs::exists(dir / "fresh.ctl.bak"));  // nothing to keep
  EXPECT_EQ(other_files(dir, {"real.ctl", "real.ctl.bak", "link.ctl", "fresh.ctl"}), std::vector<std::string>{});

  // A loop of links is never followed to its end: the save looks again, and
  // the system refuses it; nothing is left behind.
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  t = plat_find_save_target(dir / "loop1");
  EXPECT_FALSE(t.seen);
  EXPECT_EQ(plat_replace_found_target(t, "x\n", "", ""), plat_replace_file(dir / "loop1", "x\n", "", ""));
  EXPECT_EQ(other_files(dir, {"real.ctl", "real.ctl.bak", "link.ctl", "fresh.ctl", "loop1", "loop2"}),
            std::vector<std::string>{});
}

}  // namespace
