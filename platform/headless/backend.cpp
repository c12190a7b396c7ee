// Headless backend: no display; linked by the unit tests.
const char* plat_backend_name() { return "headless"; }
