#include "config/controller.h"

ControllerDef controller_def;
OffsetMemory offset_memory;

// Placeholders until the controller reader lands.
void cfg_read_ctl() {}
void cfg_free_replace_pairs() { controller_def.replace_count = 0; }
void cfg_free_ctl_tables() {}
void cfg_map_axes() {}
int cfg_writeback_offset_memory(int) { return 0; }
int cfg_writeback_work_offsets() { return 0; }
