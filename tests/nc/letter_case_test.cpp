// Programs written in lower case: the dialect reads addresses in capitals
// only, so such a program runs without moves, and the interpreter says so.
#include <gtest/gtest.h>

#include "tests/nc/comp_test_util.h"

namespace {

struct LetterCaseCase {
  const char* program;
  bool noted;
};

TEST(LetterCase, AProgramWithoutAnyAddressInCapitalsIsNoted) {
  const LetterCaseCase cases[] = {
      {"g90 g01 x10. y10. f100\nx20.\n", true},
      {"%\ng90 g00 x0 y0\ng01 z-1. f100\n%\n", true},
      {"G90 G01 X10. F100\nx20.\n", false},       // one block in capitals: the program has addresses
      {"(cut the pocket)\nG00 X10.\n", false},     // lower case inside a comment only
      {"(lower-case comment only)\n", false},      // no word anywhere, but no lower-case word either
      {"\n\n", false},
      {"G00 X1. (go) Y2.\n", false},
  };
  for (const LetterCaseCase& c : cases) {
    SCOPED_TRACE(c.program);
    comp_test_reset(0);
    if (c.program[0] == '%') controller_def.eor = '%';
    TempDir dir;
    auto moves = comp_run(c.program, dir);
    EXPECT_EQ(c.noted, !nc_lower_case_note().empty());
    if (c.noted) {
      EXPECT_TRUE(moves.empty());
    }
  }
  // A new run starts without the last one's finding.
  nc_reset_interpreter();
  EXPECT_TRUE(nc_lower_case_note().empty());
}

}  // namespace
