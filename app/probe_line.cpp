// The probe's NC line: after a pick in the probe mode the status line shows
// the line of the chosen program that last cut the picked node, blinking, and
// the external editor goes to it.
#include "app/probe_line.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/editor.h"
#include "app/plugin.h"
#include "app/sounds.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "platform/window.h"
#include "view/view.h"
#include "work/work.h"

namespace {

// The text of line n (1-based) of the file without its line end, and the
// bytes before it; false when the file has fewer lines. The file is opened on
// its own, so a paused run's file keeps its place.
bool read_program_line(const std::string& path, int n, std::string* text, long* offset) {
  FILE* f = plat_open_read(path);
  if (!f) return false;
  char buffer[NC_BLOCK_TEXT_SIZE];
  long before = 0;
  bool found = false;
  for (int k = 1; k <= n; ++k) {
    if (!plat_read_line(f, buffer, sizeof buffer)) break;
    std::string line(buffer);
    if (k == n) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      *text = line;
      *offset = before;
      found = true;
      break;
    }
    before += static_cast<long>(line.size());
  }
  std::fclose(f);
  return found;
}

void pause_or_beep(bool beep, int ms) {
  if (beep && app_state.sound_on) app_play_sound_to_end(sound_bank.pi);
  else plat_sleep_ms(ms);
}

}  // namespace

void app_show_probed_line(PlatWindow window) {
  if (app_state.nc_selected <= 0 || app_state.automatic_mode) return;
  const int line = measure_state.picked_line;
  if (line == VIEW_NO_PICKED_LINE) {
    panel_state.status_message.clear();
    view_show_status_line(window, STATUS_MESSAGE);
    return;
  }
  const int n = std::abs(line);
  std::string text;
  long offset = 0;
  // A reader plug-in delivers moves, not lines of a file: the name stays.
  const bool reader = plugin_registry.read.active_reader >= 0;
  if (!work_layers.line || line == 0 || reader || !read_program_line(app_state.nc_path, n, &text, &offset)) {
    view_show_status_line(window, STATUS_PROGRAM_NAME);
    return;
  }
  panel_state.status_message = text;
  if (app_state.sound_on) app_play_sound_to_end(sound_bank.pi);
  if (editor_following()) editor_jump_to_line(editor_state.kind, n, static_cast<int>(offset));
  // The line blinks: once for a line that a negative number marks, twice otherwise.
  view_show_status_line(window, STATUS_PICKED_POINT);
  plat_sleep_ms(line < 0 ? 200 : 100);
  view_show_status_line(window, STATUS_EMPTY);
  pause_or_beep(true, 100);
  view_show_status_line(window, STATUS_PICKED_POINT);
  if (line < 0) return;
  plat_sleep_ms(100);
  view_show_status_line(window, STATUS_EMPTY);
  pause_or_beep(true, 100);
  view_show_status_line(window, STATUS_PICKED_POINT);
}
