// The reference shape ("Basic Model") and the merge model: height grids on the
// work's own grid (one float per node, FILE_MODEL_EMPTY where no model lies
// over the node), loaded from a model file and resampled when its grid
// differs; the comparison of the work with the reference (difference paint,
// spreading, measuring) and the merge of a model into the work. UI thread.
// The view draws the difference strokes (view_draw_model_difference).
#pragma once

#include <cstdint>
#include <string>

#include "files/model_source.h"
#include "platform/handles.h"
#include "platform/raster.h"
#include "work/work.h"

// A node without a model holds the model grid's own mark (work/work.h).
constexpr float FILE_MODEL_EMPTY = WORK_MODEL_EMPTY;

struct BasicModel {
  int source_kind = MODEL_SOURCE_NONE;  // ModelSourceKind of the last model loaded
  int selecting = 0;           // 1 while the file dialog picks a reference shape
  int merging = 0;             // 1 while the merge command loads: the loader fills a new merge grid
};
extern BasicModel basic_model;

// The work-load plug-ins as model sources, provided by the shell (the plug-in
// host fills the table when it loads the modules; empty = no plug-in reads).
struct BasicModelPluginHooks {
  // Slot 0..2 of the first work-load plug-in whose suffix list holds the
  // path's extension; -1 when none.
  int (*slot_for)(const std::string& path) = nullptr;
  // PARAMETER and GETWORKSIZE of the slot: the model's maximum and minimum
  // corner and its pitch (0 = the work's). 0 when the module declined.
  int (*work_size)(int slot, const std::string& path, double max[3], double min[3], double* pitch) = nullptr;
  // LOADWORK of the slot into a grid of nx * ny nodes at the pitch (attr
  // and lines hold nx * ny entries each).
  void (*load)(int slot, const std::string& path, double pitch, int nx, int ny, float* heights, uint8_t* attr,
               int* lines) = nullptr;
};
extern BasicModelPluginHooks basic_model_plugin_hooks;

// Loads the model at path into the reference grid (work_layers.model), or in
// merge mode into a new merge grid (work_layers.merge). *out_grid receives the
// grid filled (may be null). 1 loaded, 0 failed (the message was shown).
int file_load_basic_model(PlatWindow window, const std::string& path, float** out_grid);

// Resamples a source height grid onto a target grid of the given origin and
// pitch by the two triangles of each source cell; target nodes outside the
// source extents get FILE_MODEL_EMPTY.
void file_resample_height_grid(int src_nx, int src_ny, const double src_origin[2], double src_pitch,
                               const float* src, int dst_nx, int dst_ny, const double dst_origin[2],
                               double dst_pitch, float* dst);

// Lowers (direction <= 0) or raises (> 0) the work to the merge grid.
void file_merge_model_into_work(int direction);

// Marks the nodes where the work deviates from the reference beyond the margin
// (DifferenceSettings); `mask` (nx * ny ints) receives 1 at the marked nodes.
int file_paint_model_difference(int* mask);
void file_mark_difference_node(uint8_t* attr);
void file_unmark_difference_node(uint8_t* attr);
// Spreads a pen (99: the paint mark) from the nodes holding it, respectively
// from the nodes of a mask, to every node within the 3-D radius.
void file_spread_pen_by_radius(int pen, double radius);
void file_spread_mask_by_radius(int pen, double radius, const int* mask);

// Results of the measuring functions.
enum ModelMeasureResult {
  MODEL_MEASURED = 0,
  MODEL_MEASURE_NO_NODE = 1,        // also: the model file cannot be opened
  MODEL_MEASURE_NO_MODEL = 2,       // also: the file's origin differs
  MODEL_MEASURE_SIZE_DIFFERS = 3,
  MODEL_MEASURE_PITCH_DIFFERS = 4,
};
// The deviation of the work from the reference at node (col, row), the node
// the user picked: the signed vertical difference, the signed distance to the
// nearest model or work point within reach, the model point and that point.
int file_measure_model_at_node(int col, int row, float* difference, float* distance, double model_point[3],
                               double nearest[3]);
// The same measure without a reference grid in memory, against the reference
// model file (AppState.reference_path) when it has the work's grid; its grid
// check's result (1 cannot open, 2 origin, 3 size, 4 pitch differs) otherwise.
int file_measure_model_at_node_dmf(int col, int row, float* difference, float* distance, double model_point[3],
                                   double nearest[3]);
// Releases the merge grid of a merge.
void file_free_merge_grid();
