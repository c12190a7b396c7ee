/*
 * Holds the one StartupOptions object, starting with no operation requested.
 */
#include "app/startup_options.h"

StartupOptions startup_options;
