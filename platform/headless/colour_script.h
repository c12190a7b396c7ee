// Scripted answers of the headless colour chooser (tests).
#pragma once

#include "platform/handles.h"

// Queues the answer of the next chooser: a confirmed colour, or a cancel.
void headless_script_colour(bool confirm, PlatColor colour = 0);
// Choosers opened since the last clear, and the colour each started on.
int headless_colour_requests();
PlatColor headless_colour_last_start();
// Forgets the script and the counts.
void headless_clear_colour_script();
