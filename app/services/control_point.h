// The NC control point (the tool position): the run's record and the cutting
// kernel's move facts hold it; the commands, the dialogs, the side panel and
// the run set it.
#pragma once

// Sets the control point of the run and of the kernel's move facts.
void app_set_control_point(const double p[3]);
