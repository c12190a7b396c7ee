// Shared set-up of the tool-table, arbor and machine reader tests: every test
// starts from a freshly allocated table of 200 pockets and no files. The tool
// table and machine reads are followed by what they make of the current tool.
#pragma once

#include <string>

#include "config/state.h"
#include "config/machine.h"
#include "config/scan.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "tests/test_util.h"
#include "work/current_tool.h"

class ToolFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    definition_files = DefinitionFiles{};
    app_state.automatic_mode = 0;
    tool_table.count = 200;
    define_settings.tool_base_point = BASE_BOTTOM;
    tool_table.initial_tool = 0;
    tool_table.global_arbor = ArborRecord{};
    cfg_alloc_tool_table();
    current_tool = CurrentTool{};
    tool_envelope = ToolEnvelope{};
    holder_steps = HolderSteps{};
    machine_def = MachineDef{};
  }
  void TearDown() override { cfg_free_tool_table(); }

  // Writes the text as the tool table file and reads it.
  void read_ttl(const std::string& text, const std::string& name = "atc.ttl") {
    write_text(dir / name, text);
    definition_files.ttl.path = dir / name;
    load_ttl();
  }
  void read_mtl(const std::string& text) {
    write_text(dir / "brask.mtl", text);
    definition_files.mtl.path = dir / "brask.mtl";
    load_mtl();
  }
  // The reads as the program makes them: the reader, then the current tool.
  static void load_ttl() {
    cfg_read_ttl();
    cut_apply_tool_table();
  }
  static void load_mtl() {
    cfg_read_mtl();
    cut_apply_machine();
  }

  const ToolRecord& tool(int p) const { return tool_table.tool[p]; }

  TempDir dir;
};

inline std::string source_path(const std::string& rel) { return std::string(MILVEX_SOURCE_DIR) + "/" + rel; }
