// The UI text file "milvex.mes": its presence switches the whole interface to
// English and it supplies the English menu captions (in menu order), the
// command bar's title and button labels. Read once at window creation,
// before the plug-in modules add their menu items.
#pragma once

#include <string>

#include "platform/handles.h"

constexpr const char* APP_UI_TEXT_FILE = "milvex.mes";
constexpr int APP_COMMAND_BAR_BUTTONS = 20;
constexpr int APP_TOOL_LABELS = 19;

// The command bar's title and button captions (built-in Japanese until the
// UI text file replaces the first four columns of each button).
extern std::string app_command_bar_title;
extern std::string app_command_bar_captions[APP_COMMAND_BAR_BUTTONS];
// The four-column tool-dimension labels of the tool display; the UI text file
// swaps twelve of them for English ones.
extern std::string app_tool_dimension_labels[APP_TOOL_LABELS];
// The label of app_tool_dimension_labels whose built-in (Japanese) text is
// japanese; a text that is no such label comes back as it is.
std::string app_tool_dimension_label(const char* japanese);
// Puts the texts above back to their built-in values (start-up and tests).
void app_reset_ui_texts();

// Switches the interface to English: app_state.english_ui and the dialog
// templates' English texts.
void app_set_english_ui();

// The UI text file found in the current folder, else in the program folder;
// empty when there is none.
std::string app_ui_text_file_path();
// Reads the file that app_ui_text_file_path finds. When found: english_ui = 1, the captions of `menu` replaced in menu order, the
// command-bar texts and the tool labels. Returns 1 when the file was read.
int app_load_ui_text_file(PlatMenu menu);

// Readers over the open UI text file (used while it is loaded).
// The next line that is neither empty nor a comment, line end kept; false at
// the end of the file.
bool app_read_text_line(std::string* buffer);
// The next caption line: 1 "[" caption, 2 one-blank caption, 3 two-blank
// caption, with the text in buffer (markers and line end removed); 0 at the
// end of the file, buffer left as it was.
int app_read_caption_line(std::string* buffer);
// Takes the next caption line for the drop-down at `position` of `menu`.
void app_set_popup_caption(PlatMenu menu, int position);
// Takes the next caption line for the item with the command id (searched
// through the nested drop-downs); id 0 does nothing.
void app_set_item_caption(PlatMenu menu, int command);
