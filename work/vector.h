// Small numeric helpers shared by several subsystems: 3-D vectors on doubles,
// rounding of lengths to integers for NC output, and the volume integral of a
// height-grid change.
#pragma once

#include <cstdint>
#include <cstring>

// One block move rather than three element copies: the interpreter copies
// points at every step, and an element copy costs an address check for each
// element under the sanitizers (memmove: to may be from itself).
inline void cut_copy_vec3(double to[3], const double from[3]) { std::memmove(to, from, 3 * sizeof(double)); }
void cut_add_vec3(const double a[3], const double b[3], double out[3]);
void cut_sub_vec3(const double a[3], const double b[3], double out[3]);
void cut_cross_vec3(const double a[3], const double b[3], double out[3]);
double cut_dot_vec3(const double a[3], const double b[3]);
double cut_measure_vec3(const double a[3]);
double cut_measure_distance(const double a[3], const double b[3]);

// Rounds half away from zero: 2.5 -> 3, -2.5 -> -3, 0.49 -> 0. Values beyond the
// int64 range saturate at its ends; NaN gives 0 (never undefined behaviour).
int64_t cut_round_half_away(double x);
// A length in the controller's integer units (UNIT, 1000 per mm by default),
// rounded half away from zero; saturating as cut_round_half_away.
int64_t cut_scale_to_units(double x);
// The same with an explicit unit factor (a factor of 0 or less counts as 1000).
int64_t cut_scale_to_units_by(double x, int factor);

// Trapezoidal volume integral of (current - backup) over an nx-by-ny node grid
// (row-major, x fastest) with the given cell area: nodes on the first and last
// row and on the first and last column weigh half, corner nodes a quarter.
// Negative when material was removed; 0 without both grids.
double cut_volume_change(const float* current, const float* backup, int nx, int ny, double cell_area);
