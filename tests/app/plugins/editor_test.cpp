// The external editor bridge: recognition and the argument list of each
// editor, the jump macro file, the messages to a tracked window, and that
// nothing is ever started in automatic mode or in tests.
#include <vector>

#include "app/plugins/editor.h"
#include "nc/nc.h"
#include "platform/system.h"
#include "tests/app/app_fixture.h"
#include "tests/test_util.h"

namespace {

// One message as the window procedure received it, kept so that order and parameters can be
// compared.
struct Sent {
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
};
// A window procedure is a plain function without access to the fixture, so the messages are
// collected in a global that SetUp empties.
std::vector<Sent> sent;

// A window of ours standing in for the editor's.
intptr_t editor_stand_in(PlatWindow, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Messages numbered below PLAT_WM_KEYUP are dropped, so that those of creating or focusing the
  // window do not mix with the editor's.
  if (message >= PLAT_WM_KEYUP) sent.push_back({message, wparam, lparam});
  return 0;
}

class EditorTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    editor_state = EditorState{};
    editor_settings = EditorSettings{};
    nc_block_state = NcBlockState{};
    sent.clear();
  }
  void TearDown() override {
    // One test allows starting, and the switch is global, so it is turned off again after each
    // test.
    plat_set_spawn_allowed(false);
    editor_state = EditorState{};
    editor_settings = EditorSettings{};
    AppFixture::TearDown();
  }
  // The caller owns the window and destroys it when done.
  PlatWindow stand_in() {
    PlatWindowDesc d;
    d.class_name = "editor";
    d.title = "stand-in";
    d.proc = editor_stand_in;
    return plat_create_window(d);
  }
};

// A path with blanks and quotes, so that any splitting or quoting shows.
const char* kNc = "/work/my progs/part \"A\" 1.nc";

TEST_F(EditorTest, EachEditorGetsItsArgumentListWithTheNcPathAsOneArgument) {
  TempDir dir;
  ScopedCwd cwd(dir.path());  // the macro editors write their macro beside the program
  // args is the list as a process would get it, text the joined line. Only text has added quotes,
  // and the quotes inside the path are not escaped there, so the line could not be split back into
  // the same arguments. In an option %1 stands for the path and %2 for the line, 12 here.
  struct Case {
    const char* program;
    const char* option;
    int kind;
    std::vector<std::string> args;  // after the program
    const char* text;
  } cases[] = {
      {"notepad", "%1", EDITOR_PLAIN, {kNc}, "\"/work/my progs/part \"A\" 1.nc\""},
      {"Hidemaru.exe", "%1", EDITOR_MACRO, {"/j12", kNc}, "/j12 \"/work/my progs/part \"A\" 1.nc\""},
      {"maruo", "%1", EDITOR_MACRO, {"/j12", kNc}, "/j12 \"/work/my progs/part \"A\" 1.nc\""},
      {"TeraPad.exe", "%1", EDITOR_TERAPAD, {"/j=12", kNc}, "/j=12 \"/work/my progs/part \"A\" 1.nc\""},
      {"K2Editor.exe", "%1", EDITOR_K2, {"/j12", kNc}, "/j12 \"/work/my progs/part \"A\" 1.nc\""},
      // MIW closes the quoted path at the very end of the argument text.
      {"MIW.exe", "%1 /r", EDITOR_PLAIN, {kNc, "/r"}, "\"/work/my progs/part \"A\" 1.nc /r\""},
      // An own option: pieces at blanks, a quoted piece stays together.
      {"gedit", "+%2 \"--title=a b\" %1", EDITOR_PLAIN, {"+12", "--title=a b", kNc},
       "+12 \"--title=a b\" \"/work/my progs/part \"A\" 1.nc\""},
      // Whatever the option text holds, it never becomes a command.
      {"vi", "%1;rm -rf x", EDITOR_PLAIN, {std::string(kNc) + ";rm", "-rf", "x"},
       "\"/work/my progs/part \"A\" 1.nc\";rm -rf x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // The state is renewed for each case, so that a kind or an argument list from the last editor
    // cannot pass for this one's.
    editor_state = EditorState{};
    editor_settings.program = c.program;
    editor_settings.option = c.option;
    app_state.nc_path = kNc;
    nc_block_state.line_no = 12;
    editor_launch(0);
    EXPECT_EQ(editor_state.kind, c.kind);
    // The list kept by the launch begins with the program itself, so it is put before the expected
    // arguments.
    std::vector<std::string> expected{c.program};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(editor_state.last_arguments, expected);
    EXPECT_EQ(editor_state.command_line, c.text);
    EXPECT_EQ(editor_state.started, 0);
    EXPECT_EQ(editor_state.can_jump, editor_can_jump(c.kind));
    EXPECT_EQ(editor_state.window_found, 0);
  }
}

TEST_F(EditorTest, TheLineIsTheProbePickElseTheInterpretersLineAndAtLeast1) {
  editor_settings.program = "/usr/bin/K2Editor";
  app_state.nc_path = "a.nc";
  struct Case {
    int pick, line_no;
    const char* expected;
  } cases[] = {{0, 0, "/j1"}, {0, 7, "/j7"}, {-30, 7, "/j30"}, {25, 7, "/j25"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    editor_state = EditorState{};
    // The pick is part of editor_state, so it must be set after the reset above.
    editor_state.pick_line = c.pick;
    nc_block_state.line_no = c.line_no;
    editor_launch(0);
    ASSERT_EQ(editor_state.last_arguments.size(), 3u);
    EXPECT_EQ(editor_state.last_arguments[1], c.expected);
  }
}

TEST_F(EditorTest, APathThatLooksLikeAnOptionIsPassedAsAPath) {
  // A leading dash would read as an option, so the path gets "./" in front. The second name needs
  // no change and stays one argument despite its blank and quotes.
  EXPECT_EQ(editor_open_file(0, "notepad", "-x.nc"), 0);
  EXPECT_EQ(editor_state.last_arguments, (std::vector<std::string>{"notepad", "./-x.nc"}));
  editor_open_file(0, "/opt/ed", "my file \"q\".ttl");
  EXPECT_EQ(editor_state.last_arguments, (std::vector<std::string>{"/opt/ed", "my file \"q\".ttl"}));
}

TEST_F(EditorTest, NothingIsStartedInAutomaticModeOrWhileStartingIsOff) {
  // The program does not exist, so no real editor could open even if the checks below did not
  // hold.
  editor_settings.program = "/nonexistent/editor-that-is-not-there";
  app_state.nc_path = "a.nc";
  editor_launch(0);  // tests keep starting switched off
  EXPECT_EQ(editor_state.started, 0);
  // With starting allowed, automatic mode alone has to hold the launch back.
  plat_set_spawn_allowed(true);
  app_state.automatic_mode = 1;
  editor_launch(0);
  EXPECT_EQ(editor_open_file(0, editor_settings.program, "b.ttl"), 0);
  EXPECT_EQ(editor_state.started, 0);
  // The two entries are the program and b.ttl, from editor_open_file, which adds no line argument.
  EXPECT_EQ(editor_state.last_arguments.size(), 2u);  // built and kept, not started
}

TEST_F(EditorTest, TheJumpMacroLiesBesideTheProgramWithTheLineBeforeIt) {
  TempDir dir;
  const std::string tools = dir.path() + "/Tools";
  ASSERT_TRUE(plat_make_dir(tools));
  editor_settings.program = tools + "/Hidemaru.exe";
  app_state.nc_path = "/w/a.nc";
  nc_block_state.line_no = 12;
  editor_launch(0);
  const std::string macro = tools + "/MILVEXJUMP.MAC";
  EXPECT_EQ(read_text(macro), "moveto 0,0;\n");  // prepared for line 1 at the launch
  EXPECT_EQ(editor_write_jump_macro(EDITOR_MACRO, 12), 1);
  EXPECT_EQ(read_text(macro), "moveto 0,11;\n");
  EXPECT_EQ(editor_write_jump_macro(EDITOR_MACRO, 0), 1);
  EXPECT_EQ(read_text(macro), "moveto 0,0;\n");
  EXPECT_EQ(editor_write_jump_macro(EDITOR_TERAPAD, 5), 0);  // only the macro editors
  // A name with a folder is used as it stands; a plain program name puts a
  // plain macro name in the current folder.
  EXPECT_EQ(editor_macro_path("C:\\Tools\\Hidemaru.exe", "jump.mac"), "C:/Tools/jump.mac");
  EXPECT_EQ(editor_macro_path("hidemaru", "jump.mac"), "jump.mac");
  EXPECT_EQ(editor_macro_path("/opt/maruo", "/m/j.mac"), "/m/j.mac");
  // The title end of Hidemaru: only " - " is compared.
  EXPECT_EQ(editor_state.suffix_cmp_len, 3);
  // The trailing blank ends the name, so a title with a longer one, such as /w/a.nc2, does not
  // fit.
  EXPECT_EQ(editor_state.title[0], "/w/a.nc ");
}

TEST_F(EditorTest, MacroNumbersMapToMenuCommands) {
  struct Case {
    // The numbers fall into ranges with an offset each: 0 to 15 add 145, 16 to 30 add 189 and 31
    // to 80 add 203. So 15 gives 160, 16 gives 205 and 31 gives 234; -1 gives the same 283 as 80.
    int n, id;
  } cases[] = {{-1, 283}, {0, 145}, {15, 160}, {16, 205}, {20, 209}, {30, 219}, {31, 234}, {80, 283}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    editor_set_macro_command_id(c.n);
    EXPECT_EQ(editor_state.macro_command_id, c.id);
  }
  editor_set_macro_command_id(100);
  EXPECT_EQ(editor_state.macro_command_id, 283);  // left as it was
}

TEST_F(EditorTest, ATrackedWindowGetsEachEditorsMessages) {
  const PlatWindow w = stand_in();
  ASSERT_NE(w, 0);
  // Registering the same name twice must give the same number, as that is how two programs agree
  // on a message. Registered messages begin at 0xC000.
  const uint32_t k2 = editor_registered_message("K2EDITOR LINEJUMP");
  EXPECT_EQ(editor_registered_message("K2EDITOR LINEJUMP"), k2);
  EXPECT_GE(k2, 0xC000u);
  TempDir dir;
  // A jump in a macro editor writes its file beside the program, so the program is placed in the
  // temporary folder.
  editor_settings.program = dir.path() + "/maruo";
  editor_state.macro_command_id = 283;
  struct Case {
    int kind;
    std::vector<Sent> jump, top, onward, close;
  } cases[] = {
      {EDITOR_MACRO, {{PLAT_WM_COMMAND, 283, 0}}, {{PLAT_WM_COMMAND, 23, 0}},
       {{PLAT_WM_COMMAND, 15, 0}, {PLAT_WM_KEYUP, PLAT_VK_DOWN, 1}}, {{PLAT_WM_COMMAND, 10, 0}}},
      {EDITOR_TERAPAD, {{1124, 40, 0}}, {{1124, 1, 0}}, {{1124, 41, 0}}, {{PLAT_WM_COMMAND, 42, 0}}},
      {EDITOR_K2, {{k2, 1, 40}}, {{k2, 1, 1}}, {{k2, 1, 41}}, {{PLAT_WM_COMMAND, 17, 0}}},
      {EDITOR_PLAIN, {}, {}, {}, {}},
  };
  // The order counts as well as the content. The sizes are compared first, so the loop cannot run
  // past the end of the shorter list.
  auto same = [](const std::vector<Sent>& a, const std::vector<Sent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].message != b[i].message || a[i].wparam != b[i].wparam || a[i].lparam != b[i].lparam) return false;
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Closing clears the window for the kinds that get a close message, so it is set again for
    // each case.
    editor_state.window = w;
    sent.clear();
    editor_jump_to_line(c.kind, 40, 0);
    EXPECT_TRUE(same(sent, c.jump));
    sent.clear();
    editor_move_caret(c.kind, 1);
    EXPECT_TRUE(same(sent, c.top));
    sent.clear();
    editor_move_caret(c.kind, 41);
    EXPECT_TRUE(same(sent, c.onward));
    sent.clear();
    editor_close(c.kind);
    EXPECT_TRUE(same(sent, c.close));
    // The plain kind is sent nothing, so its window stays tracked.
    EXPECT_EQ(editor_state.window, c.kind == EDITOR_PLAIN ? w : 0);
  }
  EXPECT_EQ(read_text(dir.path() + "/MILVEXJUMP.MAC"), "moveto 0,39;\n");
  // A window closed meanwhile gets nothing.
  plat_destroy_window(w);
  // The stale handle is put back on purpose: sending has to check that the window still exists,
  // not just that a handle is set.
  editor_state.window = w;
  sent.clear();
  editor_jump_to_line(EDITOR_TERAPAD, 3, 0);
  EXPECT_TRUE(sent.empty());
}

TEST_F(EditorTest, WindowSearchMatchesTitlesAndTakesTheYoungestMacroEditor) {
  app_state.nc_path = "/w/a.nc";
  // Recognition comes first, since it sets the title pieces that each window is compared with.
  editor_recognise("TeraPad.exe", "%1", app_state.nc_path);
  EXPECT_EQ(editor_consider_window(5, "b.nc - TeraPad", 1), 0);
  EXPECT_EQ(editor_consider_window(6, "a.nc * - TeraPad", 1), 1);  // modified document
  EXPECT_EQ(editor_state.window, 6);
  EXPECT_EQ(editor_state.window_found, 1);
  EXPECT_EQ(editor_state.shown_file, "/w/a.nc");

  // A new state forgets window 6 and the TeraPad title before the next editor is tried.
  editor_state = EditorState{};
  TempDir dir;
  editor_settings.program = dir.path() + "/Hidemaru.exe";
  editor_recognise(editor_settings.program, "%1", app_state.nc_path);
  // The last argument ranks the windows by age, a larger value being younger. So 100 is taken, 50
  // is refused and 200 replaces the first.
  EXPECT_EQ(editor_consider_window(7, "a.nc - 秀丸", 100), 1);
  EXPECT_EQ(editor_consider_window(8, "a.nc - 秀丸", 50), 0);  // an older process
  EXPECT_EQ(editor_consider_window(9, "a.nc - 秀丸", 200), 1);
  EXPECT_EQ(editor_state.window, 9);
  // At 300 this would be the youngest, but a title that does not fit is refused whatever its age.
  EXPECT_EQ(editor_consider_window(10, "a.nc [x]", 300), 0);  // not the editor's title end
}

TEST_F(EditorTest, SelectingTheShownProgramAgainOnlyBringsItsWindowToTheFront) {
  const PlatWindow w = stand_in();
  editor_state.window = w;
  // The upper case differs from nc_path on purpose, as the two paths are compared without regard
  // to case.
  editor_state.shown_file = "/W/A.NC";
  app_state.nc_path = "/w/a.nc";
  editor_launch(0);
  // An empty list shows that the launch ended before it built any arguments.
  EXPECT_TRUE(editor_state.last_arguments.empty());
  EXPECT_EQ(plat_get_focus(), w);
  plat_destroy_window(w);
}

}  // namespace
