// Hand tools: strokes of the mouse that weld, grind, sand, paint or scrape
// the work directly in the view, cell by cell from the previous cursor cell.
#include <algorithm>
#include <cmath>

#include "config/settings.h"
#include "work/cut.h"
#include "work/stroke.h"
#include "work/work.h"

namespace {

// Each call turns one mouse event into edits of the height and attribute layers under a square or
// round footprint, and returns 1 when the event took effect. Cursor cells are bridged by walking
// interpolated steps from the previous cell, which stroke_state keeps between calls along with the
// grinder's level. A call clears the event bits, rejects unusable input, edits the nodes step by
// step, and then lets finish_point commit the point and the cursor cell. The caller reads
// stroke_state.events and dirty_rect afterwards to learn what to redraw. The value below marks a
// grinder level that has not been set yet.
constexpr float kLevelUnset = 999999.0f;

// Cells on each side of the centre: width 5 at pitch 1 gives 2, a footprint 5 cells across. The
// negated test also turns NaN into 0, and the cap keeps the cast and the later sums with a row or
// column within int.
int half_width_cells(float width) {
  const double h = std::trunc(width / 2.0 / work_grid.pitch);
  if (!(h >= 0)) return 0;
  return static_cast<int>(std::min(h, 1e6));
}

// The steps from the start cell to the current one: trunc(distance + 0.5), at
// least 1, the last exactly the current cell.
int step_count(int c0, int r0, int c1, int r1) {
  const double d = std::hypot(static_cast<double>(c1 - c0), static_cast<double>(r1 - r0));
  return std::max(1, static_cast<int>(d + 0.5));
}
// The 0.1 keeps a product that lands just under a whole number from being truncated one cell
// short. From (0,0) to (3,4) with n = 5, step 2 gives 1.3 and 1.7, so cell (1,1), while step 1
// still falls on the start cell.
void step_cell(int c0, int r0, int c1, int r1, int k, int n, int* col, int* row) {
  if (k >= n) {
    *col = c1;
    *row = r1;
    return;
  }
  const double t = static_cast<double>(k) / n;
  *col = static_cast<int>(c0 + t * (c1 - c0) + 0.1);
  *row = static_cast<int>(r0 + t * (r1 - r0) + 0.1);
}

bool last_point_joined() { return point_list.count > 0 && point_list.joined[point_list.count - 1]; }

// Fills the slot at count without advancing it, so repeated calls within one stroke event
// overwrite each other and the last step's point remains. finish_point makes it permanent.
void record_point(int col, int row, double z) {
  PointList& pl = point_list;
  if (pl.count < 0 || pl.count >= WORK_POINT_LIST_SIZE) return;
  const double* off = work_placement.work_offset;
  const WorkGrid& g = work_grid;
  pl.point[pl.count][0] = static_cast<float>(g.origin_x + col * g.pitch - off[0]);
  pl.point[pl.count][1] = static_cast<float>(g.origin_y + row * g.pitch - off[1]);
  pl.point[pl.count][2] = static_cast<float>(z - off[2]);
  pl.joined[pl.count] = 1;
}

// The end of a call: a full list is cleared, else the point counts.
void finish_point(bool counted, int col, int row) {
  // The list can be full only on the call after the last slot was taken, when record_point stored
  // nothing. Resetting the previous cell to -1 makes the next event start at its own cell.
  StrokeState& s = stroke_state;
  if (point_list.count > WORK_POINT_LIST_SIZE - 1) {
    point_list.count = 0;
    s.previous_col = s.previous_row = -1;
    s.events |= STROKE_POINTS_CHANGED;
    return;
  }
  if (counted) {
    ++point_list.count;
    s.events |= STROKE_POINTS_CHANGED;
  }
  s.previous_col = col;
  s.previous_row = row;
}

// A painted node keeps its height: the rectangle grows by its screen point.
void grow_dirty_by_node(int64_t index) {
  const int32_t* p = work_layers.screen_xy;
  if (!p) return;
  DirtyRect& d = dirty_rect;
  d.min_x = std::min(d.min_x, p[2 * index]);
  d.max_x = std::max(d.max_x, p[2 * index]);
  d.min_y = std::min(d.min_y, p[2 * index + 1]);
  d.max_y = std::max(d.max_y, p[2 * index + 1]);
}

// Shifts the clamped pen number up by one bit: pen 5 becomes 10.
uint8_t pen_bits(int pen) { return static_cast<uint8_t>((std::clamp(pen, 0, 7) * 2) & CELL_PEN); }

}  // namespace

bool work_can_stroke() {
  const WorkGrid& g = work_grid;
  return work_layers.z && work_layers.attr && g.nx > 0 && g.ny > 0 && g.pitch > 0;
}

int work_sculpt_stroke_at(int32_t type, float amount, float width, int col, int row) {
  StrokeState& s = stroke_state;
  s.events = 0;
  if (!work_can_stroke() || amount == 0 || !(std::isfinite(amount))) return 0;
  WorkGrid& g = work_grid;
  if (col < 0 || row < 0 || col >= g.nx || row >= g.ny) {
    // Leaving the grid breaks the chain, so re-entry elsewhere does not draw a line across the
    // gap.
    if (point_list.count > 0) point_list.joined[point_list.count - 1] = 0;
    return 0;
  }
  // A repeated event on the same cell is dropped; otherwise a resting cursor would keep adding
  // amount.
  if (col == s.previous_col && row == s.previous_row && point_list.count > 0) return 0;
  const int h = half_width_cells(width);
  const double radius2 = static_cast<double>(width) * width / 4;
  int c0 = col, r0 = row;
  // Other tools keep start and end equal, which yields exactly one step at the cursor.
  if (type == STROKE_GRINDER && last_point_joined() && s.previous_col >= 0 && s.previous_row >= 0) {
    c0 = s.previous_col;
    r0 = s.previous_row;
  }
  const HandToolSettings& hs = settings.hand_tool;
  const int pen = type == STROKE_WELDING ? hs.welding_pen : type == STROKE_GRINDER ? hs.grinder_pen : hs.paper_pen;
  float* z = work_layers.z;
  uint8_t* attr = work_layers.attr;
  int32_t* line = work_layers.line;
  bool any = false;
  int sc = col, sr = row;
  // The rectangle covers every node this call changes (old and new screen
  // points), so that one redraw after the call shows all of its steps.
  dirty_rect = DirtyRect();
  const int n = step_count(c0, r0, col, row);
  for (int k = 1; k <= n; ++k) {
    step_cell(c0, r0, col, row, k, n, &sc, &sr);
    sc = std::clamp(sc, 0, g.nx - 1);
    sr = std::clamp(sr, 0, g.ny - 1);
    const int64_t centre = static_cast<int64_t>(sr) * g.nx + sc;
    // Once the level is set, a step counts only if its centre lies above the level and amount
    // takes it to the level or below. With level 8 and amount -2, a centre at 9.5 is ground, one
    // at 11 is skipped.
    if (type == STROKE_GRINDER && s.grinder_level != kLevelUnset &&
        (z[centre] <= s.grinder_level || z[centre] + amount > s.grinder_level))
      continue;
    if (type == STROKE_GRINDER) {
      s.events |= STROKE_GRINDER_CUTS;
    } else {
      s.events |= STROKE_STEP_SOUNDED;
    }
    // Taken before the node loop, which may change z[centre].
    const double point_z = type == STROKE_GRINDER && s.grinder_level != kLevelUnset ? s.grinder_level : z[centre] + amount;
    record_point(sc, sr, point_z);
    g.state = WORK_CHANGED;
    for (int r = std::max(0, sr - h); r <= std::min(g.ny - 1, sr + h); ++r) {
      for (int c = std::max(0, sc - h); c <= std::min(g.nx - 1, sc + h); ++c) {
        const double dx = (c - sc) * g.pitch, dy = (r - sr) * g.pitch;
        if (type == STROKE_WELDING && dx * dx + dy * dy > radius2) continue;
        const int64_t i = static_cast<int64_t>(r) * g.nx + c;
        if (type == STROKE_GRINDER) {
          // The first node ground fixes the level for later nodes and calls: 10 with amount -2
          // sets 8. A neighbour at 9.5 is then cut flat to 8, while one at 10.5 would still end
          // above it and is left alone.
          if (s.grinder_level == kLevelUnset) {
            z[i] += amount;
            s.grinder_level = z[i];
          } else if (z[i] > s.grinder_level && !(z[i] + amount > s.grinder_level)) {
            z[i] = s.grinder_level;
          } else {
            continue;
          }
        } else {
          z[i] += amount;
        }
        // Replaces the whole byte, so flags outside the pen bits are dropped too.
        attr[i] = pen_bits(pen);
        if (line) line[i] = 0;
        cut_reproject_node(c, r, i, z[i]);
        any = true;
        if (amount > 0 && z[i] > g.top_z) {
          g.top_z = z[i];
          s.events |= STROKE_TOP_RAISED;
        }
      }
    }
  }
  if (any) s.events |= STROKE_NODES_CHANGED;
  // When nothing changed the point is not counted, but the previous cell still moves to the
  // cursor.
  finish_point(any, sc, sr);
  return any ? 1 : 0;
}

int work_paint_stroke_at(float width, int col, int row, int moved_up) {
  StrokeState& s = stroke_state;
  s.events = 0;
  if (!work_can_stroke() || width == 0 || !std::isfinite(width)) return 0;
  WorkGrid& g = work_grid;
  if (col < 0 || row < 0 || col >= g.nx || row >= g.ny) {
    if (point_list.count > 0) point_list.joined[point_list.count - 1] = 0;
    return 0;
  }
  const int h = half_width_cells(width);
  const bool brush = s.paint_sets == 1;
  // Nothing is scraped and no point is recorded until painting is set, which happens outside this
  // function.
  if (!brush && !s.painting) {
    // The spatula's first event only places it.
    s.previous_col = col;
    s.previous_row = row;
    s.events |= STROKE_SPATULA_PLACED;
    return 0;
  }
  int c0 = col, r0 = row;
  if (last_point_joined() && s.previous_col >= 0 && s.previous_row >= 0) {
    c0 = s.previous_col;
    r0 = s.previous_row;
  }
  // One point per event suffices, as painting leaves heights alone.
  record_point(col, row, work_layers.z[static_cast<int64_t>(row) * g.nx + col]);
  uint8_t* attr = work_layers.attr;
  int sc = col, sr = row;
  dirty_rect = DirtyRect();
  const int n = step_count(c0, r0, col, row);
  for (int k = 1; k <= n; ++k) {
    step_cell(c0, r0, col, row, k, n, &sc, &sr);
    sc = std::clamp(sc, 0, g.nx - 1);
    sr = std::clamp(sr, 0, g.ny - 1);
    // A raised spatula still walks to the cursor and its point counts below, but no marks are
    // removed.
    if (!brush && moved_up) continue;
    s.events |= STROKE_PAINT_STEP;
    for (int r = std::max(0, sr - h); r <= std::min(g.ny - 1, sr + h); ++r) {
      for (int c = std::max(0, sc - h); c <= std::min(g.nx - 1, sc + h); ++c) {
        const int64_t i = static_cast<int64_t>(r) * g.nx + c;
        if (brush) {
          attr[i] |= CELL_PENKI;
          g.penki_state = 2;
          g.state = WORK_CHANGED;
        } else {
          // Clears just the paint mark; the pen and other bits survive, unlike in a sculpting
          // stroke.
          attr[i] &= static_cast<uint8_t>(~CELL_PENKI);
          if (g.penki_state == 1) g.penki_state = 2;
        }
        grow_dirty_by_node(i);
      }
    }
  }
  finish_point(true, sc, sr);
  return 1;
}
