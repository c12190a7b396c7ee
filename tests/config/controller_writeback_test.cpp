// Writing the offset tables and work coordinates back into the controller file:
// the rewritten file byte for byte, the backup, the recorded time, and the
// faults that must leave the original file intact.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/numbers.h"
#include "tests/config/controller_test_util.h"

namespace {

class ControllerWriteback : public ControllerFileTest {
 protected:
  // Copies the fixture into the test folder as the controller file and reads it.
  void load_fixture(const char* name) {
    original_ = read_text(fixture(name));
    ASSERT_FALSE(original_.empty());
    read_ctl(original_);
    ASSERT_EQ(definition_files.ctl.state, DEF_LOADED);
  }

  // The file is exactly as before the failed write, with no leftovers.
  void expect_untouched(PlatFileTime time_before) {
    EXPECT_EQ(read_text(path_), original_);
    EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
    EXPECT_EQ(definition_files.ctl.file_time, time_before);
  }

  std::string original_;
};

// writeback.ctl holds D, H, F, EXOFS, G5, WK and REF-PT lines, a comment, other
// keywords, an out-of-range D1000 line, a word that merely begins with D, a D
// line in a loose form ("D 3 = 3,0.5") and a last line without a line end.
// writeback_d_expected.ctl is the file after these D edits under memory type C:
// D1 geometry 6.5 (replaced in place), D2 both 0 (its line dropped), D3 as read
// (rewritten in the system's own form), D5 2.5 and D12 wear 0.05 (not in the
// file: appended in rising order after a line feed that ends the last line).
// D0 is rewritten in place; D1000, DUMMY and every non-D line stay as they are.
TEST_F(ControllerWriteback, OffsetTableRewrittenByteForByte) {
  load_fixture("writeback.ctl");
  offset_memory.d_geometry[1] = 6.5f;
  offset_memory.d_geometry[2] = 0.0f;
  offset_memory.d_wear[2] = 0.0f;
  offset_memory.d_geometry[5] = 2.5f;
  offset_memory.d_wear[12] = 0.05f;
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  EXPECT_EQ(read_text(path_), read_text(fixture("writeback_d_expected.ctl")));
  EXPECT_EQ(read_text(path_ + ".bak"), original_);
  EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
  PlatFileTime t = 0;
  ASSERT_TRUE(plat_file_time(path_, &t));
  EXPECT_EQ(definition_files.ctl.file_time, t);

  // Reading the new file gives the tables back.
  cfg_read_ctl();
  EXPECT_FLOAT_EQ(offset_memory.d_geometry[1], 6.5f);
  EXPECT_FLOAT_EQ(offset_memory.d_geometry[2], 0.0f);
  EXPECT_FLOAT_EQ(offset_memory.d_geometry[5], 2.5f);
  EXPECT_FLOAT_EQ(offset_memory.d_wear[12], 0.05f);
  EXPECT_FLOAT_EQ(offset_memory.h_geometry[1], 120.0f);
}

// writeback_work_expected.ctl is the file after these edits of a FANUC
// controller, where WK n is G54.1 P n (entry 6 + n): G54 (entry 1) to
// (11,22,33) in place, WK7 (entry 13) to zero (dropped), WK12 (entry 18) as
// read (rewritten with six decimals), entry 2 (10,0,0) appended as G55 and
// entry 8 appended as WK2; EXOFS changed in memory but never written, the G53
// and WK0 lines (no work entry 1..200) and every other line kept.
TEST_F(ControllerWriteback, WorkOffsetsRewrittenByteForByte) {
  load_fixture("writeback.ctl");
  double (*wo)[3] = controller_def.work_offset;
  wo[1][0] = 11, wo[1][1] = 22, wo[1][2] = 33;
  EXPECT_DOUBLE_EQ(wo[13][0], 7);
  EXPECT_DOUBLE_EQ(wo[18][0], 0.5);
  wo[13][0] = 0;
  wo[2][0] = 10;
  wo[8][0] = 1, wo[8][1] = 2, wo[8][2] = 3;
  wo[0][0] = wo[0][1] = wo[0][2] = 9;
  ASSERT_EQ(cfg_writeback_work_offsets(), 1);
  EXPECT_EQ(read_text(path_), read_text(fixture("writeback_work_expected.ctl")));
  EXPECT_EQ(read_text(path_ + ".bak"), original_);
  PlatFileTime t = 0;
  ASSERT_TRUE(plat_file_time(path_, &t));
  EXPECT_EQ(definition_files.ctl.file_time, t);
}

TEST_F(ControllerWriteback, OneValueFormForMemoryTypeAAndTheHTable) {
  read_ctl("TOOL OFFSET MEMORY = A\nMEMORY H01= 100.000000\nMEMORY D01= 5\n");
  offset_memory.h_geometry[1] = 101.5f;
  offset_memory.h_wear[3] = 0.5f;   // type A has no wear: no line for H3
  offset_memory.h_geometry[4] = 75.0f;
  offset_memory.d_geometry[1] = 0;  // another table: its line stays
  ASSERT_EQ(cfg_writeback_offset_memory(1), 1);
  EXPECT_EQ(read_text(path_),
            "TOOL OFFSET MEMORY = A\nMEMORY H01= 101.500000\nMEMORY D01= 5\nMEMORY H04= 75.000000\n");
}

// Entries not in the file are appended wherever they sit in the table: at the
// edges of the runs of 64 that an empty table is passed over in, the last
// entry, one with wear only (type B). A geometry of -0.0 is no value (its
// bytes are not zero, but it equals 0): no line.
TEST_F(ControllerWriteback, AppendedEntriesFromAllOverTheTable) {
  read_ctl("TOOL OFFSET MEMORY = B\nEOR = %\n");
  const int entries[] = {63, 64, 127, 128, 500, 998, 999};
  for (int n : entries) offset_memory.d_geometry[n] = static_cast<float>(n) / 4;
  offset_memory.d_wear[700] = 0.25f;
  offset_memory.d_geometry[300] = -0.0f;
  offset_memory.d_wear[300] = -0.0f;
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  std::string expected = "TOOL OFFSET MEMORY = B\nEOR = %\n";
  for (int n : {63, 64, 127, 128, 500, 700, 998, 999})
    expected += plat_format("MEMORY D%02d= %f,%f\n", n, n == 700 ? 0.0 : n / 4.0, n == 700 ? 0.25 : 0.0);
  EXPECT_EQ(read_text(path_), expected);
}

TEST_F(ControllerWriteback, TypeCTableLosesAnEntrySetToZero) {
  read_ctl("MEMORY D05= 2.500000,0.000000\nEOR = %\n");
  offset_memory.d_geometry[5] = 0;
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  EXPECT_EQ(read_text(path_), "EOR = %\n");
}

TEST_F(ControllerWriteback, OspControllerAppendsWorkOffsetsAsWk) {
  read_ctl("PRODUCT = OSP\n");
  controller_def.work_offset[2][0] = 10;
  ASSERT_EQ(cfg_writeback_work_offsets(), 1);
  EXPECT_EQ(read_text(path_), "PRODUCT = OSP\nMEMORY WK2= (10.000000,0.000000,0.000000)\n");
}

// Work offsets not in the file are appended wherever they sit: at the edges
// of the runs of 16 that empty entries are passed over in, the last one, an
// entry with only its Z set; one of -0.0 values is no value (no line). G54
// to G59 of the default dialect take their G5 form, G54.1 P n its WK n form.
TEST_F(ControllerWriteback, AppendedWorkOffsetsFromAllOverTheTable) {
  read_ctl("EOR = %\n");
  const int entries[] = {1, 6, 7, 16, 17, 32, 33, 150, 199, 200};
  for (int n : entries) controller_def.work_offset[n][0] = n;
  controller_def.work_offset[100][2] = -2.5;
  controller_def.work_offset[120][1] = -0.0;
  ASSERT_EQ(cfg_writeback_work_offsets(), 1);
  std::string expected = "EOR = %\n";
  for (int n : {1, 6, 7, 16, 17, 32, 33, 100, 150, 199, 200}) {
    const double x = n == 100 ? 0.0 : n, z = n == 100 ? -2.5 : 0.0;
    if (n <= 6) expected += plat_format("MEMORY G5%d= (%f,%f,%f)\n", n + 3, x, 0.0, z);
    else expected += plat_format("MEMORY WK%d= (%f,%f,%f)\n", n - 6, x, 0.0, z);
  }
  EXPECT_EQ(read_text(path_), expected);
}

TEST_F(ControllerWriteback, CrlfFileKeepsItsLineEnds) {
  read_ctl("NAME(MAX20) = CRLF\r\nMEMORY D01= 1.000000,0.000000\r\n");
  offset_memory.d_geometry[1] = 2;
  offset_memory.d_geometry[2] = 3;
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  EXPECT_EQ(read_text(path_),
            "NAME(MAX20) = CRLF\r\nMEMORY D01= 2.000000,0.000000\r\nMEMORY D02= 3.000000,0.000000\r\n");
}

TEST_F(ControllerWriteback, WritingTwiceKeepsOneBackupOfThePreviousVersion) {
  read_ctl("MEMORY D01= 1.000000,0.000000\n");
  offset_memory.d_geometry[1] = 2;
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  std::string first = read_text(path_);
  offset_memory.d_geometry[1] = 3;
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  EXPECT_EQ(read_text(path_ + ".bak"), first);
  EXPECT_EQ(read_text(path_), "MEMORY D01= 3.000000,0.000000\n");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2);  // the file and one backup, no ".new"
}

TEST_F(ControllerWriteback, FailedWritesLeaveTheFileIntact) {
  struct Case {
    const char* what;
    PlatFaultKind kind;
    int countdown;
  } cases[] = {
      {"disk full", PLAT_FAULT_DISK_FULL, 1},
      {"write error", PLAT_FAULT_WRITE, 1},
      {"close error", PLAT_FAULT_CLOSE, 1},
      {"new file cannot be created", PLAT_FAULT_OPEN, 1},
      {"file cannot be moved to the backup", PLAT_FAULT_RENAME, 1},
      {"new file cannot take the name", PLAT_FAULT_RENAME, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    load_fixture("writeback.ctl");
    write_text(path_ + ".bak", "previous backup\n");
    PlatFileTime before = definition_files.ctl.file_time;
    offset_memory.d_geometry[7] = 1.0f;
    controller_def.work_offset[3][0] = 4.0;
    plat_fault_set(c.kind, c.countdown);
    EXPECT_EQ(cfg_writeback_offset_memory(0), 0);
    plat_fault_clear_all();
    expect_untouched(before);
    // The previous backup goes only when the file itself has moved into its place.
    if (!(c.kind == PLAT_FAULT_RENAME && c.countdown == 2)) {
      EXPECT_EQ(read_text(path_ + ".bak"), "previous backup\n");
    }
    plat_fault_set(c.kind, c.countdown);
    EXPECT_EQ(cfg_writeback_work_offsets(), 0);
    plat_fault_clear_all();
    expect_untouched(before);
  }
}

TEST_F(ControllerWriteback, ReadOnlyFolderLeavesTheFileIntact) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  load_fixture("writeback.ctl");
  PlatFileTime before = definition_files.ctl.file_time;
  offset_memory.d_geometry[7] = 1.0f;
  ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  int r = cfg_writeback_offset_memory(0);
  chmod(dir_.path().c_str(), 0755);
  EXPECT_EQ(r, 0);
  expect_untouched(before);
  EXPECT_FALSE(std::filesystem::exists(path_ + ".bak"));
}

// A place where the new file cannot be created even by root: its name (the
// temporary of this process) is taken by a folder.
TEST_F(ControllerWriteback, NewFileThatCannotBeCreatedLeavesTheFileIntact) {
  load_fixture("writeback.ctl");
  PlatFileTime before = definition_files.ctl.file_time;
  const std::string temporary = plat_temporary_name(path_);
  std::filesystem::create_directory(temporary);
  offset_memory.d_geometry[7] = 1.0f;
  EXPECT_EQ(cfg_writeback_offset_memory(0), 0);
  EXPECT_EQ(read_text(path_), original_);
  EXPECT_TRUE(std::filesystem::is_directory(temporary));
  EXPECT_FALSE(std::filesystem::exists(path_ + ".bak"));
  EXPECT_EQ(definition_files.ctl.file_time, before);
}

TEST_F(ControllerWriteback, MissingFileWritesNothing) {
  definition_files.ctl.path = dir_ / "absent.ctl";
  offset_memory.d_geometry[1] = 1;
  EXPECT_EQ(cfg_writeback_offset_memory(0), 0);
  EXPECT_EQ(cfg_writeback_work_offsets(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "absent.ctl"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "absent.ctl.new"));
  definition_files.ctl.path = "";
  EXPECT_EQ(cfg_writeback_offset_memory(0), 0);
  EXPECT_EQ(cfg_writeback_offset_memory(2), 0);  // no such table
}

TEST_F(ControllerWriteback, BadLinesAreCopiedNotParsedAway) {
  // A 5,000-byte MEMORY line, binary garbage and huge entry numbers stay as
  // they are; only the table's own lines change.
  std::string garbage;
  for (int i = 0; i < 256; ++i) garbage += static_cast<char>(i == '\n' ? 'x' : i);
  std::string text = "MEMORY D7= " + std::string(5000, '1') + "\n" + garbage + "\n" +
                     "MEMORY D99999999999= 1\nMEMORY D1e12= 1\nMEMORY D01= 1\n";
  read_ctl(text);
  offset_memory.d_geometry[1] = 2;
  offset_memory.d_geometry[7] = 0;  // the long line is for entry 7: it goes
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  EXPECT_EQ(read_text(path_), garbage + "\nMEMORY D99999999999= 1\nMEMORY D1e12= 1\nMEMORY D01= 2.000000,0.000000\n");
}

// The three write-backs in a row, as the offsets pane saves them, each on the
// file the one before it left: a controller file named in another case is
// found and rewritten under its own name, every step backs up the file it
// replaces, and the recorded time is that of the last file.
TEST_F(ControllerWriteback, WritebacksInARowEachBackUpTheFileBefore) {
  const std::string upper = dir_ / "TEST.CTL";
  write_text(upper, "MEMORY D01= 1.000000,0.000000\nMEMORY WK1= (1.000000,0.000000,0.000000)\n");
  definition_files.ctl.path = path_;  // test.ctl: found as TEST.CTL
  cfg_read_ctl();
  ASSERT_EQ(definition_files.ctl.state, DEF_LOADED);
  offset_memory.d_geometry[1] = 2.0f;
  offset_memory.h_geometry[4] = 3.0f;
  controller_def.work_offset[7][1] = 5.0;  // WK1 of a FANUC controller: G54.1 P1
  const std::string original = read_text(upper);
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  const std::string after_d = read_text(upper);
  EXPECT_EQ(after_d, "MEMORY D01= 2.000000,0.000000\nMEMORY WK1= (1.000000,0.000000,0.000000)\n");
  EXPECT_EQ(read_text(upper + ".bak"), original);
  ASSERT_EQ(cfg_writeback_offset_memory(1), 1);
  const std::string after_h = read_text(upper);
  EXPECT_EQ(after_h, after_d + "MEMORY H04= 3.000000,0.000000\n");
  EXPECT_EQ(read_text(upper + ".bak"), after_d);
  ASSERT_EQ(cfg_writeback_work_offsets(), 1);
  EXPECT_EQ(read_text(upper),
            "MEMORY D01= 2.000000,0.000000\nMEMORY WK1= (1.000000,5.000000,0.000000)\nMEMORY H04= 3.000000,0.000000\n");
  EXPECT_EQ(read_text(upper + ".bak"), after_h);
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_FALSE(std::filesystem::exists(upper + ".new"));
  PlatFileTime t = 0;
  ASSERT_TRUE(plat_file_time(upper, &t));
  EXPECT_EQ(definition_files.ctl.file_time, t);
}

// A failure in the middle of the row: the file and its backup stay as the
// write-back before it left them, and the next write-back works on that file.
TEST_F(ControllerWriteback, AFailedWritebackInARowLeavesTheFileBefore) {
  read_ctl("MEMORY D01= 1.000000,0.000000\n");
  offset_memory.d_geometry[1] = 2.0f;
  offset_memory.h_geometry[2] = 3.0f;
  controller_def.work_offset[1][0] = 4.0;
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  const std::string after_d = read_text(path_);
  const PlatFileTime time_d = definition_files.ctl.file_time;
  plat_fault_set(PLAT_FAULT_RENAME, 2);  // the backup is made, the new file not put in place
  EXPECT_EQ(cfg_writeback_offset_memory(1), 0);
  plat_fault_clear_all();
  EXPECT_EQ(read_text(path_), after_d);
  EXPECT_EQ(read_text(path_ + ".bak"), after_d);
  EXPECT_EQ(definition_files.ctl.file_time, time_d);
  EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
  ASSERT_EQ(cfg_writeback_work_offsets(), 1);
  EXPECT_EQ(read_text(path_), after_d + "MEMORY G54= (4.000000,0.000000,0.000000)\n");  // G54: the usual dialect
  EXPECT_EQ(read_text(path_ + ".bak"), after_d);
}

// The lines the write-backs form read as "%02d" / "%d" and "%f" write them,
// for entry numbers of one to three digits and for values of every kind
// (negative zero, huge, tiny, not finite), under one value (type A) and two.
TEST_F(ControllerWriteback, WrittenLinesReadAsPrintfWritesThem) {
  const float values[] = {1.0f / 3, -0.0f, 1e30f, -2.5e-7f, 123456.789f, std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  const int entries[] = {1, 9, 10, 42, 99, 100, 537, 999};
  for (int type : {OFFSET_MEMORY_A, OFFSET_MEMORY_C}) {
    SCOPED_TRACE(type);
    read_ctl("KEEP\n");
    controller_def.offset_memory_type = static_cast<OffsetMemoryType>(type);
    std::string want = "KEEP\n";
    for (int i = 0; i < 8; ++i) {
      const int n = entries[i];
      offset_memory.d_geometry[n] = values[i];
      offset_memory.d_wear[n] = values[7 - i];
      if (type == OFFSET_MEMORY_A) {
        if (values[i] == 0.0f) continue;  // geometry zero: the entry is not used
        want += plat_format("MEMORY D%02d= %f\n", n, static_cast<double>(values[i]));
      } else {
        want += plat_format("MEMORY D%02d= %f,%f\n", n, static_cast<double>(values[i]), static_cast<double>(values[7 - i]));
      }
    }
    ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
    EXPECT_EQ(read_text(path_), want);
    offset_memory = OffsetMemory{};
  }
  read_ctl("MEMORY WK150= (1,2,3)\nPRODUCT = OSP\n");
  const double xyz[][3] = {{1.0 / 3, -0.0, 1e300}, {-2.5e-7, std::numeric_limits<double>::infinity(), 7.0},
                           {std::nan(""), -1e-9, 0.0}};
  const int works[] = {3, 12, 150};
  std::string want;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) controller_def.work_offset[works[i]][k] = xyz[i][k];
  want = plat_format("MEMORY WK150= (%f,%f,%f)\nPRODUCT = OSP\n", xyz[2][0], xyz[2][1], xyz[2][2]) +
         plat_format("MEMORY WK3= (%f,%f,%f)\n", xyz[0][0], xyz[0][1], xyz[0][2]) +
         plat_format("MEMORY WK12= (%f,%f,%f)\n", xyz[1][0], xyz[1][1], xyz[1][2]);
  ASSERT_EQ(cfg_writeback_work_offsets(), 1);
  EXPECT_EQ(read_text(path_), want);
}

// Lines that only begin like a MEMORY line, or that are one in another case,
// with CR LF, cut short at the end of the file or at a NUL: only the table's
// own MEMORY lines change, every other line keeps its bytes.
TEST_F(ControllerWriteback, OnlyMemoryLinesAreTakenForTheTable) {
  using namespace std::string_literals;
  const std::string kept = "MEM\0ORY D03= 1\r\nMEMORx D04= 1\r\nM\r\n\r\n"s;
  read_ctl("MEMOR\r\nMEMORYD01= 1\r\nmemory d02= 1\r\n"s + kept + "mEmOrY D05=1\r\nMEMORY"s);
  for (int n = 1; n <= 5; ++n) offset_memory.d_geometry[n] = 2.0f;
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  EXPECT_EQ(read_text(path_), "MEMOR\r\nMEMORY D01= 2.000000,0.000000\r\nMEMORY D02= 2.000000,0.000000\r\n"s + kept +
                                  "MEMORY D05= 2.000000,0.000000\r\nMEMORY\r\nMEMORY D03= 2.000000,0.000000\r\n"
                                  "MEMORY D04= 2.000000,0.000000\r\n");
}

// Offset lines without MEMORY ("D05 1.5") are read as the MEMORY lines of
// their entries, so a write-back of their table treats them alike: replaced
// by the table's value in the system's form, or dropped at 0, and never
// followed by a second line for the same entry. Lines of the other tables, of
// F, and lines that the reader does not take as offsets stay as they are.
TEST_F(ControllerWriteback, BareOffsetLinesFollowTheMemoryLineRules) {
  struct Case {
    const char* what;
    const char* file;
    int table;
    int entry;
    float geometry;
    OffsetMemoryType type;
    const char* want;
  } cases[] = {
      {"cleared D5 drops its line", "UNIT = 1/1000\nD05 1.5\nH05 9\n", 0, 5, 0.0f, OFFSET_MEMORY_C,
       "UNIT = 1/1000\nH05 9\n"},
      {"D5 = 2 replaces the line", "UNIT = 1/1000\nD05 1.5\nH05 9\n", 0, 5, 2.0f, OFFSET_MEMORY_C,
       "UNIT = 1/1000\nMEMORY D05= 2.000000,0.000000\nH05 9\n"},
      {"type A: one value", "D5 1.5 0.5\n", 0, 5, 2.0f, OFFSET_MEMORY_A, "MEMORY D05= 2.000000\n"},
      {"lower-case letter", "d05 1.5\n", 0, 5, 3.0f, OFFSET_MEMORY_C, "MEMORY D05= 3.000000,0.000000\n"},
      {"H table", "D05 1.5\nH7=4\nF7 100\n", 1, 7, 0.0f, OFFSET_MEMORY_C, "D05 1.5\nF7 100\n"},
      {"H table keeps F", "H7=4\nF7 100\n", 1, 7, 5.0f, OFFSET_MEMORY_B, "MEMORY H07= 5.000000,0.000000\nF7 100\n"},
      {"bare and MEMORY line for one entry", "D05 1.5\nMEMORY D05= 1.5\n", 0, 5, 2.0f, OFFSET_MEMORY_C,
       "MEMORY D05= 2.000000,0.000000\nMEMORY D05= 2.000000,0.000000\n"},
      // Not read as offsets (the letter not at the line start, no digit behind
      // it, the other keywords): the entry is appended instead.
      {"lines that are no offsets", " D05 1.5\nD-CODE VALUE = AUTO\nDECIMAL POINT = YES\nD 5 1.5\n", 0, 5, 2.0f,
       OFFSET_MEMORY_C,
       " D05 1.5\nD-CODE VALUE = AUTO\nDECIMAL POINT = YES\nD 5 1.5\nMEMORY D05= 2.000000,0.000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    read_ctl(c.file);
    controller_def.offset_memory_type = c.type;
    float* geometry = c.table == 0 ? offset_memory.d_geometry : offset_memory.h_geometry;
    float* wear = c.table == 0 ? offset_memory.d_wear : offset_memory.h_wear;
    geometry[c.entry] = c.geometry;
    wear[c.entry] = 0.0f;
    ASSERT_EQ(cfg_writeback_offset_memory(c.table), 1);
    EXPECT_EQ(read_text(path_), c.want);
    // What the next start reads is what the table held.
    cfg_read_ctl();
    EXPECT_FLOAT_EQ(geometry[c.entry], c.geometry);
  }
}

// The offsets that one exchange with the machine brings are written in one
// rewrite: the file is what the three write-backs in a row give, and its
// backup is the file before the exchange.
TEST_F(ControllerWriteback, AllTablesInOneRewriteKeepThePreviousFileAsBackup) {
  load_fixture("writeback.ctl");
  offset_memory.d_geometry[1] = 6.5f;
  offset_memory.d_geometry[5] = 2.5f;
  offset_memory.h_geometry[1] = 0.0f;
  offset_memory.h_wear[1] = 0.0f;
  offset_memory.h_geometry[8] = 80.0f;
  controller_def.work_offset[1][0] = 11.0;
  controller_def.work_offset[3][2] = -4.0;
  ASSERT_EQ(cfg_writeback_offset_memory(0), 1);
  ASSERT_EQ(cfg_writeback_offset_memory(1), 1);
  ASSERT_EQ(cfg_writeback_work_offsets(), 1);
  const std::string in_a_row = read_text(path_);
  write_text(path_, original_);
  write_text(path_ + ".bak", "older backup\n");
  ASSERT_EQ(cfg_writeback_controller_memory(), 1);
  EXPECT_EQ(read_text(path_), in_a_row);
  EXPECT_EQ(read_text(path_ + ".bak"), original_);
  PlatFileTime t = 0;
  ASSERT_TRUE(plat_file_time(path_, &t));
  EXPECT_EQ(definition_files.ctl.file_time, t);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);
}

}  // namespace
