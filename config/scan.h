// The scanning toolkit that every definition-file reader shares, the record of
// the four watched definition files, and the lookup of a definition file.
//
// Positions are byte indexes into a line buffer as cfg_read_line delivers it.
// The number characters are "1234567890-.\n".
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/files.h"

// ---- Line buffers ------------------------------------------------------------

constexpr int CFG_LINE_SIZE = 1024;        // definition files: 1023 bytes and the terminator
constexpr int CFG_COLOUR_LINE_SIZE = 256;  // colour-scheme files

// One line of at most size-1 bytes including its '\n'; longer lines come in
// pieces. False at the end of the file.
bool cfg_read_line(FILE* f, char* buf, int size = CFG_LINE_SIZE);

// ---- Scanners ------------------------------------------------------------------

// Advances over every ' ' and '='.
void cfg_skip_separators(int* pos, const char* line);
// Advances over tab, ' ', '=' and the full-width blank (CP932 0x81 0x40 or
// UTF-8 E3 80 80, each skipped whole).
void cfg_skip_separators_wide(int* pos, const char* line);

// Moves to the first number character at or after *pos and reads the number
// there (0 when none is readable). No number character: 0, position kept.
void cfg_parse_float(int* pos, const char* line, float* out);
void cfg_parse_double(int* pos, const char* line, double* out);
// Moves to the next ',' at or after *pos and reads the number after it; no ','
// gives 0 and keeps the position.
void cfg_parse_next_float(int* pos, const char* line, float* out);
void cfg_parse_next_double(int* pos, const char* line, double* out);
// The word that stands where the value read from pos should be (the first
// value at pos, with after_comma the one behind the next ','), after the
// separators of cfg_skip_separators_wide: a text that begins with a letter
// or a byte beyond ASCII, also behind a sign ("abc", "nan", "-inf", "NaN").
// The scanners above would skip it and take a later number of the line, or
// 0. With a word there, *pos moves to its end and the word is returned;
// otherwise (a number, a missing value, no further ',') *pos stays and the
// result is empty.
std::string cfg_value_word(int* pos, const char* line, bool after_comma = false);
// Optional value behind ';' (see the reader of v;w lists): 0 unless a ';'
// follows, a number character follows it and no ',' comes before that number.
void cfg_parse_semicolon_float(int* pos, const char* line, float* out);
// A quoted text at the position: the text between the quotes (the position is
// left on the closing quote). Otherwise no text and the position moves to the
// next blank or tab (past an opening quote) or the end of the line.
void cfg_parse_quoted_text(int* pos, const char* line, std::optional<std::string>* text);

// Case-insensitive match of exactly the keyword's length at line + pos.
bool cfg_keyword_at(const char* line, int pos, const char* keyword);

// ---- Definition files ------------------------------------------------------------

enum DefinitionFileState { DEF_NONE = 0, DEF_LOADED = 1, DEF_MISSING = -1 };

struct DefinitionFile {
  std::string path;          // full path of the file
  std::string folder;        // configured folder of the kind ("" for atl)
  PlatFileTime file_time = 0;  // last-write time taken just before reading
  int state = DEF_NONE;      // DefinitionFileState
};

// The four watched definition files.
struct DefinitionFiles {
  DefinitionFile ttl;  // tool table
  DefinitionFile atl;  // global arbor file named in the tool table
  DefinitionFile ctl;  // controller definition
  DefinitionFile mtl;  // machine definition
};
extern DefinitionFiles definition_files;

// Folder + name with one separator; an empty folder gives the name alone.
std::string cfg_join_path(const std::string& folder, const std::string& name);

// A name with a folder: that name completed against the current folder.
// Otherwise folder + name when it opens, else the name in the current folder
// when it opens, else the program folder + name (untested).
std::string cfg_resolve_definition_path(const std::string& folder, const std::string& name);

// Takes the file's last-write time into *time (kept when the file is missing).
void cfg_take_file_time(const std::string& path, PlatFileTime* time);
// The time as cfg_take_file_time takes it, then the file found in that same
// lookup opened for reading (plat_open_read), for a reader that wants both.
FILE* cfg_open_definition(const std::string& path, PlatFileTime* time);
