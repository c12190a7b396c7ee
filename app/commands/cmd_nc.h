// The NC program and definition-file commands: choosing the NC program (and
// fitting a work to it), the cutting report and reading the tool table, the
// controller and the machine definition. A command acting on a path from the
// command line or a drop finds it in AppState (nc_path) or DefinitionFiles
// with StartupOptions.nc_given or AppState.file_preselected set and shows no
// dialog.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"

// 32771 and 32772 (fit_variant 1). 1 when a program named on the command line
// was not found (or its copy in the program folder was refused), else 0.
intptr_t app_select_nc_program(PlatWindow window, int fit_variant);
// Makes a work that fits the NC program (AppState.nc_path) from its check
// pass. 1 when a work was made.
int app_fit_work_to_program(PlatWindow window);
// 32773: the check pass and the cutting report; quiet 1 writes it without opening it.
intptr_t app_output_report(PlatWindow window, int quiet);
// 32781 tool table, 32782 controller, 32783 machine definition.
intptr_t app_select_definition_file(PlatWindow window, int command);

// Where the NC program named on the command line is found: the path resolved
// against [NCdata] Target_NCdir as it stands, then with ".NC" (built-in reader
// only), then in the program folder, then there with ".NC". *in_program_dir
// tells that the hit lies in the program folder. "" when none exists.
std::string app_find_command_line_nc(const std::string& path, int builtin_reader, int* in_program_dir);
