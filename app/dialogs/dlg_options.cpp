// The shared parts of the option dialogs (opening by number, English texts,
// number fields) and the settings dialogs without colours: block skip, pitch,
// NC optimisation, control point, resizing, zoom step, hand tools and the
// start-up state.
#include "app/dialogs/dlg_options.h"

#include <cmath>
#include <utility>

#include "config/state.h"
#include "app/dialogs/dlg_fields.h"
#include "app/services/shell.h"
#include "config/controller.h"
#include "config/settings.h"
#include "files/opt_nc.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/window.h"
#include "resources/dialogs_options.h"
#include "view/view.h"
#include "work/work.h"

// Runs the settings dialogs and opens them by number. Each dialog procedure here fills its
// controls from the live settings on PLAT_WM_INITDIALOG and, on OK, checks the number edits before
// it stores them and ends the dialog with 1; Cancel ends it with 0. Block skip and NC optimisation
// collect clicks in file-level copies until OK, while the automatic flags of the pitch dialog
// change the live settings at the click. The entries table pairs a dialog number with its
// procedure. dlg_register_option_dialogs gives each row its own opener, and that opener comes back
// through dlg_run_option_dialog to find the template and run it.
int strip_pen_choice = 1;
int emphasis_code = 1;
double emphasis_width = 0;
double control_point_edit[3] = {};
PlatColor colour_custom[16] = {};
int auto_resize_work = 0;
int modify_ctl_file = 1;
int interactive_merge_direction = 1;

// ---- shared helpers ------------------------------------------------------------------

void dlg_begin(PlatWindow d, const char* english_title) {
  // Recorded in either language; only the title depends on english_ui. A null title keeps the one
  // from the template.
  dlg_opened(d);
  if (app_state.english_ui && english_title) plat_set_window_text(d, english_title);
}

void dlg_label(PlatWindow d, int id, const char* english) {
  if (app_state.english_ui) plat_set_dlg_item_text(d, id, english);
}

void dlg_warn(PlatWindow d, const char* text, const char* caption) {
  plat_message_box(d, text, caption, PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
}

// The result becomes the return value of plat_dialog_box. dlg_run_option_dialog compares it with
// 1, so OK paths must pass 1 and Cancel another value.
void dlg_finish(PlatWindow d, int result) {
  plat_end_dialog(d, result);
}

// A command message packs two values into wparam: the control id in the low word and the
// notification code, such as PLAT_EN_CHANGE, in the high word.
int dlg_command_id(uintptr_t wparam) { return plat_loword(wparam); }
int dlg_notification(uintptr_t wparam) { return plat_hiword(wparam); }

namespace {

// The message is tested first because wparam holds a control id only in a command message.
bool is_ok(uint32_t msg, uintptr_t wparam) { return msg == PLAT_WM_COMMAND && dlg_command_id(wparam) == PLAT_IDOK; }
bool is_cancel(uint32_t msg, uintptr_t wparam) {
  return msg == PLAT_WM_COMMAND && dlg_command_id(wparam) == PLAT_IDCANCEL;
}

// A dialog that only shows values at opening and takes them at OK.
struct SimpleFields {
  int id;
  const char* format;
  const char* english;
};

// ---- block skip (236) ----------------------------------------------------------------
uint8_t skip_copy[10];

// ---- pitch (139) ----------------------------------------------------------------------
void pitch_refresh(PlatWindow d) {
  // Reads the live flags, not the check boxes, so a caller has to store a changed flag before
  // calling. Each flag swaps which edits are open: automatic pitch greys 140 and opens the cell
  // limit 1172 and the minimum 142, and automatic move step greys 141 and opens the rate 1174.
  const PitchSettings& p = pitch_settings;
  const bool ja = !app_state.english_ui;
  plat_enable_dlg_item(d, 140, !p.auto_pitch);
  plat_enable_dlg_item(d, 1172, p.auto_pitch);
  plat_enable_dlg_item(d, 142, p.auto_pitch);
  plat_set_dlg_item_text(d, 1175, ja && p.auto_pitch ? "(仮)" : "");
  plat_enable_dlg_item(d, 141, !p.auto_move_step);
  plat_enable_dlg_item(d, 1174, p.auto_move_step);
  // The mark, "provisional", needs both flags: the moving pitch is provisional only when it is
  // derived from a work pitch that is itself automatic.
  plat_set_dlg_item_text(d, 1176, ja && p.auto_move_step && p.auto_pitch ? "(仮)" : "");
}

// With automatic move step the moving pitch follows rate x work pitch.
void pitch_follow(PlatWindow d) {
  // With the flag off, a moving pitch typed by hand must stay as it is.
  if (!pitch_settings.auto_move_step) return;
  // Rate 2 and work pitch 0.5 show 1.000. The text is rounded to three decimals and OK reads it
  // back from 141, so 0.333 x 0.1 is stored as 0.033 and not 0.0333. Writing 141 cannot loop,
  // since only changes in 140 and 1174 lead back here.
  app_set_dialog_number(d, 141, "%5.3f", app_get_dialog_number(d, 1174) * app_get_dialog_number(d, 140));
}

// ---- optimise NC (227) ------------------------------------------------------------------
OptimizeSettings opt_copy;
const int opt_cut_ids[] = {1060, 1061, 1062};
// The stored value is the position in the array, not the order of the ids: 0 is 1055 (Not Change),
// 1 is 1054 (Escape), 2 is 1057 (Max Optimize F) and 3 is 1056 (Max Machine F). Sorting the ids
// would change the meaning of saved settings.
const int opt_air_ids[] = {1055, 1054, 1057, 1056};
// These ids are not contiguous: 1070 to 1072 between them belong to opt_nc_ids.
const int opt_data_ids[] = {1067, 1068, 1069, 1073, 1074};
const int opt_nc_ids[] = {1070, 1071, 1072};

template <size_t N>
int radio_value(PlatWindow d, const int (&ids)[N], int fallback) {
  // The position of the first checked button is the value, so 1057 in opt_air_ids gives 2. With no
  // button checked the caller's fallback stands.
  for (size_t i = 0; i < N; ++i)
    if (plat_is_dlg_button_checked(d, ids[i])) return static_cast<int>(i);
  return fallback;
}
template <size_t N>
void radio_show(PlatWindow d, const int (&ids)[N], int value) {
  // A stored value outside the array would index past its end, so it is shown as the first choice.
  if (value < 0 || value >= static_cast<int>(N)) value = 0;
  plat_check_radio_button(d, ids[0], ids[N - 1], ids[value]);
  // The call above works on an id range from the first to the last array entry. For opt_air_ids
  // that is 1055 to 1056, which leaves out 1054 and 1057, so each button is also set on its own.
  for (size_t i = 0; i < N; ++i) plat_check_dlg_button(d, ids[i], static_cast<int>(i) == value);
}

// The output names shown are made from the copies.
void opt_refresh(PlatWindow d) {
  OptimizeSettings& live = optimize_settings;
  // The name makers take no arguments and work from optimize_settings, so the four choices that
  // affect the names are lent to the live settings for the two calls. The whole struct is saved
  // first.
  const OptimizeSettings saved = live;
  live.cut_data = opt_copy.cut_data;
  live.cut_data_auto_name = opt_copy.cut_data_auto_name;
  live.opt_nc_auto_name = opt_copy.opt_nc_auto_name;
  live.opt_nc = opt_copy.opt_nc;
  plat_set_dlg_item_text(d, 1257, out_make_cutdata_name());
  plat_set_dlg_item_text(d, 1258, out_make_optnc_name());
  // Must come before the function returns. Otherwise the choices would stay in the live settings
  // even when the dialog is cancelled.
  live = saved;
  const bool nc_on = opt_copy.opt_nc != 0;
  const bool data_on = opt_copy.cut_data != 0;
  for (int id : opt_cut_ids) plat_enable_dlg_item(d, id, nc_on);
  for (int id : opt_air_ids) plat_enable_dlg_item(d, id, nc_on);
  plat_enable_dlg_item(d, 1261, nc_on);
  // 1067 is the "No" button of the cut data and 1070, below, the "No" button of the optimised NC
  // data. Each is open only while the other output is on, so clicking cannot turn both off: with
  // cut_data 0, 1070 is greyed and opt_nc cannot be set to 0.
  plat_enable_dlg_item(d, 1067, nc_on);
  plat_enable_dlg_item(d, 1258, nc_on);
  plat_enable_dlg_item(d, 1260, nc_on);
  plat_enable_dlg_item(d, 1257, data_on);
  plat_enable_dlg_item(d, 1259, data_on);
  plat_enable_dlg_item(d, 1070, data_on);
}

// ---- initial condition (207) ----------------------------------------------------------
struct FlagBox {
  int id;
  int* field;
  const char* english;
};
// The field pointers lead straight into window_settings and app_state, so a write through them
// changes the live setting. The list is copied into the caller's array, which must hold seven.
void initial_boxes(FlagBox out[7]) {
  WindowSettings& w = window_settings;
  const FlagBox boxes[7] = {{209, &w.display, "Position and Size"},
                            {210, &app_state.command_bar_shown, "Command Menu"},
                            {213, &app_state.tool_window_shown, "Tool Dialog"},
                            {211, &w.work_colour, "Work Color"},
                            {214, &w.tool_colour, "Tool Color"},
                            {215, &w.line_colour, "Line Color"},
                            {212, &w.background, "Background"}};
  for (int i = 0; i < 7; ++i) out[i] = boxes[i];
}

// ---- hand tools (137) -----------------------------------------------------------------
struct FloatField {
  int id;
  float* field;
  const char* english;
};
void tool_fields(FloatField out[8]) {
  HandToolSettings& h = hand_tool_settings;
  // The order matters: the tool dialog labels entry i through control 1000 + i, so entry 0 ties
  // label 1000 to edit 129. A moved row would put its text beside another edit.
  const FloatField f[8] = {{129, &h.welding_height, "Welding Height(&Y):"}, {130, &h.welding_width, "Welding Depth(&U):"},
                           {131, &h.grinder_depth, "Grinder Depth(&G):"},   {132, &h.grinder_width, "Grinder Width(&I):"},
                           {133, &h.paper_depth, "Sander Depth(&F):"},      {134, &h.paper_width, "Sander Width(&E):"},
                           {135, &h.brush_width, "Brush Width(&K):"},       {136, &h.hera_width, "Hera Width(&R):"}};
  for (int i = 0; i < 8; ++i) out[i] = f[i];
}

// Names controls 1189 to 1191 after the controller's axis letters in either language. A letter X
// with the suffix " :" gives "X :".
void axis_labels(PlatWindow d, const char* suffix) {
  for (int a = 0; a < 3; ++a)
    plat_set_dlg_item_text(d, 1189 + a, std::string(1, controller_def.axis_letter[a]) + suffix);
}

}  // namespace

// Clicks change skip_copy only; controller_def is written at OK, so Cancel needs no undo.
intptr_t dlg_block_skip_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Optional Block Skip");
    for (int i = 0; i < 10; ++i) {
      skip_copy[i] = controller_def.block_skip[i] ? 1 : 0;
      plat_check_dlg_button(d, 1168 + i, skip_copy[i]);
    }
    return 1;
  }
  if (msg != PLAT_WM_COMMAND) return 0;
  const int id = dlg_command_id(wparam);
  if (id >= 1168 && id <= 1177) {
    // Control ids run in step with the switches: 1170 is index 2.
    skip_copy[id - 1168] = plat_is_dlg_button_checked(d, id) ? 1 : 0;
  } else if (id == PLAT_IDOK) {
    int any = 0;
    for (int i = 0; i < 10; ++i) {
      controller_def.block_skip[i] = skip_copy[i];
      any |= skip_copy[i];
    }
    // block_skip_any summarises the ten switches and has to be renewed whenever they are stored.
    // It is 1 as soon as one of them is on.
    controller_def.block_skip_any = any ? 1 : 0;
    dlg_finish(d, 1);
  } else if (id == PLAT_IDCANCEL) {
    dlg_finish(d, 0);
  }
  return 1;
}

intptr_t dlg_pitch_settings_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  PitchSettings& p = pitch_settings;
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Setting of Pitch");
    static const SimpleFields labels[] = {{1001, nullptr, "Work Pitch(&D) :"},  {1002, nullptr, "( Maximum(&N) :"},
                                          {1003, nullptr, "Under ,"},           {1004, nullptr, "Minimum Pitch(&E) :"},
                                          {1005, nullptr, "Moving Pitch(&T) :"}, {1006, nullptr, "( Rate per Work Pitch(&R) :"},
                                          {1171, nullptr, "Auto Setting(&W)"},  {1173, nullptr, "Auto Setting(&M)"}};
    for (const SimpleFields& l : labels) dlg_label(d, l.id, l.english);
    // Shown with three decimals and read back from the text at OK, so an untouched value of
    // 0.12345 is stored as 0.123.
    app_set_dialog_number(d, 140, "%5.3f", p.edit_pitch);
    app_set_dialog_number(d, 142, "%5.3f", p.minimum_pitch);
    app_set_dialog_number(d, 141, "%5.3f", p.move_step);
    app_set_dialog_number(d, 1174, "%5.3f", p.move_step_factor);
    plat_set_dlg_item_text(d, 1172, plat_format("%10d", p.cell_limit));
    plat_check_dlg_button(d, 1171, p.auto_pitch ? 1 : 0);
    plat_check_dlg_button(d, 1173, p.auto_move_step ? 1 : 0);
    pitch_refresh(d);
    // Comes last because it reads 140 and 1174, which must be filled by then. With automatic move
    // step on, it replaces the stored move_step just shown in 141.
    pitch_follow(d);
    return 1;
  }
  if (msg != PLAT_WM_COMMAND) return 0;
  const int id = dlg_command_id(wparam);
  switch (id) {
    case 1171:  // the live flags switch at once, also when the dialog is cancelled later
      p.auto_pitch = plat_is_dlg_button_checked(d, 1171) ? 1 : 0;
      pitch_refresh(d);
      break;
    case 1173:
      p.auto_move_step = plat_is_dlg_button_checked(d, 1173) ? 1 : 0;
      pitch_refresh(d);
      pitch_follow(d);
      break;
    case 140:
    case 1174:
      // Edits also send commands for other events, such as gaining focus; only a changed text
      // calls for a new product.
      if (dlg_notification(wparam) == PLAT_EN_CHANGE) pitch_follow(d);
      break;
    case PLAT_IDOK: {
      // Leaving the switch without dlg_finish keeps the dialog open, so the user can correct the
      // entry. The cell limit 1172 is not in this list because it is read as an integer and tested
      // below.
      if (!dlg_numbers_ok(d, {140, 142, 141, 1174})) break;
      bool ok_int = false;
      int limit = plat_get_dlg_item_int(d, 1172, &ok_int);
      const double pitch = app_get_dialog_number(d, 140), minimum = app_get_dialog_number(d, 142);
      const double step = app_get_dialog_number(d, 141), rate = app_get_dialog_number(d, 1174);
      if (!ok_int || limit < 1) {
        dlg_warn(d, app_state.english_ui ? "The maximum cell count must be a whole number of 1 or more."
                                         : "最大値は1以上の整数を設定して下さい。",
                 app_state.english_ui ? "Warning" : "警告");
        break;
      }
      // A moving pitch of 0 is accepted, a work pitch of 0 is not.
      if (pitch <= 0 || step < 0) {
        dlg_warn(d, app_state.english_ui ? "The pitch is 0.0 or less." : "ピッチが0.0以下になっています。",
                 app_state.english_ui ? "Warning" : "警告");
        break;
      }
      // Nothing is stored until all tests have passed, so a refused OK leaves these five values
      // unchanged. The two automatic flags are missing here because their clicks have already
      // stored them.
      p.cell_limit = limit;
      p.edit_pitch = pitch;
      p.minimum_pitch = minimum;
      p.move_step = step;
      p.move_step_factor = rate;
      dlg_finish(d, 1);
      break;
    }
    case PLAT_IDCANCEL: dlg_finish(d, 0); break;
    default: break;
  }
  return 1;
}

intptr_t dlg_optimize_nc_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Optimize NC-Data");
    static const SimpleFields labels[] = {
        {1000, nullptr, "Cut Path"},   {1060, nullptr, "Not Change"},   {1061, nullptr, "Optimize F"},
        {1062, nullptr, "Escape(Special usage)"}, {1001, nullptr, "Aircut Path"}, {1055, nullptr, "Not Change"},
        {1054, nullptr, "Escape"},     {1057, nullptr, "Max Optimize F"}, {1056, nullptr, "Max Machine F"},
        {1002, nullptr, "Escape-H"},   {1003, nullptr, "Cut-Data"},      {1067, nullptr, "No"},
        {1068, nullptr, "Output"},     {1069, nullptr, "Output+Open"},   {1073, nullptr, "Binary File"},
        {1074, nullptr, "Binary+Open"}, {1259, nullptr, "Auto Naming"},  {1004, nullptr, "Optimized NC-Data"},
        {1070, nullptr, "No"},         {1071, nullptr, "Output"},        {1072, nullptr, "Output+Open"},
        {1260, nullptr, "Auto Naming"}, {PLAT_IDOK, nullptr, "GO(&G)"},  {PLAT_IDCANCEL, nullptr, "Cancel"}};
    for (const SimpleFields& l : labels) dlg_label(d, l.id, l.english);
    // Taken afresh at each opening, so choices left from a cancelled run do not return.
    opt_copy = optimize_settings;
    radio_show(d, opt_cut_ids, opt_copy.opt_cut);
    radio_show(d, opt_air_ids, opt_copy.opt_aircut);
    // Has to run before the opt_nc_ids line: the range 1067 to 1074 passed for this group takes in
    // 1070 to 1072, so the other order could clear the choice shown there.
    radio_show(d, opt_data_ids, opt_copy.cut_data);
    radio_show(d, opt_nc_ids, opt_copy.opt_nc);
    plat_check_dlg_button(d, 1259, opt_copy.cut_data_auto_name ? 1 : 0);
    plat_check_dlg_button(d, 1260, opt_copy.opt_nc_auto_name ? 1 : 0);
    app_set_dialog_number(d, 1261, "%8.3f", opt_copy.escape_height);
    opt_refresh(d);
    return 1;
  }
  if (msg != PLAT_WM_COMMAND) return 0;
  const int id = dlg_command_id(wparam);
  if (id == PLAT_IDOK) {
    if (!dlg_numbers_ok(d, {1261})) return 1;
    // The height is read only at OK, since neither the names nor the greying depend on it.
    opt_copy.escape_height = plat_double_to_float(app_get_dialog_number(d, 1261));
    OptimizeSettings& live = optimize_settings;
    // Copied member by member, so whatever else optimize_settings holds keeps its live value.
    live.opt_cut = opt_copy.opt_cut;
    live.opt_aircut = opt_copy.opt_aircut;
    live.escape_height = opt_copy.escape_height;
    live.cut_data = opt_copy.cut_data;
    live.cut_data_auto_name = opt_copy.cut_data_auto_name;
    live.opt_nc = opt_copy.opt_nc;
    live.opt_nc_auto_name = opt_copy.opt_nc_auto_name;
    dlg_finish(d, 1);
    return 1;
  }
  if (id == PLAT_IDCANCEL) {
    dlg_finish(d, 0);
    return 1;
  }
  // Any command other than OK and Cancel gets here, and all groups are read again instead of
  // finding out which button sent it. The old copy serves as the fallback, so a group with no
  // button checked keeps its value.
  opt_copy.opt_cut = radio_value(d, opt_cut_ids, opt_copy.opt_cut);
  opt_copy.opt_aircut = radio_value(d, opt_air_ids, opt_copy.opt_aircut);
  opt_copy.cut_data = radio_value(d, opt_data_ids, opt_copy.cut_data);
  opt_copy.opt_nc = radio_value(d, opt_nc_ids, opt_copy.opt_nc);
  opt_copy.cut_data_auto_name = plat_is_dlg_button_checked(d, 1259) ? 1 : 0;
  opt_copy.opt_nc_auto_name = plat_is_dlg_button_checked(d, 1260) ? 1 : 0;
  opt_refresh(d);
  return 1;
}

intptr_t dlg_control_point_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Control Point");
    app_apply_dialog_theme(d);
    axis_labels(d, " :");
    for (int a = 0; a < 3; ++a) app_set_dialog_number(d, 156 + a, "%9.3f", control_point_edit[a]);
    return 1;
  }
  if (is_ok(msg, wparam)) {
    // All three coordinates are checked before the first is stored, so a bad one cannot leave a
    // half-changed point.
    if (!dlg_numbers_ok(d, {156, 157, 158})) return 1;
    for (int a = 0; a < 3; ++a) control_point_edit[a] = app_get_dialog_number(d, 156 + a);
    dlg_finish(d, 1);
    return 1;
  }
  if (is_cancel(msg, wparam)) dlg_finish(d, 0);
  // Every command counts as handled, other messages as not handled.
  return msg == PLAT_WM_COMMAND;
}

intptr_t dlg_auto_resize_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Resize Work by Resizing Window");
    dlg_label(d, 1000, "Auto Resize Work");
    dlg_label(d, 124, "No(&N)");
    dlg_label(d, 126, "Yes(&Y)");
    plat_check_radio_button(d, 124, 126, auto_resize_work ? 126 : 124);
    return 1;
  }
  if (is_ok(msg, wparam)) {
    // Asking for "Yes" alone is enough, as 124 and 126 exclude each other.
    auto_resize_work = plat_is_dlg_button_checked(d, 126) ? 1 : 0;
    dlg_finish(d, 1);
  } else if (is_cancel(msg, wparam)) {
    dlg_finish(d, 0);
  }
  return msg == PLAT_WM_COMMAND;
}

intptr_t dlg_expand_rate_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Expand Rate");
    dlg_label(d, 1000, "Expand Rate :");
    // Two decimals are shown and the text is read back at OK, so confirming a rate of 1.234
    // unchanged stores 1.23.
    app_set_dialog_number(d, 164, "%4.2f", view_state.expand_rate);
    return 1;
  }
  if (is_ok(msg, wparam)) {
    if (!dlg_numbers_ok(d, {164})) return 1;
    view_state.expand_rate = app_get_dialog_number(d, 164);
    dlg_finish(d, 1);
  } else if (is_cancel(msg, wparam)) {
    dlg_finish(d, 0);
  }
  return msg == PLAT_WM_COMMAND;
}

intptr_t dlg_tool_parameter_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  // Built again for each message, which is cheap: it holds only ids, texts and pointers to the
  // live values.
  FloatField f[8];
  tool_fields(f);
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Tool Parameter");
    for (int i = 0; i < 8; ++i) {
      dlg_label(d, 1000 + i, f[i].english);
      app_set_dialog_number(d, f[i].id, "%4.2f", *f[i].field);
    }
    return 1;
  }
  if (is_ok(msg, wparam)) {
    // Must list the same edits as tool_fields; an id missing here would be stored without its
    // check.
    if (!dlg_numbers_ok(d, {129, 130, 131, 132, 133, 134, 135, 136})) return 1;
    for (int i = 0; i < 8; ++i) *f[i].field = plat_double_to_float(app_get_dialog_number(d, f[i].id));
    dlg_finish(d, 1);
  } else if (is_cancel(msg, wparam)) {
    dlg_finish(d, 0);
  }
  return msg == PLAT_WM_COMMAND;
}

intptr_t dlg_initial_condition_proc(PlatWindow d, uint32_t msg, uintptr_t wparam, intptr_t) {
  FlagBox boxes[7];
  initial_boxes(boxes);
  if (msg == PLAT_WM_INITDIALOG) {
    dlg_begin(d, "Initial Condition");
    dlg_label(d, 1000, "Window");
    dlg_label(d, 1001, "Save Color");
    for (const FlagBox& b : boxes) {
      dlg_label(d, b.id, b.english);
      plat_check_dlg_button(d, b.id, *b.field ? 1 : 0);
    }
    return 1;
  }
  if (is_ok(msg, wparam)) {
    // Sets the flags only. The command bar and tool window are not shown or hidden from here.
    for (const FlagBox& b : boxes) *b.field = plat_is_dlg_button_checked(d, b.id);
    dlg_finish(d, 1);
  } else if (is_cancel(msg, wparam)) {
    dlg_finish(d, 0);
  }
  return msg == PLAT_WM_COMMAND;
}

// ---- opening by number ------------------------------------------------------------------

namespace {
struct DialogEntry {
  int number;
  PlatDialogProc proc;
};
// Row order is free, but a number must appear once, because the search stops at the first match. A
// new row also needs a template that res_option_dialog finds under its number.
const DialogEntry entries[] = {
    {236, dlg_block_skip_proc},        {220, dlg_cutting_volume_proc},   {219, dlg_clear_penki_proc},
    {272, dlg_emphasis_color_proc},    {218, dlg_color_settings_proc},   {217, dlg_discoloration_region_proc},
    {139, dlg_pitch_settings_proc},    {227, dlg_optimize_nc_proc},      {155, dlg_control_point_proc},
    {127, dlg_auto_resize_proc},       {162, dlg_expand_rate_proc},      {137, dlg_tool_parameter_proc},
    {207, dlg_initial_condition_proc}, {234, dlg_offset_table_proc},     {263, dlg_work_coordinate_proc},
    {271, dlg_difference_paint_proc},  {103, dlg_version_proc},          {273, dlg_merge_work_proc},
    {274, dlg_thin_proc},
};
constexpr int entry_count = sizeof entries / sizeof entries[0];

// The table's entry for entry i: one function per dialog number.
template <int I>
int run_entry(PlatWindow owner) {
  // The registered function receives only the owner window, so the dialog number has to be fixed
  // at compile time: run_entry<0> opens 236.
  return dlg_run_option_dialog(owner, entries[I].number);
}
// The fold registers the rows one after another in table order.
template <int... I>
void register_all(std::integer_sequence<int, I...>) {
  (dlg_register_modal(entries[I].number, run_entry<I>), ...);
}
}  // namespace

int dlg_run_option_dialog(PlatWindow owner, int number) {
  for (const DialogEntry& e : entries) {
    if (e.number != number) continue;
    const PlatDialogTemplate* t = res_option_dialog(number);
    if (!t) return 0;
    // Any result but 1, including a failure to open, is reported as 0.
    return plat_dialog_box(t, owner, e.proc) == 1 ? 1 : 0;
  }
  return 0;
}

void dlg_register_option_dialogs() {
  // The sequence runs from 0 to entry_count - 1, so a row added to the table is registered without
  // a change here.
  register_all(std::make_integer_sequence<int, entry_count>{});
  if (!app_modal_dialog_runner) app_modal_dialog_runner = dlg_run_modal;
}
