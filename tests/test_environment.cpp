// The unit tests never start other programs (editors, the shell's open verb):
// starting is switched off before any test runs. Their files are thrown away,
// so the safe saves skip the syncs to the disk (the e2e tests run the program
// itself, which always syncs).
#include "platform/files.h"
#include "platform/system.h"

namespace {
struct NoProgramsStarted {
  NoProgramsStarted() {
    plat_set_spawn_allowed(false);
    plat_set_file_sync(false);
  }
} no_programs_started;
}  // namespace
