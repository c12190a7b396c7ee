// The tool table (.TTL): ToolTable with its per-tool records, allocation,
// release and the reader, and the derived values of the tool shapes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/arbor.h"

// Shape classes (ToolRecord.kind).
enum ToolKind {
  TOOL_GENERAL = 0,    // general profile: a CUTTER line that fits no simpler class
  TOOL_BALL = 1,
  TOOL_FLAT = 2,
  TOOL_BULL = 3,       // bull-nose: flat bottom with a corner radius
  TOOL_TAPERBALL = 4,  // ball tip on a tapered flank
  TOOL_VERTICAL = 5,   // cuts only with a ring of width W at its bottom
  TOOL_OVAL = 6,       // elliptic bottom (OVAL, OVALR)
  TOOL_T_THROW = 7,    // plug-in exchange code only; stored as ball, flat or bull-nose
  TOOL_RADIUS = 9,     // radius mill
  TOOL_KEGAKI = 99,    // scribing tool
};

// Length-record kinds (ToolLengthRecord.kind). The A variants come only from
// plug-ins; the file's LENGTH2A and LENGTH3A lines store 2 and 3.
enum ToolLengthKind {
  TOOL_LENGTH_NONE = 0,
  TOOL_LENGTH1 = 1,
  TOOL_LENGTH2 = 2,
  TOOL_LENGTH3 = 3,
  TOOL_LENGTH2A = 12,
  TOOL_LENGTH3A = 13,
};

// Load-limit kinds (ToolLimitRecord.kind).
enum ToolLimitKind {
  TOOL_LIMIT_NONE = 0,
  TOOL_LIMIT = 1,
  TOOL_LIMIT_P = 11,
  TOOL_LIMITS = 2,
  TOOL_LIMITS_P = 12,
};

// Feed-table directions (ToolFeedTable index k).
enum ToolFeedDirection { FEED_DIR_ANY = 0, FEED_DIR_VERTICAL = 1, FEED_DIR_UP = 2, FEED_DIR_DOWN = 3 };

constexpr int TTL_DEFAULT_MAGAZINE = 200;
constexpr int TTL_MAX_MAGAZINE = 9999;   // larger settings are taken as this
constexpr int TTL_SHOWN_POCKETS = 11;    // the tool display always shows this many pockets
constexpr int TTL_FEED_STEPS = 19;       // (threshold, feed) pairs per feed row
// The largest size (mm, or degrees for an angle) a tool may have: the span of
// the largest work a model file holds (-1e6 to 1e6 mm). A larger size, as a
// size that is no finite number, leaves the tool undefined.
constexpr double TTL_MAX_SIZE = 2e6;

// Cutting shape of one tool (mm, degrees).
struct ToolRecord {
  int defined = 0;  // 1 once a MAGAZINE line named the pocket
  int kind = 0;     // ToolKind
  float diameter = 0;           // D
  float corner_radius = 0;      // c; negative for a concave corner (general profile)
  float corner_e = 0;           // e: corner centre's radial distance; OVAL: horizontal semi-axis; RADIUS: derived value
  float corner_f = 0;           // f: corner centre's height; OVAL: vertical semi-axis
  float bottom_angle = 0;       // A
  float tip_flat_diameter = 0;  // J
  float side_angle = 0;         // S
  float upper_diameter = 0;     // U
  float tip_width = 0;          // W (VERTICAL)
  float effective_length = 0;   // L
  float t_throw[3] = {};        // second to fourth T-Throw values of a plug-in tool (the file never sets them)
  std::optional<std::string> name;  // the quoted tool name, or none
};

// Lengths below the holder.
struct ToolLengthRecord {
  int kind = 0;  // ToolLengthKind
  float stick_out = 0;
  float neck_length = 0;   // height above the tip where the neck begins
  float taper_length = 0;
  float a_angle = 0;       // LENGTH3 taper angle
  float b_angle = 0;       // LENGTH3 neck angle
  float shank_diameter = 0;
};

// Feed rows of the optimised NC output, by cut direction.
struct ToolFeedTable {
  int present[4] = {};                        // an OPT-F line for direction k was read
  int count[4] = {};                          // complete (threshold, feed) pairs
  float feed[4][TTL_FEED_STEPS + 1] = {};     // [k][0] base feed, [k][j] the feed from threshold j on
  float threshold[4][TTL_FEED_STEPS] = {};    // [k][j-1] the j-th threshold (a cutting load)
};

// Load limits; a value written with "%" is stored as an area.
struct ToolLimitRecord {
  int kind = 0;  // ToolLimitKind
  float value[4] = {};
};

// Per-tool arrays indexed by magazine number (0 = the temporary tool of a
// plug-in). They hold at least TTL_SHOWN_POCKETS + 1 entries even when count is
// smaller, so every pocket the tool display shows is inside them.
struct ToolTable {
  int count = TTL_DEFAULT_MAGAZINE;  // [Define] MAX MAGAZINE: the largest valid magazine number
  std::vector<uint8_t> used;         // 1 = used by the NC program (written by the check pass)
  std::vector<ToolRecord> tool;
  std::vector<ToolLengthRecord> length;
  std::vector<ArborRecord> arbor;
  std::vector<ToolFeedTable> feed;
  std::vector<ToolLimitRecord> limit;
  std::vector<float> shift;  // length offset (SHIFT, adjusted by the base point)
  std::vector<int> pen;      // pen 0..7: the colour of what the tool cuts
  int highest = TTL_SHOWN_POCKETS;  // the largest magazine number read, at least 11
  ArborRecord global_arbor;         // the holder given before the first MAGAZINE line
  int file_initial_tool = 1;        // the file's I line (0..count), else 1: the tool made current after a read

  // What the last read could not take as written, as lines for the run log
  // ("atc.ttl(12) - ..."): arbor files that the table names and that could
  // not be read, and those that were read and define no holder (the tools
  // keep no holder either way), and the other lines (a MAGAZINE number
  // outside the magazine, which ends the reading; a tool whose sizes are no
  // sizes or no possible shape, which is left undefined; a table without any
  // tool; the lines of an arbor file that its read skips or cannot use).
  std::vector<std::string> unread_arbor_files;
  std::vector<std::string> unusable_arbor_files;
  std::vector<std::string> read_problems;
  int unread_arbors_told = 0;  // the window has shown its notice of this read's unread or unusable arbor files

  // Interim inputs of the reader until their owners land; the settings reader
  // and the command line set them.
  int initial_tool = 0;               // tool named on the command line (-T file,n); 0 none
};
extern ToolTable tool_table;

// Allocates the per-tool arrays for count + 1 tools, zeroed. count below 1 is
// taken as 1, above TTL_MAX_MAGAZINE as that.
void cfg_alloc_tool_table();
// Releases every tool's name and the arrays.
void cfg_free_tool_table();
// Reads DefinitionFiles.ttl.path into the table and records the file's initial
// tool; the state of definition_files.ttl (LOADED or MISSING) tells the result.
// Making a tool current from it is the work layer's cut_apply_tool_table().
void cfg_read_ttl();

// 1 when pocket t holds a tool of the last read (0 is the temporary tool,
// never counted here).
int cfg_tool_defined(int t);

// Keeps the upper flank diameter U between the diameter where the corner arc
// meets the flank and the flank's diameter at height L.
void cfg_clamp_taper_extent(float d, float c, float a, float s, float l, float* u);
// The derived value of a RADIUS tool.
double cfg_radius_tool_offset(double d, double c, double f);
// v percent of the area of a circle of diameter d: v := d*d*v*pi/400.
void cfg_scale_percent_area(float* v, float d);
// 1 when a '%' occurs in the text before its first ',' (0 without a ',').
int cfg_has_percent_value(const char* text);

// The tool's own name, else the display name of its kind; the "no tool" text
// for an undefined record. Japanese or English by app_state.english_ui.
void cfg_format_tool_name(ToolRecord tool, std::string* out);
