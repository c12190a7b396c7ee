// Writing the offset tables and the work coordinate systems back into the
// MEMORY lines of the controller file. The file is rewritten line by line into
// a temporary of this process beside it (C + ".tmp<pid>", as every save names
// it, so that two instances writing back at once do not share one); only when
// that file is complete, synced and closed is the old content kept as
// C + ".bak" and the new file renamed over C, so that C names the old or the
// new file at every moment.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/controller.h"
#include "config/controller_lines.h"
#include "config/scan.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace {

enum LineAction { LINE_KEEP, LINE_REPLACE, LINE_DROP };

// Decides one offset line, given by its head (which table, which entry): keep
// it, drop it, or replace it by *replacement (without its line end).
using MemoryLineFn = std::function<LineAction(const CtlMemoryHead& head, std::string* replacement)>;
// Adds the lines for the entries that no existing line held (without line ends).
using AppendFn = std::function<void(std::vector<std::string>* lines)>;

// The line as the definition-file reader delivers it: CR LF as LF, at most
// CFG_LINE_SIZE - 1 bytes.
void reader_view(const std::string& text, size_t begin, size_t end, char* buf) {
  size_t n = end - begin;
  bool lf = n > 0 && text[end - 1] == '\n';
  if (lf) --n;
  if (lf && n > 0 && text[begin + n - 1] == '\r') --n;
  size_t room = CFG_LINE_SIZE - 1 - (lf ? 1 : 0);
  if (n > room) n = room;
  memcpy(buf, text.data() + begin, n);
  if (lf) buf[n++] = '\n';
  buf[n] = '\0';
}

// Whether the line can be an offset line (MEMORY, or a bare D or H line),
// from its first bytes alone: the reader's view of a line differs from its
// bytes only at its end (CR LF, the length limit), never within the keyword,
// so most lines need no copy.
bool may_be_offset_line(const std::string& text, size_t begin, size_t end) {
  static const size_t kWord = strlen("MEMORY");
  char head[8];
  const size_t n = std::min(kWord, end - begin);
  memcpy(head, text.data() + begin, n);
  head[n] = '\0';
  return ctl_is_memory_line(head) || ctl_is_bare_memory_line(head, 'D') || ctl_is_bare_memory_line(head, 'H');
}

// The head of an offset line as the reader takes it: a MEMORY line, or a bare
// D or H line ("D05 1.5"), which the reader reads as the MEMORY line of the
// same entry and which is therefore rewritten by the same rules. Other lines
// get the head of no table.
CtlMemoryHead offset_line_head(const char* line) {
  if (ctl_is_memory_line(line)) return ctl_memory_head(line, 6);
  if (ctl_is_bare_memory_line(line, 'D') || ctl_is_bare_memory_line(line, 'H')) return ctl_memory_head(line, 0);
  return CtlMemoryHead{};
}

// The common frame of both write-backs. Lines keep their own bytes and line
// ends; written lines take the line end of the file (CR LF when its first line
// ends so, else LF). Returns 1 when the new file is in place.
int rewrite_controller_file(const MemoryLineFn& on_offset_line, const AppendFn& append) {
  DefinitionFile& def = definition_files.ctl;
  if (def.path.empty()) return 0;
  std::string path;  // the file as found, read once
  std::string old_text;
  // The look that finds the save's target comes first: where the name is a
  // plain file as it stands (no link), that look is the lookup of the file
  // too (the file found is the name itself), and it is read without a second.
  const std::string name = plat_normalize_path(def.path);
  PlatSaveTarget target = plat_find_save_target(name);
  if (target.seen && target.exists && S_ISREG(static_cast<mode_t>(target.mode)) && target.path == name) {
    path = name;
    if (!plat_read_found_file(path, &old_text)) return 0;
  } else {
    if (!plat_read_file(def.path, &old_text, &path)) return 0;
    target = plat_find_save_target(path);
  }

  size_t first_lf = old_text.find('\n');
  std::string eol = first_lf != std::string::npos && first_lf > 0 && old_text[first_lf - 1] == '\r' ? "\r\n" : "\n";

  std::string out;
  out.reserve(old_text.size() + 256);
  char buf[CFG_LINE_SIZE];
  size_t begin = 0;
  while (begin < old_text.size()) {
    size_t lf = old_text.find('\n', begin);
    size_t end = lf == std::string::npos ? old_text.size() : lf + 1;
    std::string replacement;
    LineAction act = LINE_KEEP;
    if (may_be_offset_line(old_text, begin, end)) {
      reader_view(old_text, begin, end, buf);
      const CtlMemoryHead head = offset_line_head(buf);
      if (head.kind != CTL_MEM_OTHER) act = on_offset_line(head, &replacement);
    }
    if (act == LINE_KEEP) out.append(old_text, begin, end - begin);
    else if (act == LINE_REPLACE) {
      out += replacement;
      out += eol;
    }
    begin = end;
  }

  std::vector<std::string> added;
  append(&added);
  // Every MEMORY line begins a line, also after a last line without a line end.
  if (!added.empty() && !out.empty() && out.back() != '\n') out += eol;
  for (const std::string& l : added) {
    out += l;
    out += eol;
  }

  // The file keeps its name throughout: the backup is a second link (or a
  // copy) made first, then one rename puts the new file in place. A link is
  // written through to the file it names, and the mode of the file stays.
  if (plat_replace_found_target(target, out, "", target.path + ".bak") != PLAT_WRITE_OK) return 0;
  // The watcher compares this time: the system's own write is no change.
  plat_file_time(path, &def.file_time);
  return 1;
}

// The lines are put together piece by piece (plat_append_fixed writes what
// "%f" writes): the same text as "MEMORY %c%02d= %f,%f" and
// "MEMORY %s%d= (%f,%f,%f)", without a format string read for every line.
void append_entry_number(std::string* out, int n, int min_digits) {
  const std::string digits = std::to_string(n);
  if (n >= 0 && static_cast<int>(digits.size()) < min_digits) out->append(min_digits - digits.size(), '0');
  *out += digits;
}

std::string tool_offset_form(char letter, int n, float geometry, float wear, bool one_value) {
  std::string out = "MEMORY ";
  out += letter;
  append_entry_number(&out, n, 2);
  out += "= ";
  plat_append_fixed(&out, static_cast<double>(geometry), 6);
  if (!one_value) {
    out += ',';
    plat_append_fixed(&out, static_cast<double>(wear), 6);
  }
  return out;
}

std::string work_offset_form(const char* word, int n, const double* xyz) {
  std::string out = "MEMORY ";
  out += word;
  append_entry_number(&out, n, 1);
  out += "= (";
  for (int i = 0; i < 3; ++i) {
    if (i > 0) out += ',';
    plat_append_fixed(&out, xyz[i], 6);
  }
  out += ')';
  return out;
}

bool all_zero(const double* xyz) { return xyz[0] == 0.0 && xyz[1] == 0.0 && xyz[2] == 0.0; }

// Whether count floats (at most kZeroRun) are all +0.0, compared as bytes.
constexpr int kZeroRun = 64;
bool all_zero_bytes(const float* values, int count) {
  static const float zeros[kZeroRun] = {};
  return std::memcmp(values, zeros, sizeof(float) * static_cast<size_t>(count)) == 0;
}

// Whether count work offsets (at most kWorkRun) are all +0.0, compared as bytes.
constexpr int kWorkRun = 16;
bool all_zero_bytes(const double* xyz, int count) {
  static const double zeros[kWorkRun * 3] = {};
  return std::memcmp(xyz, zeros, sizeof(double) * 3 * static_cast<size_t>(count)) == 0;
}

// The rules of one offset table (D or H): its own lines are replaced from the
// table, or dropped where the entry is 0; the entries that no line held are
// appended.
class ToolOffsetRules {
 public:
  explicit ToolOffsetRules(int table)
      : letter_(table == 0 ? 'D' : 'H'),
        kind_(table == 0 ? CTL_MEM_D : CTL_MEM_H),
        geometry_(table == 0 ? offset_memory.d_geometry : offset_memory.h_geometry),
        wear_(table == 0 ? offset_memory.d_wear : offset_memory.h_wear),
        // Type A keeps geometry only; B and C geometry and wear.
        one_value_(controller_def.offset_memory_type == OFFSET_MEMORY_A),
        written_(CTL_OFFSET_TABLE, 0) {}

  LineAction on_line(const CtlMemoryHead& h, std::string* replacement) {
    if (h.kind != kind_ || !h.entry_ok || h.entry < 0 || h.entry >= CTL_OFFSET_TABLE) return LINE_KEEP;
    const int n = h.entry;
    written_[n] = 1;
    if (!used(n)) return LINE_DROP;
    *replacement = tool_offset_form(letter_, n, geometry_[n], wear_[n], one_value_);
    return LINE_REPLACE;
  }

  // Entry 0 is rewritten where the file has it, never added. The tables are
  // mostly empty: a run of entries whose bytes are all zero (+0.0) holds no
  // used entry and is passed over whole.
  void append(std::vector<std::string>* lines) const {
    for (int first = 0; first < CTL_OFFSET_TABLE; first += kZeroRun) {
      const int count = std::min(kZeroRun, CTL_OFFSET_TABLE - first);
      if (all_zero_bytes(geometry_ + first, count) && (one_value_ || all_zero_bytes(wear_ + first, count))) continue;
      for (int n = std::max(first, 1); n < first + count; ++n)
        if (!written_[n] && used(n)) lines->push_back(tool_offset_form(letter_, n, geometry_[n], wear_[n], one_value_));
    }
  }

 private:
  bool used(int n) const { return geometry_[n] != 0.0f || (!one_value_ && wear_[n] != 0.0f); }

  char letter_;
  int kind_;
  const float* geometry_;
  const float* wear_;
  bool one_value_;
  std::vector<char> written_;
};

// The rules of the work coordinate systems (WK and G5 lines), entries 1..200.
class WorkOffsetRules {
 public:
  WorkOffsetRules() : written_(CTL_WORK_OFFSETS, 0) {}

  LineAction on_line(const CtlMemoryHead& h, std::string* replacement) {
    const auto& wo = controller_def.work_offset;
    if (!h.entry_ok) return LINE_KEEP;
    const int row = h.kind == CTL_MEM_WK && h.entry >= 1 ? cfg_work_row_of_wk(h.entry) : -1;
    if (row >= 1) {
      written_[row] = 1;
      if (all_zero(wo[row])) return LINE_DROP;
      *replacement = work_offset_form("WK", h.entry, wo[row]);
      return LINE_REPLACE;
    }
    // G54..G59 only: the reader knows no other G5 lines, so they stay as they are.
    if (h.kind == CTL_MEM_G5 && h.entry >= 4 && h.entry <= 9) {
      const int i = h.entry - 3;
      written_[i] = 1;
      if (all_zero(wo[i])) return LINE_DROP;
      *replacement = work_offset_form("G5", h.entry, wo[i]);
      return LINE_REPLACE;
    }
    return LINE_KEEP;
  }

  // Entry 0 (EXOFS) is never written. As with the offset tables, a run of
  // entries whose bytes are all zero (+0.0) holds nothing to add and is
  // passed over whole.
  void append(std::vector<std::string>* lines) const {
    const auto& wo = controller_def.work_offset;
    for (int first = 1; first < CTL_WORK_OFFSETS; first += kWorkRun) {
      const int count = std::min(kWorkRun, CTL_WORK_OFFSETS - first);
      if (all_zero_bytes(wo[first], count)) continue;
      for (int i = first; i < first + count; ++i) {
        if (written_[i] || all_zero(wo[i])) continue;
        if (controller_def.dialect == DIALECT_FANUC && i <= 6) lines->push_back(work_offset_form("G5", i + 3, wo[i]));
        else lines->push_back(work_offset_form("WK", cfg_wk_of_work_row(i), wo[i]));
      }
    }
  }

 private:
  std::vector<char> written_;
};

// Rewrites the file by sets of rules: a line goes to the first set that
// claims it (any answer but LINE_KEEP), and after the last line each set
// appends its new lines, in the order given.
template <typename... Rules>
int rewrite_by(Rules&... rules) {
  auto on_line = [&](const CtlMemoryHead& head, std::string* r) {
    LineAction a = LINE_KEEP;
    auto ask = [&](auto& set) {
      if (a == LINE_KEEP) a = set.on_line(head, r);
    };
    (ask(rules), ...);
    return a;
  };
  auto append = [&](std::vector<std::string>* lines) { (rules.append(lines), ...); };
  return rewrite_controller_file(on_line, append);
}

}  // namespace

int cfg_writeback_offset_memory(int table) {
  if (table != 0 && table != 1) return 0;
  ToolOffsetRules rules(table);
  return rewrite_by(rules);
}

int cfg_writeback_work_offsets() {
  WorkOffsetRules rules;
  return rewrite_by(rules);
}

// The three sets of rules never claim the same line (each keeps the lines of
// the others), so one pass applies them all: the file is rewritten once and
// its backup is the file as it was before.
int cfg_writeback_controller_memory() {
  ToolOffsetRules d(0), h(1);
  WorkOffsetRules w;
  return rewrite_by(d, h, w);
}
