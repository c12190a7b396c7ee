// Shade ramps, the drawing objects and their rebuild after colour changes,
// reader path pens, cursors and the window drawing context.
#include "config/plugins.h"
#include "platform/window.h"
#include "resources/cursors.h"
#include "tests/recording_services.h"
#include "tests/view/view_test_util.h"

namespace {

// One expected step of a ramp: the shade index, 0 to 49 in these tests, and the red, green and
// blue that view_shade_colour must give for it.
struct Shade {
  int shade;
  int r, g, b;
};

// Channels are compared one by one, and the trace adds the shade index to each failure, so a wrong
// step shows which channel is off and where.
void expect_ramp(PlatColor colour, const std::vector<Shade>& shades) {
  for (const Shade& s : shades) {
    SCOPED_TRACE(s.shade);
    const PlatColor c = view_shade_colour(colour, s.shade);
    EXPECT_EQ(plat_red(c), s.r);
    EXPECT_EQ(plat_green(c), s.g);
    EXPECT_EQ(plat_blue(c), s.b);
  }
}

// Shades 0 to 24 climb in a straight line from 0.4 of the colour towards the full colour at 25,
// with fractions cut off: shade 12 gives 255 * (0.4 + 0.6 * 12 / 25) = 175.4, so 175. White has
// nothing left to lighten, so every shade from 25 up stays 255.
TEST(ViewShadeRamp, White) {
  std::vector<Shade> s = {{0, 102, 102, 102}, {12, 175, 175, 175}, {24, 248, 248, 248}};
  for (int i = 25; i < 50; ++i) s.push_back({i, 255, 255, 255});
  expect_ramp(plat_rgb(255, 255, 255), s);
}

// Black shows the upper half alone, since scaling 0 down leaves 0. From 25 to 49 each channel
// covers the distance to 255 in 24 equal steps: shade 26 gives 255 / 24 = 10.6, so 10, and shade
// 37 gives 255 * 12 / 24 = 127.5, so 127.
TEST(ViewShadeRamp, Black) {
  std::vector<Shade> s = {{26, 10, 10, 10}, {37, 127, 127, 127}, {48, 244, 244, 244}, {49, 255, 255, 255}};
  for (int i = 0; i <= 25; ++i) s.push_back({i, 0, 0, 0});
  expect_ramp(plat_rgb(0, 0, 0), s);
}

// A mixed colour shows that the channels are scaled separately. At shade 1 the factor is 0.424, so
// 127 becomes 53 and 255 becomes 108; at shade 37 the 127 is halfway to 255, 127 + 128 * 12 / 24 =
// 191, while blue is already full.
TEST(ViewShadeRamp, DefaultWorkColour) {
  // Ties the literal below to the default colour set: if the default changes, this line fails and
  // the ramp values need working out again.
  EXPECT_EQ(ColorSet{}.pen_colour[0], plat_rgb(127, 127, 255));
  expect_ramp(plat_rgb(127, 127, 255), {{0, 50, 50, 102},
                                        {1, 53, 53, 108},
                                        {24, 123, 123, 248},
                                        {25, 127, 127, 255},
                                        {37, 191, 191, 255},
                                        {49, 255, 255, 255}});
}

class GdiTest : public ViewTest {
 protected:
  // The member services_ is constructed before SetUp runs, so the table it saved predates the
  // load_cursor set here, and its destructor undoes that too.
  void SetUp() override {
    ViewTest::SetUp();
    // Both globals outlive a single test, so reader counts and handles start from their defaults
    // here.
    plugin_registry = PluginRegistry{};
    gdi_objects = GdiObjects{};
    // The shell makes the cursors from the program's images; so does the test.
    shell_services.load_cursor = res_create_cursor;
  }
  // The resources go first, while gdi_objects still holds their handles. A test that has already
  // deleted them gets a second call here, so view_delete_gdi_resources must accept emptied slots.
  void TearDown() override {
    view_delete_gdi_resources();
    plugin_registry = PluginRegistry{};
    ViewTest::TearDown();
  }
  // A handle with no brush behind it yields 0xFFFFFFFF instead of a null dereference; pen_colour
  // does the same for pens.
  PlatColor brush_colour(int index) {
    const PlatBrushDef* d = plat_brush_def(gdi_objects.shade_brush[index]);
    return d ? d->colour : 0xFFFFFFFFu;
  }
  PlatColor pen_colour(PlatPen pen) {
    const PlatPenDef* d = plat_pen_def(pen);
    return d ? d->colour : 0xFFFFFFFFu;
  }
  RecordingServices services_;  // the shell's table comes back after the test
};

// Index 25 of a ramp is its unchanged base colour, so RAMP_x + 25 is compared directly with the
// colour set here and in the tests below.
TEST_F(GdiTest, RampsAndPensFollowTheColourSet) {
  color_set.pen_colour[5] = plat_rgb(10, 20, 30);
  view_create_gdi_resources();
  EXPECT_EQ(brush_colour(RAMP_WORK + 25), plat_rgb(127, 127, 255));
  EXPECT_EQ(brush_colour(RAMP_PEN5 + 25), plat_rgb(10, 20, 30));
  EXPECT_EQ(brush_colour(RAMP_PENKI + 25), color_set.penki);
  // The alert ramp is pure red whatever the colours.
  EXPECT_EQ(brush_colour(RAMP_ALERT + 0), plat_rgb(102, 0, 0));
  EXPECT_EQ(brush_colour(RAMP_ALERT + 25), plat_rgb(255, 0, 0));
  EXPECT_EQ(brush_colour(RAMP_ALERT + 37), plat_rgb(255, 127, 127));
  // shade_colour keeps the plain colour of the brush at the same index, so the two tables must
  // agree.
  EXPECT_EQ(gdi_objects.shade_colour[RAMP_ALERT + 37], plat_rgb(255, 127, 127));
  for (int i = 0; i < VIEW_SHADE_BRUSHES; ++i) ASSERT_NE(gdi_objects.shade_brush[i], 0) << i;
  EXPECT_EQ(pen_colour(gdi_objects.work_pen), color_set.pen_colour[0]);
  EXPECT_EQ(plat_pen_def(gdi_objects.red_dot2_pen)->width, 2);
  EXPECT_EQ(plat_pen_def(gdi_objects.null_pen)->style, PLAT_PEN_NULL);
  EXPECT_EQ(plat_pen_def(gdi_objects.cut_path_pens.dash_dot)->style, PLAT_PEN_DASH_DOT);
  EXPECT_EQ(pen_colour(gdi_objects.cut_path_pens.dot), color_set.cut_path);
  EXPECT_NE(gdi_objects.background_brush, 0);
}

// With colour_mode 1 the ramps PEN1 to PEN3 show up, down and vertical cuts instead of pen
// colours; PEN4 is checked as the first one that keeps its pen colour.
TEST_F(GdiTest, CutDirectionModeFillsTheFirstThreeRamps) {
  color_set.colour_mode = 1;
  view_create_gdi_resources();
  EXPECT_EQ(brush_colour(RAMP_PEN1 + 25), color_set.up_cut);
  EXPECT_EQ(brush_colour(RAMP_PEN2 + 25), color_set.down_cut);
  EXPECT_EQ(brush_colour(RAMP_PEN3 + 25), color_set.vertical_cut);
  EXPECT_EQ(brush_colour(RAMP_PEN4 + 25), color_set.pen_colour[4]);
}

// The sequence for a colour change is snapshot, edit edited_colours, apply. objects_made is a
// running total, so each expected count includes the objects of the earlier steps.
TEST_F(GdiTest, ApplyingRemakesOnlyChangedObjects) {
  view_create_gdi_resources();
  cfg_snapshot_colours();
  const int made = gdi_objects.objects_made;
  view_apply_colour_changes();
  EXPECT_EQ(gdi_objects.objects_made, made);  // nothing changed, nothing made

  edited_colours.cut_path = plat_rgb(1, 2, 3);
  view_apply_colour_changes();
  // The three are the solid, dot and dash-dot pens of the cut path, which share one colour.
  EXPECT_EQ(gdi_objects.objects_made, made + 3);
  EXPECT_EQ(pen_colour(gdi_objects.cut_path_pens.solid), plat_rgb(1, 2, 3));
  EXPECT_EQ(color_set.cut_path, plat_rgb(1, 2, 3));

  edited_colours.pen_colour[0] = plat_rgb(200, 0, 0);
  view_apply_colour_changes();
  EXPECT_EQ(gdi_objects.objects_made, made + 3 + 1 + VIEW_SHADES);  // work pen and the WORK ramp
  EXPECT_EQ(brush_colour(RAMP_WORK + 25), plat_rgb(200, 0, 0));
}

// Pen 2 lies within the three ramps that the cut-direction mode takes over and pen 5 outside them,
// so the same kind of edit must leave one ramp alone and rebuild the other.
TEST_F(GdiTest, CutDirectionModeKeepsThePenRampsUntilTheModeSwitches) {
  color_set.colour_mode = 1;
  view_create_gdi_resources();
  cfg_snapshot_colours();
  edited_colours.pen_colour[2] = plat_rgb(9, 9, 9);
  edited_colours.pen_colour[5] = plat_rgb(8, 8, 8);
  view_apply_colour_changes();
  EXPECT_EQ(color_set.pen_colour[2], plat_rgb(9, 9, 9));        // copied
  EXPECT_EQ(brush_colour(RAMP_PEN2 + 25), color_set.down_cut);   // ramp kept
  EXPECT_EQ(brush_colour(RAMP_PEN5 + 25), plat_rgb(8, 8, 8));    // rebuilt at once
  // The switch to pen mode rebuilds PEN1..PEN3 from the live colours.
  color_set.colour_mode = 0;
  view_delete_shade_ramp(RAMP_PEN2);
  view_create_shade_ramp(RAMP_PEN2, color_set.pen_colour[2]);
  EXPECT_EQ(brush_colour(RAMP_PEN2 + 25), plat_rgb(9, 9, 9));
  // A new down-cut colour in pen mode is copied, its ramp untouched.
  cfg_snapshot_colours();
  edited_colours.down_cut = plat_rgb(7, 7, 7);
  view_apply_colour_changes();
  EXPECT_EQ(color_set.down_cut, plat_rgb(7, 7, 7));
  EXPECT_EQ(brush_colour(RAMP_PEN2 + 25), plat_rgb(9, 9, 9));
}

// With tool_top_specified 0 the pen takes the colour of the current tool's pen number, here 3;
// with 1 it takes color_set.tool_top.
TEST_F(GdiTest, ToolTopPenFollowsTheColourRule) {
  current_tool.pen = 3;
  color_set.tool_top_specified = 0;
  view_create_gdi_resources();
  EXPECT_EQ(pen_colour(gdi_objects.tool_top_pen), color_set.pen_colour[3]);
  cfg_snapshot_colours();
  edited_colours.tool_top = plat_rgb(1, 1, 1);
  view_apply_colour_changes();
  EXPECT_EQ(pen_colour(gdi_objects.tool_top_pen), color_set.pen_colour[3]);  // pen mode keeps the pen colour
  color_set.tool_top_specified = 1;
  cfg_snapshot_colours();
  // Differs from the earlier edit of 1, 1, 1, so the apply has a real change to act on.
  edited_colours.tool_top = plat_rgb(2, 2, 2);
  view_apply_colour_changes();
  EXPECT_EQ(pen_colour(gdi_objects.tool_top_pen), plat_rgb(2, 2, 2));
  EXPECT_EQ(gdi_objects.tool_top_pen_colour, plat_rgb(2, 2, 2));
}

// The registry has to be filled before the pens are made. Reader 0 has two colours, so slots 0 and
// 1 get pens and slot 2 is the first empty one; the 1000 of reader 2 is cut to
// VIEW_READER_COLOURS.
TEST_F(GdiTest, ReaderPathPensAreLimitedToTheTable) {
  plugin_registry.read.count = 7;  // more readers than slots
  plugin_registry.read.path_colour_count[0] = 2;
  plugin_registry.read.path_colour_count[1] = 0;
  plugin_registry.read.path_colour_count[2] = 1000;  // more colours than the table holds
  plugin_registry.read.path_colour[0][1] = static_cast<int>(plat_rgb(5, 6, 7));
  view_create_gdi_resources();
  const auto& pens = gdi_objects.reader_path_pens;
  EXPECT_NE(pens[0][1].dash_dot, 0);
  EXPECT_EQ(pen_colour(pens[0][1].solid), plat_rgb(5, 6, 7));
  EXPECT_EQ(pens[0][2].solid, 0);
  for (int c = 0; c < VIEW_READER_COLOURS; ++c) EXPECT_EQ(pens[1][c].solid, 0);  // colour count 0: no pens
  for (int c = 0; c < VIEW_READER_COLOURS; ++c) EXPECT_NE(pens[2][c].dot, 0);
}

TEST_F(GdiTest, DeletingReleasesEveryPenAndBrush) {
  view_create_gdi_resources();
  // The handles are copied first because deletion zeroes the slots, and the copies are needed to
  // ask the platform whether the objects are really gone.
  const PlatPen pen = gdi_objects.work_pen;
  const PlatBrush brush = gdi_objects.shade_brush[RAMP_ALERT];
  view_delete_gdi_resources();
  EXPECT_EQ(plat_pen_def(pen), nullptr);
  EXPECT_EQ(plat_brush_def(brush), nullptr);
  EXPECT_EQ(gdi_objects.shade_brush[RAMP_ALERT], 0);
  EXPECT_NE(gdi_objects.cursor_rotate, 0);  // cursors are shared and stay
}

TEST_F(GdiTest, WithoutTheShellTheProgramsCursorsAreNone) {
  // Replaces the loader that SetUp installed; this must happen before the resources are created,
  // since the cursors are loaded then.
  shell_services.load_cursor = shell_services_defaults().load_cursor;
  view_create_gdi_resources();
  EXPECT_EQ(gdi_objects.cursor_rotate, 0);
  EXPECT_EQ(gdi_objects.cursor_light_spin, 0);
  EXPECT_NE(gdi_objects.cursor_arrow, 0);  // the system's own cursors stay
  EXPECT_NE(gdi_objects.cursor_wait, 0);
}

TEST_F(GdiTest, CursorsHaveTheirHotSpots) {
  view_create_gdi_resources();
  const struct {
    PlatCursor cursor;
    int hot_x, hot_y;
  } cases[] = {
      {gdi_objects.cursor_rotate, 15, 15},       {gdi_objects.cursor_pick, 15, 31},
      {gdi_objects.cursor_welding, 1, 30},       {gdi_objects.cursor_paper, 16, 6},
      {gdi_objects.cursor_probe, 3, 13},         {gdi_objects.cursor_hera, 15, 0},
      {gdi_objects.cursor_watch_any, 16, 6},     {gdi_objects.cursor_corner_bottom_right, 31, 31},
      {gdi_objects.cursor_corner_top_right, 31, 0}, {gdi_objects.cursor_corner_bottom_left, 0, 31},
      {gdi_objects.cursor_light_spin, 1, 1},
  };
  for (const auto& c : cases) {
    const PlatCursorImage* image = plat_cursor_image(c.cursor);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->hot_x, c.hot_x);
    EXPECT_EQ(image->hot_y, c.hot_y);
    // The hot spot is a black pixel of the image, so the cursor points there.
    const uint32_t bit = 1u << (31 - c.hot_x);
    EXPECT_EQ(image->and_mask[c.hot_y] & bit, 0u);
    EXPECT_EQ(image->xor_mask[c.hot_y] & bit, 0u);
  }
  // Every image is 32 rows of 32 known characters.
  for (int k = 0; k < RES_CURSOR_COUNT; ++k) {
    const ResCursorArt& art = res_cursor_table()[k];
    SCOPED_TRACE(art.name);
    for (const char* row : art.rows) {
      // Stops before the next line, because building a std::string from a null pointer is
      // undefined.
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(std::string(row).size(), 32u);
      EXPECT_EQ(std::string(row).find_first_not_of(".Xo"), std::string::npos);
    }
  }
}

// The first point is the fixed corner, the second the moving one. A tie counts as left or top:
// straight right gives the top right cursor and straight down the bottom left one.
TEST_F(GdiTest, ZoomRectangleCornerCursors) {
  view_create_gdi_resources();
  const GdiObjects& o = gdi_objects;
  EXPECT_EQ(view_zoom_corner_cursor(100, 100, 150, 150), o.cursor_corner_bottom_right);
  EXPECT_EQ(view_zoom_corner_cursor(100, 100, 50, 50), o.cursor_corner_top_left);
  EXPECT_EQ(view_zoom_corner_cursor(100, 100, 50, 100), o.cursor_corner_top_left);  // straight left
  EXPECT_EQ(view_zoom_corner_cursor(100, 100, 150, 100), o.cursor_corner_top_right);
  EXPECT_EQ(view_zoom_corner_cursor(100, 100, 100, 150), o.cursor_corner_bottom_left);
}

TEST_F(GdiTest, SpinCursor) {
  view_create_gdi_resources();
  view_update_cursor();
  EXPECT_EQ(plat_get_cursor(), gdi_objects.cursor_arrow);
  drag_state.spinning = 1;
  view_update_cursor();
  EXPECT_EQ(plat_get_cursor(), gdi_objects.cursor_view_spin);
  drag_state.rotate_mode = 0;
  // view_set_cursor returns the cursor it replaces. That is still the view spin one, because
  // changing rotate_mode has no effect on the cursor until view_update_cursor runs.
  EXPECT_EQ(view_set_cursor(gdi_objects.cursor_pan), gdi_objects.cursor_view_spin);
  view_update_cursor();
  EXPECT_EQ(plat_get_cursor(), gdi_objects.cursor_light_spin);
}

intptr_t plain_proc(PlatWindow w, uint32_t m, uintptr_t wp, intptr_t lp) { return plat_def_window_proc(w, m, wp, lp); }

// Begin and end form a pair around the painting: begin fills view_surface.paint and the client
// rectangle, and end must run before the window is destroyed.
TEST_F(GdiTest, WindowDrawingContextIsPreparedAndReleased) {
  view_create_gdi_resources();
  PlatWindowDesc desc;
  desc.class_name = "view-test";
  desc.proc = plain_proc;
  desc.width = 300;
  desc.height = 200;
  const PlatWindow w = plat_create_window(desc);
  ASSERT_NE(w, 0);
  // Set after the resources were made, so the check of bk_colour shows that begin reads the live
  // background colour.
  color_set.background = plat_rgb(1, 2, 3);
  view_begin_window_dc(w);
  ASSERT_NE(view_surface.paint, 0);
  const PlatDCState* st = plat_dc_state(view_surface.paint);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->bk_colour, plat_rgb(1, 2, 3));
  EXPECT_EQ(st->bk_mode, PLAT_OPAQUE);
  EXPECT_EQ(st->pen, gdi_objects.null_pen);
  EXPECT_EQ(st->surface, plat_window_surface(w));
  EXPECT_EQ(view_surface.client_rect.right, plat_get_client_rect(w).right);
  // Begin also lays out the panel from the client rectangle, so the status text reaches the
  // window's right edge.
  EXPECT_EQ(panel_layout.status_text.right, view_surface.client_rect.right);
  view_end_window_dc(w);
  EXPECT_EQ(view_surface.paint, 0);
  plat_destroy_window(w);
}

}  // namespace
