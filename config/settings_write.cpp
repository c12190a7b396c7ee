// Writing the settings file at exit: the window placement and switches, the
// colours the user chose to keep and the initial work size. The keys are
// gathered, set on the file's text in memory in one pass (every other byte
// stays) and the result goes to disk in one safe write.
#include <cmath>
#include <cstdio>

#include "config/display.h"
#include "config/services.h"
#include "config/settings.h"
#include "config/state.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/window.h"

std::string cfg_format_number(double value) {
  if (!std::isfinite(value)) return "0";
  int whole;
  if (value == std::trunc(value) && plat_double_to_int(value, &whole)) return std::to_string(whole);
  std::string s = plat_format("%f", value);
  size_t dot = s.find('.');
  if (dot != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";  // a tiny negative value rounds to zero
  return s;
}

std::string cfg_format_initial_size(const double box_min[3], const double box_max[3]) {
  std::string s = "(";
  for (int i = 0; i < 6; ++i) {
    if (i) s += ",";
    s += cfg_format_number(i < 3 ? box_min[i] : box_max[i - 3]);
  }
  return s + ")";
}

std::string cfg_format_initial_size2() {
  const char* words[3][3] = {{"LEFT", "CENTER", "RIGHT"}, {"FRONT", "CENTER", "BACK"}, {"BOTTOM", "CENTER", "TOP"}};
  const WorkPlacement& p = model_file_settings.placement;
  std::string s = "(";
  for (int a = 0; a < 3; ++a) {
    int side = p.side[a] == -1 ? 0 : p.side[a] == 1 ? 2 : 1;
    s += words[a][side];
    for (int k = 0; k < 3; ++k) s += "," + cfg_format_number(p.value[a][k]);
    if (a < 2) s += ",";
  }
  return s + ")";
}

// The values of a save are put together from their numbers (what "%d" writes)
// rather than through a format string read for each of a few dozen keys.
void cfg_write_colour_key(std::vector<PlatIniEdit>* edits, const char* key, PlatColor colour) {
  std::string value = "(";
  value += std::to_string(plat_red(colour));
  value += ',';
  value += std::to_string(plat_green(colour));
  value += ',';
  value += std::to_string(plat_blue(colour));
  value += ')';
  edits->push_back({"Define", key, std::move(value)});
}

namespace {

void set_key(std::vector<PlatIniEdit>* edits, const char* section, const char* key, const std::string& value) {
  edits->push_back({section, key, value});
}

void set_int(std::vector<PlatIniEdit>* edits, const char* section, const char* key, int value) {
  set_key(edits, section, key, std::to_string(value));
}

void write_colours(std::vector<PlatIniEdit>* edits, int first, int last) {
  for (int i = first; i <= last; ++i) cfg_write_colour_key(edits, cfg_colour_keys[i].key, *cfg_colour_slot(&color_set, i));
}

}  // namespace

int cfg_write_settings_placed(const CfgWindowPlacement& placement, const double box_min[3],
                              const double box_max[3]) {
  // A path plat_find_file gives names a file it has just found: that file is
  // read without a second lookup.
  std::string path = plat_find_file(app_state.ini_path);
  std::string text;
  if (!path.empty()) {
    if (!plat_read_found_file(path, &text)) return PLAT_WRITE_FAILED;  // never overwrite what we could not read
  } else {
    path = app_state.ini_path;
    if (plat_file_exists(path) && !plat_read_file(path, &text)) return PLAT_WRITE_FAILED;
  }

  std::vector<PlatIniEdit> edits;
  WindowSettings& w = window_settings;
  set_int(&edits, "Save", "DISPLAY", w.display);
  if (w.display == 1 && placement.known && !placement.minimised) {
    w.show = placement.show;
    w.x = placement.left;
    w.y = placement.top;
    w.height = placement.bottom - placement.top;
    w.wide = placement.right - placement.left;
    set_int(&edits, "Save", "SHOW", w.show);
    set_int(&edits, "Save", "X", w.x);
    set_int(&edits, "Save", "Y", w.y);
    set_int(&edits, "Save", "HEIGHT", w.height);
    set_int(&edits, "Save", "WIDE", w.wide);
  }
  set_int(&edits, "Save", "VIEW_P", app_state.command_bar_shown);
  set_int(&edits, "Save", "VIEW_T", app_state.tool_window_shown);

  set_int(&edits, "Save", "WORK COLOR", w.work_colour);
  if (w.work_colour == 1) write_colours(&edits, COLOUR_PEN0, COLOUR_WORK2);

  set_int(&edits, "Save", "TOOL COLOR", w.tool_colour);
  if (w.tool_colour == 1) {
    set_key(&edits, "Define", "TOOL-TOP COLOR MODE", color_set.tool_top_specified ? "SPECIFIED" : "PEN COLOR");
    write_colours(&edits, COLOUR_TOOL_TOP, COLOUR_ATTACHMENT);
  }

  set_int(&edits, "Save", "LINE COLOR", w.line_colour);
  if (w.line_colour != 0) write_colours(&edits, COLOUR_TOP_PATH, COLOUR_MINUS);

  set_int(&edits, "Save", "BACKGROUND", w.background);
  if (w.background == 1) write_colours(&edits, COLOUR_BACKGROUND, COLOUR_BACKGROUND);

  set_key(&edits, "DMFdata", "INITIAL SIZE", cfg_format_initial_size(box_min, box_max));
  set_key(&edits, "DMFdata", "INITIAL SIZE2", cfg_format_initial_size2());

  return plat_write_file_atomic(path, plat_ini_edit_all(text, edits));
}

void cfg_write_settings(PlatWindow main_window, const double box_min[3], const double box_max[3]) {
  CfgWindowPlacement placement;
  if (main_window && plat_is_window(main_window)) {
    // The show state and the normal rectangle: a maximised window is stored
    // as maximised with the rectangle it returns to.
    PlatRect r;
    const int show = plat_window_placement(main_window, -1, &r);
    placement.known = 1;
    placement.minimised = show == PLAT_SW_SHOWMINIMIZED || plat_is_iconic(main_window) ? 1 : 0;
    placement.show = show;
    placement.left = r.left;
    placement.top = r.top;
    placement.right = r.right;
    placement.bottom = r.bottom;
  }
  // A failed write goes to the run log and to standard error; a person at
  // the window also gets a box, since the window is gone when it closes and
  // the settings of this session would be lost without a word.
  const int result = cfg_write_settings_placed(placement, box_min, box_max);
  if (result == PLAT_WRITE_OK) return;
  const std::string line =
      app_state.ini_path + app_text(" - The settings could not be saved at exit.", " - 終了時に設定を保存できませんでした");
  shell_services.log_line(line);
  fprintf(stderr, "milvex: %s\n", line.c_str());
  if (plat_unattended()) return;  // nobody to answer: the lines above say it
  std::string text = line;
  if (result == PLAT_WRITE_DISK_FULL) {
    text += app_text("\nThe disk is full.", "\nディスクの空きがありません。");
  } else if (result == PLAT_WRITE_READ_ONLY) {
    text += app_text("\nThe file or its folder is write-protected.", "\nファイルまたはフォルダーが書き込み禁止です。");
  }
  // The main window is closing (already hidden): the box has no owner.
  plat_message_box(0, text, "MILVEX2000", PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
}
