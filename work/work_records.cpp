// The work subsystem's global records.
#include "work/cut.h"
#include "work/cut_internal.h"
#include "work/stroke.h"
#include "work/work.h"

// Holds the one definition of each global through which the work code shares state:
// work_alloc_grids, for instance, takes the node counts from work_grid and leaves its buffers in
// work_layers.
WorkGrid work_grid;
WorkLayers work_layers;
WorkPlacementState work_placement;
WorkBackup work_backup;
WorkViewHooks work_view_hooks;
OffsetJob offset_job;
CutPool cut_pool;
CutMoveInfo cut_move_info;
CutViewHooks cut_view_hooks;
CutParams cut_params;
CutResult cut_result;
int64_t cut_nodes_visited = 0;
DirtyRect dirty_rect;
ChangedNodes cut_changed_nodes;
PointList point_list;
InterferenceRecord interference_record;
ToolNeedStats tool_need_stats;
VolumeCorrection volume_correction;
CutStepContext cut_step_context;
