// The tool display window: created and hidden by its menu command (never in
// automatic mode), pocket steps by the arrows, the cells, the wheel and
// "1-st" with their timing, the scale mode, the centre cell's tool change and
// the close box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/panes/dlg_tool.h"
#include "app/services/ui_text.h"
#include "app/window/window.h"
#include "app/commands/options_cmd.h"
#include "config/scan.h"
#include "nc/nc.h"
#include "platform/dialog.h"
#include "platform/headless/text_recorder.h"
#include "platform/headless/headless_file_dialog.h"
#include "platform/menu.h"
#include "resources/commands.h"
#include "resources/resources.h"
#include "tests/test_util.h"
#include "tests/view/render_test_util.h"
#include "view/tool_display.h"

namespace {

class ToolDialogTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    plat_clock_use_virtual(100000);
    tool_display_state = ToolDisplayState{};
    tool_dialog_state = ToolDialogState{};
    run_state = RunState{};
    definition_files = DefinitionFiles{};  // the dialog's cancel case expects no tool-table path yet
    nc_block_state = NcBlockState{};
    app_state.sound_on = 0;
    work_grid.pitch = 1;
    tool_table.highest = 20;
    for (int n : {1, 2, 3, 18, 20}) put_tool(n, TOOL_FLAT, 6).effective_length = 10;
    select(1);
    current_tool.shown_pocket = 1;
    menu = plat_load_menu_template(res_main_menu, res_main_menu_count);
    PlatWindowDesc desc;
    desc.menu = menu;
    main = plat_create_window(desc);
    app_state.main_menu = menu;
    app_state.main_window = main;
  }
  void TearDown() override {
    if (app_state.tool_window) plat_destroy_window(app_state.tool_window);
    app_state = AppState{};
    definition_files = DefinitionFiles{};
    plat_destroy_window(main);
    plat_destroy_menu(menu);
    PlatMessage m;
    while (plat_peek_message(&m, true)) {
    }
    RenderTest::TearDown();
  }

  void toggle() { app_on_option_command(main, CMD_TOGGLE_TOOL_DIALOG); }
  bool checked() const { return plat_get_menu_state(menu, CMD_TOGGLE_TOOL_DIALOG, 0) & PLAT_MF_CHECKED; }

  PlatWindow open() {
    toggle();
    EXPECT_NE(app_state.tool_window, 0u);
    return app_state.tool_window;
  }

  static intptr_t at(const PlatRect& r) { return plat_make_lparam((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  void press(const PlatRect& r) { plat_send_message(app_state.tool_window, PLAT_WM_LBUTTONDOWN, PLAT_MK_LBUTTON, at(r)); }
  void release(const PlatRect& r) { plat_send_message(app_state.tool_window, PLAT_WM_LBUTTONUP, 0, at(r)); }
  void click(const PlatRect& r) {
    press(r);
    release(r);
  }

  // Runs the queue for ms milliseconds of the virtual clock, 1 ms at a time,
  // and returns the shown pocket after every change, with the time of it.
  struct Seen {
    int pocket;
    int64_t at_ms;
  };
  std::vector<Seen> run_for(int ms) {
    std::vector<Seen> seen;
    const int64_t start = plat_clock_ms();
    int last = current_tool.shown_pocket;
    for (int i = 0; i < ms; ++i) {
      plat_clock_advance(1);
      PlatMessage m;
      while (plat_peek_message(&m, true)) plat_dispatch_message(m);
      if (current_tool.shown_pocket != last) {
        last = current_tool.shown_pocket;
        seen.push_back({last, plat_clock_ms() - start});
      }
    }
    return seen;
  }
  static std::vector<int> pockets(const std::vector<Seen>& seen) {
    std::vector<int> out;
    for (const Seen& s : seen) out.push_back(s.pocket);
    return out;
  }
  static bool recorded(const std::string& text) {
    for (const PlatTextCall& c : plat_text_recorded())
      if (c.text == text) return true;
    return false;
  }

  PlatMenu menu = 0;
  PlatWindow main = 0;
};

TEST_F(ToolDialogTest, MenuCommandCreatesAndHidesTheWindow) {
  toggle();
  const PlatWindow w = app_state.tool_window;
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(plat_is_window_visible(w));
  EXPECT_EQ(app_state.tool_window_shown, 1);
  EXPECT_TRUE(checked());
  EXPECT_EQ(plat_get_window_text(w).rfind("Flat End mill", 0), std::string::npos);  // Japanese names by default
  EXPECT_EQ(plat_get_dlg_item_text(w, 1), "先頭");

  toggle();
  EXPECT_FALSE(plat_is_window(w));
  EXPECT_EQ(app_state.tool_window, 0u);
  EXPECT_EQ(app_state.tool_window_shown, 0);
  EXPECT_FALSE(checked());

  toggle();  // and back again
  EXPECT_NE(app_state.tool_window, 0u);
  EXPECT_EQ(app_state.tool_window_shown, 1);
}

TEST_F(ToolDialogTest, EnglishButtonsKeepTheTitle) {
  app_state.english_ui = 1;
  const PlatWindow w = open();
  EXPECT_EQ(plat_get_dlg_item_text(w, 1), "1-st");
  EXPECT_EQ(plat_get_dlg_item_text(w, 2), "Editor");
  EXPECT_EQ(plat_get_dlg_item_text(w, 3), "Change");
}

TEST_F(ToolDialogTest, NothingIsCreatedInAutomaticMode) {
  app_state.automatic_mode = 1;
  toggle();
  EXPECT_EQ(app_state.tool_window, 0u);
  EXPECT_EQ(app_state.tool_window_shown, 0);
  EXPECT_EQ(dlg_create_tool_display(main), 0u);
  EXPECT_EQ(app_state.tool_window, 0u);
}

TEST_F(ToolDialogTest, CloseBoxClearsTheSwitchAndTheMark) {
  const PlatWindow w = open();
  // "Editor" carries id 2, the cancel id: it must not close the window.
  plat_dlg_user_click(w, 2);
  EXPECT_TRUE(plat_is_window(w));
  plat_send_message(w, PLAT_WM_CLOSE);
  EXPECT_FALSE(plat_is_window(w));
  EXPECT_EQ(app_state.tool_window, 0u);
  EXPECT_EQ(app_state.tool_window_shown, 0);
  EXPECT_FALSE(checked());
  toggle();  // the next command opens it again
  EXPECT_NE(app_state.tool_window, 0u);
}

// Minimised from the desktop, the window goes as the Display menu's entry
// takes it away, and the entry brings it back at its first choice.
TEST_F(ToolDialogTest, OwnMinimiseHidesLikeTheMenuEntry) {
  const PlatWindow w = open();
  plat_send_message(w, PLAT_WM_SYSCOMMAND, PLAT_SC_MINIMIZE);
  EXPECT_FALSE(plat_is_window(w));
  EXPECT_EQ(app_state.tool_window, 0u);
  EXPECT_EQ(app_state.tool_window_shown, 0);
  EXPECT_FALSE(checked());
  EXPECT_FALSE(plat_is_iconic(main));
  toggle();
  EXPECT_NE(app_state.tool_window, 0u);
  EXPECT_TRUE(checked());
}

TEST_F(ToolDialogTest, ArrowStepWrapsAndRepaintsTheStrip) {
  open();
  current_tool.shown_pocket = 20;
  plat_text_clear_recorded();
  click(tool_dialog_state.forward_rect);
  EXPECT_EQ(current_tool.shown_pocket, 1);
  EXPECT_EQ(nc_block_state.tool_no, 1);
  // The strip now runs 16 .. 20, 1 .. 6 with 1 (the current tool) in the centre.
  EXPECT_TRUE(recorded("16"));
  EXPECT_TRUE(recorded("06"));
  EXPECT_TRUE(recorded("使用中"));
  plat_text_clear_recorded();
  click(tool_dialog_state.back_rect);
  EXPECT_EQ(current_tool.shown_pocket, 20);
  EXPECT_EQ(nc_block_state.tool_no, 20);
  EXPECT_TRUE(recorded("15"));
  EXPECT_TRUE(recorded("待機中"));
}

TEST_F(ToolDialogTest, HeldArrowRepeatsAfterAPauseThenEvery50ms) {
  open();
  current_tool.shown_pocket = 5;
  press(tool_dialog_state.forward_rect);
  EXPECT_EQ(current_tool.shown_pocket, 6);  // at once
  const std::vector<Seen> seen = run_for(200);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].pocket, 7);
  EXPECT_EQ(seen[0].at_ms, 110);
  EXPECT_EQ(seen[1].pocket, 8);
  EXPECT_EQ(seen[1].at_ms, 160);
  release(tool_dialog_state.forward_rect);
  EXPECT_FALSE(plat_timer_exists(app_state.tool_window, TOOL_DIALOG_REPEAT_TIMER));
  EXPECT_TRUE(run_for(200).empty());
}

TEST_F(ToolDialogTest, LeavingTheHeldArrowStopsTheRepeat) {
  open();
  press(tool_dialog_state.back_rect);
  EXPECT_EQ(current_tool.shown_pocket, 20);
  plat_send_message(app_state.tool_window, PLAT_WM_MOUSEMOVE, PLAT_MK_LBUTTON, at(tool_display_state.main_rect));
  EXPECT_EQ(tool_dialog_state.arrow_state, 0);
  EXPECT_TRUE(run_for(300).empty());
}

TEST_F(ToolDialogTest, PocketCellsStepByTheirPlace) {
  open();
  const struct {
    int index;
    std::vector<int> steps;
  } cases[] = {
      {6, {2}}, {8, {2, 3, 4}}, {10, {2, 3, 4, 5, 6}}, {4, {20}}, {2, {20, 19, 18}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    current_tool.shown_pocket = 1;
    click(tool_display_state.pocket_rect[c.index]);
    std::vector<int> got{current_tool.shown_pocket};
    const std::vector<Seen> seen = run_for(600);
    for (size_t i = 0; i < seen.size(); ++i) {
      got.push_back(seen[i].pocket);
      EXPECT_EQ(seen[i].at_ms, 100 * static_cast<int64_t>(i + 1));
    }
    EXPECT_EQ(got, c.steps);
  }
}

TEST_F(ToolDialogTest, FirstButtonTakesTheShorterWay) {
  const PlatWindow w = open();
  const struct {
    int from;
    std::vector<int> steps;
  } cases[] = {{18, {19, 20, 1}}, {5, {4, 3, 2, 1}}, {2, {1}}, {1, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    current_tool.shown_pocket = c.from;
    plat_dlg_user_click(w, 1);
    std::vector<int> got;
    if (current_tool.shown_pocket != c.from) got.push_back(current_tool.shown_pocket);
    const std::vector<Seen> seen = run_for(400);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].at_ms, 50 * static_cast<int64_t>(i + 1));
    for (int p : pockets(seen)) got.push_back(p);
    EXPECT_EQ(got, c.steps);
    EXPECT_EQ(current_tool.shown_pocket, 1);
  }
}

TEST_F(ToolDialogTest, WheelStepsPerNotch) {
  const PlatWindow w = open();
  const struct {
    int delta, expected;
  } cases[] = {{120, 2}, {240, 3}, {60, 2}, {-120, 20}, {-360, 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delta);
    current_tool.shown_pocket = 1;
    const uintptr_t wparam = static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(c.delta))) << 16;
    plat_send_message(w, PLAT_WM_MOUSEWHEEL, wparam, 0);
    EXPECT_EQ(current_tool.shown_pocket, c.expected);
  }
}

TEST_F(ToolDialogTest, FigureClicksCycleTheScaleMode) {
  open();
  std::vector<int> modes;
  for (int i = 0; i < 4; ++i) {
    click(tool_display_state.main_rect);
    modes.push_back(tool_display_state.scale_mode);
  }
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(ToolDialogTest, CentreCellMakesTheShownToolCurrent) {
  open();
  current_tool.shown_pocket = 3;
  run_state.paused = 1;
  click(tool_display_state.pocket_rect[5]);
  EXPECT_EQ(current_tool.number, 1);  // not while a run is paused
  run_state.paused = 0;
  click(tool_display_state.pocket_rect[5]);
  EXPECT_EQ(current_tool.number, 3);
  current_tool.shown_pocket = 4;  // an empty pocket
  click(tool_display_state.pocket_rect[5]);
  EXPECT_EQ(current_tool.number, 3);
}

TEST_F(ToolDialogTest, TemporaryToolIgnoresClicksWheelAndFirst) {
  const PlatWindow w = open();
  current_tool.shown_pocket = 5;
  current_tool.temporary = 1;
  click(tool_dialog_state.forward_rect);
  click(tool_display_state.pocket_rect[8]);
  click(tool_display_state.main_rect);
  plat_send_message(w, PLAT_WM_MOUSEWHEEL, static_cast<uintptr_t>(120) << 16, 0);
  plat_dlg_user_click(w, 1);
  run_for(300);
  EXPECT_EQ(current_tool.shown_pocket, 5);
  EXPECT_EQ(tool_display_state.scale_mode, 0);
  current_tool.temporary = 0;
}

TEST_F(ToolDialogTest, ChangeReadsTheChosenToolTable) {
  TempDir dir;
  const std::string path = dir / "other.ttl";
  write_text(path, "MAGAZINE 01 BALL 8, 20 \"R4 BALL\" LENGTH 40 PEN 1\nMAGAZINE 07 FLAT 12, 30 LENGTH 50 PEN 2\n");
  const PlatWindow w = open();
  headless_file_dialog_reset();
  plat_dlg_user_click(w, 3);  // cancelled: nothing changes
  EXPECT_TRUE(definition_files.ttl.path.empty());
  EXPECT_TRUE(tool_table.tool[18].defined);
  headless_file_dialogs.answers.push_back({true, path, -1});
  plat_text_clear_recorded();
  plat_dlg_user_click(w, 3);
  EXPECT_EQ(definition_files.ttl.path, path);
  EXPECT_EQ(definition_files.ttl.state, DEF_LOADED);
  EXPECT_TRUE(tool_table.tool[7].defined);
  EXPECT_FALSE(tool_table.tool[18].defined);
  EXPECT_NE(plat_get_window_text(w).find(" in " + path), std::string::npos);
  EXPECT_TRUE(recorded("07"));
  headless_file_dialog_reset();
}

TEST_F(ToolDialogTest, TheWindowFollowsTheMainWindowsCorner) {
  app_state.border_width = 4;
  app_state.command_bar_size[0] = 50;
  app_state.frame_dx = 1;
  app_state.frame_dy = 2;
  const PlatWindow w = open();
  const PlatRect m = plat_get_window_rect(main);
  const PlatRect t = plat_get_window_rect(w);
  const int tw = app_state.tool_window_size[0], th = app_state.tool_window_size[1];
  ASSERT_GT(tw, 0);
  EXPECT_EQ(t.left, m.right - tw - 50 - 4 + 2);
  EXPECT_EQ(t.top, m.bottom - th - 4 + 1);
  EXPECT_EQ(t.right - t.left, tw);
  plat_move_window(main, m.left + 30, m.top + 20, m.right - m.left, m.bottom - m.top);
  app_on_move(main, 0, 0);
  const PlatRect moved = plat_get_window_rect(w);
  EXPECT_EQ(moved.left, t.left + 30);
  EXPECT_EQ(moved.top, t.top + 20);
}

// The dimension panel draws the labels of the interface language, each found
// by its Japanese text: with the UI text file the English ones, also where
// the two tables order their labels differently (neck length, taper length,
// shank diameter).
TEST_F(ToolDialogTest, DimensionLabelsAreThoseOfTheInterfaceLanguage) {
  ToolRecord& t = put_tool(1, TOOL_FLAT, 10);
  t.effective_length = 25;
  ToolLengthRecord& len = tool_table.length[1];
  len.kind = TOOL_LENGTH2;
  len.stick_out = 45, len.neck_length = 12, len.taper_length = 5, len.shank_diameter = 8;
  select(1);
  const std::vector<std::string> japanese = {"直径= 10.00", "有効= 25.00", "首下= 12.00",
                                             "Tp-L=  5.00", "Ｓ径=  8.00", "突出= 45.00"};
  const std::vector<std::string> english = {"Dia = 10.00", " H  = 25.00", " Lu = 12.00",
                                            " Lt =  5.00", " Ds =  8.00", "Len = 45.00"};
  auto drawn = [&](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) EXPECT_TRUE(recorded(line)) << line;
  };
  TempDir dir;
  ScopedCwd cwd(dir.path());
  plat_text_clear_recorded();
  const PlatWindow w = open();
  drawn(japanese);
  toggle();  // closed again
  ASSERT_FALSE(plat_is_window(w));

  write_text(dir / "milvex.mes", "# English texts\n");
  ASSERT_EQ(app_load_ui_text_file(menu), 1);
  ASSERT_EQ(app_state.english_ui, 1);
  plat_text_clear_recorded();
  open();
  drawn(english);
  for (const std::string& line : japanese) EXPECT_FALSE(recorded(line)) << line;
  app_reset_ui_texts();
}

// The window lays itself out at every size: the buttons keep their row at the
// client bottom, the drawing fills the client area above them, and the
// centre pocket is high enough for its "Used" and "Ready" marks: the mark's
// line lies inside the centre pocket and is not cut by the rectangle it is
// drawn in.
TEST_F(ToolDialogTest, TheDrawingFollowsTheWindowAndTheCentrePocketHoldsItsMarks) {
  const PlatWindow w = open();
  const PlatDialogTemplate* tmpl = plat_dialog_template(w);
  ASSERT_NE(tmpl, nullptr);
  ASSERT_EQ(tmpl->control_count, 3);
  const PlatRect first = plat_get_window_rect(w);
  int gap = -1;
  for (int grow : {0, 1}) {
    SCOPED_TRACE(grow ? "enlarged" : "as created");
    if (grow) plat_move_window(w, first.left, first.top, first.right - first.left + 240, first.bottom - first.top + 200);
    const PlatRect client = plat_get_client_rect(w);
    int buttons_top = client.bottom;
    for (int id = 1; id <= 3; ++id) {
      const PlatRect b = plat_dlg_item_rect(w, id);
      if (gap < 0) gap = client.bottom - b.bottom;
      EXPECT_EQ(client.bottom - b.bottom, gap) << "button " << id;
      EXPECT_EQ(b.bottom - b.top, plat_dialog_y_to_pixels(tmpl->controls[id - 1].height));
      buttons_top = std::min(buttons_top, b.top);
    }
    EXPECT_GE(gap, 0);
    const ToolDisplayState& s = tool_display_state;
    EXPECT_EQ(s.main_rect.bottom, buttons_top - 3 - 5);
    EXPECT_EQ(s.pocket_rect[10].bottom, buttons_top - 3 - 5);
    EXPECT_EQ(s.pocket_rect[0].right, client.right - 3);

    struct Mark {
      int shown;
      const char* text;
    } marks[] = {{1, "使用中"}, {2, "待機中"}};  // tool 1 is current; tool 2 is ready
    for (const Mark& m : marks) {
      SCOPED_TRACE(m.text);
      current_tool.shown_pocket = m.shown;
      plat_text_clear_recorded();
      plat_invalidate(w, nullptr);
      plat_update_window(w);
      const PlatTextCall* call = nullptr;
      for (const PlatTextCall& c : plat_text_recorded())
        if (c.text == m.text) call = &c;
      ASSERT_NE(call, nullptr);
      const PlatRect& pocket = s.pocket_rect[5];
      const PlatRect& line = call->placed;
      EXPECT_GE(line.top, pocket.top);
      EXPECT_LE(line.bottom, pocket.bottom);
      EXPECT_GE(line.left, pocket.left);
      EXPECT_LE(line.right, pocket.right);
      // Drawn clipped to its rectangle: the whole line must lie inside it.
      EXPECT_GE(line.top, call->rect.top);
      EXPECT_LE(line.bottom, call->rect.bottom);
    }
  }
}

// At any client size the large picture, its dimension panel (down to its
// lowest possible line), the pockets, the arrow cells and the buttons lie
// apart and inside the window, and the pockets' labels (numbers and the
// centre's marks, as drawn, clipped to their boxes) lie inside their pockets
// and apart: a tall window gives the picture no more width than the panel
// leaves beside the strip, a wide one keeps the picture two thirds as wide as
// it is high, and a size below the window's least is refused (the window
// keeps its least in that direction).
TEST_F(ToolDialogTest, PicturePanelAndPocketsNeverOverlap) {
  const PlatWindow w = open();
  const PlatRect outer = plat_get_window_rect(w), inner = plat_get_client_rect(w);
  const int frame_w = (outer.right - outer.left) - inner.right, frame_h = (outer.bottom - outer.top) - inner.bottom;
  int least_w = 0, least_h = 0;
  plat_min_client_size(w, &least_w, &least_h);
  EXPECT_GT(least_w, 380);
  EXPECT_GT(least_h, 140);
  EXPECT_LE(least_w, inner.right) << "the window opens at its least size or larger";
  EXPECT_LE(least_h, inner.bottom);
  struct Size {
    int w, h;
  } sizes[] = {{590, 176}, {590, 250}, {590, 400}, {600, 650}, {1100, 420}, {380, 110}, {800, 140}};
  auto meet = [](const PlatRect& a, const PlatRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  auto text_of = [](const PlatRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  auto within = [](const PlatRect& a, const PlatRect& b) {
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
  };
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    plat_move_window(w, outer.left, outer.top, size.w + frame_w, size.h + frame_h);
    const PlatRect client = plat_get_client_rect(w);
    ASSERT_EQ(client.right, std::max(size.w, least_w));
    ASSERT_EQ(client.bottom, std::max(size.h, least_h));
    const ToolDisplayState& s = tool_display_state;
    PlatRect panel = view_tool_data_panel_rect(s.main_rect);
    panel.bottom = std::max(panel.bottom, view_tool_data_lines_bottom());
    std::vector<std::pair<std::string, PlatRect>> parts = {{"picture", s.main_rect},
                                                           {"panel", panel},
                                                           {"<<", tool_dialog_state.back_rect},
                                                           {">>", tool_dialog_state.forward_rect}};
    for (int i = 0; i < TOOL_DISPLAY_POCKETS; ++i) parts.push_back({"pocket " + std::to_string(i), s.pocket_rect[i]});
    for (int id = 1; id <= 3; ++id) parts.push_back({"button " + std::to_string(id), plat_dlg_item_rect(w, id)});
    EXPECT_GE(s.main_rect.right, s.main_rect.left);
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_GE(parts[i].second.left, 0) << parts[i].first;
      EXPECT_LE(parts[i].second.right, client.right) << parts[i].first;
      EXPECT_LE(parts[i].second.bottom, client.bottom) << parts[i].first;
      for (size_t j = i + 1; j < parts.size(); ++j) {
        // The arrow cells lie in the band of the pockets' columns, between the rows.
        if (parts[i].first.front() == '<' && parts[j].first.front() == '>') continue;
        EXPECT_FALSE(meet(parts[i].second, parts[j].second)) << parts[i].first << " and " << parts[j].first;
      }
    }
    // The labels with tool 1 current in the centre, then tool 2 ready there:
    // the pockets' numbers, the centre's marks and each tool's two values
    // (the second a line lower and widened, so the two touch by design).
    for (int shown : {1, 2}) {
      current_tool.shown_pocket = shown;
      plat_text_clear_recorded();
      plat_invalidate(w, nullptr);
      plat_update_window(w);
      struct Label {
        std::string text;
        PlatRect seen;
        int pocket;  // the pocket its centre lies in, -1 in the large picture
      };
      std::vector<Label> labels;
      for (const PlatTextCall& c : plat_text_recorded()) {
        const bool number = c.text.size() == 2 && std::isdigit(static_cast<unsigned char>(c.text[0]));
        const bool value = c.text.find('.') != std::string::npos && c.text.find('=') == std::string::npos;
        if (!number && !value && c.text != "使用中" && c.text != "待機中") continue;
        const PlatRect seen{std::max(c.placed.left, c.rect.left), std::max(c.placed.top, c.rect.top),
                            std::min(c.placed.right, c.rect.right), std::min(c.placed.bottom, c.rect.bottom)};
        int pocket = -1;
        for (int i = 0; i < TOOL_DISPLAY_POCKETS; ++i)
          if (meet(PlatRect{(seen.left + seen.right) / 2, (seen.top + seen.bottom) / 2,
                            (seen.left + seen.right) / 2 + 1, (seen.top + seen.bottom) / 2 + 1},
                   s.pocket_rect[i]))
            pocket = i;
        labels.push_back({c.text, seen, pocket});
      }
      EXPECT_GE(labels.size(), 2u);
      for (size_t i = 0; i < labels.size(); ++i) {
        const Label& l = labels[i];
        if (l.pocket >= 0 && l.text.find('.') == std::string::npos) {
          EXPECT_TRUE(within(l.seen, s.pocket_rect[l.pocket])) << l.text << " reaches out of its pocket: " << text_of(l.seen);
        }
        for (size_t j = i + 1; j < labels.size(); ++j) {
          const Label& m = labels[j];
          const bool values = l.text.find('.') != std::string::npos && m.text.find('.') != std::string::npos;
          if (l.pocket == m.pocket && values) continue;
          EXPECT_FALSE(meet(l.seen, m.seen))
              << l.text << " at " << text_of(l.seen) << " and " << m.text << " at " << text_of(m.seen);
        }
      }
    }
    // Only a panel that would not fit keeps the picture narrower.
    const int drawing = s.main_rect.bottom + 5;
    if (size.w == 1100) {
      EXPECT_EQ(s.main_rect.right, 2 * drawing / 3 - 5);
    }
    if (size.h >= 250 && size.w < 1000) {
      EXPECT_LT(s.main_rect.right, 2 * drawing / 3 - 5);
    }
    if (size.h < 250) {
      EXPECT_EQ(s.main_rect.right, 2 * drawing / 3 - 5);
    }
    EXPECT_GT(s.main_rect.right - s.main_rect.left, 60);
  }
}

}  // namespace
