// The controller definition (.CTL): ControllerDef and OffsetMemory, the reader
// and the MEMORY-line write-back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

enum NcDialect { DIALECT_FANUC = 0, DIALECT_OSP = 1, DIALECT_HEIDENHAIN = 11 };
enum FeedWordMode { FEED_DIRECT = 0, FEED_INDIRECT = 1, FEED_AUTO1 = 2, FEED_AUTO2 = 3 };
enum OffsetMemoryType { OFFSET_MEMORY_A = 1, OFFSET_MEMORY_B = 2, OFFSET_MEMORY_C = 3 };
enum G00Mode { G00_LINE = 0, G00_ASYNC1 = 1, G00_ASYNC2 = 2, G00_UNKNOWN = 9 };

constexpr int CTL_MAX_REPLACE = 30;
constexpr int CTL_MAX_STOP_TEXT = 20;
constexpr int CTL_STOP_TEXT_SIZE = 10;
constexpr int CTL_MAX_WAIT = 10;
constexpr int CTL_WAIT_FILE_SIZE = 15;
constexpr int CTL_WORK_OFFSETS = 201;  // 0 EXOFS, 1..6 G54..G59, n WK n
constexpr int CTL_OFFSET_TABLE = 1000;

struct ControllerDef {
  char name[256] = {};  // NAME(MAX20), kept between reads
  int name_length = 0;
  int name_colour[3] = {255, 0, 0};
  int name_back[3] = {255, 255, 0};
  std::string replace_from[CTL_MAX_REPLACE];  // REPLACE pairs
  std::string replace_to[CTL_MAX_REPLACE];
  int replace_count = 0;
  int unit = 1000;                  // least input increments per mm
  double increment_tolerance = 0.0005;
  int unit_scale = 1000;
  int unit_deg = 1000;
  int decimal_point = 0;            // NORMAL 3, NO 0, YES 1, other 2
  int dialect = 0;                  // NcDialect
  int fanuc = 1, osp = 0, mazak = 0, siemens = 0, heidenhain = 0;
  int initial_plane = 17;
  int return_level = 1;             // 0 R level, 1 initial level
  int check_f0 = 0;
  float r_tolerance = 1000000.0f;   // kept
  int code_check = 0;
  std::string check_char;           // allowed characters (CHECK CHAR)
  int check_char_length = 0;
  int check_reverse_arc = 0;
  int check_over_offset = 0;
  float smooth_angle = 2.0f;        // kept, degrees
  int feedrate_mode = 0;            // FeedWordMode
  int offset_memory_type = 3;       // OffsetMemoryType
  int g92_mode = 0;
  int g49_mode = 0;
  int g00_mode = 0;                 // G00Mode
  int g00_path = 0;
  uint8_t block_skip[10] = {};
  uint8_t block_skip_any = 0;
  char stop_text[CTL_MAX_STOP_TEXT][CTL_STOP_TEXT_SIZE] = {};  // no terminator
  int stop_text_length[CTL_MAX_STOP_TEXT] = {};
  int stop_text_count = 0;
  int concave_feed = 1;
  int wait_mcode[CTL_MAX_WAIT] = {};
  char wait_file[CTL_MAX_WAIT][CTL_WAIT_FILE_SIZE] = {};  // plain names; "" = no file
  int wait_count = 0;
  float g73_d = 1.0f, g83_d = 1.0f;  // kept
  int cycle_l0_ignore = 0;
  int cycle_k0_ignore = 0;
  double clearance[90] = {};        // kept; by cycle G number
  int scale_effect[3] = {1, 1, 1};
  double scale[3] = {1.0, 1.0, 1.0};
  double rotation_angle = 0.0;
  char axis_char[3] = {'X', 'Y', 'Z'};
  char axis_letter[3] = {'X', 'Y', 'Z'};
  char arc_letter[3] = {'I', 'J', 'K'};
  int axis_reversed[3] = {};
  int plane_code_g17 = 17, plane_code_g18 = 18, plane_code_g19 = 19;  // computed by cfg_map_axes
  int work_axes[3] = {0, 1, 2};
  char axis_label[3][3] = {{'\t', 'X', 0}, {'\t', 'Y', 0}, {'\t', 'Z', 0}};  // computed
  char eor = ' ';
  int d_auto = 0;
  int h_auto = 0;
  int rigid_tap = 0;
  double work_offset[CTL_WORK_OFFSETS][3] = {};
  int ref_defined[4] = {};
  float ref_point[4][3] = {};       // kept
  // Settings of the interpreter as the file gives them; nc_apply_controller()
  // puts them in force.
  int comp_lookahead_blocks = 0;    // PRE READ
  int comp_only_g40 = 1;            // ONLY G40: 1 OFFSET, 2 RESET
  int comp_stop_on_alarm = 0;       // CHECK RADIUS OFFSET: STOP
  int comp_alarm_list = 0;          // LIST 1, OPEN 2
  int comp_paint_on_alarm = 0;      // PENKI
  int comp_check_enabled = 0;       // one of the three above was given
  int initial_work_offset_index = 1;  // G54; OSP starts at the external offset (0)
  int sub_in_memory = 0;            // RUN TYPE = MEMORY
};
extern ControllerDef controller_def;

struct OffsetMemory {
  float d_geometry[CTL_OFFSET_TABLE] = {};
  float d_wear[CTL_OFFSET_TABLE] = {};
  float h_geometry[CTL_OFFSET_TABLE] = {};
  float h_wear[CTL_OFFSET_TABLE] = {};
  float f_table[CTL_OFFSET_TABLE] = {};  // kept between reads
};
extern OffsetMemory offset_memory;

// Reads DefinitionFiles.ctl.path into the records; sets the file's time and state
// (LOADED, or MISSING when it cannot be opened). The interpreter takes what was
// read with nc_apply_controller(); nc_read_controller() does both.
void cfg_read_ctl();
// Releases the REPLACE pairs.
void cfg_free_replace_pairs();
// Computes the plane codes and work axes from the axis letters.
void cfg_map_axes();
// Rewrites the MEMORY lines of one offset table (0 = D, 1 = H) of the controller
// file, and the bare offset lines of that table ("D05 1.5"), which the reader
// takes as MEMORY lines; 1 on success, 0 when nothing was changed (the file stays as it was).
int cfg_writeback_offset_memory(int table);
// Rewrites the MEMORY WK and G5 lines from the work offsets; 1 or 0 as above.
int cfg_writeback_work_offsets();
// Both offset tables and the work offsets in one rewrite of the file (one
// backup, the file as it was before); 1 or 0 as above.
int cfg_writeback_controller_memory();
// The work-offset row of a MEMORY WK n line: for the FANUC family WK n is
// G54.1 P n (row 6 + n; rows 1..6 are G54..G59, written as G5 lines), for OSP
// and HEIDENHAIN it is row n (OSP's G15 H n). WK0 is row 0 everywhere. -1 when
// the row lies outside the table.
int cfg_work_row_of_wk(int n);
// The n of the WK line that holds a work-offset row (row 7.. for FANUC).
int cfg_wk_of_work_row(int row);

// True for a file name without a folder part: no '/', no '\', no "..", no
// control characters, not empty and not ".". Wait files are created and
// deleted in the current folder only under such names.
bool cfg_is_plain_file_name(const char* name);
