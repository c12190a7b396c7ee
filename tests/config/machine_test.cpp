// The machine definition reader: every keyword, tool-change kinds,
// attachments, kept values and bad input.
#include <vector>

#include "app/plugins/plugin.h"
#include "tests/config/tool_test_util.h"

namespace {

using Machine = ToolFilesTest;

// The values differ from axis to axis, so a number stored under the wrong index fails its
// comparison. MAXIMUM ACCELERATION(Z) lands in the same acceleration array as the plain
// ACCELERATION lines.
TEST_F(Machine, EveryKeyword) {
  read_mtl(
      "NAME = VMC 1000 \"B\"\n"
      "ATC TYPE = WAIT\n"
      "TOOL CHANGE TIME = 4.5\n"
      "RAPID(X) = 30000\nRAPID(Y) = 31000\nRAPID(Z) = 20000\n"
      "RAPID ACCELERATION(X) = 0.2\nRAPID ACCELERATION(Y) = 0.21\nRAPID ACCELERATION(Z) = 0.22\n"
      "MAXIMUM FEEDRATE(X) = 9000\nMAXIMUM FEEDRATE(Y) = 9100\nMAXIMUM FEEDRATE(Z) = 5000\n"
      "ACCELERATION(X) = 0.4\nACCELERATION(Y) = 0.41\nMAXIMUM ACCELERATION(Z) = 0.42\n"
      "ATTACHMENT 3 SQUARE 100, 50, 80, 120\n"
      "INI ATTACHMENT 1\n");
  const MachineDef& m = machine_def;
  EXPECT_EQ(definition_files.mtl.state, DEF_LOADED);
  EXPECT_NE(definition_files.mtl.file_time, 0);
  // The name runs to the end of the line, with its inner space and its quotes kept as text.
  EXPECT_EQ(m.name, "VMC 1000 \"B\"");
  EXPECT_EQ(m.atc_type, ATC_WAIT);
  EXPECT_EQ(m.tool_change_time, 4.5f);
  EXPECT_EQ(m.rapid[0], 30000);
  EXPECT_EQ(m.rapid[1], 31000);
  EXPECT_EQ(m.rapid[2], 20000);
  // 0.2 has no exact binary form, so the expected value must be a float literal; a comparison with
  // the double 0.2 would fail.
  EXPECT_EQ(m.rapid_acceleration[0], 0.2f);
  EXPECT_EQ(m.rapid_acceleration[1], 0.21f);
  EXPECT_EQ(m.rapid_acceleration[2], 0.22f);
  EXPECT_EQ(m.max_feedrate[0], 9000);
  EXPECT_EQ(m.max_feedrate[1], 9100);
  EXPECT_EQ(m.max_feedrate[2], 5000);
  EXPECT_EQ(m.acceleration[0], 0.4f);
  EXPECT_EQ(m.acceleration[1], 0.41f);
  EXPECT_EQ(m.acceleration[2], 0.42f);
  // Attachment 3: two levels, 100 at 50 and 80 at 120; mounted as the first listed.
  EXPECT_EQ(m.attachment_count, 1);
  // The list of attachments starts at position 1, while the records themselves are indexed by
  // attachment number: position 1 holds number 3, and its shape is in attachment[3].
  EXPECT_EQ(m.attachment_number[1], 3);
  EXPECT_EQ(m.initial_attachment, 1);
  const AttachmentRecord& a = m.attachment[3];
  EXPECT_EQ(a.square, 1);
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.size[0], 100);
  EXPECT_EQ(a.height[0], 50);
  EXPECT_EQ(a.size[1], 80);
  EXPECT_EQ(a.height[1], 120);
}

// A read keeps a rapid rate that its text does not set, so the 10000 expected here is what the
// record held beforehand. The test therefore depends on machine_def being at its starting values
// when it begins.
TEST_F(Machine, DefaultsWithoutKeywords) {
  read_mtl("# nothing\n");
  const MachineDef& m = machine_def;
  EXPECT_EQ(m.tool_change_time, 1.0f);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(m.rapid[a], 10000);
    EXPECT_EQ(m.rapid_acceleration[a], 0.1f);
    EXPECT_EQ(m.max_feedrate[a], 10000);
    EXPECT_EQ(m.acceleration[a], 0.3f);
  }
}

TEST_F(Machine, ToolChangeKinds) {
  // The "=" may be missing and case does not matter. A kind that is not known, such as CAROUSEL,
  // gives ATC_DIRECT, and the number after the comma becomes the digit count.
  struct Case {
    const char* line;
    int type, direct_mode, digits;
  } cases[] = {
      {"ATC TYPE = DIRECT\n", ATC_DIRECT, 0, 0},
      {"ATC TYPE = DIRECT T0101, 2\n", ATC_DIRECT, ATC_DIRECT_SPLIT_T, 2},
      {"ATC TYPE DIRECT T0101,3\n", ATC_DIRECT, ATC_DIRECT_SPLIT_T, 3},
      {"ATC TYPE = DIRECT T0101\n", ATC_DIRECT, ATC_DIRECT_SPLIT_T, 0},     // no digits given
      {"ATC TYPE = DIRECT T1, 99999999999\n", ATC_DIRECT, ATC_DIRECT_SPLIT_T, 9},  // kept to an int's digits
      {"ATC TYPE = WAIT2\n", ATC_WAIT2, 0, 0},  // WAIT2 is tested before WAIT
      {"ATC TYPE = WAIT\n", ATC_WAIT, 0, 0},
      {"atc type = wait\n", ATC_WAIT, 0, 0},
      {"ATC TYPE = CAROUSEL\n", ATC_DIRECT, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Zeroed by hand so that a count left by the row before cannot be what is compared: "T0101"
    // without digits expects 0 right after a row that gave 3. The mode gets no such help, so the
    // WAIT2 row shows that reading clears it.
    machine_def.atc_offset_digits = 0;
    read_mtl(c.line);
    EXPECT_EQ(machine_def.atc_type, c.type);
    EXPECT_EQ(machine_def.atc_direct_mode, c.direct_mode);
    EXPECT_EQ(machine_def.atc_offset_digits, c.digits);
  }
}

TEST_F(Machine, LaterLineWins) {
  // A keyword without an axis sets all three axes, so the second line also overwrites the 2000
  // that Z had just received.
  read_mtl("MAXIMUM FEEDRATE(Z) = 2000\nMAXIMUM FEEDRATE = 5000\n");
  for (int a = 0; a < 3; ++a) EXPECT_EQ(machine_def.max_feedrate[a], 5000);
  // In the reverse order the axis line changes Z alone, and X keeps the 5000 of the general line.
  read_mtl("MAXIMUM FEEDRATE = 5000\nMAXIMUM FEEDRATE(Z) = 2000\n");
  EXPECT_EQ(machine_def.max_feedrate[0], 5000);
  EXPECT_EQ(machine_def.max_feedrate[2], 2000);
}

TEST_F(Machine, Attachments) {
  read_mtl(
      "ATTACHMENT 2 SQUARE 160, 40, 0, 99\n"  // a zero size ends the levels
      "ATTACHMENT 0\n"                        // listed without a shape
      "ATTACHMENT 15 SQUARE 10, 10\n"         // no such record: not listed
      "ATTACHMENT 4 SQUARE 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6\n"  // at most five levels
      "INI ATTACHMENT 2\n");
  const MachineDef& m = machine_def;
  // Four ATTACHMENT lines, three entries: number 15 is refused and leaves no gap, so number 4
  // takes position 3.
  EXPECT_EQ(m.attachment_count, 3);
  EXPECT_EQ(m.attachment_number[1], 2);
  // A 0 here is a real attachment number, not an empty slot; only attachment_count tells how far
  // the list goes.
  EXPECT_EQ(m.attachment_number[2], 0);
  EXPECT_EQ(m.attachment_number[3], 4);
  EXPECT_EQ(m.attachment[2].count, 1);
  EXPECT_EQ(m.attachment[0].square, 0);
  // Six size and height pairs are given and the sixth is dropped, which leaves 5 as the last size,
  // at index 4.
  EXPECT_EQ(m.attachment[4].count, 5);
  EXPECT_EQ(m.attachment[4].size[4], 5);
  EXPECT_EQ(m.initial_attachment, 2);
}

TEST_F(Machine, EleventhAttachmentEndsTheReading) {
  std::string text;
  // The loop writes eleven lines, numbers 0 to 10. Ten fit the list, and the eleventh stops the
  // reader, so the tool change time after it is not reached.
  for (int i = 0; i <= 10; ++i) text += "ATTACHMENT " + std::to_string(i) + " SQUARE 10, 10\n";
  text += "TOOL CHANGE TIME = 9\n";
  read_mtl(text);
  EXPECT_EQ(machine_def.attachment_count, 10);
  // Numbers start at 0 and positions at 1, so the tenth position holds number 9.
  EXPECT_EQ(machine_def.attachment_number[10], 9);
  EXPECT_EQ(machine_def.tool_change_time, 1.0f);  // after the end
}

TEST_F(Machine, MountedAttachmentOutsideTheListIsIgnored) {
  // With one attachment listed the only usable position is 1. The three lines try a position past
  // the end, a negative one and one too large for an int.
  for (const char* ini : {"INI ATTACHMENT 2\n", "INI ATTACHMENT -1\n", "INI ATTACHMENT 99999999999\n"}) {
    SCOPED_TRACE(ini);
    read_mtl(std::string("ATTACHMENT 1 SQUARE 10, 10\n") + ini);
    EXPECT_EQ(machine_def.initial_attachment, 0);
  }
}

TEST_F(Machine, ReReadKeepsWhatTheFileNoLongerSets) {
  // Set beforehand so that the clearing is visible. The flag reads 0 afterwards even though the
  // text mounts a square attachment: mounting is recorded in initial_attachment, not in the
  // current tool.
  current_tool.attachment.square = 1;
  read_mtl("NAME = FIRST\nRAPID(X) = 30000\nATC TYPE = WAIT\nATTACHMENT 1 SQUARE 10, 10\nINI ATTACHMENT 1\n");
  EXPECT_EQ(current_tool.attachment.square, 0);
  read_mtl("RAPID(Y) = 15000\n");
  const MachineDef& m = machine_def;
  EXPECT_EQ(m.name, "FIRST");
  EXPECT_EQ(m.rapid[0], 30000);
  EXPECT_EQ(m.rapid[1], 15000);
  // Reset at each read.
  EXPECT_EQ(m.atc_type, ATC_DIRECT);
  // The list and the mounted position are cleared together; a position kept from the first read
  // would point into an empty list.
  EXPECT_EQ(m.attachment_count, 0);
  EXPECT_EQ(m.initial_attachment, 0);
}

TEST_F(Machine, RatesThatAreNoNumbersKeepTheValueBefore) {
  // The problem texts are compared word for word below, so the language must be fixed before the
  // read.
  app_state.english_ui = 1;
  read_mtl(
      "RAPID(X) = 24000\n"
      "RAPID(X) = abc\n"
      "RAPID(Y) = 0\n"
      "RAPID ACCELERATION(Z) = -0.2\n"
      "MAXIMUM FEEDRATE = 1e999\n"
      "TOOL CHANGE TIME = 0\n"
      "ACCELERATION(X) = 0.4\n"
      "TOOL CHANGE TIME = abc\n"
      "RAPID(Z) = nan 18000\n");
  // The refused second line keeps the 24000 of the line before it, not the default 10000.
  EXPECT_EQ(machine_def.rapid[0], 24000.0f);
  EXPECT_EQ(machine_def.rapid[1], 10000.0f);
  EXPECT_EQ(machine_def.rapid_acceleration[2], 0.1f);
  EXPECT_EQ(machine_def.max_feedrate[2], 10000.0f);
  EXPECT_EQ(machine_def.tool_change_time, 0.0f);  // a change may take no time, and abc is none
  EXPECT_EQ(machine_def.rapid[2], 10000.0f);
  EXPECT_EQ(machine_def.acceleration[0], 0.4f);
  const std::string f = definition_files.mtl.path;
  const std::vector<std::string> want = {f + "(2) - RAPID(X) = abc is no usable value; 24000 is kept",
                                         f + "(3) - RAPID(Y) = 0 is no usable value; 10000 is kept",
                                         f + "(4) - RAPID ACCELERATION(Z) = -0.2 is no usable value; 0.1 is kept",
                                         f + "(5) - MAXIMUM FEEDRATE = 1e999 is no usable value; 10000 is kept",
                                         // A word is no number: neither 0 nor a later number of the line.
                                         f + "(8) - TOOL CHANGE TIME = abc is no usable value; 0 is kept",
                                         f + "(9) - RAPID(Z) = nan 18000 is no usable value; 10000 is kept"};
  EXPECT_EQ(machine_def.read_problems, want);
  // The next read starts afresh.
  read_mtl("RAPID(X) = 20000\n");
  EXPECT_TRUE(machine_def.read_problems.empty());
}

TEST_F(Machine, MissingFile) {
  machine_def.atc_type = ATC_WAIT;
  machine_def.rapid[0] = 123;
  definition_files.mtl.path = dir / "none.mtl";
  load_mtl();
  EXPECT_EQ(definition_files.mtl.state, DEF_MISSING);
  // The tool-change kind is reset even when there is no file to read, while the rapid rate keeps
  // its 123.
  EXPECT_EQ(machine_def.atc_type, ATC_DIRECT);
  EXPECT_EQ(machine_def.rapid[0], 123);
}

TEST_F(Machine, NameIsCutWithoutSplittingACharacter) {
  // With the two characters added the name has 264 bytes. The limit falls inside the first
  // character, which is dropped whole, so 258 bytes remain.
  std::string long_name(258, 'A');
  long_name += "\xE6\x97\xA5\xE6\x9C\xAC";  // two 3-byte characters across the limit
  read_mtl("NAME=" + long_name + "\n");
  EXPECT_EQ(machine_def.name, std::string(258, 'A'));
  // A bare keyword empties the name, unlike a text without the keyword, which keeps the old one.
  read_mtl("NAME");  // keyword alone on a last line
  EXPECT_EQ(machine_def.name, "");
}

TEST_F(Machine, BadInputNeverCrashes) {
  const std::string cases[] = {
      std::string(5000, 'X') + "\nRAPID(X) = 1e999\n",
      "RAPID(X)\nINI\nINI ATTACHMENT\nATTACHMENT\nATC TYPE\nATC TYPE = DIRECT T",
      "ATTACHMENT 1 SQUARE 1e999, -1e999, 1e999\nATTACHMENT 99999999999999 SQUARE 1, 1\n",
  };
  for (const std::string& text : cases) {
    read_mtl(text);
    EXPECT_EQ(definition_files.mtl.state, DEF_LOADED);
  }
  // Binary garbage.
  std::string garbage;
  // The fixed start value gives the same bytes on each run, so a failure can be repeated. Unsigned
  // arithmetic wraps around by definition, so the multiplication may overflow.
  unsigned x = 12345;
  for (int i = 0; i < 65536; ++i) {
    x = x * 1103515245u + 12345u;
    garbage += static_cast<char>(x >> 16);
  }
  read_mtl(garbage);
  EXPECT_EQ(definition_files.mtl.state, DEF_LOADED);
  // Random bytes may happen to form a keyword, so only the bound of the list can be checked, not
  // its content.
  EXPECT_LE(machine_def.attachment_count, 10);
}

TEST_F(Machine, SampleMachine) {
  definition_files.mtl.path = source_path("samples/brask.mtl");
  load_mtl();
  // A fatal check: without the file, the comparisons below would run on values left from
  // elsewhere.
  ASSERT_EQ(definition_files.mtl.state, DEF_LOADED);
  const MachineDef& m = machine_def;
  EXPECT_EQ(m.name, "BRASK VMC-650");
  EXPECT_EQ(m.atc_type, ATC_WAIT);
  EXPECT_EQ(m.tool_change_time, 6.5f);
  EXPECT_EQ(m.rapid[0], 24000);
  EXPECT_EQ(m.rapid[2], 18000);
  EXPECT_EQ(m.rapid_acceleration[2], 0.2f);
  EXPECT_EQ(m.max_feedrate[1], 12000);
  EXPECT_EQ(m.max_feedrate[2], 8000);
  EXPECT_EQ(m.acceleration[0], 0.3f);
  EXPECT_EQ(m.acceleration[2], 0.2f);
  EXPECT_EQ(m.attachment_count, 2);
  EXPECT_EQ(m.initial_attachment, 1);
  EXPECT_EQ(m.attachment[1].count, 2);
  EXPECT_EQ(m.attachment[1].size[1], 220);
  EXPECT_EQ(m.attachment[2].count, 1);
}

}  // namespace

// The instance-sync module sees the machine's name and decides whether the
// GET and PUT panels work.
TEST_F(Machine, SyncModuleSeesTheNameAndAnswers) {
  // The callback has no capture list, so it can reach this string only because the string is
  // static.
  static std::string seen;
  plugin_registry.sync.get_name = [](char* name, int* accepted) {
    seen = name;
    *accepted = 0;
  };
  read_mtl("NAME = MILL-7\n");
  // Unhooked before the checks, so that later reads in the same process do not call this test's
  // callback.
  plugin_registry.sync.get_name = nullptr;
  EXPECT_EQ(seen, "MILL-7");
  EXPECT_EQ(plugin_registry.sync_accepted, 0);
  // Put back to accepted for the tests that follow; the checks above are not fatal, so this line
  // runs even when they fail.
  plugin_registry.sync_accepted = 1;
}
