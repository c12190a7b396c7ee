// The machine definition (.MTL): MachineDef and its reader.
#pragma once

// Reads DefinitionFiles.mtl.path into MachineDef; sets the file's time and state.
void cfg_read_mtl();
