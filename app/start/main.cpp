// Program entry: everything lives in app_main so that tests can drive it too.
#include "app/start/startup.h"

int main(int argc, char** argv) {
#if MILVEX_WINDOWLESS
  app_set_windowless_build();
#endif
  return app_main(argc, argv);
}
