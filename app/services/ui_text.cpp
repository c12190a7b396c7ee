#include "app/services/ui_text.h"

#include <cstdio>
#include <cstring>

#include "config/state.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/menu.h"

std::string app_command_bar_title;
std::string app_command_bar_captions[APP_COMMAND_BAR_BUTTONS];
std::string app_tool_dimension_labels[APP_TOOL_LABELS];

namespace {

// Button order R, F, Z, W, S, 1 .. 9, 0, U, D, P, C, B.
const char* const kBarCaptions[APP_COMMAND_BAR_BUTTONS] = {
    "初期(&R)", "最大(&F)", "ｽﾞｰﾑ(&Z)", "拡大(&W)", "縮小(&S)", "第１(&1)", "第２(&2)",
    "第３(&3)", "第４(&4)", "-15 (&5)", "+15 (&6)", "後ろ(&7)", " XZ (&8)", " YZ (&9)",
    " XY (&0)", "上側(&U)", "下側(&D)", "描画(&P)", "戻す(&C)", "保存(&B)"};
const char* const kBarTitle = "メニュー";

struct ToolLabel {
  const char* japanese;
  const char* english;  // nullptr: the label stays
};
const ToolLabel kToolLabels[APP_TOOL_LABELS] = {
    {"直径", "Dia "}, {"角Ｒ", "C-r "}, {"Ｅ幅", "E-w "}, {"Ｆ高", "F-h "}, {"底角", "BotA"},
    {"側角", "SidA"}, {"有効", " H  "}, {"突出", "Len "}, {"首下", " Lu "}, {"Tp-L", " Lt "},
    {"Ｓ径", " Ds "}, {"上径", " Du "}, {"TopR", nullptr}, {"Cp-w", nullptr}, {"ARad", nullptr},
    {"BRad", nullptr}, {"Aang", nullptr}, {"Bang", nullptr}, {"内高", nullptr}};

// Lines are read in pieces of at most 79 characters.
constexpr int kLineBuffer = 80;
FILE* ui_file = nullptr;

void strip_line_end(std::string* s) {
  if (!s->empty() && s->back() == '\n') s->pop_back();
}

// Display columns of the character starting at s[i] and its byte length: a
// half-width katakana takes one column (one byte in the Japanese code page),
// every other non-ASCII character two.
int char_columns(const std::string& s, size_t i, size_t* bytes) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (i + n > s.size()) n = s.size() - i;
  *bytes = n;
  if (c < 0x80) return 1;
  if (n == 3) {
    const unsigned cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                        (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
    if (cp >= 0xFF61 && cp <= 0xFF9F) return 1;
  }
  return 2;
}

// Splits s after its first `columns` display columns, never inside a character.
size_t column_cut(const std::string& s, int columns) {
  size_t i = 0;
  int cols = 0;
  while (i < s.size()) {
    size_t n = 0;
    const int w = char_columns(s, i, &n);
    if (cols + w > columns) break;
    cols += w;
    i += n;
  }
  return i;
}

// A button caption with its first four columns taken from the label (padded
// with blanks when the label is shorter); the mnemonic behind them stays.
std::string relabel(const std::string& builtin, std::string label) {
  strip_line_end(&label);
  std::string head = label.substr(0, column_cut(label, 4));
  int cols = 0;
  for (size_t i = 0; i < head.size();) {
    size_t n = 0;
    cols += char_columns(head, i, &n);
    i += n;
  }
  head.append(static_cast<size_t>(4 - cols), ' ');
  return head + builtin.substr(column_cut(builtin, 4));
}

bool read_piece(std::string* out) {
  if (!ui_file) return false;
  char buf[kLineBuffer];
  if (!plat_read_line(ui_file, buf, kLineBuffer)) return false;
  *out = buf;
  return true;
}

bool is_comment(const std::string& line) { return line.empty() || line == "\n" || line[0] == '#'; }

}  // namespace

void app_reset_ui_texts() {
  app_command_bar_title = kBarTitle;
  for (int i = 0; i < APP_COMMAND_BAR_BUTTONS; ++i) app_command_bar_captions[i] = kBarCaptions[i];
  for (int i = 0; i < APP_TOOL_LABELS; ++i) app_tool_dimension_labels[i] = kToolLabels[i].japanese;
}

std::string app_tool_dimension_label(const char* japanese) {
  if (!japanese) return std::string();
  for (int i = 0; i < APP_TOOL_LABELS; ++i)
    if (std::strcmp(kToolLabels[i].japanese, japanese) == 0) return app_tool_dimension_labels[i];
  return japanese;
}

namespace {
struct UiTextInit {
  UiTextInit() { app_reset_ui_texts(); }
} ui_text_init;
}  // namespace

bool app_read_text_line(std::string* buffer) {
  std::string line;
  while (read_piece(&line)) {
    if (is_comment(line)) continue;
    *buffer = line;
    return true;
  }
  return false;
}

int app_read_caption_line(std::string* buffer) {
  std::string line;
  while (read_piece(&line)) {
    if (is_comment(line)) continue;
    int kind = 0;
    size_t skip = 0;
    if (line[0] == '[') {
      kind = 1;
      skip = 1;
    } else if (line.compare(0, 2, "  ") == 0) {
      kind = 3;
      skip = 2;
    } else if (line[0] == ' ') {
      kind = 2;
      skip = 1;
    } else {
      continue;  // not a caption line
    }
    std::string text = line.substr(skip);
    strip_line_end(&text);
    if (kind == 1 && !text.empty() && text.back() == ']') text.pop_back();
    *buffer = text;
    return kind;
  }
  return 0;
}

namespace {
std::string last_caption;    // what the end of the file leaves for the remaining entries
bool caption_given = false;  // the file gave a caption line since loading began

// The next caption for an entry: false while the file has given none at all
// (an empty or comment-only file), so that the entry keeps its built-in
// caption instead of an empty one and the menu can still be reached.
bool next_caption() {
  if (app_read_caption_line(&last_caption) != 0) caption_given = true;
  return caption_given;
}
}  // namespace

void app_set_popup_caption(PlatMenu menu, int position) {
  if (!next_caption()) return;
  plat_modify_menu(menu, static_cast<uint32_t>(position), PLAT_MF_BYPOSITION, 0, last_caption);
}

void app_set_item_caption(PlatMenu menu, int command) {
  if (command == 0) return;
  if (!next_caption()) return;
  plat_modify_menu(menu, static_cast<uint32_t>(command), PLAT_MF_BYCOMMAND, static_cast<uintptr_t>(command),
                   last_caption);
}

std::string app_ui_text_file_path() {
  const std::string here = plat_find_file(APP_UI_TEXT_FILE);
  if (!here.empty() || app_state.program_dir.empty()) return here;
  return plat_find_file(app_state.program_dir + APP_UI_TEXT_FILE);
}

void app_set_english_ui() {
  app_state.english_ui = 1;
  plat_dialog_use_english(true);
}

int app_load_ui_text_file(PlatMenu menu) {
  const std::string path = app_ui_text_file_path();
  if (path.empty()) return 0;
  ui_file = plat_open_read(path);
  if (!ui_file) return 0;
  app_set_english_ui();
  last_caption.clear();
  caption_given = false;

  const int tops = plat_get_menu_item_count(menu);
  for (int p = 0; p < tops; ++p) {
    app_set_popup_caption(menu, p);
    PlatMenu drop = plat_get_sub_menu(menu, p);
    const int n = plat_get_menu_item_count(drop);
    for (int i = 0; i < n; ++i) {
      if (PlatMenu nested = plat_get_sub_menu(drop, i)) {
        app_set_popup_caption(drop, i);
        const int m = plat_get_menu_item_count(nested);
        for (int k = 0; k < m; ++k) {
          const int id = plat_get_menu_item_id(nested, k);
          if (id > 0) app_set_item_caption(nested, id);
        }
      } else {
        const int id = plat_get_menu_item_id(drop, i);
        if (id > 0) app_set_item_caption(drop, id);
      }
    }
  }

  std::string line;
  if (app_read_text_line(&line)) {
    strip_line_end(&line);
    app_command_bar_title = line;
  }
  for (int i = 0; i < APP_COMMAND_BAR_BUTTONS && app_read_text_line(&line); ++i) {
    app_command_bar_captions[i] = relabel(kBarCaptions[i], line);
  }
  for (int i = 0; i < APP_TOOL_LABELS; ++i) {
    if (kToolLabels[i].english) app_tool_dimension_labels[i] = kToolLabels[i].english;
  }
  std::fclose(ui_file);
  ui_file = nullptr;
  return 1;
}
