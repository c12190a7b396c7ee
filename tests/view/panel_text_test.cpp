// The side panel, the status line and the paint handler, read back through
// the headless text recorder: each cell's text as the status-cell routine
// received it (a centred part after one tab, a right-aligned one after two).
#include <cstring>

#include "config/controller.h"
#include "nc/nc.h"
#include "platform/headless/headless.h"
#include "tests/view/render_test_util.h"

namespace {

// Checks the side panel, the status line and the paint handler by setting global state, calling a
// paint routine and reading back the recorded text, or pixels where text is not enough. PanelTest
// resets the globals and turns recorded draw calls into one string per cell. The recorder keeps
// adding calls until it is cleared, so a test clears it before each paint whose text it compares.
// PaintTest builds on this with a real window whose procedure runs the paint and resize handlers.
// There a paint consumes the redraw flags, so each test sets the flags it needs just before
// painting.
class PanelTest : public RenderTest {
 protected:
  // The base fixture is set up first, then the controller, modal, placement and block state go
  // back to defaults. Several expected texts depend on those defaults, for example three decimals
  // and no work offset.
  void SetUp() override {
    RenderTest::SetUp();
    controller_def = ControllerDef{};
    nc_modal_state = NcModalState{};
    work_placement = WorkPlacementState{};
    nc_block_state = NcBlockState{};
    nc_program.depth = 0;
  }
  // Undoes what tests here leave in globals: the controller name and unit, the subprogram depth
  // and the active reader. A reader left at 0 would make later status lines show plug-in moves
  // instead of block text.
  void TearDown() override {
    controller_def = ControllerDef{};
    nc_program.depth = 0;
    plugin_registry.read.active_reader = -1;
    RenderTest::TearDown();
  }

  // The text a cell received, rebuilt from the recorded parts.
  static std::string cell_text(const PanelRect& r) {
    std::string out;
    // A call belongs to the cell when its rectangle is the cell's, inset by 3 at left and right
    // and by 1 at the top; the bottom is not compared. Parts are joined in drawing order, so two
    // paints without a clear give the text twice, and a cell that was not drawn gives an empty
    // string.
    for (const PlatTextCall& c : plat_text_recorded()) {
      if (c.kind != PLAT_TEXT_DRAW || c.rect.left != r.left + 3 || c.rect.top != r.top + 1 || c.rect.right != r.right - 3)
        continue;
      // The low two bits of the format hold the horizontal alignment; the mask drops flags such as
      // PLAT_DT_VCENTRE, which would make the comparisons below fail.
      const unsigned align = c.format & 3;
      out += (align == PLAT_DT_CENTRE ? "\t" : align == PLAT_DT_RIGHT ? "\t\t" : "") + c.text;
    }
    return out;
  }
  // Sets the language before painting, because the labels are chosen while the panel is drawn, and
  // clears the record so that cell_text sees this paint alone.
  void paint_panel(int english) {
    app_state.english_ui = english;
    plat_text_clear_recorded();
    view_paint_side_panel();
  }
};

// Paints the whole panel once per language and compares a sample of cells, then checks the
// controller name and the GET and PUT cells, which need extra state.
TEST_F(PanelTest, SidePanelTextsInBothLanguages) {
  const PanelLayout& p = panel_layout;
  const struct {
    const PanelRect* cell;
    const char* english;
    const char* japanese;
  } cases[] = {
      {&p.control_point, "\tControl Point", "\t制御点座標値"},
      {&p.plus[1], "\t+", "\t+"},
      {&p.minus[2], "\t-", "\t-"},
      {&p.position_label[0], "\tXm", "\tXm"},
      {&p.position_value[2], "\t\t    0.000", "\t\t    0.000"},
      {&p.d_code, "\tD-Code", "\t径補正値"},
      {&p.h_code, "\tH-Code", "\t長補正値"},
      {&p.workpiece, "\tWorkpiece", "\tﾜｰｸ座標"},
      {&p.m01, "\tM01", "\tM01"},
      {&p.single, "\tSingle", "\tｼﾝｸﾞﾙ"},
      {&p.define, "\tDefine", "\t指定"},
      {&p.none, "\tNone", "\tﾉﾝｽﾄｯﾌﾟ"},
      {&p.measured_title, "\tMeasured Data", "\t計測位置のデータ"},
      {&p.measure_label[1], "\tCount", "\t点数"},
      {&p.measure_value[1], "\t\t    0", "\t\t    0"},
      {&p.measure_label[3], "\tYm", "\tYm"},
      {&p.measure_value[3], "\t-", "\t-"},
      {&p.measure_label[5], "\tDelta-X", "\tX増分"},
      {&p.measure_label[7], "\tDelta-Z", "\tZ増分"},
      {&p.measure_label[8], "\tDis", "\t距離"},
      {&p.measure_label[9], "\tR(X)", "\tR値(X)"},
      {&p.measure_label[11], "\tR(3PT)", "\tR値(3PT)"},
      {&p.measure_value[11], "\t-", "\t-"},
      {&p.work, "\tWork", "\t被切削材"},
      {&p.pitch, "\tPitch:2.500", "\t精度:2.500"},
      {&p.extent_label[0], "\tMax-X", "\t最大Ｘ値"},
      {&p.extent_label[5], "\tMin-Z", "\t最小Ｚ値"},
      {&p.extent_value[0], "\t\t   40.000", "\t\t   40.000"},
      {&p.extent_value[2], "\t\t   20.000", "\t\t   20.000"},
      {&p.status_label, "\tNcdata", "\tNCﾃﾞｰﾀ"},
      {&p.status_text, "- Not Selected -", "- 未選択 -"},
      {&p.get, "", ""},  // no synchronisation plug-in
  };
  // The extents in the table come from this block: 17 nodes have 16 gaps, and 16 * 2.5 gives the
  // 40.000 of extent_value[0]. The height 20 gives extent_value[2], and 2.5 is the pitch shown.
  make_block(17, 13, 2.5, 20);
  for (int english = 0; english <= 1; ++english) {
    paint_panel(english);
    for (const auto& c : cases) {
      SCOPED_TRACE(english ? c.english : c.japanese);
      EXPECT_EQ(cell_text(*c.cell), english ? c.english : c.japanese);
    }
  }
  // The controller's name in its own colours, centred in the caption.
  std::strcpy(controller_def.name, "MC-5");
  paint_panel(1);
  // The record is searched by text because cell_text drops the colours. The flag makes the test
  // fail if the name is not drawn at all, when the checks inside the loop would not run.
  bool found = false;
  for (const PlatTextCall& c : plat_text_recorded()) {
    if (c.text != "MC-5") continue;
    found = true;
    EXPECT_EQ(c.format, PLAT_DT_CENTRE | PLAT_DT_VCENTRE);
    EXPECT_EQ(c.text_colour, plat_rgb(255, 0, 0));
    EXPECT_EQ(c.bk_colour, plat_rgb(255, 255, 0));
  }
  EXPECT_TRUE(found);
  // With both flags set the cells get their captions; in the table above, painted without them,
  // the GET cell had no text.
  panel_state.sync_get = panel_state.sync_put = 1;
  paint_panel(1);
  EXPECT_EQ(cell_text(panel_layout.get), "\tGET");
  EXPECT_EQ(cell_text(panel_layout.put), "\tPUT");
}

// No block is made here, so the label cells as well as the value cells must read "undefined"
// instead of showing old or zero extents.
TEST_F(PanelTest, WorkExtentsWithoutAWorkReadUndefined) {
  paint_panel(1);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(cell_text(panel_layout.extent_label[k]), "\tundefined");
    EXPECT_EQ(cell_text(panel_layout.extent_value[k]), "\tundefined");
  }
}

// The unit sets the number of decimals: 1000 gives three, 100 gives two, and both 10000 and 1 give
// four. The field keeps five places before the point, so 12.3456 at unit 100 becomes "   12.35".
// No painting is involved, only the formatter.
TEST_F(PanelTest, ValuesFollowTheDisplayUnit) {
  const struct {
    int unit;
    double value;
    const char* text;
  } cases[] = {{1000, 12.3456, "\t\t   12.346"}, {100, 12.3456, "\t\t   12.35"}, {10000, 12.3456, "\t\t   12.3456"},
               {1, -0.5, "\t\t   -0.5000"}, {1000, 1e300, "\t\t"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    controller_def.unit = c.unit;
    // For 1e300 just the two leading tabs are compared, since the rest is a number of some three
    // hundred digits. The row checks that such a value still comes back as right-aligned text.
    if (c.value < 1e299) {
      EXPECT_EQ(view_format_value(c.value), c.text);
    } else {
      EXPECT_EQ(view_format_value(c.value).substr(0, 2), c.text);  // huge values stay a plain number
    }
  }
}

// The point count decides which results are shown, even when the state holds values: with 0 points
// all three cells show a dash, and with 2 the three-point radius still does. A radius_x of 10000
// or -10000 reads *PLANE* while 9999.5 is printed, and a radius_3pt of 100000 reads *LINE*.
TEST_F(PanelTest, MeasureResults) {
  const struct {
    int count;
    double radius_x, radius_3pt;
    const char* rx;
    const char* r3;
    const char* dis;
  } cases[] = {
      {0, 10000, 0, "\t-", "\t-", "\t-"},
      {2, 10000, 0, "\t*PLANE*", "\t-", "\t\t    5.000"},
      {3, -10000, 100000, "\t*PLANE*", "\t*LINE*", "\t\t    5.000"},
      {3, 9999.5, 12.5, "\t\t 9999.500", "\t\t   12.500", "\t\t    5.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rx);
    point_list.count = c.count;
    measure_state.radius_x = c.radius_x;
    measure_state.radius_y = 3;
    measure_state.radius_3pt = c.radius_3pt;
    measure_state.delta[0] = 3, measure_state.delta[1] = 4;
    measure_state.distance = 5;
    plat_text_clear_recorded();
    view_paint_measure_results();
    EXPECT_EQ(cell_text(panel_layout.measure_value[9]), c.rx);
    EXPECT_EQ(cell_text(panel_layout.measure_value[11]), c.r3);
    EXPECT_EQ(cell_text(panel_layout.measure_value[8]), c.dis);
  }
}

// In point mode 0 the work offset is added, 1.5 + 100 = 101.500, and the label is Xm; in mode 1
// the bare 1.500 appears under Xw. With an empty list the pick mode shows a dash, but the probe
// mode shows the point anyway.
TEST_F(PanelTest, PointCountAndPickedPoint) {
  work_placement.work_offset[0] = 100;
  measure_state.picked_point[0] = 1.5;
  const struct {
    int count, mode, point_mode;
    const char* count_text;
    const char* x_text;
    const char* label;
  } cases[] = {
      {0, MOUSE_PICK, 0, "\t\t    0", "\t-", "\tXm"},
      {0, MOUSE_PROBE, 0, "\t\t    0", "\t\t  101.500", "\tXm"},
      {4, MOUSE_PICK, 0, "\t\t    4", "\t\t  101.500", "\tXm"},
      {4, MOUSE_PICK, 1, "\t\t    4", "\t\t    1.500", "\tXw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x_text);
    point_list.count = c.count;
    mouse_mode = c.mode;
    display_options.point_mode = c.point_mode;
    plat_text_clear_recorded();
    view_paint_point_count();
    view_paint_point_labels();
    EXPECT_EQ(cell_text(panel_layout.measure_value[1]), c.count_text);
    EXPECT_EQ(cell_text(panel_layout.measure_value[2]), c.x_text);
    EXPECT_EQ(cell_text(panel_layout.measure_label[2]), c.label);
  }
}

// Kind 0 prints both numbers with five decimals, kind 1 shows dashes and kind 2 "none". The tiny
// values guard the rounding: -3e-6 must read 0.00000 without a minus sign. The second value goes
// to measure_value[8], the cell that also shows the measured distance.
TEST_F(PanelTest, SectionValues) {
  const struct {
    int kind;
    double a, b;
    const char* first;
    const char* second;
  } cases[] = {{0, 1.25, 4e-6, "\t\t   1.25000", "\t\t   0.00000"},
               {0, -3e-6, -2.5, "\t\t   0.00000", "\t\t  -2.50000"},
               {1, 1, 1, "\t-", "\t-"},
               {2, 1, 1, "\tnone", "\tnone"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    plat_text_clear_recorded();
    view_paint_section_values(c.kind, c.a, c.b);
    EXPECT_EQ(cell_text(panel_layout.measure_value[7]), c.first);
    EXPECT_EQ(cell_text(panel_layout.measure_value[8]), c.second);
  }
}

// Argument 1 paints all three axes; argument 0 paints just those whose value differs from the last
// one painted, so the first call also sets the values the second is compared with.
TEST_F(PanelTest, PositionsRepaintOnlyWhatChanged) {
  run_state.control_point[0] = 1, run_state.control_point[1] = 2, run_state.control_point[2] = 3;
  work_placement.work_offset[2] = 10;
  view_paint_positions(1);
  EXPECT_EQ(cell_text(panel_layout.position_value[2]), "\t\t   13.000");
  // Without this clear the texts of the full paint would still be found, and the unchanged axes
  // could not be seen to stay unpainted.
  plat_text_clear_recorded();
  run_state.control_point[1] = 2.5;
  view_paint_positions(0);
  EXPECT_EQ(cell_text(panel_layout.position_value[0]), "");
  EXPECT_EQ(cell_text(panel_layout.position_value[1]), "\t\t    2.500");
  EXPECT_EQ(cell_text(panel_layout.position_value[2]), "");
  // Program coordinates: no work offset, no "m" on the labels.
  display_options.position_mode = 1;
  // Z was 3 + 10 = 13.000 with the offset and must now read 3.000. The forced paint is needed
  // because no control point has changed, only the way it is shown.
  plat_text_clear_recorded();
  view_paint_positions(1);
  view_paint_position_labels();
  EXPECT_EQ(cell_text(panel_layout.position_value[2]), "\t\t    3.000");
  EXPECT_EQ(cell_text(panel_layout.position_label[2]), "\tZ");
}

// Runs the status line through its modes. The path is cut to the file name, the line end is
// stripped from the block text, and the current block's number stands in the label cell as "42:".
TEST_F(PanelTest, StatusLineModes) {
  app_state.nc_path = "/data/progs/part-7.nc";
  std::strcpy(nc_block_state.block_text, "G01 X10. Y5. F300\r\n");
  nc_block_state.line_no = 42;
  panel_state.status_message = "保存しました";
  const struct {
    int mode, english;
    const char* label;
    const char* text;
  } cases[] = {
      {STATUS_NO_PROGRAM, 1, "\tNcdata", "- Not Selected -"},
      {STATUS_NO_PROGRAM, 0, "\tNCﾃﾞｰﾀ", "- 未選択 -"},
      {STATUS_PROGRAM_NAME, 1, "\tNcdata", "part-7.nc"},
      {STATUS_CURRENT_BLOCK, 1, "\t\t42:", "G01 X10. Y5. F300"},
      {STATUS_NOT_CUT, 1, "", "Not Cut"},
      {STATUS_NOT_CUT, 0, "", "そこは選択中のNCデータで切削されていません"},
      {STATUS_MESSAGE, 0, "", "保存しました"},
      {STATUS_EMPTY, 1, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    status_line_mode = c.mode;
    app_state.english_ui = c.english;
    // Set again for each row, because some modes clear it. The 9 shows afterwards whether the mode
    // left the picked line alone.
    measure_state.picked_line = 9;
    plat_text_clear_recorded();
    view_paint_status_line();
    EXPECT_EQ(cell_text(panel_layout.status_label), c.label);
    EXPECT_EQ(cell_text(panel_layout.status_text), c.text);
    EXPECT_EQ(panel_layout.status_text.left, 220);
    if (c.mode == STATUS_PROGRAM_NAME) {
      EXPECT_EQ(panel_state.shown_line, 1);
    }
    // The modes that show a program name, a block or a message drop the picked line; the others in
    // the table must keep it.
    const bool clears = c.mode == STATUS_PROGRAM_NAME || c.mode == STATUS_CURRENT_BLOCK || c.mode == STATUS_MESSAGE;
    EXPECT_EQ(measure_state.picked_line, clears ? 0 : 9);
  }
}

// Inside a subprogram the label cell holds the file name, so the line number moves into the text,
// right-aligned in eight columns, and comes from display_line_no instead of line_no. A long name
// pushes the text right: 13 * 6 + 150 = 228. The same sum for O1000 is 180, below the usual 220,
// so the text stays there.
TEST_F(PanelTest, NestedFileNamePushesTheStatusText) {
  status_line_mode = STATUS_CURRENT_BLOCK;
  std::strcpy(nc_block_state.block_text, "X1.\n");
  nc_block_state.display_line_no = 7;
  nc_program.depth = 1;
  nc_program.level_in_memory[0] = 0;
  const struct {
    const char* name;
    int left;
  } cases[] = {{"O1000", 220}, {"SUBPROGRAM-AB", 13 * 6 + 150}};  // the recorder's ASCII cell is 6 px wide
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(nc_program.level_name[0], c.name);
    plat_text_clear_recorded();
    view_paint_status_line();
    EXPECT_EQ(panel_layout.status_text.left, c.left);
    EXPECT_EQ(cell_text(panel_layout.status_label), std::string("\t\t") + c.name);
    EXPECT_EQ(cell_text(panel_layout.status_text), "       7:X1.");
  }
}

// With an active reader the line is built from the move's end point and the feed, not from the
// block text. A rapid move shows no feed, and a motion without a name of its own, here
// NC_POINT_LIST, falls back to OTHER.
TEST_F(PanelTest, ReaderPluginMovesInTheStatusLine) {
  plugin_registry.read.active_reader = 0;
  nc_move.move_end[0] = 1, nc_move.move_end[1] = 2, nc_move.move_end[2] = -3;
  nc_modal_state.feed = 500;
  const struct {
    int motion;
    const char* text;
  } cases[] = {{NC_RAPID, "RAPID:    1.000,    2.000,   -3.000"},
               {NC_LINEAR, "LINE:    1.000,    2.000,   -3.000 , FEED=  500.000"},
               {NC_ARC_CCW, "ARC(CCW):    1.000,    2.000,   -3.000 , FEED=  500.000"},
               {NC_POINT_LIST, "OTHER:    1.000,    2.000,   -3.000 , FEED=  500.000"}};
  status_line_mode = STATUS_CURRENT_BLOCK;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    nc_block_state.motion = c.motion;
    plat_text_clear_recorded();
    view_paint_status_line();
    EXPECT_EQ(cell_text(panel_layout.status_text), c.text);
  }
}

// The sign of picked_line selects the colour and is not printed: 12 and -12 both show "12: ", but
// only the positive one in colour 255. Zero is coloured like the negative numbers. The long number
// checks that all its digits are kept.
TEST_F(PanelTest, PickedLineColours) {
  status_line_mode = STATUS_PICKED_POINT;
  panel_state.status_message = "G02 X5. Y5. R5.";
  const struct {
    int line;
    const char* shown;
    PlatColor colour;
  } cases[] = {{12, "12: ", 255}, {-12, "12: ", 65535}, {0, "0: ", 65535}, {-99999999, "99999999: ", 65535}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    measure_state.picked_line = c.line;
    plat_text_clear_recorded();
    view_paint_status_line();
    // Number and message are separate draw calls, so they are found by their text; one of each
    // makes the two expected.
    int seen = 0;
    for (const PlatTextCall& t : plat_text_recorded()) {
      if (t.text == c.shown) {
        ++seen;
        EXPECT_EQ(t.text_colour, c.colour);
        EXPECT_EQ(t.bk_mode, PLAT_TRANSPARENT);
        EXPECT_EQ(t.format, PLAT_DT_RIGHT | PLAT_DT_VCENTRE);
      }
      if (t.text == "G02 X5. Y5. R5.") ++seen;
    }
    EXPECT_EQ(seen, 2);
  }
}

// GO appears when the run is paused, no wait is pending and the blink phase is on. A run that is
// not paused draws a single blank, which differs from the empty string of a cell that received no
// text.
TEST_F(PanelTest, StopCells) {
  const struct {
    int paused, wait, blink;
    const char* go;
  } cases[] = {{0, 0, 0, "\t "}, {1, 0, 1, "\tGO"}, {1, 0, 0, ""}, {1, 1, 1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.go);
    run_state.paused = c.paused;
    run_state.wait_pending = c.wait;
    run_state.stop_blink = c.blink;
    plat_text_clear_recorded();
    view_paint_stop_cells();
    EXPECT_EQ(cell_text(panel_layout.go), c.go);
  }
  // The chosen stop mode's cell is sunken: its top edge is in the shadow colour.
  run_state.paused = 0;
  run_state.stop_mode = STOP_SINGLE_BLOCK;
  view_paint_stop_cells();
  // The frame is not part of the text record, so pixels are read, five in from the left to stay
  // off the corner. The cell of the mode not chosen keeps its light, raised edge.
  EXPECT_EQ(window_at(panel_layout.single.left + 5, panel_layout.single.top), kPlatFrameShadow);
  EXPECT_EQ(window_at(panel_layout.m01.left + 5, panel_layout.m01.top), kPlatFrameLight);
}

// ---- The paint handler on a window of the platform layer --------------------------------

intptr_t paint_proc(PlatWindow w, uint32_t msg, uintptr_t wp, intptr_t lp) {
  if (msg == PLAT_WM_PAINT) {
    view_paint_main_window(w);
    return 0;
  }
  // Resizing goes through the window procedure, so a test that calls plat_move_window gets its
  // view surface and panel layout adjusted without calling the resize routine itself.
  if (msg == PLAT_WM_SIZE) {
    view_resize_view_surface(w);
    return 0;
  }
  return plat_def_window_proc(w, msg, wp, lp);
}

class PaintTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The fixture's own paint context is given up, since these tests draw to a real window. The
    // handle is zeroed so that the deleted context is not used again, and the zero view size makes
    // the window's first size count as a change.
    plat_delete_dc(view_surface.paint);
    view_surface.paint = 0;
    view_surface.view_width = view_surface.view_height = 0;
    PlatWindowDesc d;
    d.class_name = "paint-test";
    d.proc = paint_proc;
    d.width = kWidth, d.height = kHeight;
    plat_set_frame_size(0, 0);
    headless_record.frame = PlatRect{};  // a display without frames: the client is the whole window
    win = plat_create_window(d);
    // A fatal failure in SetUp keeps the test body from running, so no test paints to a window
    // that was not created.
    ASSERT_NE(win, 0);
    plat_show_window(win, PLAT_SW_SHOW);
  }
  // The window is destroyed before the base fixtures tear down the state that its procedure works
  // on.
  void TearDown() override {
    plat_destroy_window(win);
    PanelTest::TearDown();
  }
  // Invalidates the whole window and has it painted before returning, so the caller can read the
  // text record, the flags and the pixels straight away.
  void paint() {
    plat_text_clear_recorded();
    plat_invalidate(win, nullptr);
    plat_update_window(win);
  }
  // Reads the window itself; image_at reads the off-screen image, and comparing the two tells
  // whether a paint rendered, copied or did neither.
  PlatColor shown(int x, int y) { return plat_surface_get(*plat_window_surface(win), x, y); }
  PlatWindow win = 0;
};

// view_only suppresses the panel for one paint and is then cleared. When panel_dirty is set as
// well it wins, and the panel is drawn.
TEST_F(PaintTest, ViewOnlyLeavesThePanelAlone) {
  paint();
  EXPECT_FALSE(plat_text_recorded().empty());
  redraw_flags.view_only = 1;
  paint();
  EXPECT_TRUE(plat_text_recorded().empty());
  EXPECT_EQ(redraw_flags.view_only, 0);
  redraw_flags.view_only = 1;
  redraw_flags.panel_dirty = 1;
  paint();
  EXPECT_FALSE(plat_text_recorded().empty());
  EXPECT_EQ(redraw_flags.panel_dirty, 0);
}

TEST_F(PaintTest, NoWorkFillsTheViewAndCopiesNothing) {
  // Marks the off-screen image so that any render into it or copy from it would show. Without a
  // work the view gets the background colour directly, and the render request is still used up.
  plat_surface_fill(&view_surface.view_bitmap, view_surface.view_rect, kWindowMark);
  redraw_flags.full_render = 1;
  paint();
  EXPECT_EQ(shown(400, 300), color_set.background);
  EXPECT_EQ(image_at(400, 300), kWindowMark);  // the off-screen image was left alone
  EXPECT_EQ(redraw_flags.full_render, 0);
}

TEST_F(PaintTest, FullRenderThenRefreshFromTheImage) {
  make_grooved_block();
  look(315, 45);
  redraw_flags.full_render = 1;
  paint();
  EXPECT_EQ(redraw_flags.rendered_step, 1);
  const PlatPoint top = triangle1_middle(2, 27, 1);
  EXPECT_EQ(shown(top.x, top.y), shade(RAMP_WORK + view_light.flat_shade));
  save_picture(*plat_window_surface(win), "render_main_window.png");
  // A plain repaint copies the image again without rendering.
  plat_surface_fill(&view_surface.view_bitmap, {top.x, top.y, top.x + 1, top.y + 1}, kWindowMark);
  paint();
  EXPECT_EQ(shown(top.x, top.y), kWindowMark);
  // A running run renders at every paint.
  run_state.run_mode = RUN_REAL;
  paint();
  run_state.run_mode = RUN_IDLE;
  EXPECT_EQ(shown(top.x, top.y), shade(RAMP_WORK + view_light.flat_shade));
}

TEST_F(PaintTest, TinyWindowsAndExtremeZoomsPaint) {
  make_grooved_block();
  look(315, 45);
  const struct {
    int w, h;
    double zoom;
  } cases[] = {{1, 1, 1}, {1, 1, 1e9}, {139, 14, 1}, {141, 16, 1e-9}, {kWidth, kHeight, 1e9}, {kWidth, kHeight, 1e-9},
               {3000, 2000, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " zoom " << c.zoom);
    plat_move_window(win, 0, 0, c.w, c.h);
    view_state.zoom = c.zoom;
    // The display step and the projected nodes depend on the zoom, so both are computed again
    // after it changes and before the paint uses them.
    view_compute_display_step(1);
    view_project_work_grid();
    redraw_flags.full_render = 1;
    paint();
    // The fields are in the order min_x, max_x, min_y, max_y, so this covers the whole window.
    dirty_rect = DirtyRect{0, c.w, 0, c.h};
    view_redraw_dirty_region(view_surface.memory_dc, 0);
    EXPECT_GE(view_surface.view_bitmap.width, c.w);
    // A plain subtraction would give 139 - 140 = -1 for the narrow window; the width must not go
    // below zero.
    EXPECT_GE(view_surface.view_width, 0);
  }
}

// For a 640 x 480 client the view is 500 x 465 and its centre 390, 247 in whole pixels, the half
// in y being dropped. The screen centre adds 0.5 to reach the middle of the pixel, 390.5 in x.
TEST_F(PaintTest, ResizeCentresTheViewAndKeepsAnUnchangedSize) {
  make_grooved_block();
  plat_move_window(win, 0, 0, 640, 480);
  const PlatRect c = plat_get_client_rect(win);
  EXPECT_EQ(view_surface.view_width, c.right - 140);
  EXPECT_EQ(view_surface.view_height, c.bottom - 15);
  EXPECT_EQ(view_surface.view_centre[0], (140 + c.right) / 2);
  EXPECT_EQ(view_surface.view_centre[1], (15 + c.bottom) / 2);
  EXPECT_DOUBLE_EQ(view_state.screen_centre[0], (140 + c.right) / 2 + 0.5);
  EXPECT_EQ(redraw_flags.full_render, 1);
  EXPECT_EQ(panel_layout.status_text.right, c.right);
  EXPECT_EQ(panel_layout.panel.bottom, c.bottom);
  // Clears the flags raised by the move, so that what the second call sets can be seen. With the
  // size unchanged it returns 0 and asks for the panel to be redrawn but not for a new render.
  redraw_flags = RedrawFlags{};
  EXPECT_EQ(view_resize_view_surface(win), 0);
  EXPECT_EQ(redraw_flags.panel_dirty, 1);
  EXPECT_EQ(redraw_flags.full_render, 0);
}

}  // namespace
