// The plug-in tool exchange: the tool form of the module entries converted
// to and from the tool table's records, and the answers of the
// NC-communication and reader modules taken into tool table entry 0 and the
// current tool.
#include "nc/plugin_tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "config/state.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "platform/window.h"
#include "work/current_tool.h"
#include "work/work.h"

// Modules fill loose arguments, and the exchange templates turn these into records. Callers wrap
// an entry in a lambda that puts the text in front, so the per-block and per-file entries share
// one path: copy entry 0, call, decode the form, and on a positive result derive dimensions and
// store into both the table and current_tool. The reader path writes into entry 0 directly and
// goes by the sign of the tool code. Each path ends by selecting the temporary tool again if it is
// active. plugin_tool_state carries results from block to block, so a reset belongs before the
// reader call, whose start point it would otherwise erase.
PluginToolState plugin_tool_state;

void cut_reset_plugin_tool_state() { plugin_tool_state = PluginToolState(); }

namespace {

constexpr float NO_SHIFT = -0.0123f;  // SHIFT of a temporary tool without a length offset
constexpr double DEG = 3.14159265358979323846 / 180.0;

// The tool form's arguments as separate storage, filled from and into a record.
struct ToolForm {
  int32_t code = 0;
  float corner[2] = {}, bottom[2] = {}, side[2] = {}, extra[2] = {};
  char name[MILVEX_PLUGIN_TOOL_NAME_SIZE] = {};
};

struct LengthForm {
  float triple[3] = {};
};

// Covers only the arrays that every path indexes at 0; length and arbor may be empty and are
// tested where they are used.
bool table_ready() { return !tool_table.tool.empty() && !tool_table.shift.empty() && !tool_table.pen.empty(); }

// The name a module wrote: terminated within its buffer; empty means none.
void take_name(ToolRecord* rec, char (&name)[MILVEX_PLUGIN_TOOL_NAME_SIZE]) {
  // Forced before the first read, so a module that filled the whole buffer loses its last
  // character instead of letting the string run on.
  name[sizeof name - 1] = 0;
  if (name[0]) {
    rec->name = std::string(name);
  } else {
    rec->name.reset();
  }
}

void select_temporary_tool() {
  cut_select_tool(current_tool.number, 1, 0);
  cut_select_tool(current_tool.number, 0, work_grid.pitch);
  if (app_state.tool_window && plat_is_window(app_state.tool_window)) plat_invalidate(app_state.tool_window, nullptr);
}

// One answer of the tool entry (per block or per file): 1 when it was taken.
template <class F>
bool exchange_tool(F call) {
  ToolTable& tt = tool_table;
  // The name is replaced only by an answer that is taken: a refusal leaves entry 0 as it was.
  ToolRecord r = tt.tool[0];
  r.name.reset();
  ToolForm f;
  // Shift and pen go in with their present values, so a module that leaves them alone keeps them.
  // The pairs in the form start at zero instead, so an unwritten corner gives radius 0.
  float shift = tt.shift[0];
  int32_t pen = tt.pen[0];
  int32_t result = 0;
  f.code = r.kind;
  call(&f.code, &r.diameter, f.corner, &r.corner_e, &r.corner_f, f.bottom, f.side, f.extra, &r.effective_length,
       f.name, &shift, &pen, &result);
  take_name(&r, f.name);
  // Must precede the import, which reads the module's code from kind and replaces it with the
  // plain kind.
  r.kind = f.code;
  cut_import_plugin_tool(&r, f.corner, f.bottom, f.side, f.extra);
  // Stored before the sign test, so a refusal is remembered too. A 2 passes that test: its answer
  // is still taken, and only later blocks skip the entry.
  plugin_tool_state.tool_result = result;
  if (result <= 0) return false;
  cut_derive_tool_dimensions(&r);
  r.defined = 1;
  tt.tool[0] = r;
  CurrentTool& ct = current_tool;
  ct.tool = tt.tool[0];
  tt.shift[0] = shift;
  ct.length_offset = shift;
  tt.pen[0] = pen;
  // The table keeps the pen as delivered while the current tool is limited: pen 9 becomes 7, with
  // pen_bits 14.
  ct.pen = std::clamp(static_cast<int>(pen), 0, 7);
  ct.pen_bits = static_cast<uint8_t>(ct.pen * 2);
  ct.temporary = 1;
  // Number 0 points the selection that follows at entry 0.
  ct.number = 0;
  ct.shown_pocket = 0;
  // Brings the current tool in line with entry 0 even when the module has no length or arbor
  // entry; a later length or arbor answer overwrites this.
  if (!tt.length.empty()) ct.length = tt.length[0];
  if (!tt.arbor.empty()) ct.arbor = tt.arbor[0];
  return true;
}

template <class F>
bool exchange_length(F call, int32_t* result_out) {
  ToolTable& tt = tool_table;
  if (tt.length.empty()) return false;
  ToolLengthRecord l = tt.length[0];
  LengthForm f;
  int32_t kind = l.kind;
  int32_t result = 0;
  call(&kind, &l.stick_out, &l.neck_length, &l.taper_length, f.triple, &result);
  // Set before the import, which takes the two angles only for TOOL_LENGTH3.
  l.kind = kind;
  cut_import_plugin_length(&l, f.triple);
  *result_out = result;
  if (result <= 0) return false;
  tt.length[0] = l;
  current_tool.length = l;
  return true;
}

template <class F>
bool exchange_arbor(F call, int32_t* result_out) {
  ToolTable& tt = tool_table;
  if (tt.arbor.empty()) return false;
  ArborRecord a = tt.arbor[0];
  int32_t defined = a.defined, kind = a.kind, count = a.count, result = 0;
  call(&defined, &kind, &count, a.diameter, a.length, a.taper, &result);
  *result_out = result;
  if (result <= 0) return false;
  a.defined = defined;
  a.kind = kind;
  // Keeps the count within the segments an arbor record can hold, whatever the module reports.
  a.count = std::clamp(static_cast<int>(count), 0, ARBOR_MAX_SEGMENTS);
  tt.arbor[0] = a;
  current_tool.arbor = a;
  return true;
}

}  // namespace

void cut_import_plugin_tool(ToolRecord* rec, const float corner[2], const float bottom[2], const float side[2],
                            const float extra[2]) {
  ToolRecord& r = *rec;
  int code = r.kind;
  r.corner_radius = corner[0];
  r.bottom_angle = bottom[0];
  r.side_angle = side[0];
  r.tip_width = extra[0];
  // The record may still hold an earlier tool, so fields that only some codes fill are cleared
  // first.
  r.tip_flat_diameter = 0;
  r.upper_diameter = 0;
  r.t_throw[0] = r.t_throw[1] = r.t_throw[2] = 0;
  // 1100 and 1000 must be tested before the general rule for 100 and up, which would turn them
  // into kinds 1000 and 900. Under that rule, code 103 means kind 3 with an upper diameter in
  // side[1].
  if (code == 1100) {
    r.tip_flat_diameter = bottom[1];
    r.upper_diameter = side[1];
    r.kind = TOOL_GENERAL;
  } else if (code == 1000) {
    r.tip_flat_diameter = bottom[1];
    r.kind = TOOL_GENERAL;
  } else if (code >= 100) {
    r.upper_diameter = side[1];
    r.kind = code - 100;
  }
  // A T-throw keeps its three values but continues as a flat, bull or ball tool, so this kind does
  // not survive the import. With diameter 10, radius 0 gives flat, radius 2 gives bull with
  // corner_e 3, and radius 5 gives ball.
  if (r.kind == TOOL_T_THROW) {
    r.t_throw[0] = corner[1];
    r.t_throw[1] = extra[0];
    r.t_throw[2] = extra[1];
    r.effective_length = std::max(r.effective_length, r.corner_radius);
    // extra[0] was the second throw value here, so the tip width taken from it above is dropped.
    r.tip_width = 0;
    r.corner_f = r.corner_radius;
    r.corner_e = r.diameter / 2 - r.corner_radius;
    r.bottom_angle = r.side_angle = 0;
    if (r.corner_radius == 0) {
      r.kind = TOOL_FLAT;
    } else if (r.diameter > 2 * r.corner_radius) {
      r.kind = TOOL_BULL;
    } else {
      r.kind = TOOL_BALL;
    }
  }
}

void cut_import_plugin_length(ToolLengthRecord* rec, const float triple[3]) {
  rec->shank_diameter = triple[0];
  if (rec->kind == TOOL_LENGTH3) {
    rec->a_angle = triple[1];
    rec->b_angle = triple[2];
  }
}

void cut_export_plugin_tool(const ToolRecord& rec, int32_t* code, float corner[2], float side[2], float extra[2]) {
  *code = rec.kind + (rec.upper_diameter > 0 ? 100 : 0);
  corner[0] = rec.corner_radius;
  side[0] = rec.side_angle;
  // corner[1] and extra[1] are written only for this kind; otherwise they keep what the caller put
  // there.
  if (rec.kind == TOOL_T_THROW) {
    corner[1] = rec.t_throw[0];
    extra[0] = rec.t_throw[1];
    extra[1] = rec.t_throw[2];
  } else {
    extra[0] = rec.tip_width;
  }
}

void cut_export_plugin_length(const ToolLengthRecord& rec, float triple[3]) {
  triple[0] = rec.shank_diameter;
  if (rec.kind == TOOL_LENGTH3) {
    triple[1] = rec.a_angle;
    triple[2] = rec.b_angle;
  }
}

// Expects the plain kind left by the import, not a module code. Kinds without a case stay as they
// are.
void cut_derive_tool_dimensions(ToolRecord* rec) {
  ToolRecord& r = *rec;
  switch (r.kind) {
    case TOOL_BALL: r.corner_radius = r.corner_f = r.diameter / 2; break;
    case TOOL_BULL:
      r.corner_f = r.corner_radius;
      r.corner_e = r.diameter / 2 - r.corner_radius;
      break;
    // The delivered diameter is replaced by the width at the tip level of the flank tangent to the
    // ball: radius 5 at 30 degrees gives 10 * 0.5 / 0.866 = 5.77, and at 0 degrees the full 10.
    case TOOL_TAPERBALL: {
      r.bottom_angle = 0;
      double s = r.side_angle * DEG;
      double c = std::cos(s);
      // A flank at 90 degrees has no finite diameter: the ball alone stays.
      r.diameter = c > 1e-9 ? static_cast<float>(2 * r.corner_radius * (1 - std::sin(s)) / c) : 2 * r.corner_radius;
      // Comes after the new diameter, which is one of the inputs.
      if (r.upper_diameter > 0)
        cfg_clamp_taper_extent(r.diameter, r.corner_radius, r.bottom_angle, r.side_angle, r.effective_length,
                               &r.upper_diameter);
      break;
    }
    case TOOL_RADIUS: {
      double b = r.corner_radius, h = r.corner_f;
      // Half-width of an arc of radius b at height h. For b 5, h 2 and diameter 20, s is 4 and
      // corner_e is 10 - 5 - 4 = 1. From h = b on, s is b; a negative h would make the root's
      // argument negative, hence the max.
      double s = b > h ? std::sqrt(std::max(0.0, b * b - (b - h) * (b - h))) : b;
      r.corner_e = static_cast<float>(r.diameter / 2 - b - s);
      break;
    }
    case TOOL_GENERAL:
      if (r.upper_diameter > 0)
        cfg_clamp_taper_extent(r.diameter, r.corner_radius, r.bottom_angle, r.side_angle, r.effective_length,
                               &r.upper_diameter);
      break;
    default: break;
  }
}

void cut_exchange_plugin_tool() {
  const PluginNccom& n = plugin_registry.nccom;
  if (!n.module || !n.tool || !plugin_registry.nccom_enabled || !table_ready()) return;
  PluginToolState& st = plugin_tool_state;
  char text[NC_BLOCK_TEXT_SIZE];
  // Copies the block again for each entry, so one module call cannot alter the text the next
  // receives or the interpreter's own block.
  auto fresh_text = [&]() {
    memcpy(text, nc_block_state.block_text, sizeof text);
    text[sizeof text - 1] = 0;
    return text;
  };
  bool any = false;
  if (st.tool_result != 2) {
    any |= exchange_tool([&](auto... a) { n.tool(fresh_text(), a...); });
  }
  if (n.tool_len && st.length_result != 2) {
    any |= exchange_length([&](auto... a) { n.tool_len(fresh_text(), a...); }, &st.length_result);
  }
  if (n.arbor && st.arbor_result != 2) {
    any |= exchange_arbor([&](auto... a) { n.arbor(fresh_text(), a...); }, &st.arbor_result);
  }
  // A length or arbor answer alone also counts, but a tool from the table is not selected again.
  if (current_tool.temporary && any) select_temporary_tool();
}

void cut_exchange_plugin_tool_f() {
  const PluginNccom& n = plugin_registry.nccom;
  if (!n.module || !table_ready()) return;
  // The per-file answers are not remembered: the per-block rule of result 2 stays as it was.
  PluginToolState saved = plugin_tool_state;
  // Every entry gets a fresh copy: a module may write into the text it receives.
  std::string copy;
  // The returned pointer holds only until the next call reassigns copy.
  auto path_text = [&]() {
    copy = app_state.nc_path;
    return copy.data();
  };
  if (n.tool_f) exchange_tool([&](auto... a) { n.tool_f(path_text(), a...); });
  int32_t r = 0;
  if (n.tool_len_f) exchange_length([&](auto... a) { n.tool_len_f(path_text(), a...); }, &r);
  if (n.arbor_f) exchange_arbor([&](auto... a) { n.arbor_f(path_text(), a...); }, &r);
  // exchange_tool writes its result into the shared state, so the whole state is put back; this
  // also keeps a reader's start point.
  plugin_tool_state = saved;
  if (current_tool.temporary) select_temporary_tool();
}

void cut_open_reader_plugin_tool() {
  const PluginReaderSlots& rd = plugin_registry.read;
  int s = rd.active_reader;
  // The slot number is checked before it indexes the module array.
  if (s < 0 || s >= PLUGIN_SLOTS || !rd.module[s] || !table_ready()) return;
  ToolTable& tt = tool_table;
  std::string path = app_state.nc_path;
  if (rd.open[s]) rd.open[s](path.data());
  CurrentTool& ct = current_tool;
  if (rd.tool[s]) {
    ToolRecord& r = tt.tool[0];
    r.kind = 0;
    r.name.reset();
    ToolForm f;
    int32_t code = 0;
    int32_t pen = tt.pen[0];
    rd.tool[s](&code, &r.diameter, f.corner, &r.corner_e, &r.corner_f, f.bottom, f.side, f.extra,
               &r.effective_length, f.name, &tt.shift[0], &pen);
    tt.pen[0] = pen;
    take_name(&r, f.name);
    r.kind = code;
    cut_import_plugin_tool(&r, f.corner, f.bottom, f.side, f.extra);
    // The reader entry has no result argument: a negative code passes the import unchanged and
    // means no tool. An untouched code is 0 and is accepted.
    if (r.kind >= 0) {
      cut_derive_tool_dimensions(&r);
      r.defined = 1;
      ct.tool = r;
      ct.arbor.defined = ct.arbor.kind = 0;
      ct.length.kind = 0;
      // An exact float comparison: only this very value leaves the current length offset alone.
      if (tt.shift[0] != NO_SHIFT) ct.length_offset = tt.shift[0];
      if (tt.pen[0] >= 0) {
        ct.pen = std::clamp(tt.pen[0], 0, 7);
        ct.pen_bits = static_cast<uint8_t>(ct.pen * 2);
      }
      ct.temporary = 1;
      ct.number = 0;
      // Length and arbor of an earlier temporary tool must not carry over; the entries below then
      // fill blank records.
      if (!tt.arbor.empty()) tt.arbor[0] = ArborRecord();
      if (!tt.length.empty()) tt.length[0] = ToolLengthRecord();
      if (rd.tool_len[s] && !tt.length.empty()) {
        ToolLengthRecord& l = tt.length[0];
        LengthForm lf;
        int32_t kind = 0;
        rd.tool_len[s](&kind, &l.stick_out, &l.neck_length, &l.taper_length, lf.triple);
        l.kind = kind;
        cut_import_plugin_length(&l, lf.triple);
        ct.length = l;
        // The arbor is asked for only after a length entry has been called.
        if (rd.arbor[s] && !tt.arbor.empty()) {
          ArborRecord& a = tt.arbor[0];
          int32_t defined = 0, akind = 0, count = 0;
          rd.arbor[s](&defined, &akind, &count, a.diameter, a.length, a.taper);
          a.defined = defined;
          a.kind = akind;
          a.count = std::clamp(static_cast<int>(count), 0, ARBOR_MAX_SEGMENTS);
          ct.arbor = a;
        }
      }
    }
  }
  if (ct.temporary) select_temporary_tool();
  // Independent of the tool: a start point is taken even when the reader delivered no tool.
  if (rd.start_point[s]) {
    double p[3] = {};
    rd.start_point[s](p);
    plugin_tool_state.has_start_point = 1;
    std::copy(p, p + 3, plugin_tool_state.start_point);
  }
}

