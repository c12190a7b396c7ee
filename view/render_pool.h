// The render workers: a few long-lived threads that split a full render or a
// projection of the grid into independent tasks. Each task writes only its own
// rows of the image or of the projection, so the result does not depend on
// how many threads run them or in which order they finish.
#pragma once

#include <functional>

// Threads that take part in a parallel call, the caller included (1: inline).
int view_render_threads();
// Sets the number of threads (1 runs every task inline; at most 64). Meant for
// tests and benchmarks; the default is the machine's cores, at most 8.
void view_set_render_threads(int n);
// Runs task(k) for k = 0 .. tasks - 1 on the caller and the render workers and
// returns when all are done. Called from a render worker it runs inline.
void view_parallel_for(int tasks, const std::function<void(int)>& task);
