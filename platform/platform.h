// The platform layer's entry points shared by both backends.
#pragma once

// Name of the linked backend ("headless" or "qt"), written to the run log.
const char* plat_backend_name();
