// The tests of this program run the shell's code, so the core calls the
// shell's own services (progress, run log, editor, sounds, cursors), as the
// program does after its start.
#include <gtest/gtest.h>

#include "app/start/services.h"

namespace {

class ShellServicesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_install_shell_services(); }
};

[[maybe_unused]] ::testing::Environment* const shell_services_environment =
    ::testing::AddGlobalTestEnvironment(new ShellServicesEnvironment);

}  // namespace
