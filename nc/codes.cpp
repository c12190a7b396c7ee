// G and M codes, work offsets, G10 data setting, G92, G52 and the dialect
// keywords. Every code of a block acts in the order of the text; there are no
// modal-group checks, so of two codes that set the same field the later wins.
//
// [G]        nc_apply_g_code
// [M]        nc_apply_m_code
// [OFFSETS]  work offsets, G52, G92, OSP G15/G16
// [CYCLES]   start and cancel of canned cycles
#include <cmath>
#include <cstring>

#include "config/controller.h"
#include "nc/nc.h"
#include "platform/numbers.h"
#include "work/vector.h"
#include "work/work.h"

namespace {

// The digit after a decimal point that ends the word just read ("G54.1",
// "G50.1", "G06.2"): the two characters before the next word, trailing
// blanks skipped. -1 when the code has no such suffix.
int decimal_suffix(const char* text, int code_start, int next_word) {
  int q = next_word;
  while (q > code_start && (text[q - 1] == ' ' || text[q - 1] == '\t')) --q;
  // Just one digit may follow the point. In "G54.12" the character two places before the end is
  // '1', not '.', so the result is -1.
  if (q - 2 >= code_start && text[q - 2] == '.' && text[q - 1] >= '0' && text[q - 1] <= '9')
    return text[q - 1] - '0';
  return -1;
}

int line_end(const char* text) { return static_cast<int>(strnlen(text, NC_BLOCK_TEXT_SIZE - 1)); }

double float_sum(float a, float b) { return static_cast<double>(a + b); }

// Takes the H number that nc_block_state holds at the call. With geometry 100 and wear 0.5, sense
// -1 (G44) stores -100.5 as both the modal offset and the step's length_shift.
void set_length_offset(int sense) {
  NcModalState& m = nc_modal_state;
  int h = nc_block_state.length_offset_no;
  // A number outside the table falls back to entry 0, which keeps the two lookups below in bounds.
  if (h < 0 || h >= NC_OFFSET_ENTRIES) h = 0;
  m.length_offset_sense = sense;
  m.length_offset = float_sum(offset_memory.h_wear[h], offset_memory.h_geometry[h]) * sense;
  nc_step_flags.length_shift = m.length_offset;
}

void cancel_length_offset() {
  NcModalState& m = nc_modal_state;
  // The shift has to be saved before the offset is cleared below. The check pass applies it to the
  // positions when no move takes up the cancel. A repeated G49 finds sense 0 and raises no second
  // request.
  if (m.length_offset_sense != 0 && controller_def.g49_mode == 1) {
    nc_step_flags.length_cancel_pending = 1;
    nc_step_flags.length_shift = m.length_offset;
  }
  m.length_offset_sense = 0;
  m.length_offset = 0;
}

void set_radius_comp(int side) {
  NcModalState& m = nc_modal_state;
  // A negative plane is seen from its other side, so left and right swap. With radius 5, G42 gives
  // side -1 and value -5, but side 1 and value 5 on a negative plane.
  if (nc_modal_state.plane < 0) side = -side;
  m.radius_comp_side = side;
  int d = nc_block_state.radius_offset_no;
  if (nc_is_heidenhain()) d = nc_block_state.tool_no;  // the current tool's own D entry
  if (d < 0 || d >= NC_OFFSET_ENTRIES) d = 0;
  double r = float_sum(offset_memory.d_wear[d], offset_memory.d_geometry[d]);
  // The fallback to half the tool diameter depends on the geometry entry alone. When it applies,
  // it replaces the whole sum, including the wear.
  if (nc_is_heidenhain() && offset_memory.d_geometry[d] == 0 && nc_tool_link.tool_diameter)
    r = nc_tool_link.tool_diameter() / 2;
  m.radius_comp_value = r * side;
  // Compensation starts from COMP_OFF here. In the other states a new side or radius leaves the
  // state as it is.
  if (cutter_comp.state == COMP_OFF) cutter_comp.state = COMP_ACTIVE;
}

// The side is cleared at once, while radius_comp_value stays and the state carries the cancel
// further. With lookahead, a running compensation is asked to end instead of being switched off.
// The "<" test relies on the order of the COMP_ constants.
void cancel_radius_comp() {
  nc_modal_state.radius_comp_side = 0;
  CutterComp& c = cutter_comp;
  if (c.lookahead_blocks == 0) {
    if (c.state == COMP_ACTIVE) c.state = COMP_CANCEL;
  } else if (c.state == COMP_LOOKAHEAD) {
    c.state = COMP_CANCEL_REQUESTED;
  } else if (c.state < COMP_LOOKAHEAD) {
    c.state = COMP_OFF;
  }
}

// G68: a new rotation level.
void start_rotation(int pos, const char* text) {
  NcTransformState& t = nc_transform_state;
  t.rotation_state = 1;
  t.rotation_r_given = 0;
  // A plain rotation is replaced by the next G68, because its first 3-D angle is 0. A second level
  // is opened just on top of a level whose first 3-D angle is not 0.
  if (t.rotation_level > 0 && t.rotation_3d[0] == 0) t.rotation_level = 0;
  if (t.rotation_level >= 2) return;
  int lv = t.rotation_level;
  t.rotation_3d[lv] = 0;
  bool about_axis = false;
  const ControllerDef& c = controller_def;
  // Looks ahead through the rest of the line, up to a comment, for an arc letter. Finding one
  // makes the centre start at zero; otherwise the centre is end_point as it stands when G68 is
  // reached.
  for (int i = pos; text[i] && text[i] != '\n'; ++i) {
    if (text[i] == '(') break;
    if (text[i] == c.arc_letter[0] || text[i] == c.arc_letter[1] || text[i] == c.arc_letter[2]) about_axis = true;
  }
  for (int i = 0; i < 3; ++i) {
    if (about_axis) {
      nc_move.end_point[i] = 0;
      t.rotation_centre[lv][i] = 0;
    } else {
      t.rotation_centre[lv][i] = nc_move.end_point[i];
    }
  }
}

}  // namespace

// Searches the block for frame-changing codes without applying them. G92 counts on every control.
// The rotation and mirror codes count on the Fanuc family, where plain G50 and G51 are scaling and
// do not count.
bool nc_block_changes_frame(const char* text) {
  const bool fanuc = nc_is_fanuc_family();
  const int len = line_end(text);
  int pos = 0;
  while (pos < len && text[pos] != '\n') {
    if (text[pos] == '(') {
      nc_skip_comment(&pos, text);
      continue;
    }
    if (text[pos] != 'G' || text[pos + 1] < '0' || text[pos + 1] > '9') {
      ++pos;
      continue;
    }
    int p = pos + 1, code = -1;
    nc_read_int_word(&p, text, &code);
    const int suffix = decimal_suffix(text, pos + 1, p);
    if (code == 92) return true;
    if (fanuc && (code == 68 || code == 69 || ((code == 50 || code == 51) && suffix == 1))) return true;
    // Moves on by at least one character even if the number reader did not advance, so the loop
    // always ends.
    pos = p > pos ? p : pos + 1;
  }
  return false;
}

// ==== [OFFSETS] ===================================================================

void nc_effective_work_offset(double out[3]) {
  // Fanuc adds four parts: with 10 in row 0, 100 in the selected row, a G52 of 5 and a G92 shift
  // of -2, the axis offset is 113. Other controls use the row alone, so selecting a row there
  // replaces whatever G92 had added to the placed offset.
  int r = nc_modal_state.work_offset_index;
  if (r < 0 || r >= NC_WORK_OFFSET_ROWS) r = 0;
  for (int i = 0; i < 3; ++i) {
    if (nc_is_fanuc_family())
      out[i] = controller_def.work_offset[0][i] + controller_def.work_offset[r][i] +
               nc_transform_state.g52_offset[r][i] + nc_modal_state.g92_shift[i];
    else
      out[i] = controller_def.work_offset[r][i];
  }
}

// Sets the starting row, G54 (row 1) on Fanuc and row 0 elsewhere, straight from the table. The
// G52 and G92 parts are not added, and the positions are not shifted as they are in
// nc_select_work_offset.
void nc_reset_work_offset() {
  NcModalState& m = nc_modal_state;
  if (nc_is_fanuc_family()) {
    m.work_offset_index = 1;
    for (int i = 0; i < 3; ++i)
      work_placement.work_offset[i] = controller_def.work_offset[0][i] + controller_def.work_offset[1][i];
  } else {
    m.work_offset_index = 0;
    for (int i = 0; i < 3; ++i) work_placement.work_offset[i] = controller_def.work_offset[0][i];
  }
}

// Moves the programmed positions by d so that the machine position stays
// while the work offset changes by -d.
static void shift_positions(const double d[3]) {
  for (int i = 0; i < 3; ++i) {
    nc_move.end_point[i] += d[i];
    nc_move.move_end[i] += d[i];
    nc_modal_state.prog_pos[i] += d[i];  // the incremental base follows the position
  }
}

void nc_select_work_offset(int row) {
  if (row < 0 || row >= NC_WORK_OFFSET_ROWS) return;  // no such row: no effect
  NcModalState& m = nc_modal_state;
  // The new row must be stored first, because nc_effective_work_offset reads it.
  m.work_offset_index = row;
  double fresh[3], d[3];
  nc_effective_work_offset(fresh);
  // Going from offset 100 to 150 with the tool at 30 gives d = -50. The position becomes -20 and
  // the machine position stays at 130.
  for (int i = 0; i < 3; ++i) d[i] = work_placement.work_offset[i] - fresh[i];
  shift_positions(d);
  for (int i = 0; i < 3; ++i) work_placement.work_offset[i] = fresh[i];
}

// Completes the codes that nc_apply_g_code merely flagged, because they need the block's axis
// values. G92 comes before G52, so the offset computed for G52 already contains the new G92 shift.
void nc_finish_block_codes() {
  NcModalState& m = nc_modal_state;
  NcBlockFlags& f = nc_block_flags;
  NcMove& mv = nc_move;
  f.g10 = 0;
  f.g10_type = 0;

  if (f.osp_g16_pending) {
    int h = f.osp_g16_row;
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = work_placement.work_offset[i] - controller_def.work_offset[h][i];
    shift_positions(d);
    f.osp_g16_pending = 0;
  }

  if (f.g92) {
    bool first = !f.g92_seen;
    // With a nonzero g92_mode the first G92 sets positions but leaves the work offset alone; later
    // ones shift it.
    const bool shifts = controller_def.g92_mode == 0 || !first;
    // The values name the tool's present position in programmed coordinates,
    // before a rotation or mirror image: the work offset moves by what the
    // change of programmed position is in the executed frame, so that the
    // tool stays where it is on the machine (under a mirror the shift turns
    // its sign). Positions kept in programmed coordinates move by the
    // programmed change.
    double d[3] = {}, executed_start[3], executed_end[3];
    cut_copy_vec3(executed_start, mv.start_point);
    cut_copy_vec3(executed_end, mv.end_point);
    nc_transform_point(executed_start);
    nc_transform_point(executed_end);
    double executed_d[3] = {};
    if (shifts) {
      for (int i = 0; i < 3; ++i) {
        // At X50 with offset 100, G92 X0 gives d = 50: the offset becomes 150 and the position 0,
        // still 150 on the machine. Under a mirror image about X0 the executed points are -50 and
        // 0, so executed_d is -50.
        d[i] = mv.start_point[i] - mv.end_point[i];
        executed_d[i] = executed_start[i] - executed_end[i];
        // Kept separately so that a later row selection, which rebuilds the offset from its parts,
        // still includes the shift.
        if (nc_is_fanuc_family()) m.g92_shift[i] += executed_d[i];
        work_placement.work_offset[i] += executed_d[i];
      }
    }
    // The tool stands at the programmed point, or, after an offset element of
    // the compensation, at the element's end: that point in the new
    // coordinates.
    const bool offset_point = shifts && mv.offset_programmed;
    if (shifts) nc_comp_rename_positions(d, executed_d);
    for (int i = 0; i < 3; ++i) {
      m.prog_pos[i] = mv.end_point[i];
      mv.start_point[i] = mv.end_point[i];
      // The offset has grown by executed_d, so taking the same amount off an offset point keeps
      // its machine position.
      mv.move_end[i] = offset_point ? mv.move_end[i] - executed_d[i] : executed_end[i];
      mv.move_start[i] = mv.move_end[i];
    }
    if (first) {
      // Recorded at the first G92 alone, in machine coordinates and after the offset has been
      // shifted.
      for (int i = 0; i < 3; ++i) mv.program_start[i] = work_placement.work_offset[i] + mv.end_point[i];
      f.g92_seen = 1;
    }
  }

  if (f.g52 && nc_is_fanuc_family()) {
    double fresh[3], d[3];
    nc_effective_work_offset(fresh);
    for (int i = 0; i < 3; ++i) {
      f.g52_saved_offset[i] = work_placement.work_offset[i];
      f.g52_new_offset[i] = fresh[i];
      d[i] = work_placement.work_offset[i] - fresh[i];
    }
    // The G52 block itself moves nothing: the machine position stays.
    shift_positions(d);
    for (int i = 0; i < 3; ++i) work_placement.work_offset[i] = fresh[i];
  }
}

// ==== [CYCLES] ===================================================================

void nc_start_cycle(int code) {
  // Copies the G90/G91 mode and the level along the plane's normal as they are at the call. A G91
  // standing later in the same block is not yet in the copy.
  NcCycleState& c = nc_cycle_state;
  c.cycle_code = code;
  c.cycle_incremental = nc_modal_state.incremental;
  c.cycle_repeat = 1;
  c.cycle_initial_level = nc_move.start_point[nc_modal_state.plane_axes[2]];
}

void nc_cancel_cycle() {
  nc_cycle_state.cycle_code = NC_CYCLE_NONE;
  nc_cycle_state.cycle_r_level = 0;
}

void nc_scale_axis_value(int axis, double* value) {
  const NcTransformState& t = nc_transform_state;
  // An axis without scale effect keeps its value. Otherwise the distance from the centre is
  // scaled: centre 10, factor 2 and value 15 give 20.
  if (!t.scale_active || axis < 0 || axis > 2 || !controller_def.scale_effect[axis]) return;
  double f = t.scale_uniform ? t.scale_factor : controller_def.scale[axis];
  *value = t.scale_centre[axis] + (*value - t.scale_centre[axis]) * f;
}

// ==== [G] =========================================================================

void nc_apply_g_code(int code, int* pos, const char* text) {
  // On entry *pos stands behind the G word. A code that reads further text moves *pos past it, so
  // the caller does not read those characters again as words.
  NcModalState& m = nc_modal_state;
  NcBlockState& b = nc_block_state;
  NcBlockFlags& f = nc_block_flags;
  NcTransformState& t = nc_transform_state;
  bool fanuc = nc_is_fanuc_family(), osp = nc_is_osp(), heid = nc_is_heidenhain();
  // The G word started at the letter before the first digit; find it for the suffix test.
  int code_start = *pos;
  while (code_start > 0 && text[code_start - 1] != 'G') --code_start;
  int suffix = decimal_suffix(text, code_start, *pos);

  switch (code) {
    case 0: case 1: case 2: case 3: {
      int motion = code;
      // On a negative plane the sense of rotation reverses: 5 - 2 = 3 and 5 - 3 = 2.
      if (m.plane < 0 && (code == 2 || code == 3)) motion = 5 - code;
      b.motion = motion;
      if (code == 2 || code == 3) {
        m.arc_direction = motion;
        nc_move.arc_recalc = 1;
      }
      nc_cancel_cycle();
      return;
    }
    case 4:
      m.dwell_in_block = 1;
      f.g04 = 1;
      // In "G04 X1.5" the X is a time. Moving *pos behind the value keeps it from being taken as
      // an axis position.
      if (fanuc || osp) {
        char other = fanuc ? 'X' : 'F';
        for (int i = *pos; text[i] && text[i] != '\n'; ++i) {
          if (text[i] == '(') break;
          if (text[i] == 'P' || text[i] == other) {
            m.dwell = nc_read_value_milli(i + 1, text);
            *pos = nc_value_end(i + 1, text);
            return;
          }
        }
      }
      return;
    case 6:
      if (suffix == 2) {
        // A point-list block: the rest of the line (and the lines that
        // follow) belong to it; the parse ends with it.
        nc_parse_point_list_block(*pos, text, 'K');
        *pos = NC_BLOCK_TEXT_SIZE;
      }
      return;
    case 10:
      if (fanuc) f.g10 = 1;
      return;
    case 15: case 16:
      if (osp) f.osp_work_request = code;
      return;
    case 17: case 18: case 19:
      nc_select_plane_axes(code);
      return;
    case 27: m.ref_return = 3; return;
    case 28: m.ref_return = 1; m.ref_point_index = 0; return;
    case 29: m.ref_return = 2; return;
    case 30: m.ref_return = 1; m.ref_point_index = 1; return;
    case 39: m.corner_arc = 1; return;
    case 40: cancel_radius_comp(); return;
    case 41: set_radius_comp(1); return;
    case 42: set_radius_comp(-1); return;
    case 43: if (fanuc) set_length_offset(1); return;
    case 44: if (fanuc) set_length_offset(-1); return;
    case 49: if (fanuc) cancel_length_offset(); return;
    case 50:
      if (fanuc && suffix == 1) {
        // G50.1 is recorded as 501 and G51.1 as 511, which keeps the mirror codes apart from the
        // scaling codes G50 and G51.
        b.last_g = 501;
        f.mirror_word = 501;
        return;
      }
      t.scale_active = 0;
      return;
    case 51:
      if (fanuc && suffix == 1) {
        b.last_g = 511;
        f.mirror_word = 511;
        return;
      }
      t.scale_active = 1;
      f.g51 = 1;
      for (int i = 0; i < 3; ++i) t.scale_centre[i] = nc_move.end_point[i];
      // Fanuc takes a factor per axis from controller_def. The other controls share one factor,
      // which starts at 1.0 and so changes nothing until a value is set.
      if (fanuc) {
        t.scale_uniform = 0;
      } else {
        t.scale_uniform = 1;
        t.scale_factor = 1.0;
      }
      return;
    case 52:
      if (fanuc) f.g52 = 1;
      return;
    case 53:
      if (fanuc) {
        f.g53 = 1;
        nc_step_flags.machine_coord_move = 1;
      } else {
        cancel_length_offset();
        f.g53 = 1;
      }
      return;
    case 54: case 55: case 56: case 57: case 58: case 59:
      if (fanuc) {
        if (code == 54 && text[*pos] == 'P') {
          int p = *pos + 1, n = 0;
          nc_read_int_word(&p, text, &n);
          *pos = p;
          // Rows 1 to 6 belong to G54 to G59, so P1 is row 7. The upper limit keeps 6 + n at or
          // below the last row; a P outside the range is consumed without effect.
          if (n >= 1 && n <= NC_WORK_OFFSET_ROWS - 7) nc_select_work_offset(6 + n);
          return;
        }
        if (code == 54 && suffix == 1) {
          // Without a P directly behind it, G54.1 selects row 1 if a blank ends the word, and
          // otherwise row 7, the same row as P1.
          bool blank = *pos > 0 && (text[*pos - 1] == ' ' || text[*pos - 1] == '\t');
          nc_select_work_offset(blank ? 1 : 7);
          return;
        }
        nc_select_work_offset(code - 53);
      } else if (code == 56) {
        set_length_offset(1);
      }
      return;
    case 65: case 66: case 67:
      *pos = line_end(text);
      return;
    case 68:
      if (fanuc) start_rotation(*pos, text);
      return;
    case 69:
      // State 3 requests the end of the rotation; the level is not touched here.
      if (fanuc) t.rotation_state = 3;
      return;
    case 71:
      if (osp) f.g71 = 1;
      else if (heid) nc_cycle_state.defined_cycle = code;
      else nc_cancel_cycle();
      return;
    case 80:
      if (heid) {
        nc_cycle_state.defined_cycle = code;
        return;
      }
      // With G99 in force, the incremental base along the plane's normal is put back to the height
      // where this block starts.
      if (nc_cycle_state.return_mode == 0) {
        int n = m.plane_axes[2];
        m.prog_pos[n] = nc_move.start_point[n];
      }
      nc_cancel_cycle();
      return;
    case 90: m.incremental = 0; return;
    case 91: m.incremental = 1; return;
    case 92: f.g92 = 1; return;
    case 98: nc_cycle_state.return_mode = 1; return;
    case 99: nc_cycle_state.return_mode = 0; return;
    case 132:
      nc_parse_point_list_block(*pos, text, 'Q');
      *pos = NC_BLOCK_TEXT_SIZE;
      return;
    default: break;
  }
  // Heidenhain just remembers the cycle here, and M99 starts it. The other controls start it at
  // once. Codes 71 and 80 have already returned above.
  if (code >= 70 && code <= 89) {
    if (heid) {
      nc_cycle_state.defined_cycle = code;
      return;
    }
    if (code == 73 || code == 74 || code == 76 || (code >= 81 && code <= 89)) nc_start_cycle(code);
    else nc_cancel_cycle();  // 70, 72, 75, 77, 78, 79
  }
}

// ==== [M] =========================================================================

int nc_apply_m_code(int code, int* pos, const char* text) {
  // Returns 1 when the code has dealt with the program flow itself, such as a file call, a return
  // or the program end, and 0 otherwise.
  NcModalState& m = nc_modal_state;
  NcBlockFlags& f = nc_block_flags;
  bool fanuc = nc_is_fanuc_family(), osp = nc_is_osp(), heid = nc_is_heidenhain();
  switch (code) {
    case 3: m.spindle_dir = 1; return 0;
    case 4: m.spindle_dir = -1; return 0;
    case 5: m.spindle_dir = 0; return 0;
    case 29: f.m29 = 1; return 0;
    case 52: if (osp) nc_cycle_state.return_mode = 1; return 0;
    case 53: if (osp) nc_cycle_state.return_mode = 2; return 0;
    case 54: if (osp) nc_cycle_state.return_mode = 0; return 0;
    case 98: case 198: {
      if (fanuc) {
        // The word's digits, then blanks, then '<' names a file.
        int k = *pos;
        while (k > 0 && text[k - 1] != 'M') --k;
        while (text[k] >= '0' && text[k] <= '9') ++k;
        int lt = text[k] == '<' ? k : nc_skip_blanks_expect(k - 1, text, '<');
        if (lt >= 0) {
          const char* gt = std::strchr(text + lt + 1, '>');
          if (gt) nc_enter_file_subprogram(std::string(text + lt + 1, gt));
          return 1;
        }
      }
      if (code == 98) f.m98 = 1;
      else f.m198 = 1;
      return 0;
    }
    case 99:
      if (heid) {
        NcCycleState& c = nc_cycle_state;
        // M99 calls the cycle defined earlier. Setting axis_in_block makes the block count as
        // having an axis word although it may contain none. Without a defined cycle nothing
        // happens.
        if (c.defined_cycle != NC_CYCLE_NONE) {
          nc_start_cycle(c.defined_cycle);
          m.axis_in_block = 1;
          nc_block_state.last_m = 0;
          m.feed = c.defined_feed;
        }
        return 0;
      }
      // In the main program, at depth 0, M99 has no effect.
      if (nc_program.depth >= 1) {
        nc_return_from_subprogram();
        return 1;
      }
      return 0;
    case 2: case 30:
      if (nc_program.sub_in_memory) {
        // Queued cycle moves give end state 1 instead of 2. The check pass loops while the state
        // is below 2, so those moves are still stepped through before the end.
        nc_step_flags.end_state = nc_move_queues.cycle_count > 0 ? 1 : 2;
        return 1;
      }
      return 0;
    default: return 0;
  }
}
