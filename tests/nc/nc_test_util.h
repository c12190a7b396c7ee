// Shared set-up of the interpreter tests: default controller settings, the
// machine's own plane codes, empty offset tables and a fresh interpreter.
#pragma once

#include <cstring>
#include <string>

#include "config/state.h"
#include "config/plugins.h"
#include "config/controller.h"
#include "nc/nc.h"
#include "work/work.h"

inline void nc_test_reset() {
  nc_close_program();
  nc_free_program_text();
  controller_def = ControllerDef();
  controller_def.plane_code_g17 = 17;
  controller_def.plane_code_g18 = 18;
  controller_def.plane_code_g19 = 19;
  offset_memory = OffsetMemory();
  run_state = RunState();
  plugin_registry = PluginRegistry();
  nc_program = NcProgram();
  nc_block_state = NcBlockState();
  nc_modal_state = NcModalState();
  work_placement = WorkPlacementState{};
  nc_move = NcMove();
  cutter_comp = CutterComp();
  nc_tool_link = NcToolLink();
  nc_reset_interpreter();
}

// Parses one block text as the block step would (an LF is appended).
inline void nc_test_parse(const std::string& text) {
  std::string t = text + "\n";
  std::memset(nc_block_state.block_text, 0, sizeof nc_block_state.block_text);
  std::memcpy(nc_block_state.block_text, t.data(), t.size() < NC_BLOCK_TEXT_SIZE - 1 ? t.size() : NC_BLOCK_TEXT_SIZE - 2);
  nc_clear_step_words();
  nc_parse_block(nc_block_state.block_text);
}
