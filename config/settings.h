// The settings file (milvex.ini): the Settings sub-records, the reader run once
// at start-up and the writer run at exit.
//
// The keys land in records of this layer: the sub-records below, the display
// switches and colours (config/display.h), RunState and AppState. What the
// file says about the work and the view waits in WorkSettings and
// ViewSettings until work_apply_settings() and view_apply_settings() take it. Texts are std::string, cut on reading to the size of
// the buffer the file format gives them (never inside a UTF-8 character).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/ini.h"

// ---- [DMFdata]: work model files ---------------------------------------------------

// Placement of a new work relative to the work-coordinate origin (INITIAL SIZE2).
struct WorkPlacement {
  int side[3] = {-1, -1, -1};  // X: -1 LEFT, 1 RIGHT, 0 CENTER; Y: FRONT/BACK; Z: BOTTOM/TOP
  double value[3][3] = {{200, 0, 0}, {100, 0, 0}, {50, 0, 0}};  // the numbers after each side word
};

struct ModelFileSettings {
  std::string dmf_dir;     // Target_DMFdir
  std::string work_dir;    // folder of work file names without a folder (copy of dmf_dir)
  int save_level = 1;      // 1 heights, 2 with attributes, 3 with line numbers
  int stl_filter = 0;      // fill single-node holes after an STL or plug-in load
  int bottom_filter = 0;   // raise nodes below the work bottom after a model-file load
  int stl_check = 0;       // draw the STL facets as wire-frame after an STL load
  int integer_values = 0;  // model files store heights as integers of 0.001 mm
  int reference_given = 0; // a reference model is named (path in AppState.reference_path)
  WorkPlacement placement;
};

// ---- [NCdata], [OUTPUTdata] ------------------------------------------------------------

enum OutputNaming { NAMING_NO = 0, NAMING_FIXED = 1, NAMING_AUTO = 2 };

struct OutputSettings {
  std::string nc_dir;               // Target_NCdir
  std::string log_dir;              // Target_LOGdir, folder of the run log
  std::string length_dir;           // Target_LENGTHdir, compute-needed result files
  std::string verify_dir;           // Target_VERIFYdir, cutting report in FIXED naming
  std::string verify_suffix = "txt";// VERIFY SUFFIX, at most 9 bytes
  int length_append = 0;            // append to the compute-needed result files
  int verify_append = 0;            // append to the cutting report
  int length_naming = NAMING_NO;    // OutputNaming
  int verify_naming = NAMING_FIXED; // OutputNaming (FIXED or AUTO)
  int machine_type = 1;             // 1 MC, 2 LATHE
};

// ---- [Optimize] ------------------------------------------------------------------------------

struct OptimizeSettings {
  int torque = 0;                // binary cutting data carries torque (else removed volume)
  int opt_cut = 1;               // cutting moves: 0 as programmed, 1 table feed, 2 escape motion
  int opt_aircut = 1;            // air moves: 0 as programmed, 1 escape, 2 optimised max, 3 machine max
  int cut_data = 0;              // 0 none, 1 text, 2 text and open, 3 binary, 4 binary and open
  int cut_data_auto_name = 0;    // cutting data named after the NC program
  std::string cut_data_suffix_txt = "TXT";  // at most 11 bytes
  std::string cut_data_suffix_bin = "BIN";  // at most 11 bytes
  int opt_nc = 2;                // 0 none, 1 write the optimised NC program, 2 write and open it
  int opt_nc_auto_name = 0;      // optimised NC named after the NC program
  std::string opt_nc_suffix = "ONC";        // at most 15 bytes
  float v_approach = 0;          // approach distance above a descent: always 0
  float escape_width = 0;        // XY tolerance of escape runs (mm); 0: three pitches
  float escape_height = 3.0f;    // clearance above the work for escape motion (mm)
  std::string opt_nc_dir;        // "" the default folder
  std::string cut_data_dir;      // "" the default folder
  int peak_filter = 1;           // 0 when PEAK FILTER is OFF
};

// ---- [Define] -----------------------------------------------------------------------------------

enum ToolBasePoint {
  BASE_BOTTOM = 0,
  BASE_BALL_CENTER = 1,
  BASE_F_CENTER = 2,
  BASE_LENGTH_TOP = 3,
  BASE_ARBOR_TOP = 4,
};

enum NewControlPoint { CONTROL_BOX_TOP = 0, CONTROL_CURRENT = 1, CONTROL_SPECIFY = 2 };

struct DefineSettings {
  int display_guidance = 2;          // 0 NO, 1 YES, 2 DETAIL
  float work_margin[3] = {};         // margins around a new work, X, Y, Z (mm)
  int new_control_point = CONTROL_BOX_TOP;    // after a define (NewControlPoint)
  int new_control_point_d = CONTROL_BOX_TOP;  // after a load (NewControlPoint)
  double specified_point[3] = {0, 0, 100};    // used with SPECIFY (mm)
  double specified_point_d[3] = {0, 0, 100};
  int tool_base_point = BASE_BOTTOM; // ToolBasePoint addressed by the NC coordinates
  int length_type = 1;               // LENGTH TYPE TYPE1..TYPE4
  double rapid_feedrate = 999999999.0;  // feeds at or above it count as rapid (mm/min)
  int tool_clearance_mode = 0;       // 0 NO, 1 YES, 2 the value below
  int arbor_clearance_mode = 0;
  double tool_clearance = 0, arbor_clearance = 0;  // mm
  int update_full = 0;               // UPDATE YES or FULL
  int ignore_g00 = 0;
  int volume_in_m3 = 0;              // removed volume shown in m3
  int ime_new = 1;                   // 0 when IME VERSION is OLD (message pump)
  std::string progress_name;         // PROGRESS NAME: caption in automatic mode, at most 23 bytes
  int thin_count = 5;                // THIN COUNT, at least 2
  int thin_add_edge[2] = {1, 1};     // X, Y: thinning keeps the edge row
  int rbutton_down = 0;              // [Mouse] MOVE SWITCH: 1 RBUTTONDOWN, 0 RBUTTONCLICK
  int wheel_reverse = 0;             // [Mouse] WHEEL ZOOM REVERSE
};

// Hand tools of the mouse modes (mm, pens 0..7).
struct HandToolSettings {
  float welding_height = 0.5f, welding_width = 5.0f;
  int welding_pen = 0;
  float grinder_depth = 1.0f, grinder_width = 3.0f;
  int grinder_pen = 0;
  float paper_depth = 0.1f, paper_width = 1.0f;
  int paper_pen = 0;
  float brush_width = 1.0f, hera_width = 1.0f;
};

// Difference paint against the reference model.
struct DifferenceSettings {
  int always = 0;         // 1 ALWAYS (permanent), 0 TMP
  int sign = 1;           // +1 PLUS, -1 MINUS: which side of the reference is painted
  double margin = 0.01;   // tolerance (mm)
  int along_normal = 0;   // 1 NORMAL, 0 HEIGHT
  int use_pen = 0;        // 1 paint with `pen`, 0 with the paint mark
  int pen = 1;            // 1..7
  int recolour = 1;       // 0: DIFFERENCE KEEP SAME COLOR YES
  double offset = 0;      // offset of the reference surface (mm)
};

// ---- [ExecEditor], [ExecSelf] -------------------------------------------------------------------

struct EditorSettings {
  std::string program = "notepad";  // EXEC_PROGRAM
  std::string option = "%1";        // EXEC_OPTION: %1 the NC path, %2 the line number
  int macro_no = -1;                // EXEC_MACRO_NO (-1 none)
  std::string macro_name = "MILVEXJUMP.MAC";
  int select_open = 0;              // open a newly selected NC program in the editor
  int close_end = 0;                // close the editor when the program ends
  std::string ttl_editor, ctl_editor, mtl_editor, ini_editor, def_editor, mon_editor;
  std::string self_option = "/X2 QUIMB!.NC";  // [ExecSelf] EXEC_OPTION
};

// ---- [Save], [Mouse] --------------------------------------------------------------------------------

struct WindowSettings {
  int display = 0;       // window placement stored at exit and restored at start
  int work_colour = 0;   // 1: the work and pen colours are written back at exit
  int tool_colour = 0;   // 1: the tool colours
  int line_colour = 0;   // non-zero: the path and overlay colours
  int background = 0;    // 1: the background colour
  int x = -1, y = -1, height = -1, wide = -1;  // window position and size (px), -1 not stored
  int show = 1;          // the window's show state
};

// ---- [Sync] -----------------------------------------------------------------------------------------

enum SyncMode { SYNC_NONE = 0, SYNC_LOCKSTEP = 1, SYNC_MAPFILE = 2 };

constexpr int SYNC_MAX_PARTICIPANTS = 8;  // the lock-step block holds 9 bytes: one per instance and a hold byte

struct SyncSettings {
  uint8_t mode = SYNC_NONE;  // SyncMode
  uint8_t total = 0;         // participating instances
  uint8_t number = 0;        // this instance's slot, 0-based
  std::string share_name = "MILVEXSYNC";  // at most 35 bytes
  // SYNC TIMEOUT: seconds an unattended run waits at the lock-step barrier
  // for its peers before it ends (0: no limit). A person at the window has
  // the abort key instead.
  int barrier_timeout = 60;
  // A lock-step setting that does not fit the block (SYNC TOTAL outside 1..8
  // or SYNC NO above it) switched the mode off: refused is 1 and the two
  // values are those of the settings file, for the start-up to say so.
  uint8_t refused = 0;
  int refused_total = 0;
  int refused_number = 0;
};

// ---- PitchSettings ---------------------------------------------------------------

constexpr int WORK_PITCH_CANDIDATES = 23;

struct PitchSettings {
  int auto_pitch = 0;          // 1: the pitch is chosen from the candidates
  int cell_limit = 20000;      // largest nx * ny the automatic choice accepts
  int candidate_count = WORK_PITCH_CANDIDATES;
  double candidates[WORK_PITCH_CANDIDATES] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.025, 0.05, 0.1,
                                              0.2,   0.25,  0.5,   1.0,  1.5,  2.0,   2.5,  3.0,
                                              4.0,   5.0,   6.0,   7.0,  8.0,  9.0,   10.0};  // mm
  double minimum_pitch = 0;    // lower bound of the automatic choice (mm); 0 none
  double edit_pitch = 0;       // pitch for the next define (mm)
  int auto_move_step = 0;      // 1: the move step follows the pitch
  double move_step_factor = 1.0;
  double move_step = 0;        // interpolation step of moves (mm); 0 until set
};
extern PitchSettings pitch_settings;

// ---- WorkSettings ----------------------------------------------------------------------

// What the settings file says about the work model and its worker threads,
// taken into the work's records by work_apply_settings().
struct WorkSettings {
  int box_read = 0;          // this read took INITIAL SIZE (else the work box stays)
  double box_min[3] = {};    // INITIAL SIZE, minimum corner X, Y, Z (mm)
  double box_max[3] = {};
  int keep_lines = 1;        // DATA_LEVEL 1 or 3: the line layer exists
  int keep_backup = 1;       // DATA_LEVEL 1 or 2: the second buffer pair exists
  int shared = 0;            // SHARE MODE YES
  std::string share_name = "MILVEXDMF";  // SHARE NAME, at most 35 bytes
  // The grid pitch. The reader takes PITCH(WORK) only while it is 0, so the
  // caller puts a pitch already set (the command line's) here first.
  double pitch = 0;
  // This read found a PITCH(WORK) that is no pitch (a word, no finite
  // number, not above 0) and took the default 1.0 instead; the value as
  // written, for the warning that the shell says.
  int pitch_unusable = 0;
  std::string pitch_written;
  int pool_slices = 0;       // threadnc: rows split into this many slices (0 inline)
  int pool_workers = 0;      // slices - 1
  int offset_threads = 0;    // MULTI THREAD or threadno
  int offset_amount_read = 0;  // this read took OFFSET VALUE (not fixed by the command line)
  float offset_amount = 5.0f;  // OFFSET VALUE (mm)
};
extern WorkSettings work_settings;

// ---- Settings -------------------------------------------------------------------------------------------

struct Settings {
  ModelFileSettings model_file;
  OutputSettings output;
  OptimizeSettings optimize;
  DefineSettings define;
  HandToolSettings hand_tool;
  DifferenceSettings difference;
  EditorSettings editor;
  WindowSettings window;
  SyncSettings sync;
};
extern Settings settings;
// Each sub-record under its own name.
extern ModelFileSettings& model_file_settings;
extern OutputSettings& output_settings;
extern OptimizeSettings& optimize_settings;
extern DefineSettings& define_settings;
extern HandToolSettings& hand_tool_settings;
extern DifferenceSettings& difference_settings;
extern EditorSettings& editor_settings;
extern WindowSettings& window_settings;
extern SyncSettings& sync_settings;

// Largest counts taken from the file; larger values are cut to these.
constexpr int CFG_MAX_MAGAZINE = 9999;
constexpr int CFG_MAX_THREADS = 64;  // unless the machine has more processors

// ---- Reading (settings.cpp, settings_define.cpp, settings_editor.cpp) -----------------------------------

// Finds the settings file (current folder, then the folder of program_file,
// the executable), fills AppState's folders and reads every section in its
// fixed order. Also allocates the tool table and applies a colour-scheme file
// named on the command line. A missing file or key gives the defaults.
void cfg_read_ini_for(const std::string& program_file);

// [DMFdata] INITIAL SIZE "(minX,minY,minZ,maxX,maxY,maxZ)" into WorkSettings.box_min/box_max.
void cfg_parse_initial_size(const std::string& text);
// [DMFdata] INITIAL SIZE2 "(LEFT,x1,x2,x3,FRONT,y1,y2,y3,BOTTOM,z1,z2,z3)" into the placement.
void cfg_parse_initial_size2(const std::string& text);

// ---- Writing at exit (settings_write.cpp) ------------------------------------------------------------------

// The main window's placement as the window layer reports it.
struct CfgWindowPlacement {
  int known = 0;      // 0: no placement could be read (the placement keys stay)
  int minimised = 0;  // the window is minimised (the placement keys stay)
  int show = 1;       // show state
  int left = 0, top = 0, right = 0, bottom = 0;  // normal (restored) rectangle (px)
};

// Writes [Save] DISPLAY, the placement, VIEW_P/VIEW_T, the kept colours and
// [DMFdata] INITIAL SIZE/INITIAL SIZE2 into AppState.ini_path in one safe
// write; every other byte of the file stays. Returns a PlatWriteResult.
// box_min, box_max: the work box that INITIAL SIZE keeps.
int cfg_write_settings_placed(const CfgWindowPlacement& placement, const double box_min[3],
                              const double box_max[3]);
void cfg_write_settings(PlatWindow main_window, const double box_min[3], const double box_max[3]);

// Adds the edit [Define] key = "(r,g,b)" to the settings text's edits.
void cfg_write_colour_key(std::vector<PlatIniEdit>* edits, const char* key, PlatColor colour);
// "%d" for a whole number, otherwise "%f" without its trailing zeros.
std::string cfg_format_number(double value);
// "(minX,minY,minZ,maxX,maxY,maxZ)" of the box.
std::string cfg_format_initial_size(const double box_min[3], const double box_max[3]);
// "(LEFT,x1,x2,x3,FRONT,y1,y2,y3,BOTTOM,z1,z2,z3)" of the placement.
std::string cfg_format_initial_size2();

// ---- Colour keys --------------------------------------------------------------------------------------------

// The 24 colour keys of [Define] in ColourIndex order, with their defaults.
struct CfgColourKey {
  const char* key;
  const char* def;
};
extern const CfgColourKey cfg_colour_keys[24];
