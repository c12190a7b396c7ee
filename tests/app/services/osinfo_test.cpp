/*
 * Turns hand-made Windows version facts into a numeric code and a display text, so that old and
 * new systems can be checked on any machine. Further tests query the running system, where only
 * plausible values can be expected, and cover release-name parsing and the counting of windows.
 */
#include "app/services/osinfo.h"

#include <gtest/gtest.h>

#include "config/state.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// Windows reports 6.2 to programs that do not declare support for later versions, so the true
// version has to decide the result. Fields not set here, such as program_bits, keep their
// defaults.
OsVersionFacts nt62(int true_major, int true_build, int product, bool wow64) {
  OsVersionFacts f;
  f.major = 6;
  f.minor = 2;
  f.has_true_version = true;
  f.true_major = true_major;
  f.true_build = true_build;
  f.product_type = product;
  f.wow64 = wow64;
  return f;
}

TEST(OsInfo, CodesAndTexts) {
  struct Case {
    const char* name;
    OsVersionFacts facts;
    int code;
    const char* text;
  };
  // WOW64 adds 100 to the code and a suffix to the text: 75 becomes 175. A build without a release
  // name shows its number, as 19045 does beside 19044.
  std::vector<Case> cases = {
      {"10 build 19045 under WOW64", nt62(10, 19045, 1, true), 175, "10 Build19045[WOW64]"},
      {"10 build 15063 under WOW64", nt62(10, 15063, 1, true), 170, "10 Ver 1703[WOW64]"},
      {"11 build 22000 under WOW64", nt62(10, 22000, 1, true), 175, "11 Ver 21H2[WOW64]"},
      {"Server 2019 under WOW64", nt62(10, 17763, 3, true), 176, "Server 2019[WOW64]"},
      {"10 build 19044", nt62(10, 19044, 1, false), 75, "10 Ver 21H2"},
      {"8 without the true version", [] { OsVersionFacts f; f.major = 6; f.minor = 2; return f; }(), 60, "8"},
  };
  OsVersionFacts xp;
  xp.major = 5;
  xp.minor = 1;
  xp.service_pack = "Service Pack 3";
  cases.push_back({"XP Pro SP3", xp, 25, "XP Pro(SP3)"});
  OsVersionFacts me;
  me.win9x_family = true;
  me.major = 4;
  me.minor = 90;
  cases.push_back({"Me", me, 14, "Me"});
  // A 64-bit program adds 200 instead, giving 275, with no suffix.
  OsVersionFacts w64 = nt62(10, 22631, 1, false);
  w64.program_bits = 64;
  cases.push_back({"11 64-bit program", w64, 275, "11 Build22631"});
  // Without the extended query the result is code 0 and no text, although 6.1 is filled in.
  OsVersionFacts broken;
  broken.major = 6;
  broken.minor = 1;
  broken.has_extended = false;
  cases.push_back({"failed query", broken, 0, ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at -1 proves that the failed query really writes its 0.
    int code = -1, build = -1;
    std::string text;
    app_decode_os_version(c.facts, &code, &build, &text);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(text, c.text);
  }
}

// Names carry a leading space because they are appended to "10" or "11". Build 0 adds nothing.
TEST(OsInfo, ReleaseNames) {
  EXPECT_EQ(app_name_win10_release(19044), " Ver 21H2");
  EXPECT_EQ(app_name_win10_release(21382), " Ver 21H2");
  EXPECT_EQ(app_name_win10_release(0), "");
  EXPECT_EQ(app_name_win10_release(12345), " Build12345");
  EXPECT_EQ(app_name_win11_release(21996), " Ver PREV");
}

TEST(OsInfo, TheRunningSystemAnswersAsACurrentSystem) {
  int code = 0, build = 0;
  char text[256] = {};
  app_describe_os(&code, &build, text);
  EXPECT_EQ(code, app_get_program_bits() == 64 ? 275 : 75);
  EXPECT_GE(build, 19041);  // the message pump dispatches
  EXPECT_GT(strlen(text), 0u);
  EXPECT_GE(app_get_processor_count(), 1);
  double mem[6];
  // Only the first two of the six values are checked, the second never exceeding the first.
  app_get_memory_status(mem);
  EXPECT_GT(mem[0], 0);
  EXPECT_LE(mem[1], mem[0]);
}

// PRETTY_NAME wins over NAME, and quotes are removed.
TEST(OsInfo, OsReleaseName) {
  EXPECT_EQ(plat_os_release_name("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12\"\n"), "Debian GNU/Linux 12");
  EXPECT_EQ(plat_os_release_name("NAME=Arch\n"), "Arch");
  EXPECT_EQ(plat_os_release_name(""), "");
}

TEST(OsInfo, OtherWindowsDoNotCountTheGivenOne) {
  // Windows left by earlier tests would be counted too.
  plat_reset();
  PlatWindow a = plat_create_window(PlatWindowDesc{});
  plat_create_window(PlatWindowDesc{});
  EXPECT_EQ(app_list_other_windows(a), 1);
  EXPECT_EQ(app_list_other_windows(0), 2);
  plat_reset();
}

}  // namespace
