// Screen bounds of squares of displayed cells, kept between frames: the full
// render and the incremental redraw pass over the blocks that lie wholly off
// the area they draw, instead of testing every cell of a large grid.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "view/render_internal.h"
#include "view/render_pool.h"

ViewCellBlocks view_cell_blocks;

namespace {

int cell_width(int k, int last_cell, int last_width, int step) { return k == last_cell ? last_width : step; }

// The bounds of one block from the current corners of its cells; the widest
// and tallest cell seen go to *ex and *ey.
void measure_block(ViewCellBlocks* k, int bc, int br, int* ex, int* ey) {
  const PaintOrder& o = paint_order;
  const int step = o.display_step;
  ViewBlockBounds b{VIEW_SCREEN_LIMIT, VIEW_SCREEN_LIMIT, -VIEW_SCREEN_LIMIT, -VIEW_SCREEN_LIMIT};
  const int kc0 = k->c_lo + bc * ViewCellBlocks::kBlock, kc1 = std::min(k->c_hi, kc0 + ViewCellBlocks::kBlock - 1);
  const int kr0 = k->r_lo + br * ViewCellBlocks::kBlock, kr1 = std::min(k->r_hi, kr0 + ViewCellBlocks::kBlock - 1);
  int wide = *ex, tall = *ey;  // kept here: the callers' extents may share a cache line between threads
  for (int kr = kr0; kr <= kr1; ++kr) {
    const int drw = cell_width(kr, o.row_last_cell, o.last_row_width, step);
    for (int kc = kc0; kc <= kc1; ++kc) {
      const CellCorners c =
          view_cell_corners(kc * step, kr * step, cell_width(kc, o.col_last_cell, o.last_col_width, step), drw);
      const ViewBlockBounds cell = view_cell_box(c);
      view_widen_cell_extent(cell, &wide, &tall);
      b.min_x = std::min(b.min_x, cell.min_x), b.max_x = std::max(b.max_x, cell.max_x);
      b.min_y = std::min(b.min_y, cell.min_y), b.max_y = std::max(b.max_y, cell.max_y);
    }
  }
  k->box[static_cast<size_t>(br) * k->blocks_c + bc] = b;
  *ex = wide, *ey = tall;
}

}  // namespace

void view_take_cell_extent(const CellCorners& c) {
  view_widen_cell_extent(view_cell_box(c), &view_cell_blocks.extent_x, &view_cell_blocks.extent_y);
}

bool view_visible_cells(int* c_lo, int* c_hi, int* r_lo, int* r_hi) {
  const PaintOrder& o = paint_order;
  const ScreenGrid& s = screen_grid;
  int first, last, step;
  if (!view_axis_cells(s.col_start_cell, s.col_end_cell, o.col_dir, o.col_last_cell, &first, &last, &step)) return false;
  *c_lo = std::min(first, last), *c_hi = std::max(first, last);
  if (!view_axis_cells(s.row_start_cell, s.row_end_cell, o.row_dir, o.row_last_cell, &first, &last, &step)) return false;
  *r_lo = std::min(first, last), *r_hi = std::max(first, last);
  return true;
}

void view_update_cell_blocks(const DirtyRect& d, int c_lo, int c_hi, int r_lo, int r_hi, bool rebuild) {
  ViewCellBlocks& k = view_cell_blocks;
  const PaintOrder& o = paint_order;
  const bool same = !rebuild && k.serial == view_projection_serial && k.xy == work_layers.screen_xy &&
                    k.nx == work_grid.nx && k.ny == work_grid.ny && k.step == o.display_step &&
                    k.case_ == view_state.draw_order_case && k.c_lo == c_lo && k.c_hi == c_hi && k.r_lo == r_lo &&
                    k.r_hi == r_hi;
  if (same) {
    for (int br = 0; br < k.blocks_r; ++br) {
      for (int bc = 0; bc < k.blocks_c; ++bc) {
        const ViewBlockBounds& b = k.box[static_cast<size_t>(br) * k.blocks_c + bc];
        if (b.max_x < d.min_x || b.min_x > d.max_x || b.max_y < d.min_y || b.min_y > d.max_y) continue;
        measure_block(&k, bc, br, &k.extent_x, &k.extent_y);
      }
    }
    return;
  }
  k.serial = view_projection_serial;
  k.xy = work_layers.screen_xy;
  k.nx = work_grid.nx, k.ny = work_grid.ny, k.step = o.display_step, k.case_ = view_state.draw_order_case;
  k.c_lo = c_lo, k.c_hi = c_hi, k.r_lo = r_lo, k.r_hi = r_hi;
  k.blocks_c = (c_hi - c_lo) / ViewCellBlocks::kBlock + 1;
  k.blocks_r = (r_hi - r_lo) / ViewCellBlocks::kBlock + 1;
  k.box.assign(static_cast<size_t>(k.blocks_c) * k.blocks_r,
               ViewBlockBounds{VIEW_SCREEN_LIMIT, VIEW_SCREEN_LIMIT, -VIEW_SCREEN_LIMIT, -VIEW_SCREEN_LIMIT});
  // Lines of blocks are measured on the render threads, each with its own
  // extents, merged afterwards (maxima: the same for any split).
  const int tasks = std::min(k.blocks_r, 4 * view_render_threads());
  std::vector<int> ex(static_cast<size_t>(tasks), 0), ey(static_cast<size_t>(tasks), 0);
  view_parallel_for(tasks, [&](int t) {
    const int br0 = static_cast<int>(static_cast<int64_t>(k.blocks_r) * t / tasks);
    const int br1 = static_cast<int>(static_cast<int64_t>(k.blocks_r) * (t + 1) / tasks);
    for (int br = br0; br < br1; ++br)
      for (int bc = 0; bc < k.blocks_c; ++bc) measure_block(&k, bc, br, &ex[t], &ey[t]);
  });
  k.extent_x = k.extent_y = 0;
  for (int t = 0; t < tasks; ++t) k.extent_x = std::max(k.extent_x, ex[t]), k.extent_y = std::max(k.extent_y, ey[t]);
}
