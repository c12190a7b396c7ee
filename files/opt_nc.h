// The run's side outputs: the optimised NC program and the cutting data
// (OptWriter), the limit log (LimitLog), the paint-stroke NC program and PNG
// pictures of drawing surfaces.
//
// Every output is written through a PlatAtomicFile: the bytes go to a temporary
// file that replaces the named file only when the output is complete, so an
// output that failed (a folder that cannot be written, a full disk) leaves no
// half-written file behind and the closing call reports the failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/surface.h"

// ---- Optimised NC program and cutting data -------------------------------------------

// Move kinds handed in by the run controller.
enum OptMoveKind { OPT_MOVE_AIR = 0, OPT_MOVE_CUT = 1 };

constexpr int OPT_TITLE_MAX = 64;  // characters of the NC file's title used in automatic names
constexpr uint8_t CUTDATA_NO_CLASS = 255;

// One record of the binary cutting data (the fields in file order).
struct CutDataRecord {
  int16_t tool = 0;     // current tool number
  int32_t line = 0;     // NC line of the move
  uint8_t motion = 0;   // NcMotion (92 in the start record)
  float x = 0, y = 0, z = 0;  // control point (mm)
  int32_t f = 0;        // programmed feed, truncated
  uint8_t cut_class = CUTDATA_NO_CLASS;  // CutDirection of the step, 255 none
  float value = 0;      // load measure (or torque value)
  int32_t out_f = 0;    // output feed
};

// A cutting-data record of the NC block that the optimised program holds:
// the text record up to its output feed (text mode), or the binary record.
struct HeldCutRecord {
  CutDataRecord record;
  std::string text;  // text mode: the line before the output feed ("" binary)
  int feed_last = 0;  // text mode: the line ends with the output feed
  int keep = 0;       // the move stays a feed move of the optimised program
};

struct OptWriter {
  PlatAtomicFile optnc_file, cutdata_file;
  std::string optnc_path, cutdata_path;
  int optnc_on = 0, cutdata_on = 0;    // the output was asked for at the open
  int cutdata_binary = 0;              // the cutting data is the binary stream
  int64_t last_x = 0, last_y = 0, last_z = 0;  // last X, Y, Z words, units of 1/u mm
  int last_motion = -1;
  int last_kind = -1, last_keep = -1, last_block = -1;
  int last_f = -1;
  int last_plane = 17;
  int pending_keep = -1;  // -1 no run, 0 escape run, 1 kept run
  int pending_kind = -1, pending_motion = -1, pending_f = 0, pending_plane = 17, pending_block = 0;
  double run_start[3] = {}, run_end[3] = {};
  double arc_centre[3] = {};
  double measured_value = 0;
  // The written text of the current NC block is held until the block ends:
  // its F words (marked in the text, their feeds in block_feeds) then stay
  // within the feed that the tool's removal-rate limit (LIMITS) allows for the
  // block's largest load and the smallest limit of the cut directions its
  // steps took. An F word equal to the one in effect is left out then.
  std::string block_text;
  std::vector<int> block_feeds;
  int block_line = -1;        // NC line of the held block (-1 none)
  double block_load = 0;      // largest load of its steps under a limit
  float block_limit = 0;      // smallest limit of those steps (0 none)
  int written_f = -1;         // the F word in effect in the file (-1 none)
  // While the optimised program holds a block, the cutting-data records of
  // its moves wait with it: each record's output feed is then the feed its
  // move gets in the written block, the removal-rate limit included.
  std::vector<HeldCutRecord> held_records;
  int output_keep = 1;        // keep flag of the current move
  int output_f = 0;
  double escape_tolerance = 0;
  int first_record = 1;
  CutDataRecord previous, current;
};
extern OptWriter opt_writer;

// The highest tool-tip contact height (model Z, mm) along the straight move
// p1 -> p2 (program coordinates); filled in by the cutting engine's height
// queries. While null the writer takes the work's top.
extern double (*out_max_contact_height_hook)(const double p1[3], const double p2[3]);
// The hook's own answer, from the cutting engine's height query over the
// current heights and tool; the higher end's tip height when the tool meets
// no material along the move.
double out_max_contact_height_in_program(const double p1[3], const double p2[3]);

// File names: "OPTNC.NC" / "CUTDATA.TXT" / "CUTDATA.BIN", or the NC file's
// title with its suffix replaced, joined to the output folder.
std::string out_make_optnc_name();
std::string out_make_cutdata_name();
// Opens the switched-on outputs at the start of a run: 1 when every output
// asked for is open, 0 when one could not be opened (that output stays absent).
int out_open_optimizer_files();
void out_reset_optimizer();
// A G92 block that presets the position to p (program coordinates, mm).
void out_write_g92_preset(const double p[3]);
// One simulated move (or step of a move): kind OptMoveKind, index 1 for the
// first part of an NC block. Reads the interpreter's move, the run state's
// control point and load, and the step's cut direction.
void out_add_optimizer_move(int kind, int index);
// Before a tool change (and a block with M, S or T words).
void out_flush_and_reset_optimizer();
// At the end of the run: 1 when every output that was asked for is complete.
int out_close_optimizer_files();
// A run that stopped before the end of its program: the optimised program,
// which would look finished, is dropped (an earlier file of its name stays as
// it was); the cutting data, a record of the moves simulated, goes on to
// out_close_optimizer_files with the records up to the stop.
void out_discard_optimised_program();
// The text of the NC block that the writer holds until the block ends, as
// it would be written now.
std::string out_held_optnc_text();
// Text the run controller writes itself (tool-change lines); dropped while the
// output is absent.
void out_write_optnc_text(const std::string& text);
// Text (or bytes) into the cutting data after the records held so far.
void out_write_cutdata_text(const std::string& text);
// Bytes into the cutting data as they come, records held or not.
void out_write_cutdata_bytes(const std::string& bytes);

// Helpers, exposed for the tests.
// "X12.3" or "X12300": one address word of a value in units.
std::string out_format_address_word(char letter, int64_t value);
void out_write_address_word(char letter, int64_t value);
// Words of run_end whose units value changed; 1 when a word was written.
int out_write_changed_xyz(int x, int y, int z);
void out_write_arc_centre();
void out_flush_optimizer_run(int final_flush);
// The feed for the step's cut class from the current tool's feed table.
int out_lookup_class_feed();
// The largest whole feed at which the current tool's removal-rate limit
// (LIMITS, LIMITS P) for a cut of this direction holds at this load (mm^2):
// feed x load / 60 <= limit. -1 when nothing bounds it (no such limit, no
// load).
int out_limit_allowed_feed(double load, int direction);
int out_select_output_feed(int keep);
void out_write_cutdata_record(int kind, int index);
// Writes the held cutting-data records, each kept move's output feed lowered
// to allowed (the feed the block's limit allows; -1 none).
void out_release_cutdata_records(int allowed);
// The name built from an NC path: title (at most 64 characters) with everything
// after its first '.' replaced by the suffix, or '.' and the suffix appended.
std::string out_name_from_nc_path(const std::string& nc_path, const std::string& suffix);

// ---- Limit log ----------------------------------------------------------------------

constexpr const char* LIMIT_LOG_P_NAME = "limitp.txt";
constexpr const char* LIMIT_LOG_SP_NAME = "limitsp.txt";

// Each kind of limit with P has its own log: LIMIT P (11) "limitp.txt",
// LIMITS P (12) "limitsp.txt". Index 0 and 1 of the arrays below.
struct LimitLog {
  PlatAtomicFile file[2];  // open while a run logs limit lines of that kind
  int lines[2] = {};       // limit lines written to each since it was opened
  int mode = 0;            // 0 never opened, else 1 or 2: the log opened last; kept after closing
};
extern LimitLog limit_log;

// The log of a tool's limit kind: 0 LIMIT P, 1 LIMITS P, -1 none.
int out_limit_log_index(int tool);
constexpr const char* out_limit_log_name(int index) { return index == 1 ? LIMIT_LOG_SP_NAME : LIMIT_LOG_P_NAME; }
// Opens the log of a tool whose limit kind is LIMIT P or LIMITS P, unless it
// is open already (its lines stay) or failed in this run (a fresh file would
// replace the lines already lost); any other tool opens nothing. 1 when the
// tool's log is open afterwards.
int out_open_limit_log(int tool);
// Whether a log (either when index is -1) is open.
inline bool out_limit_log_open(int index = -1) {
  if (index < 0) return plat_atomic_is_open(limit_log.file[0]) || plat_atomic_is_open(limit_log.file[1]);
  return index < 2 && plat_atomic_is_open(limit_log.file[index]);
}
// "T%02d\n" into the log of a tool whose limit kind is LIMIT P or LIMITS P.
void out_write_limit_tool(int tool);
// One exceeded limit of the tool: NC line, control point, compared value, cut
// direction, into the tool's log.
void out_write_limit_line(int tool, int line, const double point[3], double value, int direction);
// Closes one log: 1 when it was complete and is in place, 0 when it failed,
// -1 when it was not open.
int out_close_limit_log_file(int index);
// Closes both logs: 0 when one failed, else 1 when one was closed, -1 when
// none was open.
int out_close_limit_log();

// ---- Paint-stroke NC program ------------------------------------------------------------

// Writes the PointList as an NC program to AppState.stroke_export_path:
// 1 written, 0 failed (no file left), -1 nothing to write (no points, no file).
int out_export_paint_strokes_nc();
// The program text itself.
std::string out_format_paint_strokes_nc();

// ---- PNG pictures -----------------------------------------------------------------------

// Writes height rows of width * 3 bytes (R, G, B, top row first) as an 8-bit
// RGB PNG file: 1 on success, 0 when the size is empty or the write failed (an
// earlier file at the path stays as it was).
int out_write_png(const std::string& path, const uint8_t* const* rows, int width, int height);
// The width x height rectangle of the surface whose top-left corner is (left,
// top) as a PNG file; pixels outside the surface come out black. 1 or 0.
int out_capture_window_png(const std::string& path, const PlatSurface& surface, int left, int top, int width,
                           int height);
