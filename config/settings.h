// The settings file (milvex.ini): the Settings sub-records, the reader and the
// writer at exit.
#pragma once

#include "platform/handles.h"

// Reads the whole settings file (lookup, every section in its fixed order).
void cfg_read_ini();
// Writes the window placement, switches, kept colours and initial work size back.
void cfg_write_settings(PlatWindow main_window);
