/*
 * Moves numbers and texts between dialog controls and the program, and finds modal dialogs by
 * number. app_install_dialogs has to run first: it fills the table and points
 * app_modal_dialog_runner at dlg_run_modal. An OK handler calls dlg_check_numbers before it reads
 * its fields, because the readers turn an out of range number into 0 without notice. dlg_active is
 * set by dlg_opened and cleared by dlg_run_modal when the dialog returns.
 */
#include "app/dialogs/dlg_fields.h"

#include "app/dialogs/dlg_file.h"

#include <cmath>
#include <map>

#include "config/state.h"
#include "app/dialogs/dlg_edit.h"
#include "app/dialogs/dlg_work.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/window.h"

PlatWindow dlg_active = 0;
AppModalDialogRunner app_modal_dialog_runner = nullptr;
int app_offset_table_kind = 0;

int app_run_modal_dialog(PlatWindow owner, int dialog_number) {
  return app_modal_dialog_runner ? app_modal_dialog_runner(owner, dialog_number) : 0;
}

namespace {

constexpr size_t FIELD_CHARS = 24;  // characters of a field that are read

std::string field_text(PlatWindow dialog, int item) { return plat_get_dlg_item_text(dialog, item).substr(0, FIELD_CHARS); }

// The table is built on first use, so registration does not depend on the order in which static
// objects are initialised.
std::map<int, DlgModalFn>& modal_table() {
  static std::map<int, DlgModalFn> table;
  return table;
}

}  // namespace

void app_set_dialog_number(PlatWindow dialog, int item, const char* format, double value) {
  plat_set_dlg_item_text(dialog, item, plat_format(format, value));
}

double app_get_dialog_number(PlatWindow dialog, int item) {
  const std::string text = field_text(dialog, item);
  const double v = plat_parse_double(text.c_str(), nullptr);
  return std::isfinite(v) ? v : 0.0;
}

double app_get_dialog_expression(PlatWindow dialog, int item) {
  double v = 0;
  app_eval_field_expression(field_text(dialog, item), &v);
  return std::isfinite(v) ? v : 0.0;
}

int app_eval_field_expression(const std::string& text, double* value) {
  const char* s = text.c_str();
  const char* end = nullptr;
  *value = plat_parse_double(s, &end);
  const size_t start = text.find_first_of("1234567890-.\n");
  if (start == std::string::npos) return 0;
  // The operator is looked for after the first number, so that the sign of
  // an exponent ("1e-3") is not taken for a subtraction.
  size_t from = start + 1;
  // The search starts where the first number ended. In "-5-3" that is index 2, so the second "-"
  // is the operator and the result is -8; in "1e-3" the number takes the whole text and no
  // operator is found.
  if (end > s + from) from = static_cast<size_t>(end - s);
  const size_t op = text.find_first_of("-+*/", from);
  if (op == std::string::npos) return 0;
  const double first = *value;
  // Only one operator is applied: "2*3+4" reads 3 as the second number and gives 6.
  const double second = plat_parse_double(s + op + 1, nullptr);
  switch (text[op]) {
    case '+': *value = first + second; break;
    case '-': *value = first - second; break;
    case '*': *value = first * second; break;
    default: *value = second == 0 ? first : first / second; break;
  }
  return 1;
}

void app_insert_thousands_separators(std::string* text) {
  std::string& t = *text;
  const size_t lead = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  std::string out;
  int in_group = 0;
  for (size_t i = t.size(); i > lead; --i) {
    // The comma waits until another character follows, so "123456" becomes "123,456" with none in
    // front. Characters are counted without regard to what they are, so the text should be a whole
    // number.
    if (in_group == 3) {
      out.insert(out.begin(), ',');
      in_group = 0;
    }
    out.insert(out.begin(), t[i - 1]);
    ++in_group;
  }
  t = t.substr(0, lead) + out;
}

void app_copy_directory(const std::string& path, std::string* destination) {
  const size_t cut = path.find_last_of("/\\");
  *destination = cut == std::string::npos ? std::string() : path.substr(0, cut);
}

int dlg_check_numbers(PlatWindow dialog, const int* items, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string text = field_text(dialog, items[i]);
    double v = 0;
    app_eval_field_expression(text, &v);
    // Both readings must be finite, since a field may be read as a plain number or as an
    // expression. "1e308*10" starts with a valid number but is refused for its result.
    if (std::isfinite(v) && std::isfinite(plat_parse_double(text.c_str(), nullptr))) continue;
    dlg_report_out_of_range(dialog, items[i]);
    return 0;
  }
  return 1;
}

void dlg_report_out_of_range(PlatWindow dialog, int item) {
  plat_message_box(dialog, field_text(dialog, item), dlg_text("The value is out of range.", "数値が範囲外です"),
                   PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
  plat_set_focus(dialog);
}

const char* dlg_text(const char* english, const char* japanese) { return app_text(english, japanese); }

void dlg_apply_english(PlatWindow dialog, const char* english_title, const DlgLabel* labels, int count) {
  if (!app_state.english_ui) return;
  if (english_title) plat_set_window_text(dialog, english_title);
  for (int i = 0; i < count; ++i) plat_set_dlg_item_text(dialog, labels[i].item, labels[i].english);
}

void dlg_register_modal(int dialog_number, DlgModalFn run) { modal_table()[dialog_number] = run; }

int dlg_run_modal(PlatWindow owner, int dialog_number) {
  auto it = modal_table().find(dialog_number);
  // A number registered with a null function counts as not registered.
  if (it == modal_table().end() || !it->second) return 0;
  const int result = it->second(owner);
  dlg_active = 0;
  return result;
}

void app_install_dialogs() {
  dlg_register_work_dialogs();
  dlg_register_edit_dialogs();
  app_modal_dialog_runner = dlg_run_modal;
  app_install_file_chooser();
}

void dlg_opened(PlatWindow dialog) { dlg_active = dialog; }
