/*
 * Builds the cutting report as one string and puts it in place with a single file replacement. A
 * template is read line by line and its "$" keywords are swapped for values from the global run
 * totals, check statistics and definition tables; when no template opens, a fixed summary in
 * English or Japanese is built from the same totals. out_write_cutting_report runs the steps in
 * order: path, template, text, save, and then opening the result. The values are taken as they
 * stand at the call, so the run has to fill them first. Expansion also changes shared state:
 * $GCODEW clears used-code flags and $VOLUME stores its result in the grid record.
 */
#include "files/report.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "config/state.h"
#include "config/services.h"
#include "config/controller.h"
#include "config/machine.h"
#include "config/scan.h"
#include "config/settings.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/system.h"
#include "platform/text.h"
#include "work/vector.h"
#include "work/work.h"

namespace {

// Lengths and times are rounded by adding 0.5 and truncating; values beyond
// what a 64-bit count holds saturate (NaN counts as 0) instead of wrapping.
long long round_count(double v) {
  // NaN is the one value unequal to itself; it has to leave here because casting it to an integer
  // is undefined.
  if (!(v == v)) return 0;
  v += 0.5;
  // 9.2e18 lies just below 2^63 (about 9.223e18), so a value that passes both tests fits the cast.
  // Infinities are caught here too.
  if (v >= 9.2e18) return std::numeric_limits<long long>::max();
  if (v <= -9.2e18) return std::numeric_limits<long long>::min();
  return static_cast<long long>(v);
}

// The sum of two rounded counts, saturating like them.
long long sum_counts(long long a, long long b) {
  long long out;
  // The builtin returns true on overflow. That needs two operands of the same sign, so the sign of
  // b alone tells which end to saturate to.
  if (!__builtin_add_overflow(a, b, &out)) return out;
  return b > 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
}

// Feeds and spindle speeds are truncated.
long long trunc_count(double v) {
  // Same guards as round_count but without the added half: 1234.9 comes out as 1234.
  if (!(v == v)) return 0;
  if (v >= 9.2e18) return std::numeric_limits<long long>::max();
  if (v <= -9.2e18) return std::numeric_limits<long long>::min();
  return static_cast<long long>(v);
}

// The format must hold exactly one long long conversion, such as "%7lld", since v is passed as it
// is.
void put_count(std::string* out, const char* width_format, long long v) { *out += plat_format(width_format, v); }

void put_fm(std::string* out, double v) { *out += plat_format("%9.3f", v); }

void put_triple(std::string* out, const double v[3]) {
  *out += plat_format("(%9.3f,%9.3f,%9.3f)", v[0], v[1], v[2]);
}

// The work's volume change since the undo copy (negative = removed), kept in
// the grid record as the work information shows it.
double compute_volume_change() {
  WorkGrid& g = work_grid;
  const WorkLayers& l = work_layers;
  // The comparison layer is whichever of the two height buffers is not current: z_backup while l.z
  // is z_main, otherwise z_main.
  const float* backup = l.z == l.z_main ? l.z_backup : l.z_main;
  // Without a kept copy, both layers and a grid of at least one cell there is nothing to compare,
  // so the stored change is reset to 0 and no earlier result lingers.
  if (!l.keep_backup || !l.z || !backup || g.nx < 1 || g.ny < 1) {
    g.volume_change = 0;
  } else {
    g.volume_change = cut_volume_change(l.z, backup, g.nx, g.ny, g.cell_area);
  }
  return g.volume_change;
}

// Size in bytes of the NC file as it is on disk at the time of the report; 0 when it cannot be
// opened or measured.
uint64_t nc_file_size() {
  FILE* f = plat_open_read(app_state.nc_path);
  if (!f) return 0;
  uint64_t size = 0;
  if (fseeko(f, 0, SEEK_END) == 0) {
    const off_t end = ftello(f);
    // ftello gives -1 on failure, which would become a huge number once unsigned.
    if (end > 0) size = static_cast<uint64_t>(end);
  }
  std::fclose(f);
  return size;
}

// Reads the decimal number after $G5 or $WK; none reads as 0. Digits beyond
// what an int holds make the number out of every range (-1).
int read_keyword_number(const char* line, int length, int* pos) {
  long long n = 0;
  bool overflow = false;
  while (*pos < length && line[*pos] >= '0' && line[*pos] <= '9') {
    // n is below 100,000,000 before the step, so it ends at 999,999,999 at most and fits an int. A
    // further digit only sets the flag, but is still consumed so that it does not show up in the
    // report as text.
    if (n < 100000000) n = n * 10 + (line[*pos] - '0');
    else overflow = true;
    ++*pos;
  }
  return overflow ? -1 : static_cast<int>(n);
}

// Both forms have the same width, "T05  |" and "T123 |", which keeps the columns after them
// aligned.
void put_tool_columns(std::string* out, int index, int tool) {
  if (tool >= 100) *out += plat_format("%3d | T%3d |", index, tool);
  else *out += plat_format("%3d | T%02d  |", index, tool);
}

// One row per entry of the tool sequence, numbered from 1. The summary form adds the feed length
// and the total length ahead of the time.
void put_tool_lines(std::string* out, int summary) {
  const MachiningTotals& t = machining_totals;
  // The count is capped at NC_TOOL_ENTRIES so that a larger tool_count cannot index past the
  // per-tool arrays.
  const int count = t.tool_count < NC_TOOL_ENTRIES ? t.tool_count : NC_TOOL_ENTRIES;
  for (int i = 0; i < count; ++i) {
    put_tool_columns(out, i + 1, t.tool_sequence[i]);
    if (summary)
      *out += plat_format(" %8lld | %8lld |", round_count(t.tool_feed_length[i]), round_count(t.tool_length[i]));
    out_write_hms(out, t.tool_time[i]);
    *out += "\n";
  }
}

// Keyword codes, in the order the keywords are tested at a "$".
enum Key {
  K_DCODE, K_HCODE, K_TCODE, K_GCODEW, K_GCODE, K_MCODE, K_NC, K_TTL, K_CTL, K_MTL,
  K_LENR, K_LENF, K_LEN1, K_LEN2, K_LEN, K_EP_INFO, K_EP_SUMMERY,
  K_TIMER, K_TIMEF, K_TIME1, K_TIME2, K_TIME, K_TIMR, K_TIMF, K_TIM1, K_TIM2, K_TIM,
  K_EXTENT,  // $MAX.. and $MIN.. of one axis (see Keyword)
  K_MAXS, K_MAXF2, K_MAXF, K_MINF, K_RAPIDFEEDRATE, K_RAPIDFX, K_RAPIDFY, K_RAPIDFZ,
  K_SIZE, K_LINES, K_EXOFS, K_G5, K_WK, K_VOLUME,
};

// One row of the keyword table. The last four fields matter only to K_EXTENT, which lets one
// switch case serve the whole $MAX and $MIN axis family.
struct Keyword {
  const char* text;
  int key;
  int axis = 0;     // K_EXTENT: 0 X, 1 Y, 2 Z
  int maximum = 0;  // K_EXTENT: 1 maximum, 0 minimum
  int cutting = 0;  // K_EXTENT: the extents of cutting moves
  int external = 0; // K_EXTENT: less the external offset
};

// The four spellings of one extent, longest first, because the first matching prefix wins. With
// "$MAXX" in front, "$MAXX2E" would print the plain maximum followed by the text "2E".
#define EXTENT_KEYS(prefix, axis, maximum)                       \
  {"$" prefix "2E", K_EXTENT, axis, maximum, 1, 1},             \
      {"$" prefix "2", K_EXTENT, axis, maximum, 1, 0},          \
      {"$" prefix "E", K_EXTENT, axis, maximum, 0, 1},          \
      {"$" prefix, K_EXTENT, axis, maximum, 0, 0}

// The search stops at the first entry that is a prefix of the text, so a longer keyword must stand
// before a shorter one it begins with: $LENR before $LEN, $TIME before $TIM, $MAXF2 before $MAXF.
// A new keyword has to keep to this order.
const Keyword keywords[] = {
    {"$DCODE", K_DCODE}, {"$HCODE", K_HCODE}, {"$TCODE", K_TCODE}, {"$GCODEW", K_GCODEW},
    {"$GCODE", K_GCODE}, {"$MCODE", K_MCODE}, {"$NC", K_NC}, {"$TTL", K_TTL}, {"$CTL", K_CTL},
    {"$MTL", K_MTL}, {"$LENR", K_LENR}, {"$LENF", K_LENF}, {"$LEN1", K_LEN1}, {"$LEN2", K_LEN2},
    {"$LEN", K_LEN}, {"$EP_INFO", K_EP_INFO}, {"$EP_SUMMERY", K_EP_SUMMERY}, {"$TIMER", K_TIMER},
    {"$TIMEF", K_TIMEF}, {"$TIME1", K_TIME1}, {"$TIME2", K_TIME2}, {"$TIME", K_TIME},
    {"$TIMR", K_TIMR}, {"$TIMF", K_TIMF}, {"$TIM1", K_TIM1}, {"$TIM2", K_TIM2}, {"$TIM", K_TIM},
    EXTENT_KEYS("MAXX", 0, 1), EXTENT_KEYS("MAXY", 1, 1), EXTENT_KEYS("MAXZ", 2, 1),
    {"$MAXS", K_MAXS},
    EXTENT_KEYS("MINX", 0, 0), EXTENT_KEYS("MINY", 1, 0), EXTENT_KEYS("MINZ", 2, 0),
    {"$MAXF2", K_MAXF2}, {"$MAXF", K_MAXF}, {"$MINF", K_MINF},
    {"$RAPIDFEEDRATE", K_RAPIDFEEDRATE}, {"$RAPIDFX", K_RAPIDFX}, {"$RAPIDFY", K_RAPIDFY},
    {"$RAPIDFZ", K_RAPIDFZ}, {"$SIZE", K_SIZE}, {"$LINES", K_LINES}, {"$EXOFS", K_EXOFS},
    {"$G5", K_G5}, {"$WK", K_WK}, {"$VOLUME", K_VOLUME},
};
#undef EXTENT_KEYS

// Writes the value of keyword k; `pos` is just behind the keyword and moves on
// behind the number of $G5 and $WK.
void put_keyword(std::string* out, const Keyword& k, const char* line, int length, int* pos) {
  const MachiningTotals& t = machining_totals;
  CheckStatistics& s = check_statistics;
  // Row 0 of the offset table is the external offset: $EXOFS prints it and the extent keywords
  // ending in E subtract it.
  const double* exofs = controller_def.work_offset[0];
  switch (k.key) {
    case K_DCODE: out_write_used_codes(out, 1, NC_OFFSET_ENTRIES - 1, s.d_used); break;
    case K_HCODE: out_write_used_codes(out, 1, NC_OFFSET_ENTRIES - 1, s.h_used); break;
    case K_TCODE: {
      // Bounded by both the tool count and the size of the flag list. An empty list gives -1 and a
      // null pointer, which prints "None".
      const int last = std::min<int>(tool_table.count, static_cast<int>(tool_table.used.size()) - 1);
      out_write_used_codes(out, 1, last, tool_table.used.empty() ? nullptr : tool_table.used.data());
      break;
    }
    case K_GCODEW:
      out_write_used_codes(out, 54, 59, s.g_used);
      // The six flags G54 to G59 are cleared once printed, so a $GCODE later in the template
      // leaves them out and a second $GCODEW prints "None". A $GCODE placed earlier still lists
      // them.
      std::memset(s.g_used + 54, 0, 6);
      break;
    case K_GCODE: out_write_used_codes(out, 0, NC_USED_CODES - 1, s.g_used); break;
    case K_MCODE: out_write_used_codes(out, 0, NC_USED_CODES - 1, s.m_used); break;
    case K_NC: *out += app_state.nc_path; break;
    case K_TTL: *out += definition_files.ttl.path; break;
    case K_CTL: *out += definition_files.ctl.path; break;
    case K_MTL: *out += definition_files.mtl.path; break;
    case K_LENR: put_count(out, "%7lld", round_count(t.length_rapid)); break;
    case K_LENF: put_count(out, "%7lld", round_count(t.length_feed)); break;
    case K_LEN1: put_count(out, "%7lld", round_count(t.length_rapid_moves)); break;
    case K_LEN2: put_count(out, "%7lld", round_count(t.length_runs)); break;
    // Each part is rounded before adding, so the total agrees with the printed $LEN1 and $LEN2:
    // 10.4 and 10.4 give 20, where rounding the sum would give 21.
    case K_LEN: put_count(out, "%7lld", sum_counts(round_count(t.length_runs), round_count(t.length_rapid_moves))); break;
    case K_EP_INFO: put_tool_lines(out, 0); break;
    case K_EP_SUMMERY: put_tool_lines(out, 1); break;
    case K_TIMER: put_count(out, "%7lld", round_count(t.time_rapid)); break;
    case K_TIMEF: put_count(out, "%7lld", round_count(t.time_feed)); break;
    case K_TIME1: put_count(out, "%7lld", round_count(t.time_rapid_moves)); break;
    case K_TIME2: put_count(out, "%7lld", round_count(t.time_runs)); break;
    case K_TIME: put_count(out, "%7lld", sum_counts(round_count(t.time_runs), round_count(t.time_rapid_moves))); break;
    case K_TIMR: out_write_hms(out, t.time_rapid); break;
    case K_TIMF: out_write_hms(out, t.time_feed); break;
    case K_TIM1: out_write_hms(out, t.time_rapid_moves); break;
    case K_TIM2: out_write_hms(out, t.time_runs); break;
    // Uses the same rounded sum as $TIME, so the two keywords show the same number of seconds.
    case K_TIM: out_write_hms(out, static_cast<double>(sum_counts(round_count(t.time_runs), round_count(t.time_rapid_moves)))); break;
    case K_EXTENT: {
      const double* v = k.maximum ? (k.cutting ? s.max_cut : s.max_all) : (k.cutting ? s.min_cut : s.min_all);
      put_fm(out, v[k.axis] - (k.external ? exofs[k.axis] : 0.0));
      break;
    }
    case K_MAXS: put_count(out, "%8lld", trunc_count(s.max_spindle)); break;
    case K_MAXF2: put_count(out, "%7lld", trunc_count(s.max_cut_feed)); break;
    case K_MAXF: put_count(out, "%7lld", trunc_count(s.max_feed)); break;
    case K_MINF: put_count(out, "%7lld", trunc_count(s.min_feed)); break;
    case K_RAPIDFEEDRATE:
      if (define_settings.rapid_feedrate == 999999999.0) *out += "NO";
      else put_count(out, "%7lld", trunc_count(define_settings.rapid_feedrate));
      break;
    case K_RAPIDFX: put_count(out, "%7lld", trunc_count(machine_def.rapid[0])); break;
    case K_RAPIDFY: put_count(out, "%7lld", trunc_count(machine_def.rapid[1])); break;
    case K_RAPIDFZ: put_count(out, "%7lld", trunc_count(machine_def.rapid[2])); break;
    case K_SIZE: {
      const uint64_t size = nc_file_size();
      *out += plat_format(size >= (uint64_t{1} << 32) ? "%llu" : "%9llu", static_cast<unsigned long long>(size));
      break;
    }
    case K_LINES: put_count(out, "%8lld", t.last_line); break;
    case K_EXOFS: put_triple(out, exofs); break;
    case K_G5: {
      const int n = read_keyword_number(line, length, pos);
      // The digit behind "$G5" picks the row: $G54 reads 4 and takes row 1, $G59 reads 9 and takes
      // row 6. The whole run of digits counts as one number, so "$G541" reads 41 and writes
      // nothing.
      if (n >= 4 && n <= 9) put_triple(out, controller_def.work_offset[n - 3]);
      break;
    }
    case K_WK: {
      const int n = read_keyword_number(line, length, pos);
      // The entry that the controller file's MEMORY WK n fills, in every
      // dialect; a WK n beyond the table writes nothing.
      const int row = cfg_work_row_of_wk(n);
      if (row >= 0) put_triple(out, controller_def.work_offset[row]);
      break;
    }
    case K_VOLUME: {
      // A volume that is no number is not one to report.
      const double v = compute_volume_change();
      *out += std::isfinite(v) ? plat_format("%.3f", v) : std::string("-");
      break;
    }
  }
}

// One template line (or piece of a longer one) into out.
void fill_template_line(std::string* out, const char* line) {
  const int length = static_cast<int>(std::strlen(line));
  int pos = 0;
  while (true) {
    const char* dollar = static_cast<const char*>(std::memchr(line + pos, '$', length - pos));
    // No further "$": the rest is copied as it stands, including a line break if the line has one.
    if (!dollar) {
      out->append(line + pos, length - pos);
      return;
    }
    const int at = static_cast<int>(dollar - line);
    out->append(line + pos, at - pos);
    const Keyword* match = nullptr;
    for (const Keyword& k : keywords) {
      // $GCODEW only counts with the first controller type; otherwise the text
      // is $GCODE followed by a plain "W".
      if (k.key == K_GCODEW && controller_def.dialect != DIALECT_FANUC) continue;
      // The comparison ignores case, so "$len" works like "$LEN".
      if (plat_prefix_ieq(line + at, k.text)) {
        match = &k;
        break;
      }
    }
    if (match) {
      pos = at + static_cast<int>(std::strlen(match->text));
      // pos goes in by address because $G5 and $WK also consume the digits that follow them.
      put_keyword(out, *match, line, length, &pos);
    } else {
      // An unknown "$" goes with the character after it; a UTF-8 character
      // goes whole, so the report never holds half of one.
      pos = at + 2;
      // When "$" is the last character this reads the terminating zero, which is still inside the
      // string and is no lead byte.
      const unsigned char lead = static_cast<unsigned char>(line[at + 1]);
      if (at + 1 < length && lead >= 0xC0)
        while (pos < length && (static_cast<unsigned char>(line[pos]) & 0xC0) == 0x80) ++pos;
    }
    if (pos >= length) {
      *out += "\n";
      // Reached when a keyword ends the line with no line break behind it, or when the skipped
      // character after an unknown "$" was the line break itself; the break just added keeps the
      // next line separate.
      return;
    }
  }
}

// The report used when there is no template; the wording follows the interface language.
std::string fixed_summary() {
  const bool en = app_state.english_ui != 0;
  const MachiningTotals& t = machining_totals;
  const CheckStatistics& s = check_statistics;
  const int* a = nc_modal_state.plane_axes;
  // The axis order comes from the current plane, so the value labelled X is the extent of the
  // plane's first axis. An index outside 0 to 2 falls back to axis 0 and keeps the reads inside
  // the arrays.
  auto axis = [](int i) { return i >= 0 && i < 3 ? i : 0; };
  std::string out;
  out += plat_format(en ? "<<< \"%s\" Cutting Information >>>\n" : "<<< \"%s\" の加工情報出力 >>>\n",
                     app_state.nc_path.c_str());
  out += en ? "※:\"verify_form.def\" is not found.\n"
            : "※:\"verify_form.def\"が見つかりません。一部適当に出力しておきます。\n";
  out += "\n";
  out += plat_format(en ? "Length of Rapid Path:%7lld\n" : "早送り長さ:%7lld\n", round_count(t.length_rapid_moves));
  out += plat_format(en ? "Length of Feed Path:%7lld\n" : "切削送り長さ:%7lld\n", round_count(t.length_runs));
  out += plat_format(en ? "Time:%7lld\n" : "全加工時間:%7lld\n",
                     sum_counts(round_count(t.time_runs), round_count(t.time_rapid_moves)));
  out += plat_format(en ? "Maximum X:%9.3f ,Y:%9.3f ,Z:%9.3f\n" : "最大 X:%9.3f ,Y:%9.3f ,Z:%9.3f\n",
                     s.max_all[axis(a[0])], s.max_all[axis(a[1])], s.max_all[axis(a[2])]);
  out += plat_format(en ? "Minimum X:%9.3f ,Y:%9.3f ,Z:%9.3f\n" : "最小 X:%9.3f ,Y:%9.3f ,Z:%9.3f\n",
                     s.min_all[axis(a[0])], s.min_all[axis(a[1])], s.min_all[axis(a[2])]);
  return out;
}

// Tries the template's name as given first, then in the program folder. Null when neither opens;
// otherwise the caller has to close the file.
FILE* open_template() {
  FILE* f = plat_open_read(OUT_REPORT_TEMPLATE);
  if (!f && !app_state.program_dir.empty()) f = plat_open_read(cfg_join_path(app_state.program_dir, OUT_REPORT_TEMPLATE));
  return f;
}

}  // namespace

// Lists the flagged numbers from first to last, both included, separated by commas: flags at 1 and
// 3 give "01,03". A null table or an empty range gives "None".
void out_write_used_codes(std::string* out, int first, int last, const uint8_t* flags) {
  bool any = false;
  for (int i = first; flags && i <= last; ++i) {
    // Only the value 1 counts as used; other nonzero values are passed over.
    if (flags[i] != 1) continue;
    if (any) *out += ",";
    *out += plat_format("%02d", i);
    any = true;
  }
  if (!any) *out += "None";
}

void out_write_used_codes(FILE* file, int first, int last, const uint8_t* flags) {
  std::string text;
  out_write_used_codes(&text, first, last, flags);
  std::fputs(text.c_str(), file);
}

void out_write_hms(std::string* out, double seconds) {
  // Rounding comes before the split, so it carries over: 59.6 becomes 60 and prints as 00:01:00.
  // 3725.4 prints as 01:02:05.
  long long s = round_count(seconds);
  if (s < 0) s = 0;
  const long long h = s / 3600, m = s / 60 % 60, sec = s % 60;
  *out += plat_format(h >= 100 ? " %lld:%02lld:%02lld" : " %02lld:%02lld:%02lld", h, m, sec);
}

void out_write_hms(FILE* file, double seconds) {
  std::string text;
  out_write_hms(&text, seconds);
  std::fputs(text.c_str(), file);
}

// Automatic naming puts the report beside the NC file: "work/part.nc" becomes "work/part_verify."
// plus the suffix. Otherwise it is "verify." plus the suffix in the configured folder.
std::string out_report_path() {
  const OutputSettings& o = output_settings;
  if (o.verify_naming == NAMING_AUTO) {
    const std::string& nc = app_state.nc_path;
    const size_t slash = nc.find_last_of("/\\");
    const size_t dot = nc.rfind('.');
    // A dot counts only behind the last slash or backslash, so a dot in a folder name does not cut
    // the path short.
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? nc.substr(0, dot) : nc;
    return stem + "_verify." + o.verify_suffix;
  }
  return cfg_join_path(o.verify_dir, "verify." + o.verify_suffix);
}

// A null file selects the fixed summary. The template is read from its current position to the end
// and is left open for the caller.
std::string out_build_report(FILE* template_file) {
  if (!template_file) return fixed_summary();
  std::string out;
  char line[OUT_TEMPLATE_LINE];
  while (plat_read_line(template_file, line, sizeof line)) fill_template_line(&out, line);
  return out;
}

namespace {

// The report replaces the file in one rename, as every save does: a full
// disk, a kill or a read-only folder leaves the earlier report as it was. In
// the append form the new file is the earlier one with the report behind it.
// The report's own folder (one level) is made when it is missing.
int save_report(const std::string& path, const std::string& folder, bool append, const std::string& text) {
  std::string content;
  // An earlier report that exists but cannot be read ends the save here; going on would replace it
  // with the new text alone.
  if (append && plat_file_exists(path) && !plat_read_file(path, &content)) return PLAT_WRITE_FAILED;
  content += text;
  int result = plat_write_file_atomic(path, content);
  // The folder is made only after a write has failed and only if it is missing, then the write is
  // tried once more. A failure with the folder in place is final.
  if (result != PLAT_WRITE_OK && !folder.empty() && !plat_dir_exists(folder) && plat_make_dir(folder))
    result = plat_write_file_atomic(path, content);
  return result;
}

}  // namespace

int out_write_cutting_report(PlatWindow window, int quiet) {
  (void)window;
  const OutputSettings& o = output_settings;
  const std::string path = out_report_path();
  // With automatic naming the folder stays empty, so save_report does not try to create one.
  const std::string folder = o.verify_naming == NAMING_AUTO ? std::string() : o.verify_dir;
  FILE* form = open_template();
  // The whole text is built before anything is written.
  const std::string text = out_build_report(form);
  if (form) std::fclose(form);
  if (save_report(path, folder, o.verify_append != 0, text) != PLAT_WRITE_OK) return 0;
  // Reached only after a successful save, so a failed report is never opened; quiet suppresses the
  // opening but not the result.
  if (!quiet) shell_services.shell_open(path);
  return 1;
}
