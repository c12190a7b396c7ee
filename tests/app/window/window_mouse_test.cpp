// The left button through the main window procedure: hand-tool strokes with
// their sounds, cursor and menu, the probe's comparison with the reference
// shape and the NC line of the node, and the side panel's cells.
#include <fstream>
#include <string>
#include <vector>

#include "app/panes/mouse.h"
#include "app/plugins/plugin.h"
#include "app/run/run.h"
#include "app/services/sounds.h"
#include "app/window/window.h"
#include "config/controller.h"
#include "config/settings.h"
#include "files/basic_model.h"
#include "nc/nc.h"
#include "platform/cursor.h"
#include "platform/headless/headless.h"
#include "platform/menu.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "resources/resources.h"
#include "tests/test_util.h"
#include "tests/view/view_test_util.h"
#include "work/stroke.h"

namespace {

// The log filled by hear(). SetUp empties it, and some tests clear it midway to compare the sounds
// of a single step.
std::vector<std::string> heard;

// Turns a sound request into text for comparison: the name found for the block, plus " loop" or "
// end" for those two play forms. A looped grinder1 becomes "grinder1 loop". A block that is not in
// the table leaves no entry.
void hear(const SoundBlock* block, int form) {
  // A null block is the request to silence what is playing.
  if (!block) {
    heard.push_back("stop");
    return;
  }
  for (int i = 0; i < SOUND_COUNT; ++i) {
    // Blocks are matched by address, not by content, so the observer must be given the very block
    // that app_sound_block returns.
    if (app_sound_block(i) == block) {
      heard.push_back(std::string(sound_names[i]) + (form == PLAT_SOUND_LOOP ? " loop" : form == PLAT_SOUND_TO_END ? " end" : ""));
      return;
    }
  }
}

using Heard = std::vector<std::string>;

// A 21 x 21 block at pitch 1 seen from above: node (c, r) lies at client
// pixel (440 + 10 c, 415 - 10 r) of the main window (window 0: screen = client).
class MouseFlows : public ViewTest {
 protected:
  // Builds the work, then aims the view, then projects, because picking a node by pixel depends on
  // the projection. The state structs are global and are reset so that a stroke, a popup or picked
  // points from an earlier test cannot leak in.
  void SetUp() override {
    ViewTest::SetUp();
    plat_reset();
    plat_clock_use_virtual(100000);  // the blinks and the exchange's pause take no time
    // The block's top is at height 10, the starting value for the heights expected in the stroke
    // tests.
    make_block(21, 21, 1.0, 10);
    work_grid.state = WORK_BLOCK;
    aim_at_21_block_from_above();
    ASSERT_EQ(view_project_work_grid(), 1);
    view_init_panel_layout();
    view_create_gdi_resources();
    point_list.count = 0;
    measure_state = MeasureState{};
    mouse_state = MouseState{};
    stroke_state = StrokeState{};
    settings.hand_tool = HandToolSettings{};
    nc_modal_state = NcModalState{};
    work_placement = WorkPlacementState{};
    run_state = RunState{};
    app_state = AppState{};
    app_state.automatic_mode = 1;
    // Has to follow the AppState reset above, which would otherwise wipe it and the automatic
    // mode.
    app_state.sound_on = 1;
    menu = plat_load_menu_template(res_main_menu, res_main_menu_count);
    app_state.main_menu = menu;
    // Greyed on purpose, so that the welding test can see a stroke enable it.
    plat_enable_menu_item(menu, CMD_WORK_PAINT_ALL, PLAT_MF_GRAYED);
    heard.clear();
    // Attached last, after the log is emptied, so that nothing from the setup is recorded.
    app_sound_observer = hear;
  }
  // The observer goes first so that the cleanup is not logged. AppState is cleared before the menu
  // is destroyed, so main_menu never holds a dead handle, and the base class is torn down last.
  void TearDown() override {
    app_sound_observer = nullptr;
    // Pairs with view_create_gdi_resources in SetUp.
    view_delete_gdi_resources();
    work_free_model_grid();
    mouse_state = MouseState{};
    mouse_mode = MOUSE_ROTATE;
    point_list.count = 0;
    app_state = AppState{};
    plat_destroy_menu(menu);
    plat_clock_use_real();
    ViewTest::TearDown();
  }
  // Rows grow upwards while pixels grow downwards, hence the minus: node (5, 5) is at (490, 365)
  // and node (5, 4) at (490, 375).
  static PlatPoint node_pixel(int col, int row) { return PlatPoint{440 + 10 * col, 415 - 10 * row}; }
  // Feeds the platform's input directly and does not call the window procedure, so the cursor
  // moves without the program handling a mouse message.
  static void put_cursor(PlatPoint p) {
    PlatMessage m;
    m.message = PLAT_WM_MOUSEMOVE;
    m.x = p.x;
    m.y = p.y;
    plat_input_message(m);
  }
  // Moves the cursor before delivering the message, so that a handler reading the cursor and one
  // reading lparam get the same point.
  static void send(uint32_t message, PlatPoint p, uintptr_t buttons = 0) {
    put_cursor(p);
    app_main_window_proc(0, message, buttons, plat_make_lparam(p.x, p.y));
  }
  // Heights are stored row by row, 21 to a row: node (5, 5) is element 5 * 21 + 5 = 110.
  static float z(int col, int row) { return work_layers.z[row * 21 + col]; }
  PlatMenu menu = 0;
};

// Each weld adds 0.5 to the height of 10, and top_z must follow. The press and the move each put a
// point in the list and play one welding sound; the release stops the sound and plays the closing
// one.
TEST_F(MouseFlows, WeldingStrokeSoundsAndEnablesPaintAll) {
  mouse_mode = MOUSE_WELDING;
  send(PLAT_WM_LBUTTONDOWN, node_pixel(5, 5));
  EXPECT_FLOAT_EQ(z(5, 5), 10.5f);
  EXPECT_EQ(work_grid.top_z, 10.5);
  send(PLAT_WM_MOUSEMOVE, node_pixel(9, 5), PLAT_MK_LBUTTON);
  EXPECT_FLOAT_EQ(z(9, 5), 10.5f);
  EXPECT_EQ(point_list.count, 2);
  EXPECT_FALSE(plat_get_menu_state(menu, CMD_WORK_PAINT_ALL, 0) & PLAT_MF_GRAYED);
  send(PLAT_WM_LBUTTONUP, node_pixel(9, 5));
  EXPECT_EQ(heard, (Heard{"welding", "welding", "stop", "weldoku"}));
  EXPECT_EQ(point_list.joined[1], 0);  // the stroke ends at the release
}

// One press lowers the node from 10 to 9 and starts three loops in turn, with no stop in between.
TEST_F(MouseFlows, GrinderLoopsAndShowsItsCursor) {
  mouse_mode = MOUSE_GRINDER;
  send(PLAT_WM_LBUTTONDOWN, node_pixel(5, 5));
  EXPECT_FLOAT_EQ(z(5, 5), 9.0f);
  EXPECT_EQ(plat_get_cursor(), gdi_objects.cursor_grinder);
  EXPECT_EQ(heard, (Heard{"grinder1 loop", "grinder2 loop", "grinder1 loop"}));
  // Cleared so that the next comparison covers the release alone.
  heard.clear();
  send(PLAT_WM_LBUTTONUP, node_pixel(5, 5));
  EXPECT_EQ(heard, (Heard{"stop", "grindoff"}));
  EXPECT_EQ(stroke_state.grinder_level, 999999.0f);
}

// A press by itself neither lowers the node nor makes a sound; the first move takes off 0.1, from
// 10 to 9.9.
TEST_F(MouseFlows, PaperStartsWithTheFirstMove) {
  mouse_mode = MOUSE_PAPER;
  send(PLAT_WM_LBUTTONDOWN, node_pixel(5, 5));
  EXPECT_FLOAT_EQ(z(5, 5), 10.0f);
  EXPECT_TRUE(heard.empty());
  send(PLAT_WM_MOUSEMOVE, node_pixel(6, 5), PLAT_MK_LBUTTON);
  EXPECT_FLOAT_EQ(z(6, 5), 9.9f);
  send(PLAT_WM_LBUTTONUP, node_pixel(6, 5));
  EXPECT_EQ(heard, (Heard{"paper", "stop", "paperoku"}));
}

TEST_F(MouseFlows, BrushAndSpatulaLoopWhilePainting) {
  mouse_mode = MOUSE_BRUSH;
  send(PLAT_WM_LBUTTONDOWN, node_pixel(5, 5));
  EXPECT_TRUE(work_layers.attr[5 * 21 + 5] & CELL_PENKI);
  send(PLAT_WM_MOUSEMOVE, node_pixel(5, 4), PLAT_MK_LBUTTON);
  EXPECT_TRUE(work_layers.attr[4 * 21 + 5] & CELL_PENKI);
  send(PLAT_WM_LBUTTONUP, node_pixel(5, 4));
  // Every painting event stops the running loop before starting it again, so press and move each
  // give a stop and a loop, and the release gives a stop and the closing sound.
  EXPECT_EQ(heard, (Heard{"stop", "hake loop", "stop", "hake loop", "stop", "kanoku"}));
  heard.clear();
  // The spatula works on the cells the brush has just painted, so this part depends on the strokes
  // above.
  mouse_mode = MOUSE_HERA;
  send(PLAT_WM_LBUTTONDOWN, node_pixel(5, 5));
  EXPECT_TRUE(work_layers.attr[5 * 21 + 5] & CELL_PENKI);  // the first event only places the spatula
  // From row 5 to row 4 the pixel y grows from 365 to 375; this second event is the one that
  // removes the paint.
  send(PLAT_WM_MOUSEMOVE, node_pixel(5, 4), PLAT_MK_LBUTTON);  // downwards on the screen
  EXPECT_FALSE(work_layers.attr[4 * 21 + 5] & CELL_PENKI);
  send(PLAT_WM_LBUTTONUP, node_pixel(5, 4));
  EXPECT_EQ(heard, (Heard{"stop", "hera1", "stop", "hera2 loop", "stop", "heraoku"}));
}

TEST_F(MouseFlows, ProbeComparesWithTheReferenceAndShowsTheLine) {
  TempDir dir;
  const std::string nc = dir.path() + "p.nc";
  // The stream is a temporary, closed at the end of this statement, so the file is complete on
  // disk before the probe reads it.
  std::ofstream(nc) << "%\r\nG01 X1\r\nG01 X2 Y3\r\n";
  app_state.nc_path = nc;
  app_state.nc_selected = 1;
  ASSERT_EQ(work_alloc_model_grid(), 1);
  // The model is filled flat at 9 under a work at 10, which makes the expected difference 1.
  for (int64_t k = 0; k < work_grid.cell_count; ++k) work_layers.model[k] = 9.0f;
  // Line numbers count from 1, so 3 names the third line of the file above, G01 X2 Y3.
  work_layers.line[5 * 21 + 5] = 3;
  mouse_mode = MOUSE_PROBE;
  send(PLAT_WM_LBUTTONDOWN, node_pixel(5, 5));
  EXPECT_EQ(app_probe_result, MODEL_MEASURED);
  EXPECT_FLOAT_EQ(app_probe_values[0], 1.0f);  // the work lies 1 mm above the model
  EXPECT_EQ(panel_state.status_message, "G01 X2 Y3");
  EXPECT_EQ(status_line_mode, STATUS_PICKED_POINT);
  EXPECT_EQ(heard, (Heard{"touch", "pi end", "pi end", "pi end"}));
  // A node cut by no line shows the program name.
  send(PLAT_WM_LBUTTONUP, node_pixel(5, 5));
  send(PLAT_WM_LBUTTONDOWN, node_pixel(6, 5));
  EXPECT_EQ(status_line_mode, STATUS_PROGRAM_NAME);
}

TEST_F(MouseFlows, ProbeWithoutAReferenceReportsNoModel) {
  mouse_mode = MOUSE_PROBE;
  send(PLAT_WM_LBUTTONDOWN, node_pixel(5, 5));
  EXPECT_EQ(app_probe_result, MODEL_MEASURE_NO_NODE);  // no reference file can be opened
}

// Mixes both line endings and leaves the last line without one. The text must come back without
// the carriage return, and a line past the end must give 0.
TEST_F(MouseFlows, NcLinesAreReadWithTheirOffset) {
  TempDir dir;
  const std::string nc = dir.path() + "p.nc";
  std::ofstream(nc) << "%\nab\r\nlast";
  std::string text;
  int64_t offset = 0;
  ASSERT_EQ(app_read_nc_line(nc, 2, &text, &offset), 1);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(offset, 2);
  ASSERT_EQ(app_read_nc_line(nc, 3, &text, &offset), 1);
  EXPECT_EQ(text, "last");
  EXPECT_EQ(app_read_nc_line(nc, 4, &text, &offset), 0);
}

// The same click is made twice. The first only uses up popup_closing and leaves the labels alone;
// the second finds the flag at 0 and switches point_mode.
TEST_F(MouseFlows, ADismissedPopupSwallowsTheNextPanelClick) {
  const PanelRect& r = panel_layout.measure_label[2];
  mouse_state.popup_closing = 1;
  send(PLAT_WM_LBUTTONDOWN, PlatPoint{r.left + 1, r.top + 1});
  EXPECT_EQ(display_options.point_mode, 0);
  EXPECT_EQ(mouse_state.popup_closing, 0);
  send(PLAT_WM_LBUTTONDOWN, PlatPoint{r.left + 1, r.top + 1});
  EXPECT_EQ(display_options.point_mode, 1);  // the picked-point labels switch
}

TEST_F(MouseFlows, ControlPointButtonsStepAndRepeat) {
  // A unit of 1000 makes one increment 1/1000, the 0.001 expected after the first press.
  controller_def.unit = 1000;
  const PanelRect& plus_x = panel_layout.plus[0];
  const PlatPoint on{plus_x.left + 1, plus_x.top + 1};
  send(PLAT_WM_LBUTTONDOWN, on);
  EXPECT_DOUBLE_EQ(run_state.control_point[0], 0.001);
  EXPECT_EQ(mouse_state.button_pressed, 2);
  // Timer messages are delivered by hand, so the repeat needs no waiting. The steps truncate to 1,
  // 2 and 2 increments; with the 1 from the press that makes 6, or 0.006.
  for (int k = 0; k < 3; ++k) app_main_window_proc(0, PLAT_WM_TIMER, 1, 0);
  // Steps of (int)1.5, (int)2.0 and (int)2.5 increments.
  EXPECT_NEAR(run_state.control_point[0], 0.006, 1e-12);
  // A timer message carries no position, so the handler has to ask for the cursor; moving the
  // cursor alone is enough to leave the button.
  put_cursor(PlatPoint{600, 300});
  app_main_window_proc(0, PLAT_WM_TIMER, 1, 0);
  EXPECT_EQ(mouse_state.button_pressed, -1);  // off the button the repeat stops
  EXPECT_NEAR(run_state.control_point[0], 0.006, 1e-12);
  send(PLAT_WM_LBUTTONUP, PlatPoint{600, 300});
  EXPECT_EQ(mouse_state.button_pressed, 0);
  // The minus column of the Z row.
  const PanelRect& minus_z = panel_layout.minus[2];
  send(PLAT_WM_LBUTTONDOWN, PlatPoint{minus_z.left + 1, minus_z.top + 1});
  EXPECT_DOUBLE_EQ(run_state.control_point[2], -0.001);
  send(PLAT_WM_LBUTTONUP, PlatPoint{minus_z.left + 1, minus_z.top + 1});
}

struct PopupCall {
  PlatMenu menu;
  int x, y;
};
std::vector<PopupCall> popups;

// Follows popup_closing through its ways of ending: a choice from the menu clears it, a left click
// after dismissal is swallowed and clears it, and with no opener it is not left set.
TEST_F(MouseFlows, RightClickOpensTheModePopupAndAChoiceEndsIt) {
  popups.clear();
  app_mouse_popup_menu = plat_create_popup_menu();
  // Records the request instead of opening a menu, so the right click returns at once and the test
  // decides what happens next.
  app_mode_popup_opener = [](PlatWindow, PlatMenu m, int x, int y) { popups.push_back({m, x, y}); };
  send(PLAT_WM_RBUTTONDOWN, PlatPoint{600, 300});
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].menu, app_mouse_popup_menu);
  EXPECT_EQ(popups[0].x, 600);
  EXPECT_EQ(mouse_state.popup_closing, 1);
  app_main_window_proc(0, PLAT_WM_COMMAND, CMD_MOUSE_MEASURE, 0);
  EXPECT_EQ(mouse_mode, MOUSE_PICK);
  EXPECT_EQ(mouse_state.popup_closing, 0);
  // Dismissed: the click that closed it does nothing else.
  send(PLAT_WM_RBUTTONDOWN, PlatPoint{600, 300});
  send(PLAT_WM_LBUTTONDOWN, node_pixel(5, 5));
  EXPECT_EQ(point_list.count, 0);
  EXPECT_EQ(mouse_state.popup_closing, 0);
  // The same click again, now with the flag clear, picks a point; this shows that the earlier one
  // was really swallowed.
  send(PLAT_WM_LBUTTONDOWN, node_pixel(5, 5));
  EXPECT_EQ(point_list.count, 1);
  // Without a popup service nothing is left to swallow.
  app_mode_popup_opener = nullptr;
  send(PLAT_WM_RBUTTONDOWN, PlatPoint{600, 300});
  EXPECT_EQ(mouse_state.popup_closing, 0);
  plat_destroy_menu(app_mouse_popup_menu);
  // The handle was just destroyed, so the global is zeroed to keep later code from using it.
  app_mouse_popup_menu = 0;
}

TEST_F(MouseFlows, RightClickAtTheOriginMarkerShowsTheOriginNote) {
  // Node (0, 0) is at pixel (440, 415), so the click is 5 pixels off in both directions and still
  // hits the marker.
  send(PLAT_WM_RBUTTONDOWN, PlatPoint{445, 420});  // the machine origin lies at node (0, 0)
  EXPECT_EQ(mouse_state.origin_window_shown, 1);
  // In pick mode a click on a node would add a point, so a count of 0 proves that the click went
  // to closing the note.
  mouse_mode = MOUSE_PICK;
  send(PLAT_WM_LBUTTONDOWN, node_pixel(5, 5));  // only closes the note
  EXPECT_EQ(mouse_state.origin_window_shown, 0);
  EXPECT_EQ(point_list.count, 0);
}

// Follows the values through both directions. Get hands the current tables to the module and takes
// its changes back: G54 X goes from 1 to 11 and D1 from 2.5 to 3. Put then hands over those new
// values.
TEST_F(MouseFlows, GetTakesTheSynchronisedOffsetsAndPutHandsThemOver) {
  controller_def = ControllerDef{};
  // Chosen to stand out, so that a shift by one entry would show up at once in the values checked
  // after the get.
  controller_def.work_offset[0][0] = 99;  // the external offset is not exchanged
  controller_def.work_offset[1][0] = 1;   // G54
  offset_memory.d_geometry[0] = 9.0f;  // D0 is not exchanged
  offset_memory.d_geometry[1] = 2.5f;
  offset_memory.h_wear[999] = 0.25f;
  // The tables reach the module from entry 1: its [0] is D1, [998] is H999.
  static float get_seen = 0, last_seen = 0;
  plugin_registry.sync.get = [](float* d, float*, float*, float* hw, float offsets[][3], int* changed) {
    get_seen = d[0];
    last_seen = hw[MILVEX_PLUGIN_OFFSET_ENTRIES - 1];
    // The module's row 0 is work_offset[1] of the controller, because the external offset in row 0
    // is left out.
    offsets[0][0] += 10;  // G54 X
    d[0] = 3.0f;
    *changed = 0;
  };
  static float put_seen = 0, put_d1 = 0;
  plugin_registry.sync.put = [](float* d, float*, float*, float*, float offsets[][3], int*) {
    put_seen = offsets[0][0];
    put_d1 = d[0];
  };
  // The two cells respond only while these flags are set, as the last click of the test shows.
  panel_state.sync_get = panel_state.sync_put = 1;
  const PanelRect& get = panel_layout.get;
  send(PLAT_WM_LBUTTONDOWN, PlatPoint{get.left + 1, get.top + 1});
  EXPECT_DOUBLE_EQ(controller_def.work_offset[1][0], 11);
  EXPECT_DOUBLE_EQ(controller_def.work_offset[0][0], 99);
  EXPECT_FLOAT_EQ(get_seen, 2.5f);
  EXPECT_FLOAT_EQ(last_seen, 0.25f);
  EXPECT_FLOAT_EQ(offset_memory.d_geometry[1], 3.0f);
  EXPECT_FLOAT_EQ(offset_memory.d_geometry[0], 9.0f);
  const PanelRect& put = panel_layout.put;
  send(PLAT_WM_LBUTTONDOWN, PlatPoint{put.left + 1, put.top + 1});
  EXPECT_FLOAT_EQ(put_seen, 11.0f);
  EXPECT_FLOAT_EQ(put_d1, 3.0f);
  // Without the plug-in's cells the clicks do nothing.
  panel_state.sync_get = panel_state.sync_put = 0;
  send(PLAT_WM_LBUTTONDOWN, PlatPoint{get.left + 1, get.top + 1});
  EXPECT_DOUBLE_EQ(controller_def.work_offset[1][0], 11);
  // The registry still points to this test's lambdas, so it is cleared together with the changed
  // tables.
  plugin_registry = PluginRegistry{};
  panel_state = PanelState{};
  offset_memory = OffsetMemory{};
  controller_def = ControllerDef{};
}

// A reader plug-in whose program has one element per line, ending at X = line.
int reader_line = 0, reader_opens = 0, reader_closes = 0;

TEST_F(MouseFlows, ProbeWithAReaderPlugInShowsTheElementOfTheLine) {
  // Only the address is used, as a sign that a module is loaded. It points into this function's
  // stack, so the registry must be reset before the test ends.
  int fake_module = 0;
  PluginReaderSlots& rd = plugin_registry.read;
  rd.module[0] = &fake_module;
  rd.active_reader = 0;
  reader_line = reader_opens = reader_closes = 0;
  rd.open[0] = [](char*) {
    // Opening rewinds the program to its start, so a line is reached by opening and then reading
    // forward.
    reader_line = 0;
    ++reader_opens;
  };
  rd.close[0] = [] { ++reader_closes; };
  rd.path[0] = [](int* line, int* motion, double*, double* end, double*, int*, double*, double*, int*, int* result) {
    // After six elements the reader reports its end through a result of 0.
    if (reader_line >= 6) {
      *result = 0;
      return;
    }
    *line = ++reader_line;
    *motion = 1;
    end[0] = reader_line;
    *result = 1;
  };
  app_state.nc_selected = 1;
  app_state.nc_path = "/d/p.cam";
  work_layers.line[5 * 21 + 5] = 4;
  mouse_mode = MOUSE_PROBE;
  send(PLAT_WM_LBUTTONDOWN, node_pixel(5, 5));
  EXPECT_DOUBLE_EQ(panel_state.picked_xyz[0], 4.0);
  EXPECT_EQ(panel_state.picked_motion, 1);
  EXPECT_EQ(reader_opens, 1);
  EXPECT_EQ(reader_closes, 1);
  send(PLAT_WM_LBUTTONUP, node_pixel(5, 5));
  // A paused run's reader is put back to the run's line.
  run_state.paused = 1;
  nc_block_state.line_no = 2;
  send(PLAT_WM_LBUTTONDOWN, node_pixel(5, 5));
  EXPECT_EQ(reader_opens, 3);
  EXPECT_EQ(nc_plugin_element.line, 2);
  run_state.paused = 0;
  plugin_registry = PluginRegistry{};
  nc_plugin_element = NcPluginElement{};
  nc_block_state = NcBlockState{};
  panel_state = PanelState{};
}

}  // namespace

// The pointer's place in the view comes from where the display put the
// client area, whatever frame it draws: a pick takes the node under the
// pointer, a weld raises it, and a held +/- button keeps stepping.
TEST_F(MouseFlows, PicksStrokesAndHeldButtonsFollowThePointerWhateverTheFrame) {
  // The border widths left, top, right and bottom. The first puts the client origin at (203, 141)
  // for a window at (200, 100); the second has no frame at all.
  const PlatRect frames[] = {{3, 41, 5, 7}, {0, 0, 0, 0}, {11, 63, 2, 4}};
  int row = 2;
  for (const PlatRect& f : frames) {
    SCOPED_TRACE(f.top);
    // The work is not rebuilt between frames, so the rows used are 8, 14 and 20, the last being
    // the top row of the block.
    row += 6;  // a fresh node for each frame's weld
    // Reset before the frame is set, and the frame set before the window is created, so that the
    // window is placed with it.
    headless_reset();
    headless_record.frame_given = true;
    headless_record.frame = f;
    PlatWindowDesc d;
    d.x = 200, d.y = 100, d.width = 1300, d.height = 1000;
    const PlatWindow w = plat_create_window(d);
    plat_show_window(w, PLAT_SW_SHOWNORMAL);
    app_state.main_window = w;
    int ox = 0, oy = 0;
    plat_client_to_screen(w, &ox, &oy);
    ASSERT_EQ(ox, 200 + f.left);
    ASSERT_EQ(oy, 100 + f.top);
    // A message as the display gives it: the client point in lparam, the
    // screen point as the cursor.
    auto at = [&](uint32_t message, PlatPoint p, uintptr_t buttons = 0) {
      // Screen and client points now differ by the frame, unlike in the tests with window 0, so a
      // handler that mixes them up would miss the node.
      put_cursor(PlatPoint{p.x + ox, p.y + oy});
      app_main_window_proc(w, message, buttons, plat_make_lparam(p.x, p.y));
    };
    mouse_mode = MOUSE_PICK;
    point_list.count = 0;
    at(PLAT_WM_LBUTTONDOWN, node_pixel(7, 4));
    at(PLAT_WM_LBUTTONUP, node_pixel(7, 4));
    ASSERT_EQ(point_list.count, 1);
    EXPECT_FLOAT_EQ(point_list.point[0][0], static_cast<float>(7 * work_grid.pitch + work_grid.origin_x));
    EXPECT_FLOAT_EQ(point_list.point[0][1], static_cast<float>(4 * work_grid.pitch + work_grid.origin_y));

    mouse_mode = MOUSE_WELDING;
    // The second node lies six columns from the weld and must keep its height, which shows that
    // the weld landed where the pointer was.
    const float before = z(12, row), far = z(18, row);
    at(PLAT_WM_LBUTTONDOWN, node_pixel(12, row));
    at(PLAT_WM_LBUTTONUP, node_pixel(12, row));
    EXPECT_GT(z(12, row), before);
    EXPECT_FLOAT_EQ(z(18, row), far);

    mouse_mode = MOUSE_ROTATE;
    controller_def.unit = 1000;
    // Zeroed for each frame, since the 0.006 of the previous round would otherwise add up.
    run_state.control_point[0] = 0;
    const PanelRect& plus_x = panel_layout.plus[0];
    const PlatPoint on{plus_x.left + 1, plus_x.top + 1};
    at(PLAT_WM_LBUTTONDOWN, on);
    // Each tick compares the cursor's screen point with the button's client rectangle, so a wrong
    // origin would end the repeat with -1 instead of 2.
    for (int k = 0; k < 3; ++k) app_main_window_proc(w, PLAT_WM_TIMER, 1, 0);
    EXPECT_EQ(mouse_state.button_pressed, 2);  // still on the button
    EXPECT_NEAR(run_state.control_point[0], 0.006, 1e-12);
    at(PLAT_WM_LBUTTONUP, on);
    // Cleared before the window goes, so that the global does not keep the handle of a destroyed
    // window.
    app_state.main_window = 0;
    plat_destroy_window(w);
  }
}
