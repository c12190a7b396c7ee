// The settings sections [Optimize] and [Define] (apart from its colour keys,
// which settings_editor.cpp reads at their place in the order).
#include <algorithm>
#include <cmath>

#include "config/display.h"
#include "config/settings.h"
#include "config/settings_read.h"
#include "config/startup_options.h"
#include "config/state.h"
#include "config/tooltable.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace {

// Converts the radians returned by acos and asin into the degrees that cfg_set_light_vector
// stores.
constexpr double kDegreesPerRadian = 57.29577951308232;

// Reads a number key into a float field; a value that is not finite or does
// not fit a float leaves the field as it is.
void read_float(const SettingsText& ini, const char* section, const char* key, const char* def, float* out) {
  // v needs no initial value because it is read only after cfg_value_number reports success. The
  // range check against float is left to cfg_store_float.
  double v;
  if (cfg_value_number(cfg_ini_value(ini, section, key, def), &v)) cfg_store_float(v, out);
}

// Takes the same route as read_float, but gets its number from cfg_value_first_number. A failed
// read again leaves *out with the value it had before.
void read_first_float(const SettingsText& ini, const char* section, const char* key, const char* def,
                      float* out) {
  double v;
  if (cfg_value_first_number(cfg_ini_value(ini, section, key, def), &v)) cfg_store_float(v, out);
}

// The default text and the field's earlier value play different parts. A missing key is read as
// def, while a value that is no number leaves *out alone. For MINIMUM PITCH(WORK), a missing key
// gives 0.001, but an unreadable one keeps the field's own initial 0.
void read_double(const SettingsText& ini, const char* section, const char* key, const char* def, double* out) {
  double v;
  if (cfg_value_number(cfg_ini_value(ini, section, key, def), &v)) *out = v;
}

// out must have room for three doubles, since the list reader is asked for X, Y and Z together.
// The section is fixed, so this helper serves [Define] keys only.
void read_point(const SettingsText& ini, const char* key, const char* def, double* out) {
  cfg_value_number_list(cfg_ini_value(ini, "Define", key, def), out, 3);
}

// A pen number of a hand tool: 0..7, anything else is no pen.
int pen_or_none(int pen) { return pen >= 0 && pen <= 7 ? pen : 0; }

// Worker count of threadnc and threadno: NO/OFF none, ON/YES one per
// processor, else the number, never below 0 nor above a sane bound.
int thread_count(const std::string& v) {
  // The lower bound of 1 lets ON yield at least one worker even if the processor count is 0. On a
  // machine with 8 processors, ON gives 8, "100" is cut to 64 and "-3" becomes 0. With 128
  // processors the bound rises to 128, so "100" stays 100.
  int processors = std::max(1, app_system_info.processor_count);
  if (cfg_word(v, "NO") || cfg_word(v, "OFF")) return 0;
  if (cfg_word(v, "ON") || cfg_word(v, "YES")) return processors;
  int n = plat_atoi(v.c_str());
  return std::clamp(n, 0, std::max(CFG_MAX_THREADS, processors));
}

// HEIGHT CHECK and CHIP-W CHECK share their words.
int need_check_mode(const std::string& v) {
  // The result also goes into tip_check, which is later compared with TIP_PAUSE_LOG, so the
  // LENGTH_ and TIP_ constants must keep matching values. A word not listed here gives
  // LENGTH_STOP.
  if (cfg_word(v, "NO")) return LENGTH_FORCE;
  if (cfg_word(v, "OUTPUT")) return LENGTH_NEEDED;
  if (cfg_word(v, "STOP")) return LENGTH_PAUSE_LOG;
  return LENGTH_STOP;
}

// TOOL CLEARANCE and ARBOR CLEARANCE: NO 0, YES 1, else 2 with the number.
void read_clearance(const std::string& v, int* mode, double* value) {
  // *value is written only in the last branch. NO and YES leave it as it was, while a text such as
  // "2.5" selects mode 2 and supplies the distance.
  if (cfg_word(v, "NO")) {
    *mode = 0;
  } else if (cfg_word(v, "YES")) {
    *mode = 1;
  } else {
    *mode = 2;
    cfg_value_first_number(v, value);
  }
}

// BASIC AXIS and PROGRESS BAR: NO/OFF 0, ON 1, anything else 1 as well.
int on_unless_no_or_off(const std::string& v) { return (cfg_word(v, "NO") || cfg_word(v, "OFF")) ? 0 : 1; }

// Shared by the two NEW CONTROL POINT keys, after a load and after a define. An unknown word gives
// the box top, the same result as the default text.
int control_point_mode(const std::string& v) {
  if (cfg_word(v, "CURRENT")) return CONTROL_CURRENT;
  if (cfg_word(v, "SPECIFY")) return CONTROL_SPECIFY;
  return CONTROL_BOX_TOP;
}

// PITCH(WORK), only while no pitch is set (the command line can set one).
void read_work_pitch(const std::string& v) {
  WorkSettings& w = work_settings;
  // The warning fields are cleared before the early return below, so a pitch set beforehand can't
  // carry a warning left from an earlier read.
  w.pitch_unusable = 0;
  w.pitch_written.clear();
  if (w.pitch != 0) return;
  PitchSettings& p = pitch_settings;
  if (cfg_word(v, "AUTO")) {
    // AUTO still stores a usable pitch of 1.0. read_move_step multiplies by this value, and a
    // pitch left at 0 would look as if none had been set.
    w.pitch = p.edit_pitch = 1.0;
    p.auto_pitch = 1;
    // The cell limit follows the four letters of AUTO directly: "AUTO50000" gives 50000. A limit
    // of zero or below becomes 20000.
    int limit = plat_atoi(v.c_str() + 4);
    p.cell_limit = limit > 0 ? limit : 20000;
    return;
  }
  // A pitch that is not a positive finite number (also a word, which reads
  // as no number at all) would make an empty or endless grid: the default
  // 1.0 is taken instead, and the read notes it.
  const char* end = nullptr;
  double pitch = plat_parse_double(v.c_str(), &end);
  // When end is still at the start of the text, nothing was parsed. "abc", "0" and "-2" all end up
  // here and become 1.0, while "2.5" passes through unchanged.
  if (end == v.c_str() || !std::isfinite(pitch) || !(pitch > 0)) {
    w.pitch_unusable = 1;
    w.pitch_written = v;
    pitch = 1.0;
  }
  // A plain number also switches the automatic choice off, and the next define starts from the
  // same pitch as the work.
  p.auto_pitch = 0;
  w.pitch = p.edit_pitch = pitch;
}

// PITCH(MOVE), only while no move step is set.
void read_move_step(const std::string& v) {
  PitchSettings& p = pitch_settings;
  // A step other than 0 counts as already set, so neither the step nor its automatic mode is
  // touched.
  if (p.move_step != 0) return;
  if (cfg_word(v, "AUTO")) {
    double factor = 0;
    // substr(4) would throw on a text shorter than four characters, so it relies on the match with
    // AUTO just above. With nothing after the word, the factor remains unusable and 1.0 is taken
    // below.
    cfg_value_number(v.substr(4), &factor);
    p.auto_move_step = 1;
    p.move_step_factor = factor > 0 ? factor : 1.0;
    // Needs the work pitch, so PITCH(WORK) must be read first. With a pitch of 0.5, "AUTO2" gives
    // a move step of 1.0 mm.
    p.move_step = p.move_step_factor * work_settings.pitch;
    // The comparison is written negated so that a NaN product fails it too; the second test
    // catches an infinite one. Either would make an unusable step for moves.
    if (!(p.move_step > 0) || !std::isfinite(p.move_step)) p.move_step = 1.0;
    return;
  }
  double step = 0;
  // A step of 0 or below would never finish a move.
  if (!cfg_value_number(v, &step) || step <= 0) step = 1.0;
  p.auto_move_step = 0;
  p.move_step = step;
}

}  // namespace

// ---- Light --------------------------------------------------------------------------

void cfg_set_light_vector(double x, double y, double z) {
  // Scales the direction to length 1, then derives the two angles from the scaled vector. (3,0,4)
  // has length 5 and becomes (0.6,0,0.8), giving azimuth 0 and a polar angle of about 36.87
  // degrees, measured from the Z axis.
  double len = std::sqrt(x * x + y * y + z * z);
  // Written as a negated comparison so that a NaN length is turned away along with zero. Returning
  // before any write keeps the stored vector and angles consistent with each other.
  if (!(len > 0) || !std::isfinite(len)) return;  // no direction: the light stays where it is
  ViewSettings& l = view_settings;
  l.light_vector[0] = x / len;
  l.light_vector[1] = y / len;
  l.light_vector[2] = z / len;
  double ux = l.light_vector[0], uy = l.light_vector[1];
  double r = std::sqrt(ux * ux + uy * uy);
  // A light along Z has no azimuth, and the division by r below would be 0/0. The default LIGHT
  // VECTOR (0,0,1) takes this path.
  if (r == 0) {
    l.light_azimuth = l.light_polar = 0;
    return;
  }
  // Rounding can push the quotient slightly beyond 1, where acos returns NaN, hence the clamp.
  l.light_azimuth = std::acos(std::clamp(ux / r, -1.0, 1.0)) * kDegreesPerRadian;
  // acos covers only 0 to 180 degrees, so the sign of Y selects the other half turn. For (0,-1,1)
  // acos gives 90, which becomes 270.
  if (uy < 0) l.light_azimuth = 360.0 - l.light_azimuth;
  l.light_polar = std::asin(std::clamp(r, -1.0, 1.0)) * kDegreesPerRadian;
}

// ---- [Optimize] ------------------------------------------------------------------------

void cfg_read_optimize_section(const SettingsText& ini) {
  const char* S = "Optimize";
  OptimizeSettings& o = optimize_settings;
  o.torque = cfg_word(cfg_ini_value(ini, S, "V-VALUE", "VOLUME"), "TORQUE") ? 1 : 0;

  std::string v = cfg_ini_value(ini, S, "OPT-CUT", "OPTIMIZE");
  // In these chains an unknown word takes the final value, which need not match the default for a
  // missing key. A misspelt OPT-AIRCUT gives 3, whereas a missing one reads as ESCAPE and gives 1.
  o.opt_cut = cfg_word(v, "NO") ? 0 : cfg_word(v, "ESCAPE") ? 2 : 1;
  v = cfg_ini_value(ini, S, "OPT-AIRCUT", "ESCAPE");
  o.opt_aircut = cfg_word(v, "NO") ? 0 : cfg_word(v, "ESCAPE") ? 1 : cfg_word(v, "MAXOPTF") ? 2 : 3;
  v = cfg_ini_value(ini, S, "CUT-DATA", "NO");
  // BINARY-OPEN is tested before BINARY because it begins with the same letters; in the other
  // order the shorter word could claim it. Unknown words end as 2, text and open.
  o.cut_data = cfg_word(v, "NO")            ? 0
               : cfg_word(v, "YES")         ? 1
               : cfg_word(v, "BINARY-OPEN") ? 4
               : cfg_word(v, "BINARY")      ? 3
                                            : 2;
  o.cut_data_auto_name = cfg_word(cfg_ini_value(ini, S, "CUT-DATA NAME MODE", "FIXED"), "AUTO") ? 1 : 0;
  // The size passed here counts the terminating byte of the file format's buffer, so 12 leaves 11
  // bytes of suffix. The same holds for the 16 of OPT-NC SUFFIX.
  o.cut_data_suffix_txt = cfg_ini_value(ini, S, "CUT-DATA SUFFIX(TXT)", "TXT", 12);
  o.cut_data_suffix_bin = cfg_ini_value(ini, S, "CUT-DATA SUFFIX(BIN)", "BIN", 12);
  v = cfg_ini_value(ini, S, "OPT-NC", "OPEN");
  o.opt_nc = cfg_word(v, "NO") ? 0 : cfg_word(v, "YES") ? 1 : 2;
  o.opt_nc_auto_name = cfg_word(cfg_ini_value(ini, S, "OPT-NC NAME MODE", "FIXED"), "AUTO") ? 1 : 0;
  o.opt_nc_suffix = cfg_ini_value(ini, S, "OPT-NC SUFFIX", "ONC", 16);
  // V-APPROACH is read, but the writer always approaches from 0.
  float approach = 0;
  read_float(ini, S, "V-APPROACH", "0.1", &approach);
  o.v_approach = 0;
  read_first_float(ini, S, "ESCAPE-WIDTH", "0.0", &o.escape_width);
  read_first_float(ini, S, "ESCAPE-HEIGHT", "3.0", &o.escape_height);
  o.opt_nc_dir = plat_normalize_path(cfg_ini_value(ini, S, "Target_OPT-NCdir", ""));
  o.cut_data_dir = plat_normalize_path(cfg_ini_value(ini, S, "Target_CUT-DATAdir", ""));
  o.peak_filter = cfg_word(cfg_ini_value(ini, S, "PEAK FILTER", "ON"), "OFF") ? 0 : 1;
}

// ---- [Define], up to IME VERSION -------------------------------------------------------

void cfg_read_define_first(const SettingsText& ini) {
  // The order of the reads matters in places: INTERFERENCE comes before ARBOR CHECK, PITCH(WORK)
  // before PITCH(MOVE), and all the checks before any_check_pauses is worked out.
  const char* S = "Define";
  DefineSettings& d = define_settings;
  DisplayOptions& disp = display_options;

  double light[3];
  if (cfg_value_number_list(cfg_ini_value(ini, S, "LIGHT VECTOR", "(0.0,0.0,1.0)"), light, 3))
    cfg_set_light_vector(light[0], light[1], light[2]);

  disp.optimize_drawing = cfg_word(cfg_ini_value(ini, S, "OPTIMIZE DRAWING", "YES"), "YES") ? 1 : 0;
  read_first_float(ini, S, "OPTIMIZE DOTS", "3", &disp.optimize_dots);
  // Keeps the dot size at 1 or more, so "0.2" is raised to 1.0.
  if (disp.optimize_dots < 1.0f) disp.optimize_dots = 1.0f;
  disp.mesh_mode = cfg_word(cfg_ini_value(ini, S, "MESH MODE", "NO"), "YES") ? 1 : 0;

  std::string v = cfg_ini_value(ini, S, "DISPLAY GUIDANCE", "DETAIL");
  d.display_guidance = cfg_word(v, "NO") ? 0 : cfg_word(v, "YES") ? 1 : 2;

  v = cfg_ini_value(ini, S, "TARGET AREA", "NO");
  if (cfg_word(v, "NO")) {
    disp.target_area = 0;
  } else {
    // Any value other than NO switches the area on and is then read as the six numbers of the box.
    // With NO, the box keeps its earlier contents.
    disp.target_area = 1;
    cfg_value_number_list(v, disp.target_box, 6);
  }

  color_set.colour_mode = cfg_word(cfg_ini_value(ini, S, "COLOR MODE", "TOOL-PEN"), "TOOL-PEN") ? 0 : 1;
  color_set.tool_top_specified = cfg_word(cfg_ini_value(ini, S, "TOOL-TOP COLOR MODE", "SPECIFIED"), "PEN") ? 0 : 1;

  cfg_read_define_colours(ini);

  read_first_float(ini, S, "WORK MARGIN(X)", "0.0", &d.work_margin[0]);
  read_first_float(ini, S, "WORK MARGIN(Y)", "0.0", &d.work_margin[1]);
  read_first_float(ini, S, "WORK MARGIN(Z)", "0.0", &d.work_margin[2]);
  // A control point given on the command line wins over the file, so the key isn't read at all in
  // that case.
  if (!startup_options.control_point_given) read_point(ini, "CONTROL POINT", "(0.0,0.0,0.0)", run_state.control_point);
  d.new_control_point_d = control_point_mode(cfg_ini_value(ini, S, "NEW CONTROL POINTD", "BOX-TOP"));
  d.new_control_point = control_point_mode(cfg_ini_value(ini, S, "NEW CONTROL POINT", "BOX-TOP"));
  read_point(ini, "SPECIFIED POINTD", "(0.0,0.0,100.0)", d.specified_point_d);
  read_point(ini, "SPECIFIED POINT", "(0.0,0.0,100.0)", d.specified_point);

  v = cfg_ini_value(ini, S, "TOOL BASE POINT", "BOTTOM");
  d.tool_base_point = cfg_word(v, "BALL-CENTER")  ? BASE_BALL_CENTER
                      : cfg_word(v, "F-CENTER")   ? BASE_F_CENTER
                      : cfg_word(v, "LENGTH-TOP") ? BASE_LENGTH_TOP
                      : cfg_word(v, "ARBOR-TOP")  ? BASE_ARBOR_TOP
                                                  : BASE_BOTTOM;

  read_double(ini, S, "MINIMUM PITCH(WORK)", "0.001", &pitch_settings.minimum_pitch);
  read_work_pitch(cfg_ini_value(ini, S, "PITCH(WORK)", "1.0"));
  // Must stay after PITCH(WORK), because an AUTO step is a multiple of the pitch just stored.
  read_move_step(cfg_ini_value(ini, S, "PITCH(MOVE)", "1.0"));

  HandToolSettings& h = hand_tool_settings;
  read_float(ini, S, "WELDING(HEIGHT)", "0.5", &h.welding_height);
  read_float(ini, S, "WELDING(WIDTH)", "5.0", &h.welding_width);
  h.welding_pen = pen_or_none(plat_atoi(cfg_ini_value(ini, S, "WELDING(PEN)", "0").c_str()));
  read_float(ini, S, "GRINDER(DEPTH)", "1.0", &h.grinder_depth);
  read_float(ini, S, "GRINDER(WIDTH)", "3.0", &h.grinder_width);
  h.grinder_pen = pen_or_none(plat_atoi(cfg_ini_value(ini, S, "GRINDER(PEN)", "0").c_str()));
  read_float(ini, S, "PAPER(DEPTH)", "0.1", &h.paper_depth);
  read_float(ini, S, "PAPER(WIDTH)", "1.0", &h.paper_width);
  h.paper_pen = pen_or_none(plat_atoi(cfg_ini_value(ini, S, "PAPER(PEN)", "0").c_str()));
  read_float(ini, S, "BRUSH(WIDTH)", "1.0", &h.brush_width);
  read_float(ini, S, "HERA(WIDTH)", "1.0", &h.hera_width);

  RunState& r = run_state;
  v = cfg_ini_value(ini, S, "INTERFERENCE", "YES");
  // One word sets both the rapid check and a provisional arbor check, which ARBOR CHECK may
  // replace further down. STOP makes only the rapid check pause; the arbor check gets ARBOR_STOP,
  // as it does for YES.
  if (cfg_word(v, "NO")) {
    r.rapid_check = RAPID_FORCE;
    r.arbor_check = ARBOR_NEEDED;
  } else if (cfg_word(v, "TOOL")) {
    r.rapid_check = RAPID_STOP;
    r.arbor_check = ARBOR_NEEDED;
  } else if (cfg_word(v, "ARBOR")) {
    r.rapid_check = RAPID_FORCE;
    r.arbor_check = ARBOR_STOP;
  } else {
    r.rapid_check = cfg_word(v, "STOP") ? RAPID_PAUSE_LOG : RAPID_STOP;
    r.arbor_check = ARBOR_STOP;
  }

  v = cfg_ini_value(ini, S, "LENGTH TYPE", "TYPE1");
  d.length_type = cfg_word(v, "TYPE2") ? 2 : cfg_word(v, "TYPE3") ? 3 : cfg_word(v, "TYPE4") ? 4 : 1;

  // The default NG matches none of the words tested, so a missing key keeps the mode from
  // INTERFERENCE. With INTERFERENCE set to TOOL, that is ARBOR_NEEDED; adding ARBOR CHECK set to
  // CUT makes it ARBOR_FORCE.
  v = cfg_ini_value(ini, S, "ARBOR CHECK", "NG");
  if (cfg_word(v, "NO")) r.arbor_check = ARBOR_IGNORE;
  else if (cfg_word(v, "OUTPUT")) r.arbor_check = ARBOR_NEEDED;
  else if (cfg_word(v, "CUT")) r.arbor_check = ARBOR_FORCE;
  else if (cfg_word(v, "YES")) r.arbor_check = ARBOR_STOP;
  else if (cfg_word(v, "STOP")) r.arbor_check = ARBOR_PAUSE_LOG;
  // any other word keeps the mode that INTERFERENCE gave

  r.length_check = need_check_mode(cfg_ini_value(ini, S, "HEIGHT CHECK", "NO"));
  r.tip_check = need_check_mode(cfg_ini_value(ini, S, "CHIP-W CHECK", "NO"));
  v = cfg_ini_value(ini, S, "SPINDLE CHECK", "NO");
  r.spindle_check = cfg_word(v, "NO") ? SPINDLE_OFF : cfg_word(v, "STOP") ? SPINDLE_PAUSE_LOG : SPINDLE_STOP;
  // A summary of the five check modes, taken once they are all final. Code that changes one of
  // them later has to work this flag out again.
  r.any_check_pauses = (r.rapid_check == RAPID_PAUSE_LOG || r.arbor_check == ARBOR_PAUSE_LOG ||
                        r.length_check == LENGTH_PAUSE_LOG || r.tip_check == TIP_PAUSE_LOG ||
                        r.spindle_check == SPINDLE_PAUSE_LOG)
                           ? 1
                           : 0;

  v = cfg_ini_value(ini, S, "RAPID FEEDRATE", "999999999.0");
  // Set before the key is examined, so NO leaves a threshold of 999999999 instead of a value from
  // an earlier read.
  d.rapid_feedrate = 999999999.0;
  if (!cfg_word(v, "NO")) cfg_value_number(v, &d.rapid_feedrate);
  read_clearance(cfg_ini_value(ini, S, "TOOL CLEARANCE", "NO"), &d.tool_clearance_mode, &d.tool_clearance);
  read_clearance(cfg_ini_value(ini, S, "ARBOR CLEARANCE", "NO"), &d.arbor_clearance_mode, &d.arbor_clearance);

  disp.path_while_cutting = cfg_word(cfg_ini_value(ini, S, "PATH(START)", "NO"), "YES") ? 1 : 0;
  disp.path_in_result = cfg_word(cfg_ini_value(ini, S, "PATH(RESULT)", "YES"), "YES") ? 1 : 0;
  disp.tool_display = cfg_word(cfg_ini_value(ini, S, "TOOL DISPLAY", "ON"), "OFF") ? 0 : 1;
  disp.construction_points = cfg_word(cfg_ini_value(ini, S, "CONSTRUCTION POINT", "OFF"), "ON") ? 1 : 0;
  disp.boundary_box = cfg_word(cfg_ini_value(ini, S, "BOUNDARY BOX", "ON"), "OFF") ? 0 : 1;
  disp.basic_axis = on_unless_no_or_off(cfg_ini_value(ini, S, "BASIC AXIS", "YES"));
  app_state.progress_on = on_unless_no_or_off(cfg_ini_value(ini, S, "PROGRESS BAR", "YES"));
  d.progress_name = cfg_ini_value(ini, S, "PROGRESS NAME", "", 24);
  v = cfg_ini_value(ini, S, "UPDATE", "NO");
  d.update_full = (cfg_word(v, "YES") || cfg_word(v, "FULL")) ? 1 : 0;
  app_state.sound_on = cfg_word(cfg_ini_value(ini, S, "SOUND", "OFF"), "OFF") ? 0 : 1;
  d.ignore_g00 = cfg_word(cfg_ini_value(ini, S, "IGNORE G00", "NO"), "YES") ? 1 : 0;
  // Other words leave the earlier setting alone, unlike most switches here, which fall back to a
  // fixed value.
  v = cfg_ini_value(ini, S, "DIFFERENCE MODE", "TMP");
  if (cfg_word(v, "ALWAYS")) difference_settings.always = 1;
  else if (cfg_word(v, "TMP")) difference_settings.always = 0;

  WorkSettings& w = work_settings;
  w.pool_slices = thread_count(cfg_ini_value(ini, S, "threadnc", "NO"));
  // The test avoids a count of -1 when there are no slices. Eight slices give seven workers.
  w.pool_workers = w.pool_slices > 0 ? w.pool_slices - 1 : 0;
  // The program's bit width decides which key counts, and the defaults differ. Without either key,
  // a 64-bit program uses one thread per processor and other builds use none.
  w.offset_threads = app_system_info.program_bits == 64 ? thread_count(cfg_ini_value(ini, S, "MULTI THREAD", "YES"))
                                                        : thread_count(cfg_ini_value(ini, S, "threadno", "NO"));

  d.volume_in_m3 = cfg_word(cfg_ini_value(ini, S, "VOLUME UNIT", "mm3"), "m3") ? 1 : 0;
  if (!startup_options.offset_mode) {
    w.offset_amount_read = 1;
    read_float(ini, S, "OFFSET VALUE", "5.0", &w.offset_amount);
  }

  v = cfg_ini_value(ini, S, "STOP KEY", "CTRL");
  // An unknown word selects the same key as CTRL here, and the same key as ESC for the abort key
  // below.
  r.stop_key = cfg_word(v, "SPACE") ? 32 : cfg_word(v, "PAUSE") ? 19 : 17;
  v = cfg_ini_value(ini, S, "ESCAPE KEY", "ESC");
  r.abort_key = cfg_word(v, "BREAK") ? 3 : cfg_word(v, "PAUSE") ? 19 : 27;
  // Only OFF writes the field. With any other word the perspective setting keeps the value it
  // already had.
  if (cfg_word(cfg_ini_value(ini, S, "PERSPECTIVE", "ON"), "OFF")) view_settings.perspective = 0;

  color_set.discoloration_on = cfg_word(cfg_ini_value(ini, S, "DISCOLORATION MODE", "OFF"), "ON") ? 1 : 0;
  read_float(ini, S, "DISCOLORATION UPPER LEVEL", "0.0", &color_set.discoloration_upper);
  read_float(ini, S, "DISCOLORATION LOWER LEVEL", "0.0", &color_set.discoloration_lower);

  // A difference paint on the command line fixes these six.
  if (!startup_options.difference) {
    DifferenceSettings& f = difference_settings;
    f.sign = cfg_word(cfg_ini_value(ini, S, "DIFFERENCE AREA", "PLUS"), "MINUS") ? -1 : 1;
    read_double(ini, S, "DIFFERENCE MARGIN", "0.01", &f.margin);
    f.along_normal = cfg_word(cfg_ini_value(ini, S, "DIFFERENCE DIRECTION", "HEIGHT"), "NORMAL") ? 1 : 0;
    v = cfg_ini_value(ini, S, "DIFFERENCE COLOR", "PENKI");
    // PENKI starts with PEN, so it has to be ruled out first. "PEN3" paints with pen 3, and "PEN9"
    // is out of range and falls back to pen 1. With PENKI, use_pen and pen are left as they were.
    if (!cfg_word(v, "PENKI") && cfg_word(v, "PEN")) {
      f.use_pen = 1;
      int pen = plat_atoi(v.c_str() + 3);
      f.pen = (pen >= 1 && pen <= 7) ? pen : 1;
    }
    f.recolour = cfg_word(cfg_ini_value(ini, S, "DIFFERENCE KEEP SAME COLOR", "NO"), "YES") ? 0 : 1;
    read_double(ini, S, "DIFFERENCE OFFSET", "0.0", &f.offset);
  }

  d.ime_new = cfg_word(cfg_ini_value(ini, S, "IME VERSION", "NEW"), "OLD") ? 0 : 1;
}

// ---- [Define], view angles to thinning ----------------------------------------------------

void cfg_read_define_last(const SettingsText& ini) {
  const char* S = "Define";
  ViewSettings& view = view_settings;
  read_float(ini, S, "ANGLE-A", "315.0", &view.azimuth_deg);
  read_float(ini, S, "ANGLE-B", "45.0", &view.elevation_deg);
  read_double(ini, S, "EXPAND RATE", "5.0", &view.expand_rate);

  // Every per-tool array has count + 1 entries: the count stays within a
  // size that can be allocated and indexed.
  int magazine = plat_atoi(cfg_ini_value(ini, S, "MAX MAGAZINE", "200").c_str());
  // A setting of 0 becomes 1, and 20000 becomes 9999. The count has to be stored before
  // cfg_alloc_tool_table runs, since the arrays are sized from it.
  tool_table.count = std::clamp(magazine, 1, CFG_MAX_MAGAZINE);
  cfg_alloc_tool_table();

  // The thinning needs a factor of at least 2 (as its dialog insists).
  define_settings.thin_count = std::max(2, plat_atoi(cfg_ini_value(ini, S, "THIN COUNT", "5").c_str()));
  // Only ADD keeps the edge row; any other word drops it. Index 0 is X and index 1 is Y.
  define_settings.thin_add_edge[0] = cfg_word(cfg_ini_value(ini, S, "THIN X-EDGE", "ADD"), "ADD") ? 1 : 0;
  define_settings.thin_add_edge[1] = cfg_word(cfg_ini_value(ini, S, "THIN Y-EDGE", "ADD"), "ADD") ? 1 : 0;
}
