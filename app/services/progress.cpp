#include "app/services/progress.h"
#include "config/settings.h"

#include "config/state.h"
#include "config/plugins.h"
#include "nc/nc.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "resources/resources.h"
#include "view/view.h"

#include <sys/stat.h>

ProgressState progress_state;
uint32_t app_program_text_bytes = 0;
uint32_t app_reader_total_blocks = 0;
int64_t pump_last_clock = 0;

namespace {

const char* kPercentFormat = "%5.1f%c";

uint32_t file_size_total(const std::string& path) {
  // No file (or an unreadable size) gives a total of 1.
  std::string found = plat_find_file(plat_normalize_path(path));
  struct stat st {};
  if (found.empty() || stat(found.c_str(), &st) != 0 || st.st_size <= 0) return 1;
  return st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
}

void set_automatic_title(double percent) {
  std::string t = std::string(progress_state.caption) + ":" + plat_format(kPercentFormat, percent, '%');
  plat_set_window_text(progress_state.window, t);
}

// The title of automatic mode is about 700 ms apart from the one before.
constexpr int64_t kTitlePeriodMs = 700;

// Shows the position in the title and adapts the number of increases to wait
// for to the rate of the increases since the last refresh.
void refresh_automatic_title() {
  ProgressState& p = progress_state;
  set_automatic_title(p.position * 0.1);
  p.title_position = p.position;
  const int64_t now = plat_clock_ms();
  int64_t e = now - p.last_clock;
  if (e < 1) e = 1;
  // The increases counted, not the capacity: a refresh for a large step, for
  // 100 % or for the time comes before the capacity is reached.
  const int64_t cap = kTitlePeriodMs * (p.refresh_count > 0 ? p.refresh_count : 1) / e;
  p.refresh_capacity = cap < 1 ? 1 : cap > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(cap);
  p.refresh_count = 0;
  p.last_clock = now;
}

}  // namespace

int32_t app_progress_position() {
  double p = progress_state.done * progress_state.scale + 0.5;
  if (p > 1000.0) p = 1000.0;
  return static_cast<int32_t>(p);
}

namespace {

// The progress window's corner: the view's top-left corner (right of the side
// panel, below the status line), half a border further in when desktop
// composition is on, in screen coordinates.
void progress_anchor(PlatWindow window) {
  int x = view_surface.view_rect.left, y = view_surface.view_rect.top;
  if (app_system_info.dwm_composition) {
    x += app_state.border_width / 2;
    y += app_state.border_width / 2;
  }
  plat_client_to_screen(window, &x, &y);
  progress_state.anchor_x = x;
  progress_state.anchor_y = y;
}

}  // namespace

void app_start_progress(PlatWindow window, int total_kind, uint32_t count, const std::string& path,
                        const std::string& caption_ja, const std::string& caption_en) {
  ProgressState& p = progress_state;
  uint32_t total;
  switch (total_kind) {
    case PROGRESS_TOTAL_COUNT: total = count; break;
    case PROGRESS_TOTAL_READER: total = app_reader_total_blocks; break;
    case PROGRESS_TOTAL_PROGRAM_TEXT: total = app_program_text_bytes; break;
    default: total = file_size_total(path); break;
  }
  p.total = total < 1 ? 1 : total;
  p.zero_shown = 0;
  p.done = 0;
  p.position = 0;
  p.scale = 1000.0 / p.total;
  const std::string& caption = app_state.english_ui ? caption_en : caption_ja;
  if (app_state.automatic_mode) {
    p.window = window;
    std::string name = define_settings.progress_name;
    plat_cut_utf8(&name, 23);
    plat_copy_bounded(p.caption, sizeof(p.caption), name.empty() ? caption : name);
    // The title goes to the display with the window text itself: nothing
    // is gained by waiting for the desktop to show it, and an automatic run
    // never idles.
    plat_set_window_text(window, p.caption);
    p.last_shown = 0;
    p.title_position = 0;
    p.title_open = 1;
    p.refresh_count = 0;
    p.refresh_capacity = 1;
    p.last_clock = plat_clock_ms();
    return;
  }
  progress_anchor(window);
  const int x = p.anchor_x, y = p.anchor_y;
  if (plat_is_window(p.window) && plat_is_dialog(p.window)) plat_destroy_window(p.window);
  p.window = plat_create_dialog(&res_progress_dialog, window, dlg_progress_proc);
  if (!p.window) return;
  PlatRect r = plat_get_window_rect(p.window);
  plat_move_window(p.window, x, y, r.right - r.left, r.bottom - r.top);
  plat_set_window_text(p.window, caption);
  plat_show_window(p.window, PLAT_SW_SHOW);
}

void app_place_progress_window(PlatWindow window) {
  ProgressState& p = progress_state;
  if (app_state.automatic_mode || !plat_is_dialog(p.window)) return;
  progress_anchor(window);
  PlatRect r = plat_get_window_rect(p.window);
  plat_move_window(p.window, p.anchor_x, p.anchor_y, r.right - r.left, r.bottom - r.top);
  plat_show_window(p.window, PLAT_SW_SHOW);
}

uint32_t app_add_progress(uint32_t n) {
  progress_state.done += n;
  return n;
}
void app_step_progress() { progress_state.done += 1; }
uint32_t app_get_progress() { return progress_state.done; }

intptr_t dlg_progress_proc(PlatWindow dialog, uint32_t message, uintptr_t wparam, intptr_t) {
  ProgressState& p = progress_state;
  if (message == PLAT_WM_INITDIALOG) {
    plat_dlg_set_range(dialog, 1037, 0, 1000);
    p.last_shown = 0;
    p.scale = 1000.0 / p.total;
    return 1;
  }
  if (message != PLAT_WM_COMMAND) return 0;
  int id = plat_loword(wparam);
  if (id == 1) {
    p.position = app_progress_position();
    if (p.position == 0 && !p.zero_shown) {
      plat_copy_bounded(p.text, sizeof(p.text), plat_format(kPercentFormat, 0.0, '%'));
      plat_set_dlg_item_text(dialog, 1053, p.text);
      plat_dlg_set_position(dialog, 1037, 10);
      plat_dlg_set_position(dialog, 1037, 0);
      p.zero_shown = 1;
    }
    if (p.position > p.last_shown) {
      plat_dlg_set_position(dialog, 1037, p.position);
      plat_copy_bounded(p.text, sizeof(p.text), plat_format(kPercentFormat, p.position * 0.1, '%'));
      plat_set_dlg_item_text(dialog, 1053, p.text);
      p.last_shown = p.position;
    }
    return 1;
  }
  if (id == 2) {
    plat_end_dialog(dialog, 2);
    return 1;
  }
  return 0;
}

void app_update_progress() {
  ProgressState& p = progress_state;
  if (!app_state.automatic_mode) {
    if (plat_is_dialog(p.window)) plat_send_message(p.window, PLAT_WM_COMMAND, 1, 0);
    return;
  }
  if (!plat_is_window(p.window)) return;
  p.position = app_progress_position();
  if (p.position == 0 && !p.zero_shown) {
    set_automatic_title(0.0);
    p.zero_shown = 1;
  }
  if (p.position > p.last_shown) {
    ++p.refresh_count;
    // A capacity estimated from a burst of quick increases must not hold the
    // title: a step of more than 20 % since the title, or the period passed
    // since it, shows the position too.
    if (p.refresh_count >= p.refresh_capacity || p.position - p.title_position > 200 || p.position >= 1000 ||
        plat_clock_ms() - p.last_clock >= kTitlePeriodMs)
      refresh_automatic_title();
  }
  p.last_shown = p.position;
}

void app_close_progress() {
  ProgressState& p = progress_state;
  if (app_state.automatic_mode) {
    // The title keeps the percentage reached: the units added after the last
    // update (the program's last lines, which move nothing) count too.
    if (p.title_open && plat_is_window(p.window) && (p.zero_shown || p.title_position > 0)) {
      p.position = app_progress_position();
      if (p.position > p.title_position) refresh_automatic_title();
    }
    p.title_open = 0;
    return;
  }
  if (plat_is_dialog(p.window)) plat_send_message(p.window, PLAT_WM_COMMAND, 2, 0);
  p.window = 0;
}

void app_start_progress_for_source(PlatWindow window, const std::string& nc_path, const std::string& caption_ja,
                                   const std::string& caption_en) {
  // A reader plug-in counts its blocks (TOTALBLOCK); without that count only
  // automatic mode shows the file size. The built-in reader counts bytes.
  uint32_t blocks = 0;
  const int reader = plugin_reader_total_blocks(nc_path, &blocks);
  if (reader == 1) {
    app_reader_total_blocks = blocks;
    app_start_progress(window, PROGRESS_TOTAL_READER, 0, nc_path, caption_ja, caption_en);
    return;
  }
  if (reader == 0) {
    if (app_state.automatic_mode) app_start_progress(window, 0, 0, nc_path, caption_ja, caption_en);
    return;
  }
  int kind = (nc_program.sub_in_memory && app_program_text_bytes > 0) ? PROGRESS_TOTAL_PROGRAM_TEXT : 0;
  app_start_progress(window, kind, 0, nc_path, caption_ja, caption_en);
}

void app_update_progress_for_source() {
  if (!plugin_active_read_path() || plugin_active_reader_counts_blocks()) app_update_progress();
}
void app_close_progress_for_source() {
  if (!plugin_active_read_path() || plugin_active_reader_counts_blocks()) app_close_progress();
}

void app_pump_messages() {
  int64_t now = plat_clock_ms();
  if (now - pump_last_clock <= 3000 && now >= pump_last_clock) return;
  PlatMessage msg;
  if (plat_peek_message(&msg, true)) {
    if (msg.message == PLAT_WM_QUIT) {
      // Dropping the quit would keep the program from ending: queue it again.
      plat_post_quit_message(static_cast<int>(msg.wparam));
    } else if (msg.message != PLAT_WM_TIMER && app_system_info.os_build >= 19041 && define_settings.ime_new == 1) {
      plat_translate_message(msg);
      plat_dispatch_message(msg);
    }
  }
  pump_last_clock = now;
}
