// The headless colour chooser: answers from the script, a cancel when the
// script is empty (nobody is there to choose).
#include <deque>

#include "platform/colour_dialog.h"
#include "platform/headless/colour_script.h"

namespace {
struct Answer {
  bool confirm;
  PlatColor colour;
};
std::deque<Answer> script;
int requests = 0;
PlatColor last_start = 0;
}  // namespace

void headless_script_colour(bool confirm, PlatColor colour) { script.push_back({confirm, colour}); }
int headless_colour_requests() { return requests; }
PlatColor headless_colour_last_start() { return last_start; }
void headless_clear_colour_script() {
  script.clear();
  requests = 0;
  last_start = 0;
}

bool plat_choose_colour(PlatWindow, PlatColor* colour, PlatColor*) {
  ++requests;
  last_start = *colour;
  if (script.empty()) return false;
  const Answer a = script.front();
  script.pop_front();
  if (!a.confirm) return false;
  *colour = a.colour;
  return true;
}
