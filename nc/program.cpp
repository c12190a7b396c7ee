// The NC line source: the program text in memory with its sub-program index,
// line delivery from the paused line, the look-ahead buffer, a reader plug-in,
// the main file, sub-programs in memory or in files; substitutions, the code
// check, optional block skip and the stop test.
//
// [LOAD]     nc_load_program_text and the sub-program index
// [DELIVER]  nc_read_next_line
// [TEXT]     substitutions, code check, block skip
// [SUB]      entering and leaving sub-programs
// [STOP]     stop test
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "config/state.h"
#include "config/controller.h"
#include "config/editor_state.h"
#include "config/plugins.h"
#include "config/services.h"
#include "nc/comp.h"
#include "nc/nc.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "work/vector.h"

namespace {

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Input ended: incremental mode off; finished unless generated moves wait.
void end_of_input() {
  nc_modal_state.incremental = 0;
  nc_comp_end_of_input();  // the compensation's delayed element joins the generated moves
  bool pending = nc_move_queues.cycle_count > 0 || cutter_comp.lookahead_count > 0;
  nc_step_flags.end_state = pending ? 1 : 2;
}

// The start of the first word of a line for the index: the first letter, '(',
// ';' or LF; after a sequence number the next letter, '(' or LF. -1 when none.
int first_word(std::string_view piece) {
  size_t i = 0;
  for (; i < piece.size(); ++i) {
    unsigned char c = piece[i];
    if (is_letter(c) || c == '(' || c == ';' || c == '\n') break;
  }
  if (i == piece.size()) return -1;
  if (piece[i] == 'N' || piece[i] == 'n') {
    for (++i; i < piece.size(); ++i) {
      unsigned char c = piece[i];
      if (is_letter(c) || c == '(' || c == '\n') return static_cast<int>(i);
    }
    return -1;
  }
  return static_cast<int>(i);
}

bool digits_at(std::string_view s, size_t i, const char* two) {
  return i + 2 <= s.size() && s[i] == two[0] && s[i + 1] == two[1];
}

void close_level(int level) {
  if (nc_program.level_file[level]) {
    fclose(nc_program.level_file[level]);
    nc_program.level_file[level] = nullptr;
  }
}

// A name from the program text opens only inside the NC folder: no absolute
// name, no ".." component.
bool is_safe_sub_name(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

// A call that found no sub-program to enter: the first since the reset is
// kept for the run to say, every one counts for the job.
void note_missing_subprogram(const std::string& name) {
  NcMissingSubprogram& m = nc_missing_subprogram;
  m.in_job += 1;
  if (!m.name.empty()) return;
  m.name = name;
  m.line = nc_block_state.line_no;
}

// Copies a line into the block text, appending LF (the block text has room
// for NC_LINE_MAX characters and the LF).
void set_block_text(const char* s, int n) {
  if (n > NC_LINE_MAX) n = NC_LINE_MAX;
  std::memcpy(nc_block_state.block_text, s, static_cast<size_t>(n));
  nc_block_state.block_text[n] = '\n';
  nc_block_state.block_text[n + 1] = '\0';
  nc_block_state.block_len = n + 1;
}

// A line end: a CR before the last character becomes the LF; a line without
// LF gets one.
void normalise_line_end() {
  char* t = nc_block_state.block_text;
  int n = static_cast<int>(strnlen(t, NC_BLOCK_TEXT_SIZE - 1));
  if (n >= 2 && t[n - 2] == '\r') {
    t[n - 2] = '\n';
    t[n - 1] = '\0';
  } else if (n == 0 || t[n - 1] != '\n') {
    if (n > NC_BLOCK_TEXT_SIZE - 2) n = NC_BLOCK_TEXT_SIZE - 2;
    t[n] = '\n';
    t[n + 1] = '\0';
  }
}

// 1 while a run drives the external editor (its window was found and it can jump).
bool editor_drives() { return run_state.run_mode > 0 && editor_following(); }

// Reads one line of the level in memory; 0 when its span (or the text) ends.
int read_memory_level(int level) {
  NcProgram& p = nc_program;
  int idx = p.level_index[level];
  if (idx < 0 || idx >= p.subprogram_count) return 0;
  size_t start = static_cast<size_t>(p.sub_offsets[idx]) + static_cast<size_t>(p.level_offset[level]);
  size_t end = static_cast<size_t>(p.sub_ends[idx]);
  if (end > p.text.size()) end = p.text.size();
  if (start >= end) return 0;
  size_t n = strnlen(p.text.data() + start, end - start);
  bool whole = n <= static_cast<size_t>(NC_LINE_MAX);
  if (!whole) n = NC_LINE_MAX;  // a joined long line comes out in pieces
  set_block_text(p.text.data() + start, static_cast<int>(n));
  p.level_line[level] += 1;
  nc_block_state.display_line_no = p.level_line[level];
  if (cutter_comp.state == COMP_OFF) nc_block_state.move_line_no += 1;
  // The editor shows the sub-program's first line and then follows it.
  if (editor_drives()) {
    const int line = nc_block_state.display_line_no;
    if (p.level_offset[level] == 0) shell_services.editor_jump_to_line(editor_state.kind, line, 0);
    else shell_services.editor_move_caret(editor_state.kind, line);
  }
  p.level_offset[level] += static_cast<int>(whole ? n + 1 : n);
  return 1;
}

}  // namespace

// ==== [LOAD] ===================================================================

void nc_free_program_text() {
  NcProgram& p = nc_program;
  nc_close_program();
  p.text.clear();
  p.text.shrink_to_fit();
  p.text_time = 0;
  p.subprogram_count = 0;
  p.main_text_bytes = 0;
  p.nc_dir.clear();
  p.depth = 0;
  p.sub_start_line = 0;
  for (int i = 0; i < NC_MAX_DEPTH; ++i) {
    p.level_line[i] = p.level_in_memory[i] = p.level_index[i] = p.level_offset[i] = 0;
    p.level_name[i][0] = '\0';
  }
}

int nc_load_program_text() {
  NcProgram& p = nc_program;
  if (nc_reader_plugin_active()) return 0;
  PlatFileTime t = 0;
  std::string path = plat_find_file_time(p.nc_path, &t);
  if (path.empty()) return 0;
  // Kept only for the same file unchanged: two programs may well share a time.
  if (t == p.text_time && t != 0 && path == p.text_path) return 1;

  std::string raw;
  if (!plat_read_file(path, &raw)) return 0;
  p.text_time = t;
  p.text_path = path;
  p.text.clear();
  p.text.reserve(raw.size() + raw.size() / 8 + 16);
  p.nc_dir = plat_dir_name(path);
  p.subprogram_count = 0;
  p.main_text_bytes = 0;

  int state = 0;  // 0 main program, 1 after its end, 2 inside a sub-program
  int pending_start = 0, pending_line = 0, pending_number = 0;
  int line_number = 0;
  size_t pos = 0;
  char buf[NC_BLOCK_TEXT_SIZE];
  while (pos < raw.size()) {
    // One piece as a 256-byte line reader delivers it: at most 255 bytes, up to and including LF.
    const size_t room = std::min(static_cast<size_t>(NC_LINE_MAX), raw.size() - pos);
    const void* lf = std::memchr(raw.data() + pos, '\n', room);
    const size_t n = lf ? static_cast<size_t>(static_cast<const char*>(lf) - (raw.data() + pos)) + 1 : room;
    // The piece goes straight onto the text (no copy of its own) and is
    // looked at there.
    const size_t piece_start = p.text.size();
    ++line_number;
    if (p.subprogram_count == 0 && state == 0) p.main_text_bytes += static_cast<int>(n);
    if (controller_def.replace_count > 0) {
      int len = static_cast<int>(n);
      std::memcpy(buf, raw.data() + pos, n);
      buf[len] = '\0';
      nc_apply_substitutions(&len, buf);
      p.text.append(buf, static_cast<size_t>(len));
    } else {
      p.text.append(raw, pos, n);
    }
    pos += n;
    const size_t piece_size = p.text.size() - piece_start;
    if (piece_size >= 2 && p.text[p.text.size() - 2] == '\r' && p.text.back() == '\n') p.text.pop_back();
    const std::string_view piece(p.text.data() + piece_start, p.text.size() - piece_start);

    int w = first_word(piece);
    if (w < 0) continue;
    size_t i = static_cast<size_t>(w);
    char c = piece[i];
    if (c == 'O' && (state == 1 || state == 2)) {
      // The text ends with the piece, terminated: the number reads as from the piece alone.
      pending_number = plat_atoi(p.text.c_str() + piece_start + i + 1);
      pending_start = static_cast<int>(piece_start);
      pending_line = line_number;
      state = 2;
    } else if (c == 'M' && (digits_at(piece, i + 1, "30") || digits_at(piece, i + 1, "02"))) {
      state = 1;
    } else if (state == 2 && ((c == 'M' && digits_at(piece, i + 1, "99")) ||
                              (nc_is_osp() && piece.compare(i, 3, "RTS") == 0))) {
      if (p.subprogram_count < NC_MAX_SUBPROGRAMS) {  // the index has room for 1000
        int k = p.subprogram_count++;
        p.sub_o_numbers[k] = pending_number;
        p.sub_offsets[k] = pending_start;
        p.sub_lines[k] = pending_line - 1;
        p.sub_ends[k] = static_cast<int>(p.text.size());
      }
      state = 1;
    }
  }
  if (p.text.empty()) return 1;
  // Line ends become terminators (found by memchr: the text is long, they are few).
  for (const char end : {'\r', '\n'})
    for (char *q = p.text.data(), *last = q + p.text.size();
         (q = static_cast<char*>(std::memchr(q, end, static_cast<size_t>(last - q)))) != nullptr;)
      *q++ = '\0';
  if (p.text.back() != '\0') p.text.push_back('\0');
  // Each sub-program's span ends with the terminator of its M99 line (a long
  // line's pieces are joined, so the terminator may lie further on).
  for (int k = 0; k < p.subprogram_count; ++k) {
    size_t e = static_cast<size_t>(p.sub_ends[k]);
    while (e < p.text.size() && (e == 0 || p.text[e - 1] != '\0')) ++e;
    p.sub_ends[k] = static_cast<int>(e);
  }
  return 1;
}

int nc_open_program() {
  NcProgram& p = nc_program;
  nc_close_program();
  // plat_open_read finds the file as plat_find_file does (the folder as
  // named, the name in any case): the folder is the name's own.
  p.main_file = plat_open_read(p.nc_path);
  if (!p.main_file) return 0;
  p.nc_dir = plat_dir_name(p.nc_path);
  return 1;
}

void nc_close_program() {
  NcProgram& p = nc_program;
  if (p.main_file) {
    fclose(p.main_file);
    p.main_file = nullptr;
  }
  for (int i = 0; i < NC_MAX_DEPTH; ++i) close_level(i);
  p.depth = 0;
}

// ==== [DELIVER] =================================================================

void nc_plugin_read_block(int* result) {
  PluginReadPathFn fn = plugin_active_read_path();
  NcPluginElement& e = nc_plugin_element;
  e.result = 0;
  if (fn) fn(&e.line, &e.motion, e.unused, e.end, e.centre, &e.plane, &e.feed, e.pass_through, &e.colour,
             &e.result);
  *result = e.result;
}

void nc_plugin_read_point(int* result) {
  // The NC point search reads into its own copy so that a run's element stays intact.
  static NcPluginElement point;
  PluginReadPathFn fn = plugin_active_read_path();
  point.result = 0;
  if (fn) fn(&point.line, &point.motion, point.unused, point.end, point.centre, &point.plane, &point.feed,
             point.pass_through, &point.colour, &point.result);
  *result = point.result;
}

int nc_read_next_line() {
  NcBlockState& b = nc_block_state;

  // 1. The run stopped before executing the held line: hand it out again.
  if (run_state.paused) {
    run_state.paused = 0;
    return 1;
  }
  // The compensation's search ended at a block that changes the frame; that
  // block is the next line, still unparsed.
  if (cutter_comp.frame_block_waiting && (cutter_comp.state != COMP_OFF || cutter_comp.lookahead_blocks != 0))
    return 1;

  // 2. A reader plug-in supplies the elements.
  if (nc_reader_plugin_active()) {
    int result = 0;
    nc_plugin_read_block(&result);
    if (plugin_active_reader_counts_blocks()) shell_services.add_progress(1);
    int next = nc_plugin_element.line != 0 ? nc_plugin_element.line : b.line_no + 1;
    b.line_no = next;
    if (cutter_comp.state == COMP_OFF)
      b.move_line_no = nc_plugin_element.line != 0 ? nc_plugin_element.line : b.move_line_no + 1;
    if (result == 0) {
      end_of_input();
      return 0;
    }
    return 1;
  }

  // 3. The compensation's look-ahead buffer replays its lines.
  if (cutter_comp.lookahead_blocks != 0) {
    if (cutter_comp.state == COMP_LOOKAHEAD && cutter_comp.replay) {
      if (cutter_comp.lookahead_count > 1 && cutter_comp.lookahead_pos < cutter_comp.lookahead_count - 1)
        return 1;
      nc_next_lookahead_line();
    }
    // Draining a cancel reads nothing; a cancel waiting for its plane move reads on.
    if (cutter_comp.state == COMP_CANCEL_REQUESTED || cutter_comp.state == COMP_CANCELLING) return 1;
  }

  return nc_read_program_line();
}

int nc_read_program_line() {
  NcProgram& p = nc_program;
  NcBlockState& b = nc_block_state;
  // 4. Read lines until one is not skipped.
  for (;;) {
    if (p.depth >= 1 && p.level_in_memory[p.depth - 1]) {
      int level = p.depth - 1;
      if (!read_memory_level(level)) {
        // The sub-program's span ended without a delivered M99: back to the caller.
        nc_return_from_subprogram();
        return 0;
      }
    } else if (p.depth >= 1) {
      int level = p.depth - 1;
      FILE* f = p.level_file[level];
      if (!f || !plat_read_line(f, b.block_text, NC_LINE_MAX + 1)) {
        close_level(level);
        p.depth -= 1;
        b.display_line_no = p.depth == 0 ? b.line_no : p.level_line[p.depth - 1];
        return 0;
      }
      p.level_line[level] += 1;
      if (cutter_comp.state == COMP_OFF) b.move_line_no += 1;
      b.block_len = static_cast<int>(std::strlen(b.block_text));
    } else {
      if (!p.main_file || !plat_read_line(p.main_file, b.block_text, NC_LINE_MAX + 1)) {
        end_of_input();
        return 0;
      }
      b.line_no += 1;
      b.display_line_no = b.line_no;
      if (cutter_comp.state == COMP_OFF) b.move_line_no += 1;
      // The editor's caret follows the run (with look-ahead only while nothing is buffered).
      if (run_state.run_mode > 0 && editor_state.window_found &&
          (cutter_comp.lookahead_blocks == 0 || cutter_comp.lookahead_count == 0))
        shell_services.editor_move_caret(editor_state.kind, b.line_no);
      b.block_len = static_cast<int>(std::strlen(b.block_text));
      // The progress of a run counts the main program's bytes (the check
      // pass counts its own).
      if (app_state.progress_on && run_state.run_mode > 0 && !nc_step_flags.check_pass)
        shell_services.add_progress(static_cast<uint32_t>(b.block_len));
    }
    if (controller_def.replace_count > 0) nc_apply_substitutions(&b.block_len, b.block_text);
    if (controller_def.code_check) {
      int position = 0;
      if (nc_check_line_syntax(b.block_text, &position)) {
        normalise_line_end();
        return 0;
      }
    }
    if (!nc_is_block_skipped()) break;
  }
  normalise_line_end();
  return 1;
}

// ==== [TEXT] ====================================================================

// The new line is put together in a buffer of the line's size (the part
// before the span, the replacement, the rest, each as far as there is room)
// and copied back: no copy on the heap for every replacement.
void nc_replace_span(char* line, int* length, int place, int span, const char* replacement,
                     int replacement_length) {
  int len = *length;
  if (place < 0 || span < 0 || place > len) return;
  if (place + span > len) span = len - place;
  char out[NC_LINE_MAX];
  size_t size = 0;
  bool cut = false;
  auto append = [&](const char* from, size_t n) {
    const size_t room = sizeof out - size;
    if (n > room) {
      n = room;
      cut = true;
    }
    std::memcpy(out + size, from, n);
    size += n;
  };
  append(line, static_cast<size_t>(place));
  append(replacement, static_cast<size_t>(replacement_length));
  append(line + place + span, static_cast<size_t>(len - place - span));
  const bool had_lf = len > 0 && line[len - 1] == '\n';
  if (cut && had_lf) out[size - 1] = '\n';  // the block text never overflows
  std::memcpy(line, out, size);
  line[size] = '\0';
  *length = static_cast<int>(size);
}

void nc_apply_substitutions(int* length, char* line) {
  const ControllerDef& c = controller_def;
  int count = c.replace_count < CTL_MAX_REPLACE ? c.replace_count : CTL_MAX_REPLACE;
  if (count <= 0) return;
  int len = *length;
  int match_pos[NC_MAX_REPLACE_MATCHES];
  int match_pair[NC_MAX_REPLACE_MATCHES];
  int matches = 0;
  // The first bytes of the texts to replace, in either case: strcspn passes
  // over the positions that start none of them in one call. It also stops at
  // a NUL byte, which is then a position of its own (a text may begin with one).
  // Each pair's first byte (upper case) and length are kept, so that a pair
  // whose first byte differs is passed over without a look at its text.
  char starts[2 * CTL_MAX_REPLACE + 1];
  char first_of[CTL_MAX_REPLACE];
  int length_of[CTL_MAX_REPLACE];
  int start_count = 0;
  for (int k = 0; k < count; ++k) {
    const std::string& from = c.replace_from[k];
    length_of[k] = static_cast<int>(from.size());
    first_of[k] = from.empty() ? '\0' : plat_ascii_upper(from[0]);
    if (from.empty() || from[0] == '\0') continue;
    const char first = first_of[k];
    starts[start_count++] = first;
    if (first >= 'A' && first <= 'Z') starts[start_count++] = static_cast<char>(first - 'A' + 'a');
  }
  starts[start_count] = '\0';
  int i = 0;
  // Matching runs on the original text, so a replacement is never scanned again.
  while (i < len && matches < NC_MAX_REPLACE_MATCHES) {
    i += static_cast<int>(std::strcspn(line + i, starts));
    if (i >= len) break;
    const char here = plat_ascii_upper(line[i]);
    int found = -1;
    for (int k = 0; k < count; ++k) {
      const int n = length_of[k];
      if (n == 0 || first_of[k] != here || i + n > len) continue;
      const char* from = c.replace_from[k].data();
      int j = 1;
      while (j < n && plat_ascii_upper(line[i + j]) == plat_ascii_upper(from[j])) ++j;
      if (j == n) {
        found = k;
        break;
      }
    }
    if (found >= 0) {
      match_pos[matches] = i;
      match_pair[matches] = found;
      ++matches;
      i += length_of[found];
    } else {
      ++i;
    }
  }
  int growth = 0;
  for (int m = 0; m < matches; ++m) {
    const std::string& to = c.replace_to[match_pair[m]];
    int place = match_pos[m] + growth;
    if (place >= len) break;  // cut off by the line limit
    int before = len;
    nc_replace_span(line, &len, place, length_of[match_pair[m]], to.data(), static_cast<int>(to.size()));
    growth += len - before;
  }
  *length = len;
}

namespace {

// What a byte is to the code check: passed over, not allowed, opens a
// comment, a decimal point, starts a value anew (an upper-case letter or
// '#': the point count starts again), or the terminator.
enum CheckByte : unsigned char { CHECK_PASS, CHECK_BAD, CHECK_OPEN, CHECK_POINT, CHECK_RESET, CHECK_END };

// The bytes of a line by what they are to the check, one table while no
// point was counted (a byte that starts a value anew changes nothing then)
// and one after a point, so that the scan stops only where something
// happens. Allowed are the digits and the bytes of CHECK CHAR (every byte
// when it is empty, which turns the character check off). Built again only
// when the text changes, not for every line.
struct CheckTables {
  CheckByte plain[256];
  CheckByte after_point[256];
};
const CheckTables& check_tables(const std::string& chars) {
  thread_local std::string built_for;
  thread_local CheckTables tables;
  thread_local bool built = false;
  if (!built || built_for != chars) {
    for (int ch = 0; ch < 256; ++ch) {
      const bool allowed = chars.empty() || (ch >= '0' && ch <= '9') ||
                           (ch != 0 && chars.find(static_cast<char>(ch)) != std::string::npos);
      CheckByte what = CHECK_PASS;
      bool reset = false;
      if (ch == 0) what = CHECK_END;
      else if (!allowed) what = CHECK_BAD;
      else if (ch == '(') what = CHECK_OPEN;
      else if (ch == '.') what = CHECK_POINT;
      else reset = (ch >= 'A' && ch <= 'Z') || ch == '#';
      tables.plain[ch] = what;
      tables.after_point[ch] = reset ? CHECK_RESET : what;
    }
    built_for = chars;
    built = true;
  }
  return tables;
}

}  // namespace

// The scan passes over the bytes that change nothing, eight at a time. A
// comment's text is not examined: the scan goes on at its closing
// parenthesis (a line without one ends in the comment). The points of a value
// are counted across a comment.
int nc_check_line_syntax(const char* line, int* position) {
  const ControllerDef& c = controller_def;
  int len = static_cast<int>(strnlen(line, NC_BLOCK_TEXT_SIZE));
  char terminated[NC_BLOCK_TEXT_SIZE + 1];
  if (len == NC_BLOCK_TEXT_SIZE) {  // the scan stops at a terminator
    std::memcpy(terminated, line, NC_BLOCK_TEXT_SIZE);
    terminated[NC_BLOCK_TEXT_SIZE] = '\0';
    line = terminated;
  }
  for (int k = 0; k < 2 && len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'); ++k) --len;
  const CheckTables& tables = check_tables(c.check_char);
  const unsigned char* const text = reinterpret_cast<const unsigned char*>(line);
  const unsigned char* p = text;
  const unsigned char* const end = text + len;
  int points = 0;
  for (;;) {
    const CheckByte* what = points > 0 ? tables.after_point : tables.plain;
    // Eight bytes of the line at a time while they all pass (CHECK_PASS is
    // 0: one test for the eight), then byte by byte to the one that stops.
    while (end - p >= 8 && (what[p[0]] | what[p[1]] | what[p[2]] | what[p[3]] | what[p[4]] | what[p[5]] | what[p[6]] |
                            what[p[7]]) == CHECK_PASS)
      p += 8;
    while (what[*p] == CHECK_PASS) ++p;
    if (p >= end) return 0;  // the line end and the terminator are not checked
    const int at = static_cast<int>(p - text);
    switch (what[*p]) {
      case CHECK_BAD:
        nc_alarm.code = NC_ALARM_INVALID_CHAR;
        nc_alarm.char_pos = at + 1;
        nc_alarm.bad_char = static_cast<char>(*p);
        *position = at + 1;
        return 1;
      case CHECK_OPEN: {
        const void* close = std::memchr(p + 1, ')', static_cast<size_t>(end - p - 1));
        if (!close) return 0;
        p = static_cast<const unsigned char*>(close);  // the closing parenthesis is checked
        break;
      }
      case CHECK_POINT:
        if (++points >= 2) {
          nc_alarm.code = NC_ALARM_DOUBLE_POINT;
          nc_alarm.char_pos = at + 1;
          *position = at + 1;
          return 1;
        }
        ++p;
        break;
      case CHECK_RESET:
        points = 0;
        ++p;
        break;
      case CHECK_PASS:
      case CHECK_END:
        return 0;
    }
  }
}

int nc_is_block_skipped() {
  const char* t = nc_block_state.block_text;
  if (t[0] != '/') return 0;
  int sw = (t[1] >= '1' && t[1] <= '9') ? t[1] - '0' : 0;
  return controller_def.block_skip[sw] ? 1 : 0;
}

// ==== [SUB] =====================================================================

int nc_find_subprogram(int o_number) {
  for (int k = 0; k < nc_program.subprogram_count; ++k)
    if (nc_program.sub_o_numbers[k] == o_number) return k;
  return -1;
}

NcMissingSubprogram nc_missing_subprogram;

std::string nc_missing_subprogram_note() {
  const NcMissingSubprogram& m = nc_missing_subprogram;
  if (m.name.empty()) return "";
  return app_text("The sub-program ", "呼び出されたサブプログラム ") + m.name +
         app_text(" that the block calls was not found; the program goes on without it",
                  " が見つかりません。サブプログラムなしで続行します");
}

void nc_enter_memory_subprogram(int o_number) {
  NcProgram& p = nc_program;
  if (!p.sub_in_memory || p.depth >= NC_MAX_DEPTH) return;
  int k = nc_find_subprogram(o_number);
  std::string name = o_number < 1000 ? plat_format("O%04d", o_number) : plat_format("O%d", o_number);
  if (k < 0) {
    note_missing_subprogram(name);
    return;
  }
  int level = p.depth;
  plat_copy_bounded(p.level_name[level], NC_LEVEL_NAME_SIZE, name);
  p.level_line[level] = p.sub_lines[k];
  p.sub_start_line = p.sub_lines[k];
  p.level_in_memory[level] = 1;
  p.level_index[level] = k;
  p.level_offset[level] = 0;
  p.level_file[level] = nullptr;
  p.level_calls_left[level] = 0;
  p.depth += 1;
}

namespace {

// Enters the sub-program file of the name in the NC folder as a new level;
// false when it does not open (or the name would leave the folder).
bool enter_file_level(const std::string& file_name) {
  NcProgram& p = nc_program;
  std::string name = plat_normalize_path(file_name);
  if (!is_safe_sub_name(name)) return false;
  FILE* f = plat_open_read(p.nc_dir + name);
  if (!f) return false;
  int level = p.depth;
  plat_copy_bounded(p.level_name[level], NC_LEVEL_NAME_SIZE, file_name);
  p.level_file[level] = f;
  p.level_in_memory[level] = 0;
  p.level_index[level] = 0;
  p.level_offset[level] = 0;
  p.level_line[level] = 0;
  p.sub_start_line = 0;
  p.level_calls_left[level] = 0;
  p.depth += 1;
  return true;
}

}  // namespace

void nc_enter_file_subprogram(const std::string& file_name) {
  if (nc_program.depth >= NC_MAX_DEPTH) return;
  if (!enter_file_level(file_name)) note_missing_subprogram(file_name);
}

void nc_enter_numbered_file_subprogram(int number) {
  if (nc_program.depth >= NC_MAX_DEPTH) return;
  if (enter_file_level(plat_format("O%d", number))) return;
  if (number >= 0 && number < 1000 && enter_file_level(plat_format("O%04d", number))) return;
  note_missing_subprogram(plat_format("O%d", number));
}

void nc_return_from_subprogram() {
  NcProgram& p = nc_program;
  if (p.depth < 1) return;
  int left = p.depth - 1;
  // A call with repeats (M98 P n L k) reads the sub-program again from its start.
  if (p.level_calls_left[left] > 0) {
    const bool rewound = p.level_in_memory[left] || (p.level_file[left] && std::fseek(p.level_file[left], 0, SEEK_SET) == 0);
    if (rewound) {
      p.level_calls_left[left] -= 1;
      p.level_offset[left] = 0;
      p.line_chars_pending = 0;
      if (p.level_in_memory[left]) {
        p.level_line[left] = p.sub_lines[p.level_index[left]];
        p.sub_start_line = p.level_line[left];
      } else {
        p.level_line[left] = 0;
      }
      return;
    }
    p.level_calls_left[left] = 0;
  }
  p.depth -= 1;
  nc_block_state.display_line_no = p.depth == 0 ? nc_block_state.line_no : p.level_line[p.depth - 1];
  if ((p.depth == 0 || p.level_in_memory[p.depth - 1]) && editor_drives())
    shell_services.editor_jump_to_line(editor_state.kind, nc_block_state.display_line_no, 0);
  if (!p.level_in_memory[left]) close_level(left);
  p.level_in_memory[left] = 0;
}

// ==== [STOP] ====================================================================

int nc_is_stop_block(const char* line) {
  if (run_state.stop_requested) {
    run_state.stop_requested = 0;
    return 1;
  }
  int mode = run_state.stop_mode;
  bool builtin = !nc_reader_plugin_active();
  if ((mode == STOP_M00 || mode == STOP_M00_M01) && builtin) {
    if (!std::strstr(line, mode == STOP_M00 ? "M0" : "M")) return 0;
    int len = static_cast<int>(strnlen(line, NC_BLOCK_TEXT_SIZE));
    int last_m = -1;
    int i = 0;
    while (i < len - 1) {
      if (line[i] == 'M') {
        int pos = i + 1, v = 0;
        nc_read_int_word(&pos, line, &v);
        last_m = v;
        i = pos > i ? pos : i + 1;
      } else if (line[i] == '(') {
        nc_skip_comment(&i, line);
      } else {
        ++i;
      }
    }
    if (mode == STOP_M00) return last_m == 0 ? 1 : 0;
    return (last_m == 0 || last_m == 1) ? 1 : 0;
  }
  if (mode == STOP_SINGLE_BLOCK) return 1;
  if (mode == STOP_POSITIONS && builtin) {
    const ControllerDef& c = controller_def;
    int count = c.stop_text_count < CTL_MAX_STOP_TEXT ? c.stop_text_count : CTL_MAX_STOP_TEXT;
    for (int k = 0; k < count; ++k) {
      int n = c.stop_text_length[k];
      if (n <= 0 || n > CTL_STOP_TEXT_SIZE) continue;
      std::string needle(c.stop_text[k], static_cast<size_t>(n));
      if (std::strstr(line, needle.c_str())) return 1;
    }
  }
  return 0;
}

int nc_is_stop_at_current() {
  if (cutter_comp.lookahead_blocks != 0 && cutter_comp.lookahead_count > 0) {
    int pos = cutter_comp.lookahead_pos;
    if (pos < 0 || pos >= cutter_comp.lookahead_count) pos = 0;
    return nc_is_stop_block(cutter_comp.lookahead_lines[pos]);
  }
  return nc_is_stop_block(nc_block_state.block_text);
}

int64_t nc_round_to_units(double length_mm) {
  int unit = controller_def.unit > 0 ? controller_def.unit : 1000;
  if (length_mm == 0) return 0;
  return cut_scale_to_units_by(length_mm, unit);
}
