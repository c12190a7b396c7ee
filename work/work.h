// The work model and cutting engine's records: the work grid, its layers, the
// pitch settings and the two worker pools.
// (Only the fields that the settings file fills exist so far; the grid storage,
// kernels and pools add theirs.)
#pragma once

#include <string>

// ---- WorkGrid ------------------------------------------------------------------

struct WorkGrid {
  double pitch = 0;         // node spacing (mm); 0 until the command line or the settings set it
  double box_min[3] = {};   // work definition box, minimum corner X, Y, Z (mm)
  double box_max[3] = {};   // maximum corner X, Y, Z (mm)
};
extern WorkGrid work_grid;

// ---- WorkLayers ----------------------------------------------------------------

struct WorkLayers {
  int keep_backup = 1;   // the second buffer pair exists (DATA_LEVEL 1 or 2)
  int keep_lines = 1;    // the line layer exists (DATA_LEVEL 1 or 3)
  int shared = 0;        // SHARE MODE YES: the live layers sit in named shared memory
  std::string share_name = "MILVEXDMF";  // SHARE NAME, at most 35 bytes
};
extern WorkLayers work_layers;

// ---- PitchSettings ---------------------------------------------------------------

constexpr int WORK_PITCH_CANDIDATES = 23;

struct PitchSettings {
  int auto_pitch = 0;          // 1: the pitch is chosen from the candidates
  int cell_limit = 20000;      // largest nx * ny the automatic choice accepts
  int candidate_count = WORK_PITCH_CANDIDATES;
  double candidates[WORK_PITCH_CANDIDATES] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.025, 0.05, 0.1,
                                              0.2,   0.25,  0.5,   1.0,  1.5,  2.0,   2.5,  3.0,
                                              4.0,   5.0,   6.0,   7.0,  8.0,  9.0,   10.0};  // mm
  double minimum_pitch = 0;    // lower bound of the automatic choice (mm); 0 none
  double edit_pitch = 0;       // pitch for the next define (mm)
  int auto_move_step = 0;      // 1: the move step follows the pitch
  double move_step_factor = 1.0;
  double move_step = 0;        // interpolation step of moves (mm); 0 until set
};
extern PitchSettings pitch_settings;

// ---- Worker pools --------------------------------------------------------------------

// The cutting pool (threadnc): slices of the grid rows per step.
struct CutPool {
  int slices = 0;   // 0 inline; else rows are split into this many slices
  int workers = 0;  // worker threads: slices - 1 (0 when slices is 0)
};
extern CutPool cut_pool;

// The grid offset job (offset dialog, OFFSET VALUE, threadno).
struct OffsetJob {
  int kind = 0;          // 1 along the normal, 2 straight up or down, 3 horizontal
  float amount = 5.0f;   // mm, negative inward
  int threads = 0;       // offset threads; 0 inline
};
extern OffsetJob offset_job;
