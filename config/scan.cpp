/*
 * Reads values from a text line by byte position and finds definition files on disk. The caller
 * owns the line and the position, which a scanner moves so that the next one can go on from there.
 * The float forms narrow what the double scanners read. A bare file name is tried in the given
 * folder, then the current one; the last resort is app_state.program_dir, which must be set
 * before.
 */
#include "config/scan.h"

#include <cstring>

#include "config/state.h"
#include "platform/numbers.h"
#include "platform/text.h"

DefinitionFiles definition_files;

// strchr also finds the terminator of its search string, so the test of c keeps a zero byte from
// counting as a number character.
static bool is_number_char(char c) { return c && strchr("1234567890-.\n", c) != nullptr; }

bool cfg_read_line(FILE* f, char* buf, int size) { return plat_read_line(f, buf, size); }

void cfg_skip_separators(int* pos, const char* line) {
  while (line[*pos] == ' ' || line[*pos] == '=') ++*pos;
}

void cfg_skip_separators_wide(int* pos, const char* line) {
  for (;;) {
    // Plain char may be signed, and a byte such as 0x81 would then be negative and match none of
    // these values.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line) + *pos;
    if (p[0] == '\t' || p[0] == ' ' || p[0] == '=') ++*pos;
    else if (p[0] == 0x81 && p[1] == 0x40) *pos += 2;
    else if (p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80) *pos += 3;
    else break;
  }
}

void cfg_parse_double(int* pos, const char* line, double* out) {
  int p = *pos;
  while (line[p] && !is_number_char(line[p])) ++p;
  if (!line[p]) {
    *out = 0.0;
    return;
  }
  *pos = p;
  *out = plat_parse_double(line + p, nullptr);
}

void cfg_parse_float(int* pos, const char* line, float* out) {
  double d;
  cfg_parse_double(pos, line, &d);
  *out = plat_double_to_float(d);
}

void cfg_parse_next_double(int* pos, const char* line, double* out) {
  const char* c = strchr(line + *pos, ',');
  if (!c) {
    *out = 0.0;
    return;
  }
  *pos = static_cast<int>(c - line);
  // The scan starts on the comma, which is no number character and is skipped. In "1,2,3" from 0
  // the comma is at 1 and the position ends at 2, so the next call finds the comma at 3.
  cfg_parse_double(pos, line, out);
}

void cfg_parse_next_float(int* pos, const char* line, float* out) {
  double d;
  cfg_parse_next_double(pos, line, &d);
  *out = plat_double_to_float(d);
}

std::string cfg_value_word(int* pos, const char* line, bool after_comma) {
  int p = *pos;
  if (after_comma) {
    const char* c = strchr(line + p, ',');
    if (!c) return "";
    p = static_cast<int>(c - line) + 1;
  }
  cfg_skip_separators_wide(&p, line);
  auto letter = [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
  };
  // start stays before a sign, so "-inf" comes back whole, while "-5" fails the letter test and
  // leaves *pos unchanged.
  const int start = p;
  if ((line[p] == '-' || line[p] == '+') && letter(line[p + 1])) ++p;
  if (!letter(line[p])) return "";
  while (line[p] && !strchr(" \t,;\"\r\n", line[p])) ++p;
  *pos = p;
  return std::string(line + start, line + p);
}

// From position 0, "10;0.5,20" gives 0.5, but "10,20;0.7" gives 0 because a comma comes before the
// number.
void cfg_parse_semicolon_float(int* pos, const char* line, float* out) {
  *out = 0.0f;
  const char* semi = strchr(line + *pos, ';');
  if (!semi) return;
  const char* p = semi + 1;
  while (*p && !is_number_char(*p)) ++p;
  if (!*p) return;
  // A value of a later list item (v, x;w) is not this item's.
  for (const char* c = line + *pos; c < p; ++c)
    if (*c == ',') return;
  *pos = static_cast<int>(p - line);
  *out = plat_double_to_float(plat_parse_double(p, nullptr));
}

void cfg_parse_quoted_text(int* pos, const char* line, std::optional<std::string>* text) {
  text->reset();
  const char* open = strchr(line + *pos, '"');
  if (open) {
    const char* close = strchr(open + 1, '"');
    // Empty quotes give an empty string, which is not the same as no text.
    if (close) {
      *text = std::string(open + 1, static_cast<size_t>(close - open - 1));
      *pos = static_cast<int>(close - line);
      return;
    }
  }
  int p = *pos;
  if (line[p] == '"') ++p;
  while (line[p] && line[p] != ' ' && line[p] != '\t') ++p;
  *pos = p;
}

bool cfg_keyword_at(const char* line, int pos, const char* keyword) {
  return plat_prefix_ieq(line + pos, keyword);
}

std::string cfg_join_path(const std::string& folder, const std::string& name) {
  return plat_join_path(folder, name);
}

std::string cfg_resolve_definition_path(const std::string& folder, const std::string& name_in) {
  std::string name = plat_normalize_path(name_in);
  if (plat_path_has_folder(name)) return plat_absolute_path(name);
  const std::string in_folder = cfg_join_path(folder, name);
  std::string found = plat_find_file(in_folder);
  if (!found.empty() && plat_can_read_found(found)) return found;
  // The folder is most often the current one (named by it, or by no folder
  // at all): the same file is not looked up twice.
  const std::string in_current = plat_absolute_path(name);
  if (in_current != plat_absolute_path(in_folder)) {
    found = plat_find_file(in_current);
    if (!found.empty() && plat_can_read_found(found)) return found;
  }
  return cfg_join_path(app_state.program_dir, name);
}

void cfg_take_file_time(const std::string& path, PlatFileTime* time) {
  plat_file_time(path, time);
}

// The time is stored before the file opens, so a write during the later read leaves a newer time
// on disk than the stored one.
FILE* cfg_open_definition(const std::string& path, PlatFileTime* time) {
  return plat_open_found(plat_find_file_time(path, time));
}
