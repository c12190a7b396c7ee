// Holder segments (ARBOR, ARBOR2, ARBOR3), arbor files and the holders of the
// tool table.
#include <vector>

#include "config/arbor.h"
#include <filesystem>
#include <vector>

#include "tests/config/tool_test_util.h"

namespace {

struct SegmentCase {
  const char* line;
  int kind;
  int count;
  std::vector<float> d;  // d[0..]: compared as far as given
  std::vector<float> len;
  std::vector<int> taper;
};

TEST(ArborSegments, ThreeSyntaxes) {
  const SegmentCase cases[] = {
      {"ARBOR 40, 50, 63, 80", ARBOR_KIND_PLAIN, 2, {40, 63}, {50, 80}, {}},
      {"ARBOR 40, 50, 63, 80, 0", ARBOR_KIND_PLAIN, 2, {40, 63, 0}, {50, 80}, {}},
      {"ARBOR 40, 50, 0, 10, 63, 80", ARBOR_KIND_PLAIN, 1, {40, 0}, {50}, {}},  // a zero diameter ends it
      {"ARBOR", ARBOR_KIND_PLAIN, 0, {0}, {}, {}},
      // ARBOR2 keeps a zero diameter between segments and ends with a zero
      // length followed by a zero diameter.
      {"ARBOR2 40, 50, 0, 10, 63, 80", ARBOR_KIND_GAPS, 3, {40, 0, 63}, {50, 10, 80}, {}},
      {"ARBOR2 40, 50, 63, 0", ARBOR_KIND_GAPS, 1, {40, 63}, {50, 0}, {}},
      {"ARBOR2 40, 50, 63, 20", ARBOR_KIND_GAPS, 2, {40, 63}, {50, 20}, {}},
      // ARBOR3 d0, then (L, t, d) triples: 20 mm tapering 30 -> 40, 30 mm at 40 -> 50.
      {"ARBOR3 30, 20, 1, 40, 30, 0, 50", ARBOR_KIND_TAPERED, 2, {30, 40, 50}, {20, 30}, {1, 0}},
      {"ARBOR3 30, 20, 2.7, 40", ARBOR_KIND_TAPERED, 1, {30, 40}, {20}, {2}},  // flag truncated
      {"ARBOR3 30", ARBOR_KIND_TAPERED, 0, {30}, {}, {}},
      {"arbor3 30, 20, 1, 40", ARBOR_KIND_TAPERED, 1, {30, 40}, {20}, {1}},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.line);
    ArborRecord a;
    int end = cfg_parse_arbor_line(c.line, 0, &a);
    EXPECT_GE(end, 0);
    EXPECT_EQ(a.defined, 1);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.count, c.count);
    for (size_t i = 0; i < c.d.size(); ++i) EXPECT_EQ(a.diameter[i], c.d[i]) << "d" << i;
    for (size_t i = 0; i < c.len.size(); ++i) EXPECT_EQ(a.length[i], c.len[i]) << "L" << i;
    for (size_t i = 0; i < c.taper.size(); ++i) EXPECT_EQ(a.taper[i], c.taper[i]) << "t" << i;
  }
  ArborRecord untouched;
  EXPECT_EQ(cfg_parse_arbor_line("HOLDER 40, 50", 0, &untouched), -1);
  EXPECT_EQ(untouched.defined, 0);
}

TEST(ArborSegments, AtMostTenSegments) {
  std::string plain = "ARBOR", gaps = "ARBOR2", tapered = "ARBOR3 10";
  for (int i = 1; i <= 14; ++i) {
    plain += (i == 1 ? " " : ", ") + std::to_string(10 * i) + ", 5";
    gaps += (i == 1 ? " " : ", ") + std::to_string(10 * i) + ", 5";
    tapered += ", 5, 1, " + std::to_string(10 + i);
  }
  for (const std::string& line : {plain, gaps, tapered}) {
    SCOPED_TRACE(line);
    ArborRecord a;
    cfg_parse_arbor_line(line.c_str(), 0, &a);
    EXPECT_EQ(a.count, 10);
  }
  ArborRecord a;
  cfg_parse_arbor_line(tapered.c_str(), 0, &a);
  EXPECT_EQ(a.diameter[10], 20);
}

using ArborFiles = ToolFilesTest;

TEST_F(ArborFiles, FirstHolderLineOfTheFileCounts) {
  write_text(dir / "a.atl", "# comment\nHOLDER FOR D10\n#ARBOR 1, 1\nARBOR3 30, 20, 1, 40\nARBOR 99, 99\n");
  std::string name = dir / "a.atl";
  ArborRecord a;
  EXPECT_EQ(cfg_read_atl(&name, &a), 1);
  EXPECT_EQ(a.kind, ARBOR_KIND_TAPERED);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.diameter[1], 40);
}

TEST_F(ArborFiles, MissingOrEmptyFileLeavesTheRecordReset) {
  write_text(dir / "empty.atl", "# no holder here\n  ARBOR 20, 30\n");  // not at the line start
  for (const char* n : {"empty.atl", "absent.atl"}) {
    SCOPED_TRACE(n);
    ArborRecord a;
    a.defined = 1;
    a.count = 3;
    a.diameter[0] = 5;
    std::string name = dir / n;
    cfg_read_atl(&name, &a);
    EXPECT_EQ(a.defined, 0);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.diameter[0], 0);
  }
  // Per-tool files record no state.
  EXPECT_EQ(definition_files.atl.state, DEF_NONE);
}

TEST_F(ArborFiles, BareNameIsTakenBesideTheToolTable) {
  // A decoy of the same name in the current folder must not be used.
  TempDir other;
  write_text(other / "h.atl", "ARBOR 11, 11\n");
  write_text(dir / "h.atl", "ARBOR 22, 22\n");
  ScopedCwd cwd(other.path());
  definition_files.ttl.path = dir / "atc.ttl";
  std::string name = "h.atl";
  ArborRecord a;
  cfg_read_atl(&name, &a);
  EXPECT_EQ(name, dir / "h.atl");
  EXPECT_EQ(a.diameter[0], 22);

  // A Windows folder separator counts as a folder: the name is used as it stands.
  std::string sub = dir / "sub";
  std::filesystem::create_directory(sub);
  write_text(sub + "/k.atl", "ARBOR 33, 33\n");
  name = sub + "\\k.atl";
  cfg_read_atl(&name, &a);
  EXPECT_EQ(name, sub + "/k.atl");
  EXPECT_EQ(a.diameter[0], 33);
}

TEST_F(ArborFiles, ToolTableHolders) {
  const std::string data = source_path("tests/data/tools/");
  definition_files.ttl.path = data + "holders.ttl";
  load_ttl();
  ASSERT_EQ(definition_files.ttl.state, DEF_LOADED);

  // The global holder: the first holder line of collet.atl, with its file's state.
  EXPECT_EQ(definition_files.atl.path, data + "collet.atl");
  EXPECT_EQ(definition_files.atl.state, DEF_LOADED);
  EXPECT_NE(definition_files.atl.file_time, 0);
  EXPECT_EQ(tool_table.global_arbor.kind, ARBOR_KIND_TAPERED);
  EXPECT_EQ(tool_table.global_arbor.count, 2);

  const ArborRecord* a = tool_table.arbor.data();
  EXPECT_EQ(a[1].defined, 1);  // copied from the global holder
  EXPECT_EQ(a[1].kind, ARBOR_KIND_TAPERED);
  EXPECT_EQ(a[1].diameter[2], 50);

  EXPECT_EQ(a[2].defined, 1);  // its own file
  EXPECT_EQ(a[2].kind, ARBOR_KIND_PLAIN);
  EXPECT_EQ(a[2].count, 2);
  EXPECT_EQ(a[2].diameter[1], 63);
  EXPECT_EQ(definition_files.atl.path, data + "collet.atl");  // per-tool files leave the global entry

  EXPECT_EQ(a[3].defined, 1);  // inline ARBOR2
  EXPECT_EQ(a[3].kind, ARBOR_KIND_GAPS);
  EXPECT_EQ(a[3].count, 3);

  EXPECT_EQ(a[4].defined, 0);  // no length, no holder
}

TEST_F(ArborFiles, GlobalHolderLines) {
  struct Case {
    const char* text;
    int defined1;  // holder of pocket 1 (with a length)
    int count1;
  } cases[] = {
      {"ARBOR 40, 50\nMAGAZINE 1 FLAT 10, 20 LENGTH 30\n", 1, 1},
      {"ARBOR2 40, 50, 0, 5, 60, 10\nMAGAZINE 1 FLAT 10, 20 LENGTH 30\n", 1, 3},
      {"ARBOR3 30, 20, 1, 40\nMAGAZINE 1 FLAT 10, 20 LENGTH 30\n", 1, 1},
      // Its own line replaces the copied global holder.
      {"ARBOR3 30, 20, 1, 40, 5, 0, 60\nMAGAZINE 1 FLAT 10, 20 LENGTH 30 ARBOR 25, 10, 40, 10, 63, 10\n", 1, 3},
      // After the first MAGAZINE line an ARBOR line belongs to the pocket.
      {"MAGAZINE 1 FLAT 10, 20 LENGTH 30\nARBOR 40, 50\nMAGAZINE 2 FLAT 10, 20 LENGTH 30\n", 1, 1},
      {"MAGAZINE 1 FLAT 10, 20 LENGTH 30\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    read_ttl(c.text);
    EXPECT_EQ(tool_table.arbor[1].defined, c.defined1);
    EXPECT_EQ(tool_table.arbor[1].count, c.count1);
  }
  // In the fifth case the line went to pocket 1 and not to the global holder.
  read_ttl(cases[4].text);
  EXPECT_EQ(tool_table.global_arbor.defined, 0);
  EXPECT_EQ(tool_table.arbor[2].defined, 0);
}

TEST_F(ArborFiles, GlobalArborFileMissing) {
  read_ttl("ATL =  nowhere.atl  \nMAGAZINE 1 FLAT 10, 20 LENGTH 30\n");
  EXPECT_EQ(definition_files.ttl.state, DEF_LOADED);
  EXPECT_EQ(definition_files.atl.state, DEF_MISSING);
  EXPECT_EQ(definition_files.atl.path, dir / "nowhere.atl");
  EXPECT_EQ(tool_table.arbor[1].defined, 0);
  // The next read starts the arbor state afresh.
  read_ttl("MAGAZINE 1 FLAT 10, 20 LENGTH 30\n");
  EXPECT_EQ(definition_files.atl.state, DEF_NONE);
}

TEST_F(ArborFiles, ArborFilesThatCannotBeReadAreListedWithTheirLines) {
  write_text(dir / "good.atl", "ARBOR 40, 50\n");
  write_text(dir / "empty.atl", "");
  std::filesystem::create_directory(dir / "folder.atl");
  struct Case {
    const char* text;
    std::vector<std::string> unread;    // behind the tool table's path
    std::vector<std::string> unusable;  // read, and no holder in it
  } cases[] = {
      {"ATL good.atl\nMAGAZINE 1 FLAT 10, 20 LENGTH 30\n", {}, {}},
      {"# holder\nATL nosuch.atl\nMAGAZINE 1 FLAT 10, 20 LENGTH 30\n", {"(2) ATL nosuch.atl"}, {}},
      {"ATL folder.atl\nMAGAZINE 1 FLAT 10, 20 LENGTH 30\n", {"(1) ATL folder.atl"}, {}},
      {"ATL good.atl\nMAGAZINE 1 FLAT 10, 20 LENGTH 30\nMAGAZINE 2 FLAT 10, 20 LENGTH 30\n ATL gone.atl\n",
       {"(4) ATL gone.atl"}, {}},
      {"ATL a.atl\nMAGAZINE 1 FLAT 10, 20 LENGTH 30 ATL b.atl\n", {"(1) ATL a.atl", "(2) ATL b.atl"}, {}},
      {"ATL empty.atl\nMAGAZINE 1 FLAT 10, 20 LENGTH 30 ATL nosuch.atl\n", {"(2) ATL nosuch.atl"},
       {"(1) ATL empty.atl"}},
      {"ATL good.atl\nMAGAZINE 1 FLAT 10, 20 LENGTH 30\n ATL empty.atl\n", {}, {"(3) ATL empty.atl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    read_ttl(c.text);
    std::vector<std::string> unread, unusable;
    for (const std::string& u : c.unread) unread.push_back(definition_files.ttl.path + u);
    for (const std::string& u : c.unusable) unusable.push_back(definition_files.ttl.path + u);
    EXPECT_EQ(tool_table.unread_arbor_files, unread);
    EXPECT_EQ(tool_table.unusable_arbor_files, unusable);
    EXPECT_EQ(tool_table.unread_arbors_told, 0);
  }
}

// An arbor file gives a holder only from an arbor line whose values are
// sizes and make a segment; the lines it skips before that line are said
// (the first few of a file of another kind), and the holder of a usable
// file is kept.
TEST_F(ArborFiles, WhatAnArborFileCannotGiveIsSaidWithItsLines) {
  app_state.english_ui = 1;
  const std::string skipped = " is no arbor line; it is skipped";
  const std::string no_holder = "; the file gives no holder";
  struct Case {
    const char* text;
    int read;                           // cfg_read_atl's result
    std::vector<std::string> problems;  // behind the arbor file's path
  } cases[] = {
      {"ARBOR 63, 40, 90, 30\n", 1, {}},
      {"# BT40\n\n  \nARBOR3 30, 20, 1, 40\n", 1, {}},
      {"ARBOR2 40, 50, 0, 10, 63, 80\n", 1, {}},
      {"HOLDER BT40\nARBOR 63, 40, 90, 30\nJUNK AFTER\n", 1, {"(1) - HOLDER BT40" + skipped}},
      {"", -1, {}},
      {"# only a comment\n\n", -1, {}},
      {"HOLDER\nxyz\n", -1, {"(1) - HOLDER" + skipped, "(2) - xyz" + skipped}},
      {"a\nb\nc\nd\ne\n", -1, {"(1) - a" + skipped, "(2) - b" + skipped, "(3) - c" + skipped,
                                 "(5) - 2 more lines up to here are no arbor lines; they are skipped"}},
      {"\x01\x02\xFF ab\r\n", -1, {"(1) - ??? ab" + skipped}},
      {"ARBOR 40, abc\n", -1, {"(1) - ARBOR 40, abc: abc is no size of a holder" + no_holder}},
      {"ARBOR 40, -5\n", -1, {"(1) - ARBOR 40, -5: -5 is no size of a holder" + no_holder}},
      {"ARBOR 1e999, 5\n", -1, {"(1) - ARBOR 1e999, 5: 1e999 is no size of a holder" + no_holder}},
      {"ARBOR 1e20, 5\n", -1, {"(1) - ARBOR 1e20, 5: 1e20 is no size of a holder" + no_holder}},
      {"ARBOR 40\n", -1, {"(1) - ARBOR 40: it gives no segment of a holder" + no_holder}},
      // An empty place in the list is no size (the scan would take the next
      // number in its place and shift the rest).
      {"ARBOR 40, , 50, 20\n", -1, {"(1) - ARBOR 40, , 50, 20: a size of the holder is missing" + no_holder}},
      {"ARBOR 40, 50,\n", -1, {"(1) - ARBOR 40, 50,: a size of the holder is missing" + no_holder}},
      {"ARBOR\nARBOR 40, 50\n", -1, {"(1) - ARBOR: it gives no segment of a holder" + no_holder}},
  };
  const std::string path = dir / "h.atl";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_text(path, c.text);
    tool_table.read_problems.clear();
    std::string name = path;
    ArborRecord a;
    EXPECT_EQ(cfg_read_atl(&name, &a), c.read);
    EXPECT_EQ(a.defined, c.read == 1 ? 1 : 0);
    std::vector<std::string> want;
    for (const std::string& p : c.problems) want.push_back(path + p);
    EXPECT_EQ(tool_table.read_problems, want);
  }
}

TEST_F(ArborFiles, ArborFileNameWithWideBlanksAndNoLineFeed) {
  write_text(dir / "w.atl", "ARBOR 44, 10\n");
  read_ttl("ATL\t\xE3\x80\x80w.atl");  // tab and full-width blank; last line without LF
  EXPECT_EQ(definition_files.atl.state, DEF_LOADED);
  EXPECT_EQ(tool_table.global_arbor.diameter[0], 44);
}

}  // namespace
