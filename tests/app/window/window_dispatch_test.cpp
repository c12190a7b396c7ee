// The main window's dispatch: option commands change their fields and the
// marks, keys post their commands, drops send theirs in the pass order, and
// the side-panel stop cells switch the stop mode.
#include <vector>

#include "app/panes/mouse.h"
#include "app/commands/options_cmd.h"
#include "files/basic_model.h"
#include "app/window/window.h"
#include "config/scan.h"
#include "platform/drop.h"
#include "tests/app/run/menu_test_util.h"

namespace {

// A window that records the commands sent to it, with the drop flags seen.
struct Sent {
  // The low word of the WM_COMMAND wparam. The two flags below are copies taken as the command
  // arrived, because the globals they come from change before a test can look at them.
  int command;
  int preselected;
  int dropped;
};
// Global because the window procedure is a plain function with no access to the fixture. SetUp
// clears it, so a test sees its own commands alone.
std::vector<Sent> sent;

// Catches commands sent straight to the window. Posted commands stay in the queue, as posted()
// removes them without dispatching, so the two lists never mix.
intptr_t recording_proc(PlatWindow w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == PLAT_WM_COMMAND) {
    // The flags must be copied before the preselection is cleared below; the other way round,
    // every entry would show 0.
    sent.push_back({plat_loword(wp), app_state.file_preselected, app_state.work_dropped});
    // With the flag back at 0 here, a 1 seen by the next command proves that the drop code set it
    // again for that command.
    app_state.file_preselected = 0;  // the command consumes the preselection
    return 0;
  }
  return plat_def_window_proc(w, m, wp, lp);
}

class WindowDispatch : public MenuFixture {
 protected:
  // The base setup comes first because the menu given to the window below is the base class's. The
  // globals are reset here so that no flag or path from an earlier test reaches the next one.
  void SetUp() override {
    MenuFixture::SetUp();
    sent.clear();
    definition_files = DefinitionFiles{};
    redraw_flags = RedrawFlags{};
    mouse_mode = MOUSE_ROTATE;
    PlatWindowDesc desc;
    desc.proc = recording_proc;
    desc.menu = menu;
    window = plat_create_window(desc);
    app_state.main_menu = menu;
    app_state.main_window = window;
    app_state.automatic_mode = 1;  // no drawing into the view
  }
  // The commands posted since the last call, in order.
  std::vector<int> posted() {
    // Peeking with true takes the message off the queue, so a second call returns only what was
    // posted in between. Messages that are not commands are removed as well and dropped.
    std::vector<int> out;
    PlatMessage m;
    while (plat_peek_message(&m, true)) {
      if (m.message == PLAT_WM_COMMAND) out.push_back(plat_loword(m.wparam));
    }
    return out;
  }
  PlatWindow window = 0;
};

using Ids = std::vector<int>;

// Sends each command twice: the first must flip the field and its menu mark, the second must bring
// both back. That also leaves the field as it was for whatever follows.
TEST_F(WindowDispatch, OptionCommandsToggleTheirFieldsAndMarks) {
  DisplayOptions& d = display_options;
  struct Case {
    int command;
    int* field;
  } cases[] = {
      {CMD_TOGGLE_BOUNDING_BOX, &d.boundary_box},         {CMD_TOGGLE_PATH_CUTTING, &d.path_while_cutting},
      {CMD_TOGGLE_PATH_RESULT, &d.path_in_result},        {CMD_TOGGLE_PATH_POINTS, &d.construction_points},
      {CMD_TOGGLE_AXES, &d.basic_axis},                   {CMD_TOGGLE_MESH, &d.mesh_mode},
      {CMD_TOGGLE_DISPLAY_OPTIMISATION, &d.optimize_drawing}, {CMD_TOGGLE_PROGRESS, &app_state.progress_on},
      {CMD_TOGGLE_COMMAND_BAR, &app_state.command_bar_shown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The start value is read, not assumed, so a field may begin either on or off. The check 1 -
    // before needs exactly 0 or 1: 0 becomes 1, 1 becomes 0.
    const int before = *c.field;
    // A result of 1 means the command was handled; an unknown number gives 0, as a later test
    // shows.
    ASSERT_EQ(app_on_command(window, c.command, 0), 1);
    EXPECT_EQ(*c.field, 1 - before);
    EXPECT_EQ(checked(c.command), *c.field != 0);
    app_on_command(window, c.command, 0);
    EXPECT_EQ(*c.field, before);
    EXPECT_EQ(checked(c.command), before != 0);
  }
}

// Unlike the toggles, these commands store a fixed value whatever was there. Two fields appear
// twice, so a case also has to overwrite an earlier one: stop_mode goes to 3 and then 0,
// arbor_check to 2 and then 1.
TEST_F(WindowDispatch, ModeCommandsSetTheirValues) {
  RunState& r = run_state;
  struct Case {
    int command;
    int* field;
    int value;
  } cases[] = {
      {CMD_STOP_SINGLE, &r.stop_mode, 3},          {CMD_STOP_NONE, &r.stop_mode, 0},
      {CMD_RAPID_CHECK_PAUSE, &r.rapid_check, 2},  {CMD_ARBOR_CHECK_FORCE, &r.arbor_check, 2},
      {CMD_ARBOR_CHECK_COMPUTE, &r.arbor_check, 1}, {CMD_LENGTH_CHECK_PAUSE, &r.length_check, 3},
      {CMD_TIP_CHECK_STOP, &r.tip_check, 2},       {CMD_SAVE_LEVEL_2, &model_file_settings.save_level, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    app_on_command(window, c.command, 0);
    EXPECT_EQ(*c.field, c.value);
    EXPECT_TRUE(checked(c.command));
  }
  // No later case touches these two fields, so rapid_check is still 2 and length_check still 3
  // when the loop ends.
  EXPECT_EQ(r.any_check_pauses, 1);  // rapid and length checks at their pause level
}

// The level picks which extra layers are kept: 1 keeps backup and lines, 2 the backup, 3 the
// lines, 4 neither. Probe mode survives where the lines are kept, at levels 1 and 3, and falls
// back to rotating at 2 and 4.
TEST_F(WindowDispatch, KeepLevelsSetTheLayersAndLeaveProbing) {
  struct Case {
    int command;
    int backup, lines;
    int mouse_after;
  } cases[] = {
      {CMD_KEEP_LEVEL_2, 1, 0, MOUSE_ROTATE},
      {CMD_KEEP_LEVEL_3, 0, 1, MOUSE_PROBE},
      {CMD_KEEP_LEVEL_4, 0, 0, MOUSE_ROTATE},
      {CMD_KEEP_LEVEL_1, 1, 1, MOUSE_PROBE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Set again for every case because levels 2 and 4 leave rotate mode behind. Without this,
    // level 3 would start from rotate and could not show that probing stays.
    mouse_mode = MOUSE_PROBE;
    app_on_command(window, c.command, 0);
    EXPECT_EQ(work_layers.keep_backup, c.backup);
    EXPECT_EQ(work_layers.keep_lines, c.lines);
    EXPECT_TRUE(grey(CMD_REMOVED_VOLUME));  // the levels change only without a work, and it needs one
    EXPECT_EQ(mouse_mode, c.mouse_after);
    EXPECT_TRUE(checked(c.command));
  }
}

TEST_F(WindowDispatch, ColourModeChangesOnlyOnAChange) {
  work_grid.state = WORK_BLOCK;  // the strip-pen entry exists only with a work
  app_on_command(window, CMD_COLOUR_BY_DIRECTION, 0);
  EXPECT_EQ(color_set.colour_mode, 1);
  EXPECT_TRUE(checked(CMD_COLOUR_BY_DIRECTION));
  EXPECT_TRUE(grey(CMD_WORK_STRIP_PEN));  // no pen colours to strip in cut-direction mode
  app_on_command(window, CMD_COLOUR_BY_PEN, 0);
  EXPECT_EQ(color_set.colour_mode, 0);
  EXPECT_FALSE(grey(CMD_WORK_STRIP_PEN));
  // The work state is a global, so it is put back to keep the pretended block out of later tests.
  work_grid.state = WORK_NONE;
}

// Choosing the permanent display asks for a render only when a difference side is on show. With
// app_difference_display at 0 just the setting changes; with 2 the render is requested and the 2
// is carried into difference_side.
TEST_F(WindowDispatch, DifferenceModeRendersOnlyWhenShowingAlways) {
  app_difference_display = 0;
  app_on_command(window, CMD_DIFFERENCE_ALWAYS, 0);
  EXPECT_EQ(difference_settings.always, 1);
  EXPECT_EQ(redraw_flags.full_render, 0);
  // Returns to the temporary setting so that the second permanent command starts from the same
  // mode as the first, with only the displayed side differing.
  app_on_command(window, CMD_DIFFERENCE_TEMPORARY, 0);
  app_difference_display = 2;
  app_on_command(window, CMD_DIFFERENCE_ALWAYS, 0);
  EXPECT_EQ(redraw_flags.full_render, 1);
  EXPECT_EQ(display_options.difference_display, 1);  // the paint handler draws the work-above side
  EXPECT_EQ(display_options.difference_side, 2);
  app_on_command(window, CMD_DIFFERENCE_TEMPORARY, 0);
  EXPECT_EQ(display_options.difference_display, 0);
  app_difference_display = 0;
}

// Replaces the modal runner with one that notes the dialog number and returns 0, so no dialog
// opens. The order of the numbers must match the order of the commands.
TEST_F(WindowDispatch, DialogCommandsAskTheirDialogs) {
  // Static so that the lambda can reach it without a capture. It outlives the test body, hence the
  // clear before use.
  static std::vector<int> asked;
  asked.clear();
  app_modal_dialog_runner = [](PlatWindow, int number) {
    asked.push_back(number);
    return 0;
  };
  for (int id : {CMD_RESIZE_SETTINGS, CMD_ZOOM_RATE, CMD_HAND_TOOL_PARAMS, CMD_STARTUP_STATE, CMD_BLOCK_SKIP,
                 CMD_PITCH_SETTINGS, CMD_CONTROL_POINT, CMD_D_OFFSETS, CMD_H_OFFSETS, CMD_WORK_COORDINATES,
                 CMD_DISCOLOUR_REGION, CMD_COLOURS, CMD_ABOUT}) {
    // The result is 1 although the runner returned 0: it tells that the command was handled, not
    // how the dialog ended.
    EXPECT_EQ(app_on_command(window, id, 0), 1);
  }
  app_modal_dialog_runner = nullptr;
  // The D and H tables share dialog 234, so the numbers alone cannot tell them apart;
  // app_offset_table_kind does.
  EXPECT_EQ(asked, (Ids{127, 162, 137, 207, 236, 139, 155, 234, 234, 263, 217, 218, 103}));
  EXPECT_EQ(app_offset_table_kind, 1);  // the last table asked for was H
}

TEST_F(WindowDispatch, PitchIsTakenAtOnceOnlyWithoutAWork) {
  app_modal_dialog_runner = [](PlatWindow, int) { return 1; };
  pitch_settings.edit_pitch = 0.5;
  // Stands for a state other than WORK_NONE; no block is built for it.
  work_grid.state = WORK_NONE + 1;
  work_grid.pitch = 1.0;
  // Selects the English wording that the exact text comparison below relies on.
  app_state.english_ui = 1;
  app_on_command(window, CMD_PITCH_SETTINGS, 0);
  EXPECT_EQ(work_grid.pitch, 1.0);
  // Must be an ASSERT, since the next line indexes the first box and would read past an empty
  // list.
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].text, "Work pitch is reflected, When redefining work.");
  work_grid.state = WORK_NONE;
  app_modal_dialog_runner = nullptr;
}

TEST_F(WindowDispatch, UnknownCommandsGoToTheDefaultHandling) {
  EXPECT_EQ(app_on_command(window, 40000, 0), 0);
}

// Choosing the watch mode sets its flag in both work_grid and mouse_state and throws away the
// points picked so far, here 3 down to 0.
TEST_F(WindowDispatch, MousePopupSelectsTheMode) {
  point_list.count = 3;
  app_on_command(window, CMD_MOUSE_WATCH_AT_HEIGHT, 0);
  EXPECT_EQ(mouse_mode, MOUSE_WATCH_AT_HEIGHT);
  EXPECT_EQ(work_grid.watch_at_height, 1);
  EXPECT_EQ(mouse_state.watch_at_height, 1);
  EXPECT_EQ(point_list.count, 0);
  app_on_command(window, CMD_MOUSE_LIGHT, 0);
  EXPECT_EQ(mouse_mode, MOUSE_LIGHT);
}

// Keys post commands instead of running them, so the queue is read after each key. An empty
// expected list means that the key must post nothing in that state.
TEST_F(WindowDispatch, KeysPostTheirCommands) {
  struct Case {
    int key;
    int nc_selected;
    Ids expected;
  } cases[] = {
      {PLAT_VK_F1 + 4, 1, {CMD_RUN_SHOW_RESULT}},
      {PLAT_VK_F1 + 4, 0, {}},  // no NC program: nothing
      {PLAT_VK_F1 + 5, 1, {CMD_RUN_TOOL_TIP_PATH}},
      {PLAT_VK_F1 + 6, 1, {CMD_FAST_RUN_SHOW_RESULT}},
      {PLAT_VK_F1 + 7, 1, {}},  // no simulation plug-in loaded
      {'E', 0, {CMD_OPEN_EDITOR}},
      {'Y', 0, {CMD_COLOUR_BY_DIRECTION}},
      {'N', 0, {CMD_TOGGLE_DISPLAY_OPTIMISATION}},
      {'H', 0, {CMD_TOGGLE_MESH}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    app_state.nc_selected = c.nc_selected;
    app_on_key_down(window, c.key);
    EXPECT_EQ(posted(), c.expected);
  }
  // In mesh mode Y posts nothing, while in the table above it posted the colour command.
  display_options.mesh_mode = 1;
  app_on_key_down(window, 'Y');
  EXPECT_EQ(posted(), Ids{});
  // Mesh mode is still on here; with optimize_dots at 1.0 as well, N posts nothing.
  display_options.optimize_dots = 1.0f;
  app_on_key_down(window, 'N');
  EXPECT_EQ(posted(), Ids{});
}

TEST_F(WindowDispatch, KeysDropAPendingRenderAndToggleTheTool) {
  redraw_flags.full_render = 1;
  app_on_key_down(window, 'E');
  EXPECT_EQ(redraw_flags.full_render, 0);
  // Called only to take the command posted by E off the queue; the result is not needed.
  posted();
  // T asks for the render again: the tool figure appears or goes.
  const int before = display_options.tool_display;
  // The flag was 0 after E, so the 1 checked next must come from T itself.
  app_on_key_down(window, 'T');
  EXPECT_EQ(redraw_flags.full_render, 1);
  EXPECT_EQ(display_options.tool_display, 1 - before);
  EXPECT_EQ(checked(CMD_TOGGLE_TOOL_DISPLAY), display_options.tool_display != 0);
  app_on_key_down(window, PLAT_VK_CONTROL);
  EXPECT_EQ(view_state.ctrl_key_down, 1);
  app_on_key_up(window, PLAT_VK_CONTROL);
  EXPECT_EQ(view_state.ctrl_key_down, 0);
}

// Five names give four commands: controller file, tool file, work, then NC program, whatever their
// order in the list. The second .nc is passed over, and the upper-case .TTL is recognised too.
TEST_F(WindowDispatch, DropsRunTheirPassesInOrder) {
  PlatDropFiles drop;
  drop.names = {"/d/a.nc", "/d/tools.TTL", "/d/b.nc", "/d/x.ctl", "/d/w.dmf"};
  app_on_drop_files(window, &drop);
  // Guards the indexing below, which needs four entries.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].command, CMD_SELECT_CTL);
  EXPECT_EQ(sent[1].command, CMD_SELECT_TTL);
  EXPECT_EQ(sent[2].command, CMD_WORK_LOAD);
  EXPECT_EQ(sent[3].command, CMD_NC_SELECT);
  for (const Sent& s : sent) EXPECT_EQ(s.preselected, 1);
  EXPECT_EQ(sent[3].dropped, 1);  // the NC selection does not fit a new work
  EXPECT_EQ(definition_files.ctl.path, "/d/x.ctl");
  EXPECT_EQ(definition_files.ttl.path, "/d/tools.TTL");
  EXPECT_EQ(app_state.work_path, "/d/w.dmf");
  EXPECT_EQ(app_state.nc_path, "/d/a.nc");  // the first of two programs
  // The mark that a work came with the drop lasts only for the drop: it was 1 during the NC
  // selection and is 0 again on return.
  EXPECT_EQ(app_state.work_dropped, 0);
}

// The same file is dropped twice with Ctrl held: without a work nothing is sent, with one it
// becomes the reference shape.
TEST_F(WindowDispatch, CtrlDroppedStlIsTheReferenceOnlyWithAWork) {
  PlatDropFiles drop;
  drop.names = {"/d/ref.stl"};
  // The simulated key state is global, so it is released at the end, or later drops would count as
  // Ctrl drops.
  plat_set_key_state(PLAT_VK_CONTROL, true);
  app_on_drop_files(window, &drop);
  EXPECT_TRUE(sent.empty());
  work_grid.state = WORK_NONE + 1;
  app_on_drop_files(window, &drop);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].command, CMD_REFERENCE_SHAPE);
  EXPECT_EQ(app_state.reference_path, "/d/ref.stl");
  plat_set_key_state(PLAT_VK_CONTROL, false);
  work_grid.state = WORK_NONE;
}

// The expected pairs show the rule: clicking the cell of the mode in force goes to mode 1, and
// clicking another cell goes to that cell's mode. So the none cell turns 1 into 0 and 0 into 1,
// and the define cell turns 4 into 1.
TEST_F(WindowDispatch, StopCellsSwitchWithM00) {
  // The cell rectangles must be laid out before a click position can be taken from them.
  view_init_panel_layout();
  const PanelLayout& p = panel_layout;
  struct Case {
    const PanelRect* cell;
    int before, after;
  } cases[] = {
      {&p.none, 1, 0}, {&p.none, 0, 1}, {&p.m01, 1, 2}, {&p.m01, 2, 1},
      {&p.single, 4, 3}, {&p.define, 4, 1},
  };
  for (const Case& c : cases) {
    run_state.stop_mode = c.before;
    EXPECT_TRUE(app_on_panel_click(window, c.cell->left + 1, c.cell->top + 1));
    EXPECT_EQ(run_state.stop_mode, c.after);
    // The stop commands are numbered in mode order from CMD_STOP_NONE, so mode 3 is posted as
    // CMD_STOP_NONE + 3. The mode itself has already changed when the click returns.
    EXPECT_EQ(posted(), Ids{CMD_STOP_NONE + c.after});
  }
}

// These cells only post, so one click must leave exactly one command in the queue; the dialogs
// behind them do not run here.
TEST_F(WindowDispatch, PanelCellsPostTheirCommands) {
  view_init_panel_layout();
  const PanelLayout& p = panel_layout;
  struct Case {
    const PanelRect* cell;
    int command;
  } cases[] = {
      {&p.control_point, CMD_CONTROL_POINT}, {&p.d_code, CMD_D_OFFSETS}, {&p.h_code, CMD_H_OFFSETS},
      {&p.workpiece, CMD_WORK_COORDINATES}, {&p.work, CMD_WORK_DEFINE_POINTS}, {&p.pitch, CMD_PITCH_SETTINGS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_TRUE(app_on_panel_click(window, c.cell->left + 1, c.cell->top + 1));
    EXPECT_EQ(posted(), Ids{c.command});
  }
}

}  // namespace
