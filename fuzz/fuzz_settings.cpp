// The settings file reader, run from the input's folder with the program
// folder beside it, then the write at exit into the same file from a shown window.
#include <unistd.h>

#include <cstdint>

#include "app/start/read_settings.h"
#include "config/state.h"
#include "config/startup_options.h"
#include "config/settings.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_default_dict(argc, argv, "settings");
  fuzz_init(argc, argv, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_next_input();
  fuzz_write_input("milvex.ini", data, size);
  // The tool table keeps its buffers: the reader sizes it afresh
  // (cfg_alloc_tool_table), and freeing them would cost each input the
  // mapping of a fresh few hundred kB.
  settings = Settings{};
  app_state = AppState{};
  startup_options = StartupOptions{};
  definition_files = DefinitionFiles{};
  work_grid = WorkGrid{};
  work_layers = WorkLayers{};
  pitch_settings = PitchSettings{};
  tool_table.count = 200;
  app_read_settings_for(fuzz_dir() + "milvex");
  // A window that was shown (not minimised), so that a file that keeps the
  // window's place (DISPLAY=1) has it written too.
  CfgWindowPlacement placement;
  placement.known = 1;
  placement.show = 1;
  placement.left = 10;
  placement.top = 20;
  placement.right = 810;
  placement.bottom = 620;
  cfg_write_settings_placed(placement, work_grid.box_min, work_grid.box_max);
  return 0;
}
