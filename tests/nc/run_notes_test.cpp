// The interpreter's notes for the run log, in the interface language: each
// limit that shortens the programmed path (the held tool-axis moves of the
// radius offset, the canned-cycle queue, the per-tool entries of the times)
// is run once with English texts and once with Japanese ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/machine.h"
#include "config/settings.h"
#include "config/state.h"
#include "nc/nc.h"
#include "tests/nc/step_test_util.h"

namespace {

const double kHigh[3] = {0, 0, 50};

// Compensation on, then more tool-axis moves than can be held before the next plane move.
std::vector<std::string> held_moves_notes() {
  std::string program = "G90 G00 X0 Y0\nG41 D1 G01 X10 Y0 F100\n";
  for (int i = 1; i <= NC_HELD_MOVES + 1; ++i) program += "Z-" + std::to_string(i) + "\n";
  program += "X20 Y10\nG40 X30 Y10\n";
  return step_run(program, "decimal_point 3\noffset_d 1 2.0\n").notes;
}

// 0.001 mm pecks over 10 mm: far more elements than the cycle queue holds.
std::vector<std::string> cycle_notes() {
  return step_run("G00 X0 Y0\nG99 G83 X0 Y0 Z-8 R2 Q0.001 F100\nG80\n", "decimal_point 3\n", kHigh).notes;
}

// One more tool than the time totals have entries, each with a feed move.
std::vector<std::string> tool_entries_notes() {
  nc_test_reset();
  machine_def = MachineDef{};
  define_settings = DefineSettings{};
  nc_reset_machining_totals(1);
  nc_block_state.line_no = 7;
  const double d[3] = {100, 0, 0};
  for (int k = 1; k <= NC_TOOL_ENTRIES + 1; ++k) {
    nc_add_tool_change(k);
    nc_modal_state.feed = 600;
    nc_accumulate_feed_move(100, d, d);
    nc_flush_time_run();
  }
  std::vector<std::string> notes(nc_run_notes.lines, nc_run_notes.lines + nc_run_notes.count);
  nc_clear_run_notes();
  return notes;
}

TEST(NcRunNotes, FollowTheInterfaceLanguage) {
  struct Case {
    const char* what;
    std::vector<std::string> (*run)();
    int english;
    std::string line;
  } const cases[] = {
      {"held tool-axis moves", held_moves_notes, 1,
       "radius offset: more than 10 moves along the tool axis between two plane moves (line 13); the intermediate "
       "positions are skipped"},
      {"held tool-axis moves", held_moves_notes, 0,
       "工具径補正: 2つの平面移動の間に工具軸方向の移動が10個を超えました(13行目)。途中の位置は省略されます"},
      {"canned cycle", cycle_notes, 1, "Line 2: canned cycle G83 cut short at 999 moves"},
      {"canned cycle", cycle_notes, 0, "2行目: 固定サイクルG83は999個の移動で打ち切られました"},
      {"tool entries", tool_entries_notes, 1,
       "Line 7: more than 200 tool entries; later tools are counted with earlier ones"},
      {"tool entries", tool_entries_notes, 0,
       "7行目: 工具の記録が200件を超えました。以降の工具は先の記録と合わせて集計されます"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << (c.english ? " (English)" : " (Japanese)"));
    app_state.english_ui = c.english;
    const std::vector<std::string> notes = c.run();
    app_state.english_ui = 0;
    ASSERT_FALSE(notes.empty());
    for (const std::string& n : notes) EXPECT_EQ(c.line, n);
  }
}

}  // namespace
