// The settings file's values for the camera and the light, taken into the view.
#include "config/display.h"
#include "view/view.h"

void view_apply_settings() {
  const ViewSettings& s = view_settings;
  ViewState& v = view_state;
  v.azimuth_deg = v.home_azimuth_deg = s.azimuth_deg;
  v.elevation_deg = v.home_elevation_deg = s.elevation_deg;
  v.expand_rate = s.expand_rate;
  v.perspective = s.perspective;
  ViewLight& l = view_light;
  for (int i = 0; i < 3; ++i) l.light_vector[i] = s.light_vector[i];
  l.light_azimuth = s.light_azimuth;
  l.light_polar = s.light_polar;
}
