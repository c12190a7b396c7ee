#include "nc/nc.h"

NcModalState nc_modal_state;
CutterComp cutter_comp;
NcTransformState nc_transform_state;
NcProgram nc_program;

// Placeholder until the block parser lands.
void nc_select_plane_axes() {}
