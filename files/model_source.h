// Where a loaded model came from.
#pragma once

enum ModelSourceKind {
  MODEL_SOURCE_NONE = 0,           // not recognised
  MODEL_SOURCE_DMF = 1,            // the work model file (".DMF")
  MODEL_SOURCE_STL_TEXT = 2,
  MODEL_SOURCE_STL_BINARY_LE = 3,
  MODEL_SOURCE_STL_BINARY_BE = 4,
  MODEL_SOURCE_PLUGIN_1 = 6,       // work-load plug-ins 1, 2, 3
  MODEL_SOURCE_PLUGIN_2 = 7,
  MODEL_SOURCE_PLUGIN_3 = 8,
  MODEL_SOURCE_DME = 101,          // ".DME": binary little-endian STL without detection; work loads only
};
