#include "config/colour_file.h"

#include <cstdio>
#include <cstring>

#include "config/scan.h"
#include "platform/files.h"
#include "platform/text.h"
#include "config/display.h"

namespace {

struct SchemeKey {
  const char* key;
  int colour;  // ColourIndex
};

// Tested in this order, each on its own length: longer keys before the keys
// they begin with (WORK COLOR2 before WORK COLOR).
const SchemeKey kSchemeKeys[] = {
    {"WORK COLOR2", COLOUR_WORK2},
    {"WORK COLOR", COLOUR_PEN0},
    {"UP-CUT COLOR", COLOUR_UP_CUT},
    {"DOWN-CUT COLOR", COLOUR_DOWN_CUT},
    {"VERTICAL-CUT COLOR", COLOUR_VERTICAL_CUT},
    {"PENKI COLOR", COLOUR_PENKI},
    {"TOOL-TOP COLOR", COLOUR_TOOL_TOP},
    {"TOOL-SIDE COLOR", COLOUR_TOOL_SIDE},
    {"ARBOR COLOR", COLOUR_ARBOR},
    {"ATTACHMENT COLOR", COLOUR_ATTACHMENT},
    {"TOP-PATH COLOR", COLOUR_TOP_PATH},
    {"CUT-PATH COLOR", COLOUR_CUT_PATH},
    {"CONTROL-PATH COLOR", COLOUR_CONTROL_PATH},
    {"CONSTRUCTION COLOR", COLOUR_CONSTRUCTION},
    {"PLUS COLOR", COLOUR_PLUS},
    {"MINUS COLOR", COLOUR_MINUS},
    {"BACKGROUND COLOR", COLOUR_BACKGROUND},
    {"PEN7 COLOR", COLOUR_PEN0 + 7},
    {"PEN6 COLOR", COLOUR_PEN0 + 6},
    {"PEN5 COLOR", COLOUR_PEN0 + 5},
    {"PEN4 COLOR", COLOUR_PEN0 + 4},
    {"PEN3 COLOR", COLOUR_PEN0 + 3},
    {"PEN2 COLOR", COLOUR_PEN0 + 2},
    {"PEN1 COLOR", COLOUR_PEN0 + 1},
};

// A colour channel: truncated toward zero and limited to 0..255 (an
// infinite value from "1e999" is limited like any other).
int channel(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 255) return 255;
  return static_cast<int>(v);
}

}  // namespace

PlatColor cfg_parse_colour(const std::string& value_in) {
  std::string value = plat_trim(value_in);
  if (plat_ieq(value, "BLACK")) return plat_rgb(0, 0, 0);
  if (plat_ieq(value, "WHITE")) return plat_rgb(255, 255, 255);
  const char* line = value.c_str();
  int pos = 0;
  double r = 0, g = 0, b = 0;
  cfg_parse_double(&pos, line, &r);
  cfg_parse_next_double(&pos, line, &g);
  cfg_parse_next_double(&pos, line, &b);
  return plat_rgb(channel(r), channel(g), channel(b));
}

int cfg_read_colour_file(const std::string& path) {
  FILE* f = plat_open_read(path);
  if (!f) return 0;
  cfg_snapshot_colours();
  char line[CFG_COLOUR_LINE_SIZE];
  while (cfg_read_line(f, line, sizeof line)) {
    for (const SchemeKey& k : kSchemeKeys) {
      if (!plat_prefix_ieq(line, k.key)) continue;
      size_t n = strlen(k.key);
      // The value starts one character after the key (a blank or '=').
      std::string value = strlen(line) > n ? std::string(line + n + 1) : std::string();
      while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
      *cfg_colour_slot(&edited_colours, k.colour) = cfg_parse_colour(value);
      break;
    }
  }
  fclose(f);
  return 1;
}
