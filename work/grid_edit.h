// Whole-grid operations of the work commands: the offset engine with its
// offset threads (work/grid_offset.cpp) and the edits that shift, clip, crop,
// rotate, mirror, move and turn over the grid (work/grid_edit.cpp).
//
// Every command takes the undo copy (work_save_backup) before it calls one of
// these. Where an operation reads a source, that source is the undo copy (the
// non-current buffer pair) when the backup pair exists, else a temporary copy
// of the current layers or the current layers in place, as noted.
//
// Empty nodes: a height of WORK_EMPTY_HEIGHT or below marks a node without
// material (reference models from STL). The offsets, shifts, moves and the
// turn-over leave such nodes unchanged; as neighbours of an offset they take
// part like any other node.
#pragma once

#include "config/startup_options.h"

#include <cstdint>
#include <vector>

#include "work/work.h"

constexpr float WORK_EMPTY_HEIGHT = -100000.0f;

// ---- Parameter records ---------------------------------------------------------------

// Command code of the offset command: 10 * direction + scope. Direction 0 along
// the normal, 1 straight up or down, 2 horizontal; scope 1 all nodes, 2 painted
// nodes only, 3 seeded by the painted nodes and applied within reach.
enum OffsetMode {
  OFFSET_N_ALL = 1,
  OFFSET_N_PAINTED = 2,
  OFFSET_N_FROM_PAINTED = 3,
  OFFSET_Z_ALL = 11,
  OFFSET_Z_PAINTED = 12,
  OFFSET_H_ALL = 21,
  OFFSET_H_PAINTED = 22,
  OFFSET_H_FROM_PAINTED = 23,
};

// OffsetJob.kind
enum { OFFSET_KIND_NORMAL = 1, OFFSET_KIND_Z = 2, OFFSET_KIND_HORIZONTAL = 3 };

// Rotation or mirror about the XY coordinate origin.
enum RotateMirrorMode {
  ROTATE_NONE = 0,
  ROTATE_90 = 1,   // (x, y) -> (-y, x)
  ROTATE_180 = 2,
  ROTATE_270 = 3,  // (x, y) -> (y, -x)
  MIRROR_X = 4,    // x -> -x
  MIRROR_Y = 5,    // y -> -y
};
extern int32_t rotate_mirror_mode;  // RotateMirrorMode of the next work_rotate_mirror

// The XYZ-cut dialog writes it; the XYZ cut and the crop read it.
struct XyzCutSettings {
  float z_max = 0;                    // upper level, the cut level (mm)
  float z_min = 0;                    // lower level, the minimum Z (mm)
  int32_t cut_part_to_bottom = 0;     // the part at or above z_max drops to bottom_z
  int32_t bottom_part_to_minimum = 0; // nodes lying at bottom_z follow to z_min
  double x_max = 0, y_max = 0, x_min = 0, y_min = 0;  // crop limits (mm)
  int32_t x_max_on = 0, y_max_on = 0, x_min_on = 0, y_min_on = 0;  // limit enabled
};
extern XyzCutSettings xyz_cut_settings;

// The move and reversed-load parameters (MoveWorkOptions, PressLoadOptions)
// come from the command line and its dialogs: app/startup_options.h.

// ---- Offset engine (work/grid_offset.cpp) -----------------------------------------------

// Offsets the heights of source into destination (both cell_count floats of
// the current grid; they must not overlap) by amount with OffsetJob.kind:
// along the normal with a ball kernel (kind 1), otherwise with a flat kernel.
// OffsetJob.threads > 0 spreads the rows over that many offset threads (never
// more than the rows) while the caller polls every 100 ms, updates the
// progress, pumps messages and cancels on Esc. Returns 1 when every row was
// done, 0 when Esc ended it early (the rows done keep their new heights, the
// others are left as they were) or when nothing could be done (no grid, no
// pitch, an amount that is not a number, or memory short for the tables).
int work_offset_grid(float* destination, const float* source, float amount);
// One band of rows; the routine of an offset thread, or called inline.
void work_offset_rows(OffsetBand* band);
// Scope "all nodes" of kinds 1 and 3: the current heights from the undo copy;
// attribute bytes and line numbers of the offset rows become 0; top_z becomes
// the highest height and, for an inward offset, min_z and bottom_z fall to the
// lowest. Returns as work_offset_grid.
int work_offset_all(float amount);
// Offsets cell_count heights in place along the normal (the reference
// comparison). Returns as work_offset_grid.
int work_offset_buffer(float* buffer, float amount);
// Scopes 2 and 3 with OffsetJob's kind and amount (inline, Esc ends them).
// Each painted node of the undo copy is a seed whose kernel raises (amount > 0)
// or lowers the nodes within abs(amount); work_offset_painted changes only
// nodes that are painted themselves. Returns 1, or 0 when Esc ended it early.
int work_offset_painted();
int work_offset_from_painted();
// Direction Z: every node (or every painted node) = source + amount.
void work_shift_z();
void work_shift_painted_z();
// Runs the operation of an OffsetMode code with OffsetJob.amount, setting
// OffsetJob.kind from the code. Returns 0 for a code that is not listed.
int work_offset_by_mode(int32_t code);
// OffsetJob.kind of a code (0 when the code is not listed).
int work_offset_mode_kind(int32_t code);

// ---- Grid edits (work/grid_edit.cpp) ---------------------------------------------------

// XYZ cut of the current heights in place by xyz_cut_settings.
void work_clip_heights();
// Crops the grid to the nodes of an XY rectangle (snapped to the nodes and
// limited to the grid, at least 2 nodes a side where the grid has them), then
// applies the XYZ cut unless it would change nothing.
void work_crop(double x_min, double y_min, double x_max, double y_max);
// Rotates or mirrors the grid by rotate_mirror_mode. The 90 and 270 degree
// turns exchange nx and ny here (with last_col, last_row, max XY and box_max
// XY), and grow the per-column and per-row buffers when the new shape needs
// them. Returns 1; 0 when the mode is not listed (nothing changes) or when
// the buffers could not grow (work_alloc_grids has then released the work:
// the caller shows "Memory over! Try again!" / "Work Size").
int work_rotate_mirror();
// Moves the work by move_work_options.
void work_translate();
// Turns the work upside down, mirrored in X (1), Y (2) or both (3), keeping
// the attribute bits that press_load_options asks for. Done in place: the
// undo copy stays as it was. Returns 0 for another direction.
int work_turn_over(int32_t direction);

// ---- Shared by the two files and by tests ---------------------------------------------

// The source of an operation: the undo copy's heights and attribute bytes, or
// private copies of the current ones when there is no backup pair.
struct WorkEditSource {
  const float* z = nullptr;
  const uint8_t* attr = nullptr;
  std::vector<float> z_copy;
  std::vector<uint8_t> attr_copy;
};
// Fills src for the current grid; 0 when a needed copy cannot be made.
int work_edit_source(WorkEditSource* src, int with_attr);
// True when the backup pair exists (the undo copy can serve as source).
bool work_has_backup_pair();
// The non-current height buffer, or null without a backup pair.
float* work_undo_heights();
uint8_t* work_undo_attr();

// Test hooks: called before each row of a band (from the band's thread); the
// countdown-th offset thread start from now fails (0 = off), so that band runs
// inline on the calling thread instead.
extern void (*work_offset_row_hook)(const OffsetBand* band, int32_t row);
void work_offset_fail_thread_start_after(int countdown);
