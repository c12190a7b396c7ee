// Putting a controller file in force: what cfg_read_ctl() read becomes the
// interpreter's cutter-compensation settings, modal plane, work offset and
// sub-program mode, and the program text of the previous controller goes.
#pragma once

// The interpreter's side of a controller read, in this order: the cutter
// compensation settings (and no pending radius alarm), the initial plane, the
// initial work-offset row, G52 table and scaling centre cleared, the
// sub-program mode, the program text and sub-program index released. With a
// loaded file also the plane axes and the current work offset (the external
// offset adds to the selected row except on OSP and HEIDENHAIN controllers).
void nc_apply_controller();
// cfg_read_ctl(), then nc_apply_controller(): the controller read of the program.
void nc_read_controller();
