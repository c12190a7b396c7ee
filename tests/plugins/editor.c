/* A test editor driver: finds no window. */
#include "test_module.h"

MILVEX_PLUGIN_EXPORT void ENTRY(KVEDITORFINDWINDOW)(char* nc_path, int* found) {
  (void)nc_path;
  *found = 0;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVEDITOREXECOPTION)(char option[256]) { strcpy(option, "--plugin %1"); }
