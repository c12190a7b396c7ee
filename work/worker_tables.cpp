#include "work/worker_tables.h"

// Placeholders until the worker pool lands.
void cut_alloc_worker_tables() {}
void cut_free_worker_tables() {}
