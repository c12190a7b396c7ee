// The unit tests never start other programs (editors, the shell's open verb):
// starting is switched off before any test runs.
#include "platform/system.h"

namespace {
struct NoProgramsStarted {
  NoProgramsStarted() { plat_set_spawn_allowed(false); }
} no_programs_started;
}  // namespace
