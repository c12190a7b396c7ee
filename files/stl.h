// STL surface meshes in and out, and the VRML 2.0 writers.
//
// Reading: the kind of a file is detected (text, binary little-endian, binary
// big-endian); a work load reads the file once for its extents, defines the
// grid from them and reads it again, rasterising every facet onto the grid
// from above (each node takes the highest facet over it). Facets are handled
// one at a time as they are read; no mesh is held in memory. A tilted load
// turns every vertex and normal about TiltSettings on the way in.
//
// Writing: the work as a closed mesh (flat areas and ruled strips merged into
// larger quads, four side walls, the bottom) in STL or as a VRML face set, or
// as a VRML elevation grid. Every writer goes through a temporary file that
// replaces the target only when the whole file was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/model_source.h"
#include "files/tilt.h"  // the tilted load
#include "platform/files.h"
#include "platform/handles.h"

// ---- Reading ------------------------------------------------------------------

// 0 (not recognised or not readable), MODEL_SOURCE_STL_TEXT, _BINARY_LE or _BINARY_BE.
int file_detect_stl_kind(const std::string& path);

// Reverses the byte order of n 32-bit words in place.
void file_swap_words(void* words, size_t n);

// Result codes of the STL loads. The caller shows the message (file_stl_load_message).
enum FileStlResult {
  FILE_STL_OK = 1,
  FILE_STL_DATA_ERROR = 0,  // not an STL file, unreadable, truncated, or without a single usable facet
  FILE_STL_MEMORY = -1,     // the grid for these extents cannot be allocated
  FILE_STL_PITCH = -2,      // the pitch leaves fewer than two cells along the shorter side
};

// The message of a failed load: "Data Destroyed!" / "Data error", or
// "Memory over! Try again!" / "Work Size", or the pitch's refusal / "Work Size".
void file_stl_load_message(int result, std::string* text, std::string* caption);

// Extents pass: reads every facet (tilted when tilt_settings.active), chooses
// the pitch for the extents, re-selects the current tool for it and defines
// work_grid for the mesh (nodes, origin, bottom and top Z, definition box).
// On failure work_grid, the pitch settings and the current tool are unchanged.
int file_define_work_from_stl(PlatWindow owner, int kind, const std::string& path);

// Rasterises the mesh onto a float grid of the work's size (work_grid's nx, ny,
// origin and pitch), after filling every node with fill. 1, or 0 when the file
// cannot be opened (the grid then holds the fill value).
int file_project_stl(PlatWindow owner, int kind, const std::string& path, float* grid, float fill);

// Into the work heights with the bottom Z as fill; the work becomes CHANGED
// and its min Z the bottom Z. Progress "Calculating Z-Value".
int file_load_stl_into_work(PlatWindow owner, int kind, const std::string& path);

// Into the reference grid (fill -100000, "no model here") or, while
// basic_model.merging, into the merge grid with the bottom Z as fill.
// 0 when the file cannot be opened or holds no usable facet (the grid then
// holds only the fill value).
int file_load_stl_into_model(PlatWindow owner, float* grid, int kind, const std::string& path);

// The STL branch of a work load: detects the kind (MODEL_SOURCE_STL_TEXT asks
// for detection, MODEL_SOURCE_DME reads little-endian binary without it),
// defines the work, allocates the grids with coordinate filling, rasterises the
// facets, initialises the new grid and clears the line and attribute layers.
// A data error leaves the current work as it was; a memory failure leaves no
// work (the allocation released everything). The caller goes on with the
// control point, the undo copy, the hole filter and the view.
int file_load_stl_work(PlatWindow owner, int source_kind, const std::string& path);

// The work side of the end of an STL work load, in the load's order: the
// control point by DefineSettings.new_control_point_d (box top, current point
// raised to the top, or specified_point_d) unless the command line gave one
// (that flag is cleared), penki state 0, the undo copy, the hole filter when
// STL FILTER is on, and the reset of the effective work offset. A reversed
// load turns the work over before this; the caller then empties the point
// list and fits, projects and redraws the view.
void file_finish_stl_work_load();

// Fills single-node pits (one node at the bottom between two nodes above it)
// along every row, then along every column, with the mean of the two.
void file_fill_single_node_holes();

// The wire-frame check: every facet as the closed outline A, B, C, A at
// (x - origin X, y - origin Y, z). The view projects and draws the outlines
// (red pen) through these hooks; with draw_facet null nothing is drawn.
struct StlWireframeHooks {
  void (*begin)() = nullptr;
  void (*draw_facet)(const double outline[4][3]) = nullptr;
  void (*end)() = nullptr;
};
extern StlWireframeHooks stl_wireframe_hooks;
// 1, or 0 when the file cannot be opened.
int file_draw_stl_wireframe(int kind, const std::string& path);

// Point in triangle, in XY: 0 outside, 1 at a vertex (within 0.01), 2 on an
// edge, 3 inside. Only X and Y of the vertices and the point are read.
int file_point_in_triangle(const double triangle[3][3], const double point[3]);

// 1 when two of the three vertices are exactly equal.
int file_is_degenerate_triangle_f(const float v[3][3]);
int file_is_degenerate_triangle_d(const double v[3][3]);

// ---- Writing ------------------------------------------------------------------

// Format of a work save.
enum WorkSaveKind {
  WORK_SAVE_NONE = 0,
  WORK_SAVE_DMF = 1,              // the model file
  WORK_SAVE_STL_TEXT = 2,         // ".STL"
  WORK_SAVE_STL_BINARY_LE = 3,    // ".STL,b"
  WORK_SAVE_STL_BINARY_BE = 4,    // ".STL,b2"
  WORK_SAVE_VRML_FACES = 5,       // ".WRL": VRML 2.0 IndexedFaceSet
  WORK_SAVE_VRML_GRID = 6,        // ".WRL,z": VRML 2.0 ElevationGrid
  WORK_SAVE_PLUGIN1 = 7,          // work-save plug-in slots 1, 2, 3
  WORK_SAVE_PLUGIN2 = 8,
  WORK_SAVE_PLUGIN3 = 9,
};

// Writes the work as a mesh (kinds 2 to 5) to path. Returns a PlatWriteResult:
// 1 written; 0 (kind out of range, no work, or a failed write) or -1 (disk
// full) with any previous file at path unchanged.
int file_export_work_mesh(int kind, const std::string& path);

// Writes the work as a VRML elevation grid (kind 6); results as above.
int file_export_work_elevation_grid(const std::string& path);

// One quad P0..P3 (x, y, z each) as the two facets (P0, P1, P2) and (P3, P2, P1);
// a facet whose normal has zero length is left out. The counter grows by one
// per binary facet written.
void file_write_stl_quad(int kind, PlatAtomicFile* file, const float v[12], uint32_t* facet_count);
