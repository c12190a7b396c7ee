// The work definition dialogs opened through the commands' hook.
#include <gtest/gtest.h>

#include "app/dialogs/dlg_options.h"
#include "app/dialogs/dlg_work.h"
#include "app/services/control_point.h"
#include "tests/app/app_fixture.h"
#include "config/settings.h"
#include "dlg_script_util.h"
#include "tests/test_util.h"
#include "work/work.h"

namespace {

// Drives the two work definition dialogs, 148 for a box given by two points and 275 for an origin
// point, and checks which global settings they change. A test sets the globals first, then hands a
// scripted step to the drive helpers, which run it inside the dialog's modal loop. The step reads
// controls into locals captured by reference, because the dialog is gone once the helper returns,
// and the result and stored settings are compared afterwards. A step has to end its dialog with OK
// or Cancel, otherwise the modal call does not come back.
class DlgWorkTest : public AppFixture {
 protected:
  // The settings are process-wide globals, so they are put back to their defaults here and a test
  // can rely on default values it never sets.
  void SetUp() override {
    AppFixture::SetUp();
    work_grid = WorkGrid{};
    pitch_settings = PitchSettings{};
    define_settings = DefineSettings{};
    model_file_settings = ModelFileSettings{};
    // Each axis gets its own limits (X 0 to 100, Y 1 to 101, Z 2 to 102), so a control wired to
    // the wrong axis shows up as a wrong number.
    for (int k = 0; k < 3; ++k) work_grid.box_min[k] = k, work_grid.box_max[k] = 100 + k;
    pitch_settings.edit_pitch = 0.5;
  }
  // Registered dialogs are global too: the stub that one test puts in place of 139 must not answer
  // in later tests.
  void TearDown() override {
    dlg_register_modal(139, nullptr);
    dlg_register_modal(155, nullptr);
    work_grid = WorkGrid{};
    AppFixture::TearDown();
  }
};

TEST_F(DlgWorkTest, TwoPointsShowsAndStoresTheBox) {
  std::string shown_min_x, shown_pitch, point;
  // Starts at the opposite of the expected value, so a script that never ran fails the check.
  bool pitch_enabled = false;
  define_settings.new_control_point = CONTROL_SPECIFY;
  define_settings.specified_point[2] = 55;
  const int r = dlg_test_run(148, [&](PlatWindow d) {
    shown_min_x = plat_get_dlg_item_text(d, 142);
    shown_pitch = plat_get_dlg_item_text(d, 140);
    pitch_enabled = plat_is_dlg_item_enabled(d, 140);
    point = plat_get_dlg_item_text(d, 1246);
    EXPECT_EQ(plat_is_dlg_button_checked(d, 1244), 1);
    // Going by the checks below, 142 is the X minimum, 147 the Z maximum and 140 the pitch.
    plat_dlg_user_edit(d, 142, "-10");
    plat_dlg_user_edit(d, 147, "20*2");  // plain numbers only: reads 20
    plat_dlg_user_edit(d, 140, "0.25");
    plat_dlg_user_click(d, 1242);
    dlg_test_ok(d);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(shown_min_x, "   0.000");
  EXPECT_EQ(shown_pitch, "0.500");
  EXPECT_TRUE(pitch_enabled);
  EXPECT_EQ(point, "( 0.000, 0.000, 55.000 )");
  EXPECT_DOUBLE_EQ(work_grid.box_min[0], -10);
  EXPECT_DOUBLE_EQ(work_grid.box_max[2], 20);
  // The X maximum was not edited, so OK must write back the 100 it was shown with.
  EXPECT_DOUBLE_EQ(work_grid.box_max[0], 100);
  EXPECT_DOUBLE_EQ(pitch_settings.edit_pitch, 0.25);
  EXPECT_EQ(define_settings.new_control_point, CONTROL_BOX_TOP);
  EXPECT_EQ(define_settings.new_control_point_d, CONTROL_BOX_TOP);  // the loads' pair is untouched
}

TEST_F(DlgWorkTest, CancelStoresNothingButTheControlPointChoiceIsImmediate) {
  // With automatic pitch on, the pitch field has to come up disabled.
  pitch_settings.auto_pitch = 1;
  bool pitch_enabled = true;
  const int r = dlg_test_run(148, [&](PlatWindow d) {
    pitch_enabled = plat_is_dlg_item_enabled(d, 140);
    plat_dlg_user_edit(d, 142, "-10");
    plat_dlg_user_click(d, 1243);
    dlg_test_cancel(d);
  });
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(pitch_enabled);
  EXPECT_DOUBLE_EQ(work_grid.box_min[0], 0);
  // The radio button writes its setting on the click itself, so Cancel drops the edited minimum
  // but not this choice.
  EXPECT_EQ(define_settings.new_control_point, CONTROL_CURRENT);
}

TEST_F(DlgWorkTest, ReversedBoxIsAcceptedAndABadNumberKeepsTheDialogOpen) {
  int oks = 0;
  const int r = dlg_test_run(148, [&](PlatWindow d) {
    // 1e999 is beyond the range of a double (about 1.8e308), so OK has to refuse it and leave the
    // dialog open for another try.
    plat_dlg_user_edit(d, 145, "1e999");
    dlg_test_ok(d);
    ++oks;
    EXPECT_TRUE(plat_is_window(d));  // still open
    plat_dlg_user_edit(d, 145, "-50");  // below the minimum: the command reports it
    dlg_test_ok(d);
  });
  EXPECT_EQ(r, 1);
  // Exactly one message: the overflow is reported, while -50 as X maximum under a minimum of 0
  // passes without one.
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].caption, "数値が範囲外です");
  EXPECT_DOUBLE_EQ(work_grid.box_max[0], -50);
}

TEST_F(DlgWorkTest, DetailChangesTheWorkPitchOnlyWithoutAWork) {
  // A stub stands in for the detail dialog: it changes the edit pitch and reports OK, with no
  // inner modal loop to script.
  dlg_register_modal(139, [](PlatWindow) {
    pitch_settings.edit_pitch = 2.0;
    return 1;
  });
  // The edit pitch goes from 0.5 to 2.0 in both passes. The grid's own pitch follows from 1.0 to
  // 2.0 with WORK_NONE, but stays 1.0 with WORK_BLOCK.
  for (int state : {WORK_NONE, WORK_BLOCK}) {
    SCOPED_TRACE(state);
    work_grid.state = state;
    work_grid.pitch = 1.0;
    pitch_settings.edit_pitch = 0.5;
    std::string shown;
    dlg_test_run(148, [&](PlatWindow d) {
      plat_dlg_user_click(d, 1350);
      // Read right after the click, so the field must already have been refreshed from the setting
      // the stub changed.
      shown = plat_get_dlg_item_text(d, 140);
      dlg_test_cancel(d);
    });
    EXPECT_EQ(shown, "2.000");
    EXPECT_DOUBLE_EQ(work_grid.pitch, state == WORK_NONE ? 2.0 : 1.0);
  }
}

// "Control Point" in either define dialog opens the control point dialog on
// the specified point; its OK stores the point (in the settings file too) and
// leaves the tool where it is. A cancel in it changes nothing.
TEST_F(DlgWorkTest, ControlPointButtonEditsAndSavesTheSpecifiedPoint) {
  dlg_register_option_dialogs();
  for (int number : {148, 275}) {
    SCOPED_TRACE(number);
    // A new directory and settings file for each pass, so the text found at the end cannot come
    // from the previous dialog's pass.
    TempDir dir;
    app_state.ini_path = dir.path() + "/milvex.ini";
    write_text(app_state.ini_path, "[Define]\nSPECIFIED POINT=(0.0,0.0,100.0)\n");
    // Set again in each pass because the first one leaves 1.5, -2, 30 in memory, and the second
    // would then not open on 100.
    define_settings.specified_point[0] = 0, define_settings.specified_point[1] = 0;
    define_settings.specified_point[2] = 100;
    // A tool position unlike any point typed below, so moving the tool there by mistake would be
    // noticed.
    const double tool[3] = {7, 8, 9};
    app_set_control_point(tool);
    std::string opened_z, shown;
    // The first click does not return until the inner dialog ends, so the second step runs nested
    // inside it. Later steps go to whichever dialog is on top: define, control point, define
    // again.
    dlg_test_run_steps(number, {
        [&](PlatWindow d) { plat_dlg_user_click(d, 1245); },
        [&](PlatWindow d) {  // the control point dialog, on the specified point
          opened_z = plat_get_dlg_item_text(d, 158);
          plat_dlg_user_edit(d, 156, "1.5");
          plat_dlg_user_edit(d, 157, "-2");
          plat_dlg_user_edit(d, 158, "30");
          dlg_test_ok(d);
        },
        [&](PlatWindow d) {  // back in the define dialog
          shown = plat_get_dlg_item_text(d, 1246);
          plat_dlg_user_click(d, 1245);
        },
        [&](PlatWindow d) {  // a second time, cancelled
          plat_dlg_user_edit(d, 156, "99");
          dlg_test_cancel(d);
        },
        [&](PlatWindow d) { dlg_test_cancel(d); },
    });
    EXPECT_EQ(opened_z, "  100.000");
    EXPECT_EQ(shown, "(1.500,-2.000,30.000)");
    EXPECT_DOUBLE_EQ(define_settings.specified_point[0], 1.5);
    EXPECT_DOUBLE_EQ(define_settings.specified_point[1], -2);
    EXPECT_DOUBLE_EQ(define_settings.specified_point[2], 30);
    // The define dialog itself was cancelled, so the point must have been written to the file by
    // the inner dialog's OK.
    EXPECT_NE(read_text(app_state.ini_path).find("SPECIFIED POINT=(1.500,-2.000,30.000)"), std::string::npos);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(run_state.control_point[k], tool[k]);
  }
}

TEST_F(DlgWorkTest, OriginDialogStoresSidesAndValues) {
  // Must be set before the dialog opens for the title and button texts to be read in English.
  app_state.english_ui = 1;
  std::string title, left;
  const int r = dlg_test_run(275, [&](PlatWindow d) {
    title = plat_get_window_text(d);
    left = plat_get_dlg_item_text(d, 1354);
    EXPECT_EQ(plat_is_dlg_button_checked(d, 1354), 1);
    EXPECT_EQ(plat_get_dlg_item_text(d, 1358), " 200.000");
    plat_dlg_user_click(d, 1356);  // X right
    plat_dlg_user_click(d, 1365);  // Y centre
    plat_dlg_user_click(d, 1376);  // Z top
    plat_dlg_user_edit(d, 1358, "150");
    plat_dlg_user_edit(d, 1362, "5");
    plat_dlg_user_edit(d, 1380, "2.5");
    dlg_test_ok(d);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(title, "Define Work by Origin Point");
  EXPECT_EQ(left, "Left");
  const WorkPlacement& p = model_file_settings.placement;
  // Sides are stored per axis: 1 for X right and Z top, 0 for Y centre.
  EXPECT_EQ(p.side[0], 1);
  EXPECT_EQ(p.side[1], 0);
  EXPECT_EQ(p.side[2], 1);
  // The first index is the axis and the second the field within it: 1358 and 1362 land in X's
  // entries 0 and 2, 1380 in Z's entry 1.
  EXPECT_DOUBLE_EQ(p.value[0][0], 150);
  EXPECT_DOUBLE_EQ(p.value[0][2], 5);
  EXPECT_DOUBLE_EQ(p.value[2][1], 2.5);
  // Y's first value was not edited and keeps its default of 100.
  EXPECT_DOUBLE_EQ(p.value[1][0], 100);
  // Cancel keeps the sides even after clicks.
  dlg_test_run(275, [&](PlatWindow d) {
    plat_dlg_user_click(d, 1354);
    dlg_test_cancel(d);
  });
  // Clicking left and cancelling leaves X at 1: unlike the control point choice in 148, sides are
  // stored only on OK.
  EXPECT_EQ(model_file_settings.placement.side[0], 1);
}

}  // namespace
