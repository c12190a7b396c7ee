// Shared pieces of the STL and VRML writers: formatted output into the
// temporary file of a save, node coordinates and the VRML header.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "work/work.h"

// printf-style text (C locale) appended to the file.
void file_out_format(PlatAtomicFile* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// prefix, the three numbers as "%f %f %f" writes them, suffix: the bulk lines
// of the writers without a printf call per line.
void file_out_xyz(PlatAtomicFile* f, const char* prefix, double x, double y, double z, const char* suffix);
// prefix, one number as "%f", suffix.
void file_out_fixed(PlatAtomicFile* f, const char* prefix, double v, const char* suffix);

// Model X and Y of a node column or row.
inline double file_node_x(int32_t col) { return work_grid.origin_x + col * work_grid.pitch; }
inline double file_node_y(int32_t row) { return work_grid.origin_y + row * work_grid.pitch; }
inline float file_node_z(int32_t col, int32_t row) {
  return work_layers.z[static_cast<int64_t>(row) * work_grid.nx + col];
}

// True when a work with at least 2 x 2 nodes exists to be written.
bool file_work_exportable();

// The VRML lines up to and including the material's closing braces.
void file_write_vrml_appearance(PlatAtomicFile* f);

// The VRML face-set parts of the mesh writer.
void file_write_vrml_face_header(PlatAtomicFile* f);
void file_write_vrml_quad(PlatAtomicFile* f, int32_t j, int32_t r0, int32_t k, int32_t r1);
void file_write_vrml_walls_and_end(PlatAtomicFile* f);
