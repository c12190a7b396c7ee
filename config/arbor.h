// Holders (arbors): the segment stack above a tool, its three line syntaxes
// (ARBOR, ARBOR2, ARBOR3) shared by the tool table and the arbor files (.ATL),
// and the arbor-file reader.
#pragma once

#include <string>

// Which syntax filled an ArborRecord.
enum ArborKind {
  ARBOR_KIND_PLAIN = 0,    // ARBOR d0, L0, d1, L1, ...; a zero diameter ends the list
  ARBOR_KIND_GAPS = 1,     // ARBOR2: zero diameters allowed between segments
  ARBOR_KIND_TAPERED = 2,  // ARBOR3 d0, L0, t0, d1, ...: segments that may taper
};

constexpr int ARBOR_MAX_SEGMENTS = 10;

struct ArborRecord {
  int defined = 0;  // 1 when an arbor line or file filled the record
  int kind = 0;     // ArborKind
  int count = 0;    // segments, at most 10
  float diameter[ARBOR_MAX_SEGMENTS + 1] = {};  // d[0..10]; ARBOR3 uses d[0..count]
  float length[ARBOR_MAX_SEGMENTS] = {};        // segment lengths from the holder's bottom up
  int taper[ARBOR_MAX_SEGMENTS] = {};           // ARBOR3: non-zero = segment tapers d[i] -> d[i+1]
};

// Parses the segment values of one arbor line into rec. pos is the position just
// behind the keyword and one separator character; kind is the ArborKind of the
// keyword. Sets defined and kind. Returns the position where parsing ended.
int cfg_parse_arbor_segments(const char* line, int pos, int kind, ArborRecord* rec);

// Parses an arbor line whose keyword (ARBOR3, ARBOR2 or ARBOR, tested in that
// order) stands at pos. Returns the position where parsing ended, or -1 when
// none of the keywords is there (rec untouched).
int cfg_parse_arbor_line(const char* line, int pos, ArborRecord* rec);

// Why an arbor line whose values start at pos (just behind its keyword) and
// that was parsed into rec gives no holder to check, or empty when it does:
// a value that is no size (a word, an empty place in the list, no finite
// number, below 0), or no segment of some diameter and length.
std::string cfg_arbor_line_problem(const char* line, int pos, const ArborRecord& rec);

// A line of a definition file as the read's messages show it: without its
// line end, at most 40 bytes, bytes outside printable ASCII as '?' (a file
// of another kind may hold anything).
std::string cfg_shown_definition_text(const char* text);

// Reads an arbor file into rec. A name without a folder is taken from the tool
// table's folder; *name receives the full path. The global arbor
// (tool_table.global_arbor) also records the time and state of
// definition_files.atl. Returns 1 when the file gives a holder to check; 0
// when it cannot be opened; -1 when it was read and defines none (no arbor
// line, or one whose values are no sizes or give no segment). The record
// then stays reset. The lines it skips before its arbor line (no comment,
// not blank) and an arbor line that gives no holder are added to
// tool_table.read_problems ("bt40.atl(3) - ...").
int cfg_read_atl(std::string* name, ArborRecord* rec);
