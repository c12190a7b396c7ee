/*
 * Rotation about the centre wraps the rotation about the origin between two shifts; both change
 * the point in place.
 */
#include "files/tilt.h"

TiltSettings tilt_settings;

void file_rotate_point_tilt(double p[3]) {
  const double c = tilt_settings.cos_angle, s = tilt_settings.sin_angle;
  // Copies, because each case overwrites a coordinate that its second formula still needs.
  const double x = p[0], y = p[1], z = p[2];
  switch (tilt_settings.axis) {
    case 0:
      p[1] = c * y - s * z;
      p[2] = s * y + c * z;
      break;
    case 1:
      p[2] = c * z - s * x;
      p[0] = s * z + c * x;
      break;
    default:
      p[0] = c * x - s * y;
      p[1] = c * y + s * x;
      break;
  }
}

void file_tilt_point_about_centre(double p[3]) {
  for (int i = 0; i < 3; ++i) p[i] -= tilt_settings.centre[i];
  file_rotate_point_tilt(p);
  for (int i = 0; i < 3; ++i) p[i] += tilt_settings.centre[i];
}
