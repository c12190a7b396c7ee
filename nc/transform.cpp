// The executable move: the step's programmed move with the tool-length
// offset, the coordinate rotation (up to two levels) and the mirror image.
// Scaling is applied earlier, when the axis words are read; here only the
// rotation centres are scaled.
//
// [ROTATE]  points and vectors
// [CANCEL]  G69 at the next transform
// [MOVE]    nc_transform_block
// [POINTS]  point lists and drawn points
#include <cmath>
#include <cstring>

#include "config/controller.h"
#include "nc/nc.h"
#include "work/vector.h"

namespace {


int tool_axis() {
  int t = controller_def.work_axes[2];
  return (t >= 0 && t <= 2) ? t : 2;
}

bool length_offset_active() { return nc_modal_state.length_offset_sense != 0; }

bool is_arc(int motion) { return motion == NC_ARC_CW || motion == NC_ARC_CCW; }

// Level lv's centre, scaled like the axis words.
void level_centre(int lv, double out[3]) {
  const NcTransformState& t = nc_transform_state;
  nc_scale_point(t.rotation_axes[lv], t.rotation_centre[lv], out);
}

// Rotates a point through every level, the last level first.
void rotate_point_all_levels(double p[3]) {
  const NcTransformState& t = nc_transform_state;
  int about_origin = t.rotation_3d[0] != 0;
  for (int lv = t.rotation_level - 1; lv >= 0; --lv) {
    double c[3];
    level_centre(lv, c);
    nc_rotate_point(p, t.rotation_axes[lv], t.rotation_cos[lv], t.rotation_sin[lv], c, about_origin);
  }
}

void mirror_point(double p[3]) {
  const NcTransformState& t = nc_transform_state;
  for (int s = 0; s < 3; ++s)
    if (t.mirror_axis[s]) p[s] = 2 * t.mirror_centre[s] - p[s];
}

// ---- [CANCEL] ------------------------------------------------------------------------

// True when the block text names axis `s` outside comments.
bool block_names_axis(int s) {
  const char* text = nc_block_state.block_text;
  char letter = controller_def.axis_letter[s];
  bool comment = false;
  for (int i = 0; i < NC_BLOCK_TEXT_SIZE && text[i] && text[i] != '\n'; ++i) {
    if (comment) {
      comment = text[i] != ')';
      continue;
    }
    if (text[i] == '(') comment = true;
    else if (text[i] == letter) return true;
  }
  return false;
}

// G69 read: the rotation ends. The positions that the rotation moved become the
// programmed ones where the tool really stands, so that the next absolute block
// continues from the last executed position (after an offset element, from its
// programmed point there, as without compensation). Axes that the G69 block
// itself names keep their programmed values, and its move is executed
// unrotated. Returns true when the block moves.
bool cancel_rotation(const double* programmed_here) {
  NcTransformState& t = nc_transform_state;
  NcMove& mv = nc_move;
  NcModalState& m = nc_modal_state;
  int tool = tool_axis();
  bool all = t.rotation_3d[0] != 0;
  bool replaced[3] = {all, all, all};
  if (!all) replaced[t.rotation_axes[0][0]] = replaced[t.rotation_axes[0][1]] = true;
  bool moves = false;
  for (int s = 0; s < 3; ++s) {
    if (!replaced[s]) continue;
    double here = programmed_here ? programmed_here[s] : mv.move_start[s];  // the last executed end
    // A mirror image stays after the rotation: the programmed point is the
    // one that the mirror maps to where the tool stands.
    if (t.mirror_active && t.mirror_axis[s]) here = 2 * t.mirror_centre[s] - here;
    if (s == tool && length_offset_active()) here -= m.length_offset;
    if (block_names_axis(s)) {
      if (m.incremental) mv.end_point[s] = here + (mv.end_point[s] - mv.start_point[s]);
      moves = true;
    } else {
      mv.end_point[s] = here;
    }
    mv.start_point[s] = here;
    m.prog_pos[s] = mv.end_point[s];
  }
  for (int s = 0; s < 3; ++s)
    if (!replaced[s] && block_names_axis(s)) moves = true;
  // The levels end; each level keeps its last angle for a later G68 without R.
  t.rotation_state = 0;
  t.rotation_level = 0;
  t.rotation_r_given = 0;
  t.rotation_3d[0] = t.rotation_3d[1] = 0;
  return moves;
}

}  // namespace

// ---- [ROTATE] ---------------------------------------------------------------------------

void nc_scale_point(const int axes[3], const double centre[3], double out[3]) {
  cut_copy_vec3(out, centre);
  for (int k = 0; k < 2; ++k) {
    int s = axes[k];
    if (s < 0 || s > 2) continue;
    double v = centre[s];
    nc_scale_axis_value(s, &v);
    out[s] = v;
  }
}

void nc_rotate_point(double p[3], const int axes[3], double c, double s, const double centre[3], int about_origin) {
  int a = axes[0], b = axes[1], n = axes[2];
  double pa = p[a], pb = p[b];  // the old values throughout
  if (about_origin) {
    p[a] = c * pa - s * pb + centre[a];
    p[b] = c * pb + s * pa + centre[b];
    p[n] = p[n] + centre[n];
    return;
  }
  double da = pa - centre[a], db = pb - centre[b];
  p[a] = centre[a] + c * da - s * db;
  p[b] = centre[b] + c * db + s * da;
}

void nc_rotate_vector(double v[3], const int axes[3], double c, double s) {
  int a = axes[0], b = axes[1];
  double va = v[a], vb = v[b];  // the old vector throughout
  v[a] = c * va - s * vb;
  v[b] = c * vb + s * va;
}

int nc_mirror_reverses_arc() {
  const NcTransformState& t = nc_transform_state;
  if (!t.mirror_active) return 0;
  bool a = t.mirror_axis[nc_modal_state.plane_axes[0]] != 0;
  bool b = t.mirror_axis[nc_modal_state.plane_axes[1]] != 0;
  return a != b ? 1 : 0;
}

// ---- [MOVE] --------------------------------------------------------------------------------

void nc_transform_block() {
  NcMove& mv = nc_move;
  NcTransformState& t = nc_transform_state;
  NcModalState& m = nc_modal_state;
  int motion = nc_block_state.motion;
  bool arc = is_arc(motion);
  int tool = tool_axis();

  // 1. The move starts where the last one ended.
  cut_copy_vec3(mv.move_start, mv.move_end);
  // Where the last move's programmed point lies, when that move was an offset
  // element (see programmed_here_valid); this move sets it anew.
  double programmed_here[3];
  const bool after_offset_element = t.programmed_here_valid != 0;
  cut_copy_vec3(programmed_here, t.programmed_here);
  t.programmed_here_valid = 0;
  if (!nc_step_flags.offset_element) mv.offset_programmed = 0;
  const double* here_point = after_offset_element ? programmed_here : mv.move_start;

  // The axis words of G51.1 and G50.1 set mirror lines, not positions: the
  // block moves nothing (the tool is not carried to its mirror image), and
  // the programmed position becomes the one that maps to where the tool
  // stands, so that blocks without axis words stay put and incremental words
  // continue from there.
  if (nc_block_flags.mirror_word != 0) {
    if (t.rotation_state == 0) {
      for (int s = 0; s < 3; ++s) {
        double here = here_point[s];  // where the tool stands (its programmed point)
        double p = t.mirror_axis[s] ? 2 * t.mirror_centre[s] - here : here;
        if (s == tool && length_offset_active()) p -= m.length_offset;
        mv.end_point[s] = mv.start_point[s] = p;
        if (!t.scale_active) m.prog_pos[s] = p;
      }
    } else {
      cut_copy_vec3(mv.end_point, mv.start_point);
    }
    // The tool has not moved: the next block still starts from the offset
    // element's programmed point.
    t.programmed_here_valid = after_offset_element;
    return;
  }

  // 2. A pending G69 ends the rotation; a G69 block without axis words executes nothing.
  if (t.rotation_state == 3 && !cancel_rotation(after_offset_element ? programmed_here : nullptr)) {
    t.programmed_here_valid = after_offset_element;  // nothing moved
    return;
  }

  // 3. The programmed end with the length offset.
  for (double& v : mv.end_point)
    if (std::fabs(v) < 1e-06) v = 0;
  cut_copy_vec3(mv.move_end, mv.end_point);
  if (length_offset_active()) mv.move_end[tool] += m.length_offset;
  if (arc) {
    cut_copy_vec3(mv.move_centre, mv.arc_centre);
    if (length_offset_active()) mv.move_centre[tool] += m.length_offset;
  }

  // 4. Rotation, the last level first.
  if (t.rotation_state == 2 && t.rotation_level > 0 && nc_block_state.last_g != 68) {
    int about_origin = t.rotation_3d[0] != 0;
    for (int lv = t.rotation_level - 1; lv >= 0; --lv) {
      double c[3];
      level_centre(lv, c);
      const int* ax = t.rotation_axes[lv];
      double cs = t.rotation_cos[lv], sn = t.rotation_sin[lv];
      nc_rotate_point(mv.move_end, ax, cs, sn, c, about_origin);
      if (arc) {
        nc_rotate_point(mv.arc_centre, ax, cs, sn, c, about_origin);
        nc_rotate_point(mv.move_centre, ax, cs, sn, c, about_origin);
        nc_rotate_vector(mv.arc_start_dir, ax, cs, sn);
        nc_rotate_vector(mv.arc_normal, ax, cs, sn);
      }
    }
    if (arc) cut_cross_vec3(mv.arc_normal, mv.arc_start_dir, mv.arc_axis);
  }

  // 5. Mirror image.
  if (t.mirror_active) {
    mirror_point(mv.move_end);
    if (arc) {
      mirror_point(mv.arc_centre);
      mirror_point(mv.move_centre);
      for (int s = 0; s < 3; ++s)
        if (t.mirror_axis[s]) {
          mv.arc_start_dir[s] = -mv.arc_start_dir[s];
          m.arc_ijk[s] = -m.arc_ijk[s];
        }
      if (nc_mirror_reverses_arc()) {
        // The executed arc turns the other way; the programmed motion returns
        // at the next step (see mirror_turned).
        mv.arc_recalc = 0;
        nc_block_state.motion = 5 - motion;
        m.radius_comp_side = -m.radius_comp_side;
        t.mirror_turned = 1;
      }
    }
  }

  // 6. The programmed point of an offset element in the executed frame; a
  // block that moves nothing leaves the last one where it was.
  if (!nc_step_flags.offset_element && after_offset_element && std::fabs(mv.move_end[0] - mv.move_start[0]) < 1e-9 &&
      std::fabs(mv.move_end[1] - mv.move_start[1]) < 1e-9 && std::fabs(mv.move_end[2] - mv.move_start[2]) < 1e-9)
    t.programmed_here_valid = 1;
  if (nc_step_flags.offset_element) {
    double* p = t.programmed_here;
    cut_copy_vec3(p, mv.offset_programmed_end);
    if (length_offset_active()) p[tool] += m.length_offset;
    if (t.rotation_state == 2 && t.rotation_level > 0 && nc_block_state.last_g != 68) rotate_point_all_levels(p);
    if (t.mirror_active) mirror_point(p);
    t.programmed_here_valid = 1;
  }
}

// ---- [POINTS] ------------------------------------------------------------------------------

void nc_transform_point(double point[3]) {
  const NcTransformState& t = nc_transform_state;
  if (t.rotation_state == 2 && t.rotation_level > 0) rotate_point_all_levels(point);
  if (t.mirror_active) mirror_point(point);
}

void nc_transform_point_list(double (*points)[3], int count) {
  for (int i = 0; i < count; ++i) nc_transform_point(points[i]);
}
