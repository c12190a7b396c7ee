// The optimised NC program: the moves of a run gathered into runs of equal
// kind, feed and block, each run written as one NC block with the feed chosen
// from the current tool's feed table; runs of the escaped kind become an
// escape (rise above the work, rapid across, down again).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "config/state.h"
#include "config/controller.h"
#include "config/machine.h"
#include "config/scan.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "files/opt_nc.h"
#include "nc/nc.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "work/current_tool.h"
#include "work/cut.h"
#include "work/height_query.h"
#include "work/vector.h"
#include "work/work.h"

OptWriter opt_writer;
double (*out_max_contact_height_hook)(const double p1[3], const double p2[3]) = out_max_contact_height_in_program;

double out_max_contact_height_in_program(const double p1[3], const double p2[3]) {
  // Program coordinates to grid coordinates: the work offset moves the
  // program's origin, the grid counts from its first node, and on the tool
  // axis the control point stands the tool's length offset above the tip.
  const double* off = work_placement.work_offset;
  const double lift = off[2] - current_tool.length_offset;
  const double a[3] = {off[0] + p1[0] - work_grid.origin_x, off[1] + p1[1] - work_grid.origin_y, p1[2] + lift};
  const double b[3] = {off[0] + p2[0] - work_grid.origin_x, off[1] + p2[1] - work_grid.origin_y, p2[2] + lift};
  const double contact = cut_find_max_contact_height(a, b);
  // Where the tool meets no material at all the query answers far below any
  // work; the escape then rises from the higher tip of the two ends instead of
  // diving to that depth.
  if (!(contact > CUT_NO_CONTACT_HEIGHT)) return std::max(a[2], b[2]);
  return contact;
}

namespace {

int units_per_mm() { return controller_def.unit > 0 ? controller_def.unit : 1000; }

int64_t to_units(double mm) { return cut_scale_to_units_by(mm, units_per_mm()); }

// X words carry the machine type: a lathe programs diameters.
int64_t machine_factor() { return output_settings.machine_type == 2 ? 2 : 1; }

// The X word's value of a units value (saturating like the rounding before it).
int64_t x_word(int64_t v) {
  int64_t f = machine_factor();
  if (v > INT64_MAX / f) return INT64_MAX;
  if (v < INT64_MIN / f) return INT64_MIN;
  return v * f;
}

// Feeds are written as integers; a value outside int (never from a real table)
// is clamped rather than converted undefined.
int trunc_feed(double v) {
  int out = 0;
  if (plat_double_to_int(v, &out)) return out;
  if (std::isnan(v)) return 0;
  return v > 0 ? 2147483647 : -2147483647 - 1;
}

// The mark of an F word in the held text of a block.
constexpr char FEED_MARK = '\x01';

void nc_text(const std::string& text) { opt_writer.block_text += text; }
void end_line() { nc_text("\n"); }

void write_feed_word(int f) {
  OptWriter& w = opt_writer;
  w.block_text += FEED_MARK;
  w.block_feeds.push_back(f);
  w.last_f = f;
}

// The words of point p whose units value differs from the last written one.
int write_changed_words(const double p[3], int x, int y, int z) {
  OptWriter& w = opt_writer;
  int written = 0;
  if (x) {
    int64_t v = to_units(p[0]);
    if (v != w.last_x) {
      out_write_address_word('X', x_word(v));
      w.last_x = v;
      written = 1;
    }
  }
  if (y) {
    int64_t v = to_units(p[1]);
    if (v != w.last_y) {
      out_write_address_word('Y', v);
      w.last_y = v;
      written = 1;
    }
  }
  if (z) {
    int64_t v = to_units(p[2]);
    if (v != w.last_z) {
      out_write_address_word('Z', v);
      w.last_z = v;
      written = 1;
    }
  }
  return written;
}

void write_z_word(int64_t v) {
  out_write_address_word('Z', v);
  opt_writer.last_z = v;
}

bool is_arc(int motion) { return motion == NC_ARC_CW || motion == NC_ARC_CCW; }

// Whether a move of this kind stays a feed move of the output.
int keep_flag(int kind) {
  if (kind == OPT_MOVE_AIR) return optimize_settings.opt_aircut == 1 ? 0 : 1;
  return optimize_settings.opt_cut == 2 ? 0 : 1;
}

int largest_machine_feed() {
  const float* m = machine_def.max_feedrate;
  return trunc_feed(std::fmax(m[0], std::fmax(m[1], m[2])));
}

// Display columns of the NC file's title that automatic names keep: an ASCII
// character counts 1, any other 2, and no character is split.
std::string cut_to_columns(const std::string& s, int columns) {
  size_t i = 0;
  int used = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    int w = c < 0x80 ? 1 : 2;
    if (used + w > columns || i + len > s.size()) break;
    used += w;
    i += len;
  }
  return s.substr(0, i);
}

std::string output_folder(const std::string& own) { return own.empty() ? output_settings.nc_dir : own; }

// The same file, as far as names tell (the program is read while the output grows).
bool same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  return plat_absolute_path(plat_normalize_path(a)) == plat_absolute_path(plat_normalize_path(b));
}

int open_output(PlatAtomicFile* file, const std::string& path, const std::string& other) {
  if (same_file(path, nc_program.nc_path) || same_file(path, other)) {
    plat_atomic_abort(file);
    *file = PlatAtomicFile();
    file->result = PLAT_WRITE_FAILED;
    return 0;
  }
  return plat_atomic_open(file, path) == PLAT_WRITE_OK ? 1 : 0;
}

void start_run(int kind, int keep, int motion) {
  OptWriter& w = opt_writer;
  w.pending_motion = motion == NC_POINT_LIST ? NC_LINEAR : motion;
  w.pending_kind = kind;
  w.pending_block = nc_block_state.move_line_no;
  w.pending_plane = nc_modal_state.plane;
  w.pending_f = w.output_f;
  w.pending_keep = keep;
  for (int i = 0; i < 3; ++i) w.arc_centre[i] = nc_move.move_centre[i];
}

// The model height of the highest contact along the run; without the height
// query the top of the work, which clears everything.
double highest_contact(const double a[3], const double b[3]) {
  if (out_max_contact_height_hook) return out_max_contact_height_hook(a, b);
  return work_grid.top_z;
}

// The current tool's removal-rate limit for a cut of this direction; 0 when
// the tool has none (no LIMITS record, a LIMIT record, or no value there).
float removal_limit(int direction) {
  const int t = current_tool.number;
  if (direction < 0 || direction > 3 || t < 0 || t >= static_cast<int>(tool_table.limit.size())) return 0;
  const ToolLimitRecord& l = tool_table.limit[static_cast<size_t>(t)];
  if (l.kind != TOOL_LIMITS && l.kind != TOOL_LIMITS_P) return 0;
  return l.value[direction] > 0 ? l.value[direction] : 0;
}

// The largest whole feed f with f x load / 60 <= limit, at least 1 (a feed
// word of 0 is refused by a control); -1 when there is nothing to bound.
int allowed_feed(double load, double limit) {
  if (!(load > 0) || !(limit > 0)) return -1;
  const double f = std::floor(60.0 * limit / load);
  if (!(f < 2147483647.0)) return -1;
  int n = static_cast<int>(f);
  // The verifier compares the product; a quotient rounded up by one unit
  // must not put the feed just over the limit.
  while (n > 1 && n * load / 60.0 > limit) --n;
  return std::max(n, 1);
}

// The step just measured bounds the feeds of its NC block. The load of a
// step is its removed volume over its length, which reads low at a corner
// where the volume falls on a neighbouring step, and the verification steps
// the written blocks anew: so every feed of the block stays within the limit
// for the block's largest load and its smallest limit.
void bound_block_feed() {
  OptWriter& w = opt_writer;
  const float limit = removal_limit(cut_result.direction);
  if (!(limit > 0) || !(w.measured_value > 0)) return;
  w.block_load = std::max(w.block_load, w.measured_value);
  w.block_limit = w.block_limit > 0 ? std::min(w.block_limit, limit) : limit;
}

// The held block as it goes to the file: each marked F word at its feed,
// lowered to what the block's limit allows, and left out where it equals the
// feed in effect (*in_effect, updated).
std::string render_held_block(int* in_effect) {
  const OptWriter& w = opt_writer;
  const int allowed = allowed_feed(w.block_load, w.block_limit);
  std::string out;
  out.reserve(w.block_text.size() + 8 * w.block_feeds.size());
  size_t k = 0;
  for (char c : w.block_text) {
    if (c != FEED_MARK) {
      out += c;
      continue;
    }
    int f = k < w.block_feeds.size() ? w.block_feeds[k] : *in_effect;
    ++k;
    if (allowed > 0 && f > allowed) f = allowed;
    if (f == *in_effect) continue;
    out += plat_format("F%d", f);
    *in_effect = f;
  }
  return out;
}

// The feed that the held block's limit allows (-1 none).
int held_block_allowed_feed() { return allowed_feed(opt_writer.block_load, opt_writer.block_limit); }

void write_held_block() {
  OptWriter& w = opt_writer;
  const std::string out = render_held_block(&w.written_f);
  if (!out.empty()) plat_atomic_write(&w.optnc_file, out);
  out_release_cutdata_records(held_block_allowed_feed());
  w.block_text.clear();
  w.block_feeds.clear();
  w.block_load = 0;
  w.block_limit = 0;
}

// A step of another NC block than the held one: the held block is complete.
void enter_block(int line) {
  OptWriter& w = opt_writer;
  if (line == w.block_line) return;
  write_held_block();
  w.block_line = line;
}

// A kept run: re-approach after an escape, the motion word, then the end point.
void flush_kept_run() {
  OptWriter& w = opt_writer;
  const OptimizeSettings& o = optimize_settings;
  // The first kept run of a block carries its F mark even where the feed
  // seems in effect: the block's limit may lower what is in effect.
  const bool feed_due = w.pending_f != w.last_f || w.block_feeds.empty();
  if (w.pending_motion == NC_RAPID && w.pending_kind == OPT_MOVE_AIR) {
    // A rapid through the air stays the rapid it was programmed as: no feed
    // word (the feed in effect stays for the next feed block).
    if (w.last_motion != NC_RAPID) nc_text("G00");
    w.last_kind = w.pending_kind;
    w.last_keep = w.pending_keep;
    w.last_block = w.pending_block;
    w.last_motion = NC_RAPID;
    out_write_changed_xyz(1, 1, 1);
    end_line();
    return;
  }
  bool other_escapes = (w.pending_kind == OPT_MOVE_CUT && o.opt_aircut == 1) ||
                       (w.pending_kind == OPT_MOVE_AIR && o.opt_cut == 2);
  if (w.last_motion == NC_RAPID && other_escapes) {
    int64_t sx = to_units(w.run_start[0]), sy = to_units(w.run_start[1]);
    if (sx != w.last_x || sy != w.last_y) {
      write_changed_words(w.run_start, 1, 1, 0);
      end_line();
      int64_t sz = to_units(w.run_start[2]);
      if (sz != w.last_z) {
        write_z_word(to_units(w.run_start[2] + 2.0));
        end_line();
        nc_text("G01");
        write_z_word(sz);
        if (feed_due) write_feed_word(w.pending_f);
        end_line();
        w.last_motion = w.last_kind = w.last_keep = 1;
      }
    }
  }
  // An arc needs its plane word whenever the plane changed, also when the
  // motion and the feed stay as they were.
  if (is_arc(w.pending_motion) && std::abs(w.pending_plane) != std::abs(w.last_plane)) {
    nc_text(plat_format("G%d", std::abs(w.pending_plane)));
    w.last_plane = w.pending_plane;
  }
  // A kept rapid here meets the material and is written as a feed move; its
  // G01 is due whatever was written last (a rapid through the air before it
  // leaves G00 in effect).
  if (w.pending_motion == NC_RAPID || w.pending_keep != w.last_keep || w.pending_motion != w.last_motion ||
      w.pending_f != w.last_f) {
    w.last_kind = w.pending_kind;
    w.last_keep = w.pending_keep;
    if (w.pending_motion == NC_RAPID) {
      // A rapid that cuts or comes within reach of the material goes at
      // the chosen feed.
      if (w.last_motion != NC_LINEAR) nc_text("G01");
      w.pending_motion = NC_LINEAR;
    } else if (w.pending_motion != w.last_motion) {
      nc_text(plat_format("G%02d", w.pending_motion));
    }
    w.last_block = w.pending_block;
    w.last_motion = w.pending_motion;
  }
  out_write_changed_xyz(1, 1, 1);
  if (is_arc(w.pending_motion)) out_write_arc_centre();
  if (w.pending_f != w.last_f || w.block_feeds.empty()) write_feed_word(w.pending_f);
  end_line();
}

// An escape run; false when a short escape inside the last written block is
// left to join the next run (run_start then stays).
bool flush_escape_run(int final_flush) {
  OptWriter& w = opt_writer;
  const OptimizeSettings& o = optimize_settings;
  if (final_flush) {
    if (w.last_motion != NC_RAPID) nc_text("G00");
    w.last_kind = w.pending_kind;
    w.last_motion = NC_RAPID;  // what was written, whatever the run's motion
    w.last_keep = w.pending_keep;
    w.last_block = w.pending_block;
    for (int i = 0; i < 3; ++i) w.run_end[i] = run_state.control_point[i];
    // Upwards the tool rises before it crosses; downwards it crosses first, so
    // the rapid never runs along below the height it came from.
    if (to_units(w.run_end[2]) > w.last_z) {
      write_changed_words(w.run_end, 0, 0, 1);
      end_line();
      write_changed_words(w.run_end, 1, 1, 0);
      end_line();
    } else {
      write_changed_words(w.run_end, 1, 1, 0);
      end_line();
      write_changed_words(w.run_end, 0, 0, 1);
      end_line();
    }
    return true;
  }
  int line = nc_block_state.move_line_no;
  if (w.pending_block == line && w.last_block == line &&
      std::fabs(w.run_start[0] - w.run_end[0]) <= w.escape_tolerance &&
      std::fabs(w.run_start[1] - w.run_end[1]) <= w.escape_tolerance)
    return false;
  if (w.last_motion != NC_RAPID) nc_text("G00");
  w.last_kind = w.pending_kind;
  w.last_motion = w.pending_motion;
  w.last_keep = w.pending_keep;
  w.last_block = w.pending_block;
  double u = units_per_mm();
  double work_offset_z = work_placement.work_offset[2];
  double length_offset = current_tool.length_offset;
  double last_height = static_cast<double>(w.last_z) / u + work_offset_z - length_offset;
  if (!(last_height > work_grid.top_z)) {
    int64_t rise;
    if (to_units(w.run_start[0]) == to_units(w.run_end[0]) && to_units(w.run_start[1]) == to_units(w.run_end[1]))
      rise = to_units(w.run_start[2]);
    else  // model height back to program Z: + length offset - work offset
      rise = to_units(o.escape_height + length_offset - work_offset_z + highest_contact(w.run_start, w.run_end));
    write_z_word(rise);
    end_line();
  }
  write_changed_words(w.run_end, 1, 1, 0);
  end_line();
  if (o.v_approach == 0) {
    write_changed_words(w.run_end, 0, 0, 1);
    end_line();
    w.last_keep = 0;
  } else {
    int64_t approach = to_units(o.v_approach + w.run_end[2]);
    if (approach < w.last_z) {
      write_z_word(approach);
      end_line();
    }
    nc_text("G01");
    write_z_word(to_units(w.run_end[2]));
    w.pending_f = trunc_feed(current_tool.top_feed);
    if (w.pending_f != w.last_f) write_feed_word(w.pending_f);
    end_line();
    w.last_keep = 1;
  }
  w.last_kind = w.last_motion = w.last_keep;
  return true;
}

}  // namespace

// ---- Words -------------------------------------------------------------------------

std::string out_format_address_word(char letter, int64_t v) {
  int style = controller_def.decimal_point;
  if (style != 1 && style != 3) return plat_format("%c%lld", letter, static_cast<long long>(v));
  if (v == 0) return std::string(1, letter) + "0.0";
  int u = units_per_mm();
  int decimals;
  if (u == 1000) {
    decimals = v % 10 != 0 ? 3 : v % 100 == 0 ? 1 : 2;
  } else if (u == 100) {
    decimals = v % 10 == 0 ? 1 : 2;
  } else {
    int zeros = 0;
    for (int64_t a = v; zeros < 3 && a % 10 == 0; a /= 10) ++zeros;
    decimals = 4 - zeros;
  }
  return plat_format("%c%.*f", letter, decimals, static_cast<double>(v) / u);
}

void out_write_address_word(char letter, int64_t value) { nc_text(out_format_address_word(letter, value)); }

int out_write_changed_xyz(int x, int y, int z) { return write_changed_words(opt_writer.run_end, x, y, z); }

void out_write_arc_centre() {
  OptWriter& w = opt_writer;
  static const char kLetters[3] = {'I', 'J', 'K'};
  int axes[2] = {0, 1};
  switch (std::abs(w.pending_plane)) {
    case NC_PLANE_ZX: axes[0] = 2, axes[1] = 0; break;
    case NC_PLANE_YZ: axes[0] = 1, axes[1] = 2; break;
    default: break;
  }
  for (int a : axes) {
    int64_t v = to_units(w.arc_centre[a] - w.run_start[a]);
    if (v != 0) out_write_address_word(kLetters[a], v);
  }
}

// ---- Names -------------------------------------------------------------------------

std::string out_name_from_nc_path(const std::string& nc_path, const std::string& suffix) {
  std::string title = cut_to_columns(plat_base_name(plat_normalize_path(nc_path)), OPT_TITLE_MAX);
  size_t dot = title.find('.');
  if (dot == std::string::npos) return title + "." + suffix;
  return title.substr(0, dot + 1) + suffix;
}

std::string out_make_optnc_name() {
  const OptimizeSettings& o = optimize_settings;
  std::string name = "OPTNC.NC";
  if (o.opt_nc_auto_name && !plat_base_name(nc_program.nc_path).empty())
    name = out_name_from_nc_path(nc_program.nc_path, o.opt_nc_suffix);
  return cfg_join_path(output_folder(o.opt_nc_dir), name);
}

std::string out_make_cutdata_name() {
  const OptimizeSettings& o = optimize_settings;
  bool binary = o.cut_data >= 3;
  std::string name = binary ? "CUTDATA.BIN" : "CUTDATA.TXT";
  if (o.cut_data_auto_name && !plat_base_name(nc_program.nc_path).empty())
    name = out_name_from_nc_path(nc_program.nc_path, binary ? o.cut_data_suffix_bin : o.cut_data_suffix_txt);
  return cfg_join_path(output_folder(o.cut_data_dir), name);
}

// ---- Feeds ---------------------------------------------------------------------------

// The programmed feed where the choice falls back on it. Before the program's
// first F word (a rapid that skims the work and stays a feed move), or with
// an F0, it would be written as F0, which a control refuses: the default
// cutting feed takes its place.
namespace {
int programmed_feed() {
  const int programmed = trunc_feed(nc_modal_state.feed);
  const int base = trunc_feed(current_tool.base_feed);
  return programmed <= 0 && base > 0 ? base : programmed;
}
}  // namespace

int out_lookup_class_feed() {
  const ToolFeedTable& t = current_tool.feed;
  int c = cut_result.direction;
  if (c < 0 || c > 3) c = 0;
  if (t.present[c] != 1) c = 0;
  if (t.present[c] != 1) return programmed_feed();
  int n = t.count[c];
  if (n < 0) n = 0;
  if (n > TTL_FEED_STEPS) n = TTL_FEED_STEPS;
  // feed[c][j] holds from threshold j on: the row is read until the first
  // threshold that the load has not reached.
  for (int i = 0; i < n; ++i)
    if (opt_writer.measured_value < t.threshold[c][i]) return trunc_feed(t.feed[c][i]);
  return trunc_feed(t.feed[c][n]);
}

std::string out_held_optnc_text() {
  int in_effect = opt_writer.written_f;
  return render_held_block(&in_effect);
}

int out_limit_allowed_feed(double load, int direction) { return allowed_feed(load, removal_limit(direction)); }

int out_select_output_feed(int keep) {
  const OptimizeSettings& o = optimize_settings;
  const OptWriter& w = opt_writer;
  int programmed = programmed_feed();
  int base = trunc_feed(current_tool.base_feed);
  if (nc_block_state.motion == NC_RAPID) {
    if (!keep) return programmed;
    if (o.opt_cut == 0) return base;
    if (w.pending_keep == -1 || w.pending_keep == 0) return base;
    return out_lookup_class_feed();
  }
  if (!keep) {
    if (o.opt_aircut == 2)
      return current_tool.feed.present[0] == 1 ? trunc_feed(current_tool.top_feed) : largest_machine_feed();
    if (o.opt_aircut == 3) return largest_machine_feed();
    return programmed;
  }
  if (o.opt_cut == 1) return w.pending_keep == 0 ? base : out_lookup_class_feed();
  return programmed;
}

// ---- Runs ----------------------------------------------------------------------------

void out_reset_optimizer() {
  OptWriter& w = opt_writer;
  w.last_plane = 17;
  w.last_x = w.last_y = w.last_z = 0;
  w.last_f = w.last_kind = w.last_motion = w.last_keep = -1;
  w.written_f = -1;
  w.pending_kind = w.pending_motion = w.pending_keep = -1;
  w.pending_f = 0;
  w.measured_value = 0;
  w.first_record = 1;
  double width = optimize_settings.escape_width;
  w.escape_tolerance = width != 0 ? width : 3.0 * work_grid.pitch;
}

void out_flush_optimizer_run(int final_flush) {
  OptWriter& w = opt_writer;
  if (w.pending_keep == 1) {
    flush_kept_run();
  } else if (w.pending_keep == 0) {
    if (!flush_escape_run(final_flush)) return;
  }
  for (int i = 0; i < 3; ++i) w.run_start[i] = w.run_end[i];
  // Nothing follows in this block: it goes to the file.
  if (final_flush) {
    write_held_block();
    w.block_line = -1;
  }
}

void out_add_optimizer_move(int kind, int index) {
  OptWriter& w = opt_writer;
  w.measured_value = run_state.load_area;
  int keep = keep_flag(kind);
  int motion = nc_block_state.motion;
  // A rapid through the air that stays in the output is written as the rapid
  // it is; its feed is the programmed one, as for a rapid that escapes.
  const bool air_rapid = motion == NC_RAPID && kind == OPT_MOVE_AIR;
  w.output_f = air_rapid ? programmed_feed() : out_select_output_feed(keep);
  w.output_keep = keep;
  if (w.cutdata_on && !w.optnc_on) out_write_cutdata_record(kind, index);
  if (w.optnc_on) {
    const int line = nc_block_state.move_line_no;
    const bool no_run = w.pending_keep == -1;
    // A kept rapid that meets the material (written as a feed move) and one
    // through the air (written as a rapid) are separate runs.
    const bool run_ends =
        !no_run && (keep != w.pending_keep ||
                    (keep == 1 && (index == 1 || (is_arc(motion) && nc_modal_state.plane != w.pending_plane) ||
                                   w.output_f != w.pending_f || (motion == NC_RAPID && kind != w.pending_kind))));
    // The run gathered so far belongs to the block it was gathered in.
    if (run_ends) out_flush_optimizer_run(0);
    enter_block(line);
    // The move's record waits with the block it belongs to.
    if (w.cutdata_on) out_write_cutdata_record(kind, index);
    if (no_run || run_ends) start_run(kind, keep, motion);
    bound_block_feed();
  }
  for (int i = 0; i < 3; ++i) w.run_end[i] = run_state.control_point[i];
}

void out_write_g92_preset(const double p[3]) {
  OptWriter& w = opt_writer;
  // The run gathered so far goes out before the coordinates change under it.
  if (w.optnc_on && w.pending_keep != -1) out_flush_optimizer_run(1);
  w.last_kind = w.pending_kind = w.last_keep = w.pending_keep = -1;
  if (w.optnc_on) {
    w.last_x = to_units(p[0]);
    w.last_y = to_units(p[1]);
    w.last_z = to_units(p[2]);
    nc_text("G92");
    out_write_address_word('X', x_word(w.last_x));
    out_write_address_word('Y', w.last_y);
    out_write_address_word('Z', w.last_z);
    end_line();
  }
  if (w.cutdata_on) {
    if (w.cutdata_binary) {
      w.previous.x = plat_double_to_float(p[0]);
      w.previous.y = plat_double_to_float(p[1]);
      w.previous.z = plat_double_to_float(p[2]);
    } else {
      out_write_cutdata_text(plat_format("G92X%fY%fZ%f\n", p[0] * static_cast<double>(machine_factor()), p[1], p[2]));
    }
  }
  for (int i = 0; i < 3; ++i) w.run_start[i] = w.run_end[i] = p[i];
}

void out_flush_and_reset_optimizer() {
  OptWriter& w = opt_writer;
  out_flush_optimizer_run(1);
  w.last_f = w.last_kind = w.pending_kind = w.last_motion = w.pending_motion = w.last_keep = w.pending_keep = -1;
  w.written_f = -1;
}

// ---- Files -----------------------------------------------------------------------------

void out_write_optnc_text(const std::string& text) {
  write_held_block();  // what the writer holds comes first
  plat_atomic_write(&opt_writer.optnc_file, text);
}
void out_write_cutdata_text(const std::string& text) {
  out_release_cutdata_records(held_block_allowed_feed());
  out_write_cutdata_bytes(text);
}
void out_write_cutdata_bytes(const std::string& bytes) { plat_atomic_write(&opt_writer.cutdata_file, bytes); }

int out_open_optimizer_files() {
  OptWriter& w = opt_writer;
  plat_atomic_abort(&w.optnc_file);
  plat_atomic_abort(&w.cutdata_file);
  w = OptWriter();
  const OptimizeSettings& o = optimize_settings;
  int ok = 1;
  std::string start_char;
  if (controller_def.eor != ' ' && controller_def.eor != '\0') start_char = plat_format("%c\n", controller_def.eor);
  if (o.opt_nc > 0) {
    w.optnc_on = 1;
    w.optnc_path = out_make_optnc_name();
    if (open_output(&w.optnc_file, w.optnc_path, "")) out_write_optnc_text(start_char);
    else ok = 0;
  }
  if (o.cut_data >= 1 && o.cut_data <= 4) {
    w.cutdata_on = 1;
    w.cutdata_binary = o.cut_data >= 3;
    w.cutdata_path = out_make_cutdata_name();
    if (open_output(&w.cutdata_file, w.cutdata_path, w.optnc_on ? w.optnc_path : "")) {
      if (!w.cutdata_binary) out_write_cutdata_text(start_char);
    } else {
      ok = 0;
    }
  }
  CutDataRecord& p = w.previous;
  p = CutDataRecord();
  p.tool = static_cast<int16_t>(current_tool.number);
  p.motion = 92;
  p.x = plat_double_to_float(nc_move.program_start[0]);
  p.y = plat_double_to_float(nc_move.program_start[1]);
  p.z = plat_double_to_float(nc_move.program_start[2]);
  for (int i = 0; i < 3; ++i) w.run_start[i] = w.run_end[i] = nc_move.program_start[i];
  out_reset_optimizer();
  return ok;
}

void out_discard_optimised_program() {
  OptWriter& w = opt_writer;
  if (!w.optnc_on) return;
  plat_atomic_abort(&w.optnc_file);
  w.optnc_on = 0;
}

int out_close_optimizer_files() {
  OptWriter& w = opt_writer;
  if (!w.optnc_on && !w.cutdata_on) return 1;
  if (w.optnc_on) out_flush_optimizer_run(1);
  std::string end_char;
  if (controller_def.eor != ' ' && controller_def.eor != '\0') end_char = plat_format("%c\n", controller_def.eor);
  int ok = 1;
  if (w.optnc_on) {
    out_write_optnc_text(end_char);
    if (plat_atomic_commit(&w.optnc_file) != PLAT_WRITE_OK) ok = 0;
  }
  if (w.cutdata_on) {
    out_release_cutdata_records(held_block_allowed_feed());
    if (!w.cutdata_binary) out_write_cutdata_text(end_char);
    if (plat_atomic_commit(&w.cutdata_file) != PLAT_WRITE_OK) ok = 0;
  }
  w.optnc_on = w.cutdata_on = 0;
  return ok;
}
