// The tool-table line scan: pockets, the initial tool, names, comments,
// lengths, pens, offsets, limits, optimiser feeds and the base point rule.
#include <cmath>
#include <vector>

#include "tests/config/tool_test_util.h"

namespace {

using ToolRead = ToolFilesTest;

TEST_F(ToolRead, SeveralKeywordsOnOneMagazineLine) {
  read_ttl("MAGAZINE 01 BALL 10, 60 \"R5 BALL\" LENGTH 40 PEN 2\n");
  EXPECT_EQ(definition_files.ttl.state, DEF_LOADED);
  const ToolRecord& r = tool(1);
  EXPECT_EQ(r.kind, TOOL_BALL);
  EXPECT_EQ(r.diameter, 10);
  EXPECT_EQ(r.corner_radius, 5);
  EXPECT_EQ(r.effective_length, 60);
  ASSERT_TRUE(r.name.has_value());
  EXPECT_EQ(*r.name, "R5 BALL");
  EXPECT_EQ(tool_table.length[1].kind, TOOL_LENGTH1);
  EXPECT_EQ(tool_table.length[1].stick_out, 40);
  EXPECT_EQ(tool_table.pen[1], 2);
}

TEST_F(ToolRead, PocketNumbers) {
  struct Case {
    const char* text;
    int pocket;     // the pocket that holds the ball, 0 when reading stopped first
    int highest;
  } cases[] = {
      {"MAGAZINE 05 BALL 6, 20\n", 5, 11},
      {"MAGAZINE5 BALL 6, 20\n", 5, 11},           // the number right after the eight letters
      {"MAGAZINE   7 BALL 6, 20\n", 7, 11},        // blanks before it are allowed
      {"MAGAZINE 1.9 BALL 6, 20\n", 1, 11},        // an integer: the fraction is not part of it
      {"MAGAZINE 15 BALL 6, 20\n", 15, 15},        // highest follows the largest pocket
      {"MAGAZINE 200 BALL 6, 20\n", 200, 200},     // MAX MAGAZINE itself is a pocket
      {"MAGAZINE=3 BALL 6, 20\n", 0, 11},          // "=3" is no number at that offset: reading stops
      {"MAGAZINE 0 BALL 6, 20\n", 0, 11},
      {"MAGAZINE -1 BALL 6, 20\n", 0, 11},
      {"MAGAZINE 201 BALL 6, 20\n", 0, 11},        // above MAX MAGAZINE
      {"MAGAZINE 99999999999999999999 BALL 6, 20\n", 0, 11},  // does not fit an int
      {"magazine 4 BALL 6, 20\n", 4, 11},          // keywords ignore case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    read_ttl(c.text);
    int found = 0;
    for (int i = 0; i <= tool_table.count; ++i)
      if (tool(i).kind == TOOL_BALL) found = i;
    EXPECT_EQ(found, c.pocket);
    EXPECT_EQ(tool_table.highest, c.highest);
  }
}

TEST_F(ToolRead, PocketAboveMaxMagazineEndsTheReadingButTheToolIsStillMade) {
  read_ttl(
      "MAGAZINE 1 FLAT 10, 30 LENGTH 40\n"
      "MAGAZINE 250 BALL 6, 20\n"
      "MAGAZINE 2 BALL 6, 20\n");
  EXPECT_EQ(tool(1).kind, TOOL_FLAT);
  EXPECT_EQ(tool(2).defined, 0);  // after the stop
  EXPECT_EQ(definition_files.ttl.state, DEF_LOADED);
  // The current tool (1) was made: its record was copied.
  EXPECT_EQ(current_tool.number, 1);
  EXPECT_EQ(current_tool.tool.kind, TOOL_FLAT);
  EXPECT_EQ(current_tool.tool.diameter, 10);
}

TEST_F(ToolRead, WhatTheReadCannotTakeIsSaidWithItsLine) {
  app_state.english_ui = 1;
  struct Case {
    const char* text;
    int defined;          // pocket 2 holds a tool afterwards
    const char* problem;  // the one line said, behind the tool table's path; "" none
  } cases[] = {
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, 15 LENGTH 40\n", 1, ""},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 1e999, 15 LENGTH 40\n", 0,
       "(2) - T2: the diameter 1e999 is no size of a tool; the tool is taken as not defined"},
      // Sizes beyond the span of the largest work are said as the file writes them.
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 02 BALL 1e20, 15 \"B\" LENGTH 40 PEN 1\n", 0,
       "(2) - T2: the diameter 1e20 is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 02 BALL 1e39, 15 \"B\" LENGTH 40 PEN 1\n", 0,
       "(2) - T2: the diameter 1e39 is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, 3E+38 LENGTH 40\n", 0,
       "(2) - T2: the cutting length 3E+38 is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, 15 LENGTH 2000001\n", 0,
       "(2) - T2: the length below the holder 2000001 is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BULL 16, -1e7, 40 LENGTH 50\n", 0,
       "(2) - T2: the corner radius -1e7 is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 2000000, 15 LENGTH 40\n", 1, ""},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL -6, 15 LENGTH 40\n", 0,
       "(2) - T2: the diameter -6 is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 FLAT 0, 15 LENGTH 40\n", 0,
       "(2) - T2: the diameter 0 is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6 LENGTH 40\n", 0,
       "(2) - T2: the cutting length 0 is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\n# stick-out\nMAGAZINE 2 BALL 6, 15 LENGTH -1\n", 0,
       "(3) - T2: the length below the holder -1 is no size of a tool; the tool is taken as not defined"},
      // Words where a size should be name the field they stand in, never a
      // later number of the line that the scan would take instead.
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, nan \"R3 BALL\" LENGTH 40\n", 0,
       "(2) - T2: the cutting length nan is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, inf LENGTH 40\n", 0,
       "(2) - T2: the cutting length inf is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, NaN LENGTH 40\n", 0,
       "(2) - T2: the cutting length NaN is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL nan, 15 LENGTH 40\n", 0,
       "(2) - T2: the diameter nan is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL -abc, 15 LENGTH 40\n", 0,
       "(2) - T2: the diameter -abc is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, 15 LENGTH nan PEN 1\n", 0,
       "(2) - T2: the length below the holder nan is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BULL 16, abc, 40 LENGTH 50\n", 0,
       "(2) - T2: the corner radius abc is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 LENGTH2 55, 40, x5, 10 CUTTER 10, 0, 0, 0, 0, 0, 30\n", 0,
       "(2) - T2: the taper length x5 is no size of a tool; the tool is taken as not defined"},
      // The line that wrote the bad size is the one said; a later line that
      // writes the size anew replaces it.
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, 15\n LENGTH abc\n", 0,
       "(3) - T2: the length below the holder abc is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL nan, 15\n BALL 6, 15 LENGTH 40\n", 1, ""},
      // A name where a size should be leaves it missing, not the name's digits.
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, \"R3 BALL\" LENGTH 40\n", 0,
       "(2) - T2: the cutting length 0 is no size of a tool; the tool is taken as not defined"},
      // A bull-nose corner larger than the tool is no shape.
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BULL 16, 9, 40 LENGTH 50\n", 0,
       "(2) - T2: the corner radius 9 is larger than the tool's radius 8; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 T-THROW 10, 20, 6, 0, 0 LENGTH 50\n", 0,
       "(2) - T2: the corner radius 6 is larger than the tool's radius 5; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 T-THROW 10, 20, -2, 0, 0 LENGTH 50\n", 0,
       "(2) - T2: the corner radius -2 is no size of a tool; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BULL 16, 8, 40 LENGTH 50\n", 1, ""},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BULL 16, -2, 40 LENGTH 50\n", 1, ""},  // a concave corner
      // A scribing tool marks with its point.
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 KEGAKI 0, 0\n", 1, ""},
      // A pocket outside the magazine ends the reading there.
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 00 FLAT 8, 20\nMAGAZINE 2 BALL 6, 15 LENGTH 40\n", 0,
       "(2) - MAGAZINE 00 is no pocket of the magazine (1 to 200); the lines from here on are not read"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 201 FLAT 8, 20\n", 0,
       "(2) - MAGAZINE 201 is no pocket of the magazine (1 to 200); the lines from here on are not read"},
      // A holder line whose values are no sizes gives no holder to check:
      // the tool is not taken, as with a tool size, whichever holder keyword.
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 4, 8 LENGTH2 30, 2.5, 3, 6\n ARBOR 25, 30, 40, 20\n", 1, ""},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 4, 8 LENGTH2 30, 2.5, 3, 6\n ARBOR 25, abc, 40, 20\n", 0,
       "(3) - T2: ARBOR 25, abc, 40, 20: abc is no size of a holder; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 4, 8 LENGTH2 30, 2.5, 3, 6\n ARBOR 25, , 40, 20\n", 0,
       "(3) - T2: ARBOR 25, , 40, 20: a size of the holder is missing; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 4, 8 LENGTH2 30, 2.5, 3, 6\n ARBOR 25, 30,\n", 0,
       "(3) - T2: ARBOR 25, 30,: a size of the holder is missing; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 4, 8 LENGTH2 30, 2.5, 3, 6\n ARBOR 25, -30\n", 0,
       "(3) - T2: ARBOR 25, -30: -30 is no size of a holder; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 4, 8 LENGTH2 30, 2.5, 3, 6\n ARBOR 1e999, 30\n", 0,
       "(3) - T2: ARBOR 1e999, 30: 1e999 is no size of a holder; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 4, 8 LENGTH2 30, 2.5, 3, 6\n ARBOR 25, 3E+38\n", 0,
       "(3) - T2: ARBOR 25, 3E+38: 3E+38 is no size of a holder; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 4, 8 LENGTH2 30, 2.5, 3, 6\n ARBOR nan, 30\n", 0,
       "(3) - T2: ARBOR nan, 30: nan is no size of a holder; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 4, 8 LENGTH2 30, 2.5, 3, 6\n ARBOR\n", 0,
       "(3) - T2: ARBOR: it gives no segment of a holder; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, 15 LENGTH 40 ARBOR 40 PEN 1\n", 0,
       "(2) - T2: ARBOR 40 PEN 1: it gives no segment of a holder; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, 15 LENGTH 40\n ARBOR2 40, 50, 0, x\n", 0,
       "(3) - T2: ARBOR2 40, 50, 0, x: x is no size of a holder; the tool is taken as not defined"},
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, 15 LENGTH 40\n ARBOR3 30, 20, 1, inf\n", 0,
       "(3) - T2: ARBOR3 30, 20, 1, inf: inf is no size of a holder; the tool is taken as not defined"},
      // A later holder line of the tool replaces a broken one.
      {"MAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, 15 LENGTH 40\n ARBOR 40, abc\n ARBOR 40, 50\n", 1, ""},
      // A broken global holder is said once; the tools that take it are
      // not taken, one with a holder of its own is.
      {"ARBOR 40, abc\nMAGAZINE 1 BALL 10, 20 LENGTH 30 ARBOR 40, 50\nMAGAZINE 2 BALL 6, 15 LENGTH 40\n", 0,
       "(1) - ARBOR 40, abc: abc is no size of a holder; the tools that take this holder are taken as not defined"},
      {"ARBOR 40, abc\nMAGAZINE 1 BALL 10, 20 LENGTH 30\nMAGAZINE 2 BALL 6, 15 LENGTH 40 ARBOR 40, 50\n", 1,
       "(1) - ARBOR 40, abc: abc is no size of a holder; the tools that take this holder are taken as not defined"},
      {"", 0, " - The tool table defines no tool"},
      {"# only comments\n#\n", 0, " - The tool table defines no tool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    read_ttl(c.text);
    EXPECT_EQ(cfg_tool_defined(2), c.defined);
    std::vector<std::string> want;
    if (*c.problem) want.push_back(definition_files.ttl.path + c.problem);
    EXPECT_EQ(tool_table.read_problems, want);
  }
  EXPECT_EQ(cfg_tool_defined(0), 0);  // the temporary tool is never a table's tool
  EXPECT_EQ(cfg_tool_defined(201), 0);
}

TEST_F(ToolRead, LinesBeforeTheFirstPocketGoToTheTemporaryTool) {
  read_ttl("PEN 3 BALL 4, 8\nMAGAZINE 1 FLAT 6, 12\n");
  EXPECT_EQ(tool(0).kind, TOOL_BALL);
  EXPECT_EQ(tool(0).defined, 0);  // no MAGAZINE line named it
  EXPECT_EQ(tool_table.pen[0], 3);
  EXPECT_EQ(tool(1).kind, TOOL_FLAT);
}

TEST_F(ToolRead, FollowingLinesBelongToTheLastPocket) {
  read_ttl(
      "MAGAZINE 3\n"
      "  BULL 12, 1, 30 \"D12 R1\"\n"
      "  LENGTH 50\n"
      "  PEN 4\n");
  EXPECT_EQ(tool(3).kind, TOOL_BULL);
  EXPECT_EQ(tool_table.length[3].stick_out, 50);
  EXPECT_EQ(tool_table.pen[3], 4);
}

TEST_F(ToolRead, InitialToolLine) {
  struct Case {
    const char* line;
    int current;
  } cases[] = {
      {"I 5\n", 5},
      {"INITIAL TOOL = 7.8\n", 7},  // truncated toward zero
      {"I 500\n", 1},               // outside the table: ignored
      {"I -2\n", 1},
      {"I 1e999\n", 1},
      {"i 4\n", 1},                 // only an upper-case I at the line start
      {" I 4\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    read_ttl(std::string(c.line) + "MAGAZINE 1 FLAT 10, 20\n");
    EXPECT_EQ(tool_table.file_initial_tool, c.current);
    EXPECT_EQ(current_tool.number, c.current);
    EXPECT_EQ(current_tool.shown_pocket, c.current);
  }
}

TEST_F(ToolRead, InitialToolFromTheCommandLineWins) {
  tool_table.initial_tool = 4;
  read_ttl("I 2\nMAGAZINE 4 FLAT 10, 20\n");
  EXPECT_EQ(current_tool.number, 4);
  EXPECT_EQ(current_tool.shown_pocket, 4);
  EXPECT_EQ(current_tool.tool.kind, TOOL_FLAT);
  tool_table.initial_tool = 999;  // outside the table: ignored
  read_ttl("I 2\nMAGAZINE 4 FLAT 10, 20\n");
  EXPECT_EQ(current_tool.number, 2);
}

TEST_F(ToolRead, NamesAndComments) {
  read_ttl(
      "# MAGAZINE 9 BALL 1, 1\n"
      "MAGAZINE 1 BALL 10, 60 \"PEN 5 LENGTH 99\"\n"  // keywords inside a name are never read
      "MAGAZINE 2 FLAT 10, 60 \"\"\n"                 // an empty name is a name
      "MAGAZINE 3 FLAT 10, 60 PEN 6\n"               // no name at all
      "MAGAZINE 4 FLAT 10, 60 \"OPEN\n"              // no closing quote: no name
      "MAGAZINE 5 FLAT 10, 60 \"ENDMILL\" # PEN 3\n"  // '#' later on a line is no comment
      "MAGAZINE 6 FLAT 10, 60 \"N\" NAME= PEN 3\n");  // NAME= ends the line
  EXPECT_EQ(tool(9).defined, 0);
  EXPECT_EQ(*tool(1).name, "PEN 5 LENGTH 99");
  EXPECT_EQ(tool_table.pen[1], 0);
  EXPECT_EQ(tool_table.length[1].kind, TOOL_LENGTH_NONE);
  ASSERT_TRUE(tool(2).name.has_value());
  EXPECT_EQ(*tool(2).name, "");
  EXPECT_FALSE(tool(3).name.has_value());
  EXPECT_EQ(tool_table.pen[3], 6);
  EXPECT_FALSE(tool(4).name.has_value());
  EXPECT_EQ(tool_table.pen[5], 3);
  EXPECT_EQ(tool_table.pen[6], 0);
}

TEST_F(ToolRead, LengthKeywords) {
  struct Case {
    const char* keywords;
    int kind;
    float stick, neck, taper, a, b, shank;
  } cases[] = {
      {"LENGTH 40", TOOL_LENGTH1, 40, 0, 0, 0, 0, 0},
      {"LENGTH2 50, 20, 4, 8", TOOL_LENGTH2, 50, 20, 4, 0, 0, 8},
      {"LENGTH2A 50, 20, 4, 8", TOOL_LENGTH2, 50, 20, 4, 0, 0, 8},  // the file's A form stores 2
      {"LENGTH3 60, 20, 5, 10, 5, 10", TOOL_LENGTH3, 60, 20, 5, 10, 5, 10},
      {"LENGTH3A 60, 20, 5, 10, 5, 10", TOOL_LENGTH3, 60, 20, 5, 10, 5, 10},
      {"length2 50, 20, 4, 8", TOOL_LENGTH2, 50, 20, 4, 0, 0, 8},
      {"LENGTH 40 LENGTH2 50, 20, 4, 8", TOOL_LENGTH2, 50, 20, 4, 0, 0, 8},  // the later one wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keywords);
    read_ttl(std::string("MAGAZINE 1 BALL 6, 12 ") + c.keywords + "\n");
    const ToolLengthRecord& l = tool_table.length[1];
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.stick_out, c.stick);
    EXPECT_EQ(l.neck_length, c.neck);
    EXPECT_EQ(l.taper_length, c.taper);
    EXPECT_EQ(l.a_angle, c.a);
    EXPECT_EQ(l.b_angle, c.b);
    EXPECT_EQ(l.shank_diameter, c.shank);
  }
}

TEST_F(ToolRead, ScribingToolHasNoLengthAndNoHolder) {
  read_ttl(
      "MAGAZINE 1 FLAT 0.5, 5 \"KEGAKI 0.1\" LENGTH 30\n"
      " ARBOR 20, 30\n"
      "MAGAZINE 2 KEGAKI 0.5, 5 LENGTH2 30, 10, 2, 6 ARBOR 20, 30\n");
  for (int p : {1, 2}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(tool(p).kind, TOOL_KEGAKI);
    EXPECT_EQ(tool_table.length[p].kind, TOOL_LENGTH_NONE);
    EXPECT_EQ(tool_table.arbor[p].defined, 0);
  }
  EXPECT_EQ(tool_table.length[2].stick_out, 30);  // the values are stored all the same
}

TEST_F(ToolRead, PenShiftAndValueLimits) {
  struct Case {
    const char* value;
    int pen;
  } cases[] = {{"2", 2}, {"2.9", 2}, {"9", 7}, {"-3", 0}, {"1e999", 7}, {"-1e999", 0}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    read_ttl(std::string("MAGAZINE 1 FLAT 10, 20 SHIFT -0.25 PEN ") + c.value + "\n");
    EXPECT_EQ(tool_table.pen[1], c.pen);
    EXPECT_EQ(tool_table.shift[1], -0.25f);
  }
}

TEST_F(ToolRead, LoadLimits) {
  const float q = static_cast<float>(M_PI / 4);  // 1 % of the area of a circle of diameter 10
  struct Case {
    const char* keywords;
    int kind;
    float v[4];
  } cases[] = {
      {"LIMIT 5", TOOL_LIMIT, {5, 5, 5, 5}},
      // 50 % of the circle of diameter 10 is 12.5 pi.
      {"LIMIT 50%", TOOL_LIMIT, {50 * q, 50 * q, 50 * q, 50 * q}},
      {"LIMITP 3", TOOL_LIMIT_P, {3, 3, 3, 3}},
      {"LIMITp 3", TOOL_LIMIT_P, {3, 3, 3, 3}},
      {"LIMITS 1, 2, 3, 4", TOOL_LIMITS, {1, 2, 3, 4}},
      {"LIMITSP 10%, 2, 30%, 4%", TOOL_LIMITS_P, {10 * q, 2, 30 * q, 4 * q}},
      {"LIMITS 1, 20%, 3, 4", TOOL_LIMITS, {1, 20 * q, 3, 4}},
      {"LIMITS 1, 2, 3, 40%", TOOL_LIMITS, {1, 2, 3, 40 * q}},
      {"LIMIT 1, 2", TOOL_LIMIT, {1, 2, 0, 0}},  // missing values read as 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keywords);
    read_ttl(std::string("MAGAZINE 1 FLAT 10, 20\n ") + c.keywords + "\n");
    const ToolLimitRecord& lim = tool_table.limit[1];
    EXPECT_EQ(lim.kind, c.kind);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(lim.value[i], c.v[i], 1e-4) << i;
  }
}

TEST_F(ToolRead, OptimiserFeeds) {
  struct Case {
    const char* keywords;
    int k;
    float base;
    int count;
  } cases[] = {
      {"OPT-F D 1000, 5, 800, 10, 600", FEED_DIR_DOWN, 1000, 2},
      {"OPT-F U 1000, 5, 800", FEED_DIR_UP, 1000, 1},
      {"OPT-F V 700", FEED_DIR_VERTICAL, 700, 0},
      {"OPT-F 900, 5, 800", FEED_DIR_ANY, 900, 1},
      {"OPT-F X 900, 5, 800", FEED_DIR_ANY, 900, 1},
      {"OPT-F D 1000, 5, 0, 10, 600", FEED_DIR_DOWN, 1000, 0},  // a zero feed ends the row
      {"OPT-F D 1000, 5, 800, 0, 600", FEED_DIR_DOWN, 1000, 1},  // a zero threshold too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keywords);
    read_ttl(std::string("MAGAZINE 1 FLAT 10, 20\n ") + c.keywords + "\n");
    const ToolFeedTable& t = tool_table.feed[1];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(t.present[k], k == c.k ? 1 : 0) << k;
    EXPECT_EQ(t.feed[c.k][0], c.base);
    EXPECT_EQ(t.count[c.k], c.count);
  }
  read_ttl("MAGAZINE 1 FLAT 10, 20\n OPT-F D 1000, 5, 800, 10, 600\n");
  const ToolFeedTable& t = tool_table.feed[1];
  EXPECT_EQ(t.threshold[3][0], 5);
  EXPECT_EQ(t.feed[3][1], 800);
  EXPECT_EQ(t.threshold[3][1], 10);
  EXPECT_EQ(t.feed[3][2], 600);

  // More pairs than a row holds: 19 are kept.
  std::string line = "MAGAZINE 1 FLAT 10, 20 OPT-F 1000";
  for (int j = 1; j <= 25; ++j) line += ", " + std::to_string(j) + ", " + std::to_string(1000 - j);
  read_ttl(line + "\n");
  EXPECT_EQ(tool_table.feed[1].count[0], 19);
  EXPECT_EQ(tool_table.feed[1].feed[0][19], 981);
  EXPECT_EQ(tool_table.feed[1].threshold[0][18], 19);
}

TEST_F(ToolRead, BasePointAdjustsTheLengthOffsets) {
  const char* text =
      "MAGAZINE 1 BALL 10, 60 LENGTH 40 SHIFT 1.5\n"
      "MAGAZINE 2 FLAT 10, 60 LENGTH 30 SHIFT 1.5\n"
      "MAGAZINE 3 TAPERBALL 1, 3, 40 LENGTH 20\n";
  struct Case {
    int base_point;
    float shift1, shift2, shift3;
  } cases[] = {
      {BASE_BOTTOM, 1.5, 1.5, 0},
      {BASE_BALL_CENTER, 6.5, 1.5, 1},  // balls and taper balls: corner radius
      {BASE_LENGTH_TOP, 41.5, 31.5, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base_point);
    define_settings.tool_base_point = c.base_point;
    read_ttl(text);
    EXPECT_FLOAT_EQ(tool_table.shift[1], c.shift1);
    EXPECT_FLOAT_EQ(tool_table.shift[2], c.shift2);
    EXPECT_FLOAT_EQ(tool_table.shift[3], c.shift3);
    EXPECT_FLOAT_EQ(tool_table.shift[4], 0);  // undefined pockets stay 0
  }
}

TEST_F(ToolRead, MeasuringEveryToolKeepsTheCurrentTool) {
  // The centre and holder-top rules select each tool in turn; the initial tool
  // is current again afterwards.
  for (int bp : {BASE_F_CENTER, BASE_ARBOR_TOP}) {
    SCOPED_TRACE(bp);
    define_settings.tool_base_point = bp;
    read_ttl("I 2\nMAGAZINE 1 BALL 10, 60 LENGTH 40\nMAGAZINE 2 FLAT 8, 20 LENGTH 30\nMAGAZINE 3 FLAT 4, 9\n");
    EXPECT_EQ(current_tool.number, 2);
    EXPECT_EQ(current_tool.shown_pocket, 2);
    EXPECT_EQ(current_tool.tool.diameter, 8);
  }
}

TEST_F(ToolRead, ReadingClearsThePluginToolMarker) {
  current_tool.temporary = 1;
  read_ttl("MAGAZINE 1 FLAT 10, 20\n");
  EXPECT_EQ(current_tool.temporary, 0);
}

}  // namespace
