// Colour-scheme files (.CTC): display colours in the vocabulary of the
// settings file's colour keys. Reading fills the working set edited_colours;
// the caller makes it live.
#pragma once

#include <string>

#include "platform/handles.h"

// Reads the file into edited_colours, starting from a copy of the live
// colours (a key the file lacks keeps the live colour). 1 when read, 0 when
// the file cannot be opened (nothing changed).
int cfg_read_colour_file(const std::string& path);

// BLACK or WHITE (the whole value, any case, blanks around it ignored), else
// red, green, blue: the first number and the numbers after the next two
// commas, each truncated and limited to 0..255 (a missing one is 0).
PlatColor cfg_parse_colour(const std::string& value);
