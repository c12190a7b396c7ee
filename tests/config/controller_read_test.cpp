// Reading the controller definition: every keyword, the dialects, the MEMORY
// forms, wait M-codes, substitutions, stop texts, the axis mapping, the reset
// and kept fields across reads, and bad input.
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "tests/config/controller_test_util.h"

namespace {

using Field = std::function<double()>;
// Wraps the expression in a lambda, so that it is evaluated after the read and not when the table
// is built. The cast lets int, char and float fields share one comparison. Nothing is captured, so
// the expression may use only globals such as cd, om and run_state.
#define FIELD(expr) [] { return static_cast<double>(expr); }

// References to the globals that the reader fills, so a check sees the result of the latest read
// without fetching anything.
const ControllerDef& cd = controller_def;
const OffsetMemory& om = offset_memory;

// The text is the whole content of the file for one read, and the field is looked up only after
// that read. A character field is expected by its code, as with 'U'.
struct KeywordCase {
  const char* text;
  Field field;
  double expected;
};

// One line (or a few) per case, each read from the load-time state; the cases
// follow the keyword table's order.
const KeywordCase keyword_cases[] = {
    {"NAME COLOR = 10, 20, 30, 40, 50, 60\n", FIELD(cd.name_colour[1]), 20},
    {"NAME COLOR = 10, 20, 30, 40, 50, 60\n", FIELD(cd.name_back[2]), 60},
    {"NAME COLOR = 10.9, 20, 30, 40, 50, 60\n", FIELD(cd.name_colour[0]), 10},  // truncated
    {"UNIT(SCALE) = 1/100000\n", FIELD(cd.unit_scale), 100000},
    {"UNIT(SCALE) = 0.001\n", FIELD(cd.unit_scale), 1000},
    {"UNIT(SCALE) = 0.001\n", FIELD(cd.unit), 1000},  // UNIT itself is another line
    {"UNIT(SCALE) = 1/100000\n", FIELD(cd.unit), 1000},
    {"UNIT(SCALE) = 1/7\n", FIELD(cd.unit_scale), 1000},
    {"UNIT(DEG) = .00001\n", FIELD(cd.unit_deg), 100000},
    {"UNIT(DEG) = 1/1000\n", FIELD(cd.unit_deg), 1000},
    {"UNIT = 1/10000\n", FIELD(cd.unit), 10000},
    {"UNIT = 1/10000\n", FIELD(cd.increment_tolerance), 0.00005},
    {"UNIT = 0.0001\n", FIELD(cd.unit), 10000},
    {"UNIT = 0.001\n", FIELD(cd.unit), 1000},
    {"UNIT = .01\n", FIELD(cd.unit), 100},
    {"UNIT = 1/100\n", FIELD(cd.increment_tolerance), 0.0005},
    {"UNIT = 1/3\n", FIELD(cd.unit), 1000},
    {"unit = 1/10000\n", FIELD(cd.unit), 10000},  // keywords ignore case
    {"UNIT(FOO) = 1/10000\n", FIELD(cd.unit), 1000},
    {"DECIMAL POINT = NORMAL\n", FIELD(cd.decimal_point), 3},
    {"DECIMAL POINT = NO\n", FIELD(cd.decimal_point), 0},
    {"DECIMAL POINT = YES\n", FIELD(cd.decimal_point), 1},
    {"DECIMAL POINT = MAYBE\n", FIELD(cd.decimal_point), 2},
    {"PRE READ = 3\n", FIELD(cd.comp_lookahead_blocks), 3},
    {"PRE READ = NEW\n", FIELD(cd.comp_lookahead_blocks), 10},
    {"PRE READ = OLD\n", FIELD(cd.comp_lookahead_blocks), 0},
    {"PRE READ = NEW 5\n", FIELD(cd.comp_lookahead_blocks), 5},  // digits win
    {"PRE READ = 99999999999\n", FIELD(cd.comp_lookahead_blocks), 0},
    {"ONLY G40 = RESET\n", FIELD(cd.comp_only_g40), 2},
    {"ONLY G40 = OFFSET\n", FIELD(cd.comp_only_g40), 1},
    {"INITIAL PLANE = ZX\n", FIELD(cd.initial_plane), 18},
    {"INITIAL PLANE = G18\n", FIELD(cd.initial_plane), 18},
    {"INITIAL PLANE = YZ\n", FIELD(cd.initial_plane), 19},
    {"INITIAL PLANE = G17\n", FIELD(cd.initial_plane), 17},
    {"RETURN LEVEL = R\n", FIELD(cd.return_level), 0},
    {"RETURN LEVEL = G99\n", FIELD(cd.return_level), 0},
    {"RETURN LEVEL = INITIAL\n", FIELD(cd.return_level), 1},
    {"RETURN LEVEL = G98\n", FIELD(cd.return_level), 1},
    {"CHECK F0 = YES\n", FIELD(cd.check_f0), 1},
    {"CHECK F0 = NO\n", FIELD(cd.check_f0), 0},
    {"R-TOLERANCE = 0.02\n", FIELD(cd.r_tolerance), 0.02},
    {"CODE CHECK = YES\n", FIELD(cd.code_check), 1},
    {"CHECK CHAR = \"GXYZ. \"\n", FIELD(cd.check_char_length), 6},
    {"CHECK CHAR = GXYZ\n", FIELD(cd.check_char_length), 0},
    {"CHECK RADIUS OFFSET = LIST+STOP\n", FIELD(cd.comp_stop_on_alarm), 1},
    {"CHECK RADIUS OFFSET = LIST+STOP\n", FIELD(cd.comp_alarm_list), 1},
    {"CHECK RADIUS OFFSET = OPEN\n", FIELD(cd.comp_alarm_list), 2},
    {"CHECK RADIUS OFFSET = PENKI\n", FIELD(cd.comp_paint_on_alarm), 1},
    {"CHECK RADIUS OFFSET = PENKI\n", FIELD(cd.comp_check_enabled), 1},
    {"CHECK RADIUS OFFSET = NONE\n", FIELD(cd.comp_check_enabled), 0},
    {"CHECK REVERSE ARC = YES\n", FIELD(cd.check_reverse_arc), 1},
    {"CHECK OVER OFFSET = YES\n", FIELD(cd.check_over_offset), 1},
    {"SMOOTH ANGLE = 5.5\n", FIELD(cd.smooth_angle), 5.5},
    {"FEEDRATE = DIRECT\n", FIELD(cd.feedrate_mode), 0},
    {"FEEDRATE = INDIRECT\n", FIELD(cd.feedrate_mode), 1},
    {"FEEDRATE = AUTO1\n", FIELD(cd.feedrate_mode), 2},
    {"FEEDRATE = AUTO2\n", FIELD(cd.feedrate_mode), 3},
    {"TOOL OFFSET MEMORY = a\n", FIELD(cd.offset_memory_type), 1},
    {"TOOL OFFSET MEMORY = B\n", FIELD(cd.offset_memory_type), 2},
    {"TOOL OFFSET MEMORY = Q\n", FIELD(cd.offset_memory_type), 3},
    {"G10MODE = FANUC-A\n", FIELD(cd.offset_memory_type), 1},
    {"G10MODE = FANUC-B\n", FIELD(cd.offset_memory_type), 2},
    {"G92MODE = MOVE\n", FIELD(cd.g92_mode), 1},
    {"G49MODE = KEEP\n", FIELD(cd.g49_mode), 1},
    {"G00MODE = ASYNC1\n", FIELD(cd.g00_mode), 1},
    {"G00MODE = ASYNC2\n", FIELD(cd.g00_mode), 2},
    {"G00MODE = ASYNC\n", FIELD(cd.g00_mode), 1},
    {"G00MODE = UNKNOWN\n", FIELD(cd.g00_mode), 9},
    {"G00PATH = LINE\n", FIELD(cd.g00_path), 1},
    {"OPTIONAL BLOCK SKIP = 2, 5\n", FIELD(cd.block_skip[5]), 1},
    {"OPTIONAL BLOCK SKIP = 2, 5\n", FIELD(cd.block_skip_any), 1},
    {"OPTIONAL BLOCK SKIP = 12\n", FIELD(cd.block_skip_any), 0},
    {"OPTIONAL BLOCK SKIP = 3.7\n", FIELD(cd.block_skip[3]), 1},
    {"CONCAVE-ARC FEED = KEEP\n", FIELD(cd.concave_feed), 0},
    {"STOP OPTION = NONE\n", FIELD(run_state.stop_mode), 0},
    {"STOP OPTION = NORMAL\n", FIELD(run_state.stop_mode), 1},
    {"STOP OPTION = M01\n", FIELD(run_state.stop_mode), 2},
    {"STOP OPTION = SINGLE\n", FIELD(run_state.stop_mode), 3},
    {"STOP OPTION = DEFINE\n", FIELD(run_state.stop_mode), 4},
    {"CYCLE(D) = 2.5\n", FIELD(cd.g73_d), 2.5},
    {"CYCLE(D) = 2.5\n", FIELD(cd.g83_d), 2.5},
    {"G73_D = 0.5\n", FIELD(cd.g73_d), 0.5},
    {"G73_D = 0.5\n", FIELD(cd.g83_d), 1.0},
    {"G83_D = 0.25\n", FIELD(cd.g83_d), 0.25},
    {"G81 CLEARANCE = 3.0\n", FIELD(cd.clearance[81]), 3.0},
    {"G73 CLEARANCE = 2\n", FIELD(cd.clearance[73]), 2.0},
    {"G73 CLEARANCE = 2\n", FIELD(cd.g73_d), 1.0},
    {"g73 clearance = 2\n", FIELD(cd.clearance[73]), 2.0},  // a test, not a word: either case too
    {"cycle(d) = 2.5\n", FIELD(cd.g83_d), 2.5},
    {"CYCLE(L0) = IGNORE\n", FIELD(cd.cycle_l0_ignore), 1},
    {"CYCLE(K0) = IGNORE\n", FIELD(cd.cycle_k0_ignore), 1},
    {"SCALE EFFECT(Y) = OFF\n", FIELD(cd.scale_effect[1]), 0},
    {"SCALE EFFECT(Y) = OFF\n", FIELD(cd.scale_effect[0]), 1},
    {"SCALE(X) = 2.0\n", FIELD(cd.scale[0]), 2.0},
    {"SCALE(Z) = 0.5\n", FIELD(cd.scale[2]), 0.5},
    {"ROTATION ANGLE = 30\n", FIELD(cd.rotation_angle), 30},
    {"CHAR(X) = U\n", FIELD(cd.axis_char[0]), 'U'},
    {"CHAR(Z) = W\n", FIELD(cd.axis_letter[2]), 'W'},
    {"EOR = %\n", FIELD(cd.eor), '%'},
    {"EOR %\n", FIELD(cd.eor), ' '},
    {"D-CODE VALUE = AUTO\n", FIELD(cd.d_auto), 1},
    {"H-CODE VALUE = AUTO\n", FIELD(cd.h_auto), 1},
    {"RUN TYPE = MEMORY\n", FIELD(cd.sub_in_memory), 1},
    {"RUN TYPE = FILE\n", FIELD(cd.sub_in_memory), 0},
    {"RIGID TAP = ON\n", FIELD(cd.rigid_tap), 1},
    {"D5 2.5 0.1\n", FIELD(om.d_geometry[5]), 2.5},
    {"D5 2.5 0.1\n", FIELD(om.d_wear[5]), 0.1},
    {"H7 100.5\n", FIELD(om.h_geometry[7]), 100.5},
    {"F3 1200\n", FIELD(om.f_table[3]), 1200},
    {"DUMMY 5 3\n", FIELD(om.d_geometry[5]), 0},  // no entry number directly behind the letter
    {"NOT A KEYWORD = 1/10000\n", FIELD(cd.unit), 1000},
    // The first matching keyword takes the line; a second keyword on it is ignored.
    {"UNIT = 1/100 DECIMAL POINT = NORMAL\n", FIELD(cd.decimal_point), 0},
};

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class ControllerRead : public ControllerFileTest {};

TEST_F(ControllerRead, EveryKeywordSetsItsField) {
  for (const KeywordCase& c : keyword_cases) {
    SCOPED_TRACE(c.text);
    // A fresh start for each case is needed because some fields survive a read. CYCLE(D) = 2.5
    // sets both depths, and the later case G73_D = 0.5 expects g83_d to be 1.0; without the reset
    // it would still be 2.5.
    SetUp();
    read_ctl(c.text);
    EXPECT_EQ(definition_files.ctl.state, DEF_LOADED);
    double v = c.field();
    // The margin is 1e-6 for values up to 1 and grows with larger ones, so that decimals kept in a
    // float, such as 0.02, still pass.
    EXPECT_NEAR(v, c.expected, 1e-6 * std::max(1.0, std::fabs(c.expected)));
  }
}

TEST_F(ControllerRead, NameAndCheckCharTexts) {
  read_ctl("NAME(MAX20) = HANUC 3-AXIS MC\nCHECK CHAR = \"GXYZ. \"\n");
  EXPECT_STREQ(cd.name, "HANUC 3-AXIS MC");
  // The length counts the bytes of the name alone, without the blank behind the equals sign or the
  // line end.
  EXPECT_EQ(cd.name_length, 15);
  // The quotes keep the blank at the end as one of the checked characters. The same keyword
  // without quotes stores nothing, as the keyword table shows.
  EXPECT_EQ(cd.check_char, "GXYZ. ");

  // A long name is cut to 255 bytes without splitting a character.
  std::string name(254, 'A');
  // The name is now 257 bytes long. A plain cut at 255 would keep one byte of the three-byte
  // character, so the whole character goes and 254 bytes remain.
  name += "\xE6\x97\xA5";  // one three-byte character across the limit
  read_ctl("NAME(MAX20) = " + name + "\n");
  EXPECT_EQ(cd.name_length, 254);
  EXPECT_EQ(std::string(cd.name), std::string(254, 'A'));
}

TEST_F(ControllerRead, Dialects) {
  // The current work offset each dialect makes of these rows is the
  // interpreter's (tests/nc/controller_apply_test.cpp).
  struct Case {
    const char* product;
    // dialect alone does not tell the products apart: FANUC, MAZAK and SIEMENS all give 0 and
    // differ only in their own flags. An unknown product is treated as FANUC.
    int dialect, fanuc, osp, mazak, siemens, heidenhain, work_offset_index;
  } cases[] = {
      {"FANUC", 0, 1, 0, 0, 0, 0, 1},
      {"OSP", 1, 0, 1, 0, 0, 0, 0},  // starts at the external offset
      {"MAZAK", 0, 0, 0, 1, 0, 0, 1},
      {"SIEMENS", 0, 0, 0, 0, 1, 0, 1},
      {"HEIDENHAIN", 11, 0, 0, 0, 0, 1, 1},
      {"SOMETHING", 0, 1, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    SetUp();
    read_ctl(std::string("PRODUCT = ") + c.product +
             "\nMEMORY EXOFS= (1,2,3)\nMEMORY G54= (10,20,30)\n");
    EXPECT_EQ(cd.dialect, c.dialect);
    EXPECT_EQ(cd.fanuc, c.fanuc);
    EXPECT_EQ(cd.osp, c.osp);
    EXPECT_EQ(cd.mazak, c.mazak);
    EXPECT_EQ(cd.siemens, c.siemens);
    EXPECT_EQ(cd.heidenhain, c.heidenhain);
    EXPECT_EQ(cd.initial_work_offset_index, c.work_offset_index);
    // The rows are the same for each product: row 0 is the external offset and row 1 is G54. Only
    // the row the program starts with differs, 0 for OSP and 1 for the others.
    EXPECT_DOUBLE_EQ(cd.work_offset[0][0], 1.0);
    EXPECT_DOUBLE_EQ(cd.work_offset[1][0], 10.0);
  }
}

TEST_F(ControllerRead, ToolOffsetMemoryForms) {
  // The reader takes geometry and wear whatever the memory type; the type only
  // decides what the write-back writes.
  for (const char* type : {"A", "B", "C"}) {
    SCOPED_TRACE(type);
    SetUp();
    // The lines cover the spellings that must read alike: blank or comma between the two values,
    // leading zeros in the entry number, and a lower-case keyword.
    read_ctl(std::string("TOOL OFFSET MEMORY = ") + type +
             "\n"
             "MEMORY D05= 2.5 0.05\n"
             "MEMORY D06= 2.5,0.05\n"
             "MEMORY D07= 3.000000\n"
             "MEMORY D105= 1.25,0.5\n"
             "MEMORY H01= 120.000000,-0.010000\n"
             "MEMORY H02= 80\n"
             "memory d999= 9,9\n"
             "MEMORY F3= 1500\n");
    EXPECT_FLOAT_EQ(om.d_geometry[5], 2.5f);
    EXPECT_FLOAT_EQ(om.d_wear[5], 0.05f);
    EXPECT_FLOAT_EQ(om.d_geometry[6], 2.5f);
    EXPECT_FLOAT_EQ(om.d_wear[6], 0.05f);
    EXPECT_FLOAT_EQ(om.d_geometry[7], 3.0f);
    // A value that is left out is read as zero wear and does not spoil the geometry before it.
    EXPECT_FLOAT_EQ(om.d_wear[7], 0.0f);
    EXPECT_FLOAT_EQ(om.d_geometry[105], 1.25f);
    EXPECT_FLOAT_EQ(om.d_wear[105], 0.5f);
    EXPECT_FLOAT_EQ(om.h_geometry[1], 120.0f);
    EXPECT_FLOAT_EQ(om.h_wear[1], -0.01f);
    EXPECT_FLOAT_EQ(om.h_geometry[2], 80.0f);
    // 999 is accepted as an entry number, while 1000 is refused in NumbersThatDoNotFitAreRejected.
    EXPECT_FLOAT_EQ(om.d_geometry[999], 9.0f);
    EXPECT_FLOAT_EQ(om.f_table[3], 1500.0f);
  }
}

// WK n is G54.1 P n in the FANUC family (row 6 + n, after G54..G59) and the
// work coordinate system n of OSP (G15 H n); PRODUCT may follow the lines.
TEST_F(ControllerRead, WorkOffsetAndReferencePointForms) {
  // Besides valid rows the text holds lines that must leave no trace in the rows checked below,
  // such as G53 and WK201, and a blank between WK and its number.
  const std::string lines =
      "MEMORY EXOFS= (1.5,-2,3)\n"
      "MEMORY G54= (10,20,30)\n"
      "MEMORY G59= (-1,-2,-3)\n"
      "MEMORY G53= (5,5,5)\n"
      "MEMORY WK150= (1,2,3)\n"
      "MEMORY WK 7= (7,8,9)\n"
      "MEMORY WK201= (4,4,4)\n"
      "MEMORY WK195= (6,6,6)\n"
      "MEMORY REF-PT2= (100,200,300)\n"
      "MEMORY REF-PT= (0,0,250)\n"
      "MEMORY REF-PT5= (9,9,9)\n";
  struct Dialect {
    const char* product;
    // The row number travels as the first double of each entry and is cast back below. Rows
    // expected to be zero are those a wrong mapping would fill: WK150 belongs in row 156 for FANUC
    // and in row 150 for OSP, so each dialect checks that the other's row is empty.
    std::vector<std::array<double, 4>> expected;  // row, x, y, z
  } dialects[] = {
      {"", {{0, 1.5, -2, 3}, {1, 10, 20, 30}, {6, -1, -2, -3}, {156, 1, 2, 3}, {13, 7, 8, 9}, {150, 0, 0, 0},
            {7, 0, 0, 0}, {2, 0, 0, 0}, {200, 0, 0, 0}}},
      {"PRODUCT = OSP\n", {{0, 1.5, -2, 3}, {1, 10, 20, 30}, {6, -1, -2, -3}, {150, 1, 2, 3}, {7, 7, 8, 9},
                           {195, 6, 6, 6}, {156, 0, 0, 0}, {2, 0, 0, 0}, {200, 0, 0, 0}}},
  };
  for (const Dialect& d : dialects) {
    SCOPED_TRACE(d.product);
    // PRODUCT stands last, so the rows of WK lines can be settled only when the dialect is known.
    // There is no SetUp between the two reads: row 156, filled by the first, must be zero after
    // the second, which shows that a read clears the offsets.
    read_ctl(lines + d.product);
    for (const auto& e : d.expected) {
      int n = static_cast<int>(e[0]);
      SCOPED_TRACE(n);
      for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(cd.work_offset[n][i], e[1 + i]);
    }
  }
  // REF-PT without a number means the first point, and point n is kept at index n - 1. REF-PT5 is
  // out of range and must not mark one of the four points as defined.
  EXPECT_EQ(cd.ref_defined[0], 1);
  EXPECT_EQ(cd.ref_defined[1], 1);
  EXPECT_EQ(cd.ref_defined[2], 0);
  EXPECT_EQ(cd.ref_defined[3], 0);
  EXPECT_FLOAT_EQ(cd.ref_point[0][2], 250.0f);
  EXPECT_FLOAT_EQ(cd.ref_point[1][1], 200.0f);
}

TEST_F(ControllerRead, NumbersThatDoNotFitAreRejected) {
  // A number that does not fit normally drops its whole line, so the field looked at is often not
  // the one with the bad number: in D5= 1e999, 1 the wear stays 0 too. 1e39 fits a double but not
  // a float. OPTIONAL BLOCK SKIP is different: there only the bad number is passed over and block
  // 4 is still set.
  struct Case {
    const char* line;
    // For most lines the expected value is the one the field has before the read, for example 255
    // for a name colour or 2.0 for the smoothing angle.
    Field field;
    double expected;
  } cases[] = {
      {"MEMORY D1e12= 5\n", FIELD(om.d_geometry[1]), 0},  // not entry 1
      {"MEMORY D99999999999= 5\n", FIELD(om.d_geometry[999]), 0},
      {"MEMORY D1000= 5\n", FIELD(om.d_geometry[0]), 0},
      {"MEMORY D-1= 5\n", FIELD(om.d_geometry[1]), 0},
      {"MEMORY D5= 1e999, 1\n", FIELD(om.d_wear[5]), 0},
      {"MEMORY D5= 1e39\n", FIELD(om.d_geometry[5]), 0},
      {"MEMORY H5= 2, 1e999\n", FIELD(om.h_geometry[5]), 0},
      {"MEMORY WK99999999999= (1,2,3)\n", FIELD(cd.work_offset[0][0]), 0},
      {"MEMORY WK1= (1e999,2,3)\n", FIELD(cd.work_offset[1][1]), 0},
      {"MEMORY G54= (1,2,-1e999)\n", FIELD(cd.work_offset[1][0]), 0},
      {"MEMORY REF-PT1= (1e39,0,0)\n", FIELD(cd.ref_defined[0]), 0},
      {"R-TOLERANCE = 1e999\n", FIELD(cd.r_tolerance), 1000000.0},
      {"SMOOTH ANGLE = -1e999\n", FIELD(cd.smooth_angle), 2.0},
      {"SCALE(X) = 1e999\n", FIELD(cd.scale[0]), 1.0},
      {"NAME COLOR = 1e999, 0, 0, 0, 0, 0\n", FIELD(cd.name_colour[0]), 255},
      {"NAME COLOR = 5, 0, 0, 0, 0, 99999999999\n", FIELD(cd.name_colour[0]), 255},
      {"OPTIONAL BLOCK SKIP = 99999999999, 4\n", FIELD(cd.block_skip[4]), 1},
      {"G81 CLEARANCE = 1e999\n", FIELD(cd.clearance[81]), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // R-TOLERANCE, SMOOTH ANGLE and the clearances are kept from one read to the next, so each
    // case has to begin with the load-time values.
    SetUp();
    read_ctl(c.line);
    EXPECT_EQ(c.field(), c.expected);
  }
}

TEST_F(ControllerRead, WaitMCodes) {
  // The three files must exist before the read, otherwise the checks at the end could not show
  // that the read deletes them.
  write_text(dir_ / "done.txt", "");
  write_text(dir_ / "waitfile", "");
  write_text(dir_ / "other.flag", "");
  read_ctl(
      "WAIT M-CODE = 100 done.txt, 101\n"
      "WAIT M-CODE = 102, other.flag\n"
      "WAIT M-CODE = 103 (PROBE END)  \n");
  // Codes add up over the lines. A comma between a code and its file name is optional, and a code
  // with no name behind it, here 101, gets the name waitfile.
  ASSERT_EQ(cd.wait_count, 4);
  EXPECT_EQ(cd.wait_mcode[0], 100);
  EXPECT_STREQ(cd.wait_file[0], "done.txt");
  EXPECT_EQ(cd.wait_mcode[1], 101);
  EXPECT_STREQ(cd.wait_file[1], "waitfile");
  EXPECT_EQ(cd.wait_mcode[2], 102);
  EXPECT_STREQ(cd.wait_file[2], "other.flag");
  EXPECT_STREQ(cd.wait_file[3], "(PROBE END)");  // trailing blanks removed
  // Files left by earlier runs are deleted after the read.
  EXPECT_FALSE(plat_file_exists(dir_ / "done.txt"));
  EXPECT_FALSE(plat_file_exists(dir_ / "waitfile"));
  EXPECT_FALSE(plat_file_exists(dir_ / "other.flag"));
}

TEST_F(ControllerRead, WaitMCodeBounds) {
  // A name before any code is ignored; names are cut to 14 bytes; ten codes at most.
  read_ctl("WAIT M-CODE = early.txt, 1 abcdefghijklmnopqrstuvwxyz, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 eleven, 12\n");
  // The list names twelve codes; 11 and 12 find the table full and are dropped together with the
  // name behind 11.
  ASSERT_EQ(cd.wait_count, 10);
  EXPECT_EQ(cd.wait_mcode[0], 1);
  // The name has 26 letters, and the first 14 of them are kept.
  EXPECT_STREQ(cd.wait_file[0], "abcdefghijklmn");
  EXPECT_EQ(cd.wait_mcode[9], 10);
  EXPECT_STREQ(cd.wait_file[9], "waitfile");

  // A code that does not fit an int drops the line.
  SetUp();
  read_ctl("WAIT M-CODE = 5, 99999999999 x\n");
  // The valid code 5 in front of the bad number is dropped as well, so a line counts either as a
  // whole or not at all.
  EXPECT_EQ(cd.wait_count, 0);
}

TEST_F(ControllerRead, WaitFileNamesWithFoldersAreNeverTouched) {
  // The current folder is dir_/work; files beside it and below it must survive.
  std::filesystem::create_directory(dir_ / "sub");
  // Each file carries a name that one of the wait entries below could reach from the work folder,
  // and the read deletes the wait files it accepts.
  write_text(dir_ / "sub/x", "keep");
  std::filesystem::create_directory(dir_ / "work");
  std::filesystem::create_directory(dir_ / "work/sub");
  write_text(dir_ / "work/sub/x", "keep");
  write_text(dir_ / "evil", "keep");
  {
    // Wait files are looked up relative to the current folder. The block ends the change of folder
    // before the files are checked.
    ScopedCwd in_work(dir_ / "work");
    read_ctl("WAIT M-CODE = 103 sub/x, 104 w/../../evil, 105 w\\..\\evil, 106 a..b, 107 ../evil\n");
    // All five codes are stored even though four names are refused; a refused name costs the entry
    // its file, not its code.
    ASSERT_EQ(cd.wait_count, 5);
    // These are sub/x, the two paths through w, and a..b. The last has no folder in it, but two
    // dots in a row are enough to refuse a name.
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_STREQ(cd.wait_file[i], "");  // no file: the run creates and waits for nothing
    }
    // A name begins at its first letter, so a leading "../" never reaches it.
    EXPECT_STREQ(cd.wait_file[4], "evil");
  }
  // Code 107 ends up with the name evil, which now means a file in the work folder; the file of
  // that name one level higher must still be there.
  EXPECT_TRUE(plat_file_exists(dir_ / "evil"));
  EXPECT_TRUE(plat_file_exists(dir_ / "sub/x"));
  EXPECT_TRUE(plat_file_exists(dir_ / "work/sub/x"));
  EXPECT_TRUE(cfg_is_plain_file_name("waitfile"));
  EXPECT_TRUE(cfg_is_plain_file_name("done.txt"));
  // Both kinds of slash, the two dot names and the empty name are refused, whatever system the
  // test runs on.
  EXPECT_FALSE(cfg_is_plain_file_name("/tmp/x"));
  EXPECT_FALSE(cfg_is_plain_file_name(".."));
  EXPECT_FALSE(cfg_is_plain_file_name("."));
  EXPECT_FALSE(cfg_is_plain_file_name(""));
  EXPECT_FALSE(cfg_is_plain_file_name("a\\b"));
}

TEST_F(ControllerRead, ReplacePairs) {
  read_ctl(
      "REPLACE \"G28\" \"G53\"\n"
      "REPLACE 'AB' 'C\"D'\n"   // single quotes first: double quotes are plain text
      "REPLACE \"X\" \"\"\n"    // an empty to-text is allowed
      "REPLACE \"\" \"Y\"\n"    // an empty from-text adds nothing
      "REPLACE \"P\" \"Q\n"     // unclosed: nothing
      "REPLACE \"E\" 'F'\n");   // the second pair of double quotes is missing: nothing
  // Three of the six lines make a pair: the ones with an empty from-text, an unclosed quote or
  // mixed quotes add nothing and leave no gap in the table.
  ASSERT_EQ(cd.replace_count, 3);
  EXPECT_EQ(cd.replace_from[0], "G28");
  EXPECT_EQ(cd.replace_to[0], "G53");
  EXPECT_EQ(cd.replace_from[1], "AB");
  EXPECT_EQ(cd.replace_to[1], "C\"D");
  EXPECT_EQ(cd.replace_from[2], "X");
  EXPECT_EQ(cd.replace_to[2], "");

  std::string many;
  // 35 pairs, A0 to A34, are offered to a table that takes 30.
  for (int i = 0; i < 35; ++i) many += "REPLACE \"A" + std::to_string(i) + "\" \"B\"\n";
  read_ctl(many);
  EXPECT_EQ(cd.replace_count, 30);
  // The last place holds A29, so the first 30 pairs are kept and later ones dropped. It also shows
  // that the three pairs of the previous read were cleared first.
  EXPECT_EQ(cd.replace_from[29], "A29");

  cfg_free_replace_pairs();
  EXPECT_EQ(cd.replace_count, 0);
  // Freeing also empties the texts, so no old pair is left behind the count of zero.
  EXPECT_TRUE(cd.replace_from[0].empty());
}

TEST_F(ControllerRead, StopTextsAccumulateOverLines) {
  read_ctl(
      "STOP CHARACTER = M00 M01\n"
      "STOP CHARACTER = M30,\t(STOP)\n"
      "STOP CHARACTER M02\n");  // no '=': nothing
  // Blanks, commas and tabs all separate texts, and a second line continues the list of the first.
  ASSERT_EQ(cd.stop_text_count, 4);
  const char* expected[] = {"M00", "M01", "M30", "(STOP)"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The text is compared by its stored length, which checks the length and the bytes in one
    // step.
    EXPECT_EQ(std::string(cd.stop_text[i], static_cast<size_t>(cd.stop_text_length[i])), expected[i]);
  }

  // Texts are cut to 10 bytes at a character boundary; 20 texts at most.
  SetUp();
  // The second text is four characters of three bytes each, 12 bytes in all. The limit of 10 falls
  // inside the fourth character, so three characters, 9 bytes, remain.
  std::string line = "STOP CHARACTER = ABCDEFGHIJKLMN \xE5\x81\x9C\xE6\xAD\xA2\xE5\x81\x9C\xE6\xAD\xA2";
  // With the two texts before them these make 27, seven more than are kept.
  for (int i = 0; i < 25; ++i) line += " T" + std::to_string(i);
  read_ctl(line + "\n");
  EXPECT_EQ(cd.stop_text_count, 20);
  EXPECT_EQ(std::string(cd.stop_text[0], static_cast<size_t>(cd.stop_text_length[0])), "ABCDEFGHIJ");
  EXPECT_EQ(cd.stop_text_length[1], 9);  // three whole three-byte characters
}

TEST_F(ControllerRead, AxisMapping) {
  struct Case {
    const char* lines;
    // The letter each slot carries after the mapping. X-CODE = Z with Y-CODE = X and Z-CODE = Y
    // puts X in slot Z, Y in slot X and Z in slot Y, which reads YZX.
    const char* letters;  // of slots X, Y, Z
    const char* arcs;
    // The index is the axis to the left of the equals sign and not the slot it moves to: X-CODE =
    // -Y sets element 0.
    int reversed[3];
    // When each letter is used once, a code names the plane formed by the letters in slots XY, ZX
    // and YZ. For YXZ, slots X and Y hold Y and X, the G17 plane in the opposite order, hence -17;
    // slots Z and X hold Z and Y, hence -19. Each reversed axis in the plane turns the sign once
    // more: with X and Y both reversed G17 stays 17, but G18 becomes -18.
    int g17, g18, g19;
    // In each of these rows the last element is the slot that carries Z, and the first two are the
    // slots that follow it in cyclic order. For ZYX the letter Z is in slot 0, which gives 1, 2,
    // 0.
    int work_axes[3];
  } cases[] = {
      {"", "XYZ", "IJK", {0, 0, 0}, 17, 18, 19, {0, 1, 2}},
      // X moves to slot Y reversed: slots X and Y both carry X, no display pair.
      {"X-CODE = -Y\n", "XXZ", "IIK", {1, 0, 0}, -19, -18, 18, {0, 1, 2}},
      {"X-CODE = Y\nY-CODE = X\n", "YXZ", "JIK", {0, 0, 0}, -17, -19, -18, {0, 1, 2}},
      {"X-CODE = -X\nY-CODE = -Y\n", "XYZ", "IJK", {1, 1, 0}, 17, -18, -19, {0, 1, 2}},
      {"X-CODE = Z\nY-CODE = X\nZ-CODE = Y\n", "YZX", "JKI", {0, 0, 0}, 19, 17, 18, {2, 0, 1}},
      {"X-CODE = Z\nZ-CODE = X\n", "ZYX", "KJI", {0, 0, 0}, -19, -18, -17, {1, 2, 0}},
      {"Z-CODE = -z\n", "XYZ", "IJK", {0, 0, 1}, 17, -18, -19, {0, 1, 2}},
      {"X-CODE = Q\n", "XYZ", "IJK", {0, 0, 0}, 17, 18, 19, {0, 1, 2}},  // not an axis: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    // Starts each case from the unmapped axes, so that no slot or sign is left over from the row
    // before.
    SetUp();
    read_ctl(c.lines);
    EXPECT_EQ(std::string(cd.axis_letter, 3), c.letters);
    EXPECT_EQ(std::string(cd.arc_letter, 3), c.arcs);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(cd.axis_reversed[i], c.reversed[i]);
      EXPECT_EQ(cd.work_axes[i], c.work_axes[i]);
    }
    EXPECT_EQ(cd.plane_code_g17, c.g17);
    EXPECT_EQ(cd.plane_code_g18, c.g18);
    EXPECT_EQ(cd.plane_code_g19, c.g19);
  }
}

TEST_F(ControllerRead, AxisLabelsFollowTheDisplayCharacters) {
  read_ctl("CHAR(X) = U\nCHAR(Y) = V\n");
  // A label is a tab followed by the display character. CHAR sets only the axis it names, so the
  // third label keeps its Z.
  EXPECT_STREQ(cd.axis_label[0], "\tU");
  EXPECT_STREQ(cd.axis_label[1], "\tV");
  EXPECT_STREQ(cd.axis_label[2], "\tZ");
  // The letters and the display characters agree, so the planes are the usual ones.
  EXPECT_EQ(cd.plane_code_g17, 17);
  EXPECT_EQ(cd.plane_code_g19, 19);
}

// The fixture sets every kept field and a set of reset ones; a second read of
// the same file without those lines keeps exactly the kept fields.
TEST_F(ControllerRead, RereadStartsFromResetValuesExceptKeptFields) {
  std::string full = read_text(fixture("reread.ctl"));
  // Stops here if the fixture was not found; an empty text would make the checks on kept and reset
  // fields meaningless.
  ASSERT_FALSE(full.empty());
  read_ctl(full);
  EXPECT_STREQ(cd.name, "REREAD FIXTURE");
  EXPECT_EQ(cd.unit, 10000);
  EXPECT_EQ(cd.dialect, DIALECT_OSP);
  EXPECT_FLOAT_EQ(om.d_geometry[3], 1.5f);
  EXPECT_FLOAT_EQ(om.f_table[2], 800.0f);
  EXPECT_EQ(cd.stop_text_count, 2);
  EXPECT_EQ(cd.wait_count, 1);
  EXPECT_EQ(cd.replace_count, 1);
  EXPECT_EQ(cd.sub_in_memory, 1);
  EXPECT_EQ(run_state.stop_mode, 3);
  EXPECT_EQ(cd.comp_only_g40, 2);
  EXPECT_EQ(cd.comp_check_enabled, 1);
  // The fixture selects OSP, which starts at the external offset. The second read names no
  // product, so the index has to go back to 1.
  EXPECT_EQ(cd.initial_work_offset_index, 0);
  EXPECT_EQ(cd.ref_defined[0], 1);

  // Every line but the one for UNIT removed.
  std::string kept_line = "UNIT = 1/100\n";
  // SetUp is left out on purpose: what the first read stored must still be in the globals, as the
  // difference between kept and reset fields is what is tested.
  read_ctl(kept_line);
  // Kept: name, R-TOLERANCE, SMOOTH ANGLE, G73_D, G83_D, CLEARANCE, REF-PT points, F table.
  EXPECT_STREQ(cd.name, "REREAD FIXTURE");
  EXPECT_EQ(cd.name_length, 14);
  EXPECT_FLOAT_EQ(cd.r_tolerance, 0.05f);
  EXPECT_FLOAT_EQ(cd.smooth_angle, 7.5f);
  EXPECT_FLOAT_EQ(cd.g73_d, 0.3f);
  EXPECT_FLOAT_EQ(cd.g83_d, 0.4f);
  EXPECT_DOUBLE_EQ(cd.clearance[81], 2.5);
  EXPECT_FLOAT_EQ(cd.ref_point[0][2], 150.0f);
  EXPECT_FLOAT_EQ(om.f_table[2], 800.0f);
  // Reset.
  EXPECT_EQ(cd.unit, 100);
  EXPECT_EQ(cd.dialect, 0);
  EXPECT_EQ(cd.fanuc, 1);
  EXPECT_EQ(cd.osp, 0);
  EXPECT_EQ(cd.initial_work_offset_index, 1);
  // The coordinates of a reference point are kept while its defined flag is cleared, so only the
  // flag tells whether the latest file gave the point.
  EXPECT_EQ(cd.ref_defined[0], 0);
  EXPECT_FLOAT_EQ(om.d_geometry[3], 0.0f);
  EXPECT_FLOAT_EQ(om.h_geometry[4], 0.0f);
  EXPECT_DOUBLE_EQ(cd.work_offset[1][0], 0.0);
  EXPECT_EQ(cd.stop_text_count, 0);
  EXPECT_EQ(cd.wait_count, 0);
  EXPECT_EQ(cd.replace_count, 0);
  EXPECT_TRUE(cd.check_char.empty());
  EXPECT_EQ(cd.block_skip[1], 0);
  EXPECT_EQ(cd.block_skip_any, 0);
  EXPECT_EQ(cd.initial_plane, 17);
  EXPECT_EQ(cd.sub_in_memory, 0);
  EXPECT_EQ(run_state.stop_mode, 0);
  EXPECT_EQ(cd.comp_only_g40, 1);
  EXPECT_EQ(cd.comp_check_enabled, 0);
  EXPECT_EQ(cd.comp_stop_on_alarm, 0);
  EXPECT_EQ(cd.comp_lookahead_blocks, 0);
  EXPECT_EQ(std::string(cd.axis_letter, 3), "XYZ");
  // The plane code is computed again from the reset axis letters, so no sign or swap of the first
  // file remains.
  EXPECT_EQ(cd.plane_code_g17, 17);
}

TEST_F(ControllerRead, MissingFile) {
  read_ctl("UNIT = 1/10000\nX-CODE = Y\nY-CODE = X\nMEMORY G54= (1,2,3)\n");
  // The swapped axes give a code other than the usual 17; only then can the check after the failed
  // read tell a kept code from a recomputed one.
  ASSERT_EQ(cd.plane_code_g17, -17);
  PlatFileTime t = definition_files.ctl.file_time;
  EXPECT_NE(t, 0);
  definition_files.ctl.path = dir_ / "absent.ctl";
  // The reader is called directly, since here the path must name a file that does not exist.
  cfg_read_ctl();
  EXPECT_EQ(definition_files.ctl.state, DEF_MISSING);
  EXPECT_EQ(definition_files.ctl.file_time, t);  // the stored time stays
  EXPECT_EQ(cd.unit, 1000);                      // records reset
  // After a failed read the letters and the plane codes no longer belong together: the letters are
  // back to XYZ while the code still comes from the swapped axes. Code that uses both has to look
  // at the state first.
  EXPECT_EQ(std::string(cd.axis_letter, 3), "XYZ");
  EXPECT_EQ(cd.plane_code_g17, -17);             // not recomputed

  // An empty path counts as a missing file and is not an error of its own.
  definition_files.ctl.path = "";
  cfg_read_ctl();
  EXPECT_EQ(definition_files.ctl.state, DEF_MISSING);
}

TEST_F(ControllerRead, TheFileIsFoundCaseInsensitively) {
  write_text(dir_ / "HANUC.CTL", "UNIT = 1/10000\n");
  // Only the upper-case file exists, so on a file system that distinguishes case the reader has to
  // search the folder for a matching name.
  definition_files.ctl.path = dir_ / "hanuc.ctl";
  cfg_read_ctl();
  EXPECT_EQ(definition_files.ctl.state, DEF_LOADED);
  EXPECT_EQ(cd.unit, 10000);
}

TEST_F(ControllerRead, CrlfFilesReadTheSame) {
  read_ctl("NAME(MAX20) = CRLF\r\nUNIT = 1/10000\r\nMEMORY D01= 1.5,0.25\r\n");
  // A carriage return left on the line would show up here as a fifth character of the name.
  EXPECT_STREQ(cd.name, "CRLF");
  EXPECT_EQ(cd.unit, 10000);
  EXPECT_FLOAT_EQ(om.d_wear[1], 0.25f);
}

TEST_F(ControllerRead, BadInputNeverCrashes) {
  // A 5,000-byte line is read in pieces; the next line is still read.
  read_ctl("NAME(MAX20) = " + std::string(5000, 'A') + "\nUNIT = 1/10000\n");
  EXPECT_EQ(definition_files.ctl.state, DEF_LOADED);
  // However many pieces the long line arrives in, the name stops at the limit of 255 bytes, and
  // the pieces that follow do not replace it.
  EXPECT_EQ(cd.name_length, 255);
  EXPECT_EQ(cd.unit, 10000);

  std::string long_memory = "MEMORY D5= 1";
  while (long_memory.size() < 5000) long_memory += ",1";
  read_ctl(long_memory + "\nSTOP CHARACTER =" + std::string(5000, ' ') + "\nWAIT M-CODE = " +
           std::string(5000, ',') + "\n");
  // The line holds far more values than an entry takes. The first becomes the geometry, and the
  // surplus does not cause the line to be refused.
  EXPECT_FLOAT_EQ(om.d_geometry[5], 1.0f);

  // Binary garbage, NUL bytes included, then a good line.
  std::mt19937 rng(7);
  // The generator has a fixed seed, so each run reads the same 20,000 bytes and a failure can be
  // repeated.
  std::string garbage;
  for (int i = 0; i < 20000; ++i) garbage += static_cast<char>(rng() & 0xFF);
  // The line feed in front of UNIT ends whatever line the garbage left open, so that the keyword
  // stands at the start of a line.
  read_ctl(garbage + "\nUNIT = 1/100\n");
  EXPECT_EQ(definition_files.ctl.state, DEF_LOADED);
  // The previous content of the file did not set UNIT, and its reset value is 1000, so 100 can
  // only come from the line behind the garbage.
  EXPECT_EQ(cd.unit, 100);

  // Every keyword with garbage, nothing or a huge number behind it.
  const char* tails[] = {"", "\n", " = \n", " = 1e999\n", " = -\n", " = .\n", " = \"\n", " = '\n",
                         " = 99999999999, 99999999999\n", "\xFF\xFE\x00\x01\n"};
  const char* words[] = {"NAME(MAX20)", "REPLACE", "NAME COLOR", "UNIT(SCALE)", "UNIT", "DECIMAL POINT",
                         "PRODUCT", "PRE READ", "CHECK CHAR", "CHECK RADIUS OFFSET", "OPTIONAL BLOCK SKIP",
                         "STOP CHARACTER", "WAIT M-CODE", "G81 CLEARANCE", "SCALE EFFECT(", "CHAR(X)",
                         "X-CODE", "MEMORY", "MEMORY D", "MEMORY WK", "MEMORY G5", "MEMORY REF-PT",
                         "MEMORY EXOFS", "EOR", "D1", "F"};
  std::string all;
  // Each of the 26 words is joined with each of the 10 endings, and all 260 combinations go into
  // one file. The added line feed keeps an ending without its own from running into the next word.
  for (const char* w : words)
    for (const char* t : tails) all += std::string(w) + t + "\n";
  read_ctl(all);
  // Only the end of the read is checked here; what the single lines store is the subject of the
  // other tests.
  EXPECT_EQ(definition_files.ctl.state, DEF_LOADED);
}

TEST_F(ControllerRead, TheSampleControllerFile) {
  // The path is built from the source folder, so the test does not depend on the folder it is
  // started in.
  definition_files.ctl.path = std::string(MILVEX_SOURCE_DIR) + "/samples/hanuc.ctl";
  cfg_read_ctl();
  // The read must have succeeded before the fields mean anything: after a failed one many would
  // hold reset values, and some of those, such as unit 1000, equal the ones expected here.
  ASSERT_EQ(definition_files.ctl.state, DEF_LOADED);
  EXPECT_STREQ(cd.name, "HANUC 3-AXIS MC");
  EXPECT_EQ(cd.dialect, DIALECT_FANUC);
  EXPECT_EQ(cd.unit, 1000);
  EXPECT_EQ(cd.decimal_point, 1);
  EXPECT_EQ(cd.offset_memory_type, OFFSET_MEMORY_C);
  EXPECT_EQ(cd.comp_lookahead_blocks, 3);
  EXPECT_FLOAT_EQ(om.d_geometry[20], 10.0f);
  EXPECT_FLOAT_EQ(om.h_geometry[20], 0.0f);
  // Row 2 is G55, since G54 to G59 take rows 1 to 6.
  EXPECT_DOUBLE_EQ(cd.work_offset[2][0], -100.0);
  EXPECT_EQ(cd.wait_count, 1);
  EXPECT_EQ(cd.wait_mcode[0], 100);
  EXPECT_STREQ(cd.wait_file[0], "probe.end");
  EXPECT_EQ(cd.stop_text_count, 2);
  EXPECT_EQ(cd.eor, '%');
  EXPECT_EQ(run_state.stop_mode, 0);
}

}  // namespace
