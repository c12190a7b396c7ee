#include "work/vector.h"

#include <cmath>

#include "config/controller.h"

void cut_add_vec3(const double a[3], const double b[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}

void cut_sub_vec3(const double a[3], const double b[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void cut_cross_vec3(const double a[3], const double b[3], double out[3]) {
  double x = a[1] * b[2] - a[2] * b[1];
  double y = a[2] * b[0] - a[0] * b[2];
  double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;  // out may alias a or b
  out[1] = y;
  out[2] = z;
}

double cut_dot_vec3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double cut_measure_vec3(const double a[3]) { return std::sqrt(cut_dot_vec3(a, a)); }

double cut_measure_distance(const double a[3], const double b[3]) {
  double d[3];
  cut_sub_vec3(a, b, d);
  return cut_measure_vec3(d);
}

// trunc() of a finite double into int64 without leaving the type's range:
// 2^63 is the first double that does not fit.
static int64_t truncate_saturating(double t) {
  if (std::isnan(t)) return 0;
  if (t >= 9223372036854775807.0) return INT64_MAX;
  if (t <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(t);
}

// A decimal half read from text (1.0005 mm at 1000 per mm) lands a hair below
// .5 in binary; rounding lengths to increments nudges by far less than one
// increment so that such halves still round away from zero.
constexpr double kHalfNudge = 1e-7;

int64_t cut_round_half_away(double x) {
  if (x > 0) return truncate_saturating(std::trunc(x + 0.5));
  if (x < 0) return truncate_saturating(std::trunc(x - 0.5));
  return 0;
}

int64_t cut_scale_to_units_by(double x, int factor) {
  double f = factor > 0 ? factor : 1000;
  if (x > 0) return truncate_saturating(std::trunc(x * f + 0.5 + kHalfNudge));
  return truncate_saturating(std::trunc(x * f - 0.5 - kHalfNudge));
}

int64_t cut_scale_to_units(double x) { return cut_scale_to_units_by(x, controller_def.unit); }

double cut_volume_change(const float* current, const float* backup, int nx, int ny, double cell_area) {
  if (!current || !backup || nx <= 0 || ny <= 0) return 0;
  double sum = 0;
  for (int y = 0; y < ny; ++y) {
    double wy = (y == 0 || y == ny - 1) ? 0.5 : 1.0;
    for (int x = 0; x < nx; ++x) {
      double w = wy * ((x == 0 || x == nx - 1) ? 0.5 : 1.0);
      size_t i = static_cast<size_t>(y) * static_cast<size_t>(nx) + static_cast<size_t>(x);
      sum += w * (static_cast<double>(current[i]) - static_cast<double>(backup[i]));
    }
  }
  return sum * cell_area;
}
