// The work model file (".DMF"): the system's own binary form of a work.
//
// Layout (little-endian):
//   0   16  name      "MILVEX" and ten blanks (not verified on reading)
//   16  96  placement 12 float64 words w0..w11 (DmfHeader)
//   112 4   nx        int32, nodes along X
//   116 4   ny        int32, nodes along Y
//   120 4   reserved  int32, written 2
//   124 8   pitch     float64 (mm)
//   132 8   pitch2    float64, the same value; readers take this copy
//   140 8   unit      float64: 0 = heights are float32 mm, else int32 multiples of unit mm
//   148 4   layers    int32 DmfLayers: 0 heights, 1 + attribute bytes, 5 + NC lines (>= 2 reads as 5)
//   152 4   kind      int32: 1 one value for every node (an untouched block), 0 the full grid
//   156 ... body      kind 1: one height [one attribute byte] [one int32 line];
//                     kind 0: nx*ny heights row by row (X fastest) [nx*ny bytes] [nx*ny int32]
//   end-12  int32 0, int32 1, bottom Z (int32 in units when unit != 0, else float32)
//
// Placement: the writer puts the 3 x 3 identity into w0..w8 and the origin into
// w9, w10 (w11 = 0). A reader takes the origin from (w9, w10) when w0..w8 are
// exactly the identity, else from (w3, w7) of a 3 x 4 row-major matrix; w11 is
// the origin Z either way.
//
// Reading: file_open_dmf opens the file; file_read_dmf_header (or the tilted
// box reader) checks the whole file before anything is allocated and keeps its
// body in memory; the body readers then fill the work from there, so a file
// that is cut short or damaged never leaves a half-read work behind. The open
// file lives in this module between the calls of one operation.
#pragma once

#include <cstdint>
#include <string>

constexpr int DMF_NAME_SIZE = 16;
constexpr const char* DMF_NAME = "MILVEX          ";  // 16 bytes
constexpr int64_t DMF_HEADER_BYTES = 156;   // up to and including the kind word
constexpr int64_t DMF_TRAILER_BYTES = 12;   // 0, 1 and the bottom Z
constexpr int64_t DMF_MAX_CELLS = 0x7FFFFFFF;  // node counts of a work fit an int32
constexpr float DMF_DEFAULT_UNIT = 0.001f;  // integer heights are multiples of this (mm)
// The largest X or Y (mm, either sign) that a node of a loaded work may have:
// far beyond any machine, and small enough that the moves, views and exports
// made from the work stay finite numbers.
constexpr double DMF_MAX_COORD = 1e6;

// Bytes per node of the layers after the heights.
enum DmfLayers { DMF_LAYERS_HEIGHTS = 0, DMF_LAYERS_ATTR = 1, DMF_LAYERS_LINES = 5 };
enum DmfKind { DMF_KIND_GRID = 0, DMF_KIND_BLOCK = 1 };

// The fixed part of the file after the name.
struct DmfHeader {
  double placement[12] = {};
  int32_t nx = 0, ny = 0, reserved = 0;
  double pitch = 0, pitch2 = 0, unit = 0;
  int32_t layer_count = 0;
  int32_t kind = 0;
};

// ---- Writing ----------------------------------------------------------------

// Results of file_save_dmf.
enum DmfSaveResult {
  DMF_SAVED = 1,
  DMF_WRITE_FAILED = 0,      // could not be created or written (disk full, ...)
  DMF_READ_ONLY = -2,        // the file or its folder may not be written
  DMF_NO_RESOURCES = -9,     // the system had no resources for the write (the save streams, so no image is built)
};

// Writes the current work to path: the layers by ModelFileSettings.save_level
// (1 heights, 2 with attribute bytes, 3 with NC lines; 3 writes attribute
// bytes only when the work keeps no line layer), heights as integers of 0.001
// mm when integer_values is set. The file is written beside the path under a
// temporary name and renamed over it only when complete, so a failed save
// leaves an earlier file as it was. A work in state NONE is not saved (0).
int file_save_dmf(const std::string& path);

// The integer form of a height: z / unit rounded half away from zero, held to
// the int32 range (NaN gives 0).
int32_t file_dmf_int_height(double z, double unit);

// ---- Reading ------------------------------------------------------------------

// Opens the file for reading as the current model file (an open one is closed
// first). 1, or 0 when it cannot be opened.
int file_open_dmf(const std::string& path);
// Closes the current model file and drops what was read of it.
void file_close_dmf();

// Reads and checks the whole open file: nx, ny >= 2, nx * ny within
// DMF_MAX_CELLS, a finite pitch above 0, a finite unit of 0 or more, a known
// kind, finite placement words, the first and the last node within
// DMF_MAX_COORD in X and Y, finite heights and bottom, and a length of
// exactly what the header promises. On success gives the origin (X, Y by the
// placement rule, Z = w11), nx and ny and returns 1; 0 when the file is
// damaged ("Data Destroyed!"), nothing else changed.
int file_read_dmf_header(double origin[3], int32_t* nx, int32_t* ny);

// After file_read_dmf_header and work_alloc_grids for its nx by ny: fills the
// work from the file (pitch, coordinates, cell area, the current tool for the
// pitch, state, heights, attribute bytes, lines as kept, bottom, box). 1, or 0
// when no checked file is open or the grid does not match it.
int file_read_dmf_into_work();

// After file_read_dmf_header: the pitch and the heights (converted) into a
// caller's grid of nx by ny floats; layers and trailer are not used. 1, or 0
// when no checked file is open or nx, ny are not the file's.
int file_read_dmf_heights(int32_t nx, int32_t ny, double* pitch, float* grid);

// The tilted load, first pass (the file open, tilt_settings filled): checks the
// file as file_read_dmf_header does, then sets the work's pitch, cell area,
// origin, bottom and min Z, box, nx, ny and last node from the box of the
// tilted work, and re-selects the current tool for the pitch. 1, or 0 for a
// damaged file (nothing changed).
int file_read_dmf_tilted_box();
// Second pass, after work_alloc_grids for the new nx, ny: resamples the tilted
// source heights onto the grid from above. 1, or 0 when the first pass did not
// run on this file.
int file_resample_tilted_dmf();

// Results of file_compare_dmf_with_work.
enum DmfCompareResult {
  DMF_SAME_GRID = 0,
  DMF_CANNOT_OPEN = 1,      // also a file too short or damaged to hold a grid
  DMF_ORIGIN_DIFFERS = 2,   // by more than 0.001 mm in X or Y
  DMF_SIZE_DIFFERS = 3,
  DMF_PITCH_DIFFERS = 4,    // exact comparison
};
// Whether the file has the same grid as the current work.
int file_compare_dmf_with_work(const std::string& path);

// ---- Loading a work -------------------------------------------------------------

enum DmfLoadResult {
  DMF_LOADED = 1,
  DMF_LOAD_CANNOT_OPEN = 0,
  DMF_LOAD_DESTROYED = -1,  // damaged file: "Data Destroyed!" / "Data error"; the work is untouched
  DMF_LOAD_MEMORY = -2,     // "Memory over! Try again!" / "Work Size"
};

// Loads a model file as the work, plain or (tilted set) turned by
// tilt_settings: opens, checks, sizes and allocates the grids, reads or
// resamples the body, closes and initialises the grid (a tilted load with
// cleared line and attribute layers); edit_pitch takes the pitch and the move
// step follows it when automatic. A damaged file, or one too large for the
// memory of the machine, leaves the current work as it was. The caller then
// places the control point, takes the undo copy and fits and redraws the view.
int file_load_dmf_work(const std::string& path, int tilted);

// The message box text and caption of a load or save result (empty for success).
void file_dmf_load_message(int result, std::string* text, std::string* caption);
void file_dmf_save_message(int result, std::string* text, std::string* caption);
