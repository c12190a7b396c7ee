// Program entry: everything lives in app_main so that tests can drive it too.
#include "app/start/startup.h"

int main(int argc, char** argv) { return app_main(argc, argv); }
