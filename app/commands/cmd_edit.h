// The work edit, mark and comparison commands: undo and backup keys, merge,
// rotate or mirror, move, offset, XYZ cut and crop, thinning, the paint and
// pen marks, mark emphasis, the removed volume, the reference shape and the
// difference paint, and the stroke NC export. Each asks its dialog for the
// parameters unless the start-up driver passes them in lParam, takes the undo
// copy before it changes the heights, runs the grid operation and redraws.
#pragma once

#include <cstdint>
#include <string>

#include "app/dialogs/dlg_file.h"
#include "platform/handles.h"

// Dialog numbers of the edit commands (run through app_run_modal_dialog).
enum {
  DLG_OFFSET = 201,
  DLG_XYZ_CUT = 216,
  DLG_STRIP_PEN = 219,
  DLG_REMOVED_VOLUME = 220,
  DLG_ROTATE_MIRROR = 223,
  DLG_MOVE_WORK = 224,
  DLG_DIFFERENCE = 271,
  DLG_EMPHASIS = 272,
  DLG_MERGE_DIRECTION = 273,
  DLG_THIN = 274,
};

int app_choose_file(PlatWindow owner, int kind, std::string* path);

// Keys B (take the undo copy) and C (swap the work with the undo copy; a second
// C redoes). Each returns 1 when it acted.
int app_backup_work_key(PlatWindow window);
int app_undo_work_key(PlatWindow window);

// The geometry refresh after an operation that may change nx, ny or the pitch,
// and the state rescan after thinning and plug-in modification.
void app_refresh_work_geometry();
void app_rescan_work_state();

// The commands; lparam 0 asks the dialog, else it is the driver's parameter.
void app_merge_work(PlatWindow window, intptr_t lparam);
void app_rotate_mirror_work(PlatWindow window, intptr_t lparam);
void app_move_work(PlatWindow window, intptr_t lparam);
void app_offset_work(PlatWindow window, intptr_t lparam);
void app_xyz_cut_work(PlatWindow window);
void app_thin_work(PlatWindow window);
void app_paint_all(PlatWindow window);
void app_strip_paint(PlatWindow window);
void app_strip_pen(PlatWindow window, intptr_t lparam);
void app_emphasize_marks(PlatWindow window, intptr_t lparam);
void app_show_removed_volume(PlatWindow window);
void app_choose_reference_shape(PlatWindow window);
void app_difference_paint(PlatWindow window);
void app_export_strokes(PlatWindow window);

// The edit, mark and comparison commands of WM_COMMAND: 1 when the id is one
// of them (handled), else 0.
int app_on_edit_command(PlatWindow window, int id, intptr_t lparam);
