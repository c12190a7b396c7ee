/*
 * Builds a request for the platform file dialog, shows it, and hands the result back through the
 * caller's strings. The open and save calls turn down a bad kind or automatic mode first, then
 * gather title, filters, remembered index and folder. Path, folder and filter index are written
 * back after a confirmed answer, so a cancel leaves them as they were. Filter lists are built anew
 * per call because they depend on the interface language and the loaded plug-ins. The hook takes
 * no caller argument: callers set flags in file_dialog_state before the dialog opens and clear
 * them afterwards.
 */
#include "app/dialogs/dlg_file.h"

#include <cstring>

#include "config/state.h"
#include "app/dialogs/dlg_fields.h"
#include "app/plugins/plugin.h"
#include "app/plugins/plugin_host.h"
#include "config/startup_options.h"
#include "platform/files.h"
#include "platform/text.h"

// Shared by the dialog calls, the hook and the edit commands' chooser, which raises the selecting
// flags around a call. Nested dialogs would therefore see each other's flags.
FileDialogState file_dialog_state;
// Filter indexes count from 1, so 3 is the combined DMF and STL entry of model_filters and agrees
// with the initial open_filter value for works.
int work_load_filter = 3;
int reference_filter = 3;
int last_save_format = 1;

namespace {

constexpr size_t PRESET_NAME_SIZE = 256;

using Filters = std::vector<PlatFileFilter>;

// The pairs of a NUL-separated filter text (as the plug-in host builds it).
Filters split_filters(const std::string& text) {
  // Reads pairs until an empty description or the end of the text. "A\0*.A\0B\0*.B\0" gives d_end
  // 1 and p_end 5, hence {"A", "*.A"}, and goes on at 6 with B. A description without a following
  // NUL is dropped, while a last pattern without one runs to the end of the text.
  Filters out;
  size_t at = 0;
  while (at < text.size() && text[at] != '\0') {
    const size_t d_end = text.find('\0', at);
    if (d_end == std::string::npos) break;
    size_t p_end = text.find('\0', d_end + 1);
    if (p_end == std::string::npos) p_end = text.size();
    out.push_back({text.substr(at, d_end - at), text.substr(d_end + 1, p_end - d_end - 1)});
    at = p_end + 1;
  }
  return out;
}

// Inverse of split_filters as long as no description is empty. No extra NUL closes the list, so
// further pairs can follow directly.
std::string join_filters(const Filters& filters) {
  std::string out;
  for (const PlatFileFilter& f : filters) {
    out += f.description;
    out.push_back('\0');
    out += f.pattern;
    out.push_back('\0');
  }
  return out;
}

// The built-in list followed by one entry per loaded module of the slots.
Filters with_plugins(const Filters& base, const PluginSlotsBase& slots, const char (*suffix)[PLUGIN_SUFFIX_SIZE]) {
  // With no module loaded the list skips the trip through NUL-separated text. Otherwise the
  // plug-in entries come last, which keeps the built-in indexes unchanged.
  if (slots.count <= 0) return base;
  return split_filters(plugin_append_filters(join_filters(base), slots.count, slots.module, slots.name, suffix));
}

// Both languages must keep the same order, because the index and not the text is remembered: 1 is
// DMF, 2 STL, 3 both.
Filters model_filters() {
  if (app_state.english_ui)
    return {{"DMF(*.DMF)", "*.DMF"}, {"STL Format(*.STL)", "*.STL"}, {"MODEL(*.DMF;*.STL)", "*.DMF;*.STL"}};
  return {{"DMFﾌｧｲﾙ(*.DMF)", "*.DMF"}, {"STLﾌｫｰﾏｯﾄ(*.STL)", "*.STL"}, {"形状ﾌｧｲﾙ(*.DMF;*.STL)", "*.DMF;*.STL"}};
}

// 3 is a gap in FileOpenKind. The bounds also protect the six-element open_filter, which is
// indexed by kind.
bool valid_open_kind(int kind) { return kind >= 0 && kind <= 5 && kind != 3; }
bool valid_save_kind(int kind) { return kind >= FILE_SAVE_WORK && kind <= FILE_SAVE_IMAGE; }

// Writes the chosen path and its folder back.
void take_answer(const PlatFileDialogAnswer& a, std::string* folder, std::string* path) {
  *path = a.path;
  *folder = plat_dir_name(a.path);
}

}  // namespace

std::vector<PlatFileFilter> app_open_dialog_filters(int kind) {
  const bool e = app_state.english_ui;
  switch (kind) {
    case FILE_OPEN_TOOL_TABLE: return {{e ? "TTL(*.TTL)" : "工具設定ﾌｧｲﾙ(*.TTL)", "*.TTL"}};
    case FILE_OPEN_CONTROLLER: return {{e ? "CTL(*.CTL)" : "ｺﾝﾄﾛ-ﾗ定義ﾌｧｲﾙ(*.CTL)", "*.CTL"}};
    case FILE_OPEN_MACHINE: return {{e ? "MTL(*.MTL)" : "機械定義ﾌｧｲﾙ(*.MTL)", "*.MTL"}};
    case FILE_OPEN_WORK:
    case FILE_OPEN_REFERENCE:
      // Works and reference shapes share one list, built-in formats and load plug-ins alike, so an
      // index means the same in both.
      return with_plugins(model_filters(), plugin_registry.load, plugin_registry.load.suffix);
    default: return {};
  }
}

std::string app_open_dialog_title(int kind) {
  switch (kind) {
    case FILE_OPEN_TOOL_TABLE: return dlg_text("TTL", "工具設定ファイル");
    case FILE_OPEN_CONTROLLER: return dlg_text("CTL", "コントローラ定義ファイル");
    case FILE_OPEN_WORK: return dlg_text("DMF", "被切削材定義ファイル");
    case FILE_OPEN_MACHINE: return dlg_text("MTL", "機械定義ファイル");
    case FILE_OPEN_REFERENCE: return dlg_text("Basis Model", "基準形状ファイル");
    default: return "";
  }
}

std::vector<PlatFileFilter> app_save_dialog_filters(int kind) {
  const bool e = app_state.english_ui;
  switch (kind) {
    // The three STL entries share one pattern, as do the two VRML ones, so the chosen index alone
    // tells the formats apart. Reordering the entries changes what last_save_format means; plug-in
    // formats start at 7.
    case FILE_SAVE_WORK: {
      Filters base;
      if (e) {
        base = {{"DMF(*.DMF)", "*.DMF"},
                {"STL Format/Text(*.STL)", "*.STL"},
                {"STL Format/Binary/Intel(*.STL)", "*.STL"},
                {"STL Format/Binary/Motolora系(*.STL)", "*.STL"},
                {"VRML2.0/Facet(*.WRL)", "*.WRL"},
                {"VRML2.0/Points(*.WRL)", "*.WRL"}};
      } else {
        base = {{"被切削材定義ﾌｧｲﾙ(*.DMF)", "*.DMF"},
                {"STLﾌｫｰﾏｯﾄ/ﾃｷｽﾄ(*.STL)", "*.STL"},
                {"STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ｲﾝﾃﾙ系(*.STL)", "*.STL"},
                {"STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ﾓﾄﾛｰﾗ系(*.STL)", "*.STL"},
                {"VRML2.0/多面体出力(*.WRL)", "*.WRL"},
                {"VRML2.0/格子点出力(*.WRL)", "*.WRL"}};
      }
      return with_plugins(base, plugin_registry.save, plugin_registry.save.suffix);
    }
    case FILE_SAVE_NC: return {{e ? "NC-data File(*.NC)" : "出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)", "*.NC"}};
    case FILE_SAVE_IMAGE: return {{e ? "Image File(*.PNG)" : "画像ﾌｧｲﾙ(*.PNG)", "*.PNG"}};
    default: return {};
  }
}

std::string app_save_dialog_title(int kind) {
  switch (kind) {
    case FILE_SAVE_WORK: return dlg_text("Save Work", "形状データを保存");
    case FILE_SAVE_NC: return dlg_text("Save NC-data", "NCデータを保存");
    case FILE_SAVE_IMAGE: return dlg_text("Save Image", "画像保存");
    default: return "";
  }
}

void app_file_dialog_hook(PlatFileDialogInit* init) {
  const bool e = app_state.english_ui;
  // The first active case wins: a tilted load takes precedence over a reversed one, then
  // reference, then merge. With none active the platform's own label stays.
  if (tilt_load_options.active) {
    init->ok_label = e ? "&GO" : "これを振る";
  } else if (press_load_options.active) {
    init->ok_label = e ? "&Reverse" : "これを反転";
  } else if (file_dialog_state.reference_selecting) {
    init->ok_label = e ? "&OK" : "これを基準に";
  } else if (file_dialog_state.merge_selecting) {
    init->ok_label = e ? "&Merge" : "これをマージ";
  }
  // Clearing the flag makes the preset a single use, so a later run of the hook leaves the name
  // field alone.
  if (file_dialog_state.preset_pending) {
    init->file_name = file_dialog_state.preset_name;
    file_dialog_state.preset_pending = 0;
  }
}

int app_open_file_dialog(PlatWindow owner, int kind, std::string* folder, std::string* path) {
  // Automatic mode has nobody to answer a dialog, so callers get the same 0 as for a cancel. The
  // kind test must come before open_filter[kind] is read.
  if (!valid_open_kind(kind) || app_state.automatic_mode) return 0;
  PlatFileDialogRequest r;
  r.title = app_open_dialog_title(kind);
  r.filters = app_open_dialog_filters(kind);
  r.filter_index = file_dialog_state.open_filter[kind];
  r.folder = *folder;
  // For the other kinds the name field starts empty, whatever *path holds on entry.
  if (kind == FILE_OPEN_REFERENCE && app_state.file_preselected) r.file_name = *path;
  r.must_exist = true;
  // A plain open runs without the hook; it is needed here just to relabel the OK button.
  if (tilt_load_options.active || press_load_options.active || file_dialog_state.reference_selecting ||
      file_dialog_state.merge_selecting) {
    r.hook = app_file_dialog_hook;
    r.resizable = true;
  }
  PlatFileDialogAnswer a;
  if (!plat_file_dialog(owner, r, &a)) return 0;
  take_answer(a, folder, path);
  // The remaining kinds have a single filter, so their index stays at 1 and needs no update.
  if (kind == FILE_OPEN_WORK) {
    work_load_filter = a.filter_index;
    file_dialog_state.open_filter[kind] = a.filter_index;
  } else if (kind == FILE_OPEN_REFERENCE) {
    reference_filter = a.filter_index;
    file_dialog_state.open_filter[kind] = a.filter_index;
  }
  return 1;
}

int app_save_file_dialog(PlatWindow owner, int kind, std::string* folder, std::string* path) {
  if (!valid_save_kind(kind) || app_state.automatic_mode) return 0;
  PlatFileDialogRequest r;
  r.save = true;
  r.title = app_save_dialog_title(kind);
  r.filters = app_save_dialog_filters(kind);
  r.filter_index = file_dialog_state.save_filter[kind];
  r.folder = *folder;
  r.file_name = *path;
  r.confirm_overwrite = true;
  if (!app_system_info.has_dwm && path->find('.') != std::string::npos) {
    // Without desktop composition a name with a "." would lose its
    // extension: the hook writes it into the field instead.
    char preset[PRESET_NAME_SIZE];
    // The fixed buffer cuts the name to 255 bytes plus the terminator before it is kept for the
    // hook.
    plat_copy_bounded(preset, sizeof preset, *path);
    file_dialog_state.preset_name = preset;
    file_dialog_state.preset_pending = 1;
    // The hook supplies the name in this case, so the request must not carry it as well.
    r.file_name.clear();
    r.hook = app_file_dialog_hook;
  }
  PlatFileDialogAnswer a;
  const int ok = plat_file_dialog(owner, r, &a);
  // Cleared even if the hook did not run; otherwise a stale name would turn up in the next dialog
  // that uses the hook, such as a reference selection.
  file_dialog_state.preset_pending = 0;
  if (!ok) return 0;
  take_answer(a, folder, path);
  file_dialog_state.save_filter[kind] = a.filter_index;
  // Set by NC and image saves too, so a caller that needs the work format must read it before
  // another save dialog opens.
  last_save_format = a.filter_index;
  return 1;
}

// *pattern has two roles: a filter such as "*.TAP" on entry, the full path of the chosen file
// after OK.
int app_open_nc_dialog(PlatWindow owner, std::string* folder, std::string* pattern) {
  if (app_state.automatic_mode) return 0;
  const bool e = app_state.english_ui;
  Filters base = {{e ? "NC-File(*.NC)" : "NCファイル(*.NC)", "*.NC"}, {e ? "All(*.*)" : "すべてのﾌｧｲﾙ(*.*)", "*.*"}};
  base = with_plugins(base, plugin_registry.read, plugin_registry.read.suffix);
  const char* user = e ? "user specified files" : "ユーザー指定";
  PlatFileDialogRequest r;
  r.title = e ? "NC DATA FILE" : "NCデータファイル";
  r.folder = *folder;
  r.must_exist = true;
  r.filter_index = file_dialog_state.nc_filter;
  // With composition the user's pattern is an ordinary entry and moves the others down: 1 is the
  // user's, 2 NC, 3 all files. Without composition it travels as the custom filter, where index 0
  // is valid and selects it. If there is no pattern, 0 has no entry to point to and becomes 1.
  if (app_system_info.has_dwm) {
    // The user's pattern becomes the first entry of the list.
    if (!pattern->empty()) base.insert(base.begin(), {std::string(user) + "(" + *pattern + ")", *pattern});
    if (r.filter_index < 1) r.filter_index = 1;
  } else if (!pattern->empty()) {
    r.custom_description = user;
    // A longer pattern is cut to its first 79 bytes.
    r.custom_filter = pattern->substr(0, 79);
  } else if (r.filter_index < 1) {
    r.filter_index = 1;
  }
  r.filters = base;
  PlatFileDialogAnswer a;
  if (!plat_file_dialog(owner, r, &a)) return 0;
  take_answer(a, folder, pattern);
  file_dialog_state.nc_filter = a.filter_index;
  return 1;
}
