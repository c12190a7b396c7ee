/*
 * milvex plug-in interface.
 *
 * A plug-in module is a shared library named lib<module>.so, where <module> is
 * one of: kvread, kvread1..kvread3 (NC reader), kvsim, kvsim1..kvsim3
 * (simulation), kvload, kvload1..kvload3 (work load), kvmod, kvmod1..kvmod3
 * (work modification), kvsave, kvsave1..kvsave3 (work save), kvnccom (NC
 * communication: tool data), kveditor (external editor driver) and kvsync
 * (offset exchange with the machine). milvex looks for it in its own program
 * folder and then through the system's library search; never in the current
 * folder (an empty or relative LD_LIBRARY_PATH item is skipped, the
 * absolute ones are still searched).
 *
 * Every entry is a C function exported under the kind's prefix and the entry
 * word (KVSIMCUTWORK). A module exports all its entries either under these
 * plain names or all of them with a leading underscore (_KVSIMCUTWORK); the
 * probe entry of the kind decides which form the others are looked up in.
 *
 * Entries return nothing: they report through int pointer arguments (ok,
 * result). Every argument is a pointer. Texts are NUL-terminated; `english`
 * points at 0 for Japanese texts and non-zero for English ones.
 *
 * INIT receives a pointer to an int holding the main window's handle; a
 * module that sets it to 0 refuses and is unloaded. A module without INIT is
 * accepted. FREE is called once when the main window is destroyed.
 *
 * Build a module with only this header, e.g.
 *   cc -shared -fPIC -o libkvsim.so kvsim.c
 */
#ifndef MILVEX_PLUGIN_H
#define MILVEX_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define MILVEX_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define MILVEX_PLUGIN_EXPORT
#endif

#define MILVEX_PLUGIN_NAME_SIZE 50      /* KIND and MENUITEM texts */
#define MILVEX_PLUGIN_SUFFIX_SIZE 10    /* SUFFIX texts ("." + extension, or a ";"-list) */
#define MILVEX_PLUGIN_PATH_COLOURS 10   /* PATHCOLOR entries */
#define MILVEX_PLUGIN_TOOL_NAME_SIZE 256
#define MILVEX_PLUGIN_ARBOR_SEGMENTS 10
#define MILVEX_PLUGIN_WORK_OFFSETS 200  /* sync GET and PUT: G54 onward */
#define MILVEX_PLUGIN_OFFSET_ENTRIES 999 /* sync GET and PUT: D1..D999 (H1..H999) at [0]..[998] */

/* Tool type codes of the tool form: a tool kind (0 general profile, 1 ball,
 * 2 flat, 3 bull-nose, 4 taper ball, 5 vertical, 6 oval, 9 radius mill, 99
 * scribing tool), plus 100 when the taper extent is given; 1000 general
 * profile with tip-flat diameter, 1100 the same with taper extent; 7 T-Throw. */
#define MILVEX_TOOL_CODE_TAPER_EXTENT 100
#define MILVEX_TOOL_CODE_GENERAL_TIPFLAT 1000
#define MILVEX_TOOL_CODE_GENERAL_TIPFLAT_TAPER 1100
#define MILVEX_TOOL_CODE_T_THROW 7

/* ---- Argument lists of the entries ------------------------------------- */

/* Common */
typedef void (*milvex_init_fn)(int* io);                /* INIT */
typedef void (*milvex_free_fn)(void);                   /* FREE */
typedef void (*milvex_name_fn)(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]); /* KIND, MENUITEM */
typedef void (*milvex_suffix_fn)(char suffix[MILVEX_PLUGIN_SUFFIX_SIZE]);         /* SUFFIX */
typedef void (*milvex_ok_fn)(int* ok);                  /* PARAMETER, START */

/* The tool form, in argument order:
 * code, diameter, corner pair (corner radius; second T-Throw value), corner_e,
 * corner_f, bottom pair (bottom angle; tip-flat diameter for codes 1000, 1100),
 * side pair (side angle; taper extent for codes >= 100), extra pair (tip width;
 * or the third and fourth T-Throw values), effective length, name, shift
 * (length offset), pen. */
#define MILVEX_TOOL_ARGS                                                                     \
  int *code, float *diameter, float corner[2], float *corner_e, float *corner_f,          \
      float bottom[2], float side[2], float extra[2], float *effective_length,            \
      char name[MILVEX_PLUGIN_TOOL_NAME_SIZE], float *shift, int *pen
/* The length form: kind, stick-out, neck length, taper length, and the triple
 * shank diameter, a angle, b angle. */
#define MILVEX_LENGTH_ARGS \
  int *kind, float *stick_out, float *neck_length, float *taper_length, float triple[3]
/* The holder form: defined, kind, count, diameters[11], lengths[10], taper flags[10]. */
#define MILVEX_ARBOR_ARGS                                                            \
  int *defined, int *kind, int *count, float diameters[MILVEX_PLUGIN_ARBOR_SEGMENTS + 1], \
      float lengths[MILVEX_PLUGIN_ARBOR_SEGMENTS], int tapers[MILVEX_PLUGIN_ARBOR_SEGMENTS]
/* The tool form without the name, as the simulation's GETTOOL exchanges it. */
#define MILVEX_SIM_TOOL_ARGS                                                                 \
  int *code, float *diameter, float corner[2], float *corner_e, float *corner_f,          \
      float bottom[2], float side[2], float extra[2], float *effective_length, float *shift, \
      int *pen
/* A work grid: last node X, Y and top Z; first node X, Y and bottom Z; pitch;
 * node counts; heights and attributes (nx * ny each); per-line table. */
#define MILVEX_GRID_ARGS                                                                  \
  double max[3], double origin[3], double *pitch, int *nx, int *ny, float *heights,    \
      uint8_t *attributes, int *lines

/* NC reader (KVREAD...) */
typedef void (*milvex_read_path_colour_fn)(int* count, int colour[MILVEX_PLUGIN_PATH_COLOURS]);
typedef void (*milvex_read_total_block_fn)(char* nc_path, int* total);
typedef void (*milvex_read_open_fn)(char* nc_path);
typedef void (*milvex_read_tool_fn)(MILVEX_TOOL_ARGS);
typedef void (*milvex_read_tool_len_fn)(MILVEX_LENGTH_ARGS);
typedef void (*milvex_read_arbor_fn)(MILVEX_ARBOR_ARGS);
typedef void (*milvex_read_start_point_fn)(double start[3]);
/* PATH: line number, motion, a triple milvex does not read, end point, arc
 * centre, plane, feed, a value handed unchanged to the simulation's CUTWORK,
 * path colour index 0..9, result (0 = the program ended). */
typedef void (*milvex_read_path_fn)(int* line, int* motion, double* unused, double* end, double* centre,
                                    int* plane, double* feed, double* pass_through, int* colour,
                                    int* result);
typedef void (*milvex_read_close_fn)(void);

/* Simulation (KVSIM...) */
typedef void (*milvex_sim_path_type_fn)(int* a, int* b, int* c);
typedef void (*milvex_sim_get_work_fn)(MILVEX_GRID_ARGS, int* ok);
typedef void (*milvex_sim_get_tool_fn)(MILVEX_SIM_TOOL_ARGS);
typedef void (*milvex_sim_get_tool_len_fn)(MILVEX_LENGTH_ARGS);
typedef void (*milvex_sim_get_arbor_fn)(MILVEX_ARBOR_ARGS);
typedef void (*milvex_sim_cut_work_fn)(int* line, int* motion, double start[3], double end[3],
                                       double centre[3], int* plane, double* feed,
                                       double* pass_through, int* ok);
typedef void (*milvex_sim_end_fn)(void);

/* Work load (KVLOAD...) */
typedef void (*milvex_load_start_point_fn)(int* has_start, double start[3]);
typedef void (*milvex_load_get_work_size_fn)(char* path, double max[3], double min[3], double* pitch);
typedef void (*milvex_load_load_work_fn)(char* path, double* pitch, int* nx, int* ny, float* heights,
                                         uint8_t* attributes, int* lines);

/* Work modification (KVMOD...) and work save (KVSAVE...) */
typedef void (*milvex_get_basic_model_fn)(float* reference_heights);
typedef void (*milvex_mod_mod_work_fn)(MILVEX_GRID_ARGS, int* ok);
typedef void (*milvex_save_get_save_level_fn)(int* save_level);
typedef void (*milvex_save_save_work_fn)(char* path, MILVEX_GRID_ARGS);

/* NC communication (KVNCCOM...): result > 0 = the values were filled and are
 * taken; 2 = this program is not handled (the per-block entry is not called
 * again in this run); anything else = ignored. */
typedef void (*milvex_nccom_tool_fn)(char* text, MILVEX_TOOL_ARGS, int* result);
typedef void (*milvex_nccom_tool_len_fn)(char* text, MILVEX_LENGTH_ARGS, int* result);
typedef void (*milvex_nccom_arbor_fn)(char* text, MILVEX_ARBOR_ARGS, int* result);

/* External editor (KVEDITOR...) */
typedef void (*milvex_editor_find_window_fn)(char* nc_path, int* found);
typedef void (*milvex_editor_text_fn)(char text[256]);  /* EXECPROGRAM, EXECOPTION */
typedef void (*milvex_editor_top_fn)(int* kind, int* line);
typedef void (*milvex_editor_int_fn)(int* value);       /* DOWN2, DOWN, JUMP2, JUMP, EXIT */

/* Offset exchange (KVSYNC...). GET and PUT receive the four tool offset
 * tables (D geometry, D wear, H geometry, H wear) each from entry 1 on: [0] is
 * D1 (H1), [n - 1] is Dn, up to D999 at [998]; entry 0 is not passed. The work
 * offsets are G54 onward: [0] is G54, [5] G59, [6] the seventh system. GET
 * may change all of them in place; a non-zero *changed makes milvex write the
 * new values back to the controller file. */
typedef void (*milvex_sync_get_name_fn)(char* machine_name, int* accepted);
typedef void (*milvex_sync_get_fn)(float* d_geometry, float* d_wear, float* h_geometry, float* h_wear,
                                   float work_offsets[MILVEX_PLUGIN_WORK_OFFSETS][3], int* changed);
typedef void (*milvex_sync_put_fn)(float* d_geometry, float* d_wear, float* h_geometry, float* h_wear,
                                   float work_offsets[MILVEX_PLUGIN_WORK_OFFSETS][3], int* status);

/* ---- Entry prototypes (plain names) ------------------------------------ */
#ifndef MILVEX_PLUGIN_NO_PROTOTYPES

MILVEX_PLUGIN_EXPORT void KVREADSUFFIX(char suffix[MILVEX_PLUGIN_SUFFIX_SIZE]);
MILVEX_PLUGIN_EXPORT void KVREADINIT(int* io);
MILVEX_PLUGIN_EXPORT void KVREADKIND(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]);
MILVEX_PLUGIN_EXPORT void KVREADPATHCOLOR(int* count, int colour[MILVEX_PLUGIN_PATH_COLOURS]);
MILVEX_PLUGIN_EXPORT void KVREADTOTALBLOCK(char* nc_path, int* total);
MILVEX_PLUGIN_EXPORT void KVREADOPEN(char* nc_path);
MILVEX_PLUGIN_EXPORT void KVREADTOOL(MILVEX_TOOL_ARGS);
MILVEX_PLUGIN_EXPORT void KVREADTOOLLEN(MILVEX_LENGTH_ARGS);
MILVEX_PLUGIN_EXPORT void KVREADARBOR(MILVEX_ARBOR_ARGS);
MILVEX_PLUGIN_EXPORT void KVREADSTARTPOINT(double start[3]);
MILVEX_PLUGIN_EXPORT void KVREADPATH(int* line, int* motion, double* unused, double* end, double* centre,
                                     int* plane, double* feed, double* pass_through, int* colour,
                                     int* result);
MILVEX_PLUGIN_EXPORT void KVREADCLOSE(void);
MILVEX_PLUGIN_EXPORT void KVREADFREE(void);

MILVEX_PLUGIN_EXPORT void KVSIMMENUITEM(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]);
MILVEX_PLUGIN_EXPORT void KVSIMINIT(int* io);
MILVEX_PLUGIN_EXPORT void KVSIMPARAMETER(int* ok);
MILVEX_PLUGIN_EXPORT void KVSIMPATHTYPE(int* a, int* b, int* c);
MILVEX_PLUGIN_EXPORT void KVSIMGETWORK(MILVEX_GRID_ARGS, int* ok);
MILVEX_PLUGIN_EXPORT void KVSIMSTART(int* ok);
MILVEX_PLUGIN_EXPORT void KVSIMGETTOOL(MILVEX_SIM_TOOL_ARGS);
MILVEX_PLUGIN_EXPORT void KVSIMGETTOOLLEN(MILVEX_LENGTH_ARGS);
MILVEX_PLUGIN_EXPORT void KVSIMGETARBOR(MILVEX_ARBOR_ARGS);
MILVEX_PLUGIN_EXPORT void KVSIMCUTWORK(int* line, int* motion, double start[3], double end[3],
                                       double centre[3], int* plane, double* feed, double* pass_through,
                                       int* ok);
MILVEX_PLUGIN_EXPORT void KVSIMEND(void);
MILVEX_PLUGIN_EXPORT void KVSIMFREE(void);

MILVEX_PLUGIN_EXPORT void KVLOADSUFFIX(char suffix[MILVEX_PLUGIN_SUFFIX_SIZE]);
MILVEX_PLUGIN_EXPORT void KVLOADINIT(int* io);
MILVEX_PLUGIN_EXPORT void KVLOADKIND(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]);
MILVEX_PLUGIN_EXPORT void KVLOADPARAMETER(int* ok);
MILVEX_PLUGIN_EXPORT void KVLOADSTARTPOINT(int* has_start, double start[3]);
MILVEX_PLUGIN_EXPORT void KVLOADGETWORKSIZE(char* path, double max[3], double min[3], double* pitch);
MILVEX_PLUGIN_EXPORT void KVLOADLOADWORK(char* path, double* pitch, int* nx, int* ny, float* heights,
                                         uint8_t* attributes, int* lines);
MILVEX_PLUGIN_EXPORT void KVLOADFREE(void);

MILVEX_PLUGIN_EXPORT void KVMODMENUITEM(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]);
MILVEX_PLUGIN_EXPORT void KVMODINIT(int* io);
MILVEX_PLUGIN_EXPORT void KVMODPARAMETER(int* ok);
MILVEX_PLUGIN_EXPORT void KVMODGETBASICMODEL(float* reference_heights);
MILVEX_PLUGIN_EXPORT void KVMODMODWORK(MILVEX_GRID_ARGS, int* ok);
MILVEX_PLUGIN_EXPORT void KVMODFREE(void);

MILVEX_PLUGIN_EXPORT void KVSAVESUFFIX(char suffix[MILVEX_PLUGIN_SUFFIX_SIZE]);
MILVEX_PLUGIN_EXPORT void KVSAVEINIT(int* io);
MILVEX_PLUGIN_EXPORT void KVSAVEKIND(int* english, char name[MILVEX_PLUGIN_NAME_SIZE]);
MILVEX_PLUGIN_EXPORT void KVSAVEPARAMETER(int* ok);
MILVEX_PLUGIN_EXPORT void KVSAVEGETBASICMODEL(float* reference_heights);
MILVEX_PLUGIN_EXPORT void KVSAVEGETSAVELEVEL(int* save_level);
MILVEX_PLUGIN_EXPORT void KVSAVESAVEWORK(char* path, MILVEX_GRID_ARGS);
MILVEX_PLUGIN_EXPORT void KVSAVEFREE(void);

MILVEX_PLUGIN_EXPORT void KVNCCOMINIT(int* io);
MILVEX_PLUGIN_EXPORT void KVNCCOMTOOL(char* block_text, MILVEX_TOOL_ARGS, int* result);
MILVEX_PLUGIN_EXPORT void KVNCCOMTOOLLEN(char* block_text, MILVEX_LENGTH_ARGS, int* result);
MILVEX_PLUGIN_EXPORT void KVNCCOMARBOR(char* block_text, MILVEX_ARBOR_ARGS, int* result);
MILVEX_PLUGIN_EXPORT void KVNCCOMTOOLF(char* nc_path, MILVEX_TOOL_ARGS, int* result);
MILVEX_PLUGIN_EXPORT void KVNCCOMTOOLLENF(char* nc_path, MILVEX_LENGTH_ARGS, int* result);
MILVEX_PLUGIN_EXPORT void KVNCCOMARBORF(char* nc_path, MILVEX_ARBOR_ARGS, int* result);
MILVEX_PLUGIN_EXPORT void KVNCCOMFREE(void);

MILVEX_PLUGIN_EXPORT void KVEDITORFINDWINDOW(char* nc_path, int* found);
MILVEX_PLUGIN_EXPORT void KVEDITOREXECPROGRAM(char program[256]);
MILVEX_PLUGIN_EXPORT void KVEDITOREXECOPTION(char option[256]);
MILVEX_PLUGIN_EXPORT void KVEDITORTOP(int* kind, int* line);
MILVEX_PLUGIN_EXPORT void KVEDITORDOWN2(int* progress_done);
MILVEX_PLUGIN_EXPORT void KVEDITORDOWN(int* line);
MILVEX_PLUGIN_EXPORT void KVEDITORJUMP2(int* byte_offset);
MILVEX_PLUGIN_EXPORT void KVEDITORJUMP(int* line);
MILVEX_PLUGIN_EXPORT void KVEDITOREXIT(int* kind);

MILVEX_PLUGIN_EXPORT void KVSYNCINIT(int* io);
MILVEX_PLUGIN_EXPORT void KVSYNCGETNAME(char* machine_name, int* accepted);
MILVEX_PLUGIN_EXPORT void KVSYNCGET(float* d_geometry, float* d_wear, float* h_geometry, float* h_wear,
                                    float work_offsets[MILVEX_PLUGIN_WORK_OFFSETS][3], int* changed);
MILVEX_PLUGIN_EXPORT void KVSYNCPUT(float* d_geometry, float* d_wear, float* h_geometry, float* h_wear,
                                    float work_offsets[MILVEX_PLUGIN_WORK_OFFSETS][3], int* status);
MILVEX_PLUGIN_EXPORT void KVSYNCFREE(void);

#endif /* MILVEX_PLUGIN_NO_PROTOTYPES */

#ifdef __cplusplus
}
#endif

#endif /* MILVEX_PLUGIN_H */
