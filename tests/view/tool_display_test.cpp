// The tool display window's drawing: display names, the dimension panel and
// caption (read back from the headless text recorder), the side view of a
// tool, the pocket strip and tools with broken or extreme records.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "config/scan.h"
#include "platform/numbers.h"
#include "tests/view/render_test_util.h"
#include "view/tool_display.h"
#include "view/tool_figure.h"

namespace {

// Drives the tool display's drawing routines with hand-filled records and checks the outcome in
// two ways: by reading single pixels and colour counts from a black 400 x 300 picture, and by
// reading back the texts the headless recorder kept. Tests fill a pocket of the shared tool table,
// select it and then draw through the fixture's device context. Captions need a window in
// app_state.tool_window and the pocket strip is painted into that window, so those tests create
// one themselves and TearDown destroys it. Recorded texts pile up until cleared, so a test that
// draws repeatedly must clear them between checks.
class ToolDisplayTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    tool_display_state = ToolDisplayState{};
    work_grid.pitch = 1;
    plat_surface_resize(&picture, 400, 300);
    plat_surface_fill(&picture, {0, 0, 400, 300}, plat_rgb(0, 0, 0));
    dc = plat_create_dc(&picture);
  }
  // The picture's context goes first and the base class last, since the base TearDown deletes the
  // shared drawing objects. The window handle and the tool file path are globals, so they are
  // reset here to keep them out of the next test's captions.
  void TearDown() override {
    plat_delete_dc(dc);
    if (app_state.tool_window) plat_destroy_window(app_state.tool_window);
    app_state.tool_window = 0;
    definition_files.ttl.path.clear();
    RenderTest::TearDown();
  }

  // The ball of diameter 6 with a LENGTH3 neck and a two-step holder in pocket n.
  void put_neck_tool(int n) {
    // The lengths are chosen for easy sums: the holder starts at the stick-out of 40 and its steps
    // of 10 and 15 end at 65, with a greatest diameter of 30.
    put_tool(n, TOOL_BALL, 6).effective_length = 8;
    ToolLengthRecord& len = tool_table.length[n];
    len.kind = TOOL_LENGTH3;
    len.stick_out = 40, len.neck_length = 12, len.taper_length = 5, len.a_angle = 10, len.b_angle = 30;
    len.shank_diameter = 10;
    ArborRecord& a = tool_table.arbor[n];
    a.defined = 1, a.kind = ARBOR_KIND_PLAIN, a.count = 2;
    a.diameter[0] = 20, a.diameter[1] = 30, a.length[0] = 10, a.length[1] = 15;
  }

  void draw_data(int n) {
    const PlatRect area{10, 10, 200, 200};
    view_draw_tool_data(dc, &area, n, tool_table.tool[n], tool_table.length[n], tool_table.arbor[n]);
  }

  // Texts recorded since the last clear, in drawing order.
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const PlatTextCall& c : plat_text_recorded()) out.push_back(c.text);
    return out;
  }
  // Matches the whole text and returns the first hit, or null if it was not drawn. The pointer
  // refers to the recorder's own entry, so use it before drawing or clearing again.
  static const PlatTextCall* find_text(const std::string& t) {
    for (const PlatTextCall& c : plat_text_recorded())
      if (c.text == t) return &c;
    return nullptr;
  }

  // Counts over the whole picture. The inherited count_colour walks the main view rectangle
  // instead, which does not match this smaller surface.
  int count(PlatColor c) const {
    int n = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) n += plat_surface_get(picture, x, y) == c;
    return n;
  }
  PlatColor at(int x, int y) const { return plat_surface_get(picture, x, y); }

  PlatSurface picture;
  PlatDC dc = 0;
};

// The value is padded to six characters, so 6 gives "=  6.00" and 40 gives "= 40.00"; the spaces
// are part of the comparison.
std::string cell_text(int label, double v) { return std::string(view_tool_value_labels[label]) + plat_format("=%6.2f", v); }

TEST_F(ToolDisplayTest, DisplayNamesByKindAndLanguage) {
  const struct {
    int kind;
    float e;
    const char *japanese, *english;
  } cases[] = {
      {TOOL_BALL, 0, "ボールエンドミル", "Ball End mill"},
      {TOOL_FLAT, 0, "フラットエンドミル", "Flat End mill"},
      {TOOL_BULL, 0, "ブルエンドミル", "Bull End mill"},
      {TOOL_TAPERBALL, 0, "テーパーボールエンドミル", "Taper Ball End mill"},
      {TOOL_VERTICAL, 0, "バーティカルミル", "Vertical Mill"},
      {TOOL_OVAL, 5, "オーバルミル", "Oval Mill"},
      {TOOL_OVAL, 6, "複合楕円ミル", "Oval-R Mill"},
      {TOOL_RADIUS, 0, "ラジアスミル", "Radius Mill"},
      {TOOL_KEGAKI, 0, "ケガキ工具", "Kegaki Tool"},
      {TOOL_GENERAL, 0, "その他の工具", "Other Tool"},
  };
  // The two TOOL_OVAL rows differ only in corner_e: at diameter 10, the value 5 equals the radius
  // and 6 exceeds it, which changes the name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    ToolRecord t;
    t.defined = 1, t.kind = c.kind, t.diameter = 10, t.corner_e = c.e;
    std::string name;
    app_state.english_ui = 0;
    cfg_format_tool_name(t, &name);
    EXPECT_EQ(name, c.japanese);
    app_state.english_ui = 1;
    cfg_format_tool_name(t, &name);
    EXPECT_EQ(name, c.english);
  }
  // A tool's own name wins over the name of its kind, and an undefined record wins over both.
  // english_ui is still 1 from the loop, hence the English "No Tool".
  ToolRecord named;
  named.defined = 1, named.name = "R3 ball";
  std::string name;
  cfg_format_tool_name(named, &name);
  EXPECT_EQ(name, "R3 ball");
  named.defined = 0;
  cfg_format_tool_name(named, &name);
  EXPECT_EQ(name, "No Tool");
}

TEST_F(ToolDisplayTest, PanelOfALengthThreeToolWithHolder) {
  put_neck_tool(4);
  definition_files.ttl.path = "/tools/set.ttl";
  pitch_settings.move_step = 0.5;
  app_state.tool_window = plat_create_window(PlatWindowDesc{});
  select(4);
  draw_data(4);
  // The order matters: tool values first, then the LENGTH3 values with the stick-out last, then a
  // diameter and height pair for each holder step.
  const std::vector<std::string> want = {
      cell_text(0, 6), cell_text(6, 8), cell_text(10, 12), cell_text(11, 5), cell_text(15, 10), cell_text(16, 30), cell_text(12, 10), cell_text(7, 40),
      "D1= 20.00", "H1= 10.00", "D2= 30.00", "H2= 15.00",
  };
  std::vector<std::string> got = texts();
  EXPECT_EQ(got, want);
  // the first line stands in place, every further one 15 pixels lower
  const PlatTextCall* diameter = find_text(cell_text(0, 6));
  const PlatTextCall* stick = find_text(cell_text(7, 40));
  const PlatTextCall* h2 = find_text("H2= 15.00");
  ASSERT_TRUE(diameter && stick && h2);
  EXPECT_EQ(diameter->rect.top, 5 + 1);  // inside the cell's frame
  // The stick-out is the eighth line, seven steps below the diameter: 7 x 15 = 105 pixels.
  EXPECT_EQ(stick->rect.top - diameter->rect.top, 7 * 15);
  // The holder's values stand in a second column, 80 pixels to the right.
  EXPECT_EQ(h2->rect.left - diameter->rect.left, 80);
  EXPECT_EQ(plat_get_window_text(app_state.tool_window),
            "ボールエンドミル(保持具定義有り) in /tools/set.ttl 移動ピッチ=0.50");
  // Only a non-null module matters for the " *" at the end of the caption; the address itself is
  // arbitrary.
  plugin_registry.nccom.module = &plugin_registry;
  app_state.english_ui = 1;
  draw_data(4);
  EXPECT_EQ(plat_get_window_text(app_state.tool_window), "Ball End mill(Arbor Exists) in /tools/set.ttl Move Pitch=0.50 *");
  plugin_registry.nccom.module = nullptr;
}

TEST_F(ToolDisplayTest, LengthLinesThatWouldNotFitAreLeftOut) {
  ToolRecord& t = put_tool(2, TOOL_GENERAL, 10, 1);
  t.bottom_angle = 5, t.side_angle = 3, t.upper_diameter = 14, t.effective_length = 20;
  tool_table.length[2].kind = TOOL_LENGTH3;
  tool_table.length[2].stick_out = 30;
  select(2);
  draw_data(2);
  // Six tool values come first, so the full LENGTH3 list of six would need twelve lines. Only the
  // neck length and the stick-out remain, and the zero neck length is still printed.
  EXPECT_EQ(texts(), (std::vector<std::string>{cell_text(0, 10), cell_text(1, 1), cell_text(4, 5), cell_text(5, 3), cell_text(18, 14), cell_text(6, 20),
                                           cell_text(10, 0), cell_text(7, 30)}));
  // The neck length is the seventh line: 6 + 6 x 15 = 96.
  EXPECT_EQ(find_text(cell_text(10, 0))->rect.top, 95 + 1);
}

TEST_F(ToolDisplayTest, FlatToolWithoutLengthRisesOpenTopped) {
  put_tool(1, TOOL_FLAT, 10).effective_length = 20;
  select(1);
  const PlatRect area{0, 0, 400, 300};
  view_draw_tool_silhouette(dc, &area, 1, tool_table.tool[1], tool_table.length[1], tool_table.arbor[1], 0, 1);
  // 3 x 10 mm must fit 290 pixels: about 9.67 px per mm
  const double s = 290.0 / 30;
  // The tip sits 5 pixels above the lower edge. The radius becomes 48 pixels and the 30 mm height
  // 290, so the top lies at y = 5.
  const int x0 = 200, y0 = 295, r = static_cast<int>(5 * s + 0.5), top = y0 - static_cast<int>(30 * s + 0.5);
  const PlatColor white = plat_rgb(255, 255, 255);
  EXPECT_EQ(at(x0 + r, y0 - 100), white);
  EXPECT_EQ(at(x0 - r, y0 - 100), white);
  EXPECT_EQ(at(x0 + 10, y0), white);  // the flat bottom
  EXPECT_NE(at(x0, top), white);  // no line across the top
  // The side line must also end at the top instead of running on to the picture's edge.
  EXPECT_NE(at(x0 + r, top - 3), white);
  // the length-offset mark in pen 1's colour at the tip
  EXPECT_EQ(at(x0 + 2, y0 - 2), color_set.pen_colour[1]);
  ASSERT_NE(find_text("10.00"), nullptr);
  EXPECT_EQ(find_text("10.00")->text_colour, plat_rgb(255, 255, 0));
  ASSERT_NE(find_text("01"), nullptr);
  EXPECT_EQ(find_text("01")->text_colour, plat_rgb(0, 255, 255));
  save_picture(picture, "tool_display_flat.png");
}

TEST_F(ToolDisplayTest, NeckToolWithHolderInEveryScaleMode) {
  put_neck_tool(3);
  select(3);
  // The nearer point, radius 10 at height 41, lies on the edge of the lower holder step, which
  // spans heights 40 to 50.
  interference_record.tool = 3;
  interference_record.min_radius = 10, interference_record.min_height = 41;
  interference_record.max_radius = 14, interference_record.max_height = 50;
  const PlatRect area{0, 0, 400, 300};
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    tool_display_state.scale_mode = mode;
    // Without a fresh picture and an empty recorder, the results of an earlier mode could satisfy
    // the checks of a later one.
    plat_surface_fill(&picture, {0, 0, 400, 300}, plat_rgb(0, 0, 0));
    plat_text_clear_recorded();
    view_draw_tool_silhouette(dc, &area, 3, tool_table.tool[3], tool_table.length[3], tool_table.arbor[3], 2.5f, 2);
    EXPECT_GT(count(plat_rgb(255, 255, 255)), 100);
    ASSERT_NE(find_text("65.00"), nullptr);  // the holder's top: 40 + 10 + 15
    EXPECT_EQ(find_text("65.00")->text_colour, plat_rgb(255, 0, 255));
    if (mode == 0) {
      EXPECT_GT(count(plat_rgb(128, 128, 128)), 1000);  // the holder
      // Height limits the scale here: 290 / 65 is about 4.46 against 390 / 30 = 13. The point is
      // therefore expected at x = 200 + 44 and y = 295 - 182. The other modes are not held to this
      // scale.
      const double s = std::min(290.0 / 65, 390.0 / 30);
      EXPECT_EQ(at(200 + static_cast<int>(10 * s), 295 - static_cast<int>(41 * s)), plat_rgb(255, 0, 0));
      save_picture(picture, "tool_display_neck.png");
    }
  }
}

TEST_F(ToolDisplayTest, StripWrapsRoundTheHighestPocket) {
  tool_table.count = 200;
  // The count must be set before the allocation, and both must precede put_tool, because pocket
  // 198 is filled below.
  cfg_alloc_tool_table();
  tool_table.highest = 200;
  for (int n : {198, 1, 2, 4}) put_tool(n, TOOL_FLAT, 6).effective_length = 10;
  current_tool.number = 4;
  current_tool.shown_pocket = 2;
  select(4);
  PlatWindowDesc desc;
  desc.width = 900, desc.height = 400;
  app_state.tool_window = plat_create_window(desc);
  ASSERT_NE(plat_window_surface(app_state.tool_window), nullptr);
  ToolDisplayState& d = tool_display_state;
  d.main_rect = PlatRect{0, 0, 200, 200};
  for (int i = 0; i < TOOL_DISPLAY_POCKETS; ++i) d.pocket_rect[i] = PlatRect{i * 70, 210, i * 70 + 65, 300};
  plat_text_clear_recorded();
  view_paint_tool_display(2);
  std::vector<std::string> numbers;
  // Keeps texts made of digits alone, at least two long. Dimensions such as "10.00" drop out
  // because of their point.
  for (const PlatTextCall& c : plat_text_recorded())
    if (c.text.size() >= 2 && c.text.find_first_not_of("0123456789") == std::string::npos) numbers.push_back(c.text);
  // Pocket 2 stands in the middle with five neighbours on each side; counting down from 1
  // continues at 200. Empty pockets such as 199 and 03 keep their place and number.
  EXPECT_EQ(numbers, (std::vector<std::string>{"197", "198", "199", "200", "01", "02", "03", "04", "05", "06", "07"}));
  EXPECT_EQ(d.ready_pocket, 2);
  EXPECT_NE(find_text("待機中"), nullptr);
  EXPECT_NE(find_text("使用中"), nullptr);
  // Painting the other pockets must leave the current tool as it was.
  EXPECT_EQ(current_tool.number, 4);
  EXPECT_EQ(current_tool.tool.diameter, 6);
}

// There are no expectations: each tool, scale mode and area combination passes if both drawing
// calls return.
TEST_F(ToolDisplayTest, DegenerateToolsNeverCrash) {
  const float huge = 1e30f, inf = std::numeric_limits<float>::infinity();
  const struct {
    int kind;
    float d, c, length, stick_out;
    int arbor_count;
  } tools[] = {
      {TOOL_FLAT, 0, 0, 0, 0, 0},      {TOOL_BALL, 0, 0, huge, huge, 0}, {TOOL_BULL, 10, 2, huge, huge, 10},
      {TOOL_OVAL, 10, 3, 20, 30, 3},   {TOOL_RADIUS, 10, 3, 20, 30, 99}, {TOOL_GENERAL, 10, -2, 20, inf, 10},
      {TOOL_VERTICAL, 0, 0, 20, 0, 0}, {TOOL_TAPERBALL, huge, huge, huge, huge, 1},
  };
  // The flat tool test shows 10 pixels of the height going to margins, so the 5 x 5 area has less
  // than the margins need, and the last one is empty.
  const PlatRect areas[] = {{0, 0, 400, 300}, {0, 0, 5, 5}, {10, 10, 10, 10}};
  for (const auto& tc : tools)
    for (int mode : {0, 1, 2})
      for (const PlatRect& area : areas) {
        SCOPED_TRACE(testing::Message() << tc.kind << " mode " << mode);
        tool_display_state.scale_mode = mode;
        ToolRecord& t = put_tool(1, tc.kind, tc.d, tc.c);
        t.effective_length = tc.length;
        t.corner_e = tc.d / 3, t.corner_f = tc.c;
        ToolLengthRecord& len = tool_table.length[1];
        // Pocket 1 is reused in every round, so both records are reset first; otherwise a tool
        // without stick-out or holder would inherit the previous one's.
        len = ToolLengthRecord{};
        if (tc.stick_out > 0) len.kind = TOOL_LENGTH2, len.stick_out = tc.stick_out, len.shank_diameter = tc.d;
        ArborRecord& a = tool_table.arbor[1];
        a = ArborRecord{};
        if (tc.arbor_count) {
          a.defined = 1, a.kind = tc.arbor_count % 3, a.count = tc.arbor_count;
          // The loops fill just the elements the arrays have, while count keeps the raw value,
          // even 99.
          for (float& v : a.diameter) v = tc.d * 2;
          for (float& v : a.length) v = tc.stick_out;
        }
        select(1);
        view_draw_tool_silhouette(dc, &area, 1, t, len, a, tc.length, 99);
        draw_data(1);
      }
}

}  // namespace
