// run_demo: machines a box work with an NC program through the run controller,
// unattended, and saves the result as a model file. Reads milvex.ini and the
// definition files of the current folder. A developer's tool and the demo's
// sample run; it is not part of the shipped program.
//
//   run_demo [-p pitch] [-o result.dmf] program.nc
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/state.h"
#include "app/services/shell.h"
#include "app/start/startup.h"
#include "config/startup_options.h"
#include "files/dmf.h"
#include "nc/nc.h"
#include "platform/backend.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "tests/app/run/run_driver.h"
#include "work/work.h"

int main(int argc, char** argv) {
  std::string program, output;
  double pitch = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
      const char* end = nullptr;
      const char* text = argv[++i];
      pitch = plat_parse_double(text, &end);
      if (end == text || *end != 0 || !(pitch > 0) || !(pitch < 1000)) {
        std::fprintf(stderr, "run_demo: the pitch must be a positive number\n");
        return 2;
      }
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else {
      program = argv[i];
    }
  }
  if (program.empty()) {
    std::fprintf(stderr, "usage: run_demo [-p pitch] [-o result.dmf] program.nc\n");
    return 2;
  }
  app_state.automatic_mode = 1;
  PlatBackendOptions options;
  options.automatic = true;
  if (!plat_backend_init(&argc, argv, options)) return 1;
  plat_set_unattended(true);
  if (!run_driver_load_definitions()) std::fprintf(stderr, "run_demo: a definition file is missing\n");
  // The sample box: 100 x 80 x 30 with its top at Z0.
  const double lo[3] = {0, 0, -30}, hi[3] = {100, 80, 0};
  if (!run_driver_define_box(lo, hi, pitch, pitch)) {
    std::fprintf(stderr, "run_demo: the work cannot be defined\n");
    return 1;
  }
  startup_options.batch_run_state = 6;
  startup_options.unattended = 1;
  const auto t0 = std::chrono::steady_clock::now();
  run_driver_start(program, RUN_SHOW_RESULT);
  run_driver_pump();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The batch's line in the run log ends here, as the start-up driver ends it.
  if (app_open_run_log()) {
    std::fputs("\n", app_state.run_log);
    app_close_run_log();
  }
  const WorkGrid& g = work_grid;
  std::printf("%s: pitch %.3f mm, move step %.3f mm, %d x %d nodes, %.3f s, removed %.1f mm3, alarm %d\n",
              program.c_str(), g.pitch, pitch_settings.move_step, g.nx, g.ny, seconds, run_driver_removed_volume(),
              run_state.interference_code);
  int rc = 0;
  if (!output.empty() && !file_save_dmf(output)) {
    std::fprintf(stderr, "run_demo: %s cannot be written\n", output.c_str());
    rc = 1;
  }
  run_driver_release();
  plat_backend_shutdown();
  return rc != 0 ? rc : app_state.exit_code;
}
