// The settings sections [ExecEditor], [ExecSelf], [Mouse], [Save] and [Sync],
// and the 24 colour keys of [Define].
#include <array>
#include <cstdint>

#include "config/colour_file.h"
#include "config/display.h"
#include "config/editor_state.h"
#include "config/plugins.h"
#include "config/settings.h"
#include "config/settings_read.h"
#include "config/startup_options.h"
#include "config/state.h"
#include "platform/numbers.h"
#include "platform/text.h"

// Fills the settings structs from the indexed settings text, section by section, using a default
// for a key that is absent. The row order of the colour table matters: a row's index is also the
// slot number passed to cfg_colour_slot, and the settings writer picks its rows by the same
// COLOUR_ constants. Some readers depend on state that must be set before they run:
// plugin_registry for the editor, app_system_info.os_code for the mouse and
// startup_options.rect_given for the window rectangle.
const CfgColourKey cfg_colour_keys[24] = {
    {"WORK COLOR", "(127,127,255)"},        {"PEN1 COLOR", "(0,255,0)"},
    {"PEN2 COLOR", "(255,255,0)"},          {"PEN3 COLOR", "(192,192,192)"},
    {"PEN4 COLOR", "(191,191,0)"},          {"PEN5 COLOR", "(191,0,191)"},
    {"PEN6 COLOR", "(0,191,191)"},          {"PEN7 COLOR", "(255,0,127)"},
    {"UP-CUT COLOR", "(106,181,181)"},      {"DOWN-CUT COLOR", "(0,127,255)"},
    {"VERTICAL-CUT COLOR", "(127,0,255)"},  {"PENKI COLOR", "(255,127,0)"},
    {"WORK COLOR2", "(255,128,255)"},       {"TOOL-TOP COLOR", "(255,0,128)"},
    {"TOOL-SIDE COLOR", "(128,128,192)"},   {"ARBOR COLOR", "(0,128,0)"},
    {"ATTACHMENT COLOR", "(0,128,128)"},    {"TOP-PATH COLOR", "(255,0,0)"},
    {"CONTROL-PATH COLOR", "(255,128,0)"},  {"CUT-PATH COLOR", "(255,0,255)"},
    {"CONSTRUCTION COLOR", "(255,255,0)"},  {"PLUS COLOR", "(255,255,0)"},
    {"MINUS COLOR", "(255,0,0)"},           {"BACKGROUND", "(255,255,255)"},
};

void cfg_read_ini_colour(const SettingsText& ini, const char* key, const char* def, PlatColor* out) {
  *out = cfg_parse_colour(cfg_ini_value(ini, "Define", key, def));
}

void cfg_read_define_colours(const SettingsText& ini) {
  // A key the file does not have gives its default's colour, the same for
  // every read: the defaults are parsed once, not on every read.
  static const std::array<PlatColor, COLOUR_COUNT> defaults = [] {
    std::array<PlatColor, COLOUR_COUNT> d{};
    for (int i = 0; i < COLOUR_COUNT; ++i) d[i] = cfg_parse_colour(cfg_colour_keys[i].def);
    return d;
  }();
  for (int i = 0; i < COLOUR_COUNT; ++i) {
    PlatColor* slot = cfg_colour_slot(&color_set, i);
    // Testing for the key first lets an absent one skip both the value lookup and the parse.
    if (plat_ini_find(ini.index, "Define", cfg_colour_keys[i].key))
      cfg_read_ini_colour(ini, cfg_colour_keys[i].key, cfg_colour_keys[i].def, slot);
    else *slot = defaults[i];
  }
}

void cfg_read_editor_sections(const SettingsText& ini) {
  const char* S = "ExecEditor";
  EditorSettings& e = editor_settings;
  e.program = cfg_ini_value(ini, S, "EXEC_PROGRAM", "notepad");
  // An editor module may rewrite the program (and then drives the editor itself).
  if (plugin_registry.editor.exec_program) {
    char buffer[256];
    // The module edits this buffer in place, so it gets at most 255 bytes and the terminator, and
    // must keep its result within 256.
    plat_copy_bounded(buffer, sizeof buffer, e.program);
    plugin_registry.editor.exec_program(buffer);
    // Ends the string even if the module filled the whole buffer; the assignment below reads up to
    // the terminator.
    buffer[sizeof buffer - 1] = '\0';
    e.program = buffer;
    editor_state.kind = EDITOR_PLUGIN;
  }
  e.option = cfg_ini_value(ini, S, "EXEC_OPTION", "%1");
  if (plugin_registry.editor.exec_option) {
    char buffer[256];
    plat_copy_bounded(buffer, sizeof buffer, e.option);
    plugin_registry.editor.exec_option(buffer);
    buffer[sizeof buffer - 1] = '\0';
    e.option = buffer;
  }
  e.macro_no = cfg_ini_int(ini, S, "EXEC_MACRO_NO", -1);
  e.macro_name = cfg_ini_value(ini, S, "EXEC_MACRO_NAME", "MILVEXJUMP.MAC");
  // cfg_word compares only the beginning and ignores case, so "yes" and "YES, always" both give 1.
  e.select_open = cfg_word(cfg_ini_value(ini, S, "SELECT OPEN", "NO"), "YES") ? 1 : 0;
  e.close_end = cfg_word(cfg_ini_value(ini, S, "CLOSE END", "NO"), "YES") ? 1 : 0;
  // Taken after the module's rewrite, so the per-file editors default to the final program: with
  // EXEC_PROGRAM=vi and no EXEC_TTL_EDITOR, ttl_editor becomes "vi". The pointer is into
  // e.program, which must not change until the last of these reads.
  const char* program = e.program.c_str();
  e.ttl_editor = cfg_ini_value(ini, S, "EXEC_TTL_EDITOR", program);
  e.ctl_editor = cfg_ini_value(ini, S, "EXEC_CTL_EDITOR", program);
  e.mtl_editor = cfg_ini_value(ini, S, "EXEC_MTL_EDITOR", program);
  e.ini_editor = cfg_ini_value(ini, S, "EXEC_INI_EDITOR", program);
  e.def_editor = cfg_ini_value(ini, S, "EXEC_DEF_EDITOR", program);
  e.mon_editor = cfg_ini_value(ini, S, "EXEC_MON_EDITOR", program);

  e.self_option = cfg_ini_value(ini, "ExecSelf", "EXEC_OPTION", "/X2 QUIMB!.NC");
}

void cfg_read_mouse_section(const SettingsText& ini) {
  DefineSettings& d = define_settings;
  int down_default = app_system_info.os_code == 1;
  // Set before the lookup because a value matching neither word leaves this default in place.
  d.rbutton_down = down_default;
  std::string v = cfg_ini_value(ini, "Mouse", "MOVE SWITCH", down_default ? "RBUTTONDOWN" : "RBUTTONCLICK");
  if (cfg_word(v, "RBUTTONDOWN")) d.rbutton_down = 1;
  else if (cfg_word(v, "RBUTTONCLICK")) d.rbutton_down = 0;
  d.wheel_reverse = cfg_word(cfg_ini_value(ini, "Mouse", "WHEEL ZOOM", "NO"), "REVERSE") ? 1 : 0;
}

void cfg_read_save_section(const SettingsText& ini) {
  const char* S = "Save";
  WindowSettings& w = window_settings;
  w.display = cfg_ini_int(ini, S, "DISPLAY", 0);
  w.work_colour = cfg_ini_int(ini, S, "WORK COLOR", 0);
  w.tool_colour = cfg_ini_int(ini, S, "TOOL COLOR", 0);
  w.line_colour = cfg_ini_int(ini, S, "LINE COLOR", 0);
  w.background = cfg_ini_int(ini, S, "BACKGROUND", 0);
  // A window rectangle on the command line wins over the stored one.
  if (!startup_options.rect_given) {
    // Skipping these reads leaves the four fields as they are; -1 marks a value the file does not
    // have.
    w.x = cfg_ini_int(ini, S, "X", -1);
    w.y = cfg_ini_int(ini, S, "Y", -1);
    w.height = cfg_ini_int(ini, S, "HEIGHT", -1);
    w.wide = cfg_ini_int(ini, S, "WIDE", -1);
  }
  w.show = cfg_ini_int(ini, S, "SHOW", 1);
  app_state.command_bar_shown = cfg_ini_int(ini, S, "VIEW_P", 0);
  app_state.tool_window_shown = cfg_ini_int(ini, S, "VIEW_T", 0);
}

void cfg_read_sync_section(const SettingsText& ini) {
  const char* S = "Sync";
  SyncSettings& s = sync_settings;
  std::string v = cfg_ini_value(ini, S, "SYNC MODE", "NO");
  // A value that begins with neither word, such as the default "NO", gives SYNC_NONE.
  s.mode = cfg_word(v, "SYNC") ? SYNC_LOCKSTEP : cfg_word(v, "MAPFILE") ? SYNC_MAPFILE : SYNC_NONE;
  // The size of 36 counts the terminator, so the name is cut to 35 bytes.
  s.share_name = cfg_ini_value(ini, S, "SHARE NAME", "MILVEXSYNC", 36);
  int total = plat_atoi(cfg_ini_value(ini, S, "SYNC TOTAL", "0").c_str());
  int number = plat_atoi(cfg_ini_value(ini, S, "SYNC NO", "0").c_str());
  s.total = static_cast<uint8_t>(total & 0xFF);
  // The file counts instances from 1 and the slot from 0: SYNC NO 3 gives slot 2, while 1, 0 and
  // negative numbers give slot 0.
  s.number = number > 1 ? static_cast<uint8_t>((number - 1) & 0xFF) : 0;
  const int timeout = plat_atoi(cfg_ini_value(ini, S, "SYNC TIMEOUT", "60").c_str());
  s.barrier_timeout = timeout > 0 ? timeout : 0;
  // The lock-step block has one byte per instance for at most 8 instances:
  // a count that does not fit, or an own slot outside it, switches the
  // synchronisation off instead of reaching past the block.
  s.refused = 0;
  // Cleared on every read so that an earlier refusal does not outlast a corrected file.
  s.refused_total = s.refused_number = 0;
  if (s.mode == SYNC_LOCKSTEP) {
    // Tests the full integers, not the stored bytes: a total of 257 would be stored as 1 and pass.
    // With a total of 4, number 5 would mean slot 4, outside 0 to 3.
    bool fits = total >= 1 && total <= SYNC_MAX_PARTICIPANTS && number <= total;
    if (!fits) {
      s.mode = SYNC_NONE;
      s.refused = 1;
      // The refused values are kept as read, before the cut to a byte.
      s.refused_total = total;
      s.refused_number = number;
    }
  }
}
