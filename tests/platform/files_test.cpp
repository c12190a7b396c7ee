#include "platform/files.h"

#include <cstring>
#include <sys/stat.h>

#include "tests/test_util.h"

namespace {

std::vector<std::string> read_lines(const std::string& path, int size) {
  std::vector<std::string> out;
  FILE* f = plat_open_read(path);
  if (!f) return out;
  std::vector<char> buf(static_cast<size_t>(size));
  while (plat_read_line(f, buf.data(), size)) out.emplace_back(buf.data());
  fclose(f);
  return out;
}

TEST(Files, LinesReadTheSameFromCrlfAndLf) {
  TempDir d;
  write_text(d / "lf.txt", "A 1\nB\n\nlast");
  write_text(d / "crlf.txt", "A 1\r\nB\r\n\r\nlast");
  std::vector<std::string> want = {"A 1\n", "B\n", "\n", "last"};
  EXPECT_EQ(read_lines(d / "lf.txt", 1024), want);
  EXPECT_EQ(read_lines(d / "crlf.txt", 1024), want);
  // A lone CR stays a byte of the line.
  write_text(d / "cr.txt", "a\rb\n");
  EXPECT_EQ(read_lines(d / "cr.txt", 1024), std::vector<std::string>{"a\rb\n"});
}

TEST(Files, LongLinesComeInPieces) {
  TempDir d;
  std::string line(5000, 'x');
  write_text(d / "long.txt", line + "\r\nend\n");
  auto lines = read_lines(d / "long.txt", 1024);
  ASSERT_EQ(lines.size(), 6u);  // 4 pieces of 1023, then 908 + LF, then "end"
  EXPECT_EQ(lines[0].size(), 1023u);
  EXPECT_EQ(lines[4], std::string(5000 - 4 * 1023, 'x') + "\n");
  EXPECT_EQ(lines[5], "end\n");
}

// Lines read as the character-by-character reader the line reader replaced:
// CR LF becomes LF, a lone CR stays, a full buffer ends a piece, NUL bytes
// are bytes of the line. Every text of up to 6 bytes from {a, CR, LF, NUL}
// at every buffer size from 1 to 5 comes out the same, pieces and all.
std::vector<std::string> reference_pieces(const std::string& text, int size) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    std::string piece;
    bool any = false;
    while (static_cast<int>(piece.size()) < size - 1 && at < text.size()) {
      char c = text[at++];
      any = true;
      if (c == '\r' && at < text.size() && text[at] == '\n') c = text[at++];
      piece += c;
      if (c == '\n') break;
    }
    if (!any) return out;
    out.push_back(piece);
  }
}

TEST(Files, LinesKeepEveryByteAtEveryBufferSize) {
  TempDir d;
  const std::string path = d / "bytes.txt";
  const char alphabet[] = {'a', '\r', '\n', '\0'};
  std::vector<std::string> texts = {""};
  for (size_t begin = 0, length = 0; length < 6; ++length) {
    const size_t end = texts.size();
    for (size_t i = begin; i < end; ++i)
      for (char c : alphabet) texts.push_back(texts[i] + c);
    begin = end;
  }
  for (const std::string& text : texts) {
    write_text(path, text);
    for (int size = 1; size <= 5; ++size) {
      SCOPED_TRACE(testing::Message() << "size " << size << ", text of " << text.size() << " bytes");
      const std::vector<std::string> want = reference_pieces(text, size);
      FILE* f = plat_open_read(path);
      ASSERT_NE(f, nullptr);
      std::string buf(static_cast<size_t>(size), 'z');
      size_t count = 0;
      for (; plat_read_line(f, buf.data(), size); ++count) {
        ASSERT_LT(count, want.size());
        // The piece's bytes, NUL bytes and all, then the terminator.
        EXPECT_EQ(buf.substr(0, want[count].size() + 1), want[count] + '\0');
      }
      fclose(f);
      EXPECT_EQ(count, want.size());
    }
  }
}

// A whole file comes back byte for byte at the sizes around the reader's
// 64 kB chunk, where one read more or less would lose or repeat bytes.
TEST(Files, WholeFilesReadAtEverySizeAroundTheChunk) {
  TempDir d;
  const std::string path = d / "whole.bin";
  for (size_t size : {0u, 1u, 65535u, 65536u, 65537u, 131072u, 200000u}) {
    SCOPED_TRACE(size);
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 7 + i / 251);
    write_text(path, text);
    std::string got = "left over";
    ASSERT_TRUE(plat_read_file(path, &got));
    EXPECT_EQ(got, text);
  }
  std::string got = "left over";
  EXPECT_FALSE(plat_read_file(d / "none.bin", &got));
}

// A file opened by plat_open_read reads the same to its end from the open
// stream, and a path plat_find_file gave reads without a second lookup; a
// missing file and the armed read fault read as nothing.
TEST(Files, OpenAndFoundFilesReadAsWholeFiles) {
  TempDir d;
  const std::string path = d / "Whole.BIN";
  for (size_t size : {0u, 1u, 65536u, 65537u}) {
    SCOPED_TRACE(size);
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 13 + i / 97);
    write_text(path, text);
    FILE* f = plat_open_read(d / "whole.bin");
    ASSERT_NE(f, nullptr);
    std::string got = "left over";
    ASSERT_TRUE(plat_read_open_file(f, &got));
    EXPECT_EQ(got, text);
    got = "left over";
    ASSERT_TRUE(plat_read_found_file(plat_find_file(d / "whole.bin"), &got));
    EXPECT_EQ(got, text);
  }
  std::string got = "left over";
  EXPECT_FALSE(plat_read_found_file(d / "none.bin", &got));
  EXPECT_EQ(got, "");
  got = "left over";
  EXPECT_FALSE(plat_read_found_file("", &got));
  EXPECT_EQ(got, "");
  plat_fault_set(PLAT_FAULT_READ_OPEN, 1);
  EXPECT_FALSE(plat_read_found_file(path, &got));
  plat_fault_clear_all();
  EXPECT_TRUE(plat_read_found_file(path, &got));
}

// The line budget counts the lines of every file together, ends them all as
// at end of file once spent, and a negative budget lifts it.
TEST(Files, LineBudgetEndsEveryFile) {
  TempDir d;
  write_text(d / "a.txt", "1\n2\n3\n");
  write_text(d / "b.txt", "x\ny\n");
  plat_set_line_budget(4);
  EXPECT_EQ(read_lines(d / "a.txt", 1024), (std::vector<std::string>{"1\n", "2\n", "3\n"}));
  EXPECT_EQ(read_lines(d / "b.txt", 1024), std::vector<std::string>{"x\n"});
  EXPECT_TRUE(read_lines(d / "a.txt", 1024).empty());
  plat_set_line_budget(-1);
  EXPECT_EQ(read_lines(d / "b.txt", 1024).size(), 2u);
}

TEST(Files, ExistenceAndCaseInsensitiveLookup) {
  TempDir d;
  write_text(d / "ATC.TTL", "x");
  std::filesystem::create_directory(d / "folder");
  EXPECT_TRUE(plat_file_exists(d / "ATC.TTL"));
  EXPECT_FALSE(plat_file_exists(d / "folder"));  // a folder is not a file
  EXPECT_EQ(plat_find_file(d / "atc.ttl"), d / "ATC.TTL");
  EXPECT_EQ(plat_find_file(d.path() + "sub\\..\\ATC.TTL").empty(), true);  // no such folder "sub"
  EXPECT_EQ(plat_find_file(d / "none.ttl"), "");
  EXPECT_TRUE(plat_can_read(d / "Atc.Ttl"));
  PlatFileTime t = 42;
  EXPECT_FALSE(plat_file_time(d / "none", &t));
  EXPECT_EQ(t, 42);
  EXPECT_TRUE(plat_file_time(d / "atc.ttl", &t));
  EXPECT_GT(t, 0);
}

// Within a folder-list scope the lookups answer as without one: names in any
// case, names missing, folders that do not exist; a file the file services
// make, rename or remove meanwhile counts at the next lookup, and after the
// scope a file made by any means is found.
TEST(Files, LookupsInAFolderListScope) {
  TempDir d;
  write_text(d / "ATC.TTL", "x");
  write_text(d / "Other.ctl", "y");
  std::filesystem::create_directory(d / "folder");
  std::filesystem::create_directory(d / "Sub");
  write_text(d / "Sub/INNER.MTL", "z");
  const std::vector<std::string> names = {d / "atc.ttl",      d / "ATC.TTL",     d / "other.CTL",
                                          d / "none.ttl",     d / "FOLDER",      d / "sub/x",
                                          d / "Sub/inner.mtl", d / "Sub/none", d.path() + "gone/a.txt"};
  std::vector<std::string> without;
  for (const std::string& n : names) without.push_back(plat_find_file(n));
  {
    PlatFolderListScope lists;
    for (int round = 0; round < 2; ++round)
      for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(plat_find_file(names[i]), without[i]);
        EXPECT_EQ(plat_can_read(names[i]), !without[i].empty());
      }
    // Made, renamed and removed by the program: seen at once.
    EXPECT_EQ(plat_find_file(d / "NEW.TXT"), "");
    ASSERT_EQ(plat_write_file(d / "new.txt", "n"), PLAT_WRITE_OK);
    EXPECT_EQ(plat_find_file(d / "NEW.TXT"), d / "new.txt");
    ASSERT_EQ(plat_write_file_atomic(d / "saved.ini", "s"), PLAT_WRITE_OK);
    EXPECT_EQ(plat_find_file(d / "SAVED.INI"), d / "saved.ini");
    ASSERT_TRUE(plat_rename_file(d / "new.txt", d / "Renamed.txt"));
    EXPECT_EQ(plat_find_file(d / "NEW.TXT"), "");
    EXPECT_EQ(plat_find_file(d / "renamed.TXT"), d / "Renamed.txt");
    ASSERT_TRUE(plat_remove_file(d / "Renamed.txt"));
    EXPECT_EQ(plat_find_file(d / "renamed.TXT"), "");
    {
      PlatFolderListScope nested;
      EXPECT_EQ(plat_find_file(d / "saved.INI"), d / "saved.ini");
    }
    // Still in the outer scope after the nested one ended.
    EXPECT_EQ(plat_find_file(d / "atc.ttl"), d / "ATC.TTL");
    // A name given exactly is always looked at afresh.
    write_text(d / "exact.txt", "e");
    EXPECT_EQ(plat_find_file(d / "exact.txt"), d / "exact.txt");
  }
  // A file made behind the file services' back after a lookup: the next
  // lookup, outside the scope, finds it.
  EXPECT_EQ(plat_find_file(d / "LATER.TXT"), "");
  write_text(d / "later.txt", "l");
  EXPECT_EQ(plat_find_file(d / "LATER.TXT"), d / "later.txt");
}

// Finding a file and its time in one gives what the two calls give: the name
// as it stands, else the match in any case, else nothing (time untouched).
TEST(Files, FindFileWithItsTime) {
  TempDir d;
  write_text(d / "ATC.TTL", "x");
  std::filesystem::create_directory(d / "folder");
  for (const std::string& name : {d / "ATC.TTL", d / "atc.ttl", d / "none.ttl", d / "folder", std::string()}) {
    SCOPED_TRACE(name);
    PlatFileTime separate = 42, together = 42;
    const std::string found = plat_find_file(name);
    if (!found.empty()) {
      ASSERT_TRUE(plat_file_time(found, &separate));
    }
    EXPECT_EQ(plat_find_file_time(name, &together), found);
    EXPECT_EQ(together, separate);
  }
}

// A file that does not tell its size (a kernel status file says 0) is read
// whole all the same.
TEST(Files, ReadWholeFileOfUnknownSize) {
  const std::string path = "/proc/self/status";
  if (!plat_file_exists(path)) GTEST_SKIP() << "no " << path;
  std::string got;
  ASSERT_TRUE(plat_read_file(path, &got));
  EXPECT_NE(got.find("Name:"), std::string::npos);
  EXPECT_EQ(got.back(), '\n');
}

// Whether a name may still grow into one that exists: some entry of its
// folder begins, in any case, with its last part.
TEST(Files, NameMayContinue) {
  TempDir d;
  std::filesystem::create_directory(d / "My Data");
  write_text(d / "My Data/part 2.nc", "x");
  const struct {
    std::string path;
    bool may;
  } cases[] = {
      {d / "My", true},            // "My Data" begins with it
      {d / "my d", true},          // in any case
      {d / "My Data", true},       // the whole name
      {d / "My Data/part", true},  // inside the folder
      {d / "My Data/", true},      // an empty last part
      {d / "Mz", false},
      {d / "My Data/x", false},
      {d / "none/part", false},    // no such folder
  };
  for (const auto& c : cases) EXPECT_EQ(plat_name_may_continue(c.path), c.may) << c.path;
}

TEST(Files, PathHelpers) {
  EXPECT_EQ(plat_normalize_path("C:\\a\\b.txt"), "C:/a/b.txt");
  EXPECT_EQ(plat_join_path("dir", "f"), "dir/f");
  EXPECT_EQ(plat_join_path("dir/", "f"), "dir/f");
  EXPECT_EQ(plat_join_path("", "f"), "f");
  EXPECT_EQ(plat_dir_name("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(plat_base_name("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(plat_dir_name("c.txt"), "");
  EXPECT_EQ(plat_current_dir().back(), '/');
  EXPECT_FALSE(plat_program_path().empty());
}

TEST(Files, AtomicWriteFailuresKeepTheOriginal) {
  TempDir d;
  std::string p = d / "f.txt";
  ASSERT_EQ(plat_write_file_atomic(p, "old"), PLAT_WRITE_OK);
  struct Case {
    PlatFaultKind kind;
    int expected;
  } cases[] = {{PLAT_FAULT_OPEN, PLAT_WRITE_FAILED},
               {PLAT_FAULT_WRITE, PLAT_WRITE_FAILED},
               {PLAT_FAULT_DISK_FULL, PLAT_WRITE_DISK_FULL},
               {PLAT_FAULT_CLOSE, PLAT_WRITE_FAILED},
               {PLAT_FAULT_RENAME, PLAT_WRITE_FAILED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    plat_fault_set(c.kind, 1);
    EXPECT_EQ(plat_write_file_atomic(p, "new"), c.expected);
    plat_fault_clear_all();
    EXPECT_EQ(read_text(p), "old");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.path()), {}), 1);
  // A read-only folder: the write fails and the file stays.
  if (geteuid() != 0) {
    chmod(d.path().c_str(), 0555);
    EXPECT_EQ(plat_write_file_atomic(p, "new"), PLAT_WRITE_FAILED);
    chmod(d.path().c_str(), 0755);
    EXPECT_EQ(read_text(p), "old");
  }
  EXPECT_EQ(plat_write_file_atomic(p, "new"), PLAT_WRITE_OK);
  EXPECT_EQ(read_text(p), "new");
}

}  // namespace

namespace {

// Read and write opens fail separately, so a test can fail an output's
// creation while the program it reads still opens.
TEST(Files, ReadAndWriteOpenFaultsAreSeparate) {
  TempDir d;
  write_text(d / "in.txt", "x");
  plat_fault_set(PLAT_FAULT_OPEN, 1);
  FILE* f = plat_open_read(d / "in.txt");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(plat_write_file_atomic(d / "out.txt", "y"), PLAT_WRITE_FAILED);
  plat_fault_set(PLAT_FAULT_READ_OPEN, 1);
  EXPECT_EQ(plat_open_read(d / "in.txt"), nullptr);
  EXPECT_EQ(plat_write_file_atomic(d / "out.txt", "y"), PLAT_WRITE_OK);
  plat_fault_clear_all();
}

// Whole files of sizes around the read size come back byte for byte; the path
// they were read from is the one found (another case of the name); a missing
// file reads as nothing and leaves that path alone.
TEST(Files, WholeFilesReadByteForByteFromTheNameFound) {
  TempDir d;
  for (size_t size : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(3 * 65536 + 7)}) {
    SCOPED_TRACE(size);
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 7 + i / 251);
    write_text(d / "Whole.BIN", text);
    std::string out = "stale", found;
    ASSERT_TRUE(plat_read_file(d / "whole.bin", &out, &found));
    EXPECT_EQ(out, text);
    EXPECT_EQ(found, d / "Whole.BIN");
    ASSERT_TRUE(plat_read_file(d / "Whole.BIN", &out));
    EXPECT_EQ(out, text);
  }
  std::string out = "stale", found = "kept";
  EXPECT_FALSE(plat_read_file(d / "absent.bin", &out, &found));
  EXPECT_EQ(out, "");
  EXPECT_EQ(found, "kept");
  plat_fault_set(PLAT_FAULT_READ_OPEN, 1);
  EXPECT_FALSE(plat_read_file(d / "Whole.BIN", &out, &found));
  plat_fault_clear_all();
  EXPECT_EQ(found, "kept");
}

}  // namespace
