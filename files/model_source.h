// Where a loaded work or reference shape came from (ModelSourceKind) and the
// reference/merge model record (BasicModel) that the model loaders read.
#pragma once

// Format of a loaded work or reference model.
enum ModelSourceKind {
  MODEL_SOURCE_NONE = 0,           // not recognised
  MODEL_SOURCE_DMF = 1,            // the system's own model file (".DMF")
  MODEL_SOURCE_STL_TEXT = 2,       // text STL (for a work load: STL, kind still to be detected)
  MODEL_SOURCE_STL_BINARY_LE = 3,  // binary STL, little-endian
  MODEL_SOURCE_STL_BINARY_BE = 4,  // binary STL, every 32-bit word byte-reversed
  MODEL_SOURCE_PLUGIN1 = 6,        // work-load plug-in slots 1, 2, 3
  MODEL_SOURCE_PLUGIN2 = 7,
  MODEL_SOURCE_PLUGIN3 = 8,
  MODEL_SOURCE_DME = 101,          // ".DME": binary little-endian STL read without detection (work loads only)
};

// The reference shape ("Basic Model") and the merge model being loaded.
struct BasicModel {
  int source_kind = MODEL_SOURCE_NONE;  // ModelSourceKind of the last model loaded
  int selecting = 0;           // 1 while the file dialog picks a reference shape
  int merging = 0;             // 1 while the merge command loads its model into the merge grid
  int difference_display = 0;  // 1: the paint handler draws difference strokes
  int difference_side = 1;     // 1 both sides, 2 only where the work is above, 3 only below
};
extern BasicModel basic_model;
