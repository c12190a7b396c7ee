/*
 * Holds the live display settings and copies the 24 colours between color_set and edited_colours;
 * mode and discoloration fields stay untouched.
 */
#include "config/display.h"

DisplayOptions display_options;
ColorSet color_set;
EditedColours edited_colours;
ViewSettings view_settings;

void cfg_snapshot_colours() {
  for (int i = 0; i < COLOUR_COUNT; ++i) *cfg_colour_slot(&edited_colours, i) = *cfg_colour_slot(&color_set, i);
}

void cfg_restore_colours() {
  for (int i = 0; i < COLOUR_COUNT; ++i) *cfg_colour_slot(&color_set, i) = *cfg_colour_slot(&edited_colours, i);
}
