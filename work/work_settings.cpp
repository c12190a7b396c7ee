// The settings file's values for the work model, taken into its records.
#include "config/settings.h"
#include "work/cut.h"
#include "work/work.h"

// Copies the settings into the shared records and allocates nothing, so the layer flags must be in
// place before work_alloc_grids picks its buffers.
void work_apply_settings() {
  const WorkSettings& s = work_settings;
  WorkLayers& l = work_layers;
  l.keep_lines = s.keep_lines;
  l.keep_backup = s.keep_backup;
  l.shared = s.shared;
  l.share_name = s.share_name;
  if (s.box_read) {
    for (int i = 0; i < 3; ++i) {
      work_grid.box_min[i] = s.box_min[i];
      work_grid.box_max[i] = s.box_max[i];
    }
  }
  // Zero counts as unset: a pitch of 0.5 already in the grid outlasts the settings' value.
  if (work_grid.pitch == 0) work_grid.pitch = s.pitch;
  cut_pool.slices = s.pool_slices;
  cut_pool.workers = s.pool_workers;
  offset_job.threads = s.offset_threads;
  if (s.offset_amount_read) offset_job.amount = s.offset_amount;
}
