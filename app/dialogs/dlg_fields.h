// The dialogs room (app/dialogs/): the modal and modeless dialogs of the work,
// edits, options, offsets and files, and the common file dialogs. Dialogs use
// only the plug-in host (file filters) and the services: no command, no run,
// no pane. Commands and runs open them by dialog number through the runner
// declared here.
//
// What every dialog of the shell shares: numbers written into and read from
// edit fields (plain numbers and one-operator expressions), the English texts
// that replace a template's Japanese ones, the check of the numbers of an OK,
// and the table through which the commands open the modal dialogs by their
// dialog number (installed behind app_modal_dialog_runner).
#pragma once

#include <string>

#include "platform/handles.h"

// The modal dialogs that the commands open, by dialog number (127, 137, 139,
// 155, 162, 207, 217, 218, 234, 236, 263). The dialogs install their runner
// here; without one a dialog counts as cancelled. Returns 1 for OK.
using AppModalDialogRunner = int (*)(PlatWindow owner, int dialog_number);
extern AppModalDialogRunner app_modal_dialog_runner;
int app_run_modal_dialog(PlatWindow owner, int dialog_number);

// Which table dialog 234 edits: 0 the D (radius) table, 1 the H (length) table.
extern int app_offset_table_kind;

// ---- Number fields ---------------------------------------------------------------------

// Formats value with a printf format ("%8.3f") and sets it as the item's text.
void app_set_dialog_number(PlatWindow dialog, int item, const char* format, double value);
// At most 24 characters of the item's text read as a number; no number gives
// 0.0. A number beyond the double range gives 0.0 too (dlg_check_numbers
// reports such fields before an OK stores anything).
double app_get_dialog_number(PlatWindow dialog, int item);
// At most 24 characters of the item's text evaluated by app_eval_field_expression.
double app_get_dialog_expression(PlatWindow dialog, int item);
// "12" -> 12, "2*3" -> 6, "-5-3" -> -8, "10/0" -> 10. *value is the text read
// as a number; when an operator ("-", "+", "*", "/") follows the first number,
// the number after it is applied and 1 returned; else 0 (the value stands).
int app_eval_field_expression(const std::string& text, double* value);
// "1234567" -> "1,234,567": "," between groups of three digits from the right
// (a leading sign stays in front).
void app_insert_thousands_separators(std::string* text);
// The part of path before its last '/' (a '\' counts as '/'), without it;
// "" when the path has no folder.
void app_copy_directory(const std::string& path, std::string* destination);

// 1 when every listed field holds a number a double can hold (or no number,
// which reads as 0); else the first bad field is reported to the person
// ("The value is out of range." with the field's text) and 0 returned so that
// the dialog stays open.
int dlg_check_numbers(PlatWindow dialog, const int* items, int count);
// The message of dlg_check_numbers for one field (a value the record cannot hold).
void dlg_report_out_of_range(PlatWindow dialog, int item);

// ---- Texts ---------------------------------------------------------------------------------

// The English text in English mode, else the Japanese one.
const char* dlg_text(const char* english, const char* japanese);

struct DlgLabel {
  int item;
  const char* english;
};
// In English mode: the dialog's title and the listed controls' texts become
// the English ones; otherwise the template's Japanese texts stay. A null
// english_title keeps the title.
void dlg_apply_english(PlatWindow dialog, const char* english_title, const DlgLabel* labels, int count);

// ---- Modal dialogs by number --------------------------------------------------------------

// A modal dialog run by its number: shows it and returns 1 for OK, else 0.
using DlgModalFn = int (*)(PlatWindow owner);
// Registers (or replaces) the dialog of a number.
void dlg_register_modal(int dialog_number, DlgModalFn run);
// Runs the registered dialog of the number; 0 when none is registered.
int dlg_run_modal(PlatWindow owner, int dialog_number);
// Registers every dialog of the shell and installs dlg_run_modal as
// app_modal_dialog_runner.
void app_install_dialogs();

// The dialog that opened last (set by dlg_opened in a dialog's
// initialisation; 0 once it is gone). Tests act on it like a person.
extern PlatWindow dlg_active;
void dlg_opened(PlatWindow dialog);

