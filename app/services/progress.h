// Progress of long operations and the throttled message pump.
//
// Interactive mode shows a small modeless window (dialog 222: bar 1037, text
// 1053) at the view's top-left corner; automatic mode writes the percentage
// into the (minimised) main window's title. Long loops keep the window alive
// through app_pump_messages, which handles at most one message every 3 s.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"
#include "platform/window.h"

struct ProgressState {
  uint32_t total = 1;        // units of the whole operation, at least 1
  uint32_t done = 0;         // units done so far
  int32_t position = 0;      // tenths of a percent, 0..1000
  int32_t last_shown = 0;    // the position at the last update
  double scale = 1000.0;     // 1000 / total
  PlatWindow window = 0;     // the progress dialog, or the main window in automatic mode
  char caption[28] = {};     // title text of automatic mode
  int32_t zero_shown = 0;
  int32_t refresh_count = 0;     // position increases since the last title refresh
  int32_t refresh_capacity = 1;  // increases per refresh, adapted to about one per 700 ms
  int64_t last_clock = 0;        // clock (ms) of the last title refresh
  int32_t title_position = 0;    // the position the title shows (automatic mode)
  int32_t title_open = 0;        // a title display started and not closed yet
  int anchor_x = 0, anchor_y = 0;  // screen position of the progress window
  char text[32] = {};        // the formatted percentage
};
extern ProgressState progress_state;

// Kinds of total for app_start_progress.
enum { PROGRESS_TOTAL_COUNT = 1, PROGRESS_TOTAL_READER = 2, PROGRESS_TOTAL_PROGRAM_TEXT = 1000 };

// The caption comes from [Define] PROGRESS NAME and the pump's rule from
// [Define] IME VERSION (define_settings.progress_name, ime_new).
// Byte count of the NC program text in memory (total kind 1000), and the
// block count an NC reader plug-in reports (total kind 2).
extern uint32_t app_program_text_bytes;
extern uint32_t app_reader_total_blocks;

void app_start_progress(PlatWindow window, int total_kind, uint32_t count, const std::string& path,
                        const std::string& caption_ja, const std::string& caption_en);
void app_place_progress_window(PlatWindow window);
uint32_t app_add_progress(uint32_t n);
void app_step_progress();
uint32_t app_get_progress();
void app_update_progress();
void app_close_progress();
// The same for the NC program of a run or check pass (the total by the NC source).
void app_start_progress_for_source(PlatWindow window, const std::string& nc_path, const std::string& caption_ja,
                                   const std::string& caption_en);
void app_update_progress_for_source();
void app_close_progress_for_source();

// The position for the current `done` (tenths of a percent).
int32_t app_progress_position();

// The throttled pump; callers call it only when app_state.pump_enabled is set.
extern int64_t pump_last_clock;
void app_pump_messages();

// The progress dialog's procedure (dialog 222).
intptr_t dlg_progress_proc(PlatWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
