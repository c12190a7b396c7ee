// The commands room (app/commands/): the flows behind the menu commands, the
// work (cmd_work), the NC program (cmd_nc), edits and comparisons (cmd_edit),
// the view keys (cmd_view), printing and images (cmd_print), the plug-in
// commands (cmd_plugin) and the display and option entries (options_cmd).
// Commands use the panes, the run controller's entry points (app/run/run.h),
// the dialogs, the plug-in host and the services; no room below calls a
// command, and the main window's dispatch is the only way in.
//
// The work commands: define a block, load a work (model file; a tilted load
// by TiltLoadOptions), save it. Every path sets the WorkGrid descriptors,
// allocates the grids, initialises the new grid with its undo copy, places
// the control point and fits and redraws the view.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"

// The grid size rule for WorkGrid.box_min and box_max at WorkGrid.pitch: the
// current tool's figure is built again at that pitch; node counts, origin,
// last node (box_max X, Y shrink to it), bottom and top; then the grids are
// allocated with coordinate filling (state NONE). 1, or 0 after "Memory over!
// Try again!".
int app_alloc_box_grid(PlatWindow window);
// A block from WorkGrid.box_min and box_max at the automatic pitch, by the
// grid size rule: nx = (int)((box_max X - box_min X) / pitch + 1.5), at least
// 2, likewise ny; box_max X, Y shrink to the last node. The control point is
// placed by the mode (0 box top, 1 current raised to the top, 2 the specified
// point; -1 left alone). 1, or 0 after "Memory over! Try again!".
int app_make_block_work(PlatWindow window, int control_mode, const double* specified = nullptr);

// The box test of a define: per axis X, Y, Z the maximum must exceed the
// minimum; the first axis that fails is reported ("The maximum and the
// minimum of X value are reversed.") and 0 returned.
int app_check_define_box(PlatWindow window);

// Places the control point by a NewControlPoint mode with the specified point.
void app_place_control_point(int mode, const double specified[3]);

// 32787: the box corners from dialog 148, refused per axis when reversed; a
// block by the grid size rule with the define's control point, which is also
// the partner of key I; the work file name is forgotten and the effective
// work offset reset. 1 when a work was made.
int app_define_work_by_points(PlatWindow window);
// 32901: size, margins and placement per axis from dialog 275, placed about
// the work coordinate origin (external offset plus the selected system); the
// effective work offset stays. 1 when a work was made.
int app_define_work_by_origin(PlatWindow window);

// 32784 plain, 32785 reversed, 32850 tilted. 1 when a work named on the
// command line could not be loaded (missing, damaged, too large or of a form
// this build cannot read), else 0.
intptr_t app_load_work(PlatWindow window, int command);

// 32786. save_kind 0 asks (dialog); else the WorkSaveKind of an unattended
// save to StartupOptions.save_path. 1 when the file was written.
intptr_t app_save_work(PlatWindow window, int save_kind);

// The NC-program, definition-file and work-file commands of WM_COMMAND
// (32771, 32772, 32773, 32781..32783, 32784, 32785, 32850, 32786, 32787, 32901): *handled
// 1 and the command's answer; a command that the active run keeps away is
// handled with answer 0. *handled 0 for every other id.
intptr_t app_on_file_command(PlatWindow window, int id, intptr_t lparam, int* handled);
