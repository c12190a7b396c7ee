#include "config/machine.h"

#include <cmath>
#include <cstring>

#include "config/plugins.h"
#include "config/scan.h"
#include "config/state.h"
#include "platform/numbers.h"
#include "platform/text.h"

MachineDef machine_def;

namespace {

// A keyword with one value per axis: "<stem>(X)", "(Y)", "(Z)".
struct AxisKeyword {
  const char* stem;
  float* values;
};

// Position pos clamped to the end of the text, so that fixed offsets past a
// short last line stay inside it.
int clamp_pos(const char* line, int pos) {
  int len = static_cast<int>(strlen(line));
  return pos < len ? pos : len;
}

// The line of the machine file being read (from 1).
int reading_line = 0;

// A rate, acceleration or time of the line at pos into *out. One that is no
// finite number above 0 (a time: not below 0), or a word written in its
// place ("abc", which the scanner would read as 0 or skip for a later
// number), would stop or break the time model: the value before the line
// stays, and the read says so.
void read_rate(const char* line, int pos, float* out, bool may_be_zero = false) {
  float v = 0;
  const bool word = !cfg_value_word(&pos, line).empty();
  cfg_parse_float(&pos, line, &v);
  if (!word && std::isfinite(v) && (may_be_zero ? v >= 0 : v > 0)) {
    *out = v;
    return;
  }
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  machine_def.read_problems.push_back(
      definition_files.mtl.path + "(" + std::to_string(reading_line) + ") - " + text +
      plat_format(app_text(" is no usable value; %g is kept", " は使用できる値ではありません。%g のままとします"),
                  static_cast<double>(*out)));
}

// Matches "<stem>(X)" etc. at the line start and stores the number behind it.
bool read_axis_keyword(const char* line, const AxisKeyword& k) {
  static const char* const axes[3] = {"(X)", "(Y)", "(Z)"};
  size_t stem = strlen(k.stem);
  if (!cfg_keyword_at(line, 0, k.stem)) return false;
  for (int a = 0; a < 3; ++a) {
    if (!cfg_keyword_at(line, static_cast<int>(stem), axes[a])) continue;
    read_rate(line, static_cast<int>(stem) + 3, &k.values[a]);
    return true;
  }
  return false;
}

void read_name(const char* line) {
  int pos = clamp_pos(line, 5);  // the keyword and one more character
  cfg_skip_separators(&pos, line);
  std::string name(line + pos);
  size_t lf = name.find('\n');
  if (lf != std::string::npos) name.resize(lf);
  plat_cut_utf8(&name, MTL_NAME_BYTES);
  machine_def.name = name;
  // The instance-sync module learns the machine's name and answers whether
  // the GET and PUT panels may work.
  if (plugin_registry.sync.get_name) {
    char buffer[MTL_NAME_BYTES + 1];
    plat_copy_bounded(buffer, sizeof buffer, name);
    int accepted = 1;
    plugin_registry.sync.get_name(buffer, &accepted);
    plugin_registry.sync_accepted = accepted;
  }
}

void read_atc_type(const char* line) {
  int pos = 8;  // "ATC TYPE"
  cfg_skip_separators(&pos, line);
  if (cfg_keyword_at(line, pos, "DIRECT")) {
    machine_def.atc_type = ATC_DIRECT;
    // "DIRECT T0101, 2": the T word holds the offset number in its last 2 digits.
    if (line[clamp_pos(line, pos + 7)] == 'T') {
      machine_def.atc_direct_mode = ATC_DIRECT_SPLIT_T;
      const char* comma = strchr(line + pos, ',');
      int digits = comma ? plat_atoi(comma + 1) : 0;
      // A T word of an int has at most 9 further digits to split off.
      machine_def.atc_offset_digits = digits < 0 ? 0 : digits > 9 ? 9 : digits;
    }
  } else if (cfg_keyword_at(line, pos, "WAIT2")) {
    machine_def.atc_type = ATC_WAIT2;
  } else if (cfg_keyword_at(line, pos, "WAIT")) {
    machine_def.atc_type = ATC_WAIT;
  }
}

void read_initial_attachment(const char* line) {
  int pos = clamp_pos(line, 4);  // "INI" and one character
  cfg_skip_separators(&pos, line);
  pos = clamp_pos(line, pos + 10);  // the word ATTACHMENT
  machine_def.initial_attachment = plat_atoi(line + pos);
}

// One ATTACHMENT line; false when the list is full and reading ends.
bool read_attachment(const char* line) {
  if (machine_def.attachment_count == MTL_MAX_ATTACHMENTS) return false;
  int pos = clamp_pos(line, 11);  // "ATTACHMENT" and one character
  int n = plat_atoi(line + pos);
  // Numbers outside the records are not listed (their line is skipped).
  if (n < 0 || n > MTL_MAX_ATTACHMENTS) return true;
  machine_def.attachment_count += 1;
  machine_def.attachment_number[machine_def.attachment_count] = n;
  AttachmentRecord& a = machine_def.attachment[n];
  a = AttachmentRecord{};
  pos = clamp_pos(line, pos + 2);
  cfg_skip_separators(&pos, line);
  if (!cfg_keyword_at(line, pos, "SQUARE")) return true;
  a.square = 1;
  pos += 6;
  for (int i = 0; i < MTL_ATTACHMENT_LEVELS; ++i) {
    if (i == 0) cfg_parse_float(&pos, line, &a.size[i]);
    else cfg_parse_next_float(&pos, line, &a.size[i]);
    if (a.size[i] == 0) break;
    cfg_parse_next_float(&pos, line, &a.height[i]);
    a.count = i + 1;
  }
  return true;
}

// Handles one line; false when reading ends here.
bool read_machine_line(const char* line) {
  MachineDef& m = machine_def;
  const AxisKeyword axis_keywords[] = {
      {"RAPID", m.rapid},
      {"RAPID ACCELERATION", m.rapid_acceleration},
      {"MAXIMUM FEEDRATE", m.max_feedrate},
  };
  const AxisKeyword acceleration_keywords[] = {
      {"ACCELERATION", m.acceleration},
      {"MAXIMUM ACCELERATION", m.acceleration},
  };
  if (cfg_keyword_at(line, 0, "NAME")) {
    read_name(line);
    return true;
  }
  if (cfg_keyword_at(line, 0, "ATC TYPE")) {
    read_atc_type(line);
    return true;
  }
  if (cfg_keyword_at(line, 0, "TOOL CHANGE TIME")) {
    read_rate(line, 16, &m.tool_change_time, true);
    return true;
  }
  for (const AxisKeyword& k : axis_keywords)
    if (read_axis_keyword(line, k)) return true;
  if (cfg_keyword_at(line, 0, "MAXIMUM FEEDRATE")) {
    float v = m.max_feedrate[0];
    read_rate(line, 16, &v);
    m.max_feedrate[0] = m.max_feedrate[1] = m.max_feedrate[2] = v;
    return true;
  }
  for (const AxisKeyword& k : acceleration_keywords)
    if (read_axis_keyword(line, k)) return true;
  if (cfg_keyword_at(line, 0, "INI")) {
    read_initial_attachment(line);
    return true;
  }
  if (cfg_keyword_at(line, 0, "ATTACHMENT")) return read_attachment(line);
  return true;
}

}  // namespace

void cfg_read_mtl() {
  MachineDef& m = machine_def;
  DefinitionFile& file = definition_files.mtl;
  m.atc_type = ATC_DIRECT;
  m.atc_direct_mode = 0;
  FILE* f = cfg_open_definition(file.path, &file.file_time);
  if (!f) {
    file.state = DEF_MISSING;
    return;
  }
  file.state = DEF_LOADED;
  m.attachment_count = 0;
  m.initial_attachment = 0;
  m.read_problems.clear();
  reading_line = 0;

  char line[CFG_LINE_SIZE];
  while (cfg_read_line(f, line)) {
    ++reading_line;
    if (!read_machine_line(line)) break;
  }
  fclose(f);

  // The mounted attachment must be one of the listed ones.
  if (m.initial_attachment < 0 || m.initial_attachment > m.attachment_count) m.initial_attachment = 0;
}
