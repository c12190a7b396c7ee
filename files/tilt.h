// The turn of a work or mesh about an axis on its way in (the tilted loads of
// model files and STL): one global record and the point rotations.
#pragma once

struct TiltSettings {
  int axis = 0;              // 0 X, 1 Y, 2 Z
  double cos_angle = 1.0;    // cosine of the tilt angle
  double sin_angle = 0.0;    // sine of the tilt angle
  double centre[3] = {};     // point about which the work is tilted (mm)
  int active = 0;            // 1 while a tilted load runs
};
extern TiltSettings tilt_settings;

// Rotates p in place about the axis of tilt_settings through the model origin.
//   X: y' = c y - s z, z' = s y + c z
//   Y: z' = c z - s x, x' = s z + c x
//   Z: x' = c x - s y, y' = c y + s x
void file_rotate_point_tilt(double p[3]);
// The same rotation about tilt_settings.centre.
void file_tilt_point_about_centre(double p[3]);
