// The NC program interpreter's records and entry points.
// (Filled in subsystem by subsystem; the fields below are those that the
// controller definition sets.)
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Modal state of the block parser.
struct NcModalState {
  int plane = 17;              // 17, 18, 19
  int plane_axes[3] = {0, 1, 2};
  int work_offset_index = 1;   // 1 = G54; OSP starts at 0
  double work_offset[3] = {};  // current work offset (mm)
};
extern NcModalState nc_modal_state;

// Cutter radius compensation settings that the controller file decides.
struct CutterComp {
  int lookahead_blocks = 0;  // PRE READ
  int only_g40 = 1;          // ONLY G40: OFFSET 1, RESET 2
  int check_enabled = 0;     // CHECK RADIUS OFFSET
  int stop_on_alarm = 0;
  int alarm_list = 0;
  int paint_on_alarm = 0;
  int pending_radius_alarm = 0;
};
extern CutterComp cutter_comp;

// Rotation, mirror and scaling state.
struct NcTransformState {
  double g52_offset[201][3] = {};  // G52 table, one entry per work offset
  double scale_centre[3] = {};
};
extern NcTransformState nc_transform_state;

// The NC program source.
struct NcProgram {
  int sub_in_memory = 0;  // RUN TYPE MEMORY: sub-programs from the program text
  // The in-memory program and its sub-program index (released by the
  // controller reader, cfg_free_ctl_tables).
  std::string text;                // whole program as NUL-separated lines
  int64_t text_time = 0;           // last-write time text was built from; 0 forces a reload
  std::string nc_dir;              // folder of the NC program
  int subprogram_count = 0;
  std::vector<int> sub_o_numbers;  // index tables: 1000 entries when allocated, else empty
  std::vector<int> sub_offsets;
  std::vector<int> sub_lines;
  int depth = 0;                   // sub-program nesting level, 0 = main program
  int level_line[4] = {};
  FILE* level_file[4] = {};        // open sub-program file of each level
  int level_in_memory[4] = {};
  int level_index[4] = {};
  int level_offset[4] = {};
  char level_name[4][32] = {};
};
extern NcProgram nc_program;

// Sets the plane's axis slots from NcModalState.plane and the controller's axis mapping.
void nc_select_plane_axes();
