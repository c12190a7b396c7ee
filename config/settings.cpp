// The settings reader: lookup of the file and the program's folders, the
// fixed order of reading, and the sections [Table], [DMFdata], [NCdata] and
// [OUTPUTdata]. The other sections are in settings_define.cpp and
// settings_editor.cpp.
#include "config/settings.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "config/colour_file.h"
#include "config/display.h"
#include "config/scan.h"
#include "config/settings_read.h"
#include "config/startup_options.h"
#include "config/state.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/numbers.h"
#include "platform/text.h"

Settings settings;
ModelFileSettings& model_file_settings = settings.model_file;
OutputSettings& output_settings = settings.output;
OptimizeSettings& optimize_settings = settings.optimize;
DefineSettings& define_settings = settings.define;
HandToolSettings& hand_tool_settings = settings.hand_tool;
DifferenceSettings& difference_settings = settings.difference;
EditorSettings& editor_settings = settings.editor;
WindowSettings& window_settings = settings.window;
SyncSettings& sync_settings = settings.sync;
PitchSettings pitch_settings;
WorkSettings work_settings;

// ---- Value rules -----------------------------------------------------------------

std::string cfg_ini_value(const SettingsText& ini, const char* section, const char* key, const char* def,
                          size_t size) {
  const std::string* found = plat_ini_find(ini.index, section, key);
  std::string v = found ? *found : def ? def : "";
  if (size > 0) plat_cut_utf8(&v, size - 1);
  return v;
}

int cfg_ini_int(const SettingsText& ini, const char* section, const char* key, int def) {
  const std::string* found = plat_ini_find(ini.index, section, key);
  return found ? plat_atoi(found->c_str()) : def;
}

bool cfg_word(const std::string& value, const char* word, size_t n) {
  if (value.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (plat_ascii_upper(value[i]) != plat_ascii_upper(word[i])) return false;
  return true;
}

bool cfg_word(const std::string& value, const char* word) { return cfg_word(value, word, strlen(word)); }

bool cfg_value_number(const std::string& value, double* out) {
  double v = plat_parse_double(value.c_str(), nullptr);
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool cfg_value_first_number(const std::string& value, double* out) {
  int pos = 0;
  double v = 0;
  cfg_parse_double(&pos, value.c_str(), &v);
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool cfg_value_number_list(const std::string& value, double* out, int n) {
  const char* line = value.c_str();
  int pos = 0;
  double v[8] = {};
  if (n > 8) n = 8;
  for (int i = 0; i < n; ++i) {
    if (i == 0) cfg_parse_double(&pos, line, &v[i]);
    else cfg_parse_next_double(&pos, line, &v[i]);
    if (!std::isfinite(v[i])) return false;
  }
  for (int i = 0; i < n; ++i) out[i] = v[i];
  return true;
}

bool cfg_store_float(double v, float* out) {
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
  *out = static_cast<float>(v);
  return true;
}

// ---- Work box and placement ------------------------------------------------------------

void cfg_parse_initial_size(const std::string& text) {
  size_t open = text.find('(');
  if (open == std::string::npos) return;  // not the bracketed form: the box stays
  double v[6];
  if (!cfg_value_number_list(text.substr(open + 1), v, 6)) return;
  WorkSettings& w = work_settings;
  for (int i = 0; i < 3; ++i) {
    w.box_min[i] = v[i];
    w.box_max[i] = v[3 + i];
  }
  w.box_read = 1;
}

void cfg_parse_initial_size2(const std::string& text) {
  // Side letters of each axis, the words with their compared lengths and codes.
  struct Axis {
    const char* letters;
    const char* minus_word;
    const char* plus_word;
  } const axes[3] = {{"LRC", "LEFT", "RIGHT"}, {"FBC", "FRONT", "BACK"}, {"BTC", "BOTTOM", "TOP"}};
  WorkPlacement p = model_file_settings.placement;
  const char* line = text.c_str();
  int pos = 0;
  for (int a = 0; a < 3; ++a) {
    const char* w = strpbrk(line + pos, axes[a].letters);
    if (!w) return;  // incomplete form: the placement stays as it was
    pos = static_cast<int>(w - line);
    std::string word(w);
    p.side[a] = cfg_word(word, axes[a].minus_word) ? -1 : cfg_word(word, axes[a].plus_word) ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
      double v = 0;
      cfg_parse_next_double(&pos, line, &v);
      if (!std::isfinite(v)) return;
      p.value[a][k] = v;
    }
  }
  model_file_settings.placement = p;
}

// ---- Sections -------------------------------------------------------------------------

namespace {

void read_table_folders(const SettingsText& ini) {
  const char* start = app_state.start_dir.c_str();
  definition_files.ttl.folder = plat_normalize_path(cfg_ini_value(ini, "Table", "Target_TTLdir", start));
  definition_files.ctl.folder = plat_normalize_path(cfg_ini_value(ini, "Table", "Target_CTLdir", start));
  definition_files.mtl.folder = plat_normalize_path(cfg_ini_value(ini, "Table", "Target_MTLdir", start));
}

// A definition file: the command line's name when it named one, else the key.
void read_table_file(const SettingsText& ini, const char* key, const char* def, int given, DefinitionFile* f) {
  std::string name = given ? f->path : cfg_ini_value(ini, "Table", key, def, 258);
  f->path = cfg_resolve_definition_path(f->folder, name);
}

void read_table_files(const SettingsText& ini) {
  // The three names are most often in one folder, where (by default) none
  // of them is: that folder is read once for all three.
  PlatFolderListScope lists;
  read_table_file(ini, "TOOL_TABLE", "atc.ttl", startup_options.ttl_given, &definition_files.ttl);
  read_table_file(ini, "CONTROLLER_TABLE", "hanuc.ctl", startup_options.ctl_given, &definition_files.ctl);
  read_table_file(ini, "MACHINE_TABLE", "brask.mtl", startup_options.mtl_given, &definition_files.mtl);
}

void read_dmf_section(const SettingsText& ini) {
  const char* S = "DMFdata";
  ModelFileSettings& m = model_file_settings;
  m.dmf_dir = plat_normalize_path(cfg_ini_value(ini, S, "Target_DMFdir", app_state.start_dir.c_str()));
  m.work_dir = m.dmf_dir;

  std::string v = cfg_ini_value(ini, S, "SAVE_LEVEL", "1");
  m.save_level = v[0] == '2' ? 2 : v[0] == '3' ? 3 : 1;

  v = cfg_ini_value(ini, S, "DATA_LEVEL", "1");
  WorkSettings& w = work_settings;
  w.keep_lines = (v[0] == '2' || v[0] == '4') ? 0 : 1;
  w.keep_backup = (v[0] == '3' || v[0] == '4') ? 0 : 1;

  m.stl_filter = cfg_word(cfg_ini_value(ini, S, "STL FILTER", "OFF"), "ON") ? 1 : 0;
  m.bottom_filter = cfg_word(cfg_ini_value(ini, S, "BOTTOM FILTER", "OFF"), "ON") ? 1 : 0;
  m.stl_check = cfg_word(cfg_ini_value(ini, S, "STL CHECK", "OFF"), "ON") ? 1 : 0;
  m.integer_values = cfg_word(cfg_ini_value(ini, S, "VALUE TYPE", "REAL"), "INT") ? 1 : 0;

  // A work box on the command line fixes the box and leaves the placement.
  if (!startup_options.box_given) {
    cfg_parse_initial_size(cfg_ini_value(ini, S, "INITIAL SIZE", "(0,0,0,100,100,30)"));
    cfg_parse_initial_size2(
        cfg_ini_value(ini, S, "INITIAL SIZE2", "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)"));
  }

  // Reference model: the command line's name first, then BASIC MODEL, then BASIC DMF.
  std::string basic_model = cfg_ini_value(ini, S, "BASIC MODEL", "", 258);
  std::string basic_dmf = cfg_ini_value(ini, S, "BASIC DMF", "", 258);
  std::string name = app_state.reference_path;
  if (name.empty()) name = basic_model.empty() ? basic_dmf : basic_model;
  if (!name.empty()) {
    m.reference_given = 1;
    app_state.reference_path = cfg_resolve_definition_path(m.dmf_dir, name);
  }

  w.shared = cfg_word(cfg_ini_value(ini, S, "SHARE MODE", "NO"), "YES") ? 1 : 0;
  w.share_name = cfg_ini_value(ini, S, "SHARE NAME", "MILVEXDMF", 36);
  int every = plat_atoi(cfg_ini_value(ini, S, "SYNC DISPLAY", "0").c_str());
  run_state.redraw_every = (w.shared && every > 0) ? every : 0;
}

void read_output_sections(const SettingsText& ini) {
  OutputSettings& o = output_settings;
  o.nc_dir = plat_normalize_path(cfg_ini_value(ini, "NCdata", "Target_NCdir", app_state.start_dir.c_str()));

  const char* S = "OUTPUTdata";
  o.log_dir = plat_normalize_path(cfg_ini_value(ini, S, "Target_LOGdir", ""));
  o.length_dir = plat_normalize_path(cfg_ini_value(ini, S, "Target_LENGTHdir", ""));
  o.verify_dir = plat_normalize_path(cfg_ini_value(ini, S, "Target_VERIFYdir", ""));
  o.verify_suffix = cfg_ini_value(ini, S, "VERIFY SUFFIX", "txt", 10);
  o.length_append = cfg_word(cfg_ini_value(ini, S, "CREATE MODE(LENGTH)", "NEW"), "APPEND", 5) ? 1 : 0;
  o.verify_append = cfg_word(cfg_ini_value(ini, S, "CREATE MODE(VERIFY)", "NEW"), "APPEND", 5) ? 1 : 0;

  std::string v = cfg_ini_value(ini, S, "NAMING MODE(LENGTH)", "NO");
  o.length_naming = cfg_word(v, "FIXED") ? NAMING_FIXED : cfg_word(v, "AUTO") ? NAMING_AUTO : NAMING_NO;
  v = cfg_ini_value(ini, S, "NAMING MODE(VERIFY)", "FIXED");
  o.verify_naming = cfg_word(v, "AUTO") ? NAMING_AUTO : NAMING_FIXED;
  o.machine_type = cfg_word(cfg_ini_value(ini, S, "MACHINE TYPE", "MC"), "LATHE") ? 2 : 1;
}

// The help file beside the current folder, else in the program folder.
void locate_help_file() {
  const char* help = "HELP/index.htm";
  app_state.help_path = plat_can_read(help) ? std::string(help) : app_state.program_dir + help;
}

// Steps 1 to 4 of the lookup: the folders and the settings file's path.
// The file that opens at the first place is read from that same opening into
// text (true); else the path moves to the program folder, still unread.
bool locate_settings_file(const std::string& program_file, std::string* text) {
  app_state.start_dir = plat_current_dir();
  std::string name = plat_normalize_path(startup_options.ini_name);
  app_state.ini_path = plat_path_has_folder(name) ? name : app_state.start_dir + name;

  app_state.program_file = program_file;
  std::string dir = plat_dir_name(plat_normalize_path(program_file));
  app_state.program_dir = dir.size() > 2 ? dir : app_state.start_dir;

  if (FILE* f = plat_open_read(app_state.ini_path)) {
    plat_read_open_file(f, text);  // a read error leaves it empty: all defaults
    return true;
  }
  // An absolute name cannot sit below the program folder: it stays as given.
  if (name.empty() || name[0] != '/') app_state.ini_path = app_state.program_dir + name;
  return false;
}

// The colour-scheme file of the command line, read after every colour key.
void apply_startup_colour_file() {
  if (!startup_options.ctc_given) return;
  std::string path = plat_normalize_path(startup_options.ctc_path);
  if (!plat_path_has_folder(path)) path = app_state.start_dir + path;
  // No pen or brush exists yet: a plain copy makes the colours live.
  if (cfg_read_colour_file(path)) cfg_restore_colours();
  startup_options.ctc_given = 0;
}

}  // namespace

// ---- The reader -------------------------------------------------------------------------

void cfg_read_ini_for(const std::string& program_file) {
  SettingsText ini;
  // A missing file reads as empty: all defaults.
  if (!locate_settings_file(program_file, &ini.text)) plat_read_file(app_state.ini_path, &ini.text);
  locate_help_file();
  view_settings.perspective = 1;
  work_settings.box_read = 0;
  work_settings.offset_amount_read = 0;
  editor_settings.select_open = 0;
  editor_settings.close_end = 0;

  plat_ini_build_index(ini.text, &ini.index);

  read_table_folders(ini);
  read_dmf_section(ini);
  read_output_sections(ini);
  cfg_read_optimize_section(ini);
  cfg_read_define_first(ini);
  read_table_files(ini);
  cfg_read_editor_sections(ini);
  cfg_read_define_last(ini);
  cfg_read_mouse_section(ini);
  cfg_read_save_section(ini);
  cfg_read_sync_section(ini);

  apply_startup_colour_file();
  if (app_state.automatic_mode) {
    app_state.tool_window_shown = 0;
    display_options.tool_display = 0;
    display_options.path_in_result = 0;
    app_state.progress_on = 1;
  }
}
