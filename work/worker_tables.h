// Tables of the cutting worker pool, allocated at start-up and freed at
// shut-down; the threads themselves start only with a run.
#pragma once

// Placeholders until the worker pool lands.
void cut_alloc_worker_tables();
void cut_free_worker_tables();
