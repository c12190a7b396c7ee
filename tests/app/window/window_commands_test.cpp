// Commands and keys sent through the main window procedure: the mouse-mode
// popup, the two work definitions, the NC-communication switch, the keys that
// are swallowed during a zoom rectangle or a drag, another instance, the tool
// display and its swaps, the detailed render and the difference keys.
#include <string>
#include <vector>

#include "app/commands/cmd_view.h"
#include "app/commands/cmd_work.h"
#include "app/dialogs/dlg_options.h"
#include "app/panes/mouse.h"
#include "app/commands/options_cmd.h"
#include "app/plugins/plugin.h"
#include "app/run/run.h"
#include "app/window/window.h"
#include "config/controller.h"
#include "files/basic_model.h"
#include "files/dmf.h"
#include "nc/nc.h"
#include "platform/cursor.h"
#include "platform/headless/headless_file_dialog.h"
#include "platform/ini.h"
#include "tests/app/run/menu_test_util.h"
#include "tests/test_util.h"
#include "view/gdi.h"
#include "work/cut.h"

namespace {

// Gives each test a headless window with the real main window procedure and the menu. Commands and
// keys call the procedure directly and finish before returning, but whatever they post stays
// queued until the test pumps messages.
class WindowCommands : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // Done before the window exists, so its first messages already meet the default state.
    reset();
    PlatWindowDesc desc;
    desc.proc = app_main_window_proc;
    desc.menu = menu;
    window = plat_create_window(desc);
    app_state.main_menu = menu;
    app_state.main_window = window;
    // Tests that need painting or message boxes switch this off themselves.
    app_state.automatic_mode = 1;  // no drawing into the view
    app_destroy_done = 1;          // the window's destruction writes no settings
    view_create_gdi_resources();
  }
  void TearDown() override {
    // The runner is a global and would otherwise answer the dialogs of later tests.
    app_modal_dialog_runner = nullptr;
    view_delete_gdi_resources();
    work_free_grids();
    work_free_model_grid();
    reset();
    app_destroy_done = 0;
    MenuFixture::TearDown();
  }
  // Runs before and after each test, so state leaks in neither direction. It replaces the records
  // without freeing the grids, which is why TearDown frees those first.
  static void reset() {
    mouse_state = MouseState{};
    mouse_mode = MOUSE_ROTATE;
    work_grid = WorkGrid{};
    pitch_settings = PitchSettings{};
    // The node counts in the tests rest on this pitch: a side of 100 gives 100 / 0.5 + 1 = 201
    // nodes.
    pitch_settings.edit_pitch = 0.5;
    define_settings.new_control_point = CONTROL_BOX_TOP;
    define_settings.new_control_point_d = CONTROL_BOX_TOP;
    model_file_settings.placement = WorkPlacement{};
    controller_def = ControllerDef{};
    nc_modal_state = NcModalState{};
    work_placement = WorkPlacementState{};
    interference_record = InterferenceRecord{};
    redraw_flags = RedrawFlags{};
    basic_model = BasicModel{};
    display_options.difference_display = 0;
    display_options.difference_side = 1;
    app_difference_display = 0;
    difference_settings = DifferenceSettings{};
    point_list.count = 0;
    plugin_registry = PluginRegistry{};
    for (double& v : app_key_i_partner) v = 0;
    auto_resize_work = 0;  // a shown window is not fitted
  }
  intptr_t command(int id) { return app_main_window_proc(window, PLAT_WM_COMMAND, static_cast<uintptr_t>(id), 0); }
  void key(int k) { app_main_window_proc(window, PLAT_WM_KEYDOWN, static_cast<uintptr_t>(k), 0); }
  void key_up(int k) { app_main_window_proc(window, PLAT_WM_KEYUP, static_cast<uintptr_t>(k), 0); }
  // Dialog 148 or 275 answers OK after the callback set its values.
  static void answer_dialogs(int answer) {
    // Static because the lambda captures nothing; a later call therefore also changes the answer
    // of a runner already installed.
    static int stored;
    stored = answer;
    app_modal_dialog_runner = [](PlatWindow, int) { return stored; };
  }
  // Stands for the values typed into the dialog. The replaced dialog fills in nothing, so the box
  // has to be set before the define runs.
  static void box(double x0, double y0, double z0, double x1, double y1, double z1) {
    work_grid.box_min[0] = x0, work_grid.box_min[1] = y0, work_grid.box_min[2] = z0;
    work_grid.box_max[0] = x1, work_grid.box_max[1] = y1, work_grid.box_max[2] = z1;
  }
  // Makes a block of 20 by 10 by 10, which is 41 by 21 nodes at pitch 0.5. A failed ASSERT here
  // leaves just this helper, and the calling test goes on.
  void make_work() {
    box(0, 0, -10, 20, 10, 0);
    answer_dialogs(1);
    ASSERT_EQ(app_define_work_by_points(window), 1);
  }
  PlatWindow window = 0;
};

// The entries that need a work or a program are grey from the start; the
// commands, reached by a key or the command bar all the same, ask nothing,
// show nothing and write nothing.
TEST_F(WindowCommands, WithoutAWorkOrAProgramTheEntriesAreGreyAndTheCommandsSayNothing) {
  // Switched off so that the silence comes from the commands themselves and not from an unattended
  // run.
  app_state.automatic_mode = 0;
  headless_file_dialog_reset();
  const int need_work[] = {CMD_WORK_SAVE,        CMD_WORK_MERGE,     CMD_WORK_ROTATE_MIRROR, CMD_WORK_MOVE,
                           CMD_WORK_OFFSET,      CMD_WORK_XYZ_CUT,   CMD_WORK_THIN,          CMD_WORK_PAINT_ALL,
                           CMD_WORK_STRIP_PAINT, CMD_WORK_STRIP_PEN, CMD_WORK_EMPHASIS,      CMD_REMOVED_VOLUME,
                           CMD_REFERENCE_SHAPE,  CMD_WORK_DIFFERENCE_PAINT, CMD_PRINT,       CMD_SAVE_IMAGE,
                           CMD_EXPORT_STROKES};
  const int need_program[] = {CMD_REPORT,          CMD_OPEN_EDITOR,   CMD_RUN_REAL,          CMD_RUN_SKIP,
                              CMD_RUN_SHOW_RESULT, CMD_FAST_RUN_SKIP, CMD_FAST_RUN_SHOW_RESULT,
                              CMD_RUN_TOOL_TIP_PATH, CMD_RUN_PROGRAMMED_PATH, CMD_RUN_OPTIMISE};
  for (int id : need_work) EXPECT_TRUE(grey(id)) << id;
  for (int id : need_program) EXPECT_TRUE(grey(id)) << id;
  for (int id : {CMD_NC_SELECT, CMD_WORK_LOAD, CMD_WORK_DEFINE_POINTS, CMD_EXIT, CMD_TOGGLE_SOUND})
    EXPECT_FALSE(grey(id)) << id;
  // Switches that refresh the work entries leave them grey without a work.
  command(CMD_COLOUR_BY_DIRECTION);
  command(CMD_COLOUR_BY_PEN);
  command(CMD_KEEP_LEVEL_2);
  for (int id : need_work) EXPECT_TRUE(grey(id)) << id;
  // Every dialog would be answered with OK, so a command that did not check for a work would carry
  // on and be noticed.
  app_modal_dialog_runner = [](PlatWindow, int) { return 1; };
  for (int id : need_work) command(id);
  command(CMD_REPORT);
  for (int k : {'B', 'C'}) key(k);
  EXPECT_TRUE(headless_record.message_boxes.empty());
  EXPECT_TRUE(headless_file_dialogs.seen.empty());
  // A work enables them.
  make_work();
  // The same entries as before, now with a work: this shows that they were grey for want of one.
  for (int id : need_work) {
    if (id == CMD_WORK_DIFFERENCE_PAINT || id == CMD_WORK_STRIP_PEN) continue;  // a reference, the pen mode
    EXPECT_FALSE(grey(id)) << id;
  }
}

// The command bar is measured when it is made, so that shown (by its menu
// entry) it sits with that size at the main window's lower right corner.
TEST_F(WindowCommands, TheCommandBarHasItsSizeAtTheCorner) {
  app_state.automatic_mode = 0;
  app_state.command_bar = dlg_create_command_bar(window);
  ASSERT_NE(app_state.command_bar, 0u);
  // Taken before the bar is shown or moved, so it is the size measured at creation.
  const PlatRect made = plat_get_window_rect(app_state.command_bar);
  EXPECT_GT(made.right - made.left, 0);
  EXPECT_EQ(app_state.command_bar_size[0], made.right - made.left);
  EXPECT_EQ(app_state.command_bar_size[1], made.bottom - made.top);
  // Moves the main window away from where the bar was made, so the toggle has to place the bar
  // afresh.
  plat_move_window(window, 100, 50, 900, 700);
  command(CMD_TOGGLE_COMMAND_BAR);
  EXPECT_EQ(app_state.command_bar_shown, 1);
  EXPECT_TRUE(plat_is_window_visible(app_state.command_bar));
  const PlatRect w = plat_get_window_rect(window), bar = plat_get_window_rect(app_state.command_bar);
  EXPECT_EQ(bar.right - bar.left, app_state.command_bar_size[0]);
  EXPECT_EQ(bar.bottom - bar.top, app_state.command_bar_size[1]);
  // The bar's edge lies border_width inside the window's edge, shifted by frame_dx; the bottom
  // edge uses the same two values.
  EXPECT_EQ(bar.right, w.right - app_state.border_width + app_state.frame_dx);
  EXPECT_EQ(bar.bottom, w.bottom - app_state.border_width + app_state.frame_dx);
  // Destroyed and zeroed here because the fixture does not handle this window.
  plat_destroy_window(app_state.command_bar);
  app_state.command_bar = 0;
}

TEST_F(WindowCommands, MouseModeCommandsSetTheModeCursorAndPoints) {
  // The cursors are read from gdi_objects when the table is built, which works because SetUp has
  // already created them.
  struct Case {
    int command;
    int mode;
    PlatCursor cursor;
    bool ctrl;
    int points_after;
  } cases[] = {
      {CMD_MOUSE_WELD, MOUSE_WELDING, gdi_objects.cursor_welding, false, 0},
      {CMD_MOUSE_GRIND, MOUSE_GRINDER, gdi_objects.cursor_grinder, false, 0},
      {CMD_MOUSE_MEASURE, MOUSE_PICK, gdi_objects.cursor_pick, true, 4},  // Ctrl keeps the points
      {CMD_MOUSE_PROBE, MOUSE_PROBE, gdi_objects.cursor_probe, false, 0},
      {CMD_MOUSE_ROTATE, MOUSE_ROTATE, gdi_objects.cursor_rotate, false, 4},  // not a picking mode
      {CMD_MOUSE_LIGHT, MOUSE_LIGHT, gdi_objects.cursor_light, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Four points before each command, so that 0 afterwards means cleared and 4 means kept.
    point_list.count = 4;
    mouse_state.popup_closing = 1;
    plat_set_key_state(PLAT_VK_CONTROL, c.ctrl);
    EXPECT_EQ(command(c.command), 0);
    // Released at once, as the key state is global and would reach the next case.
    plat_set_key_state(PLAT_VK_CONTROL, false);
    EXPECT_EQ(mouse_mode, c.mode);
    EXPECT_EQ(mouse_state.popup_closing, 0);  // a choice ends the popup: the next click is not swallowed
    EXPECT_EQ(plat_get_cursor(), c.cursor);
    EXPECT_EQ(point_list.count, c.points_after);
  }
}

TEST_F(WindowCommands, WatchModesReachTheMouseRecordAndTheRunsCopy) {
  // The watch kind is held twice, in the mouse record and in the work grid for the run, and a
  // command has to change both.
  command(CMD_MOUSE_WATCH_ANY);
  EXPECT_EQ(mouse_state.watch_at_height, 0);
  EXPECT_EQ(work_grid.watch_at_height, 0);
  command(CMD_MOUSE_WATCH_AT_HEIGHT);
  EXPECT_EQ(mouse_state.watch_at_height, 1);
  EXPECT_EQ(work_grid.watch_at_height, 1);
  // The right button during a watch pick switches to the other watch.
  mouse_state.watch_pick = 1;
  app_main_window_proc(window, PLAT_WM_RBUTTONDOWN, 0, plat_make_lparam(500, 300));
  EXPECT_EQ(mouse_mode, MOUSE_WATCH_ANY);
  EXPECT_EQ(work_grid.watch_at_height, 0);
}

TEST_F(WindowCommands, DefineByTwoPointsMakesTheBlock) {
  TempDir dir;
  // The define writes its control point choice to this file, so it is pointed into the temporary
  // directory.
  app_state.ini_path = dir.path() + "milvex.ini";
  app_state.work_path = "/d/old.dmf";
  define_settings.new_control_point = CONTROL_SPECIFY;
  define_settings.specified_point[0] = 1, define_settings.specified_point[1] = 2,
  define_settings.specified_point[2] = 3;
  work_placement.work_offset[0] = 7;
  box(0, 0, -10, 100.2, 50, 0);
  answer_dialogs(1);
  command(CMD_WORK_DEFINE_POINTS);
  // 100.2 / 0.5 is 200.4, so 200 whole cells fit: 201 nodes, and the maximum X drops to 200 * 0.5
  // = 100.0. Y divides evenly into 100 cells and 101 nodes.
  EXPECT_EQ(work_grid.nx, 201);
  EXPECT_DOUBLE_EQ(work_grid.max_x, 100.0);
  EXPECT_EQ(work_grid.ny, 101);
  EXPECT_NE(work_grid.state, WORK_NONE);
  EXPECT_EQ(app_state.work_path, "");  // the work no longer comes from a file
  EXPECT_DOUBLE_EQ(run_state.control_point[2], 3);
  EXPECT_DOUBLE_EQ(app_key_i_partner[0], 1);
  EXPECT_DOUBLE_EQ(work_placement.work_offset[0], 0);  // the effective offset is reset
  // The default is empty, so an entry that was not written fails the comparison.
  EXPECT_EQ(plat_ini_get_string(app_state.ini_path, "Define", "NEW CONTROL POINT", ""), "SPECIFY");
  EXPECT_FALSE(grey(CMD_WORK_SAVE));
}

TEST_F(WindowCommands, DefineByTwoPointsRefusesAReversedBoxOrACancel) {
  app_state.english_ui = 1;
  // Equal limits count as reversed, as the first case shows with X from 0 to 0. In the second both
  // Y (-1 below 0) and Z (-20 below -10) are reversed, yet one message appears. The third box is
  // valid, so nothing but the cancel stops it.
  struct Case {
    double x1, y1, z1;
    int answer;
    const char* message;
  } cases[] = {
      {0, 50, 0, 1, "The maximum and the minimum of X value are reversed."},  // zero width
      {100, -1, -20, 1, "The maximum and the minimum of Y value are reversed."},  // Y is reported first
      {100, 50, 0, 0, nullptr},  // cancel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y1);
    // Clears the recorded message boxes, so the count below belongs to this case alone.
    headless_reset();
    box(0, 0, -10, c.x1, c.y1, c.z1);
    answer_dialogs(c.answer);
    command(CMD_WORK_DEFINE_POINTS);
    EXPECT_EQ(work_grid.state, WORK_NONE);
    if (c.message) {
      ASSERT_EQ(headless_record.message_boxes.size(), 1u);
      EXPECT_EQ(headless_record.message_boxes[0].text, c.message);
    } else {
      EXPECT_TRUE(headless_record.message_boxes.empty());
    }
  }
}

// A define that is refused leaves the work it found: its grid, pitch, box,
// origin and heights, and the move step that follows the pitch.
TEST_F(WindowCommands, ARefusedDefineLeavesTheWorkAsItWas) {
  app_state.english_ui = 1;
  // Makes the move step follow the pitch, so a refused pitch could spoil it as well.
  pitch_settings.auto_move_step = 1;
  box(0, 0, -30, 100, 80, 0);
  answer_dialogs(1);
  ASSERT_EQ(app_define_work_by_points(window), 1);
  // Marks one height and, below, the state: a grid that was allocated or filled again would lose
  // both.
  work_layers.z[7] = -2.5f;
  work_grid.state = WORK_CHANGED;
  // A copy of the record alone; the heights live in work_layers and are checked through the marked
  // node.
  const WorkGrid before = work_grid;
  const double step_before = pitch_settings.move_step;
  // A pitch of 1000 leaves no whole cell in a side of 100. At 0.001 there would be 100000 by 80000
  // cells. At 0.05 there are 2001 by 1601 nodes, about 3.2 million, which exceeds 1 MiB even at
  // one byte a node.
  struct Case {
    double pitch;
    double x1;  // the box's maximum X from the dialog
    const char* caption;
    int64_t memory_limit;  // bytes the grids may take; 0 the machine's
  } cases[] = {{1000, 100, "Work Size", 0},       // fewer than two cells
               {0.001, 100, "Work Size", 0},      // over the cell limit
               {0.05, 100, "Work Size", 1 << 20},  // over the memory the grids may take
               {0.5, -5, "MILVEX2000", 0}};       // a reversed box
  // Static so that the captureless runner can read the case.
  static Case current;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    headless_reset();
    current = c;
    work_set_grid_memory_limit(c.memory_limit);
    // Writes straight into the live grid and pitch, as the dialog does, so a refusal has to put
    // back values that have already been overwritten.
    app_modal_dialog_runner = [](PlatWindow, int) {
      work_grid.box_min[0] = 0, work_grid.box_max[0] = current.x1;
      work_grid.box_min[1] = 0, work_grid.box_max[1] = 80;
      pitch_settings.edit_pitch = current.pitch;
      return 1;
    };
    EXPECT_EQ(app_define_work_by_points(window), 0);
    // Lifted before the ASSERT below, which could leave the test with the limit still in force.
    work_set_grid_memory_limit(0);
    ASSERT_EQ(headless_record.message_boxes.size(), 1u);
    EXPECT_EQ(headless_record.message_boxes[0].caption, c.caption);
    const WorkGrid& g = work_grid;
    // Compared exactly: the old values must come back as they were, not be worked out again with
    // rounding.
    EXPECT_EQ(g.pitch, before.pitch);
    EXPECT_EQ(g.cell_area, before.cell_area);
    EXPECT_EQ(g.coord, before.coord);
    EXPECT_EQ(g.cell_count, before.cell_count);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(g.box_min[k], before.box_min[k]) << k;
      EXPECT_EQ(g.box_max[k], before.box_max[k]) << k;
    }
    EXPECT_EQ(g.origin_x, before.origin_x);
    EXPECT_EQ(g.max_x, before.max_x);
    EXPECT_EQ(g.max_y, before.max_y);
    EXPECT_EQ(g.top_z, before.top_z);
    EXPECT_EQ(g.bottom_z, before.bottom_z);
    EXPECT_DOUBLE_EQ(g.pitch, 0.5);
    EXPECT_EQ(work_grid.nx, 201);
    EXPECT_DOUBLE_EQ(pitch_settings.move_step, step_before);
    EXPECT_EQ(work_layers.z[7], -2.5f);
    EXPECT_EQ(work_grid.state, WORK_CHANGED);
  }
}

TEST_F(WindowCommands, DefineAboutTheOriginPlacesTheWorkByItsSides) {
  WorkPlacement& p = model_file_settings.placement;
  // X: 100 wide left on the origin with margins 1 and 2; Y: 40 centred;
  // Z: 30 high with its top on the origin and a bottom margin of 5.
  p.side[0] = -1, p.value[0][0] = 100, p.value[0][1] = 1, p.value[0][2] = 2;
  // Each axis holds its size, then the margin on the low side, then the margin on the high side.
  p.side[1] = 0, p.value[1][0] = 40, p.value[1][1] = 0, p.value[1][2] = 0;
  p.side[2] = 1, p.value[2][0] = 30, p.value[2][1] = 5, p.value[2][2] = 0;
  // The external offset and G55 move the origin.
  controller_def.work_offset[0][0] = 10;
  // Row 0 is the external offset and applies on top of the selected row; index 2 selects this one.
  // The origin is therefore X 10, Y 3, Z 0.
  controller_def.work_offset[2][1] = 3;
  nc_modal_state.work_offset_index = 2;
  work_placement.work_offset[0] = 7;
  answer_dialogs(1);
  command(CMD_WORK_DEFINE_ORIGIN);
  ASSERT_NE(work_grid.state, WORK_NONE);
  // X starts at 10 - 1 = 9, Y at 3 - 40 / 2 = -17, and the bottom is 0 - 30 - 5 = -35. The
  // effective offset of 7 does not enter the sum.
  EXPECT_DOUBLE_EQ(work_grid.origin_x, 9.0);
  EXPECT_DOUBLE_EQ(work_grid.origin_y, -17.0);
  EXPECT_DOUBLE_EQ(work_grid.bottom_z, -35.0);
  EXPECT_DOUBLE_EQ(work_grid.top_z, 0.0);
  EXPECT_EQ(work_grid.nx, 207);  // (1 + 2 + 100) / 0.5 + 1
  EXPECT_DOUBLE_EQ(work_placement.work_offset[0], 7);  // this define keeps the effective offset
}

TEST_F(WindowCommands, TheWorkCellDefinesByTwoPoints) {
  // The cell's rectangle is not valid until the layout has been worked out.
  view_init_panel_layout();
  const PanelRect& r = panel_layout.work;
  app_main_window_proc(window, PLAT_WM_LBUTTONDOWN, 0, plat_make_lparam(r.left + 1, r.top + 1));
  // Box and answer are set after the click and still count, because the click only posts the
  // define; it runs in the loop below.
  box(0, 0, -10, 20, 10, 0);
  answer_dialogs(1);
  PlatMessage m;
  while (plat_peek_message(&m, true)) plat_dispatch_message(m);
  EXPECT_NE(work_grid.state, WORK_NONE);
}

TEST_F(WindowCommands, NcCommunicationSwitchFlipsTheExchange) {
  int fake_module = 0;
  // A non-null pointer is enough for the plug-in to pass as loaded.
  plugin_registry.nccom.module = &fake_module;
  // The check mark is read from the menu, so the entry has to exist there first.
  plat_insert_menu(menu, 0, PLAT_MF_BYPOSITION, CMD_TOGGLE_NCCOM_PLUGIN, "NC COM");
  ASSERT_EQ(plugin_registry.nccom_enabled, 1);
  EXPECT_EQ(command(CMD_TOGGLE_NCCOM_PLUGIN), 0);
  EXPECT_EQ(plugin_registry.nccom_enabled, 0);
  EXPECT_TRUE(checked(CMD_TOGGLE_NCCOM_PLUGIN));  // a check mark means the exchange is off
  command(CMD_TOGGLE_NCCOM_PLUGIN);
  EXPECT_EQ(plugin_registry.nccom_enabled, 1);
  EXPECT_FALSE(checked(CMD_TOGGLE_NCCOM_PLUGIN));
}

TEST_F(WindowCommands, KeysAreSwallowedDuringAZoomRectangleOrADrag) {
  // With a program selected, a key that does nothing was swallowed and did not merely lack
  // something to act on.
  app_state.nc_selected = 1;
  // The first three fields say which mouse action is under way; ctrl_seen says whether the Ctrl
  // key still gets through to ctrl_held.
  struct Case {
    int zoom_window, view_drag, light_drag;
    int key;
    bool ctrl_seen;
  } cases[] = {
      {1, 0, 0, PLAT_VK_CONTROL, false},  // Ctrl included
      {1, 0, 0, 'E', false},
      {0, 1, 0, 'E', false},
      {0, 0, 1, 'H', false},
      {0, 1, 0, PLAT_VK_CONTROL, true},  // Ctrl still switches a drag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    mouse_state.zoom_window = c.zoom_window;
    mouse_state.view_drag = c.view_drag;
    mouse_state.light_drag = c.light_drag;
    mouse_state.ctrl_held = 0;
    key(c.key);
    PlatMessage m;
    // An empty queue shows that the key posted no command.
    EXPECT_FALSE(plat_peek_message(&m, true));
    EXPECT_EQ(mouse_state.ctrl_held, c.ctrl_seen ? 1 : 0);
  }
  mouse_state = MouseState{};
}

TEST_F(WindowCommands, AnotherInstanceGetsTheOptionWordByWord) {
  app_state.program_file = "/opt/milvex/milvex";
  // The double space gives no empty word, and the semicolon stays part of its word: the text is
  // split at spaces and not read as a shell would read it.
  editor_settings.self_option = "/X2  QUIMB!.NC; rm -rf x";
  EXPECT_EQ(app_another_instance_argv(),
            (std::vector<std::string>{"/opt/milvex/milvex", "/X2", "QUIMB!.NC;", "rm", "-rf", "x"}));
  key('X');  // automatic mode and tests start nothing
  EXPECT_EQ(app_start_another_instance(), 0);
  // The fixture's reset does not touch editor_settings, so the test replaces the option itself.
  editor_settings.self_option = "/X2 QUIMB!.NC";
}

TEST_F(WindowCommands, ToolDisplayKeyRebuildsAndRenders) {
  make_work();
  display_options.tool_display = 0;
  // Nothing has changed when this returns; the display is switched when the loop below delivers
  // the key.
  command(CMD_TOGGLE_TOOL_DISPLAY);  // posts the T key
  PlatMessage m;
  while (plat_peek_message(&m, true)) plat_dispatch_message(m);
  EXPECT_EQ(display_options.tool_display, 1);
  EXPECT_TRUE(checked(CMD_TOGGLE_TOOL_DISPLAY));
  // The key asks for a complete render, since the tool has to appear in or vanish from the
  // picture.
  EXPECT_EQ(redraw_flags.full_render, 1);
}

TEST_F(WindowCommands, KeysIAndJSwapTheControlPoint) {
  make_work();
  display_options.tool_display = 1;
  const double start[3] = {5, 6, 7};
  app_set_key_i_partner(start);
  const double here[3] = {1, 1, 1};
  app_set_control_point(here);
  key('I');
  EXPECT_DOUBLE_EQ(run_state.control_point[0], 5);
  EXPECT_DOUBLE_EQ(app_key_i_partner[0], 1);
  key('I');  // and back
  EXPECT_DOUBLE_EQ(run_state.control_point[0], 1);
  // J needs a recorded interference.
  key('J');
  EXPECT_DOUBLE_EQ(run_state.control_point[0], 1);
  // A nonzero tool marks the interference as recorded. J then exchanges its position with the
  // control point: 9 goes one way and 1 the other.
  interference_record.tool = 1;
  interference_record.position[0] = 9;
  key('J');
  EXPECT_DOUBLE_EQ(run_state.control_point[0], 9);
  EXPECT_DOUBLE_EQ(interference_record.position[0], 1);
  // Without the tool display I does nothing.
  display_options.tool_display = 0;
  key('I');
  EXPECT_DOUBLE_EQ(run_state.control_point[0], 9);
}

TEST_F(WindowCommands, DetailRenderRestoresTheDisplaySettings) {
  make_work();
  display_options.mesh_mode = 1;
  display_options.optimize_dots = 3.0f;
  display_options.optimize_drawing = 1;
  view_state.zoom = 1.0;  // about 6 grid nodes to a displayed cell
  // Works the display step out again for the zoom just set.
  view_compute_display_step(1);
  const int step = paint_order.display_step;
  // If the step were already 1, a detailed render could not be told from an ordinary one.
  ASSERT_GT(step, 1);
  app_state.automatic_mode = 0;  // the render is painted
  plat_show_window(window, PLAT_SW_SHOW);
  plat_set_key_state(PLAT_VK_SHIFT, true);
  // With Shift held, P draws once at step 1 without the mesh, then puts the mesh mode, the dot
  // setting and the step back.
  key('P');
  plat_set_key_state(PLAT_VK_SHIFT, false);
  app_state.automatic_mode = 1;
  // The rendered values describe the picture just drawn, while the settings checked after them
  // describe the next one.
  EXPECT_EQ(redraw_flags.rendered_step, 1);  // every node was drawn
  EXPECT_EQ(redraw_flags.rendered_mesh, 0);
  EXPECT_EQ(display_options.mesh_mode, 1);
  EXPECT_EQ(display_options.optimize_dots, 3.0f);
  EXPECT_EQ(paint_order.display_step, step);
}

TEST_F(WindowCommands, DifferenceKeysSwitchTheAlwaysDisplay) {
  TempDir dir;
  make_work();
  // The reference is the work itself, saved as a model file.
  const std::string ref = dir.path() + "ref.dmf";
  // The reference equals the work, so no difference would be visible; the test looks at the states
  // and not at the picture.
  ASSERT_EQ(file_save_dmf(ref), 1);
  app_state.reference_path = ref;
  difference_settings.always = 1;
  // The cases run in sequence, each from the state the last one left: L goes from 0 to 1, plus to
  // 2, plus again to 0, minus to 3, minus again to 0. The main and the numeric minus act alike,
  // and state 0 returns the side to 1.
  struct Case {
    int key;
    int state, side;
  } cases[] = {
      {'L', 1, 1}, {PLAT_VK_ADD, 2, 2}, {PLAT_VK_ADD, 0, 1}, {'-', 3, 3}, {PLAT_VK_SUBTRACT, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Cleared each time, so that each key has to ask for its own render.
    redraw_flags.full_render = 0;
    key(c.key);
    EXPECT_EQ(app_difference_display, c.state);
    EXPECT_EQ(display_options.difference_display, c.state > 0 ? 1 : 0);
    EXPECT_EQ(display_options.difference_side, c.side);
    EXPECT_EQ(redraw_flags.full_render, 1);
  }
  // The first key loaded the reference file into the model layer.
  EXPECT_NE(work_layers.model, nullptr);
  // Temporary mode draws once and only remembers the state.
  difference_settings.always = 0;
  // The state goes from 0 to 1 as before, but the lasting display flag stays off.
  key('L');
  EXPECT_EQ(app_difference_display, 1);
  EXPECT_EQ(display_options.difference_display, 0);
}

TEST_F(WindowCommands, DifferenceKeysNeedAReference) {
  make_work();
  difference_settings.always = 1;
  // No reference path is set yet. The single message box counted at the end shows that this first
  // press said nothing.
  key('L');
  EXPECT_EQ(app_difference_display, 0);
  app_state.reference_path = "/nowhere/ref.dmf";
  app_state.english_ui = 1;
  key('L');
  EXPECT_EQ(app_difference_display, 0);
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].text, "File is not found.");
  // The missing file's path is the caption, and the text gives just the reason.
  EXPECT_EQ(headless_record.message_boxes[0].caption, "/nowhere/ref.dmf");
}

TEST_F(WindowCommands, AResizeFitsTheWorkAndSettlesOnce) {
  make_work();
  // The fixture switches this off, so it is turned on here for the fit under test.
  auto_resize_work = 1;
  app_state.automatic_mode = 0;
  // The client size sent below would otherwise equal the stored one and count as no change.
  view_surface.view_width = view_surface.view_height = 0;  // the next size is a new one
  const PlatRect client = plat_get_client_rect(window);
  app_main_window_proc(window, PLAT_WM_SIZE, 0, plat_make_lparam(client.right, client.bottom));
  EXPECT_EQ(mouse_state.resize_pending, 1);
  EXPECT_TRUE(plat_timer_exists(window, 6));
  // The timer messages are sent by hand, but the wait is judged by the virtual clock: 300 ms is
  // too early, and 300 + 100 = 400 ms is past the 350.
  plat_clock_advance(300);
  app_main_window_proc(window, PLAT_WM_TIMER, 6, 0);
  EXPECT_EQ(mouse_state.resize_pending, 1);  // not yet 350 ms after the size message
  plat_clock_advance(100);
  app_main_window_proc(window, PLAT_WM_TIMER, 6, 0);
  EXPECT_EQ(mouse_state.resize_pending, 0);
  // The timer is removed once the size has settled, so the work is not done again.
  EXPECT_FALSE(plat_timer_exists(window, 6));
  app_state.automatic_mode = 1;
}

TEST_F(WindowCommands, TheWorkCellLooksPressedUntilItsDefineEnds) {
  app_state.automatic_mode = 0;
  plat_show_window(window, PLAT_SW_SHOW);
  view_init_panel_layout();
  // Paints the panel first, so that the colour sampled below is that of the finished, raised cell.
  plat_invalidate(window, nullptr);
  plat_update_window(window);
  const PanelRect& r = panel_layout.work;
  const PlatSurface* s = plat_window_surface(window);
  ASSERT_NE(s, nullptr);
  const PlatColor raised = plat_surface_get(*s, r.left, r.top);
  app_main_window_proc(window, PLAT_WM_LBUTTONDOWN, 0, plat_make_lparam(r.left + 2, r.top + 2));
  // Releasing the button does not raise the cell again: the define is still waiting in the queue.
  app_main_window_proc(window, PLAT_WM_LBUTTONUP, 0, plat_make_lparam(r.left + 2, r.top + 2));
  EXPECT_NE(plat_surface_get(*s, r.left, r.top), raised);
  // Set before the loop, which runs the queued define. Even a cancelled define has to raise the
  // cell.
  answer_dialogs(0);  // the define is cancelled
  PlatMessage m;
  while (plat_peek_message(&m, true)) plat_dispatch_message(m);
  EXPECT_EQ(plat_surface_get(*s, r.left, r.top), raised);
  app_state.automatic_mode = 1;
}

TEST_F(WindowCommands, TheZoomRectangleFollowsTheCursorAndZooms) {
  make_work();
  app_state.automatic_mode = 0;
  plat_show_window(window, PLAT_SW_SHOW);
  // The picture must be complete before it is sampled, or later drawing would pass for the
  // rectangle.
  redraw_flags.full_render = 1;
  plat_invalidate(window, nullptr);
  plat_update_window(window);
  const PlatSurface* s = plat_window_surface(window);
  ASSERT_NE(s, nullptr);
  // Counts the pixels of row y that differ from before between x 300 and 399. The vector must hold
  // those 100 colours, with x 300 at index 0.
  auto row_changes = [&](const std::vector<PlatColor>& before, int y) {
    int n = 0;
    for (int x = 300; x < 400; ++x) n += plat_surface_get(*s, x, y) != before[x - 300];
    return n;
  };
  std::vector<PlatColor> top_row;
  // Row 200 is where the rectangle's top edge will run.
  for (int x = 300; x < 400; ++x) top_row.push_back(plat_surface_get(*s, x, 200));
  const double zoom = view_state.zoom;
  key('Z');
  ASSERT_EQ(mouse_state.zoom_window, 1);
  // Fixes the first corner at 300, 200; the moves that follow shift just the opposite one.
  app_main_window_proc(window, PLAT_WM_LBUTTONDOWN, PLAT_MK_LBUTTON, plat_make_lparam(300, 200));
  app_main_window_proc(window, PLAT_WM_MOUSEMOVE, PLAT_MK_LBUTTON, plat_make_lparam(400, 300));
  EXPECT_GT(row_changes(top_row, 200), 0);  // the rectangle's top edge
  // The rectangle shrinks from x 400 to 350, so its old edge must be restored to the sampled
  // colours. The check starts at 360 and stays clear of the new corner.
  app_main_window_proc(window, PLAT_WM_MOUSEMOVE, PLAT_MK_LBUTTON, plat_make_lparam(350, 250));
  for (int x = 360; x < 400; ++x) EXPECT_EQ(plat_surface_get(*s, x, 200), top_row[x - 300]) << x;  // wiped
  // Less than 5 pixels: the rectangle stays open.
  app_main_window_proc(window, PLAT_WM_LBUTTONUP, 0, plat_make_lparam(303, 250));
  EXPECT_EQ(mouse_state.zoom_window, 1);
  // Now 50 by 50, which is accepted: the mode ends and the view zooms in.
  app_main_window_proc(window, PLAT_WM_LBUTTONUP, 0, plat_make_lparam(350, 250));
  EXPECT_EQ(mouse_state.zoom_window, 0);
  EXPECT_GT(view_state.zoom, zoom);
  app_state.automatic_mode = 1;
}

}  // namespace
