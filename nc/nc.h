// The NC program interpreter: its global records and entry points.
//
// Records (one global instance each):
//   NcProgram       line source: program file, text in memory, sub-program levels
//   NcBlockState    the current block text and its per-block words
//   NcModalState    modal state that persists from block to block
//   NcAlarm         the interpreter's alarm code and position
//   NcStepFlags     results of one step for the run controller
//   NcMove          the current move: programmed points and arc geometry
//   NcCycleState    the modal canned cycle
//   NcMoveQueues    generated moves served one per step
//   CutterComp      cutter radius compensation settings and look-ahead buffer
//   NcTransformState rotation, mirror, scaling and the G52 table
//   NcRapidProfile  the per-axis time profile of an independent-axis rapid
//   NcBlockFlags    per-block flags of the G codes (G10, G52, G92, OSP, ...)
//   NcToolLink      what the parser needs from the tool and machine records
//   MachiningTotals machining times and lengths of the check pass, per tool
//   NcTimeRun       the pending feed run of the time model
//   CheckStatistics extents, feed and spindle extremes and codes of the check pass
//
// Functions are grouped below by the file that defines them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/handles.h"

// ---- Sizes -------------------------------------------------------------------

constexpr int NC_LINE_MAX = 255;          // characters of one delivered line piece
constexpr int NC_BLOCK_TEXT_SIZE = 258;   // a 255-character piece, its appended LF and the NUL
constexpr int NC_MAX_SUBPROGRAMS = 1000;  // indexed sub-programs of a program in memory
constexpr int NC_MAX_DEPTH = 4;           // sub-program nesting levels
constexpr int NC_LEVEL_NAME_SIZE = 32;
constexpr int NC_MAX_REPLACE_MATCHES = 30;
constexpr int NC_WORK_OFFSET_ROWS = 201;  // 0 EXOFS, 1..6 G54..G59, 6 + n G54.1 Pn
constexpr int NC_OFFSET_ENTRIES = 1000;   // D, H and F tables
constexpr int NC_VALUE_BUFFER = 80;       // word value text buffer (79 characters)
constexpr int NC_LOOKAHEAD_LINES = 10;
constexpr int NC_RAPID_LEGS = 15;
// G00MODE ASYNC2 keeps only the leg count (each leg's point is computed when
// it is served); the count is bounded only against a runaway rapid.
constexpr int NC_RAPID_LEGS_MAX = 1000000;
constexpr int NC_HELD_MOVES = 10;
constexpr int NC_CYCLE_ELEMENTS = 1000;

// ---- Codes -------------------------------------------------------------------

enum NcMotion { NC_RAPID = 0, NC_LINEAR = 1, NC_ARC_CW = 2, NC_ARC_CCW = 3, NC_POINT_LIST = 132 };
enum NcPlane { NC_PLANE_XY = 17, NC_PLANE_ZX = 18, NC_PLANE_YZ = 19 };
enum NcAlarmCode {
  NC_ALARM_NONE = 0,
  NC_ALARM_IJK_ERROR = 1,           // start and end radius of an arc differ by R-TOLERANCE or more
  NC_ALARM_ZERO_FEED = 2,           // CHECK F0: a moving feed block with feed 0
  NC_ALARM_START_CODE_MISSING = 3,  // the run ended before the start code
  NC_ALARM_INVALID_CHAR = 4,        // code check: a character outside CHECK CHAR
  NC_ALARM_DOUBLE_POINT = 5,        // code check: a second decimal point in one word
  NC_ALARM_REVERSE_ARC = 6,         // a radius offset reverses an arc
  NC_ALARM_COORD_RANGE = 8,         // a coordinate with more integer digits than the controller's word
};
enum CompState {
  COMP_OFF = 0,
  COMP_ACTIVE = 1,
  COMP_CANCEL = 2,
  COMP_LOOKAHEAD = 3,
  COMP_CANCEL_REQUESTED = 4,
  COMP_CANCELLING = 5,
  // PRE READ: G40 was read in a block without plane motion and the last offset
  // element has been served; the next plane move is the cancel move.
  COMP_CANCEL_WAITING = 6,
};
enum NcCycleCode { NC_CYCLE_NONE = 80 };

// ---- NcProgram -----------------------------------------------------------------

struct NcProgram {
  FILE* main_file = nullptr;  // the NC program, open for one run or check pass
  std::string nc_dir;         // folder of the NC program ("" or ending in '/'); sub-program files live here
  std::string nc_path;        // the program the run reads (set by the run controller)
  // The whole program as NUL-separated lines (RUN TYPE MEMORY only).
  std::string text;
  PlatFileTime text_time = 0;  // last-write time of the file the text was built from; 0 forces a reload
  std::string text_path;       // the file the text was built from (another file forces a reload)
  int main_text_bytes = 0;     // bytes of the main program's lines (progress total)
  int sub_in_memory = 0;       // RUN TYPE MEMORY: sub-programs from the program text
  int subprogram_count = 0;
  int sub_o_numbers[NC_MAX_SUBPROGRAMS] = {};
  int sub_offsets[NC_MAX_SUBPROGRAMS] = {};  // offset in text of the O line
  int sub_ends[NC_MAX_SUBPROGRAMS] = {};     // offset in text just past the M99 (or RTS) line
  int sub_lines[NC_MAX_SUBPROGRAMS] = {};    // physical line number of the O line minus 1
  int depth = 0;                             // 0 main program, at most NC_MAX_DEPTH
  // Per level 1..4 (index depth - 1):
  int level_line[NC_MAX_DEPTH] = {};         // line counter of the level
  FILE* level_file[NC_MAX_DEPTH] = {};       // open sub-program file (nullptr for a level in memory)
  int level_in_memory[NC_MAX_DEPTH] = {};
  int level_index[NC_MAX_DEPTH] = {};        // entry of the sub-program tables
  int level_offset[NC_MAX_DEPTH] = {};       // bytes of the sub-program already read
  int level_calls_left[NC_MAX_DEPTH] = {};   // repeats still to run after this pass (M98 L/K)
  char level_name[NC_MAX_DEPTH][NC_LEVEL_NAME_SIZE] = {};
  int sub_start_line = 0;                    // sub_lines of the sub-program last entered in memory
  int line_chars_pending = 0;                // a file piece of 255 characters continues in the next piece
};
extern NcProgram nc_program;

// ---- NcBlockState ----------------------------------------------------------------

struct NcBlockState {
  char block_text[NC_BLOCK_TEXT_SIZE] = {};  // current line, ends in LF
  int block_len = 0;                         // its length as delivered
  int line_no = 0;                           // physical line of the main program (or the reader plug-in's)
  int display_line_no = 0;                   // line shown for the level being read
  int move_line_no = 0;                      // line of the move being executed
  int motion = NC_RAPID;                     // NcMotion, modal
  int last_g = 0;                            // last G code of the block (G50.1 501, G51.1 511)
  int last_m = -1;                           // last M code of the block, -1 none
  int tool_no = 0;                           // tool-change request, 0 none
  int tool_word = 0;                         // the T word's value
  int spindle_speed = 0;                     // S
  int seq_no = 0;                            // N
  int prog_no = 0;                           // O
  int radius_offset_no = 0;                  // D (0..999)
  int length_offset_no = 0;                  // H (0..999)
};
extern NcBlockState nc_block_state;

// ---- NcModalState ----------------------------------------------------------------

struct NcModalState {
  int plane = 17;                 // signed NcPlane (negative: reversed on the machine)
  int plane_axes[3] = {0, 1, 2};  // first, second and normal axis index
  int programmed_plane = 17;      // the plane code as programmed (G17, G18, G19)
  int incremental = 0;            // G91
  double feed = 0;                // feed of the current block (mm/min)
  double programmed_feed = 0;     // modal F value
  int f_code = 0;                 // F-code table index of the last indirect F word
  int spindle_dir = 0;            // +1 M03, -1 M04, 0 M05
  int work_offset_index = 1;      // 1..6 G54..G59, 6 + n G54.1 Pn; OSP: the H of G15
  // The effective offset of that row is the work's placement: work_placement (work/work.h).
  double g92_shift[3] = {};       // accumulated G92 shift (mm)
  // The G52 local offsets per work-offset row live in nc_transform_state.g52_offset.
  double prog_pos[3] = {};        // last programmed absolute value per axis
  int length_offset_sense = 0;    // +1 G43, -1 G44, 0 none
  double length_offset = 0;       // signed tool-length offset (mm)
  int radius_comp_side = 0;       // +1 G41, -1 G42, 0 G40
  double radius_comp_value = 0;   // signed compensation radius (mm)
  double arc_ijk[3] = {};         // I, J, K of the block (HEIDENHAIN: modal circle centre)
  int ijk_given = 0;              // 1 I/J/K read in the block; 2 HEIDENHAIN centre applied
  int arc_form = 0;               // 1 centre by I/J/K, 2 radius by R
  double arc_radius = 0;          // the R word of an arc (mm, signed)
  int arc_direction = 0;          // NcMotion of the last G02/G03 after the plane's sign
  double dwell = 0;               // dwell (s)
  int dwell_in_block = 0;
  int rigid_tap = 0;              // M29 S seen
  double tap_feed = 0, tap_speed = 0;
  int ref_return = 0;             // per block: 1 G28/G30, 2 G29, 3 G27
  int ref_point_index = 0;        // 0 G28, 1 G30, P - 1 after G30 P
  int axis_in_block = 0;          // an axis word (or HEIDENHAIN cycle call) in the block
  int corner_arc = 0;             // G39
};
extern NcModalState nc_modal_state;

// ---- NcAlarm ---------------------------------------------------------------------

struct NcAlarm {
  int code = 0;                 // NcAlarmCode; stays until the interpreter reset
  int char_pos = 0;             // 1-based position of alarms 4, 5 and 8
  char bad_char = 0;            // character of alarm 4
  FILE* alarm_file = nullptr;   // radius-offset alarm list
  int radius_alarm_raised = 0;  // cleared by every parse
};
extern NcAlarm nc_alarm;

// ---- Step results (filled by the block step; the parser writes some) --------------

struct NcStepFlags {
  int end_state = 0;              // 0 running, 1 input ended with moves pending, 2 finished
  int no_move = 0;
  int axis_word_given = 0;
  int program_started = 0;
  int length_cancel_pending = 0;  // 1 shift without a move, 2 the cancel travels with this move
  double length_shift = 0;        // mm
  int machine_coord_move = 0;     // G53 block
  int generated_move = 0;
  int offset_element = 0;         // the step's move is an offset element of the compensation (or a move held after one)
  int check_pass = 0;             // 1 while the whole-program check pass steps (no rapid legs)
};
extern NcStepFlags nc_step_flags;

struct NcMove {
  double start_point[3] = {}, end_point[3] = {};
  double arc_centre[3] = {};
  double arc_start_dir[3] = {}, arc_end_dir[3] = {};
  double arc_start_radius = 0, arc_end_radius = 0;
  double arc_sweep = 0;   // radians, (0, 2 pi]
  double arc_cross = 0;
  double arc_length = 0;
  double helix_lift = 0;
  double arc_normal[3] = {0, 0, 1};
  double move_start[3] = {}, move_end[3] = {}, move_centre[3] = {};
  double arc_axis[3] = {};
  double move_delta[3] = {};
  // The programmed (not offset) end of the block whose offset element was
  // executed last; offset_programmed is 0 once an uncompensated move ran.
  double offset_programmed_end[3] = {};
  int offset_programmed = 0;
  double program_start[3] = {};
  int arc_recalc = 0;
};
extern NcMove nc_move;

struct NcCycleState {
  int cycle_code = NC_CYCLE_NONE;  // 80 none; 73, 74, 76, 81..89
  int cycle_incremental = 0;
  double cycle_r_level = 0;
  double cycle_bottom = 0;
  double cycle_initial_level = 0;
  int return_mode = 1;             // 0 R level, 1 initial level, 2 OSP return level
  int cycle_repeat = 1;
  double cycle_depth_q = 0;
  double osp_return_level = 0;
  int no_cycle_block = 0;
  int defined_cycle = NC_CYCLE_NONE;  // HEIDENHAIN
  double defined_clearance = 0, defined_bottom = 0, defined_peck = 0, defined_dwell = 0,
         defined_feed = 0;
};
extern NcCycleState nc_cycle_state;

struct NcHeldMove {
  int motion = 0;
  double value = 0;
  int line_no = 0;
};
struct NcCycleElement {
  int motion = 0;  // 0 rapid, 1 feed, 2/3 corner arc
  double point[3] = {};
  int line_no = 0;  // the line of the block it belongs to; 0 = the line last read
};
struct NcMoveQueues {
  int rapid_count = 0, rapid_pos = 0;
  double rapid_points[NC_RAPID_LEGS][3] = {};
  int held_count = 0, held_pos = 0;
  NcHeldMove held[NC_HELD_MOVES];
  int cycle_count = 0, cycle_pos = 0;
  NcCycleElement cycle[NC_CYCLE_ELEMENTS];
  // Reference return: stage 0 none, 1 intermediate point served, 2 at the reference point.
  int ref_stage = 0;
  double ref_intermediate[3] = {};
  int ref_intermediate_given[3] = {};
  double ref_g29_point[3] = {};
  int ref_g29_given[3] = {};
};
extern NcMoveQueues nc_move_queues;

// ---- CutterComp --------------------------------------------------------------------

constexpr int NC_CORNER_MOVES = 3;  // moves of one compensation corner

// One moving block as the compensation remembers it (programmed values).
struct NcCompBlock {
  int line_no = 0;
  int motion = NC_LINEAR;  // NcMotion
  double start[3] = {}, end[3] = {}, centre[3] = {};
  double start_dir[3] = {}, end_dir[3] = {};  // unit radius vectors of an arc
  double start_radius = 0, end_radius = 0;
  double sweep = 0, arc_length = 0;
  double feed = 0;
  double arc_normal[3] = {0, 0, 1}, arc_axis[3] = {};  // while a rotation is active
};

// The offset path of one block. Besides the end points, radii, length and
// feed, an arc element keeps its motion, centre, unit radius vectors and sweep
// so that a trimmed element can be executed as it stands.
struct NcCompElement {
  int motion = NC_LINEAR;
  double start[3] = {}, end[3] = {}, centre[3] = {};
  double start_dir[3] = {}, end_dir[3] = {};
  double start_radius = 0, end_radius = 0;
  double sweep = 0, arc_length = 0;
  double feed = 0;
  double programmed_end[3] = {};  // the block's own programmed end
};

// A generated corner move: 1 feed, 2/3 corner arc about the corner centre.
struct NcCornerMove {
  int motion = NC_LINEAR;
  double point[3] = {};
};
struct NcCornerQueue {
  int count = 0, pos = 0;
  NcCornerMove moves[NC_CORNER_MOVES];
  double centre[3] = {};  // the corner's centre (its corner arc turns about it)
};

struct CutterComp {
  int state = COMP_OFF;      // CompState
  int lookahead_blocks = 0;  // PRE READ
  int only_g40 = 1;          // ONLY G40: OFFSET 1, RESET 2
  int check_enabled = 0;     // CHECK RADIUS OFFSET
  int stop_on_alarm = 0;
  int alarm_list = 0;
  int paint_on_alarm = 0;
  int pending_radius_alarm = 0;  // an interference entry belongs to a move still to be served
  // The two most recent moving blocks and their offset elements.
  NcCompBlock previous, current;
  NcCompElement previous_offset, current_offset;
  NcCompElement computed;    // the element nc_offset_block computed last
  int outer_corner = 0;      // result of the corner test
  // Look-ahead buffer (PRE READ set).
  char lookahead_lines[NC_LOOKAHEAD_LINES][NC_BLOCK_TEXT_SIZE] = {};
  int lookahead_line_nos[NC_LOOKAHEAD_LINES] = {};
  int lookahead_count = 0, lookahead_pos = 0;
  int replay = 0;
  int started = 0;           // a plane move has been offset since the last held move
  int held_ready = 0;        // held normal-axis moves may be served
  NcCornerQueue corner_pending, corner_working;
  double corner_centre[3] = {};  // centre of a corner arc (the previous block's programmed end)
  int held_offset_move = 0;  // one polygon corner to serve before the working queue
  double held_offset_point[3] = {};
  int restore_pending = 0;   // the saved offset element is served after the working queue
  NcCompElement restore_element;
  int restore_line_no = 0;
  int startup_waiting = 0;   // G41/G42 read, no plane move yet (the step without PRE READ)
  // Without PRE READ: a block that changes the frame (G92, G68, G69, G50.1,
  // G51.1) ended the search; the pending element was executed in the old
  // frame and the block waits to be parsed in a step of its own
  // (frame_block_waiting), after which the search goes on from where that
  // block left the programmed position (frame_block_stepped).
  int frame_block_waiting = 0;
  int frame_block_stepped = 0;
  int element_executed = 0;  // the current element has been executed already
  double frame_programmed[3] = {};  // the programmed position before that block
  int frame_motion = 0;             // and the modal motion
  int keep_executed_end = 0;  // PRE READ: this step moves nothing (a frame-changing block's own)
  int frame_restart = 0;  // PRE READ: 1 the offset paused for that block, 2 it starts again at the next plane move
  int held_served_line = 0;  // line of the last served held move (0 none yet)
  int alarm_entries = 0;     // interference entries of this run
  double executed_end[3] = {};  // PRE READ: end of the last executed move (nc_move holds the text's block)
  double programmed_end[3] = {};  // PRE READ: programmed end of the last block read
  int programmed_motion = 0;  // PRE READ: motion of the last block read
};
extern CutterComp cutter_comp;

// ---- NcTransformState -----------------------------------------------------------------

struct NcTransformState {
  double g52_offset[NC_WORK_OFFSET_ROWS][3] = {};  // G52 local offset per work-offset row
  int rotation_state = 0;   // 0 none, 1 G68 in this block, 2 active, 3 G69 read
  int rotation_level = 0;   // levels in use, 0..2
  int rotation_r_given = 0; // an R word in the G68 block
  double rotation_angle[2] = {};
  double rotation_centre[2][3] = {};
  int rotation_axes[2][3] = {};
  int rotation_3d[2] = {};  // 0 in the plane; 1, 2, 3 about X, Y, Z
  double rotation_cos[2] = {1, 1}, rotation_sin[2] = {};
  int mirror_active = 0;
  int mirror_axis[3] = {};
  double mirror_centre[3] = {};
  int scale_active = 0;
  double scale_centre[3] = {};
  int scale_uniform = 0;
  double scale_factor = 1.0;
  // A mirror that reverses the executed arc turns the block's motion (and the
  // compensation side) for that move only; the next step restores the
  // programmed values, so that modal arc blocks are parsed as programmed.
  int mirror_turned = 0;
  // Where the programmed point of the last executed offset element lies in
  // the executed frame: a G69 or a mirror line then continues from the
  // programmed point, as without compensation, not from the offset one.
  int programmed_here_valid = 0;
  double programmed_here[3] = {};
};
extern NcTransformState nc_transform_state;

// ---- Notes for the run log ------------------------------------------------------------
// A queue or buffer limit that shortens the programmed path is never an
// overflow: the producer stops and leaves a note here. The run controller
// writes the notes to the run log at the end of the run.

constexpr int NC_RUN_NOTES_MAX = 100;
struct NcRunNotes {
  std::string lines[NC_RUN_NOTES_MAX];
  int count = 0;
  int dropped = 0;  // notes beyond the first NC_RUN_NOTES_MAX
};
extern NcRunNotes nc_run_notes;
void nc_add_run_note(const std::string& text);
void nc_clear_run_notes();

// Whether the blocks parsed since the last interpreter reset held an address
// word, and whether a lower-case letter stood where a word could begin. A
// program that CAM wrote in lower case reads as blocks without words.
struct NcLetterCase {
  int address_seen = 0;
  int lower_case_seen = 0;
};
extern NcLetterCase nc_letter_case;
// The run-log text for a program whose blocks held lower-case letters but no
// address at all (empty when that is not so).
std::string nc_lower_case_note();

// Tool words since the last interpreter reset that name no tool of the tool
// table: the change is dropped and the tool before it cuts on. The first such
// word as the program writes it ("T2") and its line; `in_job` counts every
// one since the program started (never reset), for the job's exit code.
// A move that brings the tip below the top of the work while the current
// tool is still the tool table's starting one and that one is not defined
// counts as well: `word` then names the starting pocket ("T5") and
// `starting` is 1.
struct NcUndefinedTool {
  std::string word;
  int line = 0;
  int in_job = 0;
  int starting = 0;
};
extern NcUndefinedTool nc_undefined_tool;
// "T2 is not defined in the tool table; ..." for the first such word since
// the reset (empty when there was none).
std::string nc_undefined_tool_note();
// Sub-program calls since the last interpreter reset that found nothing to
// enter (an O number that is not indexed, a file that does not open): the
// block goes on in the current level. The first such call's sub-program as
// the call names it ("O1234") and the line that called it; `in_job` counts
// every one since the program started (never reset), for the job's exit code.
struct NcMissingSubprogram {
  std::string name;
  int line = 0;
  int in_job = 0;
};
extern NcMissingSubprogram nc_missing_subprogram;
// "The sub-program O1234 that the block calls was not found; ..." for the
// first such call since the reset (empty when there was none).
std::string nc_missing_subprogram_note();
// Notes the executable move of the step (after nc_transform_block) when it
// is made with an undefined starting tool and may reach the work: the
// program cuts before its first tool change with a tool nobody defined.
void nc_note_move_without_tool();

// ---- Per-block flags of the G and M codes ------------------------------------------

struct NcBlockFlags {
  int g04 = 0;           // G04 in the block
  int g10 = 0;           // G10 data setting (FANUC)
  int g10_type = 0;      // its L
  int g10_number = 0;    // its P
  int g10_number_given = 0;
  int g51 = 0;           // G51 in the block (scaling words)
  int g52 = 0;           // G52 in the block
  int g53 = 0;           // G53: axis words are machine coordinates
  int g92 = 0;           // G92 in the block
  int g92_seen = 0;      // a G92 was processed in this run
  int g71 = 0;           // OSP G71: the Z word is the return level
  int osp_work_request = 0;  // 15 or 16 while the H word is awaited, then applied
  int osp_g16_pending = 0;   // OSP G16: shift positions at the end of the block
  int osp_g16_row = 0;
  int m29 = 0;           // M29 before S
  int m98 = 0;           // M98 before P
  int m198 = 0;          // M198 before P
  int mirror_word = 0;   // 501 G50.1, 511 G51.1 in the block
  int g30_before_p = 0;  // G30 was the last G code before a P word
  int end_point_word = 0;  // an axis word of the block gave its end point
  // G52: the effective offset before and after the block (the step switches between them).
  double g52_saved_offset[3] = {};
  double g52_new_offset[3] = {};
};
extern NcBlockFlags nc_block_flags;

// ---- Links to the tool and machine records ----------------------------------------------
// The parser needs a few facts of the current tool and of the machine definition's
// tool-change form; the run controller fills these in when those records exist.

struct NcToolLink {
  int atc_direct = 0;          // ATC TYPE DIRECT with the form T<n>,<m>
  int atc_offset_digits = 0;   // m: digits of the length offset number in the T word
  double (*tool_diameter)() = nullptr;                  // current tool's diameter (mm)
  double (*tool_length)() = nullptr;                    // current tool's length (mm)
  int (*find_tool_by_name)(const char* name) = nullptr; // tool number, -1 none
};
extern NcToolLink nc_tool_link;

// ---- The reader plug-in's block-input fields ----------------------------------------------

struct NcPluginElement {
  int line = 0;
  int motion = 0;
  double unused[3] = {};
  double end[3] = {};
  double centre[3] = {};
  int plane = 17;
  double feed = 0;
  double pass_through[8] = {};  // storage handed on to the simulation plug-in
  int colour = 0;
  int result = 0;
};
extern NcPluginElement nc_plugin_element;

// ==== nc/program.cpp: line source and program text ====================================

// Loads the NC program (nc_program.nc_path) as NUL-separated text with its
// sub-program index, unless the text in memory is current. 1 when a text is in memory.
int nc_load_program_text();
// Opens the main program for a run or check pass (nc_program.nc_path); 1 on success.
int nc_open_program();
// Closes the main file and every open level file; the nesting returns to the main program.
void nc_close_program();
// Releases the text and the index and resets every level (the controller reader's clean-up).
void nc_free_program_text();
// Delivers the next line into nc_block_state.block_text. 1 a line is there, 0 none this time.
int nc_read_next_line();
// The next line of the program itself (main file or sub-program level), past
// the held line of a paused run and the look-ahead buffer: the lines that
// continue a block that spans several lines. 1 a line is there, 0 none.
int nc_read_program_line();
// One call of the active reader plug-in's path entry into nc_plugin_element.
void nc_plugin_read_block(int* result);
void nc_plugin_read_point(int* result);
// Applies the REPLACE pairs to the line in place (at most NC_LINE_MAX characters kept).
void nc_apply_substitutions(int* length, char* line);
// Replaces line[place .. place + span) by the replacement; the line is at most NC_LINE_MAX long.
void nc_replace_span(char* line, int* length, int place, int span, const char* replacement,
                     int replacement_length);
// The code check; 1 = alarm raised (code, position and character stored in nc_alarm).
int nc_check_line_syntax(const char* line, int* position);
// 1 when the block text is skipped by an optional block-skip switch.
int nc_is_block_skipped();
// Index of the first indexed sub-program with that O number, -1 when none.
int nc_find_subprogram(int o_number);
void nc_enter_memory_subprogram(int o_number);
// A file name from the program text; numbered calls pass the number (file_name empty).
void nc_enter_file_subprogram(const std::string& file_name);
void nc_enter_numbered_file_subprogram(int number);
// Leaves the sub-program level being read, or starts its next pass when its
// call asked for repeats.
void nc_return_from_subprogram();
// Stop test before executing a line: 1 stop.
int nc_is_stop_block(const char* line);
int nc_is_stop_at_current();
// A length in least input increments, half away from zero; beyond the int64
// range it saturates, NaN gives 0.
int64_t nc_round_to_units(double length_mm);

// ==== nc/lookahead.cpp: look-ahead buffer of the compensation ================================
void nc_push_lookahead_line();
void nc_next_lookahead_line();

// ==== nc/read.cpp: word readers ==================================================================

// Index of the first character at or after pos that is a letter, '(' or LF (or the end).
int nc_value_end(int pos, const char* line);
// Integer word at pos; pos moves to the next word (to the end of the line when the word has no value).
void nc_read_int_word(int* pos, const char* line, int* value);
// Skips the comment that starts at pos (past its ')', or to the end of the line).
void nc_skip_comment(int* pos, const char* line);
// Value readers; pos is the first value character.
double nc_read_value_milli(int pos, const char* line);
double nc_read_value_milli_mode(int pos, const char* line);
double nc_read_value_div(int pos, const char* line, int divisor);
// A coordinate word's value in mm. A value whose magnitude reaches 1e8 least
// input increments (100000 mm at 1/1000 mm: more than the word's eight digits)
// raises NC alarm 8 (the first alarm stays) and reads as 0.
double nc_read_coord_value(int* pos, const char* line);
double nc_read_real_word(int* pos, const char* line);
// True when the value text at pos holds a decimal point.
bool nc_value_has_point(int pos, const char* line);
// Number of characters of the value text at pos.
int nc_value_length(int pos, const char* line);
// Skips blanks and tabs after pos; the next position when it holds ch, else -1.
int nc_skip_blanks_expect(int pos, const char* line, char ch);

// ==== nc/parse.cpp: block parser =================================================================
// The F word at pos (pos on the 'F') with the feed-code rules; pos moves past it.
void nc_read_feed_word(int* pos, const char* text);

// Interprets one block text (or, with a reader plug-in active, its element).
void nc_parse_block(const char* text);
// Sets the signed plane and its axis triple for a programmed plane (17, 18, 19).
void nc_select_plane_axes(int programmed_plane);
// The same for nc_modal_state.plane (as the controller reader sets it).
void nc_select_plane_axes();
// Arc geometry of nc_move from start, end and centre (plane axes a, b, n of the modal state).
void nc_compute_arc(int motion, bool check_tolerance);
// Reads and parses lines until a block moves or is an arc, or no line comes.
void nc_read_next_moving_block();

// ==== nc/codes.cpp: G and M codes, offsets, dialect keywords ====================================

// Acts on a G code read at the block position (pos is after the word; it may move on).
void nc_apply_g_code(int code, int* pos, const char* line);
// True when the block text holds a code that changes the frame in which
// positions are executed: G92, and in the FANUC family G68, G69, G50.1 and
// G51.1 (G52 carries its own switch of the work offset).
bool nc_block_changes_frame(const char* text);
// Acts on an M code; returns 1 when the rest of the block is not read.
int nc_apply_m_code(int code, int* pos, const char* line);
// Effective work offset at the start of a run.
void nc_reset_work_offset();
// Selects work-offset row r (G54..G59, G54.1): the machine position stays.
void nc_select_work_offset(int row);
// The effective offset of the current row (row 0 + row + local offset + G92 shift).
void nc_effective_work_offset(double out[3]);
// End-of-block work: G10 flags, OSP G16, G92, G52.
void nc_finish_block_codes();
// Starts or cancels a canned cycle.
void nc_start_cycle(int code);
void nc_cancel_cycle();
// Scales one axis value while scaling is active.
void nc_scale_axis_value(int axis, double* value);

// ==== nc/nc_state.cpp: records and reset ====================================================

// Prepares the parser's records for a run (the block step extends this with its queues).
void nc_reset_interpreter();
// Clears the per-step words before each parse.
void nc_clear_step_words();
// True when the active dialect is OSP / HEIDENHAIN / a FANUC-family one.
bool nc_is_osp();
bool nc_is_heidenhain();
bool nc_is_fanuc_family();
// True when a reader plug-in supplies the program.
bool nc_reader_plugin_active();

// ==== nc/step.cpp: block step and generated-move queues =====================================

// One step: serves the next generated move or reads and interprets the next
// block; the results stay in nc_move, nc_block_state and nc_step_flags.
void nc_step_block();
// The line of the executed move: line_no in the main program, else the level's line.
int nc_current_move_line();
// The parsed block's own move, a reference-return stage or the first element
// of its canned cycle becomes the step's move (the end of a step that read a block).
void nc_serve_parsed_move();
// Step 1 of every step: clears the per-step words and undoes a mirror's turn.
void nc_begin_step();
// Serves the next generated move (rapid leg, held normal-axis move unless the
// look-ahead compensation serves those itself, cycle element, reference
// stage); false when none is pending.
bool nc_serve_generated_move(bool held_moves);
// The parsed block of a step without compensation: its rapid legs, its cycle
// elements or reference stages, or the block's own move.
void nc_serve_uncompensated_block();
// The facts of the step's move that the cutting kernels read: motion, plane,
// feed, lines, the alarm flags and the move's geometry, into cut_move_info.
void nc_fill_cut_move_info();
// After the swept kernel: the move keeps the arc sign the kernel made positive
// in cut_move_info (radii and directions), as the step engine and the later
// blocks read the move that way.
void nc_take_swept_arc_sign();
// Whether the swept kernel cuts the step's move whole (the fast engine's
// rule): a straight move that is not a pure Z move (run_state.pure_z) and
// keeps its Z or is made with a ball; an arc whose plane normal is Z, or any
// arc of a ball, that does not move along the normal. The scribing tool
// always steps: its depth is measured per step from the undo copy. So does a
// RADIUS tool: the sweep's profiles fall from the axis outward, where its
// profile rises from the ring to the recessed centre disc.
bool nc_move_sweepable();

// ==== nc/cycles.cpp: canned cycle expansion ===================================================

// Fills out[0 .. *count) with the elements of one cycle block (axes: the plane's
// first, second and normal axis). At most `capacity` elements are written; 1 when
// the whole cycle fitted, 0 when it was cut short.
int nc_expand_drill_cycle(int code, const double start[3], const double end[3], double bottom, double r_value,
                          double q_value, double dwell, int repeat, int incremental, int return_mode,
                          double initial_level, double osp_return_level, const int axes[3], int* count,
                          NcCycleElement* out, int capacity);

// ==== nc/rapid.cpp: rapid-leg planning ==========================================================

// G00MODE ASYNC2: the per-axis time profile of the last planned rapid (axis
// order X, Y, Z; lengths in mm, times in s).
struct NcRapidProfile {
  double distance[3] = {};       // |end - start|
  double speed[3] = {};          // the machine's RAPID / 60 (mm/s)
  double acceleration[3] = {};   // the machine's RAPID ACCELERATION * 1000 (mm/s^2)
  double accel_time[3] = {};     // time to reach the speed, or half the time of a triangular profile
  double cruise_length[3] = {};  // distance - speed^2 / acceleration (not positive: triangular)
  double decel_start[3] = {};    // time at which deceleration starts
  double accel_length[3] = {};   // distance covered while accelerating
  double total_time[3] = {};     // time of the axis' whole move
  double step_time = 0;          // total time of the slowest axis / leg_count
  int leg_count = 0;
  int slowest_axis = 0;          // the axis with the longest total time (the first of equal ones)
  int planned = 0;               // 1 once a profile has been planned
  double start[3] = {}, end[3] = {};
};
extern NcRapidProfile nc_rapid_profile;


// Replaces a straight rapid by legs when the machine moves its axes
// independently; *count stays 0 when the move stays straight.
void nc_plan_rapid_legs(int g00_mode, const double start[3], const double end[3], int* count,
                        double legs[][3]);
// G00MODE ASYNC2: the position after leg i of n equal time steps.
void nc_axis_position_at_step(int n, int i, double point[3]);

// ==== nc/comp.cpp: cutter radius compensation entry points ========================================

// The whole step when PRE READ is set.
void nc_step_block_lookahead();
// 1 while the look-ahead compensation still has moves to execute (compensation
// on, corner moves or a restore waiting): a program end waits for them.
int nc_lookahead_holds_moves();
// The compensation branches of the block step (state not OFF before the parse).
void nc_comp_step_block();
// The step's move is a G92 (preset) or G68 block's own, which executes
// nothing; an offset element of the compensation served in such a step is a
// move like any other and runs.
bool nc_step_is_g92_block();
bool nc_step_is_g68_block();
// Without PRE READ: the cancel element is computed and is this step's move
// (no line is read for it).
bool nc_comp_cancel_move_due();
// Without PRE READ: a start code read while a cancel waits after a frame
// change; true when it was taken (the cancel move is the step's move).
bool nc_comp_cancel_at_start_code();
// A preset moved the programmed positions by -d (by -executed_d in the
// executed frame, which a rotation or mirror image turns): the
// compensation's stored positions (its blocks, elements and the executed
// end) follow.
void nc_comp_rename_positions(const double d[3], const double executed_d[3]);
// Start-up after the block that switched compensation on.
void nc_comp_start_up();
// The offset element of the block in nc_move (mode 0 start-up, 1 normal, 2 cancel).
void nc_offset_block(int mode);
void nc_save_block_state_b();
// The run controller's tests: skip the stop test / do not execute the step's move.
int nc_is_lookahead_busy();
int nc_is_move_deferred();
// End of a run or of a check pass: clears the raised radius alarm and closes
// the alarm list "alarm.txt", which the desktop then opens when the list is
// to be shown ([ALARM] LIST 2) and the run is not automatic. 0 when the list
// could not be written (the earlier "alarm.txt" stays as it was).
int nc_close_alarm_report();

// ==== nc/transform.cpp: rotation, mirror and scaling of the executable move =========================

// The step's programmed move into the executable move (move_start, move_end,
// move_centre, arc_axis).
void nc_transform_block();
// Scales a rotation centre ordered by the axis triple: the first two values scaled, the third copied.
void nc_scale_point(const int axes[3], const double centre[3], double out[3]);
// about_origin: rotate about the origin, then shift by the centre (used when
// level 0 is a rotation about an axis); otherwise rotate about the centre.
void nc_rotate_point(double point[3], const int axes[3], double c, double s, const double centre[3],
                     int about_origin);
void nc_rotate_vector(double v[3], const int axes[3], double c, double s);
// 1 when exactly one of the active plane's two axes is mirrored.
int nc_mirror_reverses_arc();
// Rotation (levels from the last to the first) and mirror of points of a point-list block or the view.
void nc_transform_point(double point[3]);
void nc_transform_point_list(double (*points)[3], int count);

// ==== nc/time_model.cpp: machining-time model ========================================================
// Rapid moves are timed one by one; feed moves are merged into runs of equal
// feed whose corners stay within the controller's SMOOTH ANGLE, each run timed
// as one accelerate-cruise-decelerate profile. Times in s, lengths in mm,
// feeds in mm/min; a feed at or above [Define] RAPID FEEDRATE counts as rapid.

constexpr int NC_TOOL_ENTRIES = 200;  // per-tool entries of MachiningTotals

struct MachiningTotals {
  double time_runs = 0;           // all feed runs and dwells in feed blocks
  double time_rapid_moves = 0;    // G00 moves, tool changes and dwells in G00 blocks
  double time_feed = 0;           // feed runs below the rapid threshold and feed-block dwells
  double time_rapid = 0;          // G00 moves, tool changes, G00-block dwells and rapid-feed runs
  double length_rapid_moves = 0;  // G00 moves
  double length_runs = 0;         // all feed runs
  double length_feed = 0;         // feed runs below the threshold
  double length_rapid = 0;        // G00 moves and feed runs at or above the threshold
  int tool_count = 1;             // per-tool entries in use, at least 1
  int tool_sequence[NC_TOOL_ENTRIES] = {};    // tool number of each entry
  double tool_length[NC_TOOL_ENTRIES] = {};   // G00 and feed-run length per entry
  double tool_feed_length[NC_TOOL_ENTRIES] = {};  // feed-run length below the threshold per entry
  double tool_time[NC_TOOL_ENTRIES] = {};     // all time per entry except tool changes
  int last_line = 0;              // line_no at the end of the pass
};
extern MachiningTotals machining_totals;

// The feed run being merged, and the per-tool entry that times go to.
struct NcTimeRun {
  int motion = 0;            // motion of the run's last move
  int move_count = 0;        // 0: no run pending
  double feed = 0;           // mm/min
  double start_speed = 0;    // mm/min
  double length = 0;         // mm
  double end_dir[3] = {};    // end direction of the last move
  double start[3] = {}, end[3] = {};  // the run's start and current end point
  double peak_dir[3] = {};   // largest |direction component| per axis over the run (feed limits)
  int tool_entry = 0;        // entry of MachiningTotals that times and lengths go to
  int entries_full_noted = 0;  // the run note about a full per-tool table was written
};
extern NcTimeRun nc_time_run;

// Time (s) of a profile over length L (mm) from start speed vs up to vm and
// down to ve (mm/s) with acceleration g in units of 9800 mm/s^2. A speed of 0
// (or below, or not a number) counts as 10 mm/s; an acceleration of 0 or below
// counts as instant; a length of 0 or below takes no time.
double nc_trapezoid_time(double length, double start_speed, double max_speed, double end_speed,
                         double acceleration);
// Times one run (feeds in mm/min) with the pending run's geometry (nc_time_run) and adds it to the totals and the tool entry.
// A single G01 is timed along its dominant axis; the speeds never exceed the
// machine's MAXIMUM FEEDRATE of the axes the run moves.
void nc_add_run_time(int motion, double length, double start_speed, double feed, double end_speed);
// Adds one feed move of the current block (nc_move.move_start .. move_end).
void nc_accumulate_feed_move(double length, const double start_dir[3], const double end_dir[3]);
// Closes the pending run with end speed 0.
void nc_flush_time_run();
void nc_reset_time_run();
// Zeroes every total and starts the one per-tool entry with `tool`.
void nc_reset_machining_totals(int tool);
// The feed of the current block: the F value, or with rigid tapping in a
// tapping cycle (G74, G84) the tap speed times the tap feed.
double nc_block_feed();
// Times a rapid move from start to end; a zero-length rapid adds nothing.
void nc_add_rapid_time(const double start[3], const double end[3]);
// A dwell of `seconds`: closes the pending run; to the rapid times in a G00
// block, else to the feed times; and to the tool entry.
void nc_add_dwell_time(double seconds, int rapid_block);
// A dwell inside a drilling cycle's feed: to the feed times and the tool entry
// without closing the run.
void nc_add_cycle_dwell_time(double seconds);
// A tool change to `tool`: the machine's TOOL CHANGE TIME to the rapid times;
// a new per-tool entry when the current one has time.
void nc_add_tool_change(int tool);

// ==== nc/check.cpp: whole-program check pass ================================================

enum NcCheckMode {
  NC_CHECK_NONE = 0,      // a simulation run
  NC_CHECK_DATA = 1,      // all statistics ("Check Data")
  NC_CHECK_MIN_MAX = 2,   // the cutting-move extents only ("Check Min-Max")
};
extern int nc_check_mode;  // NcCheckMode, set by the shell before nc_check_program

constexpr int NC_USED_CODES = 200;   // G and M codes 0..199
constexpr double NC_EXTENT_RESET = 9999999.0;

// What the cutting report needs from the whole program. The T numbers used
// are marked in tool_table.used (one entry per pocket 0..MAX MAGAZINE).
struct CheckStatistics {
  double min_all[3] = {NC_EXTENT_RESET, NC_EXTENT_RESET, NC_EXTENT_RESET};  // machine coordinates, tool tip
  double max_all[3] = {-NC_EXTENT_RESET, -NC_EXTENT_RESET, -NC_EXTENT_RESET};
  double min_cut[3] = {NC_EXTENT_RESET, NC_EXTENT_RESET, NC_EXTENT_RESET};  // moves with a cutting feed
  double max_cut[3] = {-NC_EXTENT_RESET, -NC_EXTENT_RESET, -NC_EXTENT_RESET};
  // The start points of those moves (machine coordinates, tool tip): with the
  // cutting extents they bound the material that a fitted work must hold.
  double min_cut_start[3] = {NC_EXTENT_RESET, NC_EXTENT_RESET, NC_EXTENT_RESET};
  double max_cut_start[3] = {-NC_EXTENT_RESET, -NC_EXTENT_RESET, -NC_EXTENT_RESET};
  double max_feed = -NC_EXTENT_RESET;      // largest positive feed (mm/min)
  double max_cut_feed = -NC_EXTENT_RESET;  // largest feed below the rapid threshold
  double min_feed = NC_EXTENT_RESET;       // smallest positive feed
  double max_spindle = -NC_EXTENT_RESET;   // largest S
  uint8_t g_used[NC_USED_CODES] = {};
  uint8_t m_used[NC_USED_CODES] = {};
  uint8_t d_used[NC_OFFSET_ENTRIES] = {};
  uint8_t h_used[NC_OFFSET_ENTRIES] = {};
};
extern CheckStatistics check_statistics;

// Runs the whole program (nc_program.nc_path) through the block step and the
// transform without cutting and gathers CheckStatistics and MachiningTotals by
// nc_check_mode. `window` owns the progress display. An alarm that stopped the
// pass stays in nc_alarm (a program without its start code ends with alarm 3).
// 1 when the pass read the program to its end without an alarm, else 0.
int nc_check_program(PlatWindow window);
// Marks the G and M codes (0..199) of a block text as used while the check
// mode is not NONE; comments are skipped.
void nc_mark_block_codes(const char* text);

// ==== nc/nurbs.cpp: point-list (rational B-spline) curves ===========================================
// A G06.2 or G132 block gives a rational B-spline as weighted control points,
// one a line, followed by the rest of its knot vector. The arrays live from
// the first point-list block of a run or check pass to its end.

constexpr int NC_NURBS_POINTS = 1000;   // control points (and weights) a block can hold
constexpr int NC_NURBS_KNOTS = 1010;    // knots a block can hold
constexpr int NC_NURBS_MAX_ORDER = 10;  // count + order knots must fit, and the basis has order values

struct NcPointList {
  double* x = nullptr;  // control points, NC_NURBS_POINTS each
  double* y = nullptr;
  double* z = nullptr;
  double* weight = nullptr;
  double* knot = nullptr;  // NC_NURBS_KNOTS
  int32_t count = 0;       // control points
  int32_t knot_count = 0;  // count + order
  int32_t order = 4;       // P word
  int32_t allocated = 0;   // 1 while the arrays exist
  char knot_letter = 'K';  // 'K' for G06.2, 'Q' for G132
};
extern NcPointList nc_point_list;

// Allocates the arrays unless they exist (1 when they do afterwards).
int nc_alloc_nurbs();
void nc_free_nurbs();
// Reads a point-list block: the first line from pos of text (the position after
// the G code), the others through the line source. knot_letter 'K' or 'Q'.
// Leaves motion 132 and the last control point as the end point; 1 when at
// least the first line was read.
int nc_parse_point_list_block(int pos, const char* text, char knot_letter);
// The k non-zero basis functions of span i at u (Cox-de Boor); they belong to
// control points i - k + 1 .. i. A knot difference of 0 makes its term 0. An
// order or span outside the knot vector gives all zeros and 0, else 1.
int nc_eval_bspline_basis(int order, int point_count, const double* knots, int span, double u, double* basis);
// The curve point of span i at u: the weighted combination of the span's
// control points. Weights that sum to 0 there fall back to the unweighted
// combination (0 returned), so the point is always finite for finite input.
int nc_eval_nurbs_point(int span, double u, double out[3]);
// 1 when span i lies inside the curve's spans and its knots increase.
int nc_nurbs_span_used(int span);
// Length of one knot span as 10 chords; 0 for an empty or outside span.
double nc_measure_nurbs_span(int span);
// Total length of the spans order - 1 .. knot_count - order - 1 whose knots increase.
double nc_measure_nurbs_length();
// Steps of a span of the given length for a step length: trunc(length / step) + 1, capped.
int nc_nurbs_span_steps(double span_length, double step);
// Parameter of step k of m on span i (exactly the span's end at k = m).
double nc_nurbs_span_parameter(int span, int k, int m);
// Walks the curve of the current block for the run controller: every step's
// curve point becomes nc_move.end_point (the previous point its start_point)
// and goes through nc_transform_block, then step(context, last) is called, last
// being 1 for the final step of the final span. A non-zero answer ends the
// walk and is returned; 0 when the walk ran to its end.
int nc_step_nurbs_curve(double move_step, int (*step)(void* context, int last), void* context);
