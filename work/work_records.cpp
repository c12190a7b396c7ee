#include "work/work.h"

WorkGrid work_grid;
WorkLayers work_layers;
PitchSettings pitch_settings;
CutPool cut_pool;
OffsetJob offset_job;
