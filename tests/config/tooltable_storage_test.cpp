// Tool-table storage and bad input: allocation sizes, re-reads that start from
// reset values, missing files, long lines, garbage and huge numbers.
#include <cmath>
#include <cstring>

#include "tests/config/tool_test_util.h"
#include "work/cut.h"

namespace {

using ToolStorage = ToolFilesTest;

// Pocket numbers index the arrays directly, so a table needs one entry more than its last pocket:
// 200 pockets give 201 entries. Below 11 pockets the size stays at 12, enough for index 11. A
// count of zero or less becomes 1, and one that is too large is cut to TTL_MAX_MAGAZINE.
TEST_F(ToolStorage, ArraysCoverEveryPocketAndTheShownOnes) {
  struct Case {
    int max_magazine;
    int count;
    size_t entries;
  } cases[] = {
      {200, 200, 201},
      {20, 20, 21},
      {5, 5, 12},   // the tool display shows 11 pockets: they are always inside
      {0, 1, 12},   // no magazine at all is taken as one pocket
      {-7, 1, 12},
      {2000000000, TTL_MAX_MAGAZINE, TTL_MAX_MAGAZINE + 1},
  };
  // The table is not freed between cases, so the later ones also cover shrinking (201 entries to
  // 21, then 12) and growing from 12 to the largest size.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_magazine);
    // The count is both input and output: it holds the wanted number of pockets before the call
    // and the accepted number after it.
    tool_table.count = c.max_magazine;
    cfg_alloc_tool_table();
    EXPECT_EQ(tool_table.count, c.count);
    EXPECT_EQ(tool_table.used.size(), c.entries);
    EXPECT_EQ(tool_table.tool.size(), c.entries);
    EXPECT_EQ(tool_table.length.size(), c.entries);
    EXPECT_EQ(tool_table.arbor.size(), c.entries);
    EXPECT_EQ(tool_table.feed.size(), c.entries);
    EXPECT_EQ(tool_table.limit.size(), c.entries);
    EXPECT_EQ(tool_table.shift.size(), c.entries);
    EXPECT_EQ(tool_table.pen.size(), c.entries);
    // Zeroed from the start.
    EXPECT_EQ(tool_table.tool[c.entries - 1].defined, 0);
    // The last entry is the one to look at, since a resize that cleared too little would leave it
    // stale.
    EXPECT_EQ(tool_table.used[c.entries - 1], 0);
  }
}

// A table sized again at the size it has comes back as fresh as a new one:
// every record of every array at its default, whatever was written there.
TEST_F(ToolStorage, SizingAgainResetsEveryRecord) {
  tool_table.count = 20;
  cfg_alloc_tool_table();
  const size_t n = tool_table.tool.size();
  for (size_t i = 0; i < n; ++i) {
    // Each array gets a value that differs from its default, so an array left out of the reset
    // shows up below.
    tool_table.used[i] = 1;
    tool_table.tool[i].diameter = 3;
    tool_table.tool[i].name = "worn";
    tool_table.length[i].stick_out = 40;
    // Filling the raw bytes dirties the whole arbor record, not just a few chosen fields. The cast
    // to void* tells the compiler that overwriting a class object this way is intended.
    std::memset(static_cast<void*>(&tool_table.arbor[i]), 0x5A, sizeof(ArborRecord));
    tool_table.feed[i].count[2] = 4;
    tool_table.feed[i].threshold[3][1] = 0.5f;
    tool_table.limit[i].value[1] = 7;
    tool_table.shift[i] = 1.5f;
    tool_table.pen[i] = 9;
  }
  // The count is still 20, so the size does not change. A plain resize to the same size would keep
  // the old records, and this call must not.
  cfg_alloc_tool_table();
  ASSERT_EQ(tool_table.tool.size(), n);
  const ArborRecord arbor{};
  const ToolFeedTable feed{};
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tool_table.used[i], 0);
    EXPECT_EQ(tool_table.tool[i].diameter, 0);
    EXPECT_FALSE(tool_table.tool[i].name.has_value());
    EXPECT_EQ(tool_table.length[i].stick_out, 0);
    // Comparing bytes with a fresh record covers the fields not named here too, so a field added
    // later is checked without changing the test.
    EXPECT_EQ(std::memcmp(&tool_table.arbor[i], &arbor, sizeof arbor), 0);
    EXPECT_EQ(std::memcmp(&tool_table.feed[i], &feed, sizeof feed), 0);
    EXPECT_EQ(tool_table.limit[i].value[1], 0);
    EXPECT_EQ(tool_table.shift[i], 0);
    EXPECT_EQ(tool_table.pen[i], 0);
  }
}

TEST_F(ToolStorage, SmallMagazine) {
  tool_table.count = 3;
  cfg_alloc_tool_table();
  // With 3 pockets the arrays still have 12 entries. Pocket 4 therefore has storage, but its line
  // must be refused because the limit is the magazine count and not the array size.
  read_ttl("I 9\nMAGAZINE 3 FLAT 10, 20\nMAGAZINE 4 BALL 6, 20\n");
  EXPECT_EQ(current_tool.number, 1);  // 9 is no pocket of this magazine
  EXPECT_EQ(tool(3).kind, TOOL_FLAT);
  EXPECT_EQ(tool(4).defined, 0);
  EXPECT_EQ(tool_table.highest, 11);
  // The highest pocket is used as an index, so it must stay below the array size: 11 against 12
  // entries here.
  EXPECT_GT(static_cast<int>(tool_table.tool.size()), tool_table.highest);
}

TEST_F(ToolStorage, ReadWithoutAllocationAllocates) {
  cfg_free_tool_table();
  // The count is set after the free, because the read takes the new size from it: 30 pockets give
  // 31 entries.
  tool_table.count = 30;
  read_ttl("MAGAZINE 30 FLAT 10, 20\n");
  ASSERT_EQ(tool_table.tool.size(), 31u);
  EXPECT_EQ(tool(30).kind, TOOL_FLAT);
}

TEST_F(ToolStorage, ReReadStartsFromResetValues) {
  // The first text sets tool, length, arbor, limit, feed, pen and shift data, so that the second
  // read has something to clear in each array.
  read_ttl(
      "ARBOR 40, 50\n"
      "MAGAZINE 1 BALL 10, 60 \"ONE\" LENGTH2 40, 10, 2, 12 PEN 3 SHIFT 1\n"
      " LIMITS 1, 2, 3, 4\n OPT-F D 1000, 5, 800\n"
      "MAGAZINE 2 FLAT 8, 20 \"TWO\" LENGTH 30\n"
      "MAGAZINE 3 CUTTER 10, 1, 4, 1, 30;2, 10;12, 40 \"THREE\" LENGTH3 1, 2, 3, 4, 5, 6\n");
  tool_table.used[1] = 1;
  ASSERT_EQ(*tool(1).name, "ONE");
  read_ttl("MAGAZINE 2 BALL 6, 12\n");
  // Pockets 1 and 3 are missing from the second text, so whatever is left in them could only come
  // from the first.
  for (int p : {1, 3}) {
    SCOPED_TRACE(p);
    const ToolRecord& r = tool(p);
    EXPECT_EQ(r.defined, 0);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.diameter, 0);
    EXPECT_EQ(r.bottom_angle, 0);
    EXPECT_FALSE(r.name.has_value());
    EXPECT_EQ(tool_table.length[p].kind, 0);
    EXPECT_EQ(tool_table.length[p].stick_out, 0);
    EXPECT_EQ(tool_table.arbor[p].defined, 0);
    EXPECT_EQ(tool_table.arbor[p].count, 0);
    EXPECT_EQ(tool_table.limit[p].kind, 0);
    EXPECT_EQ(tool_table.feed[p].present[3], 0);
    EXPECT_EQ(tool_table.pen[p], 0);
    EXPECT_EQ(tool_table.shift[p], 0);
  }
  EXPECT_EQ(tool(2).kind, TOOL_BALL);
  EXPECT_FALSE(tool(2).name.has_value());  // the new line has no name
  EXPECT_EQ(tool_table.global_arbor.defined, 0);
  EXPECT_EQ(tool_table.used[1], 1);  // the check pass's marks are not the reader's
}

// A read forgets the last contact: its tool may be another one now.
TEST_F(ToolStorage, AReReadClearsTheContactRecord) {
  interference_record.tool = 2;
  read_ttl("MAGAZINE 2 BALL 6, 12\n");
  // The value -1 stands for no contact. The next test shows which step sets it: cfg_read_ttl alone
  // leaves the record as it was, and cut_apply_tool_table clears it.
  EXPECT_EQ(interference_record.tool, -1);
}

// The reader fills the table only; the current tool is made from it afterwards.
TEST_F(ToolStorage, TheReaderRecordsAndTheApplyMakesTheCurrentTool) {
  // 7 is neither the usual first tool 1 nor the file's tool 4, so a write by the reader could not
  // go unnoticed.
  current_tool.number = current_tool.shown_pocket = 7;
  interference_record.tool = 2;
  write_text(dir / "atc.ttl", "I 4\nMAGAZINE 4 FLAT 10, 60 \"FOUR\"\n");
  definition_files.ttl.path = dir / "atc.ttl";
  cfg_read_ttl();
  EXPECT_EQ(tool_table.file_initial_tool, 4);
  EXPECT_EQ(current_tool.number, 7);
  EXPECT_EQ(interference_record.tool, 2);
  EXPECT_FALSE(current_tool.tool.name.has_value());

  cut_apply_tool_table();
  EXPECT_EQ(current_tool.number, 4);
  EXPECT_EQ(current_tool.shown_pocket, 4);
  EXPECT_EQ(interference_record.tool, -1);
  ASSERT_TRUE(current_tool.tool.name.has_value());
  EXPECT_EQ(*current_tool.tool.name, "FOUR");
}

TEST_F(ToolStorage, CurrentToolCopySurvivesAReRead) {
  read_ttl("MAGAZINE 1 BALL 10, 60 \"FIRST NAME\"\n");
  ASSERT_TRUE(current_tool.tool.name.has_value());
  read_ttl("MAGAZINE 1 FLAT 10, 60 \"SECOND\"\n");
  EXPECT_EQ(*current_tool.tool.name, "SECOND");
  // A line without a name must also empty the current tool's name, or "SECOND" would stay with a
  // tool that has none.
  read_ttl("MAGAZINE 1 FLAT 10, 60\n");
  EXPECT_FALSE(current_tool.tool.name.has_value());
}

TEST_F(ToolStorage, MissingFile) {
  // Tool 4 is loaded and made current first, so that both the table and the current number have
  // something to lose.
  read_ttl("MAGAZINE 4 FLAT 10, 60\nI 4\n");
  current_tool.tool.diameter = -1;  // a marker: the current tool must not be made
  definition_files.ttl.path = dir / "none.ttl";
  load_ttl();
  EXPECT_EQ(definition_files.ttl.state, DEF_MISSING);
  EXPECT_EQ(tool(4).defined, 0);  // the table stays reset
  // The number goes back to 1 even though no tool data is copied for it, so the marker diameter
  // below is still in place.
  EXPECT_EQ(current_tool.number, 1);
  EXPECT_EQ(current_tool.tool.diameter, -1);
  EXPECT_EQ(definition_files.atl.state, DEF_NONE);
}

TEST_F(ToolStorage, FoundIgnoringCase) {
  // The name differs from the path only in case. A file system that tells case apart finds it only
  // if the loader searches for it.
  write_text(dir / "ATC.TTL", "MAGAZINE 1 FLAT 10, 60\n");
  definition_files.ttl.path = dir / "atc.ttl";
  load_ttl();
  EXPECT_EQ(definition_files.ttl.state, DEF_LOADED);
  EXPECT_EQ(tool(1).kind, TOOL_FLAT);
}

TEST_F(ToolStorage, LongLinesComeInPieces) {
  // The line reader hands the tail of a 5,000-byte line over as lines of their
  // own; they still belong to the pocket.
  std::string text = "MAGAZINE 1 BALL 10, 60 \"LONG\" " + std::string(5000, 'Q') + " PEN 3\n";
  read_ttl(text);
  EXPECT_EQ(tool(1).kind, TOOL_BALL);
  // The piece that holds PEN has no MAGAZINE word of its own, so the 3 reaches pocket 1 only if
  // the reader keeps the pocket from piece to piece.
  EXPECT_EQ(tool_table.pen[1], 3);
}

TEST_F(ToolStorage, BadInputNeverCrashes) {
  const std::string cases[] = {
      // Huge values and infinities in every kind of field.
      "MAGAZINE 1 BALL 1e999, 1e999 LENGTH 1e999 PEN 1e999 SHIFT -1e999\n"
      " LIMIT 1e999%\n OPT-F D 1e999, 1e999, 1e999\n ARBOR3 1e999, 1e999, 1e999, 1e999\n",
      "MAGAZINE 2 TAPERBALL 1e999, 1e999;1e999, 1e999\n",
      "MAGAZINE 3 TAPERBALL 1, 90;5, 40\nMAGAZINE 4 CUTTER 1e38, 1e38, 0, 1e38, 1e38;1e38, 1e38;1e38, 1e38\n",
      "MAGAZINE 5 RADIUS 1e999, -1e999, 1e999\nMAGAZINE 6 LIMITS 1%,2%,3%,4%\n",
      // Keywords with nothing behind them, also on a last line without a line feed.
      "MAGAZINE 7 BALL\nMAGAZINE 8 ARBOR\nMAGAZINE 9 LIMITP\nMAGAZINE 10 OPT-F\nMAGAZINE1\nMAGAZINE 11 PEN",
      "MAGAZINE 12 ATL",
      "MAGAZINE 12 OPT-F D",
      "I\n#\n\n\n=  =\n\"\"\"\nMAGAZINE",
      "ATL\n",
      "MAGAZINE 99999999999999999999999999\n",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    read_ttl(text);
    // Loaded means that the file was found and read through, whatever its lines were worth.
    EXPECT_EQ(definition_files.ttl.state, DEF_LOADED);
    for (int i = 0; i < static_cast<int>(tool_table.pen.size()); ++i) {
      ASSERT_GE(tool_table.pen[i], 0);
      ASSERT_LE(tool_table.pen[i], 7);
    }
  }
  // Each read starts from a reset table, so this looks at the last text only: its oversized pocket
  // number must not leave an arbor on pocket 1.
  EXPECT_EQ(tool_table.arbor[1].count, 0);

  std::string garbage;
  // A fixed seed gives the same bytes on each run, so a failure can be repeated. Unsigned
  // arithmetic wraps by definition, which the generator relies on.
  unsigned x = 777;
  for (int i = 0; i < 65536; ++i) {
    x = x * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly: the lowest 8 would give the same 256 bytes
    // over and over. Bits 16 to 23 do not repeat within this text.
    garbage += static_cast<char>(x >> 16);
  }
  read_ttl(garbage);
  EXPECT_EQ(definition_files.ttl.state, DEF_LOADED);
  // Garbage with keywords mixed in.
  std::string mixed;
  const char* words[] = {"MAGAZINE 3 ", "BALL ", "CUTTER ", "LIMITS ", "OPT-F D ", "ARBOR3 ", "\"", ",", ";", "%", "\n"};
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    // The 11 is the number of words in the list above and has to change with it.
    mixed += words[(x >> 16) % 11];
    // A digit follows each word, so keywords often get a number, as in "BALL 7", and the text gets
    // past the keyword into the value parsing.
    mixed += static_cast<char>('0' + (x >> 8) % 10);
  }
  read_ttl(mixed);
  EXPECT_EQ(definition_files.ttl.state, DEF_LOADED);
}

TEST_F(ToolStorage, ReadTwiceAndFree) {
  // Names allocated by each read are released by the next read and at exit
  // (checked by the address sanitizer).
  const char* text = "MAGAZINE 1 BALL 10, 60 \"A LONGER TOOL NAME THAN FITS A SHORT STRING\"\n";
  read_ttl(text);
  read_ttl(text);
  EXPECT_EQ(*tool(1).name, "A LONGER TOOL NAME THAN FITS A SHORT STRING");
  cfg_free_tool_table();
  // The arrays are empty after the first free, and that is the state the second call has to cope
  // with.
  EXPECT_TRUE(tool_table.tool.empty());
  cfg_free_tool_table();  // twice is harmless
}

TEST_F(ToolStorage, SampleToolTable) {
  definition_files.ttl.path = source_path("samples/atc.ttl");
  // Only the tool table's path is given. The arbor file's path and state, checked below, are
  // filled in while the table loads.
  load_ttl();
  ASSERT_EQ(definition_files.ttl.state, DEF_LOADED);
  EXPECT_EQ(definition_files.atl.state, DEF_LOADED);
  EXPECT_EQ(definition_files.atl.path, source_path("samples/bt40.atl"));
  EXPECT_EQ(tool_table.global_arbor.kind, ARBOR_KIND_TAPERED);
  EXPECT_EQ(tool_table.global_arbor.count, 3);
  // Index 3 is in use with a count of 3, so the diameters run up to the count itself.
  EXPECT_EQ(tool_table.global_arbor.diameter[3], 63);
  EXPECT_EQ(current_tool.number, 1);
  EXPECT_EQ(tool_table.highest, 12);

  struct Expect {
    int pocket, kind, length_kind, arbor_kind, pen;
    float d, stick_out;
    const char* name;
  } tools[] = {
      {1, TOOL_BALL, TOOL_LENGTH1, ARBOR_KIND_TAPERED, 1, 10, 45, "R5 BALL END MILL"},
      {2, TOOL_BALL, TOOL_LENGTH1, ARBOR_KIND_TAPERED, 1, 6, 40, "R3 BALL END MILL"},
      {3, TOOL_FLAT, TOOL_LENGTH1, ARBOR_KIND_TAPERED, 2, 12, 50, "D12 FLAT END MILL"},
      {4, TOOL_FLAT, TOOL_LENGTH1, ARBOR_KIND_TAPERED, 2, 20, 55, "D20 FLAT END MILL"},
      {5, TOOL_BULL, TOOL_LENGTH1, ARBOR_KIND_TAPERED, 3, 16, 60, "D16 R2 BULL NOSE"},
      {6, TOOL_BULL, TOOL_LENGTH1, ARBOR_KIND_TAPERED, 3, 25, 65, "D25 R0.8 INSERT CUTTER"},
      {7, TOOL_TAPERBALL, TOOL_LENGTH2, ARBOR_KIND_TAPERED, 4, 1.897929f, 55, "R1 TAPER BALL 3DEG"},
      {8, TOOL_BALL, TOOL_LENGTH2, ARBOR_KIND_PLAIN, 5, 4, 70, "R2 LONG NECK BALL"},
      {9, TOOL_BALL, TOOL_LENGTH3, ARBOR_KIND_TAPERED, 5, 3, 60, "R1.5 TAPER NECK BALL"},
      {10, TOOL_GENERAL, TOOL_LENGTH1, ARBOR_KIND_TAPERED, 6, 8, 70, "D8 DRILL 118DEG"},
      {11, TOOL_OVAL, TOOL_LENGTH1, ARBOR_KIND_TAPERED, 6, 10, 50, "D10 OVAL"},
      {12, TOOL_RADIUS, TOOL_LENGTH1, ARBOR_KIND_TAPERED, 7, 20, 55, "D20 RADIUS MILL"},
  };
  for (const auto& e : tools) {
    SCOPED_TRACE(e.pocket);
    const ToolRecord& r = tool(e.pocket);
    EXPECT_EQ(r.defined, 1);
    EXPECT_EQ(r.kind, e.kind);
    // The tolerance is for diameters that are calculated. Pocket 7's 1.897929 is 2 * tan(43.5°),
    // where the side of a 3 degree taper meets the tip plane of a ball of radius 1.
    EXPECT_NEAR(r.diameter, e.d, 1e-5);
    ASSERT_TRUE(r.name.has_value());
    EXPECT_EQ(*r.name, e.name);
    EXPECT_EQ(tool_table.length[e.pocket].kind, e.length_kind);
    EXPECT_EQ(tool_table.length[e.pocket].stick_out, e.stick_out);
    EXPECT_EQ(tool_table.arbor[e.pocket].defined, 1);
    EXPECT_EQ(tool_table.arbor[e.pocket].kind, e.arbor_kind);
    EXPECT_EQ(tool_table.pen[e.pocket], e.pen);
  }
  // The sample fills pockets 1 to 12, so 13 is the first that must be left undefined.
  EXPECT_EQ(tool(13).defined, 0);
  // Details of a few tools.
  EXPECT_NEAR(tool_table.limit[1].value[0], 15 * M_PI, 1e-4);  // 60 % of D 10
  EXPECT_EQ(tool_table.limit[1].kind, TOOL_LIMIT);
  EXPECT_EQ(tool_table.limit[3].kind, TOOL_LIMITS);
  // A percentage is stored as a share of the tool's circular area. D 12 has 36 * pi, about 113.1,
  // and five times that is about 565.5.
  EXPECT_NEAR(tool_table.limit[3].value[3], 144 * 500 * M_PI / 400, 1e-3);  // 500 % of D 12
  EXPECT_EQ(tool_table.feed[1].count[FEED_DIR_ANY], 2);
  EXPECT_EQ(tool_table.feed[3].count[FEED_DIR_DOWN], 2);
  EXPECT_EQ(tool_table.feed[5].count[FEED_DIR_UP], 1);
  EXPECT_EQ(tool(7).upper_diameter, 5);
  EXPECT_EQ(tool_table.arbor[8].count, 2);
  EXPECT_EQ(tool_table.length[9].shank_diameter, 10);
  EXPECT_NEAR(tool(12).corner_e, 6 - std::sqrt(12.0), 1e-5);
  EXPECT_FLOAT_EQ(tool_table.shift[12], 0.05f);
}

}  // namespace
