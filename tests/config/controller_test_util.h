// Shared set-up of the controller-file tests: a fresh folder as the current
// folder, the controller records back at their load-time values, and one-call
// reading of a controller text.
#pragma once

#include <string>

#include "config/state.h"
#include "config/controller.h"
#include "config/scan.h"
#include "platform/files.h"
#include "tests/test_util.h"

class ControllerFileTest : public ::testing::Test {
 protected:
  ControllerFileTest() : cwd_(dir_.path()) {}

  void SetUp() override {
    controller_def = ControllerDef{};
    offset_memory = OffsetMemory{};
    run_state.stop_mode = 0;
    definition_files.ctl = DefinitionFile{};
    path_ = dir_ / "test.ctl";
    definition_files.ctl.path = path_;
  }

  void TearDown() override { plat_fault_clear_all(); }

  // Writes the text as the controller file and reads it.
  void read_ctl(const std::string& text) {
    write_text(path_, text);
    cfg_read_ctl();
  }

  // The source tree's fixture folder for controller files.
  static std::string fixture(const std::string& name) {
    return std::string(MILVEX_SOURCE_DIR) + "/tests/data/controller/" + name;
  }

  TempDir dir_;
  ScopedCwd cwd_;
  std::string path_;
};
