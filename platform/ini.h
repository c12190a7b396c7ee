// The private-profile (INI) module: sections and keys are matched
// case-insensitively (ASCII), the first match wins, values are trimmed and a
// value wholly enclosed in one pair of matching quotes loses them.
// Writes change one line in place (or add it), keep every other byte and line
// end, and go through a temporary file that is renamed over the original.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The value of [section] key, or def when the file, the section or the key is
// missing. The result is cut to size-1 bytes (size is the caller's buffer size,
// terminator included) at a character boundary; size 0 means no limit.
std::string plat_ini_get_string(const std::string& path, const char* section, const char* key,
                                const char* def, size_t size = 256);

// The integer at the start of the value (sign and digits, as atoi reads it);
// def when the key is missing; 0 when the value does not start with a number.
int plat_ini_get_int(const std::string& path, const char* section, const char* key, int def);

// Sets [section] key = value. An existing key keeps its position and spelling;
// a missing key goes after the last line of its section; a missing section is
// added at the end of the file. The file is created when missing. Returns a
// PlatWriteResult (files.h); on failure the file is unchanged.
int plat_ini_set_string(const std::string& path, const char* section, const char* key,
                        const std::string& value);

// The same edit on text in memory (used by the writer and by tests).
std::string plat_ini_edit(const std::string& text, const char* section, const char* key,
                          const std::string& value);

// Several edits of one text in one pass over it: the result is that of
// plat_ini_edit applied to each edit in turn (a key set twice keeps its first
// place and its last value), at the cost of one edit rather than one per key.
struct PlatIniEdit {
  std::string section, key, value;
};
std::string plat_ini_edit_all(const std::string& text, const std::vector<PlatIniEdit>& edits);

// Lookup on text in memory; found is false when the key is missing.
std::string plat_ini_lookup(const std::string& text, const char* section, const char* key,
                            bool* found);

// Every key of a text indexed once, for a reader that looks up many keys in
// one file: each lookup is then one hash probe instead of a scan of the whole
// text. The answers are those of plat_ini_lookup (first copy of a section,
// first match of a key, trimmed and unquoted values).
// A lookup folds and hashes the section and key as they are given, with no
// name put together (a settings read makes some two hundred lookups, most of
// them of keys the file does not have): a section the file does not have is
// known after its own name, before the key is looked at.
struct PlatIniIndex {
  struct Entry {
    uint64_t hash;             // of "SECTION\nKEY" folded
    std::string_view section;  // the names as the text spells them (trimmed)
    std::string_view key;
    std::string value;
  };
  std::vector<Entry> entries;      // in the order of the text
  std::vector<uint32_t> slots;     // open addressing: entry + 1, 0 empty (a power of two long)
  std::vector<uint64_t> sections;  // hash of "SECTION\n" of each indexed section
  std::vector<std::string_view> section_names;  // beside sections
};
// The names in the index are views into text (no name is copied: a settings
// file's hundred or more keys each cost an allocation otherwise), so the text
// must outlive the index unchanged.
void plat_ini_build_index(const std::string& text, PlatIniIndex* index);
// The value of [section] key, or nullptr when the key is missing.
const std::string* plat_ini_find(const PlatIniIndex& index, const char* section, const char* key);
