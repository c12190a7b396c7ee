// The line source: files, sub-programs in memory and in files, substitutions,
// the code check, block skip, the paused line and the stop test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/editor_state.h"
#include "tests/nc/nc_test_util.h"
#include "platform/numbers.h"
#include "tests/recording_services.h"
#include "tests/test_util.h"

namespace {

// Opens the program and collects every delivered line until input ends.
std::vector<std::string> deliver_all(const std::string& path, int limit = 1000) {
  nc_program.nc_path = path;
  std::vector<std::string> lines;
  if (nc_program.sub_in_memory) nc_load_program_text();
  if (!nc_open_program()) return lines;
  while (nc_step_flags.end_state == 0 && limit-- > 0) {
    if (nc_read_next_line()) {
      lines.push_back(nc_block_state.block_text);
      nc_clear_step_words();
      nc_parse_block(nc_block_state.block_text);
    }
  }
  nc_close_program();
  return lines;
}

// The program is found with its name in another case, and its folder is the
// one sub-program files are looked for in; a missing one does not open.
TEST(NcLineSource, TheProgramIsFoundInAnyCase) {
  TempDir dir;
  write_text(dir / "Main.NC", "G01 X1.\n");
  nc_test_reset();
  nc_program.nc_path = dir / "main.nc";
  ASSERT_TRUE(nc_open_program());
  EXPECT_EQ(dir.path(), nc_program.nc_dir);
  EXPECT_EQ(1, nc_read_next_line());
  EXPECT_STREQ("G01 X1.\n", nc_block_state.block_text);
  nc_close_program();
  nc_program.nc_path = dir / "other.nc";
  EXPECT_FALSE(nc_open_program());
}

TEST(NcLineSource, CrLfAndLfDeliverTheSameLines) {
  TempDir dir;
  write_text(dir / "lf.nc", "G01 X1.\nY2.\nZ3.");
  write_text(dir / "crlf.nc", "G01 X1.\r\nY2.\r\nZ3.");
  nc_test_reset();
  auto a = deliver_all(dir / "lf.nc");
  nc_test_reset();
  auto b = deliver_all(dir / "crlf.nc");
  ASSERT_EQ(3u, a.size());
  EXPECT_EQ(a, b);
  EXPECT_EQ("Z3.\n", a[2]);  // the last line gets its LF
  EXPECT_EQ(2, nc_step_flags.end_state);
  EXPECT_EQ(3, nc_block_state.line_no);
}

TEST(NcLineSource, LongLineComesInPieces) {
  TempDir dir;
  std::string line(300, '1');
  line[0] = 'X';
  write_text(dir / "long.nc", line + "\nY1.\n");
  nc_test_reset();
  auto lines = deliver_all(dir / "long.nc");
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(256u, lines[0].size());  // 255 characters and the LF
  EXPECT_EQ(46u, lines[1].size());   // the remaining 45 and the LF
  EXPECT_EQ(3, nc_block_state.line_no);
}

TEST(NcLineSource, Substitutions) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string in, out;
  };
  const Case cases[] = {
      {{{"M6", "M06"}}, "M6M6\n", "M06M06\n"},
      {{{"m6", "M06"}}, "T1M6", "T1M06"},              // case-insensitive, at the line end
      {{{"AB", "B"}, {"B", "X"}}, "ABB\n", "BX\n"},    // a replacement is never scanned again
      {{{"#1", ""}}, "G01#1X5.\n", "G01X5.\n"},        // empty to-text
      {{{"X", std::string(300, 'Y')}}, "X1\n", std::string(254, 'Y') + "\n"},  // never overflows
      {{{"g5.1", "G05"}}, "G5.1 g5.1 G5.2\n", "G05 G05 G5.2\n"},  // folded from either side
      {{{"G5", "A"}, {"G6", "B"}, {"G", "C"}}, "G5G6G7\n", "ABC7\n"},  // one first byte, three texts
      {{{"\xC3\xA4", "ae"}}, "X\xC3\xA4\xC3\x84\n", "Xae\xC3\x84\n"},  // bytes above 0x7F as they are
      {{{"x", "Y"}}, std::string("X1\0x2\n", 6), std::string("Y1\0Y2\n", 6)},  // past a NUL byte of the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    nc_test_reset();
    for (size_t i = 0; i < c.pairs.size(); ++i) {
      controller_def.replace_from[i] = c.pairs[i].first;
      controller_def.replace_to[i] = c.pairs[i].second;
    }
    controller_def.replace_count = static_cast<int>(c.pairs.size());
    char buf[NC_BLOCK_TEXT_SIZE] = {};
    std::memcpy(buf, c.in.data(), c.in.size());
    int len = static_cast<int>(c.in.size());
    nc_apply_substitutions(&len, buf);
    ASSERT_EQ(static_cast<int>(c.out.size()), len);
    EXPECT_EQ(c.out, std::string(buf, c.out.size()));
    EXPECT_EQ('\0', buf[len]);
  }
}

// A span replaced as a string would replace it, cut to the line limit with
// the line's LF kept last.
TEST(NcLineSource, ReplaceSpanAsStrings) {
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 8);
  };
  for (int n = 0; n < 3000; ++n) {
    const int len = next() % (NC_LINE_MAX + 1);
    std::string line;
    for (int i = 0; i < len; ++i) line += static_cast<char>('a' + next() % 26);
    if (len > 0 && next() % 2) line.back() = '\n';
    const int place = next() % (len + 2) - (next() % 8 == 0 ? 1 : 0);
    const int span = next() % 12 - (next() % 8 == 0 ? 1 : 0);
    const std::string replacement(static_cast<size_t>(next() % 3 == 0 ? next() % 300 : next() % 6), 'R');
    std::string want = line;
    if (place >= 0 && span >= 0 && place <= len) {
      const int cut = std::min(span, len - place);
      want = line.substr(0, static_cast<size_t>(place)) + replacement + line.substr(static_cast<size_t>(place + cut));
      if (want.size() > static_cast<size_t>(NC_LINE_MAX)) {
        want.resize(NC_LINE_MAX);
        if (len > 0 && line.back() == '\n') want.back() = '\n';
      }
    }
    char buf[NC_BLOCK_TEXT_SIZE] = {};
    std::memcpy(buf, line.data(), line.size());
    int length = len;
    nc_replace_span(buf, &length, place, span, replacement.data(), static_cast<int>(replacement.size()));
    SCOPED_TRACE(n);
    ASSERT_EQ(static_cast<int>(want.size()), length);
    EXPECT_EQ(want, std::string(buf, want.size()));
    EXPECT_EQ('\0', buf[length]);
  }
}

TEST(NcLineSource, CodeCheck) {
  struct Case {
    const char* check_char;
    const char* line;
    int alarm, pos;
    char bad;
  };
  const Case cases[] = {
      {"GXYZ. ", "G01 X1.0 F100\n", 4, 10, 'F'},
      {"", "X1.2.3\n", 5, 5, 0},
      {"", "X1.2Y3.4\n", 0, 0, 0},     // an upper-case letter resets the count
      {"", "X1.2y3.4\n", 5, 7, 0},     // a lower-case one does not
      {"GX.()", "G01(ABC)X1.\n", 0, 0, 0},  // the comment's text is not examined
      {"GX.", "G01(A)\n", 4, 4, '('},       // its parentheses are
      {"", "(1.2.3)X1.\n", 0, 0, 0},
      {"G", "\n", 0, 0, 0},
      {"G(X", "G(X)X\n", 4, 4, ')'},          // the closing parenthesis is checked
      {"", "X1.(A)2.\n", 5, 8, 0},            // a comment does not reset the count
      {"GX.(", "G01(A.B.C\n", 0, 0, 0},       // an open comment runs to the line end
      {"G ", "G01 \r\n", 0, 0, 0},           // the line end is not checked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    nc_test_reset();
    controller_def.code_check = 1;
    controller_def.check_char = c.check_char;
    int pos = 0;
    EXPECT_EQ(c.alarm ? 1 : 0, nc_check_line_syntax(c.line, &pos));
    EXPECT_EQ(c.alarm, nc_alarm.code);
    EXPECT_EQ(c.pos, nc_alarm.char_pos);
    if (c.alarm == 4) {
      EXPECT_EQ(c.bad, nc_alarm.bad_char);
    }
  }
  // Delivery stops at the alarm.
  TempDir dir;
  write_text(dir / "p.nc", "X1.\nX1.2.3\nX2.\n");
  nc_test_reset();
  controller_def.code_check = 1;
  nc_program.nc_path = dir / "p.nc";
  ASSERT_TRUE(nc_open_program());
  EXPECT_EQ(1, nc_read_next_line());
  EXPECT_EQ(0, nc_read_next_line());
  EXPECT_EQ(NC_ALARM_DOUBLE_POINT, nc_alarm.code);
  EXPECT_EQ(2, nc_block_state.line_no);
}

// The code check byte by byte, as the control reads a line: a byte not
// allowed, a second decimal point of one value, the comments passed over.
struct CheckVerdict {
  int result = 0, code = 0, pos = 0, position = 0;
  char bad = 0;
};
CheckVerdict check_bytewise(const std::string& chars, const char* line) {
  CheckVerdict v;
  int len = static_cast<int>(strnlen(line, NC_BLOCK_TEXT_SIZE));
  for (int k = 0; k < 2 && len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'); ++k) --len;
  int points = 0;
  for (int i = 0; i < len; ++i) {
    const unsigned char ch = static_cast<unsigned char>(line[i]);
    const bool allowed = chars.empty() || (ch >= '0' && ch <= '9') ||
                         (ch != 0 && chars.find(static_cast<char>(ch)) != std::string::npos);
    if (!allowed) {
      v = {1, NC_ALARM_INVALID_CHAR, i + 1, i + 1, static_cast<char>(ch)};
      return v;
    }
    if (ch == '(') {
      const char* close = static_cast<const char*>(std::memchr(line + i + 1, ')', static_cast<size_t>(len - i - 1)));
      if (!close) return v;
      i = static_cast<int>(close - line) - 1;
    } else if (ch == '.') {
      if (++points >= 2) {
        v = {1, NC_ALARM_DOUBLE_POINT, i + 1, i + 1, 0};
        return v;
      }
    } else if ((ch >= 'A' && ch <= 'Z') || ch == '#') {
      points = 0;
    }
  }
  return v;
}

TEST(NcLineSource, CodeCheckAgreesWithBytewiseReading) {
  const char* const sets[] = {"", "GXYZ. ", "GXYZxyz.()#; ", "GX(", "GXYZ.)", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.# ()\x80"};
  const char alphabet[] = "GXYZxy.#()1 0\r\n;A\x80\xff";
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const char* set : sets) {
    for (int n = 0; n < 1500; ++n) {
      SCOPED_TRACE(set);
      char line[NC_BLOCK_TEXT_SIZE] = {};
      const int length = static_cast<int>(next() % (n % 4 == 0 ? 250 : 40));
      for (int i = 0; i < length; ++i) line[i] = alphabet[next() % (sizeof alphabet - 1)];
      if (next() % 2) line[length] = '\n';
      nc_test_reset();
      controller_def.code_check = 1;
      controller_def.check_char = set;
      const CheckVerdict want = check_bytewise(set, line);
      int position = 0;
      const int result = nc_check_line_syntax(line, &position);
      SCOPED_TRACE(line);
      ASSERT_EQ(want.result, result);
      EXPECT_EQ(want.code, nc_alarm.code);
      EXPECT_EQ(want.pos, nc_alarm.char_pos);
      EXPECT_EQ(want.position, position);
      if (want.code == NC_ALARM_INVALID_CHAR) {
        EXPECT_EQ(want.bad, nc_alarm.bad_char);
      }
    }
  }
  // A full block text without a terminator is read to its end.
  char full[NC_BLOCK_TEXT_SIZE];
  std::memset(full, '1', sizeof full);
  full[10] = '.';
  full[200] = '.';
  nc_test_reset();
  controller_def.code_check = 1;
  controller_def.check_char = "";
  int position = 0;
  EXPECT_EQ(1, nc_check_line_syntax(full, &position));
  EXPECT_EQ(NC_ALARM_DOUBLE_POINT, nc_alarm.code);
  EXPECT_EQ(201, position);
}

TEST(NcLineSource, OptionalBlockSkip) {
  TempDir dir;
  write_text(dir / "p.nc", "X1.\n/3X2.\n/ X3.\n/X4.\nX5.\n");
  struct Case {
    std::vector<int> on;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{}, {"X1.\n", "/3X2.\n", "/ X3.\n", "/X4.\n", "X5.\n"}},
      {{3}, {"X1.\n", "/ X3.\n", "/X4.\n", "X5.\n"}},
      {{0}, {"X1.\n", "/3X2.\n", "X5.\n"}},
  };
  for (const Case& c : cases) {
    nc_test_reset();
    for (int s : c.on) controller_def.block_skip[s] = 1;
    EXPECT_EQ(c.lines, deliver_all(dir / "p.nc"));
  }
}

TEST(NcLineSource, PausedLineIsHandedOutAgain) {
  TempDir dir;
  write_text(dir / "p.nc", "X1.\nX2.\n");
  nc_test_reset();
  nc_program.nc_path = dir / "p.nc";
  ASSERT_TRUE(nc_open_program());
  ASSERT_EQ(1, nc_read_next_line());
  run_state.paused = 1;
  ASSERT_EQ(1, nc_read_next_line());
  EXPECT_STREQ("X1.\n", nc_block_state.block_text);
  EXPECT_EQ(1, nc_block_state.line_no);
  EXPECT_EQ(0, run_state.paused);
  ASSERT_EQ(1, nc_read_next_line());
  EXPECT_STREQ("X2.\n", nc_block_state.block_text);
  nc_close_program();
}

const char* kMemoryProgram =
    "O0001\n"            // 1
    "G90 X0\n"           // 2
    "M98 P100\n"         // 3
    "G90 X9.\n"          // 4
    "M30\n"              // 5
    "O100 (SUB)\n"       // 6
    "G91 X1.\n"          // 7
    "M98 P200\n"         // 8
    "M99\n"              // 9
    "O200\n"             // 10
    "X2.\n"              // 11
    "/M99\n"             // 12: skipped; the read must not run on into O300
    "O300\n"             // 13
    "X100.\n"            // 14
    "M99\n";             // 15

TEST(NcLineSource, SubProgramsInMemory) {
  TempDir dir;
  write_text(dir / "main.nc", kMemoryProgram);
  nc_test_reset();
  nc_program.sub_in_memory = 1;
  controller_def.block_skip[0] = 1;
  nc_program.nc_path = dir / "main.nc";
  ASSERT_EQ(1, nc_load_program_text());
  ASSERT_EQ(3, nc_program.subprogram_count);
  EXPECT_EQ(100, nc_program.sub_o_numbers[0]);
  EXPECT_EQ(5, nc_program.sub_lines[0]);
  EXPECT_EQ(200, nc_program.sub_o_numbers[1]);
  EXPECT_EQ(300, nc_program.sub_o_numbers[2]);
  EXPECT_EQ(0, nc_find_subprogram(100));
  EXPECT_EQ(-1, nc_find_subprogram(999));
  EXPECT_EQ(static_cast<int>(std::string("O0001\nG90 X0\nM98 P100\nG90 X9.\nM30\n").size()), nc_program.main_text_bytes);

  auto lines = deliver_all(dir / "main.nc");
  std::vector<std::string> expected = {"O0001\n", "G90 X0\n", "M98 P100\n", "O100 (SUB)\n", "G91 X1.\n",
                                       "M98 P200\n", "O200\n",  "X2.\n",     "M99\n",        "G90 X9.\n",
                                       "M30\n"};
  EXPECT_EQ(expected, lines);
  EXPECT_EQ(0, nc_program.depth);
  EXPECT_STREQ("O0200", nc_program.level_name[1]);
  EXPECT_EQ(9, nc_program.sub_start_line);
  EXPECT_DOUBLE_EQ(9, nc_move.end_point[0]);
  EXPECT_EQ(2, nc_step_flags.end_state);  // M30 with RUN TYPE MEMORY

  // A second load of the same file keeps the text.
  std::string before = nc_program.text;
  EXPECT_EQ(1, nc_load_program_text());
  EXPECT_EQ(before, nc_program.text);
}

// While a run drives the external editor, the line source tells it every
// line it reads: a caret step per line read in order, a jump where the shown
// line changes place (into and back from a sub-program in memory). The run
// also counts the bytes of the main program's lines for its progress.
TEST(NcLineSource, TheEditorFollowsTheLinesOfARun) {
  using Call = RecordedServices::EditorCall;
  TempDir dir;
  write_text(dir / "file.nc", "G01 X1.\nY2.\nZ3.\n");
  write_text(dir / "main.nc", kMemoryProgram);
  const int k = EDITOR_TERAPAD;
  editor_state = EditorState{};
  editor_state.kind = k;
  editor_state.window_found = editor_state.can_jump = 1;
  {
    RecordingServices services;
    nc_test_reset();
    run_state.run_mode = RUN_SHOW_RESULT;
    app_state.progress_on = 1;
    deliver_all(dir / "file.nc");
    EXPECT_EQ(recorded_services.editor_calls, (std::vector<Call>{{'C', k, 1}, {'C', k, 2}, {'C', k, 3}}));
    EXPECT_EQ(recorded_services.added, 16u);
  }
  {
    RecordingServices services;
    nc_test_reset();
    run_state.run_mode = RUN_SHOW_RESULT;
    nc_program.sub_in_memory = 1;
    controller_def.block_skip[0] = 1;
    deliver_all(dir / "main.nc");
    // The main program comes from its file; a sub-program opens at its first
    // line, and a return shows the calling line again.
    EXPECT_EQ(recorded_services.editor_calls,
              (std::vector<Call>{{'C', k, 1}, {'C', k, 2}, {'C', k, 3}, {'J', k, 6}, {'C', k, 7}, {'C', k, 8},
                                 {'J', k, 10}, {'C', k, 11}, {'C', k, 12}, {'J', k, 8}, {'C', k, 9}, {'J', k, 3},
                                 {'C', k, 4}, {'C', k, 5}}));
  }
  {
    RecordingServices services;
    nc_test_reset();  // no run: the editor and the progress are left alone
    app_state.progress_on = 1;
    deliver_all(dir / "file.nc");
    EXPECT_TRUE(recorded_services.editor_calls.empty());
    EXPECT_EQ(recorded_services.add_calls, 0);
  }
  editor_state = EditorState{};
  app_state.progress_on = 0;
  nc_test_reset();
}

TEST(NcLineSource, NestingStopsAtFourLevels) {
  TempDir dir;
  std::string text = "M98 P1\nM30\n";
  for (int i = 1; i <= 6; ++i) text += plat_format("O%d\nX%d.\nM98 P%d\nM99\n", i, i, i + 1);
  write_text(dir / "deep.nc", text);
  nc_test_reset();
  nc_program.sub_in_memory = 1;
  int max_depth = 0;
  nc_program.nc_path = dir / "deep.nc";
  nc_load_program_text();
  ASSERT_TRUE(nc_open_program());
  for (int guard = 0; guard < 100 && nc_step_flags.end_state == 0; ++guard) {
    if (nc_read_next_line()) nc_parse_block(nc_block_state.block_text);
    if (nc_program.depth > max_depth) max_depth = nc_program.depth;
  }
  nc_close_program();
  EXPECT_EQ(4, max_depth);
  EXPECT_EQ(0, nc_program.depth);
  EXPECT_DOUBLE_EQ(4, nc_move.end_point[0]);  // O5 was never entered
}

TEST(NcLineSource, SubProgramFiles) {
  TempDir dir;
  write_text(dir / "main.nc", "M98 <sub.nc>\nM198 P200\nM198 P12345\nM98 </etc/passwd>\nM98 <../x.nc>\nX9.\n");
  write_text(dir / "SUB.NC", "X1.\nX2.\n");  // found case-insensitively
  write_text(dir / "O0200", "X3.\n");
  write_text(dir / "O12345", "X4.\n");
  write_text(dir.path() + "../x.nc", "X666.\n");
  nc_test_reset();
  auto lines = deliver_all(dir / "main.nc");
  std::vector<std::string> expected = {"M98 <sub.nc>\n", "X1.\n", "X2.\n", "M198 P200\n", "X3.\n",
                                       "M198 P12345\n", "X4.\n", "M98 </etc/passwd>\n", "M98 <../x.nc>\n", "X9.\n"};
  EXPECT_EQ(expected, lines);
  EXPECT_DOUBLE_EQ(9, nc_move.end_point[0]);
  std::remove((dir.path() + "../x.nc").c_str());

  // A missing sub-program file is ignored; the block continues in the current level.
  write_text(dir / "missing.nc", "M198 P777\nX5.\n");
  nc_test_reset();
  lines = deliver_all(dir / "missing.nc");
  EXPECT_EQ(2u, lines.size());
  EXPECT_EQ(0, nc_program.depth);

  // M98 P without RUN TYPE MEMORY does nothing.
  write_text(dir / "nomem.nc", "M98 P200\nX5.\n");
  nc_test_reset();
  lines = deliver_all(dir / "nomem.nc");
  EXPECT_EQ(2u, lines.size());

  // A very long file name never overflows the level name.
  std::string name(60, 'n');
  write_text(dir / name, "X8.\n");
  write_text(dir / "longname.nc", "M98 <" + name + ">\n");
  nc_test_reset();
  lines = deliver_all(dir / "longname.nc");
  EXPECT_EQ(2u, lines.size());
  EXPECT_EQ(31u, std::strlen(nc_program.level_name[0]));
}

// A call that finds no sub-program is noted with the name it calls and its
// line (the first since the reset; every one counts for the job), and the
// program goes on; a call that enters its sub-program notes nothing.
TEST(NcLineSource, CallsThatFindNoSubProgramAreNoted) {
  struct Row {
    const char* program;
    int in_memory;
    const char* name;  // "" nothing noted
    int line;
    int count;
  };
  const Row rows[] = {
      {"G90 X0\nM98 P1234\nX5.\nM30\n", 1, "O1234", 2, 1},
      {"M98 P100\nM98 P4321\nM98 P77\nM30\nO100\nX1.\nM99\n", 1, "O4321", 2, 2},
      {"M98 P100\nM30\nO100\nX1.\nM99\n", 1, "", 0, 0},
      {"X1.\nX2.\nM198 P777\nX5.\n", 0, "O777", 3, 1},
      {"M98 <nosuch.nc>\nX5.\n", 0, "nosuch.nc", 1, 1},
      {"M98 <../outside.nc>\nX5.\n", 0, "../outside.nc", 1, 1},
      {"M98 <there.nc>\nM198 P200\nX5.\n", 0, "", 0, 0},
      {"M98 P200\nX5.\n", 0, "", 0, 0},  // without RUN TYPE MEMORY no call at all
  };
  TempDir dir;
  write_text(dir / "there.nc", "X1.\n");
  write_text(dir / "O0200", "X3.\n");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.program);
    write_text(dir / "main.nc", r.program);
    nc_test_reset();
    nc_missing_subprogram.in_job = 0;
    nc_program.sub_in_memory = r.in_memory;
    deliver_all(dir / "main.nc");
    EXPECT_EQ(0, nc_program.depth);
    EXPECT_EQ(r.name, nc_missing_subprogram.name);
    EXPECT_EQ(r.line, nc_missing_subprogram.line);
    EXPECT_EQ(r.count, nc_missing_subprogram.in_job);
    EXPECT_EQ(*r.name == 0, nc_missing_subprogram_note().empty());
  }
  nc_missing_subprogram.in_job = 0;
}

TEST(NcLineSource, OspCallAndRts) {
  TempDir dir;
  write_text(dir / "osp.nc", "CALL O123\nX9.\nM02\nO123\nX1.\nRTS\n");
  nc_test_reset();
  controller_def.dialect = DIALECT_OSP;
  controller_def.osp = 1;
  controller_def.fanuc = 0;
  nc_program.sub_in_memory = 1;
  auto lines = deliver_all(dir / "osp.nc");
  std::vector<std::string> expected = {"CALL O123\n", "O123\n", "X1.\n", "RTS\n", "X9.\n", "M02\n"};
  EXPECT_EQ(expected, lines);
}

TEST(NcLineSource, StopTest) {
  struct Case {
    int mode;
    const char* line;
    int stop;
  };
  const Case cases[] = {
      {STOP_M00, "N10 M00\n", 1},  {STOP_M00, "M0\n", 1},       {STOP_M00, "M00 M08\n", 0},
      {STOP_M00, "M01\n", 0},      {STOP_M00_M01, "M01\n", 1},  {STOP_M00_M01, "M03\n", 0},
      {STOP_M00, "(M00) X1.\n", 0}, {STOP_SINGLE_BLOCK, "X1.\n", 1}, {STOP_NONE, "M00\n", 0},
      {STOP_POSITIONS, "X1. (STOPHERE)\n", 1}, {STOP_POSITIONS, "X1. (stophere)\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    nc_test_reset();
    run_state.stop_mode = c.mode;
    std::memcpy(controller_def.stop_text[0], "STOPHERE", 8);
    controller_def.stop_text_length[0] = 8;
    controller_def.stop_text_count = 1;
    EXPECT_EQ(c.stop, nc_is_stop_block(c.line));
  }
  nc_test_reset();
  run_state.stop_requested = 1;
  EXPECT_EQ(1, nc_is_stop_block("X1.\n"));
  EXPECT_EQ(0, run_state.stop_requested);
}

TEST(NcLineSource, StartCodeAtReset) {
  nc_test_reset();
  EXPECT_EQ(1, nc_step_flags.program_started);
  controller_def.eor = '%';
  nc_reset_interpreter();
  EXPECT_EQ(0, nc_step_flags.program_started);
}

// A reader plug-in replaces the built-in line source.
int g_plugin_calls = 0;
void fake_read_path(int* line, int* motion, double*, double* end, double* centre, int* plane, double* feed,
                    double*, int*, int* result) {
  ++g_plugin_calls;
  *line = 0;
  *plane = 17;
  *feed = 500;
  if (g_plugin_calls == 1) {
    *motion = 1;
    end[0] = 10; end[1] = 0; end[2] = 0;
  } else if (g_plugin_calls == 2) {
    *motion = 3;  // a full circle about (5, 0)
    end[0] = 10; end[1] = 0; end[2] = 0;
    centre[0] = 5; centre[1] = 0; centre[2] = 0;
  } else if (g_plugin_calls == 3) {
    *motion = 1003;  // tool change to T3
  }
  *result = g_plugin_calls <= 3 ? 1 : 0;
}

TEST(NcLineSource, ReaderPlugin) {
  nc_test_reset();
  g_plugin_calls = 0;
  plugin_registry.read.module[0] = &g_plugin_calls;
  plugin_registry.read.path[0] = fake_read_path;
  plugin_registry.read.count = 1;
  plugin_registry.read.active_reader = 0;
  nc_reset_interpreter();
  EXPECT_EQ(1, nc_step_flags.program_started);
  ASSERT_EQ(1, nc_read_next_line());
  nc_parse_block("");
  EXPECT_DOUBLE_EQ(10, nc_move.end_point[0]);
  EXPECT_EQ(1, nc_block_state.line_no);
  ASSERT_EQ(1, nc_read_next_line());
  nc_parse_block("");
  EXPECT_NEAR(2 * 3.14159265358979, nc_move.arc_sweep, 1e-9);
  ASSERT_EQ(1, nc_read_next_line());
  nc_parse_block("");
  EXPECT_EQ(3, nc_block_state.tool_no);
  nc_move_queues.cycle_count = 2;  // a pending cycle keeps the run going once more
  EXPECT_EQ(0, nc_read_next_line());
  EXPECT_EQ(1, nc_step_flags.end_state);
  plugin_registry = PluginRegistry();
}

}  // namespace
