#include "app/start/cmdline.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "config/state.h"
#include "app/commands/cmd_plugin.h"
#include "app/services/shell.h"
#include "config/startup_options.h"
#include "config/scan.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "work/work.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool at_word_end(const char* p) { return *p == 0 || is_blank(*p); }

void skip_blanks(const char** p) {
  while (is_blank(**p)) ++*p;
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The rest of the current word (to the next blank), for messages.
std::string word_at(const char* p) {
  const char* e = p;
  while (!at_word_end(e)) ++e;
  return std::string(p, e);
}

void reject(const char* start, const char* reason) {
  startup_options.rejected.push_back(word_at(start) + ": " + reason);
}

// The reasons in the other interface language: the run log's lines follow
// the interface language, which is known only once the window is made.
const char* japanese_reason(const std::string& reason) {
  static const char* const pairs[][2] = {
      {"three numbers (centre, centre, angle) expected in parentheses", "括弧内に3つの数値（中心、中心、角度）が必要です"},
      {"six numbers (xmax,ymax,zmax,xmin,ymin,zmin) expected in parentheses",
       "括弧内に6つの数値（xmax,ymax,zmax,xmin,ymin,zmin）が必要です"},
      {"each maximum must be greater than its minimum", "最大値は最小値より大きくなければなりません"},
      {"a file name expected", "ファイル名がありません"},
      {"a file name expected, not a folder", "フォルダではなくファイル名が必要です"},
      {"unknown batch or work operation", "不明なバッチ処理または被切削材の操作です"},
      {"unknown letters behind the batch run number", "バッチ処理番号の後ろに不明な文字があります"},
      {"an offset amount in mm expected", "オフセット量(mm)が必要です"},
      {"the offset amount must lie within -1000000 to 1000000 mm", "オフセット量は -1000000～1000000 mm の範囲で指定してください"},
      {"three numbers (x,y,z) expected in parentheses", "括弧内に3つの数値（x,y,z）が必要です"},
      {"each of x, y and z must lie within -1000000 to 1000000 mm", "x, y, z はそれぞれ -1000000～1000000 mm の範囲で指定してください"},
      {"a margin in mm expected", "許容値(mm)が必要です"},
      {"h (height) or n (normal) expected behind the margin", "許容値の後ろに h（高さ）または n（法線）が必要です"},
      {"p or a pen number 1 to 7 expected", "p またはペン番号1～7が必要です"},
      {"an offset in mm expected behind the comma", "カンマの後ろにオフセット(mm)が必要です"},
      {"unexpected text behind the difference switch", "差分のスイッチの後ろに余分な文字があります"},
      {"two numbers (pitch,move) expected in parentheses", "括弧内に2つの数値（精度,移動量）が必要です"},
      {"the pitch and the move step must be above 0", "精度と移動量は0より大きくなければなりません"},
      {"the pitch and the move step must be below 1000000 mm", "精度と移動量は1000000 mm より小さくなければなりません"},
      {"a processor number expected", "プロセッサ番号が必要です"},
      {"unknown switch", "不明なスイッチです"},
      {"a font height in pixels expected", "フォントの高さ(ピクセル)が必要です"},
      {"four numbers (x,y,width,height) expected in parentheses", "括弧内に4つの数値（x,y,幅,高さ）が必要です"},
      {"whole pixel numbers expected", "ピクセル数は整数で指定してください"},
      {"the width and the height must be above 0", "幅と高さは0より大きくなければなりません"},
      {"a tool number expected behind the comma", "カンマの後ろに工具番号が必要です"},
      {"no NC program named for the batch run", "バッチ処理のNCプログラムが指定されていません"},
      {"no NC program named for the report", "加工情報のNCプログラムが指定されていません"},
      {"the work operation has no work to work on (-D)", "被切削材の操作に被切削材(-D)が指定されていません"},
      {"the work operation has no output file (-O)", "被切削材の操作に出力ファイル(-O)が指定されていません"},
  };
  for (const auto& p : pairs)
    if (reason == p[0]) return p[1];
  return nullptr;
}

// The job's refusal: the first one is kept, in both languages.
void keep_refusal(const std::string& head, const std::string& reason) {
  StartupOptions& o = startup_options;
  if (!o.refused.empty()) return;
  const char* ja = japanese_reason(reason);
  o.refused = head.empty() ? reason : head + " - " + reason;
  o.refused_ja = head.empty() ? std::string(ja ? ja : reason) : head + " - " + (ja ? ja : reason);
}

// A rejected switch that was the job itself (a batch run or a work
// operation): nothing can be done as asked, so the run ends at once with the
// reason in its run log instead of waiting for a person.
bool job_refused = false;
void refuse(const char* start, const char* reason) {
  reject(start, reason);
  keep_refusal(word_at(start), reason);
  job_refused = true;
}
// A malformed switch of the work or of the start-up: an unattended job cannot
// be done as asked with it left out; an interactive start just goes on
// without it.
void refuse_unattended(const char* start, const char* reason) {
  reject(start, reason);
  keep_refusal(word_at(start), reason);
}

// A switch that wants a file: the name must be there. A word that begins
// with "-" is the next switch, not a name (a name of that form is given in
// quotes), read again as a switch. True when the name is missing and the job
// has been refused.
bool file_name_missing(const char** p, const char* start) {
  const char* s = *p;
  skip_blanks(&s);
  const bool empty_quotes = *s == '"' && s[1] == '"';
  if (*s && *s != '-' && !empty_quotes) {
    *p = s;
    return false;
  }
  refuse(start, "a file name expected");
  if (empty_quotes) *p = s + 2;
  return true;
}

// One file name: quoted to the closing quote (the cursor then stands behind
// it), else to the next blank (or comma when stop_at_comma).
std::string read_name(const char** p, bool stop_at_comma = false) {
  std::string name;
  if (**p == '"') {
    ++*p;
    while (**p && **p != '"') name += *(*p)++;
    if (**p == '"') ++*p;
    return name;
  }
  while (!at_word_end(*p) && !(stop_at_comma && **p == ',')) name += *(*p)++;
  return name;
}

std::string with_suffix(const std::string& name, const char* suffix) {
  return app_ends_with_ci(name, suffix) ? name : name + suffix;
}

// A file switch: blanks after the letters skipped, then the name.
std::string read_switch_file(const char** p, const char* suffix) {
  skip_blanks(p);
  std::string name = read_name(p);
  return suffix ? with_suffix(name, suffix) : name;
}

// count numbers in parentheses at *p ("(1,2.5,-3)"); each number starts at the
// first digit, '-' or '.' and the next behind the following comma. 0 when the
// form does not hold exactly count finite numbers (with allow_infinite, an
// infinite one counts as a number: the caller limits the range).
int read_number_list(const char** p, int count, double* out, bool allow_infinite = false) {
  const char* s = *p;
  if (*s != '(') return 0;
  ++s;
  for (int i = 0; i < count; ++i) {
    while (*s && *s != ')' && !std::isdigit(static_cast<unsigned char>(*s)) && *s != '-' && *s != '.' &&
           *s != '+')
      ++s;
    const char* end = nullptr;
    double v = plat_parse_double(s, &end);
    if (end == s || std::isnan(v) || (!allow_infinite && std::isinf(v))) return 0;
    out[i] = v;
    s = end;
    while (is_blank(*s)) ++s;
    if (i + 1 < count) {
      if (*s != ',') return 0;
      ++s;
    }
  }
  if (*s != ')') return 0;
  *p = s + 1;
  return 1;
}

// The largest coordinate or shift (mm) that a switch takes: far beyond any
// machine, and small enough that the moves and grid sizes made from it stay
// finite numbers.
constexpr double MAX_SWITCH_MM = 1e6;

// The refusal of count coordinates in mm of which one lies beyond
// MAX_SWITCH_MM (an infinite one too), or null.
const char* coordinates_beyond_range(const double* v, int count) {
  for (int k = 0; k < count; ++k)
    if (!(std::fabs(v[k]) <= MAX_SWITCH_MM)) return "each of x, y and z must lie within -1000000 to 1000000 mm";
  return nullptr;
}

// read_number_list of three coordinates in mm, each within MAX_SWITCH_MM.
// The reason of a refusal, or null.
const char* read_coordinates(const char** p, double* out) {
  const char* s = *p;
  if (!read_number_list(&s, 3, out, true)) return "three numbers (x,y,z) expected in parentheses";
  if (const char* reason = coordinates_beyond_range(out, 3)) return reason;
  *p = s;
  return nullptr;
}

int read_int(const char** p, int* out) {
  const char* end = nullptr;
  int v = 0;
  if (!std::isdigit(static_cast<unsigned char>(**p)) && **p != '-') return 0;
  if (!plat_parse_int(*p, &end, &v)) return 0;
  *p = end;
  *out = v;
  return 1;
}

int read_finite(const char** p, double* out) {
  const char* end = nullptr;
  if (!std::isdigit(static_cast<unsigned char>(**p)) && **p != '.' && **p != '-') return 0;
  double v = plat_parse_double(*p, &end);
  if (end == *p || !std::isfinite(v)) return 0;
  *p = end;
  *out = v;
  return 1;
}

// ---- Bare file arguments ---------------------------------------------------------

enum BareKind { BARE_INI, BARE_CTC, BARE_TTL, BARE_CTL, BARE_MTL, BARE_WORK, BARE_NC };

BareKind classify(const std::string& name) {
  if (app_ends_with_ci(name, ".INI")) return BARE_INI;
  if (app_ends_with_ci(name, ".CTC")) return BARE_CTC;
  if (app_ends_with_ci(name, ".TTL")) return BARE_TTL;
  if (app_ends_with_ci(name, ".CTL")) return BARE_CTL;
  if (app_ends_with_ci(name, ".MTL")) return BARE_MTL;
  if (app_ends_with_ci(name, ".DMF") || app_ends_with_ci(name, ".STL") || app_plugin_load_slot(name) >= 0)
    return BARE_WORK;
  // Shortcut files do not exist here; a ".lnk" name is taken as it stands.
  return BARE_NC;
}

void take_bare_file(BareKind kind, const std::string& name) {
  StartupOptions& o = startup_options;
  const std::string path = plat_normalize_path(name);
  switch (kind) {
    case BARE_INI:
      if (!o.ini_given) o.ini_given = 1, o.ini_name = path;
      break;
    case BARE_CTC:
      if (!o.ctc_given) o.ctc_given = 1, o.ctc_path = path;
      break;
    case BARE_TTL:
      if (!o.ttl_given) o.ttl_given = 1, definition_files.ttl.path = o.ttl_typed = path;
      break;
    case BARE_CTL:
      if (!o.ctl_given) o.ctl_given = 1, definition_files.ctl.path = o.ctl_typed = path;
      break;
    case BARE_MTL:
      if (!o.mtl_given) o.mtl_given = 1, definition_files.mtl.path = o.mtl_typed = path;
      break;
    case BARE_WORK:
      if (!o.work_given) o.work_given = 1, app_state.work_path = path;
      break;
    case BARE_NC:
      app_state.nc_path = path;
      o.nc_given = 1;
      break;
  }
}

// A bare argument at *p. An unquoted NC name that does not open is tried
// with the following words (a path with blanks given without quotes); the
// longest such name that names an existing file is taken. When none does,
// the first word stays the NC program, so that the NC selection reports that
// name as missing, and the words behind it are read as usual.
void parse_bare_argument(const char** p) {
  const bool quoted = **p == '"';
  std::string name = read_name(p);
  BareKind kind = classify(name);
  if (kind != BARE_NC || quoted || plat_can_read(plat_normalize_path(name))) {
    take_bare_file(kind, name);
    return;
  }
  const char* s = *p;
  std::string extended = name;
  while (is_blank(*s)) {
    // Every longer name begins with this one, so when no entry of its folder
    // begins with its last part none can be found: the search ends here
    // rather than asking about every word behind it.
    if (!plat_name_may_continue(extended)) break;
    const char* blanks = s;
    skip_blanks(&s);
    if (!*s) break;
    extended += std::string(blanks, s);
    extended += read_name(&s);
    if (plat_file_exists(plat_normalize_path(extended)) || plat_can_read(plat_normalize_path(extended))) {
      take_bare_file(classify(extended), extended);
      *p = s;
      return;
    }
  }
  take_bare_file(BARE_NC, name);
}

// A '/' starts a switch only when the word is no path: it holds no further
// '/' and names no existing file or folder.
bool slash_starts_switch(const char* p) {
  const std::string w = word_at(p);
  if (w.find('/', 1) != std::string::npos) return false;
  return !plat_file_exists(w) && !plat_dir_exists(w);
}

// ---- -O -----------------------------------------------------------------------------

void parse_output(const char** p, const char* start) {
  StartupOptions& o = startup_options;
  const bool quoted = **p == '"';
  std::string name = read_name(p);
  const std::string given = name;
  // A quoted name may carry its format behind the closing quote.
  std::string tail;
  if (quoted) {
    const std::string w = word_at(*p);
    if (w.size() <= 3 && (app_ends_with_ci(w, ",b2") || app_ends_with_ci(w, ",b") || app_ends_with_ci(w, ",z")) &&
        (w.size() == 3 || !app_ends_with_ci(w, ",b2")) && w[0] == ',')
      tail = w;
    *p += tail.size();
  }
  int format = 1;
  auto cut = [&](size_t n) { name.resize(name.size() - n); };
  if (app_ends_with_ci(name, ".STL,b2")) {
    cut(3), format = 4;
  } else if (app_ends_with_ci(name, ".STL,b")) {
    cut(2), format = 3;
  } else if (app_ends_with_ci(name, ".STL")) {
    format = app_ends_with_ci(tail, ",b2") ? 4 : app_ends_with_ci(tail, ",b") ? 3 : 2;
  } else if (app_ends_with_ci(name, ".WRL,z")) {
    cut(2), format = 6;
  } else if (app_ends_with_ci(name, ".WRL")) {
    format = app_ends_with_ci(tail, ",z") ? 6 : 5;
  } else if (app_ends_with_ci(name, ",b2") || app_ends_with_ci(name, ",b") || app_ends_with_ci(name, ",z")) {
    // A format mark without its file kind: kept as the name of a model file.
  } else if (const int slot = app_plugin_save_slot(name); slot >= 0) {
    format = 7 + slot;  // the save plug-in formats 7, 8, 9
  } else {
    name = with_suffix(name, ".DMF");
  }
  // A folder (".", "..", a name ending in "/", an existing folder) is no
  // output file: the suffix would make a hidden file of it.
  std::string bare = given;
  for (const char* mark : {",b2", ",b", ",z"})
    if (app_ends_with_ci(bare, mark)) {
      bare.resize(bare.size() - std::strlen(mark));
      break;
    }
  const size_t slash = bare.find_last_of("/\\");
  const std::string last = slash == std::string::npos ? bare : bare.substr(slash + 1);
  if (last.empty() || last == "." || last == ".." || plat_dir_exists(plat_normalize_path(bare))) {
    refuse(start, "a file name expected, not a folder");
    return;
  }
  o.save_path = plat_normalize_path(name);
  o.save_format = format;
}

// ---- -D -------------------------------------------------------------------------------

void parse_work(const char** p, const char* start) {
  StartupOptions& o = startup_options;
  const char c = upper(**p);
  if (c == 'X' || c == 'Y' || c == 'Z') {
    ++*p;
    TiltLoadOptions& t = tilt_load_options;
    double v[3];
    if (**p == '(') {
      if (!read_number_list(p, 3, v)) {
        refuse_unattended(start, "three numbers (centre, centre, angle) expected in parentheses");
        while (!at_word_end(*p)) ++*p;
        return;
      }
      const int axis = c - 'X';
      const int first = axis == 0 ? 1 : 0, second = axis == 2 ? 1 : 2;
      t.centre[first] = v[0];
      t.centre[second] = v[1];
      app_set_tilt_angle(v[2]);
    }
    t.axis = c - 'X';
    t.active = 1;
    o.work_given = 1;
    if (file_name_missing(p, start)) return;
    app_read_work_file_token(p, &app_state.work_path);
    return;
  }
  if (c == 'P') {
    ++*p;
    const char d = upper(**p);
    o.work_given = 1;
    press_load_options.active = 1;
    if (d != 'X' && d != 'Y') return;
    ++*p;
    press_load_options.direction = d == 'X' ? 1 : 2;
    if (!at_word_end(*p)) {
      int* flags[3] = {&press_load_options.keep_paint, &press_load_options.keep_pen,
                       &press_load_options.keep_direction};
      for (int i = 0; i < 3 && !at_word_end(*p); ++i, ++*p)
        if (**p == '1') *flags[i] = 1;
    }
    if (file_name_missing(p, start)) return;
    app_read_work_file_token(p, &app_state.work_path);
    return;
  }
  if (**p == '(') {
    double v[6];
    if (!read_number_list(p, 6, v, true)) {
      refuse_unattended(start, "six numbers (xmax,ymax,zmax,xmin,ymin,zmin) expected in parentheses");
      while (!at_word_end(*p)) ++*p;
      return;
    }
    // A box beyond the coordinates a switch takes would only fail later, as
    // a grid too large for the memory.
    if (const char* reason = coordinates_beyond_range(v, 6)) {
      refuse_unattended(start, reason);
      return;
    }
    if (!(v[0] > v[3] && v[1] > v[4] && v[2] > v[5])) {
      refuse_unattended(start, "each maximum must be greater than its minimum");
      return;
    }
    o.work_given = 1;
    o.box_given = 1;
    for (int k = 0; k < 3; ++k) {
      work_grid.box_max[k] = v[k];
      work_grid.box_min[k] = v[k + 3];
    }
    app_state.work_path.clear();
    return;
  }
  if (file_name_missing(p, start)) return;
  o.work_given = 1;
  app_read_work_file_token(p, &app_state.work_path);
}

// ---- -X ---------------------------------------------------------------------------------

// The letters behind the batch digit: f (fast engine), s / s1..s3 (simulation
// plug-in slot), n (quiet). 0 when the kind does not accept them.
int parse_batch_letters(int kind, std::string s) {
  StartupOptions& o = startup_options;
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (s.empty()) return 1;
  if (kind <= 2 || kind == 7) return 0;
  int fast = 0, slot = 0, quiet = 0;
  auto one = [&](const std::string& t) {
    if (t == "f") return fast = 1, 1;
    if (t == "n") return quiet = 1, 1;
    if (kind >= 4 && (t == "s" || t == "s1")) return slot = 1, 1;
    if (kind >= 4 && t == "s2") return slot = 2, 1;
    if (kind >= 4 && t == "s3") return slot = 3, 1;
    return 0;
  };
  bool ok = false;
  if (kind == 3) {
    ok = s == "f" || s == "n" || s == "fn" || s == "nf";
    if (ok) fast = s.find('f') != std::string::npos, quiet = s.find('n') != std::string::npos;
  } else if (kind == 6 || (kind == 5 && s != "fn" && s != "nf")) {
    ok = one(s);
  } else if (kind == 5) {
    ok = true, fast = 1, quiet = 1;
  } else {  // 4
    if (s == "fn" || s == "nf") ok = true, fast = 1, quiet = 1;
    else if (s.size() >= 2 && s[0] == 'n') ok = s != "nf" && one(s.substr(1)) && slot > 0 && (quiet = 1);
    else if (s.size() >= 2 && s.back() == 'n') ok = one(s.substr(0, s.size() - 1)) && slot > 0 && (quiet = 1);
    else ok = one(s);
  }
  if (!ok) return 0;
  o.fast_variant = fast;
  o.sim_plugin = slot;
  if (quiet) (kind >= 5 ? o.quiet_logs : o.quiet_results) = 1;
  return 1;
}

void parse_batch(const char** p, const char* start) {
  StartupOptions& o = startup_options;
  skip_blanks(p);
  const char c = upper(**p);
  // "-X" at the end of the text: nothing behind it to read.
  if (!c) {
    refuse(start, "unknown batch or work operation");
    return;
  }
  auto rest_of_word = [&] {
    const char* s = *p;
    while (!at_word_end(*p)) ++*p;
    return std::string(s, *p);
  };
  if (c >= '1' && c <= '7') {
    const int kind = c - '0';
    ++*p;
    if (!parse_batch_letters(kind, rest_of_word())) {
      // The forms that end the program are unattended whatever their letters.
      if (kind >= 5) refuse(start, "unknown letters behind the batch run number");
      else reject(start, "unknown letters behind the batch run number");
      return;
    }
    o.batch_run_state = kind;
    if (kind >= 5) o.unattended = 1;
    if (kind >= 6) app_state.automatic_mode = 1;
    return;
  }
  ++*p;
  const char d = upper(**p);
  if (c == 'O' && (d == 'N' || d == 'Z' || d == 'H')) {
    ++*p;
    int scope = 1;
    if (**p == '2' || (**p == '3' && d != 'Z')) scope = *(*p)++ - '0';
    double amount = 0;
    const bool read = read_finite(p, &amount) && at_word_end(*p);
    if (!read || std::fabs(amount) > MAX_SWITCH_MM) {
      refuse(start, read ? "the offset amount must lie within -1000000 to 1000000 mm" : "an offset amount in mm expected");
      rest_of_word();
      return;
    }
    o.offset_mode = (d == 'N' ? 0 : d == 'Z' ? 10 : 20) + scope;
    offset_job.amount = static_cast<float>(amount);
    app_state.automatic_mode = 1;
    return;
  }
  if (c == 'A') {
    int direction = d == 'H' ? 1 : d == 'L' ? -1 : 0;
    if (direction) ++*p;
    if (file_name_missing(p, start)) return;
    app_read_work_file_token(p, &o.merge_path);
    if (!direction) return;
    o.merge_direction = direction;
    app_state.automatic_mode = 1;
    return;
  }
  if (c == 'M' && (d == 'S' || d == 'O')) {
    ++*p;
    double v[3];
    if (const char* reason = read_coordinates(p, v)) {
      refuse(start, reason);
      rest_of_word();
      return;
    }
    o.move_kind = d == 'S' ? 1 : 2;
    move_work_options.kind = o.move_kind;
    double* target = d == 'S' ? move_work_options.shift : move_work_options.position;
    for (int k = 0; k < 3; ++k) target[k] = v[k];
    app_state.automatic_mode = 1;
    return;
  }
  if (c == 'R' && d >= '1' && d <= '5') {
    ++*p;
    o.rotate_mode = d - '0';
    app_state.automatic_mode = 1;
    return;
  }
  if (c == 'P') {
    const char e = d ? upper((*p)[1]) : 0;
    if (d == 'P' || (d == 'C')) {
      ++*p;
      o.paint_mode = d == 'P' ? 1 : 2;
      app_state.automatic_mode = 1;
      return;
    }
    if (((d >= '1' && d <= '7') || d == 'A') && e == 'C') {
      *p += 2;
      o.strip_pen = d == 'A' ? 8 : d - '0';
      app_state.automatic_mode = 1;
      return;
    }
  }
  if (c == 'D') {
    DifferenceSettings& ds = difference_settings;
    int sign = 0;
    if (**p == '+' || **p == '-') sign = *(*p)++ == '+' ? 1 : -1;
    double margin = 0;
    if (!read_finite(p, &margin) || margin < 0) {
      refuse(start, "a margin in mm expected");
      rest_of_word();
      return;
    }
    while (!at_word_end(*p) && upper(**p) != 'H' && upper(**p) != 'N') ++*p;
    if (at_word_end(*p)) {
      refuse(start, "h (height) or n (normal) expected behind the margin");
      return;
    }
    const int along_normal = upper(*(*p)++) == 'N' ? 1 : 0;
    int use_pen = 0, pen = ds.pen, recolour = ds.recolour;
    double offset = 0;
    if (!at_word_end(*p)) {
      if (upper(**p) == 'P') {
        ++*p;
      } else {
        int n = 0;
        if (!read_int(p, &n) || n < 1 || n > 7) {
          refuse(start, "p or a pen number 1 to 7 expected");
          rest_of_word();
          return;
        }
        use_pen = 1, pen = n;
      }
      if (upper(**p) == 'K') ++*p, recolour = 0;
      if (**p == ',') {
        ++*p;
        if (!read_finite(p, &offset)) {
          refuse(start, "an offset in mm expected behind the comma");
          rest_of_word();
          return;
        }
      }
      if (!at_word_end(*p)) {
        refuse(start, "unexpected text behind the difference switch");
        rest_of_word();
        return;
      }
    }
    if (sign) ds.sign = sign;
    ds.margin = margin;
    ds.along_normal = along_normal;
    ds.use_pen = use_pen;
    ds.pen = pen;
    ds.recolour = recolour;
    ds.offset = offset;
    o.difference = 1;
    app_state.automatic_mode = 1;
    return;
  }
  --*p;
  if (app_take_mod_plugin_switch(p)) return;
  ++*p;
  refuse(start, "unknown batch or work operation");
  rest_of_word();
}

// ---- One switch ------------------------------------------------------------------

void parse_switch(const char** p) {
  StartupOptions& o = startup_options;
  const char* start = *p;
  ++*p;  // the '-' or '/'
  const char c = upper(**p);
  if (!c || is_blank(c)) {
    reject(start, "a switch letter expected");
    return;
  }
  ++*p;
  switch (c) {
    case 'I':
      if (upper(**p) == 'C' && is_blank((*p)[1])) {
        ++*p;
        if (file_name_missing(p, start)) return;
        o.ctc_given = 1;
        o.ctc_path = plat_normalize_path(read_switch_file(p, ".CTC"));
      } else {
        if (file_name_missing(p, start)) return;
        o.ini_given = 1;
        o.ini_name = plat_normalize_path(read_switch_file(p, ".INI"));
      }
      return;
    case 'T': {
      if (file_name_missing(p, start)) return;
      std::string name = with_suffix(read_name(p, true), ".TTL");
      o.ttl_given = 1;
      definition_files.ttl.path = o.ttl_typed = plat_normalize_path(name);
      if (**p == ',') {
        ++*p;
        int n = 0;
        if (!read_int(p, &n) || n < 0) {
          refuse_unattended(start, "a tool number expected behind the comma");
          while (!at_word_end(*p)) ++*p;
          return;
        }
        o.initial_tool = tool_table.initial_tool = n;
      }
      return;
    }
    case 'C':
      if (file_name_missing(p, start)) return;
      o.ctl_given = 1;
      definition_files.ctl.path = o.ctl_typed = plat_normalize_path(read_switch_file(p, ".CTL"));
      return;
    case 'M':
      if (file_name_missing(p, start)) return;
      o.mtl_given = 1;
      definition_files.mtl.path = o.mtl_typed = plat_normalize_path(read_switch_file(p, ".MTL"));
      return;
    case 'O':
      if (file_name_missing(p, start)) return;
      parse_output(p, start);
      return;
    case 'K':
      if (file_name_missing(p, start)) return;
      app_read_work_file_token(p, &app_state.reference_path);
      o.reference_typed = app_state.reference_path;
      return;
    case 'D': parse_work(p, start); return;
    case 'S': {
      double v[3];
      if (const char* reason = read_coordinates(p, v)) {
        refuse_unattended(start, reason);
        break;
      }
      o.control_point_given = 1;
      for (int k = 0; k < 3; ++k) run_state.control_point[k] = v[k];
      return;
    }
    case 'P': {
      double v[2];
      if (!read_number_list(p, 2, v, true)) {
        refuse_unattended(start, "two numbers (pitch,move) expected in parentheses");
        break;
      }
      if (!(v[0] > 0 && v[1] > 0)) {
        refuse_unattended(start, "the pitch and the move step must be above 0");
        return;
      }
      if (!(v[0] < MAX_SWITCH_MM && v[1] < MAX_SWITCH_MM)) {
        refuse_unattended(start, "the pitch and the move step must be below 1000000 mm");
        return;
      }
      work_grid.pitch = pitch_settings.edit_pitch = v[0];
      pitch_settings.move_step = v[1];
      return;
    }
    case 'G': {
      int n = 0;
      if (!read_int(p, &n) || n < 0) {
        refuse_unattended(start, "a processor number expected");
        break;
      }
      o.ideal_processor = n;
      return;
    }
    case 'X': parse_batch(p, start); return;
    case 'V':
      o.report_mode = 1;
      if (**p == '5' || **p == '6') o.report_mode = *(*p)++ - '0';
      else if (upper(**p) == 'A') ++*p, o.report_after_run = 1;
      return;
    case 'F': {
      int n = 0;
      if (!read_int(p, &n) || n <= 0 || n > 1000) {
        refuse_unattended(start, "a font height in pixels expected");
        break;
      }
      o.font_height = n;
      return;
    }
    case '(': {
      --*p;
      double v[4];
      int r[4];
      if (!read_number_list(p, 4, v)) {
        refuse_unattended(start, "four numbers (x,y,width,height) expected in parentheses");
        break;
      }
      for (int k = 0; k < 4; ++k) {
        if (!plat_double_to_int(v[k], &r[k]) || v[k] != std::floor(v[k])) {
          refuse_unattended(start, "whole pixel numbers expected");
          return;
        }
      }
      if (r[2] <= 0 || r[3] <= 0) {
        refuse_unattended(start, "the width and the height must be above 0");
        return;
      }
      o.rect_given = 1;
      o.rect_x = r[0], o.rect_y = r[1], o.rect_width = r[2], o.rect_height = r[3];
      return;
    }
    // A switch nobody knows may be a mistyped one that the job needs: an
    // unattended job is refused with it; an interactive start goes on.
    default: refuse_unattended(start, "unknown switch"); break;
  }
  while (!at_word_end(*p)) ++*p;
}

// What the switches leave together (read after the whole text).
void settle_options() {
  StartupOptions& o = startup_options;
  // The forms that end the program by themselves; nobody answers them.
  const bool ends_itself = o.batch_run_state >= 5 || o.report_mode >= 5;
  if (!o.nc_given) {
    if (o.batch_run_state >= 5)
      keep_refusal(plat_format("-X%d", o.batch_run_state), "no NC program named for the batch run");
    o.batch_run_state = 0;
  }
  int* operations[] = {&o.offset_mode, &o.merge_direction, &o.move_kind, &o.rotate_mode,
                       &o.paint_mode,  &o.strip_pen,       &o.mod_plugin_slot, &o.difference};
  bool any_operation = false;
  for (int* op : operations) {
    if (*op == 0 || (op != &o.merge_direction && *op < 0)) continue;
    if (!o.work_given || o.save_format == 0) {
      *op = 0;
      keep_refusal("", !o.work_given ? "the work operation has no work to work on (-D)"
                                     : "the work operation has no output file (-O)");
    } else {
      any_operation = true;
    }
    o.batch_run_state = 0;
    o.nc_given = 0;
  }
  if (!any_operation && o.batch_run_state <= 1) o.save_format = 0;
  if (o.batch_run_state >= 1 && o.report_mode >= 2) o.report_mode = 1;
  else if (o.report_mode == 6) app_state.automatic_mode = 1;
  if (o.report_mode >= 5 && !o.nc_given && !any_operation)
    keep_refusal("-V" + std::to_string(o.report_mode), "no NC program named for the report");
  // A refused work switch matters only to a start that nobody attends.
  if (!o.refused.empty() && !job_refused && !ends_itself && !app_state.automatic_mode && !any_operation)
    o.refused.clear(), o.refused_ja.clear();
  if (!o.refused.empty()) {
    // Nothing is carried out; the driver logs why and ends the program.
    if (o.batch_run_state >= 5 || job_refused) o.unattended = 1;
    o.batch_run_state = 0;
    o.nc_given = 0;
    o.report_mode = 0;
    for (int* op : operations) *op = 0;
    any_operation = false;
  }
  app_state.startup_pending = (o.work_given || o.nc_given || any_operation) ? 1 : 0;
  // An unattended start always reaches the driver, which ends it.
  if (app_state.automatic_mode || o.unattended || !o.refused.empty()) app_state.startup_pending = 1;
}

}  // namespace

void app_read_work_file_token(const char** cursor, std::string* dest) {
  std::string name = read_name(cursor);
  if (!name.empty() && !app_ends_with_ci(name, ".DMF") && !app_ends_with_ci(name, ".STL") &&
      app_plugin_load_slot(name) < 0)
    name += ".DMF";
  *dest = plat_normalize_path(name);
}

std::string app_join_arguments(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    const std::string a = argv[i];
    // An argument that holds quotes already is quoted as the command line
    // reads it ('"my part.stl",b'): it is passed as it stands.
    if (a.empty() || (a.find_first_of(" \t") != std::string::npos && a.find('"') == std::string::npos))
      text += '"' + a + '"';
    else text += a;
  }
  return text;
}

void app_parse_command_line(const std::string& text) {
  StartupOptions& o = startup_options;
  o.ini_name = "milvex.ini";
  job_refused = false;
  const char* p = text.c_str();
  while (true) {
    skip_blanks(&p);
    if (!*p) break;
    if (*p == '-' || (*p == '/' && slash_starts_switch(p))) parse_switch(&p);
    else parse_bare_argument(&p);
    // Anything glued to the end of a switch is not read as a file.
    if (!at_word_end(p)) {
      reject(p, "unexpected text behind a switch");
      while (!at_word_end(p)) ++p;
    }
  }
  settle_options();
}
