// Check marks follow the switches; the run greying comes and goes with a
// paused run; the work entries follow the work.
#include <vector>

#include "app/run/run.h"
#include "platform/headless/headless.h"
#include "tests/app/run/menu_test_util.h"

namespace {

using MenuChecks = MenuFixture;

// Which of the ids carry a check mark.
std::vector<int> marked(const MenuFixture& f, std::initializer_list<int> ids) {
  // The result follows the order of the ids passed in, not the menu's order, so expected lists
  // must use that order too.
  std::vector<int> out;
  for (int id : ids) {
    if (plat_get_menu_state(f.menu, static_cast<uint32_t>(id), 0) & PLAT_MF_CHECKED) out.push_back(id);
  }
  return out;
}

// Compares the whole group and not just the wanted entry, so a mark left over from an earlier case
// fails as well. The menu and run_state are kept between cases: going from "stop 0" to "stop 3"
// must clear CMD_STOP_NONE and set CMD_STOP_SINGLE.
TEST_F(MenuChecks, ModeGroupsCheckExactlyOneEntry) {
  struct Case {
    const char* name;
    // Points into run_state, which lets one loop drive the different switches.
    int* field;
    int value;
    // A copied initializer_list shares its elements with the list it came from, so the named lists
    // below have to outlive the cases.
    std::initializer_list<int> group;
    std::vector<int> expected;
  };
  RunState& r = run_state;
  const std::initializer_list<int> stop = {CMD_STOP_NONE, CMD_STOP_M00, CMD_STOP_M01, CMD_STOP_SINGLE, CMD_STOP_DEFINED};
  const std::initializer_list<int> arbor = {CMD_ARBOR_CHECK_IGNORE, CMD_ARBOR_CHECK_COMPUTE, CMD_ARBOR_CHECK_FORCE,
                                            CMD_ARBOR_CHECK_STOP, CMD_ARBOR_CHECK_PAUSE};
  const std::initializer_list<int> length = {CMD_LENGTH_CHECK_OFF, CMD_LENGTH_CHECK_COMPUTE, CMD_LENGTH_CHECK_STOP,
                                             CMD_LENGTH_CHECK_PAUSE};
  const std::initializer_list<int> tip = {CMD_TIP_CHECK_OFF, CMD_TIP_CHECK_COMPUTE, CMD_TIP_CHECK_STOP,
                                          CMD_TIP_CHECK_PAUSE};
  const std::initializer_list<int> rapid = {CMD_RAPID_CHECK_OFF, CMD_RAPID_CHECK_STOP, CMD_RAPID_CHECK_PAUSE};
  // Some values lie outside the usual range on purpose: arbor 9, length 7 and tip -1 all end on
  // the pause entry, which acts as the fallback of those groups.
  Case cases[] = {
      {"stop 0", &r.stop_mode, 0, stop, {CMD_STOP_NONE}},
      {"stop 3", &r.stop_mode, 3, stop, {CMD_STOP_SINGLE}},
      {"stop 4", &r.stop_mode, 4, stop, {CMD_STOP_DEFINED}},
      {"rapid 2", &r.rapid_check, 2, rapid, {CMD_RAPID_CHECK_PAUSE}},
      {"arbor 1", &r.arbor_check, 1, arbor, {CMD_ARBOR_CHECK_COMPUTE}},
      {"arbor 2", &r.arbor_check, 2, arbor, {CMD_ARBOR_CHECK_FORCE}},
      {"arbor 9", &r.arbor_check, 9, arbor, {CMD_ARBOR_CHECK_PAUSE}},
      {"length 2", &r.length_check, 2, length, {CMD_LENGTH_CHECK_STOP}},
      {"length 7", &r.length_check, 7, length, {CMD_LENGTH_CHECK_PAUSE}},
      {"tip 1", &r.tip_check, 1, tip, {CMD_TIP_CHECK_COMPUTE}},
      {"tip -1", &r.tip_check, -1, tip, {CMD_TIP_CHECK_PAUSE}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    *c.field = c.value;
    app_update_menu_checks(menu);
    EXPECT_EQ(marked(*this, c.group), c.expected);
  }
}

// Unlike the arbor, length and tip groups, the rapid group has no fallback. The first update, with
// 1, puts the mark on CMD_RAPID_CHECK_STOP; the second, with 3, matches no entry and must leave
// that mark where it was.
TEST_F(MenuChecks, UnreachableRapidModeLeavesTheMarksAlone) {
  run_state.rapid_check = 1;
  app_update_menu_checks(menu);
  run_state.rapid_check = 3;
  app_update_menu_checks(menu);
  EXPECT_EQ(marked(*this, {CMD_RAPID_CHECK_OFF, CMD_RAPID_CHECK_STOP, CMD_RAPID_CHECK_PAUSE}),
            std::vector<int>{CMD_RAPID_CHECK_STOP});
}

TEST_F(MenuChecks, SwitchesAndLevels) {
  app_state.sound_on = 1;
  display_options.boundary_box = 0;
  display_options.path_while_cutting = 1;
  display_options.mesh_mode = 1;
  color_set.colour_mode = 1;
  model_file_settings.save_level = 3;
  // The keep level is made up of two switches: no backup with lines kept, 0 and 1, gives
  // CMD_KEEP_LEVEL_3.
  work_layers.keep_backup = 0;
  work_layers.keep_lines = 1;
  difference_settings.always = 1;
  app_update_menu_checks(menu);
  EXPECT_TRUE(checked(CMD_TOGGLE_SOUND));
  EXPECT_FALSE(checked(CMD_TOGGLE_BOUNDING_BOX));
  EXPECT_TRUE(checked(CMD_TOGGLE_PATH_CUTTING));
  EXPECT_TRUE(checked(CMD_TOGGLE_MESH));
  EXPECT_TRUE(checked(CMD_COLOUR_BY_DIRECTION));
  EXPECT_FALSE(checked(CMD_COLOUR_BY_PEN));
  // The colour modes are grey while the mesh is shown.
  EXPECT_TRUE(grey(CMD_COLOUR_BY_PEN));
  EXPECT_TRUE(grey(CMD_COLOUR_BY_DIRECTION));
  EXPECT_EQ(marked(*this, {CMD_SAVE_LEVEL_1, CMD_SAVE_LEVEL_2, CMD_SAVE_LEVEL_3}), std::vector<int>{CMD_SAVE_LEVEL_3});
  EXPECT_EQ(marked(*this, {CMD_KEEP_LEVEL_1, CMD_KEEP_LEVEL_2, CMD_KEEP_LEVEL_3, CMD_KEEP_LEVEL_4}),
            std::vector<int>{CMD_KEEP_LEVEL_3});
  EXPECT_TRUE(checked(CMD_DIFFERENCE_ALWAYS));
  EXPECT_FALSE(checked(CMD_DIFFERENCE_TEMPORARY));

  // Only the mesh switch changes here, so the colour entry must come back through the same update
  // call that greyed it.
  display_options.mesh_mode = 0;
  app_update_menu_checks(menu);
  EXPECT_FALSE(grey(CMD_COLOUR_BY_PEN));
}

// The flag is an output of the menu update, so it has to be read after the call and not right
// after a check level changes.
TEST_F(MenuChecks, AnyCheckPausesFollowsThePauseLevels) {
  app_update_menu_checks(menu);
  EXPECT_EQ(run_state.any_check_pauses, 0);
  run_state.spindle_check = SPINDLE_PAUSE_LOG;
  app_update_menu_checks(menu);
  EXPECT_EQ(run_state.any_check_pauses, 1);
  // Back to 0, so that length_check is the only one of the two left at a pause level.
  run_state.spindle_check = 0;
  run_state.length_check = LENGTH_PAUSE_LOG;
  app_update_menu_checks(menu);
  EXPECT_EQ(run_state.any_check_pauses, 1);
}

TEST_F(MenuChecks, KeepLevelDropDownGreyOnceAWorkExists) {
  app_update_menu_checks(menu);
  // Asked by position within the options menu, because a drop-down is not looked up by a command
  // id.
  EXPECT_FALSE(grey_at(sub(MENU_OPTIONS), MENU_OPTIONS_KEEP_LEVEL));
  // Stands for a state other than WORK_NONE; the test needs no real work data.
  work_grid.state = WORK_NONE + 1;
  app_update_menu_checks(menu);
  EXPECT_TRUE(grey_at(sub(MENU_OPTIONS), MENU_OPTIONS_KEEP_LEVEL));
  work_grid.state = WORK_NONE;
}

TEST_F(MenuChecks, WorkEntriesFollowModeBackupAndReference) {
  work_grid.state = WORK_BLOCK;
  // Greyed by hand first, so that an entry found enabled later was enabled by
  // app_enable_work_menus and not by the menu template.
  for (int id : {CMD_WORK_STRIP_PEN, CMD_REMOVED_VOLUME, CMD_WORK_DIFFERENCE_PAINT, CMD_WORK_SAVE}) {
    plat_enable_menu_item(menu, static_cast<uint32_t>(id), PLAT_MF_GRAYED);
  }
  color_set.colour_mode = 1;
  work_layers.keep_backup = 0;
  app_enable_work_menus(menu);
  EXPECT_FALSE(grey(CMD_WORK_SAVE));
  EXPECT_TRUE(grey(CMD_WORK_STRIP_PEN));
  EXPECT_TRUE(grey(CMD_REMOVED_VOLUME));
  EXPECT_TRUE(grey(CMD_WORK_DIFFERENCE_PAINT));
  // Mode, backup and reference are changed together. The test shows that the three entries open
  // when all are met, not which condition governs which entry.
  color_set.colour_mode = 0;
  work_layers.keep_backup = 1;
  app_state.reference_path = "/tmp/ref.stl";
  app_enable_work_menus(menu);
  EXPECT_FALSE(grey(CMD_WORK_STRIP_PEN));
  EXPECT_FALSE(grey(CMD_REMOVED_VOLUME));
  EXPECT_FALSE(grey(CMD_WORK_DIFFERENCE_PAINT));
  work_grid.state = WORK_NONE;
}

// The fixture leaves the state at WORK_NONE. A reference path alone must not open the difference
// entry, nor any other entry in the list.
TEST_F(MenuChecks, WorkEntriesStayGreyWithoutAWork) {
  app_state.reference_path = "/tmp/ref.stl";
  app_enable_work_menus(menu);
  for (int id : {CMD_WORK_SAVE, CMD_WORK_OFFSET, CMD_PRINT, CMD_SAVE_IMAGE, CMD_EXPORT_STROKES, CMD_WORK_STRIP_PEN,
                 CMD_REMOVED_VOLUME, CMD_WORK_DIFFERENCE_PAINT}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(grey(id));
  }
}

TEST_F(MenuChecks, RunGreyingAndItsRestore) {
  // With a work present, the work entries are enabled before the run, so grey ones afterwards are
  // due to the run greying.
  work_grid.state = WORK_NONE + 1;
  app_enable_work_menus(menu);
  for (int id : {CMD_OPEN_EDITOR, CMD_RUN_REAL}) plat_enable_menu_item(menu, id, PLAT_MF_ENABLED);  // a program is chosen
  PlatWindowDesc desc;
  desc.proc = plat_def_window_proc;
  desc.menu = menu;
  const PlatWindow window = plat_create_window(desc);
  // Taken after the window is created, so that only changes made by the two calls under test are
  // counted. One for the greying and one for the restore give the + 2 below.
  const int bar_changes = headless_record.menu_bar_changes;
  app_disable_menus_for_run(window, menu);
  for (int id : {CMD_NC_SELECT, CMD_NC_SELECT_FIT_WORK, CMD_REPORT, CMD_WORK_LOAD, CMD_WORK_LOAD_TILTED,
                 CMD_WORK_LOAD_REVERSED, CMD_WORK_DEFINE_POINTS, CMD_WORK_MERGE, CMD_WORK_ROTATE_MIRROR,
                 CMD_WORK_MOVE, CMD_WORK_OFFSET, CMD_WORK_XYZ_CUT, CMD_D_OFFSETS}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(grey(id));
  }
  EXPECT_TRUE(grey_at(menu, MENU_DEFINITION_FILES));
  // These must stay usable during a run, so the greying has to be selective and not cover the
  // whole menu.
  for (int id : {CMD_OPEN_EDITOR, CMD_EXIT, CMD_WORK_SAVE, CMD_WORK_THIN, CMD_RUN_REAL, CMD_TOGGLE_SOUND}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(grey(id));
  }
  app_enable_menus_after_run(window, menu);
  for (int id : {CMD_NC_SELECT, CMD_REPORT, CMD_WORK_LOAD, CMD_WORK_MERGE, CMD_WORK_XYZ_CUT, CMD_D_OFFSETS}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(grey(id));
  }
  EXPECT_FALSE(grey_at(menu, MENU_DEFINITION_FILES));
  EXPECT_EQ(headless_record.menu_bar_changes, bar_changes + 2);
  work_grid.state = WORK_NONE;
}

// The restore looks at the work state and does not simply enable what was greyed: loading comes
// back, while merge and offset need a work and stay grey. Both calls are made with 0 in place of a
// window.
TEST_F(MenuChecks, RestoreAfterRunKeepsWholeWorkEditsGreyWithoutAWork) {
  app_disable_menus_for_run(0, menu);
  app_enable_menus_after_run(0, menu);
  EXPECT_FALSE(grey(CMD_WORK_LOAD));
  EXPECT_TRUE(grey(CMD_WORK_MERGE));
  EXPECT_TRUE(grey(CMD_WORK_OFFSET));
}

// Walks one menu through idle, running, paused and idle again. A run mode of RUN_REAL is not
// enough to grey the entry; it turns grey once paused is set and app_run_inside is back to 0. The
// last sync must undo the greying and clear app_menus_greyed_for_run.
TEST_F(MenuChecks, GreyingFollowsAPausedRun) {
  app_sync_run_menus(0, menu);
  EXPECT_FALSE(grey(CMD_NC_SELECT));
  run_state.run_mode = RUN_REAL;
  app_run_inside = 1;  // running: the handler is on the stack
  app_sync_run_menus(0, menu);
  EXPECT_FALSE(grey(CMD_NC_SELECT));
  run_state.paused = 1;
  app_run_inside = 0;  // paused: back in the message loop
  app_sync_run_menus(0, menu);
  EXPECT_TRUE(grey(CMD_NC_SELECT));
  run_state.paused = 0;
  run_state.run_mode = RUN_IDLE;
  app_sync_run_menus(0, menu);
  EXPECT_FALSE(grey(CMD_NC_SELECT));
  EXPECT_EQ(app_menus_greyed_for_run, 0);
}

TEST_F(MenuChecks, MapfileSynchronisationDoesNotGreyAtAPause) {
  // The run mode and pause flag match those that grey the entry in GreyingFollowsAPausedRun, so
  // the synchronisation mode makes the difference.
  sync_settings.mode = SYNC_MAPFILE;
  run_state.run_mode = RUN_REAL;
  run_state.paused = 1;
  app_sync_run_menus(0, menu);
  EXPECT_FALSE(grey(CMD_NC_SELECT));
  sync_settings.mode = SYNC_NONE;
}

}  // namespace
