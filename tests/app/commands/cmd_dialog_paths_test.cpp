// The interactive paths of the NC, definition-file, work and edit commands
// through the scripted file dialog: a choice takes effect, a cancel changes
// nothing, and a save writes the file with the chosen filter's extension.
#include <gtest/gtest.h>

#include "config/state.h"
#include "app/commands/cmd_edit.h"
#include "app/commands/cmd_nc.h"
#include "app/commands/cmd_work.h"
#include "app/dialogs/dlg_fields.h"
#include "app/dialogs/dlg_file.h"
#include "config/startup_options.h"
#include "config/scan.h"
#include "config/settings.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "platform/headless/headless_file_dialog.h"
#include "resources/commands.h"
#include "tests/app/app_fixture.h"
#include "tests/test_util.h"
#include "work/work.h"

namespace {

// Drives the NC, definition-file, work and edit commands with queued dialog answers instead of a
// person. Each test queues an answer before the command that will consume it, runs the command,
// then checks the global records it left and, in headless_file_dialogs.seen, what the dialog was
// asked to show. Because those records are shared by the whole process, reset() runs at both ends
// of a test, next to the base fixture's own cleaning, which covers other records.
class CmdDialogPathsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    reset();
  }
  void TearDown() override {
    // The grids are released while work_grid still describes them; reset() then overwrites that
    // record with an empty one.
    work_free_grids();
    reset();
    // This hook is global and reset() leaves it alone, so a chooser installed by one test would
    // otherwise stay for the next.
    app_file_chooser = nullptr;
    AppFixture::TearDown();
  }
  static void reset() {
    headless_file_dialog_reset();
    file_dialog_state = FileDialogState{};
    work_load_filter = reference_filter = 3;
    last_save_format = 1;
    startup_options = StartupOptions{};
    tilt_load_options = TiltLoadOptions{};
    press_load_options = PressLoadOptions{};
    work_grid = WorkGrid{};
    pitch_settings = PitchSettings{};
    pitch_settings.edit_pitch = 0.5;
    model_file_settings.dmf_dir.clear();
    model_file_settings.work_dir.clear();
    model_file_settings.reference_given = 0;
    output_settings.nc_dir.clear();
    define_settings.new_control_point_d = CONTROL_BOX_TOP;
    nc_alarm = NcAlarm{};
  }
  // A bare name relies on the index for its extension: "shape" with index 1 is saved as shape.DMF.
  // Names that already carry one leave the index at -1.
  static void answer(const std::string& path, int index = -1) { headless_file_dialogs.answers.push_back({true, path, index}); }
  static void cancel() { headless_file_dialogs.answers.push_back({false, "", -1}); }
  static void block_work() {
    work_grid.box_min[0] = 0, work_grid.box_min[1] = 0, work_grid.box_min[2] = -10;
    work_grid.box_max[0] = 20, work_grid.box_max[1] = 10, work_grid.box_max[2] = 0;
    // ASSERT_EQ returns from this helper only, so after a failure here the calling test still runs
    // on.
    ASSERT_EQ(app_make_block_work(0, CONTROL_BOX_TOP), 1);
  }
};

TEST_F(CmdDialogPathsTest, TheNcDialogSelectsTheProgramAndACancelChangesNothing) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir / "part.nc", "G0X0Y0Z0\n");
  output_settings.nc_dir = dir.path();
  startup_options.report_mode = 1;  // no work-fitting question

  cancel();
  // The result is 0 for a cancel and for a choice alike, so nc_selected and nc_path are what tell
  // them apart.
  EXPECT_EQ(app_select_nc_program(0, 0), 0);
  EXPECT_EQ(app_state.nc_selected, 0);
  EXPECT_TRUE(app_state.nc_path.empty());
  ASSERT_EQ(headless_file_dialogs.seen.size(), 1u);
  EXPECT_EQ(headless_file_dialogs.seen[0].request.folder, dir.path());

  answer("part.nc");
  EXPECT_EQ(app_select_nc_program(0, 0), 0);
  EXPECT_EQ(app_state.nc_selected, 1);
  EXPECT_EQ(app_state.nc_path, dir / "part.nc");
  EXPECT_EQ(output_settings.nc_dir, dir.path());

  // A later cancel keeps the chosen program.
  cancel();
  EXPECT_EQ(app_select_nc_program(0, 0), 0);
  EXPECT_EQ(app_state.nc_selected, 1);
  EXPECT_EQ(app_state.nc_path, dir / "part.nc");
}

TEST_F(CmdDialogPathsTest, APreselectedProgramShowsNoDialog) {
  startup_options.report_mode = 1;
  // The flag works once: the command takes nc_path as it stands, although no such file was
  // written, and clears the flag. No answer is queued, since no dialog may open.
  app_state.file_preselected = 1;
  app_state.nc_path = "/somewhere/dropped.nc";
  EXPECT_EQ(app_select_nc_program(0, 0), 0);
  EXPECT_TRUE(headless_file_dialogs.seen.empty());
  EXPECT_EQ(app_state.nc_selected, 1);
  EXPECT_EQ(app_state.file_preselected, 0);
}

TEST_F(CmdDialogPathsTest, TheDefinitionFileDialogReplacesTheFileOfItsKind) {
  TempDir dir;
  write_text(dir / "other.ctl", "");
  definition_files.ctl.path = "/old/hanuc.ctl";
  // The folder differs from that of the old path, and the working directory is not changed here,
  // so the full path expected below has to come from this field.
  definition_files.ctl.folder = dir.path();

  cancel();
  EXPECT_EQ(app_select_definition_file(0, CMD_SELECT_CTL), 0);
  EXPECT_EQ(definition_files.ctl.path, "/old/hanuc.ctl");
  ASSERT_EQ(headless_file_dialogs.seen.size(), 1u);
  EXPECT_EQ(headless_file_dialogs.seen[0].request.filters[0].pattern, "*.CTL");

  answer("other.ctl");
  EXPECT_EQ(app_select_definition_file(0, CMD_SELECT_CTL), 0);
  EXPECT_EQ(definition_files.ctl.path, dir / "other.ctl");
  EXPECT_EQ(definition_files.ctl.folder, dir.path());
}

TEST_F(CmdDialogPathsTest, AWorkIsSavedAndLoadedThroughTheDialogs) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  block_work();
  // This height marks the saved work. It is set to 0 before the loads, so finding -2.5 again
  // proves that the heights came from the file.
  work_layers.z[7] = -2.5f;
  work_grid.state = WORK_CHANGED;
  model_file_settings.work_dir = dir.path();

  // The model-file filter gives a typed name its extension.
  answer("shape", 1);
  EXPECT_EQ(app_save_work(0, 0), 1);
  EXPECT_TRUE(plat_file_exists(dir / "shape.DMF"));
  EXPECT_EQ(headless_file_dialogs.seen.back().request.folder, dir.path());

  // A cancelled save writes nothing.
  cancel();
  EXPECT_EQ(app_save_work(0, 0), 0);

  // A cancelled load leaves the work.
  work_layers.z[7] = 0.0f;
  cancel();
  // Unlike app_save_work, which gives 1 for a save and 0 for a cancel, the load gives 0 both here
  // and after the successful load below; the height and work_path show the difference.
  EXPECT_EQ(app_load_work(0, CMD_WORK_LOAD), 0);
  EXPECT_EQ(work_layers.z[7], 0.0f);
  EXPECT_TRUE(app_state.work_path.empty());

  // The chosen file is loaded and, with no reference configured, becomes the reference.
  answer("shape.DMF");
  EXPECT_EQ(app_load_work(0, CMD_WORK_LOAD), 0);
  EXPECT_EQ(work_layers.z[7], -2.5f);
  EXPECT_EQ(app_state.work_path, dir / "shape.DMF");
  EXPECT_EQ(app_state.reference_path, dir / "shape.DMF");

  // The next save proposes the work's name without its extension.
  answer("again", 1);
  EXPECT_EQ(app_save_work(0, 0), 1);
  EXPECT_EQ(headless_file_dialogs.seen.back().request.file_name, "shape");
  EXPECT_TRUE(plat_file_exists(dir / "again.DMF"));
}

TEST_F(CmdDialogPathsTest, TheEditCommandsChooseThroughTheRightDialog) {
  app_install_dialogs();
  model_file_settings.work_dir = "/works/";
  output_settings.nc_dir = "/nc/";
  struct Case {
    int kind;
    bool save;
    const char* folder;
    const char* first_pattern;
  } cases[] = {{EDIT_FILE_MERGE, false, "/works/", "*.DMF"},
               {EDIT_FILE_REFERENCE, false, "/works/", "*.DMF"},
               {EDIT_FILE_STROKE_NC, true, "/nc/", "*.NC"},
               {EDIT_FILE_IMAGE, true, "/works/", "*.PNG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Emptying the record for each case makes seen[0] the request of that case's cancelled dialog.
    headless_file_dialog_reset();
    // A cancel must leave the caller's string untouched, which an empty starting value could not
    // show as clearly.
    std::string path = "keep";
    cancel();
    EXPECT_EQ(app_choose_file(0, c.kind, &path), 0);
    EXPECT_EQ(path, "keep");
    ASSERT_EQ(headless_file_dialogs.seen.size(), 1u);
    // The reference points into the record, to which the second app_choose_file call may add, so
    // it is read only before that call.
    const PlatFileDialogRequest& r = headless_file_dialogs.seen[0].request;
    EXPECT_EQ(r.save, c.save);
    EXPECT_EQ(r.folder, c.folder);
    ASSERT_FALSE(r.filters.empty());
    EXPECT_EQ(r.filters[0].pattern, c.first_pattern);
    answer("chosen", 1);
    EXPECT_EQ(app_choose_file(0, c.kind, &path), 1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: a
    // path under "/works/" gives 0, and one elsewhere gives npos.
    EXPECT_EQ(path.rfind(c.folder, 0), 0u) << path;
  }
  // The merge and reference choices relabel the OK button while open.
  headless_file_dialog_reset();
  app_state.english_ui = 1;
  std::string path;
  cancel();
  app_choose_file(0, EDIT_FILE_MERGE, &path);
  EXPECT_EQ(headless_file_dialogs.seen[0].init.ok_label, "&Merge");
  // The merge marker must be down again once the dialog closes, even after a cancel, or a later
  // dialog could be taken for a merge choice.
  EXPECT_EQ(file_dialog_state.merge_selecting, 0);
}

}  // namespace
