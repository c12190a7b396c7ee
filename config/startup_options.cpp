/*
 * Defines the start-up option objects and keeps the tilt angle's sine and cosine in step with its
 * degrees.
 */
#include "config/startup_options.h"

#include <cmath>

StartupOptions startup_options;
TiltLoadOptions tilt_load_options;
PressLoadOptions press_load_options;
MoveWorkOptions move_work_options;

void app_set_tilt_angle(double degrees) {
  tilt_load_options.angle_deg = degrees;
  tilt_load_options.sin_angle = std::sin(degrees * 0.0174532925199433);
  tilt_load_options.cos_angle = std::cos(degrees * 0.0174532925199433);
}
