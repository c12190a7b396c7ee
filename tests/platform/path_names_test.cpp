// Names from Windows users' files: '\' is the folder separator, except where
// the byte 0x5C is the second byte of a Japanese (CP932) character, as in ソ
// (0x83 0x5C); a name that is valid UTF-8 has no such bytes.
#include <filesystem>
#include <string>

#include "config/state.h"
#include "config/scan.h"
#include "platform/files.h"
#include "tests/test_util.h"

namespace {

const std::string kSo = "\x83\x5C";              // ソ in CP932
const std::string kHyou = "\x95\x5C";            // 表 in CP932
const std::string kSoUtf8 = "\xE3\x82\xBD";      // ソ in UTF-8

TEST(PathNames, TrailBytesOfJapaneseCharactersAreNoSeparators) {
  struct Case {
    std::string in, out;
    bool has_folder;
  } cases[] = {
      {kSo + ".ttl", kSo + ".ttl", false},
      {"tools\\" + kSo + ".ttl", "tools/" + kSo + ".ttl", true},
      {kHyou + "\\" + kSo + kSo + ".ctl", kHyou + "/" + kSo + kSo + ".ctl", true},
      {kSoUtf8 + "\\a.ttl", kSoUtf8 + "/a.ttl", true},  // UTF-8: every '\' separates
      {"C:\\data\\atc.ttl", "C:/data/atc.ttl", true},
      {"end\\", "end/", true},
      {std::string("\x83"), std::string("\x83"), false},  // a lone lead byte at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(plat_normalize_path(c.in), c.out);
    EXPECT_EQ(plat_path_has_folder(c.in), c.has_folder);
  }
  EXPECT_EQ(plat_join_path("tools\\", kSo + ".ttl"), "tools/" + kSo + ".ttl");
  EXPECT_EQ(plat_join_path("x" + kSo, "a.ttl"), "x" + kSo + "/a.ttl");
}

// The definition-file lookup finds ソ.ttl in its folder.
TEST(PathNames, AJapaneseNameIsFoundInItsFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "conf");
  write_text(dir / ("conf/" + kSo + ".ttl"), "T1 BALL 10\n");
  ScopedCwd cwd(dir.path());
  EXPECT_EQ(cfg_resolve_definition_path(dir / "conf", kSo + ".ttl"), dir / ("conf/" + kSo + ".ttl"));
  EXPECT_TRUE(plat_can_read(dir / ("conf/" + kSo + ".ttl")));
}

}  // namespace
