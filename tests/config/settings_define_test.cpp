// The settings sections [Optimize] and [Define]: each key's default, its word
// rules and the values derived from it.
#include <climits>
#include <cmath>

#include "tests/config/settings_test_util.h"

namespace {

// Section names for the table rows below, written as they stand between the brackets of a settings
// file.
const char* P = "Optimize";
const char* D = "Define";

// An empty settings file: every field the keys fill holds the key's default.
TEST_F(SettingsTest, EmptyFileGivesEveryDefault) {
  // A fixed processor count keeps the result independent of the computer running the test. The
  // slices, workers and offset threads still come out as 0, because no thread key is present to
  // ask for them.
  app_system_info.processor_count = 4;
  read("; nothing but a comment\r\n");
  // The table copies the fields at the moment it is built, so it must stand after the read; placed
  // before it, the rows would compare the values from before the read. Converting to double lets
  // flags, floats and doubles share one column.
  struct Case {
    const char* what;
    double value, expected;
  } cases[] = {
      {"torque", double(optimize_settings.torque), 0},
      {"opt_cut", double(optimize_settings.opt_cut), 1},
      {"opt_aircut", double(optimize_settings.opt_aircut), 1},
      {"cut_data", double(optimize_settings.cut_data), 0},
      {"opt_nc", double(optimize_settings.opt_nc), 2},
      {"v_approach", optimize_settings.v_approach, 0},
      {"escape_height", optimize_settings.escape_height, 3},
      {"peak_filter", double(optimize_settings.peak_filter), 1},
      {"light z", view_light.light_vector[2], 1},
      {"optimize_drawing", double(display_options.optimize_drawing), 1},
      {"optimize_dots", display_options.optimize_dots, 3},
      {"mesh_mode", double(display_options.mesh_mode), 0},
      {"display_guidance", double(define_settings.display_guidance), 2},
      {"target_area", double(display_options.target_area), 0},
      {"colour_mode", double(color_set.colour_mode), 0},
      {"tool_top_specified", double(color_set.tool_top_specified), 1},
      {"work_margin z", define_settings.work_margin[2], 0},
      {"control point z", run_state.control_point[2], 0},
      {"new_control_point", double(define_settings.new_control_point), 0},
      {"new_control_point_d", double(define_settings.new_control_point_d), 0},
      {"specified_point_d z", define_settings.specified_point_d[2], 100},
      {"tool_base_point", double(define_settings.tool_base_point), 0},
      {"minimum_pitch", pitch_settings.minimum_pitch, 0.001},
      {"pitch", work_grid.pitch, 1},
      {"edit_pitch", pitch_settings.edit_pitch, 1},
      {"move_step", pitch_settings.move_step, 1},
      {"welding_pen", double(hand_tool_settings.welding_pen), 0},
      {"grinder_pen", double(hand_tool_settings.grinder_pen), 0},
      {"paper_pen", double(hand_tool_settings.paper_pen), 0},
      {"brush_width", hand_tool_settings.brush_width, 1},
      {"rapid_check", double(run_state.rapid_check), 1},
      {"arbor_check", double(run_state.arbor_check), 3},
      {"length_check", double(run_state.length_check), 0},
      {"tip_check", double(run_state.tip_check), 0},
      {"spindle_check", double(run_state.spindle_check), 0},
      {"any_check_pauses", double(run_state.any_check_pauses), 0},
      {"length_type", double(define_settings.length_type), 1},
      {"rapid_feedrate", define_settings.rapid_feedrate, 999999999.0},
      {"tool_clearance_mode", double(define_settings.tool_clearance_mode), 0},
      {"arbor_clearance_mode", double(define_settings.arbor_clearance_mode), 0},
      {"path_while_cutting", double(display_options.path_while_cutting), 0},
      {"path_in_result", double(display_options.path_in_result), 1},
      {"tool_display", double(display_options.tool_display), 1},
      {"construction_points", double(display_options.construction_points), 0},
      {"boundary_box", double(display_options.boundary_box), 1},
      {"basic_axis", double(display_options.basic_axis), 1},
      {"progress_on", double(app_state.progress_on), 1},
      {"update_full", double(define_settings.update_full), 0},
      {"sound_on", double(app_state.sound_on), 0},
      {"ignore_g00", double(define_settings.ignore_g00), 0},
      {"always", double(difference_settings.always), 0},
      {"slices", double(cut_pool.slices), 0},
      {"workers", double(cut_pool.workers), 0},
      {"offset threads", double(offset_job.threads), 0},
      {"volume_in_m3", double(define_settings.volume_in_m3), 0},
      {"offset amount", offset_job.amount, 5},
      {"stop_key", double(run_state.stop_key), 17},
      {"abort_key", double(run_state.abort_key), 27},
      {"perspective", double(view_state.perspective), 1},
      {"discoloration_on", double(color_set.discoloration_on), 0},
      {"discoloration_upper", color_set.discoloration_upper, 0},
      {"sign", double(difference_settings.sign), 1},
      {"margin", difference_settings.margin, 0.01},
      {"along_normal", double(difference_settings.along_normal), 0},
      {"use_pen", double(difference_settings.use_pen), 0},
      {"pen", double(difference_settings.pen), 1},
      {"recolour", double(difference_settings.recolour), 1},
      {"offset", difference_settings.offset, 0},
      {"ime_new", double(define_settings.ime_new), 1},
      {"azimuth", view_state.azimuth_deg, 315},
      {"elevation", view_state.elevation_deg, 45},
      {"home elevation", view_state.home_elevation_deg, 45},
      {"expand_rate", view_state.expand_rate, 5},
      {"count", double(tool_table.count), 200},
      {"thin_count", double(define_settings.thin_count), 5},
      {"thin_add_edge y", double(define_settings.thin_add_edge[1]), 1},
      {"macro_no", double(editor_settings.macro_no), -1},
      {"rbutton_down", double(define_settings.rbutton_down), 0},
      {"wheel_reverse", double(define_settings.wheel_reverse), 0},
      {"show", double(window_settings.show), 1},
      {"wide", double(window_settings.wide), -1},
      {"sync mode", double(sync_settings.mode), 0},
      {"sync total", double(sync_settings.total), 0},
      {"keep_lines", double(work_layers.keep_lines), 1},
      {"keep_backup", double(work_layers.keep_backup), 1},
      {"shared", double(work_layers.shared), 0},
      {"box_min z", work_grid.box_min[2], 0},
      {"length_naming", double(output_settings.length_naming), 0},
      {"verify_naming", double(output_settings.verify_naming), 1},
      {"machine_type", double(output_settings.machine_type), 1},
  };
  // The comparison allows for a few units of rounding in the last place. All rows share this one
  // line, so the name added to the message is what tells which field was wrong.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.value, c.expected) << c.what;
  // Text defaults are checked apart, since the table holds numbers only.
  EXPECT_EQ(work_layers.share_name, "MILVEXDMF");
  EXPECT_EQ(sync_settings.share_name, "MILVEXSYNC");
  EXPECT_EQ(editor_settings.option, "%1");
  EXPECT_EQ(editor_settings.ini_editor, "notepad");
  EXPECT_EQ(editor_settings.self_option, "/X2 QUIMB!.NC");
  EXPECT_EQ(optimize_settings.cut_data_suffix_bin, "BIN");
  EXPECT_EQ(define_settings.progress_name, "");
  // Without a reference file in the settings, both the flag and the path must say so.
  EXPECT_EQ(model_file_settings.reference_given, 0);
  EXPECT_EQ(app_state.reference_path, "");
}

// Words are matched without regard to case, and a word cut short is no match: "torque" gives 1 but
// "TORQU" gives 0. A word that OPT-CUT does not know gives its default, so "whatever" gives 1, the
// same as a missing key.
TEST_F(SettingsTest, OptimizeKeys) {
  // A row holds the section, the key, the value written, the number expected and the field to look
  // at. A null value stands for a key that is absent, so those rows check the default.
  const KeyCase cases[] = {
      {P, "V-VALUE", nullptr, 0, FIELD(optimize_settings.torque)},
      {P, "V-VALUE", "torque", 1, FIELD(optimize_settings.torque)},
      {P, "V-VALUE", "TORQU", 0, FIELD(optimize_settings.torque)},
      {P, "OPT-CUT", nullptr, 1, FIELD(optimize_settings.opt_cut)},
      {P, "OPT-CUT", "NO", 0, FIELD(optimize_settings.opt_cut)},
      {P, "OPT-CUT", "ESCAPE", 2, FIELD(optimize_settings.opt_cut)},
      {P, "OPT-CUT", "whatever", 1, FIELD(optimize_settings.opt_cut)},
      {P, "OPT-AIRCUT", nullptr, 1, FIELD(optimize_settings.opt_aircut)},
      {P, "OPT-AIRCUT", "NO", 0, FIELD(optimize_settings.opt_aircut)},
      {P, "OPT-AIRCUT", "MAXOPTF", 2, FIELD(optimize_settings.opt_aircut)},
      {P, "OPT-AIRCUT", "MAXF", 3, FIELD(optimize_settings.opt_aircut)},
      {P, "CUT-DATA", nullptr, 0, FIELD(optimize_settings.cut_data)},
      {P, "CUT-DATA", "YES", 1, FIELD(optimize_settings.cut_data)},
      {P, "CUT-DATA", "OPEN", 2, FIELD(optimize_settings.cut_data)},
      {P, "CUT-DATA", "BINARY", 3, FIELD(optimize_settings.cut_data)},
      {P, "CUT-DATA", "binary-open", 4, FIELD(optimize_settings.cut_data)},  // tested before BINARY
      {P, "CUT-DATA NAME MODE", "AUTO", 1, FIELD(optimize_settings.cut_data_auto_name)},
      {P, "CUT-DATA NAME MODE", nullptr, 0, FIELD(optimize_settings.cut_data_auto_name)},
      {P, "OPT-NC", nullptr, 2, FIELD(optimize_settings.opt_nc)},
      {P, "OPT-NC", "NO", 0, FIELD(optimize_settings.opt_nc)},
      {P, "OPT-NC", "YES", 1, FIELD(optimize_settings.opt_nc)},
      {P, "OPT-NC NAME MODE", "Auto", 1, FIELD(optimize_settings.opt_nc_auto_name)},
      {P, "V-APPROACH", "5.0", 0, FIELD(optimize_settings.v_approach)},
      {P, "ESCAPE-WIDTH", nullptr, 0, FIELD(optimize_settings.escape_width)},
      {P, "ESCAPE-WIDTH", "W=0.25", 0.25, FIELD(optimize_settings.escape_width)},  // first number
      {P, "ESCAPE-HEIGHT", nullptr, 3, FIELD(optimize_settings.escape_height)},
      {P, "ESCAPE-HEIGHT", "10.5", 10.5, FIELD(optimize_settings.escape_height)},
      {P, "PEAK FILTER", nullptr, 1, FIELD(optimize_settings.peak_filter)},
      {P, "PEAK FILTER", "off", 0, FIELD(optimize_settings.peak_filter)},
  };
  check(cases);
  // Texts longer than their field are cut, not refused: the TXT suffix keeps 11 of 14 characters,
  // and the OPT-NC suffix keeps 15 of 19. The limits differ from key to key, so a longer field
  // needs its row changed too.
  const TextCase texts[] = {
      {P, "CUT-DATA SUFFIX(TXT)", nullptr, "TXT", TEXT(optimize_settings.cut_data_suffix_txt)},
      {P, "CUT-DATA SUFFIX(TXT)", "abcdefghijklmn", "abcdefghijk", TEXT(optimize_settings.cut_data_suffix_txt)},
      {P, "CUT-DATA SUFFIX(BIN)", nullptr, "BIN", TEXT(optimize_settings.cut_data_suffix_bin)},
      {P, "OPT-NC SUFFIX", nullptr, "ONC", TEXT(optimize_settings.opt_nc_suffix)},
      {P, "OPT-NC SUFFIX", "0123456789abcdefXYZ", "0123456789abcde", TEXT(optimize_settings.opt_nc_suffix)},
      {P, "Target_OPT-NCdir", "out", "out", TEXT(optimize_settings.opt_nc_dir)},
      {P, "Target_CUT-DATAdir", nullptr, "", TEXT(optimize_settings.cut_data_dir)},
  };
  check(texts);
}

// A key may fill more than one field and then has a row for each. TARGET AREA sets a flag besides
// the six box numbers, ANGLE-B sets both the current and the home elevation, and TOOL
// CLEARANCE=0.5 gives mode 2 as well as the amount 0.5. Some fields hold the opposite of their
// key: DIFFERENCE KEEP SAME COLOR=YES clears recolour, and CUT clears thin_add_edge.
TEST_F(SettingsTest, DisplayAndModeKeys) {
  // Keys that differ only in a final D are separate settings: NEW CONTROL POINTD=SPECIFY gives
  // new_control_point_d 2 and leaves new_control_point at 0. PEN needs a number behind it, so
  // PENKI turns use_pen off, while PEN9 keeps it on and falls back to pen 1. Unknown words mostly
  // give the default, as TYPE9 gives 1, but SOUND is switched on by "anything" although its
  // default is off.
  const KeyCase cases[] = {
      {D, "OPTIMIZE DRAWING", nullptr, 1, FIELD(display_options.optimize_drawing)},
      {D, "OPTIMIZE DRAWING", "NO", 0, FIELD(display_options.optimize_drawing)},
      {D, "OPTIMIZE DOTS", nullptr, 3, FIELD(display_options.optimize_dots)},
      {D, "OPTIMIZE DOTS", "0.2", 1, FIELD(display_options.optimize_dots)},  // at least 1
      {D, "OPTIMIZE DOTS", "x 2.5", 2.5, FIELD(display_options.optimize_dots)},
      {D, "MESH MODE", "YES", 1, FIELD(display_options.mesh_mode)},
      {D, "DISPLAY GUIDANCE", nullptr, 2, FIELD(define_settings.display_guidance)},
      {D, "DISPLAY GUIDANCE", "NO", 0, FIELD(define_settings.display_guidance)},
      {D, "DISPLAY GUIDANCE", "YES", 1, FIELD(define_settings.display_guidance)},
      {D, "DISPLAY GUIDANCE", "MAYBE", 2, FIELD(define_settings.display_guidance)},
      {D, "TARGET AREA", nullptr, 0, FIELD(display_options.target_area)},
      {D, "TARGET AREA", "(1,2,3,4,5,6)", 1, FIELD(display_options.target_area)},
      {D, "TARGET AREA", "(1,2,3,4,5,6)", 6, FIELD(display_options.target_box[5])},
      {D, "TARGET AREA", "(1,2,3,4,5,6)", 1, FIELD(display_options.target_box[0])},
      {D, "COLOR MODE", nullptr, 0, FIELD(color_set.colour_mode)},
      {D, "COLOR MODE", "CUT-DIRECTION", 1, FIELD(color_set.colour_mode)},
      {D, "TOOL-TOP COLOR MODE", nullptr, 1, FIELD(color_set.tool_top_specified)},
      {D, "TOOL-TOP COLOR MODE", "PEN COLOR", 0, FIELD(color_set.tool_top_specified)},
      {D, "WORK MARGIN(X)", "1.5", 1.5, FIELD(define_settings.work_margin[0])},
      {D, "WORK MARGIN(Z)", "2", 2, FIELD(define_settings.work_margin[2])},
      {D, "CONTROL POINT", "(1.5,-2,300)", -2, FIELD(run_state.control_point[1])},
      {D, "CONTROL POINT", "(1.5,-2,300)", 300, FIELD(run_state.control_point[2])},
      {D, "NEW CONTROL POINT", nullptr, 0, FIELD(define_settings.new_control_point)},
      {D, "NEW CONTROL POINT", "CURRENT", 1, FIELD(define_settings.new_control_point)},
      {D, "NEW CONTROL POINT", "SPECIFY", 2, FIELD(define_settings.new_control_point)},
      {D, "NEW CONTROL POINTD", "SPECIFY", 2, FIELD(define_settings.new_control_point_d)},
      {D, "NEW CONTROL POINTD", "SPECIFY", 0, FIELD(define_settings.new_control_point)},
      {D, "SPECIFIED POINT", nullptr, 100, FIELD(define_settings.specified_point[2])},
      {D, "SPECIFIED POINT", "(1,2,3)", 2, FIELD(define_settings.specified_point[1])},
      {D, "SPECIFIED POINTD", "(4,5,6)", 6, FIELD(define_settings.specified_point_d[2])},
      {D, "TOOL BASE POINT", nullptr, 0, FIELD(define_settings.tool_base_point)},
      {D, "TOOL BASE POINT", "BALL-CENTER", 1, FIELD(define_settings.tool_base_point)},
      {D, "TOOL BASE POINT", "F-CENTER", 2, FIELD(define_settings.tool_base_point)},
      {D, "TOOL BASE POINT", "LENGTH-TOP", 3, FIELD(define_settings.tool_base_point)},
      {D, "TOOL BASE POINT", "arbor-top", 4, FIELD(define_settings.tool_base_point)},
      {D, "TOOL BASE POINT", "BALL", 0, FIELD(define_settings.tool_base_point)},
      {D, "MINIMUM PITCH(WORK)", nullptr, 0.001, FIELD(pitch_settings.minimum_pitch)},
      {D, "LENGTH TYPE", nullptr, 1, FIELD(define_settings.length_type)},
      {D, "LENGTH TYPE", "TYPE3", 3, FIELD(define_settings.length_type)},
      {D, "LENGTH TYPE", "TYPE9", 1, FIELD(define_settings.length_type)},
      {D, "RAPID FEEDRATE", nullptr, 999999999.0, FIELD(define_settings.rapid_feedrate)},
      {D, "RAPID FEEDRATE", "NO", 999999999.0, FIELD(define_settings.rapid_feedrate)},
      {D, "RAPID FEEDRATE", "20000", 20000, FIELD(define_settings.rapid_feedrate)},
      {D, "TOOL CLEARANCE", nullptr, 0, FIELD(define_settings.tool_clearance_mode)},
      {D, "TOOL CLEARANCE", "YES", 1, FIELD(define_settings.tool_clearance_mode)},
      {D, "TOOL CLEARANCE", "0.5", 2, FIELD(define_settings.tool_clearance_mode)},
      {D, "TOOL CLEARANCE", "0.5", 0.5, FIELD(define_settings.tool_clearance)},
      {D, "ARBOR CLEARANCE", "1.25", 1.25, FIELD(define_settings.arbor_clearance)},
      {D, "PATH(START)", nullptr, 0, FIELD(display_options.path_while_cutting)},
      {D, "PATH(START)", "YES", 1, FIELD(display_options.path_while_cutting)},
      {D, "PATH(RESULT)", nullptr, 1, FIELD(display_options.path_in_result)},
      {D, "PATH(RESULT)", "NO", 0, FIELD(display_options.path_in_result)},
      {D, "TOOL DISPLAY", nullptr, 1, FIELD(display_options.tool_display)},
      {D, "TOOL DISPLAY", "OFF", 0, FIELD(display_options.tool_display)},
      {D, "CONSTRUCTION POINT", "ON", 1, FIELD(display_options.construction_points)},
      {D, "BOUNDARY BOX", "OFF", 0, FIELD(display_options.boundary_box)},
      {D, "BOUNDARY BOX", nullptr, 1, FIELD(display_options.boundary_box)},
      {D, "BASIC AXIS", nullptr, 1, FIELD(display_options.basic_axis)},
      {D, "BASIC AXIS", "NO", 0, FIELD(display_options.basic_axis)},
      {D, "BASIC AXIS", "OFF", 0, FIELD(display_options.basic_axis)},
      {D, "BASIC AXIS", "ON", 1, FIELD(display_options.basic_axis)},
      {D, "PROGRESS BAR", "OFF", 0, FIELD(app_state.progress_on)},
      {D, "PROGRESS BAR", nullptr, 1, FIELD(app_state.progress_on)},
      {D, "UPDATE", nullptr, 0, FIELD(define_settings.update_full)},
      {D, "UPDATE", "FULL", 1, FIELD(define_settings.update_full)},
      {D, "UPDATE", "YES", 1, FIELD(define_settings.update_full)},
      {D, "SOUND", nullptr, 0, FIELD(app_state.sound_on)},  // the default is OFF
      {D, "SOUND", "ON", 1, FIELD(app_state.sound_on)},
      {D, "SOUND", "anything", 1, FIELD(app_state.sound_on)},
      {D, "IGNORE G00", "YES", 1, FIELD(define_settings.ignore_g00)},
      {D, "DIFFERENCE MODE", "ALWAYS", 1, FIELD(difference_settings.always)},
      {D, "DIFFERENCE MODE", nullptr, 0, FIELD(difference_settings.always)},
      {D, "VOLUME UNIT", nullptr, 0, FIELD(define_settings.volume_in_m3)},
      {D, "VOLUME UNIT", "m3", 1, FIELD(define_settings.volume_in_m3)},
      {D, "OFFSET VALUE", nullptr, 5, FIELD(offset_job.amount)},
      {D, "OFFSET VALUE", "-0.5", -0.5, FIELD(offset_job.amount)},
      {D, "STOP KEY", nullptr, 17, FIELD(run_state.stop_key)},
      {D, "STOP KEY", "SPACE", 32, FIELD(run_state.stop_key)},
      {D, "STOP KEY", "PAUSE", 19, FIELD(run_state.stop_key)},
      {D, "ESCAPE KEY", nullptr, 27, FIELD(run_state.abort_key)},
      {D, "ESCAPE KEY", "BREAK", 3, FIELD(run_state.abort_key)},
      {D, "ESCAPE KEY", "PAUSE", 19, FIELD(run_state.abort_key)},
      {D, "PERSPECTIVE", "OFF", 0, FIELD(view_state.perspective)},
      {D, "PERSPECTIVE", "ON", 1, FIELD(view_state.perspective)},
      {D, "DISCOLORATION MODE", "ON", 1, FIELD(color_set.discoloration_on)},
      {D, "DISCOLORATION UPPER LEVEL", "12.5", 12.5, FIELD(color_set.discoloration_upper)},
      {D, "DISCOLORATION LOWER LEVEL", "-3", -3, FIELD(color_set.discoloration_lower)},
      {D, "DIFFERENCE AREA", "MINUS", -1, FIELD(difference_settings.sign)},
      {D, "DIFFERENCE AREA", nullptr, 1, FIELD(difference_settings.sign)},
      {D, "DIFFERENCE MARGIN", "0.05", 0.05, FIELD(difference_settings.margin)},
      {D, "DIFFERENCE DIRECTION", "NORMAL", 1, FIELD(difference_settings.along_normal)},
      {D, "DIFFERENCE COLOR", nullptr, 0, FIELD(difference_settings.use_pen)},
      {D, "DIFFERENCE COLOR", "PEN3", 3, FIELD(difference_settings.pen)},
      {D, "DIFFERENCE COLOR", "PEN9", 1, FIELD(difference_settings.pen)},  // outside 1..7
      {D, "DIFFERENCE COLOR", "PEN9", 1, FIELD(difference_settings.use_pen)},
      {D, "DIFFERENCE COLOR", "PENKI", 0, FIELD(difference_settings.use_pen)},
      {D, "DIFFERENCE KEEP SAME COLOR", "YES", 0, FIELD(difference_settings.recolour)},
      {D, "DIFFERENCE KEEP SAME COLOR", nullptr, 1, FIELD(difference_settings.recolour)},
      {D, "DIFFERENCE OFFSET", "0.2", 0.2, FIELD(difference_settings.offset)},
      {D, "IME VERSION", nullptr, 1, FIELD(define_settings.ime_new)},
      {D, "IME VERSION", "old", 0, FIELD(define_settings.ime_new)},
      {D, "ANGLE-A", nullptr, 315, FIELD(view_state.azimuth_deg)},
      {D, "ANGLE-A", "30", 30, FIELD(view_state.home_azimuth_deg)},
      {D, "ANGLE-B", "60", 60, FIELD(view_state.elevation_deg)},
      {D, "ANGLE-B", "60", 60, FIELD(view_state.home_elevation_deg)},
      {D, "EXPAND RATE", nullptr, 5, FIELD(view_state.expand_rate)},
      {D, "MAX MAGAZINE", nullptr, 200, FIELD(tool_table.count)},
      {D, "MAX MAGAZINE", "40", 40, FIELD(tool_table.count)},
      {D, "THIN COUNT", nullptr, 5, FIELD(define_settings.thin_count)},
      {D, "THIN COUNT", "3", 3, FIELD(define_settings.thin_count)},
      {D, "THIN X-EDGE", nullptr, 1, FIELD(define_settings.thin_add_edge[0])},
      {D, "THIN X-EDGE", "CUT", 0, FIELD(define_settings.thin_add_edge[0])},
      {D, "THIN Y-EDGE", "CUT", 0, FIELD(define_settings.thin_add_edge[1])},
  };
  check(cases);
  // The caption is cut at 23 characters, in the middle of the word "many".
  const TextCase texts[] = {
      {D, "PROGRESS NAME", nullptr, "", TEXT(define_settings.progress_name)},
      {D, "PROGRESS NAME", "A progress caption of many words", "A progress caption of m",
       TEXT(define_settings.progress_name)},
  };
  check(texts);
}

// A pen number that does not exist becomes 0, the same as a missing key: 4 and 7 are taken, 12 and
// -1 are not.
TEST_F(SettingsTest, HandToolKeys) {
  // PAPER(DEPTH) expects 0.1f because the nearest float to 0.1 differs from the nearest double.
  // Values such as 0.5 and 0.75 are exact in both and need no suffix.
  const KeyCase cases[] = {
      {D, "WELDING(HEIGHT)", nullptr, 0.5, FIELD(hand_tool_settings.welding_height)},
      {D, "WELDING(WIDTH)", nullptr, 5, FIELD(hand_tool_settings.welding_width)},
      {D, "WELDING(PEN)", "4", 4, FIELD(hand_tool_settings.welding_pen)},
      {D, "WELDING(PEN)", "12", 0, FIELD(hand_tool_settings.welding_pen)},  // no such pen
      {D, "GRINDER(DEPTH)", nullptr, 1, FIELD(hand_tool_settings.grinder_depth)},
      {D, "GRINDER(WIDTH)", "2.5", 2.5, FIELD(hand_tool_settings.grinder_width)},
      {D, "GRINDER(PEN)", "7", 7, FIELD(hand_tool_settings.grinder_pen)},
      {D, "PAPER(DEPTH)", nullptr, 0.1f, FIELD(hand_tool_settings.paper_depth)},
      {D, "PAPER(WIDTH)", "3", 3, FIELD(hand_tool_settings.paper_width)},
      {D, "PAPER(PEN)", "-1", 0, FIELD(hand_tool_settings.paper_pen)},
      {D, "BRUSH(WIDTH)", "0.75", 0.75, FIELD(hand_tool_settings.brush_width)},
      {D, "HERA(WIDTH)", nullptr, 1, FIELD(hand_tool_settings.hera_width)},
  };
  check(cases);
}

// The vector is stored at unit length and also turned into two angles. For (0,-1,1) the length is
// the root of 2, so y and z become -0.7071 and 0.7071; the azimuth of (0,-1) is 270 degrees,
// counted from the X axis, and the polar angle is the arcsine of the horizontal part 0.7071, which
// is 45.
TEST_F(SettingsTest, LightVectorGivesTheLightAngles) {
  struct Case {
    const char* value;
    // The arcsine cannot tell up from down: (0,0,1) and (0,0,-1) both give a polar angle of 0.
    // Only the sign of the stored z separates them.
    double azimuth, polar;
    double vx, vy, vz;
  } cases[] = {
      {nullptr, 0, 0, 0, 0, 1},
      {"(0,-1,1)", 270, 45, 0, -std::sqrt(0.5), std::sqrt(0.5)},
      {"(0,0,-1)", 0, 0, 0, 0, -1},
      {"(1,0,0)", 0, 90, 1, 0, 0},
      {"(-1,1,0)", 135, 90, -std::sqrt(0.5), std::sqrt(0.5), 0},
      {"(0,0,0)", 0, 0, 0, 0, 1},    // no direction: the light keeps its default
      {"(1e999,0,1)", 0, 0, 0, 0, 1},  // not finite: the same
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(absent)");
    // A refused vector leaves the fields as they were, so without the reset the (0,0,0) row would
    // find the direction of the row before it instead of the default.
    reset_settings_records();
    // A null value gives a completely empty text, not a key with nothing behind the equals sign.
    read(c.value ? std::string("[Define]\nLIGHT VECTOR=") + c.value + "\n" : std::string());
    EXPECT_NEAR(view_light.light_azimuth, c.azimuth, 1e-9);
    // A rounding error of about 1e-16 in an arcsine argument near 1 moves the angle by about
    // 1.5e-8 radians, or 8.5e-7 degrees. The 1e-9 used for the azimuth would be too strict here.
    EXPECT_NEAR(view_light.light_polar, c.polar, 1e-6);  // asin is steep near 90 degrees
    EXPECT_NEAR(view_light.light_vector[0], c.vx, 1e-12);
    EXPECT_NEAR(view_light.light_vector[1], c.vy, 1e-12);
    EXPECT_NEAR(view_light.light_vector[2], c.vz, 1e-12);
  }
}

// A work pitch already set before the read wins over the key; otherwise the key decides, and an
// unusable value gives 1. The move step follows the same order, but its AUTO form is a multiple of
// the work pitch, so the pitch has to be settled first.
TEST_F(SettingsTest, WorkPitchAndMoveStep) {
  struct Case {
    const char* keys;
    // With 2.0 and 3.0 preset, the keys 0.25 and 0.1 change nothing. A preset pitch alone does not
    // alter the default move step, which stays at 1.0 beside a pitch of 2.0.
    double preset_pitch, preset_step;  // what the command line set (0: nothing)
    double pitch;
    // AUTO sets the flag and starts from a pitch of 1. A whole number separated from it by a space
    // replaces the limit of 20000; behind a comma it is not found and 20000 stays.
    int auto_pitch, cell_limit;
    // For AUTO the number is a factor: with a pitch of 0.5, "AUTO 2" gives 1.0 and plain AUTO
    // gives 0.5. The factor in "AUTO -3" is refused and counts as 1, yet the automatic flag stays
    // on.
    double move_step;
    int auto_step;
    // The note holds the text exactly as written, such as "1e999", rather than the number it was
    // read as. A preset pitch means the key is not looked at, so even "abc" leaves no note then.
    const char* unusable;  // the PITCH(WORK) noted as no pitch (null none)
  } cases[] = {
      {"", 0, 0, 1.0, 0, 20000, 1.0, 0, nullptr},
      {"PITCH(WORK)=AUTO 30000\n", 0, 0, 1.0, 1, 30000, 1.0, 0, nullptr},
      {"PITCH(WORK)=AUTO\n", 0, 0, 1.0, 1, 20000, 1.0, 0, nullptr},
      {"PITCH(WORK)=AUTO,30000\n", 0, 0, 1.0, 1, 20000, 1.0, 0, nullptr},  // the comma stops the integer
      {"PITCH(WORK)=0.5\nPITCH(MOVE)=AUTO 2\n", 0, 0, 0.5, 0, 20000, 1.0, 1, nullptr},
      {"PITCH(WORK)=0.5\nPITCH(MOVE)=AUTO\n", 0, 0, 0.5, 0, 20000, 0.5, 1, nullptr},
      {"PITCH(WORK)=0.25\nPITCH(MOVE)=0.1\n", 0, 0, 0.25, 0, 20000, 0.1, 0, nullptr},
      {"PITCH(WORK)=0.25\nPITCH(MOVE)=0.1\n", 2.0, 3.0, 2.0, 0, 20000, 3.0, 0, nullptr},  // command line first
      {"PITCH(WORK)=abc\n", 2.0, 0, 2.0, 0, 20000, 1.0, 0, nullptr},  // not read at all
      // Unusable: working values, and the value as written is noted.
      {"PITCH(WORK)=0\nPITCH(MOVE)=-1\n", 0, 0, 1.0, 0, 20000, 1.0, 0, "0"},
      {"PITCH(WORK)=1e999\nPITCH(MOVE)=AUTO -3\n", 0, 0, 1.0, 0, 20000, 1.0, 1, "1e999"},
      {"PITCH(WORK)=inf\n", 0, 0, 1.0, 0, 20000, 1.0, 0, "inf"},
      {"PITCH(WORK)=nan\n", 0, 0, 1.0, 0, 20000, 1.0, 0, "nan"},
      {"PITCH(WORK)=abc\n", 0, 0, 1.0, 0, 20000, 1.0, 0, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    reset_settings_records();
    // The presets go in after the reset and before the read, because a value that is not 0 at that
    // moment is what makes the reader pass over the key.
    work_grid.pitch = c.preset_pitch;
    pitch_settings.move_step = c.preset_step;
    read(std::string("[Define]\n") + c.keys);
    EXPECT_DOUBLE_EQ(work_grid.pitch, c.pitch);
    // The edit pitch is checked only where the file supplies the work pitch; its value beside a
    // preset pitch is left open by this test.
    if (c.preset_pitch == 0) {
      EXPECT_DOUBLE_EQ(pitch_settings.edit_pitch, c.pitch);
    }
    EXPECT_EQ(pitch_settings.auto_pitch, c.auto_pitch);
    EXPECT_EQ(pitch_settings.cell_limit, c.cell_limit);
    EXPECT_DOUBLE_EQ(pitch_settings.move_step, c.move_step);
    EXPECT_EQ(pitch_settings.auto_move_step, c.auto_step);
    EXPECT_EQ(work_settings.pitch_unusable, c.unusable ? 1 : 0);
    // The null pointer is replaced by an empty text, since a string must not be compared with a
    // null pointer.
    EXPECT_EQ(work_settings.pitch_written, c.unusable ? c.unusable : "");
  }
}

// INTERFERENCE sets both the rapid and the arbor check, and ARBOR CHECK then overrides the arbor
// part. INTERFERENCE=NO gives rapid 0 and arbor 1; adding ARBOR CHECK=STOP raises the arbor to 4
// and leaves rapid at 0. The unknown word NG changes nothing, so the arbor stays at 3.
TEST_F(SettingsTest, CheckModes) {
  struct Case {
    const char* keys;
    // The number that means STOP differs between the checks: 2 for rapid and spindle, 3 for length
    // and tip, 4 for arbor. A comparison with one common value would therefore be wrong.
    int rapid, arbor, length, tip, spindle, pauses;
  } cases[] = {
      {"", 1, 3, 0, 0, 0, 0},
      {"INTERFERENCE=STOP\n", 2, 3, 0, 0, 0, 1},
      {"INTERFERENCE=STOP\nARBOR CHECK=NG\n", 2, 3, 0, 0, 0, 1},
      {"INTERFERENCE=NO\n", 0, 1, 0, 0, 0, 0},
      {"INTERFERENCE=NO\nARBOR CHECK=STOP\n", 0, 4, 0, 0, 0, 1},
      {"INTERFERENCE=TOOL\n", 1, 1, 0, 0, 0, 0},
      {"INTERFERENCE=ARBOR\n", 0, 3, 0, 0, 0, 0},
      {"ARBOR CHECK=NO\n", 1, 0, 0, 0, 0, 0},
      {"ARBOR CHECK=OUTPUT\n", 1, 1, 0, 0, 0, 0},
      {"ARBOR CHECK=CUT\n", 1, 2, 0, 0, 0, 0},
      {"ARBOR CHECK=YES\n", 1, 3, 0, 0, 0, 0},
      {"HEIGHT CHECK=OUTPUT\nCHIP-W CHECK=YES\n", 1, 3, 1, 2, 0, 0},
      {"HEIGHT CHECK=STOP\n", 1, 3, 3, 0, 0, 1},
      {"CHIP-W CHECK=STOP\n", 1, 3, 0, 3, 0, 1},
      {"SPINDLE CHECK=YES\n", 1, 3, 0, 0, 1, 0},
      {"SPINDLE CHECK=STOP\n", 1, 3, 0, 0, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // Most rows name one or two keys and expect defaults in the other columns, so nothing may be
    // carried over from the row before.
    reset_settings_records();
    read(std::string("[Define]\n") + c.keys);
    EXPECT_EQ(run_state.rapid_check, c.rapid);
    EXPECT_EQ(run_state.arbor_check, c.arbor);
    EXPECT_EQ(run_state.length_check, c.length);
    EXPECT_EQ(run_state.tip_check, c.tip);
    EXPECT_EQ(run_state.spindle_check, c.spindle);
    // This flag has no key of its own. It is 1 as soon as one of the five checks is set to STOP,
    // and stays 0 for the words that only report or colour.
    EXPECT_EQ(run_state.any_check_pauses, c.pauses);
  }
}

// In a 32-bit program threadnc gives the slices and threadno the offset threads; ON and YES stand
// for the processor count. A 64-bit program ignores threadno and follows MULTI THREAD, so
// threadno=2 on 4 processors still gives 4 threads.
TEST_F(SettingsTest, WorkerCounts) {
  struct Case {
    const char* keys;
    int processors, bits;
    // The workers are one fewer than the slices, but not below 0: 6 slices give 5 workers, while 1
    // slice and 0 slices both give none. Large requests are cut to 64 or to the processor count,
    // whichever is greater, so 100000 becomes 64 on 4 processors and 128 on 128.
    int slices, workers, offset_threads;
  } cases[] = {
      {"", 8, 32, 0, 0, 0},
      {"threadnc=4\nthreadno=3\n", 8, 32, 4, 3, 3},
      {"threadnc=ON\nthreadno=YES\n", 1, 32, 1, 0, 1},
      {"threadnc=YES\nthreadno=ON\n", 6, 32, 6, 5, 6},
      {"threadnc=OFF\nthreadno=NO\n", 6, 32, 0, 0, 0},
      {"threadnc=ON\n", 0, 32, 1, 0, 0},                      // an unknown count is one processor
      {"threadnc=0\n", 4, 32, 0, 0, 0},                       // none, and never -1 workers
      {"threadnc=-5\nthreadno=-2\n", 4, 32, 0, 0, 0},
      {"threadnc=100000\nthreadno=99999999999\n", 4, 32, 64, 63, 64},  // bounded
      {"threadnc=100000\n", 128, 32, 128, 127, 0},            // a bigger machine may use all
      {"threadno=2\n", 4, 64, 0, 0, 4},                       // 64-bit: MULTI THREAD, default YES
      {"MULTI THREAD=NO\n", 4, 64, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    reset_settings_records();
    // The read works out the counts from these two values, so they must be in place before it;
    // setting them afterwards would have no effect on the results.
    app_system_info.processor_count = c.processors;
    app_system_info.program_bits = c.bits;
    read(std::string("[Define]\n") + c.keys);
    EXPECT_EQ(cut_pool.slices, c.slices);
    EXPECT_EQ(cut_pool.workers, c.workers);
    EXPECT_EQ(offset_job.threads, c.offset_threads);
  }
}

// Values given at startup must survive a file that names the same settings. The file's numbers
// differ from the ones set here, so an overwritten field is noticed.
TEST_F(SettingsTest, CommandLineSkipsItsKeys) {
  // It is the flag, not the coordinate, that makes the reader skip the key; a control point of 0
  // could not be told from one that was not given.
  startup_options.control_point_given = 1;
  run_state.control_point[0] = 9;
  startup_options.offset_mode = 1;
  offset_job.amount = -2.0f;
  // One flag covers a group of difference keys, among them the area and the margin. PLUS would
  // turn the sign to 1 and the file would lower the margin to 0.1 if they were read.
  startup_options.difference = 1;
  difference_settings.sign = -1;
  difference_settings.margin = 0.5;
  read("[Define]\nCONTROL POINT=(1,2,3)\nOFFSET VALUE=7\nDIFFERENCE AREA=PLUS\nDIFFERENCE MARGIN=0.1\n"
       "DIFFERENCE MODE=ALWAYS\n");
  EXPECT_DOUBLE_EQ(run_state.control_point[0], 9);
  EXPECT_FLOAT_EQ(offset_job.amount, -2.0f);
  EXPECT_EQ(difference_settings.sign, -1);
  EXPECT_DOUBLE_EQ(difference_settings.margin, 0.5);
  // DIFFERENCE MODE is still taken from the file, so the flag must not be made to skip the whole
  // difference group.
  EXPECT_EQ(difference_settings.always, 1);  // not one of the skipped six
}

TEST_F(SettingsTest, OutOfRangeNumbersAreRejectedOrBounded) {
  // Integers beyond the int range are clamped (then bounded where a count
  // sizes something); floating values that are not finite leave the field.
  read("[Define]\nMAX MAGAZINE=99999999999\nTHIN COUNT=-99999999999\nOFFSET VALUE=1e999\n"
       "ANGLE-A=1e999\nEXPAND RATE=-1e999\nOPTIMIZE DOTS=1e999\nWELDING(PEN)=99999999999\n"
       "DIFFERENCE COLOR=PEN99999999999\nDISCOLORATION UPPER LEVEL=1e300\nRAPID FEEDRATE=1e999\n"
       "TOOL CLEARANCE=1e999\n[Save]\nX=99999999999\nDISPLAY=1e999\n");
  // The number is first clamped to the largest int and then to the table's own limit. The second
  // step matters because the count sizes the tool table.
  EXPECT_EQ(tool_table.count, CFG_MAX_MAGAZINE);
  // The same two steps at the lower end: the smallest int is raised to 2, the least this count may
  // be.
  EXPECT_EQ(define_settings.thin_count, 2);
  // 1e999 overflows to infinity when read as a floating number. Such a value is dropped, so the
  // field keeps its default of 5 instead of being clamped.
  EXPECT_FLOAT_EQ(offset_job.amount, 5.0f);
  EXPECT_FLOAT_EQ(view_state.azimuth_deg, 315.0f);
  EXPECT_DOUBLE_EQ(view_state.expand_rate, 5.0);
  EXPECT_FLOAT_EQ(display_options.optimize_dots, 3.0f);
  // Clamping alone would leave a huge pen number here; the range check behind it turns that into
  // 0, as for pen 12.
  EXPECT_EQ(hand_tool_settings.welding_pen, 0);
  // Here the fallback is pen 1 and not 0, as it is for PEN9.
  EXPECT_EQ(difference_settings.pen, 1);
  EXPECT_FLOAT_EQ(color_set.discoloration_upper, 0.0f);  // beyond a float
  EXPECT_DOUBLE_EQ(define_settings.rapid_feedrate, 999999999.0);
  // The text counts as a number, so the mode becomes 2 even though the amount is refused and stays
  // 0.
  EXPECT_EQ(define_settings.tool_clearance_mode, 2);
  EXPECT_DOUBLE_EQ(define_settings.tool_clearance, 0.0);
  // A window position has no range of its own, so the clamped int is the final value.
  EXPECT_EQ(window_settings.x, INT_MAX);
  EXPECT_EQ(window_settings.display, 1);  // an integer key reads the digits before the exponent
}

// Zero and negative counts are raised to 1, so the table is not left without a pocket.
TEST_F(SettingsTest, MagazineBelowOneKeepsOnePocket) {
  read("[Define]\nMAX MAGAZINE=0\n");
  EXPECT_EQ(tool_table.count, 1);
  // Without this reset, the 1 left by the first read could make the second check pass even if -7
  // were ignored.
  reset_settings_records();
  read("[Define]\nMAX MAGAZINE=-7\n");
  EXPECT_EQ(tool_table.count, 1);
}

}  // namespace
