/*
 * Tests reading numbers from the front of a text, converting doubles to int, and printf-like
 * formatting. The parsers report where they stopped through an end pointer; plat_parse_int also
 * returns whether it stored a value. The last test sends numbers through an ini file under two
 * locales and compares the resulting bytes.
 */
#include "platform/numbers.h"

#include <clocale>
#include <cmath>
#include <string>

#include "platform/ini.h"
#include "tests/test_util.h"

namespace {

// Leading blanks count as used, but a text without a number uses nothing, not even its sign. An
// exponent without digits is left over: "1e" gives 1 and uses one character. Unlike strtod, inf
// and hex are not taken, so "0x10" stops at the x.
TEST(Numbers, ParseDoubleLikeTheCLibrary) {
  struct Case {
    const char* text;
    double value;
    int used;  // characters consumed
  } cases[] = {
      {"-12.5X", -12.5, 5}, {"  3", 3, 3},       {"+4.", 4, 3},     {".5", 0.5, 2},
      {"1e3,", 1000, 3},    {"1e", 1, 1},        {"2E-2", 0.02, 4}, {"-", 0, 0},
      {".", 0, 0},          {"abc", 0, 0},       {"\n", 0, 0},      {"7.25.3", 7.25, 4},
      {"inf", 0, 0},        {"0x10", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const char* end;
    EXPECT_DOUBLE_EQ(plat_parse_double(c.text, &end), c.value);
    EXPECT_EQ(end - c.text, c.used);
  }
  const char* end;
  // Overflow gives an infinity with the number's sign, underflow gives 0.
  EXPECT_EQ(plat_parse_double("1e999", &end), HUGE_VAL);
  EXPECT_EQ(plat_parse_double("-1e999", &end), -HUGE_VAL);
  EXPECT_EQ(plat_parse_double("1e-999", &end), 0.0);
}

// The int range's edges and what lies past them, with leading zeros, long
// runs of digits and the digits after an overflow still passed over.
TEST(Numbers, IntegersAtTheEdgesOfTheRange) {
  const struct {
    const char* text;
    bool ok;
    int value;
    size_t end;  // where the scan stops
  } cases[] = {
      {"2147483647", true, 2147483647, 10},
      {"2147483648", false, 0, 10},
      {"-2147483648", true, -2147483647 - 1, 11},
      {"-2147483649", false, 0, 11},
      {"21474836470", false, 0, 11},
      {"+000000000002147483647;", true, 2147483647, 22},
      {"99999999999999999999999999999X", false, 0, 29},
      {"0", true, 0, 1},
      {"-0", true, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // 77 marks the output as untouched, because a failed parse must not write to it.
    int v = 77;
    const char* end = nullptr;
    EXPECT_EQ(plat_parse_int(c.text, &end, &v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : 77);
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.end);
  }
}

TEST(Numbers, IntegersRejectOverflow) {
  int v = 5;
  const char* end;
  EXPECT_TRUE(plat_parse_int(" -42x", &end, &v));
  EXPECT_EQ(v, -42);
  EXPECT_EQ(*end, 'x');
  v = 5;
  EXPECT_FALSE(plat_parse_int("99999999999", &end, &v));
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(plat_parse_int("-2147483648", &end, &v));
  EXPECT_EQ(v, -2147483647 - 1);
  EXPECT_FALSE(plat_parse_int("x1", &end, &v));
  EXPECT_EQ(plat_atoi("12abc"), 12);
  EXPECT_EQ(plat_atoi("abc"), 0);
  // plat_atoi clamps to the largest int where plat_parse_int refuses the same text.
  EXPECT_EQ(plat_atoi("99999999999"), 2147483647);
  int i = 3;
  EXPECT_FALSE(plat_double_to_int(1e12, &i));
  EXPECT_FALSE(plat_double_to_int(NAN, &i));
  // The fraction is cut off towards zero: -2.9 becomes -2, not -3.
  EXPECT_TRUE(plat_double_to_int(-2.9, &i));
  EXPECT_EQ(i, -2);
}

TEST(Numbers, FormatCoversTheConversionsUsed) {
  EXPECT_EQ(plat_format("%d|%5d|%-3d|%03d", 7, -2, 1, 5), "7|   -2|1  |005");
  EXPECT_EQ(plat_format("%f|%.3f|%8.2f|%g|%e", 1.5, -0.0005, 3.14159, 0.25, 1234.5),
            "1.500000|-0.001|    3.14|0.25|1.234500e+03");
  EXPECT_EQ(plat_format("%s=%c%%%x", "key", 'A', 255u), "key=A%ff");
  // Each star takes an int argument ahead of the value: width 7, then 2 decimals.
  EXPECT_EQ(plat_format("%*.*f", 7, 2, 2.5), "   2.50");
  EXPECT_EQ(plat_format("%ld %lld %zu", 1L, 2LL, static_cast<size_t>(3)), "1 2 3");
  std::string big(1000, 'x');
  EXPECT_EQ(plat_format("[%s]", big.c_str()), "[" + big + "]");
}

// The same reads and writes under a comma-decimal locale give identical bytes.
TEST(Numbers, CommaDecimalLocaleChangesNothing) {
  TempDir d;
  auto run = [&](const std::string& name) {
    std::string path = d / name;
    write_text(path, "[A]\nV=1.5\n");
    double v = plat_parse_double(plat_ini_get_string(path, "A", "V", "").c_str(), nullptr);
    // With v = 1.5 this writes 3.000000, 1.50 and 0.375.
    plat_ini_set_string(path, "A", "W", plat_format("%f|%.2f|%g", v * 2, v, v / 4));
    return read_text(path);
  };
  std::string plain = run("c.ini");
  const char* old = setlocale(LC_ALL, nullptr);
  // Copied at once, since a later setlocale call may overwrite the string that old points to.
  std::string saved = old ? old : "C";
  if (!setlocale(LC_ALL, "de_DE.UTF-8") && !setlocale(LC_ALL, "de_DE.utf8")) {
    GTEST_SKIP() << "no de_DE locale on this machine";
  }
  // Without a real decimal comma the comparison below would prove nothing.
  EXPECT_STREQ(localeconv()->decimal_point, ",");
  std::string german = run("de.ini");
  // The locale belongs to the whole process, so it is put back before later tests can see it.
  setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(german, plain);
  EXPECT_EQ(plain, "[A]\nV=1.5\nW=3.000000|1.50|0.375\n");
}

}  // namespace
