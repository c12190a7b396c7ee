/* A test work loader for ".grd" text files:
 *   GRID min_x min_y min_z max_x max_y max_z pitch
 * followed, optionally, by nx * ny heights row by row. Without heights every
 * node stands at max_z. The calls and their arguments are traced. */
#include "test_module.h"


static char last_path[512];
static int parameter_ok = 1, start_mode = 0;
static double start[3];

MILVEX_PLUGIN_EXPORT const char* kvtest_trace(void) { return test_trace; }
MILVEX_PLUGIN_EXPORT const char* kvtest_last_path(void) { return last_path; }
MILVEX_PLUGIN_EXPORT void kvtest_reset(void) { test_trace[0] = 0; last_path[0] = 0; parameter_ok = 1; start_mode = 0; }
MILVEX_PLUGIN_EXPORT void kvtest_configure(int parameter, int mode, double x, double y, double z) {
  parameter_ok = parameter;
  start_mode = mode;
  start[0] = x, start[1] = y, start[2] = z;
}

MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADSUFFIX)(char suffix[MILVEX_PLUGIN_SUFFIX_SIZE]) { strcpy(suffix, ".grd"); }
MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADINIT)(int* io) { test_init(io); }
MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADKIND)(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]) {
  test_name(english, name);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADPARAMETER)(int* ok) {
  test_notef("PARAMETER");
  *ok = parameter_ok;
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADSTARTPOINT)(int* has_start, double point[3]) {
  test_notef("STARTPOINT");
  *has_start = start_mode;
  for (int k = 0; k < 3; ++k) point[k] = start[k];
}

/* Reads the header; returns the open file positioned behind it, or NULL. */
static FILE* open_grid(const char* path, double v[7]) {
  FILE* f = fopen(path, "r");
  if (!f) return NULL;
  if (fscanf(f, " GRID %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]) != 7) {
    fclose(f);
    return NULL;
  }
  return f;
}

MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADGETWORKSIZE)(char* path, double max[3], double min[3], double* pitch) {
  test_notef("GETWORKSIZE(%.1f)", *pitch);
  snprintf(last_path, sizeof last_path, "%s", path);
  double v[7];
  FILE* f = open_grid(path, v);
  if (!f) {
    *pitch = -1; /* not a grid file: the load ends */
    return;
  }
  fclose(f);
  for (int k = 0; k < 3; ++k) min[k] = v[k], max[k] = v[3 + k];
  *pitch = v[6];
}

MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADLOADWORK)(char* path, double* pitch, int* nx, int* ny, float* heights,
                                                uint8_t* attributes, int* lines) {
  test_notef("LOADWORK(%d,%d,%.2f)", *nx, *ny, *pitch);
  (void)attributes, (void)lines;
  double v[7];
  FILE* f = open_grid(path, v);
  if (!f) return;
  for (int i = 0; i < *nx * *ny; ++i) {
    double h;
    heights[i] = fscanf(f, "%lf", &h) == 1 ? (float)h : (float)v[5];
  }
  fclose(f);
}
MILVEX_PLUGIN_EXPORT void ENTRY(KVLOADFREE)(void) { ++free_calls; }
