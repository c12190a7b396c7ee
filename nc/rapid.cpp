// Rapid-leg planning. Until the independent-axis planner is in place every
// rapid stays one straight move (the LINE behaviour): no legs are planned.
#include "nc/nc.h"

void nc_plan_rapid_legs(int /*g00_mode*/, const double /*start*/[3], const double /*end*/[3], int* count,
                        double /*legs*/[][3]) {
  *count = 0;
}

void nc_axis_position_at_step(int /*n*/, int /*i*/, double point[3]) {
  // Without a planned profile the position is the programmed end point.
  for (int k = 0; k < 3; ++k) point[k] = nc_move.end_point[k];
}
