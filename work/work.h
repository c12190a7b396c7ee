// The work model: the node grid (WorkGrid), its per-node layers (WorkLayers),
// the attribute byte (CellAttr), the one-level undo copy
// and the grid-wide operations on them. The cutting kernels live in
// work/cut.h, the current tool in work/current_tool.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/settings.h"  // the pitch settings
#include "platform/shm.h"
#include "work/cut.h"  // the cutting pool and the per-step records

// ---- WorkState and CellAttr ---------------------------------------------------

enum WorkState {
  WORK_NONE = 0,     // no work
  WORK_BLOCK = 1,    // a new, untouched block: every height equals top_z
  WORK_CHANGED = 2,  // loaded, cut or edited (also a new block while the layers are shared)
};

// Bits of the per-node attribute byte.
enum CellAttr : uint8_t {
  CELL_PENKI = 0x01,         // paint mark
  CELL_PEN = 0x0E,           // pen number 0..7 of the cutting tool, stored as pen * 2
  CELL_UP_CUT = 0x10,
  CELL_DOWN_CUT = 0x20,
  CELL_VERTICAL_CUT = 0x30,
  CELL_DIRECTION = 0x30,     // mask of the three cut kinds
  CELL_SPARE_40 = 0x40,      // cleared by a per-step cut
  CELL_SPARE_80 = 0x80,      // kept by a per-step cut
};

// ---- WorkGrid ------------------------------------------------------------------

// Node (col, row) sits at model XY (origin_x + coord[col], origin_y + coord[row]);
// its index in every per-node layer is row * nx + col. Node counts are 64-bit.
struct WorkGrid {
  int32_t nx = 0;            // nodes along X (columns)
  int32_t ny = 0;            // nodes along Y (rows)
  int32_t last_col = -1;     // nx - 1
  int32_t last_row = -1;     // ny - 1
  int64_t cell_count = 0;    // nx * ny
  double pitch = 0;          // node spacing (mm); 0 until the command line or the settings set it
  double cell_area = 0;      // pitch * pitch
  double* coord = nullptr;   // coord[i] = i * pitch, i = 0 .. max(nx, ny) - 1
  double origin_x = 0, origin_y = 0;  // model XY of node (0, 0)
  double max_x = 0, max_y = 0;        // model XY of the last node
  double bottom_z = 0;       // no height goes below it through work_clamp_to_bottom
  double min_z = 0;          // lowest height of the work
  double top_z = 0;          // height of a new block; a step whose tip is above it cuts nothing
  double box_min[3] = {};    // work definition box, minimum corner X, Y, Z (mm)
  double box_max[3] = {};    // maximum corner X, Y, Z (mm)
  int32_t state = WORK_NONE; // WorkState
  int32_t penki_state = 0;   // 0 no paint mark, 1 every node painted, 2 some nodes painted
  double volume_change = 0;  // mm^3, negative = removed
  int64_t watched_node = 1;  // index of the watched node; cell_count + 1 means none
  int32_t watch_at_height = 0;  // the watch fires only while the node is still at watched_height
  float watched_height = 0;
};
extern WorkGrid work_grid;

// ---- WorkLayers ----------------------------------------------------------------

// A screen point of the view's wall outlines and drawing buffers.
struct WorkPoint {
  int32_t x = 0, y = 0;
};

constexpr size_t WORK_SHARE_NAME_SIZE = 36;  // SHARE NAME holds at most 35 bytes
// The height of a reference-model node (WorkLayers::model) with no model over it.
constexpr float WORK_MODEL_EMPTY = -100000.0f;

struct WorkLayers {
  float* z = nullptr;              // current heights: z_main or z_backup
  float* z_main = nullptr;         // first height buffer (the shared one when shared)
  float* z_backup = nullptr;       // second height buffer (keep_backup only)
  uint8_t* attr = nullptr;         // current attribute bytes, always the partner of z
  uint8_t* attr_main = nullptr;
  uint8_t* attr_backup = nullptr;
  int32_t* line = nullptr;         // NC line that last cut each node (keep_lines only); 0 never cut
  float* model = nullptr;          // reference-model heights; -100000 marks an empty node
  float* merge = nullptr;          // merge grid of one merge command
  int keep_backup = 1;             // the second buffer pair exists (DATA_LEVEL 1 or 2)
  int keep_lines = 1;              // the line layer exists (DATA_LEVEL 1 or 3)
  int shared = 0;                  // SHARE MODE YES: the main pair and the line layer are shared
  std::string share_name = "MILVEXDMF";  // SHARE NAME, at most 35 bytes
  PlatShm mapping_z, mapping_attr, mapping_line;  // the shared objects while shared
  int32_t capacity_nx = 0, capacity_ny = 0;  // largest nx and ny the per-column and per-row buffers hold
  int64_t capacity_cells = 0;      // nodes the per-node buffers hold
  int64_t model_cells = 0;         // node count of the allocated reference-model grid
  int allocated = 0;               // the buffers hold an allocation
  int node_buffers_zeroed = 0;     // the last work_alloc_grids gave new private node buffers (all zero
                                   // bytes) and no work has been set up in them since

  // Buffers kept here for their owners, with the same life as the layers.
  int32_t* screen_xy = nullptr;    // two 32-bit screen coordinates per node (row * nx + col): the
                                   // view's grid projection, updated by the kernels where they cut
  WorkPoint* col_wall = nullptr;   // nx + 2 points
  WorkPoint* row_wall = nullptr;   // ny + 2 points
  WorkPoint* points = nullptr;     // max(nx, ny, 300) + 3 points for drawing
  int32_t point_capacity = 0;      // entries of points
  int32_t* row_buffer = nullptr;   // nx int32 for the model-file reader and writer
};
extern WorkLayers work_layers;

// ---- WorkPlacementState -----------------------------------------------------------

// Where the work sits in the machine: the effective work offset, so that
// machine = work coordinate + work_offset (mm). The interpreter sets it from
// the active work offset (G54.., G52, G92 and the like); the cutting, the
// height queries, the hand tools and the undo copy read it as part of the
// work's placement. (The placement of a new work that the settings give,
// INITIAL SIZE2, is the settings' WorkPlacement, config/settings.h.)
struct WorkPlacementState {
  double work_offset[3] = {};
};
extern WorkPlacementState work_placement;

// ---- WorkBackup ------------------------------------------------------------------

// Descriptors of the undo copy; its heights and attribute bytes are the
// non-current buffer pair of WorkLayers.
struct WorkBackup {
  int32_t penki_state = 0;
  double max_x = 0, max_y = 0, top_z = 0;
  double control_point[3] = {};
  double origin_x = 0, origin_y = 0, bottom_z = 0;
  int32_t state = WORK_NONE;
  int32_t nx = 0;
  double work_offset[3] = {};
  int32_t ny = 0;
  double pitch = 0;
};
extern WorkBackup work_backup;

// ---- Hooks the view fills in -------------------------------------------------------

// The grid-wide operations call back into the view for what belongs to it. Each
// pointer may be null (nothing happens then).
struct WorkViewHooks {
  // Centres the view on the new work; eye distance as computed by work_init_new_grid.
  void (*centre_on_work)(double eye_distance) = nullptr;
  // Sets the lower and upper discoloration levels unless the settings fix them.
  void (*set_discoloration)(double lower, double upper) = nullptr;
  // After an undo that changed nx or ny: recompute the display step and shift
  // the rotation centre by the change of the grid origin.
  void (*grid_size_changed)(double shift_x, double shift_y) = nullptr;
};
extern WorkViewHooks work_view_hooks;

// ---- Worker pools --------------------------------------------------------------------

// One band of rows of a grid offset (work/grid_offset.cpp): rows first_row ..
// end_row - 1, on its own offset thread or inline on the calling thread.
struct OffsetBand {
  int32_t first_row = 0;
  int32_t end_row = 0;      // exclusive
  int32_t is_thread = 0;    // 1: runs on an offset thread
  int32_t rows_done = 0;    // rows finished from first_row on (read after the band has ended)
  int64_t nodes_done = 0;   // nodes finished; the polling thread adds them to the progress (atomic access)
  int32_t finished = 0;     // 1 once the band has returned (atomic access)
};

// The grid offset job (offset dialog, OFFSET VALUE, threadno). The inputs keep
// their values between commands; the tables live for one work_offset_grid call.
struct OffsetJob {
  int kind = 0;          // 1 along the normal, 2 straight up or down, 3 horizontal
  float amount = 5.0f;   // mm, negative inward
  int threads = 0;       // offset threads; 0 inline
  int32_t cells = 0;     // trunc(abs(amount) / pitch), capped by the grid's extent
  int32_t kernel_cols = 0;               // columns of the kernel table (column distances 0 .. kernel_cols - 1)
  std::vector<int32_t> half_width;       // per row distance m: reach in columns (its negation is the left reach)
  std::vector<float> kernel;             // [m * kernel_cols + n]: lift (amount < 0: drop) at row distance m, column distance n
  const float* source = nullptr;         // heights read (never written during the offset)
  float* destination = nullptr;          // heights written, each band its own rows
  std::vector<OffsetBand> band;
  int32_t cancel = 0;    // set by the polling thread on Esc; bands stop before their next row (atomic access)
  int32_t run_kind = 0;  // kind in force for the running call
  float run_amount = 0;  // amount in force for the running call
};
extern OffsetJob offset_job;

// ---- Storage (grid allocation and release) -------------------------------------------

// Allocates every per-node and per-row buffer for work_grid.nx, ny; capacities
// only grow. With fill_coords, coord[i] = i * pitch. Returns 1, or 0 after
// releasing everything (the caller shows "Memory over! Try again!", caption
// "Work Size").
int work_alloc_grids(int fill_coords);
// Releases the buffers that are too small for the new nx, ny.
void work_free_undersized_grids();
// Releases every buffer (unmapping shared ones); state NONE, allocated 0.
void work_free_grids();
// Reference-model grid of cell_count floats; 1 on success, 0 when memory is short.
int work_alloc_model_grid();
void work_free_model_grid();
// Bytes used by the work model (0 without a work).
uint64_t work_estimate_memory();

// Bytes that work_alloc_grids would request for nx by ny nodes with the current
// layer options; 0 when the count does not fit the address space.
uint64_t work_grid_bytes(int64_t nx, int64_t ny);
// The most memory the work's grids may take: half of the memory the process
// may use, the machine's physical memory or its control group's limit when
// that is smaller (the rest stays for the reference and merge grids, the view
// and the system), unlimited when that is unknown. A grid beyond it is refused before
// anything is allocated, by the define, the loads and work_alloc_grids alike.
uint64_t work_grid_memory_limit();
// Tests and tools: a lower limit in bytes; 0 returns to the default.
void work_set_grid_memory_limit(uint64_t bytes);
// True when nx by ny nodes with the current layer options stay within the limit.
bool work_grid_fits_memory(int64_t nx, int64_t ny);
// Whether the pitch leaves at least two cells along the shorter side of a
// work of the given X and Y widths (a side of no width, as a work fitted to a
// program along one line has, is left out: its two nodes lie one pitch
// apart). A larger pitch would stretch the grid's last node far beyond the
// work, and every height and volume taken from it would be another work's.
// False with the message ("Work Size" is its caption) in *refusal.
bool work_pitch_leaves_two_cells(double width_x, double width_y, double pitch, std::string* refusal);
// The shared-object name for a suffix ("_TOP", "_TOPC", "_TOPN") of SHARE NAME.
std::string work_share_object_name(const char* suffix);
// The run-log line of a SHARE NAME that another holds: the work stays private.
std::string work_share_name_in_use_text();

// Test hook: the countdown-th buffer request from now fails (0 = off).
void work_fail_allocation_after(int countdown);

// ---- Grid state, pitch and undo -------------------------------------------------------

// Takes WorkSettings (the settings file) into the work box, layers, pitch
// (only while none is set), worker pool and offset job (work/work_settings.cpp).
void work_apply_settings();
void work_choose_pitch();
void work_init_new_grid();
// A block work over the whole grid just allocated (app_make_block_work):
// heights at the top, no line or attribute marks, the undo pair equal to it
// (work_init_new_grid, the two clears and work_save_backup). In node buffers
// that work_alloc_grids has just given anew, where they come in huge pages,
// only bytes that are not zero are written, so that a block whose top is Z0
// touches none of their pages. (With 4 kB pages the layers are written here
// as before: the cut's workers faulting in the same pages together would
// spend more time in the kernel than one thread filling them.)
void work_init_new_block();
void work_clear_line_layer();
void work_clear_attr_layers();
void work_save_backup();
void work_swap_backup();
void work_thin_grid();
// Thinning by factor a; the flags add the last column or row when a does not
// divide the last index.
void work_thin_grid_by(int a, int add_last_col, int add_last_row);
void work_clamp_to_bottom();
// Sets last_col, last_row, cell_count and cell_area from nx, ny and pitch.
void work_update_derived();

// ---- Reach of the tool (work/cut_reach.cpp) ----------------------------------------

// Box of tool-tip positions in grid coordinates (x, y from the grid's first
// node, z absolute) outside of which no step of the current tool touches a
// node: the grid widened by the tool's widest reach, in z from the deepest
// tip the kernels take up to the top of the work (any z for the scriber).
struct CutReachBox {
  double lo[3] = {}, hi[3] = {};
  int valid = 0;  // 0: no box (no grid, a reach that is not finite): nothing is far
};
// Fills the box for the current tool and grid; 1 when it is valid.
int cut_reach_box(CutReachBox* box);
// Distance of a control point's tool tip (work offset, grid origin and tool
// length applied as the kernels apply them) from the box; 0 inside, and for
// an invalid box or a point that is not finite.
double cut_reach_distance(const CutReachBox& box, const double control_point[3]);
// How many steps after a control point cannot touch a node, when no step of
// the move moves the control point further than step_bound: 0 when none.
int cut_far_steps(const CutReachBox& box, const double control_point[3], double step_bound);
