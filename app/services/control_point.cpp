/*
 * Copies the three coordinates into both records together, so that neither goes stale.
 */
#include "app/services/control_point.h"

#include "config/state.h"
#include "work/cut.h"

void app_set_control_point(const double p[3]) {
  for (int k = 0; k < 3; ++k) {
    run_state.control_point[k] = p[k];
    cut_move_info.control_point[k] = p[k];
  }
}
