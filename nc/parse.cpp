// The block parser: one block text into the modal state, the block's words,
// the programmed end point and the arc geometry.
//
// [PROLOGUE]  per-block clearing
// [WORDS]     address letters and their words
// [END]       end of block: rotation completion, arc geometry, end-of-block codes
// [PLUGIN]    an element of a reader plug-in
// [PLANE]     plane selection
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "config/state.h"
#include "config/controller.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "nc/plugin_tool.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "work/work.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSame = 1e-9;  // positions closer than this (mm) are the same point

// Only the two axes of the selected plane are compared. A helix that ends directly above its start
// therefore counts as the same point, which makes nc_compute_arc take it as a full turn.
bool same_in_plane(const double a[3], const double b[3]) {
  const int* ax = nc_modal_state.plane_axes;
  return std::fabs(a[ax[0]] - b[ax[0]]) < kSame && std::fabs(a[ax[1]] - b[ax[1]]) < kSame;
}

bool cycle_active() { return nc_cycle_state.cycle_code != NC_CYCLE_NONE; }

// The sum is formed in float and widened afterwards, so the result carries float rounding like the
// tables it comes from. Adding in double would give slightly different offsets.
double float_sum(float a, float b) { return static_cast<double>(a + b); }

// An out-of-range number becomes entry 0 and not the nearest valid one: -1 gives 0, and so does
// NC_OFFSET_ENTRIES itself. The callers can index the offset tables with the result without a
// further test.
int clamp_offset_number(int n) { return (n < 0 || n >= NC_OFFSET_ENTRIES) ? 0 : n; }

// What a byte of a block starts, by the first test of the parse that it
// passes, in the parse's order: G, T, M, the controller's axis letters, K
// (while a cycle is active), its arc letters, CALL (OSP), R, P, Q, L, D, H,
// F, O, S, N, a comment, ';' (HEIDENHAIN). Three of the tests also ask the
// state; a byte whose first test is one of them carries the word it starts
// when that test fails (the first later test it passes). The table is built
// for the controller's six letters, again only when they change: the scan
// then takes one look-up per byte rather than a chain of tests per word.
enum WordKind : unsigned char {
  WORD_NONE,
  WORD_G,
  WORD_T,
  WORD_M,
  WORD_AXIS0,
  WORD_AXIS1,
  WORD_AXIS2,
  WORD_K_IN_CYCLE,  // the cycle's repeat count while a cycle is active
  WORD_ARC0,
  WORD_ARC1,
  WORD_ARC2,
  WORD_CALL,  // OSP, when the text there reads CALL
  WORD_R,
  WORD_P,
  WORD_Q,
  WORD_L,
  WORD_D,
  WORD_H,
  WORD_F,
  WORD_O,
  WORD_S,
  WORD_N,
  WORD_COMMENT,
  WORD_SEMICOLON,  // HEIDENHAIN
};

// Both arrays are indexed by the byte as unsigned char, so a byte above 127 has its own entry and
// cannot give a negative index.
struct WordTable {
  WordKind first[256];
  WordKind otherwise[256];  // for the bytes whose first test asks the state
};

// The returned reference is to this thread's own table. A later call on the same thread with other
// letters rewrites it in place, so it must not be kept across a change of controller.
const WordTable& word_table(const ControllerDef& c) {
  thread_local uint64_t built_for = 0;
  thread_local WordTable table;
  // Six zero letters would give key 0, the same as the initial built_for. This flag tells a table
  // built for that key from one that was never built.
  thread_local bool built = false;
  const char letters[6] = {c.axis_letter[0], c.axis_letter[1], c.axis_letter[2],
                           c.arc_letter[0],  c.arc_letter[1],  c.arc_letter[2]};
  // Letter i goes into bits 8i to 8i+7, so six letters fill 48 bits of the key. 'X' (0x58) at i =
  // 1 gives 0x5800. The cast through unsigned char stops a negative char from spreading its sign
  // into the other letters' bits.
  auto byte = [&letters](int i) { return static_cast<uint64_t>(static_cast<unsigned char>(letters[i])) << (8 * i); };
  const uint64_t key = byte(0) | byte(1) | byte(2) | byte(3) | byte(4) | byte(5);
  if (built && built_for == key) return table;
  // The tests in the parse's order, each a byte and the word it starts; the
  // tests that ask the state pass here, and the first test after them that a
  // byte passes is its other word.
  struct Test {
    char byte;
    WordKind kind;
  };
  // The order decides which word a letter shared by two tests starts. With K as the third arc
  // letter, K is first the cycle's repeat word and otherwise WORD_ARC2; an axis letter equal to a
  // later address hides that address.
  const Test tests[] = {
      {'G', WORD_G},           {'T', WORD_T},           {'M', WORD_M},        {letters[0], WORD_AXIS0},
      {letters[1], WORD_AXIS1}, {letters[2], WORD_AXIS2}, {'K', WORD_K_IN_CYCLE}, {letters[3], WORD_ARC0},
      {letters[4], WORD_ARC1}, {letters[5], WORD_ARC2}, {'C', WORD_CALL},     {'c', WORD_CALL},
      {'R', WORD_R},           {'P', WORD_P},           {'Q', WORD_Q},        {'L', WORD_L},
      {'D', WORD_D},           {'H', WORD_H},           {'F', WORD_F},        {'O', WORD_O},
      {'S', WORD_S},           {'N', WORD_N},           {'(', WORD_COMMENT},  {';', WORD_SEMICOLON},
  };
  for (int ch = 0; ch < 256; ++ch) {
    WordKind kinds[2] = {WORD_NONE, WORD_NONE};
    int found = 0;
    // The first two matching tests are kept, in table order. A byte that passes none stays
    // WORD_NONE and the scan steps over it.
    for (const Test& t : tests)
      if (found < 2 && t.byte == static_cast<char>(ch)) kinds[found++] = t.kind;
    // A second kind is stored only when the first may be refused at run time. For the other bytes
    // the first match is final, so a later match is dropped.
    const bool asks_state = kinds[0] == WORD_K_IN_CYCLE || kinds[0] == WORD_CALL || kinds[0] == WORD_SEMICOLON;
    table.first[ch] = kinds[0];
    table.otherwise[ch] = asks_state ? kinds[1] : WORD_NONE;
  }
  // The key is recorded only once all 256 entries are filled, so the early return above cannot
  // hand out a half-built table.
  built_for = key;
  built = true;
  return table;
}

// ---- [PROLOGUE] -----------------------------------------------------------------

void block_prologue() {
  NcModalState& m = nc_modal_state;
  // The end of the last block becomes the start of this one. This has to happen before any word is
  // read, because the axis words overwrite end_point slot by slot and an axis that is not
  // programmed keeps its old value.
  std::memcpy(nc_move.start_point, nc_move.end_point, sizeof nc_move.start_point);
  // On HEIDENHAIN the circle centre stays in force across blocks, so arc_ijk and ijk_given survive
  // here. On other controllers I, J and K count only in the block that writes them.
  if (!nc_is_heidenhain()) {
    m.ijk_given = 0;
    for (double& v : m.arc_ijk) v = 0;
  }
  nc_alarm.radius_alarm_raised = 0;
  m.ref_return = 0;
  m.dwell_in_block = 0;
  m.axis_in_block = 0;
  nc_step_flags.machine_coord_move = 0;
  run_state.interference_state = 0;
  // Starts the block from the last feed that came through f_word. A feed put into m.feed alone, as
  // parse_plugin_element does, does not last into the next parsed block.
  m.feed = m.programmed_feed;
  // These flags are valid for one block. The word readers test them, so a flag set by a G or M
  // code acts only on the words that follow it in the same block.
  NcBlockFlags& f = nc_block_flags;
  f.g04 = f.g10 = f.g10_type = f.g10_number = f.g10_number_given = 0;
  f.g51 = f.g52 = f.g53 = f.g92 = f.g71 = 0;
  f.osp_work_request = f.osp_g16_pending = 0;
  f.m29 = f.m98 = f.m198 = 0;
  f.mirror_word = 0;
  f.end_point_word = 0;
}

// ---- [WORDS] ----------------------------------------------------------------------

// Reads a coordinate-type value of slot s with the slot's reversal.
double slot_value(int s, int* p, const char* text) {
  double v = nc_read_coord_value(p, text);
  return controller_def.axis_reversed[s] ? -v : v;
}

// Gives the value of axis slot s to the first meaning that applies, in the order of the tests, and
// the later ones are then not looked at. Only the G53, OSP G71 and plain coordinate cases change
// end_point and set end_point_word; the others store data without programming a move.
void axis_word(int s, int* pos, const char* text) {
  NcModalState& m = nc_modal_state;
  NcBlockFlags& f = nc_block_flags;
  NcTransformState& t = nc_transform_state;
  int p = *pos + 1;
  // A pending length cancellation, such as the one tool_length_from_t sets, moves from 1 to 2 at
  // an axis word, unless the last G code was 49.
  if (nc_step_flags.length_cancel_pending == 1 && nc_block_state.last_g != 49)
    nc_step_flags.length_cancel_pending = 2;
  m.axis_in_block = 1;

  // While a cycle is active, the axis normal to the plane gives the depth and not a position. The
  // value is stored as written, even in incremental mode, and prog_pos and end_point stay as they
  // are.
  if (cycle_active() && s == m.plane_axes[2]) {
    nc_cycle_state.cycle_bottom = nc_read_coord_value(&p, text);  // without the slot's reversal
    *pos = p;
    return;
  }

  double v = slot_value(s, &p, text);
  *pos = p;
  int row = m.work_offset_index;
  // Stores the shift in the row of the active work offset, adding to it in incremental mode. With
  // a row outside the table the value is read and dropped. Outside the Fanuc family the flag is
  // not considered and the word goes on to the tests below.
  if (f.g52 && nc_is_fanuc_family()) {
    if (row >= 0 && row < NC_WORK_OFFSET_ROWS) {
      if (m.incremental) t.g52_offset[row][s] += v;
      else t.g52_offset[row][s] = v;
    }
    return;
  }
  // A machine coordinate is turned into work coordinates by taking off the work offset: 0 with an
  // offset of -300 gives an end point of 300. Incremental mode and scaling have no part in this.
  if (f.g53) {
    nc_move.end_point[s] = v - work_placement.work_offset[s];
    m.prog_pos[s] = nc_move.end_point[s];
    nc_step_flags.axis_word_given = 1;
    f.end_point_word = 1;
    return;
  }
  if (f.g51) {
    t.scale_centre[s] = v;
    return;
  }
  if (f.mirror_word == 511) {
    t.mirror_axis[s] = 1;
    t.mirror_centre[s] = v;
    t.mirror_active = 1;
    return;
  }
  // Ends mirroring for this axis alone. The mirror stays active as long as one of the three axes
  // is still marked.
  if (f.mirror_word == 501) {
    t.mirror_centre[s] = v;
    t.mirror_axis[s] = 0;
    t.mirror_active = (t.mirror_axis[0] || t.mirror_axis[1] || t.mirror_axis[2]) ? 1 : 0;
    return;
  }
  // State 1 lasts only until complete_rotation runs at the end of the block, so these coordinates
  // are the centre of a rotation being defined. There are two levels, 0 and 1; at a higher level
  // the value is ignored.
  if (t.rotation_state == 1 && nc_is_fanuc_family()) {
    if (t.rotation_level < 2) t.rotation_centre[t.rotation_level][s] = v;
    return;
  }
  // The point is noted for the reference return, 1 for the intermediate point and 2 for the G29
  // point. prog_pos moves along, so later incremental values count from it, but end_point is left
  // alone.
  if (m.ref_return == 1 || m.ref_return == 2) {
    double value = m.incremental ? m.prog_pos[s] + v : v;
    m.prog_pos[s] = value;
    if (m.ref_return == 1) {
      nc_move_queues.ref_intermediate[s] = value;
      nc_move_queues.ref_intermediate_given[s] = 1;
    } else {
      nc_move_queues.ref_g29_point[s] = value;
      nc_move_queues.ref_g29_given[s] = 1;
    }
    return;
  }
  // g10_number comes from a P word read earlier in the block and is 0 without one. p_word has by
  // then turned type 20 into type 2 with a shifted row.
  if (f.g10 && f.g10_type == 2) {
    int r = f.g10_number;
    if (r < 0 || r >= NC_WORK_OFFSET_ROWS) return;  // no such row: no effect
    if (m.incremental) controller_def.work_offset[r][s] += v;
    else controller_def.work_offset[r][s] = v;
    // Only the active row changes the effective offset at once.
    if (r == m.work_offset_index) {
      // The effective offset is worked out for all three axes after the table entry has changed,
      // but only the axis of this word is taken over.
      double eff[3];
      nc_effective_work_offset(eff);
      work_placement.work_offset[s] = eff[s];
    }
    return;
  }
  // The value is absolute even in incremental mode. It is both the end point and the return level,
  // stored after scaling. Clearing the flag makes a second word for this axis in the same block a
  // plain coordinate.
  if (nc_is_osp() && s == 2 && f.g71) {
    m.prog_pos[s] = v;
    if (t.scale_active) nc_scale_axis_value(s, &v);
    nc_move.end_point[s] = v;
    nc_cycle_state.osp_return_level = v;
    f.g71 = 0;
    nc_step_flags.axis_word_given = 1;
    f.end_point_word = 1;
    return;
  }
  // A plain coordinate.
  if (m.incremental && !f.g92) v += m.prog_pos[s];
  // prog_pos keeps the value before scaling and end_point the one after it. An incremental word
  // adds to prog_pos, so the scale is not applied again to a distance that was already scaled.
  m.prog_pos[s] = v;
  if (t.scale_active && !f.g92) nc_scale_axis_value(s, &v);
  nc_move.end_point[s] = v;
  nc_step_flags.axis_word_given = 1;
  f.end_point_word = 1;
}

// I, J and K mean three things here: a scale factor per axis under G51, the axis of a 3D rotation
// while one is being defined, and otherwise the arc centre.
void ijk_word(int s, int* pos, const char* text) {
  NcModalState& m = nc_modal_state;
  NcTransformState& t = nc_transform_state;
  int p = *pos + 1;
  if (nc_block_flags.g51) {
    int divisor = nc_is_osp() ? 1 : controller_def.unit_scale;
    // Controllers outside these two families take no factor per axis; the value is still stepped
    // over so that the scan goes on behind it.
    if (nc_is_fanuc_family() || nc_is_osp()) controller_def.scale[s] = nc_read_value_div(p, text, divisor);
    *pos = nc_value_end(p, text);
    return;
  }
  double v = slot_value(s, &p, text);
  *pos = p;
  m.arc_ijk[s] = v;
  if (nc_is_fanuc_family() && t.rotation_state == 1) {
    // Stores the axis as 1 to 3, with 0 left to mean a rotation in the selected plane: a non-zero
    // third word (s = 2) gives 3. A zero value selects nothing, and of several non-zero words the
    // last one counts. The return comes before ijk_given is set, so the block does not gain an arc
    // centre.
    if (v != 0 && t.rotation_level < 2) t.rotation_3d[t.rotation_level] = s + 1;
    return;
  }
  // The centre distance is scaled by the common factor or by the axis's own one, matching
  // scale_uniform, which a P word under G51 sets. Axes without scale_effect keep the programmed
  // value.
  if (t.scale_active && controller_def.scale_effect[s])
    m.arc_ijk[s] = v * (t.scale_uniform ? t.scale_factor : controller_def.scale[s]);
  m.ijk_given = 1;
  // Form 1 is an arc by its centre and form 2, set in r_word, an arc by its radius. The prologue
  // does not clear it, so the last form written stays in force; with both in one block the later
  // word decides.
  m.arc_form = 1;
}

// G10 R: a tool offset entry by the offset memory type.
void g10_offset_value(double v) {
  NcBlockFlags& f = nc_block_flags;
  int n = f.g10_number;
  if (n < 0 || n >= NC_OFFSET_ENTRIES) return;  // no such entry: no effect
  OffsetMemory& o = offset_memory;
  bool inc = nc_modal_state.incremental != 0;
  // In incremental mode the value is added to the entry. The value is narrowed to float first, so
  // the addition has table precision.
  auto put = [&](float* table) {
    float x = static_cast<float>(v);
    table[n] = inc ? table[n] + x : x;
  };
  int L = f.g10_type;
  switch (controller_def.offset_memory_type) {
    case OFFSET_MEMORY_A: put(o.h_geometry); put(o.d_geometry); break;
    case OFFSET_MEMORY_B:
      if (L == 10) { put(o.h_geometry); put(o.d_geometry); }
      else { put(o.h_wear); put(o.d_wear); }
      break;
    default:
      if (L == 10) put(o.h_geometry);
      else if (L == 11 || L == 1) put(o.h_wear);
      else if (L == 12) put(o.d_geometry);
      else put(o.d_wear);
      break;
  }
}

// Returns true when the rest of the block is not read.
bool r_word(int* pos, const char* text) {
  NcTransformState& t = nc_transform_state;
  int p = *pos + 1;
  if (nc_is_fanuc_family() && t.rotation_state == 1) {
    if (t.rotation_level < 2) {
      // The given flag is set here but the rotation takes effect only in complete_rotation, after
      // the centre and axis words of the block have been read in whatever order they stand.
      t.rotation_angle[t.rotation_level] = nc_read_value_div(p, text, controller_def.unit_deg);
      t.rotation_r_given = 1;
    }
    *pos = nc_value_end(p, text);
    return false;
  }
  if (nc_block_flags.g10) {
    g10_offset_value(nc_read_coord_value(&p, text));
    *pos = p;
    return false;
  }
  // Tested only inside a sub-program. The return ends the reading of this block, since the text
  // after RTS belongs to no word.
  if (nc_is_osp() && nc_program.depth >= 1 && plat_prefix_ieq(text + *pos, "RTS")) {
    nc_return_from_subprogram();
    return true;
  }
  if (!cycle_active()) {
    nc_modal_state.arc_radius = nc_read_coord_value(&p, text);
    nc_modal_state.arc_form = 2;
  } else {
    nc_cycle_state.cycle_r_level = nc_read_coord_value(&p, text);
  }
  *pos = p;
  return false;
}

// HEIDENHAIN P0d: the parameters of the defined cycle.
void heidenhain_cycle_parameter(int* pos, const char* text) {
  NcCycleState& c = nc_cycle_state;
  int p = *pos + 1;
  // P01 and P1 name the same parameter. The digit after the optional zero is the number and the
  // value starts right behind it.
  if (text[p] == '0') ++p;
  if (text[p] < '0' || text[p] > '9') {
    *pos = nc_value_end(p, text);
    return;
  }
  int d = text[p] - '0';
  ++p;
  // A cycle that has been defined takes precedence over the one that is running, because the
  // parameters belong to the definition.
  int code = c.defined_cycle != NC_CYCLE_NONE ? c.defined_cycle : c.cycle_code;
  // A peck cycle has the peck depth as its third parameter, which moves dwell and feed up by one.
  // P03 is the dwell and P04 the feed without pecking; P03 is the peck, P04 the dwell and P05 the
  // feed with it.
  bool peck = code == 73 || code == 83;
  // The readers that advance their position get this copy. p stays at the start of the value,
  // because the end of the word is computed from p after the switch for all cases alike.
  int q = p;
  switch (d) {
    case 1: c.defined_clearance = nc_read_value_milli_mode(p, text); break;
    case 2:
      c.defined_bottom = nc_read_coord_value(&q, text);
      nc_modal_state.axis_in_block = 1;
      break;
    case 3:
      if (peck) c.defined_peck = nc_read_coord_value(&q, text);
      else c.defined_dwell = nc_read_value_milli(p, text);
      break;
    case 4:
      if (peck) c.defined_dwell = nc_read_value_milli(p, text);
      else c.defined_feed = nc_read_real_word(&q, text);
      break;
    case 5:
      if (peck) c.defined_feed = nc_read_real_word(&q, text);
      break;
    // Parameters without a meaning here, such as P05 of a cycle without pecking, are stepped over
    // without effect.
    default: break;
  }
  *pos = nc_value_end(p, text);
}

// The call count of a sub-program call block: its L (or K) word, wherever it
// stands in the block (comments aside); 1 without one. L0 runs nothing; a
// control repeats at most 9999 times.
int subprogram_call_count(const char* text) {
  for (int i = 0; text[i] != '\0' && text[i] != '\n';) {
    if (text[i] == '(') {
      nc_skip_comment(&i, text);
      continue;
    }
    if (text[i] == 'L' || text[i] == 'K') {
      int at = i + 1, n = 1;
      // An address without a number counts as a single call. The first L or K found decides; a
      // later one is not looked at.
      if (nc_value_length(at, text) == 0) return 1;
      nc_read_int_word(&at, text, &n);
      // A negative count also means one call, while 0 is passed on for the caller to handle.
      // L12000 gives 9999.
      return n < 0 ? 1 : std::min(n, 9999);
    }
    ++i;
  }
  return 1;
}

// The meaning of P depends on the words before it: the common scale factor under G51, the number
// of a G10 entry, a dwell, a reference point, a sub-program number or a cycle parameter. Returns
// true when the rest of the block is not read.
bool p_word(int* pos, const char* text) {
  NcModalState& m = nc_modal_state;
  NcBlockFlags& f = nc_block_flags;
  NcTransformState& t = nc_transform_state;
  int p = *pos + 1;
  if (f.g51) {
    t.scale_factor = nc_read_value_div(p, text, nc_is_osp() ? 1 : controller_def.unit_scale);
    t.scale_uniform = 1;
    *pos = nc_value_end(p, text);
    return false;
  }
  if (f.g10) {
    int n = 0;
    nc_read_int_word(&p, text, &n);
    // Type 20 addresses the rows behind the first six: P1 becomes row 7 of type 2. A number that
    // would overflow becomes -1, which the row test in axis_word rejects.
    if (f.g10_type == 20) {
      f.g10_type = 2;
      n = n > INT32_MAX - 6 ? -1 : n + 6;
    }
    f.g10_number = n;
    f.g10_number_given = 1;
    *pos = p;
    return false;
  }
  // On HEIDENHAIN a cycle that is defined but not yet active is enough for P to be a cycle
  // parameter; elsewhere the cycle has to be active.
  bool heid_cycle = nc_is_heidenhain() && (cycle_active() || nc_cycle_state.defined_cycle != NC_CYCLE_NONE);
  bool other_cycle = !nc_is_heidenhain() && cycle_active();
  // M98 comes before the cycle test, so a sub-program can be called by P while a cycle is active.
  if (f.m98 || !(heid_cycle || other_cycle)) {
    if (f.g04) {
      m.dwell = nc_read_value_milli(p, text);
      *pos = nc_value_end(p, text);
      return false;
    }
    if (nc_block_state.last_g == 30) {
      int n = 0;
      nc_read_int_word(&p, text, &n);
      // A number outside 1 to 4 leaves the reference point chosen before. P2 gives index 1.
      if (n >= 1 && n <= 4) m.ref_point_index = n - 1;  // reference points 1..4
      *pos = p;
      return false;
    }
    if (f.m98 || f.m198) {
      int n = 0;
      nc_read_int_word(&p, text, &n);
      // The count is looked up in the whole text, because the scan stops at this P and an L word
      // behind it would not be reached.
      const int calls = subprogram_call_count(text);
      if (calls == 0) return true;  // L0: the sub-program is not run
      const int before = nc_program.depth;
      if (f.m98) nc_enter_memory_subprogram(n);
      else nc_enter_numbered_file_subprogram(n);
      // The depth grows only if the sub-program was entered, so a failed call leaves no count
      // behind. The slot is the depth before the call, and the run that starts now is already
      // taken off: L3 leaves 2.
      if (nc_program.depth > before) nc_program.level_calls_left[before] = calls - 1;
      return true;
    }
    m.dwell = nc_read_real_word(&p, text);
    *pos = p;
    return false;
  }
  if (nc_is_heidenhain()) {
    heidenhain_cycle_parameter(pos, text);
    return false;
  }
  m.dwell = nc_read_value_milli(p, text);
  *pos = nc_value_end(p, text);
  return false;
}

// L is the type of a G10 entry or the repeat count of a cycle. The count of a sub-program call is
// found separately by subprogram_call_count.
void l_word(int* pos, const char* text) {
  int p = *pos + 1;
  int L = 0;
  nc_read_int_word(&p, text, &L);
  *pos = p;
  NcBlockFlags& f = nc_block_flags;
  if (nc_is_fanuc_family()) {
    // Looks at the last G code rather than the G10 flag, and comes before the arc test so that a
    // circular motion in force does not suppress it.
    if (nc_block_state.last_g == 10 && (L == 2 || L == 20)) {
      f.g10_type = L;
      return;
    }
    int motion = nc_block_state.motion;
    if (motion == NC_ARC_CW || motion == NC_ARC_CCW) return;
  }
  if (f.g10) {
    f.g10_type = L;
    return;
  }
  // HEIDENHAIN runs the cycle once whatever L says. Elsewhere L0 stays 0 unless the controller is
  // set to ignore it during an active cycle; a negative count becomes 0.
  if (nc_is_heidenhain()) L = 1;
  else if (L == 0 && controller_def.cycle_l0_ignore && cycle_active()) L = 1;
  nc_cycle_state.cycle_repeat = L < 0 ? 0 : L;
}

// Reached only while a cycle is active; otherwise the scan takes K by its second meaning. On OSP
// the value is a length kept for cycle 83 or 73 and not a count, and it is stored in the
// controller's settings, so it outlasts the block.
void k_repeat_word(int* pos, const char* text) {
  int p = *pos + 1;
  if (nc_is_osp()) {
    float d = static_cast<float>(nc_read_coord_value(&p, text));
    if (nc_cycle_state.cycle_code == 83) controller_def.g83_d = d;
    else if (nc_cycle_state.cycle_code == 73) controller_def.g73_d = d;
    *pos = p;
    return;
  }
  int k = 0;
  nc_read_int_word(&p, text, &k);
  *pos = p;
  if (nc_is_heidenhain()) k = 1;
  else if (k == 0 && controller_def.cycle_k0_ignore) k = 1;
  nc_cycle_state.cycle_repeat = k < 0 ? 0 : k;
}

void d_word(int* pos, const char* text) {
  int p = *pos + 1;
  int d = 0;
  nc_read_int_word(&p, text, &d);
  *pos = p;
  d = clamp_offset_number(d);
  nc_block_state.radius_offset_no = d;
  // The tool's diameter is halved into the radius table before the sum below reads it. Entry 0 is
  // never overwritten this way, since D0 means no offset.
  if (controller_def.d_auto && d > 0 && nc_tool_link.tool_diameter)
    offset_memory.d_geometry[d] = static_cast<float>(nc_tool_link.tool_diameter() / 2);
  // The side in force at this word is multiplied in. A side changed later in the block is not
  // picked up here.
  nc_modal_state.radius_comp_value =
      float_sum(offset_memory.d_wear[d], offset_memory.d_geometry[d]) * nc_modal_state.radius_comp_side;
}

void h_word(int* pos, const char* text) {
  NcModalState& m = nc_modal_state;
  int p = *pos + 1;
  int h = 0;
  nc_read_int_word(&p, text, &h);
  *pos = p;
  // After an OSP work offset request, H is a row of the work offset table and not a length offset.
  // A row outside the table is ignored.
  if (nc_is_osp() && nc_block_flags.osp_work_request) {
    if (h >= 0 && h < NC_WORK_OFFSET_ROWS) {
      if (nc_block_flags.osp_work_request == 15) {
        double d[3];
        // Changes the offset while the tool stays where it is: the positions take up the
        // difference. With the offset going from 100 to 40, a position of 10 becomes 70, and both
        // give 110 in machine coordinates. The difference has to be taken before work_offset is
        // overwritten.
        for (int i = 0; i < 3; ++i) d[i] = work_placement.work_offset[i] - controller_def.work_offset[h][i];
        for (int i = 0; i < 3; ++i) {
          nc_move.end_point[i] += d[i];
          nc_move.move_end[i] += d[i];
          m.prog_pos[i] += d[i];
          work_placement.work_offset[i] = controller_def.work_offset[h][i];
        }
      } else {
        // The other request only notes the row; work_offset and the positions do not change here.
        nc_block_flags.osp_g16_pending = 1;
        nc_block_flags.osp_g16_row = h;
      }
      m.work_offset_index = h;
    }
    return;
  }
  h = clamp_offset_number(h);
  nc_block_state.length_offset_no = h;
  // H0 cancels the offset and also clears its sense, so a later H word alone gives 0 until a sense
  // is set again.
  if (h == 0) {
    m.length_offset_sense = 0;
    m.length_offset = 0;
    return;
  }
  // The linked tool length goes into the geometry table first, so that the sum below already
  // includes it. The wear entry is kept and added.
  if (controller_def.h_auto && nc_tool_link.tool_length)
    offset_memory.h_geometry[h] = static_cast<float>(nc_tool_link.tool_length());
  m.length_offset = float_sum(offset_memory.h_wear[h], offset_memory.h_geometry[h]) * m.length_offset_sense;
  nc_step_flags.length_shift = m.length_offset;
}

void f_word(int* pos, const char* text) {
  NcModalState& m = nc_modal_state;
  int p = *pos + 1;
  // The length of the number as written has to be taken before the read moves p. It tells F5 from
  // F50 in the automatic modes.
  int chars = nc_value_length(p, text);
  double v = nc_read_real_word(&p, text);
  *pos = p;
  int code = nc_cycle_state.cycle_code;
  // During rigid tapping F belongs to the tap and leaves the cutting feed and programmed_feed
  // unchanged.
  if (m.rigid_tap && (code == 74 || code == 84)) {
    m.tap_feed = v;
    return;
  }
  int mode = controller_def.feedrate_mode;
  // An indirect F is a table number. In FEED_AUTO1 a single character is one, so F5 reads entry 5
  // and F50 is a feed of 50; in FEED_AUTO2 up to two characters are, so F50 reads entry 50.
  bool indirect = mode == FEED_INDIRECT || (mode == FEED_AUTO1 && chars <= 1) || (mode == FEED_AUTO2 && chars <= 2);
  if (indirect) {
    int n = 0;
    if (!plat_double_to_int(v, &n) || n < 0 || n >= NC_OFFSET_ENTRIES) return;  // no such entry
    m.f_code = n;
    m.feed = offset_memory.f_table[n];
  } else {
    m.feed = v;
  }
  // Keeps the feed for the following blocks, since the prologue restores m.feed from here.
  m.programmed_feed = m.feed;
}

// Sets the length offset from the T word's offset digits (ATC DIRECT form).
void tool_length_from_t(int offset_no) {
  NcModalState& m = nc_modal_state;
  nc_block_state.length_offset_no = offset_no;
  if (offset_no == 0) {
    if (m.length_offset_sense != 0 && controller_def.g49_mode == 1) {
      nc_step_flags.length_cancel_pending = 1;
      // The old offset has to be saved before it is cleared below, as the pending cancellation
      // still needs its amount.
      nc_step_flags.length_shift = m.length_offset;
    }
    m.length_offset_sense = 0;
    m.length_offset = 0;
    return;
  }
  m.length_offset_sense = 1;
  m.length_offset = float_sum(offset_memory.h_wear[offset_no], offset_memory.h_geometry[offset_no]);
  nc_step_flags.length_shift = m.length_offset;
}

// A tool word that names a pocket the tool table does not define (the change
// is dropped): the first one since the reset is kept as the program writes it.
void note_tool_call(int tool, const char* from, const char* to) {
  if (tool <= 0 || cfg_tool_defined(tool)) return;
  NcUndefinedTool& u = nc_undefined_tool;
  // Every undefined call raises the count, but only the first one leaves its text and line number.
  // An empty word means that none has been noted yet.
  u.in_job += 1;
  if (!u.word.empty()) return;
  std::string word(from, to);
  while (!word.empty() && (word.back() == '\n' || word.back() == '\r' || word.back() == ' ')) word.pop_back();
  u.word = word;
  u.line = nc_block_state.line_no;
}

// Returns true when the rest of the block is not read.
bool t_word(int* pos, const char* text) {
  NcBlockState& b = nc_block_state;
  int p = *pos + 1;
  if (controller_def.siemens) {
    int eq = nc_skip_blanks_expect(*pos, text, '=');
    if (eq >= 0) {
      int q = eq + 1;
      while (text[q] == ' ' || text[q] == '\t') ++q;
      if (text[q] == '"') {
        // Without a closing quote the name runs to the end of the text, less its line end.
        const char* close = std::strchr(text + q + 1, '"');
        std::string name = close ? std::string(text + q + 1, close) : std::string(text + q + 1);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        // The look-up is an optional link. If it is not set, or the name is not found, tool_word
        // and tool_no stay as they were.
        int tool = nc_tool_link.find_tool_by_name ? nc_tool_link.find_tool_by_name(name.c_str()) : -1;
        if (tool >= 0) {
          b.tool_word = tool;
          b.tool_no = tool;
        }
      } else {
        int n = plat_atoi(text + q);
        b.tool_word = n;
        // tool_word takes the number as written, while tool_no keeps the last number that was not
        // negative.
        if (n >= 0) b.tool_no = n;
        const char* e = text + q;
        while (*e && *e != '\n' && *e != ' ' && *e != ';') ++e;
        note_tool_call(n, text + *pos, e);
      }
      return true;
    }
  }
  if (nc_is_heidenhain() && plat_prefix_ieq(text + *pos, "TOOL CALL")) {
    // "TOOL CALL" is nine characters long, so the number is read from there on.
    int n = plat_atoi(text + *pos + 9);
    b.tool_word = n;
    if (n >= 0) b.tool_no = n;
    const char* e = text + *pos + 9;
    while (*e == ' ') ++e;
    while (*e && *e != '\n' && *e != ' ') ++e;
    note_tool_call(n, text + *pos, e);
    return true;
  }
  int t = 0;
  const int word_start = *pos;
  nc_read_int_word(&p, text, &t);
  *pos = p;
  int digits = nc_tool_link.atc_offset_digits;
  // The last digits of the number are the length offset: with two offset digits, T0305 is read as
  // 305 and gives tool 3 and offset 5. The limit of nine digits keeps the scale, at most
  // 1000000000, within an int.
  if (nc_tool_link.atc_direct && digits <= 9) {
    int scale = 1;
    for (int i = 0; i < digits; ++i) scale *= 10;
    if (t < 0) return false;
    int tool = t / scale;
    tool_length_from_t(t - tool * scale);
    b.tool_word = tool;
    b.tool_no = tool;
    note_tool_call(tool, text + word_start, text + p);
    return false;
  }
  b.tool_word = t;
  if (t >= 0) b.tool_no = t;
  note_tool_call(t, text + word_start, text + p);
  return false;
}

// Steps over CALL and everything that is not a letter up to the program name. The name has to
// start with a capital O; otherwise the scan resumes at that point and nothing is called.
bool call_word(int* pos, const char* text) {
  int p = *pos + 4;
  while (text[p] && text[p] != '\n' && !((text[p] >= 'A' && text[p] <= 'Z') || (text[p] >= 'a' && text[p] <= 'z')))
    ++p;
  if (text[p] != 'O') {
    *pos = p;
    return false;
  }
  // A program in memory is called by the number behind the O. For a file the whole rest of the
  // line, with the O and without its line end, is the name.
  if (nc_program.sub_in_memory) {
    nc_enter_memory_subprogram(plat_atoi(text + p + 1));
  } else {
    std::string name(text + p);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    nc_enter_file_subprogram(name);
  }
  return true;
}

// ---- [END] -----------------------------------------------------------------------

void complete_rotation() {
  NcTransformState& t = nc_transform_state;
  if (t.rotation_state != 1) return;
  int lv = t.rotation_level;
  // Two levels are the limit: a third rotation is not stored and the two existing ones stay in
  // force.
  if (lv >= 2) {
    t.rotation_state = 2;
    return;
  }
  // A zero angle in a plane rotation is replaced by the controller's default angle. If that is
  // zero too, the last test of this function switches the rotation off.
  if (t.rotation_angle[lv] == 0 && t.rotation_3d[lv] == 0) t.rotation_angle[lv] = controller_def.rotation_angle;
  // The first two entries of a row are the axes that turn and the third is the axis turned about:
  // 1 gives {1, 2, 0}. Row 0 is not used, because a plane rotation takes plane_axes.
  static const int kAbout[4][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
  for (int i = 0; i < 3; ++i)
    t.rotation_axes[lv][i] = t.rotation_3d[lv] == 0 ? nc_modal_state.plane_axes[i] : kAbout[t.rotation_3d[lv]][i];
  t.rotation_state = 2;
  t.rotation_level = lv + 1;
  double rad = t.rotation_angle[lv] * 0.0174532925199433;
  t.rotation_cos[lv] = std::cos(rad);
  t.rotation_sin[lv] = std::sin(rad);
  // A plane rotation that follows a 3D one replaces it instead of adding to it. Level 1 is copied
  // down over level 0, sine and cosine included, which is why they are computed before this.
  if (t.rotation_level == 2 && t.rotation_3d[0] != 0 && t.rotation_3d[1] == 0) {
    t.rotation_angle[0] = t.rotation_angle[1];
    std::memcpy(t.rotation_centre[0], t.rotation_centre[1], sizeof t.rotation_centre[0]);
    std::memcpy(t.rotation_axes[0], t.rotation_axes[1], sizeof t.rotation_axes[0]);
    t.rotation_3d[0] = 0;
    t.rotation_cos[0] = t.rotation_cos[1];
    t.rotation_sin[0] = t.rotation_sin[1];
    t.rotation_level = 1;
  }
  if (t.rotation_3d[0] == 0 && t.rotation_angle[0] == 0) {
    t.rotation_state = 0;
    t.rotation_level = 0;
  }
}

// Finds the centre from I, J, K or R and leaves directions, sweep and length to nc_compute_arc.
// The axes are those of the selected plane, with n normal to it.
void arc_geometry() {
  NcModalState& m = nc_modal_state;
  NcMove& mv = nc_move;
  int motion = nc_block_state.motion;
  int a = m.plane_axes[0], b = m.plane_axes[1], n = m.plane_axes[2];
  mv.helix_lift = mv.end_point[n] - mv.start_point[n];
  for (int i = 0; i < 3; ++i) mv.arc_normal[i] = i == n ? 1.0 : 0.0;
  if (m.arc_form == 1) {
    if (nc_is_heidenhain()) {
      // The centre is absolute here, as nc_parse_block has already converted an incremental one.
      // In the other branch it counts from the start point, and without I, J or K the centre in
      // the plane stays as it was.
      mv.arc_centre[a] = m.arc_ijk[a];
      mv.arc_centre[b] = m.arc_ijk[b];
    } else if (m.ijk_given) {
      mv.arc_centre[a] = mv.start_point[a] + m.arc_ijk[a];
      mv.arc_centre[b] = mv.start_point[b] + m.arc_ijk[b];
    }
  } else if (m.arc_form == 2 && !same_in_plane(mv.start_point, mv.end_point)) {
    double R = m.arc_radius;
    // da and db are half the chord, and h is the distance from its middle to the centre. From
    // (0,0) to (24,0) with R13 the half chord is 12 and h is 5.
    double da = (mv.end_point[a] - mv.start_point[a]) / 2;
    double db = (mv.end_point[b] - mv.start_point[b]) / 2;
    double dd = da * da + db * db;
    double h2 = R * R - dd;
    // When the chord is longer than twice the radius there is no such circle. The centre then
    // falls on the middle of the chord and the arc becomes a half circle.
    double h = h2 > 0 ? std::sqrt(h2) : 0;
    double len = std::sqrt(dd);
    // The unit vector across the chord. The division is sound because the branch is entered only
    // when start and end differ in the plane.
    double ua = db / len, ub = -da / len;
    // The sign of R chooses between the short and the long arc and the direction mirrors the
    // choice. In the example above a clockwise arc with R13 has its centre at (12,-5), and with
    // R-13 at (12,5).
    if ((motion == NC_ARC_CW && R < 0) || (motion == NC_ARC_CCW && R > 0)) {
      ua = -ua;
      ub = -ub;
    }
    mv.arc_centre[a] = mv.start_point[a] + da + h * ua;
    mv.arc_centre[b] = mv.start_point[b] + db + h * ub;
  }
  mv.arc_centre[n] = mv.start_point[n];
  // A radius cannot describe a full circle, since countless circles pass through one point, so
  // such a block has no arc. With I, J or K the same end point goes on to nc_compute_arc and gives
  // a full turn.
  if ((m.arc_form == 2 || m.ijk_given == 0) && same_in_plane(mv.start_point, mv.end_point)) {
    mv.arc_sweep = 0;
    mv.arc_length = 0;
    return;
  }
  nc_compute_arc(motion, true);
}

// ---- [PLUGIN] ---------------------------------------------------------------------

void parse_plugin_element() {
  NcPluginElement& e = nc_plugin_element;
  NcMove& mv = nc_move;
  std::memcpy(mv.start_point, mv.end_point, sizeof mv.start_point);
  // Motion codes from 1000 up are tool changes: 1005 calls tool 5. The end point is kept, so the
  // element makes no move, and 0 leaves tool_no unchanged.
  if (e.motion >= 1000) {
    nc_block_state.tool_word = e.motion - 1000;
    if (nc_block_state.tool_word > 0) nc_block_state.tool_no = nc_block_state.tool_word;
    return;
  }
  std::memcpy(mv.end_point, e.end, sizeof mv.end_point);
  std::memcpy(mv.arc_centre, e.centre, sizeof mv.arc_centre);
  nc_block_state.motion = e.motion;
  nc_modal_state.feed = e.feed;
  if (e.motion == NC_ARC_CW || e.motion == NC_ARC_CCW) {
    // The sign of the plane is dropped, and anything outside 17 to 19 counts as 17. The plane has
    // to be selected before the lift and the arc are computed, because both use plane_axes.
    int plane = e.plane < 0 ? -e.plane : e.plane;
    if (plane < 17 || plane > 19) plane = 17;
    nc_select_plane_axes(plane);
    int n = nc_modal_state.plane_axes[2];
    mv.helix_lift = mv.end_point[n] - mv.start_point[n];
    nc_compute_arc(e.motion, true);
  }
}

}  // namespace

// ---- Arc geometry shared with the block step ------------------------------------------

void nc_compute_arc(int motion, bool check_tolerance) {
  NcModalState& m = nc_modal_state;
  NcMove& mv = nc_move;
  int a = m.plane_axes[0], b = m.plane_axes[1];
  double sa = mv.start_point[a] - mv.arc_centre[a], sb = mv.start_point[b] - mv.arc_centre[b];
  double ea = mv.end_point[a] - mv.arc_centre[a], eb = mv.end_point[b] - mv.arc_centre[b];
  double r1 = std::sqrt(sa * sa + sb * sb), r2 = std::sqrt(ea * ea + eb * eb);
  mv.arc_start_radius = r1;
  mv.arc_end_radius = r2;
  // The alarm does not end the calculation. The results are still filled in, with the two radii as
  // they are.
  if (check_tolerance && std::fabs(r1 - r2) >= controller_def.r_tolerance) nc_alarm.code = NC_ALARM_IJK_ERROR;
  // Turns the radius vectors into unit directions. A point on the centre has no direction and
  // keeps a zero vector instead of being divided by zero.
  if (r1 > 0) { sa /= r1; sb /= r1; }
  if (r2 > 0) { ea /= r2; eb /= r2; }
  for (int i = 0; i < 3; ++i) mv.arc_start_dir[i] = mv.arc_end_dir[i] = 0;
  mv.arc_start_dir[a] = sa;
  mv.arc_start_dir[b] = sb;
  mv.arc_end_dir[a] = ea;
  mv.arc_end_dir[b] = eb;
  // Positive when the end lies counter-clockwise from the start by less than half a turn, seen in
  // the plane with axis a to the right and b up.
  double cross = eb * sa - sb * ea;
  mv.arc_cross = cross;
  double sweep;
  if (same_in_plane(mv.start_point, mv.end_point)) {
    sweep = kTwoPi;
  } else {
    double dot = sa * ea + sb * eb;
    // Rounding can carry the product of two unit vectors slightly past 1 or -1, where acos would
    // give NaN.
    if (dot > 1) dot = 1;
    if (dot < -1) dot = -1;
    sweep = std::acos(dot);
    // acos gives the shorter angle, 0 to half a turn, whatever the direction. From (1,0) to (0,1)
    // the cross product is 1: counter-clockwise keeps a quarter turn, clockwise takes the
    // remaining three quarters.
    if ((motion == NC_ARC_CW && cross > 0) || (motion == NC_ARC_CCW && cross < 0)) sweep = kTwoPi - sweep;
    // The points can differ and still lie in the same direction from the centre; this also counts
    // as a full turn.
    if (sweep == 0) sweep = kTwoPi;
  }
  mv.arc_sweep = sweep;
  // The mean of both radii evens out a small difference between start and end within the
  // tolerance.
  mv.arc_length = (r1 + r2) / 2 * sweep;
}

// ---- The parse ---------------------------------------------------------------------------

void nc_read_feed_word(int* pos, const char* text) { f_word(pos, text); }

// Clears the block state, scans the text word by word, then completes what needs the whole block:
// the rotation, the HEIDENHAIN centre, the arc geometry, the end-of-block codes and the zero feed
// check. This order matters, as each stage uses what the ones before it stored. A word that stops
// the scan still lets the end stages run.
void nc_parse_block(const char* text) {
  if (nc_reader_plugin_active()) {
    parse_plugin_element();
    return;
  }
  block_prologue();
  NcBlockState& b = nc_block_state;
  NcModalState& m = nc_modal_state;
  const ControllerDef& c = controller_def;
  // The search for the end is bounded by the buffer size, so a text without a terminator is not
  // read past it.
  int len = static_cast<int>(strnlen(text, NC_BLOCK_TEXT_SIZE - 1));
  int limit = (len > 0 && text[len - 1] == '\n') ? len - 1 : len;  // the final LF is not scanned
  const WordTable& words = word_table(c);
  int pos = 0;
  while (pos < limit) {
    const unsigned char ch = static_cast<unsigned char>(text[pos]);
    WordKind kind = words.first[ch];
    if (kind == WORD_NONE) {
      // Addresses are capitals: a lower-case letter starts no word.
      if (ch >= 'a' && ch <= 'z') nc_letter_case.lower_case_seen = 1;
      ++pos;
      continue;
    }
    // Three kinds hold only in a certain state. When it is not met, the byte takes its second
    // kind, which may be WORD_NONE and then simply moves the scan on.
    if (kind == WORD_K_IN_CYCLE) {
      if (!cycle_active()) kind = words.otherwise[ch];
    } else if (kind == WORD_CALL) {
      if (!(nc_is_osp() && plat_prefix_ieq(text + pos, "CALL"))) kind = words.otherwise[ch];
    } else if (kind == WORD_SEMICOLON) {
      if (!nc_is_heidenhain()) kind = words.otherwise[ch];
    }
    if (kind != WORD_NONE && kind != WORD_COMMENT && kind != WORD_SEMICOLON) nc_letter_case.address_seen = 1;
    int before = pos;
    bool stop = false;
    // A coordinate-type word without a value reads 0 and ends the reading of
    // the line. Asked only at such a word: a scan from every position would
    // cost a line of many characters that start no word the square of its
    // length.
    auto empty_value = [text, before] { return nc_value_length(before + 1, text) == 0; };
    switch (kind) {
      case WORD_G: {
        int p = pos + 1, code = 0;
        nc_read_int_word(&p, text, &code);
        if (nc_is_osp() && (code == 274 || code == 283 || code == 284)) code -= 200;
        // Set before the code is applied and kept for the words behind it: l_word, p_word and
        // axis_word ask for the last G code.
        b.last_g = code;
        nc_apply_g_code(code, &p, text);
        pos = p;
        break;
      }
      case WORD_T: stop = t_word(&pos, text); break;
      case WORD_M: {
        int p = pos + 1, code = 0;
        nc_read_int_word(&p, text, &code);
        b.last_m = code;
        stop = nc_apply_m_code(code, &p, text) != 0;
        pos = p;
        break;
      }
      case WORD_AXIS0:
      case WORD_AXIS1:
      case WORD_AXIS2:
        // The test has to come before the call, which moves pos. The word itself still takes
        // effect with the value 0.
        stop = empty_value();
        axis_word(kind - WORD_AXIS0, &pos, text);
        break;
      case WORD_K_IN_CYCLE: k_repeat_word(&pos, text); break;
      case WORD_ARC0:
      case WORD_ARC1:
      case WORD_ARC2:
        stop = empty_value();
        ijk_word(kind - WORD_ARC0, &pos, text);
        break;
      case WORD_CALL: stop = call_word(&pos, text); break;
      case WORD_R: {
        const bool empty = empty_value();
        // RTS begins with R and has no number, so on OSP it must not be taken for an R word with a
        // missing value.
        stop = r_word(&pos, text) || (empty && !(nc_is_osp() && plat_prefix_ieq(text + before, "RTS")));
        break;
      }
      case WORD_P: stop = p_word(&pos, text); break;
      case WORD_Q: {
        int p = pos + 1;
        double q = nc_read_coord_value(&p, text);
        // In a HEIDENHAIN cycle the depth is used without its sign.
        if (nc_is_heidenhain() && cycle_active()) q = std::fabs(q);
        nc_cycle_state.cycle_depth_q = q;
        pos = p;
        break;
      }
      case WORD_L: l_word(&pos, text); break;
      case WORD_D: d_word(&pos, text); break;
      case WORD_H: h_word(&pos, text); break;
      case WORD_F:
        stop = empty_value();
        f_word(&pos, text);
        break;
      case WORD_O: {
        int p = pos + 1;
        nc_read_int_word(&p, text, &b.prog_no);
        pos = p;
        break;
      }
      case WORD_S: {
        int p = pos + 1;
        // S belongs to the rigid tap only when M29 stands before it in the same block, as the
        // prologue clears the flag. Otherwise it is the spindle speed.
        if (nc_block_flags.m29) {
          m.rigid_tap = 1;
          m.tap_speed = nc_read_real_word(&p, text);
        } else {
          nc_read_int_word(&p, text, &b.spindle_speed);
        }
        pos = p;
        break;
      }
      case WORD_N:
        if (nc_is_osp() && plat_prefix_ieq(text + pos + 1, "CYL")) {
          nc_cycle_state.no_cycle_block = 1;
          // Steps over the four characters of NCYL.
          pos += 4;
        } else {
          int p = pos + 1;
          nc_read_int_word(&p, text, &b.seq_no);
          pos = p;
        }
        break;
      case WORD_COMMENT:
        // The NC-communication plug-in is offered the line at its comment.
        cut_exchange_plugin_tool();
        nc_skip_comment(&pos, text);
        break;
      case WORD_SEMICOLON: stop = true; break;
      case WORD_NONE: ++pos; break;
    }
    if (stop) break;
    if (pos <= before) pos = before + 1;  // every word moves the scan on
  }

  // [END]
  complete_rotation();
  // An incremental centre is made absolute once, from the start of the block that writes it. The
  // value 2 marks it as converted: the centre survives the prologue, and without the mark each
  // later block would add its own start point again.
  if (nc_is_heidenhain() && m.ijk_given == 1) {
    int a = m.plane_axes[0], bb = m.plane_axes[1];
    if (m.incremental) {
      m.arc_ijk[a] += nc_move.start_point[a];
      m.arc_ijk[bb] += nc_move.start_point[bb];
    }
    m.ijk_given = 2;
  }
  bool arc = b.motion == NC_ARC_CW || b.motion == NC_ARC_CCW;
  if (arc && nc_is_heidenhain() && !nc_block_flags.end_point_word) {
    // The circle centre is modal here, so a block without an end point (M08,
    // F200, M30 after a G02) would otherwise be a full circle: it is no arc.
    nc_move.arc_sweep = 0;
    nc_move.arc_length = 0;
    nc_move.helix_lift = 0;
  } else if (arc) {
    arc_geometry();
  } else if (nc_is_heidenhain() && m.ijk_given) {
    nc_move.arc_length = 0;
  }
  nc_finish_block_codes();
  // The alarm needs a motion code above 0, a feed of 0 and an end point that differs from the
  // start. A block that only changes modal state does not raise it.
  if (c.check_f0 && b.motion > 0 && m.feed == 0) {
    for (int i = 0; i < 3; ++i)
      if (nc_move.end_point[i] != nc_move.start_point[i]) {
        nc_alarm.code = NC_ALARM_ZERO_FEED;
        break;
      }
  }
}

// Blocks without a move are still parsed in full, so their modal changes take effect on the way.
// Returns at the end of the program as well, so the caller cannot take the return alone as a sign
// of a move.
void nc_read_next_moving_block() {
  for (;;) {
    if (!nc_read_next_line()) return;
    nc_parse_block(nc_block_state.block_text);
    // An arc counts as moving even when its end point equals its start, since that can be a full
    // circle.
    if (nc_block_state.motion == NC_ARC_CW || nc_block_state.motion == NC_ARC_CCW) return;
    for (int i = 0; i < 3; ++i)
      if (nc_move.end_point[i] != nc_move.start_point[i]) return;
  }
}

// ---- [PLANE] -------------------------------------------------------------------------------

void nc_select_plane_axes(int programmed) {
  // Rows for the planes 17, 18 and 19: first axis, second axis, normal. The cyclic order, 2 before
  // 0 for plane 18, keeps the turning sense the same in all three, which the sign of the cross
  // product in nc_compute_arc relies on.
  static const int kAxes[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
  const ControllerDef& c = controller_def;
  int codes[3] = {c.plane_code_g17, c.plane_code_g18, c.plane_code_g19};
  // Codes never computed (no controller file read yet) stand for the machine's own planes.
  if (codes[0] == 0 && codes[1] == 0 && codes[2] == 0) {
    codes[0] = 17;
    codes[1] = 18;
    codes[2] = 19;
  }
  NcModalState& m = nc_modal_state;
  m.programmed_plane = programmed;
  // The third plane is the fallback: a code that matches neither of the first two selects it, with
  // a negative sign unless it equals the third code exactly.
  int chosen = 2, sign = codes[2] == programmed ? 1 : -1;
  for (int i = 0; i < 2; ++i) {
    // A controller code may be negative, meaning the plane seen from the other side. With a code
    // of -18 for the first plane, a programmed 18 selects that plane with sign -1, and m.plane
    // becomes -17.
    if (codes[i] == programmed || codes[i] == -programmed) {
      chosen = i;
      sign = codes[i] == programmed ? 1 : -1;
      break;
    }
  }
  m.plane = sign * (17 + chosen);
  // The sign goes into m.plane only. The axes and their order are the same for both signs.
  for (int i = 0; i < 3; ++i) m.plane_axes[i] = kAxes[chosen][i];
}

// Selects again from the plane in force, without its sign, so that the axes follow the
// controller's current plane codes.
void nc_select_plane_axes() { nc_select_plane_axes(nc_modal_state.plane < 0 ? -nc_modal_state.plane : nc_modal_state.plane); }
