// The work edit dialogs opened through the commands' hook.
#include <gtest/gtest.h>

#include "app/dialogs/dlg_edit.h"
#include "app/dialogs/dlg_file.h"
#include "config/startup_options.h"
#include "tests/app/app_fixture.h"
#include "dlg_script_util.h"
#include "work/grid_edit.h"
#include "work/work.h"

namespace {

// Each test seeds the globals that a work edit dialog starts from, opens the dialog by its number
// through dlg_test_run, and drives it from a lambda that clicks, types and ends with OK or Cancel.
// The run's result is 1 after an OK and 0 after a cancel, and the option globals are then compared
// with what was entered. SetUp gives every test the same small work and default options. Within
// one test the options carry over from run to run, so a later run often depends on what an earlier
// OK stored.
class DlgEditTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    work_grid = WorkGrid{};
    // The expected texts and limits below come from this work: X runs from 0 to 50, Y from -10 to
    // 20 and Z from 0 to 30, with nodes 0.5 apart.
    work_grid.pitch = 0.5;
    work_grid.origin_x = 0, work_grid.origin_y = -10;
    work_grid.max_x = 50, work_grid.max_y = 20;
    work_grid.top_z = 30, work_grid.bottom_z = 0, work_grid.min_z = 4;
    work_layers.keep_backup = 1;
    offset_job.kind = 0;
    offset_job.amount = 5.0f;
    offset_painted_only = offset_beyond_boundary = 0;
    move_work_options = MoveWorkOptions{};
    tilt_load_options = TiltLoadOptions{};
    press_load_options = PressLoadOptions{};
    rotate_mirror_mode = 0;
    // 3 is none of the filters that narrow a dialog here: 1 and 6 hide the Z axis in dialog 235,
    // and 2 disables the keep boxes in dialog 159.
    work_load_filter = 3;
  }
  void TearDown() override {
    work_grid = WorkGrid{};
    // The offset test switches the backup layer off, and this global outlives the test, so it is
    // put back here.
    work_layers.keep_backup = 1;
    AppFixture::TearDown();
  }
};

TEST_F(DlgEditTest, RotationStoresTheModeOnOkOnly) {
  struct Case {
    // The modes do not follow the order of the button ids: 1040 to 1042 give 1 to 3, while the
    // lower 1038 and 1039 give 4 and 5.
    int button, mode;
  } cases[] = {{1040, 1}, {1041, 2}, {1042, 3}, {1038, 4}, {1039, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Cleared for each case, so the mode found afterwards can only come from that case's own
    // click.
    rotate_mirror_mode = 0;
    EXPECT_EQ(dlg_test_run(223, [&](PlatWindow d) {
                plat_dlg_user_click(d, c.button);
                dlg_test_ok(d);
              }), 1);
    EXPECT_EQ(rotate_mirror_mode, c.mode);
  }
  // The last case left mode 5, so the dialog opens with 1039 checked. The click on 1040 would mean
  // mode 1, but the cancel has to drop it.
  EXPECT_EQ(dlg_test_run(223, [&](PlatWindow d) {
              EXPECT_EQ(plat_is_dlg_button_checked(d, 1039), 1);
              plat_dlg_user_click(d, 1040);
              dlg_test_cancel(d);
            }), 0);
  EXPECT_EQ(rotate_mirror_mode, 5);
}

TEST_F(DlgEditTest, MoveShiftOrPosition) {
  std::string min_z;
  // Both flags start at the opposite of what is expected, so the checks after the run fail if the
  // lambda never fills them.
  bool shift_enabled = false, position_enabled = true;
  ASSERT_EQ(dlg_test_run(224, [&](PlatWindow d) {
              min_z = plat_get_dlg_item_text(d, 1049);
              shift_enabled = plat_is_dlg_item_enabled(d, 1045);
              position_enabled = plat_is_dlg_item_enabled(d, 1048);
              plat_dlg_user_edit(d, 1045, "1.5");
              plat_dlg_user_edit(d, 1047, "-2");
              dlg_test_ok(d);
            }), 1);
  EXPECT_EQ(min_z, "   4.000");
  EXPECT_TRUE(shift_enabled);
  EXPECT_FALSE(position_enabled);
  EXPECT_DOUBLE_EQ(move_work_options.shift[0], 1.5);
  EXPECT_DOUBLE_EQ(move_work_options.shift[2], -2);
  // Choosing 1044 swaps the two groups: the shift fields are disabled and the position fields take
  // input.
  ASSERT_EQ(dlg_test_run(224, [&](PlatWindow d) {
              plat_dlg_user_click(d, 1044);
              EXPECT_FALSE(plat_is_dlg_item_enabled(d, 1045));
              EXPECT_TRUE(plat_is_dlg_item_enabled(d, 1050));
              // 1050 is the Y field although 1049 shows the Z value, so the 7 lands in
              // position[1]. X and Z are not typed and keep 0 and the work's min_z of 4.
              plat_dlg_user_edit(d, 1050, "7");
              dlg_test_ok(d);
            }), 1);
  EXPECT_EQ(move_work_options.kind, 2);
  EXPECT_DOUBLE_EQ(move_work_options.position[0], 0);
  EXPECT_DOUBLE_EQ(move_work_options.position[1], 7);
  EXPECT_DOUBLE_EQ(move_work_options.position[2], 4);
  EXPECT_DOUBLE_EQ(move_work_options.shift[0], 1.5);  // the shift stays
}

TEST_F(DlgEditTest, RotaryMethodAxesAndCentre) {
  ASSERT_EQ(dlg_test_run(235, [&](PlatWindow d) {
              EXPECT_TRUE(plat_dlg_control(d, 1143)->shown);
              EXPECT_FALSE(plat_is_dlg_item_enabled(d, 1146));  // X axis: the X centre is unused
              // Turning about Z makes the X centre needed and disables 1149. The choice is stored
              // as axis 2.
              plat_dlg_user_click(d, 1143);
              EXPECT_TRUE(plat_is_dlg_item_enabled(d, 1146));
              EXPECT_FALSE(plat_is_dlg_item_enabled(d, 1149));
              plat_dlg_user_edit(d, 1146, "10");
              plat_dlg_user_edit(d, 1148, "45");
              dlg_test_ok(d);
            }), 1);
  EXPECT_EQ(tilt_load_options.axis, 2);
  EXPECT_DOUBLE_EQ(tilt_load_options.centre[0], 10);
  EXPECT_DOUBLE_EQ(tilt_load_options.angle_deg, 45);
  // After a model-file load the Z axis is not offered; a stored Z shows as X.
  for (int filter : {1, 6}) {
    SCOPED_TRACE(filter);
    work_load_filter = filter;
    dlg_test_run(235, [&](PlatWindow d) {
      EXPECT_FALSE(plat_dlg_control(d, 1143)->shown);
      EXPECT_EQ(plat_is_dlg_button_checked(d, 1141), 1);
      dlg_test_cancel(d);
    });
    // X is only displayed in place of the stored Z. The cancel leaves axis 2 untouched, which also
    // lets the second filter start from a stored Z.
    EXPECT_EQ(tilt_load_options.axis, 2);
  }
}

TEST_F(DlgEditTest, ReverseSettingDirectionAndKeeps) {
  ASSERT_EQ(dlg_test_run(159, [&](PlatWindow d) {
              plat_dlg_user_click(d, 162);
              plat_dlg_user_click(d, 1330);
              plat_dlg_user_click(d, 1332);
              dlg_test_ok(d);
            }), 1);
  EXPECT_EQ(press_load_options.direction, 2);
  EXPECT_EQ(press_load_options.keep_paint, 1);
  EXPECT_EQ(press_load_options.keep_pen, 0);
  EXPECT_EQ(press_load_options.keep_direction, 1);
  // Clicks in this dialog stay in the dialog until OK: after the cancel, the direction and
  // keep_paint are still those of the first run.
  EXPECT_EQ(dlg_test_run(159, [&](PlatWindow d) {
              plat_dlg_user_click(d, 161);
              plat_dlg_user_click(d, 1330);
              dlg_test_cancel(d);
            }), 0);
  EXPECT_EQ(press_load_options.direction, 2);
  EXPECT_EQ(press_load_options.keep_paint, 1);
  work_load_filter = 2;  // STL: nothing to keep
  dlg_test_run(159, [&](PlatWindow d) {
    for (int id : {1330, 1331, 1332}) EXPECT_FALSE(plat_is_dlg_item_enabled(d, id));
    dlg_test_cancel(d);
  });
}

TEST_F(DlgEditTest, OffsetDirectionScopeAndValue) {
  app_state.english_ui = 1;
  ASSERT_EQ(dlg_test_run(201, [&](PlatWindow d) {
              EXPECT_EQ(plat_get_dlg_item_text(d, 1), "GO(&G)");
              EXPECT_EQ(plat_is_dlg_button_checked(d, 205), 1);
              EXPECT_EQ(plat_get_dlg_item_text(d, 206), "   5.000");
              plat_dlg_user_click(d, 1264);  // only painted, direction Z
              // The boundary box needs both conditions, only painted and the normal direction.
              // With direction Z it stays disabled, and the click on 204 below releases it.
              EXPECT_FALSE(plat_is_dlg_item_enabled(d, 1265));
              plat_dlg_user_click(d, 204);   // normal
              EXPECT_TRUE(plat_is_dlg_item_enabled(d, 1265));
              plat_dlg_user_click(d, 1265);
              plat_dlg_user_edit(d, 206, "-1.25");
              dlg_test_ok(d);
            }), 1);
  EXPECT_EQ(offset_job.kind, OFFSET_KIND_NORMAL);
  EXPECT_FLOAT_EQ(offset_job.amount, -1.25f);
  EXPECT_EQ(offset_painted_only, 1);
  EXPECT_EQ(offset_beyond_boundary, 1);
  // The next dialog starts on the stored kind; switching the scope off clears the boundary at once.
  EXPECT_EQ(dlg_test_run(201, [&](PlatWindow d) {
              EXPECT_EQ(plat_is_dlg_button_checked(d, 204), 1);
              plat_dlg_user_click(d, 207);
              plat_dlg_user_click(d, 1264);
              EXPECT_EQ(plat_is_dlg_button_checked(d, 1265), 0);
              dlg_test_cancel(d);
            }), 0);
  // The direction waits for OK, so the click on 207 is lost with the cancel. The two scope flags
  // do not wait: they were 1 after the first run and are 0 now although this run was cancelled.
  EXPECT_EQ(offset_job.kind, OFFSET_KIND_NORMAL);
  EXPECT_EQ(offset_painted_only, 0);
  EXPECT_EQ(offset_beyond_boundary, 0);
  // Without the backup layer: Z axis and no normal offset.
  work_layers.keep_backup = 0;
  // The stored kind is still normal here, so the dialog itself has to fall back to 205, and the OK
  // then stores OFFSET_KIND_Z.
  dlg_test_run(201, [&](PlatWindow d) {
    EXPECT_EQ(plat_is_dlg_button_checked(d, 205), 1);
    EXPECT_FALSE(plat_is_dlg_item_enabled(d, 204));
    plat_dlg_user_edit(d, 206, "1e300");  // no float holds it
    dlg_test_ok(d);
    // The refused OK shows one message and leaves the dialog open, so the value can be corrected.
    // The 0 typed next is accepted.
    EXPECT_TRUE(plat_is_window(d));
    plat_dlg_user_edit(d, 206, "0");
    dlg_test_ok(d);
  });
  EXPECT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(offset_job.kind, OFFSET_KIND_Z);
  EXPECT_FLOAT_EQ(offset_job.amount, 0.0f);
}

TEST_F(DlgEditTest, XyzCutSnapsLimitsToNodesInsideTheWork) {
  ASSERT_EQ(dlg_test_run(216, [&](PlatWindow d) {
              EXPECT_EQ(plat_get_dlg_item_text(d, 1014), "    30.00000");
              EXPECT_FALSE(plat_is_dlg_item_enabled(d, 1016));
              plat_dlg_user_click(d, 1255);  // XMAX on
              EXPECT_TRUE(plat_is_dlg_item_enabled(d, 1016));
              plat_dlg_user_edit(d, 1016, "10.3");
              // The typed limit is moved to a node when the dialog paints, so the paint is sent
              // before the text is read. 10.3 lies 20.6 pitches from the origin and becomes node
              // 21, 10.5.
              plat_send_message(d, PLAT_WM_PAINT);
              EXPECT_EQ(plat_get_dlg_item_text(d, 1016), "   10.500");
              // A value beyond the work is held at its last node, here max_x = 50.
              plat_dlg_user_edit(d, 1016, "99");
              plat_send_message(d, PLAT_WM_PAINT);
              EXPECT_EQ(plat_get_dlg_item_text(d, 1016), "   50.000");
              plat_dlg_user_click(d, 1257);  // XMIN on
              plat_dlg_user_edit(d, 1015, "60");  // beyond XMAX - pitch
              plat_dlg_user_edit(d, 1014, "12.5");
              plat_dlg_user_click(d, 1181);
              dlg_test_ok(d);
            }), 1);
  const XyzCutSettings& s = xyz_cut_settings;
  EXPECT_DOUBLE_EQ(s.x_max, 50);
  // XMIN has to stay at least one pitch below XMAX, so the 60 typed is stored as 50 - 0.5 = 49.5.
  EXPECT_DOUBLE_EQ(s.x_min, 49.5);
  EXPECT_FLOAT_EQ(s.z_max, 12.5f);
  EXPECT_FLOAT_EQ(s.z_min, 0.0f);
  EXPECT_EQ(s.cut_part_to_bottom, 1);
  EXPECT_EQ(s.x_max_on, 1);
  EXPECT_EQ(s.y_max_on, 0);
  // A limit that was never switched on holds the edge of the work, here origin_y.
  EXPECT_DOUBLE_EQ(s.y_min, -10);
}

TEST_F(DlgEditTest, XyzCutScrollBarsStayInsideAndRefuseToEnlarge) {
  dlg_test_run(216, [&](PlatWindow d) {
    plat_dlg_user_click(d, 1257);  // XMIN on, at the work's first X
    // XMIN stands on the first node, so a step down would leave the work. It is refused with a
    // message, and the step up that follows moves one pitch, from 0 to 0.5.
    plat_send_message(d, PLAT_WM_VSCROLL, DLG_SB_LINEDOWN, 1251);
    ASSERT_EQ(headless_record.message_boxes.size(), 1u);
    EXPECT_EQ(headless_record.message_boxes[0].text, "大きくすることは出来ません");
    EXPECT_EQ(headless_record.message_boxes[0].caption, "MILVEX2000");
    plat_send_message(d, PLAT_WM_VSCROLL, DLG_SB_LINEUP, 1251);
    EXPECT_EQ(plat_get_dlg_item_text(d, 1015), "    0.500");
    plat_dlg_user_click(d, 1255);  // XMAX on, at the last X: growing is refused
    plat_send_message(d, PLAT_WM_VSCROLL, DLG_SB_LINEUP, 1253);
    EXPECT_EQ(headless_record.message_boxes.size(), 2u);
    // Inward is down for a maximum: one pitch from 50 gives 49.5, with no further message.
    plat_send_message(d, PLAT_WM_VSCROLL, DLG_SB_LINEDOWN, 1253);
    EXPECT_EQ(plat_get_dlg_item_text(d, 1016), "   49.500");
    plat_dlg_user_click(d, 1255);  // off again: back to the last X, disabled
    EXPECT_EQ(plat_get_dlg_item_text(d, 1016), "    50.00000");
    EXPECT_FALSE(plat_is_dlg_item_enabled(d, 1253));
    dlg_test_cancel(d);
  });
  EXPECT_EQ(headless_record.message_boxes.size(), 2u);
  app_state.english_ui = 1;
  dlg_test_run(216, [&](PlatWindow d) {
    plat_dlg_user_click(d, 1258);
    // This limit is also switched on at the edge of the work, so the step down is refused, now
    // with the English text.
    plat_send_message(d, PLAT_WM_VSCROLL, DLG_SB_LINEDOWN, 1252);
    dlg_test_cancel(d);
  });
  EXPECT_EQ(headless_record.message_boxes.back().text, "It cannot enlarge.");
}

}  // namespace
