#include "platform/ini.h"

#include "platform/files.h"
#include "tests/test_util.h"

namespace {

const char* kIni =
    "; settings\r\n"
    "[Table]\r\n"
    "Target_TTLdir = C:\\tools\\ \r\n"
    "TOOL_TABLE=atc.ttl\r\n"
    "\r\n"
    "[define]\r\n"
    "SOUND = ON\r\n"
    "THREADNC= 4  \r\n"
    "sound=OFF\r\n"
    "QUOTED=\"  spaced  \"\r\n"
    "NEG=-12abc\r\n"
    "WORD=abc\r\n"
    "\r\n"
    "[Define]\r\n"
    "EXTRA=1\r\n";

// [section] key, whether the file has it and its value.
struct LookupCase {
  const char* section;
  const char* key;
  bool found;
  const char* value;
};

TEST(Ini, LookupRules) {
  const LookupCase cases[] = {
      {"Table", "TOOL_TABLE", true, "atc.ttl"},
      {"TABLE", "tool_table", true, "atc.ttl"},            // case-insensitive
      {"Table", "Target_TTLdir", true, "C:\\tools\\"},     // trimmed, bytes kept
      {"Define", "SOUND", true, "ON"},                      // first match wins
      {"Define", "THREADNC", true, "4"},
      {"Define", "QUOTED", true, "  spaced  "},             // one pair of quotes removed
      {"Define", "EXTRA", false, ""},                       // a repeated section is not read
      {"Define", "MISSING", false, ""},
      {"Nope", "SOUND", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    bool found;
    std::string v = plat_ini_lookup(kIni, c.section, c.key, &found);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(v, c.value);
  }
}

// The index answers every lookup the way the scan does, on texts with the
// awkward lines (keys before any section, a header with a value, an unclosed
// header, blank and bare names, repeated sections of another case, NUL bytes).
// A header's ']' and a key's '=' count only on their own line: a header
// without one ends at its line end, and a line without '=' holds no key even
// when the next line has one.
TEST(Ini, NamesEndOnTheirOwnLine) {
  const std::string text = "[S\nA\nA=1\n[U]]\nB]=2\n[V\r\nC=3";
  const LookupCase cases[] = {
      {"S", "A", true, "1"}, {"U", "B]", true, "2"}, {"V", "C", true, "3"}, {"S", "A=1", false, ""},
  };
  PlatIniIndex index;
  plat_ini_build_index(text, &index);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    bool found;
    EXPECT_EQ(plat_ini_lookup(text, c.section, c.key, &found), c.value);
    EXPECT_EQ(found, c.found);
    const std::string* indexed = plat_ini_find(index, c.section, c.key);
    ASSERT_EQ(indexed != nullptr, c.found);
    if (indexed) {
      EXPECT_EQ(*indexed, c.value);
    }
  }
}

TEST(Ini, IndexAnswersAsTheScan) {
  using namespace std::string_literals;
  const std::string texts[] = {
      kIni,
      "K=before\n[S]\nK=1\n[s]\nK=2\nL=3\n",
      "[S]=x\nK=1\n[T\nK=2\n [ U ] \n K = \"q\" \n",
      "[]\n=v\nK=\n[S]\n  \nK\nK==2\nk=3\n",
      "[S]\nA\0B=1\nA=2\n[S\0]\nA=3\n[X]\r\nA=4\r\n"s,
      "[S]\nK='one'\nM=\"\nN=\"\"\n[T]\r\n[S]\nZ=1",
  };
  const char* const sections[] = {"S", "s", "T", "U", "", "X", "Table", "Define", "Nope"};
  const char* const keys[] = {"K", "k", "L", "A", "M", "N", "Z", "", "SOUND", "EXTRA", "TOOL_TABLE"};
  for (const std::string& text : texts) {
    PlatIniIndex index;
    plat_ini_build_index(text, &index);
    for (const char* section : sections)
      for (const char* key : keys) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        bool found;
        const std::string v = plat_ini_lookup(text, section, key, &found);
        const std::string* indexed = plat_ini_find(index, section, key);
        ASSERT_EQ(indexed != nullptr, found);
        if (found) {
          EXPECT_EQ(*indexed, v);
        }
      }
  }
}

// Hundreds of keys over several sections (the index grows and its probes
// run into each other), sections repeated in another case and keys of one
// section looked up under another: every answer is still the scan's.
TEST(Ini, LargeIndexAnswersAsTheScan) {
  std::string text = "[Alpha]\n";
  for (int i = 0; i < 300; ++i) text += "key" + std::to_string(i) + "=a" + std::to_string(i) + "\n";
  text += "[beta]\r\n";
  for (int i = 0; i < 300; i += 3) text += "KEY" + std::to_string(i) + " = 'b" + std::to_string(i) + "'\r\n";
  text += "[ALPHA]\nkey1=late\nextra=late\n[Gamma]\n[BETA]\nkey2=late\n";
  PlatIniIndex index;
  plat_ini_build_index(text, &index);
  const char* const sections[] = {"Alpha", "alpha", "BETA", "Beta", "Gamma", "Delta", "Alph", "Alpha "};
  for (const char* section : sections)
    for (int i = 0; i < 310; ++i)
      for (const std::string& key : {"key" + std::to_string(i), "Key" + std::to_string(i) + "x"}) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        bool found;
        const std::string v = plat_ini_lookup(text, section, key.c_str(), &found);
        const std::string* indexed = plat_ini_find(index, section, key.c_str());
        ASSERT_EQ(indexed != nullptr, found);
        if (found) {
          EXPECT_EQ(*indexed, v);
        }
      }
  for (const char* key : {"extra", "EXTRA", ""}) {
    bool found;
    plat_ini_lookup(text, "Alpha", key, &found);
    EXPECT_EQ(plat_ini_find(index, "Alpha", key) != nullptr, found);
  }
  ASSERT_NE(plat_ini_find(index, "alpha", "KEY1"), nullptr);
  EXPECT_EQ(*plat_ini_find(index, "alpha", "KEY1"), "a1");
  EXPECT_EQ(*plat_ini_find(index, "Beta", "key3"), "b3");
  EXPECT_EQ(plat_ini_find(index, "Beta", "key2"), nullptr);  // only in the later copy
}

TEST(Ini, FileReadsWithDefaultsAndIntegers) {
  TempDir d;
  write_text(d / "m.ini", kIni);
  EXPECT_EQ(plat_ini_get_string(d / "m.ini", "Define", "SOUND", "x"), "ON");
  EXPECT_EQ(plat_ini_get_string(d / "m.ini", "Define", "NONE", "dflt"), "dflt");
  EXPECT_EQ(plat_ini_get_string(d / "missing.ini", "Define", "SOUND", "dflt"), "dflt");
  EXPECT_EQ(plat_ini_get_string(d / "m.ini", "Table", "TOOL_TABLE", "", 4), "atc");  // cut to the buffer
  EXPECT_EQ(plat_ini_get_int(d / "m.ini", "Define", "THREADNC", 9), 4);
  EXPECT_EQ(plat_ini_get_int(d / "m.ini", "Define", "NEG", 9), -12);
  EXPECT_EQ(plat_ini_get_int(d / "m.ini", "Define", "WORD", 9), 0);
  EXPECT_EQ(plat_ini_get_int(d / "m.ini", "Define", "NONE", 9), 9);
}

TEST(Ini, CutNeverSplitsACharacter) {
  TempDir d;
  write_text(d / "j.ini", "[A]\nK=ab\xE5\x8A\xA0\xE5\xB7\xA5\n");  // "ab" + two 3-byte characters
  EXPECT_EQ(plat_ini_get_string(d / "j.ini", "A", "K", "", 5), "ab");
  EXPECT_EQ(plat_ini_get_string(d / "j.ini", "A", "K", "", 6), "ab\xE5\x8A\xA0");
}

TEST(Ini, EditsKeepEveryOtherByte) {
  struct Case {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {"replace in place keeps CRLF and comments", "; c\r\n[S]\r\nA = 1\r\nB=2\r\n", "S", "a", "7",
       "; c\r\n[S]\r\nA=7\r\nB=2\r\n"},
      {"missing key goes after the section's last line", "[S]\r\nA=1\r\n\r\n[T]\r\nX=1\r\n", "S", "B", "2",
       "[S]\r\nA=1\r\nB=2\r\n\r\n[T]\r\nX=1\r\n"},
      {"missing section goes to the end", "[S]\nA=1\n", "T", "K", "v", "[S]\nA=1\n[T]\nK=v\n"},
      {"file without a final line end", "[S]\nA=1", "S", "B", "2", "[S]\nA=1\nB=2\n"},
      {"empty file", "", "S", "K", "v", "[S]\r\nK=v\r\n"},
      {"first section copy only", "[S]\nA=1\n[S]\nA=2\n", "S", "A", "9", "[S]\nA=9\n[S]\nA=2\n"},
      {"indented key keeps its indent", "[S]\n  Key = old ; x\n", "S", "KEY", "new", "[S]\n  Key=new\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat_ini_edit(c.before, c.section, c.key, c.value), c.after);
  }
}

// The one-pass editor gives what the edits one after the other give: on
// texts of every shape (line ends, missing final line end, repeated and
// missing sections, keys in another case, trailing blank lines, a final bare
// CR) and edit lists that repeat keys, add keys and add sections.
TEST(Ini, AllEditsInOnePassAsOneAfterTheOther) {
  const char* texts[] = {
      "",
      "[Save]\r\nDISPLAY=1\r\nX = 5\r\n\r\n[Define]\r\nPEN0=(1,2,3)\r\n",
      "[Save]\nDISPLAY=1\nX=5",
      "[save]\n  display = 7 ; c\n\n\n[SAVE]\nX=9\n[Other]\nA=1\n",
      "; only a comment",
      "[Save]",
      "[Save]\r\nX=1\r",
      "[Save]\nX=1\r",
      "[Define]\nPEN0=1\n[Save]\nX=1\nX=2\n   \n",
      "junk line\n[DMFdata]\nINITIAL SIZE=(0,0,0,1,1,1)\n[Save]\nY=3\n",
      "[Save]\r\nX=1\n[Define]\n",
      "[Save]\nX=1\n[Other]\nA=1\r",
      "[Save]\r\nX=1\r\n[Define]\r\nPEN0=1\r\n[Tail]\r\nB=2\r",
      "[Define]\nPEN1=2\n[Save]\nDISPLAY=1\n\n[Tail]\r",
      "[Other]\r",
      "\r",
      "[Save]\nX=1\n\r",
      "[Save]\nX=1\n[Define]\nPEN0=(1,1,1)\r",
      "[Tail]\nA=1\r\r",
      "[Save]\nX=0\n[Define]\nPEN0=0\n[Other]\nA=0\n[Tail]\nB=0\r",
      "[Save]\r\nX=0\r\n[Define]\r\nPEN0=0\r\n[Tail]\r\nA=0\r\nB=0\r",
  };
  using E = PlatIniEdit;
  std::vector<std::vector<E>> lists = {
      {},
      {{"Save", "DISPLAY", "0"}},
      {{"Save", "X", "1"}, {"Save", "Y", "2"}, {"save", "x", "3"}},
      {{"Define", "PEN0", "(0,0,0)"}, {"Save", "NEW", "1"}, {"DMFdata", "INITIAL SIZE", "(1)"},
       {"Define", "PEN1", "(1,1,1)"}, {"dmfdata", "INITIAL SIZE2", "(2)"}, {"Save", "DISPLAY", ""}},
      {{"New", "A", "1"}, {"Newer", "B", "2"}, {"NEW", "C", "3"}, {"Save", "X", "4"}},
      {{"Save", "X", "a=b"}, {"Save", "TOOL-TOP COLOR MODE", "PEN COLOR"}, {"Save", "X", "last"}},
  };
  // A save's worth of keys: several dozen over a few sections, in both cases,
  // some set twice.
  std::vector<E> many;
  for (int i = 0; i < 60; ++i) {
    const char* section = i % 3 == 0 ? "Save" : i % 3 == 1 ? "define" : "DMFdata";
    many.push_back({section, (i % 2 ? "pen" : "PEN") + std::to_string(i % 25), std::to_string(i)});
  }
  many.push_back({"SAVE", "x", "again"});
  lists.push_back(many);
  // On a text that ends in a bare CR: edits before, between and after the
  // ones that reach its last line (the last section's last key, a key added
  // to the last section).
  lists.push_back({{"Save", "X", "1"}, {"Save", "Y", "2"}, {"Define", "PEN0", "3"}, {"Tail", "B", "4"},
                   {"Save", "Z", "5"}, {"define", "PEN1", "6"}, {"Other", "A", "7"}, {"Tail", "C", "8"},
                   {"Save", "X", "9"}, {"Define", "PEN2", "10"}});
  lists.push_back({{"Save", "X", "1"}, {"Save", "Y", "2"}, {"Define", "PEN0", "3"}, {"Save", "Z", "4"},
                   {"Define", "PEN1", "5"}, {"Save", "W", "6"}, {"Define", "PEN2", "7"}, {"Tail", "A", "8"}});
  for (const char* text : texts)
    for (size_t l = 0; l < lists.size(); ++l) {
      SCOPED_TRACE(std::string("text ") + text + " list " + std::to_string(l));
      std::string one_by_one = text;
      for (const E& e : lists[l]) one_by_one = plat_ini_edit(one_by_one, e.section.c_str(), e.key.c_str(), e.value);
      EXPECT_EQ(plat_ini_edit_all(text, lists[l]), one_by_one);
    }
}

TEST(Ini, WriteGoesThroughATemporaryFile) {
  TempDir d;
  write_text(d / "w.ini", "[S]\r\nA=1\r\n");
  EXPECT_EQ(plat_ini_set_string(d / "w.ini", "S", "A", "2"), PLAT_WRITE_OK);
  EXPECT_EQ(read_text(d / "w.ini"), "[S]\r\nA=2\r\n");
  // A failing write leaves the original as it was, and no temporary file.
  plat_fault_set(PLAT_FAULT_DISK_FULL, 1);
  EXPECT_EQ(plat_ini_set_string(d / "w.ini", "S", "A", "3"), PLAT_WRITE_DISK_FULL);
  plat_fault_set(PLAT_FAULT_RENAME, 1);
  EXPECT_EQ(plat_ini_set_string(d / "w.ini", "S", "A", "3"), PLAT_WRITE_FAILED);
  plat_fault_clear_all();
  EXPECT_EQ(read_text(d / "w.ini"), "[S]\r\nA=2\r\n");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(d.path())) (void)e, ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
