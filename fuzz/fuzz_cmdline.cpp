// The command-line parser. The input is handed over as an exactly sized text,
// so that a read past its end is seen by the address checker.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "config/state.h"
#include "app/start/cmdline.h"
#include "config/startup_options.h"
#include "config/settings.h"
#include "fuzz/fuzz_util.h"

// The parser asks the file system about every word, so an input's cost grows
// with its words: the inputs keep to the length of a long real command line.
constexpr size_t kCommandLineLen = 1024;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_default_max_len(argc, argv, kCommandLineLen);
  fuzz_init(argc, argv, 200);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_next_input();
  startup_options = StartupOptions{};
  tilt_load_options = TiltLoadOptions{};
  press_load_options = PressLoadOptions{};
  move_work_options = MoveWorkOptions{};
  app_state.automatic_mode = 0;
  // A text without NUL bytes: the command line of a process holds none.
  size_t n = strnlen(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<char[]> text(new char[n + 1]);
  memcpy(text.get(), data, n);
  text[n] = '\0';
  app_parse_command_line(std::string(text.get(), n));
  return 0;
}
