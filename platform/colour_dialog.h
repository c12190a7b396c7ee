// The colour chooser: full RGB choice with 16 custom colours that the caller
// keeps. The headless backend answers from a script (tests); the Qt backend
// shows the toolkit's colour dialog.
#pragma once

#include "platform/handles.h"

// Opens the chooser on *colour, owned by `owner`. True when a colour was
// confirmed: *colour takes it and the custom colours may have changed. False
// (everything unchanged) when the person cancelled or nobody can answer.
bool plat_choose_colour(PlatWindow owner, PlatColor* colour, PlatColor custom[16]);
