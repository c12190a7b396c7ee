#include "config/machine.h"

// Placeholder until the machine reader lands.
void cfg_read_mtl() {}
