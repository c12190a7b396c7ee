/*
 * Answers --version on stdout at the first match; otherwise a notice goes to stderr, also with
 * exit code 0.
 */
#include "app/startup.h"

#include <cstdio>
#include <cstring>

int app_main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--version") == 0) {
      printf("MILVEX2000\n");
      return 0;
    }
  }
  fprintf(stderr, "milvex: the simulator's window and runs are not built yet\n");
  return 0;
}
