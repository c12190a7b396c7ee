// The definition-file watcher: a changed controller, tool table or machine
// file is read again once with its message; a file that its reader found
// missing is reported once, an arbor file that the tool table names and that
// cannot be read or defines no holder once per read; a foreign current folder suspends the watch.
#include <filesystem>

#include "config/state.h"
#include "config/controller.h"
#include "config/machine.h"
#include "config/scan.h"
#include "config/tooltable.h"
#include "app/run/watcher.h"
#include "nc/controller_apply.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "tests/config/tool_test_util.h"

namespace {

class Watcher : public ToolFilesTest {
 protected:
  Watcher() : cwd_(dir.path()) {}

  void SetUp() override {
    ToolFilesTest::SetUp();
    plat_reset();
    headless_reset();
    controller_def = ControllerDef{};
    nc_free_program_text();
    app_state = AppState{};
    app_state.english_ui = 1;
    app_state.automatic_mode = 0;
    app_state.watch_definition_files = 1;
    app_state.start_dir = plat_current_dir();
    write_text(dir / "m.ctl", "UNIT = 1/1000\n");
    definition_files.ctl.path = dir / "m.ctl";
    nc_read_controller();
    read_ttl("MAGAZINE 01 BALL 10, 60\n");
    read_mtl("NAME = FIRST\n");
    ASSERT_EQ(definition_files.ctl.state, DEF_LOADED);
    ASSERT_EQ(definition_files.ttl.state, DEF_LOADED);
    ASSERT_EQ(definition_files.mtl.state, DEF_LOADED);
  }

  // Rewrites a file and moves its time on, as an editor's save does.
  void edit(const std::string& name, const std::string& text) {
    const std::string p = dir / name;
    const auto before = std::filesystem::last_write_time(p);
    write_text(p, text);
    std::filesystem::last_write_time(p, before + std::chrono::seconds(5));
  }

  std::vector<std::string> watch() {
    headless_record.message_boxes.clear();
    app_reload_changed_definitions(0);
    std::vector<std::string> texts;
    for (const HeadlessMessageBox& b : headless_record.message_boxes) {
      EXPECT_EQ(b.caption, "MILVEX2000");
      EXPECT_TRUE(b.flags & PLAT_MB_TOPMOST);
      texts.push_back(b.text);
    }
    return texts;
  }

  ScopedCwd cwd_;
};

using Texts = std::vector<std::string>;

TEST_F(Watcher, UnchangedFilesShowNothing) {
  EXPECT_EQ(watch(), Texts{});
  EXPECT_EQ(app_state.watch_definition_files, 1);
}

TEST_F(Watcher, ChangedFilesAreReadOnceWithTheirMessage) {
  struct Case {
    const char* file;
    const char* text;
    const char* message;
  } cases[] = {
      {"m.ctl", "UNIT = 1/10000\n", "Because the CTL-file has been update, it reads."},
      {"atc.ttl", "MAGAZINE 01 BALL 12, 60\n", "Because the TTL-file has been update, it reads."},
      {"brask.mtl", "NAME = SECOND\n", "Because the MTL-file has been update, it reads."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    edit(c.file, c.text);
    EXPECT_EQ(watch(), Texts{c.message});
    EXPECT_EQ(watch(), Texts{});  // the reader took the new time
  }
  EXPECT_EQ(controller_def.unit, 10000);
  EXPECT_EQ(tool(1).diameter, 12);
  EXPECT_EQ(machine_def.name, "SECOND");
}

TEST_F(Watcher, JapaneseTexts) {
  app_state.english_ui = 0;
  edit("m.ctl", "UNIT = 1/100\n");
  EXPECT_EQ(watch(), Texts{"コントローラー定義ファイルが更新されているので読み込みます。"});
}

TEST_F(Watcher, DeletedFileIsReportedOnceAfterItsReaderMissedIt) {
  std::filesystem::remove(dir / "m.ctl");
  // Until a reader looks for it, the vanished file is nobody's news.
  EXPECT_EQ(watch(), Texts{});
  nc_read_controller();
  ASSERT_EQ(definition_files.ctl.state, DEF_MISSING);
  EXPECT_EQ(watch(), Texts{"The CTL-file is not found."});
  EXPECT_EQ(definition_files.ctl.state, DEF_NONE);
  EXPECT_EQ(watch(), Texts{});
}

TEST_F(Watcher, MissingFilesOfEveryKindAreReported) {
  definition_files.ttl.state = DEF_MISSING;
  definition_files.mtl.state = DEF_MISSING;
  definition_files.ctl.state = DEF_MISSING;
  EXPECT_EQ(watch(), (Texts{"The TTL-file is not found.", "The CTL-file is not found.",
                            "The MTL-file is not found."}));
  EXPECT_EQ(watch(), Texts{});
}

TEST_F(Watcher, ChangedArborFileReadsTheToolTableAgain) {
  write_text(dir / "a.atl", "");
  definition_files.atl.path = dir / "a.atl";
  definition_files.atl.state = DEF_LOADED;
  PlatFileTime t = 0;
  ASSERT_TRUE(plat_file_time(dir / "a.atl", &t));
  definition_files.atl.file_time = t - 1;
  edit("atc.ttl", "MAGAZINE 01 BALL 14, 60\n");
  definition_files.ttl.file_time = 0;  // keep the table's own change out of the way below
  definition_files.ttl.state = DEF_NONE;
  EXPECT_EQ(watch(), Texts{"Because the ATL-file has been update, it reads."});
  EXPECT_EQ(tool(1).diameter, 14);
}

TEST_F(Watcher, ArborFilesThatCannotBeReadAreToldOncePerRead) {
  read_ttl("ATL nosuch.atl\nMAGAZINE 01 BALL 10, 60 LENGTH 40\nMAGAZINE 02 BALL 6, 20 LENGTH 30 ATL gone.atl\n");
  const std::string t = definition_files.ttl.path;
  const std::string notice = "The ATL-file is not found.\n" + t + "(1) ATL nosuch.atl\n" + t + "(3) ATL gone.atl";
  EXPECT_EQ(watch(), Texts{notice});
  EXPECT_EQ(watch(), Texts{});
  // The table's next read finds them missing again, and says so once more.
  edit("atc.ttl", "ATL nosuch.atl\nMAGAZINE 01 BALL 12, 60 LENGTH 40\n");
  EXPECT_EQ(watch(), (Texts{"Because the TTL-file has been update, it reads.",
                            "The ATL-file is not found.\n" + t + "(1) ATL nosuch.atl"}));
  EXPECT_EQ(tool(1).diameter, 12);
  write_text(dir / "nosuch.atl", "ARBOR 40, 50\n");
  edit("atc.ttl", "ATL nosuch.atl\nMAGAZINE 01 BALL 12, 60 LENGTH 40\n");
  EXPECT_EQ(watch(), Texts{"Because the TTL-file has been update, it reads."});
  EXPECT_EQ(watch(), Texts{});
}

TEST_F(Watcher, ArborFilesWithoutAHolderAreToldInTheSameNotice) {
  write_text(dir / "empty.atl", "# no holder yet\n");
  read_ttl("ATL nosuch.atl\nMAGAZINE 01 BALL 10, 60 LENGTH 40 ATL empty.atl\n");
  const std::string t = definition_files.ttl.path;
  EXPECT_EQ(watch(), Texts{"The ATL-file is not found.\n" + t + "(1) ATL nosuch.atl\nThe ATL-file defines no arbor.\n" +
                           t + "(2) ATL empty.atl"});
  EXPECT_EQ(watch(), Texts{});
  // Holders in both files: the next read of the table has nothing to tell.
  write_text(dir / "empty.atl", "ARBOR 40, 50\n");
  write_text(dir / "nosuch.atl", "ARBOR 40, 50\n");
  edit("atc.ttl", "ATL nosuch.atl\nMAGAZINE 01 BALL 12, 60 LENGTH 40 ATL empty.atl\n");
  EXPECT_EQ(watch(), Texts{"Because the TTL-file has been update, it reads."});
  EXPECT_EQ(tool_table.arbor[1].defined, 1);
}

TEST_F(Watcher, SuspendedOutsideTheStartFolderAndWhileBusy) {
  edit("m.ctl", "UNIT = 1/100\n");
  {
    TempDir other;
    ScopedCwd away(other.path());
    EXPECT_EQ(watch(), Texts{});
  }
  app_state.watch_definition_files = 2;
  EXPECT_EQ(watch(), Texts{});
  app_state.watch_definition_files = 1;
  EXPECT_EQ(watch(), Texts{"Because the CTL-file has been update, it reads."});
}

}  // namespace
