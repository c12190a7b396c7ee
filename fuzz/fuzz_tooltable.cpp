// The tool table reader (with the arbor files it names, looked up beside it),
// then every defined tool made current.
#include <cstdint>

#include "app/services/definitions.h"
#include "fuzz/fuzz_util.h"
#include "work/current_tool.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_init(argc, argv, 200);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_next_input();
  definition_files.ttl.path = fuzz_write_input("fuzz.ttl", data, size);
  app_read_tool_table();
  int last = tool_table.count < static_cast<int>(tool_table.tool.size()) ? tool_table.count
                                                                         : static_cast<int>(tool_table.tool.size()) - 1;
  for (int n = 0; n <= last; ++n)
    if (tool_table.tool[n].defined) cut_select_tool(n, 0, 0.5);
  return 0;
}
